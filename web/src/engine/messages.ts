// Every sentence the document engine reports, exactly as the user reads it.

function aboutFile(name: string, rest: string): string {
  return `Die Datei „${name}${rest}`;
}

export const openMessages = {
  emptyOrTruncated: (name: string) => aboutFile(name, '“ ist leer oder unvollständig und keine gültige PDF.'),
  pngImage: (name: string) =>
    aboutFile(name, '“ ist eigentlich ein PNG-Bild – keine echte PDF (auch wenn sie auf .pdf endet).'),
  jpegImage: (name: string) => aboutFile(name, '“ ist eigentlich ein Foto (JPEG-Bild) – keine echte PDF.'),
  zipOrOffice: (name: string) => aboutFile(name, '“ ist eine ZIP- oder Office-Datei – keine PDF.'),
  notRecognised: (name: string) =>
    aboutFile(name, '“ konnte nicht als PDF erkannt werden. Bitte wählen Sie eine echte PDF-Datei aus.'),
  passwordProtected: (name: string) =>
    aboutFile(name, '“ ist mit einem Passwort geschützt. Bitte öffnen Sie zuerst eine ungeschützte Kopie.'),
  damaged: (name: string) =>
    aboutFile(name, '“ konnte nicht geöffnet werden. Möglicherweise ist sie beschädigt.'),
  /** Opens for reading, but its permissions forbid writing an edited copy. */
  editingRestricted: (name: string) =>
    aboutFile(
      name,
      '“ ist verschlüsselt und gegen Änderungen geschützt. Bitte öffnen Sie zuerst eine ungeschützte Kopie.',
    ),
};

export const engineMessages = {
  sourceMissing: (sourceName: string) => `Die Quelldatei „${sourceName}“ ist nicht mehr verfügbar.`,
  /** The writer could not read the file, or not copy its pages, though it opened for viewing. */
  sourceUnreadable: (name: string) =>
    aboutFile(
      name,
      '“ ist innen beschädigt, sodass ihre Seiten nicht in eine neue PDF übernommen werden können. Bitte speichern Sie sie zuerst mit einem anderen Programm neu und öffnen Sie dann diese Kopie.',
    ),
  /** A page whose work ran past its last time budget once, on a worker that kept answering: it may only be slow. */
  pageTooSlow: (name: string, pageNumber: number) =>
    aboutFile(name, `“ braucht für Seite ${pageNumber} gerade sehr lange. Bitte versuchen Sie es gleich noch einmal.`),
  /** A page whose drawing got stuck, or ran past its time budget a second time. */
  pageNotDrawable: (name: string, pageNumber: number) =>
    aboutFile(name, `“ enthält auf Seite ${pageNumber} Inhalte, die sich nicht zeichnen lassen. Möglicherweise ist sie beschädigt.`),
  /** A page copied without the rest of its file whose content is too large to be looked through for what it shares. */
  pageContentTooLarge: (name: string, pageNumber: number) =>
    aboutFile(
      name,
      `“ enthält auf Seite ${pageNumber} mehr Inhalt, als sich beim Übernehmen einzelner Seiten prüfen lässt. Bitte übernehmen Sie die Datei ganz.`,
    ),
  noPreviewCanvas: 'Zeichenfläche für die PDF-Vorschau ist nicht verfügbar.',
  noRedactionCanvas: 'Zeichenfläche für das sichere Schwärzen ist nicht verfügbar.',
  noCompressionCanvas: 'Zeichenfläche zum Verkleinern ist nicht verfügbar.',
  imageNotLoaded: 'Bild konnte nicht geladen werden.',
  /** A placed text whose picture could not be made: no copy without it is written. */
  textNotDrawn: 'Ein eingefügter Text konnte nicht in die neue PDF gezeichnet werden. Es wurde keine Datei gespeichert.',
  aborted: 'Abgebrochen',
};
