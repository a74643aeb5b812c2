/** max(lo, min(hi, v)); when hi is below lo the result is lo. */
export function clamp(value: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(hi, value));
}
