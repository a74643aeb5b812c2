/** Every text of the application frame, its dialogs and its error view that the user reads. */

export const CLOSE_NOTICE_LABEL = 'Hinweis schließen';
export const UNSAVED_PILL = 'Ungespeichert';

export const readyShareDialog = {
  title: 'Ihre PDF ist bereit zum Senden',
  textBefore: 'Tippen Sie jetzt auf ',
  textBold: '„Teilen-Menü öffnen“',
  textAfter: (fileName: string) => `, um „${fileName}“ direkt über WhatsApp, E-Mail oder Ihre Apps weiterzusenden.`,
  cancel: 'Abbrechen',
  saveInstead: 'Stattdessen speichern',
  share: 'Teilen-Menü öffnen',
} as const;

export const redactDialog = {
  titleShare: 'Geschwärzte PDF sicher weitersenden',
  titleSave: 'Sichere Kopie mit Schwärzung speichern',
  text: (count: number) =>
    `Auf ${count === 1 ? '1 Seite' : `${count} Seiten`} ist eine Schwärzung aktiv. Diese ${count === 1 ? 'Seite wird' : 'Seiten werden'} beim Speichern als Bild neu aufgebaut, damit der verdeckte Text wirklich dauerhaft weg ist.`,
  subnote:
    'Hinweis: Auf geschwärzten Seiten fallen Textsuche, Links und Formulare weg. Ihre Original-PDF bleibt komplett unverändert.',
  checkBold: 'Auch versteckte Datei-Infos (Metadaten) löschen',
  checkRest: ' – z. B. Autor und Erstellungsprogramm',
  cancel: 'Abbrechen',
  confirmShare: 'Sicher weitersenden',
  confirmSave: 'Sichere Kopie speichern',
} as const;

export const errorView = {
  title: 'Ups – hier ist etwas hängen geblieben',
  text: 'Ihre PDF-Dateien sind sicher. Ein kurzer Neustart der Ansicht behebt das Problem.',
  reload: 'Ansicht neu laden',
} as const;
