import { describe, expect, test } from 'vitest';
import type { Annotation, Box, TextAnnotation } from '../engine/model';
import { loadFaceChain } from '../engine/textFonts';
import { TEXT_PADDING, layoutTextBox } from '../engine/textLayout';
import {
  actionBarPlace,
  barShiftInside,
  draggedBox,
  drawnBox,
  enclosingTextBox,
  grownTextBox,
  keepOnPage,
  movedByKey,
  nudged,
  pointOnLayer,
  resizedBox,
  scaled,
  shiftedForPaste,
  signatureDraftBox,
  textDraftBox,
  textFontPx,
} from './draftGeometry';

const close = (box: Box) => ({
  x: Number(box.x.toFixed(5)),
  y: Number(box.y.toFixed(5)),
  width: Number(box.width.toFixed(5)),
  height: Number(box.height.toFixed(5)),
});
const onPage = (box: Box) => box.x >= 0 && box.y >= 0 && box.x + box.width <= 1 + 1e-12 && box.y + box.height <= 1 + 1e-12;

const text = (box: Partial<Box> & { text?: string; fontSizePct?: number } = {}): Annotation => ({
  id: 'ann-1',
  kind: 'text',
  x: 0.1,
  y: 0.1,
  width: 0.3,
  height: 0.1,
  text: 'Hallo',
  fontSizePct: 0.023,
  color: '#13203b',
  ...box,
});
const redaction = (box: Box): Annotation => ({ id: 'ann-2', kind: 'redact', ...box });

describe('new boxes', () => {
  test.each([
    ['empty text at the centre, 0.023', '', 0.023, null, { x: 0.36, y: 0.42, width: 0.28, height: 0.06995 }],
    ['empty text at the centre, 0.017: minimum height', '', 0.017, null, { x: 0.36, y: 0.42, width: 0.28, height: 0.065 }],
    ['a click at x 0.99 keeps the box on the page', '', 0.023, { x: 0.99, y: 0.5 }, { x: 0.72, y: 0.47552, width: 0.28, height: 0.06995 }],
    ['a click lands in the first line, inside the left edge', '', 0.023, { x: 0.5, y: 0.5 }, { x: 0.48, y: 0.47552, width: 0.28, height: 0.06995 }],
    ['two lines of 30 characters', `${'a'.repeat(30)}\n${'b'.repeat(30)}`, 0.02, null, { x: 0.225, y: 0.42, width: 0.55, height: 0.098 }],
    ['a very long line stays at most 0.72 wide', 'x'.repeat(100), 0.02, null, { x: 0.14, y: 0.42, width: 0.72, height: 0.065 }],
  ])('text: %s', (_name, content, size, point, expected) => {
    expect(close(textDraftBox(content, size, point))).toEqual(expected);
  });

  test.each([
    [null, { x: 0.34, y: 0.68, width: 0.32, height: 0.11 }],
    [{ x: 0.5, y: 0.5 }, { x: 0.34, y: 0.445, width: 0.32, height: 0.11 }],
    [{ x: 0.99, y: 0.99 }, { x: 0.68, y: 0.89, width: 0.32, height: 0.11 }],
    [{ x: 0, y: 0 }, { x: 0.02, y: 0.02, width: 0.32, height: 0.11 }],
  ])('signature at %j', (point, expected) => {
    expect(close(signatureDraftBox(point))).toEqual(expected);
  });

  test.each([
    [{ x: 0.2, y: 0.2 }, { x: 0.214, y: 0.7 }, null],
    [{ x: 0.2, y: 0.2 }, { x: 0.7, y: 0.211 }, null],
    [{ x: 0.2, y: 0.2 }, { x: 0.215, y: 0.212 }, { x: 0.2, y: 0.2, width: 0.015, height: 0.012 }],
    [{ x: 0.6, y: 0.5 }, { x: 0.1, y: 0.3 }, { x: 0.1, y: 0.3, width: 0.5, height: 0.2 }],
  ])('a box drawn from %j to %j', (start, end, expected) => {
    const box = drawnBox(start, end);
    expect(box && close(box)).toEqual(expected);
  });

  test('pointer positions are bounded to the layer; a layer without size reads (0, 0)', () => {
    const rect = { left: 100, top: 50, width: 200, height: 400 };
    expect(pointOnLayer(150, 150, rect)).toEqual({ x: 0.25, y: 0.25 });
    expect(pointOnLayer(20, 900, rect)).toEqual({ x: 0, y: 1 });
    expect(pointOnLayer(150, 150, { ...rect, width: 0 })).toEqual({ x: 0, y: 0 });
  });
});

