/** Every text of the editor workspace that the user reads or hears. */
import type { MagnifierZoom } from '../preferences/settings';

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
  readAloud: 'Vorlesen',
  stopReading: 'Stopp',
  speedTitle: 'Zwischen normalem und langsamem Vorlesen wechseln',
  slow: 'Langsam',
  normal: 'Normal',
  rulerPill: 'Leselineal steuern',
  rulerUp: 'Leselineal nach oben',
  rulerDown: 'Leselineal nach unten',
  rulerOff: 'Leselineal ausschalten',
  magnifierPill: 'Lese-Lupe steuern',
  magnifierZoomTitle: 'Lupen-Vergrößerung umschalten',
  magnifierOff: 'Lese-Lupe ausschalten',
} as const;

/** The magnifier's enlargement as the pill and the lens's badge show it. */
export const magnifierZoomText = (zoom: MagnifierZoom): string => (zoom === 1.5 ? '1,5×' : '2×');

export const readAloud = {
  unsupported: 'Ihr System unterstützt das Vorlesen in diesem Fenster leider nicht.',
  stopped: 'Vorlesen gestoppt.',
  redacted:
    'Auf dieser Seite ist eine Schwärzung aktiv – zum Schutz Ihrer Daten wird der versteckte Originaltext nicht vorgelesen.',
  noLocalVoice:
    'Zum Schutz Ihrer Daten wird nur mit einer lokalen Stimme vorgelesen. Auf diesem Gerät wurde aktuell keine lokale deutsche Stimme gefunden.',
  extracting: 'Lese Text von dieser Seite aus …',
  noText: 'Auf dieser Seite wurde kein lesbarer Text gefunden (möglicherweise ist es ein eingescanntes Bild).',
  reading: (page: number) => `Lese Seite ${page} lokal vor …`,
  readingSlowly: (page: number) => `Lese Seite ${page} langsam lokal vor …`,
  finished: 'Vorlesen beendet.',
  failed: 'Der Text dieser Seite konnte nicht vorgelesen werden.',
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
  closeTitle: 'Schließen',
  tools: {
    text: 'Text einfügen',
    signature: 'Unterschreiben',
    highlight: 'Markieren',
    redact: 'Schwärzen',
  },
  text: {
    panel: 'Text einfügen',
    close: 'Text einfügen schließen',
    descBefore: 'Klicken Sie einfach ',
    descStrong: 'direkt auf die gewünschte Stelle',
    descAfter: ' im Dokument und tippen Sie los – oder wählen Sie einen Schnellknopf:',
    keys: 'Im Textfeld auf dem Blatt beginnt Enter eine neue Zeile, Strg+Enter übernimmt den Text.',
    chips: 'Schnell einfügen',
    today: 'Heute',
    // The chip's icon shows the mark itself.
    tick: 'Häkchen',
    cross: 'Kreuz',
    font: 'Schriftart:',
    fontGroup: 'Schriftart wählen',
    style: 'Stil:',
    styleGroup: 'Schriftstil wählen',
    bold: 'Fett',
    italic: 'Kursiv',
    size: 'Größe:',
    stepper: 'Schriftgröße fein anpassen',
    smaller: 'Schrift kleiner',
    larger: 'Schrift größer',
    colour: 'Farbe:',
    typeAhead: 'Oder hier vortippen (ohne Maus):',
    typeAheadPlaceholder: 'z. B. Material prüfen',
    placeCentre: 'Textfeld mittig einfügen',
  },
  highlight: {
    panel: 'Markieren einstellen',
    title: 'Markieren',
    close: 'Markieren schließen',
    desc: 'Direkt loslegen: Ziehen Sie einen Rahmen über die Stelle im Vorschaubild (Standard: Gelb).',
    colour: 'Farbe:',
    strength: 'Deckkraft:',
    placeCentre: 'Ohne Ziehen: mittig einfügen',
  },
  redact: {
    panel: 'Sicher schwärzen',
    title: 'Sicher schwärzen',
    close: 'Schwärzen schließen',
    desc: 'Ziehen Sie einen Rahmen über sensible Angaben (z. B. IBAN oder Adresse). Beim Speichern wird diese Seite als Bild neu aufgebaut, damit der Text wirklich weg ist.',
    placeCentre: 'Ohne Ziehen: mittig einfügen',
  },
  fineTune: {
    panel: 'Position fein ausrichten',
    title: 'Fein ausrichten',
    desc: 'Ziehen Sie den Rahmen direkt auf der Seite – oder nutzen Sie Pfeiltasten bzw. diese Knöpfe:',
    up: 'Nach oben schieben',
    left: 'Nach links schieben',
    right: 'Nach rechts schieben',
    down: 'Nach unten schieben',
    smaller: 'Kleiner',
    larger: 'Größer',
    copy: 'Element kopieren (Strg+C)',
    copyTitle: 'Dieses Element kopieren, um es auf weiteren Seiten einzufügen (Strg+C)',
  },
  clipboard: {
    card: 'Kopiertes Element zum Einfügen',
    title: 'Zwischenablage',
    clear: 'Zwischenablage leeren',
    signatureAlt: 'Kopierte Unterschrift',
    paste: (page: number) => `Auf Seite ${page} einfügen`,
    pasteTitle: 'Kopiertes Element auf der aktuellen Seite einfügen (Strg+V)',
    hintBefore: 'Auch per ',
    hintKey: 'Strg+V',
    hintAfter: ' – auf anderen Seiten an exakt gleicher Stelle.',
  },
  pageEdits: (count: number) => (count === 1 ? '1 Bearbeitung' : `${count} Bearbeitungen`),
  pageEditsAfter: ' auf dieser Seite. Zum Verschieben oder Kopieren einfach direkt auf der Seite anklicken.',
  applyOnSheet: 'Jetzt auf dem Blatt anwenden',
  readingAids: {
    box: 'Lesehilfen schnell umschalten',
    title: 'Lesehilfen',
    paused: 'pausiert',
    ruler: 'Leselineal',
    magnifier: 'Lese-Lupe',
    on: 'An',
    off: 'Aus',
  },
} as const;

