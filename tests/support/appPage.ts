import { readFile } from 'node:fs/promises';
import { PDFDocument } from '@cantoo/pdf-lib';
import type { BrowserContext, Download, Page } from 'playwright-core';
import { SAVED_SIGNATURES_KEY, type SavedSignature } from '../../web/src/preferences/savedSignatures.ts';
import { SETTINGS_STORAGE_KEY } from '../../web/src/preferences/settings.ts';
import { addFakeShell, type FakeShellConfig } from './fakeShell.ts';
import type { useServedApp } from './servedApp.ts';

/** A PDF whose pages can be told apart by their widths. */
export async function pdfWithPageWidths(widths: number[]): Promise<Buffer> {
  const document = await PDFDocument.create();
  for (const width of widths) document.addPage([width, 400]);
  return Buffer.from(await document.save());
}

export interface AppPageOptions {
  /** Window width in CSS pixels; 1280 unless given. */
  width?: number;
  /** Window height in CSS pixels; 820 unless given. */
  height?: number;
  /** A settings record stored before the application starts (again at every reload). */
  settings?: Record<string, unknown>;
  /** Signatures kept on the device before the application first starts. */
  savedSignatures?: SavedSignature[];
  /** Runs the page inside the fake desktop program, set up before the application starts. */
  fakeShell?: FakeShellConfig;
  /** Takes the directory picker away too, as browsers without it have: several files download. */
  withoutDirectoryPicker?: boolean;
}

/**
 * Opens the served application in a fresh context and collects its page errors. Headless
 * Chromium cancels every save picker at once: without the picker the page downloads.
 */
export async function openAppPage(
  app: ReturnType<typeof useServedApp>,
  options: AppPageOptions = {},
): Promise<{ context: BrowserContext; page: Page; errors: string[] }> {
  const context = await app.chromium.newContext({ viewport: { width: options.width ?? 1280, height: options.height ?? 820 } });
  await context.addInitScript(
    ([key, settings, withoutDirectoryPicker, signaturesKey, signatures]) => {
      // Members of the global object live on the window itself.
      (window as unknown as Record<string, unknown>).showSaveFilePicker = undefined;
      if (withoutDirectoryPicker) (window as unknown as Record<string, unknown>).showDirectoryPicker = undefined;
      if (settings) localStorage.setItem(key, JSON.stringify(settings));
      // Only once: what the application stores later must survive a reload.
      if (signatures && !sessionStorage.getItem('tormelbrook-test-signatures-seeded')) {
        localStorage.setItem(signaturesKey, JSON.stringify(signatures));
        sessionStorage.setItem('tormelbrook-test-signatures-seeded', 'yes');
      }
    },
    [SETTINGS_STORAGE_KEY, options.settings ?? null, options.withoutDirectoryPicker ?? false, SAVED_SIGNATURES_KEY, options.savedSignatures ?? null] as const,
  );
  const page = await context.newPage();
  if (options.fakeShell) await addFakeShell(page, options.fakeShell);
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(app.url);
  return { context, page, errors };
}

/** The status bar's line. */
export const statusText = (page: Page) => page.locator('.statusbar .status-text').textContent();

/** Presses a pick button and hands the file chooser the given files as PDFs. */
export async function choosePdfs(page: Page, button: string, files: { name: string; buffer: Buffer }[]): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: button, exact: true }).click()]);
  // Handing the page a scan of several megabytes took longer than the default 30 s on a busy machine.
  await chooser.setFiles(files.map((file) => ({ ...file, mimeType: 'application/pdf' })), { timeout: 120_000 });
}

/** Runs the action and waits for the download it starts: the file's suggested name and its bytes. */
export async function downloadFrom(page: Page, action: () => Promise<unknown>): Promise<{ name: string; bytes: Buffer }> {
  return (await downloadsFrom(page, 1, action))[0];
}

/** Runs the action and waits for the `count` downloads it starts, in the order they came. */
export async function downloadsFrom(
  page: Page,
  count: number,
  action: () => Promise<unknown>,
): Promise<{ name: string; bytes: Buffer }[]> {
  const downloads: Download[] = [];
  const all = new Promise<void>((resolve) => {
    const take = (download: Download) => {
      downloads.push(download);
      if (downloads.length < count) return;
      page.off('download', take);
      resolve();
    };
    page.on('download', take);
  });
  await action();
  await all;
  return Promise.all(downloads.map(async (download) => ({ name: download.suggestedFilename(), bytes: await readFile((await download.path())!) })));
}
