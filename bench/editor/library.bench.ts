// The editor beside the rendering library alone, in the same browser and run, on a 100-page
// 300 dpi scan and a 1000-page text document:
// - the first page: from the file input's change until page 1 is drawn, into a canvas of the
//   editor's first sheet's pixel size in both (libraryAlone.ts first.html: read, open, draw; the
//   editor's includes everything it does on opening). Each opening of the editor is followed by
//   the library's, and each pair's ratio is taken with its load average.
// - scrolling: the frame rate while the document's scroller is moved a fixed step in every
//   animation frame, the editor's page stack beside the library's own viewer (libraryAlone.ts
//   viewer.html) placed in the editor's scroller's box with pages the editor's sheet width, drawn
//   at the same pixel ratio. Two speeds: a wheel fling (300 px a frame) through the whole document,
//   and reading speed (40 px a frame) over the first pages, slow enough that both draw the pages
//   as they pass. Both are opened, their first page drawn, and left until quiet (a second without
//   a long task: the pictures of opening drawn) before scrolling, with the mouse resting over the
//   scroller's middle; the editor's figure includes its pages rail. Runs alternate, editor first.
// Run: bench/editor/run.sh library (needs dist/); report bench/results/editor/beside-library.json.
import { loadavg } from 'node:os';
import { readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchBrowser, serveDist } from '../../tests/support/servedApp.ts';
import { median } from '../figures.ts';
import { loadAverage } from '../loadAverage.ts';
import { instrument, openInEditor, quiet, scrollDown, type Scrolled } from './editorPage.ts';
import { longInputs, results } from './inputs.ts';
import { libraryFiles, libraryFirstPage } from './libraryAlone.ts';

const root = path.resolve(import.meta.dirname, '../..');
const VIEWPORT = { width: 1400, height: 900 };
const FIRST_PAGE_PAIRS = Number(process.env.BENCH_FIRST_PAGE_PAIRS ?? 7);
const SCROLL_PAIRS = Number(process.env.BENCH_SCROLL_PAIRS ?? 3);
const SPEEDS = [
  { name: 'fling', step: 300, pages: 100 },
  { name: 'reading', step: 40, pages: 15 },
] as const;

const round = (value: number) => Math.round(value * 10) / 10;
const ratio = (value: number) => Math.round(value * 100) / 100;

let server: Awaited<ReturnType<typeof serveDist>>;
let chromium: Awaited<ReturnType<typeof launchBrowser>>;
let browser: Browser;
let inputs: { scan100: string; text1000: string };

beforeAll(async () => {
  const workerFile = (await readdir(path.join(root, 'dist/assets'))).find((name) => name.startsWith('pdf.worker'))!;
  server = await serveDist(await libraryFiles(workerFile));
  chromium = await launchBrowser();
  browser = chromium.browser;
  inputs = await longInputs(browser);
}, 30 * 60_000);

afterAll(async () => {
  await chromium?.close();
  await server?.close();
});

async function report(name: string, section: string, value: unknown) {
  const out = path.join(results, 'beside-library.json');
  const earlier = await readFile(out, 'utf8').then(JSON.parse, () => ({}));
  earlier[name] = { ...earlier[name], [section]: value, chromium: browser.version() };
  await writeFile(out, `${JSON.stringify(earlier, null, 2)}\n`);
}

