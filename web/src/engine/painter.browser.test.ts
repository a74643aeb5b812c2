import { describe, expect, test } from 'vitest';
import { rotateAnnotationsQuarterTurn } from './geometry';
import type { Annotation, TextAnnotation } from './model';
import { engineMessages } from './messages';
import { encodeCanvas } from './pageRaster';
import { loadImage, paintAnnotations, pictureMeasure, renderPictureRun } from './painter';
import { twoColourPng } from '../../../tests/support/testImages';

function whiteCanvas(width: number, height: number): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, height);
  return { canvas, context };
}

const pixel = (context: CanvasRenderingContext2D, x: number, y: number) => [...context.getImageData(x, y, 1, 1).data];

describe('paintAnnotations', () => {
  test('redactions are filled outwards to whole pixels, so no edge pixel is only partly covered', async () => {
    const { context } = whiteCanvas(100, 100);
    context.fillStyle = '#000000';
    context.font = '40px sans-serif';
    const redact: Annotation = { id: 'r', kind: 'redact', x: 0.103, y: 0.207, width: 0.104, height: 0.506 };
    await paintAnnotations(context, 100, 100, [redact]);
    // Columns 10 and 20, rows 20 and 71 are the partly covered edges.
    for (const [x, y] of [[10, 20], [20, 20], [10, 71], [20, 71], [15, 50]]) {
      expect(pixel(context, x, y)).toEqual([0, 0, 0, 255]);
    }
    expect(pixel(context, 9, 50)).toEqual([255, 255, 255, 255]);
    expect(pixel(context, 21, 50)).toEqual([255, 255, 255, 255]);
    expect(pixel(context, 15, 19)).toEqual([255, 255, 255, 255]);
    expect(pixel(context, 15, 72)).toEqual([255, 255, 255, 255]);
  });

  test('highlights multiply, texts and signatures follow, redactions cover everything last', async () => {
    const { context } = whiteCanvas(200, 200);
    context.fillStyle = '#000000';
    context.fillRect(0, 0, 20, 200);
    const annotations: Annotation[] = [
      { id: 'r', kind: 'redact', x: 0.5, y: 0.5, width: 0.25, height: 0.25 },
      { id: 'h', kind: 'highlight', x: 0, y: 0, width: 0.5, height: 0.25, color: 'yellow', strength: 'strong' },
      { id: 's', kind: 'signature', x: 0.5, y: 0.5, width: 0.5, height: 0.25, dataUrl: twoColourPng() },
      { id: 't', kind: 'text', x: 0, y: 0.8, width: 0.5, height: 0.2, text: '████', fontSizePct: 0.1, color: '#0b6d6d' },
    ];
    await paintAnnotations(context, 200, 200, annotations);
    // The highlight over black stays black, over white takes the highlight colour.
    expect(pixel(context, 5, 10)).toEqual([0, 0, 0, 255]);
    const [r, g, b] = pixel(context, 60, 10);
    expect([r, g]).toEqual([255, expect.any(Number)]);
    expect(g).toBeGreaterThan(230);
    expect(b).toBeLessThan(160);
    // The signature's blue right half lies outside the redaction; its left half under it.
    expect(pixel(context, 180, 110)).toEqual([0, 0, 255, 255]);
    expect(pixel(context, 110, 110)).toEqual([0, 0, 0, 255]);
    // The text starts 4 pixels in and 4 down from its box.
    const [tr, tg, tb] = pixel(context, 10, 170);
    expect([tr, tg, tb]).toEqual([11, 109, 109]);
  });

  test('a signature keeps its proportions: fitted whole into its box and centred, as the sheet shows it', async () => {
    const { context } = whiteCanvas(200, 200);
    // A picture of 40 × 20 (red left half, blue right half) in a square box of 100 × 100 pixels.
    const signature: Annotation = { id: 's', kind: 'signature', x: 0.25, y: 0.25, width: 0.5, height: 0.5, dataUrl: twoColourPng() };
    await paintAnnotations(context, 200, 200, [signature]);
    // 100 × 50, from row 75 to row 125: the rows above and below stay white.
    expect(pixel(context, 60, 70)).toEqual([255, 255, 255, 255]);
    expect(pixel(context, 60, 130)).toEqual([255, 255, 255, 255]);
    expect(pixel(context, 60, 78)).toEqual([255, 0, 0, 255]);
    expect(pixel(context, 140, 122)).toEqual([0, 0, 255, 255]);
  });

  // Painted on the upright page, then on the page turned once: the second is the first turned.
  test('a text turned with its page is painted as it was, turned with it', async () => {
    const [width, height] = [150, 210];
    const placed: TextAnnotation = { id: 't', kind: 'text', x: 0.1, y: 0.1, width: 0.8, height: 0.1, text: 'Vor dem Drehen platziert', fontSizePct: 0.05, color: '#000000' };
    const upright = whiteCanvas(width, height);
    await paintAnnotations(upright.context, width, height, [placed]);
    const turned = whiteCanvas(height, width);
    await paintAnnotations(turned.context, height, width, rotateAnnotationsQuarterTurn([placed]));
    const ink = (context: CanvasRenderingContext2D, w: number, h: number) => {
      const data = context.getImageData(0, 0, w, h).data;
      return (x: number, y: number) => data[(y * w + x) * 4] < 128;
    };
    const before = ink(upright.context, width, height);
    const after = ink(turned.context, height, width);
    let inked = 0;
    let differing = 0;
    // A quarter turn clockwise takes (x, y) of the upright page to (height − 1 − y, x).
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        if (before(x, y)) inked += 1;
        if (before(x, y) !== after(height - 1 - y, x)) differing += 1;
      }
    }
    expect(inked).toBeGreaterThan(200);
    expect(differing).toBeLessThan(inked * 0.3);
  });

  test('a signature that cannot be decoded fails with the sentence of the painter', async () => {
    const { context } = whiteCanvas(10, 10);
    const broken: Annotation = { id: 's', kind: 'signature', x: 0, y: 0, width: 1, height: 1, dataUrl: 'data:image/png;base64,AAAA' };
    await expect(paintAnnotations(context, 10, 10, [broken])).rejects.toThrow('Bild konnte nicht geladen werden.');
    await expect(loadImage('data:image/png;base64,AAAA')).rejects.toThrow('Bild konnte nicht geladen werden.');
  });
});

