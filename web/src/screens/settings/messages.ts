/** The texts of the settings dialog, exactly as the user reads them. */
import { CONTACT_MAIL_LINK, MAKER_WEB_ADDRESS } from '../../shared/product';
import { IMPRINT_URL, PRIVACY_URL } from '../WelcomeScreen';

export const MAKER_WEB_DOMAIN = new URL(MAKER_WEB_ADDRESS).host;
export const CONTACT_MAIL_ADDRESS = CONTACT_MAIL_LINK.slice('mailto:'.length);
export const PUBLISHER_NAME = 'Tormelbrook';
export const TERMS_URL = `${MAKER_WEB_ADDRESS}lizenzen.html#pdf-app`;
export { IMPRINT_URL, PRIVACY_URL };
/** The desktop program's web view, named among the components in the licence note. */
export const DESKTOP_FRAMEWORK_NAME = 'WebKitGTK';
export const LICENCES_FILE = 'LIZENZEN.txt';
/** The update distribution of a desktop copy that the system's package tools update. */
export const SYSTEM_PACKAGES_DISTRIBUTION = 'system-packages';

export const frame = {
  title: 'Einstellungen',
  close: 'Einstellungen schließen',
  navLabel: 'Einstellungs-Bereiche',
  autosaveHint: 'Alle Änderungen werden sofort gespeichert.',
  done: 'Fertig',
} as const;

export const sectionLabels = {
  view: 'Ansicht & Hilfen',
  defaults: 'Voreinstellungen',
  signatures: (count: number) => `Unterschriften (${count})`,
  about: 'Über die App',
} as const;

export const viewTexts = {
  appearanceCard: 'Schriftgröße & Farben',
  fontScale: 'Schriftgröße der App',
  fontScaleGroup: 'Schriftgröße wählen',
  defaultZoom: 'Standard-Größe beim Öffnen von PDFs',
  defaultZoomGroup: 'Standard-Dokumentgröße wählen',
  theme: 'Farbschema',
  themeGroup: 'Farbschema wählen',
  readingCard: 'Lesehilfen (pausieren automatisch beim Bearbeiten & Unterschreiben)',
  ruler: ['Leselineal anzeigen', 'Hebt die aktuelle Zeile hervor und hilft, nicht zu verrutschen'],
  rulerHeight: 'Höhe des Leselineals',
  rulerDim: ['Umgebung sanft abdunkeln', 'Blendet ablenkende Zeilen darüber und darunter ruhig ab'],
  rulerFollowMouse: ['Mit dem Mauszeiger mitbewegen', 'Ohne Haken bewegen Sie es nur über die Pfeiltasten unten'],
  magnifier: [
    'Zuschaltbare Lese-Lupe',
    'Vergrößert Kleingedrucktes rund um den Mauszeiger scharf, ohne das ganze Blatt zu verzerren',
  ],
  magnifierZoom: 'Vergrößerung der Lupe',
  calmCard: 'Vorlesen & Ruhe',
  slowSpeech: [
    'Standardmäßig langsam vorlesen',
    'Nutzt ausschließlich lokale Stimmen auf Ihrem Gerät (kein Text geht ins Netz) und kann unten am Dokument jederzeit umgeschaltet werden',
  ],
  reducedMotion: ['Bewegungen reduzieren', 'Schaltet sanfte Übergänge und Scroll-Animationen ab'],
} as const;

export const defaultsTexts = {
  intro:
    'Hier legen Sie Ihre persönlichen Standard-Werte fest. Beim Bearbeiten einer PDF können Sie jede Einstellung natürlich jederzeit direkt umstellen.',
  textCard: 'Text einfügen',
  textSize: 'Standard-Textgröße',
  textColor: 'Standard-Textfarbe',
  highlightCard: 'Markieren',
  highlightColor: 'Standard-Markerfarbe',
  highlightStrength: 'Standard-Deckkraft',
  privacyCard: 'Unterschreiben & Datenschutz',
  rememberSignature: ['Neue Unterschriften standardmäßig lokal merken', 'Bleiben nur auf diesem Gerät – nichts wird hochgeladen'],
  stripMetadata: [
    'Versteckte Datei-Infos beim Schwärzen standardmäßig löschen',
    'Entfernt Autor, Programmname und ähnliche Metadaten',
  ],
} as const;

