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
const TYPED_SIZE = 76;
const TYPED_HEIGHT = 220;
const TYPED_MIN_WIDTH = 160;
const TYPED_MAX_WIDTH = 720;
const TYPED_LEFT = 24;
/** Room before and after the name: 24 px before it, 32 px after. */
const TYPED_SPACING = 56;
const TYPED_INK = '#13203b';

const typedFont = (size: number) => `italic ${size}px ${TYPED_SIGNATURE_FONTS}`;

/** Whether ink reaches the first or the last column: the name would be cut there. */
function touchesSide(context: CanvasRenderingContext2D, width: number, height: number): boolean {
  const data = context.getImageData(0, 0, width, height).data;
  for (let y = 0; y < height; y += 1) {
    if (data[y * width * 4 + 3] > INK_ALPHA || data[((y + 1) * width - 1) * 4 + 3] > INK_ALPHA) return true;
  }
  return false;
}

/**
 * The trimmed name in the script face, drawn 76 px high on a canvas of 160..720 × 220 px and then
 * cut to its ink with the drawing's margin, so that a placed name fills its box as a drawn
 * signature does. A name too wide for 720 px is drawn smaller until it fits whole: letters are
 * never cut, so two names never give the same picture. An empty text when the page offers no 2D
 * canvas or nothing visible was drawn, so no blank image is ever placed.
 */
export function renderTypedSignature(name: string): string {
  const text = name.trim();
  const canvas = document.createElement('canvas');
  canvas.width = 760;
  canvas.height = TYPED_HEIGHT;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) return '';
  context.font = typedFont(TYPED_SIZE);
  const metrics = context.measureText(text);
  // A script face's last letter may reach past its advance.
  const extent = Math.max(metrics.width, metrics.actualBoundingBoxRight || 0);
  let size = TYPED_SIZE * Math.min(1, (TYPED_MAX_WIDTH - TYPED_SPACING) / Math.max(extent, 1));
  canvas.width = Math.max(TYPED_MIN_WIDTH, Math.min(TYPED_MAX_WIDTH, Math.ceil(extent * (size / TYPED_SIZE) + TYPED_SPACING)));
  // Where the face's measures fall short of its ink, smaller again until nothing touches a side.
  for (let attempt = 0; attempt < 8; attempt += 1) {
    // Setting the width cleared the canvas and its drawing settings; clearing covers a second attempt.
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.fillStyle = TYPED_INK;
    context.font = typedFont(size);
    context.textBaseline = 'middle';
    context.fillText(text, TYPED_LEFT, TYPED_HEIGHT / 2);
    if (!touchesSide(context, canvas.width, canvas.height)) break;
    size *= 0.9;
  }
  return trimSignatureCanvas(canvas) ?? '';
}
