/**
 * The Node side of the text-saving benchmark: it keeps the input on disk and times mutool writing
 * the same text on every page in an embedded face. Each mutool figure is a whole process run:
 * start, reading the file and the face, the work, writing the output.
 */
import { execFile } from 'node:child_process';
import { mkdir, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { BrowserCommand } from 'vitest/node';
import { median } from '../figures.ts';
import { loadAverage } from '../loadAverage.ts';

const run = promisify(execFile);
const repoRoot = path.resolve(import.meta.dirname, '../..');
const folder = path.join(repoRoot, 'bench/results/text-save');
const script = path.join(import.meta.dirname, 'mutool-text.js');

const commands = {
  textSaveStoreInput: async (_, base64: string) => {
    await rm(folder, { recursive: true, force: true });
    await mkdir(folder, { recursive: true });
    const file = path.join(folder, 'input.pdf');
    await writeFile(file, Buffer.from(base64, 'base64'));
    return file;
  },
  textSaveMutool: async (_, input: string, font: string, text: string, runs: number) => {
    const out = path.join(folder, 'mutool-out.pdf');
    const times: number[] = [];
    for (let index = 0; index < runs; index += 1) {
      const start = performance.now();
      await run('mutool', ['run', script, input, out, font, text]);
      times.push(performance.now() - start);
    }
    return { ms: median(times), bytes: (await stat(out)).size };
  },
  textSaveProcessStart: async (_, runs: number) => {
    const times: number[] = [];
    for (let index = 0; index < runs; index += 1) {
      const start = performance.now();
      await run('mutool', ['-v']).catch(() => undefined);
      times.push(performance.now() - start);
    }
    return median(times);
  },
  textSaveLoadAverage: loadAverage,
  textSaveReport: async (_, name: string, markdown: string) => {
    await mkdir(path.join(repoRoot, 'bench/results'), { recursive: true });
    const file = path.join(repoRoot, `bench/results/${name}`);
    await writeFile(file, markdown);
    return file;
  },
} satisfies Record<string, BrowserCommand<never[]>>;

export const textSaveCommands = commands;
