import type { PDFPageProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { canvasPixelSize, fitCanvasScale } from './canvasLimits';
import { EngineFailure, assertChangesAllowed } from './failures';
import { normalizeDegrees } from './geometry';
import type { Annotation, Source } from './model';
import { drawingPage } from './pageKeeping';
import { PAGE_WORK_BUDGET_MS, runPageWork } from './pageWork';
import { paintAnnotations } from './painter';

/** A page drawn once, without its annotations, for several smaller copies. */
export interface PagePicture {
  bitmap: ImageBitmap;
  /** Width and height of the displayed page at scale 1, in points (not made whole). */
  pageWidth: number;
  pageHeight: number;
}

// A canvas larger than the view's takes longer to fill, and a failed export costs the user more.
const RASTER_BUDGET_MS = 2 * PAGE_WORK_BUDGET_MS;

/** A page drawn flat into a canvas, with the size in points of the page it replaces. */
export interface PageRaster {
  canvas: HTMLCanvasElement;
  /** Width and height of the displayed page at scale 1, in points (not made whole). */
  pageWidth: number;
  pageHeight: number;
}

/**
 * Renders a page turned by its own rotation plus `rotation` at `scale` pixels per point
 * (lowered where the canvas would grow beyond what the browser can draw) and paints the
 * annotations over it. Fails with `noCanvasMessage` when no drawing surface can be had.
 * Draws into `spare` where given, a canvas done with: cleared by being sized, it keeps its
 * memory when the size stays (a new one costs as much as drawing a scanned page).
 */
export async function rasterizePage(
  source: Source,
  pageIndex: number,
  rotation: number,
  scale: number,
  annotations: readonly Annotation[],
  noCanvasMessage: string,
  spare?: HTMLCanvasElement,
): Promise<PageRaster> {
  assertChangesAllowed(source);
  const draw = (page: PDFPageProxy, givenUp: AbortSignal) =>
    drawingPage(source, pageIndex, page, () => drawFlat(page, givenUp, rotation, scale, annotations, noCanvasMessage, spare));
  return runPageWork(source, pageIndex, draw, { budgetMs: RASTER_BUDGET_MS });
}

async function drawFlat(
  page: PDFPageProxy,
  givenUp: AbortSignal,
  rotation: number,
  scale: number,
  annotations: readonly Annotation[],
  noCanvasMessage: string,
  spare: HTMLCanvasElement | undefined,
): Promise<PageRaster> {
  const totalRotation = normalizeDegrees(page.rotate + rotation);
  const pageViewport = page.getViewport({ scale: 1, rotation: totalRotation });
  const fitted = fitCanvasScale(pageViewport.width, pageViewport.height, scale);
  const viewport = page.getViewport({ scale: fitted, rotation: totalRotation });
  const canvas = spare ?? globalThis.document.createElement('canvas');
  const pixels = canvasPixelSize(viewport.width, viewport.height, 1);
  // Setting the size clears a spare canvas of its earlier page, also when the size stays.
  canvas.width = pixels.width;
  canvas.height = pixels.height;
  // Opaque, so that its PNG holds RGB rows without an alpha channel.
  const context = canvas.getContext('2d', { alpha: false });
  if (!context) throw new EngineFailure(noCanvasMessage);
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  const task = page.render({ canvasContext: context, canvas, viewport });
  const cancel = () => task.cancel();
  givenUp.addEventListener('abort', cancel, { once: true });
  try {
    await task.promise;
  } finally {
    givenUp.removeEventListener('abort', cancel);
  }
  await paintAnnotations(context, canvas.width, canvas.height, annotations, pageViewport);
  return { canvas, pageWidth: pageViewport.width, pageHeight: pageViewport.height };
}

/** Width and height in points of the page as displayed, turned by its own rotation plus `rotation`. */
export function pageDisplaySize(source: Source, pageIndex: number, rotation: number): Promise<{ width: number; height: number }> {
  return runPageWork(source, pageIndex, async (page) => {
    const viewport = page.getViewport({ scale: 1, rotation: normalizeDegrees(page.rotate + rotation) });
    return { width: viewport.width, height: viewport.height };
  });
}

/**
 * The page without annotations as a bitmap at `scale` (lowered only where a canvas could not
 * hold it), for pictures that are scaled down several times.
 */
export async function drawPagePicture(
  source: Source,
  pageIndex: number,
  rotation: number,
  scale: number,
  noCanvasMessage: string,
): Promise<PagePicture> {
  const raster = await rasterizePage(source, pageIndex, rotation, scale, [], noCanvasMessage);
  try {
    return { bitmap: await createImageBitmap(raster.canvas), pageWidth: raster.pageWidth, pageHeight: raster.pageHeight };
  } finally {
    releaseCanvas(raster.canvas);
  }
}

/** The canvas's pixels as a bitmap; a canvas the browser could not back fails with `failureMessage`. */
export async function bitmapOf(canvas: HTMLCanvasElement, failureMessage: string): Promise<ImageBitmap> {
  try {
    return await createImageBitmap(canvas);
  } catch {
    throw new EngineFailure(failureMessage);
  }
}

/** Gives the canvas's pixels back at once instead of at the next collection. */
export function releaseCanvas(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}

/**
 * The canvas encoded as `type`; an empty encoding (a canvas the browser could not back)
 * fails with `failureMessage` instead of becoming a blank page. The canvas stays as it is.
 */
export async function encodeCanvas(
  canvas: HTMLCanvasElement,
  type: 'image/png' | 'image/jpeg',
  failureMessage: string,
  quality?: number,
): Promise<Uint8Array> {
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, type, quality));
  if (!blob || blob.size === 0) throw new EngineFailure(failureMessage);
  return new Uint8Array(await blob.arrayBuffer());
}
