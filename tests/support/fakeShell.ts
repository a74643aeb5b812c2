/**
 * A stand-in for the desktop program in tests: defines `window.tormelbrookShell` (frozen, `invoke`
 * only) that answers the eight commands as the program does, or as a test scripts them, rejects
 * with plain strings, and records every call.
 *
 * Vitest (jsdom or browser mode):
 *   const shell = installFakeShell({ answers: { check_for_update: { resolve: { status: 'available', version: '1.0.0', notes: null, message: null } } } });
 *   ... run the code ...
 *   expect(shell.calls).toEqual([{ command: 'desktop_app_info' }, { command: 'check_for_update' }]);
 *   shell.setAnswer('install_update', { reject: 'Das Update konnte nicht installiert werden.' });
 *   shell.uninstall();
 *
 * Playwright: `await addFakeShell(page, config)` before `page.goto` (or `openAppPage(app, { fakeShell })`);
 * read the record with `fakeShellCalls(page)` or `fakeShellState(page)`, script with `setFakeShellAnswer`,
 * close the window with `requestWindowClose(page)`. Like the real program, the fake outlives a reload
 * of the page: its record and state are kept in the tab's session storage.
 *
 * An answer is `{ resolve: value }`, `{ reject: 'Satz' }` or `{ pending: true }` (never answers,
 * like an update that ends the program), each with an optional `delayMs`; a list of answers is
 * used one per call, its last one repeating. Commands without a scripted answer behave like the
 * real program: `startupPdfs` are handed over once, the unsaved flag and a confirmed close are
 * kept in the record, a folder save "writes" every file into `savedFiles`. A missing or mistyped
 * argument and an unknown command are refused with the framework's own texts before any answer.
 * Like the program, the fake reports how each download the page starts ended (the event
 * "tormelbrook-download-ended"): saved under its name in `downloadFolderName`, or refused with
 * `downloadFailure` once a test sets it (`setDownloadFailure`).
 */
import type { Page } from 'playwright-core';
import type { PdfFilePayload } from '../../web/src/shell/bridge.ts';
import type { DesktopAppInfo } from '../../web/src/shared/desktopProgram.ts';
import { APP_VERSION, CONTACT_MAIL_LINK, MAKER_WEB_ADDRESS } from '../../web/src/shared/product.ts';

export type FakeAnswer =
  | { resolve: unknown; delayMs?: number }
  | { reject: string; delayMs?: number }
  | { pending: true };

export interface FakeShellCall {
  command: string;
  /** Absent when the page left the argument object out. */
  args?: Record<string, unknown>;
}

export interface FakeShellConfig {
  answers?: Record<string, FakeAnswer | FakeAnswer[]>;
  /** What `take_startup_pdfs` hands over on its first call. */
  startupPdfs?: PdfFilePayload[];
  /** `desktop_app_info`'s answer. */
  appInfo?: DesktopAppInfo;
  /** The display name of the folder "chosen" in the folder dialog. */
  folderName?: string;
  /** The display name of the downloads folder. */
  downloadFolderName?: string;
  allowedUrls?: string[];
}

/** The record a test reads; also reachable in the page as `window.__tormelbrookFakeShell`. */
export interface FakeShellState {
  calls: FakeShellCall[];
  answers: Record<string, FakeAnswer | FakeAnswer[]>;
  /** Start-up PDFs not yet handed over. */
  startupPdfs: PdfFilePayload[];
  unsaved: boolean;
  closeConfirmed: boolean;
  openedUrls: string[];
  savedFiles: PdfFilePayload[];
  /** The names of the downloads the page started, in order. */
  downloads: string[];
  /** The sentence with which every later download fails; null: they are saved. */
  downloadFailure: string | null;
  /** Scripts the answer of a command from now on (also across reloads). */
  setAnswer(command: string, answer: FakeAnswer | FakeAnswer[]): void;
  setDownloadFailure(reason: string | null): void;
  /** Does what the program does when the user closes its window: asks the page while unsaved. */
  requestWindowClose(): 'asked' | 'closed';
}

/** Session-storage key under which the fake keeps its state across reloads of the page. */
export const FAKE_SHELL_STORAGE_KEY = 'tormelbrook-fake-shell';

export const ALLOWED_EXTERNAL_URLS: readonly string[] = [
  MAKER_WEB_ADDRESS,
  CONTACT_MAIL_LINK,
  `${MAKER_WEB_ADDRESS}impressum.html`,
  `${MAKER_WEB_ADDRESS}datenschutz.html`,
  `${MAKER_WEB_ADDRESS}lizenzen.html#pdf-app`,
  `${MAKER_WEB_ADDRESS}datenschutz.html#pdf-app`,
];

export type CompleteFakeShellConfig = Required<FakeShellConfig> & { storageKey: string };

