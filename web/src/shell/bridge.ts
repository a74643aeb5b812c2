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

export async function reportUnsavedChanges(hasUnsaved: boolean): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await invoke('set_unsaved_changes', { hasUnsaved });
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

/** The start-up PDFs, and how many more the program left out because they were too large. */
export interface StartupFiles {
  files: NamedPdf[];
  tooLarge: number;
}

/**
 * The PDFs named on the desktop command line, handed over once per program run. A file the
 * program could not hand over for its size comes as `{ name, tooLarge: true }` and is counted.
 */
export async function takeStartupPdfs(): Promise<StartupFiles> {
  const nothing: StartupFiles = { files: [], tooLarge: 0 };
  if (!isDesktopShell()) return nothing;
  try {
    const answer = await invoke('take_startup_pdfs');
    if (!Array.isArray(answer)) return nothing;
    const handed: StartupFiles = { files: [], tooLarge: 0 };
    for (const payload of answer as unknown[]) {
      const { name, bytesBase64, tooLarge } = (payload ?? {}) as Partial<PdfFilePayload> & { tooLarge?: unknown };
      if (typeof name === 'string' && bytesBase64 === undefined && tooLarge === true) {
        handed.tooLarge += 1;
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

/** The shell's folder dialog; null when the list is empty or the dialog was cancelled. */
export async function savePdfsToFolder(files: readonly NamedPdf[]): Promise<SaveToFolderResult | null> {
  if (!isDesktopShell()) throw new Error(SHELL_MESSAGES.folderDialogDesktopOnly);
  const payloads: PdfFilePayload[] = files.map((file) => ({ name: file.name, bytesBase64: bytesToBase64(file.bytes) }));
  return (await invoke('save_pdfs_to_folder', { files: payloads })) as SaveToFolderResult | null;
}
