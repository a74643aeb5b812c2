import { canvasPixelSize, fitCanvasScale } from './canvasLimits';
import { canvasFont, highlightStyle } from './drawingStyles';
import { containedBox } from './geometry';
import { EngineFailure } from './failures';
import { engineMessages } from './messages';
import type { Annotation, TextAnnotation } from './model';

type Context2d = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

const LINE_HEIGHT = 1.25;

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

function drawTextLines(context: Context2d, text: string, left: number, top: number, size: number): void {
  text.split('\n').forEach((line, index) => context.fillText(line, left, top + index * LINE_HEIGHT * size));
}

function applyTextStyle(
  context: Context2d,
  style: Pick<TextAnnotation, 'color' | 'bold' | 'italic'> & { fontFamily?: string },
  size: number,
): void {
  context.fillStyle = style.color;
  context.font = canvasFont(size, style.fontFamily, style.bold, style.italic);
  context.textBaseline = 'top';
}

/**
 * Draws a page's annotations onto a canvas whose `width` × `height` pixels show the
 * displayed page: highlights, then texts and signatures, then redactions on top.
 */
export async function paintAnnotations(
  context: Context2d,
  width: number,
  height: number,
  annotations: readonly Annotation[],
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
      context.save();
      const size = Math.max(10, annotation.fontSizePct * height);
      applyTextStyle(context, annotation, size);
      drawTextLines(context, annotation.text, annotation.x * width + 4, annotation.y * height + 4, size);
      context.restore();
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

/**
 * A PNG data URL of the text for a box of `width` × `height` points, drawn at three
 * pixels per point; the empty text when no canvas can be had.
 */
export function renderTextToPng(
  text: string,
  color: string,
  width: number,
  height: number,
  size: number,
  fontFamily?: string,
  bold?: boolean,
  italic?: boolean,
): string {
  if (typeof document === 'undefined') return '';
  const canvas = document.createElement('canvas');
  const wanted = { width: Math.max(20, Math.round(3 * width)), height: Math.max(20, Math.round(3 * height)) };
  const fit = fitCanvasScale(wanted.width, wanted.height, 1);
  const pixels = canvasPixelSize(wanted.width, wanted.height, fit);
  canvas.width = pixels.width;
  canvas.height = pixels.height;
  const context = canvas.getContext('2d');
  if (!context) return '';
  context.scale(3 * fit, 3 * fit);
  applyTextStyle(context, { color, fontFamily, bold, italic }, size);
  drawTextLines(context, text, 4, 4, size);
  const dataUrl = canvas.toDataURL('image/png');
  return dataUrl === 'data:,' ? '' : dataUrl;
}
