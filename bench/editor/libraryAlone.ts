// The rendering library alone, as the editor benchmarks' reference: pages of their own on the
// benchmark's server that open the chosen file with the application's own worker and the
// application's options for the library (its data folders, the browser's JPEG decoder, the image
// area limit), so that the two runs differ only by what the application does around the library.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import type { Browser } from 'playwright-core';
import type { ExtraFile } from '../../tests/support/servedApp.ts';

const root = path.resolve(import.meta.dirname, '../..');
const packageFile = (name: string) => readFile(path.join(root, 'node_modules/pdfjs-dist/legacy', name), 'utf8');

/** `getDocument`'s options as the application passes them (web/src/engine/pdfjs.ts), in the built app's folders. */
const OPTIONS = `{
  isEvalSupported: false,
  isImageDecoderSupported: true,
  canvasMaxAreaInBytes: 16384 * 16384 * 4,
  cMapUrl: '/library/pdfjs-dist/cmaps/',
  cMapPacked: true,
  standardFontDataUrl: '/library/pdfjs-dist/standard_fonts/',
  wasmUrl: '/library/pdfjs-dist/wasm/',
  iccUrl: '/library/pdfjs-dist/iccs/',
}`;

/** The library with the application's worker started; `__library.ready` once it has answered. */
const start = (workerFile: string, state: string) => `import * as pdfjs from '/bench-library/pdf.mjs';
pdfjs.GlobalWorkerOptions.workerSrc = '/assets/${workerFile}';
const worker = new pdfjs.PDFWorker();
const state = (window.__library = { ready: false, ...${state} });
worker.promise.then(() => (state.ready = true));
const open = async (file) => pdfjs.getDocument({ data: new Uint8Array(await file.arrayBuffer()), worker, ...${OPTIONS} }).promise;`;

/**
 * first.html: the chosen file read, opened and its first page drawn into a canvas
 * `__library.width` pixels wide (`drawnMs` from the input's change).
 * viewer.html: the library's own scrolling viewer (its web component from the same package:
 * pages drawn as they come into view, those far from it let go) in a scroller placed at
 * `__library.box`, its pages `__library.width` CSS px wide, drawn at the device pixel ratio as the
 * editor's sheets are, with a text layer as the editor's drawn sheets have; no forms layer.
 * `firstPageMs` once page 1 is drawn, `rendered` counts the pages drawn.
 */
export async function libraryFiles(workerFile: string): Promise<Record<string, ExtraFile>> {
  const first = `<!doctype html><meta charset="utf-8"><input type="file"><script type="module">
${start(workerFile, '{ width: 0, drawnMs: null }')}
document.querySelector('input').addEventListener('change', async (event) => {
  const begin = performance.now();
  const document_ = await open(event.target.files[0]);
  const page = await document_.getPage(1);
  const viewport = page.getViewport({ scale: state.width / page.getViewport({ scale: 1 }).width });
  const canvas = document.createElement('canvas');
  canvas.width = Math.floor(viewport.width);
  canvas.height = Math.floor(viewport.height);
  document.body.append(canvas);
  const context = canvas.getContext('2d');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  await page.render({ canvasContext: context, canvas, viewport }).promise;
  state.drawnMs = performance.now() - begin;
  await document_.destroy();
});
</script>`;
  const viewer = `<!doctype html><meta charset="utf-8"><link rel="stylesheet" href="/bench-library/pdf_viewer.css">
<style>html, body { margin: 0; height: 100%; } #viewerContainer { position: absolute; overflow: auto; }</style>
<input type="file" style="position: fixed; top: -100px">
<div id="viewerContainer"><div id="viewer" class="pdfViewer"></div></div>
<script type="module">
${start(workerFile, '{ width: 0, box: null, firstPageMs: null, rendered: 0 }')}
globalThis.pdfjsLib = pdfjs;
const { EventBus, PDFViewer } = await import('/bench-library/pdf_viewer.mjs');
document.querySelector('input').addEventListener('change', async (event) => {
  const begin = performance.now();
  const container = document.getElementById('viewerContainer');
  for (const side of ['left', 'top', 'width', 'height']) container.style[side] = state.box[side] + 'px';
  const eventBus = new EventBus();
  const viewer = new PDFViewer({
    container, eventBus, textLayerMode: 1, annotationMode: pdfjs.AnnotationMode.ENABLE, enableDetailCanvas: false,
  });
  eventBus.on('pagerendered', ({ pageNumber }) => {
    state.rendered += 1;
    if (pageNumber === 1) state.firstPageMs ??= performance.now() - begin;
  });
  const document_ = await open(event.target.files[0]);
  const points = (await document_.getPage(1)).getViewport({ scale: 1 }).width;
  eventBus.on('pagesinit', () => (viewer.currentScale = state.width / (points * pdfjs.PixelsPerInch.PDF_TO_CSS_UNITS)));
  viewer.setDocument(document_);
});
</script>`;
  return {
    '/bench-library/pdf.mjs': { type: 'text/javascript', body: await packageFile('build/pdf.mjs') },
    '/bench-library/pdf_viewer.mjs': { type: 'text/javascript', body: await packageFile('web/pdf_viewer.mjs') },
    '/bench-library/pdf_viewer.css': { type: 'text/css', body: await packageFile('web/pdf_viewer.css') },
    '/bench-library/first.html': { type: 'text/html', body: first },
    '/bench-library/viewer.html': { type: 'text/html', body: viewer },
  };
}

interface LibraryState {
  ready: boolean;
  width: number;
  drawnMs: number | null;
}

/** The library alone: milliseconds from choosing `file` until its first page is drawn `width` px wide. */
export async function libraryFirstPage(browser: Browser, url: string, file: string, width: number): Promise<number> {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  try {
    const page = await context.newPage();
    await page.goto(`${url}bench-library/first.html`);
    await page.waitForFunction(() => (window as unknown as { __library: LibraryState }).__library.ready, null, { timeout: 60_000 });
    await page.evaluate((value) => ((window as unknown as { __library: LibraryState }).__library.width = value), width);
    await page.locator('input').setInputFiles(file);
    const drawn = await page.waitForFunction(() => (window as unknown as { __library: LibraryState }).__library.drawnMs, null, {
      timeout: 120_000,
    });
    return (await drawn.jsonValue()) as number;
  } finally {
    await context.close();
  }
}
