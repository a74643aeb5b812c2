import type { OutputReport } from '../engine/model';
import type { TaskKind } from '../operations';
import { annotationKindWord } from '../shared/annotationWords';
import type { PageEndedReport, SkippedFile, SkipReason } from '../shell/bridge';
import type { SavedFile } from '../shell/delivery';

/** Every text of the application state and its task flows that the user reads. */

export const READY_STATUS = 'Bereit – wählen Sie eine Aufgabe aus.';

export const pageStatus = {
  reordered: (from: number, to: number) => `Seite ${from + 1} an Position ${to + 1} verschoben.`,
  rotated: (index: number) => `Seite ${index + 1} um 90 Grad gedreht.`,
  removed: (index: number) => `Seite ${index + 1} entfernt (mit „Rückgängig“ holen Sie sie zurück).`,
  annotationCommitted: (kind: string, pageIndex: number) =>
    `${annotationKindWord(kind)} auf Seite ${pageIndex + 1} übernommen. Erst „Speichern“ oder „Senden“ schreibt fest in die neue PDF.`,
  annotationDeleted: 'Bearbeitung entfernt.',
  /** An element still open in the editor when saving or sending began. */
  openDraftApplied: (kind: string, pageIndex: number) =>
    `Das offene Element (${annotationKindWord(kind)} auf Seite ${pageIndex + 1}) wurde übernommen.`,
  undone: 'Letzter Schritt rückgängig gemacht.',
} as const;

const skipReasonWords: Record<SkipReason, string> = {
  'not-pdf': 'keine PDF-Datei',
  missing: 'nicht gefunden',
  folder: 'ein Ordner',
  'not-a-file': 'keine normale Datei',
  empty: 'leer',
  'too-large': 'größer als 100 MB',
  'too-many': 'mehr als 20 Dateien auf einmal',
  unreadable: 'nicht lesbar',
  'no-room': 'zu groß für den freien Arbeitsspeicher',
};

export const startupStatus = {
  /** One sentence naming every start-up file the program left out, each with why. */
  skipped: (files: readonly SkippedFile[]) => {
    const named = files.map((file) => `„${file.name}“ (${skipReasonWords[file.reason]})`).join(', ');
    return files.length === 1 ? `${named} wurde nicht geöffnet.` : `${files.length} Dateien wurden nicht geöffnet: ${named}.`;
  },
  /** The status of the opened start-up files, followed by that sentence. */
  withSkipped: (status: string, files: readonly SkippedFile[]) => `${status} ${startupStatus.skipped(files)}`,
} as const;

/** The notice after the page's process ended and the program loaded it afresh. */
export function pageEndedNotice({ hadUnsavedChanges, openFiles }: PageEndedReport): string {
  const named = openFiles.map((name) => `„${name}“`).join(', ');
  return [
    'Die Anzeige der App ist unerwartet abgestürzt (zum Beispiel weil der Arbeitsspeicher knapp wurde) und wurde neu gestartet.',
    hadUnsavedChanges ? 'Ungespeicherte Änderungen sind dabei verloren gegangen.' : '',
    openFiles.length === 1 ? `Geöffnet war ${named} – bitte öffnen Sie die Datei erneut.` : '',
    openFiles.length > 1 ? `Geöffnet waren ${named} – bitte öffnen Sie die Dateien erneut.` : '',
    'Ihre Originaldateien sind unverändert.',
  ]
    .filter(Boolean)
    .join(' ');
}

export const updateTexts = {
  installFailed: 'Das Update konnte leider nicht installiert werden.',
  unsavedTitle: 'Ungespeicherte Änderungen – trotzdem aktualisieren?',
  unsavedMessage:
    'Sie haben noch ungespeicherte Änderungen. Für das Update wird die App geschlossen, ungespeicherte Änderungen gehen dabei verloren. Ihr Original bleibt immer unverändert – möchten Sie jetzt aktualisieren?',
  unsavedConfirm: 'Trotzdem aktualisieren',
} as const;

export const BACK_TO_START_STATUS = 'Zurück auf der Startseite. Ihr Original blieb unverändert.';

export const taskStatus: Record<TaskKind, string> = {
  edit: 'Wählen Sie eine PDF zum Bearbeiten aus oder ziehen Sie sie ins Fenster.',
  combine: 'Wählen Sie nacheinander Ihre PDFs zum Zusammenfügen aus.',
  compress: 'Wählen Sie eine PDF aus, die Sie verkleinern möchten.',
  split: 'Wählen Sie eine PDF aus, die Sie aufteilen möchten.',
};

