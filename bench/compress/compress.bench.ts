// The compression screen on three generated inputs (a 90-page text document in an embedded font,
// a 20-page 300 dpi colour scan of about 20 MiB, and a mix of 40 text and 10 scanned pages), in
// Chromium through the built application, beside Ghostscript (`-dPDFSETTINGS=/screen` and `/ebook`) and qpdf
// (`--recompress-flate --compression-level=9 --object-streams=generate`) on the same files in the
// same run. For every level and tool: size, time, the ladder step used, the text that survives
// (non-blank characters of `pdftotext`) and the PSNR of page 1 against the original, both drawn
// by `pdftoppm -r 100`. Peak memory of Chromium while the screen computes, for the scan and for a
// scan of half its pages.
//
// What the times include: ours run from the file input's change (reading and opening the file)
// to the moment the level's size shows on its card, inside the running page (no process start);
// the screen computes its levels one after the other with its 25 ms pause between them, so a
// level's time is the gap to the card before it less that pause, the first size is the time until
// the selected level's card fills, and the whole screen is the time until the last card fills.
// Ghostscript and qpdf are whole process runs: process start, reading, the work and writing the
// output file. Each run of ours is followed by one run of each tool on the same file, so both
// sides meet the same load. Chromium runs with the flags of the tests (software canvas and
// compositing).
import { execFile } from 'node:child_process';
import { copyFile, mkdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Browser, Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { compressionLadders, compressionLevels } from '../../web/src/engine/compressionLevels.ts';
import { launchBrowser, serveDist } from '../../tests/support/servedApp.ts';
import { median } from '../figures.ts';
import { loadAverage } from '../loadAverage.ts';
import { sampleMemory } from '../browserMemory.ts';
import type { TreeMemory } from '../processMemory.mjs';
import { mixedDocument, scanDocument, textDocument } from './inputs.ts';

const run = promisify(execFile);
const root = path.resolve(import.meta.dirname, '../..');
const results = path.join(root, 'bench/results/compress');
const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const MiB = 1024 * 1024;
const PAUSE_MS = 25;

interface Marks {
  start: number | null;
  /** When each card (in table order) first showed a size. */
  filled: Array<number | null>;
}
declare global {
  interface Window {
    __compressionMarks: Marks;
  }
}

interface Output {
  tool: string;
  bytes: number;
  ms: number;
  step: string;
  /** Absent for a copy the screen does not offer for saving (not smaller than the original). */
  textChars?: number;
  psnr?: number;
}

const round = (value: number, digits = 1) => Math.round(value * 10 ** digits) / 10 ** digits;

// Marks in the page as the DOM shows them: the file input's change and each card's first size.
const instrument = () => {
  const marks: Marks = { start: null, filled: [null, null, null, null] };
  window.__compressionMarks = marks;
  document.addEventListener('change', () => (marks.start ??= performance.now()), true);
  new MutationObserver(() => {
    document.querySelectorAll('.goal-card').forEach((card, index) => {
      const chip = card.querySelector('.goal-size-chip');
      if (chip && !chip.classList.contains('is-loading')) marks.filled[index] ??= performance.now();
    });
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['class'] });
};

async function openCompression(browser: Browser, url: string, file: string) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'de-DE', acceptDownloads: true });
  await context.addInitScript(instrument);
  await context.addInitScript(() => ((window as unknown as Record<string, unknown>).showSaveFilePicker = undefined));
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  // A machine at load 30 and more can take longer than the default half minute to settle the start page.
  await page.getByRole('button', { name: /^PDF verkleinern / }).click({ timeout: 180_000 });
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'PDF zum Verkleinern wählen', exact: true }).click(),
  ]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => window.__compressionMarks.filled.every((time) => time !== null), null, { timeout: 30 * 60_000, polling: 200 });
  return { context, page, errors };
}

/** Milliseconds of each level (table order), of the first size and of the whole screen, from one run's marks. */
function levelTimes(marks: Marks): { levels: number[]; first: number; whole: number } {
  const start = marks.start!;
  const filled = marks.filled.map((time) => time!);
  // The order of computing: the selected level ("under-5mb", card 3) first, then the other picture
  // levels in table order, the text-keeping level (card 1) last.
  const order = [2, 1, 3, 0];
  const levels: number[] = [0, 0, 0, 0];
  let previous = start;
  for (const [position, card] of order.entries()) {
    levels[card] = filled[card] - previous - (position === 0 ? 0 : PAUSE_MS);
    previous = filled[card];
  }
  return { levels, first: filled[order[0]] - start, whole: Math.max(...filled) - start };
}