describe('typing into a text box', () => {
  test('the width stays 0.28 up to 12 characters and grows from 13; deleting never narrows it', () => {
    let box: Annotation = text({ ...textDraftBox('', 0.023, null), text: '' });
    for (const typed of ['a', 'a'.repeat(12)]) box = grownTextBox(box, typed, 0.023);
    expect(box.width).toBe(0.28);
    box = grownTextBox(box, 'a'.repeat(13), 0.023);
    expect(box.width).toBeCloseTo(0.282, 10);
    box = grownTextBox(box, 'a', 0.023);
    expect(box.width).toBeCloseTo(0.282, 10);
  });

  test('more lines make it higher', () => {
    const box = grownTextBox(text({ height: 0.06 }), 'a\nb\nc\nd', 0.03);
    expect(box.height).toBeCloseTo(4 * 1.65 * 0.03 + 0.03, 10);
  });

  test('a box at the right edge that must grow moves left instead of leaving the page', () => {
    const box = grownTextBox(text({ x: 0.9, width: 0.1 }), 'kurz', 0.023);
    expect(close(box)).toMatchObject({ x: 0.76, width: 0.24 });
  });
});

describe('the frame holds the lines its text is laid out in', () => {
  const A4 = { width: 595, height: 842 };
  const SENTENCE =
    'Sehr geehrte Damen und Herren, anbei erhalten Sie den unterschriebenen Vertrag mit allen Anlagen zur Weiterleitung an die Buchhaltung für Frau Müller.';
  const layoutOf = async (box: TextAnnotation) =>
    layoutTextBox(box, A4, await loadFaceChain({ fontFamily: 'sans' }), (chars, size) => [...chars].length * size);
  const enclosed = async (box: TextAnnotation) => enclosingTextBox(box, await layoutOf(box), A4.height);
  /** How far the last line's letters reach below the box's bottom, in points (negative: inside). */
  const overhang = async (box: TextAnnotation) => {
    const layout = await layoutOf(box);
    const faces = await loadFaceChain({ fontFamily: 'sans' });
    const lastBottom = TEXT_PADDING.y + (layout.lines.length - 1) * layout.lineHeight + layout.baseline + faces.primary.descent * layout.size;
    return (box.y * A4.height + lastBottom) - (box.y + box.height) * A4.height;
  };
  const typed = (box: Partial<TextAnnotation>) => text(box) as TextAnnotation;

  test('a long sentence typed in grows the box past what its line feeds ask for, to its last wrapped line', async () => {
    const start = typed({ ...textDraftBox('', 0.017, { x: 0.2, y: 0.2 }), text: '', fontSizePct: 0.017 });
    const byLineFeeds = grownTextBox({ ...start, text: SENTENCE }, SENTENCE, 0.017);
    expect((await layoutOf(byLineFeeds)).lines.length).toBeGreaterThanOrEqual(3);
    expect(await overhang(byLineFeeds)).toBeGreaterThan(0);
    const box = await enclosed(byLineFeeds);
    expect(await overhang(box)).toBeLessThan(0);
    expect(box).toMatchObject({ x: byLineFeeds.x, y: byLineFeeds.y, width: byLineFeeds.width });
  });

  test('a box made narrower by resizing grows as its text takes more lines, however low it is dragged', async () => {
    const wide = await enclosed(typed({ x: 0.1, y: 0.1, width: 0.8, height: 0.03, text: SENTENCE, fontSizePct: 0.017 }));
    const drag = { origX: wide.x, origY: wide.y, origW: wide.width, origH: wide.height };
    const narrow = await enclosed(resizedBox(wide, drag, -0.55, -0.5));
    expect(narrow.width).toBeCloseTo(0.25, 10);
    expect(narrow.height).toBeGreaterThan(wide.height * 2);
    expect(await overhang(narrow)).toBeLessThan(0);
  });

  test('a box that must grow at the page’s foot moves up; one taller than the page fills it', async () => {
    const atFoot = await enclosed(typed({ x: 0.1, y: 0.95, width: 0.5, height: 0.03, text: SENTENCE, fontSizePct: 0.017 }));
    expect(atFoot.y + atFoot.height).toBeCloseTo(1, 10);
    expect(await overhang(atFoot)).toBeLessThan(0);
    const tooLong = await enclosed(typed({ x: 0.1, y: 0.5, width: 0.5, height: 0.03, text: `${SENTENCE}\n`.repeat(40), fontSizePct: 0.017 }));
    expect(tooLong).toMatchObject({ y: 0, height: 1 });
  });

  test('a box higher than its text stays as it is', async () => {
    const box = typed({ height: 0.3, text: 'kurz' });
    expect(await enclosed(box)).toBe(box);
  });
});