export const toolStatus = {
  ended: 'Werkzeug beendet.',
  text: 'Text einfügen aktiv: Klicken Sie einfach direkt auf die gewünschte Stelle im Dokument und tippen Sie los.',
  signatureArmed:
    'Unterschreiben: Ihre gespeicherte Unterschrift ist schon bereit – klicken Sie einfach auf die gewünschte Stelle oder wählen Sie rechts eine andere.',
  signatureNone: 'Unterschreiben: Öffnen Sie rechts das große Zeichenfeld, tippen Sie Ihren Namen oder laden Sie ein Foto.',
  highlight: 'Markieren aktiv (Gelb, Standard): Ziehen Sie einfach über die gewünschte Stelle.',
  redact: 'Sicher schwärzen aktiv: Ziehen Sie einen Rahmen über die sensible Stelle.',
} as const;

export const draftStatus = {
  textWithContent: 'Text liegt im Rahmen: Bei Bedarf verschieben oder bearbeiten, dann „Übernehmen“ klicken.',
  textEmpty: 'Tippen Sie jetzt direkt auf dem Blatt los – danach „Übernehmen“ klicken.',
  signature: 'Unterschrift liegt im Rahmen: Bei Bedarf fein verschieben, dann „Übernehmen“ klicken.',
  highlight: 'Markierung im Rahmen: Bei Bedarf anpassen, dann „Übernehmen“ klicken.',
  redact: 'Schwärzung im Rahmen: Prüfen Sie, ob alles verdeckt ist, und klicken Sie auf „Übernehmen“.',
  selected: 'Element ausgewählt: Verschieben, „Übernehmen“ oder „Entfernen“.',
  blankDiscarded: 'Leeres Textfeld verworfen.',
  cancelled: 'Platzierung abgebrochen.',
  copyBlank: 'Bitte zuerst Text eingeben, bevor Sie das Feld kopieren.',
  copied: (word: string) =>
    `${word} kopiert – scrollen Sie zur gewünschten Seite und drücken Sie Strg+V oder klicken Sie rechts auf „Einfügen“.`,
  pastedSamePage: (number: number) => `Kopie auf Seite ${number} eingefügt – bei Bedarf verschieben, dann „Übernehmen“ klicken.`,
  pastedOtherPage: (number: number) =>
    `Kopie an gleicher Stelle auf Seite ${number} eingefügt – „Übernehmen“ klicken oder noch leicht verschieben.`,
  clipboardCleared: 'Zwischenablage geleert.',
  armed: 'Bereit! Klicken Sie jetzt einfach an die gewünschte Stelle im Vorschaubild.',
  savedSignatureDeleted: 'Gespeicherte Unterschrift vom Gerät gelöscht.',
} as const;

export const readingAidStatus = {
  rulerOn: 'Leselineal eingeschaltet.',
  rulerOff: 'Leselineal ausgeschaltet.',
  magnifierOn: 'Lese-Lupe eingeschaltet – fahren Sie mit der Maus über die Seite.',
  magnifierOff: 'Lese-Lupe ausgeschaltet.',
} as const;

export const overlay = {
  committedTitle: 'Anklicken, um zu bearbeiten, zu verschieben oder zu entfernen',
  committedLabel: {
    text: (text: string) => `Text „${text}“ auswählen zum Bearbeiten oder Verschieben`,
    signature: 'Unterschrift auswählen zum Verschieben',
    highlight: 'Markierung auswählen',
    redact: 'Schwärzung auswählen',
  },
  signatureAlt: 'Platzierte Unterschrift',
  moveTabTitle: 'Hier anfassen zum Verschieben',
  moveTab: 'Ziehen',
  frameLabel: 'Beweglicher Rahmen: Mit Maus ziehen oder mit Pfeiltasten verschieben. Eingabetaste übernimmt, Escape bricht ab.',
  textPlaceholder: 'Hier Text tippen …',
  textLabel: 'Text direkt auf dem Blatt eingeben',
  resizeTitle: 'Ziehen, um Größe zu ändern',
  resizeLabel: 'Größe dieses Elements ändern',
  remove: 'Entfernen',
  removeTitle: 'Dieses Element entfernen',
  cancel: 'Abbrechen',
  confirm: 'Übernehmen',
} as const;
