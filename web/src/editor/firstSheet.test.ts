import { describe, expect, test } from 'vitest';
import { firstSheetWidth } from './firstSheet';
import { targetWidthFor, type Zoom } from './zoom';

describe('the first sheet’s width before the editor is laid out', () => {
  test.each<[string, Zoom, number, number, number | null]>([
    ['a zoom step has its own width in any window', 1.25, 390, 16, targetWidthFor(1.25, 0, false)],
    ['"fit" in a wide window is the cap', 'fit', 1400, 16, 740],
    ['"fit" with the largest text: the rails take more of the window', 'fit', 1400, 21, null],
    ['"fit" at the narrow layouts’ limit', 'fit', 1040, 16, null],
    ['"fit" in a phone window', 'fit', 390, 16, null],
  ])('%s', (_case, zoom, windowWidth, remPx, width) => {
    expect(firstSheetWidth(zoom, windowWidth, remPx)).toBe(width);
  });
});
