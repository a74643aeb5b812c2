// The editor with a 300-page PDF in Chromium, beside references on the same file in the same run:
// time to the first drawn page, against the rendering library alone in the same browser (reading
// the file, opening it, drawing page 1 into a canvas of the editor's first canvas's size, with its
// worker started beforehand as the editor's is; run right after each opening, and each opening's
// ratio to it taken as well as the ratio of the medians) and against `pdftoppm -f 1 -l 1` at that width
// (its plain PPM output); the same for a 1000-page PDF beside the 300-page one, and the long tasks
// between choosing the file and the first page; time until every thumbnail in a tall window's rail
// is drawn (against pdftoppm drawing as many pages at the thumbnails' width), canvases holding a picture after scrolling to
// the end, and long tasks while scrolling. The editor's and the library's figures run from the
// file input's change to the page drawn (no process start); pdftoppm's is a whole process run,
// so it includes starting the tool (shown apart as `pdftoppm -v`).
// Chromium runs with the flags of the tests (tests/support/chromium.ts): software canvas and
// compositing, the harder case for the page's one thread.
import { execFile } from 'node:child_process';
import { loadavg } from 'node:os';
import { mkdir, readdir, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Browser, Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { launchBrowser, serveDist } from '../../tests/support/servedApp.ts';
import { longDocument } from '../longDocument.ts';
import { median } from '../figures.ts';
import { loadAverage } from '../loadAverage.ts';
import { openInEditor, scrollDown, type LongTask, type Scrolled } from './editorPage.ts';
import { libraryFiles, libraryFirstPage } from './libraryAlone.ts';

const run = promisify(execFile);
const root = path.resolve(import.meta.dirname, '../..');
const results = path.join(root, 'bench/results/editor');
const PAGE_COUNT = 300;
const LONGER_PAGE_COUNT = 1000;
const RUNS = 5;
/** Openings of the 300-page file, each followed by the library alone on it: the pairs the ratio is taken over. */
const FIRST_PAGE_PAIRS = 12;
const THUMBNAIL_RUNS = 3;
const FLING_RUNS = 3;
/** A wheel fling moves about 300 px a frame. */
const FLING_STEP = 300;

const round = (value: number) => Math.round(value * 10) / 10;

async function timeRuns(command: string, args: string[], runs = RUNS) {
  const times: number[] = [];
  for (let index = 0; index < runs; index += 1) {
    const start = performance.now();
    await run(command, args);
    times.push(performance.now() - start);
  }
  return median(times);
}

const pictures = () => {
  const canvases = [...document.querySelectorAll('canvas')];
  const live = canvases.filter((canvas) => canvas.width * canvas.height > 0);
  return {
    canvases: canvases.length,
    withPicture: live.length,
    sheetsWithPicture: live.filter((canvas) => canvas.classList.contains('document-canvas')).length,
    thumbnailsWithPicture: live.filter((canvas) => canvas.classList.contains('thumb-canvas')).length,
    backingMiB: live.reduce((sum, canvas) => sum + canvas.width * canvas.height * 4, 0) / 2 ** 20,
  };
};

/**
 * The fling's reference: a plain scroller of the editor's size holding as many blank boxes as the
 * document has pages, each as tall as a sheet with its gap, and nothing else: what scrolling the
 * same list costs the browser without the editor's work (no pictures, no placing, no React).
 */
const plainListPage = `<!doctype html><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; }
#scroller { position: absolute; overflow-y: auto; }
#scroller > div { margin: 0 auto 28px; background: #fff; border: 2px solid #ccd; box-sizing: border-box; }
</style><div id="scroller"></div>`;

async function plainListFling(
  browser: Browser,
  url: string,
  list: { count: number; itemHeight: number; itemWidth: number; box: { x: number; y: number; width: number; height: number } },
) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  await page.goto(`${url}bench-list/index.html`);
  await page.evaluate((shape) => {
    const scroller = document.querySelector<HTMLElement>('#scroller')!;
    Object.assign(scroller.style, { left: `${shape.box.x}px`, top: `${shape.box.y}px`, width: `${shape.box.width}px`, height: `${shape.box.height}px` });
    for (let index = 0; index < shape.count; index += 1) {
      const item = document.createElement('div');
      Object.assign(item.style, { width: `${shape.itemWidth}px`, height: `${shape.itemHeight - 28}px` });
      scroller.append(item);
    }
  }, list);
  const result = await page.evaluate(scrollDown, ['#scroller', FLING_STEP, Infinity] as const);
  await context.close();
  return result;
}

