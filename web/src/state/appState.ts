import { hasRedaction, pageListFingerprint, type Page } from '../engine/model';
import type { SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import { READY_STATUS } from './messages';
import type { AppState, View } from './types';

export function createInitialState(settings: Settings, savedSignatures: readonly SavedSignature[]): AppState {
  return {
    settings,
    view: 'welcome',
    sources: new Map(),
    pages: [],
    undoStack: [],
    savedFingerprint: '',
    selectedIndex: 0,
    scrollRequestToken: 0,
    combineQueue: [],
    organizerMode: 'organize',
    busy: false,
    statusLine: READY_STATUS,
    notice: null,
    isDragging: false,
    redactExportIntent: null,
    stripMetadata: settings.stripMetadataDefault,
    settingsOpen: false,
    savedSignatures,
    confirmDialog: null,
    readyToShare: null,
    pickMode: 'edit',
    openDraftHasContent: false,
    documentGeneration: 0,
    updates: {
      appInfo: null,
      checking: false,
      checkResult: null,
      bannerVersion: null,
      installing: false,
      installError: null,
      alreadyNewest: false,
    },
  };
}

const documentViews: ReadonlySet<View> = new Set(['editor', 'organizer', 'compress']);

export function isDocumentOpen(state: AppState): boolean {
  return documentViews.has(state.view) && state.pages.length > 0;
}

// Every change of the application state asks for the unsaved rule, and a page list holds every
// signature image it carries: each list is fingerprinted once, the opened one included.
const fingerprints = new WeakMap<readonly Page[], string>();

/** The page list's fingerprint, worked out once per list. */
export function fingerprintOf(pages: readonly Page[]): string {
  let fingerprint = fingerprints.get(pages);
  if (fingerprint === undefined) {
    fingerprint = pageListFingerprint(pages);
    fingerprints.set(pages, fingerprint);
  }
  return fingerprint;
}

export function hasUnsavedChanges(state: AppState): boolean {
  if (state.view === 'intake-combine' && state.combineQueue.length > 0) return true;
  return isDocumentOpen(state) && fingerprintOf(state.pages) !== state.savedFingerprint;
}

/**
 * What the shell's close guard and the browser's leave prompt protect: unsaved
 * work, an element still being placed in the editor, and a long operation in
 * flight, so a running save is not cut off.
 */
export function needsCloseQuestion(state: AppState): boolean {
  const draftOpen = state.view === 'editor' && isDocumentOpen(state) && state.openDraftHasContent;
  return state.busy || draftOpen || hasUnsavedChanges(state);
}

const pageFileNames = new WeakMap<readonly Page[], readonly string[]>();

/**
 * The names of the files the user has open, each once: those the document's pages come from, or
 * the PDFs waiting to be combined.
 */
export function openFileNames(state: AppState): readonly string[] {
  if (state.view === 'intake-combine') return [...new Set(state.combineQueue.map((source) => source.name))];
  if (!isDocumentOpen(state)) return [];
  let names = pageFileNames.get(state.pages);
  if (names === undefined) {
    names = [...new Set(state.pages.map((page) => page.sourceName))];
    pageFileNames.set(state.pages, names);
  }
  return names;
}

export function redactedPageCount(state: AppState): number {
  return state.pages.filter(hasRedaction).length;
}

export function isAnyDialogOpen(state: AppState): boolean {
  return state.confirmDialog !== null || state.redactExportIntent !== null || state.readyToShare !== null;
}
