import { afterEach, expect, test, vi } from 'vitest';
import { encodeJpeg } from './pictureEncoding';

afterEach(() => vi.restoreAllMocks());

const FAILURE = 'Zeichenfläche zum Verkleinern ist nicht verfügbar.';

function halves(width: number, height: number): ImageBitmap {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#ff0000';
  context.fillRect(0, 0, width / 2, height);
  context.fillStyle = '#0000ff';
  context.fillRect(width / 2, 0, width / 2, height);
  return canvas.transferToImageBitmap();
}

test('a picture is scaled to the size asked for and encoded beside the page, not on its canvas', async () => {
  const onPage = vi.spyOn(HTMLCanvasElement.prototype, 'toBlob');
  const bitmap = halves(400, 200);
  const jpeg = await encodeJpeg(bitmap, { width: 100, height: 50, quality: 0.9 }, FAILURE);
  expect(bitmap.width).toBe(0);
  expect(onPage).not.toHaveBeenCalled();
  const decoded = await createImageBitmap(new Blob([jpeg as BlobPart], { type: 'image/jpeg' }));
  expect([decoded.width, decoded.height]).toEqual([100, 50]);
  const canvas = new OffscreenCanvas(100, 50);
  const context = canvas.getContext('2d')!;
  context.drawImage(decoded, 0, 0);
  const [left, right] = [context.getImageData(10, 25, 1, 1).data, context.getImageData(90, 25, 1, 1).data];
  expect(left[0]).toBeGreaterThan(200);
  expect(right[2]).toBeGreaterThan(200);
});

test('several pictures are encoded side by side, each answer going to its own caller', async () => {
  const sizes = [10, 20, 30, 40, 50, 60, 70, 80];
  const jpegs = await Promise.all(sizes.map((size) => encodeJpeg(halves(size * 2, size), { width: size * 2, height: size, quality: 0.8 }, FAILURE)));
  const decoded = await Promise.all(jpegs.map((jpeg) => createImageBitmap(new Blob([jpeg as BlobPart], { type: 'image/jpeg' }))));
  expect(decoded.map((bitmap) => bitmap.height)).toEqual(sizes);
});

/** The colour of one pixel of an encoded picture. */
async function pixelOf(jpeg: Uint8Array, x: number, y: number): Promise<number[]> {
  const decoded = await createImageBitmap(new Blob([jpeg as BlobPart], { type: 'image/jpeg' }));
  const context = new OffscreenCanvas(decoded.width, decoded.height).getContext('2d')!;
  context.drawImage(decoded, 0, 0);
  return [...context.getImageData(x, y, 1, 1).data.slice(0, 3)];
}

function clear(width: number, height: number): ImageBitmap {
  const canvas = new OffscreenCanvas(width, height);
  canvas.getContext('2d');
  return canvas.transferToImageBitmap();
}

test('a size the browser cannot back fails with the sentence instead of giving a blank page, and the next picture is encoded as before', async () => {
  // Two at once: every encoder meets the size.
  await expect(Promise.all([1, 2].map(() => encodeJpeg(halves(8, 8), { width: 70000, height: 70000, quality: 0.8 }, FAILURE)))).rejects.toThrow(FAILURE);
  const after = await Promise.all([1, 2].map(() => encodeJpeg(halves(40, 20), { width: 40, height: 20, quality: 0.9 }, FAILURE)));
  for (const jpeg of after) {
    const [red, , blue] = await pixelOf(jpeg, 5, 10);
    expect(red).toBeGreaterThan(200);
    expect(blue).toBeLessThan(50);
  }
});

// The encoders keep their canvas from one picture to the next: a picture that is not opaque must
// come out as on a new canvas (on black), showing nothing of the picture before it.
test.each([
  ['of the same size', 64, 32],
  ['of another size', 48, 24],
])('a picture shows nothing of the one encoded before it: %s', async (_, width, height) => {
  await Promise.all([1, 2].map(() => encodeJpeg(halves(64, 32), { width: 64, height: 32, quality: 0.9 }, FAILURE)));
  const jpegs = await Promise.all([1, 2].map(() => encodeJpeg(clear(width, height), { width, height, quality: 0.9 }, FAILURE)));
  for (const jpeg of jpegs) {
    for (const x of [4, width - 4]) expect(Math.max(...(await pixelOf(jpeg, x, height / 2)))).toBeLessThan(20);
  }
});
