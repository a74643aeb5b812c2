import { describe, expect, test } from 'vitest';
import { itemTops, listWindow, nearestItem, type ListWindow } from './listWindow';

/**
 * Lays the window out as a flex column with `gap` between children: stand-ins and placed items.
 * Answers each placed item's top and the column's height.
 */
function layOut(placed: ListWindow, heights: readonly number[], gap: number) {
  const children: Array<{ height: number; index?: number }> = [];
  for (const run of placed.runs) {
    if (run.space > 0) children.push({ height: run.space });
    for (let index = run.from; index < run.to; index += 1) children.push({ height: heights[index], index });
  }
  if (placed.spaceAfter > 0) children.push({ height: placed.spaceAfter });
  const tops = new Map<number, number>();
  let top = 0;
  for (const child of children) {
    if (child.index !== undefined) tops.set(child.index, top);
    top += child.height + gap;
  }
  return { tops, height: Math.max(0, top - gap) };
}

const placedIndices = (placed: ListWindow) => placed.runs.flatMap((run) => Array.from({ length: run.to - run.from }, (_, offset) => run.from + offset));

describe('listWindow', () => {
  // Ten items of 100 px, 10 px apart: item i spans [110 i, 110 i + 100].
  const even = Array.from({ length: 10 }, () => 100);
  const mixed = [100, 300, 50, 50, 400, 120, 80, 100, 60, 500];

  test.each([
    ['a view over the whole list places everything', even, -100, 2000, [], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['a view in the middle places what it touches', even, 300, 560, [], [2, 3, 4, 5]],
    ['an item ending exactly at the view top is placed', even, 100, 150, [], [0, 1]],
    ['a view above the list places nothing', even, -500, -200, [], []],
    ['a pinned item far away is placed apart', even, 0, 150, [8], [0, 1, 8]],
    ['a pinned item beside the view joins its run', even, 0, 150, [2], [0, 1, 2]],
    ['pinned positions outside the list are ignored', even, 0, 150, [-1, 10, 99], [0, 1]],
    ['items of differing heights', mixed, 420, 700, [], [2, 3, 4]],
    ['the last item alone', mixed, 1800, 2500, [], [9]],
  ])('%s', (_, heights, viewTop, viewBottom, pinned, expected) => {
    const gap = 10;
    const placed = listWindow(heights, gap, viewTop, viewBottom, pinned);
    expect(placedIndices(placed)).toEqual(expected);
    // Stand-ins keep the list's height and every placed item's place as if all were there.
    const { tops, total } = itemTops(heights, gap);
    const laidOut = layOut(placed, heights, gap);
    expect(laidOut.height).toBe(total);
    for (const index of expected) expect(laidOut.tops.get(index)).toBe(tops[index]);
  });

  test('the stand-ins of two runs', () => {
    expect(listWindow(even, 10, 330, 400, [0, 9])).toEqual({
      runs: [
        { space: 0, from: 0, to: 1 },
        // Items 1 and 2 with the gap between them.
        { space: 210, from: 3, to: 4 },
        // Items 4 to 8.
        { space: 540, from: 9, to: 10 },
      ],
      spaceAfter: 0,
      count: 10,
    });
  });

  test('an empty list', () => {
    expect(listWindow([], 10, 0, 1000, [0])).toEqual({ runs: [], spaceAfter: 0, count: 0 });
    expect(itemTops([], 10)).toEqual({ tops: [], total: 0 });
  });
});

// The current page is the one whose sheet's middle lies nearest to the probe line.
describe('nearestItem', () => {
  test.each([
    ['the item whose middle is nearest the probe wins', 300, [100, 100, 100], 2],
    ['on a tie the earlier item wins', 114, [100, 100, 100], 0],
    ['above every item the first', -500, [100, 100, 100], 0],
    ['below every item the last', 5000, [100, 100, 100], 2],
    ['just inside a tall item, the short one before it is nearer', 130, [100, 1600, 100], 0],
  ])('%s', (_, probe, heights, expected) => {
    // Items 28 px apart.
    const { tops } = itemTops(heights, 28);
    expect(nearestItem(tops, heights, probe)).toBe(expected);
  });

  test('an empty list has no item', () => {
    expect(nearestItem([], [], 0)).toBeNull();
  });
});
