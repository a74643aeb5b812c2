// extractInk and the photo dialog's preview step (draw the frame's part, extract, encode the PNG)
// on a photographed signature, timed in Chromium, beside GraphicsMagick's adaptive threshold.
import { test } from 'vitest';
import { commands } from 'vitest/browser';
import { extractInk, WHOLE_IMAGE } from '../../web/src/signatures/inkExtraction';
import { extractInkFromPhoto } from '../../web/src/signatures/photoInk';
import { median } from '../median';

declare module 'vitest/browser' {
  interface BrowserCommands {
    graphicsMagickLat: (
      ppmBase64: string,
      window: number,
      iterations: number,
    ) => Promise<{ readOnlyMs: number; latOneThreadMs: number; latAllThreadsMs: number; version: string }>;
    saveResult: (json: string) => Promise<string>;
  }
}

const RUNS = 25;

/** Unevenly lit paper with noise and a signature, drawn at any size in the same proportions. */
function photo(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  const paper = context.createImageData(width, height);
  let seed = 4242;
  for (let i = 0; i < width * height; i += 1) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const level = 236 - (((i % width) / width + Math.floor(i / width) / height) * 40) + ((seed >> 8) % 13) - 6;
    paper.data.set([level, level - 3, level - 9, 255], i * 4);
  }
  context.putImageData(paper, 0, 0);
  context.scale(width / 960, height / 540);
  context.strokeStyle = '#26243c';
  context.lineWidth = 4;
  context.lineCap = 'round';
  context.beginPath();
  context.moveTo(250, 300);
  context.bezierCurveTo(320, 140, 400, 420, 470, 250);
  context.bezierCurveTo(520, 170, 600, 360, 700, 240);
  context.moveTo(260, 340);
  context.lineTo(720, 320);
  context.stroke();
  return canvas;
}

function ppmBase64(canvas: HTMLCanvasElement): string {
  const { width, height } = canvas;
  const rgba = canvas.getContext('2d')!.getImageData(0, 0, width, height).data;
  const header = `P6\n${width} ${height}\n255\n`;
  const bytes = new Uint8Array(header.length + width * height * 3);
  for (let i = 0; i < header.length; i += 1) bytes[i] = header.charCodeAt(i);
  for (let i = 0, o = header.length; i < width * height; i += 1, o += 3) bytes.set(rgba.subarray(i * 4, i * 4 + 3), o);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function timed(run: () => unknown): number {
  const times: number[] = [];
  run();
  for (let i = 0; i < RUNS; i += 1) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return median(times);
}

test('ink extraction against GraphicsMagick', async () => {
  const sizes = [[960, 540], [1920, 1080]] as const;
  const results = [];
  for (const [width, height] of sizes) {
    const canvas = photo(width, height);
    const pixels = canvas.getContext('2d')!.getImageData(0, 0, width, height).data;
    const image = new Image();
    image.src = canvas.toDataURL('image/png');
    await image.decode();
    const decoded = { image, width, height };
    const window = 2 * Math.max(10, Math.min(36, Math.round(Math.min(width, height) * 0.07))) + 1;
    const graphicsMagick = await commands.graphicsMagickLat(ppmBase64(canvas), window, 5);
    results.push({
      photo: `${width}x${height}`,
      window: `${window}x${window}`,
      extractInkMs: timed(() => extractInk(pixels, width, height, 66, 'blue')),
      // Drawn into a working image of at most 960 px, as the dialog does.
      previewStepMs: timed(() => extractInkFromPhoto(decoded, WHOLE_IMAGE, 66, 'blue')),
      graphicsMagick,
    });
  }
  const report = {
    what: {
      extractInkMs: 'median of 25 runs of extractInk on the photo\'s RGBA pixels in memory (grey, integral image, threshold, speck filter, recolouring), one thread',
      previewStepMs: 'median of 25 runs of the dialog\'s whole step: draw the photo into the working canvas (at most 960 px), read its pixels, extractInk, crop, encode the PNG data URL',
      'graphicsMagick.latOneThreadMs': 'gm benchmark, one thread: read the PPM, grey, local adaptive threshold of the same window and offset 14, written nowhere; per iteration',
      'graphicsMagick.readOnlyMs': 'gm benchmark reading the same PPM into nothing: the share of the figure above that is not thresholding',
      'graphicsMagick.latAllThreadsMs': 'the same threshold with eight threads',
    },
    chromium: navigator.userAgent,
    results,
  };
  console.log(JSON.stringify(report, null, 2));
  await commands.saveResult(JSON.stringify(report, null, 2));
});
