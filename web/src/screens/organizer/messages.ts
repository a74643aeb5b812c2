/** Every text of the organizer that the user reads or hears. */

export const organizer = {
  label: 'Alle Seiten ordnen und aufteilen',
  back: 'Zurück zum Bearbeiten',
  tabs: 'Arbeitsweise wählen',
  organizeTab: 'Seiten ordnen & herauslösen',
  splitTab: 'PDF aufteilen',
  addPdf: 'PDF hinzufügen',
  extract: (count: number) => (count === 1 ? '1 gewählte Seite als PDF speichern' : `${count} gewählte Seiten als PDF speichern`),
  organizeGuideLead: 'Tipp:',
  organizeGuide:
    ' Ziehen Sie eine Seite mit der Maus an die gewünschte Stelle – oder nutzen Sie die Pfeilknöpfe unter der Seite. Mit den Kästchen können Sie einzelne Seiten ankreuzen und als neue PDF herauslösen.',
  grid: 'Alle Seiten',
  /** Where the thumbnail can be dragged: here the keyboard alternative is the arrow buttons. */
  thumbnailMoveHint: 'Zum Verschieben ziehen oder die Pfeilknöpfe unter der Seite nutzen.',
  card: (number: number) => `Seite ${number}`,
  ticked: 'Gewählt',
  untick: 'Auswählen',
  partTag: (partNumber: number) => `Teil ${partNumber}`,
  open: 'Groß',
  openTitle: 'Diese Seite groß im Editor öffnen',
  actions: (number: number) => `Aktionen für Seite ${number}`,
  moveLeftTitle: 'Nach links verschieben',
  moveLeft: (number: number) => `Seite ${number} eins nach vorne schieben`,
  moveRightTitle: 'Nach rechts verschieben',
  moveRight: (number: number) => `Seite ${number} eins nach hinten schieben`,
  rotateTitle: 'Um 90 Grad drehen',
  rotate: (number: number) => `Seite ${number} drehen`,
  removeTitle: 'Seite entfernen',
  remove: (number: number) => `Seite ${number} entfernen`,
} as const;

export const splitTexts = {
  guideLead: 'So teilen Sie die PDF:',
  guide:
    ' Klicken Sie zwischen zwei Seiten auf die Schere. Alle angehakten Teile werden in einem Rutsch gespeichert – oder klicken Sie auf ↓ bei einem einzelnen Teil. Ihr Original bleibt unverändert.',
  cutEveryPage: (pageCount: number) => `Jede Seite einzeln (${pageCount})`,
  resetCuts: 'Schnitte zurücksetzen',
  /** The save button's label, by the first rule that holds. */
  save(partCount: number, chosen: readonly number[]): string {
    if (partCount < 2) return 'Erst mindestens eine Schnittstelle setzen';
    if (chosen.length === 0) return 'Mindestens 1 Teil ankreuzen';
    if (chosen.length === 1) return `Teil ${chosen[0]} als PDF speichern`;
    if (chosen.length === partCount) return `Alle ${partCount} Teile in Ordner speichern`;
    return `${chosen.length} gewählte Teile in Ordner speichern`;
  },
  pillLead: (partNumber: number) => `Teil ${partNumber}:`,
  /** With an en dash between the pages. */
  pillPages: (startPage: number, endPage: number) =>
    startPage === endPage ? ` Seite ${startPage}` : ` Seiten ${startPage}–${endPage}`,
  partDownload: (partNumber: number) => `Nur Teil ${partNumber} als eigene PDF speichern`,
  cutActive: 'Geteilt',
  cutInactive: 'Teilen',
  cutActiveTitle: 'Schnitt entfernen',
  cutInactiveTitle: 'Hier teilen',
  // The visible word leads the name, so that what one sees is what one can say to voice control.
  cutActiveLabel: (number: number) => `Geteilt: Schnitt nach Seite ${number} wieder entfernen`,
  cutInactiveLabel: (number: number) => `Teilen: Nach Seite ${number} einen neuen Teil beginnen`,
} as const;
