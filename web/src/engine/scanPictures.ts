import { PDFArray, PDFDict, PDFName, PDFNumber, PDFPageLeaf, PDFRawStream } from '@cantoo/pdf-lib';
import { canvasPixelSize } from './canvasLimits';
import { headerSegments, type NativeImageDecoder } from './jpegDecoding';
import { normalizeDegrees } from './geometry';
import type { Source } from './model';
import { pagesAsViewed } from './pageTree';
import type { PagePicture } from './pageRaster';
import { scanPictureElsewhere, type ScanBuffers } from './pictureEncoding';
import { scanBitmap, type PixelSize } from './scanDrawing';
import { Slots } from './slots';
import { agreedPages, rendererDocument } from './readingAgreement';
import { parseSource } from './sourceDocument';
import { readStreamsTogether } from './streamFilters';

// Most pages that are compressed are scans: one JPEG laid exactly over the page and nothing else.
// Drawn by the rendering library, such a page costs, beside the decode, a full-size bitmap of the
// image in the library's worker (8.7 million pixels at 300 dpi), its transfer to this thread, a
// halving on a canvas and the drawing, only to end as the 1.2 million pixels of a compression
// picture. The library cannot be told to make less: its worker decodes while it reads the page,
// without knowing how large the image will be drawn. So a page that is provably nothing but one
// JPEG covering it is drawn from its image, decoded and scaled straight to the picture's size (on
// an encoder worker where the browser allows: the copy out of the decoder and the scaling would
// hold the page's thread, and two pages go at once); any other page is left to the library. The
// decoder is asked for the smallest of its reduced sizes (1/2, 1/4, 1/8, scaled within the JPEG's blocks before any pixel is made) that
// still covers the picture: a 300 dpi page then costs a quarter of the pixels and the memory, and
// the block scaling filters at least as well as the halving on a canvas it replaces.

/** Where a plain scan's JPEG lies and what its page looks like. */
interface PlainScan {
  jpeg: Uint8Array;
  /** The JPEG's size in pixels. */
  imageWidth: number;
  imageHeight: number;
  /** The page's own rotation in degrees. */
  rotation: number;
  /** The page's size in points. */
  width: number;
  height: number;
}

// Placement of the image and the page's box are compared to this fraction of a point.
const TOLERANCE_POINTS = 0.01;
// A scan's content is a few operators; anything longer is read by the library in its worker.
const CONTENT_LIMIT_BYTES = 64 * 1024;

function browserImageDecoder(): NativeImageDecoder | undefined {
  return (globalThis as { ImageDecoder?: NativeImageDecoder }).ImageDecoder;
}

/** The plain scans among the pages of sources, found once per source (the JPEGs are views of its bytes). */
export class PlainScans {
  private readonly bySource = new Map<string, Promise<ReadonlyArray<PlainScan | null>>>();
  /**
   * Buffers handed from one page to the next, here and to the workers: a new one per page (9 MiB of
   * pixels at 300 dpi) is freed only by a later garbage collection, and several pages' worth were
   * held at once. One set per page being drawn; they go with this set of scans.
   */
  private readonly spares: ScanBuffers[] = [];
  /** Scans drawn on the page's thread, one at a time: the copy out of the decoder and the scaling hold it. */
  private readonly thisThread = new Slots(1);

  /**
   * `elsewhere` makes the pictures on another thread where it can (see `scanPictureElsewhere`);
   * without it they are made on the page's thread.
   */
  constructor(private readonly elsewhere: typeof scanPictureElsewhere | null = scanPictureElsewhere) {}

  /**
   * The page turned by its own rotation plus `rotation`, at `scale` pixels per point, drawn from
   * its one JPEG; null where the page is not a plain scan (or the browser has no `ImageDecoder`),
   * and the rendering library must draw it.
   */
  async picture(source: Source, pageIndex: number, rotation: number, scale: number): Promise<PagePicture | null> {
    if (!browserImageDecoder()) return null;
    let scans = this.bySource.get(source.id);
    if (!scans) {
      scans = findPlainScans(source).catch(() => []);
      this.bySource.set(source.id, scans);
    }
    const scan = (await scans)[pageIndex];
    if (!scan || normalizeDegrees(scan.rotation + rotation) !== 0) return null;
    return this.draw(scan, canvasPixelSize(scan.width, scan.height, scale));
  }

