// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import {
  LEGACY_SIGNATURE_KEY,
  MAX_SIGNATURE_BYTES,
  SAVED_SIGNATURES_KEY,
  createSignatureId,
  isStorableSignatureUrl,
  loadSavedSignatures,
  storeSavedSignatures,
  type SavedSignature,
} from './savedSignatures';

/** The first bytes of a PNG of the given size: signature and IHDR, which is all the loader reads. */
function pngHead(width: number, height: number): Uint8Array {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  bytes.set([8, 6, 0, 0, 0], 24);
  return bytes;
}

/** A JPEG's start, an APP0 segment and a baseline frame header of the given size. */
function jpegHead(width: number, height: number): Uint8Array {
  const app0 = [0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0];
  const frame = [0xff, 0xc0, 0, 11, 8, height >> 8, height & 255, width >> 8, width & 255, 1, 1, 0x11, 0];
  return new Uint8Array([0xff, 0xd8, ...app0, 0xff, ...frame]);
}

const dataUrl = (type: 'png' | 'jpeg', bytes: Uint8Array) => `data:image/${type};base64,${btoa(String.fromCharCode(...bytes))}`;
const PNG = dataUrl('png', pngHead(300, 90));
const LEGACY = dataUrl('png', pngHead(200, 80));

function sig(n: number): SavedSignature {
  return { id: `sig-${n}`, label: `Unterschrift ${n}`, dataUrl: `${PNG}#${n}` };
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  localStorage.clear();
});

