import type { BuiltPdf, OpenOptions, OutputOptions, Page, Source, SourceMap } from '../engine/model';
import type { SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import type { DesktopAppInfo, UpdateCheckResult } from '../shared/desktopProgram';
import type { NamedPdf, PageEndedReport, SaveToFolderResult, StartupFiles } from '../shell/bridge';
import type { SavedFile, ShareOutcome } from '../shell/delivery';

/**
 * What the application state needs from outside its pure rules. Production wires
 * the real engine, bridge and storage (web/src/app/browserDependencies.ts); tests pass fakes.
 */
export interface DocumentEngine {
  openPdfSource(name: string, bytes: Uint8Array, options?: OpenOptions): Promise<Source>;
  buildOutputPdf(pages: readonly Page[], sources: SourceMap, options?: OutputOptions): Promise<BuiltPdf>;
  createSampleDocument(): Promise<Uint8Array>;
  releasePdfDocuments(sourceIds?: readonly string[]): void;
  /** Releases every parsed document but those of the given sources. */
  keepOnlyPdfDocuments(sourceIds: readonly string[]): void;
}

export interface ShellServices {
  /** Null when the user cancelled; rejects with a DeliveryFailure when the file was not written. */
  savePdfFile(bytes: Uint8Array, fileName: string): Promise<SavedFile | null>;
  savePdfFiles(files: readonly NamedPdf[]): Promise<SaveToFolderResult | null>;
  sharePdfFile(bytes: Uint8Array, fileName: string): Promise<ShareOutcome>;
  reportUnsavedChanges(hasUnsaved: boolean, openFiles: readonly string[]): unknown;
  /** Calls `listener` when the desktop program reports that the page's former process ended; returns the cleanup. */
  watchPageEnded(target: Window, listener: (report: PageEndedReport) => void): () => void;
  confirmCloseWindow(): unknown;
  takeStartupPdfs(): Promise<StartupFiles>;
  /** Null in a browser or when the program does not answer. */
  getDesktopAppInfo(): Promise<DesktopAppInfo | null>;
  /** Null in a browser; a failed check is answered as offline. */
  checkForUpdate(): Promise<UpdateCheckResult | null>;
  /** Resolves only when there was nothing to install; a started installer ends the program. */
  installUpdate(): Promise<void>;
  /** True inside the desktop program, whose texts name the app instead of the browser window. */
  inDesktopApp(): boolean;
}

export interface PreferenceStorage {
  loadSettings(): Settings;
  /** Sets the root element's attributes and stores the record. */
  applySettings(settings: Settings): void;
  loadSavedSignatures(): SavedSignature[];
  storeSavedSignatures(list: readonly SavedSignature[]): void;
}

export interface AppDependencies {
  engine: DocumentEngine;
  shell: ShellServices;
  storage: PreferenceStorage;
  /**
   * Starts drawing the first page of a document the editor is about to show, before the editor is
   * built; resolves once it is under way or was not started. Never rejects.
   */
  prepareEditor?(page: Page, source: Source, settings: Settings): Promise<void>;
  /** Makes a file object for bytes that did not come from a picker (sample, start-up files). */
  makeFile?(bytes: Uint8Array, name: string): PickedFile;
  now?(): number;
  random?(): number;
}

/** What the flows need of a picked, dropped or handed-over file. */
export interface PickedFile {
  readonly name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}