/** The 300-page file, the server with the reference pages, and the browser. */
async function setUp() {
  await mkdir(results, { recursive: true });
  const file = path.join(results, `long-${PAGE_COUNT}.pdf`);
  await writeFile(file, await longDocument(PAGE_COUNT));
  const workerFile = (await readdir(path.join(root, 'dist/assets'))).find((name) => name.startsWith('pdf.worker'))!;
  const server = await serveDist({ ...(await libraryFiles(workerFile)), '/bench-list/index.html': { type: 'text/html', body: plainListPage } });
  const chromium = await launchBrowser();
  return { file, server, chromium, browser: chromium.browser, url: server.url, errors: [] as string[], loadBefore: loadAverage() };
}

test('the editor with a 300-page PDF beside the rendering library and pdftoppm', async () => {
  const longerFile = path.join(results, `long-${LONGER_PAGE_COUNT}.pdf`);
  const { file, server, chromium, browser, url, errors, loadBefore } = await setUp();
  await writeFile(longerFile, await longDocument(LONGER_PAGE_COUNT));
  try {
    // The editor with 300 pages, the library alone right after it, then the editor with 1000
    // pages, taking turns. The library's time swings as much as the editor's between runs on a
    // shared machine, so each opening is also compared with the library run right after it: the
    // median of those ratios beside the ratio of the medians.
    const firstPage: number[] = [];
    const longerFirstPage: number[] = [];
    const library: number[] = [];
    const pairs: { editor: number; library: number; ratio: number; load: number }[] = [];
    const longestBeforeFirstPage: number[] = [];
    let canvasWidth = 0;
    const editorFirstPage = async (pdf: string) => {
      const opened = await openInEditor(browser, url, pdf, { width: 1400, height: 900 });
      const marks = await opened.page.evaluate(() => window.__bench);
      canvasWidth = await opened.page.evaluate(
        () => document.querySelector<HTMLCanvasElement>('section[data-page-index="0"] canvas.document-canvas')!.width,
      );
      errors.push(...opened.errors);
      await opened.context.close();
      const before = marks.longTasks.filter((task) => task.start + task.duration > marks.start! && task.start < marks.firstPage!);
      longestBeforeFirstPage.push(Math.max(0, ...before.map((task) => task.duration)));
      return marks.firstPage! - marks.start!;
    };
    for (let index = 0; index < FIRST_PAGE_PAIRS; index += 1) {
      const editor = await editorFirstPage(file);
      const alone = await libraryFirstPage(browser, url, file, canvasWidth);
      firstPage.push(editor);
      library.push(alone);
      pairs.push({ editor: round(editor), library: round(alone), ratio: Math.round((editor / alone) * 100) / 100, load: loadavg()[0] });
      if (index < RUNS) longerFirstPage.push(await editorFirstPage(longerFile));
    }
    const pdftoppmMs = await timeRuns('pdftoppm', [
      '-f', '1', '-l', '1', '-scale-to-x', String(canvasWidth), '-scale-to-y', '-1', file, path.join(results, 'pdftoppm'),
    ]);
    const processStartMs = await timeRuns('pdftoppm', ['-v']);

    // A tall window, its rail showing about twenty thumbnails: the time until every thumbnail in
    // the rail's view is drawn; pdftoppm draws as many pages at the thumbnails' width, as often.
    const thumbnails: number[] = [];
    let thumbnailWidth = 0;
    let thumbnailCount = 0;
    for (let index = 0; index < THUMBNAIL_RUNS; index += 1) {
      const opened = await openInEditor(browser, url, file, { width: 1400, height: 4700 });
      const inView = await opened.page.waitForFunction(
        () => {
          const list = document.querySelector('.thumbs-list')!.getBoundingClientRect();
          const items = [...document.querySelectorAll<HTMLElement>('.thumbs-list li[data-thumb-index]')].filter((item) => {
            const box = item.getBoundingClientRect();
            return box.bottom > list.top && box.top < list.bottom;
          });
          const indices = items.map((item) => Number(item.dataset.thumbIndex));
          const drawn = window.__bench.thumbnailsDrawn;
          return indices.length > 0 && indices.every((page) => drawn[page] !== undefined) ? indices : null;
        },
        null,
        { timeout: 120_000, polling: 100 },
      );
      const indices = (await inView.jsonValue()) as number[];
      const marks = await opened.page.evaluate(() => window.__bench);
      thumbnails.push(Math.max(...indices.map((page) => marks.thumbnailsDrawn[page])) - marks.start!);
      thumbnailCount = indices.length;
      thumbnailWidth = await opened.page.evaluate(() => document.querySelector<HTMLCanvasElement>('.thumb-canvas.is-ready')!.width);
      errors.push(...opened.errors);
      await opened.context.close();
    }
    const pdftoppmThumbnailsMs = await timeRuns(
      'pdftoppm',
      ['-f', '1', '-l', String(thumbnailCount), '-scale-to-x', String(thumbnailWidth), '-scale-to-y', '-1', file, path.join(results, 'pdftoppm')],
      THUMBNAIL_RUNS,
    );

    const report = {
      pages: PAGE_COUNT,
      fileMiB: round((await stat(file)).size / 2 ** 20),
      loadAverage: { before: loadBefore, after: loadAverage() },
      firstPageMs: {
        editor: round(median(firstPage)),
        library: round(median(library)),
        ratioToLibrary: Math.round((median(firstPage) / median(library)) * 100) / 100,
        // Each opening against the library alone run right after it.
        medianPairRatio: median(pairs.map((pair) => pair.ratio)),
        pairs,
        pdftoppm: round(pdftoppmMs),
        ratio: round(median(firstPage) / pdftoppmMs),
        canvasWidth,
        pdftoppmProcessStart: round(processStartMs),
        editorRuns: firstPage.map(round),
        libraryRuns: library.map(round),
        longer: {
          pages: LONGER_PAGE_COUNT,
          editor: round(median(longerFirstPage)),
          ratioTo300: round(median(longerFirstPage) / median(firstPage)),
          runs: longerFirstPage.map(round),
        },
        // The longest task between choosing the file and the first page, per opening (300 and 1000 pages in turn).
        longestTaskBeforeFirstPageMs: longestBeforeFirstPage.map(round),
      },
      thumbnailsInViewMs: {
        count: thumbnailCount,
        median: round(median(thumbnails)),
        pdftoppm: round(pdftoppmThumbnailsMs),
        ratio: round(median(thumbnails) / pdftoppmThumbnailsMs),
        thumbnailWidth,
        runs: thumbnails.map(round),
      },
      errors,
    };
    await writeFile(path.join(results, 'editor.json'), `${JSON.stringify(report, null, 2)}\n`);
    console.log(`${PAGE_COUNT}-page PDF (${report.fileMiB} MiB), Chromium ${browser.version()}`);
    console.log(`load average before ${report.loadAverage.before}, after ${report.loadAverage.after}`);
    console.log(
      `first page drawn:      editor ${report.firstPageMs.editor} ms | library alone ${report.firstPageMs.library} ms | ratio of medians ${report.firstPageMs.ratioToLibrary}x, median of the pairs' ratios ${report.firstPageMs.medianPairRatio}x (${FIRST_PAGE_PAIRS} pairs)`,
    );
    console.log(`pairs (editor / library ms, ratio, load): ${pairs.map((pair) => `${pair.editor}/${pair.library} ${pair.ratio}x @${pair.load.toFixed(1)}`).join(', ')}`);
    console.log(
      `first page, ${LONGER_PAGE_COUNT} pages: editor ${report.firstPageMs.longer.editor} ms | ratio to ${PAGE_COUNT} pages ${report.firstPageMs.longer.ratioTo300}x; longest task before the first page: ${round(Math.max(...longestBeforeFirstPage))} ms, openings with one over 50 ms: ${longestBeforeFirstPage.filter((ms) => ms > 50).length} of ${longestBeforeFirstPage.length}`,
    );
    console.log(
      `first page drawn:      editor ${report.firstPageMs.editor} ms | pdftoppm -f 1 -l 1 -scale-to-x ${canvasWidth} (PPM): ${report.firstPageMs.pdftoppm} ms (of it process start ${report.firstPageMs.pdftoppmProcessStart} ms) | ratio ${report.firstPageMs.ratio}x (medians of ${FIRST_PAGE_PAIRS} and ${RUNS})`,
    );
    console.log(
      `thumbnails in view:    editor ${report.thumbnailsInViewMs.median} ms for ${thumbnailCount} (1400 x 4700 window) | pdftoppm -f 1 -l ${thumbnailCount} -scale-to-x ${thumbnailWidth} (PPM): ${report.thumbnailsInViewMs.pdftoppm} ms | ratio ${report.thumbnailsInViewMs.ratio}x (medians of ${THUMBNAIL_RUNS})`,
    );
    expect(errors).toEqual([]);
  } finally {
    await chromium.close();
    await server.close();
  }
});

