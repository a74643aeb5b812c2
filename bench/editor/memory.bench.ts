// Memory of Chromium (the whole process tree this run started: browser, renderers, GPU and
// utility processes) while the editor is scrolled through every page of a long document and back
// to the top, beside the rendering library alone in the same browser and run: a page of its own
// that opens the same file with the editor's options and draws every page one after another into
// a canvas of the editor's sheet size, calling `page.cleanup()` after each. Both curves are taken
// every ten pages (the physical footprint: each resident page counted once), with the peak sampled
// every tenth of a second; the editor's also back at the top, after a forced garbage collection.
// Inputs: a 100-page 300 dpi colour scan, a 1000-page text document, and a 500-page scan made of
// 25 drawn pages, each page with an image object of its own. The organizer's peak is taken while
// its grid of the 100-page scan is scrolled to the end and back.
// Run one with `bench/editor/run.sh memory -t '100-page scan'`; BENCH_LABEL names the report
// (bench/results/editor/memory-<label>.json), so that two builds can be set side by side.
import { existsSync } from 'node:fs';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { PDFDocument } from '@cantoo/pdf-lib';
import type { Browser, CDPSession, Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { drawScanPage } from '../../tests/support/scanPdf.ts';
import { launchBrowser, serveDist } from '../../tests/support/servedApp.ts';
import { chromiumMemory, sampleMemory } from '../browserMemory.ts';
import { loadAverage } from '../loadAverage.ts';
import type { TreeMemory } from '../processMemory.mjs';
import { input, longInputs } from './inputs.ts';

const root = path.resolve(import.meta.dirname, '../..');
const results = path.join(root, 'bench/results/editor');
const LABEL = process.env.BENCH_LABEL ?? 'latest';
const VIEWPORT = { width: 1400, height: 900 };
const EVERY = 10;
const A4: [number, number] = [595.28, 841.89];
/** The scroll stops once Chromium holds this much, so that a build that never lets go does not take the machine with it. */
const STOP_AT_MIB = Number(process.env.BENCH_STOP_AT_MIB ?? 9000);

const round = (value: number) => Math.round(value);

interface Curve {
  /** Footprint in MiB once the file is open and its first page drawn. */
  open: number;
  /** Footprint in MiB after every tenth page (and the last), by page number. */
  pages: Array<{ page: number; footprint: number; load: number }>;
  /** Highest footprint and PSS seen, MiB. */
  peak: TreeMemory;
  /** Back at the top, after a forced collection (the editor only). */
  top?: number;
  /** The page at which the scroll was stopped for holding more than STOP_AT_MIB. */
  stoppedAt?: number;
  seconds: number;
}

/** A scan whose pages repeat `distinct` drawn pictures, every page with its own copy of the image object. */
async function repeatedScan(page: Page, pageCount: number, distinct: number): Promise<Buffer> {
  const width = Math.round((A4[0] / 72) * 300);
  const height = Math.round((A4[1] / 72) * 300);
  const jpegs: Buffer[] = [];
  for (let index = 0; index < distinct; index += 1) {
    const base64 = await page.evaluate(drawScanPage, { width, height, pageNumber: index + 1, seed: 7000 + index, quality: 0.65 });
    jpegs.push(Buffer.from(base64, 'base64'));
  }
  const document = await PDFDocument.create();
  for (let index = 0; index < pageCount; index += 1) {
    const image = await document.embedJpg(jpegs[index % distinct]);
    document.addPage(A4).drawImage(image, { x: 0, y: 0, width: A4[0], height: A4[1] });
  }
  return Buffer.from(await document.save());
}

/**
 * The library alone: opens the chosen file with the editor's options in the editor's worker and
 * draws each page in turn at `width` CSS px (at the page's device pixel ratio, capped as the
 * editor's sheets are), calling `page.cleanup()` after each. `__library.drawn` counts the pages.
 */
async function libraryPage(workerFile: string) {
  const library = await readFile(path.join(root, 'node_modules/pdfjs-dist/legacy/build/pdf.mjs'), 'utf8');
  const page = `<!doctype html><meta charset="utf-8"><input type="file"><script type="module">
import * as pdfjs from '/bench-library/pdf.mjs';
pdfjs.GlobalWorkerOptions.workerSrc = '/assets/${workerFile}';
const worker = new pdfjs.PDFWorker();
window.__library = { ready: false, width: 0, drawn: 0, pages: 0, go: 0 };
worker.promise.then(() => (window.__library.ready = true));
const state = window.__library;
document.querySelector('input').addEventListener('change', async (event) => {
  const data = new Uint8Array(await event.target.files[0].arrayBuffer());
  const document_ = await pdfjs.getDocument({
    data, worker, isEvalSupported: false, isImageDecoderSupported: true, canvasMaxAreaInBytes: 16384 * 16384 * 4,
  }).promise;
  state.pages = document_.numPages;
  const canvas = document.createElement('canvas');
  document.body.append(canvas);
  const ratio = Math.min(devicePixelRatio || 1, 2);
  for (let number = 1; number <= document_.numPages; number += 1) {
    // The driver lets the next page go once it has read the memory where it wants to.
    while (state.go < number) await new Promise((resolve) => setTimeout(resolve, 5));
    const page = await document_.getPage(number);
    const viewport = page.getViewport({ scale: (state.width / page.getViewport({ scale: 1 }).width) * ratio });
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    const context = canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({ canvasContext: context, canvas, viewport }).promise;
    page.cleanup();
    state.drawn = number;
  }
});
</script>`;
  return {
    '/bench-library/pdf.mjs': { type: 'text/javascript', body: library },
    '/bench-library/index.html': { type: 'text/html', body: page },
  };
}

let server: Awaited<ReturnType<typeof serveDist>>;
let chromium: Awaited<ReturnType<typeof launchBrowser>>;
let browser: Browser;
const inputs: Record<string, string> = {};

beforeAll(async () => {
  await mkdir(results, { recursive: true });
  const workerFile = (await readdir(path.join(root, 'dist/assets'))).find((name) => name.startsWith('pdf.worker'))!;
  server = await serveDist(await libraryPage(workerFile));
  chromium = await launchBrowser();
  browser = chromium.browser;
  Object.assign(inputs, await longInputs(browser));
  const drawing = await browser.newPage();
  inputs.scan500 = await input('scan-500.pdf', () => repeatedScan(drawing, 500, 25));
  await drawing.close();
}, 30 * 60_000);

afterAll(async () => {
  await chromium?.close();
  await server?.close();
});

async function collectGarbage(session: CDPSession) {
  await session.send('HeapProfiler.collectGarbage');
  await new Promise((resolve) => setTimeout(resolve, 1000));
}

/** The memory now, after letting the browser settle a moment. */
const footprintNow = () => round(chromiumMemory().footprint);

async function libraryCurve(file: string, width: number): Promise<Curve> {
  const context = await browser.newContext({ viewport: VIEWPORT });
  const page = await context.newPage();
  const session = await context.newCDPSession(page);
  try {
    await page.goto(`${server.url}bench-library/index.html`);
    await page.waitForFunction(() => (window as unknown as { __library: { ready: boolean } }).__library.ready, null, { timeout: 60_000 });
    await page.evaluate((value) => ((window as unknown as { __library: { width: number; go: number } }).__library.width = value), width);
    await page.locator('input').setInputFiles(file);
    const begin = performance.now();
    const sampler = sampleMemory();
    const state = () => page.evaluate(() => (window as unknown as { __library: { drawn: number; pages: number } }).__library);
    const go = (number: number) => page.evaluate((value) => ((window as unknown as { __library: { go: number } }).__library.go = value), number);
    await go(1);
    await page.waitForFunction(() => (window as unknown as { __library: { drawn: number } }).__library.drawn >= 1, null, { timeout: 120_000 });
    const { pages: count } = await state();
    await collectGarbage(session);
    const curve: Curve = { open: footprintNow(), pages: [], peak: { processes: 0, footprint: 0, pss: 0, rss: 0 }, seconds: 0 };
    for (let number = 2; number <= count; number += 1) {
      await go(number);
      await page.waitForFunction((value) => (window as unknown as { __library: { drawn: number } }).__library.drawn >= value, number, {
        timeout: 120_000,
        polling: 20,
      });
      if (number % EVERY === 0 || number === count) curve.pages.push({ page: number, footprint: footprintNow(), load: loadAverageNow() });
    }
    curve.peak = await sampler.stop();
    curve.seconds = round((performance.now() - begin) / 1000);
    return curve;
  } finally {
    await context.close();
  }
}

const loadAverageNow = () => Number(loadAverage().split(' ')[0]);

async function openEditor(file: string) {
  const context = await browser.newContext({ viewport: VIEWPORT, locale: 'de-DE' });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.url);
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'PDF vom Gerät wählen', exact: true }).click(),
  ]);
  await chooser.setFiles(file);
  await sheetDrawn(page, 0);
  const session = await context.newCDPSession(page);
  return { context, page, errors, session };
}

