import { pagesFromSources, type Annotation, type BuiltPdf, type Page } from '../engine/model';
import type { AppOperations, OpenDraftHolder, OrganizerMode, TaskKind } from '../operations';
import { createSignatureId } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import { carriesFiles } from '../shared/fileDrags';
import { isModalDialogOpen } from '../shared/modalLayers';
import { offeredVersion, type DesktopAppInfo } from '../shared/desktopProgram';
import type { PageEndedReport, StartupFiles } from '../shell/bridge';
import type { SavedFile } from '../shell/delivery';
import { createInitialState, isDocumentOpen, needsCloseQuestion, openFileNames } from './appState';
import { routeDrop } from './drops';
import { createTaskFlows, failureSentence } from './flows';
import { closeDialog, combineTexts, copyTexts, deliveryTexts, discardDialog, pageEndedNotice, startupStatus, updateTexts } from './messages';
import type { AppDependencies, PickedFile } from './ports';
import { discardConfirmation } from './reducer';
import { shortcutFor } from './shortcuts';
import { createAppStore, type AppStore } from './store';
import type { ConfirmAction, OpenMode } from './types';

/** The close request the desktop shell dispatches on the page's window. */
export const CLOSE_REQUEST_EVENT = 'tormelbrook-close-requested';

/** How long after start the application waits before it looks for an update. */
export const UPDATE_CHECK_DELAY_MS = 4000;

/** The parts of a drag event the drop handling reads. */
export interface FileDragEvent {
  dataTransfer: { types: readonly string[] | DOMStringList; files?: ArrayLike<PickedFile>; dropEffect?: string } | null;
  relatedTarget?: unknown;
  preventDefault(): void;
}

const intakeOpenModes: Record<TaskKind, OpenMode> = {
  edit: 'edit',
  combine: 'combine-queue',
  split: 'split',
  compress: 'compress',
};

export type AppController = ReturnType<typeof createAppController>;

/**
 * Owns the store and every operation the screens call. Creating it has no effect
 * beyond reading storage, so React may create and drop one freely; `mount` starts
 * the listeners and reports, and its cleanup undoes them (safe to run twice).
 */
function sameNames(a: readonly string[], b: readonly string[]): boolean {
  return a === b || (a.length === b.length && a.every((name, index) => name === b[index]));
}

