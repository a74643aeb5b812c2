import { canvasPixelSize, fitCanvasScale } from './canvasLimits';
import { canvasFont, highlightStyle, systemFontStack } from './drawingStyles';
import { containedBox, textFrame } from './geometry';
import { EngineFailure } from './failures';
import { engineMessages } from './messages';
import type { Annotation, TextAnnotation } from './model';
import { loadFaceChain, type LoadedChain, type TextStyle } from './textFonts';
import { TEXT_PADDING, layoutTextBox, type PictureMeasure, type TextLayout, type TextRun } from './textLayout';

type Context2d = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;


/** The bytes of a data URL's Base64 payload (after its first comma); invalid Base64 throws. */
export function dataUrlToBytes(dataUrl: string): Uint8Array {
  const comma = dataUrl.indexOf(',');
  const binary = atob(comma < 0 ? '' : dataUrl.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let index = 0; index < binary.length; index += 1) bytes[index] = binary.charCodeAt(index);
  return bytes;
}

export function loadImage(dataUrl: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new EngineFailure(engineMessages.imageNotLoaded));
    image.src = dataUrl;
  });
}

/** Pixels per em at which characters no shipped face has are measured, for every size alike. */
const MEASURE_SIZE = 100;
let measuring: CanvasRenderingContext2D | null | undefined;

/**
 * Measures characters that no shipped face has in the device's fonts, as the sheet draws them.
 * Without a canvas (in Node) each character counts one em.
 */
export function pictureMeasure(style: TextStyle): PictureMeasure {
  if (measuring === undefined) measuring = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
  const context = measuring;
  if (!context) return (text, size) => [...text].length * size;
  const font = canvasFont(MEASURE_SIZE, style.fontFamily, style.bold, style.italic, systemFontStack(style.fontFamily));
  const widths = new Map<string, number>();
  return (text, size) => {
    let width = widths.get(text);
    if (width === undefined) {
      context.font = font;
      context.fontKerning = 'none';
      width = context.measureText(text).width / MEASURE_SIZE;
      widths.set(text, width);
    }
    return width * size;
  };
}

/** The canvas font of a run: its shipped face by the family the page knows it by, or the device's fonts. */
function runFont(run: TextRun, faces: LoadedChain, style: TextStyle, size: number): string {
  if (run.face === 'picture') return canvasFont(size, style.fontFamily, style.bold, style.italic, systemFontStack(style.fontFamily));
  const face = run.face === 'primary' ? faces.primary : faces.symbols;
  return `${face.style === 'italic' ? 'italic ' : ''}${face.weight} ${size}px "${face.family}"`;
}

/** Draws a laid-out text with its top-left corner at (left, top), at `scale` pixels per point. */
function drawLaidOutText(
  context: Context2d,
  layout: TextLayout,
  faces: LoadedChain,
  style: TextStyle,
  left: number,
  top: number,
  scale: number,
): void {
  context.textBaseline = 'alphabetic';
  context.fontKerning = 'none';
  layout.lines.forEach((line, index) => {
    const baseline = top + (index * layout.lineHeight + layout.baseline) * scale;
    for (const run of line.runs) {
      context.font = runFont(run, faces, style, layout.size * scale);
      context.fillText(run.text, left + run.x * scale, baseline);
    }
  });
}

type Matrix = [number, number, number, number, number, number];
/** By quarter turns clockwise: the canvas transform that carries the turned frame onto a `width` × `height` drawing. */
const QUARTER_TURNS: ReadonlyArray<(width: number, height: number) => Matrix> = [
  () => [1, 0, 0, 1, 0, 0],
  (width) => [0, 1, -1, 0, width, 0],
  (width, height) => [-1, 0, 0, -1, width, height],
  (_width, height) => [0, -1, 1, 0, 0, height],
];

