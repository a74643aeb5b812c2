import { PDFDict, PDFDocument, PDFName, PDFNumber, PDFRawStream } from '@cantoo/pdf-lib';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { lanczosRgb } from '../../../tests/support/browserPdfTools';
import { psnr } from '../../../tests/support/jpegDecoderComparison';
import { drawScanPage } from '../../../tests/support/scanPdf';
import { differingBytes, pixelsOf } from '../../../tests/support/testImages';
import { pageOf, sourceMap, sourceOf } from '../../../tests/support/testPdfs';
import { rasterizePages } from './compression';
import { loadPdfDocument, releasePdfDocuments } from './documents';
import { PagePictures } from './pagePictures';
import { drawPagePicture } from './pageRaster';
import { decodedPixels, headerSegments, type NativeImageDecoder } from './jpegDecoding';
import { PlainScans, placementOf, reducedSize } from './scanPictures';

afterEach(() => {
  releasePdfDocuments();
  vi.restoreAllMocks();
});

const A4: [number, number] = [595.28, 841.89];
const NO_CANVAS = 'Zeichenfläche zum Verkleinern ist nicht verfügbar.';
// Our decode and GraphicsMagick's round the same JPEG slightly differently; a careless scaling
// of this scan loses 1.4 dB or more against the library's drawing.
const MARGIN_DB = 0.5;

let scanJpeg: Uint8Array;
beforeAll(async () => {
  // About 200 dpi: a real scan's content at a size the test draws quickly. The height halves
  // twice without a remainder, as the 300 dpi A4 scans of a scanner do.
  const base64 = await drawScanPage({ width: 1654, height: 2340, pageNumber: 1, seed: 3, quality: 0.8 });
  scanJpeg = Uint8Array.from(atob(base64), (character) => character.charCodeAt(0));
});

interface ScanVariant {
  /** Content of the page; the image is named /Im0. */
  content?: string;
  page?: (dict: PDFDict, document: PDFDocument) => void;
  image?: (dict: PDFDict, document: PDFDocument) => void;
  jpeg?: Uint8Array;
  size?: [number, number];
}

/** A one-page PDF whose page draws the scan by `content` (by default over the whole page). */
async function scanPdf({ content, page: pageChange, image: imageChange, jpeg = scanJpeg, size = A4 }: ScanVariant = {}): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const embedded = await document.embedJpg(jpeg);
  await embedded.embed();
  const image = context.lookup(embedded.ref);
  if (!(image instanceof PDFRawStream)) throw new Error('the JPEG is a stream');
  imageChange?.(image.dict, document);
  const page = document.addPage(size);
  page.node.set(PDFName.of('Resources'), context.obj({ XObject: { Im0: embedded.ref } }));
  page.node.set(PDFName.of('Contents'), context.register(context.flateStream(content ?? `q ${size[0]} 0 0 ${size[1]} 0 0 cm /Im0 Do Q`)));
  pageChange?.(page.node, document);
  return document.save();
}

