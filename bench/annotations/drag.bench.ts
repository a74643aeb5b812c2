// Dragging a draft frame in the editor with a 300-page PDF that carries a signature on every page,
// in Chromium through the built page. Reference, in the same browser and run: the same pointer path
// dragging a plain positioned element with the same signature picture over 300 sheets of the same
// size, three of them drawn (the browser's own floor for moving one element under the pointer).
// Both figures are taken the same way in the page: for every pointer move, the time from the
// event's time stamp to the next animation frame, and every long task (over 50 ms) of Chromium's
// performance timeline during the drag. Beside them, in Node, the time one fingerprint of that page
// list takes: what every pointer move would cost if the unsaved rule were worked out anew per move.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Page as BrowserPage } from 'playwright-core';
import { expect, test } from 'vitest';
import { pageListFingerprint, type Page } from '../../web/src/engine/model.ts';
import { SAVED_SIGNATURES_KEY } from '../../web/src/preferences/savedSignatures.ts';
import { SETTINGS_STORAGE_KEY } from '../../web/src/preferences/settings.ts';
import { launchBrowser, serveDist } from '../../tests/support/servedApp.ts';
import { longDocument } from '../longDocument.ts';
import { median, percentile } from '../figures.ts';
import { loadAverage } from '../loadAverage.ts';

const root = path.resolve(import.meta.dirname, '../..');
const results = path.join(root, 'bench/results/annotations');
const PAGE_COUNT = 300;
const MOVES = 240;
const RUNS = 3;
const REFERENCE_URL = 'http://reference.invalid/';

interface DragFigures {
  /** Per pointer move: event time stamp to the next animation frame, in ms. */
  frameDelays: number[];
  longTasks: number[];
}
declare global {
  interface Window {
    __drag: { recording: boolean; frameDelays: number[]; longTasks: number[] };
  }
}

const round = (value: number) => Math.round(value * 10) / 10;

/** Records what a drag costs, in the page, from the start of the document. */
const instrument = () => {
  const figures = { recording: false, frameDelays: [] as number[], longTasks: [] as number[] };
  window.__drag = figures;
  window.addEventListener(
    'pointermove',
    (event) => {
      if (!figures.recording) return;
      const stamp = event.timeStamp;
      requestAnimationFrame(() => figures.frameDelays.push(performance.now() - stamp));
    },
    true,
  );
  new PerformanceObserver((list) => {
    if (figures.recording) for (const entry of list.getEntries()) figures.longTasks.push(entry.duration);
  }).observe({ type: 'longtask' });
};

/** A signature as the drawing pad makes it: strokes on a transparent ground of 1100 × 360 pixels. */
const makeSignature = () => {
  const canvas = document.createElement('canvas');
  canvas.width = 1100;
  canvas.height = 360;
  const context = canvas.getContext('2d')!;
  context.strokeStyle = '#13203b';
  context.lineWidth = 3;
  let seed = 7;
  const next = () => (seed = (seed * 48271) % 2147483647) / 2147483647;
  for (let stroke = 0; stroke < 24; stroke += 1) {
    context.beginPath();
    let [x, y] = [60 + stroke * 40, 180];
    context.moveTo(x, y);
    for (let point = 0; point < 40; point += 1) {
      x += (next() - 0.4) * 14;
      y = Math.min(340, Math.max(20, y + (next() - 0.5) * 40));
      context.lineTo(x, y);
    }
    context.stroke();
  }
  return canvas.toDataURL('image/png');
};

/** Moves the pointer in small steps along a loop, the way a hand drags. */
async function drag(page: BrowserPage, from: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.evaluate(() => (window.__drag.recording = true));
  for (let step = 1; step <= MOVES; step += 1) {
    const angle = (step / MOVES) * 2 * Math.PI;
    await page.mouse.move(from.x + 120 * Math.sin(angle), from.y + 60 * (1 - Math.cos(angle)));
  }
  await page.mouse.up();
  await page.waitForTimeout(200);
  return page.evaluate((): DragFigures => {
    window.__drag.recording = false;
    return { frameDelays: [...window.__drag.frameDelays], longTasks: [...window.__drag.longTasks] };
  });
}

