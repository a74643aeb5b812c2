import { PDFArray, PDFDict, PDFDocument, PDFName, PDFRawStream, rgb } from '@cantoo/pdf-lib';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { decompressedCounts, firstImageRgb, pdfinfo, pdftotext, qpdfCheck, renderGrey } from '../../../tests/support/browserPdfTools';
import { MAX_CANVAS_PIXELS, MAX_CANVAS_SIDE } from './canvasLimits';
import { loadPdfDocument, openPdfSource, releasePdfDocuments } from './documents';
import { containedBox, rotateAnnotationsQuarterTurn } from './geometry';
import { outputBaseName, type Annotation, type Page, type Source, type TextAnnotation } from './model';
import { buildOutputPdf } from './outputBuilder';
import { encodeCanvas, rasterizePage } from './pageRaster';
import { pngRgbRows } from './pngRows';
import { pictureMeasure } from './painter';
import { renderPageToCanvas } from './rendering';
import { loadFaceChain } from './textFonts';
import { layoutTextBox } from './textLayout';
import { SAMPLE_FILE_NAME } from './model';
import { SAMPLE_TEST_LINE, createSampleDocument } from './sampleDocument';
import { grainJpeg, twoColourPng } from '../../../tests/support/testImages';
import { PAGE_WORDS, entangledPdf, pageOf, textPdf, type FixturePage } from '../../../tests/support/testPdfs';

afterEach(() => {
  releasePdfDocuments();
  vi.restoreAllMocks();
});

const pagesOf = (source: Source, extras: Array<Partial<Page>>): Page[] =>
  extras.map((extra, index) => pageOf(source, index, extra));

const redact = (x: number, y: number, width: number, height: number): Annotation => ({ id: `r${x}${y}`, kind: 'redact', x, y, width, height });

/** Opens the output and renders one page at `width` CSS pixels, device ratio 1. */
async function renderOutput(bytes: Uint8Array, pageIndex: number, width: number): Promise<CanvasRenderingContext2D> {
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
  const output = await openPdfSource('Ausgabe.pdf', bytes);
  const canvas = document.createElement('canvas');
  await renderPageToCanvas(output, pageIndex, 0, width, canvas);
  return canvas.getContext('2d')!;
}

const rgbAt = (context: CanvasRenderingContext2D, x: number, y: number) => [...context.getImageData(x, y, 1, 1).data].slice(0, 3);