describe('loadSavedSignatures', () => {
  // [case, current key (undefined = absent), legacy key (undefined = absent), expected list, legacy consulted]
  const cases: [string, string | undefined, string | undefined, SavedSignature[], boolean][] = [
    ['nothing stored', undefined, undefined, [], false],
    ['an empty list under the current key hides the legacy entry', '[]', LEGACY, [], false],
    ['a list under the current key', JSON.stringify([sig(1), sig(2)]), LEGACY, [sig(1), sig(2)], false],
    ['invalid JSON gives nothing and the legacy entry is not consulted', '[{"id":', LEGACY, [], false],
    ['a JSON object under the current key falls back to the legacy entry', '{"id":"sig-1"}', LEGACY, [], true],
    ['a JSON number under the current key falls back to the legacy entry', '42', LEGACY, [], true],
    ['an empty current entry falls back to the legacy entry', '', LEGACY, [], true],
    ['no current key, an empty legacy entry', undefined, '', [], false],
  ];

  test.each(cases)('%s', (_, current, legacy, expected, legacyConsulted) => {
    if (current !== undefined) localStorage.setItem(SAVED_SIGNATURES_KEY, current);
    if (legacy !== undefined) localStorage.setItem(LEGACY_SIGNATURE_KEY, legacy);
    const loaded = loadSavedSignatures();
    if (legacyConsulted) {
      expect(loaded).toEqual([{ id: expect.stringMatching(/^sig-legacy-\d+$/), label: 'Unterschrift 1', dataUrl: LEGACY }]);
    } else {
      expect(loaded).toEqual(expected);
    }
  });

  test('the legacy entry is migrated at once and stays until an empty list is stored', () => {
    vi.useFakeTimers({ now: 1_700_000_000_123 });
    localStorage.setItem(LEGACY_SIGNATURE_KEY, LEGACY);
    const migrated = [{ id: 'sig-legacy-1700000000123', label: 'Unterschrift 1', dataUrl: LEGACY }];
    expect(loadSavedSignatures()).toEqual(migrated);
    expect(JSON.parse(localStorage.getItem(SAVED_SIGNATURES_KEY)!)).toEqual(migrated);
    expect(localStorage.getItem(LEGACY_SIGNATURE_KEY)).toBe(LEGACY);
    // A second start reads the current key; the legacy entry is not migrated twice.
    vi.setSystemTime(1_700_000_999_000);
    expect(loadSavedSignatures()).toEqual(migrated);

    storeSavedSignatures([sig(1)]);
    expect(localStorage.getItem(LEGACY_SIGNATURE_KEY)).toBe(LEGACY);
    storeSavedSignatures([]);
    expect(localStorage.getItem(SAVED_SIGNATURES_KEY)).toBe('[]');
    expect(localStorage.getItem(LEGACY_SIGNATURE_KEY)).toBeNull();
    expect(loadSavedSignatures()).toEqual([]);
  });

  test('a failing write of the migrated entry gives the empty list', () => {
    localStorage.setItem(LEGACY_SIGNATURE_KEY, LEGACY);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(loadSavedSignatures()).toEqual([]);
  });

  test('unreadable storage gives the empty list', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('blocked', 'SecurityError');
    });
    expect(loadSavedSignatures()).toEqual([]);
  });

  test('invalid entries are dropped, labels that are not text become empty, and six are kept', () => {
    const stored = [
      null,
      'sig-x',
      [sig(0)],
      { id: 7, label: 'Zahl', dataUrl: PNG },
      { id: 'sig-no-data', label: 'ohne Bild' },
      { id: 'sig-a', dataUrl: `${PNG}#a` },
      { id: 'sig-b', label: 12, dataUrl: `${PNG}#b` },
      { id: 'sig-c', label: { text: 'x' }, dataUrl: `${PNG}#c`, extra: true },
      { id: 'sig-d', label: null, dataUrl: `${PNG}#d` },
      sig(5),
      sig(6),
      sig(7),
      sig(8),
    ];
    localStorage.setItem(SAVED_SIGNATURES_KEY, JSON.stringify(stored));
    expect(loadSavedSignatures()).toEqual([
      { id: 'sig-a', label: '', dataUrl: `${PNG}#a` },
      { id: 'sig-b', label: '', dataUrl: `${PNG}#b` },
      { id: 'sig-c', label: '', dataUrl: `${PNG}#c` },
      { id: 'sig-d', label: '', dataUrl: `${PNG}#d` },
      sig(5),
      sig(6),
    ]);
  });

  test.each([
    ['a base64 PNG', `${PNG}`, true],
    ['a base64 JPEG', dataUrl('jpeg', jpegHead(400, 150)), true],
    ['an SVG', 'data:image/svg+xml;base64,PHN2Zz4=', false],
    ['a PNG without base64', 'data:image/png,abc', false],
    ['a web address', 'https://example.org/sig.png', false],
    ['an empty text', '', false],
  ])('only image data URLs are loaded: %s', (_name, dataUrl, kept) => {
    localStorage.setItem(SAVED_SIGNATURES_KEY, JSON.stringify([{ id: 'sig-1', label: 'A', dataUrl }, sig(2)]));
    expect(loadSavedSignatures()).toEqual(kept ? [{ id: 'sig-1', label: 'A', dataUrl }, sig(2)] : [sig(2)]);
  });

  // A tampered entry: a small file claiming more pixels than any signature tool makes
  // would take the page down once the browser decodes it.
  test.each([
    ['a PNG of 30 000 × 30 000 pixels', dataUrl('png', pngHead(30_000, 30_000)), false],
    ['a PNG as wide as the widest drawing pad', dataUrl('png', pngHead(1520, 540)), true],
    ['a PNG as high as the photo tool makes', dataUrl('png', pngHead(960, 960)), true],
    ['a PNG one pixel wider', dataUrl('png', pngHead(1521, 100)), false],
    ['a PNG one pixel higher', dataUrl('png', pngHead(100, 961)), false],
    ['a JPEG of 20 000 × 300 pixels', dataUrl('jpeg', jpegHead(20_000, 300)), false],
    ['a PNG whose header is not a PNG header', `data:image/png;base64,${btoa('not a picture at all, not at all')}`, false],
    ['a JPEG without a frame header', dataUrl('jpeg', new Uint8Array([0xff, 0xd8, 0xff, 0xd9])), false],
  ])('pictures no signature tool makes are dropped: %s', (_name, dataUrl, kept) => {
    localStorage.setItem(SAVED_SIGNATURES_KEY, JSON.stringify([{ id: 'sig-1', label: 'A', dataUrl }, sig(2)]));
    expect(loadSavedSignatures()).toEqual(kept ? [{ id: 'sig-1', label: 'A', dataUrl }, sig(2)] : [sig(2)]);
  });

  test('a picture of more bytes than any signature tool makes is refused, one within them is not', () => {
    // PNG's own Base64 followed by more, up to a payload that decodes to about `bytes` bytes.
    const ofBytes = (bytes: number) => PNG.padEnd('data:image/png;base64,'.length + Math.ceil((bytes * 4) / 3), 'A');
    expect(isStorableSignatureUrl(ofBytes(MAX_SIGNATURE_BYTES - 64))).toBe(true);
    expect(isStorableSignatureUrl(ofBytes(MAX_SIGNATURE_BYTES + 64))).toBe(false);
  });

  test('a legacy entry of 30 000 × 30 000 pixels is not taken over', () => {
    localStorage.setItem(LEGACY_SIGNATURE_KEY, dataUrl('png', pngHead(30_000, 30_000)));
    expect(loadSavedSignatures()).toEqual([]);
    expect(localStorage.getItem(SAVED_SIGNATURES_KEY)).toBeNull();
  });

  test('a legacy entry that is not an image data URL is not taken over', () => {
    localStorage.setItem(LEGACY_SIGNATURE_KEY, 'data:text/html;base64,PGI+');
    expect(loadSavedSignatures()).toEqual([]);
    expect(localStorage.getItem(SAVED_SIGNATURES_KEY)).toBeNull();
  });

  test('nine valid entries: the first six in stored order', () => {
    const nine = Array.from({ length: 9 }, (_, i) => sig(i + 1));
    localStorage.setItem(SAVED_SIGNATURES_KEY, JSON.stringify(nine));
    expect(loadSavedSignatures()).toEqual(nine.slice(0, 6));
  });
});

describe('storeSavedSignatures', () => {
  test('writes at most six entries with exactly the three keys', () => {
    const eight = Array.from({ length: 8 }, (_, i) => ({ ...sig(i + 1), extra: 'nicht speichern' }));
    storeSavedSignatures(eight);
    const text = localStorage.getItem(SAVED_SIGNATURES_KEY)!;
    expect(JSON.parse(text)).toEqual(eight.slice(0, 6).map(({ id, label, dataUrl }) => ({ id, label, dataUrl })));
    expect(text.startsWith('[{"id":"sig-1","label":"Unterschrift 1","dataUrl":')).toBe(true);
  });

  test('a failing write is ignored', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => storeSavedSignatures([sig(1)])).not.toThrow();
  });
});

test.each([
  [1_700_000_000_000, 0.123456789, /^sig-1700000000000-[0-9a-z]{4}$/],
  [5, 0.5, /^sig-5-i$/],
  [5, 0, /^sig-5-$/],
])('createSignatureId(%d, %d)', (now, random, pattern) => {
  expect(createSignatureId(now, random)).toMatch(pattern);
});