/** Fills in the values the page and the program share, so the fake agrees with the real program. */
export function completeFakeShellConfig(config: FakeShellConfig = {}): CompleteFakeShellConfig {
  return {
    storageKey: FAKE_SHELL_STORAGE_KEY,
    answers: config.answers ?? {},
    startupPdfs: config.startupPdfs ?? [],
    appInfo: config.appInfo ?? { version: APP_VERSION, distribution: 'desktop', updaterConfigured: true },
    folderName: config.folderName ?? 'PDF-Teile',
    downloadFolderName: config.downloadFolderName ?? 'Downloads',
    allowedUrls: config.allowedUrls ?? [...ALLOWED_EXTERNAL_URLS],
  };
}

/**
 * Installs the fake in the current window. Self-contained on purpose: Playwright runs its source
 * text in the page, so it may use nothing from outside its own body.
 */
export function defineFakeShell(config: CompleteFakeShellConfig): void {
  type Payload = { name: string; bytesBase64: string };
  type Kept = {
    calls: { command: string; args?: Record<string, unknown> }[];
    answers: Record<string, FakeAnswer | FakeAnswer[]>;
    startupPdfs: Payload[];
    unsaved: boolean;
    closeConfirmed: boolean;
    openedUrls: string[];
    savedFiles: Payload[];
    downloads: string[];
    downloadFailure: string | null;
  };
  const { storageKey } = config;
  let kept: Kept | null = null;
  try {
    kept = JSON.parse(sessionStorage.getItem(storageKey) ?? 'null') as Kept | null;
  } catch {
    // No session storage (an opaque page): the fake then lives as long as the document.
  }
  const state = {
    ...(kept ?? {
      calls: [],
      answers: { ...config.answers },
      startupPdfs: config.startupPdfs.slice(),
      unsaved: false,
      closeConfirmed: false,
      openedUrls: [],
      savedFiles: [],
      downloads: [],
      downloadFailure: null,
    }),
    setAnswer(command: string, answer: FakeAnswer | FakeAnswer[]) {
      state.answers[command] = answer;
      persist();
    },
    setDownloadFailure(reason: string | null) {
      state.downloadFailure = reason;
      persist();
    },
    requestWindowClose(): 'asked' | 'closed' {
      if (!state.unsaved) {
        state.closeConfirmed = true;
        persist();
        return 'closed';
      }
      window.dispatchEvent(new CustomEvent('tormelbrook-close-requested'));
      return 'asked';
    },
  };
  function persist() {
    try {
      const { calls, answers, startupPdfs, unsaved, closeConfirmed, openedUrls, savedFiles, downloads, downloadFailure } = state;
      const snapshot: Kept = {
        calls,
        answers,
        startupPdfs,
        unsaved,
        closeConfirmed,
        openedUrls,
        savedFiles,
        downloads,
        downloadFailure,
      };
      sessionStorage.setItem(storageKey, JSON.stringify(snapshot));
    } catch {
      // See above.
    }
  }

  // Refusals are plain strings, as the real bridge sends them.
  const argumentTypes: Record<string, [key: string, kind: 'boolean' | 'string' | 'sequence']> = {
    set_unsaved_changes: ['hasUnsaved', 'boolean'],
    open_external_url: ['url', 'string'],
    save_pdfs_to_folder: ['files', 'sequence'],
  };
  function checkArguments(command: string, args: Record<string, unknown> | undefined): void {
    const expected = argumentTypes[command];
    if (!expected) return;
    const [key, kind] = expected;
    const prefix = `invalid args \`${key}\` for command \`${command}\`: `;
    if (!args || !(key in args)) throw `${prefix}command ${command} missing required key ${key}`;
    const value = args[key];
    const found = Array.isArray(value) ? 'sequence' : value === null ? 'null' : typeof value;
    if (found !== kind) throw `${prefix}invalid type: ${found}, expected a ${kind}`;
    if (kind === 'sequence') {
      for (const item of value as unknown[]) {
        const { name, bytesBase64 } = (item ?? {}) as Record<string, unknown>;
        if (typeof name !== 'string' || typeof bytesBase64 !== 'string') throw `${prefix}expected struct PdfFilePayload`;
      }
    }
  }

  // The program's own behaviour for each command, used when a test scripts no answer.
  const program: Record<string, (args: Record<string, unknown>) => unknown> = {
    desktop_app_info: () => ({ ...config.appInfo }),
    take_startup_pdfs: () => state.startupPdfs.splice(0, state.startupPdfs.length),
    check_for_update: () => ({
      status: 'up-to-date',
      version: null,
      notes: null,
      message: 'Sie nutzen bereits die neueste Version.',
    }),
    install_update: () => null,
    set_unsaved_changes: (args) => {
      state.unsaved = args.hasUnsaved as boolean;
      return null;
    },
    confirm_close_window: () => {
      state.unsaved = false;
      state.closeConfirmed = true;
      return null;
    },
    open_external_url: (args) => {
      const url = args.url as string;
      if (!config.allowedUrls.includes(url)) throw 'Diese Adresse ist nicht freigegeben.';
      state.openedUrls.push(url);
      return null;
    },
    save_pdfs_to_folder: (args) => {
      const files = args.files as { name: string; bytesBase64: string }[];
      if (files.length === 0) return null;
      state.savedFiles.push(...files);
      return { savedCount: files.length, folderName: config.folderName };
    },
  };

  function nextScripted(command: string): FakeAnswer | undefined {
    const scripted = state.answers[command];
    if (!Array.isArray(scripted)) return scripted;
    return scripted.length > 1 ? scripted.shift() : scripted[0];
  }

  function settle(answer: FakeAnswer, resolve: (value: unknown) => void, reject: (reason: unknown) => void) {
    if ('pending' in answer) return;
    const finish = () => ('reject' in answer ? reject(answer.reject) : resolve(answer.resolve));
    if (answer.delayMs) setTimeout(finish, answer.delayMs);
    else finish();
  }

  function invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
    // A copy as JSON, like the real bridge: later changes by the page do not alter the record.
    const sent = args === undefined ? undefined : (JSON.parse(JSON.stringify(args)) as Record<string, unknown>);
    state.calls.push(sent === undefined ? { command } : { command, args: sent });
    return new Promise((resolve, reject) => {
      try {
        if (!Object.hasOwn(program, command)) throw `command ${command} not found`;
        checkArguments(command, sent);
        const scripted = nextScripted(command);
        if (scripted) settle(scripted, resolve, reject);
        else resolve(program[command](sent ?? {}));
      } catch (refusal) {
        reject(typeof refusal === 'string' ? refusal : String(refusal));
      } finally {
        persist();
      }
    });
  }

  // The program sees every download the page starts with a link and says how it ended.
  const onClick = (event: Event) => {
    const link = event.target instanceof Element ? event.target.closest('a[download]') : null;
    const url = link?.getAttribute('href');
    if (!link || !url?.startsWith('blob:')) return;
    const name = (link as HTMLAnchorElement).download;
    state.downloads.push(name);
    persist();
    const reason = state.downloadFailure;
    const detail =
      reason === null ? { url, ok: true, fileName: name, folderName: config.downloadFolderName } : { url, ok: false, reason };
    setTimeout(() => window.dispatchEvent(new CustomEvent('tormelbrook-download-ended', { detail })), 0);
  };
  document.addEventListener('click', onClick, true);
  Object.defineProperty(window, '__tormelbrookFakeShellClicks', { value: onClick, configurable: true });

  Object.defineProperty(window, '__tormelbrookFakeShell', { value: state, configurable: true });
  Object.defineProperty(window, 'tormelbrookShell', {
    value: Object.freeze({ invoke }),
    configurable: true,
    enumerable: false,
    writable: false,
  });
}

