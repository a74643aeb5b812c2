/**
 * The desktop program's eight commands, each with a fixed answer for a browser (no shell) and for a
 * failed command, so no caller needs to know where the page runs. The shell rejects with a plain
 * German string, never an Error object.
 */
import type { DesktopAppInfo, UpdateCheckResult } from '../shared/desktopProgram';
import { base64ToBytes, bytesToBase64 } from './base64';
import { SHELL_MESSAGES } from './messages';

/** One finished PDF in memory. */
export interface NamedPdf {
  name: string;
  bytes: Uint8Array;
}

/** One PDF as it crosses the command bridge. */
export interface PdfFilePayload {
  name: string;
  bytesBase64: string;
}

export interface SaveToFolderResult {
  savedCount: number;
  /** Absent when no folder is known (the files went out as downloads). */
  folderName?: string;
}

export interface DesktopShell {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    tormelbrookShell?: DesktopShell;
  }
}

/** Looked up on every call: the shell places its object before any page script runs. */
export function isDesktopShell(): boolean {
  return typeof window !== 'undefined' && typeof window.tormelbrookShell?.invoke === 'function';
}

function invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
  const shell = window.tormelbrookShell as DesktopShell;
  // Commands without arguments are sent without an argument object.
  return args === undefined ? shell.invoke(command) : shell.invoke(command, args);
}

export async function getDesktopAppInfo(): Promise<DesktopAppInfo | null> {
  if (!isDesktopShell()) return null;
  try {
    return (await invoke('desktop_app_info')) as DesktopAppInfo | null;
  } catch {
    return null;
  }
}

export async function checkForUpdate(): Promise<UpdateCheckResult | null> {
  if (!isDesktopShell()) return null;
  try {
    return (await invoke('check_for_update')) as UpdateCheckResult | null;
  } catch {
    return { status: 'offline', message: SHELL_MESSAGES.updateCheckFailed };
  }
}

/** Resolves only when the shell found nothing to install; a started installer ends the program. */
export async function installUpdate(): Promise<void> {
  if (!isDesktopShell()) return;
  await invoke('install_update');
}

/**
 * The most bytes of names the page reports as open: the shell refuses a larger argument of this
 * command whole, and with it the unsaved flag.
 */
const OPEN_FILES_REPORT_BYTES = 8192;

/** The leading names whose JSON text fits the report. */
function namesWithinReport(names: readonly string[]): string[] {
  const encoder = new TextEncoder();
  const kept: string[] = [];
  let bytes = 0;
  for (const name of names) {
    bytes += encoder.encode(JSON.stringify(name)).length + 1;
    if (bytes > OPEN_FILES_REPORT_BYTES) break;
    kept.push(name);
  }
  return kept;
}

/**
 * Tells the shell whether closing must ask first, and which files are open, so that the program
 * can name them again should the page's process end.
 */
export async function reportUnsavedChanges(hasUnsaved: boolean, openFiles: readonly string[] = []): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invoke('set_unsaved_changes', { hasUnsaved, openFiles: namesWithinReport(openFiles) });
  } catch {
    // The close guard then works from the last value the shell heard.
  }
}

export async function confirmCloseWindow(): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invoke('confirm_close_window');
  } catch {
    // The window stays open; the user can close it again.
  }
}

export async function openExternalUrl(url: string): Promise<boolean> {
  if (!isDesktopShell()) return false;
  try {
    await invoke('open_external_url', { url });
    return true;
  } catch {
    return false;
  }
}

/** Why the program did not hand over a file named on its command line. */
export type SkipReason =
  | 'not-pdf'
  | 'missing'
  | 'folder'
  | 'not-a-file'
  | 'empty'
  | 'too-large'
  | 'too-many'
  | 'unreadable'
  | 'no-room';

export interface SkippedFile {
  name: string;
  reason: SkipReason;
}

/** The start-up PDFs, and the files named beside them that the program did not hand over. */
export interface StartupFiles {
  files: NamedPdf[];
  skipped: SkippedFile[];
}

const SKIP_REASONS: readonly string[] = ['not-pdf', 'missing', 'folder', 'not-a-file', 'empty', 'too-large', 'too-many', 'unreadable', 'no-room'];

/**
 * The PDFs named on the desktop command line, handed over once per program run. A file the
 * program did not hand over comes as `{ name, skipped: reason }`; a reason this page does not
 * know reads as "unreadable".
 */
