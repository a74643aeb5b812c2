// The editor with a 300-page PDF in Chromium, beside pdftoppm on the same file in the same run:
// time to the first drawn page (against `pdftoppm -f 1 -l 1` at the width of the editor's first
// canvas, its plain PPM output), time to the first 20 thumbnails (against pdftoppm drawing the
// same pages at the thumbnails' width), canvases holding a picture after scrolling to the end,
// and long tasks while scrolling. The editor's figures run from the file
// input's change to the first page in the DOM (no process start); pdftoppm's is a whole process
// run, so it includes starting the tool (shown apart as `pdftoppm -v`).
// Chromium runs with the flags of the tests (tests/support/chromium.ts): software canvas and
// compositing, the harder case for the page's one thread.
import { execFile } from 'node:child_process';
import { mkdir, stat, writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Browser } from 'playwright-core';
import { expect, test } from 'vitest';
import { launchBrowser, serveDist } from '../../tests/support/servedApp.ts';
import { longDocument } from '../longDocument.ts';
import { median } from '../median.ts';

const run = promisify(execFile);
const root = path.resolve(import.meta.dirname, '../..');
const results = path.join(root, 'bench/results/editor');
const PAGE_COUNT = 300;
const RUNS = 5;
const THUMBNAIL_RUNS = 3;

interface LongTask {
  start: number;
  duration: number;
}
interface Marks {
  start: number | null;
  firstPage: number | null;
  twentyThumbnails: number | null;
  scrollStart: number | null;
  longTasks: LongTask[];
}
declare global {
  interface Window {
    __bench: Marks;
  }
}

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

const loadAverage = () => loadavg().map((value) => value.toFixed(2)).join(' ');

// Marks in the page, as soon as the DOM shows them: the file input's change, the first page
// drawn, 20 thumbnails drawn; and every long task with its start.
const instrument = () => {
  const marks: Marks = { start: null, firstPage: null, twentyThumbnails: null, scrollStart: null, longTasks: [] };
  window.__bench = marks;
  document.addEventListener('change', () => (marks.start ??= performance.now()), true);
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) marks.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  new MutationObserver(() => {
    if (marks.start === null) return;
    if (marks.firstPage === null) {
      const sheet = document.querySelector('section[data-page-index="0"] .document-sheet');
      if (sheet && !sheet.querySelector('.sheet-placeholder')) marks.firstPage = performance.now();
    }
    if (marks.twentyThumbnails === null && document.querySelectorAll('.thumb-canvas.is-ready').length >= 20) {
      marks.twentyThumbnails = performance.now();
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
};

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

async function openInEditor(browser: Browser, url: string, file: string, viewport: { width: number; height: number }) {
  const context = await browser.newContext({ viewport, locale: 'de-DE' });
  await context.addInitScript(instrument);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'PDF vom Gerät wählen', exact: true }).click(),
  ]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => window.__bench.firstPage !== null, null, { timeout: 60_000 });
  return { context, page, errors };
}

