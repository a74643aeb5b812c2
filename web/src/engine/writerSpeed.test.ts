import { PDFDocument, PDFName, StandardFonts, rgb } from '@cantoo/pdf-lib';
import { expect, test } from 'vitest';

/** A file with streams of every kind the writer makes (raw, compressed, content) and many small objects. */
async function sample(): Promise<PDFDocument> {
  const document = await PDFDocument.create({ updateMetadata: false });
  const font = await document.embedFont(StandardFonts.Helvetica);
  const raw = document.context.register(document.context.stream(Uint8Array.from({ length: 5000 }, (_, index) => (index * 7) % 256)));
  for (let index = 0; index < 400; index += 1) {
    const page = document.addPage([300 + index, 400]);
    page.drawText(`Seite ${index + 1}`, { x: 20, y: 350, size: 12, font });
    page.drawRectangle({ x: 20, y: 20, width: 100, height: 50, color: rgb(0.2, 0.4, 0.6), opacity: 0.5 });
    page.node.set(PDFName.of('PieceInfo'), raw);
  }
  return document;
}

test("the faster writing steps write the same bytes as the library's own", async () => {
  const ways = [{ useObjectStreams: true }, { useObjectStreams: false }];
  // This file imports the library alone, so these are written by its own steps.
  const before = await Promise.all(ways.map(async (options) => (await sample()).save(options)));
  await import('./writerSpeed');
  for (const [index, options] of ways.entries()) {
    const after = await (await sample()).save(options);
    expect(after.length).toBeGreaterThan(20_000);
    expect(Buffer.from(after).equals(Buffer.from(before[index]))).toBe(true);
  }
});
