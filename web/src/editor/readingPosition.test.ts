import { describe, expect, test, vi } from 'vitest';
import {
  createReadingPositionStore,
  INITIAL_READING_POSITION,
  readingPositionReducer,
  type ReadingAidsRules,
  type ReadingPosition,
} from './readingPosition';

const rules = (changes: Partial<ReadingAidsRules> = {}): ReadingAidsRules => ({
  paused: false,
  ruler: true,
  rulerFollowsMouse: true,
  magnifier: true,
  ...changes,
});

describe('reading ruler', () => {
  test('the pill moves it by 6 within 4 and 92: five presses up from 32 reach 4, and down ends at 92', () => {
    let position = INITIAL_READING_POSITION;
    const seen = [position.rulerPercent];
    for (let press = 0; press < 5; press += 1) {
      position = readingPositionReducer(position, { type: 'ruler-step', delta: -6 }, rules());
      seen.push(position.rulerPercent);
    }
    expect(seen).toEqual([32, 26, 20, 14, 8, 4]);
    expect(readingPositionReducer(position, { type: 'ruler-step', delta: -6 }, rules())).toBe(position);
    // The arrows work whether or not the band follows the mouse.
    for (let press = 0; press < 20; press += 1) position = readingPositionReducer(position, { type: 'ruler-step', delta: 6 }, rules({ rulerFollowsMouse: false }));
    expect(position.rulerPercent).toBe(92);
  });

  test.each<[string, Partial<ReadingAidsRules>, number]>([
    ['follows the mouse when on and following', {}, 57],
    ['stays put when switched off', { ruler: false }, 32],
    ['stays put when it does not follow the mouse', { rulerFollowsMouse: false }, 32],
    ['stays put while a tool is active or a draft exists', { paused: true }, 32],
  ])('%s', (_case, changes, expected) => {
    expect(readingPositionReducer(INITIAL_READING_POSITION, { type: 'ruler-follow', percent: 57 }, rules(changes)).rulerPercent).toBe(expected);
  });

  test('a position outside the band\'s bounds is held within 4 and 92', () => {
    expect(readingPositionReducer(INITIAL_READING_POSITION, { type: 'ruler-follow', percent: 99 }, rules()).rulerPercent).toBe(92);
  });
});

describe('magnifier pointer', () => {
  const canvas = {} as HTMLCanvasElement;
  const pointer = { clientX: 300, clientY: 400, canvas, pageUid: 'p1' };
  const moved = (position: ReadingPosition, under: ReadingAidsRules) => readingPositionReducer(position, { type: 'magnifier-move', pointer }, under);

  test('is taken while the magnifier is on and not paused, and cleared on leaving the sheet', () => {
    const position = moved(INITIAL_READING_POSITION, rules());
    expect(position.magnifierPointer).toEqual(pointer);
    expect(readingPositionReducer(position, { type: 'magnifier-leave' }, rules()).magnifierPointer).toBeNull();
    expect(moved(position, rules())).toBe(position);
  });

  test.each([
    ['a tool becomes active', { paused: true }],
    ['the magnifier is switched off', { magnifier: false }],
  ])('is cleared when %s, and moves are ignored then; listeners hear it once', (_case, changes) => {
    const store = createReadingPositionStore(rules());
    const heard = vi.fn();
    store.subscribe(heard);
    store.dispatch({ type: 'magnifier-move', pointer });
    expect(store.get().magnifierPointer).toEqual(pointer);
    store.setRules(rules(changes));
    expect(store.get().magnifierPointer).toBeNull();
    store.dispatch({ type: 'magnifier-move', pointer });
    store.setRules(rules(changes));
    expect(store.get().magnifierPointer).toBeNull();
    expect(heard).toHaveBeenCalledTimes(2);
    // Back on: the lens waits for the next move instead of coming back at the old place.
    store.setRules(rules());
    expect(store.get().magnifierPointer).toBeNull();
  });
});
