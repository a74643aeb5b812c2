import type { PDFPageProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { isCancellation, openPdfSource, releasePdfDocuments } from './documents';
import { isEngineFailure } from './failures';
import { buildOutputPdf } from './outputBuilder';
import { PAGE_WORK_BUDGET_MS, PARSER_ANSWER_WAIT_MS, isPageWorkTooSlow, runPageWork } from './pageWork';
import { parserGeneration } from './pdfjs';
import { getPageText, renderPageToCanvas } from './rendering';
import { pageOf, posterPdf, runawayPdf, sourceMap, textPdf } from '../../../tests/support/testPdfs';

beforeEach(() => {
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
});
afterEach(() => releasePdfDocuments());

const NOT_DRAWABLE = 'Die Datei „Endlos.pdf“ enthält auf Seite 1 Inhalte, die sich nicht zeichnen lassen. Möglicherweise ist sie beschädigt.';
// The budget and the wait for the worker's answer, three times: the endless page builds in
// pieces, and a loaded worker may answer between two of them once or twice before it is
// found stuck. Then a loaded machine's slack.
const SETTLED_WITHIN_MS = 3 * (PAGE_WORK_BUDGET_MS + PARSER_ANSWER_WAIT_MS) + 3000;

/** Draws a page into a new canvas; resolves with the time it took and whether ink landed, or the failure. */
async function draw(source: Parameters<typeof renderPageToCanvas>[0], pageIndex: number, isThumbnail = false) {
  const start = performance.now();
  const canvas = document.createElement('canvas');
  try {
    await renderPageToCanvas(source, pageIndex, 0, 300, canvas, { isThumbnail });
    const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
    const inked = data.some((value, index) => index % 4 === 0 && value < 128);
    return { ms: performance.now() - start, inked, failure: undefined };
  } catch (failure) {
    return { ms: performance.now() - start, inked: false, failure };
  }
}

describe('a page that draws itself without end', () => {
  test.each([
    ['a pattern that fills itself', false],
    ['two patterns that fill each other', true],
  ])('%s: the page fails with the sentence within the budget, while every other page draws', async (_, throughAnother) => {
    const other = await openPdfSource('Anderes.pdf', await textPdf(['Andere Datei']));
    const runaway = await openPdfSource('Endlos.pdf', await runawayPdf(throughAnother));
    const generation = parserGeneration();

    // Drawn at the same time, as the view and the thumbnails do: the other pages wait on the
    // same worker and must be drawn all the same.
    const [sheet, thumbnail, secondPage, otherFile] = await Promise.all([
      draw(runaway, 0),
      draw(runaway, 0, true),
      draw(runaway, 1),
      draw(other, 0, true),
    ]);
    for (const outcome of [sheet, thumbnail]) {
      expect(isEngineFailure(outcome.failure) && !isCancellation(outcome.failure)).toBe(true);
      expect((outcome.failure as Error).message).toBe(NOT_DRAWABLE);
    }
    expect(sheet.ms).toBeLessThan(SETTLED_WITHIN_MS);
    // Thumbnails wait until no sheet is drawing; then the page is refused at once, without a
    // budget of its own (which would cost a whole budget more, however loaded the machine).
    expect(thumbnail.ms).toBeLessThan(Math.max(sheet.ms, secondPage.ms) + PAGE_WORK_BUDGET_MS);
    expect(secondPage).toMatchObject({ failure: undefined, inked: true });
    expect(otherFile).toMatchObject({ failure: undefined, inked: true });
    // The stuck worker was ended, not left to grow.
    expect(parserGeneration()).toBeGreaterThan(generation);

    // The page stays refused at once; its text and the files opened later go on as usual.
    const again = await draw(runaway, 0);
    expect((again.failure as Error).message).toBe(NOT_DRAWABLE);
    expect(again.ms).toBeLessThan(PAGE_WORK_BUDGET_MS);
    expect(await getPageText(runaway, 1)).toBe('Seite Zwei');
    const later = await openPdfSource('Später.pdf', await textPdf(['Später geöffnet']));
    expect(await draw(later, 0)).toMatchObject({ failure: undefined, inked: true });
  });

  test('redacting the refused page ends the export with the sentence, not a hang', async () => {
    const runaway = await openPdfSource('Endlos.pdf', await runawayPdf());
    const generation = parserGeneration();
    expect((await draw(runaway, 0)).failure).toBeDefined();
    // A spent budget ends the stuck worker.
    const afterBudget = parserGeneration();
    expect(afterBudget).toBeGreaterThan(generation);
    const redacted = pageOf(runaway, 0, { annotations: [{ id: 'r', kind: 'redact', x: 0.1, y: 0.1, width: 0.2, height: 0.1 }] });
    const start = performance.now();
    await expect(buildOutputPdf([pageOf(runaway, 1), redacted], sourceMap(runaway))).rejects.toThrow(NOT_DRAWABLE);
    // Refused without spending a budget on the page again: no worker was ended for it, and on a
    // loaded machine the export's own work still ends well within two budgets.
    expect(parserGeneration()).toBe(afterBudget);
    expect(performance.now() - start).toBeLessThan(2 * PAGE_WORK_BUDGET_MS);
  });
});

describe('the budget', () => {
  const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

  test('work past its budget on a worker that still answers goes on, for up to four budgets; the page is refused only when that happens twice in a row', async () => {
    const source = await openPdfSource('Langsam.pdf', await textPdf(['langsam']));
    const generation = parserGeneration();
    await expect(runPageWork(source, 0, () => sleep(500).then(() => 'fertig'), { budgetMs: 200 })).resolves.toBe('fertig');

    // A worker slowed on purpose: the work answers nothing, the worker does.
    const givenUp: AbortSignal[] = [];
    const endless = () =>
      runPageWork(
        source,
        0,
        (_, signal) => {
          givenUp.push(signal);
          return new Promise<never>(() => undefined);
        },
        { budgetMs: 200 },
      );
    const slow = await endless().catch((failure: unknown) => failure);
    expect([isPageWorkTooSlow(slow), isEngineFailure(slow), (slow as Error).message]).toEqual([
      true,
      true,
      'Die Datei „Langsam.pdf“ braucht für Seite 1 gerade sehr lange. Bitte versuchen Sie es gleich noch einmal.',
    ]);
    expect(givenUp[0].aborted).toBe(true);
    // Not refused: asked again once the machine has time, the page is drawn, and a later slow
    // spell counts afresh.
    await expect(runPageWork(source, 0, async () => 'fertig', { budgetMs: 200 })).resolves.toBe('fertig');
    expect(isPageWorkTooSlow(await endless().catch((failure: unknown) => failure))).toBe(true);

    // Out of time twice in a row: refused from then on.
    const again = await endless().catch((failure: unknown) => failure);
    expect([isPageWorkTooSlow(again), (again as Error).message]).toEqual([
      false,
      'Die Datei „Langsam.pdf“ enthält auf Seite 1 Inhalte, die sich nicht zeichnen lassen. Möglicherweise ist sie beschädigt.',
    ]);
    await expect(runPageWork(source, 0, async () => 'fertig')).rejects.toThrow('enthält auf Seite 1 Inhalte');
    // The worker answered all along: it stays.
    expect(parserGeneration()).toBe(generation);
  });

  // Silent for as long as it decodes an image, the worker cannot answer; a page of text gets
  // no time for that (answerWaitMs 0), a page with 25 million pixels a minute.
  test.each([
    ['the poster page alone', [0]],
    ['a page of text beside the poster page', [1, 0]],
  ])('a silent worker is waited for as long as the images of the pages at work may take: %s', async (_, pageIndexes) => {
    const poster = await openPdfSource('Plakat.pdf', await posterPdf(5000));
    const generation = parserGeneration();
    const drawn = pageIndexes.map((pageIndex) =>
      runPageWork(poster, pageIndex, () => sleep(600).then(() => pageIndex), { budgetMs: 300, answerWaitMs: 0 }),
    );
    await expect(Promise.all(drawn)).resolves.toEqual(pageIndexes);
    expect(parserGeneration()).toBe(generation);
  });

  test('a page with images on which the worker falls silent is slow the first time and refused only the second time in a row', async () => {
    const runaway = await openPdfSource('Endlos.pdf', await runawayPdf(false, 50));
    const first = await draw(runaway, 0);
    expect([isPageWorkTooSlow(first.failure), (first.failure as Error).message]).toEqual([
      true,
      'Die Datei „Endlos.pdf“ braucht für Seite 1 gerade sehr lange. Bitte versuchen Sie es gleich noch einmal.',
    ]);
    const second = await draw(runaway, 0);
    expect([isPageWorkTooSlow(second.failure), (second.failure as Error).message]).toEqual([false, NOT_DRAWABLE]);
    expect(await draw(runaway, 1)).toMatchObject({ failure: undefined, inked: true });
  }, 2 * SETTLED_WITHIN_MS + 30_000);

  /**
   * Hides the page as a background tab does: its visibility says so, and the animation frames
   * asked for meanwhile wait until it is shown again (what Chromium does; its tabs under
   * Playwright are never hidden).
   */
  function hidePage(): { framesAsked: () => number; show: () => void } {
    const held = new Map<number, FrameRequestCallback>();
    let nextId = 1e9;
    const { requestAnimationFrame, cancelAnimationFrame } = window;
    window.requestAnimationFrame = (callback) => {
      held.set(nextId, callback);
      return nextId++;
    };
    window.cancelAnimationFrame = (id) => void held.delete(id);
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
    let asked = () => held.size;
    return {
      framesAsked: () => asked(),
      show: () => {
        const count = held.size;
        asked = () => count;
        Object.assign(window, { requestAnimationFrame, cancelAnimationFrame });
        delete (document as { visibilityState?: unknown }).visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
        for (const callback of held.values()) requestAnimationFrame(callback);
      },
    };
  }

  /** The page drawn by the library as the view draws it, in slices on animation frames; whether ink landed. */
  async function drawOnFrames(page: PDFPageProxy, givenUp: AbortSignal): Promise<boolean> {
    const viewport = page.getViewport({ scale: 1 });
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(viewport.width);
    canvas.height = Math.ceil(viewport.height);
    const context = canvas.getContext('2d')!;
    const task = page.render({ canvasContext: context, canvas, viewport });
    givenUp.addEventListener('abort', () => task.cancel(), { once: true });
    await task.promise;
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    return data.some((value, index) => index % 4 === 3 && value > 0);
  }

  test('a page whose drawing waits while the page is hidden for longer than all its budgets is drawn once shown, not called slow', async () => {
    const source = await openPdfSource('Verdeckt.pdf', await textPdf(['verdeckt']));
    // Shown again, the page has four budgets to be drawn in, however loaded the machine.
    const budgetMs = 500;
    const hidden = hidePage();
    let drawn: Promise<unknown>;
    try {
      const start = performance.now();
      drawn = runPageWork(source, 0, drawOnFrames, { budgetMs }).catch((failure: unknown) => failure);
      // The library is waiting for a frame; it stays hidden for six budgets, unless the work ends before.
      await expect.poll(() => hidden.framesAsked()).toBeGreaterThan(0);
      await Promise.race([drawn, sleep(start + 6 * budgetMs - performance.now())]);
    } finally {
      hidden.show();
    }
    expect(await drawn).toBe(true);
    // Not counted as a slow spell either: four budgets shown still end the work as before.
    const slow = await runPageWork(source, 0, () => new Promise<never>(() => undefined), { budgetMs }).catch((failure: unknown) => failure);
    expect(isPageWorkTooSlow(slow)).toBe(true);
  });

  test('a worker stuck on a page while the page is hidden is still found and replaced', async () => {
    const runaway = await openPdfSource('Endlos.pdf', await runawayPdf());
    const generation = parserGeneration();
    const hidden = hidePage();
    try {
      await expect(runPageWork(runaway, 0, drawOnFrames, { budgetMs: 200 })).rejects.toThrow(NOT_DRAWABLE);
    } finally {
      hidden.show();
    }
    expect(parserGeneration()).toBeGreaterThan(generation);
  });
});