describe('moving, resizing and scaling', () => {
  test.each([
    ['ArrowLeft', false, { x: 0.492 }],
    ['ArrowRight', false, { x: 0.508 }],
    ['ArrowUp', true, { y: 0.47 }],
    ['ArrowDown', true, { y: 0.53 }],
  ] as const)('%s (Shift %s)', (key, large, moved) => {
    const box = { x: 0.5, y: 0.5, width: 0.2, height: 0.1 };
    expect(close(movedByKey(box, key, large))).toEqual(close({ ...box, ...moved }));
  });

  test('no step puts an edge past the page', () => {
    expect(movedByKey({ x: 0.795, y: 0.003, width: 0.2, height: 0.1 }, 'ArrowRight', true)).toMatchObject({ x: 0.8 });
    expect(movedByKey({ x: 0.795, y: 0.003, width: 0.2, height: 0.1 }, 'ArrowUp', false)).toMatchObject({ y: 0 });
    expect(nudged({ x: 0.01, y: 0.95, width: 0.2, height: 0.1 }, -0.02, 0.02)).toMatchObject({ x: 0, y: 0.9 });
  });

  const start = { origX: 0.5, origY: 0.5, origW: 0.2, origH: 0.1 };

  test('a drag moves by the pointer distance and stops at the edges', () => {
    expect(close(draggedBox(text(), start, 0.1, -0.2))).toMatchObject({ x: 0.6, y: 0.3 });
    expect(close(draggedBox(text(), start, 0.9, 0.9))).toMatchObject({ x: 0.8, y: 0.9 });
    expect(close(draggedBox(text(), start, -0.9, -0.9))).toMatchObject({ x: 0, y: 0 });
  });

  test('resizing keeps the corner, stops at 0.08 × 0.035 and at the page edge', () => {
    expect(close(resizedBox(text(), start, -0.5, -0.5))).toEqual({ x: 0.5, y: 0.5, width: 0.08, height: 0.035 });
    expect(close(resizedBox(text(), start, 0.9, 0.9))).toEqual({ x: 0.5, y: 0.5, width: 0.5, height: 0.5 });
  });

  test('resizing a box so near an edge that the minimum does not fit moves it in', () => {
    const nearEdge = { origX: 0.95, origY: 0.98, origW: 0.05, origH: 0.02 };
    const box = resizedBox(text({ x: 0.95, y: 0.98 }), nearEdge, -0.01, -0.01);
    expect(close(box)).toEqual({ x: 0.92, y: 0.965, width: 0.08, height: 0.035 });
  });

  test('"Kleiner" goes down to 0.06 × 0.03 and a text to 0.012; "Größer" raises a text up to 0.07', () => {
    let box = text({ width: 0.065, height: 0.033, fontSizePct: 0.013 });
    box = scaled(box, 0.88);
    expect(box).toMatchObject({ width: 0.06, height: 0.03, fontSizePct: 0.012 });
    box = scaled(text({ fontSizePct: 0.065 }), 1.14);
    expect(box).toMatchObject({ fontSizePct: 0.07 });
  });

  test('scaling never leaves the page, also at an edge where the minimum does not fit', () => {
    const atEdge = scaled(redaction({ x: 0.97, y: 0.98, width: 0.03, height: 0.02 }), 0.88);
    expect(close(atEdge)).toEqual({ x: 0.94, y: 0.97, width: 0.06, height: 0.03 });
    const grown = scaled(redaction({ x: 0.5, y: 0.5, width: 0.45, height: 0.45 }), 1.14);
    expect(onPage(grown)).toBe(true);
  });

  test('keeping on the page leaves a box inside alone', () => {
    const box = { x: 0.1, y: 0.2, width: 0.3, height: 0.4 };
    expect(keepOnPage(box)).toEqual(box);
  });

  test('a paste shifts a copy 0.02 right and down, within the page', () => {
    expect(close(shiftedForPaste({ x: 0.1, y: 0.1, width: 0.2, height: 0.1 }))).toEqual({ x: 0.12, y: 0.12, width: 0.2, height: 0.1 });
    expect(close(shiftedForPaste({ x: 0.79, y: 0.9, width: 0.2, height: 0.1 }))).toEqual({ x: 0.8, y: 0.9, width: 0.2, height: 0.1 });
  });
});

describe('what the draft shows', () => {
  test.each([
    [redaction({ x: 0.05, y: 0.1, width: 0.2, height: 0.1 }), { align: 'start', above: false, gap: 10 }],
    [redaction({ x: 0.7, y: 0.1, width: 0.2, height: 0.1 }), { align: 'end', above: false, gap: 10 }],
    [redaction({ x: 0.4, y: 0.7, width: 0.2, height: 0.1 }), { align: 'centre', above: true, gap: 10 }],
    [text({ x: 0.4, y: 0.7, width: 0.2, height: 0.1 }), { align: 'centre', above: true, gap: 40 }],
    [text({ x: 0.4, y: 0.62, width: 0.2, height: 0.1 }), { align: 'centre', above: false, gap: 10 }],
  ])('the action bar of %j', (annotation, expected) => {
    expect(actionBarPlace(annotation)).toEqual(expected);
  });

  test.each([
    ['inside the sheet it stays', [40, 340], 0],
    ['past the left edge it moves right', [-26, 274], 50],
    ['past the right edge it moves left', [120, 420], -46],
    ['wider than the sheet its left edge wins', [-10, 400], 34],
  ])('the action bar on a sheet from 24 to 374 px: %s', (_name, [left, right], shift) => {
    expect(barShiftInside(left, right, 24, 374)).toBe(shift);
  });

  test('text size follows the sheet with a readable minimum', () => {
    expect(textFontPx(0.017, 400)).toBe(11);
    expect(textFontPx(0.017, 1200)).toBeCloseTo(20.4, 10);
  });
});