describe('scanned pages drawn from their JPEG', () => {
  // Decoded at full size, the picture must be the library's drawing of the page: the compressed
  // pages then keep their sizes and their quality. The scanner's grain shows any other filter or
  // any shift of a pixel.
  test.each([
    { scale: 1.55, why: 'the largest compression picture: above the half-size decode' },
    { scale: 3.5, why: 'above the image: not blurred' },
  ])('at $scale px/pt ($why) the picture is the library’s drawing of the page', async ({ scale }) => {
    const source = sourceOf(await scanPdf(), 1, 'Scan.pdf', `scan-${scale}`);
    const ours = await new PlainScans().picture(source, 0, 0, scale);
    const library = await drawPagePicture(source, 0, 0, scale, NO_CANVAS);
    expect(ours).not.toBeNull();
    expect([ours!.bitmap.width, ours!.bitmap.height]).toEqual([library.bitmap.width, library.bitmap.height]);
    expect([ours!.pageWidth, ours!.pageHeight]).toEqual([library.pageWidth, library.pageHeight]);
    const same = psnr(pixelsOf(ours!.bitmap), pixelsOf(library.bitmap));
    expect(same).toBeGreaterThan(40);
  });

  // Where the decoder's reduced size covers the picture, the scaling is the decoder's, not the
  // library's: the picture must be as close to a careful scaling of the scan's own pixels as the
  // library's drawing is. Scaled in one step without smoothing, or from a decode smaller than the
  // picture, it loses the grain and the edges of the type, and falls clearly short.
  test.each([
    { scale: 1, reduction: 2 },
    { scale: 0.5, reduction: 4 },
  ])('at $scale px/pt, decoded at 1/$reduction, the picture is as close to the scan as the library’s drawing', async ({ scale, reduction }) => {
    const source = sourceOf(await scanPdf(), 1, 'Scan.pdf', `reduced-${scale}`);
    const decoder = (globalThis as unknown as { ImageDecoder: NativeImageDecoder }).ImageDecoder;
    const asked: unknown[] = [];
    vi.stubGlobal('ImageDecoder', function (init: ConstructorParameters<NativeImageDecoder>[0]) {
      asked.push([init.desiredWidth, init.desiredHeight]);
      return new decoder(init);
    });
    // On the page's thread, where the decoder's request can be seen; the workers' pictures are these.
    const ours = await new PlainScans(null).picture(source, 0, 0, scale);
    vi.unstubAllGlobals();
    expect(asked).toEqual([[Math.ceil(1654 / reduction), Math.ceil(2340 / reduction)]]);
    const library = await drawPagePicture(source, 0, 0, scale, NO_CANVAS);
    expect(ours).not.toBeNull();
    const { width, height } = library.bitmap;
    expect([ours!.bitmap.width, ours!.bitmap.height]).toEqual([width, height]);
    const reference = await lanczosRgb(scanJpeg, width, height);
    const closeness = (bitmap: ImageBitmap) => psnr(pixelsOf(bitmap), reference, 4, 3);

    const full = await decodedPixels(decoder, scanJpeg);
    const oneStep = await createImageBitmap(full, { resizeWidth: width, resizeHeight: height, resizeQuality: 'low' });
    const tooSmall = await createImageBitmap(await decodedPixels(decoder, scanJpeg, { width: Math.ceil(1654 / reduction / 2), height: Math.ceil(2340 / reduction / 2) }), {
      resizeWidth: width,
      resizeHeight: height,
      resizeQuality: 'low',
    });
    const figures = { ours: closeness(ours!.bitmap), library: closeness(library.bitmap), oneStep: closeness(oneStep), tooSmall: closeness(tooSmall) };
    const shown = JSON.stringify(figures);
    expect(figures.ours, shown).toBeGreaterThanOrEqual(figures.library - MARGIN_DB);
    // The bound tells a careless scaling from a careful one.
    expect(figures.oneStep, shown).toBeLessThan(figures.library - MARGIN_DB);
    expect(figures.tooSmall, shown).toBeLessThan(figures.library - MARGIN_DB);
  });

  // The workers make the pictures with the same decoder and scaling; anything else (another
  // filter, a decode at another size, pixels of another page) shows in the scan's grain.
  test.each([1.55, 1, 0.5, 3.5])('at %s px/pt the workers’ picture is the page thread’s, byte for byte', async (scale) => {
    const source = sourceOf(await scanPdf(), 1, 'Scan.pdf', `workers-${scale}`);
    const here = await new PlainScans(null).picture(source, 0, 0, scale);
    const decoder = (globalThis as unknown as { ImageDecoder: NativeImageDecoder }).ImageDecoder;
    let decodedHere = 0;
    vi.stubGlobal('ImageDecoder', function (init: ConstructorParameters<NativeImageDecoder>[0]) {
      decodedHere += 1;
      return new decoder(init);
    });
    const elsewhere = await new PlainScans().picture(source, 0, 0, scale);
    vi.unstubAllGlobals();
    expect(decodedHere).toBe(0);
    expect([elsewhere!.bitmap.width, elsewhere!.bitmap.height]).toEqual([here!.bitmap.width, here!.bitmap.height]);
    expect([elsewhere!.pageWidth, elsewhere!.pageHeight]).toEqual([here!.pageWidth, here!.pageHeight]);
    expect(differingBytes(pixelsOf(elsewhere!.bitmap), pixelsOf(here!.bitmap))).toBe(0);
  });

  test('a page turned back to upright by the list’s rotation is drawn from its scan, a turned one is not', async () => {
    const source = sourceOf(await scanPdf({ page: (dict) => dict.set(PDFName.of('Rotate'), PDFNumber.of(90)) }), 1, 'Scan.pdf', 'turned');
    const scans = new PlainScans();
    expect(await scans.picture(source, 0, 270, 1)).not.toBeNull();
    expect(await scans.picture(source, 0, 0, 1)).toBeNull();
  });

  // Anything the page shows besides the one JPEG over its whole box, or anything that changes the
  // JPEG's colours, leaves the page to the library: drawn from the JPEG alone it would be lost.
  test.each<{ what: string; variant: () => ScanVariant }>([
    { what: 'text drawn over the scan', variant: () => ({ content: `q ${A4[0]} 0 0 ${A4[1]} 0 0 cm /Im0 Do Q BT /F1 12 Tf 72 72 Td (Geheim) Tj ET` }) },
    { what: 'a filled shape', variant: () => ({ content: `q ${A4[0]} 0 0 ${A4[1]} 0 0 cm /Im0 Do Q 0 0 1 rg 10 10 50 50 re f` }) },
    { what: 'the image drawn twice', variant: () => ({ content: `q ${A4[0]} 0 0 ${A4[1]} 0 0 cm /Im0 Do Q q 100 0 0 100 0 0 cm /Im0 Do Q` }) },
    { what: 'the image over half the page', variant: () => ({ content: `q ${A4[0] / 2} 0 0 ${A4[1]} 0 0 cm /Im0 Do Q` }) },
    { what: 'the image moved', variant: () => ({ content: `q ${A4[0]} 0 0 ${A4[1]} 20 0 cm /Im0 Do Q` }) },
    { what: 'the image upside down', variant: () => ({ content: `q ${A4[0]} 0 0 -${A4[1]} 0 ${A4[1]} cm /Im0 Do Q` }) },
    { what: 'a page cropped to part of the scan', variant: () => ({ page: (dict, document) => dict.set(PDFName.of('CropBox'), document.context.obj([0, 0, 300, 400])) }) },
    { what: 'an annotation on the page', variant: () => ({ page: (dict, document) => dict.set(PDFName.of('Annots'), document.context.obj([document.context.obj({ Type: 'Annot', Subtype: 'Square', Rect: [10, 10, 90, 90] })])) }) },
    { what: 'a user unit', variant: () => ({ page: (dict) => dict.set(PDFName.of('UserUnit'), PDFNumber.of(2)) }) },
    { what: 'a soft mask on the image', variant: () => ({ image: (dict, document) => dict.set(PDFName.of('SMask'), document.context.register(document.context.stream(new Uint8Array(4), { Type: 'XObject', Subtype: 'Image', Width: 2, Height: 2, BitsPerComponent: 8, ColorSpace: 'DeviceGray' }))) }) },
    { what: 'a decode array inverting the image', variant: () => ({ image: (dict, document) => dict.set(PDFName.of('Decode'), document.context.obj([1, 0, 1, 0, 1, 0])) }) },
    { what: 'the image in optional content', variant: () => ({ image: (dict, document) => dict.set(PDFName.of('OC'), document.context.obj({ Type: 'OCG', Name: 'Ebene' })) }) },
    { what: 'an image size other than the JPEG’s', variant: () => ({ image: (dict) => dict.set(PDFName.of('Width'), PDFNumber.of(800)) }) },
    // The page's thread reads the content: a stream that inflates far beyond a scan's few operators
    // is the library's to read, in its worker, within its limits.
    { what: 'content that inflates to 4 MiB', variant: () => ({ content: `q ${A4[0]} 0 0 ${A4[1]} 0 0 cm /Im0 Do Q${' '.repeat(4 << 20)}` }) },
  ])('$what: drawn by the library', async ({ variant }) => {
    const source = sourceOf(await scanPdf(variant()), 1, 'Fast-Scan.pdf', 'variant');
    expect(await new PlainScans().picture(source, 0, 0, 1)).toBeNull();
  });

  // One pixel buffer serves page after page: a page must show nothing of the one decoded before
  // it, whatever their sizes, nor of one decoded beside it.
  test.each([
    { where: 'on the page’s thread', elsewhere: null },
    { where: 'on the workers', elsewhere: undefined },
  ])('$where, pages drawn one after another and two at once are each the page alone', async ({ where, elsewhere }) => {
    const base64 = await drawScanPage({ width: 1654, height: 2340, pageNumber: 2, seed: 11, quality: 0.8 });
    const other = sourceOf(await scanPdf({ jpeg: Uint8Array.from(atob(base64), (character) => character.charCodeAt(0)) }), 1, 'Zweiter.pdf', `reuse-other ${where}`);
    const first = sourceOf(await scanPdf(), 1, 'Scan.pdf', `reuse-first ${where}`);
    // The workers keep their buffer across sets of scans: the page drawn alone is drawn here.
    const alone = async (source: typeof first, scale: number) => pixelsOf((await new PlainScans(null).picture(source, 0, 0, scale))!.bitmap);
    const scans = new PlainScans(elsewhere);
    // Full size, then a half-size decode into the larger buffer, then a quarter.
    for (const [source, scale] of [[first, 1.55], [other, 1], [first, 0.5]] as const) {
      expect(differingBytes(pixelsOf((await scans.picture(source, 0, 0, scale))!.bitmap), await alone(source, scale))).toBe(0);
    }
    const [a, b] = await Promise.all([scans.picture(first, 0, 0, 1), scans.picture(other, 0, 0, 1)]);
    expect(differingBytes(pixelsOf(a!.bitmap), await alone(first, 1))).toBe(0);
    expect(differingBytes(pixelsOf(b!.bitmap), await alone(other, 1))).toBe(0);
  });

  // A JPEG the decoder refuses (here: its quantization tables cut out) is the library's to draw
  // or to report; the workers go on with the next scan.
  test.each([
    { where: 'on the page’s thread', elsewhere: null },
    { where: 'on the workers', elsewhere: undefined },
  ])('$where, a JPEG the decoder refuses is left to the library, and the next scan is drawn', async ({ where, elsewhere }) => {
    const segments = [...headerSegments(scanJpeg)];
    const broken = segments
      .filter(({ marker }) => marker === 0xdb)
      .reverse()
      .reduce((jpeg, { at, length }) => Uint8Array.from([...jpeg.subarray(0, at), ...jpeg.subarray(at + 2 + length)]), scanJpeg);
    expect(broken.length).toBeLessThan(scanJpeg.length);
    const scans = new PlainScans(elsewhere);
    expect(await scans.picture(sourceOf(await scanPdf({ jpeg: broken }), 1, 'Kaputt.pdf', `refused ${where}`), 0, 0, 1)).toBeNull();
    expect(await scans.picture(sourceOf(await scanPdf(), 1, 'Scan.pdf', `after refused ${where}`), 0, 0, 1)).not.toBeNull();
  });

  test('an encrypted file is left to the library', async () => {
    const bytes = await scanPdf();
    const document = await PDFDocument.load(bytes);
    document.encrypt({ userPassword: '', ownerPassword: 'geheim', permissions: { modifying: true } });
    const source = sourceOf(await document.save(), 1, 'Verschlüsselt.pdf', 'encrypted');
    expect(await new PlainScans().picture(source, 0, 0, 1)).toBeNull();
  });

  test('compression pictures of a scan are drawn from the JPEG, without the library drawing the page', async () => {
    const source = sourceOf(await scanPdf(), 1, 'Scan.pdf', 'pictures');
    const document = await loadPdfDocument(source.id, source.bytes);
    const getPage = document.getPage.bind(document);
    const rendered = vi.fn();
    vi.spyOn(document, 'getPage').mockImplementation(async (number) => {
      const page = await getPage(number);
      vi.spyOn(page, 'render').mockImplementation(() => {
        rendered();
        throw new Error('drawn by the library');
      });
      return page;
    });
    const pictures = new PagePictures(1.55, 64 * 1024 * 1024, NO_CANVAS);
    const picture = await pictures.picture(source, pageOf(source, 0));
    expect([picture!.bitmap.width, picture!.bitmap.height]).toEqual([Math.round(A4[0] * 1.55), Math.round(A4[1] * 1.55)]);
    expect(rendered).not.toHaveBeenCalled();
    pictures.release();
  });
});

