import { PDFContext, PDFDocument, PDFObjectParser } from '@cantoo/pdf-lib';
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { afterEach, expect, test, vi } from 'vitest';
import { manyPagesPdf } from '../../../tests/support/manyPagesPdf';
import { pdftotext, qpdfCheck } from '../../../tests/support/pdfTools';
import { pageOf, sourceMap, sourceOf } from '../../../tests/support/testPdfs';
import type { BuildProgress } from './model';
import { buildOutputPdf } from './outputBuilder';
import { pagesAsViewed } from './pageTree';
import { agreedPages, rendererDocument } from './readingAgreement';
import { parseSource } from './sourceDocument';

const PAGES = 3000;

test('a long merge gives the page its turns while it builds, says how far it got, and keeps every page in order', async () => {
  const long = sourceOf(manyPagesPdf(PAGES), PAGES, 'Lang.pdf', 'long');
  const short = sourceOf(manyPagesPdf(2), 2, 'Kurz.pdf', 'short');
  const pages = [...Array.from({ length: PAGES }, (_, index) => pageOf(long, index)), pageOf(short, 1), pageOf(short, 0)];
  const reports: BuildProgress[] = [];
  // Each report queues a task of the page, which must run at one of the build's next two breaks
  // (a timer may not be due yet at the first).
  const turns: Array<{ queuedAt: number; ranAt?: number }> = [];
  const { bytes } = await buildOutputPdf(pages, sourceMap(long, short), {
    onProgress: (progress) => {
      reports.push(progress);
      const turn: { queuedAt: number; ranAt?: number } = { queuedAt: reports.length };
      turns.push(turn);
      setTimeout(() => (turn.ranAt = reports.length), 0);
    },
  });

  const pageReports = reports.filter((report) => report.step === 'pages');
  expect(pageReports.length).toBeGreaterThan(2);
  const done = pageReports.map((report) => report.done);
  expect(done).toEqual([...done].sort((a, b) => a - b));
  expect(new Set(done).size).toBe(done.length);
  expect(pageReports.every((report) => report.total === PAGES + 2 && report.done < report.total)).toBe(true);
  expect(reports.at(-1)).toEqual({ step: 'saving' });
  expect(turns.every((turn) => turn.ranAt !== undefined && turn.ranAt <= turn.queuedAt + 1)).toBe(true);

  await qpdfCheck(bytes);
  const merged = await PDFDocument.load(bytes);
  expect(merged.getPageCount()).toBe(PAGES + 2);
  const text = (await pdftotext(bytes)).split('\f').map((page) => page.trim());
  expect([text[0], text[1499], text[PAGES - 1], text[PAGES], text[PAGES + 1]]).toEqual(['Seite 1', 'Seite 1500', `Seite ${PAGES}`, 'Seite 2', 'Seite 1']);
}, 300_000);

afterEach(() => {
  vi.restoreAllMocks();
});

/**
 * Runs `work` with a clock that counts objects read and looked up and questions to the renderer,
 * where the clock counted milliseconds: its slices end by the work done, whatever the machine's
 * load. Gives the most work done between two turns of the page (a chain of immediates), and what
 * `work` gave.
 */
async function mostWorkBetweenTurns<T>(work: () => Promise<T>, renderer?: PDFDocumentProxy): Promise<{ most: number; result: T }> {
  let done = 0;
  const parseObject = PDFObjectParser.prototype.parseObject;
  vi.spyOn(PDFObjectParser.prototype, 'parseObject').mockImplementation(function (this: PDFObjectParser, ...args) {
    done += 1;
    return parseObject.apply(this, args);
  });
  const lookup = PDFContext.prototype.lookup;
  vi.spyOn(PDFContext.prototype, 'lookup').mockImplementation(function (this: PDFContext, ...args: Parameters<PDFContext['lookup']>) {
    done += 1;
    return lookup.apply(this, args);
  } as PDFContext['lookup']);
  if (renderer) {
    const getPageIndex = renderer.getPageIndex.bind(renderer);
    vi.spyOn(renderer, 'getPageIndex').mockImplementation((ref) => {
      done += 1;
      return getPageIndex(ref);
    });
  }
  vi.spyOn(performance, 'now').mockImplementation(() => done);
  let most = 0;
  let atLastTurn = 0;
  const turn = () => {
    most = Math.max(most, done - atLastTurn);
    atLastTurn = done;
  };
  let running = true;
  const turns = () => {
    turn();
    if (running) setImmediate(turns);
  };
  setImmediate(turns);
  const result = await work();
  running = false;
  turn();
  vi.restoreAllMocks();
  return { most, result };
}

test('reading a long file, finding its pages and asking the renderer about them give the page its turns, also within its one long list of pages', async () => {
  // One page-tree node lists every page: 20 000 references in one array, and as many pages.
  const pageCount = 20_000;
  const source = sourceOf(manyPagesPdf(pageCount), pageCount, 'Lang.pdf', 'long');
  const everyPage = Array.from({ length: pageCount }, (_, index) => index);
  const renderer = rendererDocument(source, everyPage);

  const reading = await mostWorkBetweenTurns(() => parseSource(source));
  const finding = await mostWorkBetweenTurns(() => pagesAsViewed(reading.result));
  const asking = await mostWorkBetweenTurns(() => agreedPages(renderer, reading.result, finding.result, everyPage), await renderer.document()).finally(renderer.done);

  // A slice is 40 steps of this clock; a step reads at most a few hundred elements before it may pause.
  expect(reading.most).toBeLessThan(pageCount / 10);
  expect(finding.most).toBeLessThan(pageCount / 4);
  expect(asking.most).toBeLessThan(pageCount / 10);
  expect(finding.result).toHaveLength(pageCount);
  expect(finding.result.every((page, index) => page?.ref?.objectNumber === 4 + 2 * index)).toBe(true);
  expect(asking.result.disagreeing.size).toBe(0);
  expect(asking.result.pages).toEqual(finding.result);
}, 300_000);
