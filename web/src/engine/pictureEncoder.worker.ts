// Encodes pictures off the page's thread: each job brings a bitmap, which is drawn at the size
// asked for (scaling it down where it is larger) and encoded. The answer carries the bytes, or
// no bytes where the browser could not encode (a canvas it cannot back).
import type { EncodeJob, EncodeAnswer } from './pictureEncoding';

// The project's types are the page's; a worker's global has the same `onmessage` and a
// `postMessage` that takes the transfer list second.
const scope = globalThis as unknown as {
  onmessage: ((event: MessageEvent<EncodeJob>) => void) | null;
  postMessage(message: EncodeAnswer, transfer?: Transferable[]): void;
};

// One canvas for every job: a new one per picture left its pixels (about 5 MiB at the largest
// size) to the garbage collector, which let a level's worth pile up (about 80 MiB for 20 pages).
let canvas: OffscreenCanvas | null = null;
let context: OffscreenCanvasRenderingContext2D | null = null;

scope.onmessage = async (event) => {
  const { id, bitmap, width, height, quality } = event.data;
  let answer: EncodeAnswer;
  try {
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
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    const bytes = await blob.arrayBuffer();
    answer = { id, bytes };
    scope.postMessage(answer, [bytes]);
  } catch {
    bitmap.close();
    // A canvas that could not be backed or drawn is not used again.
    canvas = null;
    context = null;
    answer = { id, bytes: null };
    scope.postMessage(answer);
  }
};