async function firstPage(name: string, file: string) {
  const loadBefore = loadAverage();
  const pairs: { editor: number; library: number; ratio: number; load: number }[] = [];
  const errors: string[] = [];
  let canvasWidth = 0;
  for (let index = 0; index < FIRST_PAGE_PAIRS; index += 1) {
    const opened = await openInEditor(browser, server.url, file, VIEWPORT);
    const marks = await opened.page.evaluate(() => window.__bench);
    canvasWidth = await opened.page.evaluate(
      () => document.querySelector<HTMLCanvasElement>('section[data-page-index="0"] canvas.document-canvas')!.width,
    );
    errors.push(...opened.errors);
    await opened.context.close();
    const editor = marks.firstPage! - marks.start!;
    const library = await libraryFirstPage(browser, server.url, file, canvasWidth);
    pairs.push({ editor: round(editor), library: round(library), ratio: ratio(editor / library), load: round(loadavg()[0]) });
  }
  const figures = {
    loadAverage: { before: loadBefore, after: loadAverage() },
    canvasWidth,
    editorMs: round(median(pairs.map((pair) => pair.editor))),
    libraryMs: round(median(pairs.map((pair) => pair.library))),
    ratioOfMedians: ratio(median(pairs.map((pair) => pair.editor)) / median(pairs.map((pair) => pair.library))),
    medianPairRatio: median(pairs.map((pair) => pair.ratio)),
    pairs,
  };
  await report(name, 'firstPage', figures);
  console.log(`${name}: first page drawn ${canvasWidth} px wide, load ${figures.loadAverage.before} → ${figures.loadAverage.after}`);
  console.log(
    `  editor ${figures.editorMs} ms | library alone ${figures.libraryMs} ms | ratio of medians ${figures.ratioOfMedians}x, median of pair ratios ${figures.medianPairRatio}x (${pairs.length} pairs)`,
  );
  console.log(`  pairs (editor/library ms, ratio, load): ${pairs.map((pair) => `${pair.editor}/${pair.library} ${pair.ratio}x @${pair.load}`).join(', ')}`);
  expect(errors).toEqual([]);
}

interface Shape {
  box: { left: number; top: number; width: number; height: number };
  sheetWidth: number;
  /** Scroll height per page. */
  pitch: number;
}

async function editorScroll(file: string, step: number, pages: number): Promise<{ shape: Shape; scrolled: Scrolled; errors: string[] }> {
  const { context, page, errors } = await openInEditor(browser, server.url, file, VIEWPORT);
  try {
    await settle(page);
    const shape = await page.evaluate(() => {
      const scroller = document.querySelector('.document-scroll')!;
      const box = scroller.getBoundingClientRect();
      const count = Number(document.querySelector('.rail-count')!.textContent!.split('/')[1]);
      return {
        box: { left: box.left, top: box.top, width: box.width, height: box.height },
        sheetWidth: document.querySelector('canvas.document-canvas')!.getBoundingClientRect().width,
        pitch: scroller.scrollHeight / Math.max(1, count),
      };
    });
    await pointAtMiddle(page, shape.box);
    const scrolled = await page.evaluate(scrollDown, ['.document-scroll', step, pages * shape.pitch] as const);
    return { shape, scrolled, errors };
  } finally {
    await context.close();
  }
}

/** Both pages start scrolling at rest: the pictures of opening drawn (the editor's rail too) and the page quiet. */
async function settle(page: Page) {
  await quiet(page);
  await page.evaluate(() => window.__bench.stopWatching());
}

/**
 * The mouse rests over the middle of the scroller, as it does while a wheel scrolls it: after each
 * scroll the browser finds what lies under it anew in both pages. (The editor's mouse would
 * otherwise stay where it chose the file, and the library page's nowhere.)
 */
const pointAtMiddle = (page: Page, box: Shape['box']) => page.mouse.move(box.left + box.width / 2, box.top + box.height / 2);

interface ViewerState {
  ready: boolean;
  width: number;
  box: Shape['box'] | null;
  firstPageMs: number | null;
  rendered: number;
}
const viewerState = (page: Page) => page.evaluate(() => (window as unknown as { __library: ViewerState }).__library);

