/**
 * The Node side of the engine benchmark: it keeps the generated inputs on disk and
 * times the reference tools (qpdf, mutool, pdftoppm) on exactly the same files. Each tool's
 * figure is a whole process run: start, reading the input, the work, writing its output files.
 * The browser side (engine.bench.ts) reaches these through vitest's browser commands.
 */
import { execFile } from 'node:child_process';
import { mkdir, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { BrowserCommand } from 'vitest/node';
import { median } from '../figures.ts';
import { loadAverage } from '../loadAverage.ts';

const run = promisify(execFile);
const repoRoot = path.resolve(import.meta.dirname, '../..');
export const workFolder = path.join(repoRoot, 'bench/results/engine');
const inputFolder = path.join(workFolder, 'inputs');
const outputFolder = path.join(workFolder, 'outputs');

export interface ToolTiming {
  /** Median wall-clock milliseconds of the runs. */
  ms: number;
  /** Bytes the tool wrote (all files together). */
  bytes: number;
}

async function folderBytes(folder: string): Promise<number> {
  let total = 0;
  for (const name of await readdir(folder)) total += (await stat(path.join(folder, name))).size;
  return total;
}

/** Runs a command `runs` times into a fresh output folder each time; median time, bytes of the last run. */
async function timeCommand(command: string, args: (out: string) => string[], runs: number): Promise<ToolTiming> {
  const times: number[] = [];
  let bytes = 0;
  for (let index = 0; index < runs; index += 1) {
    await rm(outputFolder, { recursive: true, force: true });
    await mkdir(outputFolder, { recursive: true });
    const start = performance.now();
    await run(command, args(outputFolder), { maxBuffer: 64 * 1024 * 1024 });
    times.push(performance.now() - start);
    bytes = await folderBytes(outputFolder);
  }
  return { ms: median(times), bytes };
}

/** Writes an input once and `copies` identical copies under distinct names; returns their paths. */
async function storeInput(name: string, base64: string, copies: number): Promise<string[]> {
  await mkdir(inputFolder, { recursive: true });
  const bytes = Buffer.from(base64, 'base64');
  const paths = Array.from({ length: copies }, (_, index) => path.join(inputFolder, `${name}-${index + 1}.pdf`));
  await Promise.all(paths.map((file) => writeFile(file, bytes)));
  return paths;
}

const commands = {
  benchReset: async () => {
    await rm(workFolder, { recursive: true, force: true });
    await mkdir(inputFolder, { recursive: true });
  },
  benchStoreInput: (_, name, base64, copies) => storeInput(name, base64, copies),
  benchDejaVuSans: async () => (await readFile('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')).toString('base64'),
  benchQpdfMerge: (_, files, runs, extra = []) =>
    timeCommand('qpdf', (out) => ['--empty', ...extra, '--pages', ...files, '--', path.join(out, 'merged.pdf')], runs),
  benchMutoolMerge: (_, files, runs) => timeCommand('mutool', (out) => ['merge', '-o', path.join(out, 'merged.pdf'), ...files], runs),
  benchPdftoppm: (_, file, args, runs) => timeCommand('pdftoppm', (out) => [...args, file, path.join(out, 'page')], runs),
  // What starting and ending the tool costs by itself, included in each of its figures.
  benchProcessStart: (_, command, runs) => timeCommand(command, () => ['-v'], runs),
  benchLoadAverage: loadAverage,
  benchWriteReport: async (_, markdown) => {
    const file = path.join(repoRoot, 'bench/results/engine.md');
    await writeFile(file, markdown);
    return file;
  },
} satisfies {
  benchReset: BrowserCommand<[]>;
  benchStoreInput: BrowserCommand<[name: string, base64: string, copies: number]>;
  benchDejaVuSans: BrowserCommand<[]>;
  benchQpdfMerge: BrowserCommand<[files: string[], runs: number, extra?: string[]]>;
  benchMutoolMerge: BrowserCommand<[files: string[], runs: number]>;
  benchPdftoppm: BrowserCommand<[file: string, args: string[], runs: number]>;
  benchProcessStart: BrowserCommand<[command: string, runs: number]>;
  benchLoadAverage: BrowserCommand<[]>;
  benchWriteReport: BrowserCommand<[markdown: string]>;
};

export const referenceToolCommands = commands;
