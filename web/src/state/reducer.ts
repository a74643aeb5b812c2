import { rotateAnnotationsQuarterTurn } from '../engine/geometry';
import type { Annotation, Page, Source } from '../engine/model';
import type { OpenDraft, OrganizerMode, TaskKind, UpdateState } from '../operations';
import { offeredVersion, type DesktopAppInfo, type UpdateCheckResult } from '../shared/desktopProgram';
import { MAX_SAVED_SIGNATURES, type SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import { clamp } from '../shared/clamp';
import { hasUnsavedChanges } from './appState';
import { BACK_TO_START_STATUS, discardDialog, pageStatus, taskStatus } from './messages';
import type { AppState, ConfirmAction, ExportKind, Notice, OpenMode, ReadyToShare, View } from './types';

/**
 * Every change of the application state. The reducer is pure: releasing
 * rendering documents, storage and shell reports happen in the controller.
 */
export type AppAction =
  | { type: 'select-page'; index: number; scroll?: boolean }
  | { type: 'reorder-page'; from: number; to: number }
  | { type: 'rotate-page'; index: number }
  | { type: 'remove-page'; index: number }
  | { type: 'commit-annotation'; pageIndex: number; annotation: Annotation; isExisting: boolean }
  | { type: 'delete-annotation'; pageIndex: number; id: string }
  | { type: 'set-open-draft'; hasContent: boolean }
  | { type: 'open-draft-applied'; draft: OpenDraft }
  | { type: 'undo' }
  | { type: 'change-settings'; settings: Settings }
  | { type: 'save-signature'; dataUrl: string; label?: string; id: string }
  | { type: 'delete-signature'; id: string }
  | { type: 'set-status'; text: string }
  | { type: 'start-task'; task: TaskKind }
  | { type: 'reset-to-welcome' }
  | { type: 'open-organizer'; mode: OrganizerMode }
  | { type: 'open-compress' }
  | { type: 'back-to-editor'; index?: number }
  | { type: 'set-settings-open'; open: boolean }
  | { type: 'ask-confirmation'; title: string; message: string; confirmLabel: string; onConfirm: ConfirmAction }
  | { type: 'close-confirmation' }
  | { type: 'close-dialogs' }
  | { type: 'clear-notice' }
  | { type: 'set-notice'; notice: Notice }
  | { type: 'set-dragging'; dragging: boolean }
  | { type: 'set-pick-mode'; mode: OpenMode }
  | { type: 'operation-started'; statusText?: string }
  | { type: 'operation-failed'; message: string; statusText?: string }
  | { type: 'operation-ended' }
  | { type: 'queue-appended'; sources: readonly Source[]; statusText: string }
  | { type: 'queue-moved'; index: number; delta: number }
  | { type: 'queue-removed'; index: number }
  | { type: 'queue-combined'; pages: readonly Page[]; statusText: string }
  | { type: 'pages-appended'; sources: readonly Source[]; pages: readonly Page[]; statusText: string }
  | {
      type: 'document-replaced';
      sources: readonly Source[];
      pages: readonly Page[];
      savedFingerprint: string;
      view: View;
      organizerMode?: OrganizerMode;
      statusText: string;
    }
  | { type: 'mark-saved'; fingerprint: string; generation: number }
  | { type: 'set-redact-intent'; kind: ExportKind | null }
  | { type: 'set-strip-metadata'; value: boolean }
  | { type: 'set-ready-to-share'; value: ReadyToShare | null }
  | { type: 'update-app-info'; info: DesktopAppInfo | null }
  | { type: 'update-offered'; version: string | null }
  | { type: 'update-check-started' }
  | { type: 'update-check-answered'; result: UpdateCheckResult | null }
  | { type: 'update-install-started' }
  | { type: 'update-install-ended'; error: string | null };

const taskViews: Record<TaskKind, View> = {
  edit: 'intake-edit',
  combine: 'intake-combine',
  compress: 'intake-compress',
  split: 'intake-split',
};

function hasPageAt(state: AppState, index: number): boolean {
  return Number.isInteger(index) && index >= 0 && index < state.pages.length;
}

function selectPage(state: AppState, index: number, scroll: boolean): AppState {
  return {
    ...state,
    selectedIndex: index,
    scrollRequestToken: scroll ? state.scrollRequestToken + 1 : state.scrollRequestToken,
  };
}

/** The one road by which page operations change the list: one undo step, a clamped selection, one status text. */
function commitPageList(state: AppState, pages: readonly Page[], index: number, statusText: string, scroll = false): AppState {
  const next = { ...state, undoStack: [...state.undoStack, state.pages], pages };
  return { ...selectPage(next, clamp(index, 0, pages.length - 1), scroll), statusLine: statusText };
}

function replacePage(pages: readonly Page[], index: number, page: Page): Page[] {
  return pages.map((entry, position) => (position === index ? page : entry));
}

/**
 * Adds the annotation, or replaces the one with its id. An element that is no longer on the page
 * (an undo took it back) is not brought back by a replacement: no step, and no word of it.
 */
function commitAnnotation(state: AppState, pageIndex: number, annotation: Annotation, isExisting: boolean, statusText: string): AppState {
  const page = state.pages[pageIndex];
  if (isExisting && !page.annotations.some((entry) => entry.id === annotation.id)) return state;
  const annotations = isExisting
    ? page.annotations.map((entry) => (entry.id === annotation.id ? annotation : entry))
    : [...page.annotations, annotation];
  return commitPageList(state, replacePage(state.pages, pageIndex, { ...page, annotations }), pageIndex, statusText);
}

/**
 * An element still open in the editor when an export begins goes into the page list first, as
 * confirming it would, so that nothing the user sees is missing from the file. A blank text
 * field is dropped as on cancelling, and so is a draft whose page has gone.
 */
function applyOpenDraft(state: AppState, draft: OpenDraft): AppState {
  const cleared = { ...state, openDraftHasContent: false };
  const { annotation, isExisting } = draft;
  const pageIndex = state.pages.findIndex((page) => page.uid === draft.pageUid);
  if (pageIndex === -1 || (annotation.kind === 'text' && annotation.text.trim() === '')) return cleared;
  return commitAnnotation(cleared, pageIndex, annotation, isExisting, pageStatus.openDraftApplied(annotation.kind, pageIndex));
}

/** Everything that belongs to one document goes; the next generation begins. */
function clearDocument(state: AppState): AppState {
  return {
    ...state,
    sources: new Map(),
    pages: [],
    undoStack: [],
    savedFingerprint: '',
    selectedIndex: 0,
    combineQueue: [],
    notice: null,
    documentGeneration: state.documentGeneration + 1,
  };
}

export function appReducer(state: AppState, action: AppAction): AppState {
  switch (action.type) {
    case 'select-page':
      return selectPage(state, action.index, action.scroll ?? false);

    case 'reorder-page': {
      const { from, to } = action;
      if (from === to || !hasPageAt(state, from) || !hasPageAt(state, to)) return state;
      const pages = [...state.pages];
      const [moved] = pages.splice(from, 1);
      pages.splice(to, 0, moved);
      return commitPageList(state, pages, to, pageStatus.reordered(from, to), true);
    }

    case 'rotate-page': {
      if (!hasPageAt(state, action.index)) return state;
      const page = state.pages[action.index];
      const rotated: Page = {
        ...page,
        rotation: ((page.rotation + 90) % 360) as Page['rotation'],
        annotations: rotateAnnotationsQuarterTurn(page.annotations),
      };
      return commitPageList(state, replacePage(state.pages, action.index, rotated), action.index, pageStatus.rotated(action.index));
    }

    case 'remove-page': {
      if (state.pages.length <= 1 || !hasPageAt(state, action.index)) return state;
      const pages = state.pages.filter((_, position) => position !== action.index);
      return commitPageList(state, pages, Math.min(action.index, pages.length - 1), pageStatus.removed(action.index));
    }

    case 'commit-annotation': {
      const { pageIndex, annotation, isExisting } = action;
      if (!hasPageAt(state, pageIndex)) return state;
      return commitAnnotation(state, pageIndex, annotation, isExisting, pageStatus.annotationCommitted(annotation.kind, pageIndex));
    }

    case 'set-open-draft':
      return state.openDraftHasContent === action.hasContent ? state : { ...state, openDraftHasContent: action.hasContent };

    case 'open-draft-applied':
      return applyOpenDraft(state, action.draft);

    case 'delete-annotation': {
      if (!hasPageAt(state, action.pageIndex)) return state;
      const page = state.pages[action.pageIndex];
      const annotations = page.annotations.filter((entry) => entry.id !== action.id);
      return commitPageList(
        state,
        replacePage(state.pages, action.pageIndex, { ...page, annotations }),
        action.pageIndex,
        pageStatus.annotationDeleted,
      );
    }

    case 'undo': {
      if (state.undoStack.length === 0) return state;
      const pages = state.undoStack[state.undoStack.length - 1];
      return {
        ...state,
        undoStack: state.undoStack.slice(0, -1),
        pages,
        selectedIndex: clamp(state.selectedIndex, 0, pages.length - 1),
        statusLine: pageStatus.undone,
      };
    }

    case 'change-settings': {
      const defaultChanged = action.settings.stripMetadataDefault !== state.settings.stripMetadataDefault;
      return {
        ...state,
        settings: action.settings,
        stripMetadata: defaultChanged ? action.settings.stripMetadataDefault : state.stripMetadata,
      };
    }

    case 'save-signature': {
      if (state.savedSignatures.some((entry) => entry.dataUrl === action.dataUrl)) return state;
      const signature: SavedSignature = {
        id: action.id,
        label: action.label || `Unterschrift ${state.savedSignatures.length + 1}`,
        dataUrl: action.dataUrl,
      };
      return { ...state, savedSignatures: [signature, ...state.savedSignatures].slice(0, MAX_SAVED_SIGNATURES) };
    }

    case 'delete-signature':
      return { ...state, savedSignatures: state.savedSignatures.filter((entry) => entry.id !== action.id) };

    case 'set-status':
      return { ...state, statusLine: action.text };

    case 'start-task':
      return { ...clearDocument(state), view: taskViews[action.task], statusLine: taskStatus[action.task] };

    case 'reset-to-welcome':
      return { ...clearDocument(state), view: 'welcome', statusLine: BACK_TO_START_STATUS };

    case 'open-organizer':
      return { ...state, organizerMode: action.mode, view: 'organizer' };

    case 'open-compress':
      return { ...state, view: 'compress' };

    case 'back-to-editor': {
      const selected = action.index === undefined ? state : selectPage(state, action.index, true);
      return { ...selected, view: 'editor' };
    }

    case 'set-settings-open':
      return { ...state, settingsOpen: action.open };

    case 'ask-confirmation':
      return {
        ...state,
        confirmDialog: {
          title: action.title,
          message: action.message,
          confirmLabel: action.confirmLabel,
          onConfirm: action.onConfirm,
        },
      };

    case 'close-confirmation':
      return { ...state, confirmDialog: null };

    case 'close-dialogs':
      return { ...state, confirmDialog: null, redactExportIntent: null, readyToShare: null };

    case 'clear-notice':
      return { ...state, notice: null };

    case 'set-notice':
      return { ...state, notice: action.notice };

    case 'set-dragging':
      return state.isDragging === action.dragging ? state : { ...state, isDragging: action.dragging };

    case 'set-pick-mode':
      return { ...state, pickMode: action.mode };

    case 'operation-started':
      return {
        ...state,
        busy: true,
        notice: null,
        statusLine: action.statusText ?? state.statusLine,
      };

    case 'operation-failed':
      return {
        ...state,
        notice: { kind: 'error', text: action.message },
        statusLine: action.statusText ?? state.statusLine,
      };

    case 'operation-ended':
      return { ...state, busy: false };

    case 'queue-appended':
      return {
        ...state,
        combineQueue: [...state.combineQueue, ...action.sources],
        view: 'intake-combine',
        statusLine: action.statusText,
      };

    case 'queue-moved': {
      const target = action.index + action.delta;
      const queue = state.combineQueue;
      if (action.index < 0 || action.index >= queue.length || target < 0 || target >= queue.length || target === action.index) {
        return state;
      }
      const next = [...queue];
      const [moved] = next.splice(action.index, 1);
      next.splice(target, 0, moved);
      return { ...state, combineQueue: next };
    }

    case 'queue-removed':
      if (action.index < 0 || action.index >= state.combineQueue.length) return state;
      return { ...state, combineQueue: state.combineQueue.filter((_, position) => position !== action.index) };

    case 'queue-combined':
      return {
        ...state,
        sources: new Map(state.combineQueue.map((source) => [source.id, source])),
        pages: action.pages,
        undoStack: [],
        selectedIndex: 0,
        savedFingerprint: '',
        combineQueue: [],
        view: 'editor',
        statusLine: action.statusText,
        documentGeneration: state.documentGeneration + 1,
      };

    case 'pages-appended': {
      const sources = new Map(state.sources);
      for (const source of action.sources) sources.set(source.id, source);
      const appended = { ...state, sources, undoStack: [...state.undoStack, state.pages], pages: [...state.pages, ...action.pages] };
      return { ...selectPage(appended, state.pages.length, true), statusLine: action.statusText };
    }

    case 'document-replaced':
      return {
        ...state,
        sources: new Map(action.sources.map((source) => [source.id, source])),
        pages: action.pages,
        undoStack: [],
        selectedIndex: 0,
        combineQueue: [],
        savedFingerprint: action.savedFingerprint,
        view: action.view,
        organizerMode: action.organizerMode ?? state.organizerMode,
        statusLine: action.statusText,
        documentGeneration: state.documentGeneration + 1,
      };

    case 'mark-saved':
      // A delivery that ends after its document was replaced says nothing about the new one.
      if (action.generation !== state.documentGeneration) return state;
      return { ...state, savedFingerprint: action.fingerprint };

    case 'set-redact-intent':
      return { ...state, redactExportIntent: action.kind };

    case 'set-strip-metadata':
      return { ...state, stripMetadata: action.value };

    case 'set-ready-to-share':
      return { ...state, readyToShare: action.value };

    case 'update-app-info':
      return withUpdates(state, { appInfo: action.info });

    case 'update-offered': {
      if (action.version === null) return withUpdates(state, { bannerVersion: null });
      // A new offer starts without the last installation's outcome; the automatic check's late
      // answer naming the version already offered must not wipe out what its installation said.
      const { bannerVersion, checkResult } = state.updates;
      const known = action.version === bannerVersion || action.version === offeredVersion(checkResult);
      return withUpdates(state, known ? { bannerVersion: action.version } : { bannerVersion: action.version, ...freshInstall });
    }

    case 'update-check-started':
      return withUpdates(state, { checking: true, ...freshInstall });

    case 'update-check-answered':
      return withUpdates(state, { checking: false, checkResult: action.result });

    case 'update-install-started':
      return withUpdates(state, { installing: true, installError: null });

    case 'update-install-ended':
      // An installed update ends the program before it answers; an answer means there was none.
      return withUpdates(state, action.error === null ? { installing: false, alreadyNewest: true } : { installing: false, installError: action.error });
  }
}

const freshInstall = { installError: null, alreadyNewest: false } as const;

function withUpdates(state: AppState, change: Partial<UpdateState>): AppState {
  const { updates } = state;
  if (Object.entries(change).every(([key, value]) => updates[key as keyof UpdateState] === value)) return state;
  return { ...state, updates: { ...state.updates, ...change } };
}

/** The generic confirmation that guards discarding work; null when nothing would be lost. */
export function discardConfirmation(state: AppState, onConfirm: ConfirmAction, title?: string): AppAction | null {
  if (!hasUnsavedChanges(state)) return null;
  return {
    type: 'ask-confirmation',
    title: title || discardDialog.backToStartTitle,
    message: discardDialog.message,
    confirmLabel: discardDialog.confirmLabel,
    onConfirm,
  };
}
