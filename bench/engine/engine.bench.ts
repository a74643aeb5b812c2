/**
 * The document engine against Debian's reference tools, on the same files in one run:
 * merging with buildOutputPdf against qpdf and mutool, rendering against pdftoppm, and
 * what a redacted page costs against poppler's own rasterising at the same resolution (its plain
 * PPM output: a PNG writer would be most of its time, and the editor writes no PNG).
 * Run with bench/engine/run.sh; the report goes to bench/results/engine.md.
 */
import { commands } from 'vitest/browser';
import { expect, test } from 'vitest';
import { openPdfSource, releasePdfDocuments } from '../../web/src/engine/documents';
import { pagesFromSources, type Annotation, type Page, type Source } from '../../web/src/engine/model';
import { buildOutputPdf } from '../../web/src/engine/outputBuilder';
import { renderPageToCanvas } from '../../web/src/engine/rendering';
import { base64ToBytes, bytesToBase64 } from '../../web/src/shell/base64';
import { median } from '../figures';
import { report, scannedPages, textPages, type BenchInput } from './inputs';
import type { ToolTiming } from './referenceTools';

declare module 'vitest/browser' {
  interface BrowserCommands {
    benchReset: () => Promise<void>;
    benchStoreInput: (name: string, base64: string, copies: number) => Promise<string[]>;
    benchDejaVuSans: () => Promise<string>;
    benchQpdfMerge: (files: string[], runs: number, extra?: string[]) => Promise<ToolTiming>;
    benchMutoolMerge: (files: string[], runs: number) => Promise<ToolTiming>;
    benchPdftoppm: (file: string, args: string[], runs: number) => Promise<ToolTiming>;
    benchProcessStart: (command: string, runs: number) => Promise<ToolTiming>;
    benchLoadAverage: () => Promise<string>;
    benchWriteReport: (markdown: string) => Promise<string>;
  }
}

const RUNS = 3;

async function timed<T>(runs: number, body: () => Promise<T>, before?: () => void): Promise<{ ms: number; result: T }> {
  const times: number[] = [];
  let result: T | undefined;
  for (let index = 0; index < runs; index += 1) {
    before?.();
    const start = performance.now();
    result = await body();
    times.push(performance.now() - start);
  }
  return { ms: median(times), result: result! };
}

const ms = (value: number) => `${value.toFixed(0)} ms`;
const kb = (bytes: number) => `${(bytes / 1024).toFixed(0)} KB`;
const ratio = (ours: number, theirs: number) => `${(ours / theirs).toFixed(2)}×`;

function sourcesOf(input: BenchInput, count: number, prefix: string): Source[] {
  return Array.from({ length: count }, (_, index) => ({
    id: `${prefix}-${index}`,
    name: `${prefix}-${index + 1}.pdf`,
    bytes: input.bytes,
    pageCount: input.pageCount,
  }));
}

