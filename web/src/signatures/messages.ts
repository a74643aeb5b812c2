/** Every text of the signature panel and its two dialogs. */
import { MAX_SAVED_SIGNATURES } from '../preferences/savedSignatures';

export const panelText = {
  title: 'Unterschreiben',
  close: 'Unterschreiben schließen',
  closeTip: 'Schließen',
  savedHeading: (count: number) => `Gespeicherte Unterschriften (${count} / ${MAX_SAVED_SIGNATURES})`,
  savedEmpty:
    'Noch keine gespeichert. Legen Sie unten Ihre erste Unterschrift an – sie wird automatisch für spätere PDFs gemerkt.',
  savedList: 'Gespeicherte Unterschriften',
  pickTip: 'Diese Unterschrift auswählen und aufs Blatt klicken',
  previewAlt: (label: string) => `Unterschrift: ${label}`,
  active: 'Aktiv',
  choose: 'Auswählen',
  deleteLabel: (label: string) => `Unterschrift „${label}“ löschen`,
  armed: 'Bereit! Klicken Sie jetzt einfach auf die gewünschte Stelle im Dokument.',
  add: 'Weitere Unterschrift anlegen',
  addTip: 'Eine weitere Unterschrift (z. B. Kürzel oder Firma) anlegen und speichern',
  limit: `Limit erreicht (${MAX_SAVED_SIGNATURES} / ${MAX_SAVED_SIGNATURES})`,
  limitTip: `Maximal ${MAX_SAVED_SIGNATURES} Unterschriften gespeichert – löschen Sie zuerst eine.`,
  /** Shown under the disabled button: a disabled button shows no tip and takes no focus. */
  limitNote: 'Für eine neue Unterschrift löschen Sie zuerst oben in der Liste eine alte: mit dem Papierkorb-Knopf neben ihr.',
  creatorHead: 'Neue Unterschrift anlegen',
  creatorClose: 'Neue Unterschrift schließen',
  nameLabel: 'Name (optional):',
  namePlaceholder: 'z. B. Privat, Firma, Kürzel',
  tabs: 'Wie möchten Sie unterschreiben?',
  tabDraw: 'Zeichnen',
  tabType: 'Tippen',
  tabImage: 'Foto',
  drawInfo:
    'Öffnen Sie das große Zeichenfeld (ideal für Maus und Finger) – danach wird die Unterschrift gespeichert und Sie klicken auf die gewünschte Stelle.',
  openPad: 'Großes Zeichenfeld öffnen',
  placeCenter: 'Ohne Maus: mittig einfügen',
  typeLabel: 'Name eintippen (ideal ohne Maus):',
  typePlaceholder: 'z. B. Max Mustermann',
  typePreview: 'Vorschau der getippten Unterschrift',
  typeArm: 'Speichern & auf Blatt klicken',
  imageInfo:
    'Wählen Sie ein Foto oder einen Scan Ihrer Unterschrift – Papier und Schatten werden automatisch transparent gemacht.',
  pickPhoto: 'Foto / Scan wählen',
  adjustPhoto: 'Letzte Freistellung anpassen',
  remember: 'Dauerhaft auf diesem Gerät speichern',
  notAnImage: 'Bitte wählen Sie eine Bilddatei (Foto, PNG oder JPG) aus.',
  typedFailed:
    'Aus dem getippten Namen ließ sich kein Bild erzeugen. Bitte zeichnen Sie Ihre Unterschrift oder wählen Sie ein Foto.',
} as const;

/** The words new signatures are named after, followed by a number. */
export const labelWords = { drawn: 'Gezeichnet', photo: 'Foto' } as const;

export const drawPadText = {
  title: 'Unterschrift zeichnen',
  close: 'Fenster schließen',
  subtitle:
    'Unterschreiben Sie hier ganz bequem mit Maus oder Finger. Danach klicken Sie einfach auf die gewünschte Stelle im Dokument.',
  penColor: 'Stiftfarbe:',
  clear: 'Neu zeichnen',
  pad: 'Großes Zeichenfeld für Ihre Unterschrift',
  watermark: 'Hier unterschreiben …',
  cancel: 'Abbrechen',
  confirm: 'Fertig – Stelle im Dokument wählen',
} as const;

export const photoText = {
  title: 'Unterschrift automatisch freistellen',
  close: 'Fenster schließen',
  subtitle:
    'Papier und Schatten werden automatisch entfernt – Ihre Unterschrift wird transparent. Falls ein Rand mit drauf ist, ziehen Sie den blauen Rahmen einfach eng um die Unterschrift.',
  areaHead: '1. Bereich im Foto',
  redetect: 'Neu erkennen',
  photoAlt: 'Geladenes Unterschrift-Foto',
  resize: 'Ausschnitt vergrößern oder verkleinern',
  resizeTip: 'Ziehen, um Ausschnitt anzupassen',
  resultHead: '2. Fertig & transparent',
  resultAlt: 'Freigestellte transparente Unterschrift',
  empty:
    'Noch keine Striche erkannt – schieben Sie den Regler etwas nach rechts oder verschieben Sie den Rahmen auf Ihre Unterschrift.',
  sensitivity: 'Strichstärke / Erkennung: ',
  strongOnly: 'Nur kräftige Striche',
  faintToo: 'Auch sehr zarte Striche',
  inkColor: 'Tintenfarbe:',
  cancel: 'Abbrechen',
  confirm: 'Transparente Unterschrift verwenden',
} as const;
