import { PDFDocument, PDFName, degrees as degreesOf } from '@cantoo/pdf-lib';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { jpeg2000 } from '../../../tests/support/browserPdfTools';
import { MAX_CANVAS_PIXELS } from './canvasLimits';
import { isCancellation, loadPdfDocument, openPdfSource, releasePdfDocuments } from './documents';
import type { Source } from './model';
import {
  acquireThumbnailSlot,
  getPageText,
  pageAspect,
  releaseThumbnailSlot,
  renderPageToCanvas,
  renderTextLayer,
} from './rendering';
import { createSampleDocument } from './sampleDocument';
import { textPdf } from '../../../tests/support/testPdfs';

function setDevicePixelRatio(value: number): void {
  Object.defineProperty(window, 'devicePixelRatio', { value, configurable: true });
}

let a4: Source;
beforeEach(async () => {
  setDevicePixelRatio(1);
  a4 = await openPdfSource('A4.pdf', await textPdf(['Erste Seite', 'Zweite Seite']));
});
afterEach(() => releasePdfDocuments());

/** Share of pixels in a canvas that are not white. */
function inkShare(canvas: HTMLCanvasElement): number {
  const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
  let ink = 0;
  for (let index = 0; index < data.length; index += 4) if (data[index] < 200) ink += 1;
  return ink / (data.length / 4);
}