async function paintText(context: Context2d, annotation: TextAnnotation, width: number, height: number, page: PageSize): Promise<void> {
  // A text turned with its page is drawn upright in the page as it was, and that turned with it.
  const frame = textFrame(annotation, page);
  const pixels = frame.turns % 2 === 1 ? { width: height, height: width } : { width, height };
  const faces = await loadFaceChain(annotation);
  const layout = layoutTextBox(frame.annotation, frame.shown, faces, pictureMeasure(annotation));
  const scale = pixels.height / frame.shown.height;
  context.save();
  context.transform(...QUARTER_TURNS[frame.turns](width, height));
  context.fillStyle = annotation.color;
  const left = frame.annotation.x * pixels.width + TEXT_PADDING.x * scale;
  const top = frame.annotation.y * pixels.height + TEXT_PADDING.y * scale;
  drawLaidOutText(context, layout, faces, annotation, left, top, scale);
  context.restore();
}

interface PageSize {
  width: number;
  height: number;
}

/**
 * Draws a page's annotations onto a canvas whose `width` × `height` pixels show the
 * displayed page: highlights, then texts and signatures, then redactions on top. `page` is the
 * displayed page's size in points, which texts are laid out in (one pixel a point without it).
 */
export async function paintAnnotations(
  context: Context2d,
  width: number,
  height: number,
  annotations: readonly Annotation[],
  page: PageSize = { width, height },
): Promise<void> {
  for (const annotation of annotations) {
    if (annotation.kind !== 'highlight') continue;
    context.save();
    context.globalCompositeOperation = 'multiply';
    context.fillStyle = highlightStyle(annotation.color, annotation.strength).cssRgba;
    context.fillRect(annotation.x * width, annotation.y * height, annotation.width * width, annotation.height * height);
    context.restore();
  }
  for (const annotation of annotations) {
    if (annotation.kind === 'text') {
      await paintText(context, annotation, width, height, page);
    } else if (annotation.kind === 'signature') {
      const image = await loadImage(annotation.dataUrl);
      // Fitted whole and centred in its box, as the sheet shows it.
      const fitted = containedBox(annotation, image.naturalWidth, image.naturalHeight, width, height);
      context.drawImage(image, fitted.x * width, fitted.y * height, fitted.width * width, fitted.height * height);
    }
  }
  for (const annotation of annotations) {
    if (annotation.kind !== 'redact') continue;
    // Whole pixels outwards: an edge pixel only partly covered would let the text show through.
    const left = Math.floor(annotation.x * width);
    const top = Math.floor(annotation.y * height);
    const right = Math.ceil((annotation.x + annotation.width) * width);
    const bottom = Math.ceil((annotation.y + annotation.height) * height);
    context.save();
    context.globalAlpha = 1;
    context.globalCompositeOperation = 'source-over';
    context.fillStyle = '#000000';
    context.fillRect(left, top, right - left, bottom - top);
    context.restore();
  }
}

/** A picture of characters no shipped face has, with room around them for ink beyond their advance. */
export interface PictureRun {
  dataUrl: string;
  /** Room on every side, in points. */
  margin: number;
}

/** Pixels per point of such a picture. */
const PICTURE_SCALE = 3;

/**
 * The characters of a line's run that no shipped face has, drawn by the device's fonts at three
 * pixels per point: `width` points of the line's height, with half a letter size of room on every
 * side, so that nothing is cut. Null when no canvas can be had.
 */
export function renderPictureRun(text: string, style: TextStyle & { color: string }, layout: TextLayout, width: number): PictureRun | null {
  if (typeof document === 'undefined') return null;
  const margin = layout.size / 2;
  const wanted = { width: Math.ceil((width + 2 * margin) * PICTURE_SCALE), height: Math.ceil((layout.lineHeight + 2 * margin) * PICTURE_SCALE) };
  const fit = fitCanvasScale(wanted.width, wanted.height, 1);
  const pixels = canvasPixelSize(wanted.width, wanted.height, fit);
  const canvas = document.createElement('canvas');
  canvas.width = pixels.width;
  canvas.height = pixels.height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  const scale = PICTURE_SCALE * fit;
  context.fillStyle = style.color;
  context.textBaseline = 'alphabetic';
  context.fontKerning = 'none';
  context.font = canvasFont(layout.size * scale, style.fontFamily, style.bold, style.italic, systemFontStack(style.fontFamily));
  context.fillText(text, margin * scale, (margin + layout.baseline) * scale);
  const dataUrl = canvas.toDataURL('image/png');
  return dataUrl === 'data:,' ? null : { dataUrl, margin };
}
