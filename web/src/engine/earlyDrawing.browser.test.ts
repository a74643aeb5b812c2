import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { differingBytes, pixelsOf } from '../../../tests/support/testImages';
import { textPdf } from '../../../tests/support/testPdfs';
import { isCancellation, openPdfSource, releasePdfDocuments } from './documents';
import { drawPageEarly, dropEarlyDrawing, takeEarlyDrawing } from './earlyDrawing';
import type { Source } from './model';
import { renderPageToCanvas } from './rendering';

let source: Source;
beforeEach(async () => {
  Object.defineProperty(window, 'devicePixelRatio', { value: 2, configurable: true });
  source = await openPdfSource('Brief.pdf', await textPdf(['Erste Seite mit Text', 'Zweite Seite']));
});
afterEach(() => {
  dropEarlyDrawing();
  releasePdfDocuments();
});

describe('a page drawn early', () => {
  test('taken over at the same page, rotation and width, gives the picture a drawing of its own gives', async () => {
    await drawPageEarly(source, 0, 90, 300);
    const taken = takeEarlyDrawing(source, 0, 90, 300, new AbortController().signal)!;
    const size = await taken.drawing;
    const direct = document.createElement('canvas');
    expect(size).toEqual(await renderPageToCanvas(source, 0, 90, 300, direct));
    const shown = taken.canvas;
    expect([shown.width, shown.height, shown.style.width, shown.style.height]).toEqual([
      direct.width,
      direct.height,
      direct.style.width,
      direct.style.height,
    ]);
    expect(differingBytes(pixelsOf(shown), pixelsOf(direct))).toBe(0);
    // Taken once: a second ask finds nothing.
    expect(takeEarlyDrawing(source, 0, 90, 300, new AbortController().signal)).toBeNull();
  });

  test('a taker that stops waiting cancels the drawing and keeps the canvas', async () => {
    await drawPageEarly(source, 0, 0, 300);
    const stop = new AbortController();
    const taken = takeEarlyDrawing(source, 0, 0, 300, stop.signal)!;
    stop.abort();
    const failure = await taken.drawing.catch((error: unknown) => error);
    expect(isCancellation(failure)).toBe(true);
    // The taker's now: the next drawing goes into it, which a released canvas would not hold.
    expect(taken.canvas.width).toBeGreaterThan(0);
    const size = await renderPageToCanvas(source, 0, 0, 300, taken.canvas);
    expect([taken.canvas.style.width, taken.canvas.style.height]).toEqual([`${size.width}px`, `${size.height}px`]);
  });

  test.each([
    ['its document is released', () => releasePdfDocuments([source.id])],
    ['another page is drawn early', () => void drawPageEarly(source, 1, 0, 300)],
  ])('is dropped when %s', async (_case, act) => {
    await drawPageEarly(source, 0, 0, 300);
    act();
    expect(takeEarlyDrawing(source, 0, 0, 300, new AbortController().signal)).toBeNull();
  });
});
