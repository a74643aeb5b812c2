/**
 * The document engine against Debian's reference tools, on the same files in one run:
 * merging against qpdf and mutool, rendering against pdftoppm, and what a redacted page costs
 * against poppler's own rasterising at the same resolution (its plain PPM output: a PNG writer
 * would be most of its time, and the editor writes no PNG); and the JPEG decoder comparison.
 * Both sides read the files from disk (ours from files picked in a file input, as a user picks
 * them), and take turns: each run of ours is followed by one run of each tool.
 * Run with bench/engine/run.sh (one section: `run.sh -t merging`); the report goes to
 * bench/results/engine.md.
 */
import { commands, userEvent } from 'vitest/browser';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { openPdfSource, releasePdfDocuments } from '../../web/src/engine/documents';
import { pagesFromSources, type Annotation, type Page, type Source } from '../../web/src/engine/model';
import { buildOutputPdf } from '../../web/src/engine/outputBuilder';
import { Slots } from '../../web/src/engine/slots';
import { renderPageToCanvas } from '../../web/src/engine/rendering';
import { base64ToBytes, bytesToBase64 } from '../../web/src/shell/base64';
import { compareJpegDecoders, decoderTable } from '../../tests/support/jpegDecoderComparison';
import { median } from '../figures';
import { report, scannedPages, textPages, type BenchInput } from './inputs';
import type { ToolTiming } from './referenceTools';
import type { LongTaskFigures, UserPathMerge } from './userPath';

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
    benchUserPathMerge: (files: string[], runs: number) => Promise<UserPathMerge>;
    benchLongDocumentTasks: (kind: 'merge' | 'redaction', pageCount: number) => Promise<LongTaskFigures>;
  }
}

const RUNS = 3;

/** One timed run of ours. */
async function timedOnce<T>(body: () => Promise<T>): Promise<{ ms: number; result: T }> {
  const start = performance.now();
  const result = await body();
  return { ms: performance.now() - start, result };
}

/**
 * `runs` turns: ours, then each tool once, so that both sides meet the same load. Medians of each
 * side, the result of our last run, the bytes of each tool's last run.
 */
async function turns<T>(
  runs: number,
  ours: () => Promise<T>,
  tools: ReadonlyArray<() => Promise<ToolTiming>>,
  before?: () => void,
): Promise<{ ours: number; result: T; tools: ToolTiming[] }> {
  const oursTimes: number[] = [];
  const toolTimes: ToolTiming[][] = tools.map(() => []);
  let result: T | undefined;
  for (let index = 0; index < runs; index += 1) {
    before?.();
    const run = await timedOnce(ours);
    oursTimes.push(run.ms);
    result = run.result;
    for (const [position, tool] of tools.entries()) toolTimes[position].push(await tool());
  }
  return {
    ours: median(oursTimes),
    result: result!,
    tools: toolTimes.map((times) => ({ ms: median(times.map((time) => time.ms)), bytes: times[times.length - 1].bytes })),
  };
}

/** Files on disk as the page gets them when a user picks them: not read yet. */
async function pick(files: readonly string[]): Promise<File[]> {
  const input = document.createElement('input');
  input.type = 'file';
  input.multiple = true;
  document.body.append(input);
  try {
    await userEvent.upload(input, [...files]);
    return [...input.files!];
  } finally {
    input.remove();
  }
}

/** Files the combine flow opens at once. */
const FILES_OPENED_AT_ONCE = 4;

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

/** Picked files read and opened as the combine queue does it (four at a time, checked and counted only), then merged. */
async function mergePicked(files: readonly File[]): Promise<Uint8Array> {
  const slots = new Slots(FILES_OPENED_AT_ONCE);
  const sources = await Promise.all(
    files.map(async (file) => {
      await slots.take();
      try {
        return await openPdfSource(file.name, new Uint8Array(await file.arrayBuffer()), { checksOnly: true });
      } finally {
        slots.give();
      }
    }),
  );
  try {
    return (await buildOutputPdf(pagesFromSources(sources), new Map(sources.map((source) => [source.id, source])))).bytes;
  } finally {
    releasePdfDocuments(sources.map((source) => source.id));
  }
}