/**
 * The long tasks from the fling's last frame until the pictures where it stopped are drawn (the
 * sheet at the reading line and the thumbnails in the rail's view) and the page is quiet: a
 * second without a long task, or five seconds after those pictures (a loaded machine is never quiet).
 */
async function settling(page: Page) {
  const end = await page.evaluate(() => performance.now());
  const drawn = await page.waitForFunction(
    () => {
      const current = document.querySelector('section.page-sheet-block.is-active .document-sheet');
      if (current === null || current.querySelector('.sheet-placeholder') !== null) return null;
      const list = document.querySelector('.thumbs-list')!.getBoundingClientRect();
      const waiting = [...document.querySelectorAll('.thumbs-list li[data-thumb-index]')].some((item) => {
        const box = item.getBoundingClientRect();
        return box.bottom > list.top && box.top < list.bottom && item.querySelector('.thumb-loading') !== null;
      });
      return waiting ? null : performance.now();
    },
    null,
    { timeout: 120_000, polling: 100 },
  );
  const drawnAt = (await drawn.jsonValue()) as number;
  await page.waitForFunction(
    ([since, pictures]) => {
      const last = Math.max(since, ...window.__bench.longTasks.map((task) => task.start + task.duration));
      return performance.now() - last > 1000 || performance.now() - pictures > 5000;
    },
    [end, drawnAt] as [number, number],
    { timeout: 120_000, polling: 200 },
  );
  const tasks = (await page.evaluate(() => window.__bench.longTasks)).filter((task) => task.start + task.duration > end);
  return {
    tasks,
    tasksOver100Ms: tasks.filter((task) => task.duration > 100).length,
    longestTaskMs: Math.max(0, ...tasks.map((task) => task.duration)),
  };
}

