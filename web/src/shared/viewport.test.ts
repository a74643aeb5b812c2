import { expect, test } from 'vitest';
import { shiftIntoView } from './viewport';

test.each([
  ['inside stays', 100, 300, 390, 0],
  ['past the start moves forward', -26, 219, 390, 34],
  ['past the end moves back', 200, 420, 390, -38],
  ['exactly at the margins stays', 8, 382, 390, 0],
  ['larger than the room keeps its start in view', -50, 500, 390, 58],
])('%s', (_, start, end, size, shift) => {
  expect(shiftIntoView(start, end, size)).toBe(shift);
});
