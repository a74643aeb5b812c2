import { PDFDocument } from '@cantoo/pdf-lib';
import { canvasPixelSize, fitCanvasScale } from './canvasLimits';
import {
  CompressionKnowledge,
  compressionLadders,
  firstCopyStep,
  goodQualityStep,
  SETTLING_PAGES,
  isTargetLevel,
  largestRasterScale,
  largestSavingSize,
  preserveTextLabel,
  samplePositions,
  sizeTargets,
  smallestSetting,
  spreadOrder,
  walkLadder,
  type CompressionLevelId,
  type CompressionStep,
  type SizeEstimate,
} from './compressionLevels';
import { isCancellation, throwIfAborted } from './documents';
import { engineMessages } from './messages';
import { EngineFailure, isEngineFailure } from './failures';
import { NOTHING_TO_REPORT, hasRedaction, type Annotation, type BuiltPdf, type Page, type Source, type SourceMap } from './model';
import { buildOutputPdf, clearDocumentInformation } from './outputBuilder';
import { PagePictures, type SharedPicture } from './pagePictures';
import { bitmapOf, pageDisplaySize, rasterizePage, releaseCanvas, type PagePicture, type PageRaster } from './pageRaster';
import { paintAnnotations } from './painter';
import { encodeJpeg } from './pictureEncoding';
import { Slots } from './slots';
import { openRenderingDocument } from './pdfjs';

/** One level's smaller copy of the page list; only the level that keeps text has anything to report. */
export interface CompressionResult extends BuiltPdf {
  byteLength: number;
  /** JPEG data URL of the copy's first page; empty when none could be drawn. */
  previewDataUrl: string;
  /** The pages still carry their text (only the vector level without redactions). */
  textPreserved: boolean;
  /** Label of the level or ladder step that made the copy. */
  usedLabel: string;
  /** A level with a size target whose smallest step still did not reach it. */
  missedTarget: boolean;
  /**
   * The level was found unable to come out smaller than the original before its copy was made:
   * `bytes` is empty and `byteLength` 0, and there is nothing to save.
   */
  savesNothing: boolean;
}

export interface RasterOptions {
  stripMetadata?: boolean;
  /** Looked at before each page and at the end; pages being drawn are finished first. */
  signal?: AbortSignal;
  onProgress?: (done: number, total: number) => void;
  /** Pictures drawn once at a larger scale, scaled down for this copy where a page has one. */
  pictures?: PagePictures;
}

export interface CompressionOptions {
  stripMetadata?: boolean;
  signal?: AbortSignal;
  onProgress?: (done: number, total: number, text: string) => void;
  /** Pictures shared by the raster levels of one page list; see `RasterOptions`. */
  pictures?: PagePictures;
  /** What earlier levels of the same page list learnt of its JPEG sizes; a fresh one without it. */
  knowledge?: CompressionKnowledge;
  /**
   * Levels computed after this one: the JPEGs their copies will need are made from each page's
   * picture as this level draws it.
   */
  laterLevels?: readonly CompressionLevelId[];
  /**
   * Bytes of the original files: a picture level that cannot come out at least one percent
   * smaller ends without its copy. Without it every level makes its copy.
   */
  originalSize?: number;
}

export { CompressionKnowledge };

export const compressionProgress = {
  vectorStart: 'Optimiere Dokumentstruktur …',
  vectorDone: 'Fertig',
  goodQuality: 'Erstelle Kopie in guter Qualität …',
  ladderStep: (label: string, position: number, steps: number) => `Prüfe Stufe „${label}“ (${position}/${steps}) …`,
} as const;

/**
 * Memory for the kept pictures of one page list: ten A4 pages at the largest raster scale. Scans
 * past it are decoded again for each level, to the same pixels: a 20-page scan then peaked about
 * 50 MiB lower and took 0.7 s longer for all four levels (3.9 s before).
 */
const PICTURE_BUDGET_BYTES = 48 * 1024 * 1024;

/** A fresh set of page pictures for the raster levels of one page list. */
export function compressionPictures(): PagePictures {
  return new PagePictures(largestRasterScale, PICTURE_BUDGET_BYTES, engineMessages.noCompressionCanvas);
}

