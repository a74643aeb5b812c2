/** Every text of the editor workspace that the user reads or hears. */

export const pagesRail = {
  label: 'Seitenübersicht',
  title: 'Seiten',
  count: (current: number, total: number) => `${current} / ${total}`,
  close: 'Seiten schließen',
  organizer: 'Alle Seiten / Aufteilen',
  organizerTitle: 'Alle Seiten nebeneinander ordnen oder PDF aufteilen',
  list: 'Seiten im Dokument',
  controls: 'Aktuelle Seite bearbeiten',
  up: 'Hoch',
  upTitle: 'Seite eins nach oben schieben',
  down: 'Runter',
  downTitle: 'Seite eins nach unten schieben',
  rotate: 'Drehen',
  rotateTitle: 'Seite um 90 Grad nach rechts drehen',
  remove: 'Löschen',
  removeTitle: 'Diese Seite entfernen',
  removeLastTitle: 'Die letzte verbleibende Seite kann nicht entfernt werden',
  addPdf: 'PDF hinzufügen',
} as const;

export const thumbnail = {
  label: (number: number, sourceName: string, rotation: number) =>
    `Seite ${number} aus ${sourceName}${rotation !== 0 ? `, um ${rotation} Grad gedreht` : ''}.`,
  /** Only where the thumbnail can be dragged: the rail's keyboard alternative is "Hoch"/"Runter". */
  moveHint: 'Zum Verschieben ziehen oder Hoch/Runter nutzen.',
  grip: 'Zum Verschieben ziehen',
  loading: 'Lädt …',
  fallback: (number: number) => `Seite ${number}`,
} as const;

export const stage = {
  label: 'Dokumentvorschau',
  signatureBanner: 'Klicken Sie auf die gewünschte Stelle für Ihre Unterschrift',
  textBanner: 'Klicken Sie einfach auf die gewünschte Stelle im Blatt, um Text einzutippen',
} as const;

export const pageSheet = {
  label: (number: number, total: number) => `Seite ${number} von ${total}`,
  canvas: (number: number, sourceName: string) => `Vorschau von Seite ${number} (${sourceName})`,
  loading: (number: number) => `Seite ${number} wird geladen …`,
  renderFailed: 'Diese Seite konnte leider nicht als Vorschau gezeichnet werden.',
} as const;

export const floating = {
  label: 'Ansicht und Vorlesen',
  zoomPill: 'Dokumentgröße einstellen',
  zoomOut: 'Kleiner',
  // The visible word leads the name, so that what one sees is what one can say to voice control.
  zoomOutLabel: 'Kleiner: Dokument verkleinern (Strg + Minus)',
  zoomOutTitle: 'Dokument verkleinern (Strg + -)',
  zoomSelectLabel: 'Dokumentgröße wählen',
  zoomSelectTitle: 'Dokumentgröße wählen (Strg + Mausrad oder Strg + + / -)',
  zoomIn: 'Größer',
  zoomInLabel: 'Größer: Dokument vergrößern (Strg + Plus)',
  zoomInTitle: 'Dokument vergrößern (Strg + +)',
  fit: 'Passend',
  percent: (zoom: number) => `${Math.round(zoom * 100)} %`,
  focusOn: 'Groß lesen',
  focusOnTitle: 'Seitenleisten ausblenden und Dokument besonders groß lesen',
  focusOff: 'Leisten zeigen',
  focusOffTitle: 'Seitenleisten links und rechts wieder einblenden (Esc)',
} as const;

export const focusStatus = {
  on: 'Groß-Lesen aktiv: Seitenleisten ausgeblendet. Tipp: Strg + Mausrad zoomt bis 300 %.',
  off: 'Seitenleisten wieder eingeblendet.',
} as const;

export const dock = {
  label: 'Schnellzugriff',
  pages: (current: number, total: number) => `Seiten (${current}/${total})`,
  tools: 'Werkzeuge',
  save: 'Speichern',
  share: 'Senden',
} as const;

export const toolsRail = {
  label: 'Werkzeuge',
  title: 'Werkzeuge',
  close: 'Werkzeuge schließen',
} as const;
