import { describe, expect, test } from 'vitest';
import { boxesInLens, lensBackingScale, lensPlacement, lensSourceRect, rulerPercentAt } from './readingAids';

describe('placing the lens in the stage', () => {
  const stage = { left: 250, top: 60, width: 840, height: 790 };
  test.each([
    ['centred above the mouse in the middle', 650, 460, { left: 260, top: 262 }],
    ['below the mouse near the top edge', 650, 150, { left: 260, top: 118 }],
    ['below only once there are not 12 px left above', 650, 60 + 150, { left: 260, top: 12 }],
    ['12 px inside the left edge', 260, 460, { left: 12, top: 262 }],
    ['12 px inside the right edge', 1085, 460, { left: 840 - 280 - 12, top: 262 }],
  ])('%s', (_case, clientX, clientY, expected) => {
    expect(lensPlacement(stage, clientX, clientY)).toEqual(expected);
  });

  test('a stage narrower than the lens keeps it 12 px from the left', () => {
    expect(lensPlacement({ left: 0, top: 0, width: 200, height: 600 }, 100, 300).left).toBe(12);
  });

  test('a stage too low for the lens above and below keeps it at the bottom margin', () => {
    expect(lensPlacement({ left: 0, top: 0, width: 600, height: 140 }, 300, 100).top).toBe(140 - 112 - 12);
  });
});

describe('what the lens shows', () => {
  test.each([
    [2, 140, 56],
    [1.5, 186.667, 74.667],
  ])('at %s× a region of %s × %s CSS px around the mouse', (zoom, width, height) => {
    // A canvas of 800 × 1130 CSS px with twice as many backing pixels.
    const rect = lensSourceRect({ left: 100, top: 50, width: 800, height: 1130 }, { width: 1600, height: 2260 }, 500, 600, zoom);
    expect(rect.width / 2).toBeCloseTo(width, 2);
    expect(rect.height / 2).toBeCloseTo(height, 2);
    // Centred on the mouse, in backing pixels.
    expect(rect.left + rect.width / 2).toBeCloseTo(800, 6);
    expect(rect.top + rect.height / 2).toBeCloseTo(1100, 6);
  });

  test('the backing scale is the device pixel ratio, 1 without one, at most 2', () => {
    expect([undefined, 0, 1, 1.25, 2, 3].map((ratio) => lensBackingScale(ratio))).toEqual([1, 1, 1, 1.25, 2, 2]);
  });

  test('a redaction box lands where its page part shows in the lens', () => {
    const source = { left: 100, top: 200, width: 140, height: 56 };
    const [box] = boxesInLens([{ x: 0.15, y: 0.25, width: 0.05, height: 0.01 }], source, { width: 800, height: 880 }, { width: 280, height: 112 });
    // The box starts at (120, 220) of the page canvas: 20 and 20 backing pixels into the source, twice enlarged.
    expect(box).toEqual({ left: 40, top: 40, width: 80, height: 17.6 });
  });
});

test('the ruler follows the mouse within 4 and 92 percent of the sheet', () => {
  expect([0, 40, 300, 500, 990, 1200].map((y) => rulerPercentAt(100 + y, 100, 1000))).toEqual([4, 4, 30, 50, 92, 92]);
});
