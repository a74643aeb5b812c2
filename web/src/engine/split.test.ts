import { expect, test } from 'vitest';
import type { Page } from './model';
import { splitIntoParts, splitPartFileName } from './split';

const pageList = (count: number): Page[] =>
  Array.from({ length: count }, (_, index) => ({
    uid: `u${index}`,
    sourceId: 'src-1',
    sourceName: 'Vertrag.pdf',
    sourcePageIndex: index,
    rotation: 0,
    annotations: [],
  }));

const ranges = (pageCount: number, cuts: number[]) =>
  splitIntoParts(pageList(pageCount), cuts).map((part) => [part.partNumber, part.startPage, part.endPage]);

test.each([
  ['an empty list gives no part', 0, [1, 2], []],
  ['one page gives one part whatever the cuts', 1, [0, 1, 5], [[1, 1, 1]]],
  ['positions 0, n and above and duplicates are ignored', 5, [3, 3, 7, 0], [[1, 1, 3], [2, 4, 5]]],
  ['negative positions are ignored', 4, [-1, 2], [[1, 1, 2], [2, 3, 4]]],
  ['the order of the positions does not matter', 6, [4, 2], [[1, 1, 2], [2, 3, 4], [3, 5, 6]]],
  ['no cut keeps the whole list', 3, [], [[1, 1, 3]]],
])('%s', (_, pageCount, cuts, expected) => {
  expect(ranges(pageCount, cuts)).toEqual(expected);
});

test('the parts cover every page exactly once, in order', () => {
  const pages = pageList(7);
  const parts = splitIntoParts(pages, [6, 1, 3]);
  expect(parts.flatMap((part) => part.pages)).toEqual(pages);
  expect(parts.map((part) => part.pages.length)).toEqual([1, 2, 3, 1]);
});

test.each([
  ['Vertrag', { partNumber: 1, startPage: 1, endPage: 3 }, 'Vertrag-Teil-1-Seiten-1-3.pdf'],
  ['Vertrag', { partNumber: 2, startPage: 4, endPage: 4 }, 'Vertrag-Teil-2-Seite-4.pdf'],
  ['Bericht', { partNumber: 2, startPage: 4, endPage: 7 }, 'Bericht-Teil-2-Seiten-4-7.pdf'],
])('a part of %s is named %s', (base, part, name) => {
  expect(splitPartFileName(base, part)).toBe(name);
});
