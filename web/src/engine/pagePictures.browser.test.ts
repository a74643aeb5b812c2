import { afterEach, describe, expect, test, vi } from 'vitest';
import { pageImages, pageOf, sourceMap, textPdf } from '../../../tests/support/testPdfs';
import { compressForLevel, compressionPictures, rasterizePages } from './compression';
import { loadPdfDocument, openPdfSource, releasePdfDocuments } from './documents';
import type { Annotation, Source } from './model';
import { PagePictures } from './pagePictures';
import { renderPageToCanvas } from './rendering';

afterEach(() => {
  releasePdfDocuments();
  vi.restoreAllMocks();
});

const NO_CANVAS = 'Zeichenfläche zum Verkleinern ist nicht verfügbar.';
const redact: Annotation = { id: 'r1', kind: 'redact', x: 0, y: 0, width: 0.5, height: 0.5 };

/** Counts how often each page of the source is drawn by the rendering library. */
async function countDrawings(source: Source): Promise<Map<number, number>> {
  const document = await loadPdfDocument(source.id, source.bytes);
  const getPage = document.getPage.bind(document);
  const drawn = new Map<number, number>();
  const spied = new Set<number>();
  vi.spyOn(document, 'getPage').mockImplementation(async (number) => {
    const page = await getPage(number);
    if (!spied.has(number)) {
      spied.add(number);
      const render = page.render.bind(page);
      vi.spyOn(page, 'render').mockImplementation((parameters) => {
        drawn.set(number, (drawn.get(number) ?? 0) + 1);
        return render(parameters);
      });
    }
    return page;
  });
  return drawn;
}

/** Width and height of the one image on each page. */
const imageSizes = async (bytes: Uint8Array) => (await pageImages(bytes)).map(([image]) => [image.width, image.height]);

/** Red, green and blue of points of the file's page, drawn `cssWidth` pixels wide. */
async function colours(bytes: Uint8Array, pageIndex: number, cssWidth: number, points: Array<[number, number]>) {
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
  const output = await openPdfSource('Ausgabe.pdf', bytes);
  const canvas = document.createElement('canvas');
  await renderPageToCanvas(output, pageIndex, 0, cssWidth, canvas);
  const context = canvas.getContext('2d')!;
  return points.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data].slice(0, 3));
}

/** Width in pixels of the dark ink on page 1 of the file, drawn `cssWidth` pixels wide. */
async function inkWidth(bytes: Uint8Array, cssWidth: number): Promise<number> {
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
  const output = await openPdfSource('Ausgabe.pdf', bytes);
  const canvas = document.createElement('canvas');
  await renderPageToCanvas(output, 0, 0, cssWidth, canvas);
  const { data, width, height } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
  let [left, right] = [width, -1];
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = (y * width + x) * 4;
      if (data[at] < 100 && data[at + 1] < 100 && data[at + 2] < 100) [left, right] = [Math.min(left, x), Math.max(right, x)];
    }
  }
  return right < left ? 0 : right - left + 1;
}