export const signaturesTexts = {
  heading: 'Auf diesem Gerät gespeicherte Unterschriften',
  intro:
    'Alle hier gezeigten Unterschriften liegen ausschließlich lokal auf Ihrem Gerät. Neue Unterschriften fügen Sie direkt im Editor unter „Unterschreiben“ hinzu.',
  empty: 'Aktuell sind keine Unterschriften auf diesem Gerät gespeichert.',
  imageAlt: (label: string) => `Unterschrift: ${label}`,
  delete: 'Löschen',
} as const;

export const aboutTexts = {
  versionPrefix: ' · Version ',
  versionSuffix: ' (Beta)',
  publisherPrefix: 'Herausgeber: ',
  privacyLine: 'Ihre Dateien bleiben auf Ihrem Gerät (keine Cloud, kein Tracking, keine Werbung).',
  webAppNote: `Sie nutzen die Web-App über ${MAKER_WEB_DOMAIN} – sie ist automatisch immer auf dem neuesten Stand.`,
  storeNote: 'Updates werden automatisch über den Microsoft Store bereitgestellt.',
  systemPackagesNote:
    'Diese Installation gilt für alle Benutzer des Computers: Updates erhalten Sie über die Paketverwaltung Ihres Systems.',
  /** The switch and its explanation, naming the file and the host the program really asks. */
  autoCheck: (file: string, host: string) =>
    [
      'Beim Start automatisch nach Updates suchen',
      `Ruft nur die kleine Datei ${file} von ${host} ab – keine PDF- oder Nutzungsdaten. Updates sind mit Ed25519 signiert.`,
    ] as const,
  check: 'Jetzt nach Updates suchen',
  checking: 'Suche nach Updates…',
  newVersion: (version: string) => `Neue Version ${version} verfügbar.`,
  install: 'Jetzt aktualisieren',
  installing: 'Wird installiert…',
  termsCard: 'Nutzungsbedingungen',
  terms:
    'Tormelbrook PDF ist kostenlos und darf privat wie beruflich genutzt werden. Ihre Dokumente werden ausschließlich auf Ihrem Gerät verarbeitet; es werden keine Dateien und keine Inhalte an uns oder Dritte übertragen. Die App wird ohne Gewähr bereitgestellt: Prüfen Sie Ergebnisse, bevor Sie sie weitergeben, und bewahren Sie Ihr Original auf. Für die Inhalte Ihrer Dokumente sind Sie selbst verantwortlich. Vollständige Fassung: ',
  legalCard: 'Rechtliches & Sicherheit',
  imprint: 'Impressum',
  privacy: 'Datenschutz',
  termsLink: 'Nutzungsbedingungen',
  securityBefore: 'Sicherheitsproblem gefunden? Bitte an ',
  securityAfter: ' melden.',
  licencesCard: 'Lizenzen der verwendeten Bausteine',
  /** Only the desktop program contains the web view; in a browser the note leaves it out. */
  licencesNoteBefore: (inDesktopApp: boolean) =>
    `Enthält freie Open-Source-Komponenten (u. a. ${inDesktopApp ? `React, PDF.js, pdf-lib, Lucide Icons und ${DESKTOP_FRAMEWORK_NAME}` : 'React, PDF.js, pdf-lib und Lucide Icons'}). Alle Namen, Versionen, Urheber-Hinweise, NOTICE-Dateien und vollständigen Lizenztexte liegen in `,
  licencesNoteAfter: ' vor.',
  showLicences: 'Lizenzen der verwendeten Bausteine anzeigen',
  hideLicences: 'Lizenzen ausblenden',
  licencesLoading: 'Lade LIZENZEN.txt…',
  /** Where the list lies besides: the desktop program installs it; the web app has no folder of its own. */
  licencesFailed: (inDesktopApp: boolean) =>
    inDesktopApp
      ? 'Die Datei LIZENZEN.txt konnte hier gerade nicht geladen werden. Sie liegt auch im Installationsordner der App, unter share/doc/tormelbrook-pdf.'
      : 'Die Datei LIZENZEN.txt konnte hier gerade nicht geladen werden. Bitte versuchen Sie es später noch einmal.',
} as const;