describe('renderPictureRun', () => {
  const layoutAt = (size: number) => ({ size, lineHeight: 1.25 * size, baseline: 0.97 * size, lines: [] });

  test('characters no shipped face has are drawn at three pixels per point, whole, with room on every side', async () => {
    const layout = layoutAt(12);
    const width = pictureMeasure({})('中文', 12);
    const picture = renderPictureRun('中文', { color: '#b42318' }, layout, width)!;
    expect(picture.margin).toBe(6);
    const image = await loadImage(picture.dataUrl);
    expect([image.width, image.height]).toEqual([Math.ceil((width + 12) * 3), Math.ceil((15 + 12) * 3)]);
    const { context } = whiteCanvas(image.width, image.height);
    context.clearRect(0, 0, image.width, image.height);
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, image.width, image.height);
    let [left, right] = [image.width, -1];
    for (let index = 3; index < data.length; index += 4) {
      if (data[index] < 100) continue;
      const x = ((index - 3) / 4) % image.width;
      left = Math.min(left, x);
      right = Math.max(right, x);
    }
    // Ink, and none at the picture's edges.
    expect(right).toBeGreaterThan(left);
    expect(left).toBeGreaterThan(0);
    expect(right).toBeLessThan(image.width - 1);
  });

  test('a huge letter size stays within what a canvas can hold', async () => {
    const picture = renderPictureRun('中', { color: '#13203b' }, layoutAt(3000), 3000)!;
    const image = await loadImage(picture.dataUrl);
    expect(Math.max(image.width, image.height)).toBeLessThanOrEqual(16384);
    expect(image.width * image.height).toBeLessThanOrEqual(4096 * 4096);
  });
});

test('an empty encoding is a failure with the given sentence, never a blank page', async () => {
  const canvas = document.createElement('canvas');
  canvas.width = 0;
  canvas.height = 0;
  await expect(encodeCanvas(canvas, 'image/png', engineMessages.noRedactionCanvas)).rejects.toThrow(
    'Zeichenfläche für das sichere Schwärzen ist nicht verfügbar.',
  );
});
