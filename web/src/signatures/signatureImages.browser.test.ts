import { describe, expect, test } from 'vitest';
import { WHOLE_IMAGE } from './inkExtraction';
import { detectPhotoRegion, extractInkImage, inkImageToPng, releaseWorkingImage, type DecodedPhoto } from './photoInk';
import { renderTypedSignature, trimSignatureCanvas } from './signatureImages';

async function decode(dataUrl: string): Promise<DecodedPhoto> {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  return { image, width: image.naturalWidth, height: image.naturalHeight };
}

/** What the photo dialog stores when confirmed with these settings. */
function storedSignature(...args: Parameters<typeof extractInkImage>): string | null {
  const image = extractInkImage(...args);
  return image && inkImageToPng(image);
}

async function pixelsOf(dataUrl: string) {
  const { image, width, height } = await decode(dataUrl);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  context.drawImage(image, 0, 0);
  const data = context.getImageData(0, 0, width, height).data;
  return { width, height, at: (x: number, y: number) => Array.from(data.slice((y * width + x) * 4, (y * width + x) * 4 + 4)), data };
}

function canvasOf(width: number, height: number) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return { canvas, context: canvas.getContext('2d')! };
}

/** Light paper, lighter at the top left, with fine noise, three dark strokes, as a JPEG. */
function photographedSignature(): { dataUrl: string; strokes: { left: number; top: number; right: number; bottom: number } } {
  const width = 640;
  const height = 420;
  const { canvas, context } = canvasOf(width, height);
  const paper = context.createImageData(width, height);
  let seed = 12345;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      const level = 236 - (x + y) * 0.05 + ((seed >> 8) % 13) - 6;
      paper.data.set([level, level - 2, level - 8, 255], (y * width + x) * 4);
    }
  }
  context.putImageData(paper, 0, 0);
  const strokes = canvasOf(width, height);
  drawStrokes(strokes.context);
  context.drawImage(strokes.canvas, 0, 0);
  return { dataUrl: canvas.toDataURL('image/jpeg', 0.9), strokes: alphaBounds(strokes.context, width, height) };
}

function alphaBounds(context: CanvasRenderingContext2D, width: number, height: number) {
  const data = context.getImageData(0, 0, width, height).data;
  let [left, top, right, bottom] = [width, height, -1, -1];
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      if (data[(y * width + x) * 4 + 3] < 128) continue;
      [left, top, right, bottom] = [Math.min(left, x), Math.min(top, y), Math.max(right, x), Math.max(bottom, y)];
    }
  }
  return { left, top, right, bottom };
}

function drawStrokes(context: CanvasRenderingContext2D) {
  context.strokeStyle = '#25253a';
  context.lineWidth = 4;
  context.lineCap = 'round';
  context.beginPath();
  context.moveTo(200, 230);
  context.bezierCurveTo(240, 150, 280, 300, 320, 210);
  context.bezierCurveTo(340, 170, 380, 260, 420, 200);
  context.stroke();
  context.beginPath();
  context.moveTo(210, 260);
  context.lineTo(430, 250);
  context.stroke();
}

