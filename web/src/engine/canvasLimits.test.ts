import { expect, test } from 'vitest';
import { MAX_CANVAS_PIXELS, MAX_CANVAS_SIDE, canvasPixelSize, fitCanvasScale } from './canvasLimits';

test.each([
  ['an A4 page at 2.4', 595, 842, 2.4],
  ['a small text box at 3', 120, 40, 3],
])('%s keeps its scale', (_, width, height, scale) => {
  expect(fitCanvasScale(width, height, scale)).toBe(scale);
});

test.each([
  ['a 200-inch banner at 2.4 is capped by its long side', 14400, 600, 2.4],
  ['an A0 page at 2.4 is capped by the pixel budget', 2384, 3370, 2.4],
  ['a huge square page at 3', 14400, 14400, 3],
  ['a page 5000 CSS pixels wide at device scale 1', 5000, 7076, 1],
  ['a sliver', 1e7, 0.01, 1],
])('%s', (_, width, height, scale) => {
  const fitted = fitCanvasScale(width, height, scale);
  const size = canvasPixelSize(width, height, fitted);
  expect(fitted).toBeLessThan(scale);
  expect(Math.max(size.width, size.height)).toBeLessThanOrEqual(MAX_CANVAS_SIDE);
  expect(size.width * size.height).toBeLessThanOrEqual(MAX_CANVAS_PIXELS);
  // As large as the limits allow, not needlessly small.
  expect(size.width * size.height > MAX_CANVAS_PIXELS * 0.99 || Math.max(size.width, size.height) > MAX_CANVAS_SIDE * 0.99).toBe(true);
});