export const discardDialog = {
  backToStartTitle: 'Änderungen abbrechen und zur Startseite?',
  newTaskTitle: 'Aktuelle Änderungen abbrechen und neue Aufgabe starten?',
  message:
    'Sie haben eine offene Auswahl oder ungespeicherte Änderungen. Ihr Original bleibt immer unverändert – möchten Sie abbrechen?',
  confirmLabel: 'Änderungen abbrechen',
} as const;

export const closeDialog = {
  title: 'Ungespeicherte Änderungen – trotzdem schließen?',
  message:
    'Sie haben noch ungespeicherte Änderungen. Ihr Original bleibt immer unverändert – möchten Sie die App wirklich schließen?',
  confirmLabel: 'Trotzdem schließen',
} as const;

export const dropOverlay = {
  title: 'PDF hier loslassen',
  combine: 'Die PDF wird zur Zusammenfügen-Liste hinzugefügt.',
  split: 'Die PDF wird direkt zum Aufteilen geöffnet.',
  compress: 'Die PDF wird direkt zum Verkleinern geöffnet.',
  append: 'Die Seiten werden hinten angefügt.',
  open: 'Die Datei wird direkt geöffnet.',
} as const;

export const openTexts = {
  startMany: 'Lade PDF-Dateien …',
  startOne: (name: string) => `Lade „${name}“ …`,
  failed: 'Die Datei konnte leider nicht geöffnet werden.',
  failedStatus: 'Öffnen fehlgeschlagen.',
  queuedOne: (name: string) => `„${name}“ zur Liste hinzugefügt.`,
  queuedMany: (count: number) => `${count} PDF-Dateien zur Liste hinzugefügt.`,
  appended: (count: number) => (count === 1 ? '1 weitere Seite hinzugefügt.' : `${count} weitere Seiten hinzugefügt.`),
  splitTooShort: 'Diese PDF hat nur 1 Seite – zum Aufteilen werden mindestens 2 Seiten benötigt.',
  splitOpened: (count: number) => `${count} Seiten zum Aufteilen geöffnet. Klicken Sie zwischen zwei Seiten auf „Teilen“.`,
  compressOpened: (name: string) => `„${name}“ zum Verkleinern geöffnet.`,
  editOpenedOne: (name: string) => `1 Seite geöffnet („${name}“).`,
  editOpenedMany: (count: number) => `${count} Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.`,
} as const;

export const sampleTexts = {
  start: 'Erstelle Beispieldokument …',
  failed: 'Das Beispieldokument konnte leider nicht erstellt werden.',
} as const;

export const combineTexts = {
  fileName: 'Zusammengefuegt.pdf',
  start: 'Verbinde PDFs zu einer neuen Datei …',
  failed: 'Die PDFs konnten leider nicht verbunden werden.',
  failedStatus: 'Zusammenfügen fehlgeschlagen.',
  openedInEditor: (files: number, pages: number) =>
    `${files} PDFs verbunden (${pages} Seiten). Scrollen Sie durch alle Seiten und speichern oder senden Sie weiter.`,
} as const;

export const copyTexts = {
  startRedacted: 'Baue geschwärzte Seiten sicher als Bild neu auf …',
  startShare: 'Bereite PDF zum Weitersenden vor …',
  startSave: 'Erstelle neue PDF-Kopie …',
  failed: 'Die neue PDF-Kopie konnte leider nicht erstellt werden.',
  failedStatus: 'Vorgang fehlgeschlagen.',
} as const;

export const compressedTexts = {
  failed: 'Die verkleinerte PDF konnte leider nicht gespeichert werden.',
} as const;

export const extractTexts = {
  start: 'Erstelle neue PDF aus den ausgewählten Seiten …',
  failed: 'Die ausgewählten Seiten konnten leider nicht gespeichert werden.',
  failedStatus: 'Speichern fehlgeschlagen.',
} as const;

export const splitTexts = {
  startOne: (partNumber: number) => `Erstelle Teil ${partNumber} als eigene PDF …`,
  startMany: (count: number) => `Erstelle ${count} einzelne PDF-Dateien …`,
  failed: 'Beim Aufteilen der PDF ist leider ein Fehler aufgetreten.',
  failedStatus: 'Aufteilen fehlgeschlagen.',
  cancelled: 'Aufteilen abgebrochen. Es wurden keine Dateien geschrieben.',
  savedInFolder: (count: number, folder: string) =>
    `Fertig! ${count} einzelne PDF-Dateien im Ordner „${folder}“ gespeichert. Ihr Original blieb unverändert.`,
  saved: (count: number) => `Fertig! ${count} einzelne PDF-Dateien gespeichert. Ihr Original blieb unverändert.`,
} as const;

