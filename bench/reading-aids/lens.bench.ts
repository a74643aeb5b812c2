// The magnifier lens following the mouse over an A4 page shown at 200 %, at 2× enlargement, in
// Chromium through the built page. Reference, in the same browser and run: a plain page with one
// canvas of the same size and a lens written without the application (the same placement, copy and
// guide line in a mousemove listener): the browser's own floor for the same work.
// Both are measured the same way: for every mouse move, the time from the event's time stamp to the
// next animation frame, in the page; and from Chromium's timeline (a trace of the renderer's main
// thread while the mouse moves) every task, of which those over 16 ms are the ones that would cost
// a frame.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Browser, Page as BrowserPage } from 'playwright-core';
import { expect, test } from 'vitest';
import { SETTINGS_STORAGE_KEY } from '../../web/src/preferences/settings.ts';
import { launchBrowser, serveDist } from '../../tests/support/servedApp.ts';
import { longDocument } from '../longDocument.ts';
import { median, percentile } from '../figures.ts';
import { loadAverage } from '../loadAverage.ts';

const root = path.resolve(import.meta.dirname, '../..');
const results = path.join(root, 'bench/results/reading-aids');
const MOVES = 240;
const RUNS = 3;
const FRAME_MS = 16;

interface MoveFigures {
  /** Per mouse move: event time stamp to the next animation frame, in ms. */
  frameDelays: number[];
  /** Durations of the renderer main thread's tasks while the mouse moved, in ms. */
  tasks: number[];
  /** Lens drawings seen in the page. */
  drawings: number;
}
declare global {
  interface Window {
    __moves: { recording: boolean; frameDelays: number[] };
  }
}

const round = (value: number) => Math.round(value * 10) / 10;

/** Records the delay to the next frame of every mouse move, in the page, from the start of the document. */
const instrument = () => {
  const figures = { recording: false, frameDelays: [] as number[] };
  window.__moves = figures;
  window.addEventListener(
    'mousemove',
    (event) => {
      if (!figures.recording) return;
      const stamp = event.timeStamp;
      requestAnimationFrame(() => figures.frameDelays.push(performance.now() - stamp));
    },
    true,
  );
};

/** Counts the copies into a lens canvas: one per drawing of the lens. */
const watchDrawings = () => {
  const original = CanvasRenderingContext2D.prototype.drawImage;
  const global = window as unknown as { __lensDrawings: number };
  global.__lensDrawings = 0;
  CanvasRenderingContext2D.prototype.drawImage = function (this: CanvasRenderingContext2D, ...args: unknown[]) {
    if ((this.canvas as HTMLCanvasElement).matches?.('.magnifier-canvas, #lens canvas')) global.__lensDrawings += 1;
    return (original as (...all: unknown[]) => void).apply(this, args);
  } as typeof original;
};
const countDrawings = () => (window as unknown as { __lensDrawings: number }).__lensDrawings;

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  dur?: number;
  args?: { name?: string };
}

/** The tasks of the busiest renderer main thread in a Chromium trace, in ms. */
function rendererTasks(trace: Buffer): number[] {
  const parsed = JSON.parse(trace.toString('utf8')) as { traceEvents: TraceEvent[] } | TraceEvent[];
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const mainThreads = new Set(
    events.filter((event) => event.ph === 'M' && event.name === 'thread_name' && event.args?.name === 'CrRendererMain').map((event) => `${event.pid}:${event.tid}`),
  );
  const byThread = new Map<string, number[]>();
  for (const event of events) {
    const thread = `${event.pid}:${event.tid}`;
    if (event.ph !== 'X' || event.name !== 'RunTask' || !mainThreads.has(thread)) continue;
    byThread.set(thread, [...(byThread.get(thread) ?? []), (event.dur ?? 0) / 1000]);
  }
  const total = (tasks: number[]) => tasks.reduce((sum, value) => sum + value, 0);
  return [...byThread.values()].sort((a, b) => total(b) - total(a))[0] ?? [];
}