test('engine benchmark', async () => {
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
  await commands.benchReset();
  const font = base64ToBytes(await commands.benchDejaVuSans());
  const inputs = {
    small: await textPages(2),
    large: await report(90, font),
  };
  const loadBefore = await commands.benchLoadAverage();
  const processStart = await commands.benchProcessStart('pdftoppm', RUNS);
  const lines: string[] = [
    '# Document engine benchmark',
    '',
    `${new Date().toISOString()} · ${navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? navigator.userAgent} · median of ${RUNS} runs on each side · load average before: ${loadBefore}`,
    '',
    `Ours: the engine inside the running page (no process start, code already compiled by one untimed merge). The tools: whole process runs, so each figure includes starting the tool (\`pdftoppm -v\` alone: ${ms(processStart.ms)}), reading the file and writing its output files. Ratio: ours / the tool's.`,
    '',
    `Inputs: small = ${inputs.small.pageCount} text pages (${kb(inputs.small.bytes.length)}); large = ${inputs.large.pageCount}-page report with an embedded TrueType font, charts and ${Math.ceil(inputs.large.pageCount / 6)} photos (${kb(inputs.large.bytes.length)}). Every merged file is a separate copy on disk.`,
    '',
    '## Merging N files',
    '',
    '| input | N | pages | buildOutputPdf | qpdf --empty --pages | mutool merge | time vs qpdf | time vs mutool | size: ours | qpdf | qpdf, object streams | mutool | size vs qpdf | size vs qpdf with object streams |',
    '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|',
  ];

  // One untimed merge so that the timings below do not include compiling the code.
  const warm = sourcesOf(inputs.small, 2, 'warm');
  await buildOutputPdf(pagesFromSources(warm), new Map(warm.map((source) => [source.id, source])));

  for (const [kind, input] of Object.entries(inputs)) {
    const files = await commands.benchStoreInput(kind, bytesToBase64(input.bytes), 20);
    for (const count of [2, 5, 20]) {
      const sources = sourcesOf(input, count, `${kind}-${count}`);
      const pages = pagesFromSources(sources);
      const ours = await timed(RUNS, async () => (await buildOutputPdf(pages, new Map(sources.map((source) => [source.id, source])))).bytes);
      expect(ours.result.length).toBeGreaterThan(0);
      const qpdf = await commands.benchQpdfMerge(files.slice(0, count), RUNS);
      const qpdfStreams = await commands.benchQpdfMerge(files.slice(0, count), 1, ['--object-streams=generate']);
      const mutool = await commands.benchMutoolMerge(files.slice(0, count), RUNS);
      lines.push(
        `| ${kind} | ${count} | ${pages.length} | ${ms(ours.ms)} | ${ms(qpdf.ms)} | ${ms(mutool.ms)} | ${ratio(ours.ms, qpdf.ms)} | ${ratio(ours.ms, mutool.ms)} | ${kb(ours.result.length)} | ${kb(qpdf.bytes)} | ${kb(qpdfStreams.bytes)} | ${kb(mutool.bytes)} | ${ratio(ours.result.length, qpdf.bytes)} | ${ratio(ours.result.length, qpdfStreams.bytes)} |`,
      );
    }
  }

  // Rendering: open a 300-page file, draw page 1 at 800 CSS pixels, and 20 thumbnails.
  const long = await report(300, font, 5);
  const [longFile] = await commands.benchStoreInput('long', bytesToBase64(long.bytes), 1);
  let opened: Source | undefined;
  const firstPage = await timed(
    RUNS,
    async () => {
      opened = await openPdfSource('Lang.pdf', long.bytes);
      await renderPageToCanvas(opened, 0, 0, 800, document.createElement('canvas'));
    },
    () => releasePdfDocuments(),
  );
  const thumbnails = await timed(
    RUNS,
    async () => {
      opened = await openPdfSource('Lang.pdf', long.bytes);
      const source = opened;
      await Promise.all(
        Array.from({ length: 20 }, (_, index) =>
          renderPageToCanvas(source, index, 0, 150, document.createElement('canvas'), { isThumbnail: true }),
        ),
      );
    },
    () => releasePdfDocuments(),
  );
  releasePdfDocuments();
  const popplerFirst = await commands.benchPdftoppm(longFile, ['-f', '1', '-l', '1', '-scale-to-x', '800', '-scale-to-y', '-1'], RUNS);
  const popplerThumbs = await commands.benchPdftoppm(longFile, ['-f', '1', '-l', '20', '-scale-to-x', '150', '-scale-to-y', '-1'], RUNS);
  lines.push(
    '',
    `## Rendering a ${long.pageCount}-page file (${kb(long.bytes.length)}), document opened each time`,
    '',
    '| task | ours (pdf.js in Chromium) | pdftoppm (PPM) | ratio |',
    '|---|---|---|---|',
    `| first page at 800 px wide | ${ms(firstPage.ms)} | ${ms(popplerFirst.ms)} | ${ratio(firstPage.ms, popplerFirst.ms)} |`,
    `| 20 thumbnails 150 px wide | ${ms(thumbnails.ms)} | ${ms(popplerThumbs.ms)} | ${ratio(thumbnails.ms, popplerThumbs.ms)} |`,
  );

  // Redaction: ten pages, each with one black box, rebuilt as 2.4 px/pt images.
  lines.push(
    '',
    '## Redacted pages (10 pages, one box each; the document is already open, as in the editor)',
    '',
    '| page kind | input per page | ours: ms per page | ours: bytes per page | pdftoppm -r 172.8 (PPM): ms per page | time ratio | pdftoppm -png bytes per page (size only) | size ratio |',
    '|---|---|---|---|---|---|---|---|',
  );
  const box: Annotation = { id: 'r', kind: 'redact', x: 0.1, y: 0.3, width: 0.6, height: 0.05 };
  for (const [kind, input] of [
    ['text page', await textPages(10, 7)],
    ['scanned page', await scannedPages(10)],
  ] as const) {
    const source = await openPdfSource(`${kind}.pdf`, input.bytes);
    const pages: Page[] = pagesFromSources([source]).map((page) => ({ ...page, annotations: [box] }));
    const ours = await timed(RUNS, async () => (await buildOutputPdf(pages, new Map([[source.id, source]]))).bytes);
    const [file] = await commands.benchStoreInput(kind.replace(' ', '-'), bytesToBase64(input.bytes), 1);
    const poppler = await commands.benchPdftoppm(file, ['-r', '172.8'], RUNS);
    const png = await commands.benchPdftoppm(file, ['-r', '172.8', '-png'], 1);
    const perPage = (value: number) => value / input.pageCount;
    lines.push(
      `| ${kind} | ${kb(perPage(input.bytes.length))} | ${ms(perPage(ours.ms))} | ${kb(perPage(ours.result.length))} | ${ms(perPage(poppler.ms))} | ${ratio(ours.ms, poppler.ms)} | ${kb(perPage(png.bytes))} | ${ratio(ours.result.length, png.bytes)} |`,
    );
    releasePdfDocuments();
  }

  lines.push('', `Load average after: ${await commands.benchLoadAverage()}`);
  const markdown = `${lines.join('\n')}\n`;
  const file = await commands.benchWriteReport(markdown);
  console.log(`${markdown}\nWritten to ${file}`);
});
