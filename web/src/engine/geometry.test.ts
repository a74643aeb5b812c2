import { expect, test } from 'vitest';
import { displayedSize, effectivePageRotation, mapBoxToPdf, rotateAnnotationsQuarterTurn, textFrame } from './geometry';
import type { Annotation, TextAnnotation } from './model';

const W = 600;
const H = 800;
const box = [0.1, 0.2, 0.3, 0.25] as const;

test.each([
  [0, { x: 60, y: 440, w: 180, h: 200 }],
  [90, { x: 120, y: 80, w: 150, h: 240 }],
  [180, { x: 360, y: 160, w: 180, h: 200 }],
  [270, { x: 330, y: 480, w: 150, h: 240 }],
  [-90, { x: 330, y: 480, w: 150, h: 240 }],
  [450, { x: 120, y: 80, w: 150, h: 240 }],
  [45, { x: 330, y: 480, w: 150, h: 240 }],
])('mapBoxToPdf at rotation %d', (rotation, expected) => {
  const rect = mapBoxToPdf(...box, W, H, rotation);
  for (const key of ['x', 'y', 'w', 'h'] as const) expect(rect[key]).toBeCloseTo(expected[key], 9);
});

test('the whole displayed page maps onto the whole page at every rotation', () => {
  for (const rotation of [0, 90, 180, 270]) {
    expect(mapBoxToPdf(0, 0, 1, 1, W, H, rotation)).toEqual({ x: 0, y: 0, w: W, h: H });
  }
});

test('two quarter turns take (0.1, 0.2, 0.3, 0.1) to (0.6, 0.7, 0.3, 0.1) and keep every other field', () => {
  const text: Annotation = { id: 't', kind: 'text', x: 0.1, y: 0.2, width: 0.3, height: 0.1, text: 'Hallo', fontSizePct: 0.02, color: '#13203b' };
  const [turned] = rotateAnnotationsQuarterTurn(rotateAnnotationsQuarterTurn([text]));
  expect(turned.x).toBeCloseTo(0.6, 12);
  expect(turned.y).toBeCloseTo(0.7, 12);
  expect(turned.width).toBeCloseTo(0.3, 12);
  expect(turned.height).toBeCloseTo(0.1, 12);
  expect(turned).toMatchObject({ id: 't', kind: 'text', text: 'Hallo', fontSizePct: 0.02, color: '#13203b' });
  expect(text.x).toBe(0.1);
});

test('a quarter turn keeps an oversized box on the page', () => {
  const [turned] = rotateAnnotationsQuarterTurn([{ id: 'r', kind: 'redact', x: 0.9, y: 0.95, width: 0.5, height: 0.2 }]);
  expect(turned).toEqual({ id: 'r', kind: 'redact', x: 0, y: 0.5, width: 0.2, height: 0.5 });
});

test('a box keeps its place on the displayed page through four quarter turns of the page', () => {
  const start: Annotation = { id: 'h', kind: 'highlight', x: 0.15, y: 0.3, width: 0.4, height: 0.2, color: 'sky', strength: 'normal' };
  let current = [start];
  let rotation = 0;
  for (let turn = 0; turn < 4; turn += 1) {
    const before = mapBoxToPdf(current[0].x, current[0].y, current[0].width, current[0].height, W, H, rotation);
    current = rotateAnnotationsQuarterTurn(current);
    rotation = (rotation + 90) % 360;
    const after = mapBoxToPdf(current[0].x, current[0].y, current[0].width, current[0].height, W, H, rotation);
    for (const key of ['x', 'y', 'w', 'h'] as const) expect(after[key]).toBeCloseTo(before[key], 9);
  }
});

test('a text counts the turns of its page; other kinds do not, and four turns leave no count', () => {
  const text: TextAnnotation = { id: 't', kind: 'text', x: 0.1, y: 0.1, width: 0.6, height: 0.04, text: 'Vor dem Drehen platziert', fontSizePct: 0.02, color: '#13203b' };
  const highlight: Annotation = { id: 'h', kind: 'highlight', x: 0.15, y: 0.3, width: 0.4, height: 0.2, color: 'sky', strength: 'normal' };
  let current: Annotation[] = [text, highlight];
  const counts: unknown[] = [];
  for (let turn = 0; turn < 4; turn += 1) {
    current = rotateAnnotationsQuarterTurn(current);
    counts.push((current[0] as TextAnnotation).quarterTurns);
    expect(current[1]).not.toHaveProperty('quarterTurns');
  }
  expect(counts).toEqual([1, 2, 3, undefined]);
  // Upright again, the record has the fields of one never turned: the fingerprint compares them as text.
  expect(Object.keys(current[0])).toEqual(Object.keys(text));
});

// The frame is where the text was placed: its box and the displayed page before the turns.
test.each([1, 2, 3])('the frame of a text turned %i times is its box on the page before the turns', (turns) => {
  const text: TextAnnotation = { id: 't', kind: 'text', x: 0.1, y: 0.2, width: 0.6, height: 0.04, text: 'Vor dem Drehen platziert', fontSizePct: 0.02, color: '#13203b' };
  let turned: TextAnnotation[] = [text];
  for (let turn = 0; turn < turns; turn += 1) turned = rotateAnnotationsQuarterTurn(turned);
  const shown = displayedSize(W, H, 90 * turns);
  const frame = textFrame(turned[0], shown);
  expect(frame.turns).toBe(turns);
  expect(frame.shown).toEqual({ width: W, height: H });
  for (const key of ['x', 'y', 'width', 'height'] as const) expect(frame.annotation[key]).toBeCloseTo(text[key], 12);
  expect(textFrame(text, shown)).toEqual({ annotation: text, shown, turns: 0 });
});

test.each([
  [0, 0], [90, 90], [-90, 270], [450, 90], [45, 0], [135, 0], [Number.NaN, 0],
])('a page /Rotate of %d counts as %d, as the viewer shows it', (raw, effective) => {
  expect(effectivePageRotation(raw)).toBe(effective);
});

test('the displayed size swaps width and height on quarter turns', () => {
  expect(displayedSize(W, H, 90)).toEqual({ width: H, height: W });
  expect(displayedSize(W, H, 180)).toEqual({ width: W, height: H });
});