async function libraryScroll(file: string, shape: Shape, step: number, pages: number): Promise<{ scrolled: Scrolled; drawn: number }> {
  const context = await browser.newContext({ viewport: VIEWPORT });
  await context.addInitScript(instrument);
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}bench-library/viewer.html`);
    await page.waitForFunction(() => (window as unknown as { __library: ViewerState }).__library.ready, null, { timeout: 60_000 });
    await page.evaluate((given) => Object.assign((window as unknown as { __library: ViewerState }).__library, given), {
      width: shape.sheetWidth,
      box: shape.box,
    });
    await page.locator('input').setInputFiles(file);
    await page.waitForFunction(() => (window as unknown as { __library: ViewerState }).__library.firstPageMs !== null, null, {
      timeout: 120_000,
    });
    await settle(page);
    await pointAtMiddle(page, shape.box);
    const before = (await viewerState(page)).rendered;
    const scrolled = await page.evaluate(scrollDown, ['#viewerContainer', step, pages * shape.pitch] as const);
    return { scrolled, drawn: (await viewerState(page)).rendered - before };
  } finally {
    await context.close();
  }
}

async function scrolling(name: string, file: string) {
  const errors: string[] = [];
  for (const speed of SPEEDS) {
    const loadBefore = loadAverage();
    const pairs: { editor: Scrolled; library: Scrolled; libraryDrew: number; ratio: number; load: number }[] = [];
    let shape: Shape | null = null;
    for (let index = 0; index < SCROLL_PAIRS; index += 1) {
      const editor = await editorScroll(file, speed.step, speed.pages);
      shape = editor.shape;
      errors.push(...editor.errors);
      const library = await libraryScroll(file, editor.shape, speed.step, speed.pages);
      pairs.push({
        editor: editor.scrolled,
        library: library.scrolled,
        libraryDrew: library.drawn,
        // Above 1: the editor gives fewer frames than the library alone.
        ratio: ratio(library.scrolled.fps / editor.scrolled.fps),
        load: round(loadavg()[0]),
      });
    }
    const figures = {
      stepPx: speed.step,
      pages: speed.pages,
      sheetWidth: shape!.sheetWidth,
      loadAverage: { before: loadBefore, after: loadAverage() },
      editorFps: round(median(pairs.map((pair) => pair.editor.fps))),
      libraryFps: round(median(pairs.map((pair) => pair.library.fps))),
      ratioOfMedians: ratio(median(pairs.map((pair) => pair.library.fps)) / median(pairs.map((pair) => pair.editor.fps))),
      medianPairRatio: median(pairs.map((pair) => pair.ratio)),
      pairs: pairs.map((pair) => ({
        ...pair,
        editor: { ...pair.editor, fps: round(pair.editor.fps), ms: round(pair.editor.ms) },
        library: { ...pair.library, fps: round(pair.library.fps), ms: round(pair.library.ms) },
      })),
    };
    await report(name, speed.name, figures);
    console.log(
      `${name}: ${speed.name}, ${speed.step} px a frame over ${figures.pages} pages (sheets ${figures.sheetWidth} px wide), load ${figures.loadAverage.before} → ${figures.loadAverage.after}`,
    );
    console.log(
      `  editor ${figures.editorFps} frames/s | library alone ${figures.libraryFps} frames/s | ratio of medians ${figures.ratioOfMedians}x, median of pair ratios ${figures.medianPairRatio}x (${pairs.length} pairs)`,
    );
    for (const pair of pairs) {
      const line = (run: Scrolled) => `${round(run.fps)} fps, p95 ${round(run.frameP95Ms)} ms, longest ${round(run.longestFrameMs)} ms`;
      console.log(`  editor ${line(pair.editor)} | library ${line(pair.library)}, drew ${pair.libraryDrew} pages | ${pair.ratio}x @${pair.load}`);
    }
  }
  expect(errors).toEqual([]);
}

test('first page beside the library alone: 100-page scan', () => firstPage('scan-100', inputs.scan100), 30 * 60_000);
test('first page beside the library alone: 1000-page text', () => firstPage('text-1000', inputs.text1000), 30 * 60_000);
test('scrolling beside the library alone: 100-page scan', () => scrolling('scan-100', inputs.scan100), 60 * 60_000);
test('scrolling beside the library alone: 1000-page text', () => scrolling('text-1000', inputs.text1000), 60 * 60_000);