describe('a photographed signature', () => {
  test('comes out as blue ink on a transparent background, cropped to the strokes with a margin', async () => {
    const { dataUrl, strokes } = photographedSignature();
    const photo = await decode(dataUrl);
    const region = detectPhotoRegion(photo);
    // The frame found holds all three strokes.
    expect(region.x * photo.width).toBeLessThan(strokes.left);
    expect(region.y * photo.height).toBeLessThan(strokes.top);
    expect((region.x + region.width) * photo.width).toBeGreaterThan(strokes.right);
    expect((region.y + region.height) * photo.height).toBeGreaterThan(strokes.bottom);

    const result = storedSignature(photo, WHOLE_IMAGE, 66, 'blue');
    expect(result).toMatch(/^data:image\/png;base64,/);
    const image = await pixelsOf(result!);
    // The strokes with 10 px of margin on each side, give or take the ink's soft edge.
    expect(Math.abs(image.width - (strokes.right - strokes.left + 20))).toBeLessThanOrEqual(8);
    expect(Math.abs(image.height - (strokes.bottom - strokes.top + 20))).toBeLessThanOrEqual(8);
    let opaque = 0;
    let seeThrough = 0;
    for (let p = 0; p < image.data.length; p += 4) {
      if (image.data[p + 3] === 0) seeThrough += 1;
      else if (image.data[p + 3] === 255) {
        opaque += 1;
        expect([image.data[p], image.data[p + 1], image.data[p + 2]]).toEqual([20, 73, 168]);
      }
    }
    expect(opaque).toBeGreaterThan(500);
    expect(seeThrough).toBeGreaterThan((image.width * image.height) / 2);
    for (const [x, y] of [[0, 0], [image.width - 1, 0], [0, image.height - 1], [image.width - 1, image.height - 1]]) {
      expect(image.at(x, y)[3]).toBe(0);
    }
  });

  test('empty paper and a few dark pixels give no result', async () => {
    const { canvas, context } = canvasOf(200, 120);
    context.fillStyle = '#eeeeee';
    context.fillRect(0, 0, 200, 120);
    expect(storedSignature(await decode(canvas.toDataURL('image/png')), WHOLE_IMAGE, 92, 'blue')).toBeNull();
    // A 2 × 2 dot of strong ink: a crop box, but fewer than 8 kept pixels.
    context.fillStyle = '#000000';
    context.fillRect(100, 60, 2, 2);
    expect(storedSignature(await decode(canvas.toDataURL('image/png')), WHOLE_IMAGE, 92, 'blue')).toBeNull();
  });

  test('an image with transparency keeps its strokes with their own alpha, recoloured', async () => {
    const { canvas, context } = canvasOf(300, 100);
    context.fillStyle = 'rgba(200, 0, 0, 0.5)';
    context.fillRect(50, 30, 100, 20);
    const photo = await decode(canvas.toDataURL('image/png'));
    expect(detectPhotoRegion(photo)).toEqual(WHOLE_IMAGE);
    const image = await pixelsOf(storedSignature(photo, WHOLE_IMAGE, 66, 'black')!);
    expect([image.width, image.height]).toEqual([116, 36]);
    // Colours of half-transparent pixels come back within one level through the PNG.
    const [r, g, b, a] = image.at(58, 18);
    expect(a).toBe(128);
    for (const [value, expected] of [[r, 19], [g, 32], [b, 59]]) expect(Math.abs(value - expected)).toBeLessThanOrEqual(1);
    expect(image.at(2, 2)[3]).toBe(0);
  });

  test('steps one after another at the same working size keep nothing of the step before', async () => {
    // The preview reuses its working canvas and output buffer from step to step.
    const paper = (draw: (context: CanvasRenderingContext2D) => void) => {
      const { canvas, context } = canvasOf(300, 100);
      context.fillStyle = '#f2f0ea';
      context.fillRect(0, 0, 300, 100);
      context.fillStyle = '#151525';
      draw(context);
      return decode(canvas.toDataURL('image/png'));
    };
    const wide = await paper((context) => context.fillRect(10, 46, 280, 8));
    const upright = await paper((context) => context.fillRect(146, 10, 8, 80));
    const glass = canvasOf(300, 100);
    glass.context.fillStyle = 'rgba(200, 0, 0, 0.5)';
    glass.context.fillRect(50, 30, 100, 20);
    const seeThrough = await decode(glass.canvas.toDataURL('image/png'));

    expect(extractInkImage(wide, WHOLE_IMAGE, 66, 'blue')).not.toBeNull();
    // Drawn over the wide bar's paper, the half-transparent photo would count as opaque.
    const clear = extractInkImage(seeThrough, WHOLE_IMAGE, 66, 'black')!;
    expect([clear.width, clear.height]).toEqual([116, 36]);
    expect(clear.data[(18 * 116 + 58) * 4 + 3]).toBe(128);
    expect(clear.data[(2 * 116 + 2) * 4 + 3]).toBe(0);

    expect(extractInkImage(wide, WHOLE_IMAGE, 66, 'blue')).not.toBeNull();
    const bar = extractInkImage(upright, WHOLE_IMAGE, 66, 'blue')!;
    expect([bar.width, bar.height]).toEqual([28, 100]);
    // The wide bar crossed these rows at the crop's outer columns: none of its ink is left there.
    for (let y = 44; y < 56; y += 1) {
      for (const x of [0, 1, bar.width - 2, bar.width - 1]) expect(bar.data[(y * bar.width + x) * 4 + 3]).toBe(0);
    }
    expect(bar.data[(50 * bar.width + 14) * 4 + 3]).toBe(255);
  });

  test('a change of sensitivity or colour alone gives what a fresh extraction gives; a moved frame is read anew', async () => {
    const photo = await decode(photographedSignature().dataUrl);
    // The strokes run from x = 200 to 430 of 640: the first frame cuts off their end, the moved
    // one (of the same size, so the same working canvas) holds them whole.
    const frame = { x: 0.1, y: 0.1, width: 0.5, height: 0.8 };
    const moved = { ...frame, x: 0.3 };
    const steps = [
      [frame, 66, 'blue'],
      [frame, 20, 'blue'],
      [frame, 20, 'original'],
      [moved, 20, 'original'],
      [frame, 90, 'black'],
    ] as const;
    const bytes = (image: ImageData | null) => image && { width: image.width, height: image.height, data: Array.from(image.data) };
    const fresh = steps.map(([box, sensitivity, color]) => {
      releaseWorkingImage();
      return bytes(extractInkImage(photo, box, sensitivity, color));
    });
    // Every step shows another picture, so a step that kept the one before would be seen.
    for (let i = 1; i < fresh.length; i += 1) expect(fresh[i]).not.toEqual(fresh[i - 1]);
    releaseWorkingImage();
    steps.forEach(([box, sensitivity, color], i) => expect(bytes(extractInkImage(photo, box, sensitivity, color))).toEqual(fresh[i]));
  });

  test('a frame at the right edge of a small photo reads only the photo', async () => {
    // A frame 10 px wide starting 6 px before the edge: read past the edge, the photo would fill
    // only part of the working image and the see-through rest would turn the paper into ink.
    const { canvas, context } = canvasOf(200, 100);
    context.fillStyle = '#f4f4f4';
    context.fillRect(0, 0, 200, 100);
    context.fillStyle = '#111111';
    context.fillRect(197, 20, 2, 60);
    const photo = await decode(canvas.toDataURL('image/png'));
    const image = await pixelsOf(storedSignature(photo, { x: 0.97, y: 0, width: 0.03, height: 1 }, 66, 'blue')!);
    expect(image.height).toBe(80);
    expect(image.at(0, 0)[3]).toBe(0);
    expect(image.at(image.width - 1, image.height - 1)[3]).toBe(0);
  });
});