declare global {
  interface Window {
    __tormelbrookFakeShell?: FakeShellState;
  }
}

export interface FakeShell extends FakeShellState {
  uninstall(): void;
}

/** Installs the fake into this test's window and returns its live record. */
export function installFakeShell(config: FakeShellConfig = {}): FakeShell {
  sessionStorage.removeItem(FAKE_SHELL_STORAGE_KEY);
  defineFakeShell(completeFakeShellConfig(config));
  const state = window.__tormelbrookFakeShell as FakeShellState;
  return Object.assign(state, {
    uninstall() {
      sessionStorage.removeItem(FAKE_SHELL_STORAGE_KEY);
      const onClick = (window as { __tormelbrookFakeShellClicks?: EventListener }).__tormelbrookFakeShellClicks;
      if (onClick) document.removeEventListener('click', onClick, true);
      delete (window as { __tormelbrookFakeShellClicks?: unknown }).__tormelbrookFakeShellClicks;
      delete (window as { tormelbrookShell?: unknown }).tormelbrookShell;
      delete (window as { __tormelbrookFakeShell?: unknown }).__tormelbrookFakeShell;
    },
  });
}

/**
 * Installs the fake in every document the Playwright page loads from now on; a reload keeps its state.
 * Disposing the result takes it out of the documents loaded afterwards.
 */
export function addFakeShell(page: Page, config: FakeShellConfig = {}): ReturnType<Page['addInitScript']> {
  return page.addInitScript(defineFakeShell, completeFakeShellConfig(config));
}

/** The calls the page has made so far, in order. */
export function fakeShellCalls(page: Page): Promise<FakeShellCall[]> {
  return page.evaluate(() => window.__tormelbrookFakeShell!.calls);
}

/** Reads the fake program's state: the unsaved flag, a confirmed close, opened addresses, saved files. */
export function fakeShellState(
  page: Page,
): Promise<Pick<FakeShellState, 'calls' | 'unsaved' | 'closeConfirmed' | 'openedUrls' | 'savedFiles' | 'downloads'>> {
  return page.evaluate(() => {
    const { calls, unsaved, closeConfirmed, openedUrls, savedFiles, downloads } = window.__tormelbrookFakeShell!;
    return { calls, unsaved, closeConfirmed, openedUrls, savedFiles, downloads };
  });
}

export function setFakeShellAnswer(page: Page, command: string, answer: FakeAnswer | FakeAnswer[]): Promise<void> {
  return page.evaluate(([name, value]) => window.__tormelbrookFakeShell!.setAnswer(name, value), [command, answer] as const);
}

/** Does what the user closing the program's window does. */
export function requestWindowClose(page: Page): Promise<'asked' | 'closed'> {
  return page.evaluate(() => window.__tormelbrookFakeShell!.requestWindowClose());
}
