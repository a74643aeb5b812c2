/** The canvas side of ink extraction: scaling the photo down, reading its pixels, cropping the result. */
import { clamp } from '../shared/clamp';
import {
  detectSignatureRegion,
  prepareInkSource,
  separateInk,
  type InkColor,
  type InkSource,
  type PixelBox,
  type SelectionBox,
} from './inkExtraction';

/** A decoded photo; `width` and `height` are its natural size. */
export interface DecodedPhoto {
  image: CanvasImageSource;
  width: number;
  height: number;
}

export const INITIAL_SELECTION: SelectionBox = { x: 0.1, y: 0.2, width: 0.8, height: 0.6 };

/** Detection works on a copy at most this long on its longer side. */
const DETECTION_SIZE = 320;
/** Extraction works on an image at most this long on its longer side. */
const WORKING_SIZE = 960;
/** Fewer kept pixels than this are noise, not a signature. */
const MIN_INK_PIXELS = 8;

function canvasOf(width: number, height: number): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } | null {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  return context ? { canvas, context } : null;
}

export function detectPhotoRegion(photo: DecodedPhoto): SelectionBox {
  const scale = Math.min(1, DETECTION_SIZE / Math.max(photo.width, photo.height, 1));
  const width = Math.max(16, Math.round(photo.width * scale));
  const height = Math.max(16, Math.round(photo.height * scale));
  const target = canvasOf(width, height);
  if (!target) return { ...INITIAL_SELECTION };
  target.context.drawImage(photo.image, 0, 0, width, height);
  return detectSignatureRegion(target.context.getImageData(0, 0, width, height).data, width, height);
}

/**
 * The part of the photo under the selection, in photo pixels. It never reaches past the photo's
 * right or bottom edge: a source rectangle outside the photo would be drawn shrunk and shifted.
 */
export function photoSourceRect(box: SelectionBox, photoWidth: number, photoHeight: number): PixelBox {
  const x = Math.min(Math.round(clamp(box.x, 0, 0.98) * photoWidth), Math.max(0, photoWidth - 1));
  const y = Math.min(Math.round(clamp(box.y, 0, 0.98) * photoHeight), Math.max(0, photoHeight - 1));
  const width = Math.max(10, Math.round(clamp(box.width, 0.02, 1 - box.x) * photoWidth));
  const height = Math.max(10, Math.round(clamp(box.height, 0.02, 1 - box.y) * photoHeight));
  return {
    x,
    y,
    width: Math.max(1, Math.min(width, photoWidth - x)),
    height: Math.max(1, Math.min(height, photoHeight - y)),
  };
}

/** The working image's size: never enlarged beyond the source, longer side at most 960. */
export function workingSize(source: PixelBox): { width: number; height: number } {
  const factor = Math.min(1, WORKING_SIZE / Math.max(source.width, source.height));
  return {
    width: Math.max(10, Math.round(source.width * factor)),
    height: Math.max(10, Math.round(source.height * factor)),
  };
}

/**
 * The working canvas of the last working size, with what was drawn into it and prepared from it.
 * The preview runs on every frame of a drag: a new canvas and new buffers each time showed up in
 * the frame's time, and while only the sensitivity or the ink colour change, the photo need not
 * be drawn and read again.
 */
interface WorkingImage {
  canvas: HTMLCanvasElement;
  context: CanvasRenderingContext2D;
  output: Uint8ClampedArray;
  drawn: { photo: DecodedPhoto; source: PixelBox; ink: InkSource } | null;
}
let working: WorkingImage | null = null;

function workingImage(width: number, height: number): WorkingImage | null {
  if (working && working.canvas.width === width && working.canvas.height === height) return working;
  const target = canvasOf(width, height);
  working = target && { ...target, output: new Uint8ClampedArray(width * height * 4), drawn: null };
  return working;
}

/** Lets go of the working image and the photo it was drawn from, when the dialog closes. */
export function releaseWorkingImage(): void {
  working = null;
}

function sameBox(a: PixelBox, b: PixelBox): boolean {
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

/** The signature under the selection, cropped, as transparent pixels; null when no ink is found. */
export function extractInkImage(photo: DecodedPhoto, box: SelectionBox, sensitivity: number, inkColor: InkColor): ImageData | null {
  const source = photoSourceRect(box, photo.width, photo.height);
  const { width, height } = workingSize(source);
  const target = workingImage(width, height);
  if (!target) return null;
  if (!target.drawn || target.drawn.photo !== photo || !sameBox(target.drawn.source, source)) {
    // A photo with transparency would otherwise be drawn over the last one's pixels.
    target.context.clearRect(0, 0, width, height);
    target.context.drawImage(photo.image, source.x, source.y, source.width, source.height, 0, 0, width, height);
    const pixels = target.context.getImageData(0, 0, width, height).data;
    target.drawn = { photo, source, ink: prepareInkSource(pixels, width, height, target.drawn?.ink) };
  }
  const { cropBox, inkPixels } = separateInk(target.drawn.ink, sensitivity, inkColor, target.output);
  if (!cropBox || inkPixels < MIN_INK_PIXELS) return null;
  const image = new ImageData(cropBox.width, cropBox.height);
  const rowBytes = cropBox.width * 4;
  for (let y = 0; y < cropBox.height; y += 1) {
    const start = ((cropBox.y + y) * width + cropBox.x) * 4;
    image.data.set(target.output.subarray(start, start + rowBytes), y * rowBytes);
  }
  return image;
}

/** Puts extracted ink into a canvas at the ink's own size, for display or for encoding; false when the canvas has no context. */
export function paintInkImage(canvas: HTMLCanvasElement, image: ImageData): boolean {
  if (canvas.width !== image.width || canvas.height !== image.height) {
    canvas.width = image.width;
    canvas.height = image.height;
  }
  const context = canvas.getContext('2d');
  context?.putImageData(image, 0, 0);
  return context !== null;
}

/** Extracted ink as the transparent PNG data URL that a signature is stored as. */
export function inkImageToPng(image: ImageData): string | null {
  const canvas = document.createElement('canvas');
  return paintInkImage(canvas, image) ? canvas.toDataURL('image/png') : null;
}

export type CropDragMode = 'move' | 'resize';

/**
 * The frame after a drag by (dx, dy), fractions of the shown photo. Moving keeps the frame on
 * the photo; resizing keeps the top-left corner and at least 0.08 of each side.
 */
export function dragSelection(orig: SelectionBox, mode: CropDragMode, dx: number, dy: number): SelectionBox {
  if (mode === 'move') {
    return {
      ...orig,
      x: clamp(orig.x + dx, 0, 1 - orig.width),
      y: clamp(orig.y + dy, 0, 1 - orig.height),
    };
  }
  return {
    ...orig,
    width: clamp(orig.width + dx, 0.08, 1 - orig.x),
    height: clamp(orig.height + dy, 0.08, 1 - orig.y),
  };
}