/** Columns and rows from each edge to the first pixel with alpha above 12. */
function inkBox(image: Awaited<ReturnType<typeof pixelsOf>>) {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -1, -1];
  for (let y = 0; y < image.height; y += 1) {
    for (let x = 0; x < image.width; x += 1) {
      if (image.at(x, y)[3] <= 12) continue;
      [x0, y0, x1, y1] = [Math.min(x0, x), Math.min(y0, y), Math.max(x1, x), Math.max(y1, y)];
    }
  }
  return { left: x0, top: y0, right: image.width - 1 - x1, bottom: image.height - 1 - y1 };
}

describe('the drawn signature', () => {
  test.each([
    ['a single dot gets 10 px on every side', 300, 100, { left: 10, top: 10, right: 10, bottom: 10 }],
    ['ink at the left edge starts at column 0; the right margin takes the rest of 20', 3, 100, { left: 0, top: 10, right: 20, bottom: 10 }],
    ['ink at the top edge likewise', 300, 3, { left: 10, top: 0, right: 10, bottom: 20 }],
  ])('%s', async (_name, x, y, margins) => {
    const { canvas, context } = canvasOf(500, 200);
    context.fillStyle = '#13203b';
    context.beginPath();
    context.arc(x, y, 2.75, 0, Math.PI * 2);
    context.fill();
    const image = await pixelsOf(trimSignatureCanvas(canvas)!);
    const found = inkBox(image);
    // The dot's own first column or row lies at the canvas edge's distance from it.
    const dotLeft = Math.max(0, Math.ceil(x - 3.5));
    const dotTop = Math.max(0, Math.ceil(y - 3.5));
    expect(found.left + (margins.left === 0 ? -dotLeft : 0)).toBe(margins.left);
    expect(found.top + (margins.top === 0 ? -dotTop : 0)).toBe(margins.top);
    expect(found.left + found.right).toBe(20);
    expect(found.top + found.bottom).toBe(20);
    // About 26 × 26 for a dot 5.5 px across.
    if (margins.left === 10 && margins.top === 10) {
      expect(image.width).toBeGreaterThanOrEqual(25);
      expect(image.width).toBeLessThanOrEqual(27);
    }
  });

  test('an empty canvas, or only faint pixels, gives nothing', () => {
    const { canvas, context } = canvasOf(100, 50);
    expect(trimSignatureCanvas(canvas)).toBeNull();
    context.fillStyle = 'rgba(0, 0, 0, 0.04)';
    context.fillRect(10, 10, 20, 20);
    expect(trimSignatureCanvas(canvas)).toBeNull();
  });
});