/**
 * Saves the chosen card's copy to `target` and returns the label of the setting that made it, from
 * the status line that choosing a computed level writes (the verdict of a copy that is not smaller
 * names no label). A copy that is not smaller is not offered for saving: then nothing is saved and
 * its size is read from the card, which shows it to the byte below 1 KB and rounded above.
 */
async function saveLevel(page: Page, index: number, target: string): Promise<{ label: string; shownSize?: string; noCopy?: true }> {
  await page.getByRole('radio').nth(index).click();
  const status = (await page.locator('.statusbar .status-text').textContent()) ?? '';
  const match = /^Vorschau gewechselt \((.*)\): (?:neue Größe (.*)|spart keinen Platz)\.$/.exec(status);
  if (!match) throw new Error(`No label in the status line: ${status}`);
  // A level found unable to come out smaller has no copy and no size.
  if (match[2] === undefined) return { label: match[1], noCopy: true };
  const save = page.getByRole('button', { name: 'Verkleinerte Kopie speichern' });
  if (await save.isDisabled()) return { label: match[1], shownSize: match[2] };
  const [download] = await Promise.all([page.waitForEvent('download'), save.click()]);
  await copyFile((await download.path())!, target);
  return { label: match[1] };
}

/** Bytes of a size as the screen shows it ("26,2 MB", "461 KB", "1000 B"). */
function shownBytes(text: string): number {
  const [number, unit] = text.split(' ');
  const value = Number(number.replace(',', '.'));
  return Math.round(value * (unit === 'MB' ? MiB : unit === 'KB' ? 1024 : 1));
}

/** The ladder step behind a label, as "2/4 Kompakt", for the two target levels. */
function ladderStep(levelId: string, label: string): string {
  const ladder = compressionLadders[levelId as keyof typeof compressionLadders];
  if (!ladder) return label;
  return `${ladder.findIndex((step) => step.label === label) + 1}/${ladder.length} ${label}`;
}

async function textChars(file: string): Promise<number> {
  const { stdout } = await run('pdftotext', [file, '-'], { maxBuffer: 256 * MiB });
  return stdout.replace(/\s/g, '').length;
}

/** Page 1 at 100 dpi as RGB pixels (pdftoppm's plain PPM). */
async function pageOne(file: string): Promise<{ width: number; height: number; pixels: Buffer }> {
  const out = `${file}.page1`;
  await run('pdftoppm', ['-r', '100', '-f', '1', '-l', '1', '-singlefile', file, out]);
  const ppm = await readFile(`${out}.ppm`);
  await rm(`${out}.ppm`);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.subarray(0, 64).toString('latin1'))!;
  return { width: Number(header[1]), height: Number(header[2]), pixels: ppm.subarray(header[0].length) };
}

/** PSNR in dB of page 1 of `file` against the original's (over the area both cover). */
async function psnr(original: Awaited<ReturnType<typeof pageOne>>, file: string): Promise<number> {
  const copy = await pageOne(file);
  const width = Math.min(original.width, copy.width);
  const height = Math.min(original.height, copy.height);
  let squares = 0;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width * 3; x += 1) {
      const difference = original.pixels[y * original.width * 3 + x] - copy.pixels[y * copy.width * 3 + x];
      squares += difference * difference;
    }
  }
  const mse = squares / (width * height * 3);
  return mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
}

const references: Array<{ tool: string; command: string; args: (input: string, output: string) => string[] }> = [
  {
    tool: 'gs /screen',
    command: 'gs',
    args: (input, output) => ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite', '-dPDFSETTINGS=/screen', `-sOutputFile=${output}`, input],
  },
  {
    tool: 'gs /ebook',
    command: 'gs',
    args: (input, output) => ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite', '-dPDFSETTINGS=/ebook', `-sOutputFile=${output}`, input],
  },
  {
    tool: 'qpdf',
    command: 'qpdf',
    args: (input, output) => ['--recompress-flate', '--compression-level=9', '--object-streams=generate', input, output],
  },
];

async function timeReference(reference: (typeof references)[number], input: string, output: string): Promise<number> {
  await rm(output, { force: true });
  const start = performance.now();
  await run(reference.command, reference.args(input, output), { maxBuffer: 64 * MiB });
  return performance.now() - start;
}

const referenceOutput = (name: string, tool: string) => path.join(results, `${name}-${tool.replace(/[ /]+/g, '-')}.pdf`);

interface InputReport {
  name: string;
  pages: number;
  bytes: number;
  textChars: number;
  wholeScreenMs: number;
  firstSizeMs: number;
  memory: TreeMemory;
  /** Load average (1 minute) at the start of each run of ours. */
  loads: number[];
  outputs: Output[];
}

