/** The texts of the page thumbnails, shown in the editor's page rail and the organizer. */

export const thumbnail = {
  /** The page's place in the document, then which page of which file it is. */
  label: (number: number, sourceName: string, sourcePageNumber: number, rotation: number) =>
    `Seite ${number} (Seite ${sourcePageNumber} aus ${sourceName})${rotation !== 0 ? `, um ${rotation} Grad gedreht` : ''}.`,
  /** Only where the thumbnail can be dragged: the rail's keyboard alternative is "Hoch"/"Runter". */
  moveHint: 'Zum Verschieben ziehen oder Hoch/Runter nutzen.',
  grip: 'Zum Verschieben ziehen',
  loading: 'Lädt …',
  fallback: (number: number) => `Seite ${number}`,
} as const;