// Each case draws, encodes and reads back whole pages, with poppler beside the browser: at load 50+
// one took 78 s where it takes 3 s on a quiet machine.
describe('secure redaction', { timeout: 240_000 }, () => {
  test('redacting the sample’s test line leaves page 2 without text and the file without a trace of it', async () => {
    const sample = await openPdfSource(SAMPLE_FILE_NAME, await createSampleDocument());
    const pages = pagesOf(sample, [{}, { annotations: [redact(0.09, 0.395, 0.82, 0.045)] }]);
    const { bytes } = await buildOutputPdf(pages, new Map([[sample.id, sample]]), { stripMetadata: true });
    await qpdfCheck(bytes);
    expect(`${outputBaseName(pages, new Map([[sample.id, sample]]))}-geschwaerzt.pdf`).toBe('Materialliste-Beispiel-geschwaerzt.pdf');

    expect((await pdftotext(bytes, ['-f', '2', '-l', '2'])).trim()).toBe('');
    expect(await pdftotext(bytes, ['-f', '1', '-l', '1'])).toContain('Materialliste');
    expect(await decompressedCounts(bytes, ['Geheimcode', 'DE00', '1234 5678', 'Musterstra', 'Ablauf'])).toEqual({
      Geheimcode: 0,
      DE00: 0,
      '1234 5678': 0,
      Musterstra: 0,
      Ablauf: 0,
    });
    expect(await pdfinfo(bytes, ['-f', '2', '-l', '2'])).toMatch(/Page\s+2 size:\s+595 x 842 pts/);

    // The black box lies where the line was drawn (baseline 485 of 842, from x 64).
    const picture = await renderOutput(bytes, 1, 595);
    expect(rgbAt(picture, 120, Math.round(842 - 485 - 5))).toEqual([0, 0, 0]);
    expect(rgbAt(picture, 500, Math.round(842 - 485 - 5))).toEqual([0, 0, 0]);
    expect(rgbAt(picture, 300, 300)).toEqual([255, 255, 255]);
    expect(SAMPLE_TEST_LINE).toContain('DE00');
  });

  test('a vector page that links to a redacted page does not carry the redacted page along', async () => {
    const source = await openPdfSource('Verflochten.pdf', await entangledPdf());
    // Page 3's own line is at y 760 of 842 (fraction ≈ 0.08 from the top).
    const pages = pagesOf(source, [{}, {}, { annotations: [redact(0.05, 0.05, 0.9, 0.06), redact(0.05, 0.2, 0.9, 0.1)] }]);
    const { bytes } = await buildOutputPdf(pages, new Map([[source.id, source]]));
    await qpdfCheck(bytes);
    const found = await decompressedCounts(bytes, [PAGE_WORDS[1], PAGE_WORDS[2], PAGE_WORDS[3]]);
    expect(found[PAGE_WORDS[1]]).toBeGreaterThan(0);
    expect(found[PAGE_WORDS[2]]).toBeGreaterThan(0);
    expect(found[PAGE_WORDS[3]]).toBe(0);
    expect((await pdftotext(bytes, ['-f', '3', '-l', '3'])).trim()).toBe('');
    // The link to page 3 now leads to its image.
    const output = await PDFDocument.load(bytes);
    const link = output.getPage(0).node.lookup(PDFName.of('Annots'), PDFArray).lookup(0, PDFDict);
    const target = link.lookup(PDFName.of('A'), PDFDict).lookup(PDFName.of('D'), PDFArray).get(0);
    expect(target).toBe(output.getPage(2).ref);
  });

  test('redacted pages drawn beside the rest of the build keep their places, sizes and pictures', async () => {
    // More redacted pages than are drawn at once, between vector pages, each of its own size.
    const fixture = Array.from({ length: 8 }, (_, index) => ({ text: `Seite ${index + 1} Wort${index + 1}`, size: [300 + index * 20, 400] as [number, number] }));
    const source = await openPdfSource('Gemischt.pdf', await textPdf(fixture));
    const redacted = new Set([0, 1, 3, 4, 5, 7]);
    const pages = pagesOf(source, fixture.map((_, index) => (redacted.has(index) ? { annotations: [redact(0.6, 0.6, 0.2, 0.2)] } : {})));
    const { bytes, report } = await buildOutputPdf(pages, new Map([[source.id, source]]));
    await qpdfCheck(bytes);
    expect(report.flatPages).toEqual([]);
    const output = await PDFDocument.load(bytes);
    expect(output.getPages().map((page) => Math.round(page.getWidth()))).toEqual(fixture.map((page) => page.size[0]));
    for (const [index, page] of fixture.entries()) {
      const text = (await pdftotext(bytes, ['-f', String(index + 1), '-l', String(index + 1)])).trim();
      expect(text, `page ${index + 1}`).toBe(redacted.has(index) ? '' : page.text);
      // Each flat page holds the picture of its own page, not another's: its width tells them apart.
      if (redacted.has(index)) {
        const xObjects = output.getPage(index).node.Resources()!.lookup(PDFName.of('XObject'), PDFDict);
        const image = output.context.lookup(xObjects.get(xObjects.keys()[0])) as PDFRawStream;
        expect(image.dict.get(PDFName.of('Width'))?.toString()).toBe(String(Math.round(page.size[0] * 2.4)));
      }
    }
  });

  test('redacted pages draw into the canvases of pages already encoded, and none shows anything of an earlier page', async () => {
    // Twice as many pages as are drawn at once, all of one size; every other one dark in the middle.
    const count = 12;
    const fixture = await PDFDocument.create();
    for (let index = 0; index < count; index += 1) {
      const page = fixture.addPage([300, 400]);
      if (index % 2 === 0) page.drawRectangle({ x: 50, y: 100, width: 200, height: 200, color: rgb(0, 0, 0) });
    }
    const source = await openPdfSource('Abwechselnd.pdf', await fixture.save());
    const createElement = vi.spyOn(document, 'createElement');
    const { bytes } = await buildOutputPdf(pagesOf(source, Array.from({ length: count }, () => ({ annotations: [redact(0.05, 0.05, 0.1, 0.05)] }))), new Map([[source.id, source]]));
    const canvases = createElement.mock.calls.filter(([tag]) => tag === 'canvas').length;
    expect(canvases).toBeLessThan(count);
    const middles: string[] = [];
    for (let page = 1; page <= count; page += 1) {
      const { width, grey } = await renderGrey(bytes, page, 72);
      middles.push(grey[200 * width + 150] < 16 ? 'dark' : grey[200 * width + 150] > 240 ? 'white' : 'grey');
    }
    expect(middles).toEqual(Array.from({ length: count }, (_, index) => (index % 2 === 0 ? 'dark' : 'white')));
  });

  test('a redacted page is one image at 2.4 pixels per point, turned by its rotation, without a rotation entry', async () => {
    const source = await openPdfSource('Quer.pdf', await textPdf([{ text: 'Seitlich', size: [600, 400], rotate: 90 }]));
    const pages = pagesOf(source, [{ rotation: 90, annotations: [redact(0.1, 0.1, 0.2, 0.2)] }]);
    const { bytes } = await buildOutputPdf(pages, new Map([[source.id, source]]));
    const info = await pdfinfo(bytes);
    expect(info).toMatch(/Page size:\s+600 x 400 pts/);
    expect(info).toMatch(/Page rot:\s+0/);
    const output = await PDFDocument.load(bytes);
    const images = output.context
      .enumerateIndirectObjects()
      .map(([, object]) => object)
      .filter((object): object is PDFRawStream => object instanceof PDFRawStream && object.dict.get(PDFName.of('Subtype')) === PDFName.of('Image'));
    expect(images).toHaveLength(1);
    expect(images[0].dict.get(PDFName.of('Width'))?.toString()).toBe('1440');
    expect(images[0].dict.get(PDFName.of('Height'))?.toString()).toBe('960');
  });

  /** The one image of a built file, and its pixels against the page drawn again the same way. */
  async function redactedImage(source: Source, box: Annotation) {
    const onPage = vi.spyOn(HTMLCanvasElement.prototype, 'toBlob');
    const { bytes } = await buildOutputPdf(pagesOf(source, [{ annotations: [box] }]), new Map([[source.id, source]]));
    const encodedOnPage = onPage.mock.calls.length;
    onPage.mockRestore();
    const output = await PDFDocument.load(bytes);
    const [image] = output.context
      .enumerateIndirectObjects()
      .map(([, object]) => object)
      .filter((object): object is PDFRawStream => object instanceof PDFRawStream && object.dict.get(PDFName.of('Subtype')) === PDFName.of('Image'));
    // poppler decodes the image; the page drawn again the same way gives the same samples.
    const decoded = await firstImageRgb(bytes);
    const raster = await rasterizePage(source, 0, 0, 2.4, [box], 'kein Zeichenbrett');
    const { data } = raster.canvas.getContext('2d')!.getImageData(0, 0, raster.canvas.width, raster.canvas.height);
    const drawn = new Uint8Array((data.length / 4) * 3);
    for (let from = 0, to = 0; from < data.length; from += 4, to += 3) drawn.set(data.subarray(from, from + 3), to);
    const samePixels =
      decoded.width === raster.canvas.width &&
      decoded.height === raster.canvas.height &&
      decoded.rgb.length === drawn.length &&
      decoded.rgb.every((value, index) => value === drawn[index]);
    const browserPng = pngRgbRows(await encodeCanvas(raster.canvas, 'image/png', 'kein Bild'))!;
    return { image, samePixels, browserPng, encodedOnPage };
  }

  test('a redacted page holds exactly the pixels drawn for it, as the browser compressed them, without an alpha mask', async () => {
    const source = await openPdfSource('Brief.pdf', await textPdf(['Vertraulich: Kontonummer 1234']));
    const { image, samePixels, browserPng } = await redactedImage(source, redact(0.1, 0.05, 0.5, 0.1));
    expect(image.dict.get(PDFName.of('Filter'))).toBe(PDFName.of('FlateDecode'));
    expect(image.dict.lookup(PDFName.of('DecodeParms'), PDFDict).get(PDFName.of('Predictor'))?.toString()).toBe('15');
    expect(image.dict.get(PDFName.of('SMask'))).toBeUndefined();
    expect(samePixels).toBe(true);
    // A text page passes through as the browser compressed it.
    expect(image.getContents()).toEqual(browserPng.data);
  });

  test('a redacted scan is encoded once: its picture passes through as the browser compressed it, with the same pixels', async () => {
    const document = await PDFDocument.create();
    const photo = await document.embedJpg(await grainJpeg(300, 420));
    document.addPage([300, 420]).drawImage(photo, { x: 0, y: 0, width: 300, height: 420 });
    const source = await openPdfSource('Scan.pdf', await document.save());
    const { image, samePixels, browserPng, encodedOnPage } = await redactedImage(source, redact(0.2, 0.2, 0.3, 0.1));
    expect(samePixels).toBe(true);
    expect(image.getContents()).toEqual(browserPng.data);
    // Encoded on another core, not on the page's thread, into the same bytes.
    expect(encodedOnPage).toBe(0);
  });

  // The read-back case first: once a bitmap of a canvas is refused, PNGs stay on the page's thread.
  test.each([
    {
      what: 'the PNG another core wrote cannot be read back',
      fault: () => {
        // The first page-sized PNG read fails: the one the worker wrote.
        const read = Blob.prototype.arrayBuffer;
        let failed = false;
        vi.spyOn(Blob.prototype, 'arrayBuffer').mockImplementation(function (this: Blob) {
          if (failed || this.type !== 'image/png' || this.size < 1000) return read.call(this);
          failed = true;
          return Promise.reject(new Error('nicht lesbar'));
        });
      },
    },
    {
      what: 'no other core can take the picture',
      fault: () => {
        const bitmapOf = window.createImageBitmap.bind(window);
        vi.spyOn(window, 'createImageBitmap').mockImplementation((image: ImageBitmapSource, ...rest: unknown[]) =>
          image instanceof HTMLCanvasElement ? Promise.reject(new Error('keine Kopie')) : (bitmapOf as (...args: unknown[]) => Promise<ImageBitmap>)(image, ...rest),
        );
      },
    },
  ])('where $what, the page’s canvas encodes it, with the same pixels', async ({ fault }) => {
    const document = await PDFDocument.create();
    const photo = await document.embedJpg(await grainJpeg(300, 420));
    document.addPage([300, 420]).drawImage(photo, { x: 0, y: 0, width: 300, height: 420 });
    const source = await openPdfSource('Scan.pdf', await document.save());
    fault();
    const { image, samePixels, browserPng, encodedOnPage } = await redactedImage(source, redact(0.2, 0.2, 0.3, 0.1));
    expect(encodedOnPage).toBe(1);
    expect(samePixels).toBe(true);
    expect(image.getContents()).toEqual(browserPng.data);
  });

  test('a redacted scan carries nothing of its JPEG, and every pixel of the box is black', async () => {
    // A scan with a dark word under the box and a comment segment in its JPEG.
    const canvas = document.createElement('canvas');
    [canvas.width, canvas.height] = [600, 840];
    const context = canvas.getContext('2d')!;
    context.fillStyle = '#f4efe4';
    context.fillRect(0, 0, 600, 840);
    context.fillStyle = '#202020';
    context.font = 'bold 40px sans-serif';
    context.fillText('KONTO 4711', 150, 350);
    const plain = new Uint8Array(await (await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9)))!.arrayBuffer());
    const note = new TextEncoder().encode('Bildnotiz-7F3A');
    const jpeg = Uint8Array.from([...plain.subarray(0, 2), 0xff, 0xfe, 0, note.length + 2, ...note, ...plain.subarray(2)]);
    const fixture = await PDFDocument.create();
    fixture.addPage([300, 420]).drawImage(await fixture.embedJpg(jpeg), { x: 0, y: 0, width: 300, height: 420 });
    const source = await openPdfSource('Kontoauszug.pdf', await fixture.save());
    const box = redact(0.2, 0.3, 0.5, 0.2);
    const { bytes } = await buildOutputPdf(pagesOf(source, [{ annotations: [box] }]), new Map([[source.id, source]]));
    await qpdfCheck(bytes);

    const contains = (haystack: Uint8Array, needle: Uint8Array) => haystack.some((_, start) => needle.every((byte, offset) => haystack[start + offset] === byte));
    const imageData = jpeg.subarray(jpeg.length / 2, jpeg.length / 2 + 48);
    expect([contains(source.bytes, imageData), contains(source.bytes, note)]).toEqual([true, true]);
    expect([contains(bytes, imageData), contains(bytes, note)]).toEqual([false, false]);
    expect(await decompressedCounts(bytes, ['Bildnotiz-7F3A'])).toEqual({ 'Bildnotiz-7F3A': 0 });
    // As poppler draws it, one pixel per point: every pixel inside the box black, the paper around it light.
    const { width, grey } = await renderGrey(bytes, 1, 72);
    const inside: number[] = [];
    for (let y = 127; y < 209; y += 1) for (let x = 61; x < 209; x += 1) inside.push(grey[y * width + x]);
    expect(Math.max(...inside)).toBe(0);
    expect(grey[10 * width + 10]).toBeGreaterThan(200);
  });

  test('a page too large for a canvas at 2.4 is drawn at a lower resolution instead of coming out blank', async () => {
    const huge: FixturePage = { text: 'Riesenplakat', size: [14400, 7200] };
    const source = await openPdfSource('Plakat.pdf', await textPdf([huge]));
    const page = await (await loadPdfDocument(source.id, source.bytes)).getPage(1);
    const cleanup = vi.spyOn(page, 'cleanup');
    const { bytes } = await buildOutputPdf(pagesOf(source, [{ annotations: [redact(0.5, 0.5, 0.25, 0.25)] }]), new Map([[source.id, source]]));
    expect(cleanup).toHaveBeenCalled();
    const output = await PDFDocument.load(bytes);
    const image = output.context
      .enumerateIndirectObjects()
      .map(([, object]) => object)
      .find((object): object is PDFRawStream => object instanceof PDFRawStream && object.dict.get(PDFName.of('Subtype')) === PDFName.of('Image'))!;
    const [width, height] = ['Width', 'Height'].map((key) => Number(image.dict.get(PDFName.of(key))!.toString()));
    expect(Math.max(width, height)).toBeLessThanOrEqual(MAX_CANVAS_SIDE);
    expect(width * height).toBeLessThanOrEqual(MAX_CANVAS_PIXELS);
    expect(width * height).toBeGreaterThan(MAX_CANVAS_PIXELS * 0.95);
    // As poppler draws it at a tenth of the size, 1440 × 720 pixels: the box is black, the rest white.
    const { width: drawnWidth, grey } = await renderGrey(bytes, 1, 7.2);
    expect(drawnWidth).toBe(1440);
    expect([grey[450 * drawnWidth + 900], grey[450 * drawnWidth + 300]]).toEqual([0, 255]);
  });
});

