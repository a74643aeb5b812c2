/**
 * Saving a 20-page document with a text on every page, in Chromium: buildOutputPdf with a text the
 * standard fonts draw, and with one they cannot (Greek, an arrow, a tick), which is embedded in a
 * shipped face. Reference in the same run: mutool writing the same text on every page of the same
 * file in an embedded TrueType face, subset on saving. Run with bench/text-save/run.sh, on the
 * branch and on the commit before it; the report goes to bench/results/text-save.md.
 */
import { PDFDocument, StandardFonts } from '@cantoo/pdf-lib';
import { commands } from 'vitest/browser';
import { expect, test } from 'vitest';
import { pagesFromSources, type Annotation, type Source } from '../../web/src/engine/model';
import { buildOutputPdf } from '../../web/src/engine/outputBuilder';
import { bytesToBase64 } from '../../web/src/shell/base64';
import { median } from '../figures';

declare module 'vitest/browser' {
  interface BrowserCommands {
    textSaveStoreInput: (base64: string) => Promise<string>;
    textSaveMutool: (input: string, font: string, text: string, runs: number) => Promise<{ ms: number; bytes: number }>;
    textSaveProcessStart: (runs: number) => Promise<number>;
    textSaveLoadAverage: () => Promise<string>;
    textSaveReport: (name: string, markdown: string) => Promise<string>;
  }
}

const RUNS = 7;
const PAGES = 20;
const TEXTS = {
  'standard fonts': 'Geprüft am 15.12. – Müller, Köln: 5 € „ok“',
  'embedded face': 'Ελληνικά → geprüft ✓ Грамота',
} as const;
const MUTOOL_FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

async function twentyPages(): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  for (let index = 0; index < PAGES; index += 1) {
    const page = document.addPage([595, 842]);
    for (let line = 0; line < 40; line += 1) page.drawText(`Seite ${index + 1}, Zeile ${line + 1}: Vertragstext`, { x: 60, y: 780 - line * 18, size: 11, font });
  }
  return document.save();
}

const ms = (value: number) => `${value.toFixed(0)} ms`;

test('saving a text on every page of 20', async () => {
  const bytes = await twentyPages();
  const source: Source = { id: 'src-bench', name: 'Vertrag.pdf', bytes, pageCount: PAGES };
  const sources = new Map([[source.id, source]]);
  const input = await commands.textSaveStoreInput(bytesToBase64(bytes));
  const loadBefore = await commands.textSaveLoadAverage();
  const processStart = await commands.textSaveProcessStart(RUNS);
  const rows: string[] = [];
  for (const [kind, text] of Object.entries(TEXTS)) {
    const annotation: Annotation = { id: 'ann-1', kind: 'text', x: 0.1, y: 0.05, width: 0.6, height: 0.06, text, fontSizePct: 0.019, color: '#13203b' };
    const pages = pagesFromSources([source]).map((page) => ({ ...page, annotations: [annotation] }));
    // The first save of a page loads and reads the faces it needs; it is shown on its own.
    let start = performance.now();
    const { bytes: first } = await buildOutputPdf(pages, sources);
    const firstMs = performance.now() - start;
    const ours: number[] = [];
    const theirs: number[] = [];
    let mutoolBytes = 0;
    // Ours and the reference taken in turn, so that the machine's load falls on both alike.
    for (let run = 0; run < RUNS; run += 1) {
      start = performance.now();
      await buildOutputPdf(pages, sources);
      ours.push(performance.now() - start);
      const mutool = await commands.textSaveMutool(input, MUTOOL_FONT, text, 1);
      theirs.push(mutool.ms);
      mutoolBytes = mutool.bytes;
    }
    expect(first.length).toBeGreaterThan(0);
    rows.push(
      `| ${kind} | ${ms(firstMs)} | ${ms(median(ours))} | ${ms(median(theirs))} | ${(median(ours) / median(theirs)).toFixed(2)}× | ${(first.length / 1024).toFixed(0)} KB | ${(mutoolBytes / 1024).toFixed(0)} KB |`,
    );
  }
  const loadAfter = await commands.textSaveLoadAverage();
  const report = [
    '# Saving texts: 20 pages, a text on every page',
    '',
    `${new Date().toISOString()} · median of ${RUNS} runs on each side, taken in turn · load average before: ${loadBefore}, after: ${loadAfter}`,
    '',
    `Ours: buildOutputPdf inside the running page (no process start; the first save of the page, which also loads the faces, apart). mutool: \`mutool run\` of a script that writes the same text on every page in ${MUTOOL_FONT.split('/').pop()} and saves it compressed; a whole process run (\`mutool -v\` alone: ${ms(processStart)}).`,
    '',
    '| text | ours, first save | ours | mutool | ours / mutool | size: ours | mutool |',
    '|---|---|---|---|---|---|---|',
    ...rows,
    '',
  ].join('\n');
  const name = (import.meta.env.VITE_TEXT_SAVE_REPORT as string | undefined) ?? 'text-save.md';
  await commands.textSaveReport(name, report);
  console.log(report);
});
