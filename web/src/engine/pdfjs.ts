import { GlobalWorkerOptions, PDFWorker, getDocument, type PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import workerUrl from './pdfWorker?worker&url';
import { libraryAssetUrl } from '../shared/libraryAssets';
import { MAX_CANVAS_SIDE } from './canvasLimits';
import type { ShownPage } from './model';

// The worker lies beside the application's script; resolve it against this module's address.
GlobalWorkerOptions.workerSrc = new URL(workerUrl, import.meta.url).href;

/** The library's data, fetched only when a document needs it. */
const libraryData = {
  // Predefined CJK character maps, in the packed form the library ships.
  cMapUrl: libraryAssetUrl('pdfjs-dist', 'cmaps'),
  cMapPacked: true,
  // Fonts for documents that name a standard font without embedding it.
  standardFontDataUrl: libraryAssetUrl('pdfjs-dist', 'standard_fonts'),
  // JPEG 2000 and JBIG2 images and ICC colours decode in wasm; without it the library asks for
  // the missing file and warns, or leaves the images out.
  wasmUrl: libraryAssetUrl('pdfjs-dist', 'wasm'),
  // The profile that device CMYK colours convert through once ICC colours are possible.
  iccUrl: libraryAssetUrl('pdfjs-dist', 'iccs'),
};

/**
 * The largest image area, in bytes of RGBA, that the library draws without shrinking it first.
 * Without it the library finds the browser's limit by trial: for an image above 2048 × 2048 it backs
 * a canvas of the image's full size and reads a pixel of it back, and for most sizes it tries again
 * at every such image: each page of a 300 dpi scan costs a 33 MiB canvas, about as long as
 * decoding the page. 16384 × 16384 is the area Chromium and WebKit give a canvas.
 */
const IMAGE_AREA_LIMIT_BYTES = MAX_CANVAS_SIDE * MAX_CANVAS_SIDE * 4;

/**
 * One worker parses every document. Left to itself the library starts a fresh worker,
 * and loads its script again, for each document: seconds for a merge of many files.
 */
let sharedWorker: PDFWorker | undefined;
function parserWorker(): PDFWorker | undefined {
  if (typeof Worker === 'undefined') return undefined;
  if (!sharedWorker || sharedWorker.destroyed) sharedWorker = new PDFWorker();
  return sharedWorker;
}

/** Counts the workers replaced so far: a document belongs to the worker of its generation. */
let generation = 0;
const replacementListeners = new Set<() => void>();

export function parserGeneration(): number {
  return generation;
}

/**
 * Ends the worker at once, with whatever it was doing, and frees its memory; the next
 * document opens in a fresh one. Every document of the old worker is dead from now on:
 * its requests never answer, so the listeners must let go of it.
 */
export function replaceParserWorker(): void {
  sharedWorker?.destroy();
  sharedWorker = undefined;
  generation += 1;
  for (const listener of [...replacementListeners]) listener();
}

/** Calls `listener` after every replacement of the worker; returns the call that stops it. */
export function onParserReplaced(listener: () => void): () => void {
  replacementListeners.add(listener);
  return () => replacementListeners.delete(listener);
}

// The smallest document the library reads: opening it asks nothing of the worker but to answer.
const PROBE_PDF = new TextEncoder().encode(
  '%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n',
);

/** True when the worker opens a tiny document within `ms`, false when it is too busy to answer. */
export async function parserAnswersWithin(ms: number): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const silence = new Promise<false>((resolve) => {
    timer = setTimeout(() => resolve(false), ms);
  });
  const answer = openRenderingDocument(PROBE_PDF.slice()).then(
    (document) => {
      void document.destroy();
      return true;
    },
    () => true,
  );
  try {
    return await Promise.race([answer, silence]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Starts the worker before the first document is opened: loading its script is the larger part
 * of the wait for the first page.
 */
export function prepareParserWorker(): void {
  parserWorker();
}

/**
 * Up to this many pages, the object shown as each page is asked for by number. The library
 * finds a page by number counting through the tree from its start: in a longer file asking for
 * every page costs time with the square of the pages.
 */
export const PAGES_ASKED_BY_NUMBER = 1000;

/** The object the library shows as page `index` (from 0). */
export async function shownPage(document: PDFDocumentProxy, index: number): Promise<ShownPage> {
  if (index >= document.numPages) return undefined;
  try {
    const { ref } = await document.getPage(index + 1);
    return ref ? { num: ref.num, gen: ref.gen } : null;
  } catch {
    return undefined;
  }
}

/** The object shown as each page, or only as the first of a long file. */
export function shownPages(document: PDFDocumentProxy): Promise<ShownPage[]> {
  const asked = document.numPages <= PAGES_ASKED_BY_NUMBER ? document.numPages : Math.min(1, document.numPages);
  return Promise.all(Array.from({ length: asked }, (_, index) => shownPage(document, index)));
}

/** Opens a document in the rendering library; the library may take over the buffer it is given. */
export function openRenderingDocument(data: Uint8Array): Promise<PDFDocumentProxy> {
  return getDocument({
    data,
    worker: parserWorker(),
    ...libraryData,
    // Fonts of a document are never turned into script.
    isEvalSupported: false,
    // JPEG images decode in the browser's own decoder, which the worker offers (pdfWorker.ts);
    // the library leaves this off in Chromium by default.
    isImageDecoderSupported: true,
    canvasMaxAreaInBytes: IMAGE_AREA_LIMIT_BYTES,
  }).promise;
}