/**
 * Memory for the JPEGs made for later levels while their pages were at hand: every page of a
 * 300-page scan at the three settings a scan's levels usually keep (about 200, 35 and 22 KB).
 * Pages past it are drawn again by their own level.
 */
const ALONGSIDE_BUDGET_BYTES = 64 * 1024 * 1024;

const PREVIEW_WIDTH = 560;
const PREVIEW_MAX_SCALE = 1.6;
const PREVIEW_QUALITY = 0.85;

/**
 * Pages drawn at once where the library draws them. One: a second page in flight overlaps decoding
 * with drawing, but holds a second decoded scan (about 33 MiB at 300 dpi) in the worker and on this
 * thread. Shared pictures may ask for more (see `PagePictures.pagesAtOnce`).
 */
const PAGES_DRAWN_AT_ONCE = 1;
/**
 * Pictures handed to the encoders at once: one per encoder. Each one waiting holds a copy of its
 * page's pixels; with four, a level drawn from shared pictures held about 20 MiB more.
 */
const PAGES_ENCODED_AT_ONCE = 2;

/** One output page: its JPEG and the size in points of the page it replaces. */
interface EncodedPage {
  jpeg: Uint8Array;
  pageWidth: number;
  pageHeight: number;
}

/** JPEGs already made for a setting, by position in the page list; the sample's, made before a whole copy. */
type MadeJpegs = ReadonlyMap<number, Uint8Array>;

interface EncodeOptions {
  signal?: AbortSignal;
  pictures?: PagePictures;
  /** Called with each page's position and JPEG as it is done, in the order they finish. */
  onPage?: (position: number, jpeg: Uint8Array) => void;
  /** Asked after each page with the bytes of the JPEGs so far; true ends the work without a result. */
  stop?: (jpegBytes: number) => boolean;
  made?: MadeJpegs;
  /** Settings of later levels whose JPEGs are made too from each page that has a picture. */
  alongside?: readonly Alongside[];
}

/** A later level's setting, made while a page's picture is at hand: each page is then decoded once for all of them. */
export interface Alongside {
  step: CompressionStep;
  /** Whether the page at the position still needs this JPEG (and there is room for it). */
  wants: (position: number) => boolean;
  take: (position: number, jpeg: Uint8Array) => void;
}

/**
 * The JPEGs of the pages at the given positions of the list, in that order; null where `stop`
 * ended the work. Pages are drawn and encoded side by side.
 */
async function encodePages(
  pages: readonly Page[],
  positions: readonly number[],
  sources: SourceMap,
  scale: number,
  quality: number,
  options: EncodeOptions,
): Promise<EncodedPage[] | null> {
  const { signal, onPage, stop, made, alongside = [] } = options;
  const pictures = options.pictures && options.pictures.scale >= scale ? options.pictures : undefined;
  const drawing = new Slots(pictures?.pagesAtOnce() ?? PAGES_DRAWN_AT_ONCE);
  // With two pictures asked for at once, pages without one are still drawn one at a time.
  const libraryDrawing = pictures?.libraryDrawing ?? new Slots(1);
  const encoding = new Slots(PAGES_ENCODED_AT_ONCE);
  const encoded: Array<Promise<EncodedPage>> = [];
  let failed = false;
  let stopped = false;
  let jpegBytes = 0;
  const finished = (position: number, result: EncodedPage) => {
    jpegBytes += result.jpeg.length;
    onPage?.(position, result.jpeg);
    if (!stopped && stop?.(jpegBytes)) stopped = true;
    return result;
  };
  // JPEGs made before count first: a copy that cannot fit may end before any page is drawn.
  const order = made ? [...positions.filter((position) => made.has(position)), ...positions.filter((position) => !made.has(position))] : positions;
  const byPosition = new Map<number, Promise<EncodedPage>>();
  for (const position of order) {
    const page = pages[position];
    const jpeg = made?.get(position);
    if (jpeg) {
      const known = pageSize(sources, page).then(
        (size) => finished(position, { jpeg, ...size }),
        (failure: unknown) => {
          throw asSentence(failure, page);
        },
      );
      byPosition.set(position, known);
      encoded.push(known);
      await known.catch(() => {
        failed = true;
      });
      if (stopped || failed) break;
      continue;
    }
    await drawing.take();
    if (failed || stopped || signal?.aborted) {
      drawing.give();
      break;
    }
    const source = sources.get(page.sourceId);
    if (!source) {
      drawing.give();
      encoded.push(Promise.reject(new EngineFailure(engineMessages.sourceMissing(page.sourceName))));
      break;
    }
    const others = alongside.filter((other) => other.wants(position));
    const work = encodePage(source, page, scale, quality, pictures, { drawing, libraryDrawing, encoding }, (picture) => alongsideJpegs(picture, page, position, others))
      .catch((failure: unknown) => {
        throw asSentence(failure, page);
      })
      .then((result) => finished(position, result));
    work.catch(() => {
      failed = true;
    });
    byPosition.set(position, work);
    encoded.push(work);
  }
  await Promise.all(encoded);
  throwIfAborted(signal);
  if (stopped) return null;
  return Promise.all(positions.map((position) => byPosition.get(position)!));
}