const sheetDrawn = (page: Page, index: number) =>
  page.waitForFunction(
    (at) => {
      const sheet = document.querySelector(`section[data-page-index="${at}"] .document-sheet`);
      return sheet !== null && sheet.querySelector('.sheet-placeholder') === null;
    },
    index,
    { timeout: 180_000, polling: 20 },
  );

/** Brings the sheet of page `index` to the top of the document's view. */
const bringToTop = (page: Page, index: number) =>
  page.evaluate((at) => {
    const scroller = document.querySelector<HTMLElement>('.document-scroll')!;
    const sheet = document.querySelector<HTMLElement>(`section[data-page-index="${at}"]`);
    if (sheet) scroller.scrollTop += sheet.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
    else scroller.scrollTop = 0;
  }, index);

/** The editor scrolled through every page, each brought to the top and drawn, then back to the top. */
async function editorCurve(file: string): Promise<{ curve: Curve; width: number; errors: string[]; pages: number }> {
  const { context, page, errors, session } = await openEditor(file);
  try {
    const count = await page.evaluate(() => Number(document.querySelector('.rail-count')!.textContent!.split('/')[1]));
    const width = await page.evaluate(() => document.querySelector<HTMLElement>('canvas.document-canvas')!.getBoundingClientRect().width);
    // The thumbnails in the rail's view come after the first page.
    await page.waitForTimeout(3000);
    await collectGarbage(session);
    const begin = performance.now();
    const curve: Curve = { open: footprintNow(), pages: [], peak: { processes: 0, footprint: 0, pss: 0, rss: 0 }, seconds: 0 };
    const sampler = sampleMemory();
    for (let index = 1; index < count; index += 1) {
      await bringToTop(page, index);
      await sheetDrawn(page, index);
      const number = index + 1;
      if (number % EVERY === 0 || number === count) {
        const footprint = footprintNow();
        curve.pages.push({ page: number, footprint, load: loadAverageNow() });
        if (footprint > STOP_AT_MIB) {
          curve.stoppedAt = number;
          break;
        }
      }
    }
    // Back to the top in one jump, as the Home key does.
    await page.evaluate(() => (document.querySelector<HTMLElement>('.document-scroll')!.scrollTop = 0));
    await sheetDrawn(page, 0);
    curve.peak = await sampler.stop();
    await page.waitForTimeout(2000);
    await collectGarbage(session);
    curve.top = footprintNow();
    curve.seconds = round((performance.now() - begin) / 1000);
    return { curve, width, errors, pages: count };
  } finally {
    await context.close();
  }
}

