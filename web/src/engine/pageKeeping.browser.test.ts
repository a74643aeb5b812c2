import { afterEach, beforeEach, expect, test } from 'vitest';
import { pagesHoldingLibraryObjects, picturePagesPdf } from '../../../tests/support/libraryPages';
import { openPdfSource, releasePdfDocuments } from './documents';
import type { Source } from './model';
import { KEPT_PAGES, keepPageNearView } from './pageKeeping';
import { rasterizePage } from './pageRaster';
import { renderPageToCanvas } from './rendering';

let source: Source;
beforeEach(async () => {
  source = await openPdfSource('Bilder.pdf', await picturePagesPdf(10));
});
afterEach(() => releasePdfDocuments());

const drawSheet = (pageIndex: number, canvas = document.createElement('canvas')) =>
  renderPageToCanvas(source, pageIndex, 0, 300, canvas).then(() => canvas);

/** The colour at the middle of the page's picture. */
function middleColour(canvas: HTMLCanvasElement): number[] {
  return [...canvas.getContext('2d')!.getImageData(Math.round(canvas.width / 2), Math.round(canvas.height / 2), 1, 1).data].slice(0, 3);
}

test('pages nothing keeps let go of the library\'s objects once drawn, as sheets, thumbnails and flat pictures', async () => {
  for (let index = 0; index < 4; index += 1) await drawSheet(index);
  for (let index = 4; index < 8; index += 1) await renderPageToCanvas(source, index, 0, 120, document.createElement('canvas'), { isThumbnail: true });
  await rasterizePage(source, 8, 0, 1, [], 'kein Bild');
  expect(await pagesHoldingLibraryObjects(source)).toEqual([]);
});

test('of the pages kept near the view only the latest within the budget hold the objects, and letting go frees them', async () => {
  expect(KEPT_PAGES).toBeGreaterThanOrEqual(1);
  // A scroll down the document: each page is kept once near and drawn; two pages behind leave.
  const keeps: Array<() => void> = [];
  for (let index = 0; index < 10; index += 1) {
    keeps[index] = keepPageNearView(source, index);
    await drawSheet(index);
    if (index >= 2) keeps[index - 2]();
  }
  const latest = Array.from({ length: KEPT_PAGES }, (_, at) => 10 - KEPT_PAGES + at);
  expect(await pagesHoldingLibraryObjects(source)).toEqual(latest);

  // A thumbnail or a flat picture of a kept page leaves its objects to the sheet.
  await renderPageToCanvas(source, 9, 0, 120, document.createElement('canvas'), { isThumbnail: true });
  await rasterizePage(source, 9, 0, 1, [], 'kein Bild');
  expect(await pagesHoldingLibraryObjects(source)).toEqual(latest);

  keeps[8]();
  keeps[9]();
  expect(await pagesHoldingLibraryObjects(source)).toEqual([]);
});

test('a page kept while it is drawing lets go once the drawing ends when a later page took its place in the budget', async () => {
  const first = keepPageNearView(source, 0);
  const drawing = drawSheet(0);
  const later = Array.from({ length: KEPT_PAGES }, (_, at) => keepPageNearView(source, at + 1));
  await drawing;
  expect(await pagesHoldingLibraryObjects(source)).toEqual([]);
  for (const release of [first, ...later]) release();
});

test('a page that let go is drawn again in full when it comes back', async () => {
  const before = middleColour(await drawSheet(3));
  expect(await pagesHoldingLibraryObjects(source)).toEqual([]);
  const again = await drawSheet(3);
  expect(middleColour(again)).toEqual(before);
  expect(before).toEqual([200, 120, 40]);
});
