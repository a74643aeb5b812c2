import { afterEach, expect, test } from 'vitest';
import { drawLens } from './readingAids';

/** A page canvas of 200 × 100 CSS px at twice the pixels: four coloured quarters around its middle. */
function pageCanvas(): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = 400;
  canvas.height = 200;
  Object.assign(canvas.style, { position: 'fixed', left: '40px', top: '30px', width: '200px', height: '100px' });
  document.body.append(canvas);
  const context = canvas.getContext('2d')!;
  const quarters: Array<[string, number, number]> = [
    ['#ff0000', 0, 0],
    ['#00c000', 200, 0],
    ['#0000ff', 0, 100],
    ['#ffc000', 200, 100],
  ];
  for (const [colour, x, y] of quarters) {
    context.fillStyle = colour;
    context.fillRect(x, y, 200, 100);
  }
  return canvas;
}

const pixel = (canvas: HTMLCanvasElement, x: number, y: number) =>
  Array.from(canvas.getContext('2d')!.getImageData(Math.round(x), Math.round(y), 1, 1).data);

afterEach(() => document.body.replaceChildren());

test('the lens shows the page around the mouse enlarged, white beyond the page, with its guide line', () => {
  const page = pageCanvas();
  const lens = document.createElement('canvas');
  // The mouse at the page's middle (140, 80): at 2× the lens shows 140 × 56 CSS px around it.
  expect(drawLens(lens, { source: page, clientX: 140, clientY: 80, zoom: 2, redactions: [], devicePixelRatio: 1 })).toBe(true);
  expect([lens.width, lens.height]).toEqual([280, 112]);
  expect(pixel(lens, 70, 28)).toEqual([255, 0, 0, 255]);
  expect(pixel(lens, 210, 28)).toEqual([0, 192, 0, 255]);
  expect(pixel(lens, 70, 84)).toEqual([0, 0, 255, 255]);
  expect(pixel(lens, 210, 84)).toEqual([255, 192, 0, 255]);
  // The guide line tints the middle row.
  expect(pixel(lens, 70, 56)).not.toEqual([255, 0, 0, 255]);

  // Near the page's left edge the lens shows white where there is no page.
  drawLens(lens, { source: page, clientX: 45, clientY: 80, zoom: 2, redactions: [], devicePixelRatio: 1 });
  expect(pixel(lens, 20, 28)).toEqual([255, 255, 255, 255]);
  expect(pixel(lens, 200, 28)).toEqual([255, 0, 0, 255]);
});

test('a redaction is black in the lens, in the lens\'s own pixels at a device pixel ratio of 2', () => {
  const page = pageCanvas();
  const lens = document.createElement('canvas');
  // The right upper quarter of the page is redacted.
  const redactions = [{ x: 0.5, y: 0, width: 0.5, height: 0.5 }];
  drawLens(lens, { source: page, clientX: 140, clientY: 80, zoom: 1.5, redactions, devicePixelRatio: 3 });
  expect([lens.width, lens.height]).toEqual([560, 224]);
  expect(pixel(lens, 420, 40)).toEqual([0, 0, 0, 255]);
  expect(pixel(lens, 140, 40)).toEqual([255, 0, 0, 255]);
  expect(pixel(lens, 420, 190)).toEqual([255, 192, 0, 255]);
});

test('the lens canvas keeps its size when it already has it, and a page without size draws nothing', () => {
  const page = pageCanvas();
  const lens = document.createElement('canvas');
  drawLens(lens, { source: page, clientX: 140, clientY: 80, zoom: 2, redactions: [], devicePixelRatio: 1 });
  // Assigning a size clears the canvas and its state, also to the same value.
  let assigned = 0;
  const width = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, 'width')!;
  Object.defineProperty(lens, 'width', { get: () => width.get!.call(lens), set: (value) => { assigned += 1; width.set!.call(lens, value); } });
  drawLens(lens, { source: page, clientX: 150, clientY: 80, zoom: 2, redactions: [], devicePixelRatio: 1 });
  expect(assigned).toBe(0);

  page.style.width = '0px';
  expect(drawLens(lens, { source: page, clientX: 150, clientY: 80, zoom: 2, redactions: [], devicePixelRatio: 1 })).toBe(false);
});