describe('renderPageToCanvas', () => {
  test.each([
    ['an A4 page at CSS width 1190 on a ratio-2 screen', 1190, 2, false, [2380, 3368], [1190, 1684]],
    ['the same at CSS width 1400: the longer side is held at 3600', 1400, 2, false, [2544, 3600], [1400, 1981]],
    ['a thumbnail on a ratio-3 screen is drawn at ratio 1.5', 150, 3, true, [225, 318], [150, 212]],
  ])('%s', async (_, cssWidth, ratio, isThumbnail, pixels, css) => {
    setDevicePixelRatio(ratio);
    const canvas = document.createElement('canvas');
    const size = await renderPageToCanvas(a4, 0, 0, cssWidth, canvas, { isThumbnail });
    expect([canvas.width, canvas.height]).toEqual(pixels);
    expect(size).toEqual({ width: css[0], height: css[1], points: { width: 595, height: 842 } });
    expect([canvas.style.width, canvas.style.height]).toEqual([`${css[0]}px`, `${css[1]}px`]);
    expect(inkShare(canvas)).toBeGreaterThan(0);
    expect(inkShare(canvas)).toBeLessThan(0.05);
  });

  test('a page far wider than the screen is drawn, not left blank, within the canvas budget', async () => {
    const canvas = document.createElement('canvas');
    const size = await renderPageToCanvas(a4, 0, 0, 5000, canvas);
    expect(size).toMatchObject({ width: 5000, height: 7076 });
    expect(canvas.width * canvas.height).toBeLessThanOrEqual(MAX_CANVAS_PIXELS);
    expect(canvas.width / canvas.height).toBeCloseTo(5000 / 7076, 2);
    expect(canvas.toDataURL()).not.toBe('data:,');
    expect(inkShare(canvas)).toBeGreaterThan(0);
  });

  test('the extra rotation is added to the page’s own rotation', async () => {
    const turned = await openPdfSource('Quer.pdf', await textPdf([{ text: 'quer', rotate: 90 }]));
    const canvas = document.createElement('canvas');
    // With the displayed page's size in points, which texts on it are laid out in.
    expect(await renderPageToCanvas(turned, 0, 0, 842, canvas)).toEqual({ width: 842, height: 595, points: { width: 842, height: 595 } });
    expect(await renderPageToCanvas(turned, 0, 90, 595, canvas)).toEqual({ width: 595, height: 842, points: { width: 595, height: 842 } });
  });

  // A thumbnail's box is laid out from the shape before the picture comes; the picture must fill it exactly.
  test.each([
    ['an A4 page', [595, 842], 0, 0],
    ['a landscape page', [842, 595], 0, 0],
    ['a page of an odd size', [333, 1000], 0, 0],
    ['a page turned by its own rotation', [595, 842], 90, 0],
    ['a page turned by its own rotation and the extra one', [595, 842], 90, 90],
    ['a landscape page turned by the extra rotation', [842, 595], 0, 270],
  ])('the shape read without drawing gives the drawn box of %s', async (_, size, ownRotation, extraRotation) => {
    const document_ = await PDFDocument.create();
    document_.addPage(size as [number, number]).setRotation(degreesOf(ownRotation));
    const source = await openPdfSource('Form.pdf', await document_.save());
    const aspect = await pageAspect(source, 0, extraRotation);
    const drawn = await renderPageToCanvas(source, 0, extraRotation, 122, document.createElement('canvas'), { isThumbnail: true });
    expect([122, Math.round(122 * aspect)]).toEqual([drawn.width, drawn.height]);
  });

  test('an aborted signal fails with the abort error before anything is drawn', async () => {
    const controller = new AbortController();
    controller.abort();
    const canvas = document.createElement('canvas');
    const failure = await renderPageToCanvas(a4, 0, 0, 300, canvas, { signal: controller.signal }).catch((error) => error);
    expect(failure).toMatchObject({ name: 'AbortError', message: 'Abgebrochen' });
    expect(canvas.width).toBe(300);
  });

  test('a second render into a canvas cancels the first, whose caller sees a cancellation', async () => {
    const canvas = document.createElement('canvas');
    const first = renderPageToCanvas(a4, 0, 0, 1200, canvas).then(
      () => 'drawn',
      (error) => (isCancellation(error) ? 'cancelled' : error),
    );
    const second = renderPageToCanvas(a4, 0, 0, 300, canvas);
    await expect(second).resolves.toMatchObject({ width: 300, height: 425 });
    expect(await first).toBe('cancelled');
    expect(canvas.width).toBe(300);
  });

  test('aborting a running render cancels it', async () => {
    const controller = new AbortController();
    const render = renderPageToCanvas(a4, 0, 0, 1200, document.createElement('canvas'), { signal: controller.signal });
    await loadPdfDocument(a4.id, a4.bytes);
    controller.abort();
    const failure = await render.catch((error) => error);
    expect(isCancellation(failure)).toBe(true);
  });

  test('after all documents are released a page renders again from the source’s bytes', async () => {
    const canvas = document.createElement('canvas');
    await renderPageToCanvas(a4, 0, 0, 200, canvas);
    releasePdfDocuments();
    await expect(renderPageToCanvas(a4, 1, 0, 200, canvas)).resolves.toMatchObject({ width: 200, height: 283 });
  });

  test('JPEG 2000 images are decoded, not dropped', async () => {
    const document = await PDFDocument.create();
    const image = document.context.register(
      document.context.stream(await jpeg2000(32, 32, [200, 30, 30]), {
        Type: 'XObject',
        Subtype: 'Image',
        Width: 32,
        Height: 32,
        Filter: 'JPXDecode',
      }),
    );
    const page = document.addPage([100, 100]);
    page.node.set(PDFName.of('Resources'), document.context.obj({ XObject: { Im0: image } }));
    page.node.set(PDFName.of('Contents'), document.context.register(document.context.stream('q 100 0 0 100 0 0 cm /Im0 Do Q')));
    const source = await openPdfSource('Jpx.pdf', await document.save());
    const canvas = window.document.createElement('canvas');
    await renderPageToCanvas(source, 0, 0, 100, canvas);
    const [red, green, blue] = canvas.getContext('2d')!.getImageData(50, 50, 1, 1).data;
    expect(red).toBeGreaterThan(180);
    expect(green).toBeLessThan(60);
    expect(blue).toBeLessThan(60);
  });

  test('the library is handed a copy, so the source keeps its bytes', async () => {
    const bytes = await textPdf(['eigen']);
    const copy = bytes.slice();
    const source = await openPdfSource('Eigen.pdf', bytes);
    await renderPageToCanvas(source, 0, 0, 100, document.createElement('canvas'));
    expect(source.bytes.byteLength).toBe(copy.byteLength);
    expect(source.bytes).toEqual(copy);
  });
});