/** „name“, and where the folder is known (the desktop program), „name“ im Ordner „folder“. */
function savedFileWords(file: SavedFile): string {
  return file.folderName === undefined ? `„${file.name}“` : `„${file.name}“ im Ordner „${file.folderName}“`;
}

/** How far a long build got, after the operation's own start text. */
export const buildProgressTexts = {
  pages: (startText: string, done: number, total: number) => `${startText} ${done} von ${total} Seiten sind fertig.`,
  saving: 'Alle Seiten sind fertig. Die neue PDF-Datei wird geschrieben …',
} as const;

export const deliveryTexts = {
  saveCancelled: 'Speichern abgebrochen. Ihr Dokument bleibt offen.',
  saved: (file: SavedFile) => `Als neue Kopie gespeichert: ${savedFileWords(file)}. Ihr Original blieb unverändert.`,
  shared: (fileName: string) => `„${fileName}“ wurde zum Weitersenden übergeben.`,
  shareCancelled: 'Weitersenden abgebrochen.',
  needsGesture: 'PDF ist fertig – tippen Sie auf „Teilen-Menü öffnen“.',
  unsupportedNotice: (file: SavedFile, inDesktopApp: boolean) =>
    `Direktes Teilen ist ${inDesktopApp ? 'in der Desktop-App' : 'in diesem Browser-Fenster'} nicht aktiv – Ihre PDF wurde als ${savedFileWords(file)} gespeichert, sodass Sie sie sofort per E-Mail oder WhatsApp anhängen können.`,
  unsupportedSaved: (file: SavedFile) => `Gespeichert als ${savedFileWords(file)} – bereit zum Anhängen.`,
  unsupportedCancelled: 'Abgebrochen.',
  readySaved: (file: SavedFile) => `Als ${savedFileWords(file)} gespeichert – bereit zum Anhängen.`,
} as const;

/** A saved file's report on content it could not read; `part` when it is one of several split parts. */
export interface ReportedFile {
  report: OutputReport;
  part?: number;
}

const listOf = new Intl.ListFormat('de', { type: 'conjunction' });

/** "3", "3 und 5", "1, 4–7 und 9": three or more pages in a row as a range. */
function pageNumbers(pages: readonly number[]): string {
  const sorted = [...new Set(pages)].sort((a, b) => a - b);
  const items: string[] = [];
  for (let start = 0; start < sorted.length; ) {
    let end = start;
    while (end + 1 < sorted.length && sorted[end + 1] === sorted[end] + 1) end += 1;
    if (end - start >= 2) items.push(`${sorted[start]}–${sorted[end]}`);
    else for (let at = start; at <= end; at += 1) items.push(String(sorted[at]));
    start = end + 1;
  }
  return listOf.format(items);
}

/** "Seite 3", "die Seiten 3 und 5", "Seite 1 von Teil 2"; `article` is "die" or "den" as the sentence needs. */
function placesOf(files: ReadonlyArray<{ pages: readonly number[]; part?: number }>, article: 'die' | 'den'): string {
  return listOf.format(
    files.map(({ pages, part }) => {
      const where = new Set(pages).size === 1 ? `Seite ${pages[0]}` : `${article} Seiten ${pageNumbers(pages)}`;
      return part === undefined ? where : `${where} von Teil ${part}`;
    }),
  );
}

/**
 * The sentences that follow a save's success sentence when the copy had to make pages flat or
 * leave something out because it could not be read; empty when it did neither.
 */
export function unreadContentNote(files: readonly ReportedFile[]): string {
  const flat = files.filter(({ report }) => report.flatPages.length > 0).map(({ report, part }) => ({ pages: report.flatPages, part }));
  const leftOut = files
    .filter(({ report }) => report.leftOut.length > 0)
    .map(({ report, part }) => ({ pages: report.leftOut.map((resource) => resource.page), part }));
  const sentences: string[] = [];
  if (flat.length > 0) {
    const one = flat.length === 1 && flat[0].pages.length === 1;
    const places = placesOf(flat, 'die');
    sentences.push(
      `${places[0].toUpperCase()}${places.slice(1)} ${one ? 'wurde' : 'wurden'} als Bild übernommen, weil ihr Inhalt nicht gelesen werden konnte.`,
    );
  }
  if (leftOut.length > 0) sentences.push(`Auf ${placesOf(leftOut, 'den')} wurde weggelassen, was nicht gelesen werden konnte.`);
  return sentences.join(' ');
}

export const outputSuffix = {
  copy: '-Kopie.pdf',
  redacted: '-geschwaerzt.pdf',
  compressed: '-klein.pdf',
  selection: '-Auswahl.pdf',
} as const;