async function compare(name: string, file: string) {
  const loadBefore = loadAverage();
  const editor = await editorCurve(file);
  // The library's curve does not depend on the application's build: one taken beside another build may be skipped.
  const library = process.env.BENCH_SKIP_LIBRARY ? null : await libraryCurve(file, editor.width);
  // The sampled peak, or a point of the curve taken between two samples.
  const peak = (curve: Curve) => round(Math.max(curve.peak.footprint, curve.open, ...curve.pages.map((point) => point.footprint)));
  // The goal: the editor's peak within 1.3 times the library's peak plus what the editor itself
  // holds beyond the library with the file open.
  const allowed = library ? round(1.3 * peak(library) + (editor.curve.open - library.open)) : NaN;
  const report = {
    label: LABEL,
    document: name,
    pages: editor.pages,
    chromium: browser.version(),
    loadAverage: { before: loadBefore, after: loadAverage() },
    sheetWidthCss: editor.width,
    editor: { ...editor.curve, peak: { footprint: peak(editor.curve), pss: round(editor.curve.peak.pss) } },
    library: library ? { ...library, peak: { footprint: peak(library), pss: round(library.peak.pss) } } : null,
    goal: {
      allowedPeak: allowed,
      peakWithin: peak(editor.curve) <= allowed,
      topWithin10Percent: editor.curve.top! <= editor.curve.open * 1.1,
    },
    errors: editor.errors,
  };
  const out = path.join(results, `memory-${LABEL}.json`);
  const earlier = existsSync(out) ? JSON.parse(await readFile(out, 'utf8')) : {};
  await writeFile(out, `${JSON.stringify({ ...earlier, [name]: report }, null, 2)}\n`);
  const line = (curve: Curve) => curve.pages.map((point) => `${point.page}:${point.footprint}`).join(' ');
  console.log(`${name} (${editor.pages} pages), ${LABEL}; load average before ${report.loadAverage.before}, after ${report.loadAverage.after}`);
  const stopped = editor.curve.stoppedAt ? ` (stopped at page ${editor.curve.stoppedAt}: over ${STOP_AT_MIB} MiB)` : '';
  console.log(`  editor  open ${editor.curve.open} MiB, peak ${peak(editor.curve)}, back at the top ${editor.curve.top}${stopped} | ${line(editor.curve)}`);
  if (library) console.log(`  library open ${library.open} MiB, peak ${peak(library)} | ${line(library)}`);
  console.log(`  allowed peak ${allowed} MiB: ${report.goal.peakWithin ? 'within' : 'over'}; top within 10 %: ${report.goal.topWithin10Percent}`);
  expect(editor.errors).toEqual([]);
}

