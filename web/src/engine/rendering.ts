import { TextLayer, type PDFPageProxy, type RenderTask } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { canvasPixelSize, fitCanvasScale } from './canvasLimits';
import { throwIfAborted } from './documents';
import { EngineFailure } from './failures';
import { normalizeDegrees } from './geometry';
import { engineMessages } from './messages';
import type { Source } from './model';
import { drawingPage } from './pageKeeping';
import { runPageWork } from './pageWork';

/** A drawing stopped because it took too long on a busy machine; drawing the page again may work. */
export { isPageWorkTooSlow as isDrawingTooSlow } from './pageWork';
import './textLayer.css';

/** The CSS size in whole pixels at which a page was laid out. */
export interface RenderResult {
  width: number;
  height: number;
  /** The displayed page's size in points, which texts on it are laid out in. */
  points: { width: number; height: number };
}

export interface RenderOptions {
  signal?: AbortSignal;
  isThumbnail?: boolean;
  /** Called once the library has been asked for the page's drawing. */
  onAsked?: () => void;
  /**
   * The canvas is not shown while it is drawn: it is not cleared to white beforehand, which would
   * cost the calling task the canvas's memory and fill (the library fills it when it begins).
   */
  offscreen?: boolean;
}

const MAX_RUNNING_THUMBNAILS = 2;
const LONGEST_CANVAS_SIDE = 3600;
const DEVICE_RATIO_CAP = { thumbnail: 1.5, sheet: 2 };

let runningThumbnails = 0;
const waitingThumbnails: Array<() => void> = [];

// Page sheets come before thumbnails: the library's worker answers in turn, so a thumbnail asked
// for beside the first page would hold that page up.
let drawingSheets = 0;
const waitingForSheets: Array<() => void> = [];

function sheetsDrawn(): Promise<void> {
  return drawingSheets === 0 ? Promise.resolve() : new Promise((resolve) => waitingForSheets.push(resolve));
}

/** Takes one of the two thumbnail slots once no page sheet is drawing, waiting in line when both are taken. */
export async function acquireThumbnailSlot(): Promise<void> {
  await sheetsDrawn();
  if (runningThumbnails < MAX_RUNNING_THUMBNAILS) {
    runningThumbnails += 1;
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    waitingThumbnails.push(() => {
      runningThumbnails += 1;
      resolve();
    });
  });
}

export function releaseThumbnailSlot(): void {
  runningThumbnails = Math.max(0, runningThumbnails - 1);
  waitingThumbnails.shift()?.();
}

// The task currently drawing into each canvas; a newer render cancels it.
const renderTasks = new WeakMap<HTMLCanvasElement, RenderTask>();

/** Cancels the render drawing into the canvas, if any; the promise settles once it has stopped. */
function cancelRenderInto(canvas: HTMLCanvasElement): Promise<void> | undefined {
  const running = renderTasks.get(canvas);
  if (!running) return undefined;
  running.cancel();
  return running.promise
    .catch(() => undefined)
    .then(() => {
      if (renderTasks.get(canvas) === running) renderTasks.delete(canvas);
    });
}

function pageRotation(page: PDFPageProxy, extraRotation: number): number {
  return normalizeDegrees(page.rotate + extraRotation);
}

/** Draws a page into a canvas laid out `cssWidth` CSS pixels wide. Cancellable. */
export async function renderPageToCanvas(
  source: Source,
  pageIndex: number,
  rotation: number,
  cssWidth: number,
  canvas: HTMLCanvasElement,
  options: RenderOptions = {},
): Promise<RenderResult> {
  const { signal, isThumbnail = false } = options;
  throwIfAborted(signal);
  if (!isThumbnail) {
    drawingSheets += 1;
    try {
      return await renderInto(source, pageIndex, rotation, cssWidth, canvas, false, options);
    } finally {
      drawingSheets -= 1;
      if (drawingSheets === 0) for (const wake of waitingForSheets.splice(0)) wake();
    }
  }
  await acquireThumbnailSlot();
  try {
    return await renderInto(source, pageIndex, rotation, cssWidth, canvas, true, options);
  } finally {
    releaseThumbnailSlot();
  }
}

async function renderInto(
  source: Source,
  pageIndex: number,
  rotation: number,
  cssWidth: number,
  canvas: HTMLCanvasElement,
  isThumbnail: boolean,
  options: RenderOptions,
): Promise<RenderResult> {
  const { signal } = options;
  throwIfAborted(signal);
  await cancelRenderInto(canvas);
  throwIfAborted(signal);
  return runPageWork(
    source,
    pageIndex,
    (page, givenUp) => drawingPage(source, pageIndex, page, () => drawInto(page, rotation, cssWidth, canvas, isThumbnail, givenUp, options)),
    { signal },
  );
}

