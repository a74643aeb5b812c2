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
 * Only what the signature tools make is shown and written into PDFs: a hand-edited entry
 * (an SVG with script, a remote address) is dropped like a damaged one.
 */
export function isStorableSignatureUrl(dataUrl: unknown): dataUrl is string {
  return typeof dataUrl === 'string' && (dataUrl.startsWith('data:image/png;base64,') || dataUrl.startsWith('data:image/jpeg;base64,'));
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
