import { isEngineFailure } from '../engine/failures';
import { openMessages } from '../engine/messages';
import {
  SAMPLE_FILE_NAME,
  outputBaseName,
  pageListFingerprint,
  pagesFromSources,
  type BuildProgress,
  type BuiltPdf,
  type Page,
  type Source,
} from '../engine/model';
import { Slots } from '../engine/slots';
import { splitIntoParts, splitPartFileName } from '../engine/split';
import type { NamedPdf } from '../shell/bridge';
import { isDeliveryFailure } from '../shell/delivery';
import { fingerprintOf, isDocumentOpen, redactedPageCount } from './appState';
import {
  buildProgressTexts,
  combineTexts,
  compressedTexts,
  copyTexts,
  deliveryTexts,
  extractTexts,
  openTexts,
  outputSuffix,
  sampleTexts,
  splitTexts,
  unreadContentNote,
  type ReportedFile,
} from './messages';
import type { AppDependencies, PickedFile } from './ports';
import type { AppStore } from './store';
import type { ExportKind, OpenMode, View } from './types';

interface LongOperation {
  startText?: string;
  /** Shown for every failure that carries no sentence of the engine for the user. */
  ownSentence: string;
  failureText?: string;
  /** The sample flow shows its own sentence even for error objects. */
  alwaysOwnSentence?: boolean;
}

export type TaskFlows = ReturnType<typeof createTaskFlows>;

/** Files read and opened at once when several are picked or dropped together. */
const FILES_OPENED_AT_ONCE = 4;
/** A long build says how far it got at most this often, so that a screen reader is not flooded. */
export const PROGRESS_INTERVAL_MS = 1000;

/**
 * What the user reads when a step fails: the engine's own sentence, the operation's sentence
 * followed by why a file was not saved, or the operation's sentence alone. A library's or the
 * browser's own text never reaches the user.
 */
export function failureSentence(ownSentence: string, failure: unknown): string {
  if (isEngineFailure(failure)) return failure.message;
  if (isDeliveryFailure(failure)) return `${ownSentence} ${failure.message}`;
  return ownSentence;
}

