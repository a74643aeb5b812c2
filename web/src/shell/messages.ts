/** The texts this component shows or hands back, exactly as the user reads them. */
export const SHELL_MESSAGES = {
  folderDialogDesktopOnly: 'Desktop-Ordnerdialog steht nur in der Desktop-App zur Verfügung.',
  updateCheckFailed: 'Update-Prüfung konnte gerade nicht ausgeführt werden.',
  downloadFailed: 'Die Datei konnte nicht gespeichert werden.',
  pdfFileTypeDescription: 'PDF-Dokument',
  shareText: 'Mit Tormelbrook PDF erstellt',
} as const;
