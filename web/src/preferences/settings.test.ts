// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import {
  DEFAULT_SETTINGS,
  SETTINGS_KEYS,
  SETTINGS_STORAGE_KEY,
  applyAndStoreSettings,
  loadSettings,
  serializeSettings,
  settingsFromStored,
  type Settings,
} from './settings';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  for (const name of ['data-font-scale', 'data-theme', 'data-reduced-motion']) {
    document.documentElement.removeAttribute(name);
  }
});

function storeRaw(text: string) {
  localStorage.setItem(SETTINGS_STORAGE_KEY, text);
}

const TRUTHY = [true, 1, -2.5, 'x', 'false', {}, []];
const NOT_TRUTHY = [false, 0, '', null, undefined];
const NOT_FALSE = [true, null, undefined, 0, '', 'false', 'no', {}, []];

// [field, accepted stored values (loaded unchanged), rejected stored values (give the default)]
const TEXT_AND_NUMBER_FIELDS: [keyof Settings, unknown[], unknown[]][] = [
  ['fontScale', ['normal', 'gross', 'sehr-gross'], ['Gross', 'groß', 'large', 1, null, true]],
  ['themeMode', ['sonnig', 'schonansicht', 'kontrast'], ['Kontrast', 'dunkel', '', 0, {}]],
  ['defaultZoom', [0.75, 1, 1.25, 1.5, 2, 2.5, 3], ['1.5', '2', 1.1, 4, 0, 'fit-width', true, null]],
  ['readingRulerHeight', ['compact', 'normal', 'tall'], ['Tall', 'kompakt', 56, null]],
  ['defaultTextColor', ['#13203b', '#1e4a8c', '#b42318', '#0b6d6d'], ['#1E4A8C', '#000000', 'red', 0x13203b]],
  ['defaultTextSizePct', [0.015, 0.02, 0.023, 0.03, 0.04], [0.0149, 0.041, 0.05, '0.03', null, true]],
  ['defaultHighlightColor', ['yellow', 'mint', 'coral', 'sky'], ['Yellow', 'gelb', 'pink', 1]],
  ['defaultHighlightStrength', ['soft', 'normal', 'strong'], ['Strong', 'medium', 0.5]],
];

describe('settingsFromStored', () => {
  test.each(TEXT_AND_NUMBER_FIELDS)('%s keeps the accepted values and defaults the rest', (field, accepted, rejected) => {
    for (const value of accepted) expect(settingsFromStored({ [field]: value })[field]).toBe(value);
    for (const value of rejected) expect(settingsFromStored({ [field]: value })[field]).toBe(DEFAULT_SETTINGS[field]);
  });

  test.each(['readingRuler', 'magnifierEnabled', 'slowSpeechDefault', 'reducedMotion'] as const)(
    '%s is true for any truthy value and false otherwise',
    (field) => {
      for (const value of TRUTHY) expect(settingsFromStored({ [field]: value })[field]).toBe(true);
      for (const value of NOT_TRUTHY) expect(settingsFromStored({ [field]: value })[field]).toBe(false);
    },
  );

  test.each([
    'readingRulerDim',
    'readingRulerFollowMouse',
    'rememberSignatureDefault',
    'stripMetadataDefault',
    'autoCheckUpdates',
  ] as const)('%s is false only for the JSON value false', (field) => {
    expect(settingsFromStored({ [field]: false })[field]).toBe(false);
    for (const value of NOT_FALSE) expect(settingsFromStored({ [field]: value })[field]).toBe(true);
  });

  test('magnifierZoom is 2 only for the number 2', () => {
    expect(settingsFromStored({ magnifierZoom: 2 }).magnifierZoom).toBe(2);
    for (const value of [1.5, '2', 3, 1, null, true]) {
      expect(settingsFromStored({ magnifierZoom: value }).magnifierZoom).toBe(1.5);
    }
  });

  test.each([42, 'sonnig', true, false, [], [{ themeMode: 'kontrast' }], null])(
    'a stored %j that is not an object gives every default',
    (value) => {
      expect(settingsFromStored(value)).toEqual(DEFAULT_SETTINGS);
    },
  );

  test('each field is judged on its own and unknown keys are dropped', () => {
    const loaded = settingsFromStored({ themeMode: 'kontrast', fontScale: 'riesig', legacyFlag: 1, readingRuler: 'ja' });
    expect(loaded).toEqual({ ...DEFAULT_SETTINGS, themeMode: 'kontrast', readingRuler: true });
    expect(Object.keys(loaded)).toEqual(SETTINGS_KEYS);
  });
});

