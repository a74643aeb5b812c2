import { checkForUpdate, confirmCloseWindow, getDesktopAppInfo, installUpdate, isDesktopShell, reportUnsavedChanges, takeStartupPdfs, watchPageEnded } from '../shell/bridge';
import { savePdfFile, savePdfFiles, sharePdfFile } from '../shell/delivery';
import { loadSavedSignatures, storeSavedSignatures } from '../preferences/savedSignatures';
import { applyAndStoreSettings, loadSettings } from '../preferences/settings';
import type { AppDependencies, DocumentEngine } from '../state/ports';
import { documentSide, loadDocumentSide } from './documentSide';

/** The engine, loaded when a document first needs it; nothing is parsed before it is there. */
const lazyEngine: DocumentEngine = {
  openPdfSource: async (name, bytes, options) => (await engineLoaded()).openPdfSource(name, bytes, options),
  buildOutputPdf: async (pages, sources, options) => (await engineLoaded()).buildOutputPdf(pages, sources, options),
  createSampleDocument: async () => (await engineLoaded()).createSampleDocument(),
  // Before the engine is there, no document was parsed that could be released.
  releasePdfDocuments: (sourceIds) => documentSide.current()?.releasePdfDocuments(sourceIds),
  keepOnlyPdfDocuments: (sourceIds) => documentSide.current()?.keepOnlyPdfDocuments(sourceIds),
};

async function engineLoaded() {
  await loadDocumentSide();
  return documentSide.current()!;
}

/** The real engine, bridge and storage, as the page uses them. */
export function browserDependencies(): AppDependencies {
  return {
    engine: lazyEngine,
    shell: {
      savePdfFile,
      savePdfFiles,
      sharePdfFile,
      reportUnsavedChanges,
      watchPageEnded,
      confirmCloseWindow,
      takeStartupPdfs,
      getDesktopAppInfo,
      checkForUpdate,
      installUpdate,
      inDesktopApp: isDesktopShell,
    },
    // The document side is there: the document to show has just been opened with it.
    prepareEditor: (page, source, settings) =>
      documentSide.current()?.drawFirstSheetEarly(page, source, settings.defaultZoom).catch(() => undefined) ?? Promise.resolve(),
    storage: { loadSettings, applySettings: applyAndStoreSettings, loadSavedSignatures, storeSavedSignatures },
  };
}
