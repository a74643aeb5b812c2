import { onDocumentsReleased } from './documents';
import type { Source } from './model';
import { renderPageToCanvas, type RenderResult } from './rendering';

// A page drawn before the view that shows it is built: a just-opened document's first page is
// asked of the library while the editor mounts and lays itself out, instead of after. The view
// takes the drawing over, canvas and all, when it asks for the same page at the same width; any
// other ask drops it.

interface EarlyDrawing {
  sourceId: string;
  pageIndex: number;
  rotation: number;
  cssWidth: number;
  canvas: HTMLCanvasElement;
  drawing: Promise<RenderResult>;
  stop: AbortController;
}

let early: EarlyDrawing | null = null;

function release(entry: EarlyDrawing): void {
  entry.stop.abort();
  entry.canvas.width = 0;
  entry.canvas.height = 0;
}

/**
 * Starts drawing a page into a canvas of its own, `cssWidth` CSS pixels wide, in place of any
 * earlier one. Resolves once the library has been asked for the page (or the drawing has ended).
 */
export function drawPageEarly(source: Source, pageIndex: number, rotation: number, cssWidth: number): Promise<void> {
  dropEarlyDrawing();
  let asked!: () => void;
  const askedFor = new Promise<void>((resolve) => (asked = resolve));
  const stop = new AbortController();
  const canvas = document.createElement('canvas');
  const drawing = renderPageToCanvas(source, pageIndex, rotation, cssWidth, canvas, { signal: stop.signal, onAsked: asked, offscreen: true });
  const entry: EarlyDrawing = { sourceId: source.id, pageIndex, rotation, cssWidth, canvas, drawing, stop };
  early = entry;
  // A failure is reported by the view that takes the drawing; one nobody has taken is dropped.
  drawing.catch(() => {
    if (early === entry) dropEarlyDrawing();
  });
  const ended = drawing.then(
    () => undefined,
    () => undefined,
  );
  return Promise.race([askedFor, ended]);
}

/** An early drawing handed to the view that shows it. */
export interface TakenDrawing {
  /** The canvas the page is being drawn in, now the taker's: it is shown as it is, not copied. */
  canvas: HTMLCanvasElement;
  /** Settles when the drawing ends; the taker's signal cancels it. */
  drawing: Promise<RenderResult>;
}

/**
 * Takes over the early drawing of exactly this page, rotation and width, finished or not: its
 * canvas becomes the taker's and `signal` cancels what is left of the drawing. Null when there
 * is no such drawing; an early drawing of anything else is cancelled and its canvas released.
 */
export function takeEarlyDrawing(
  source: Source,
  pageIndex: number,
  rotation: number,
  cssWidth: number,
  signal: AbortSignal,
): TakenDrawing | null {
  const entry = early;
  if (!entry) return null;
  early = null;
  const same = entry.sourceId === source.id && entry.pageIndex === pageIndex && entry.rotation === rotation && entry.cssWidth === cssWidth;
  if (!same || signal.aborted) {
    release(entry);
    return null;
  }
  const stop = () => entry.stop.abort();
  signal.addEventListener('abort', stop, { once: true });
  const drawing = entry.drawing.finally(() => signal.removeEventListener('abort', stop));
  return { canvas: entry.canvas, drawing };
}

/** Cancels the early drawing and releases its canvas; with ids, only if it is of one of those sources. */
export function dropEarlyDrawing(sourceIds?: readonly string[]): void {
  const entry = early;
  if (!entry || (sourceIds && !sourceIds.includes(entry.sourceId))) return;
  early = null;
  release(entry);
}

// A closed document leaves no picture behind.
onDocumentsReleased((sourceIds) => dropEarlyDrawing(sourceIds));