async function measureInput(browser: Browser, url: string, name: string, file: string, pages: number): Promise<InputReport> {
  const original = await pageOne(file);
  const wholes: number[] = [];
  const firsts: number[] = [];
  const perLevel: number[][] = [];
  const peaks: TreeMemory[] = [];
  const loads: number[] = [];
  const referenceTimes = references.map(() => [] as number[]);
  let lastRun: Awaited<ReturnType<typeof openCompression>> | undefined;
  for (let index = 0; index < RUNS; index += 1) {
    await lastRun?.context.close();
    loads.push(Number(loadAverage().split(' ')[0]));
    const sampler = sampleMemory();
    lastRun = await openCompression(browser, url, file);
    peaks.push(await sampler.stop());
    const times = levelTimes(await lastRun.page.evaluate(() => window.__compressionMarks));
    wholes.push(times.whole);
    firsts.push(times.first);
    perLevel.push(times.levels);
    expect(lastRun.errors).toEqual([]);
    // The tools take their turn right after ours, on the same file.
    for (const [position, reference] of references.entries()) {
      referenceTimes[position].push(await timeReference(reference, file, referenceOutput(name, reference.tool)));
    }
  }
  const outputs: Output[] = [];
  for (const [index, level] of compressionLevels.entries()) {
    const target = path.join(results, `${name}-${level.id}.pdf`);
    const { label, shownSize, noCopy } = await saveLevel(lastRun!.page, index, target);
    const ms = median(perLevel.map((levels) => levels[index]));
    const step = ladderStep(level.id, label);
    if (noCopy) {
      outputs.push({ tool: `ours ${level.id} (cannot be smaller: no copy made)`, bytes: Number.NaN, ms, step });
      continue;
    }
    if (shownSize !== undefined) {
      outputs.push({ tool: `ours ${level.id} (not smaller: not offered)`, bytes: shownBytes(shownSize), ms, step });
      continue;
    }
    outputs.push({ tool: `ours ${level.id}`, bytes: (await stat(target)).size, ms, step, textChars: await textChars(target), psnr: await psnr(original, target) });
  }
  await lastRun!.context.close();
  for (const [position, reference] of references.entries()) {
    const target = referenceOutput(name, reference.tool);
    const ms = median(referenceTimes[position]);
    outputs.push({ tool: reference.tool, bytes: (await stat(target)).size, ms, step: '', textChars: await textChars(target), psnr: await psnr(original, target) });
  }
  const memory = peaks.reduce((highest, peak) => ({
    processes: Math.max(highest.processes, peak.processes),
    footprint: Math.max(highest.footprint, peak.footprint),
    pss: Math.max(highest.pss, peak.pss),
    rss: Math.max(highest.rss, peak.rss),
  }));
  return {
    name,
    pages,
    bytes: (await stat(file)).size,
    textChars: await textChars(file),
    wholeScreenMs: median(wholes),
    firstSizeMs: median(firsts),
    memory,
    loads,
    outputs,
  };
}

const megabytes = (bytes: number) => `${round(bytes / MiB, 2)} MiB`;
const decibels = (value: number | undefined) => (value === undefined ? '–' : Number.isFinite(value) ? `${round(value)} dB` : 'identical');

function table(report: InputReport): string {
  const rows = report.outputs.map(
    (output) =>
      `| ${output.tool} | ${Number.isNaN(output.bytes) ? '–' : megabytes(output.bytes)} | ${Number.isNaN(output.bytes) ? '–' : round(output.bytes / report.bytes, 3)} | ${Math.round(output.ms)} ms | ${output.step} | ${output.textChars ?? '–'} | ${decibels(output.psnr)} |`,
  );
  return [
    `### ${report.name}: ${report.pages} pages, ${megabytes(report.bytes)}, ${report.textChars} characters of text`,
    '',
    `Whole screen (all four levels): ${Math.round(report.wholeScreenMs)} ms, first size ${Math.round(report.firstSizeMs)} ms (medians of ${RUNS}; load average at the runs' starts ${report.loads.join(', ')}). Peak Chromium memory while computing: footprint ${round(report.memory.footprint)} MiB, PSS ${round(report.memory.pss)} MiB, RSS ${round(report.memory.rss)} MiB (${report.memory.processes} processes).`,
    '',
    '| level or tool | size | size / original | time | ladder step | text characters | PSNR of page 1 |',
    '|---|---|---|---|---|---|---|',
    ...rows,
    '',
  ].join('\n');
}