describe('pictures drawn once for every level', () => {
  test('every ladder step and level scales the same drawing of each page down to its own size', async () => {
    const source = await openPdfSource('Scan.pdf', await textPdf(['Eins', 'Zwei']));
    const drawn = await countDrawings(source);
    const pictures = compressionPictures();
    const pages = [pageOf(source, 0), pageOf(source, 1)];
    for (const scale of [1.5, 1.25, 0.7, 1.55]) {
      const { bytes } = await rasterizePages(pages, sourceMap(source), scale, 0.6, { pictures });
      const [[width, height]] = await imageSizes(bytes);
      expect([width, height]).toEqual([Math.round(595 * scale), Math.round(842 * scale)]);
    }
    expect([...drawn.entries()].sort()).toEqual([
      [1, 1],
      [2, 1],
    ]);
    pictures.release();
  });

  test('a page with annotations shares the picture of the bare page and gets its own painted in', async () => {
    const source = await openPdfSource('Akte.pdf', await textPdf(['Akte']));
    const drawn = await countDrawings(source);
    const pictures = compressionPictures();
    const { bytes } = await rasterizePages([pageOf(source, 0, { annotations: [redact] }), pageOf(source, 0)], sourceMap(source), 1, 0.9, {
      pictures,
    });
    expect(drawn.get(1)).toBe(1);
    const [redacted] = await colours(bytes, 0, 595, [[100, 100]]);
    const [bare] = await colours(bytes, 1, 595, [[100, 100]]);
    expect(redacted.every((channel) => channel < 30)).toBe(true);
    expect(bare.every((channel) => channel > 225)).toBe(true);
    pictures.release();
  });

  test('a text is painted on a shared picture at the size it has on a page drawn at the scale', async () => {
    // Small enough that the smallest letter size (in points) decides it.
    const text: Annotation = { id: 't', kind: 'text', x: 0.1, y: 0.1, width: 0.8, height: 0.1, text: 'MMMMMMMMMMMMMMMMMMMM', fontSizePct: 0.005, color: '#000000' };
    const source = await openPdfSource('Notiz.pdf', await textPdf([' ']));
    const pages = [pageOf(source, 0, { annotations: [text] })];
    const pictures = compressionPictures();
    const widths: number[] = [];
    for (const shared of [pictures, undefined]) {
      const { bytes } = await rasterizePages(pages, sourceMap(source), 1.5, 0.9, { pictures: shared });
      widths.push(await inkWidth(bytes, 595));
    }
    pictures.release();
    expect(widths[1]).toBeGreaterThan(100);
    expect(Math.abs(widths[0] - widths[1])).toBeLessThanOrEqual(2);
  });

  test('pages past the memory budget, and a page too large for a canvas at the scale, are drawn at each scale instead', async () => {
    const source = await openPdfSource('Gemischt.pdf', await textPdf(['Eins', 'Zwei', { text: 'Banner', size: [14400, 600] }]));
    const drawn = await countDrawings(source);
    // Room for one A4 page at 1.55 pixels per point.
    const pictures = new PagePictures(1.55, 922 * 1305 * 4, NO_CANVAS);
    const pages = [0, 1, 2].map((index) => pageOf(source, index));
    for (const scale of [1.3, 1.05]) await rasterizePages(pages, sourceMap(source), scale, 0.5, { pictures });
    expect([...drawn.entries()].sort()).toEqual([
      [1, 1],
      [2, 2],
      [3, 2],
    ]);
    pictures.release();
  });

  // Two pictures are asked for at once (for scans, which the workers draw); a page the library
  // draws holds a full-size decode and a canvas, and a second one beside it would double them.
  test('the library draws one page at a time, for the pictures and for pages past their budget alike', async () => {
    const source = await openPdfSource('Text.pdf', await textPdf(['Eins', 'Zwei', 'Drei', 'Vier', 'Fünf']));
    const document = await loadPdfDocument(source.id, source.bytes);
    const getPage = document.getPage.bind(document);
    let drawing = 0;
    let mostAtOnce = 0;
    let drawings = 0;
    vi.spyOn(document, 'getPage').mockImplementation(async (number) => {
      const page = await getPage(number);
      if (!vi.isMockFunction(page.render)) {
        const render = page.render.bind(page);
        vi.spyOn(page, 'render').mockImplementation((parameters) => {
          drawing += 1;
          drawings += 1;
          mostAtOnce = Math.max(mostAtOnce, drawing);
          const task = render(parameters);
          void task.promise.finally(() => (drawing -= 1)).catch(() => undefined);
          return task;
        });
      }
      return page;
    });
    // Room for two pictures at 1.55 pixels per point: pages 3 to 5 are drawn by the level.
    const pictures = new PagePictures(1.55, 2 * 922 * 1305 * 4, NO_CANVAS);
    expect(pictures.pagesAtOnce()).toBe(2);
    await rasterizePages([0, 1, 2, 3, 4].map((index) => pageOf(source, index)), sourceMap(source), 1.3, 0.5, { pictures });
    pictures.release();
    expect(drawings).toBe(5);
    expect(mostAtOnce).toBe(1);
  });

  test('a released set closes its pictures and draws no more', async () => {
    const source = await openPdfSource('Scan.pdf', await textPdf(['Eins']));
    const pictures = compressionPictures();
    const picture = (await pictures.picture(source, pageOf(source, 0)))!;
    expect(picture.bitmap.width).toBe(922);
    pictures.release();
    expect(picture.bitmap.width).toBe(0);
    expect(await pictures.picture(source, pageOf(source, 0))).toBeNull();
  });

  test('keeping some pages closes the pictures of the others, which a later request draws again', async () => {
    const source = await openPdfSource('Scan.pdf', await textPdf(['Eins', 'Zwei']));
    const pictures = compressionPictures();
    const [one, two] = [pageOf(source, 0), pageOf(source, 1)];
    const first = (await pictures.picture(source, one))!;
    const second = (await pictures.picture(source, two))!;
    pictures.keepOnly([{ ...one }]);
    expect([first.bitmap.width, second.bitmap.width]).toEqual([922, 0]);
    expect(await pictures.picture(source, one)).toBe(first);
    const again = (await pictures.picture(source, two))!;
    expect(again).not.toBe(second);
    expect(again.bitmap.width).toBe(922);
    pictures.release();
  });

  test('the levels of one page list give the same files with or without shared pictures', async () => {
    const source = await openPdfSource('Rechnung.pdf', await textPdf(['Rechnung eins', 'Rechnung zwei']));
    const pages = [pageOf(source, 0), pageOf(source, 1, { rotation: 90 })];
    const pictures = compressionPictures();
    for (const level of ['good', 'under-2mb'] as const) {
      const shared = await compressForLevel(pages, sourceMap(source), level, { pictures });
      const own = await compressForLevel(pages, sourceMap(source), level);
      expect(shared.usedLabel).toBe(own.usedLabel);
      expect(await imageSizes(shared.bytes)).toEqual(await imageSizes(own.bytes));
      // Scaled from a larger drawing rather than drawn at the size: close, not identical.
      expect(Math.abs(shared.byteLength - own.byteLength) / own.byteLength).toBeLessThan(0.25);
    }
    pictures.release();
  });
});
