import { PDFDocument, StandardFonts } from '@cantoo/pdf-lib';
import { describe, expect, test } from 'vitest';
import { loadFaceChain } from './textFonts';
import { layoutText, layoutTextBox, normalizeText, textSizePt, type TextLayout } from './textLayout';

/** Characters no shipped face has are measured as one em each here; the browser measures them in its fonts. */
const emWide = (text: string, size: number) => [...text].length * size;

const sans = () => loadFaceChain({ fontFamily: 'sans' });
const linesOf = (layout: TextLayout) => layout.lines.map((line) => line.text);

const SENTENCE =
  'Sehr geehrte Damen und Herren, anbei erhalten Sie den unterschriebenen Vertrag mit allen Anlagen zur Weiterleitung an die Buchhaltung für Frau Müller.';

describe('layoutText', () => {
  test('a long sentence wraps at blanks into lines that each fit, and together give the text again', async () => {
    const layout = layoutText(SENTENCE, 12, 200, await sans(), emWide);
    expect(layout.lines.length).toBeGreaterThanOrEqual(4);
    for (const line of layout.lines) expect(line.width).toBeLessThanOrEqual(200);
    expect(linesOf(layout).join(' ')).toBe(SENTENCE);
    // Greedy: the next line's first word would not have fitted on the line before.
    const faces = await sans();
    for (let index = 1; index < layout.lines.length; index += 1) {
      const nextWord = layout.lines[index].text.split(' ')[0];
      expect(layoutText(`${layout.lines[index - 1].text} ${nextWord}`, 12, 200, faces, emWide).lines).toHaveLength(2);
    }
  });

  test('line feeds, an empty line, a word wider than the box and a double name', async () => {
    const faces = await sans();
    expect(linesOf(layoutText('Erste Zeile\n\nDritte', 12, 400, faces, emWide))).toEqual(['Erste Zeile', '', 'Dritte']);
    expect(linesOf(layoutText('Zeile\r\nzwei\rdrei', 12, 400, faces, emWide))).toEqual(['Zeile', 'zwei', 'drei']);
    // A word wider than the box breaks between its letters, as the sheet's text does.
    const long = layoutText('Donaudampfschifffahrtsgesellschaft', 12, 60, faces, emWide);
    expect(long.lines.length).toBeGreaterThan(2);
    expect(linesOf(long).join('')).toBe('Donaudampfschifffahrtsgesellschaft');
    for (const line of long.lines) expect(line.width).toBeLessThanOrEqual(60);
    // A double name may break after its hyphen.
    expect(linesOf(layoutText('Anna-Lena', 12, 40, faces, emWide))).toEqual(['Anna-', 'Lena']);
  });

  test('blanks at the end of a line do not count, and are not kept', async () => {
    const faces = await sans();
    const word = layoutText('Wort', 12, 1000, faces, emWide).lines[0].width;
    expect(linesOf(layoutText('Wort     Wort', 12, word + 0.001, faces, emWide))).toEqual(['Wort', 'Wort']);
  });

  test('each character is set in the first face that has it: the style’s own, the symbols, or a picture', async () => {
    const layout = layoutText('Grüße → ✓ 😀 中文 Ωμέγα Жук', 12, 1000, await sans(), emWide);
    const runs = layout.lines[0].runs.map((run) => [run.face, run.text]);
    expect(runs).toEqual([
      ['primary', 'Grüße → '],
      ['symbols', '✓'],
      ['primary', ' '],
      ['symbols', '😀'],
      ['primary', ' '],
      ['picture', '中文'],
      ['primary', ' Ωμέγα Жук'],
    ]);
    // Runs follow each other without a gap.
    const [, second] = layout.lines[0].runs;
    expect(second.x).toBeCloseTo(layout.lines[0].runs[0].width, 9);
  });

  test('the sans face measures as the standard font Helvetica does, so a text written in either breaks alike', async () => {
    const helvetica = await (await PDFDocument.create()).embedFont(StandardFonts.Helvetica);
    const text = 'Grüße aus Köln – 5 € „ok“, Straße 12!';
    const ours = layoutText(text, 100, 1e6, await sans(), emWide).lines[0].width;
    // Letter by letter: a file draws its text without kerning, and so does the sheet.
    const theirs = [...text].reduce((total, char) => total + helvetica.widthOfTextAtSize(char, 100), 0);
    expect(Math.abs(ours - theirs) / ours).toBeLessThan(0.0005);
  });

  test('the baseline lies as the browser puts it: half the spare line height above the face’s own height', async () => {
    const faces = await sans();
    const layout = layoutText('x', 20, 100, faces, emWide);
    expect(layout.lineHeight).toBe(25);
    expect(layout.baseline).toBeCloseTo(((1.25 - faces.primary.ascent - faces.primary.descent) / 2 + faces.primary.ascent) * 20, 9);
  });
});

describe('text boxes', () => {
  test('size and width follow the displayed page; the letters are at least 8 points', async () => {
    expect(textSizePt(0.023, 842)).toBeCloseTo(19.366, 3);
    expect(textSizePt(0.005, 842)).toBe(8);
    const layout = layoutTextBox({ text: SENTENCE, fontSizePct: 0.02, width: 0.5 }, { width: 595, height: 842 }, await sans(), emWide);
    expect(layout.size).toBeCloseTo(16.84, 9);
    for (const line of layout.lines) expect(line.width).toBeLessThanOrEqual(0.5 * 595 - 8);
  });

  test('control characters and soft hyphens draw nothing and are left out', () => {
    expect(normalizeText('a\tb\u0007c\u00add\r\ne')).toBe('a bcd\ne');
  });
});
