/**
 * Commands for browser-mode tests that watch the real Chromium's downloads from the Node side:
 *
 *   import { commands } from 'vitest/browser';
 *   await commands.startDownloadCapture();
 *   ... code that downloads ...
 *   const files = await commands.takeDownloads(3); // [{ name, base64 }] in arrival order
 */
import { readFile } from 'node:fs/promises';
import type { Download, Page } from 'playwright';
import type { BrowserCommand } from 'vitest/node';

export interface CapturedDownload {
  name: string;
  /** The downloaded bytes as Base64 (commands answer with JSON). */
  base64: string;
}

const captures = new WeakMap<Page, Download[]>();

const startDownloadCapture: BrowserCommand<[]> = ({ page }) => {
  const list: Download[] = [];
  const previous = captures.get(page);
  if (!previous) page.on('download', (download) => captures.get(page)!.push(download));
  captures.set(page, list);
};

const takeDownloads: BrowserCommand<[count: number, timeoutMs?: number]> = async ({ page }, count, timeoutMs = 10_000) => {
  const list = captures.get(page);
  if (!list) throw new Error('startDownloadCapture was not called');
  const deadline = Date.now() + timeoutMs;
  while (list.length < count && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 25));
  const taken = list.splice(0, list.length);
  return Promise.all(
    taken.map(async (download): Promise<CapturedDownload> => {
      const path = await download.path();
      return { name: download.suggestedFilename(), base64: (await readFile(path)).toString('base64') };
    }),
  );
};

export const downloadCommands = { startDownloadCapture, takeDownloads };

declare module 'vitest/browser' {
  interface BrowserCommands {
    startDownloadCapture: () => Promise<void>;
    /** Waits until `count` downloads arrived (or the time is up) and returns every one so far. */
    takeDownloads: (count: number, timeoutMs?: number) => Promise<CapturedDownload[]>;
  }
}
