import type { FontFamily, HighlightColor, HighlightStrength } from '../engine/model';

// The choices of the tool panels, in the order they are shown.

export const TEXT_FONT_PRESETS: readonly { label: string; title: string; value: FontFamily }[] = [
  { label: 'Modern', title: 'Modern / Serifenlos (Helvetica)', value: 'sans' },
  { label: 'Klassisch', title: 'Klassisch / Briefschrift (Times)', value: 'serif' },
  { label: 'Schreibm.', title: 'Schreibmaschine (Courier)', value: 'mono' },
];

/** Font sizes as fractions of the displayed page height. */
export const TEXT_SIZE_PRESETS: readonly { label: string; value: number }[] = [
  { label: 'Klein', value: 0.017 },
  { label: 'Normal', value: 0.023 },
  { label: 'Groß', value: 0.032 },
];

export const TEXT_COLOR_PRESETS: readonly { label: string; color: string }[] = [
  { label: 'Nachtblau', color: '#13203b' },
  { label: 'Blau', color: '#1e4a8c' },
  { label: 'Rot', color: '#b42318' },
];

/** The swatches are the highlight colours at full strength. */
export const HIGHLIGHT_COLOR_PRESETS: readonly { label: string; value: HighlightColor; swatch: string }[] = [
  { label: 'Gelb (Standard)', value: 'yellow', swatch: '#ffe84a' },
  { label: 'Mintgrün', value: 'mint', swatch: '#74e8a8' },
  { label: 'Koralle', value: 'coral', swatch: '#ffa080' },
  { label: 'Himmelblau', value: 'sky', swatch: '#7eccff' },
];

export const HIGHLIGHT_STRENGTH_PRESETS: readonly { label: string; value: HighlightStrength }[] = [
  { label: 'Zart', value: 'soft' },
  { label: 'Normal', value: 'normal' },
  { label: 'Kräftig', value: 'strong' },
];

export const TEXT_SIZE_MIN = 0.011;
export const TEXT_SIZE_MAX = 0.06;
const TEXT_SIZE_STEP = 0.002;

/** One step of the fine size stepper, the difference taken to four places before bounding. */
export function steppedTextSize(current: number, direction: 1 | -1): number {
  const next = Math.round((current + direction * TEXT_SIZE_STEP) * 10_000) / 10_000;
  return direction > 0 ? Math.min(TEXT_SIZE_MAX, next) : Math.max(TEXT_SIZE_MIN, next);
}

/** A size preset counts as chosen when the size lies within rounding of it. */
export const isSizePresetActive = (size: number, preset: number) => Math.abs(size - preset) < 0.0015;

/** The size as points on an A4 page, the size people know from writing programs. */
export const pointSizeLabel = (size: number) => `${Math.round(size * 842)} pt`;

/** Today's date as the "Heute" chip writes it: 05.03.2025. */
export function todayText(date: Date): string {
  const two = (value: number) => String(value).padStart(2, '0');
  return `${two(date.getDate())}.${two(date.getMonth() + 1)}.${date.getFullYear()}`;
}

/** One line naming what the clipboard holds. */
export function clipboardPreviewText(annotation: { kind: string; text?: string }): string {
  switch (annotation.kind) {
    case 'text': {
      const flat = (annotation.text ?? '').trim().replace(/\s+/g, ' ');
      const shown = flat === '' ? 'Leer' : flat.length > 36 ? `${flat.slice(0, 35)}…` : flat;
      return `Text: „${shown}“`;
    }
    case 'highlight':
      return 'Markierung';
    default:
      return 'Schwärzung';
  }
}
