// extractInk and the photo dialog's preview step (draw the frame's part, extract, show it in a
// canvas on the page) on a photographed signature, timed in Chromium, beside GraphicsMagick's
// adaptive threshold.
import { test } from 'vitest';
import { commands } from 'vitest/browser';
import { extractInk, WHOLE_IMAGE } from '../../web/src/signatures/inkExtraction';
import { extractInkImage, inkImageToPng, paintInkImage, type DecodedPhoto } from '../../web/src/signatures/photoInk';
import { median } from '../figures';

declare module 'vitest/browser' {
  interface BrowserCommands {
    graphicsMagickLat: (
      ppmBase64: string,
      window: number,
      iterations: number,
    ) => Promise<{ readOnlyMs: number; latOneThreadMs: number; latAllThreadsMs: number; version: string }>;
    loadAverage: () => Promise<string>;
    saveResult: (json: string) => Promise<string>;
  }
}

const RUNS = 25;
const FRAMES = 120;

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

const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

/**
 * One preview step as the dialog does it at the start of a frame, timed until that frame's
 * main-thread work is done: style, layout, paint and the hand-over to the compositor run after
 * the frame callbacks in the same task, so a message posted from the callback arrives after them.
 */
function stepInFrame(step: () => void): Promise<number> {
  return new Promise((resolve, reject) => {
    requestAnimationFrame(() => {
      const start = performance.now();
      try {
        step();
      } catch (error) {
        reject(error);
        return;
      }
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve(performance.now() - start);
      };
      channel.port2.postMessage(null);
    });
  });
}

/** The canvas the preview is shown in, sized as in the dialog. */
function shownCanvas(): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.style.cssText = 'max-width: 100%; max-height: 160px; object-fit: contain';
  document.body.append(canvas);
  return canvas;
}

function previewStep(photo: DecodedPhoto, canvas: HTMLCanvasElement, sensitivity: number): void {
  const image = extractInkImage(photo, WHOLE_IMAGE, sensitivity, 'blue');
  if (!image || !paintInkImage(canvas, image)) throw new Error('no ink found in the benchmark photo');
}

/**
 * The preview keeps the drawn and prepared working image while only the sensitivity or colour
 * change. Two objects of the same decoded photo, taken in turn, make every step draw, read and
 * prepare anew, as a moved frame of the same size does.
 */
function dragStep(photo: DecodedPhoto, canvas: HTMLCanvasElement): (run: number) => void {
  const twins = [photo, { ...photo }];
  return (run) => previewStep(twins[run % 2], canvas, 66);
}

async function timedInFrames(step: (run: number) => void): Promise<number> {
  const times: number[] = [];
  await stepInFrame(() => step(0));
  for (let run = 1; run <= RUNS; run += 1) times.push(await stepInFrame(() => step(run)));
  return median(times);
}

