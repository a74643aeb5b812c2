import { PDFDocument, StandardFonts, rgb, type PDFFont, type PDFPage } from '@cantoo/pdf-lib';

/** A fictitious account number: the check digits 00 never occur in a real IBAN. */
export const SAMPLE_TEST_LINE = '    Geheimcode-Test: DE00 1234 5678 9012 3456 78';

const MATERIALS = [
  'Hefte (liniert und kariert)',
  'Stifte (Blau, Schwarz, Gelb)',
  'Ordner für Unterlagen',
  'Schere',
  'Kleber',
];

const HINTS = [
  '1. Alles bleibt sicher auf Ihrem Gerät.',
  '2. Ihre Original-Datei wird niemals überschrieben.',
  '3. Mit „Rückgängig“ können Sie jeden Schritt zurücknehmen.',
  '4. Unten in der Leiste können Sie sich diese Seite vorlesen lassen.',
  '5. Vertrauliche Beispielzeile zum Testen von Schwärzen:',
  SAMPLE_TEST_LINE,
];

type Rgb = [number, number, number];
const INK: Rgb = [0.08, 0.13, 0.23];
const BODY: Rgb = [0.11, 0.16, 0.25];
const ACCENT: Rgb = [0.118, 0.29, 0.549];
const WELCOME_TEXT: Rgb = [0.15, 0.22, 0.32];
const FOOTER: Rgb = [0.42, 0.48, 0.56];

function write(page: PDFPage, text: string, x: number, y: number, size: number, font: PDFFont, color: Rgb): void {
  page.drawText(text, { x, y, size, font, color: rgb(...color) });
}

/** The fixed two-page sample: a materials list and a page of hints with a test line to redact. */
export async function createSampleDocument(): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  document.setTitle('Tormelbrook PDF – Beispiel');
  document.setAuthor('Tormelbrook PDF');
  const bold = await document.embedFont(StandardFonts.HelveticaBold);
  const regular = await document.embedFont(StandardFonts.Helvetica);

  const list = document.addPage([595, 842]);
  write(list, 'Materialliste', 64, 745, 32, bold, INK);
  list.drawRectangle({ x: 64, y: 726, width: 467, height: 6, color: rgb(0.239, 0.58, 0.792) });
  MATERIALS.forEach((item, index) => {
    const y = 665 - 42 * index;
    list.drawCircle({ x: 78, y: y + 6, size: 4, color: rgb(...INK) });
    write(list, item, 96, y, 18, regular, BODY);
  });
  list.drawRectangle({
    x: 64,
    y: 355,
    width: 467,
    height: 92,
    color: rgb(0.89, 0.922, 0.965),
    borderColor: rgb(...ACCENT),
    borderWidth: 1.5,
  });
  write(list, 'Willkommen bei Tormelbrook PDF!', 84, 416, 15, bold, ACCENT);
  write(list, 'Das ist eine sichere Beispiel-Datei zum Ausprobieren.', 84, 392, 13, regular, WELCOME_TEXT);
  // 11.5 pt: at 12.5 the line ran 7 pt past the box's right edge; now it keeps the 20 pt margin of its left side.
  write(
    list,
    'Scrollen Sie einfach nach unten zu Seite 2 oder probieren Sie die Werkzeuge aus!',
    84,
    372,
    11.5,
    regular,
    WELCOME_TEXT,
  );
  write(list, 'Seite 1 von 2 – Beispieldokument', 64, 48, 11, regular, FOOTER);

  const hints = document.addPage([595, 842]);
  write(hints, 'Ablauf & Notizen', 64, 745, 30, bold, INK);
  hints.drawRectangle({ x: 64, y: 726, width: 467, height: 6, color: rgb(0.98, 0.82, 0.42) });
  HINTS.forEach((line, index) => write(hints, line, 64, 665 - 36 * index, 15, regular, BODY));
  write(hints, 'Fiktive Beispieldaten: Musterstraße 12, 12345 Musterstadt', 64, 360, 13, regular, [0.28, 0.34, 0.44]);
  write(hints, 'Seite 2 von 2 – Beispieldokument', 64, 48, 11, regular, FOOTER);

  return document.save();
}
