import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { dejaVuSans, renderGrey } from '../../../tests/support/browserPdfTools';
import { inkOf, type Ink } from '../../../tests/support/ink';
import { pageOf, sourceMap, textPdf, verticalCjkPdf } from '../../../tests/support/testPdfs';
import { rasterizePages } from './compression';
import { openPdfSource, releasePdfDocuments } from './documents';
import { renderPageToCanvas } from './rendering';

// Pages that draw only with the library's own data: text in a predefined CJK character map,
// and a standard font that the file names without embedding it. Each must show the ink that
// poppler shows for it, in the view and in a compressed copy made from the view's drawing.

beforeEach(() => {
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
});
afterEach(() => releasePdfDocuments());

function canvasInk(canvas: HTMLCanvasElement): Ink {
  const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
  return inkOf(canvas.width, canvas.height, (x, y) => {
    const at = (y * canvas.width + x) * 4;
    return (data[at] + data[at + 1] + data[at + 2]) / 3;
  });
}

async function popplerInk(bytes: Uint8Array): Promise<Ink> {
  const picture = await renderGrey(bytes, 1);
  return inkOf(picture.width, picture.height, (x, y) => picture.grey[y * picture.width + x]);
}

/** Same place on the page, give or take a few pixels of a different rasteriser. */
function expectSameInk(ours: Ink, poppler: Ink): void {
  expect(poppler.count).toBeGreaterThan(50);
  expect(ours.count).toBeGreaterThan(poppler.count / 3);
  for (const side of ['left', 'top', 'right', 'bottom'] as const) expect(Math.abs(ours[side] - poppler[side])).toBeLessThan(6);
}

describe.each([
  ['vertical text in the predefined character map UniJIS-UCS2-V', async () => verticalCjkPdf(await dejaVuSans()), 300],
  ['text in Helvetica, named but not embedded', () => textPdf(['Helvetica ohne Einbettung']), 595],
])('%s', (_, makePdf, pageWidth) => {
  test('draws the ink that poppler draws', async () => {
    const bytes = await makePdf();
    const source = await openPdfSource('Daten.pdf', bytes);
    const canvas = document.createElement('canvas');
    // One pixel per point, as poppler draws at 72 dpi.
    await renderPageToCanvas(source, 0, 0, pageWidth, canvas);
    expectSameInk(canvasInk(canvas), await popplerInk(bytes));
  });

  test('its compressed copy is not blank', async () => {
    const bytes = await makePdf();
    const source = await openPdfSource('Daten.pdf', bytes);
    const copy = await rasterizePages([pageOf(source, 0)], sourceMap(source), 1.55, 0.78);
    expectSameInk(await popplerInk(copy.bytes), await popplerInk(bytes));
  });
});
