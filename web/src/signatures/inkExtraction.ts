/**
 * Separates handwriting from paper in a photo's pixels: every pixel is compared with the mean
 * brightness of its neighbourhood (an adaptive threshold on an integral image), so shadows and
 * uneven light do not count as ink. Plain TypeScript on RGBA bytes; the canvas work is in
 * photoInk.ts.
 */
import { clamp } from '../shared/clamp';

/** Fractions (0..1) of the photo's width and height, origin top left. */
export interface SelectionBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Whole pixels of a working image. */
export interface PixelBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type InkColor = 'blue' | 'black' | 'original';

export const inkColorOptions: readonly { value: InkColor; label: string }[] = [
  { value: 'blue', label: 'Kuli-Blau' },
  { value: 'black', label: 'Schwarz' },
  { value: 'original', label: 'Original' },
];

export interface InkResult {
  /** Same size as the input; transparent black except the kept ink. */
  outputRgba: Uint8ClampedArray;
  cropBox: PixelBox | null;
  /** 0 when `cropBox` is null. */
  inkPixels: number;
}

export const WHOLE_IMAGE: SelectionBox = { x: 0, y: 0, width: 1, height: 1 };

/** An image counts as already separated when more than this share of its pixels is see-through. */
const TRANSPARENT_SHARE = 0.15;
const OPAQUE_ALPHA = 245;

export function greyValues(rgba: ArrayLike<number>, width: number, height: number, into?: Float32Array): Float32Array {
  const grey = into ?? new Float32Array(width * height);
  for (let i = 0, p = 0; i < grey.length; i += 1, p += 4) {
    grey[i] = 0.299 * rgba[p] + 0.587 * rgba[p + 1] + 0.114 * rgba[p + 2];
  }
  return grey;
}

function isMostlyTransparent(rgba: ArrayLike<number>, pixelCount: number): boolean {
  let seeThrough = 0;
  for (let p = 3; p < pixelCount * 4; p += 4) if (rgba[p] < OPAQUE_ALPHA) seeThrough += 1;
  return seeThrough > pixelCount * TRANSPARENT_SHARE;
}

/** (W + 1) × (H + 1) sums; entry (y + 1, x + 1) sums rows 0..y and columns 0..x. */
export function buildIntegralImage(grey: ArrayLike<number>, width: number, height: number, into?: Float64Array): Float64Array {
  const stride = width + 1;
  // Row 0 and column 0 are never written: a reused buffer of the same size keeps them 0.
  const integral = into ?? new Float64Array(stride * (height + 1));
  for (let y = 0; y < height; y += 1) {
    let rowSum = 0;
    const above = y * stride;
    const here = above + stride;
    for (let x = 0; x < width; x += 1) {
      rowSum += grey[y * width + x];
      integral[here + x + 1] = integral[above + x + 1] + rowSum;
    }
  }
  return integral;
}

/** Mean of the square window of `radius` around (x, y), cut at the image's edges. */
export function windowMean(
  integral: Float64Array,
  width: number,
  height: number,
  x: number,
  y: number,
  radius: number,
): number {
  const left = Math.max(0, x - radius);
  const top = Math.max(0, y - radius);
  const right = Math.min(width - 1, x + radius);
  const bottom = Math.min(height - 1, y + radius);
  const stride = width + 1;
  const sum =
    integral[(bottom + 1) * stride + right + 1] -
    integral[top * stride + right + 1] -
    integral[(bottom + 1) * stride + left] +
    integral[top * stride + left];
  const count = (right - left + 1) * (bottom - top + 1);
  return sum / Math.max(1, count);
}

/** The rectangle x0..x1 × y0..y1 (inclusive) widened by `margin`, kept inside the image. */
export function padInkBox(x0: number, y0: number, x1: number, y1: number, margin: number, width: number, height: number): PixelBox {
  const x = Math.max(0, x0 - margin);
  const y = Math.max(0, y0 - margin);
  return {
    x,
    y,
    width: Math.min(width - x, x1 - x0 + 1 + 2 * margin),
    height: Math.min(height - y, y1 - y0 + 1 + 2 * margin),
  };
}

/** Writes one kept pixel at byte offset `p`: the ink colour (or the darkened own colour) and `alpha`. */
export function recolorInkPixel(source: ArrayLike<number>, output: Uint8ClampedArray, p: number, alpha: number, color: InkColor): void {
  if (color === 'blue') {
    output[p] = 20;
    output[p + 1] = 73;
    output[p + 2] = 168;
  } else if (color === 'black') {
    output[p] = 19;
    output[p + 1] = 32;
    output[p + 2] = 59;
  } else {
    output[p] = Math.round(source[p] * 0.72);
    output[p + 1] = Math.round(source[p + 1] * 0.72);
    output[p + 2] = Math.round(source[p + 2] * 0.78);
  }
  output[p + 3] = alpha;
}

/** Growing bounds of kept pixels; empty while `x1` is below `x0`. */
class InkBounds {
  x0 = Infinity;
  y0 = Infinity;
  x1 = -1;
  y1 = -1;

