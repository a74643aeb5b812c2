/**
 * The user's preferences: one record, read once at start, replaced whole on every change and
 * written back whole. Anything stored that a field does not know gives that field's default, so a
 * damaged entry is repaired by the next write.
 */

import type { HighlightColor, HighlightStrength } from '../engine/model';

export const SETTINGS_STORAGE_KEY = 'tormelbrook-pdf-settings-v1';

export const FONT_SCALES = ['normal', 'gross', 'sehr-gross'] as const;
export const THEME_MODES = ['sonnig', 'schonansicht', 'kontrast'] as const;
export const ZOOM_STEPS = [0.75, 1, 1.25, 1.5, 2, 2.5, 3] as const;
export const READING_RULER_HEIGHTS = ['compact', 'normal', 'tall'] as const;
export const MAGNIFIER_ZOOMS = [1.5, 2] as const;
export const TEXT_COLORS = ['#13203b', '#1e4a8c', '#b42318', '#0b6d6d'] as const;
export const TEXT_SIZE_PCT_RANGE = { min: 0.015, max: 0.04 } as const;
export const HIGHLIGHT_COLORS = ['yellow', 'mint', 'coral', 'sky'] as const satisfies readonly HighlightColor[];
export const HIGHLIGHT_STRENGTHS = ['soft', 'normal', 'strong'] as const satisfies readonly HighlightStrength[];

export type FontScale = (typeof FONT_SCALES)[number];
export type ThemeMode = (typeof THEME_MODES)[number];
export type ZoomStep = (typeof ZOOM_STEPS)[number];
export type ReadingRulerHeight = (typeof READING_RULER_HEIGHTS)[number];
export type MagnifierZoom = (typeof MAGNIFIER_ZOOMS)[number];
export type TextColor = (typeof TEXT_COLORS)[number];

export interface Settings {
  fontScale: FontScale;
  themeMode: ThemeMode;
  defaultZoom: 'fit' | ZoomStep;
  readingRuler: boolean;
  readingRulerDim: boolean;
  readingRulerHeight: ReadingRulerHeight;
  readingRulerFollowMouse: boolean;
  magnifierEnabled: boolean;
  magnifierZoom: MagnifierZoom;
  slowSpeechDefault: boolean;
  reducedMotion: boolean;
  defaultTextColor: TextColor;
  /** Fraction of the displayed page height. */
  defaultTextSizePct: number;
  defaultHighlightColor: HighlightColor;
  defaultHighlightStrength: HighlightStrength;
  rememberSignatureDefault: boolean;
  stripMetadataDefault: boolean;
  autoCheckUpdates: boolean;
}

export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({
  fontScale: 'normal',
  themeMode: 'sonnig',
  defaultZoom: 'fit',
  readingRuler: false,
  readingRulerDim: true,
  readingRulerHeight: 'normal',
  readingRulerFollowMouse: true,
  magnifierEnabled: false,
  magnifierZoom: 1.5,
  slowSpeechDefault: false,
  reducedMotion: false,
  defaultTextColor: '#13203b',
  defaultTextSizePct: 0.023,
  defaultHighlightColor: 'yellow',
  defaultHighlightStrength: 'normal',
  rememberSignatureDefault: true,
  stripMetadataDefault: true,
  autoCheckUpdates: true,
});

/** The stored key order; the stored entry always holds exactly these keys in this order. */
export const SETTINGS_KEYS = Object.keys(DEFAULT_SETTINGS) as (keyof Settings)[];

