/**
 * Up to six signatures kept on the device, newest first. Read once at start, written whole after
 * every change; storage failures never reach the caller.
 */

export interface SavedSignature {
  id: string;
  label: string;
  /** A data URL; the signature tools always make transparent PNGs. */
  dataUrl: string;
}

export const SAVED_SIGNATURES_KEY = 'tormelbrook-saved-signatures-v3';
/** One data URL as plain text, from before several signatures could be kept. */
export const LEGACY_SIGNATURE_KEY = 'tormelbrook-saved-signature-v2';
export const MAX_SAVED_SIGNATURES = 6;
export const LEGACY_SIGNATURE_LABEL = 'Unterschrift 1';

/** "sig-" + milliseconds + "-" + up to four base-36 characters. */
export function createSignatureId(now: number = Date.now(), random: number = Math.random()): string {
  return `sig-${now}-${random.toString(36).slice(2, 6)}`;
}

/**
 * The largest picture a signature tool makes: the drawing pad at its widest (a 760-px card at
 * twice the CSS pixels) and the photo's working size. A stored picture beyond it was not made
 * here, and a small file claiming a huge size would take the page down once decoded.
 */
export const MAX_SIGNATURE_WIDTH = 1520;
export const MAX_SIGNATURE_HEIGHT = 960;
/** Above the uncompressed size of the largest such picture, with its four bytes a pixel. */
export const MAX_SIGNATURE_BYTES = 4 * 1024 * 1024;

const PNG_PREFIX = 'data:image/png;base64,';
const JPEG_PREFIX = 'data:image/jpeg;base64,';

/**
 * Only what the signature tools make is shown and written into PDFs: a hand-edited entry
 * (an SVG with script, a remote address, a picture larger than any tool makes) is dropped
 * like a damaged one.
 */
export function isStorableSignatureUrl(dataUrl: unknown): dataUrl is string {
  if (typeof dataUrl !== 'string') return false;
  const png = dataUrl.startsWith(PNG_PREFIX);
  if (!png && !dataUrl.startsWith(JPEG_PREFIX)) return false;
  const payload = dataUrl.slice(png ? PNG_PREFIX.length : JPEG_PREFIX.length);
  if (Math.floor((payload.length * 3) / 4) > MAX_SIGNATURE_BYTES) return false;
  // A PNG's size stands in its first 24 bytes; a JPEG's frame header may lie anywhere.
  const size = imagePixelSize(decodeBase64(png ? payload.slice(0, 32) : payload), png);
  return size !== null && size.width <= MAX_SIGNATURE_WIDTH && size.height <= MAX_SIGNATURE_HEIGHT;
}

function decodeBase64(text: string): Uint8Array | null {
  try {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
    return bytes;
  } catch {
    return null;
  }
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
/** Start-of-frame markers of a JPEG: they carry its height and width (not C4, C8, CC). */
const JPEG_FRAME_MARKERS = new Set([0xc0, 0xc1, 0xc2, 0xc3, 0xc5, 0xc6, 0xc7, 0xc9, 0xca, 0xcb, 0xcd, 0xce, 0xcf]);

/**
 * Width and height from the image's header without decoding it: a PNG's IHDR, a JPEG's frame
 * header. Null when the header cannot be read.
 */
export function imagePixelSize(bytes: Uint8Array | null, png: boolean): { width: number; height: number } | null {
  if (!bytes) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (png) {
    const isPng = bytes.length >= 24 && PNG_SIGNATURE.every((byte, index) => bytes[index] === byte);
    // The first chunk must be IHDR: its length 13, then its name.
    if (!isPng || view.getUint32(8) !== 13 || String.fromCharCode(...bytes.subarray(12, 16)) !== 'IHDR') return null;
    return { width: view.getUint32(16), height: view.getUint32(20) };
  }
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let at = 2;
  while (at + 4 <= bytes.length) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1];
    // Fill bytes before a marker.
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    // Markers without a length.
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    const length = view.getUint16(at + 2);
    if (JPEG_FRAME_MARKERS.has(marker)) {
      if (at + 9 > bytes.length) return null;
      return { width: view.getUint16(at + 7), height: view.getUint16(at + 5) };
    }
    // Image data or the end before any frame header: not a picture we can size.
    if (marker === 0xda || marker === 0xd9 || length < 2) return null;
    at += 2 + length;
  }
  return null;
}

function fromStoredEntry(entry: unknown): SavedSignature | null {
  if (typeof entry !== 'object' || entry === null) return null;
  const { id, label, dataUrl } = entry as Record<string, unknown>;
  if (typeof id !== 'string' || !isStorableSignatureUrl(dataUrl)) return null;
  // A label that is not text would break every screen that shows the list, at every start.
  return { id, label: typeof label === 'string' ? label : '', dataUrl };
}

export function loadSavedSignatures(): SavedSignature[] {
  try {
    const storage = globalThis.localStorage;
    const text = storage.getItem(SAVED_SIGNATURES_KEY);
    if (text) {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) {
        const list: SavedSignature[] = [];
        for (const entry of parsed) {
          const signature = fromStoredEntry(entry);
          if (signature) list.push(signature);
          if (list.length === MAX_SAVED_SIGNATURES) break;
        }
        return list;
      }
    }
    const legacy = storage.getItem(LEGACY_SIGNATURE_KEY);
    if (!isStorableSignatureUrl(legacy)) return [];
    const migrated: SavedSignature[] = [
      { id: `sig-legacy-${Date.now()}`, label: LEGACY_SIGNATURE_LABEL, dataUrl: legacy },
    ];
    storage.setItem(SAVED_SIGNATURES_KEY, JSON.stringify(migrated));
    return migrated;
  } catch {
    return [];
  }
}

export function storeSavedSignatures(list: readonly SavedSignature[]): void {
  try {
    const storage = globalThis.localStorage;
    const kept = list.slice(0, MAX_SAVED_SIGNATURES).map(({ id, label, dataUrl }) => ({ id, label, dataUrl }));
    storage.setItem(SAVED_SIGNATURES_KEY, JSON.stringify(kept));
    if (kept.length === 0) storage.removeItem(LEGACY_SIGNATURE_KEY);
  } catch {
    // The list in memory serves for the rest of the run; storage keeps what it held.
  }
}
