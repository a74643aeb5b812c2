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

export function redactedPageCount(state: AppState): number {
  return state.pages.filter(hasRedaction).length;
}

export function isAnyDialogOpen(state: AppState): boolean {
  return state.confirmDialog !== null || state.redactExportIntent !== null || state.readyToShare !== null;
}
