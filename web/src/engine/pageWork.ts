import type { PDFPageProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { ParserReplaced, generationOf, isCancellation, loadPdfDocument, throwIfAborted, untilParserReplaced } from './documents';
import { EngineFailure } from './failures';
import { engineMessages } from './messages';
import type { Source } from './model';
import { pageImagePixels } from './pageImagePixels';
import { parserAnswersWithin, parserGeneration, replaceParserWorker } from './pdfjs';

// Some pages never finish: content that fills a pattern which fills itself again makes the
// parser worker build the page without end, growing until the browser gives up, and the
// worker then answers nothing else. The library offers no way to stop it. So every piece
// of work on a page has a time budget. Past it, the worker is asked for a sign of life:
// a silent worker is stuck on this page, which is refused from then on, and the worker is
// replaced; work that was waiting on it starts again on the new one, so the user notices
// nothing beyond that one page. A worker that answers is slow, not stuck, and the work
// goes on, up to a few budgets: a heavy scan on a slow machine still gets drawn. Work that
// spends them all is stopped, but a machine under heavy load does that to any page: the page
// is refused only when it runs out of time a second time.
// A worker decoding a large image is silent too, for as long as the decode takes, and on a
// loaded machine that is many seconds. So the worker may stay silent longer in proportion to
// the image pixels of the pages at work; a page of text gets the short wait and a page without
// images that silences the worker is stuck. Where images may explain the silence, the page is
// treated as slow: refused only when the worker falls silent on it a second time in a row.

/** How long a page's work runs before the worker must show that it still answers. */
export const PAGE_WORK_BUDGET_MS = 6000;
/** How long the worker has to answer; an idle one takes milliseconds. */
export const PARSER_ANSWER_WAIT_MS = 2000;
/**
 * How much longer it may take for each million image pixels of the pages at work: a loaded
 * machine (load 60 on eight cores) was seen to decode about one million a second.
 */
export const SILENCE_PER_MEGAPIXEL_MS = 2500;
// However many pixels a page declares, the worker is not left growing for longer.
const SILENCE_AT_MOST_MS = 120_000;
// Work on a worker that keeps answering ends after this many budgets.
const BUDGETS_AT_MOST = 4;
// Work interrupted by a replacement starts again, but not without end.
const ATTEMPTS = 3;

// The library draws a page in slices on animation frames, and a hidden page (a tab in the
// background, a minimised window) gets none: its drawing waits until it is shown again. A
// budget spent mostly hidden does not count towards the last one, or a page would be called
// slow, and then refused, because the user looked elsewhere. The worker is still asked for a
// sign of life after every budget, shown or hidden, so a stuck worker is ended all the same.
let hiddenMs = 0;
let hiddenSince: number | null = null;
function noteVisibility(): void {
  const hidden = globalThis.document.visibilityState === 'hidden';
  if (hidden && hiddenSince === null) hiddenSince = performance.now();
  if (!hidden && hiddenSince !== null) {
    hiddenMs += performance.now() - hiddenSince;
    hiddenSince = null;
  }
}
if (typeof globalThis.document !== 'undefined') {
  noteVisibility();
  globalThis.document.addEventListener('visibilitychange', noteVisibility);
}
/** Time the page has been shown, on the clock of `performance.now()`. */
function shownTime(): number {
  const now = performance.now();
  return now - hiddenMs - (hiddenSince === null ? 0 : now - hiddenSince);
}

/** Pages that got stuck or ran past their last budget twice, by source id and page index. */
const refusedPages = new Set<string>();
/** Pages that ran past their last budget once, on a worker that kept answering. */
const slowPages = new Set<string>();

/** Work stopped after its last budget on a worker that kept answering: asking again may succeed. */
export class PageWorkTooSlow extends EngineFailure {}

export function isPageWorkTooSlow(error: unknown): error is PageWorkTooSlow {
  return error instanceof PageWorkTooSlow;
}
/** The question to the worker that is open now, and until when it waits; everyone waiting shares its answer. */
let openQuestion: { answer: Promise<boolean>; until: number } | null = null;
/** The pages that work runs on now; any of them may be what keeps the worker silent. */
const atWork = new Set<{ source: Source; pageIndex: number }>();

const pageKey = (source: Source, pageIndex: number) => `${source.id}\u0000${pageIndex}`;

function workerAnswers(waitMs: number): Promise<boolean> {
  const until = performance.now() + waitMs;
  // A question that gives up sooner cannot answer for a longer wait.
  if (openQuestion && openQuestion.until >= until) return openQuestion.answer;
  const question = {
    answer: parserAnswersWithin(waitMs).finally(() => {
      if (openQuestion === question) openQuestion = null;
    }),
    until,
  };
  openQuestion = question;
  return question.answer;
}

/** How long the worker may take to answer while the pages at work are drawn, and whether their images lengthened it. */
async function silenceAllowed(
  baseMs: number,
  pages: Iterable<{ source: Source; pageIndex: number }> = atWork,
): Promise<{ waitMs: number; forImages: boolean }> {
  const pixels = await Promise.all([...pages].map(({ source, pageIndex }) => pageImagePixels(source, pageIndex)));
  const extraMs = Math.min(SILENCE_AT_MOST_MS, (Math.max(0, ...pixels) / 1e6) * SILENCE_PER_MEGAPIXEL_MS);
  return { waitMs: baseMs + extraMs, forImages: extraMs > 0 };
}

export interface PageWorkOptions {
  /** Cancels the work from outside; the caller then sees a cancellation. */
  signal?: AbortSignal;
  budgetMs?: number;
  /** How long the worker has to answer before the images of the pages at work are counted. */
  answerWaitMs?: number;
}

type Settled<T> = { ok: true; value: T } | { ok: false; failure: unknown };
const settle = <T>(work: Promise<T>): Promise<Settled<T>> =>
  work.then(
    (value) => ({ ok: true, value }),
    (failure: unknown) => ({ ok: false, failure }),
  );

function delay(ms: number): { elapsed: Promise<'elapsed'>; clear: () => void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const elapsed = new Promise<'elapsed'>((resolve) => {
    timer = setTimeout(() => resolve('elapsed'), ms);
  });
  return { elapsed, clear: () => clearTimeout(timer) };
}

/**
 * Runs `work` on a page of the source under the time budget. `work` receives the page and
 * a signal that aborts when the page is given up, upon which it must cancel what it
 * started. A page that is given up, now or before, fails with the engine's sentence.
 */
export async function runPageWork<T>(
  source: Source,
  pageIndex: number,
  work: (page: PDFPageProxy, givenUp: AbortSignal) => Promise<T>,
  options: PageWorkOptions = {},
): Promise<T> {
  const { signal, budgetMs = PAGE_WORK_BUDGET_MS, answerWaitMs = PARSER_ANSWER_WAIT_MS } = options;
  const key = pageKey(source, pageIndex);
  const refusal = () => new EngineFailure(engineMessages.pageNotDrawable(source.name, pageIndex + 1));

  for (let attempt = 1; attempt <= ATTEMPTS; attempt += 1) {
    throwIfAborted(signal);
    if (refusedPages.has(key)) throw refusal();
    const document = await loadPdfDocument(source.id, source.bytes);
    const generation = generationOf(document);
    throwIfAborted(signal);
    const givenUp = new AbortController();
    const giveUp = () => {
      refusedPages.add(key);
      givenUp.abort();
      return refusal();
    };
    const tooSlow = () => {
      if (slowPages.has(key)) return giveUp();
      slowPages.add(key);
      givenUp.abort();
      return new PageWorkTooSlow(engineMessages.pageTooSlow(source.name, pageIndex + 1));
    };
    let outcome: Settled<T>;
    try {
      const page = await untilParserReplaced(generation, document.getPage(pageIndex + 1));
      throwIfAborted(signal);
      const running = settle(untilParserReplaced(generation, work(page, givenUp.signal)));
      const atWorkNow = { source, pageIndex };
      atWork.add(atWorkNow);
      try {
        outcome = await underBudget(running, generation, { budgetMs, answerWaitMs }, giveUp, tooSlow);
      } finally {
        atWork.delete(atWorkNow);
      }
    } catch (failure) {
      if (failure instanceof ParserReplaced) continue;
      throw failure;
    }
    if (outcome.ok) {
      // Drawn after all: a later slow spell starts counting afresh.
      slowPages.delete(key);
      return outcome.value;
    }
    if (outcome.failure instanceof ParserReplaced) continue;
    // Work cancelled on the worker may still be running there, out of reach of the
    // cancellation; a worker that stays silent for a whole budget is stuck.
    if (isCancellation(outcome.failure) && signal?.aborted) void replaceIfSilent(budgetMs, { source, pageIndex });
    throw outcome.failure;
  }
  throw refusal();
}

/**
 * The work's outcome. Each time a budget runs out the worker is asked whether it still
 * answers; `giveUp` makes the failure when the worker is silent, `tooSlow` when the last
 * budget the page was shown for is spent or when the silence may be a long image decode.
 */
async function underBudget<T>(
  running: Promise<Settled<T>>,
  generation: number,
  { budgetMs, answerWaitMs }: { budgetMs: number; answerWaitMs: number },
  giveUp: () => EngineFailure,
  tooSlow: () => EngineFailure,
): Promise<Settled<T>> {
  for (let budgets = 0; ; ) {
    const shownBefore = shownTime();
    const budget = delay(budgetMs);
    const first = await Promise.race([running, budget.elapsed]);
    budget.clear();
    if (first !== 'elapsed') return first;
    if (shownTime() - shownBefore >= budgetMs / 2) budgets += 1;
    if (budgets === BUDGETS_AT_MOST) throw tooSlow();
    let forImages = false;
    const asked = silenceAllowed(answerWaitMs).then((allowed) => {
      forImages = allowed.forImages;
      return workerAnswers(allowed.waitMs);
    });
    const answer = await Promise.race([running.then(() => 'done' as const), asked]);
    if (answer !== false) continue;
    // Several pieces of work ask at once when the worker is stuck: the first to hear
    // the silence is the page that stuck it, the others start again on the new worker.
    if (parserGeneration() !== generation) throw new ParserReplaced();
    const failure = forImages ? tooSlow() : giveUp();
    replaceParserWorker();
    throw failure;
  }
}

async function replaceIfSilent(budgetMs: number, cancelled: { source: Source; pageIndex: number }): Promise<void> {
  const generation = parserGeneration();
  const { waitMs } = await silenceAllowed(budgetMs, [cancelled, ...atWork]);
  if (!(await workerAnswers(waitMs)) && parserGeneration() === generation) replaceParserWorker();
}