/**
 * A failure of a page as the user reads it: the rendering library's own text (a page tree that
 * lists itself, content it cannot read) becomes the sentence for a page that cannot be drawn.
 */
function asSentence(failure: unknown, page: Page): unknown {
  if (isEngineFailure(failure) || isCancellation(failure)) return failure;
  return new EngineFailure(engineMessages.pageNotDrawable(page.sourceName, page.sourcePageIndex + 1));
}

/** The page's size in points as it is shown, for a JPEG made earlier. */
async function pageSize(sources: SourceMap, page: Page): Promise<{ pageWidth: number; pageHeight: number }> {
  const source = sources.get(page.sourceId);
  if (!source) throw new EngineFailure(engineMessages.sourceMissing(page.sourceName));
  const size = await pageDisplaySize(source, page.sourcePageIndex, page.rotation);
  return { pageWidth: size.width, pageHeight: size.height };
}

/** A PDF of the JPEGs, one a page over the whole of it, with the document information asked for. */
async function jpegPdf(results: readonly EncodedPage[], stripMetadata: boolean | undefined): Promise<{ bytes: Uint8Array; firstPagePreview: string }> {
  const output = await PDFDocument.create();
  for (const { jpeg, pageWidth, pageHeight } of results) {
    const image = await output.embedJpg(jpeg);
    output.addPage([pageWidth, pageHeight]).drawImage(image, { x: 0, y: 0, width: pageWidth, height: pageHeight });
  }
  if (stripMetadata) clearDocumentInformation(output);
  const firstPagePreview = results.length > 0 ? await jpegDataUrl(results[0].jpeg) : '';
  return { bytes: await output.save({ useObjectStreams: true }), firstPagePreview };
}

const allPositions = (pages: readonly Page[]) => pages.map((_, position) => position);

/**
 * A new PDF in which every page of the list is one JPEG picture of it at `scale` pixels
 * per point (lower where the page would not fit a canvas), annotations painted in. Each
 * output page has the size of the displayed page and no rotation of its own. Pages are
 * drawn and encoded side by side, and kept in list order.
 */
export async function rasterizePages(
  pages: readonly Page[],
  sources: SourceMap,
  scale: number,
  quality: number,
  options: RasterOptions = {},
): Promise<{ bytes: Uint8Array; firstPagePreview: string }> {
  const { signal, onProgress, pictures } = options;
  let done = 0;
  const results = await encodePages(pages, allPositions(pages), sources, scale, quality, {
    signal,
    pictures,
    onPage: () => onProgress?.((done += 1), pages.length),
  });
  return jpegPdf(results!, options.stripMetadata);
}

/**
 * One page's JPEG: scaled down from its picture where it has one, else drawn at `scale`. Holds a
 * drawing slot (taken by the caller) until the page is drawn and has an encoding slot.
 */
