// The ink benchmark runs in Debian's Chromium; GraphicsMagick runs in Node on the same pixels.
// Not part of `make test`.
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { defineConfig } from 'vitest/config';
import { playwright } from '@vitest/browser-playwright';
import type { BrowserCommand } from 'vitest/node';
import { chromiumArgs, chromiumPath } from '../../tests/support/chromium.ts';
import { inTemporaryFolder } from '../../tests/support/pdfTools.ts';
import { loadAverage } from '../loadAverage.ts';

const root = path.resolve(import.meta.dirname, '../..');

/** Milliseconds per iteration that `gm benchmark` reports for one command line. */
async function gmPerIteration(args: string[], iterations: number, threads: number): Promise<number> {
  const { stdout, stderr } = await promisify(execFile)('gm', ['benchmark', '-iterations', String(iterations), 'convert', '-limit', 'threads', String(threads), ...args]);
  const match = /(\d+) iter ([\d.]+)s user ([\d.]+)s total/.exec(stdout + stderr);
  if (!match) throw new Error(`gm benchmark: ${stdout}${stderr}`);
  return (Number(match[3]) * 1000) / Number(match[1]);
}

/**
 * GraphicsMagick's local adaptive threshold (mean of a square window minus an offset, the same
 * kind of threshold as ours) on the photo as raw RGB, written nowhere. Reading the file is timed
 * alone too, so it can be taken off.
 */
const graphicsMagickLat: BrowserCommand<[ppmBase64: string, window: number, iterations: number]> = (_, ppmBase64, window, iterations) =>
  inTemporaryFolder(async (folder) => {
    const ppm = path.join(folder, 'photo.ppm');
    await writeFile(ppm, Buffer.from(ppmBase64, 'base64'));
    const lat = ['-colorspace', 'gray', '-lat', `${window}x${window}-14`];
    return {
      readOnlyMs: await gmPerIteration([ppm, 'null:'], iterations, 1),
      latOneThreadMs: await gmPerIteration([ppm, ...lat, 'null:'], iterations, 1),
      latAllThreadsMs: await gmPerIteration([ppm, ...lat, 'null:'], iterations, 8),
      version: (await promisify(execFile)('gm', ['version'])).stdout.split('\n')[0],
    };
  });

const loadAverageCommand: BrowserCommand<[]> = () => loadAverage();

const saveResult: BrowserCommand<[json: string]> = async (_, json) => {
  const file = path.join(root, 'bench/results/signatures/ink.json');
  await mkdir(path.dirname(file), { recursive: true });
  await writeFile(file, json);
  return file;
};

export default defineConfig({
  root,
  optimizeDeps: { include: ['react', 'react-dom'] },
  test: {
    include: ['bench/signatures/**/*.bench.ts'],
    testTimeout: 30 * 60_000,
    browser: {
      enabled: true,
      headless: true,
      screenshotFailures: false,
      provider: playwright({ launchOptions: { executablePath: chromiumPath, args: chromiumArgs } }),
      instances: [{ browser: 'chromium' }],
      commands: { graphicsMagickLat, loadAverage: loadAverageCommand, saveResult },
    },
  },
});