describe('the typed signature', () => {
  test.each([
    ['one letter', 'M', 'full'],
    ['a long name is drawn smaller, whole', 'Maximilian Alexander von Mustermann-Lüdenscheid', 'smaller'],
    ['a 72-character name too', 'Prof. Dr. Maximiliane Alexandra Friederike von Mustermann-Lüdenscheid', 'smaller'],
    ['a title and a double name', 'Dr. Anna-Lena Müller', 'full'],
    ['a name with ß and a double surname', 'Jürgen Weiß-Öztürk', 'full'],
  ])('%s is cut to its ink with the drawing’s margin', async (_name, name, size) => {
    const image = await pixelsOf(renderTypedSignature(`  ${name} `));
    let ink = 0;
    for (let p = 3; p < image.data.length; p += 4) if (image.data[p] > 200) ink += 1;
    expect(ink).toBeGreaterThan(50);
    // As a drawing is trimmed: 10 px around the ink, so a placed name fills its box. Nothing is
    // cut: the canvas the name was drawn on had room on every side.
    expect(inkBox(image)).toEqual({ left: 10, top: 10, right: 10, bottom: 10 });
    expect(image.width).toBeLessThanOrEqual(720);
    // The letters' height against the picture's: a long name is drawn smaller, never lost in a big empty picture.
    if (size === 'full') expect(image.height).toBeGreaterThan(60);
    else expect(image.height).toBeLessThan(70);
    expect(image.width / image.height).toBeGreaterThan(size === 'full' ? 0.5 : 6);
  });

  test('names that differ only at their end give different pictures', () => {
    const base = 'Maximilian Alexander von Mustermann-Lüdenscheid';
    const pictures = new Set([base, `${base}t`, `${base}-Ost`, 'Dr. Anna-Lena Müller', 'Dr. Anna-Lena Müllers'].map(renderTypedSignature));
    expect(pictures.size).toBe(5);
  });

  test('a name that draws nothing gives no image', () => {
    expect(renderTypedSignature('\u200b')).toBe('');
  });
});
