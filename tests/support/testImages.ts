// Images made in browser tests.

/** A JPEG of grain in every colour, as hard to compress as a scanned photo. */
export async function grainJpeg(width: number, height: number): Promise<Uint8Array> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  const image = context.createImageData(width, height);
  let state = 12345;
  for (let index = 0; index < image.data.length; index += 1) {
    state = (state * 1664525 + 1013904223) >>> 0;
    image.data[index] = index % 4 === 3 ? 255 : state >>> 24;
  }
  context.putImageData(image, 0, 0);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
  return new Uint8Array(await blob!.arrayBuffer());
}

/** A PNG whose left half is red and right half blue, to tell which way it stands. */
export function twoColourPng(): string {
  const canvas = document.createElement('canvas');
  canvas.width = 40;
  canvas.height = 20;
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#ff0000';
  context.fillRect(0, 0, 20, 20);
  context.fillStyle = '#0000ff';
  context.fillRect(20, 0, 20, 20);
  return canvas.toDataURL('image/png');
}

/** A bitmap's or a canvas's RGBA pixels. */
export function pixelsOf(image: ImageBitmap | HTMLCanvasElement): Uint8ClampedArray {
  if (image instanceof HTMLCanvasElement) return image.getContext('2d')!.getImageData(0, 0, image.width, image.height).data;
  const canvas = new OffscreenCanvas(image.width, image.height);
  const context = canvas.getContext('2d')!;
  context.drawImage(image, 0, 0);
  return context.getImageData(0, 0, image.width, image.height).data;
}

/**
 * Bytes that differ between two pictures' pixels (all of them when the sizes differ); a loop, not
 * a deep equality, which takes most of a minute over megabytes on a loaded machine.
 */
export function differingBytes(a: Uint8ClampedArray, b: Uint8ClampedArray): number {
  if (a.length !== b.length) return Math.max(a.length, b.length);
  let count = 0;
  for (let at = 0; at < a.length; at += 1) if (a[at] !== b[at]) count += 1;
  return count;
}
