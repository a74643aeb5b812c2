import { PNG } from 'pngjs';

// Pictures made in Node tests, as the signature tools store them: RGBA PNG data URLs.

export type Rgba = readonly [number, number, number, number];

/** An RGBA PNG as a data URL, each pixel the colour `paint` gives it, transparent where it gives none. */
export function pngDataUrl(width: number, height: number, paint: (x: number, y: number) => Rgba | null): string {
  const png = new PNG({ width, height });
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) png.data.set(paint(x, y) ?? [0, 0, 0, 0], (y * width + x) * 4);
  }
  return `data:image/png;base64,${PNG.sync.write(png).toString('base64')}`;
}
