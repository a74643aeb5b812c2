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

test('a size the browser cannot back fails with the sentence instead of giving a blank page', async () => {
  await expect(encodeJpeg(halves(8, 8), { width: 70000, height: 70000, quality: 0.8 }, FAILURE)).rejects.toThrow(FAILURE);
});