export function createAppController(deps: AppDependencies) {
  const { engine, shell, storage } = deps;
  const now = deps.now ?? Date.now;
  const random = deps.random ?? Math.random;
  const store: AppStore = createAppStore(createInitialState(storage.loadSettings(), storage.loadSavedSignatures()));
  const flows = createTaskFlows(store, deps);
  const get = store.getState;
  const dispatch = store.dispatch;

  let filePicker: ((multiple: boolean) => void) | null = null;
  let draftHolder: OpenDraftHolder | null = null;
  let mountCount = 0;
  let startupRequested = false;
  let appInfo: Promise<DesktopAppInfo | null> | null = null;
  // Each automatic check belongs to one run; switching the check off or unmounting ends the run.
  let automaticCheckRun = 0;
  let automaticCheckTimer: ReturnType<typeof setTimeout> | undefined;

  // ---- confirmation and view changes -------------------------------------------------

  function runConfirmAction(action: ConfirmAction): void {
    switch (action.kind) {
      case 'reset-to-welcome':
        return resetToWelcome();
      case 'start-task':
        return startTaskNow(action.task);
      case 'close-window':
        void shell.confirmCloseWindow();
        return;
      case 'install-update':
        void installUpdate();
        return;
    }
  }

  /** Runs the action at once when nothing would be lost, else asks first. */
  function confirmDiscard(action: ConfirmAction, title?: string): void {
    const question = discardConfirmation(get(), action, title);
    if (question) dispatch(question);
    else runConfirmAction(action);
  }

  function resetToWelcome(): void {
    // The page list and its sources must not vanish under a running export.
    if (get().busy) return;
    engine.releasePdfDocuments();
    dispatch({ type: 'reset-to-welcome' });
  }

  function startTaskNow(task: TaskKind): void {
    if (get().busy) return;
    engine.releasePdfDocuments();
    dispatch({ type: 'start-task', task });
  }

  function startTask(task: TaskKind): void {
    if (get().busy) return;
    applyOpenDraftOnLeaving();
    const state = get();
    if (isDocumentOpen(state)) {
      confirmDiscard({ kind: 'start-task', task }, discardDialog.newTaskTitle);
    } else {
      startTaskNow(task);
    }
  }

  function backToStart(): void {
    if (get().busy) return;
    applyOpenDraftOnLeaving();
    confirmDiscard({ kind: 'reset-to-welcome' }, discardDialog.backToStartTitle);
  }

  function selectPage(index: number, scroll = false): void {
    dispatch({ type: 'select-page', index, scroll });
  }

  // ---- file picking and drops ---------------------------------------------------------

  function pickFiles(mode: OpenMode): void {
    dispatch({ type: 'set-pick-mode', mode });
    filePicker?.(mode === 'combine-queue' || mode === 'append');
  }

  function onFilesChosen(files: ArrayLike<PickedFile> | null | undefined): void {
    if (!files || files.length === 0) return;
    void flows.openFiles(Array.from(files), get().pickMode);
  }

  function onDragOver(event: FileDragEvent): void {
    if (!carriesFiles(event.dataTransfer?.types)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    dispatch({ type: 'set-dragging', dragging: true });
  }

  /** `leftRoot`: the element the pointer moves to lies outside the application's root element. */
  function onDragLeave(leftRoot: boolean): void {
    if (leftRoot) dispatch({ type: 'set-dragging', dragging: false });
  }

  function onDrop(event: FileDragEvent): void {
    const files = Array.from(event.dataTransfer?.files ?? []);
    if (files.length === 0 && !carriesFiles(event.dataTransfer?.types)) return;
    event.preventDefault();
    dispatch({ type: 'set-dragging', dragging: false });
    const route = routeDrop(get(), files.length);
    if (route) void flows.openFiles(route.files === 'first' ? files.slice(0, 1) : files, route.mode);
  }

  // ---- dialogs --------------------------------------------------------------------------

  function confirmQuestion(): void {
    const dialog = get().confirmDialog;
    if (!dialog) return;
    dispatch({ type: 'close-confirmation' });
    runConfirmAction(dialog.onConfirm);
  }

  function confirmRedactedExport(): Promise<void> {
    const { redactExportIntent: kind, stripMetadata } = get();
    if (!kind) return Promise.resolve();
    dispatch({ type: 'set-redact-intent', kind: null });
    return flows.exportCopy(kind, stripMetadata);
  }

  function cancelSharing(): void {
    if (!get().readyToShare) return;
    dispatch({ type: 'set-ready-to-share', value: null });
    dispatch({ type: 'set-status', text: deliveryTexts.shareCancelled });
  }

  function saveInsteadOfSharing(): Promise<void> {
    const ready = get().readyToShare;
    if (!ready) return Promise.resolve();
    dispatch({ type: 'set-ready-to-share', value: null });
    return flows
      .deliverPdf(ready, ready.fileName, 'save', ready.markSaved ? ready.fingerprint : null, ready.generation)
      .catch(reportSaveFailure);
  }

  /** A ready PDF that could not be written: said as a failed copy is, the document stays unsaved. */
  function reportSaveFailure(failure: unknown): void {
    dispatch({ type: 'set-notice', notice: { kind: 'error', text: failureSentence(copyTexts.failed, failure) } });
  }

  /** Shares inside the click that called it: the browser grants sharing only to a user action. */
  function openShareMenu(): Promise<void> {
    const ready = get().readyToShare;
    if (!ready) return Promise.resolve();
    dispatch({ type: 'set-ready-to-share', value: null });
    const sharing = shell.sharePdfFile(ready.bytes, ready.fileName);
    const markSaved = () => {
      if (ready.markSaved) dispatch({ type: 'mark-saved', fingerprint: ready.fingerprint, generation: ready.generation });
    };
    const delivered = (text: string) => flows.reportDelivery(text, [ready]);
    return sharing.then(async (outcome) => {
      if (outcome === 'shared') {
        markSaved();
        delivered(deliveryTexts.shared(ready.fileName));
      } else if (outcome === 'cancelled') {
        dispatch({ type: 'set-status', text: deliveryTexts.shareCancelled });
      } else {
        let saved: SavedFile | null;
        try {
          saved = await shell.savePdfFile(ready.bytes, ready.fileName);
        } catch (failure) {
          reportSaveFailure(failure);
          return;
        }
        if (saved === null) return;
        markSaved();
        delivered(deliveryTexts.readySaved(saved));
      }
    });
  }

  // ---- the combine list -----------------------------------------------------------------

  function moveQueueItem(index: number, delta: number): void {
    if (get().busy) return;
    dispatch({ type: 'queue-moved', index, delta });
  }

  function removeQueueItem(index: number): void {
    const state = get();
    // A running direct merge reads these documents.
    if (state.busy) return;
    const entry = state.combineQueue[index];
    if (!entry) return;
    engine.releasePdfDocuments([entry.id]);
    dispatch({ type: 'queue-removed', index });
  }

  function combineInEditor(): void {
    const state = get();
    if (state.busy || state.combineQueue.length < 2) return;
    const pages = pagesFromSources(state.combineQueue);
    dispatch({ type: 'queue-combined', pages, statusText: combineTexts.openedInEditor(state.combineQueue.length, pages.length) });
  }

  // ---- the editor's open draft ----------------------------------------------------------

  function holdOpenDraft(holder: OpenDraftHolder): () => void {
    draftHolder = holder;
    return () => {
      if (draftHolder === holder) draftHolder = null;
    };
  }

  /**
   * Every export of the page list passes here first: an element still open in the editor goes
   * into the page list as one step, so the file never lacks what the user sees. The status line
   * then says so before the export's own last words.
   */
  function exportingOpenDraft<Args extends unknown[]>(run: (...args: Args) => Promise<void>) {
    return (...args: Args): Promise<void> => {
      const draft = get().busy ? null : draftHolder?.takeOpenDraft();
      if (!draft) return run(...args);
      const before = get().pages;
      dispatch({ type: 'open-draft-applied', draft });
      if (get().pages === before) return run(...args);
      const note = get().statusLine;
      return run(...args).then(() => {
        const line = get().statusLine;
        if (!line.startsWith(note)) dispatch({ type: 'set-status', text: `${note} ${line}` });
      });
    };
  }

  /**
   * Leaving the editor keeps an element still open there, as saving does: it goes into the page
   * list as one step and the status line says so. A blank text field is dropped as before.
   */
  function applyOpenDraftOnLeaving(): void {
    const draft = get().view === 'editor' ? draftHolder?.takeOpenDraft() : null;
    if (draft) dispatch({ type: 'open-draft-applied', draft });
  }

  function openOrganizer(mode: OrganizerMode): void {
    applyOpenDraftOnLeaving();
    dispatch({ type: 'open-organizer', mode });
  }

  function openCompress(): void {
    applyOpenDraftOnLeaving();
    dispatch({ type: 'open-compress' });
  }

  // ---- program updates ----------------------------------------------------------------

  /** Asked once per page: a failed first answer is not asked again. */
  function learnAppInfo(): Promise<DesktopAppInfo | null> {
    if (!appInfo) {
      appInfo = shell.getDesktopAppInfo();
      void appInfo.then((info) => dispatch({ type: 'update-app-info', info }));
    }
    return appInfo;
  }

  /**
   * Looks for an update once, a few seconds after start or after the check is switched on, only
   * in the desktop program with a configured update source. Switching off hides the offer.
   */
  function scheduleAutomaticCheck(enabled: boolean): void {
    automaticCheckRun += 1;
    clearTimeout(automaticCheckTimer);
    if (!enabled) {
      dispatch({ type: 'update-offered', version: null });
      return;
    }
    const run = automaticCheckRun;
    automaticCheckTimer = setTimeout(async () => {
      const info = await learnAppInfo();
      if (!info || info.distribution !== 'desktop' || info.updaterConfigured !== true) return;
      const result = await shell.checkForUpdate();
      // A check already sent is not withdrawn; its answer is ignored once its run is over.
      const version = offeredVersion(result);
      if (run === automaticCheckRun && version !== null) dispatch({ type: 'update-offered', version });
    }, UPDATE_CHECK_DELAY_MS);
  }

  function endAutomaticCheck(): void {
    automaticCheckRun += 1;
    clearTimeout(automaticCheckTimer);
  }

  async function checkForUpdate(): Promise<void> {
    dispatch({ type: 'update-check-started' });
    const result = await shell.checkForUpdate();
    dispatch({ type: 'update-check-answered', result });
  }

  async function installUpdate(): Promise<void> {
    dispatch({ type: 'update-install-started' });
    try {
      await shell.installUpdate();
      dispatch({ type: 'update-install-ended', error: null });
    } catch (error) {
      dispatch({ type: 'update-install-ended', error: error instanceof Error && error.message ? error.message : updateTexts.installFailed });
    }
  }

  /** The update ends the program: whatever the close question protects is asked about first. */
  function requestInstall(): void {
    if (!needsCloseQuestion(get())) {
      void installUpdate();
      return;
    }
    dispatch({
      type: 'ask-confirmation',
      title: updateTexts.unsavedTitle,
      message: updateTexts.unsavedMessage,
      confirmLabel: updateTexts.unsavedConfirm,
      onConfirm: { kind: 'install-update' },
    });
  }

  // ---- the operations the screens receive -------------------------------------------

  const operations = {
    views: {
      startTask,
      backToStart,
      openOrganizer,
      openCompress,
      backToEditor: (pageIndex?: number) => dispatch({ type: 'back-to-editor', index: pageIndex }),
    },
    files: {
      /** The intake screen's main button: the open mode follows the task. */
      pickFiles: (task: TaskKind) => pickFiles(intakeOpenModes[task]),
      appendPdfs: () => pickFiles('append'),
      openSample: flows.openSample,
    },
    pages: {
      selectPage,
      reorderPage: (from: number, to: number) => dispatch({ type: 'reorder-page', from, to }),
      rotatePage: (index: number) => dispatch({ type: 'rotate-page', index }),
      removePage: (index: number) => dispatch({ type: 'remove-page', index }),
      commitAnnotation: (pageIndex: number, annotation: Annotation, isExisting: boolean) =>
        dispatch({ type: 'commit-annotation', pageIndex, annotation, isExisting }),
      deleteAnnotation: (pageIndex: number, id: string) => dispatch({ type: 'delete-annotation', pageIndex, id }),
      holdOpenDraft,
      reportOpenDraft: (hasContent: boolean) => dispatch({ type: 'set-open-draft', hasContent }),
      undo: () => dispatch({ type: 'undo' }),
    },
    combine: {
      moveQueueItem,
      removeQueueItem,
      combineInEditor,
      saveCombined: () => flows.combineDirect('save'),
      shareCombined: () => flows.combineDirect('share'),
    },
    exports: {
      saveCopy: exportingOpenDraft(() => flows.requestCopyExport('save')),
      shareCopy: exportingOpenDraft(() => flows.requestCopyExport('share')),
      extractPages: exportingOpenDraft(flows.extractPages),
      saveSplitParts: exportingOpenDraft(flows.saveSplitParts),
      saveCompressed: exportingOpenDraft((compressed: BuiltPdf, compressedPages?: readonly Page[]) =>
        flows.deliverCompressed(compressed, 'save', compressedPages),
      ),
      shareCompressed: exportingOpenDraft((compressed: BuiltPdf, compressedPages?: readonly Page[]) =>
        flows.deliverCompressed(compressed, 'share', compressedPages),
      ),
    },
    settings: {
      openSettings: () => dispatch({ type: 'set-settings-open', open: true }),
      closeSettings: () => dispatch({ type: 'set-settings-open', open: false }),
      changeSettings: (settings: Settings) => dispatch({ type: 'change-settings', settings }),
    },
    signatures: {
      saveSignature: (dataUrl: string, label?: string) =>
        dispatch({ type: 'save-signature', dataUrl, label, id: createSignatureId(now(), random()) }),
      deleteSignature: (id: string) => dispatch({ type: 'delete-signature', id }),
    },
    updates: {
      checkForUpdate: () => void checkForUpdate(),
      requestInstall,
      dismissBanner: () => dispatch({ type: 'update-offered', version: null }),
    },
    status: {
      showStatus: (text: string) => dispatch({ type: 'set-status', text }),
      dismissNotice: () => dispatch({ type: 'clear-notice' }),
    },
    dialogs: {
      setStripMetadata: (ticked: boolean) => dispatch({ type: 'set-strip-metadata', value: ticked }),
      confirmRedactedExport,
      cancelRedactedExport: () => dispatch({ type: 'set-redact-intent', kind: null }),
      openShareMenu,
      saveInsteadOfSharing,
      cancelSharing,
      confirmQuestion,
      keepEditing: () => dispatch({ type: 'close-confirmation' }),
    },
  } satisfies AppOperations;

  // ---- the page's life ----------------------------------------------------------------

  function onKeyDown(event: KeyboardEvent): void {
    const target = event.target as { tagName?: unknown } | null;
    const command = shortcutFor(get(), {
      key: event.key,
      ctrlKey: event.ctrlKey,
      targetTagName: typeof target?.tagName === 'string' ? target.tagName : undefined,
    });
    if (!command) return;
    // Behind a dialog that is not the application's own (settings, signature, update question)
    // the page's shortcuts must not act either.
    if (command.kind !== 'close-dialogs' && isModalDialogOpen()) return;
    if (command.kind === 'close-dialogs') {
      dispatch({ type: 'close-dialogs' });
      return;
    }
    event.preventDefault();
    switch (command.kind) {
      case 'start-task':
        return startTask('edit');
      case 'save-copy':
        void operations.exports.saveCopy();
        return;
      case 'undo':
        return operations.pages.undo();
      case 'back-to-start':
        return backToStart();
      case 'select-page':
        return selectPage(command.index, true);
    }
  }

  function onBeforeUnload(event: BeforeUnloadEvent): void {
    if (!needsCloseQuestion(get())) return;
    event.preventDefault();
    event.returnValue = '';
  }

  function onCloseRequested(): void {
    if (!needsCloseQuestion(get())) {
      void shell.confirmCloseWindow();
      return;
    }
    dispatch({
      type: 'ask-confirmation',
      title: closeDialog.title,
      message: closeDialog.message,
      confirmLabel: closeDialog.confirmLabel,
      onConfirm: { kind: 'close-window' },
    });
  }

  /** The program reloaded the page after its process ended: the user learns what was lost. */
  function onPageEnded(report: PageEndedReport): void {
    dispatch({ type: 'set-notice', notice: { kind: 'error', text: pageEndedNotice(report) } });
  }

  function requestStartupFiles(): void {
    if (startupRequested) return;
    startupRequested = true;
    void shell.takeStartupPdfs().then(
      (answer) => openStartupFiles(answer),
      () => undefined,
    );
  }

  /**
   * The answer arrives while the user may already be at work. It is opened only
   * when nothing would be lost by it, and never after the application is gone.
   * Files the program left out are named in the status line, each with why.
   */
  function openStartupFiles({ files, skipped }: StartupFiles): void {
    if (mountCount === 0 || (files.length === 0 && skipped.length === 0)) return;
    if (needsCloseQuestion(get())) return;
    if (files.length === 0) {
      dispatch({ type: 'set-status', text: startupStatus.skipped(skipped) });
      return;
    }
    const reportLeftOut = () => {
      if (skipped.length > 0) dispatch({ type: 'set-status', text: startupStatus.withSkipped(get().statusLine, skipped) });
    };
    void flows
      .openFiles(
        files.map((entry) => flows.makeFile(entry.bytes, entry.name)),
        'edit',
      )
      .then(reportLeftOut);
  }

  /** Starts listeners and reports; returns the cleanup. Runs once per mount. */
  function mount(target: Window): () => void {
    mountCount += 1;
    let reported = needsCloseQuestion(get());
    let reportedFiles = openFileNames(get());
    let settings = get().settings;
    let signatures = get().savedSignatures;

    void shell.reportUnsavedChanges(reported, reportedFiles);
    storage.applySettings(settings);
    void learnAppInfo();
    scheduleAutomaticCheck(settings.autoCheckUpdates);

    const unsubscribe = store.subscribe(() => {
      const state = get();
      const unsaved = needsCloseQuestion(state);
      const files = openFileNames(state);
      if (unsaved !== reported || !sameNames(files, reportedFiles)) {
        reported = unsaved;
        reportedFiles = files;
        void shell.reportUnsavedChanges(unsaved, files);
      }
      if (state.settings !== settings) {
        const autoCheckChanged = state.settings.autoCheckUpdates !== settings.autoCheckUpdates;
        settings = state.settings;
        storage.applySettings(settings);
        if (autoCheckChanged) scheduleAutomaticCheck(settings.autoCheckUpdates);
      }
      if (state.savedSignatures !== signatures) {
        signatures = state.savedSignatures;
        storage.storeSavedSignatures(signatures);
      }
    });
    target.addEventListener('keydown', onKeyDown);
    target.addEventListener('beforeunload', onBeforeUnload);
    target.addEventListener(CLOSE_REQUEST_EVENT, onCloseRequested);
    requestStartupFiles();
    const stopWatchingPageEnd = shell.watchPageEnded(target, onPageEnded);

    return () => {
      mountCount -= 1;
      unsubscribe();
      stopWatchingPageEnd();
      endAutomaticCheck();
      target.removeEventListener('keydown', onKeyDown);
      target.removeEventListener('beforeunload', onBeforeUnload);
      target.removeEventListener(CLOSE_REQUEST_EVENT, onCloseRequested);
    };
  }

  /** The hidden file input registers how to open it; returns the cleanup. */
  function attachFilePicker(open: (multiple: boolean) => void): () => void {
    filePicker = open;
    return () => {
      if (filePicker === open) filePicker = null;
    };
  }

  return { store, operations, openFiles: flows.openFiles, mount, attachFilePicker, onFilesChosen, onDragOver, onDragLeave, onDrop };
}