export function createTaskFlows(store: AppStore, deps: AppDependencies) {
  const { engine, shell } = deps;
  const makeFile =
    deps.makeFile ?? ((bytes: Uint8Array, name: string): PickedFile => new File([bytes as BlobPart], name, { type: 'application/pdf' }));

  /**
   * The frame of every long operation: one at a time, busy while it works, its
   * start text, a notice on failure, busy cleared in every case. `work` gets
   * `live`, which turns false once the document has been replaced or cleared;
   * a flow that is no longer live changes nothing more.
   */
  async function runLongOperation(operation: LongOperation, work: (live: () => boolean) => Promise<void>): Promise<void> {
    const generation = store.getState().documentGeneration;
    const live = () => store.getState().documentGeneration === generation;
    store.dispatch({ type: 'operation-started', statusText: operation.startText });
    try {
      await work(live);
    } catch (failure) {
      if (live()) {
        const message = operation.alwaysOwnSentence ? operation.ownSentence : failureSentence(operation.ownSentence, failure);
        store.dispatch({ type: 'operation-failed', message, statusText: operation.failureText });
      }
    } finally {
      store.dispatch({ type: 'operation-ended' });
    }
  }

  /**
   * Progress of a build in the status line, after `startText`: the pages done, then the saving.
   * Reports of a flow that is no longer live change nothing.
   */
  function showBuildProgress(startText: string, live: () => boolean): (progress: BuildProgress) => void {
    let shownAt = -Infinity;
    return (progress) => {
      const now = performance.now();
      if (!live() || (progress.step === 'pages' && now - shownAt < PROGRESS_INTERVAL_MS)) return;
      shownAt = now;
      const text = progress.step === 'pages' ? buildProgressTexts.pages(startText, progress.done, progress.total) : buildProgressTexts.saving;
      store.dispatch({ type: 'set-status', text });
    };
  }

  /**
   * The status after files went out, followed by what their builds had to do where content
   * could not be read. That is said in a notice as well, since phones show no status line;
   * `noticeText` is a notice of the delivery's own that goes first.
   */
  function reportDelivery(text: string, files: readonly ReportedFile[], noticeText?: string): void {
    const note = unreadContentNote(files);
    const notice = [noticeText, note].filter(Boolean).join(' ');
    if (notice) store.dispatch({ type: 'set-notice', notice: { kind: 'info', text: notice } });
    store.dispatch({ type: 'set-status', text: [text, note].filter(Boolean).join(' ') });
  }

  /**
   * The last step of every export. `savedFingerprint` is the fingerprint of the
   * page list the bytes were built from, or null when this delivery does not count
   * as saving the document.
   */
  async function deliverPdf(
    built: BuiltPdf,
    fileName: string,
    kind: ExportKind,
    savedFingerprint: string | null,
    generation: number,
  ): Promise<void> {
    const { bytes, report } = built;
    const markSaved = () => {
      if (savedFingerprint !== null) store.dispatch({ type: 'mark-saved', fingerprint: savedFingerprint, generation });
    };
    const status = (text: string) => store.dispatch({ type: 'set-status', text });
    const delivered = (text: string, noticeText?: string) => reportDelivery(text, [{ report }], noticeText);

    if (kind === 'save') {
      const saved = await shell.savePdfFile(bytes, fileName);
      if (saved === null) return status(deliveryTexts.saveCancelled);
      markSaved();
      return delivered(deliveryTexts.saved(saved));
    }

    const outcome = await shell.sharePdfFile(bytes, fileName);
    switch (outcome) {
      case 'shared':
        markSaved();
        return delivered(deliveryTexts.shared(fileName));
      case 'cancelled':
        return status(deliveryTexts.shareCancelled);
      case 'needs-gesture':
        store.dispatch({
          type: 'set-ready-to-share',
          value: { fileName, bytes, report, markSaved: savedFingerprint !== null, fingerprint: savedFingerprint ?? '', generation },
        });
        return status(deliveryTexts.needsGesture);
      default: {
        const saved = await shell.savePdfFile(bytes, fileName);
        if (saved === null) return status(deliveryTexts.unsupportedCancelled);
        markSaved();
        return delivered(deliveryTexts.unsupportedSaved(saved), deliveryTexts.unsupportedNotice(saved, shell.inDesktopApp()));
      }
    }
  }

  /**
   * Reads and opens the files a few at a time, so that the parser works on one while the page
   * reads and hands over the next. Fails as opening them one after another would: with the
   * failure of the first file in the list that fails, none of the others kept.
   */
  async function readAndOpen(
    files: readonly PickedFile[],
    mode: OpenMode,
    onFirstParsed?: (source: Source) => void,
  ): Promise<Source[]> {
    // The queue shows names and page counts only; the build reads the files' bytes.
    const checksOnly = mode === 'combine-queue';
    const slots = new Slots(FILES_OPENED_AT_ONCE);
    let failed = false;
    const outcomes = await Promise.allSettled(
      files.map(async (file, index) => {
        await slots.take();
        try {
          // After a failure the files behind it are not opened at all.
          if (failed) return null;
          const bytes = new Uint8Array(await file.arrayBuffer());
          const onParsed = index === 0 ? onFirstParsed : undefined;
          return await engine.openPdfSource(file.name, bytes, { checksOnly, ...(onParsed ? { onParsed } : {}) });
        } catch (failure) {
          failed = true;
          throw failure;
        } finally {
          slots.give();
        }
      }),
    );
    const opened = outcomes.flatMap((outcome) => (outcome.status === 'fulfilled' && outcome.value ? [outcome.value] : []));
    const failure = outcomes.find((outcome) => outcome.status === 'rejected');
    if (!failure) return opened;
    // Nothing of a failed call stays, not even the parsed documents of the other files.
    if (opened.length > 0) engine.releasePdfDocuments(opened.map((source) => source.id));
    throw failure.reason;
  }

  function openFiles(files: readonly PickedFile[], mode: OpenMode): Promise<void> {
    const state = store.getState();
    if (state.busy || files.length === 0) return Promise.resolve();
    const startText = files.length >= 2 ? openTexts.startMany : openTexts.startOne(files[0].name);

    // Whether the opened files go to the editor: not into the queue, not appended to an open
    // document, not to the organizer's split or the compression screen.
    const opensInEditor = (documentOpen: boolean) =>
      mode !== 'split' && mode !== 'compress' && mode !== 'combine-queue' && !(mode === 'append' && documentOpen);
    // The editor's first page is asked for as soon as its file is parsed, while the file's
    // encryption is still being read and the other files opened: nothing of it is shown before
    // the editor is, and a failed open releases the document, which drops the drawing.
    const firstAsked = { sourceId: '', asked: Promise.resolve() };
    const prepareEditor = opensInEditor(isDocumentOpen(state)) ? deps.prepareEditor : undefined;
    const askFirstPage = prepareEditor
      ? (source: Source) => {
          if (source.pageCount === 0) return;
          firstAsked.asked = prepareEditor(pagesFromSources([source])[0], source, store.getState().settings);
          firstAsked.sourceId = source.id;
        }
      : undefined;

    return runLongOperation({ startText, ownSentence: openTexts.failed, failureText: openTexts.failedStatus }, async (live) => {
      const sources = await readAndOpen(files, mode, askFirstPage);
      if (!live()) {
        engine.releasePdfDocuments(sources.map((source) => source.id));
        return;
      }
      const current = store.getState();
      // A file whose permissions forbid changes opens for reading; say at once that nothing can be
      // written from it, in the status line and in a notice, since phones show no status line.
      const restricted = sources.find((source) => source.encryption === 'changes-forbidden');
      const restriction = restricted ? openMessages.editingRestricted(restricted.name) : '';
      const withRestriction = (text: string) => (restricted ? `${text} ${restriction}` : text);
      if (restricted) store.dispatch({ type: 'set-notice', notice: { kind: 'info', text: restriction } });

      if (mode === 'combine-queue') {
        const statusText = sources.length === 1 ? openTexts.queuedOne(sources[0].name) : openTexts.queuedMany(sources.length);
        store.dispatch({ type: 'queue-appended', sources, statusText: withRestriction(statusText) });
        return;
      }

      if (mode === 'append' && isDocumentOpen(current)) {
        const pages = pagesFromSources(sources);
        store.dispatch({ type: 'pages-appended', sources, pages, statusText: withRestriction(openTexts.appended(pages.length)) });
        return;
      }

      // Every other case replaces the document; the files just parsed stay parsed for their pages.
      const pages = pagesFromSources(sources);
      if (opensInEditor(isDocumentOpen(current)) && deps.prepareEditor && pages.length > 0) {
        // The editor's first page is asked for before the editor is built, if not already.
        const first = pages[0];
        const source = sources.find((each) => each.id === first.sourceId);
        if (firstAsked.sourceId === first.sourceId) await firstAsked.asked;
        else if (source) await deps.prepareEditor(first, source, current.settings);
        if (!live()) {
          engine.releasePdfDocuments(sources.map((each) => each.id));
          return;
        }
      }
      engine.keepOnlyPdfDocuments(sources.map((source) => source.id));
      const savedFingerprint = sources.length === 1 ? fingerprintOf(pages) : '';
      let view: View = 'editor';
      let statusText: string;
      if (mode === 'split') {
        view = 'organizer';
        statusText = pages.length < 2 ? openTexts.splitTooShort : openTexts.splitOpened(pages.length);
      } else if (mode === 'compress') {
        view = 'compress';
        statusText = openTexts.compressOpened(files[0].name);
      } else {
        statusText = pages.length === 1 ? openTexts.editOpenedOne(files[0].name) : openTexts.editOpenedMany(pages.length);
      }
      store.dispatch({
        type: 'document-replaced',
        sources,
        pages,
        savedFingerprint,
        view,
        organizerMode: mode === 'split' ? 'split' : undefined,
        statusText: withRestriction(statusText),
      });
    });
  }

  async function openSample(): Promise<void> {
    if (store.getState().busy) return;
    let bytes: Uint8Array | null = null;
    await runLongOperation({ startText: sampleTexts.start, ownSentence: sampleTexts.failed, alwaysOwnSentence: true }, async () => {
      bytes = await engine.createSampleDocument();
    });
    if (bytes) await openFiles([makeFile(bytes, SAMPLE_FILE_NAME)], 'edit');
  }

  function combineDirect(kind: ExportKind): Promise<void> {
    const state = store.getState();
    if (state.busy || state.combineQueue.length < 2) return Promise.resolve();
    const queue = state.combineQueue;
    return runLongOperation(
      { startText: combineTexts.start, ownSentence: combineTexts.failed, failureText: combineTexts.failedStatus },
      async (live) => {
        const sources = new Map(queue.map((source) => [source.id, source]));
        const built = await engine.buildOutputPdf(pagesFromSources(queue), sources, { onProgress: showBuildProgress(combineTexts.start, live) });
        if (!live()) return;
        await deliverPdf(built, combineTexts.fileName, kind, null, store.getState().documentGeneration);
      },
    );
  }

  function exportCopy(kind: ExportKind, stripMetadata: boolean): Promise<void> {
    const state = store.getState();
    if (state.busy || state.pages.length === 0) return Promise.resolve();
    const { pages, sources, documentGeneration } = state;
    const redacted = redactedPageCount(state) > 0;
    const startText = redacted ? copyTexts.startRedacted : kind === 'share' ? copyTexts.startShare : copyTexts.startSave;
    const fileName = outputBaseName(pages, sources) + (redacted ? outputSuffix.redacted : outputSuffix.copy);
    const fingerprint = pageListFingerprint(pages);
    return runLongOperation(
      { startText, ownSentence: copyTexts.failed, failureText: copyTexts.failedStatus },
      async (live) => {
        const built = await engine.buildOutputPdf(pages, sources, { stripMetadata, onProgress: showBuildProgress(startText, live) });
        if (!live()) return;
        await deliverPdf(built, fileName, kind, fingerprint, documentGeneration);
      },
    );
  }

  function requestCopyExport(kind: ExportKind): Promise<void> {
    const state = store.getState();
    if (state.busy || state.pages.length === 0) return Promise.resolve();
    if (redactedPageCount(state) > 0) {
      store.dispatch({ type: 'set-redact-intent', kind });
      return Promise.resolve();
    }
    // A copy without redactions always keeps the document information.
    return exportCopy(kind, false);
  }

  /**
   * `compressedPages` is the page list the compression screen compressed; the
   * saved mark records that list, since the bytes show it and not a later one.
   */
  function deliverCompressed(compressed: BuiltPdf, kind: ExportKind, compressedPages?: readonly Page[]): Promise<void> {
    const state = store.getState();
    if (state.busy) return Promise.resolve();
    const fileName = outputBaseName(state.pages, state.sources) + outputSuffix.compressed;
    const fingerprint = pageListFingerprint(compressedPages ?? state.pages);
    const generation = state.documentGeneration;
    return runLongOperation({ ownSentence: compressedTexts.failed }, () => deliverPdf(compressed, fileName, kind, fingerprint, generation));
  }

  function extractPages(indices: readonly number[]): Promise<void> {
    const state = store.getState();
    if (state.busy || indices.length === 0) return Promise.resolve();
    const chosen = indices.filter((index) => Number.isInteger(index) && index >= 0 && index < state.pages.length).map((index) => state.pages[index]);
    // Indices that all miss the list would write a blank page: nothing to do then.
    if (chosen.length === 0) return Promise.resolve();
    const fileName = outputBaseName(state.pages, state.sources) + outputSuffix.selection;
    const { sources, documentGeneration } = state;
    return runLongOperation(
      { startText: extractTexts.start, ownSentence: extractTexts.failed, failureText: extractTexts.failedStatus },
      async (live) => {
        const built = await engine.buildOutputPdf(chosen, sources, { onProgress: showBuildProgress(extractTexts.start, live) });
        if (!live()) return;
        await deliverPdf(built, fileName, 'save', null, documentGeneration);
      },
    );
  }

  function saveSplitParts(cutPoints: readonly number[], partNumbers?: readonly number[]): Promise<void> {
    const state = store.getState();
    const parts = splitIntoParts(state.pages, cutPoints);
    const chosen = partNumbers && partNumbers.length > 0 ? parts.filter((part) => partNumbers.includes(part.partNumber)) : parts;
    if (state.busy || chosen.length === 0) return Promise.resolve();
    const base = outputBaseName(state.pages, state.sources);
    const { sources, documentGeneration } = state;
    const startText = chosen.length === 1 ? splitTexts.startOne(chosen[0].partNumber) : splitTexts.startMany(chosen.length);

    return runLongOperation(
      { startText, ownSentence: splitTexts.failed, failureText: splitTexts.failedStatus },
      async (live) => {
        const files: NamedPdf[] = [];
        const reports: ReportedFile[] = [];
        for (const part of chosen) {
          const onProgress = showBuildProgress(splitTexts.startOne(part.partNumber), live);
          const { bytes, report } = await engine.buildOutputPdf(part.pages, sources, { onProgress });
          files.push({ name: splitPartFileName(base, part), bytes });
          reports.push({ report, part: part.partNumber });
          if (!live()) return;
        }
        if (files.length === 1) {
          await deliverPdf({ bytes: files[0].bytes, report: reports[0].report }, files[0].name, 'save', null, documentGeneration);
          return;
        }
        const result = await shell.savePdfFiles(files);
        if (!live()) return;
        if (result === null) {
          store.dispatch({ type: 'set-status', text: splitTexts.cancelled });
          return;
        }
        const text = result.folderName ? splitTexts.savedInFolder(result.savedCount, result.folderName) : splitTexts.saved(result.savedCount);
        reportDelivery(text, reports);
      },
    );
  }

  return {
    makeFile,
    openFiles,
    openSample,
    combineDirect,
    requestCopyExport,
    exportCopy,
    deliverCompressed,
    deliverPdf,
    reportDelivery,
    extractPages,
    saveSplitParts,
  };
}