describe('scans past the pictures\' memory budget', () => {
  /** The JPEG bytes of every page's images. */
  async function pageJpegs(bytes: Uint8Array): Promise<number[][][]> {
    const document = await PDFDocument.load(bytes);
    return document.getPages().map((page) =>
      page.node.Resources()!.lookup(PDFName.of('XObject'), PDFDict).values().map((ref) => [...(document.context.lookup(ref) as PDFRawStream).contents]),
    );
  }

  test('are drawn again from their JPEG for each use, to the same files as kept pictures give, and not kept', async () => {
    const bytes = await scanPdf();
    const sources = [1, 2, 3].map((number) => sourceOf(bytes, 1, `Scan${number}.pdf`, `past-budget-${number}`));
    const pages = sources.map((source) => pageOf(source, 0));
    const onePicture = Math.round(A4[0] * 1.55) * Math.round(A4[1] * 1.55) * 4;
    const roomy = new PagePictures(1.55, 3 * onePicture, NO_CANVAS);
    const tight = new PagePictures(1.55, onePicture, NO_CANVAS);
    try {
      for (const [scale, quality] of [
        [1.3, 0.65],
        [1.05, 0.52],
      ]) {
        const kept = await rasterizePages(pages, sourceMap(...sources), scale, quality, { pictures: roomy });
        const drawnAgain = await rasterizePages(pages, sourceMap(...sources), scale, quality, { pictures: tight });
        expect(await pageJpegs(drawnAgain.bytes)).toEqual(await pageJpegs(kept.bytes));
      }
      const first = await tight.picture(sources[0], pages[0]);
      expect([first!.once, await tight.picture(sources[0], pages[0])]).toEqual([undefined, first]);
      const second = await tight.picture(sources[1], pages[1]);
      expect([second!.once, second!.bitmap.width]).toEqual([true, Math.round(A4[0] * 1.55)]);
      expect(await tight.picture(sources[1], pages[1])).not.toBe(second);
      second!.bitmap.close();
    } finally {
      roomy.release();
      tight.release();
    }
  });
});

