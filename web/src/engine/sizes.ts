/**
 * A file size as the user reads it: B, KB or MB with 1 KB = 1024 B, a decimal comma and a
 * fixed number of decimals (KB: one below 100, none from 100 on; MB: two below 10, one
 * from 10 on), halves rounded upwards.
 */
export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const kilobytes = bytes / 1024;
  if (kilobytes < 1024) return `${fixed(bytes, 1024, kilobytes < 100 ? 1 : 0)} KB`;
  const megabytes = kilobytes / 1024;
  return `${fixed(bytes, 1024 * 1024, megabytes < 10 ? 2 : 1)} MB`;
}

// bytes × 10^decimals / unit is exact in binary (the unit is a power of two), so rounding
// it sees the true half and never a neighbour of it.
function fixed(bytes: number, unit: number, decimals: number): string {
  const factor = 10 ** decimals;
  const scaled = Math.round((bytes * factor) / unit);
  const whole = Math.floor(scaled / factor);
  if (decimals === 0) return `${whole}`;
  return `${whole},${String(scaled - whole * factor).padStart(decimals, '0')}`;
}
