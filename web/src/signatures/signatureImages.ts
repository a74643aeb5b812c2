/** The drawn and the typed signature as transparent PNG data URLs. */

/** Pixels at or below this alpha are left out when finding a drawing's ink. */
const INK_ALPHA = 12;
const TRIM_MARGIN = 10;

/** The smallest box around the pixels with alpha above 12, or null when there are none. */
function inkBounds(context: CanvasRenderingContext2D, width: number, height: number) {
  const data = context.getImageData(0, 0, width, height).data;
  let x0 = width;
  let y0 = height;
  let x1 = -1;
  let y1 = -1;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      if (data[(y * width + x) * 4 + 3] <= INK_ALPHA) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  return x1 < 0 ? null : { x0, y0, x1, y1 };
}

/** The inked area with a margin of 10 px as a PNG data URL, or null when the canvas holds no ink. */
export function trimSignatureCanvas(canvas: HTMLCanvasElement): string | null {
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context || canvas.width === 0 || canvas.height === 0) return null;
  const bounds = inkBounds(context, canvas.width, canvas.height);
  if (!bounds) return null;
  // Near the left or top edge the cut margin goes to the opposite side, as far as the canvas reaches.
  const left = Math.max(0, bounds.x0 - TRIM_MARGIN);
  const top = Math.max(0, bounds.y0 - TRIM_MARGIN);
  const width = Math.min(canvas.width - left, bounds.x1 - bounds.x0 + 1 + 2 * TRIM_MARGIN);
  const height = Math.min(canvas.height - top, bounds.y1 - bounds.y0 + 1 + 2 * TRIM_MARGIN);
  const trimmed = document.createElement('canvas');
  trimmed.width = width;
  trimmed.height = height;
  const target = trimmed.getContext('2d');
  if (!target) return null;
  target.drawImage(canvas, left, top, width, height, 0, 0, width, height);
  return trimmed.toDataURL('image/png');
}

/** The script faces of the typed signature; the panel's preview uses the same list. */
export const TYPED_SIGNATURE_FONTS = '"Segoe Script", "Brush Script MT", "Lucida Handwriting", Georgia, cursive';
const TYPED_FONT = `italic 76px ${TYPED_SIGNATURE_FONTS}`;
const TYPED_HEIGHT = 220;
const TYPED_INK = '#13203b';

/**
 * The trimmed name in the script face, 220 px high and 160..720 px wide. An empty text when the
 * page offers no 2D canvas or nothing visible was drawn, so no blank image is ever placed.
 */
export function renderTypedSignature(name: string): string {
  const text = name.trim();
  const canvas = document.createElement('canvas');
  canvas.width = 760;
  canvas.height = TYPED_HEIGHT;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) return '';
  context.font = TYPED_FONT;
  const measured = Math.ceil(context.measureText(text).width + 56);
  // Setting the width clears the canvas and its drawing settings.
  canvas.width = Math.max(160, Math.min(720, measured));
  context.fillStyle = TYPED_INK;
  context.font = TYPED_FONT;
  context.textBaseline = 'middle';
  context.fillText(text, 24, TYPED_HEIGHT / 2);
  if (!inkBounds(context, canvas.width, canvas.height)) return '';
  return canvas.toDataURL('image/png');
}