  private async draw(scan: PlainScan, size: PixelSize): Promise<PagePicture | null> {
    const reduced = reducedSize(scan, size);
    const page = { pageWidth: scan.width, pageHeight: scan.height };
    const buffers = this.spares.pop() ?? {};
    const elsewhere = this.elsewhere ? await this.elsewhere(scan.jpeg, reduced, size, buffers) : undefined;
    if (elsewhere) {
      this.spares.push(elsewhere.buffers);
      return elsewhere.picture && { bitmap: elsewhere.picture, ...page };
    }
    // Buffers sent to a worker that broke are gone.
    const room = buffers.pixels && buffers.pixels.byteLength > 0 ? buffers.pixels : undefined;
    await this.thisThread.take();
    try {
      // As the rendering worker decodes it, at a reduced size where the picture is small enough.
      const drawn = await scanBitmap(browserImageDecoder()!, scan.jpeg, reduced, size, room);
      // The bitmap holds its own copy of the pixels: their buffer serves the next page.
      this.spares.push({ pixels: drawn.room });
      return { bitmap: drawn.bitmap, ...page };
    } catch {
      // A JPEG the browser cannot decode so is the library's to draw (or to report).
      this.spares.push({ pixels: room });
      return null;
    } finally {
      this.thisThread.give();
    }
  }
}

/** The decoder's reductions of a JPEG: its 8-pixel blocks decoded as 1, 2 or 4 pixels. */
const REDUCTIONS = [8, 4, 2];

/** The smallest reduced size of the scan's JPEG that is at least `size`; null where only the full size is. */
export function reducedSize(scan: { imageWidth: number; imageHeight: number }, size: { width: number; height: number }): { width: number; height: number } | null {
  for (const factor of REDUCTIONS) {
    const width = Math.ceil(scan.imageWidth / factor);
    const height = Math.ceil(scan.imageHeight / factor);
    if (width >= size.width && height >= size.height) return { width, height };
  }
  return null;
}

/**
 * The source's pages as the rendering library numbers them, each with its scan or null. Read as the
 * writer reads a source: the JPEGs stay views of its bytes (a copy of every stream cost most of
 * the reading).
 */
async function findPlainScans(source: Source): Promise<Array<PlainScan | null>> {
  // Encrypted streams would need the library's decryption.
  if (source.encryption) return [];
  const context = await parseSource(source);
  if (context.lookup(context.trailerInfo.Encrypt) !== undefined) return [];
  // A page the writer reads otherwise than the renderer shows it is drawn by the renderer.
  const everyPage = Array.from({ length: source.pageCount }, (_, index) => index);
  const renderer = rendererDocument(source, everyPage);
  const { pages, disagreeing } = await pagesAsViewed(context)
    .then((viewed) => agreedPages(renderer, context, viewed, everyPage))
    .finally(renderer.done);
  return pages.map((page, index) => {
    try {
      return page && !disagreeing.has(index) && page.node instanceof PDFPageLeaf ? plainScan(page.node) : null;
    } catch {
      return null;
    }
  });
}

const name = (dict: PDFDict, key: string) => dict.lookup(PDFName.of(key));
const nameIs = (object: unknown, expected: string) => object instanceof PDFName && object.decodeText() === expected;

/** The page's scan, where the page holds nothing but one JPEG drawn exactly over its whole box. */
function plainScan(node: PDFPageLeaf): PlainScan | null {
  // Annotations are drawn by the library over the page; a user unit changes the page's size.
  const annotations = node.lookup(PDFName.of('Annots'));
  if ((annotations instanceof PDFArray && annotations.size() > 0) || (annotations && !(annotations instanceof PDFArray))) return null;
  if (node.lookup(PDFName.of('UserUnit')) !== undefined) return null;
  const box = node.MediaBox().asRectangle();
  const crop = node.CropBox()?.asRectangle() ?? box;
  if (![crop.x - box.x, crop.y - box.y, crop.width - box.width, crop.height - box.height].every((gap) => Math.abs(gap) <= TOLERANCE_POINTS)) return null;

  const xObjects = node.Resources()?.lookup(PDFName.of('XObject'));
  if (!(xObjects instanceof PDFDict)) return null;
  const entries = xObjects.entries();
  if (entries.length !== 1) return null;
  const [imageName, imageRef] = entries[0];
  const image = node.context.lookup(imageRef);
  if (!(image instanceof PDFRawStream) || !isPlainJpeg(image)) return null;

  const content = contentBytes(node);
  const placement = content && placementOf(content, imageName.asString());
  if (!placement) return null;
  const [a, b, c, d, e, f] = placement;
  const matches = (value: number, expected: number) => Math.abs(value - expected) <= TOLERANCE_POINTS;
  if (!(matches(b, 0) && matches(c, 0) && matches(a, box.width) && matches(d, box.height) && matches(e, box.x) && matches(f, box.y))) return null;

  const [imageWidth, imageHeight] = ['Width', 'Height'].map((key) => (name(image.dict, key) as PDFNumber).asNumber());
  return { jpeg: image.contents, imageWidth, imageHeight, rotation: node.Rotate()?.asNumber() ?? 0, width: box.width, height: box.height };
}