export async function takeStartupPdfs(): Promise<StartupFiles> {
  const nothing: StartupFiles = { files: [], skipped: [] };
  if (!isDesktopShell()) return nothing;
  try {
    const answer = await invoke('take_startup_pdfs');
    if (!Array.isArray(answer)) return nothing;
    const handed: StartupFiles = { files: [], skipped: [] };
    for (const payload of answer as unknown[]) {
      const { name, bytesBase64, skipped } = (payload ?? {}) as Partial<PdfFilePayload> & { skipped?: unknown };
      if (typeof name === 'string' && bytesBase64 === undefined && typeof skipped === 'string') {
        handed.skipped.push({ name, reason: (SKIP_REASONS.includes(skipped) ? skipped : 'unreadable') as SkipReason });
        continue;
      }
      if (typeof name !== 'string' || typeof bytesBase64 !== 'string') throw new TypeError('not a PDF payload');
      handed.files.push({ name, bytes: base64ToBytes(bytesBase64) });
    }
    return handed;
  } catch {
    // One unreadable payload drops the whole hand-over rather than opening part of it.
    return nothing;
  }
}

/** What the desktop program reports when the page's former process ended and it was reloaded. */
export interface PageEndedReport {
  hadUnsavedChanges: boolean;
  openFiles: string[];
}

/** The event with which the desktop program tells the reloaded page; the report lies in the window. */
export const PAGE_ENDED_EVENT = 'tormelbrook-page-ended';

declare global {
  interface Window {
    tormelbrookPageEnded?: unknown;
  }
}

function takePageEndedReport(target: Window): PageEndedReport | null {
  const report = target.tormelbrookPageEnded;
  if (report === undefined) return null;
  delete target.tormelbrookPageEnded;
  const { hadUnsavedChanges, openFiles } = (report ?? {}) as Partial<Record<keyof PageEndedReport, unknown>>;
  return {
    hadUnsavedChanges: hadUnsavedChanges === true,
    openFiles: Array.isArray(openFiles) ? openFiles.filter((name): name is string => typeof name === 'string') : [],
  };
}

/**
 * Calls `listener` with the desktop program's report that the page's former process ended,
 * whether it came before this call or comes later; returns the cleanup.
 */
export function watchPageEnded(target: Window, listener: (report: PageEndedReport) => void): () => void {
  const take = () => {
    const report = takePageEndedReport(target);
    if (report) listener(report);
  };
  target.addEventListener(PAGE_ENDED_EVENT, take);
  take();
  return () => target.removeEventListener(PAGE_ENDED_EVENT, take);
}

/** The event with which the desktop program says how a download ended. */
export const DOWNLOAD_ENDED_EVENT = 'tormelbrook-download-ended';

interface DownloadEnded {
  url: string;
  ok: boolean;
  fileName?: string;
  folderName?: string;
  reason?: string;
}

/**
 * The end of the download the page started from `url`, as the desktop program reports it: the
 * file's name and folder, or a rejection with the program's German sentence (a plain string).
 */
export function desktopDownloadEnd(url: string): Promise<{ name: string; folderName?: string }> {
  return new Promise((resolve, reject) => {
    const listener = (event: Event) => {
      const detail = (event as CustomEvent<DownloadEnded>).detail;
      if (!detail || detail.url !== url) return;
      window.removeEventListener(DOWNLOAD_ENDED_EVENT, listener);
      if (detail.ok && typeof detail.fileName === 'string') {
        resolve(typeof detail.folderName === 'string' ? { name: detail.fileName, folderName: detail.folderName } : { name: detail.fileName });
      } else {
        reject(typeof detail.reason === 'string' ? detail.reason : SHELL_MESSAGES.downloadFailed);
      }
    };
    window.addEventListener(DOWNLOAD_ENDED_EVENT, listener);
  });
}

/** The shell's folder dialog; null when the list is empty or the dialog was cancelled. */
export async function savePdfsToFolder(files: readonly NamedPdf[]): Promise<SaveToFolderResult | null> {
  if (!isDesktopShell()) throw new Error(SHELL_MESSAGES.folderDialogDesktopOnly);
  const payloads: PdfFilePayload[] = files.map((file) => ({ name: file.name, bytesBase64: bytesToBase64(file.bytes) }));
  return (await invoke('save_pdfs_to_folder', { files: payloads })) as SaveToFolderResult | null;
}