async function drawInto(
  page: PDFPageProxy,
  rotation: number,
  cssWidth: number,
  canvas: HTMLCanvasElement,
  isThumbnail: boolean,
  givenUp: AbortSignal,
  { signal, onAsked, offscreen = false }: RenderOptions,
): Promise<RenderResult> {
  // Another render may have begun on this canvas meanwhile. From the last check on,
  // nothing waits until this render's task is registered for the canvas.
  for (let pending = cancelRenderInto(canvas); pending; pending = cancelRenderInto(canvas)) {
    await pending;
    throwIfAborted(signal);
  }

  const totalRotation = pageRotation(page, rotation);
  const base = page.getViewport({ scale: 1, rotation: totalRotation });
  const cssScale = Math.max(0.1, cssWidth / base.width);
  const pixelRatio = Math.min(globalThis.devicePixelRatio || 1, isThumbnail ? DEVICE_RATIO_CAP.thumbnail : DEVICE_RATIO_CAP.sheet);
  const longestCssSide = Math.max(base.width * cssScale, base.height * cssScale);
  const deviceScale =
    longestCssSide * pixelRatio > LONGEST_CANVAS_SIDE ? Math.max(1, LONGEST_CANVAS_SIDE / longestCssSide) : pixelRatio;
  // Below one device pixel per CSS pixel only where the canvas could not be drawn at all.
  const renderScale = fitCanvasScale(base.width, base.height, cssScale * deviceScale);
  const viewport = page.getViewport({ scale: renderScale, rotation: totalRotation });
  const cssSize = { width: Math.round(base.width * cssScale), height: Math.round(base.height * cssScale) };

  const context = canvas.getContext('2d');
  if (!context) throw new EngineFailure(engineMessages.noPreviewCanvas);
  // Asked first: the worker builds the page's drawing steps while the canvas is sized and
  // cleared below, which costs the page's thread tens of milliseconds for a full page. The
  // library touches the canvas only once the first steps have come, never in this task.
  const task = page.render({ canvasContext: context, canvas, viewport });
  renderTasks.set(canvas, task);
  onAsked?.();
  const pixels = canvasPixelSize(viewport.width, viewport.height, 1);
  canvas.width = pixels.width;
  canvas.height = pixels.height;
  canvas.style.width = `${cssSize.width}px`;
  canvas.style.height = `${cssSize.height}px`;
  if (!offscreen) {
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }
  const cancel = () => task.cancel();
  signal?.addEventListener('abort', cancel, { once: true });
  givenUp.addEventListener('abort', cancel, { once: true });
  try {
    await task.promise;
  } finally {
    signal?.removeEventListener('abort', cancel);
    givenUp.removeEventListener('abort', cancel);
    if (renderTasks.get(canvas) === task) renderTasks.delete(canvas);
  }
  return { ...cssSize, points: { width: base.width, height: base.height } };
}

/** The page's height per width as shown with the extra rotation, read from its size without drawing it. */
export function pageAspect(source: Source, pageIndex: number, rotation: number, options: { signal?: AbortSignal } = {}): Promise<number> {
  return runPageWork(
    source,
    pageIndex,
    async (page) => {
      const size = page.getViewport({ scale: 1, rotation: pageRotation(page, rotation) });
      return size.height / size.width;
    },
    options,
  );
}

/** The page's plain text: items joined by single blanks, white space collapsed. */
export async function getPageText(source: Source, pageIndex: number): Promise<string> {
  const content = await runPageWork(source, pageIndex, (page) => page.getTextContent());
  return content.items
    .map((item) => ('str' in item ? item.str : ''))
    .filter((text) => text.trim() !== '')
    .join(' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/** Fills the container with the page's selectable text; an aborted call ends silently. */
export async function renderTextLayer(
  source: Source,
  pageIndex: number,
  rotation: number,
  cssWidth: number,
  container: HTMLElement,
  options: { signal?: AbortSignal } = {},
): Promise<void> {
  const { signal } = options;
  try {
    await runPageWork(source, pageIndex, (page) => fillTextLayer(page, rotation, cssWidth, container, signal), { signal });
  } catch (error) {
    if (signal?.aborted) return;
    throw error;
  }
}

async function fillTextLayer(
  page: PDFPageProxy,
  rotation: number,
  cssWidth: number,
  container: HTMLElement,
  signal: AbortSignal | undefined,
): Promise<void> {
  const totalRotation = pageRotation(page, rotation);
  const base = page.getViewport({ scale: 1, rotation: totalRotation });
  const viewport = page.getViewport({ scale: Math.max(0.1, cssWidth / base.width), rotation: totalRotation });
  const textContent = await page.getTextContent();
  if (signal?.aborted) return;

  // The earlier layer stays until the new content is ready.
  container.replaceChildren();
  container.style.setProperty('--scale-factor', String(viewport.scale));
  // The library sizes the layer (at the page's unturned size; the style sheet turns it) and its
  // text from these; without them the layer collapses.
  container.style.setProperty('--user-unit', String(viewport.userUnit));
  container.style.setProperty('--total-scale-factor', String(viewport.scale * viewport.userUnit));
  container.style.setProperty('--scale-round-x', '1px');
  container.style.setProperty('--scale-round-y', '1px');

  const layer = new TextLayer({ textContentSource: textContent, container, viewport });
  const onAbort = () => layer.cancel();
  signal?.addEventListener('abort', onAbort, { once: true });
  try {
    await layer.render();
  } finally {
    signal?.removeEventListener('abort', onAbort);
  }
}
