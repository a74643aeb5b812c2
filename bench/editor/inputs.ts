// The long documents of the editor benchmarks, made here once and kept in the results folder.
import { existsSync } from 'node:fs';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import type { Browser } from 'playwright-core';
import { scanPdf } from '../../tests/support/scanPdf.ts';
import { longDocument } from '../longDocument.ts';

export const results = path.resolve(import.meta.dirname, '../../bench/results/editor');

/** The input, made once and kept in the results folder. */
export async function input(name: string, make: () => Promise<Buffer>): Promise<string> {
  await mkdir(results, { recursive: true });
  const file = path.join(results, name);
  if (!existsSync(file)) await writeFile(file, await make());
  return file;
}

/** A 100-page 300 dpi colour scan (its pictures drawn in `browser`) and a 1000-page text document. */
export async function longInputs(browser: Browser): Promise<{ scan100: string; text1000: string }> {
  const drawing = await browser.newPage();
  try {
    return {
      scan100: await input('scan-100.pdf', () => scanPdf(drawing, { pageCount: 100, dpi: 300, quality: 0.65, seed: 7 })),
      text1000: await input('long-1000.pdf', () => longDocument(1000)),
    };
  } finally {
    await drawing.close();
  }
}
