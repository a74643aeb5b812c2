import { openMessages } from './messages';

function startsWith(bytes: Uint8Array, signature: readonly number[]): boolean {
  return signature.every((value, index) => bytes[index] === value);
}

/** A German sentence naming what the file is instead, or null when the bytes look like a PDF. */
export function sniffPdf(bytes: Uint8Array, name: string): string | null {
  if (bytes.length < 5) return openMessages.emptyOrTruncated(name);
  if (startsWith(bytes, [137, 80, 78, 71])) return openMessages.pngImage(name);
  if (startsWith(bytes, [255, 216, 255])) return openMessages.jpegImage(name);
  if (startsWith(bytes, [80, 75, 3, 4])) return openMessages.zipOrOffice(name);
  const head = String.fromCharCode(...bytes.subarray(0, 1024));
  return head.includes('%PDF-') ? null : openMessages.notRecognised(name);
}
