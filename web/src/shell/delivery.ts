/**
 * Hands finished PDFs to the user: the save picker, a chosen directory, the desktop program's folder
 * dialog, downloads, or the share sheet. Cancelling is answered with null (or "cancelled"); every
 * other failure in a browser falls back to downloads, so a result is never lost. The desktop
 * program says how each download ended: one it could not write fails with its sentence.
 */
import { desktopDownloadEnd, isDesktopShell, savePdfsToFolder, type NamedPdf, type SaveToFolderResult } from './bridge';
import { SHELL_MESSAGES } from './messages';

export const PDF_MEDIA_TYPE = 'application/pdf';
export const DOWNLOAD_REVOKE_DELAY_MS = 2000;
export const MULTI_DOWNLOAD_PAUSE_MS = 180;
export const MAX_NAME_NUMBER = 999;

export type ShareOutcome = 'shared' | 'cancelled' | 'needs-gesture' | 'unsupported';

/** One PDF handed to the user: the name it was saved under, and its folder where that is known. */
export interface SavedFile {
  name: string;
  folderName?: string;
}

/** A save that did not happen; its message is one German sentence saying why. */
export class DeliveryFailure extends Error {
  override readonly name = 'DeliveryFailure';
}

export function isDeliveryFailure(error: unknown): error is DeliveryFailure {
  return error instanceof DeliveryFailure;
}

// The File System Access pickers are not in TypeScript's DOM library yet.
interface WritableFileStream {
  write(data: Blob): Promise<void>;
  close(): Promise<void>;
}
interface FileHandle {
  readonly name: string;
  createWritable(): Promise<WritableFileStream>;
}
interface DirectoryHandle {
  readonly name: string;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<FileHandle>;
}
interface FileSystemAccessWindow {
  showSaveFilePicker?: (options: {
    suggestedName: string;
    types: { description: string; accept: Record<string, string[]> }[];
  }) => Promise<FileHandle>;
  showDirectoryPicker?: (options: { mode: 'readwrite' }) => Promise<DirectoryHandle>;
}

function pickers(): FileSystemAccessWindow {
  return window as unknown as FileSystemAccessWindow;
}

function isDomException(error: unknown, name: string): boolean {
  return error instanceof DOMException && error.name === name;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Control characters (C0, DEL, C1), the line and paragraph separators and the directional
 * formatting characters, each replaced by "_" as the desktop program does with every name it
 * writes: a line break in a download's name makes WebKit's HTTP layer refuse the download.
 */
export function plainFileName(name: string): string {
  return name.replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '_');
}

/** A plain name (plainFileName) that ends in ".pdf" in any letter case, else with ".pdf" added. */
export function pdfFileName(name: string): string {
  const plain = plainFileName(name);
  return plain.toLowerCase().endsWith('.pdf') ? plain : `${plain}.pdf`;
}

function pdfBlob(bytes: Uint8Array): Blob {
  return new Blob([bytes as Uint8Array<ArrayBuffer>], { type: PDF_MEDIA_TYPE });
}

async function writeFile(handle: FileHandle, bytes: Uint8Array): Promise<void> {
  const stream = await handle.createWritable();
  await stream.write(pdfBlob(bytes));
  await stream.close();
}

/**
 * A browser does not tell the page whether it stored the file: there a download counts as
 * delivered under the name it was given. The desktop program answers with the file it really
 * wrote, or the download fails with its sentence (a DeliveryFailure).
 */
