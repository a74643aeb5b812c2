import { PDFDocument, StandardFonts, rgb } from '@cantoo/pdf-lib';

/** A long text document for the benchmarks: a heading, 40 lines of body text and a rule on every A4 page. */
export async function longDocument(pageCount: number): Promise<Buffer> {
  const document = await PDFDocument.create();
  const regular = await document.embedFont(StandardFonts.Helvetica);
  const bold = await document.embedFont(StandardFonts.HelveticaBold);
  const words = 'Angebot Lieferung Rechnung Vertrag Termin Anlage Hinweis Prüfung Betrag Zahlung Frist Auftrag'.split(' ');
  for (let number = 1; number <= pageCount; number += 1) {
    const page = document.addPage([595.28, 841.89]);
    page.drawText(`Kapitel ${number}`, { x: 56, y: 770, size: 24, font: bold, color: rgb(0.08, 0.13, 0.23) });
    page.drawRectangle({ x: 56, y: 758, width: 483, height: 3, color: rgb(0.24, 0.58, 0.79) });
    for (let line = 0; line < 40; line += 1) {
      const text = Array.from({ length: 11 }, (_, index) => words[(number * 7 + line * 3 + index) % words.length]).join(' ');
      page.drawText(`${line + 1}. ${text}`, { x: 56, y: 730 - line * 16.5, size: 10.5, font: regular });
    }
    page.drawText(`Seite ${number} von ${pageCount}`, { x: 56, y: 40, size: 9, font: regular });
  }
  return Buffer.from(await document.save());
}