async function encodePage(
  source: Source,
  page: Page,
  scale: number,
  quality: number,
  pictures: PagePictures | undefined,
  { drawing, libraryDrawing, encoding }: { drawing: Slots; libraryDrawing: Slots; encoding: Slots },
  withPicture?: (picture: PagePicture) => Promise<void>,
): Promise<EncodedPage> {
  let picture: SharedPicture | null = null;
  let raster: PageRaster | undefined;
  try {
    picture = pictures ? await pictures.picture(source, page) : null;
    // The next page is drawn only once this one has its place with the encoders: drawn pages
    // waiting for them would each hold a canvas.
    if (picture) {
      await encoding.take();
    } else {
      await libraryDrawing.take();
      try {
        raster = await rasterizePage(source, page.sourcePageIndex, page.rotation, scale, page.annotations, engineMessages.noCompressionCanvas);
        await encoding.take();
      } finally {
        libraryDrawing.give();
      }
    }
  } finally {
    drawing.give();
  }
  const pageWidth = picture?.pageWidth ?? raster!.pageWidth;
  const pageHeight = picture?.pageHeight ?? raster!.pageHeight;
  const size = picture ? canvasPixelSize(pageWidth, pageHeight, scale) : { width: raster!.canvas.width, height: raster!.canvas.height };
  try {
    if (picture && withPicture) await withPicture(picture);
    // A picture drawn for this use alone goes to the encoder itself instead of a copy.
    const bitmap = picture
      ? picture.once && page.annotations.length === 0
        ? picture.bitmap
        : await scaledPicture(picture, size, page.annotations)
      : await bitmapOf(raster!.canvas, engineMessages.noCompressionCanvas);
    const jpeg = await encodeJpeg(bitmap, { ...size, quality }, engineMessages.noCompressionCanvas);
    return { jpeg, pageWidth, pageHeight };
  } finally {
    encoding.give();
    if (picture?.once) picture.bitmap.close();
    if (raster) releaseCanvas(raster.canvas);
  }
}

/** The later levels' JPEGs of a page, from its picture as their own copies would draw them. */
async function alongsideJpegs(picture: PagePicture, page: Page, position: number, others: readonly Alongside[]): Promise<void> {
  for (const { step, take } of others) {
    const size = canvasPixelSize(picture.pageWidth, picture.pageHeight, step.scale);
    const bitmap = await scaledPicture(picture, size, page.annotations);
    take(position, await encodeJpeg(bitmap, { ...size, quality: step.quality }, engineMessages.noCompressionCanvas));
  }
}

/**
 * A bitmap to encode from the page's picture: a copy, scaled by the encoder, or, for a page with
 * annotations, the picture scaled here with the annotations painted at the output size, as
 * a page drawn at that size gets them.
 */
async function scaledPicture(picture: PagePicture, size: { width: number; height: number }, annotations: readonly Annotation[]): Promise<ImageBitmap> {
  if (annotations.length === 0) return createImageBitmap(picture.bitmap);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d', { alpha: false });
  if (!context) throw new EngineFailure(engineMessages.noCompressionCanvas);
  try {
    context.imageSmoothingQuality = 'high';
    context.drawImage(picture.bitmap, 0, 0, size.width, size.height);
    await paintAnnotations(context, size.width, size.height, annotations, { width: picture.pageWidth, height: picture.pageHeight });
    return await createImageBitmap(canvas);
  } finally {
    releaseCanvas(canvas);
  }
}

function jpegDataUrl(jpeg: Uint8Array): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(engineMessages.noCompressionCanvas));
    reader.readAsDataURL(new Blob([jpeg as BlobPart], { type: 'image/jpeg' }));
  });
}

/**
 * A JPEG data URL of page 1 of the file, at most 560 pixels wide and never larger than
 * 1.6 times the page; empty when no canvas can be had. Opens its own document, not one of
 * the shared cache, and destroys it again.
 */
export async function renderPreviewImage(bytes: Uint8Array): Promise<string> {
  const pdf = await openRenderingDocument(bytes.slice());
  try {
    const page = await pdf.getPage(1);
    const pageViewport = page.getViewport({ scale: 1 });
    const wanted = Math.min(PREVIEW_MAX_SCALE, PREVIEW_WIDTH / Math.max(1, pageViewport.width));
    const viewport = page.getViewport({ scale: fitCanvasScale(pageViewport.width, pageViewport.height, wanted) });
    const canvas = document.createElement('canvas');
    const pixels = canvasPixelSize(viewport.width, viewport.height, 1);
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    const context = canvas.getContext('2d');
    if (!context) return '';
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({ canvasContext: context, canvas, viewport }).promise;
    return previewOf(canvas);
  } finally {
    await pdf.destroy();
  }
}

