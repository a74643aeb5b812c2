import { describe, expect, test } from 'vitest';
import {
  createWheelZoomGate,
  stageWidthFor,
  stepZoom,
  targetWidthFor,
  zoomFromOptionValue,
  zoomKeyAction,
  zoomOptionValue,
  zoomSteps,
  type Zoom,
} from './zoom';

describe('stepZoom', () => {
  // Fitted widths: a wide stage (740), focus reading (1120), a phone (342), exactly 100 % (620).
  test.each<[Zoom, number, number, Zoom]>([
    ['fit', 740, 1, 1.25],
    ['fit', 740, -1, 1],
    ['fit', 1120, 1, 2],
    ['fit', 1120, -1, 1.5],
    ['fit', 620, 1, 1.25],
    ['fit', 620, -1, 0.75],
    ['fit', 342, 1, 0.75],
    ['fit', 342, -1, 'fit'],
    [0.75, 342, -1, 'fit'],
    [0.75, 740, -1, 0.75],
    [0.75, 465, -1, 0.75],
    [1, 740, 1, 1.25],
    [1.5, 740, -1, 1.25],
    [2.5, 740, 1, 3],
    [3, 740, 1, 3],
  ])('%s with the page fitted at %i px, by %i, gives %s', (from, fitWidth, delta, to) => {
    expect(stepZoom(from, delta, fitWidth)).toBe(to);
  });

  test('a value outside the list counts as 100 %', () => {
    expect(stepZoom(1.1 as Zoom, 1, 740)).toBe(1.25);
    expect(stepZoom(1.1 as Zoom, -1, 740)).toBe(0.75);
  });
});

describe('targetWidthFor', () => {
  test.each([
    ['a 300 px stage fits at 260', 'fit', stageWidthFor(300), false, 260],
    ['a 2000 px stage fits at 740', 'fit', stageWidthFor(2000), false, 740],
    ['focus reading fits at 1120', 'fit', stageWidthFor(2000), true, 1120],
    ['a narrow stage during focus reading', 'fit', stageWidthFor(900), true, 852],
  ] as const)('%s', (_, zoom, stageWidth, focusRead, expected) => {
    expect(targetWidthFor(zoom, stageWidth, focusRead)).toBe(expected);
  });

  test('numeric steps are 620 px times the zoom, whatever the stage', () => {
    const widths = zoomSteps.filter((zoom) => zoom !== 'fit').map((zoom) => targetWidthFor(zoom, 300, true));
    expect(widths).toEqual([465, 620, 775, 930, 1240, 1550, 1860]);
  });
});

test('the selector values go both ways and name every step once', () => {
  expect(zoomSteps.map(zoomOptionValue)).toEqual(['fit', '0.75', '1', '1.25', '1.5', '2', '2.5', '3']);
  for (const zoom of zoomSteps) expect(zoomFromOptionValue(zoomOptionValue(zoom))).toBe(zoom);
});

describe('zoomKeyAction', () => {
  test.each([
    [{ key: '+', code: 'BracketRight', ctrlKey: true }, 'zoom-in'],
    [{ key: '=', code: 'Equal', ctrlKey: true }, 'zoom-in'],
    [{ key: '+', code: 'NumpadAdd', ctrlKey: true }, 'zoom-in'],
    [{ key: '-', code: 'Minus', ctrlKey: true }, 'zoom-out'],
    [{ key: '-', code: 'NumpadSubtract', ctrlKey: true }, 'zoom-out'],
    [{ key: '0', code: 'Digit0', ctrlKey: true }, 'zoom-fit'],
    // The keypad's 0 without Num Lock reports "Insert".
    [{ key: 'Insert', code: 'Numpad0', ctrlKey: true }, 'zoom-fit'],
    [{ key: '+', code: 'BracketRight', ctrlKey: false }, null],
    [{ key: 's', code: 'KeyS', ctrlKey: true }, null],
  ])('%o gives %s', (press, action) => {
    expect(zoomKeyAction(press)).toBe(action);
  });
});

test('the wheel gate steps at most once per 160 ms, towards bigger for a negative delta', () => {
  let now = 10_000;
  const gate = createWheelZoomGate(() => now);
  expect(gate(-100)).toBe(1);
  now += 100;
  expect(gate(-100)).toBe(0);
  now += 59;
  expect(gate(120)).toBe(0);
  now += 1;
  expect(gate(120)).toBe(-1);
  now += 160;
  expect(gate(0)).toBe(-1);
});
