import type { BuiltPdf, Page, Source, SourceMap } from '../engine/model';
import type { OrganizerMode, TaskKind, UpdateState } from '../operations';
import type { SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';

/** Which screen the content area shows. */
export type View =
  | 'welcome'
  | 'intake-edit'
  | 'intake-combine'
  | 'intake-split'
  | 'intake-compress'
  | 'editor'
  | 'organizer'
  | 'compress';

/** How picked, dropped or handed-over files are opened. */
export type OpenMode = 'edit' | 'combine-queue' | 'append' | 'split' | 'compress';

/** Where an export goes. */
export type ExportKind = 'save' | 'share';

/** The one dismissible message of the application; a new one replaces the old. */
export interface Notice {
  kind: 'error' | 'info';
  text: string;
}

/**
 * What the generic confirmation runs when the user confirms. Kept as data so the
 * state stays plain; the controller turns it into the real action.
 */
export type ConfirmAction =
  | { kind: 'reset-to-welcome' }
  | { kind: 'start-task'; task: TaskKind }
  | { kind: 'close-window' }
  | { kind: 'install-update' };

export interface ConfirmDialog {
  title: string;
  message: string;
  confirmLabel: string;
  onConfirm: ConfirmAction;
}

/** A finished file that waits for a share gesture (the browser grants sharing only inside a click). */
export interface ReadyToShare extends BuiltPdf {
  fileName: string;
  markSaved: boolean;
  /** Fingerprint of the page list these bytes were built from; recorded when the delivery succeeds. */
  fingerprint: string;
  /** The document generation the bytes belong to. */
  generation: number;
}

export interface AppState {
  settings: Settings;
  view: View;
  sources: SourceMap;
  /** Never changed in place: every change makes a new list. */
  pages: readonly Page[];
  /** Earlier page lists, oldest first. */
  undoStack: readonly (readonly Page[])[];
  savedFingerprint: string;
  selectedIndex: number;
  scrollRequestToken: number;
  combineQueue: readonly Source[];
  organizerMode: OrganizerMode;
  busy: boolean;
  statusLine: string;
  notice: Notice | null;
  isDragging: boolean;
  redactExportIntent: ExportKind | null;
  stripMetadata: boolean;
  settingsOpen: boolean;
  savedSignatures: readonly SavedSignature[];
  confirmDialog: ConfirmDialog | null;
  readyToShare: ReadyToShare | null;
  /** The mode of the last file-picker request. */
  pickMode: OpenMode;
  /** The editor holds a draft that closing would lose (a text field with text, or any other element). */
  openDraftHasContent: boolean;
  /**
   * Counts every replacement or clearing of the document. A long operation that
   * finishes under another generation than it started in changes nothing.
   */
  documentGeneration: number;
  updates: UpdateState;
}