/** A drag step in every frame for FRAMES frames, as while the frame is dragged: the frame rate the page keeps. */
async function framesWhileDragging(step: (run: number) => void): Promise<{ medianFrameMs: number; slowestTenthFrameMs: number; framesPerSecond: number }> {
  const stamps: number[] = [];
  await new Promise<void>((done, fail) => {
    const frame = (stamp: number) => {
      stamps.push(stamp);
      if (stamps.length > FRAMES) return done();
      try {
        step(stamps.length);
      } catch (error) {
        return fail(error);
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const intervals = stamps.slice(1).map((stamp, i) => stamp - stamps[i]).sort((a, b) => a - b);
  return {
    medianFrameMs: median(intervals),
    slowestTenthFrameMs: intervals[Math.floor(intervals.length * 0.9)],
    framesPerSecond: (1000 * intervals.length) / (stamps[stamps.length - 1] - stamps[0]),
  };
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
  const loadBefore = await commands.loadAverage();
  const idleFrame = await (async () => {
    const stamps = [await nextFrame()];
    for (let i = 0; i < 30; i += 1) stamps.push(await nextFrame());
    return median(stamps.slice(1).map((stamp, i) => stamp - stamps[i]));
  })();
  for (const [width, height] of sizes) {
    const canvas = photo(width, height);
    const pixels = canvas.getContext('2d')!.getImageData(0, 0, width, height).data;
    const image = new Image();
    image.src = canvas.toDataURL('image/png');
    await image.decode();
    const decoded = { image, width, height };
    const window = 2 * Math.max(10, Math.min(36, Math.round(Math.min(width, height) * 0.07))) + 1;
    const graphicsMagick = await commands.graphicsMagickLat(ppmBase64(canvas), window, 5);
    const shown = shownCanvas();
    const extractInkMs = timed(() => extractInk(pixels, width, height, 66, 'blue'));
    const drag = dragStep(decoded, shown);
    const twin = { ...decoded };
    let turn = 0;
    const previewStepMs = await timedInFrames(drag);
    results.push({
      photo: `${width}x${height}`,
      window: `${window}x${window}`,
      extractInkMs,
      previewStepMs,
      whileDragging: await framesWhileDragging(drag),
      sensitivityStepMs: await timedInFrames((run) => previewStep(decoded, shown, run % 2 === 0 ? 66 : 67)),
      pngPreviewStepMs: timed(() => inkImageToPng(extractInkImage((turn += 1) % 2 === 0 ? decoded : twin, WHOLE_IMAGE, 66, 'blue')!)),
      graphicsMagick,
      ratios: {
        extractInkToGraphicsMagick: extractInkMs / graphicsMagick.latOneThreadMs,
        previewStepToGraphicsMagick: previewStepMs / graphicsMagick.latOneThreadMs,
      },
    });
    shown.remove();
  }
  const report = {
    what: {
      extractInkMs: 'median of 25 runs of extractInk on the photo\'s RGBA pixels in memory (grey, integral image, threshold, speck filter, recolouring), one thread',
      previewStepMs:
        'median of 25 preview steps as while the frame is dragged, each started at the beginning of its own frame: draw the photo into the working canvas (at most 960 px, so 960x540 for both photos), read its pixels, extractInk, crop, put the pixels into a canvas on the page; timed until that frame\'s style, layout, paint and hand-over to the compositor are done (a message posted from the frame callback arrives). Not included: waiting for the frame to begin, the compositor\'s own threads, the dialog\'s React render',
      whileDragging: `the same step in each of ${FRAMES} frames in a row: median and 90th-percentile time between frame starts and the frames per second kept; the display runs at 1000 / idleFrameMs`,
      sensitivityStepMs: 'as previewStepMs, but only the sensitivity changes (66 and 67 in turn): the drawn and prepared working image is kept, so this is the threshold pass, recolouring, crop and showing',
      pngPreviewStepMs: 'median of 25 runs of the former step for comparison, timed as before: draw, read, extractInk, crop, encode the PNG data URL; not included: the <img> decoding it and the frame showing it (the PNG is now made once, on confirming)',
      'graphicsMagick.latOneThreadMs': 'gm benchmark, one thread: read the PPM, grey, local adaptive threshold of the same window and offset 14, written nowhere; per iteration',
      'graphicsMagick.readOnlyMs': 'gm benchmark reading the same PPM into nothing: the share of the figure above that is not thresholding',
      'graphicsMagick.latAllThreadsMs': 'the same threshold with eight threads',
      ratios: 'ours / GraphicsMagick one thread, from the same run',
    },
    chromium: navigator.userAgent,
    idleFrameMs: idleFrame,
    loadAverage: { before: loadBefore, after: await commands.loadAverage() },
    results,
  };
  console.log(JSON.stringify(report, null, 2));
  const ms = (value: number) => `${value.toFixed(1)} ms`;
  for (const result of results) {
    const reference = result.graphicsMagick.latOneThreadMs;
    console.log(
      `${result.photo}: extractInk ${ms(result.extractInkMs)}, preview step ${ms(result.previewStepMs)} ` +
        `(${result.whileDragging.framesPerSecond.toFixed(1)} frames/s while dragging), sensitivity step ${ms(result.sensitivityStepMs)}, former PNG step ${ms(result.pngPreviewStepMs)}; ` +
        `GraphicsMagick ${ms(reference)}; ratios ${result.ratios.extractInkToGraphicsMagick.toFixed(3)} and ${result.ratios.previewStepToGraphicsMagick.toFixed(3)}`,
    );
  }
  console.log(`load average before ${report.loadAverage.before}, after ${report.loadAverage.after}`);
  await commands.saveResult(JSON.stringify(report, null, 2));
});
