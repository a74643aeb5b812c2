import { describe, expect, test } from 'vitest';
import {
  buildIntegralImage,
  detectSignatureRegion,
  extractInk,
  greyValues,
  padInkBox,
  prepareInkSource,
  separateInk,
  windowMean,
} from './inkExtraction';
import { dragSelection, photoSourceRect, workingSize } from './photoInk';

/** An opaque grey image; `paint` darkens or changes single pixels. */
function greyImage(width: number, height: number, level: number) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let p = 0; p < rgba.length; p += 4) rgba.set([level, level, level, 255], p);
  const paint = (x0: number, y0: number, w: number, h: number, rgbaValue: readonly number[]) => {
    for (let y = y0; y < y0 + h; y += 1) for (let x = x0; x < x0 + w; x += 1) rgba.set(rgbaValue, (y * width + x) * 4);
  };
  return { rgba, paint };
}

function alphaAt(rgba: Uint8ClampedArray, width: number, x: number, y: number): number {
  return rgba[(y * width + x) * 4 + 3];
}

describe('window means on the integral image', () => {
  test('equal a direct sum over the window, cut at the edges, for every radius', () => {
    const width = 13;
    const height = 9;
    let seed = 7;
    const grey = Float32Array.from({ length: width * height }, () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % 256;
    });
    const integral = buildIntegralImage(grey, width, height);
    for (const radius of [0, 1, 3, 20]) {
      for (const [x, y] of [[0, 0], [12, 8], [6, 4], [1, 7]]) {
        let sum = 0;
        let count = 0;
        for (let yy = Math.max(0, y - radius); yy <= Math.min(height - 1, y + radius); yy += 1) {
          for (let xx = Math.max(0, x - radius); xx <= Math.min(width - 1, x + radius); xx += 1) {
            sum += grey[yy * width + xx];
            count += 1;
          }
        }
        expect(windowMean(integral, width, height, x, y, radius)).toBeCloseTo(sum / count, 6);
      }
    }
  });

  test('grey values weigh green most and blue least', () => {
    const grey = greyValues([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255], 3, 1);
    expect(Array.from(grey).map((value) => Math.round(value * 1000) / 1000)).toEqual([76.245, 149.685, 29.07]);
  });

  test('the margin is cut at the image edges', () => {
    expect(padInkBox(2, 3, 5, 6, 10, 100, 100)).toEqual({ x: 0, y: 0, width: 24, height: 24 });
    expect(padInkBox(90, 40, 98, 41, 10, 100, 50)).toEqual({ x: 80, y: 30, width: 20, height: 20 });
  });
});

