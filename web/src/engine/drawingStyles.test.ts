import { expect, test } from 'vitest';
import { canvasFont, cssFontStack, highlightStyle, isWinAnsiSafe, pdfTextColor, standardFontFor, systemFontStack } from './drawingStyles';

test.each([
  ['serif', false, false, 'Times-Roman'],
  ['serif', true, true, 'Times-BoldItalic'],
  ['mono', false, true, 'Courier-Oblique'],
  ['mono', true, false, 'Courier-Bold'],
  ['sans', true, true, 'Helvetica-BoldOblique'],
  [undefined, false, true, 'Helvetica-Oblique'],
  ['fraktur', false, false, 'Helvetica'],
])('standardFontFor(%s, bold %s, italic %s) is %s', (family, bold, italic, font) => {
  expect(standardFontFor(family, bold, italic)).toBe(font);
});

test('font stacks: the shipped faces first, the symbols, then the device’s own fonts', () => {
  expect(cssFontStack('serif')).toBe('"Tormelbrook Serif", "Tormelbrook Symbole", Georgia, "Times New Roman", serif');
  expect(cssFontStack('mono')).toBe('"Tormelbrook Mono", "Tormelbrook Symbole", Consolas, "Courier New", monospace');
  expect(cssFontStack(undefined)).toBe('"Tormelbrook Sans", "Tormelbrook Symbole", "Segoe UI", Arial, sans-serif');
  expect(systemFontStack('fraktur')).toBe('"Segoe UI", Arial, sans-serif');
  expect(canvasFont(12.5, 'mono', true, true)).toBe('italic 700 12.5px "Tormelbrook Mono", "Tormelbrook Symbole", Consolas, "Courier New", monospace');
  expect(canvasFont(10, undefined, false, false, systemFontStack(undefined))).toBe('400 10px "Segoe UI", Arial, sans-serif');
});

test.each([
  ['#1e4a8c', [0.118, 0.29, 0.549]],
  ['#0b6d6d', [0.043, 0.427, 0.427]],
  ['#b42318', [0.706, 0.137, 0.094]],
  ['#13203b', [0.059, 0.106, 0.176]],
  ['#ffffff', [0.059, 0.106, 0.176]],
  ['toString', [0.059, 0.106, 0.176]],
])('the PDF text colour of %s', (color, rgb) => {
  expect(pdfTextColor(color)).toEqual(rgb);
});

test.each([
  ['yellow', 'soft', 'rgba(255, 232, 74, 0.28)', [1, 0.91, 0.29], 0.28],
  ['mint', 'normal', 'rgba(116, 232, 168, 0.45)', [0.45, 0.91, 0.66], 0.45],
  ['coral', 'strong', 'rgba(255, 160, 128, 0.62)', [1, 0.63, 0.5], 0.62],
  ['sky', 'extreme', 'rgba(126, 204, 255, 0.45)', [0.49, 0.8, 1], 0.45],
  ['violet', 'soft', 'rgba(255, 232, 74, 0.28)', [1, 0.91, 0.29], 0.28],
])('highlightStyle(%s, %s)', (color, strength, cssRgba, pdfColor, pdfOpacity) => {
  expect(highlightStyle(color, strength)).toEqual({ cssRgba, pdfColor, pdfOpacity });
});

test.each([
  ['', true],
  ['Grüße aus Köln – 5 € „Test“ — ß\tTab\r\n', true],
  ['Ende\u00ff', true],
  ['It’s', false],
  ['„zu“ und ”zu”', false],
  ['Emoji 🙂', false],
  ['\u0080', false],
  ['\u0008', false],
])('isWinAnsiSafe(%j) is %s', (text, safe) => {
  expect(isWinAnsiSafe(text)).toBe(safe);
});