/** The canvas as the preview's JPEG data URL, after which its memory is given back. */
function previewOf(canvas: HTMLCanvasElement): string {
  try {
    const dataUrl = canvas.toDataURL('image/jpeg', PREVIEW_QUALITY);
    // A canvas the browser could not back encodes as "data:,".
    return dataUrl.startsWith('data:image/jpeg') ? dataUrl : '';
  } finally {
    releaseCanvas(canvas);
  }
}

/**
 * Page 1 of the list as the copy that keeps the text shows it: a JPEG data URL at most 560 pixels
 * wide and never larger than 1.6 times the page, empty for an empty list or when no canvas can be
 * had. Drawn from the page's shared picture where there is one, else from its source, with the
 * annotations painted in as the copy's flat pages get them. Opening the copy again instead would
 * hold a second parsed document of the whole file and a full-size decode of its first scan.
 */
export async function pageListPreview(pages: readonly Page[], sources: SourceMap, pictures?: PagePictures): Promise<string> {
  const page = pages[0];
  const source = page && sources.get(page.sourceId);
  if (!source) return '';
  const size = await pageDisplaySize(source, page.sourcePageIndex, page.rotation);
  const scale = fitCanvasScale(size.width, size.height, Math.min(PREVIEW_MAX_SCALE, PREVIEW_WIDTH / Math.max(1, size.width)));
  // A small page's preview may be larger than its picture, which is never stretched up.
  const picture = pictures && pictures.scale >= scale ? await pictures.picture(source, page) : null;
  let canvas: HTMLCanvasElement;
  if (picture) {
    const pixels = canvasPixelSize(size.width, size.height, scale);
    canvas = document.createElement('canvas');
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    const context = canvas.getContext('2d', { alpha: false });
    try {
      if (!context) return '';
      context.imageSmoothingQuality = 'high';
      context.drawImage(picture.bitmap, 0, 0, pixels.width, pixels.height);
    } finally {
      if (picture.once) picture.bitmap.close();
    }
    await paintAnnotations(context, pixels.width, pixels.height, page.annotations, size);
  } else {
    try {
      canvas = (await rasterizePage(source, page.sourcePageIndex, page.rotation, scale, page.annotations, engineMessages.noCompressionCanvas)).canvas;
    } catch (failure) {
      if (failure instanceof EngineFailure && failure.message === engineMessages.noCompressionCanvas) return '';
      throw failure;
    }
  }
  return previewOf(canvas);
}

