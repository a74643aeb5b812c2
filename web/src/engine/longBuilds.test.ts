import { PDFDocument } from '@cantoo/pdf-lib';
import { expect, test } from 'vitest';
import { manyPagesPdf } from '../../../tests/support/manyPagesPdf';
import { pdftotext, qpdfCheck } from '../../../tests/support/pdfTools';
import { pageOf, sourceMap, sourceOf } from '../../../tests/support/testPdfs';
import type { BuildProgress } from './model';
import { buildOutputPdf } from './outputBuilder';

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