describe('extracting ink from paper', () => {
  test('a dark stroke on uneven paper becomes blue ink cropped with a margin of 10; the paper goes', () => {
    const width = 120;
    const height = 80;
    const { rgba, paint } = greyImage(width, height, 230);
    // Light falling off to the right: darker paper, but never darker than its surroundings.
    for (let x = 0; x < width; x += 1) {
      const level = Math.round(240 - (70 * x) / width);
      paint(x, 0, 1, height, [level, level, level, 255]);
    }
    paint(20, 40, 70, 3, [40, 40, 60, 255]);
    const { outputRgba, cropBox, inkPixels } = extractInk(rgba, width, height, 66, 'blue');
    expect(cropBox).toEqual({ x: 10, y: 30, width: 90, height: 23 });
    expect(inkPixels).toBe(210);
    expect(Array.from(outputRgba.slice((41 * width + 30) * 4, (41 * width + 30) * 4 + 4))).toEqual([20, 73, 168, 255]);
    expect(alphaAt(outputRgba, width, 100, 10)).toBe(0);
    expect(alphaAt(outputRgba, width, 5, 70)).toBe(0);
  });

  test.each([
    ['black', [19, 32, 59]],
    ['original', [Math.round(200 * 0.72), Math.round(40 * 0.72), Math.round(40 * 0.78)]],
  ] as const)('ink colour %s', (color, expected) => {
    const { rgba, paint } = greyImage(60, 60, 240);
    paint(20, 20, 10, 3, [200, 40, 40, 255]);
    const { outputRgba } = extractInk(rgba, 60, 60, 66, color);
    expect(Array.from(outputRgba.slice((21 * 60 + 25) * 4, (21 * 60 + 25) * 4 + 3))).toEqual(expected);
  });

  test('an image of the same size as the one before owes nothing to it', () => {
    const inked = greyImage(80, 60, 230);
    inked.paint(10, 20, 50, 3, [20, 20, 20, 255]);
    expect(extractInk(inked.rgba, 80, 60, 66, 'blue').inkPixels).toBeGreaterThan(0);
    const blank = greyImage(80, 60, 230);
    const result = extractInk(blank.rgba, 80, 60, 66, 'blue');
    expect(result.inkPixels).toBe(0);
    expect(result.outputRgba.every((value) => value === 0)).toBe(true);
    // A faint block after a strong one: its strengths are its own.
    blank.paint(30, 30, 3, 3, [215, 215, 215, 255]);
    const faint = extractInk(blank.rgba, 80, 60, 66, 'blue');
    expect(faint.cropBox).toBeNull();
    expect(faint.outputRgba[(20 * 80 + 20) * 4 + 3]).toBe(0);
  });

  test('a prepared image and a reused output with old content give what a fresh run gives, at any sensitivity and colour', () => {
    const { rgba, paint } = greyImage(90, 70, 225);
    paint(15, 30, 60, 3, [60, 40, 40, 255]);
    paint(40, 10, 3, 50, [213, 213, 213, 255]);
    const source = prepareInkSource(rgba, 90, 70);
    const output = new Uint8ClampedArray(90 * 70 * 4).fill(77);
    const runs = [];
    for (const [sensitivity, color] of [[92, 'blue'], [10, 'original'], [66, 'black']] as const) {
      const reused = separateInk(source, sensitivity, color, output);
      expect(reused.outputRgba).toBe(output);
      const fresh = extractInk(rgba.slice(), 90, 70, sensitivity, color);
      expect({ ...reused, outputRgba: Array.from(reused.outputRgba) }).toEqual({ ...fresh, outputRgba: Array.from(fresh.outputRgba) });
      runs.push(fresh.inkPixels);
    }
    // The faint upright bar counts at 92 only: the runs differ.
    expect(runs[0]).toBeGreaterThan(runs[1]);
    expect(() => separateInk(source, 66, 'blue', new Uint8ClampedArray(4))).toThrow(RangeError);
  });

  test('a lone dark pixel is a speck and is removed', () => {
    const { rgba, paint } = greyImage(50, 50, 240);
    paint(25, 25, 1, 1, [0, 0, 0, 255]);
    const result = extractInk(rgba, 50, 50, 92, 'blue');
    expect(result.cropBox).toBeNull();
    expect(result.inkPixels).toBe(0);
    expect(result.outputRgba.every((value) => value === 0)).toBe(true);
  });

  test('faint ink (strength 20..54) is written but finds no crop box', () => {
    // A 3 × 3 block 15 levels darker: 14.7 below its window mean, strength 27 at sensitivity 66.
    const { rgba, paint } = greyImage(100, 100, 200);
    paint(50, 50, 3, 3, [185, 185, 185, 255]);
    const result = extractInk(rgba, 100, 100, 66, 'blue');
    expect(result.cropBox).toBeNull();
    expect(result.inkPixels).toBe(0);
    expect(alphaAt(result.outputRgba, 100, 51, 51)).toBe(27);
  });

  test('sensitivity: a block 10 levels darker counts as ink at 92 but not at 10', () => {
    const { rgba, paint } = greyImage(100, 100, 200);
    paint(40, 40, 12, 4, [190, 190, 190, 255]);
    const high = extractInk(rgba, 100, 100, 92, 'blue');
    const low = extractInk(rgba, 100, 100, 10, 'blue');
    expect(high.inkPixels).toBe(48);
    expect(high.cropBox).toEqual({ x: 30, y: 30, width: 32, height: 24 });
    expect(low.inkPixels).toBe(0);
    expect(low.outputRgba.every((value) => value === 0)).toBe(true);
  });

  test('an image with transparency keeps every pixel above alpha 16 with its own alpha, cropped with a margin of 8', () => {
    const width = 40;
    const height = 30;
    const rgba = new Uint8ClampedArray(width * height * 4);
    rgba.set([250, 250, 250, 200], (10 * width + 12) * 4);
    rgba.set([0, 0, 0, 17], (15 * width + 30) * 4);
    rgba.set([0, 0, 0, 16], (29 * width + 39) * 4);
    const { outputRgba, cropBox, inkPixels } = extractInk(rgba, width, height, 66, 'black');
    expect(inkPixels).toBe(2);
    expect(cropBox).toEqual({ x: 4, y: 2, width: 35, height: 22 });
    expect(Array.from(outputRgba.slice((10 * width + 12) * 4, (10 * width + 12) * 4 + 4))).toEqual([19, 32, 59, 200]);
    expect(alphaAt(outputRgba, width, 30, 15)).toBe(17);
    expect(alphaAt(outputRgba, width, 39, 29)).toBe(0);
  });
});