/** An 8-bit RGB or grey JPEG with nothing that changes its colours (no decode array, mask or colour transform). */
function isPlainJpeg(image: PDFRawStream): boolean {
  const dict = image.dict;
  if (!nameIs(name(dict, 'Subtype'), 'Image')) return false;
  const filter = name(dict, 'Filter');
  const onlyDct = nameIs(filter, 'DCTDecode') || (filter instanceof PDFArray && filter.size() === 1 && nameIs(filter.lookup(0), 'DCTDecode'));
  if (!onlyDct) return false;
  for (const key of ['DecodeParms', 'Decode', 'SMask', 'Mask', 'ImageMask', 'SMaskInData', 'OC']) if (name(dict, key) !== undefined) return false;
  const bits = name(dict, 'BitsPerComponent');
  if (!(bits instanceof PDFNumber) || bits.asNumber() !== 8) return false;
  const colourSpace = name(dict, 'ColorSpace');
  const components = nameIs(colourSpace, 'DeviceRGB') ? 3 : nameIs(colourSpace, 'DeviceGray') ? 1 : 0;
  const width = name(dict, 'Width');
  const height = name(dict, 'Height');
  if (components === 0 || !(width instanceof PDFNumber) || !(height instanceof PDFNumber)) return false;
  return jpegFrameIs(image.contents, width.asNumber(), height.asNumber(), components);
}

/**
 * Whether the JPEG starts at its first byte, has the given size and number of components, and
 * carries neither an Adobe colour transform nor Exif data (which the browser would turn by).
 */
function jpegFrameIs(jpeg: Uint8Array, width: number, height: number, components: number): boolean {
  if (jpeg[0] !== 0xff || jpeg[1] !== 0xd8) return false;
  for (const { marker, at } of headerSegments(jpeg)) {
    const text = (from: number, length: number) => String.fromCharCode(...jpeg.subarray(from, from + length));
    if (marker === 0xee && text(at + 4, 5) === 'Adobe') return false;
    if (marker === 0xe1 && text(at + 4, 4) === 'Exif') return false;
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      const frameHeight = (jpeg[at + 5] << 8) | jpeg[at + 6];
      const frameWidth = (jpeg[at + 7] << 8) | jpeg[at + 8];
      return frameWidth === width && frameHeight === height && jpeg[at + 9] === components;
    }
  }
  return false;
}

function contentBytes(node: PDFPageLeaf): Uint8Array | null {
  const contents = node.Contents();
  const context = node.context;
  const streams = contents instanceof PDFArray ? contents.asArray().map((item) => context.lookup(item)) : [contents];
  if (!streams.every((stream) => stream instanceof PDFRawStream)) return null;
  const data = readStreamsTogether(context, streams, CONTENT_LIMIT_BYTES);
  return data.ok ? data.bytes : null;
}

type Matrix = [number, number, number, number, number, number];

const multiply = (m: Matrix, n: Matrix): Matrix => [
  m[0] * n[0] + m[1] * n[2],
  m[0] * n[1] + m[1] * n[3],
  m[2] * n[0] + m[3] * n[2],
  m[2] * n[1] + m[3] * n[3],
  m[4] * n[0] + m[5] * n[2] + n[4],
  m[4] * n[1] + m[5] * n[3] + n[5],
];

/**
 * The transformation the image `imageName` is drawn with, where the content does nothing but
 * save and restore the state, transform, and draw that image once; null for any other content.
 */
export function placementOf(content: Uint8Array, imageName: string): Matrix | null {
  const tokens = new TextDecoder('latin1').decode(content).split(/[\0\t\n\f\r ]+/).filter((token) => token !== '');
  let matrix: Matrix = [1, 0, 0, 1, 0, 0];
  const saved: Matrix[] = [];
  let operands: string[] = [];
  let placement: Matrix | null = null;
  for (const token of tokens) {
    if (/^[+-]?(\d+\.?\d*|\.\d+)$/.test(token) || token.startsWith('/')) {
      operands.push(token);
      continue;
    }
    if (token === 'q' && operands.length === 0) saved.push(matrix);
    else if (token === 'Q' && operands.length === 0 && saved.length > 0) matrix = saved.pop()!;
    else if (token === 'cm' && operands.length === 6 && operands.every((operand) => !operand.startsWith('/'))) {
      matrix = multiply(operands.map(Number) as Matrix, matrix);
    } else if (token === 'Do' && operands.length === 1 && operands[0] === imageName && placement === null) placement = matrix;
    else return null;
    operands = [];
  }
  return operands.length === 0 ? placement : null;
}
