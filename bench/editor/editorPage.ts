// The editor's page as the editor benchmarks drive it: marks of its first page, thumbnails and
// long tasks, opening a file in it, and scrolling a scroller frame by frame.
import type { Browser, Page } from 'playwright-core';

export interface LongTask {
  start: number;
  duration: number;
}
export interface Marks {
  start: number | null;
  firstPage: number | null;
  /** When each thumbnail's picture was first seen drawn, by page index. */
  thumbnailsDrawn: Record<number, number>;
  scrollStart: number | null;
  longTasks: LongTask[];
  /** The rendering library's worker has answered: the library sends it its settings ("configure") then. */
  parserReady: boolean;
  /** Stops watching the DOM for the marks, so that a measurement after them does not pay for it. */
  stopWatching: () => void;
}
declare global {
  interface Window {
    __bench: Marks;
  }
}


// Marks in the page, as soon as the DOM shows them: the file input's change, the first page
// drawn, each thumbnail drawn; and every long task with its start. Nothing here reads a box, so
// the marks cost the page no layout.
export const instrument = () => {
  const marks: Marks = {
    start: null,
    firstPage: null,
    thumbnailsDrawn: {},
    scrollStart: null,
    longTasks: [],
    parserReady: false,
    stopWatching: () => watching.disconnect(),
  };
  window.__bench = marks;
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (this: Worker, message: unknown, ...rest: [StructuredSerializeOptions?]) {
    if ((message as { action?: unknown } | null)?.action === 'configure') marks.parserReady = true;
    return post.call(this, message, ...rest);
  } as typeof Worker.prototype.postMessage;
  document.addEventListener('change', () => (marks.start ??= performance.now()), true);
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) marks.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  const watching = new MutationObserver(() => {
    if (marks.start === null) return;
    if (marks.firstPage === null) {
      const sheet = document.querySelector('section[data-page-index="0"] .document-sheet');
      if (sheet && !sheet.querySelector('.sheet-placeholder')) marks.firstPage = performance.now();
    }
    for (const canvas of document.querySelectorAll('.thumb-canvas.is-ready')) {
      const index = canvas.closest<HTMLElement>('[data-thumb-index]')?.dataset.thumbIndex;
      if (index !== undefined) marks.thumbnailsDrawn[Number(index)] ??= performance.now();
    }
  });
  watching.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
};

/**
 * Waits until the page is quiet: no long task for a second (the pictures of opening drawn), or
 * `limit` ms at most on a machine that is never quiet. Needs `instrument` in the page.
 */
export async function quiet(page: Page, limit = 20_000) {
  const since = await page.evaluate(() => performance.now());
  await page.waitForFunction(
    ([from, most]) => {
      const last = Math.max(from, ...window.__bench.longTasks.map((task) => task.start + task.duration));
      return performance.now() - last > 1000 || performance.now() - from > most;
    },
    [since, limit] as const,
    { timeout: limit + 60_000, polling: 100 },
  );
}

export async function openInEditor(browser: Browser, url: string, file: string, viewport: { width: number; height: number }) {
  const context = await browser.newContext({ viewport, locale: 'de-DE' });
  await context.addInitScript(instrument);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // The file is picked once the page has loaded its document side after the first paint (that is
  // when it starts the parser's worker), as the library page is ready before its file.
  const documentSideLoaded = page.waitForRequest((request) => /\/pdf\.worker[^/]*\.mjs$/.test(request.url()), { timeout: 120_000 });
  await page.goto(url);
  await documentSideLoaded;
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'PDF vom Gerät wählen', exact: true }).click(),
  ]);
  // The tool's own script enters the page at its first wait for a condition (some 50 ms, several
  // hundred under load): waited for before the file, as the library page's wait for its worker is,
  // so that neither figure includes it.
  await page.waitForFunction(() => window.__bench !== undefined);
  // So is the parser's worker having loaded and answered (under load up to half a second after its
  // script was asked for), as the library page's worker has before its file.
  await page.waitForFunction(() => window.__bench.parserReady, null, { timeout: 120_000 });
  await chooser.setFiles(file);
  await page.waitForFunction(() => window.__bench.firstPage !== null, null, { timeout: 60_000 });
  return { context, page, errors };
}

export interface Scrolled {
  frames: number;
  ms: number;
  /** Frames per second over the whole scroll. */
  fps: number;
  /** The 95th percentile and the longest time between two frames, ms. */
  frameP95Ms: number;
  longestFrameMs: number;
  longestTaskMs: number;
  tasksOver100Ms: number;
}

/**
 * Scrolls the element `step` px per frame (`scrollBy` in each animation frame) from where it is
 * until its end or until `distance` px have been covered: the frames, the time between them and
 * the long tasks meanwhile. Runs in the page.
 */
export const scrollDown = ([selector, step, distance]: readonly [string, number, number]) =>
  new Promise<Scrolled>((resolve) => {
    const scroller = document.querySelector<HTMLElement>(selector)!;
    const tasks: number[] = [];
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push(entry.duration);
    });
    observer.observe({ type: 'longtask' });
    const from = scroller.scrollTop;
    const times: number[] = [];
    const next = (now: number) => {
      times.push(now);
      scroller.scrollBy(0, step);
      const atEnd = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
      if (!atEnd && scroller.scrollTop - from < distance) {
        requestAnimationFrame(next);
        return;
      }
      // Long tasks are reported after they end: one more frame lets the last ones in.
      requestAnimationFrame((last) => {
        times.push(last);
        observer.disconnect();
        const gaps = times.slice(1).map((time, index) => time - times[index]).sort((a, b) => a - b);
        const ms = times[times.length - 1] - times[0];
        resolve({
          frames: gaps.length,
          ms,
          fps: (gaps.length / ms) * 1000,
          frameP95Ms: gaps[Math.floor(0.95 * (gaps.length - 1))],
          longestFrameMs: gaps[gaps.length - 1],
          longestTaskMs: Math.max(0, ...tasks),
          tasksOver100Ms: tasks.filter((task) => task > 100).length,
        });
      });
    };
    requestAnimationFrame(next);
  });