/** Computes one level's copy of the page list. */
export async function compressForLevel(
  pages: readonly Page[],
  sources: SourceMap,
  level: CompressionLevelId,
  options: CompressionOptions = {},
): Promise<CompressionResult> {
  const { stripMetadata = false, signal, onProgress, pictures } = options;
  const total = pages.length;

  if (level === 'preserve-text') {
    onProgress?.(0, total, compressionProgress.vectorStart);
    const { bytes, report } = await buildOutputPdf(pages, sources, { stripMetadata });
    throwIfAborted(signal);
    // Where the build left something of page 1 out or made it flat, the copy no longer shows what
    // the list shows: then the preview is drawn from the copy itself.
    const pageOneChanged = report.flatPages.includes(1) || report.leftOut.some((resource) => resource.page === 1);
    const previewDataUrl = pageOneChanged ? await renderPreviewImage(bytes) : await pageListPreview(pages, sources, pictures);
    onProgress?.(total, total, compressionProgress.vectorDone);
    return {
      bytes,
      report,
      byteLength: bytes.length,
      previewDataUrl,
      textPreserved: !pages.some(hasRedaction),
      usedLabel: preserveTextLabel,
      missedTarget: false,
      savesNothing: false,
    };
  }

  const knowledge = options.knowledge?.pageCount === total ? options.knowledge : new CompressionKnowledge(total);
  const largestSaving = largestSavingSize(options.originalSize ?? 0);
  const sample = spreadOrder(samplePositions(total));
  const sampling = {
    async sample(step: CompressionStep, settled: (estimate: SizeEstimate) => boolean) {
      const jpegs = knowledge.sampleJpegs(step);
      const missing = sample.filter((position) => knowledge.sizes.size(step, position) === undefined);
      // A list no longer than the sample learns it from the whole copy itself.
      if (missing.length === 0 || missing.length === total) return;
      const options: EncodeOptions = {
        signal,
        pictures,
        onPage: (position, jpeg) => {
          jpegs.set(position, jpeg);
          knowledge.sizes.record(step, position, jpeg.length);
        },
      };
      // The pages that may settle the step first, by themselves: pages drawn side by side would
      // run on past the point where it is settled.
      const first = Math.max(0, SETTLING_PAGES - (sample.length - missing.length));
      for (const positions of [missing.slice(0, first), missing.slice(first)]) {
        if (positions.length === 0 || settled(knowledge.sizes.estimate(step))) continue;
        await encodePages(pages, positions, sources, step.scale, step.quality, { ...options, stop: () => settled(knowledge.sizes.estimate(step)) });
      }
    },
    estimate: (step: CompressionStep) => knowledge.sizes.estimate(step),
  };
  // The steps the later picture levels will make whole copies at, as their samples tell now: their
  // JPEGs are made from each page's picture while it is at hand for this copy.
  const alongside = async (): Promise<Alongside[]> => {
    const steps: CompressionStep[] = [];
    for (const later of options.laterLevels ?? []) {
      if (later === 'preserve-text' || later === level) continue;
      const step = await firstCopyStep(ladderOf(later), targetOf(later), largestSaving, sampling);
      if (step) steps.push(step);
    }
    return steps.map((step) => {
      const jpegs = knowledge.sampleJpegs(step);
      return {
        step,
        wants: (position) => !jpegs.has(position) && knowledge.alongsideBytes < ALONGSIDE_BUDGET_BYTES,
        take: (position, jpeg) => {
          jpegs.set(position, jpeg);
          knowledge.alongsideBytes += jpeg.length;
          knowledge.sizes.record(step, position, jpeg.length);
        },
      };
    });
  };
  const ladder = ladderOf(level);
  const progressText = (step: CompressionStep, position: number) =>
    isTargetLevel(level) ? compressionProgress.ladderStep(step.label, position, ladder.length) : compressionProgress.goodQuality;
  const outcome = await walkLadder(ladder, targetOf(level), largestSaving, {
    ...sampling,
    async attempt(step, position, stop) {
      let done = 0;
      const made = knowledge.sampleJpegs(step);
      const encoded = await encodePages(pages, allPositions(pages), sources, step.scale, step.quality, {
        signal,
        pictures,
        made,
        stop,
        alongside: await alongside(),
        onPage: (at, jpeg) => {
          knowledge.sizes.record(step, at, jpeg.length);
          // Page 1's serves as the preview where the level ends without a copy.
          if (at === 0) made.set(at, jpeg);
          onProgress?.((done += 1), total, progressText(step, position));
        },
      });
      return encoded && jpegPdf(encoded, stripMetadata);
    },
  }, smallestSetting);
  if (outcome.kind === 'saves-nothing') {
    // Found from a smaller setting's sample: page 1 as this level's step would show it.
    const made = knowledge.sampleJpegs(outcome.step);
    if (!made.has(0) && total > 0) {
      await encodePages(pages, [0], sources, outcome.step.scale, outcome.step.quality, { signal, pictures, onPage: (position, jpeg) => made.set(position, jpeg) });
    }
    const first = made.get(0);
    return {
      bytes: new Uint8Array(),
      report: NOTHING_TO_REPORT,
      byteLength: 0,
      previewDataUrl: first ? await jpegDataUrl(first) : '',
      textPreserved: false,
      usedLabel: outcome.step.label,
      missedTarget: false,
      savesNothing: true,
    };
  }
  return rasterResult(outcome.output, outcome.step.label, !outcome.fits);
}

const ladderOf = (level: CompressionLevelId): readonly CompressionStep[] => (isTargetLevel(level) ? compressionLadders[level] : [goodQualityStep]);
const targetOf = (level: CompressionLevelId): number => (isTargetLevel(level) ? sizeTargets[level] : Infinity);

function rasterResult(
  raster: { bytes: Uint8Array; firstPagePreview: string },
  usedLabel: string,
  missedTarget: boolean,
): CompressionResult {
  return {
    bytes: raster.bytes,
    report: NOTHING_TO_REPORT,
    byteLength: raster.bytes.length,
    previewDataUrl: raster.firstPagePreview,
    textPreserved: false,
    usedLabel,
    missedTarget,
    savesNothing: false,
  };
}
