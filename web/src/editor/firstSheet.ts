import type { Page, Source } from '../engine/model';
import { drawPageEarly } from '../engine/earlyDrawing';
import { stageWidthFor, targetWidthFor, type Zoom } from './zoom';

// The editor's columns beside the stage in windows wider than the narrow layouts, as
// editor-layout.css sizes them: clamp(min, rem × share, max) each.
const WIDE_LAYOUT_ABOVE = 1040;
const RAILS = [
  { min: 232, rem: 15.8, max: 290 },
  { min: 260, rem: 17.8, max: 325 },
];
// Room for a scrollbar of the window and for rounding; a wrong guess costs a drawing, not a wrong picture.
const SLACK = 24;

/**
 * The width the editor's first sheet will have, where it follows from the window without laying
 * the editor out: a zoom step has its own width, "fit" its cap once the stage is surely wider. Null otherwise.
 */
export function firstSheetWidth(zoom: Zoom, windowWidth: number, remPx: number): number | null {
  if (zoom !== 'fit') return targetWidthFor(zoom, 0, false);
  if (windowWidth <= WIDE_LAYOUT_ABOVE) return null;
  const rails = RAILS.reduce((sum, rail) => sum + Math.min(rail.max, Math.max(rail.min, rail.rem * remPx)), 0);
  const capped = targetWidthFor('fit', Number.POSITIVE_INFINITY, false);
  return stageWidthFor(windowWidth - rails - SLACK) >= capped ? capped : null;
}

/**
 * Starts drawing the first page of a document the editor is about to show, when its width is
 * known; the editor's sheet takes the drawing over. Resolves once the library has been asked,
 * or at the next task at the latest, so that the editor is not held up.
 */
export function drawFirstSheetEarly(page: Page, source: Source, zoom: Zoom): Promise<void> {
  const remPx = Number.parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
  const width = firstSheetWidth(zoom, window.innerWidth, remPx);
  if (width === null) return Promise.resolve();
  const nextTask = new Promise<void>((resolve) => setTimeout(resolve, 0));
  return Promise.race([drawPageEarly(source, page.sourcePageIndex, page.rotation, width), nextTask]);
}