test('the editor with a 300-page PDF beside pdftoppm', async () => {
  await mkdir(results, { recursive: true });
  const file = path.join(results, `long-${PAGE_COUNT}.pdf`);
  await writeFile(file, await longDocument(PAGE_COUNT));

  const server = await serveDist();
  const chromium = await launchBrowser();
  const { browser } = chromium;
  const url = server.url;
  const errors: string[] = [];
  const loadBefore = loadAverage();
  try {
    const firstPage: number[] = [];
    let canvasWidth = 0;
    for (let index = 0; index < RUNS; index += 1) {
      const opened = await openInEditor(browser, url, file, { width: 1400, height: 900 });
      const marks = await opened.page.evaluate(() => window.__bench);
      firstPage.push(marks.firstPage! - marks.start!);
      canvasWidth = await opened.page.evaluate(
        () => document.querySelector<HTMLCanvasElement>('section[data-page-index="0"] canvas.document-canvas')!.width,
      );
      errors.push(...opened.errors);
      await opened.context.close();
    }
    const pdftoppmMs = await timeRuns('pdftoppm', [
      '-f', '1', '-l', '1', '-scale-to-x', String(canvasWidth), '-scale-to-y', '-1', file, path.join(results, 'pdftoppm'),
    ]);
    const processStartMs = await timeRuns('pdftoppm', ['-v']);

    // A window tall enough for 20 thumbnails in the rail; pdftoppm draws the same 20 pages at the
    // thumbnails' width, as often.
    const thumbnails: number[] = [];
    let thumbnailWidth = 0;
    for (let index = 0; index < THUMBNAIL_RUNS; index += 1) {
      const opened = await openInEditor(browser, url, file, { width: 1400, height: 4700 });
      await opened.page.waitForFunction(() => window.__bench.twentyThumbnails !== null, null, { timeout: 120_000 });
      const marks = await opened.page.evaluate(() => window.__bench);
      thumbnails.push(marks.twentyThumbnails! - marks.start!);
      thumbnailWidth = await opened.page.evaluate(() => document.querySelector<HTMLCanvasElement>('.thumb-canvas.is-ready')!.width);
      errors.push(...opened.errors);
      await opened.context.close();
    }
    const pdftoppmThumbnailsMs = await timeRuns(
      'pdftoppm',
      ['-f', '1', '-l', '20', '-scale-to-x', String(thumbnailWidth), '-scale-to-y', '-1', file, path.join(results, 'pdftoppm')],
      THUMBNAIL_RUNS,
    );

    // Scroll the whole document 300 px per frame, as a fast fling, then let it settle.
    const opened = await openInEditor(browser, url, file, { width: 1400, height: 900 });
    const page = opened.page;
    const atStart = await page.evaluate(pictures);
    await page.evaluate(() => (window.__bench.scrollStart = performance.now()));
    const scrolled = await page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          const scroller = document.querySelector<HTMLElement>('.document-scroll')!;
          const begin = performance.now();
          const step = () => {
            scroller.scrollBy(0, 300);
            if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) resolve(performance.now() - begin);
            else requestAnimationFrame(step);
          };
          requestAnimationFrame(step);
        }),
    );
    await page.waitForFunction(
      (count) => {
        const last = document.querySelector(`section[data-page-index="${count - 1}"] .document-sheet`);
        return last !== null && last.querySelector('.sheet-placeholder') === null;
      },
      PAGE_COUNT,
      { timeout: 60_000 },
    );
    await page.waitForTimeout(1500);
    const atEnd = await page.evaluate(pictures);
    const railCount = await page.locator('.rail-count').textContent();
    const marks = await page.evaluate(() => window.__bench);
    const shown = marks.firstPage!;
    const afterFirstPage = marks.longTasks.filter((task) => task.start >= shown);
    errors.push(...opened.errors);
    await opened.context.close();

    const report = {
      pages: PAGE_COUNT,
      fileMiB: round((await stat(file)).size / 2 ** 20),
      loadAverage: { before: loadBefore, after: loadAverage() },
      firstPageMs: {
        editor: round(median(firstPage)),
        pdftoppm: round(pdftoppmMs),
        ratio: round(median(firstPage) / pdftoppmMs),
        canvasWidth,
        pdftoppmProcessStart: round(processStartMs),
        editorRuns: firstPage.map(round),
      },
      twentyThumbnailsMs: {
        median: round(median(thumbnails)),
        pdftoppm: round(pdftoppmThumbnailsMs),
        ratio: round(median(thumbnails) / pdftoppmThumbnailsMs),
        thumbnailWidth,
        runs: thumbnails.map(round),
      },
      scroll: {
        durationMs: round(scrolled),
        railCountAtEnd: railCount,
        picturesAtStart: atStart,
        picturesAtEnd: { ...atEnd, backingMiB: round(atEnd.backingMiB) },
        longTasksAfterFirstPage: afterFirstPage.length,
        longestTaskMs: round(Math.max(0, ...afterFirstPage.map((task) => task.duration))),
        tasksOver100Ms: afterFirstPage.filter((task) => task.duration > 100).length,
        // Milliseconds after the first page was drawn; the scrolling began at scrollStartMs.
        scrollStartMs: round(marks.scrollStart! - shown),
        longTasks: afterFirstPage.map((task) => ({ atMs: round(task.start - shown), ms: round(task.duration) })),
      },
      errors,
    };
    await writeFile(path.join(results, 'editor.json'), `${JSON.stringify(report, null, 2)}\n`);
    console.log(`${PAGE_COUNT}-page PDF (${report.fileMiB} MiB), Chromium ${browser.version()}`);
    console.log(`load average before ${report.loadAverage.before}, after ${report.loadAverage.after}`);
    console.log(
      `first page drawn:      editor ${report.firstPageMs.editor} ms | pdftoppm -f 1 -l 1 -scale-to-x ${canvasWidth} (PPM): ${report.firstPageMs.pdftoppm} ms (of it process start ${report.firstPageMs.pdftoppmProcessStart} ms) | ratio ${report.firstPageMs.ratio}x (medians of ${RUNS})`,
    );
    console.log(
      `first 20 thumbnails:   editor ${report.twentyThumbnailsMs.median} ms (1400 x 4700 window) | pdftoppm -f 1 -l 20 -scale-to-x ${thumbnailWidth} (PPM): ${report.twentyThumbnailsMs.pdftoppm} ms | ratio ${report.twentyThumbnailsMs.ratio}x (medians of ${THUMBNAIL_RUNS})`,
    );
    console.log(`canvases with picture: ${atStart.withPicture} after opening, ${atEnd.withPicture} after scrolling to the end (${atEnd.sheetsWithPicture} sheets, ${atEnd.thumbnailsWithPicture} thumbnails, ${report.scroll.picturesAtEnd.backingMiB} MiB), of ${atEnd.canvases} canvases`);
    console.log(`scrolling ${report.scroll.durationMs} ms: ${report.scroll.longTasksAfterFirstPage} long tasks over 50 ms, longest ${report.scroll.longestTaskMs} ms, over 100 ms: ${report.scroll.tasksOver100Ms}; rail at the end: ${railCount}`);
    expect(errors).toEqual([]);
  } finally {
    await chromium.close();
    await server.close();
  }
});