function summary(runs: DragFigures[]) {
  const delays = runs.flatMap((run) => run.frameDelays);
  const tasks = runs.flatMap((run) => run.longTasks);
  return {
    moves: delays.length,
    medianMs: round(median(delays)),
    p95Ms: round(percentile(delays, 0.95)),
    maxMs: round(Math.max(...delays)),
    longTasks: tasks.length,
    longestTaskMs: round(Math.max(0, ...tasks)),
  };
}

/** The reference page: 300 white sheets of the editor's size, three drawn, and one element to drag. */
function referencePage(signature: string) {
  return `<!doctype html><html><body style="margin:0;background:#f4f7fb">
<div id="scroller" style="position:fixed;inset:0;overflow:auto">
${Array.from({ length: PAGE_COUNT }, (_, index) => `<div style="position:relative;width:740px;height:1046px;margin:28px auto;background:#fff">${index < 3 ? '<canvas width="740" height="1046"></canvas>' : ''}</div>`).join('')}
</div>
<div id="frame" style="position:fixed;left:400px;top:300px;width:237px;height:115px;border:2.5px solid #1e4a8c;background:#ffffffb8;touch-action:none">
<img src="${signature}" style="width:100%;height:100%;object-fit:contain" draggable="false"></div>
<script>
for (const canvas of document.querySelectorAll('canvas')) {
  const context = canvas.getContext('2d');
  for (let line = 0; line < 40; line += 1) context.fillRect(56, 100 + line * 22, 600, 8);
}
const frame = document.getElementById('frame');
let start = null;
frame.addEventListener('pointerdown', (event) => {
  frame.setPointerCapture(event.pointerId);
  start = { x: event.clientX, y: event.clientY, left: frame.offsetLeft, top: frame.offsetTop };
});
frame.addEventListener('pointermove', (event) => {
  if (!start) return;
  frame.style.left = start.left + event.clientX - start.x + 'px';
  frame.style.top = start.top + event.clientY - start.y + 'px';
});
frame.addEventListener('pointerup', () => (start = null));
</script></body></html>`;
}