  add(x: number, y: number): void {
    if (x < this.x0) this.x0 = x;
    if (x > this.x1) this.x1 = x;
    if (y < this.y0) this.y0 = y;
    if (y > this.y1) this.y1 = y;
  }

  padded(margin: number, width: number, height: number): PixelBox | null {
    return this.x1 < 0 ? null : padInkBox(this.x0, this.y0, this.x1, this.y1, margin, width, height);
  }
}

/**
 * A working image made ready for separating: everything that does not depend on the sensitivity
 * or the ink colour, so the preview can keep it while only those change.
 */
export interface InkSource {
  rgba: ArrayLike<number>;
  width: number;
  height: number;
  /** Already separated (a PNG with transparency): its strokes are taken as they are. */
  transparent: boolean;
  grey: Float32Array;
  integral: Float64Array;
}

/**
 * `reuse`, when of the same size, gives its buffers to the new source and must not be used
 * afterwards: allocating some 7 MB per preview step cost more than the pass itself.
 */
export function prepareInkSource(rgba: ArrayLike<number>, width: number, height: number, reuse?: InkSource | null): InkSource {
  const sameSize = reuse?.width === width && reuse.height === height;
  const grey = sameSize ? reuse.grey : new Float32Array(width * height);
  const integral = sameSize ? reuse.integral : new Float64Array((width + 1) * (height + 1));
  const transparent = isMostlyTransparent(rgba, width * height);
  if (!transparent) buildIntegralImage(greyValues(rgba, width, height, grey), width, height, integral);
  return { rgba, width, height, transparent, grey, integral };
}

/** Buffers of the last size, for callers that pass only pixels. */
let lastSource: InkSource | null = null;
let strengthBuffer = new Uint8Array(0);

/** Ink weaker than this is paper. */
const MIN_STRENGTH = 20;
/** A pixel stays only when a neighbour is at least this strong; lone specks go. */
const NEIGHBOUR_STRENGTH = 24;
/** Only ink this strong decides where the signature is. */
const BOUNDS_STRENGTH = 55;

/**
 * `into`, when given, receives the output instead of a new array (it must not be `rgba`): the
 * preview reuses one between steps.
 */
export function extractInk(
  rgba: ArrayLike<number>,
  width: number,
  height: number,
  sensitivity: number,
  inkColor: InkColor,
  into?: Uint8ClampedArray,
): InkResult {
  lastSource = prepareInkSource(rgba, width, height, lastSource);
  return separateInk(lastSource, sensitivity, inkColor, into);
}

/** extractInk on a prepared source. */
export function separateInk(source: InkSource, sensitivity: number, inkColor: InkColor, into?: Uint8ClampedArray): InkResult {
  const { rgba, width, height, grey, integral } = source;
  const pixelCount = width * height;
  if (into && into.length !== pixelCount * 4) throw new RangeError('separateInk: output buffer of the wrong size');
  const output = into ? into.fill(0) : new Uint8ClampedArray(pixelCount * 4);
  const bounds = new InkBounds();
  let inkPixels = 0;

  if (source.transparent) {
    for (let i = 0; i < pixelCount; i += 1) {
      const p = i * 4;
      if (rgba[p + 3] <= 16) continue;
      recolorInkPixel(rgba, output, p, rgba[p + 3], inkColor);
      inkPixels += 1;
      bounds.add(i % width, Math.floor(i / width));
    }
    const cropBox = bounds.padded(8, width, height);
    return { outputRgba: output, cropBox, inkPixels: cropBox ? inkPixels : 0 };
  }

  const radius = Math.max(10, Math.min(36, Math.round(Math.min(width, height) * 0.07)));
  const threshold = 30 - (clamp(sensitivity, 0, 100) / 100) * 24;
  const ramp = Math.max(8, 0.85 * threshold);

  // The window means of windowMean, with the columns' edges worked out once instead of per pixel:
  // this loop runs on every pixel of every preview.
  const stride = width + 1;
  const columnLeft = new Int32Array(width);
  const columnRight = new Int32Array(width);
  for (let x = 0; x < width; x += 1) {
    columnLeft[x] = Math.max(0, x - radius);
    columnRight[x] = Math.min(width - 1, x + radius) + 1;
  }
  if (strengthBuffer.length !== pixelCount) strengthBuffer = new Uint8Array(pixelCount);
  const strength = strengthBuffer.fill(0);
  for (let y = 0; y < height; y += 1) {
    const top = Math.max(0, y - radius);
    const bottom = Math.min(height - 1, y + radius);
    const upper = top * stride;
    const lower = (bottom + 1) * stride;
    const rows = bottom - top + 1;
    for (let x = 0, i = y * width; x < width; x += 1, i += 1) {
      const left = columnLeft[x];
      const right = columnRight[x];
      const sum = integral[lower + right] - integral[upper + right] - integral[lower + left] + integral[upper + left];
      const darker = sum / (rows * (right - left)) - grey[i];
      if (darker > threshold) strength[i] = Math.round(Math.min(1, (darker - threshold) / ramp) ** 0.72 * 255);
    }
  }

  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const i = y * width + x;
      const own = strength[i];
      if (own < MIN_STRENGTH || !hasStrongNeighbour(strength, width, height, x, y)) continue;
      recolorInkPixel(rgba, output, i * 4, own, inkColor);
      inkPixels += 1;
      if (own >= BOUNDS_STRENGTH) bounds.add(x, y);
    }
  }
  const cropBox = bounds.padded(10, width, height);
  return { outputRgba: output, cropBox, inkPixels: cropBox ? inkPixels : 0 };
}