describe('finding the signature in a photo', () => {
  test('an image with transparency is taken whole', () => {
    expect(detectSignatureRegion(new Uint8ClampedArray(20 * 20 * 4), 20, 20)).toEqual({ x: 0, y: 0, width: 1, height: 1 });
  });

  test('paper on a dark desk: the frame surrounds the strokes and stays on the paper', () => {
    const width = 200;
    const height = 150;
    const { rgba, paint } = greyImage(width, height, 30);
    paint(30, 20, 150, 110, [235, 235, 235, 255]);
    paint(70, 70, 60, 3, [30, 30, 80, 255]);
    paint(90, 60, 3, 25, [30, 30, 80, 255]);
    const box = detectSignatureRegion(rgba, width, height);
    const [left, top, right, bottom] = [box.x * width, box.y * height, (box.x + box.width) * width, (box.y + box.height) * height];
    expect(left).toBeGreaterThanOrEqual(30);
    expect(top).toBeGreaterThanOrEqual(20);
    expect(right).toBeLessThanOrEqual(180);
    expect(bottom).toBeLessThanOrEqual(130);
    expect(left).toBeLessThan(70);
    expect(top).toBeLessThan(60);
    expect(right).toBeGreaterThan(130);
    expect(bottom).toBeGreaterThan(85);
  });

  test('with fewer than 12 ink points the frame covers the paper found by the row and column means', () => {
    const { rgba, paint } = greyImage(100, 100, 20);
    paint(10, 20, 80, 60, [240, 240, 240, 255]);
    expect(detectSignatureRegion(rgba, 100, 100)).toEqual({ x: 0.1, y: 0.2, width: 0.8, height: 0.6 });
  });
});

describe('the part of the photo that is worked on', () => {
  test.each([
    ['the first frame on a 4000 × 3000 photo', { x: 0.1, y: 0.2, width: 0.8, height: 0.6 }, 4000, 3000, { x: 400, y: 600, width: 3200, height: 1800 }],
    ['a frame starting beyond 0.98', { x: 0.99, y: 0, width: 0.01, height: 1 }, 4000, 3000, { x: 3920, y: 0, width: 80, height: 3000 }],
    ['a frame reaching past the right and bottom edges is clipped', { x: 0.5, y: 0.9, width: 0.5, height: 0.1 }, 101, 50, { x: 51, y: 45, width: 50, height: 5 }],
    ['a small photo near its right edge', { x: 0.99, y: 0.5, width: 0.01, height: 0.5 }, 100, 100, { x: 98, y: 50, width: 2, height: 50 }],
  ])('%s', (_name, box, width, height, expected) => {
    expect(photoSourceRect(box, width, height)).toEqual(expected);
  });

  test.each([
    [{ x: 0, y: 0, width: 3200, height: 1800 }, { width: 960, height: 540 }],
    [{ x: 0, y: 0, width: 500, height: 300 }, { width: 500, height: 300 }],
    [{ x: 0, y: 0, width: 5, height: 2 }, { width: 10, height: 10 }],
  ])('working size of %o', (source, expected) => {
    expect(workingSize(source)).toEqual(expected);
  });
});

describe('dragging the frame', () => {
  const frame = { x: 0.1, y: 0.2, width: 0.8, height: 0.6 };
  test.each([
    ['resizing far down and right ends at the photo edges', 'resize', 5, 5, { x: 0.1, y: 0.2, width: 0.9, height: 0.8 }],
    ['resizing far up and left stops at 0.08 × 0.08', 'resize', -5, -5, { x: 0.1, y: 0.2, width: 0.08, height: 0.08 }],
    ['moving far right and down stays on the photo', 'move', 5, 5, { x: 0.2, y: 0.4, width: 0.8, height: 0.6 }],
    ['moving far left and up stays on the photo', 'move', -5, -5, { x: 0, y: 0, width: 0.8, height: 0.6 }],
    ['a small move', 'move', 0.05, -0.1, { x: 0.15, y: 0.1, width: 0.8, height: 0.6 }],
  ] as const)('%s', (_name, mode, dx, dy, expected) => {
    const result = dragSelection(frame, mode, dx, dy);
    for (const key of ['x', 'y', 'width', 'height'] as const) expect(result[key]).toBeCloseTo(expected[key], 10);
  });
});
