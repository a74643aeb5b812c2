/**
 * The user's path through the built app, driven from Node in its own Chromium (the flags of the
 * tests): merging picked files with "Direkt speichern", and the longest main-thread task while a
 * very long document is merged or saved with a page blacked out. Each of our figures runs from
 * the click to the file written by the browser's download; the picking and the list step before
 * it are not timed. qpdf runs in turns with ours, timed the same way: from starting the command to
 * its file written (so its figure includes the process start, as ours includes the delivery).
 * `BENCH_DIST` serves another build (e.g. an older one) in place of dist/.
 */
import { execFile } from 'node:child_process';
import { mkdir, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Download, Page } from 'playwright-core';
import { preview } from 'vite';
import { launchBrowser } from '../../tests/support/servedApp.ts';
import { manyPagesPdf } from '../../tests/support/manyPagesPdf.ts';
import { median } from '../figures.ts';

const run = promisify(execFile);
const repoRoot = path.resolve(import.meta.dirname, '../..');
const workFolder = path.join(repoRoot, 'bench/results/engine/user-path');

interface LongTask {
  start: number;
  duration: number;
}
declare global {
  interface Window {
    __userPath: { longTasks: LongTask[]; clickedAt: number | null; statuses: string[] };
  }
}

/** Long tasks, the moment of the timed click (epoch ms) and every text the status line showed. */
function instrument(): void {
  const marks: Window['__userPath'] = { longTasks: [], clickedAt: null, statuses: [] };
  window.__userPath = marks;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) marks.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  document.addEventListener(
    'click',
    (event) => {
      if ((event.target as Element | null)?.closest?.('[data-bench-timed]')) marks.clickedAt = performance.timeOrigin + event.timeStamp;
    },
    true,
  );
  // Members of the global object live on the window itself: without the picker the file goes out as a download.
  (window as unknown as Record<string, unknown>).showSaveFilePicker = undefined;
  const watch = () => {
    const line = document.querySelector('.statusbar .status-text');
    if (!line) return void requestAnimationFrame(watch);
    new MutationObserver(() => marks.statuses.push(line.textContent ?? '')).observe(line, { childList: true, characterData: true, subtree: true });
  };
  document.addEventListener('DOMContentLoaded', watch);
}