test('a fling through a 300-page PDF beside the same list in a plain page', async () => {
  const { file, server, chromium, browser, url, errors, loadBefore } = await setUp();
  try {
    // A fling through the whole document, 300 px per frame, beside the same list scrolled in a
    // plain page (taking turns); the first fling also counts the pictures before and after.
    const editorFlings: Scrolled[] = [];
    const plainFlings: Scrolled[] = [];
    const afterStops: Awaited<ReturnType<typeof settling>>[] = [];
    let atStart: ReturnType<typeof pictures> | null = null;
    let atEnd: ReturnType<typeof pictures> | null = null;
    let railCount: string | null = null;
    let afterFirstPage: LongTask[] = [];
    let scrollStartMs = 0;
    let shown = 0;
    for (let index = 0; index < FLING_RUNS; index += 1) {
      const opened = await openInEditor(browser, url, file, { width: 1400, height: 900 });
      const page = opened.page;
      const shape = await page.evaluate((count) => {
        const box = document.querySelector('.document-scroll')!.getBoundingClientRect();
        const stack = document.querySelector('.document-pages-stack')!.getBoundingClientRect().height;
        const sheet = document.querySelector('.document-sheet')!.getBoundingClientRect().width;
        return { count, itemHeight: (stack + 28) / count, itemWidth: sheet, box: { x: box.x, y: box.y, width: box.width, height: box.height } };
      }, PAGE_COUNT);
      if (index === 0) atStart = await page.evaluate(pictures);
      await page.evaluate(() => (window.__bench.scrollStart = performance.now()));
      editorFlings.push(await page.evaluate(scrollDown, ['.document-scroll', FLING_STEP, Infinity] as const));
      afterStops.push(await settling(page));
      if (index === 0) {
        await page.waitForFunction(
          (count) => {
            const last = document.querySelector(`section[data-page-index="${count - 1}"] .document-sheet`);
            return last !== null && last.querySelector('.sheet-placeholder') === null;
          },
          PAGE_COUNT,
          { timeout: 60_000 },
        );
        await page.waitForTimeout(1500);
        atEnd = await page.evaluate(pictures);
        railCount = await page.locator('.rail-count').textContent();
        const marks = await page.evaluate(() => window.__bench);
        afterFirstPage = marks.longTasks.filter((task) => task.start >= marks.firstPage!);
        scrollStartMs = marks.scrollStart! - marks.firstPage!;
        shown = marks.firstPage!;
      }
      errors.push(...opened.errors);
      await opened.context.close();
      plainFlings.push(await plainListFling(browser, url, shape));
    }
    const framesPerSecond = (fling: { frames: number; ms: number }) => (fling.frames / fling.ms) * 1000;
    const report = {
      pages: PAGE_COUNT,
      loadAverage: { before: loadBefore, after: loadAverage() },
      scroll: {
        railCountAtEnd: railCount,
        picturesAtStart: atStart,
        picturesAtEnd: { ...atEnd!, backingMiB: round(atEnd!.backingMiB) },
        longTasksAfterFirstPage: afterFirstPage.length,
        longestTaskMs: round(Math.max(0, ...afterFirstPage.map((task) => task.duration))),
        tasksOver100Ms: afterFirstPage.filter((task) => task.duration > 100).length,
        // Milliseconds after the first page was drawn; the scrolling began at scrollStartMs.
        scrollStartMs: round(scrollStartMs),
        longTasks: afterFirstPage.map((task) => ({ atMs: round(task.start - shown), ms: round(task.duration) })),
      },
      // Frames per second while flinging FLING_STEP px a frame from the top to the end (medians),
      // and the longest task during the fling; the plain list is the same scroller and heights
      // without the editor's work.
      fling: {
        stepPx: FLING_STEP,
        editorFps: round(median(editorFlings.map(framesPerSecond))),
        plainListFps: round(median(plainFlings.map(framesPerSecond))),
        ratio: round(median(plainFlings.map(framesPerSecond)) / median(editorFlings.map(framesPerSecond))),
        editorLongestTaskMs: round(Math.max(...editorFlings.map((fling) => fling.longestTaskMs))),
        plainListLongestTaskMs: round(Math.max(...plainFlings.map((fling) => fling.longestTaskMs))),
        editorTasksOver100Ms: editorFlings.map((fling) => fling.tasksOver100Ms),
        // From the last frame of the fling until the pictures at the end are drawn and the page is quiet.
        afterStop: afterStops.map((stop) => ({ tasksOver100Ms: stop.tasksOver100Ms, longestTaskMs: round(stop.longestTaskMs), tasksOver50Ms: stop.tasks.length })),
        editorRuns: editorFlings.map((fling) => ({ frames: fling.frames, ms: round(fling.ms), fps: round(framesPerSecond(fling)) })),
        plainListRuns: plainFlings.map((fling) => ({ frames: fling.frames, ms: round(fling.ms), fps: round(framesPerSecond(fling)) })),
      },
      errors,
    };
    await writeFile(path.join(results, 'editor-fling.json'), `${JSON.stringify(report, null, 2)}\n`);
    console.log(`${PAGE_COUNT}-page PDF, Chromium ${browser.version()}; load average before ${report.loadAverage.before}, after ${report.loadAverage.after}`);
    console.log(`canvases with picture: ${atStart!.withPicture} after opening, ${atEnd!.withPicture} after scrolling to the end (${atEnd!.sheetsWithPicture} sheets, ${atEnd!.thumbnailsWithPicture} thumbnails, ${report.scroll.picturesAtEnd.backingMiB} MiB), of ${atEnd!.canvases} canvases`);
    console.log(`after the first page, through the first fling and its settling: ${report.scroll.longTasksAfterFirstPage} long tasks over 50 ms, longest ${report.scroll.longestTaskMs} ms, over 100 ms: ${report.scroll.tasksOver100Ms}; rail at the end: ${railCount}`);
    console.log(
      `fling through ${PAGE_COUNT} pages, ${FLING_STEP} px a frame: editor ${report.fling.editorFps} frames/s (longest task ${report.fling.editorLongestTaskMs} ms, over 100 ms per fling ${report.fling.editorTasksOver100Ms.join(' / ')}) | the same list, plain page ${report.fling.plainListFps} frames/s (longest task ${report.fling.plainListLongestTaskMs} ms) | ratio ${report.fling.ratio}x (medians of ${FLING_RUNS})`,
    );
    console.log(
      `after each stop, until its pictures are drawn: tasks over 100 ms ${report.fling.afterStop.map((stop) => stop.tasksOver100Ms).join(' / ')}, longest ${report.fling.afterStop.map((stop) => stop.longestTaskMs).join(' / ')} ms`,
    );
    expect(errors).toEqual([]);
  } finally {
    await chromium.close();
    await server.close();
  }
});