const lines: string[] = [];
let font: Uint8Array;

beforeAll(async () => {
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
  await commands.benchReset();
  font = base64ToBytes(await commands.benchDejaVuSans());
  const loadBefore = await commands.benchLoadAverage();
  const processStart = await commands.benchProcessStart('pdftoppm', RUNS);
  lines.push(
    '# Document engine benchmark',
    '',
    `${new Date().toISOString()} · ${navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? navigator.userAgent} · median of ${RUNS} runs on each side · load average before: ${loadBefore}`,
    '',
    `Ours: the engine inside the running page (no process start, code already compiled by one untimed merge). The tools: whole process runs, so each figure includes starting the tool (\`pdftoppm -v\` alone: ${ms(processStart.ms)}), reading the file and writing its output files. Each run of ours is followed by one run of each tool. Ratio: ours / the tool's.`,
  );
});

afterAll(async () => {
  lines.push('', `Load average after: ${await commands.benchLoadAverage()}`);
  const markdown = `${lines.join('\n')}\n`;
  const file = await commands.benchWriteReport(markdown);
  console.log(`${markdown}\nWritten to ${file}`);
});

test('merging', async () => {
  const inputs = {
    small: await textPages(2),
    large: await report(90, font),
  };
  lines.push(
    '',
    `Inputs: small = ${inputs.small.pageCount} text pages (${kb(inputs.small.bytes.length)}); large = ${inputs.large.pageCount}-page report with an embedded TrueType font, charts and ${Math.ceil(inputs.large.pageCount / 6)} photos (${kb(inputs.large.bytes.length)}). Every merged file is a separate copy on disk.`,
    '',
    '## Merging N files',
    '',
    'Ours: the files picked in a file input (not timed), then read from disk and opened as the combine flow does (four at a time), then buildOutputPdf, in the page. The tools read the same files.',
    '',
    '| input | N | pages | ours: read, open, merge | qpdf --empty --pages | mutool merge | time vs qpdf | time vs mutool | size: ours | qpdf | qpdf, object streams | mutool | size vs qpdf | size vs qpdf with object streams | load |',
    '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|',
  );

  // One untimed merge so that the timings below do not include compiling the code.
  const warm = sourcesOf(inputs.small, 2, 'warm');
  await buildOutputPdf(pagesFromSources(warm), new Map(warm.map((source) => [source.id, source])));

  const counts: Record<string, number[]> = { small: [2, 5, 20, 200], large: [2, 5, 20] };
  for (const [kind, input] of Object.entries(inputs)) {
    const files = await commands.benchStoreInput(kind, bytesToBase64(input.bytes), Math.max(...counts[kind]));
    for (const count of counts[kind]) {
      const chosen = files.slice(0, count);
      const picked = await pick(chosen);
      const load = await commands.benchLoadAverage();
      const run = await turns(RUNS, () => mergePicked(picked), [
        () => commands.benchQpdfMerge(chosen, 1),
        () => commands.benchMutoolMerge(chosen, 1),
      ]);
      const [qpdf, mutool] = run.tools;
      expect(run.result.length).toBeGreaterThan(0);
      const qpdfStreams = await commands.benchQpdfMerge(chosen, 1, ['--object-streams=generate']);
      lines.push(
        `| ${kind} | ${count} | ${count * input.pageCount} | ${ms(run.ours)} | ${ms(qpdf.ms)} | ${ms(mutool.ms)} | ${ratio(run.ours, qpdf.ms)} | ${ratio(run.ours, mutool.ms)} | ${kb(run.result.length)} | ${kb(qpdf.bytes)} | ${kb(qpdfStreams.bytes)} | ${kb(mutool.bytes)} | ${ratio(run.result.length, qpdf.bytes)} | ${ratio(run.result.length, qpdfStreams.bytes)} | ${load.split(' ')[0]} |`,
      );
    }
  }
});

