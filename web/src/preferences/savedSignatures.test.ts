// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import {
  LEGACY_SIGNATURE_KEY,
  SAVED_SIGNATURES_KEY,
  createSignatureId,
  loadSavedSignatures,
  storeSavedSignatures,
  type SavedSignature,
} from './savedSignatures';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const LEGACY = 'data:image/png;base64,bGVnYWN5';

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
    ['a base64 JPEG', 'data:image/jpeg;base64,/9j/4AAQ', true],
    ['an SVG', 'data:image/svg+xml;base64,PHN2Zz4=', false],
    ['a PNG without base64', 'data:image/png,abc', false],
    ['a web address', 'https://example.org/sig.png', false],
    ['an empty text', '', false],
  ])('only image data URLs are loaded: %s', (_name, dataUrl, kept) => {
    localStorage.setItem(SAVED_SIGNATURES_KEY, JSON.stringify([{ id: 'sig-1', label: 'A', dataUrl }, sig(2)]));
    expect(loadSavedSignatures()).toEqual(kept ? [{ id: 'sig-1', label: 'A', dataUrl }, sig(2)] : [sig(2)]);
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