export async function downloadPdf(bytes: Uint8Array, name: string): Promise<SavedFile> {
  const url = URL.createObjectURL(pdfBlob(bytes));
  // Listening before the click: the program may answer at once.
  const ended = isDesktopShell()
    ? desktopDownloadEnd(url).catch((reason: unknown) => {
        throw new DeliveryFailure(String(reason));
      })
    : null;
  const link = document.createElement('a');
  link.href = url;
  link.download = plainFileName(name);
  document.body.appendChild(link);
  link.click();
  link.remove();
  if (!ended) {
    // Revoked later, not at once: the browser may still be reading the file.
    setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_REVOKE_DELAY_MS);
    return { name };
  }
  try {
    return await ended;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * Offers one PDF; the file it was saved as, or null when the user cancelled the save picker.
 * Rejects only with the desktop program's DeliveryFailure.
 */
export async function savePdfFile(bytes: Uint8Array, fileName: string): Promise<SavedFile | null> {
  const name = pdfFileName(fileName);
  const showSaveFilePicker = pickers().showSaveFilePicker;
  if (typeof showSaveFilePicker === 'function') {
    try {
      const handle = await showSaveFilePicker.call(window, {
        suggestedName: name,
        types: [{ description: SHELL_MESSAGES.pdfFileTypeDescription, accept: { [PDF_MEDIA_TYPE]: ['.pdf'] } }],
      });
      await writeFile(handle, bytes);
      return { name: handle.name || name };
    } catch (error) {
      if (isDomException(error, 'AbortError')) return null;
    }
  }
  return downloadPdf(bytes, name);
}

/** The stem without a final ".pdf" in any letter case. */
export function pdfStem(name: string): string {
  return name.toLowerCase().endsWith('.pdf') ? name.slice(0, -4) : name;
}

/** "Stem.pdf", then "Stem (2).pdf" to "Stem (999).pdf"; the number 1 is never used. */
export function candidateNames(fileName: string): string[] {
  const stem = pdfStem(fileName);
  const names = [`${stem}.pdf`];
  for (let n = 2; n <= MAX_NAME_NUMBER; n += 1) names.push(`${stem} (${n}).pdf`);
  return names;
}

async function entryExists(directory: DirectoryHandle, name: string): Promise<boolean> {
  try {
    await directory.getFileHandle(name);
    return true;
  } catch (error) {
    if (isDomException(error, 'NotFoundError')) return false;
    // A folder of that name is an entry too.
    if (isDomException(error, 'TypeMismatchError')) return true;
    throw error;
  }
}

class AllNamesTaken extends Error {}

async function writeIntoDirectory(directory: DirectoryHandle, files: readonly NamedPdf[]): Promise<void> {
  for (const file of files) {
    let freeName: string | undefined;
    for (const candidate of candidateNames(file.name)) {
      if (!(await entryExists(directory, candidate))) {
        freeName = candidate;
        break;
      }
    }
    if (freeName === undefined) throw new AllNamesTaken(file.name);
    await writeFile(await directory.getFileHandle(freeName, { create: true }), file.bytes);
  }
}

async function downloadAll(files: readonly NamedPdf[]): Promise<SaveToFolderResult> {
  for (const file of files) {
    await downloadPdf(file.bytes, file.name);
    await sleep(MULTI_DOWNLOAD_PAUSE_MS);
  }
  return { savedCount: files.length };
}

/**
 * Offers several PDFs at once: the desktop folder dialog, else a chosen directory, else one download
 * per file. Null when the user cancelled the folder choice. Rejects only with a DeliveryFailure holding the desktop
 * program's refusal; the browser paths never reject.
 */
export async function savePdfFiles(namedFiles: readonly NamedPdf[]): Promise<SaveToFolderResult | null> {
  const files = namedFiles.map((file) => ({ ...file, name: plainFileName(file.name) }));
  if (isDesktopShell()) {
    const answer = await savePdfsToFolder(files).catch((reason: unknown) => {
      // The program's sentence says which files it wrote and why not the rest.
      throw new DeliveryFailure(typeof reason === 'string' ? reason : SHELL_MESSAGES.downloadFailed);
    });
    return answer === null ? null : { savedCount: answer.savedCount, folderName: answer.folderName };
  }
  const showDirectoryPicker = pickers().showDirectoryPicker;
  if (typeof showDirectoryPicker === 'function') {
    let directory: DirectoryHandle | undefined;
    try {
      directory = await showDirectoryPicker.call(window, { mode: 'readwrite' });
    } catch (error) {
      if (isDomException(error, 'AbortError')) return null;
    }
    if (directory) {
      try {
        await writeIntoDirectory(directory, files);
        return directory.name ? { savedCount: files.length, folderName: directory.name } : { savedCount: files.length };
      } catch {
        // Files already written stay; every file still goes out as a download below.
      }
    }
  }
  return downloadAll(files);
}

const SHARE_PROBE_BYTES = new Uint8Array([0x25, 0x50, 0x44, 0x46]); // "%PDF"

/** True when the browser can share a PDF through Web Share. */
export function canShareFiles(): boolean {
  if (typeof navigator === 'undefined' || typeof navigator.share !== 'function') return false;
  if (typeof navigator.canShare !== 'function') return true;
  try {
    return navigator.canShare({ files: [new File([SHARE_PROBE_BYTES], 'test.pdf', { type: PDF_MEDIA_TYPE })] });
  } catch {
    return false;
  }
}

/** Never rejects. Nothing is awaited before the share call, so a click's user activation still holds. */
export async function sharePdfFile(bytes: Uint8Array, fileName: string): Promise<ShareOutcome> {
  const name = pdfFileName(fileName);
  if (!canShareFiles()) return 'unsupported';
  try {
    const file = new File([bytes as Uint8Array<ArrayBuffer>], name, { type: PDF_MEDIA_TYPE });
    await navigator.share({ title: name, text: SHELL_MESSAGES.shareText, files: [file] });
    return 'shared';
  } catch (error) {
    if (isDomException(error, 'AbortError')) return 'cancelled';
    if (isDomException(error, 'NotAllowedError')) return 'needs-gesture';
    return 'unsupported';
  }
}