// A merge through the screen swings more between turns than the engine alone (the page, the download): more turns.
const USER_PATH_RUNS = 7;

test("merging on the user's path", async () => {
  const inputs = { large: await report(90, font), small: await textPages(2) };
  const counts = { large: 20, small: 200 };
  lines.push(
    '',
    "## Merging through the screen, from the click on \"Direkt speichern\" to the file written",
    '',
    "Ours: the built app (dist/) in a Chromium of its own with the tests' flags; the files picked into the merge list beforehand: the list step that reads them, checks them and asks the renderer which object each page is, is shown apart (from the click that opens the file chooser to the list ready for the merge, once) and not part of the median; the page's first merge, which compiles the code, is shown apart and left out of the median; each figure runs from the click event to the download written to disk by the browser (building, the status line, handing the file over). qpdf: `qpdf --empty --pages … -- out.pdf`, from starting the process to its exit with the file written, so it includes the process start as ours includes the delivery. Turns: each run of ours is followed by one of qpdf; medians of " + USER_PATH_RUNS + ' turns on each side.',
    '',
    '| input | N | pages | ours | qpdf | ratio | ours, first merge of the page | ours, list step | size: ours | qpdf | load |',
    '|---|---|---|---|---|---|---|---|---|---|---|',
  );
  for (const [kind, input] of Object.entries(inputs) as Array<[keyof typeof counts, BenchInput]>) {
    const files = await commands.benchStoreInput(`path-${kind}`, bytesToBase64(input.bytes), counts[kind]);
    const load = await commands.benchLoadAverage();
    const run = await commands.benchUserPathMerge(files, USER_PATH_RUNS);
    expect(run.oursBytes).toBeGreaterThan(0);
    lines.push(
      `| ${kind} | ${counts[kind]} | ${counts[kind] * input.pageCount} | ${ms(run.ours)} | ${ms(run.qpdf)} | ${ratio(run.ours, run.qpdf)} | ${ms(run.first)} | ${ms(run.listStep)} | ${kb(run.oursBytes)} | ${kb(run.qpdfBytes)} | ${load.split(' ')[0]} |`,
    );
  }
});

test('long documents', async () => {
  // Generated pages, each with its own content: merged with a two-page file, and one page blacked out and saved.
  const pageCount = 100_000;
  lines.push(
    '',
    `## The page's thread while a ${pageCount.toLocaleString('en')}-page file is merged or saved with a page blacked out`,
    '',
    "Through the built app as above; the longest task is the longest main-thread task Chromium reports (PerformanceObserver 'longtask') from the click to the file written.",
    '',
    '| operation | click to file | longest task | tasks over 250 ms | progress lines shown | load |',
    '|---|---|---|---|---|---|',
  );
  for (const kind of ['merge', 'redaction'] as const) {
    const load = await commands.benchLoadAverage();
    const run = await commands.benchLongDocumentTasks(kind, pageCount);
    lines.push(`| ${kind} | ${ms(run.ms)} | ${ms(run.longestTask)} | ${run.tasksOver250} | ${run.progressLines} | ${load.split(' ')[0]} |`);
  }
});

