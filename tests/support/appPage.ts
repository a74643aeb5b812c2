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
  /** A script of the test's own, run with its argument in every document before the application starts. */
  initScript?: { script: (arg: never) => unknown; arg: unknown };
  /**
   * A context of its own even where pages are handed on: for a test that measures the whole browser
   * (memory, caches), which an earlier test's page would share.
   */
  freshContext?: boolean;
}

/** A page a test handed on, with the context it lives in and that test's init scripts. */
interface SparePage {
  context: BrowserContext;
  page: Page;
  inits: Array<{ dispose: () => Promise<unknown> }>;
}

const sparePages = new WeakMap<object, SparePage>();

/**
 * Opens the served application in a fresh context and collects its page errors. Headless
 * Chromium cancels every save picker at once: without the picker the page downloads.
 *
 * Where the file's `useServedApp` allows it, the page of an earlier test of the file that ended with
 * `context.close()` is navigated again instead, starting as a fresh context would: nothing stored,
 * this test's viewport, init scripts and fake desktop program only, no listeners of the earlier test.
 * A test that used its context for anything but `close()` hands nothing on.
 */
export async function openAppPage(
  app: ReturnType<typeof useServedApp>,
  options: AppPageOptions = {},
): Promise<{ context: BrowserContext; page: Page; errors: string[] }> {
  const reuse = app.reusePages;
  const left = sparePages.get(app);
  sparePages.delete(app);
  const spare = reuse && !options.freshContext ? left : undefined;
  // A page not taken would sit open beside this test until the file's browser closes.
  if (left && !spare) await left.context.close();
  const viewport = { width: options.width ?? 1280, height: options.height ?? 820 };
  const context = spare?.context ?? (await app.chromium.newContext({ viewport }));
  if (spare) {
    for (const init of spare.inits) await init.dispose();
    spare.page.removeAllListeners();
    await spare.page.setViewportSize(viewport);
  }
  const init = await context.addInitScript(
    ([key, settings, withoutDirectoryPicker, signaturesKey, signatures, test]) => {
      // A handed-on page starts with nothing stored; the test's own reloads keep what it stored.
      if (test && sessionStorage.getItem('tormelbrook-test') !== test) {
        localStorage.clear();
        sessionStorage.clear();
        sessionStorage.setItem('tormelbrook-test', test);
      }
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
    [
      SETTINGS_STORAGE_KEY,
      options.settings ?? null,
      options.withoutDirectoryPicker ?? false,
      SAVED_SIGNATURES_KEY,
      options.savedSignatures ?? null,
      reuse ? String(Math.random()) : null,
    ] as const,
  );
  const inits = [init];
  if (options.initScript) inits.push(await context.addInitScript(options.initScript.script as (arg: unknown) => unknown, options.initScript.arg));
  const page = spare?.page ?? (await context.newPage());
  if (options.fakeShell) inits.push(await addFakeShell(page, options.fakeShell));
  const errors: string[] = [];
  // The earlier test's document may ask before it is left with unsaved changes.
  if (spare) page.on('dialog', (dialog) => void (dialog.type() === 'beforeunload' ? dialog.accept() : dialog.dismiss()));
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(app.url);
  if (spare) page.removeAllListeners('dialog');
  if (!reuse) return { context, page, errors };
  let usedOtherwise = false;
  const handle = new Proxy(context, {
    get(target, property) {
      if (property === 'close') {
        return async () => {
          if (usedOtherwise || page.isClosed()) return target.close();
          sparePages.set(app, { context: target, page, inits });
        };
      }
      usedOtherwise = true;
      const value = Reflect.get(target, property);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
  return { context: handle, page, errors };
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
