import type { Box } from '../engine/model';
import { clamp } from '../shared/clamp';

/** The lens's size in CSS px. */
export const LENS_WIDTH = 280;
export const LENS_HEIGHT = 112;
/** Room kept between the lens and the edges of the document stage. */
export const LENS_MARGIN = 12;
const GAP_ABOVE = 26;
const GAP_BELOW = 28;
const GUIDE_COLOUR = 'rgba(30, 74, 140, 0.28)';

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Where the lens sits in the stage: centred over the mouse, above it where there is room, else below. */
export function lensPlacement(stage: Rect, clientX: number, clientY: number): { left: number; top: number } {
  const u = clientX - stage.left;
  const d = clientY - stage.top;
  const left = Math.max(LENS_MARGIN, Math.min(stage.width - LENS_WIDTH - LENS_MARGIN, u - LENS_WIDTH / 2));
  const above = d - LENS_HEIGHT - GAP_ABOVE;
  const top = above >= LENS_MARGIN ? above : Math.min(stage.height - LENS_HEIGHT - LENS_MARGIN, d + GAP_BELOW);
  return { left, top };
}

/** The lens canvas's backing scale: the device pixel ratio, at most 2. */
export const lensBackingScale = (devicePixelRatio: number | undefined): number => Math.min(devicePixelRatio || 1, 2);

/**
 * The part of the page canvas's backing pixels that the lens shows: 280 ÷ zoom by 112 ÷ zoom CSS px
 * of the page around the mouse.
 */
export function lensSourceRect(
  canvasRect: Rect,
  backing: { width: number; height: number },
  clientX: number,
  clientY: number,
  zoom: number,
): Rect {
  const sx = backing.width / canvasRect.width;
  const sy = backing.height / canvasRect.height;
  const width = (LENS_WIDTH / zoom) * sx;
  const height = (LENS_HEIGHT / zoom) * sy;
  return {
    left: (clientX - canvasRect.left) * sx - width / 2,
    top: (clientY - canvasRect.top) * sy - height / 2,
    width,
    height,
  };
}

/** Boxes in fractions of the shown page, as rectangles of a lens canvas of the given size. */
export function boxesInLens(
  boxes: readonly Box[],
  source: Rect,
  backing: { width: number; height: number },
  lens: { width: number; height: number },
): Rect[] {
  const scaleX = lens.width / source.width;
  const scaleY = lens.height / source.height;
  return boxes.map((box) => ({
    left: (box.x * backing.width - source.left) * scaleX,
    top: (box.y * backing.height - source.top) * scaleY,
    width: box.width * backing.width * scaleX,
    height: box.height * backing.height * scaleY,
  }));
}

export interface LensPicture {
  /** The page's own canvas under the mouse. */
  source: HTMLCanvasElement;
  clientX: number;
  clientY: number;
  zoom: number;
  /** Redaction boxes of that page, in fractions of the shown page: painted black over the copy. */
  redactions: readonly Box[];
  devicePixelRatio: number | undefined;
}

/**
 * Copies the page around the mouse into the lens canvas, enlarged. Returns false when there is
 * nothing to draw (a page canvas without size, no 2D context).
 */
export function drawLens(lens: HTMLCanvasElement, picture: LensPicture): boolean {
  const bounds = picture.source.getBoundingClientRect();
  if (bounds.width <= 0 || bounds.height <= 0) return false;
  const r = lensBackingScale(picture.devicePixelRatio);
  const width = Math.round(LENS_WIDTH * r);
  const height = Math.round(LENS_HEIGHT * r);
  // Assigning a size clears the canvas and its state even when unchanged: only when it differs.
  if (lens.width !== width) lens.width = width;
  if (lens.height !== height) lens.height = height;
  const context = lens.getContext('2d');
  if (!context) return false;
  const backing = { width: picture.source.width, height: picture.source.height };
  const from = lensSourceRect(bounds, backing, picture.clientX, picture.clientY, picture.zoom);
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, height);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  if (backing.width > 0 && backing.height > 0) {
    context.drawImage(picture.source, from.left, from.top, from.width, from.height, 0, 0, width, height);
  }
  // What lies under a redaction never shows, not even enlarged.
  context.fillStyle = '#000000';
  for (const box of boxesInLens(picture.redactions, from, backing, { width, height })) {
    context.fillRect(box.left, box.top, box.width, box.height);
  }
  context.strokeStyle = GUIDE_COLOUR;
  context.lineWidth = Math.max(1, r);
  context.beginPath();
  context.moveTo(0, height / 2);
  context.lineTo(width, height / 2);
  context.stroke();
  return true;
}

/** The ruler's centre in percent of the sheet's height, within the band's bounds. */
export const RULER_MIN = 4;
export const RULER_MAX = 92;
export const RULER_STEP = 6;
export const rulerPercentAt = (clientY: number, sheetTop: number, sheetHeight: number): number =>
  clamp(((clientY - sheetTop) / sheetHeight) * 100, RULER_MIN, RULER_MAX);
