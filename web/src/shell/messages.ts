/** The texts this component shows or hands back, exactly as the user reads them. */
export const SHELL_MESSAGES = {
  folderDialogDesktopOnly: 'Desktop-Ordnerdialog steht nur in der Desktop-App zur Verfügung.',
  updateCheckFailed: 'Update-Prüfung konnte gerade nicht ausgeführt werden.',
  installFailed: 'Das Update konnte leider nicht installiert werden.',
  alreadyNewest: 'Sie nutzen bereits die neueste Version.',
  pdfFileTypeDescription: 'PDF-Dokument',
  shareText: 'Mit Tormelbrook PDF erstellt',
  bannerNewVersion: 'Neue Version ',
  bannerAvailableSuffix: ' von Tormelbrook PDF ist verfügbar.',
  bannerInstall: 'Jetzt aktualisieren',
  bannerInstalling: 'Installiert…',
  bannerClose: 'Update-Hinweis schließen',
  unsavedTitle: 'Ungespeicherte Änderungen – trotzdem aktualisieren?',
  unsavedMessage:
    'Sie haben noch ungespeicherte Änderungen. Für das Update wird die App geschlossen, ungespeicherte Änderungen gehen dabei verloren. Ihr Original bleibt immer unverändert – möchten Sie jetzt aktualisieren?',
  unsavedConfirm: 'Trotzdem aktualisieren',
} as const;