async function servedApp() {
  const outDir = process.env.BENCH_DIST ? path.resolve(process.env.BENCH_DIST) : undefined;
  const server = await preview({
    root: path.join(repoRoot, 'web'),
    configFile: path.join(repoRoot, 'vite.config.ts'),
    logLevel: 'error',
    ...(outDir ? { build: { outDir } } : {}),
    preview: { host: '127.0.0.1', port: 0, strictPort: false, open: false },
  });
  const address = server.httpServer.address();
  if (!address || typeof address === 'string') throw new Error('preview server has no port');
  const chromium = await launchBrowser();
  const context = await chromium.newContext({ viewport: { width: 1280, height: 820 }, serviceWorkers: 'block' });
  await context.addInitScript(instrument);
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${address.port}/`);
  return {
    page,
    close: async () => {
      await chromium.close();
      await new Promise<void>((resolve) => {
        server.httpServer.close(() => resolve());
        (server.httpServer as { closeAllConnections?: () => void }).closeAllConnections?.();
      });
    },
  };
}

async function pick(page: Page, button: string, files: string[]): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: button, exact: true }).click()]);
  await chooser.setFiles(files, { timeout: 10 * 60_000 });
}

/** Clicks the button and waits for its download to be written; ms from the click event to that, and the file's size. */
async function timedDownload(page: Page, button: ReturnType<Page['getByRole']>): Promise<{ ms: number; bytes: number }> {
  await button.evaluate((element) => element.setAttribute('data-bench-timed', ''));
  await page.evaluate(() => (window.__userPath.clickedAt = null));
  const download = new Promise<Download>((resolve) => page.once('download', resolve));
  await button.click({ timeout: 60_000 });
  const file = await (await download).path();
  const writtenAt = Date.now();
  const clickedAt = await page.evaluate(() => window.__userPath.clickedAt);
  if (clickedAt === null) throw new Error('the click was not seen');
  return { ms: writtenAt - clickedAt, bytes: (await stat(file)).size };
}

async function timeQpdf(files: readonly string[]): Promise<{ ms: number; bytes: number }> {
  const output = path.join(workFolder, 'qpdf-merged.pdf');
  await rm(output, { force: true });
  const start = Date.now();
  await run('qpdf', ['--empty', '--pages', ...files, '--', output], { maxBuffer: 64 * 1024 * 1024 });
  const ms = Date.now() - start;
  return { ms, bytes: (await stat(output)).size };
}

export interface UserPathMerge {
  /** Picking the files into the merge list: from handing them over to the list ready for the merge. Not part of the median. */
  listStep: number;
  /** The first merge of the page: its code not yet compiled. Not part of the median. */
  first: number;
  ours: number;
  qpdf: number;
  oursBytes: number;
  qpdfBytes: number;
}

/** The files picked into the merge list at once, then `runs` turns: "Direkt speichern", then qpdf. Medians. */
async function userPathMerge(files: string[], runs: number): Promise<UserPathMerge> {
  await mkdir(workFolder, { recursive: true });
  const app = await servedApp();
  try {
    const { page } = app;
    await page.getByRole('button', { name: 'PDFs zusammenfügen' }).click();
    const listed = Date.now();
    await pick(page, 'Erste PDF auswählen', files);
    await page.locator('.combine-row').nth(files.length - 1).waitFor({ timeout: 10 * 60_000 });
    const save = page.getByRole('button', { name: 'Direkt speichern' });
    await save.and(page.locator(':enabled')).waitFor({ timeout: 10 * 60_000 });
    const listStep = Date.now() - listed;
    // The first merge compiles the code; the turns are the user's later merges.
    const first = await timedDownload(page, save);
    const ours: number[] = [];
    const qpdf: number[] = [];
    let oursBytes = 0;
    let qpdfBytes = 0;
    for (let index = 0; index < runs; index += 1) {
      await page.getByRole('button', { name: 'Direkt speichern' }).and(page.locator(':enabled')).waitFor();
      const mine = await timedDownload(page, save);
      ours.push(mine.ms);
      oursBytes = mine.bytes;
      const theirs = await timeQpdf(files);
      qpdf.push(theirs.ms);
      qpdfBytes = theirs.bytes;
    }
    return { listStep, first: first.ms, ours: median(ours), qpdf: median(qpdf), oursBytes, qpdfBytes };
  } finally {
    await app.close();
  }
}

export interface LongTaskFigures {
  /** From the click to the file written. */
  ms: number;
  /** The longest main-thread task in that time, and how many took over 250 ms. */
  longestTask: number;
  tasksOver250: number;
  /** Status lines that said how far the build got. */
  progressLines: number;
}

/**
 * A generated file of `pageCount` pages: merged with a two-page one through the merge screen, or
 * opened in the editor with one box blacked out on page 1 and saved as the safe copy.
 */
async function longDocumentTasks(kind: 'merge' | 'redaction', pageCount: number): Promise<LongTaskFigures> {
  await mkdir(workFolder, { recursive: true });
  const long = path.join(workFolder, `lang-${pageCount}.pdf`);
  const short = path.join(workFolder, 'kurz.pdf');
  await writeFile(long, manyPagesPdf(pageCount));
  await writeFile(short, manyPagesPdf(2));
  const app = await servedApp();
  try {
    const { page } = app;
    let button: ReturnType<Page['getByRole']>;
    if (kind === 'merge') {
      await page.getByRole('button', { name: 'PDFs zusammenfügen' }).click();
      await pick(page, 'Erste PDF auswählen', [long, short]);
      await page.locator('.combine-row').nth(1).waitFor({ timeout: 10 * 60_000 });
      button = page.getByRole('button', { name: 'Direkt speichern' });
    } else {
      await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
      await pick(page, 'PDF vom Gerät wählen', [long]);
      await page.locator('.document-canvas').first().waitFor({ timeout: 10 * 60_000 });
      const tools = page.getByRole('complementary', { name: 'Werkzeuge' });
      await tools.getByRole('button', { name: 'Schwärzen', exact: true }).click();
      await tools.getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }).click();
      await page.getByRole('button', { name: 'Übernehmen' }).click();
      await page.keyboard.press('Control+s');
      button = page.getByRole('dialog').getByRole('button', { name: 'Sichere Kopie speichern' });
    }
    await page.evaluate(() => {
      window.__userPath.longTasks.length = 0;
      window.__userPath.statuses.length = 0;
    });
    const { ms } = await timedDownload(page, button);
    const { longTasks, statuses } = await page.evaluate(() => window.__userPath);
    const durations = longTasks.map((task) => task.duration);
    return {
      ms,
      longestTask: Math.max(0, ...durations),
      tasksOver250: durations.filter((duration) => duration > 250).length,
      progressLines: new Set(statuses.filter((text) => /Seiten sind fertig|wird geschrieben/.test(text))).size,
    };
  } finally {
    await app.close();
  }
}

export const userPathCommands = {
  benchUserPathMerge: (_: unknown, files: string[], runs: number) => userPathMerge(files, runs),
  benchLongDocumentTasks: (_: unknown, kind: 'merge' | 'redaction', pageCount: number) => longDocumentTasks(kind, pageCount),
};