/** Moves the mouse in small steps along a loop over the page, the way a hand reads along lines. */
async function moveAround(browser: Browser, page: BrowserPage, centre: { x: number; y: number }): Promise<MoveFigures> {
  await page.mouse.move(centre.x, centre.y - 150);
  await page.waitForTimeout(200);
  await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel'] });
  await page.evaluate(() => Object.assign(window.__moves, { recording: true, frameDelays: [] }));
  const drawingsBefore = await page.evaluate(countDrawings);
  for (let step = 1; step <= MOVES; step += 1) {
    const angle = (step / MOVES) * 2 * Math.PI;
    await page.mouse.move(centre.x + 260 * Math.sin(angle), centre.y - 150 * Math.cos(angle));
  }
  await page.waitForTimeout(200);
  const frameDelays = await page.evaluate(() => {
    window.__moves.recording = false;
    return [...window.__moves.frameDelays];
  });
  const trace = await browser.stopTracing();
  if (process.env.LENS_TRACE_DIR) await writeFile(path.join(process.env.LENS_TRACE_DIR, `trace-${Date.now()}.json`), trace);
  const tasks = rendererTasks(trace);
  return { frameDelays, tasks, drawings: (await page.evaluate(countDrawings)) - drawingsBefore };
}

function summary(runs: MoveFigures[]) {
  const delays = runs.flatMap((run) => run.frameDelays);
  const tasks = runs.flatMap((run) => run.tasks);
  return {
    moves: delays.length,
    lensDrawings: runs.reduce((sum, run) => sum + run.drawings, 0),
    medianMs: round(median(delays)),
    p95Ms: round(percentile(delays, 0.95)),
    maxMs: round(Math.max(...delays)),
    tasksOver16Ms: tasks.filter((duration) => duration > FRAME_MS).length,
    longestTaskMs: round(Math.max(0, ...tasks)),
    p99TaskMs: round(percentile(tasks, 0.99)),
  };
}

/** The reference: one canvas of the editor's sheet size with printed-looking lines, and a plain lens. */
function referencePage(width: number, height: number) {
  return `<!doctype html><html><body style="margin:0;background:#f4f7fb">
<main id="stage" style="position:fixed;inset:0;overflow:hidden">
<div id="scroller" style="position:absolute;inset:0;overflow:auto;padding:20px 24px 108px">
<canvas id="page" width="${width}" height="${height}" style="display:block;width:${width}px;height:${height}px;background:#fff;margin:0 auto"></canvas>
</div>
<div id="lens" style="position:absolute;display:none;width:280px;height:112px;border:2.5px solid #1e4a8c;border-radius:14px;background:#fff;box-shadow:0 12px 28px #0f1b2d47;overflow:hidden;pointer-events:none">
<canvas width="280" height="112" style="display:block;width:100%;height:100%"></canvas></div>
</main>
<script>
const page = document.getElementById('page');
const context = page.getContext('2d');
context.fillStyle = '#fff';
context.fillRect(0, 0, page.width, page.height);
context.fillStyle = '#13203b';
for (let line = 0; line < 40; line += 1) context.fillRect(120, 220 + line * 36, 1000, 14);
const stage = document.getElementById('stage');
const lens = document.getElementById('lens');
const lensCanvas = lens.querySelector('canvas');
const lensContext = lensCanvas.getContext('2d');
page.addEventListener('mousemove', (event) => {
  const s = stage.getBoundingClientRect();
  const u = event.clientX - s.left, d = event.clientY - s.top;
  const left = Math.max(12, Math.min(s.width - 292, u - 140));
  const above = d - 138;
  lens.style.left = left + 'px';
  lens.style.top = (above >= 12 ? above : Math.min(s.height - 124, d + 28)) + 'px';
  lens.style.display = 'block';
  const r = page.getBoundingClientRect();
  const sx = page.width / r.width, sy = page.height / r.height;
  const w = 140 * sx, h = 56 * sy;
  lensContext.fillStyle = '#fff';
  lensContext.fillRect(0, 0, 280, 112);
  lensContext.imageSmoothingEnabled = true;
  lensContext.imageSmoothingQuality = 'high';
  lensContext.drawImage(page, (event.clientX - r.left) * sx - w / 2, (event.clientY - r.top) * sy - h / 2, w, h, 0, 0, 280, 112);
  lensContext.strokeStyle = 'rgba(30, 74, 140, 0.28)';
  lensContext.lineWidth = 1;
  lensContext.beginPath();
  lensContext.moveTo(0, 56);
  lensContext.lineTo(280, 56);
  lensContext.stroke();
});
page.addEventListener('mouseleave', () => (lens.style.display = 'none'));
</script></body></html>`;
}