function oneOf<T>(allowed: readonly T[], value: unknown, fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

/** Any truthy JSON value switches on: true, a number other than 0, a non-empty text, an object, a list. */
const truthy = (value: unknown): boolean => Boolean(value);
/** Only the JSON value false switches off. */
const onUnlessFalse = (value: unknown): boolean => value !== false;

/** Builds a complete record from a parsed stored value, each field by its own rule. */
export function settingsFromStored(stored: unknown): Settings {
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return { ...DEFAULT_SETTINGS };
  const s = stored as Record<string, unknown>;
  const d = DEFAULT_SETTINGS;
  const textSize = s.defaultTextSizePct;
  return {
    fontScale: oneOf(FONT_SCALES, s.fontScale, d.fontScale),
    themeMode: oneOf(THEME_MODES, s.themeMode, d.themeMode),
    defaultZoom: typeof s.defaultZoom === 'number' ? oneOf<'fit' | ZoomStep>(ZOOM_STEPS, s.defaultZoom, 'fit') : 'fit',
    readingRuler: truthy(s.readingRuler),
    readingRulerDim: onUnlessFalse(s.readingRulerDim),
    readingRulerHeight: oneOf(READING_RULER_HEIGHTS, s.readingRulerHeight, d.readingRulerHeight),
    readingRulerFollowMouse: onUnlessFalse(s.readingRulerFollowMouse),
    magnifierEnabled: truthy(s.magnifierEnabled),
    magnifierZoom: s.magnifierZoom === 2 ? 2 : 1.5,
    slowSpeechDefault: truthy(s.slowSpeechDefault),
    reducedMotion: truthy(s.reducedMotion),
    defaultTextColor: oneOf(TEXT_COLORS, s.defaultTextColor, d.defaultTextColor),
    defaultTextSizePct:
      typeof textSize === 'number' && textSize >= TEXT_SIZE_PCT_RANGE.min && textSize <= TEXT_SIZE_PCT_RANGE.max
        ? textSize
        : d.defaultTextSizePct,
    defaultHighlightColor: oneOf(HIGHLIGHT_COLORS, s.defaultHighlightColor, d.defaultHighlightColor),
    defaultHighlightStrength: oneOf(HIGHLIGHT_STRENGTHS, s.defaultHighlightStrength, d.defaultHighlightStrength),
    rememberSignatureDefault: onUnlessFalse(s.rememberSignatureDefault),
    stripMetadataDefault: onUnlessFalse(s.stripMetadataDefault),
    autoCheckUpdates: onUnlessFalse(s.autoCheckUpdates),
  };
}

/** Reads the stored record; storage that is blocked, missing, empty or not JSON gives the defaults. */
export function loadSettings(): Settings {
  let text: string | null;
  try {
    text = globalThis.localStorage.getItem(SETTINGS_STORAGE_KEY);
  } catch {
    return { ...DEFAULT_SETTINGS };
  }
  if (!text) return { ...DEFAULT_SETTINGS };
  try {
    return settingsFromStored(JSON.parse(text));
  } catch {
    return { ...DEFAULT_SETTINGS };
  }
}

/** The stored text: exactly the eighteen keys in their fixed order, whatever the record carries. */
export function serializeSettings(settings: Settings): string {
  const ordered: Record<string, unknown> = {};
  for (const key of SETTINGS_KEYS) ordered[key] = settings[key];
  return JSON.stringify(ordered);
}

/** Puts the three page-wide fields on the root element, where the stylesheet reads them. */
export function applySettingsToRoot(settings: Settings, root: HTMLElement = document.documentElement): void {
  root.setAttribute('data-font-scale', settings.fontScale);
  root.setAttribute('data-theme', settings.themeMode);
  root.setAttribute('data-reduced-motion', settings.reducedMotion ? 'true' : 'false');
}

/** Writes the whole record; full or blocked storage is ignored, the record still applies for this run. */
export function storeSettings(settings: Settings): void {
  try {
    globalThis.localStorage.setItem(SETTINGS_STORAGE_KEY, serializeSettings(settings));
  } catch {
    // Nothing to tell the user: the next start loads what was stored before.
  }
}

/** What the application does once after it is first shown and after every change of the record. */
export function applyAndStoreSettings(settings: Settings): void {
  applySettingsToRoot(settings);
  storeSettings(settings);
}
