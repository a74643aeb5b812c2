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

scope.onmessage = async (event) => {
  const { id, bitmap, width, height, quality } = event.data;
  let answer: EncodeAnswer;
  try {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', { alpha: false });
    if (!context) throw new Error('no context');
    context.imageSmoothingQuality = 'high';
    context.drawImage(bitmap, 0, 0, width, height);
    bitmap.close();
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
    const bytes = await blob.arrayBuffer();
    answer = { id, bytes };
    scope.postMessage(answer, [bytes]);
  } catch {
    bitmap.close();
    answer = { id, bytes: null };
    scope.postMessage(answer);
  }
};
