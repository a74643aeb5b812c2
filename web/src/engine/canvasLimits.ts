// A canvas beyond what the browser can back draws nothing and encodes as "data:,": a
// blank page instead of the user's content. Every canvas of the engine stays within
// these limits by lowering its resolution.

/** Longest canvas side that Chromium and Firefox can draw into. */
export const MAX_CANVAS_SIDE = 16384;

/** Pixel budget of one canvas (64 MiB of RGBA); also the area limit of Safari on phones. */
export const MAX_CANVAS_PIXELS = 4096 * 4096;

/** Canvas pixel size for a drawing of `width` × `height` units at `scale`, at least 1 × 1. */
export function canvasPixelSize(width: number, height: number, scale: number): { width: number; height: number } {
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function fits(size: { width: number; height: number }): boolean {
  return size.width <= MAX_CANVAS_SIDE && size.height <= MAX_CANVAS_SIDE && size.width * size.height <= MAX_CANVAS_PIXELS;
}

/**
 * The largest scale not above `scale` at which a drawing of `width` × `height` units
 * fits a canvas within the limits, after rounding to whole pixels.
 */
export function fitCanvasScale(width: number, height: number, scale: number): number {
  if (fits(canvasPixelSize(width, height, scale))) return scale;
  let fitted = Math.min(
    scale,
    MAX_CANVAS_SIDE / Math.max(width, height),
    Math.sqrt(MAX_CANVAS_PIXELS / Math.max(width * height, Number.MIN_VALUE)),
  );
  // Rounding up to whole pixels may still step over a limit by a fraction.
  while (!fits(canvasPixelSize(width, height, fitted))) fitted *= 0.999;
  return fitted;
}
