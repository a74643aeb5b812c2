import { expect, test } from 'vitest';
import { clamp } from './clamp';

test.each([
  [0.5, 0, 1, 0.5],
  [-2, 0, 1, 0],
  [7, 0, 1, 1],
  [0.5, 0.8, 0.2, 0.8],
])('clamp(%d, %d, %d) = %d', (value, lo, hi, expected) => {
  expect(clamp(value, lo, hi)).toBe(expected);
});
