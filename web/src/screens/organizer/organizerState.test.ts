import { describe, expect, test } from 'vitest';
import { pageList, sourceOf } from '../../../../tests/support/testPdfs';
import type { Page } from '../../engine/model';
import { splitIntoParts } from '../../engine/split';
import { splitTexts } from './messages';
import {
  chosenParts,
  everyPageIsCut,
  initialCuts,
  initialOrganizerState,
  organizerReducer,
  partColor,
  partOfPositions,
  partTagColor,
  tickedPositions,
  type OrganizerAction,
  type OrganizerState,
} from './organizerState';

const pages = (count: number): Page[] => pageList(sourceOf(new Uint8Array(), count), count);

const run = (state: OrganizerState, ...actions: OrganizerAction[]) => actions.reduce(organizerReducer, state);

describe('the cuts', () => {
  test.each([
    [0, []],
    [1, []],
    [2, [1]],
    [3, [1]],
    [4, [2]],
    [5, [2]],
    [9, [4]],
    [300, [150]],
  ])('a list of %i pages starts with the cuts %j', (count, cuts) => {
    expect(initialCuts(count)).toEqual(cuts);
    expect(initialOrganizerState('split', count).cuts).toEqual(cuts);
  });

  test('a cut is added in order and taken away by the same toggle; every change of the cuts ticks every part again', () => {
    const start = run(initialOrganizerState('split', 9), { type: 'toggle-part', partNumber: 2 });
    const added = run(start, { type: 'toggle-cut', cut: 7 }, { type: 'toggle-cut', cut: 2 });
    expect(added.cuts).toEqual([2, 4, 7]);
    expect(added.excludedParts.size).toBe(0);

    const excluded = run(added, { type: 'toggle-part', partNumber: 1 }, { type: 'toggle-part', partNumber: 3 });
    expect([...excluded.excludedParts]).toEqual([1, 3]);
    for (const action of [
      { type: 'toggle-cut', cut: 7 },
      { type: 'cut-every-page', pageCount: 9 },
      { type: 'reset-cuts' },
    ] satisfies OrganizerAction[]) {
      expect(run(excluded, action).excludedParts.size).toBe(0);
    }
    expect(run(excluded, { type: 'toggle-cut', cut: 7 }).cuts).toEqual([2, 4]);
    expect(run(excluded, { type: 'cut-every-page', pageCount: 5 }).cuts).toEqual([1, 2, 3, 4]);
    expect(run(excluded, { type: 'reset-cuts' }).cuts).toEqual([]);
    // Ticking a part again takes it out of the unticked ones.
    expect([...run(excluded, { type: 'toggle-part', partNumber: 1 }).excludedParts]).toEqual([3]);
  });

  test.each([
    [5, [1, 2, 3, 4], true],
    [5, [1, 2, 4], false],
    [3, [1, 2, 7], true],
    [5, [1, 2, 7], false],
    [1, [], true],
    [2, [], false],
  ])('with %i pages and the cuts %j every page is cut: %s', (count, cuts, expected) => {
    expect(everyPageIsCut(count, cuts)).toBe(expected);
  });
});

describe('what the screen derives', () => {
  test('ticked positions follow the pages and come in list order, whatever the order of ticking', () => {
    const list = pages(9);
    const ticks = new Set(['p5', 'p2', 'p7', 'gone']);
    expect(tickedPositions(list, ticks)).toEqual([1, 4, 6]);
    const moved = [list[4], ...list.slice(0, 4), ...list.slice(5)];
    expect(tickedPositions(moved, ticks)).toEqual([0, 2, 6]);
  });

  test('each position knows its part, and the chosen parts are the ones not unticked', () => {
    const parts = splitIntoParts(pages(9), [4, 7]);
    expect(partOfPositions(parts)).toEqual([1, 1, 1, 1, 2, 2, 2, 3, 3]);
    expect(chosenParts(parts, new Set([2, 9]))).toEqual([1, 3]);
  });

  test('the colours repeat from part 6 on, and behind white text each keeps a contrast of 4.5:1', () => {
    expect([1, 2, 3, 4, 5, 6, 7].map(partColor)).toEqual(['#1e4a8c', '#c96242', '#9c720d', '#1e7a32', '#3d94ca', '#1e4a8c', '#c96242']);
    expect(partTagColor(6)).toBe(partTagColor(1));
    const channel = (value: number) => {
      const c = value / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    const luminance = (hex: string) => {
      const [r, g, b] = [1, 3, 5].map((at) => channel(parseInt(hex.slice(at, at + 2), 16)));
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    for (let part = 1; part <= 5; part += 1) expect(1.05 / (luminance(partTagColor(part)) + 0.05)).toBeGreaterThanOrEqual(4.5);
  });

  test.each([
    [1, [1], 'Erst mindestens eine Schnittstelle setzen'],
    [3, [], 'Mindestens 1 Teil ankreuzen'],
    [3, [2], 'Teil 2 als PDF speichern'],
    [3, [1, 2, 3], 'Alle 3 Teile in Ordner speichern'],
    [4, [1, 4], '2 gewählte Teile in Ordner speichern'],
  ])('the save button with %i parts and %j chosen says "%s"', (partCount, chosen, label) => {
    expect(splitTexts.save(partCount, chosen)).toBe(label);
  });
});

test('a tick toggles, and switching the mode there and back keeps ticks and cuts', () => {
  const start = initialOrganizerState('organize', 4);
  const ticked = run(start, { type: 'toggle-selection', uid: 'p3' }, { type: 'set-mode', mode: 'split' }, { type: 'set-mode', mode: 'organize' });
  expect([...ticked.selectedUids]).toEqual(['p3']);
  expect(ticked.cuts).toEqual([2]);
  expect(run(ticked, { type: 'toggle-selection', uid: 'p3' }).selectedUids.size).toBe(0);
});