test('memory: 100-page scan', () => compare('scan-100', inputs.scan100), 60 * 60_000);
test('memory: 1000-page text', () => compare('text-1000', inputs.text1000), 60 * 60_000);
test('memory: 500-page scan', () => compare('scan-500', inputs.scan500), 120 * 60_000);

test('memory: organizer with the 100-page scan', async () => {
  const loadBefore = loadAverage();
  const { context, page, errors, session } = await openEditor(inputs.scan100);
  try {
    await collectGarbage(session);
    const open = footprintNow();
    const sampler = sampleMemory();
    await page.getByRole('button', { name: /^Alle Seiten \/ Aufteilen/ }).click();
    const scroller = '.organizer-grid';
    await page.waitForSelector(`${scroller} .thumb-canvas`);
    // Down a view at a time, each view's cards drawn before the next, then back to the top.
    const step = () =>
      page.evaluate((selector) => {
        const grid = document.querySelector<HTMLElement>(selector)!;
        const stage = document.querySelector<HTMLElement>('.organizer-stage')!;
        const element = grid.scrollHeight > grid.clientHeight ? grid : stage;
        const before = element.scrollTop;
        element.scrollTop += element.clientHeight;
        return element.scrollTop !== before;
      }, scroller);
    const cardsInViewDrawn = () =>
      page.waitForFunction(
        () =>
          [...document.querySelectorAll('.organizer-grid .thumb-wrap')].every((card) => {
            const box = card.getBoundingClientRect();
            const inView = box.bottom > 0 && box.top < innerHeight;
            return !inView || card.querySelector('.thumb-loading') === null;
          }),
        null,
        { timeout: 180_000, polling: 50 },
      );
    const curve: number[] = [];
    await cardsInViewDrawn();
    while (await step()) {
      await cardsInViewDrawn();
      curve.push(footprintNow());
    }
    const peak = await sampler.stop();
    await collectGarbage(session);
    const report = { label: LABEL, loadAverage: { before: loadBefore, after: loadAverage() }, open, curve, peak: round(peak.footprint), after: footprintNow() };
    const out = path.join(results, `memory-${LABEL}.json`);
    const earlier = existsSync(out) ? JSON.parse(await readFile(out, 'utf8')) : {};
    await writeFile(out, `${JSON.stringify({ ...earlier, organizer: report }, null, 2)}\n`);
    console.log(`organizer, 100-page scan, ${LABEL}; load ${report.loadAverage.before} / ${report.loadAverage.after}: open ${open} MiB, peak ${report.peak}, after ${report.after} | ${curve.join(' ')}`);
    expect(errors).toEqual([]);
  } finally {
    await context.close();
  }
}, 60 * 60_000);