describe('thumbnail gate', () => {
  test('at most two thumbnails hold a slot; the third waits for a release', async () => {
    const order: string[] = [];
    await acquireThumbnailSlot();
    await acquireThumbnailSlot();
    const third = acquireThumbnailSlot().then(() => order.push('third'));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(order).toEqual([]);
    releaseThumbnailSlot();
    await third;
    expect(order).toEqual(['third']);
    releaseThumbnailSlot();
    releaseThumbnailSlot();
  });

  test('a waiting thumbnail whose signal was aborted takes its turn and gives it back at once', async () => {
    await acquireThumbnailSlot();
    await acquireThumbnailSlot();
    const controller = new AbortController();
    const waiting = renderPageToCanvas(a4, 0, 0, 100, document.createElement('canvas'), {
      signal: controller.signal,
      isThumbnail: true,
    }).catch((error) => error);
    controller.abort();
    releaseThumbnailSlot();
    expect(await waiting).toMatchObject({ name: 'AbortError' });
    // Its slot is free again: two can be taken (one still held from above).
    let acquired = false;
    void acquireThumbnailSlot().then(() => (acquired = true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(acquired).toBe(true);
    releaseThumbnailSlot();
    releaseThumbnailSlot();
  });

  test('a thumbnail asked for while a page sheet draws gets its slot once the sheet is drawn', async () => {
    const sheet = document.createElement('canvas');
    const drawing = renderPageToCanvas(a4, 0, 0, 400, sheet);
    // A fresh canvas is 300 px wide and holds nothing; the drawn sheet is 400 px wide and inked.
    const sheetWhenGranted = acquireThumbnailSlot().then(() => ({ width: sheet.width, inked: inkShare(sheet) > 0 }));
    await drawing;
    expect(await sheetWhenGranted).toEqual({ width: 400, inked: true });
    releaseThumbnailSlot();
  });

  test('three thumbnails requested at once all finish', async () => {
    const canvases = [0, 1, 2].map(() => document.createElement('canvas'));
    const sizes = await Promise.all(
      canvases.map((canvas, index) => renderPageToCanvas(a4, index % 2, 0, 120, canvas, { isThumbnail: true })),
    );
    expect(sizes).toEqual([0, 1, 2].map(() => ({ width: 120, height: 170, points: { width: 595, height: 842 } })));
  });
});

describe('page text', () => {
  test('getPageText joins the items with single blanks', async () => {
    const sample = await openPdfSource('Materialliste-Beispiel.pdf', await createSampleDocument());
    const text = await getPageText(sample, 1);
    expect(text).toMatch(/^Ablauf & Notizen 1\. Alles bleibt sicher auf Ihrem Gerät\. 2\. /);
    expect(text).toContain('Geheimcode-Test: DE00 1234 5678 9012 3456 78 Fiktive Beispieldaten');
    expect(text).toMatch(/Seite 2 von 2 – Beispieldokument$/);
    expect(text).not.toMatch(/\s{2}/);
  });

  test('a page without text gives the empty text', async () => {
    const document = await PDFDocument.create();
    document.addPage();
    const blank = await openPdfSource('Leer.pdf', await document.save());
    expect(await getPageText(blank, 0)).toBe('');
  });
});

describe('renderTextLayer', () => {
  function layerContainer(): HTMLDivElement {
    const sheet = document.createElement('div');
    sheet.style.position = 'relative';
    const container = document.createElement('div');
    container.className = 'textLayer';
    sheet.append(container);
    document.body.append(sheet);
    return container;
  }

  test('fills the container with the page’s text, sized and placed for the width', async () => {
    const sample = await openPdfSource('Materialliste-Beispiel.pdf', await createSampleDocument());
    const container = layerContainer();
    await renderTextLayer(sample, 0, 0, 595, container);
    expect(container.textContent).toContain('Materialliste');
    expect(container.getBoundingClientRect()).toMatchObject({ width: 595, height: 842 });
    const heading = [...container.querySelectorAll('span')].find((span) => span.textContent === 'Materialliste')!;
    const box = heading.getBoundingClientRect();
    const origin = container.getBoundingClientRect();
    // Drawn at x 64 with its baseline at 745 in 32-point type.
    expect(box.left - origin.left).toBeCloseTo(64, -1);
    expect(box.top - origin.top).toBeGreaterThan(842 - 745 - 32);
    expect(box.top - origin.top).toBeLessThan(842 - 745);
    expect(box.height).toBeGreaterThan(20);
    container.parentElement!.remove();
  });

  test('an aborted call leaves the earlier layer in place', async () => {
    const container = layerContainer();
    container.innerHTML = '<span>alt</span>';
    const controller = new AbortController();
    controller.abort();
    await renderTextLayer(a4, 0, 0, 300, container, { signal: controller.signal });
    expect(container.innerHTML).toBe('<span>alt</span>');
    container.parentElement!.remove();
  });
});
