/** The update banner's texts; the about section says the same when there was nothing newer. */
export const updateBannerTexts = {
  alreadyNewest: 'Sie nutzen bereits die neueste Version.',
  newVersion: 'Neue Version ',
  availableSuffix: ' von Tormelbrook PDF ist verfügbar.',
  install: 'Jetzt aktualisieren',
  installing: 'Installiert…',
  close: 'Update-Hinweis schließen',
} as const;