describe('annotations on turned vector pages', () => {
  // The signature is red on its left and blue on its right half; after turning, it must
  // still read left to right in the displayed page, inside its box.
  test.each([0, 90, 180, 270] as const)('a signature stands upright in its box at rotation %d', async (rotation) => {
    const source = await openPdfSource('Blatt.pdf', await textPdf([{ text: ' ', size: [400, 600] }]));
    const signature: Annotation = { id: 's', kind: 'signature', x: 0.2, y: 0.3, width: 0.4, height: 0.1, dataUrl: twoColourPng() };
    const { bytes } = await buildOutputPdf(pagesOf(source, [{ rotation, annotations: [signature] }]), new Map([[source.id, source]]));
    await qpdfCheck(bytes);
    const displayedWidth = rotation % 180 === 0 ? 400 : 600;
    const displayedHeight = rotation % 180 === 0 ? 600 : 400;
    const picture = await renderOutput(bytes, 0, displayedWidth);
    // Fitted whole into the box, keeping its proportions, and centred.
    const fitted = containedBox(signature, 40, 20, displayedWidth, displayedHeight);
    const middleY = Math.round((fitted.y + fitted.height / 2) * displayedHeight);
    const across = (share: number) => Math.round((fitted.x + share * fitted.width) * displayedWidth);
    expect(rgbAt(picture, across(0.25), middleY)).toEqual([255, 0, 0]);
    expect(rgbAt(picture, across(0.75), middleY)).toEqual([0, 0, 255]);
    expect(rgbAt(picture, across(1) + 4, middleY)).toEqual([255, 255, 255]);
    expect(rgbAt(picture, across(0) - 4, middleY)).toEqual([255, 255, 255]);
  });

  test('a text on a turned page is written as text, upright inside its box on the displayed page', async () => {
    const source = await openPdfSource('Blatt.pdf', await textPdf([{ text: ' ', size: [400, 600] }]));
    const text: Annotation = { id: 't', kind: 'text', x: 0.5, y: 0.5, width: 0.4, height: 0.2, text: '█████', fontSizePct: 0.1, color: '#b42318' };
    const { bytes } = await buildOutputPdf(pagesOf(source, [{ rotation: 90, annotations: [text] }]), new Map([[source.id, source]]));
    expect(await pdftotext(bytes)).toContain('█████');
    const picture = await renderOutput(bytes, 0, 600);
    // Displayed page 600 × 400; the box starts at (300, 200); the text 4 points in and 3 down.
    const [red, green, blue] = rgbAt(picture, 320, 230);
    expect(red).toBeGreaterThan(150);
    expect(green).toBeLessThan(80);
    expect(blue).toBeLessThan(80);
    expect(rgbAt(picture, 290, 230)).toEqual([255, 255, 255]);
  });

  // Saved upright, and saved after the page was turned once: the second page is the first turned,
  // the picture of what no shipped face has included.
  test('a text placed and then turned with its page is written as it was, turned with it', async () => {
    const source = await openPdfSource('Blatt.pdf', await textPdf([{ text: ' ', size: [300, 420] }]));
    const placed: TextAnnotation = { id: 't', kind: 'text', x: 0.1, y: 0.1, width: 0.8, height: 0.1, text: 'Vor dem 中文', fontSizePct: 0.05, color: '#13203b' };
    const { bytes } = await buildOutputPdf(
      pagesOf(source, [{ annotations: [placed] }]).concat(pagesOf(source, [{ rotation: 90, annotations: rotateAnnotationsQuarterTurn([placed]) }])),
      new Map([[source.id, source]]),
    );
    await qpdfCheck(bytes);
    const upright = (await renderOutput(bytes, 0, 300)).getImageData(0, 0, 300, 420).data;
    const turned = (await renderOutput(bytes, 1, 420)).getImageData(0, 0, 420, 300).data;
    const inkOf = (data: Uint8ClampedArray, width: number, x: number, y: number) => data[(y * width + x) * 4] < 128;
    const layout = layoutTextBox(placed, { width: 300, height: 420 }, await loadFaceChain(placed), pictureMeasure(placed));
    const pictureLeft = 30 + 4 + layout.lines[0].runs.find((run) => run.face === 'picture')!.x;
    let inked = 0;
    let pictureInk = 0;
    let differing = 0;
    let pictureDiffering = 0;
    // A quarter turn clockwise takes (x, y) of the upright page to (419 − y, x).
    for (let y = 0; y < 420; y += 1) {
      for (let x = 0; x < 300; x += 1) {
        const ink = inkOf(upright, 300, x, y);
        if (ink) inked += 1;
        if (ink && x >= pictureLeft) pictureInk += 1;
        if (ink === inkOf(turned, 420, 419 - y, x)) continue;
        differing += 1;
        if (x >= pictureLeft) pictureDiffering += 1;
      }
    }
    expect(pictureInk).toBeGreaterThan(20);
    expect(differing).toBeLessThan(inked * 0.3);
    expect(pictureDiffering).toBeLessThan(pictureInk * 0.5);
  });

  test('characters the standard fonts lack are text in the shipped faces; only those no shipped face has become a picture', async () => {
    const source = await openPdfSource('Blatt.pdf', await textPdf([{ text: ' ' }]));
    const text: Annotation = { id: 't', kind: 'text', x: 0.1, y: 0.1, width: 0.5, height: 0.1, text: 'It’s ✓ 中文', fontSizePct: 0.03, color: '#13203b' };
    const { bytes } = await buildOutputPdf(pagesOf(source, [{ annotations: [text] }]), new Map([[source.id, source]]));
    expect((await pdftotext(bytes)).trim()).toBe('It’s ✓');
    // One picture, with its transparency as a second image.
    expect(await decompressedCounts(bytes, ['/Subtype /Image'])).toEqual({ '/Subtype /Image': 2 });
  });
});
