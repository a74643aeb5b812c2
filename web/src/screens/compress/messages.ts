/** Every text of the compression screen that the user reads or hears. */

export const compressTexts = {
  screenLabel: 'PDF verkleinern',
  back: 'Zurück zum Bearbeiten',
  heading: (pageCount: number) => `PDF verkleinern (${pageCount} ${pageCount === 1 ? 'Seite' : 'Seiten'})`,
  cancel: 'Abbrechen',
  optionsLabel: 'Gewünschte Größe wählen',
  title: 'Wie klein soll die PDF werden?',
  sub: 'Alle vier Dateigrößen werden direkt berechnet – wählen Sie einfach die passende Stufe.',
  levelsLabel: 'Verkleinerungsstufe wählen',
  sizeChipTitle: 'Berechnete neue Dateigröße',
  sizeLoadingLabel: 'Größe wird berechnet',
  /** Beside the size of a level whose smallest setting is still above its target. */
  targetMissed: (megabytes: number) => `Ziel unter ${megabytes} MB nicht erreicht`,
  metaCheck: 'Versteckte Datei-Infos (Metadaten) entfernen',
  metaCheckRest: ' – spart zusätzlich Platz und schützt Ihre Privatsphäre',
  previewLabel: 'Ergebnis und Vorschau',
  original: 'Original',
  newCopy: 'Neue Kopie',
  computingSize: 'Rechnet …',
  noSize: '–',
  notSmaller:
    'Ihre Datei ist bereits sehr kompakt – diese Stufe spart keinen Platz. Probieren Sie „1. Leicht kleiner“ oder nutzen Sie einfach Ihre Originaldatei.',
  /** The same for the gentlest level, which cannot point to itself. */
  notSmallerGentlest:
    'Ihre Datei ist bereits sehr kompakt – diese Stufe spart keinen Platz. Probieren Sie eine stärkere Stufe oder nutzen Sie einfach Ihre Originaldatei.',
  /** Beside the size of a level that saves nothing, or in its place where the copy was not made. */
  savesNothing: 'Spart keinen Platz',
  /** Where no level makes the files smaller. */
  noLevelSmaller: 'Ihre Datei ist bereits sehr kompakt – keine Stufe macht sie kleiner. Nutzen Sie einfach Ihre Originaldatei.',
  smaller: (percent: number) => `${percent} % kleiner`,
  textKept: ' – Text bleibt durchsuchbar.',
  textAsImages: ' – Hinweis: Seiten werden als Bilder gespeichert (Textsuche entfällt in dieser Kopie).',
  previewAlt: 'Vorschau der ersten Seite nach dem Verkleinern',
  previewCaption: 'Vorschau Seite 1 – prüfen Sie kurz die Lesbarkeit',
  noPreview: 'Keine Vorschau verfügbar.',
  save: 'Verkleinerte Kopie speichern',
  share: 'Direkt weitersenden',
} as const;

/** Texts of the background computation: the working line and the status line. */
export const computationTexts = {
  working: 'Berechne neue Größe und Vorschau …',
  progress: (text: string, done: number, total: number) => `${text} (${done}/${total})`,
  previewReady: (label: string, sizeText: string) => `Vorschau fertig (${label}): ${sizeText}.`,
  previewSwitched: (label: string, sizeText: string) => `Vorschau gewechselt (${label}): ${sizeText}.`,
  newSize: (size: string) => `neue Größe ${size}`,
  /** In place of the new size, for a level that cannot come out smaller. */
  savesNothing: 'spart keinen Platz',
  cancelled: 'Berechnung abgebrochen.',
  failed: 'Beim Verkleinern ist leider ein Fehler aufgetreten.',
} as const;