/** Inputs to measure, by name (`BENCH_INPUTS=text,scan,scan-100`); all when unset. */
const chosenInputs = process.env.BENCH_INPUTS?.split(',').map((name) => name.trim());
const wanted = (name: string) => !chosenInputs || chosenInputs.includes(name);

test('the compression screen on a text document, scans of 10, 20 and 100 pages and a mix, beside Ghostscript and qpdf', async () => {
  await rm(results, { recursive: true, force: true });
  await mkdir(results, { recursive: true });
  const server = await serveDist();
  const chromium = await launchBrowser();
  const loadBefore = loadAverage();
  try {
    const maker = await chromium.newContext();
    const makerPage = await maker.newPage();
    const text = await textDocument(90);
    const scan = await scanDocument(makerPage, 20);
    const inputs = [
      { name: 'text', pages: 90, bytes: async () => text },
      { name: 'scan', pages: 20, bytes: async () => scan },
      { name: 'scan-100', pages: 100, bytes: () => scanDocument(makerPage, 100) },
      { name: 'mix', pages: 50, bytes: () => mixedDocument(text, scan, 40, 10) },
      { name: 'scan-10', pages: 10, bytes: () => scanDocument(makerPage, 10) },
    ].filter((input) => wanted(input.name));
    const files: Array<{ name: string; pages: number; file: string }> = [];
    for (const input of inputs) {
      const file = path.join(results, `${input.name}.pdf`);
      await writeFile(file, await input.bytes());
      files.push({ name: input.name, pages: input.pages, file });
    }
    await maker.close();
    const reports: InputReport[] = [];
    for (const input of files) reports.push(await measureInput(chromium.browser, server.url, input.name, input.file, input.pages));

    const report = (name: string) => reports.find((candidate) => candidate.name === name);
    const of = (input: InputReport, tool: string) => input.outputs.find((output) => output.tool === tool)!;
    const gsBoth = (input: InputReport) => of(input, 'gs /screen').ms + of(input, 'gs /ebook').ms;
    const goals: string[] = [];
    const [text20, scan20, scan100, scan10] = [report('text'), report('scan'), report('scan-100'), report('scan-10')];
    for (const input of [scan20, scan100].filter((candidate) => candidate !== undefined)) {
      goals.push(
        `- Whole screen on the ${input.pages}-page scan: ${Math.round(input.wholeScreenMs)} ms against gs /screen + /ebook ${Math.round(gsBoth(input))} ms: ratio ${round(input.wholeScreenMs / gsBoth(input), 2)} (goal for 100 pages: at most 1); first size ${Math.round(input.firstSizeMs)} ms; peak footprint ${round(input.memory.footprint)} MiB.`,
      );
    }
    if (scan20 && scan100) {
      goals.push(
        `- 100 pages against 20: ours ${round(scan100.wholeScreenMs / scan20.wholeScreenMs, 2)}× (goal: at most 5.5), gs /screen + /ebook ${round(gsBoth(scan100) / gsBoth(scan20), 2)}×.`,
      );
    }
    if (scan20) {
      goals.push(
        `- "under-2mb" on the 20-page scan: ${megabytes(of(scan20, 'ours under-2mb').bytes)} at ${decibels(of(scan20, 'ours under-2mb').psnr)} against gs /screen ${megabytes(of(scan20, 'gs /screen').bytes)} at ${decibels(of(scan20, 'gs /screen').psnr)}.`,
      );
    }
    if (text20) {
      goals.push(
        `- Text file: first size ${Math.round(text20.firstSizeMs)} ms, whole screen ${Math.round(text20.wholeScreenMs)} ms (goal: within 3000 ms) against gs /screen ${Math.round(of(text20, 'gs /screen').ms)} ms; peak footprint ${round(text20.memory.footprint)} MiB (goal: at most 700).`,
      );
    }
    if (scan10 && scan20) goals.push(`- Peak footprint for 10 scanned pages ${round(scan10.memory.footprint)} MiB, for 20 ${round(scan20.memory.footprint)} MiB.`);
    const markdown = [
      '# Compression benchmark',
      '',
      `Chromium ${chromium.browser.version()}, ${RUNS} runs each (medians), load average before ${loadBefore}, after ${loadAverage()}.`,
      'Ours: from the file input\'s change to the card\'s size, in the page. Ghostscript and qpdf: whole process runs writing their file, each right after a run of ours.',
      '',
      ...goals,
      '',
      ...reports.map(table),
    ].join('\n');
    await writeFile(path.join(results, '..', 'compress.md'), `${markdown}\n`);
    console.log(markdown);
  } finally {
    await chromium.close();
    await server.close();
  }
});
