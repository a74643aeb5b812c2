import { expect, test } from 'vitest';
import { pdffonts, pdfinfo, pdftotext, qpdfCheck } from '../../../tests/support/pdfTools';
import { SAMPLE_TEST_LINE, createSampleDocument } from './sampleDocument';

test('the sample has two A4 pages with its title and author', async () => {
  const bytes = await createSampleDocument();
  await qpdfCheck(bytes);
  const info = await pdfinfo(bytes);
  expect(info).toMatch(/Title:\s+Tormelbrook PDF – Beispiel\n/);
  expect(info).toMatch(/Author:\s+Tormelbrook PDF\n/);
  expect(info).toMatch(/Pages:\s+2\n/);
  expect(info).toMatch(/Page size:\s+595 x 842 pts/);
});

test('page 2 reads its heading, the six lines, the address line and the footer, in order', async () => {
  const text = await pdftotext(await createSampleDocument(), ['-f', '2', '-l', '2', '-raw']);
  expect(text.split('\n').map((line) => line.trim()).filter(Boolean)).toEqual([
    'Ablauf & Notizen',
    '1. Alles bleibt sicher auf Ihrem Gerät.',
    '2. Ihre Original-Datei wird niemals überschrieben.',
    '3. Mit „Rückgängig“ können Sie jeden Schritt zurücknehmen.',
    '4. Unten in der Leiste können Sie sich diese Seite vorlesen lassen.',
    '5. Vertrauliche Beispielzeile zum Testen von Schwärzen:',
    SAMPLE_TEST_LINE.trim(),
    'Fiktive Beispieldaten: Musterstraße 12, 12345 Musterstadt',
    'Seite 2 von 2 – Beispieldokument',
  ]);
});

test('page 1 places the materials list as laid out', async () => {
  const bbox = await pdftotext(await createSampleDocument(), ['-f', '1', '-l', '1', '-bbox']);
  const word = (text: string) => {
    const match = bbox.match(new RegExp(`xMin="([\\d.]+)" yMin="[\\d.]+" xMax="[\\d.]+" yMax="([\\d.]+)">${text}<`));
    return match && { x: Number(match[1]), bottom: Number(match[2]) };
  };
  expect(word('Materialliste')?.x).toBeCloseTo(64, 0);
  expect(word('Kleber')?.x).toBeCloseTo(96, 0);
  // Item 5 sits on the baseline 497, i.e. 345 below the top of the page (descent below it).
  expect(word('Kleber')!.bottom).toBeGreaterThan(842 - 497);
  expect(word('Kleber')!.bottom).toBeLessThan(842 - 497 + 6);
  expect(bbox).toContain('>Willkommen<');
});

test('the welcome box holds its three lines, with room on every side', async () => {
  const bbox = await pdftotext(await createSampleDocument(), ['-f', '1', '-l', '1', '-bbox']);
  const words = [...bbox.matchAll(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</g)].map(([, x0, y0, x1, y1, text]) => ({
    text,
    x0: Number(x0),
    y0: Number(y0),
    x1: Number(x1),
    y1: Number(y1),
  }));
  // The box: 64..531 across, 355..447 up from the bottom (395..487 from the top).
  const inBox = words.filter((word) => word.y0 > 842 - 447 && word.y1 < 842 - 355 + 10);
  expect(inBox.map((word) => word.text).join(' ')).toBe(
    'Willkommen bei Tormelbrook PDF! Das ist eine sichere Beispiel-Datei zum Ausprobieren. Scrollen Sie einfach nach unten zu Seite 2 oder probieren Sie die Werkzeuge aus!',
  );
  for (const word of inBox) {
    expect(word.x0, word.text).toBeGreaterThan(64 + 10);
    expect(word.x1, word.text).toBeLessThan(531 - 10);
    expect(word.y1, word.text).toBeLessThan(842 - 355);
  }
});

test('the test line looks like an IBAN but is none', () => {
  const match = SAMPLE_TEST_LINE.match(/^ {4}Geheimcode-Test: (DE\d{2}(?: \d{4}){4} \d{2})$/);
  expect(match).not.toBeNull();
  const iban = match![1].replaceAll(' ', '');
  expect(iban).toHaveLength(22);
  const rearranged = `${iban.slice(4)}1314${iban.slice(2, 4)}`;
  expect(BigInt(rearranged) % 97n).not.toBe(1n);
});

test('Helvetica and Helvetica-Bold are each embedded once, and every call draws the same', async () => {
  const [first, second] = [await createSampleDocument(), await createSampleDocument()];
  const fonts = (await pdffonts(first)).split('\n').slice(2).filter(Boolean).map((line) => line.split(/\s+/)[0]);
  expect(fonts.sort()).toEqual(['Helvetica', 'Helvetica-Bold']);
  const pagesOf = async (bytes: Uint8Array) => (await pdftotext(bytes, ['-bbox'])).replace(/^[\s\S]*?<doc>/, '');
  expect(await pagesOf(first)).toBe(await pagesOf(second));
});
