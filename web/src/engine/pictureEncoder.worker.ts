// Encodes pictures off the page's thread: each job brings a bitmap, which is drawn at the size
// asked for (scaling it down where it is larger) and encoded as JPEG, or encoded as it is as PNG.
// The answer carries the bytes (of a PNG, the browser's blob), or none where the browser could
// not encode (a canvas it cannot back). A scan job brings a plain scan's JPEG instead and gets
// its picture back.
import type { NativeImageDecoder } from './jpegDecoding';
import type { EncodeJob, EncodeAnswer } from './pictureEncoding';
import { scanBitmap } from './scanDrawing';

// The project's types are the page's; a worker's global has the same `onmessage` and a
// `postMessage` that takes the transfer list second.
const scope = globalThis as unknown as {
  onmessage: ((event: MessageEvent<EncodeJob>) => void) | null;
  postMessage(message: EncodeAnswer, transfer?: Transferable[]): void;
};

// One canvas for every JPEG: a new one per picture left its pixels (about 5 MiB at the largest
// size) to the garbage collector, which let a level's worth pile up (about 80 MiB for 20 pages).
let canvas: OffscreenCanvas | null = null;
let context: OffscreenCanvasRenderingContext2D | null = null;

function drawnAt(bitmap: ImageBitmap, width: number, height: number): OffscreenCanvas {
  if (!canvas || !context) {
    canvas = new OffscreenCanvas(width, height);
    context = canvas.getContext('2d', { alpha: false });
    if (!context) throw new Error('no context');
  } else if (canvas.width !== width || canvas.height !== height) {
    // Sizing clears it and resets the drawing state.
    canvas.width = width;
    canvas.height = height;
  } else {
    // As a new canvas: opaque black under a picture that is not opaque itself.
    context.clearRect(0, 0, width, height);
  }
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  return canvas;
}

/**
 * The bitmap's PNG, from a canvas that takes the bitmap over without drawing it: it keeps the RGB
 * rows of an opaque picture, where a drawn one always gets an alpha channel.
 */
async function pngOf(bitmap: ImageBitmap): Promise<Blob> {
  const target = new OffscreenCanvas(bitmap.width, bitmap.height);
  const renderer = target.getContext('bitmaprenderer');
  if (!renderer) throw new Error('no context');
  renderer.transferFromImageBitmap(bitmap);
  try {
    return await target.convertToBlob({ type: 'image/png' });
  } finally {
    letGo(renderer);
  }
}

let placeholder: OffscreenCanvas | null = null;

/**
 * The renderer lets go of its bitmap, which shares its pixels with the page's canvas: held until
 * collected, it made that canvas copy all of them (50–130 ms) when it drew the next page. Sizing
 * the canvas to nothing does not let go of it, and taking it out leaves an empty bitmap of the
 * full size (100–300 ms); a bitmap of one pixel in its place costs nothing.
 */
function letGo(renderer: ImageBitmapRenderingContext): void {
  try {
    if (!placeholder) {
      placeholder = new OffscreenCanvas(1, 1);
      placeholder.getContext('2d');
    }
    renderer.transferFromImageBitmap(placeholder.transferToImageBitmap());
  } catch {
    // Only slower: the bitmap then goes with the renderer, at the next collection.
  }
}

/** A scan's picture from its JPEG; the buffers the job brought go back with the answer. */
async function scanPicture(job: Extract<EncodeJob, { type: 'scan' }>): Promise<void> {
  const decoder = (globalThis as { ImageDecoder?: NativeImageDecoder }).ImageDecoder;
  const answer: EncodeAnswer = { id: job.id, bytes: null, buffers: { jpeg: job.jpeg.buffer as ArrayBuffer, pixels: job.pixels } };
  if (!decoder) answer.noDecoder = true;
  else {
    try {
      const drawn = await scanBitmap(decoder, job.jpeg, job.reduced, job, job.pixels);
      answer.picture = drawn.bitmap;
      answer.buffers!.pixels = drawn.room;
    } catch {
      // A JPEG this decoder cannot read is the library's to draw (or to report).
    }
  }
  const { jpeg, pixels } = answer.buffers!;
  scope.postMessage(answer, [answer.picture, jpeg, pixels].filter((item) => item !== undefined));
}

scope.onmessage = async (event) => {
  const job = event.data;
  if (job.type === 'scan') return scanPicture(job);
  const { id, bitmap } = job;
  let answer: EncodeAnswer;
  try {
    if (job.type === 'image/png') {
      // The PNG goes back unread: its bytes come through the browser's process, and read here
      // they kept this worker from its next picture until they were back.
      answer = { id, bytes: null, png: await pngOf(bitmap) };
    } else {
      const blob = await drawnAt(bitmap, job.width, job.height).convertToBlob({ type: 'image/jpeg', quality: job.quality });
      answer = { id, bytes: await blob.arrayBuffer() };
    }
    scope.postMessage(answer, answer.bytes ? [answer.bytes] : []);
  } catch {
    bitmap.close();
    // A canvas that could not be backed or drawn is not used again.
    if (job.type === 'image/jpeg') {
      canvas = null;
      context = null;
    }
    answer = { id, bytes: null };
    scope.postMessage(answer);
  }
};