describe('where the one image lies', () => {
  test.each([
    ['q 2 0 0 3 10 20 cm /Im0 Do Q', [2, 0, 0, 3, 10, 20]],
    ['q 1 0 0 1 5 5 cm q 2 0 0 2 0 0 cm /Im0 Do Q Q', [2, 0, 0, 2, 5, 5]],
    ['q 1 0 0 1 5 5 cm Q q 3 0 0 3 0 0 cm /Im0 Do Q', [3, 0, 0, 3, 0, 0]],
    ['/Im0 Do', [1, 0, 0, 1, 0, 0]],
    ['q 2 0 0 3 10 20 cm Q', null],
    ['q 2 0 0 3 10 20 cm /Im1 Do Q', null],
    ['q 2 0 0 3 cm /Im0 Do Q', null],
    ['q /GS0 gs 2 0 0 3 10 20 cm /Im0 Do Q', null],
    ['q 2 0 0 3 10 20 cm /Im0 Do Q %comment', null],
  ])('%s', (content, expected) => {
    expect(placementOf(new TextEncoder().encode(content), '/Im0')).toEqual(expected);
  });
});

describe('the decoder’s reduced size for a picture', () => {
  // The smallest of 1/2, 1/4 and 1/8 (rounded up, as the decoder rounds) that still covers the
  // picture: one pixel less would be stretched back up, blurred.
  test.each([
    { image: [2480, 3508], picture: [923, 1305], expected: [1240, 1754], why: '300 dpi A4 at 1.55 px/pt' },
    { image: [2480, 3508], picture: [1429, 2020], expected: null, why: '300 dpi A4 at 2.4 px/pt: full size' },
    { image: [1654, 2340], picture: [923, 1305], expected: null, why: '200 dpi A4 at 1.55 px/pt: half is too small' },
    { image: [2480, 3508], picture: [310, 439], expected: [310, 439], why: 'an eighth, exactly' },
    { image: [2481, 3508], picture: [311, 439], expected: [311, 439], why: 'an eighth rounded up covers it' },
    { image: [2480, 3508], picture: [311, 439], expected: [620, 877], why: 'one pixel over an eighth: a quarter' },
    { image: [2480, 3508], picture: [200, 1000], expected: [1240, 1754], why: 'the side that needs more decides' },
  ])('$why', ({ image, picture, expected }) => {
    const size = reducedSize({ imageWidth: image[0], imageHeight: image[1] }, { width: picture[0], height: picture[1] });
    expect(size && [size.width, size.height]).toEqual(expected);
  });
});