test('dragging a draft frame over a 300-page PDF with a signature on every page, beside a plain drag', async () => {
  await mkdir(results, { recursive: true });
  const file = path.join(results, `long-${PAGE_COUNT}.pdf`);
  await writeFile(file, await longDocument(PAGE_COUNT));
  const server = await serveDist();
  const chromium = await launchBrowser();
  const loadBefore = loadAverage();
  try {
    const context = await chromium.newContext({ viewport: { width: 1400, height: 900 } });
    await context.addInitScript(instrument);
    const page = await context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(server.url);
    const signature = await page.evaluate(makeSignature);
    await page.evaluate(
      ([settingsKey, signaturesKey, dataUrl]) => {
        localStorage.setItem(settingsKey, JSON.stringify({ reducedMotion: true }));
        localStorage.setItem(signaturesKey, JSON.stringify([{ id: 'sig-bench', label: 'Bench', dataUrl }]));
      },
      [SETTINGS_STORAGE_KEY, SAVED_SIGNATURES_KEY, signature] as const,
    );
    await page.reload();
    await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: 'PDF vom Gerät wählen', exact: true }).click()]);
    await chooser.setFiles(file);
    await page.locator('section[data-page-index="0"] .document-sheet:not(:has(.sheet-placeholder))').waitFor({ timeout: 60_000 });

    // The saved signature is armed by the tool; placed on page 1, copied, and pasted and confirmed on
    // every further page (confirming makes the pasted page the current one, so Ctrl+PageDown goes on).
    await page.getByRole('complementary', { name: 'Werkzeuge' }).getByRole('button', { name: 'Unterschreiben', exact: true }).click();
    const sheet = (await page.locator('section[data-page-index="0"] .annotation-layer').boundingBox())!;
    await page.mouse.click(sheet.x + sheet.width * 0.5, sheet.y + sheet.height * 0.5);
    await page.keyboard.press('Control+c');
    await page.keyboard.press('Enter');
    for (let index = 1; index < PAGE_COUNT; index += 1) {
      await page.keyboard.press('Control+PageDown');
      await page.keyboard.press('Control+v');
      await page.keyboard.press('Enter');
    }
    // Only the sheets near the view are placed: each of them, the last page's among them, carries one.
    const perPage = () =>
      page
        .locator('section[data-page-index]')
        .evaluateAll((sections) => sections.map((section) => [Number(section.getAttribute('data-page-index')), section.querySelectorAll('.ann-kind-signature').length]));
    const signedOnce = (placed: number[][]) => placed.every(([, count]) => count === 1) && placed.some(([index]) => index === PAGE_COUNT - 1);
    expect(signedOnce(await perPage())).toBe(true);

    // The fingerprint of that page list, in Node: what recomputing it per pointer move would cost.
    const pages: Page[] = Array.from({ length: PAGE_COUNT }, (_, index) => ({
      uid: `p${index}`,
      sourceId: 'src-1',
      sourceName: 'lang.pdf',
      sourcePageIndex: index,
      rotation: 0,
      annotations: [{ id: `ann-${index}`, kind: 'signature', x: 0.34, y: 0.445, width: 0.32, height: 0.11, dataUrl: signature }],
    }));
    const fingerprintTimes = Array.from({ length: 5 }, () => {
      const start = performance.now();
      pageListFingerprint(pages);
      return performance.now() - start;
    });

    // The draft: the signature on the current page (the last), selected and dragged.
    const ours: DragFigures[] = [];
    for (let run = 0; run < RUNS; run += 1) {
      await page.locator('.page-sheet-block.is-active .ann-committed.ann-kind-signature').click();
      const frame = (await page.getByRole('application').boundingBox())!;
      ours.push(await drag(page, { x: frame.x + frame.width / 2, y: frame.y + frame.height / 2 }));
      await page.keyboard.press('Escape');
    }
    expect(signedOnce(await perPage())).toBe(true);
    expect(errors).toEqual([]);
    await context.close();

    const referenceContext = await chromium.newContext({ viewport: { width: 1400, height: 900 } });
    await referenceContext.addInitScript(instrument);
    const reference = await referenceContext.newPage();
    // Navigated to, not written with setContent: writing the document drops the window's
    // listeners that the init script set up, and the drag would go unrecorded.
    await reference.route(REFERENCE_URL, (route) => route.fulfill({ contentType: 'text/html', body: referencePage(signature) }));
    await reference.goto(REFERENCE_URL);
    const plain: DragFigures[] = [];
    for (let run = 0; run < RUNS; run += 1) {
      await reference.evaluate(() => Object.assign(window.__drag, { frameDelays: [], longTasks: [] }));
      plain.push(await drag(reference, { x: 518, y: 357 }));
    }
    await referenceContext.close();

    const report = {
      pages: PAGE_COUNT,
      signatureKiB: round(signature.length / 1024),
      loadAverage: { before: loadBefore, after: loadAverage() },
      editor: summary(ours),
      plainDrag: summary(plain),
      ratioOfMedians: round(summary(ours).medianMs / summary(plain).medianMs),
      fingerprintMs: round(median(fingerprintTimes)),
    };
    await writeFile(path.join(results, 'drag.json'), `${JSON.stringify(report, null, 2)}\n`);
    console.log(`${PAGE_COUNT}-page PDF, a ${report.signatureKiB} KiB signature on every page, Chromium ${chromium.browser.version()}`);
    console.log(`load average before ${report.loadAverage.before}, after ${report.loadAverage.after}`);
    for (const [name, figures] of [['editor draft frame', report.editor], ['plain element (reference)', report.plainDrag]] as const) {
      console.log(
        `${name}: ${figures.moves} moves, event to next frame median ${figures.medianMs} ms, p95 ${figures.p95Ms} ms, max ${figures.maxMs} ms; long tasks over 50 ms: ${figures.longTasks} (longest ${figures.longestTaskMs} ms)`,
      );
    }
    console.log(`ratio of the medians ${report.ratioOfMedians}x; one fingerprint of this page list in Node: ${report.fingerprintMs} ms`);
    expect(report.editor.longTasks).toBe(0);
  } finally {
    await chromium.close();
    await server.close();
  }
});