test('rendering', async () => {
  // Open a 300-page file, draw page 1 at 800 CSS pixels, and 20 thumbnails.
  const long = await report(300, font, 5);
  const [longFile] = await commands.benchStoreInput('long', bytesToBase64(long.bytes), 1);
  const [longPicked] = await pick([longFile]);
  const renderingLoad = await commands.benchLoadAverage();
  const firstPage = await turns(
    RUNS,
    async () => {
      const opened = await openPdfSource('Lang.pdf', new Uint8Array(await longPicked.arrayBuffer()));
      await renderPageToCanvas(opened, 0, 0, 800, document.createElement('canvas'));
    },
    [() => commands.benchPdftoppm(longFile, ['-f', '1', '-l', '1', '-scale-to-x', '800', '-scale-to-y', '-1'], 1)],
    () => releasePdfDocuments(),
  );
  const thumbnails = await turns(
    RUNS,
    async () => {
      const source = await openPdfSource('Lang.pdf', new Uint8Array(await longPicked.arrayBuffer()));
      await Promise.all(
        Array.from({ length: 20 }, (_, index) =>
          renderPageToCanvas(source, index, 0, 150, document.createElement('canvas'), { isThumbnail: true }),
        ),
      );
    },
    [() => commands.benchPdftoppm(longFile, ['-f', '1', '-l', '20', '-scale-to-x', '150', '-scale-to-y', '-1'], 1)],
    () => releasePdfDocuments(),
  );
  releasePdfDocuments();
  const [popplerFirst] = firstPage.tools;
  const [popplerThumbs] = thumbnails.tools;
  lines.push(
    '',
    `## Rendering a ${long.pageCount}-page file (${kb(long.bytes.length)}), read from disk and opened each time (load ${renderingLoad.split(' ')[0]})`,
    '',
    '| task | ours (pdf.js in Chromium) | pdftoppm (PPM) | ratio |',
    '|---|---|---|---|',
    `| first page at 800 px wide | ${ms(firstPage.ours)} | ${ms(popplerFirst.ms)} | ${ratio(firstPage.ours, popplerFirst.ms)} |`,
    `| 20 thumbnails 150 px wide | ${ms(thumbnails.ours)} | ${ms(popplerThumbs.ms)} | ${ratio(thumbnails.ours, popplerThumbs.ms)} |`,
  );
});

test('redaction', async () => {
  // Ten pages, each with one black box, rebuilt as 2.4 px/pt images.
  lines.push(
    '',
    '## Redacted pages (10 pages, one box each; the document is already open, as in the editor)',
    '',
    '| page kind | input per page | ours: ms per page | ours: bytes per page | pdftoppm -r 172.8 (PPM): ms per page | time ratio | pdftoppm -png bytes per page (size only) | size ratio | load |',
    '|---|---|---|---|---|---|---|---|---|',
  );
  const box: Annotation = { id: 'r', kind: 'redact', x: 0.1, y: 0.3, width: 0.6, height: 0.05 };
  for (const [kind, input] of [
    ['text page', await textPages(10, 7)],
    ['scanned page', await scannedPages(10)],
  ] as const) {
    const source = await openPdfSource(`${kind}.pdf`, input.bytes);
    const pages: Page[] = pagesFromSources([source]).map((page) => ({ ...page, annotations: [box] }));
    const [file] = await commands.benchStoreInput(kind.replace(' ', '-'), bytesToBase64(input.bytes), 1);
    const load = await commands.benchLoadAverage();
    const run = await turns(RUNS, async () => (await buildOutputPdf(pages, new Map([[source.id, source]]))).bytes, [
      () => commands.benchPdftoppm(file, ['-r', '172.8'], 1),
    ]);
    const [poppler] = run.tools;
    const png = await commands.benchPdftoppm(file, ['-r', '172.8', '-png'], 1);
    const perPage = (value: number) => value / input.pageCount;
    lines.push(
      `| ${kind} | ${kb(perPage(input.bytes.length))} | ${ms(perPage(run.ours))} | ${kb(perPage(run.result.length))} | ${ms(perPage(poppler.ms))} | ${ratio(run.ours, poppler.ms)} | ${kb(perPage(png.bytes))} | ${ratio(run.result.length, png.bytes)} | ${load.split(' ')[0]} |`,
    );
    releasePdfDocuments();
  }
});

test('decoders', async () => {
  // Every kind of JPEG drawn with the application's decoder and with the script decoder.
  lines.push(
    '',
    "## JPEG decoding: the browser's decoder (as the application uses it) against the library's script decoder",
    '',
    'Each kind of JPEG as the only picture of a page, drawn at one pixel per image pixel; PSNR over RGB. poppler (pdfimages) decodes independently; it fills in subsampled colour more coarsely than either.',
    '',
    decoderTable(await compareJpegDecoders(), 40),
  );
});
