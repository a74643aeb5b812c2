import { StandardFonts } from '@cantoo/pdf-lib';
import { BROWSER_FAMILIES } from '../shared/textFontFiles';

// The editor, the canvas painter and the output builder draw from these same tables,
// so what the user sees is what gets saved.

/** The device's own fonts: they draw what no shipped face has. */
const FONT_STACKS = {
  serif: 'Georgia, "Times New Roman", serif',
  mono: 'Consolas, "Courier New", monospace',
  sans: '"Segoe UI", Arial, sans-serif',
} as const;

/** Regular, bold, italic, bold italic. */
const STANDARD_FONTS = {
  serif: [StandardFonts.TimesRoman, StandardFonts.TimesRomanBold, StandardFonts.TimesRomanItalic, StandardFonts.TimesRomanBoldItalic],
  mono: [StandardFonts.Courier, StandardFonts.CourierBold, StandardFonts.CourierOblique, StandardFonts.CourierBoldOblique],
  sans: [StandardFonts.Helvetica, StandardFonts.HelveticaBold, StandardFonts.HelveticaOblique, StandardFonts.HelveticaBoldOblique],
} as const;

function familyKey(fontFamily: string | undefined): keyof typeof FONT_STACKS {
  return fontFamily === 'serif' || fontFamily === 'mono' ? fontFamily : 'sans';
}

/**
 * The shipped faces first, whose measures lay the lines out and which saved files hold, then the
 * symbol face, then the device's fonts for what neither has.
 */
export function cssFontStack(fontFamily: string | undefined): string {
  const family = familyKey(fontFamily);
  return `"${BROWSER_FAMILIES[family]}", "${BROWSER_FAMILIES.symbols}", ${FONT_STACKS[family]}`;
}

/** The device's fonts alone, for characters no shipped face has. */
export function systemFontStack(fontFamily: string | undefined): string {
  return FONT_STACKS[familyKey(fontFamily)];
}

export function standardFontFor(fontFamily: string | undefined, bold?: boolean, italic?: boolean): StandardFonts {
  return STANDARD_FONTS[familyKey(fontFamily)][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

/** A canvas font text; `stack` replaces the family's font stack. */
export function canvasFont(size: number, fontFamily: string | undefined, bold?: boolean, italic?: boolean, stack = cssFontStack(fontFamily)): string {
  return `${italic ? 'italic ' : ''}${bold ? '700 ' : '400 '}${size}px ${stack}`;
}

export type RgbTriple = readonly [number, number, number];

const PDF_TEXT_COLORS: Record<string, RgbTriple> = {
  '#1e4a8c': [0.118, 0.29, 0.549],
  '#0b6d6d': [0.043, 0.427, 0.427],
  '#b42318': [0.706, 0.137, 0.094],
};
const DEFAULT_PDF_TEXT_COLOR: RgbTriple = [0.059, 0.106, 0.176];

/** The PDF colour of text drawn with a standard font; the default "#13203b" included. */
export function pdfTextColor(color: string | undefined): RgbTriple {
  return (color !== undefined && Object.hasOwn(PDF_TEXT_COLORS, color) && PDF_TEXT_COLORS[color]) || DEFAULT_PDF_TEXT_COLOR;
}

export interface HighlightStyle {
  cssRgba: string;
  pdfColor: RgbTriple;
  pdfOpacity: number;
}

const HIGHLIGHT_COLORS = {
  mint: { rgb: '116, 232, 168', pdf: [0.45, 0.91, 0.66] },
  coral: { rgb: '255, 160, 128', pdf: [1, 0.63, 0.5] },
  sky: { rgb: '126, 204, 255', pdf: [0.49, 0.8, 1] },
  yellow: { rgb: '255, 232, 74', pdf: [1, 0.91, 0.29] },
} as const;

export function highlightStyle(color: string | undefined, strength: string | undefined): HighlightStyle {
  const alpha = strength === 'soft' ? 0.28 : strength === 'strong' ? 0.62 : 0.45;
  const entry =
    color === 'mint' || color === 'coral' || color === 'sky' ? HIGHLIGHT_COLORS[color] : HIGHLIGHT_COLORS.yellow;
  return { cssRgba: `rgba(${entry.rgb}, ${alpha})`, pdfColor: entry.pdf, pdfOpacity: alpha };
}

const WIN_ANSI_EXTRAS = new Set([0x20ac, 0x2013, 0x2014, 0x201e, 0x201c]);

/** True when the standard fonts can draw every UTF-16 code unit of the text. */
export function isWinAnsiSafe(text: string): boolean {
  for (let index = 0; index < text.length; index += 1) {
    const code = text.charCodeAt(index);
    const safe =
      code === 9 ||
      code === 10 ||
      code === 13 ||
      (code >= 32 && code <= 126) ||
      (code >= 160 && code <= 255) ||
      WIN_ANSI_EXTRAS.has(code);
    if (!safe) return false;
  }
  return true;
}