describe('loadSettings', () => {
  test.each([
    ['no entry', null],
    ['an empty entry', ''],
    ['text that is not JSON', '{themeMode: kontrast'],
    ['the JSON literal null', 'null'],
  ])('%s gives the defaults', (_, raw) => {
    if (raw !== null) storeRaw(raw);
    expect(loadSettings()).toEqual(DEFAULT_SETTINGS);
  });

  test('the examples of a hand-edited entry load as the rules say', () => {
    storeRaw(
      JSON.stringify({
        themeMode: 'Kontrast',
        defaultZoom: '1.5',
        defaultTextSizePct: 0.03,
        readingRuler: 'ja',
        readingRulerDim: 'false',
        magnifierZoom: '2',
        defaultTextColor: '#0b6d6d',
        somethingOld: true,
      }),
    );
    expect(loadSettings()).toEqual({
      ...DEFAULT_SETTINGS,
      defaultTextSizePct: 0.03,
      readingRuler: true,
      defaultTextColor: '#0b6d6d',
    });
  });

  test('a record without autoCheckUpdates loads with it on', () => {
    storeRaw(JSON.stringify({ themeMode: 'schonansicht' }));
    expect(loadSettings().autoCheckUpdates).toBe(true);
  });

  test('blocked storage gives the defaults', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('blocked', 'SecurityError');
    });
    expect(loadSettings()).toEqual(DEFAULT_SETTINGS);
  });

  test('a localStorage that cannot even be reached gives the defaults', () => {
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(loadSettings()).toEqual(DEFAULT_SETTINGS);
  });
});

describe('storing and applying', () => {
  test('the stored text holds exactly the eighteen keys in table order, repairing a damaged entry', () => {
    storeRaw(JSON.stringify({ zzz: 1, autoCheckUpdates: 0, themeMode: 'kontrast' }));
    const loaded = loadSettings();
    applyAndStoreSettings(loaded);
    const stored = localStorage.getItem(SETTINGS_STORAGE_KEY)!;
    expect(Object.keys(JSON.parse(stored))).toEqual([
      'fontScale',
      'themeMode',
      'defaultZoom',
      'readingRuler',
      'readingRulerDim',
      'readingRulerHeight',
      'readingRulerFollowMouse',
      'magnifierEnabled',
      'magnifierZoom',
      'slowSpeechDefault',
      'reducedMotion',
      'defaultTextColor',
      'defaultTextSizePct',
      'defaultHighlightColor',
      'defaultHighlightStrength',
      'rememberSignatureDefault',
      'stripMetadataDefault',
      'autoCheckUpdates',
    ]);
    expect(JSON.parse(stored)).toEqual({ ...DEFAULT_SETTINGS, themeMode: 'kontrast' });
  });

  test('the order does not follow the order of the record handed in, and extra keys stay out', () => {
    const wanted: Settings = { ...DEFAULT_SETTINGS, autoCheckUpdates: false, defaultZoom: 1.25 };
    const shuffled = Object.fromEntries([['extra', 'x'], ...Object.entries(wanted).reverse()]) as Settings;
    expect(Object.keys(shuffled)[1]).toBe('autoCheckUpdates');
    expect(JSON.parse(serializeSettings(shuffled))).toEqual(wanted);
    expect(serializeSettings(shuffled).startsWith('{"fontScale":"normal","themeMode":"sonnig","defaultZoom":1.25,')).toBe(true);
  });

  test('a stored record loads back equal', () => {
    const custom: Settings = {
      ...DEFAULT_SETTINGS,
      fontScale: 'sehr-gross',
      defaultZoom: 2.5,
      magnifierZoom: 2,
      readingRulerDim: false,
      defaultTextSizePct: 0.015,
      autoCheckUpdates: false,
    };
    applyAndStoreSettings(custom);
    expect(loadSettings()).toEqual(custom);
  });

  test('the three page-wide fields land on the root element', () => {
    const root = document.documentElement;
    expect(root.hasAttribute('data-theme')).toBe(false);
    applyAndStoreSettings({ ...DEFAULT_SETTINGS, fontScale: 'gross', themeMode: 'kontrast', reducedMotion: true });
    expect([root.dataset.fontScale, root.dataset.theme, root.dataset.reducedMotion]).toEqual(['gross', 'kontrast', 'true']);
    applyAndStoreSettings(DEFAULT_SETTINGS);
    expect([root.dataset.fontScale, root.dataset.theme, root.dataset.reducedMotion]).toEqual(['normal', 'sonnig', 'false']);
  });

  test('a storage that refuses the write is ignored and the page still takes the record', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => applyAndStoreSettings({ ...DEFAULT_SETTINGS, themeMode: 'schonansicht' })).not.toThrow();
    expect(document.documentElement.dataset.theme).toBe('schonansicht');
    expect(localStorage.getItem(SETTINGS_STORAGE_KEY)).toBeNull();
  });
});