test('the magnifier lens following the mouse over an A4 page at 200 %, beside a plain lens', async () => {
  await mkdir(results, { recursive: true });
  const file = path.join(results, 'a4.pdf');
  await writeFile(file, await longDocument(1));
  const server = await serveDist();
  const chromium = await launchBrowser();
  const loadBefore = loadAverage();
  try {
    const context = await chromium.newContext({ viewport: { width: 1400, height: 900 } });
    await context.addInitScript(instrument);
    await context.addInitScript(watchDrawings);
    const page = await context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(server.url);
    await page.evaluate(
      (key) => localStorage.setItem(key, JSON.stringify({ reducedMotion: true, defaultZoom: 2, magnifierEnabled: true, magnifierZoom: 2 })),
      SETTINGS_STORAGE_KEY,
    );
    await page.reload();
    await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: 'PDF vom Gerät wählen', exact: true }).click()]);
    await chooser.setFiles(file);
    const canvas = page.locator('section[data-page-index="0"] .document-canvas');
    await page.locator('section[data-page-index="0"] .document-sheet:not(:has(.sheet-placeholder))').waitFor({ timeout: 60_000 });
    const size = await canvas.evaluate((element) => ({ width: (element as HTMLCanvasElement).width, height: (element as HTMLCanvasElement).height, css: element.getBoundingClientRect().width }));
    const stage = (await page.locator('.document-stage').boundingBox())!;
    const centre = { x: stage.x + stage.width / 2, y: stage.y + stage.height / 2 - 40 };

    const ours: MoveFigures[] = [];
    for (let run = 0; run < RUNS; run += 1) ours.push(await moveAround(chromium.browser, page, centre));
    expect(await page.locator('.magnifier-lens').count()).toBe(1);
    expect(errors).toEqual([]);
    await context.close();

    const referenceContext = await chromium.newContext({ viewport: { width: 1400, height: 900 } });
    await referenceContext.addInitScript(instrument);
    await referenceContext.addInitScript(watchDrawings);
    const reference = await referenceContext.newPage();
    // Served at an address of its own: setContent would rewrite the document and drop the listeners set up before.
    await reference.route('http://reference.localhost/', (route) => route.fulfill({ contentType: 'text/html', body: referencePage(size.width, size.height) }));
    await reference.goto('http://reference.localhost/');
    const plain: MoveFigures[] = [];
    for (let run = 0; run < RUNS; run += 1) plain.push(await moveAround(chromium.browser, reference, { x: 700, y: 410 }));
    await referenceContext.close();

    const report = {
      page: `A4 at 200 %: canvas ${size.width} × ${size.height} px shown ${round(size.css)} CSS px wide`,
      lens: '280 × 112 CSS px at 2×, device pixel ratio 1',
      loadAverage: { before: loadBefore, after: loadAverage() },
      editor: summary(ours),
      plainLens: summary(plain),
      ratioOfMedians: round(summary(ours).medianMs / summary(plain).medianMs),
    };
    await writeFile(path.join(results, 'lens.json'), `${JSON.stringify(report, null, 2)}\n`);
    console.log(`${report.page}, lens ${report.lens}, Chromium ${chromium.browser.version()}`);
    console.log(`load average before ${report.loadAverage.before}, after ${report.loadAverage.after}`);
    for (const [name, figures] of [['editor lens', report.editor], ['plain lens (reference)', report.plainLens]] as const) {
      console.log(
        `${name}: ${figures.moves} moves, ${figures.lensDrawings} lens drawings, event to next frame median ${figures.medianMs} ms, p95 ${figures.p95Ms} ms, max ${figures.maxMs} ms; main-thread tasks over 16 ms: ${figures.tasksOver16Ms} (longest ${figures.longestTaskMs} ms, 99th percentile ${figures.p99TaskMs} ms)`,
      );
    }
    console.log(`ratio of the medians ${report.ratioOfMedians}x`);
    expect(report.editor.tasksOver16Ms).toBe(0);
  } finally {
    await chromium.close();
    await server.close();
  }
});
