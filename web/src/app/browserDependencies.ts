import { buildOutputPdf, createSampleDocument, keepOnlyPdfDocuments, openPdfSource, releasePdfDocuments } from '../engine';
import { confirmCloseWindow, reportUnsavedChanges, takeStartupPdfs } from '../shell/bridge';
import { savePdfFile, savePdfFiles, sharePdfFile } from '../shell/delivery';
import { loadSavedSignatures, storeSavedSignatures } from '../preferences/savedSignatures';
import { applyAndStoreSettings, loadSettings } from '../preferences/settings';
import type { AppDependencies } from '../state/ports';

/** The real engine, bridge and storage, as the page uses them. */
export function browserDependencies(): AppDependencies {
  return {
    engine: { openPdfSource, buildOutputPdf, createSampleDocument, releasePdfDocuments, keepOnlyPdfDocuments },
    shell: { savePdfFile, savePdfFiles, sharePdfFile, reportUnsavedChanges, confirmCloseWindow, takeStartupPdfs },
    storage: { loadSettings, applySettings: applyAndStoreSettings, loadSavedSignatures, storeSavedSignatures },
  };
}