function largest(values: Float64Array): number {
  let max = -Infinity;
  for (const value of values) if (value > max) max = value;
  return max;
}

function hasStrongNeighbour(strength: Uint8Array, width: number, height: number, x: number, y: number): boolean {
  for (let ny = Math.max(0, y - 1); ny <= Math.min(height - 1, y + 1); ny += 1) {
    for (let nx = Math.max(0, x - 1); nx <= Math.min(width - 1, x + 1); nx += 1) {
      if ((nx !== x || ny !== y) && strength[ny * width + nx] >= NEIGHBOUR_STRENGTH) return true;
    }
  }
  return false;
}

/**
 * Where the signature lies in a photo of paper: dark borders (a table, the desk) are left out
 * by the row and column means, then the frame is drawn around the darker-than-surroundings
 * points, ignoring the outer 3 % of them on each side.
 */
export function detectSignatureRegion(rgba: ArrayLike<number>, width: number, height: number): SelectionBox {
  const pixelCount = width * height;
  if (isMostlyTransparent(rgba, pixelCount)) return { ...WHOLE_IMAGE };
  const grey = greyValues(rgba, width, height);

  const rowMeans = new Float64Array(height);
  for (let y = 0; y < height; y += 1) {
    let sum = 0;
    for (let x = 0; x < width; x += 1) sum += grey[y * width + x];
    rowMeans[y] = sum / width;
  }
  const rowLimit = 0.58 * largest(rowMeans);
  let top = 0;
  while (top < 0.45 * height && rowMeans[top] < rowLimit) top += 1;
  let bottom = height - 1;
  while (bottom > 0.55 * height && rowMeans[bottom] < rowLimit) bottom -= 1;

  const columnMeans = new Float64Array(width);
  for (let y = top; y <= bottom; y += 1) {
    for (let x = 0; x < width; x += 1) columnMeans[x] += grey[y * width + x];
  }
  for (let x = 0; x < width; x += 1) columnMeans[x] /= Math.max(1, bottom - top + 1);
  const columnLimit = 0.58 * largest(columnMeans);
  let left = 0;
  while (left < 0.35 * width && columnMeans[left] < columnLimit) left += 1;
  let right = width - 1;
  while (right > 0.65 * width && columnMeans[right] < columnLimit) right -= 1;

  const insetX = Math.round((right - left) * 0.05);
  const insetY = Math.round((bottom - top) * 0.05);
  const searchLeft = clamp(left + insetX, 0, width - 2);
  const searchRight = clamp(right - insetX, searchLeft + 1, width - 1);
  const searchTop = clamp(top + insetY, 0, height - 2);
  const searchBottom = clamp(bottom - insetY, searchTop + 1, height - 1);

  const integral = buildIntegralImage(grey, width, height);
  const radius = Math.max(8, Math.round(Math.min(width, height) * 0.06));
  const columns: number[] = [];
  const rows: number[] = [];
  for (let y = searchTop; y <= searchBottom; y += 1) {
    for (let x = searchLeft; x <= searchRight; x += 1) {
      if (windowMean(integral, width, height, x, y, radius) - grey[y * width + x] > 16) {
        columns.push(x);
        rows.push(y);
      }
    }
  }

  if (columns.length < 12) {
    return {
      x: left / width,
      y: top / height,
      width: Math.max(0.2, (right - left + 1) / width),
      height: Math.max(0.2, (bottom - top + 1) / height),
    };
  }

  const sortedColumns = Int32Array.from(columns).sort();
  const sortedRows = Int32Array.from(rows).sort();
  const n = sortedColumns.length;
  const lo = Math.floor(n * 0.03);
  const hi = Math.min(n - 1, Math.ceil(n * 0.97));
  const marginX = Math.max(10, Math.round((sortedColumns[hi] - sortedColumns[lo]) * 0.14));
  const marginY = Math.max(10, Math.round((sortedRows[hi] - sortedRows[lo]) * 0.22));
  const boxLeft = clamp(sortedColumns[lo] - marginX, searchLeft, width - 2);
  const boxTop = clamp(sortedRows[lo] - marginY, searchTop, height - 2);
  const boxRight = clamp(sortedColumns[hi] + marginX, boxLeft + 16, searchRight);
  const boxBottom = clamp(sortedRows[hi] + marginY, boxTop + 16, searchBottom);
  return {
    x: boxLeft / width,
    y: boxTop / height,
    width: Math.max(0.12, (boxRight - boxLeft) / width),
    height: Math.max(0.1, (boxBottom - boxTop) / height),
  };
}
