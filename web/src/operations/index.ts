/**
 * What the screens can ask of the application, in slices named after what the user acts on.
 * The application state makes each operation once; a screen names the slices it uses in the type
 * of its `operations` prop and receives them from `App`. A new operation goes into the slice of
 * what it acts on; a screen that needs another slice adds it to its own type.
 */
import type { Annotation, BuiltPdf, Page } from '../engine/model';
import type { Settings } from '../preferences/settings';
import type { DesktopAppInfo, UpdateCheckResult } from '../shared/desktopProgram';

/** The four tasks of the start screen, each with its intake view. */
export type TaskKind = 'edit' | 'combine' | 'split' | 'compress';

/** The mode in which the organizer opens. */
export type OrganizerMode = 'organize' | 'split';

/** Moving between the screens. */
export interface ViewOperations {
  /** Clears the document, asking first when something would be lost, and shows the task's intake. */
  startTask(task: TaskKind): void;
  /** Back to the start screen, asking first when something would be lost. */
  backToStart(): void;
  openOrganizer(mode: OrganizerMode): void;
  openCompress(): void;
  /** With a page index (organizer), that page becomes the current one and is scrolled to. */
  backToEditor(pageIndex?: number): void;
}

/** Choosing PDF files and the sample document. */
export interface FileOperations {
  /** The file picker for the task's intake: several files for combining, else one. */
  pickFiles(task: TaskKind): void;
  /** The file picker for PDFs whose pages go to the end of the open document. */
  appendPdfs(): void;
  openSample(): void;
}

/** The one annotation the editor is placing or editing, before it reaches the page list. */
export interface OpenDraft {
  /** `uid` of the page it lies on. */
  pageUid: string;
  annotation: Annotation;
  /** True when it edits the committed annotation with the same id. */
  isExisting: boolean;
}

/** Where the editor lends its open draft to the exports, which confirm it before they write. */
export interface OpenDraftHolder {
  /** Ends the open draft without committing it and hands it over; null when none is open. */
  takeOpenDraft(): OpenDraft | null;
}

/** The page list: the current page, order, turning, removing, annotations and undo. */
export interface PageOperations {
  /** With `scroll`, the editor scrolls the page into view. */
  selectPage(index: number, scroll?: boolean): void;
  reorderPage(from: number, to: number): void;
  /** A quarter turn to the right, annotations included. */
  rotatePage(index: number): void;
  removePage(index: number): void;
  /** Adds the annotation, or replaces the one with its id when `isExisting`. */
  commitAnnotation(pageIndex: number, annotation: Annotation, isExisting: boolean): void;
  deleteAnnotation(pageIndex: number, id: string): void;
  /** The editor lends its open draft while it is shown; returns the release. */
  holdOpenDraft(holder: OpenDraftHolder): () => void;
  /** Whether an open draft holds something that would be lost (told on every change). */
  reportOpenDraft(hasContent: boolean): void;
  /** Takes back the last change of the page list. */
  undo(): void;
}

/** The list of PDFs waiting to be combined. */
export interface CombineOperations {
  /** `delta` −1 moves the entry up, +1 down. */
  moveQueueItem(index: number, delta: number): void;
  removeQueueItem(index: number): void;
  /** Joins the list into one document and opens it in the editor. */
  combineInEditor(): void;
  saveCombined(): void;
  shareCombined(): void;
}

/** New files made from the open document; the opened file is never written. */
export interface ExportOperations {
  saveCopy(): void;
  shareCopy(): void;
  /** Saves the pages at these indices as one new PDF. */
  extractPages(indices: readonly number[]): void;
  /** A cut k starts a new part with page k + 1; `partNumbers` (1-based) saves only those parts, else all. */
  saveSplitParts(cutPoints: readonly number[], partNumbers?: readonly number[]): void;
  /** `compressedPages`: the page list the result was computed from, recorded as saved. */
  saveCompressed(compressed: BuiltPdf, compressedPages?: readonly Page[]): void;
  shareCompressed(compressed: BuiltPdf, compressedPages?: readonly Page[]): void;
}

/** The settings record and the settings dialog. */
export interface SettingsOperations {
  openSettings(): void;
  closeSettings(): void;
  /** Replaces the whole record; it is applied to the page and stored. */
  changeSettings(settings: Settings): void;
}

/**
 * What the application knows of program updates, one record for the update banner and the about
 * section: an installation started in one shows in the other.
 */
export interface UpdateState {
  /** The desktop program's answer, asked once per page; null in a browser or without an answer. */
  appInfo: DesktopAppInfo | null;
  /** A check the user started is running. */
  checking: boolean;
  /** The answer to the last check the user started. */
  checkResult: UpdateCheckResult | null;
  /** The version the automatic check at start offers, until the banner is closed or the check switched off. */
  bannerVersion: string | null;
  installing: boolean;
  /** Text of the last failed installation. */
  installError: string | null;
  /** The shell answered instead of ending the program: there was no newer version any more. */
  alreadyNewest: boolean;
}

/** Looking for and installing a program update in the desktop program. */
export interface UpdateOperations {
  /** Asks the desktop program for a newer version; a new check forgets the last installation's outcome. */
  checkForUpdate(): void;
  /** Installs, or first asks while something would be lost: the update ends the program. */
  requestInstall(): void;
  /** Hides the banner's offer until the next automatic check. */
  dismissBanner(): void;
}

/** The signatures kept on the device. */
export interface SignatureOperations {
  /** Without a label the signature is numbered; a data URL already kept is not added again. */
  saveSignature(dataUrl: string, label?: string): void;
  deleteSignature(id: string): void;
}

/** The status line and the notice. */
export interface StatusOperations {
  showStatus(text: string): void;
  dismissNotice(): void;
}

/** The application's own dialogs: the redaction export, the ready-to-share dialog and the question before losing work. */
export interface DialogOperations {
  setStripMetadata(ticked: boolean): void;
  confirmRedactedExport(): void;
  cancelRedactedExport(): void;
  /** Must run inside the user's click: the browser grants sharing only to a user action. */
  openShareMenu(): void;
  saveInsteadOfSharing(): void;
  cancelSharing(): void;
  /** The question's discarding choice: runs what was asked about. */
  confirmQuestion(): void;
  keepEditing(): void;
}

export interface AppOperations {
  views: ViewOperations;
  files: FileOperations;
  pages: PageOperations;
  combine: CombineOperations;
  exports: ExportOperations;
  settings: SettingsOperations;
  signatures: SignatureOperations;
  updates: UpdateOperations;
  status: StatusOperations;
  dialogs: DialogOperations;
}
