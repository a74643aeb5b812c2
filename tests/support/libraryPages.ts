import { PDFDocument, PDFName } from '@cantoo/pdf-lib';
import { loadPdfDocument } from '../../web/src/engine/documents.ts';
import type { Source } from '../../web/src/engine/model.ts';

/** Pages of one colour picture each (an image object of its own per page, `side` pixels square) and a line of text. */
export async function picturePagesPdf(pageCount: number, side = 300): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const font = context.register(context.obj({ Type: 'Font', Subtype: 'Type1', BaseFont: 'Helvetica' }));
  for (let index = 0; index < pageCount; index += 1) {
    const pixels = new Uint8Array(side * side * 3);
    for (let at = 0; at < pixels.length; at += 3) pixels.set([200, (index * 40) % 200, 40], at);
    const image = context.register(
      context.flateStream(pixels, { Type: 'XObject', Subtype: 'Image', Width: side, Height: side, ColorSpace: 'DeviceRGB', BitsPerComponent: 8 }),
    );
    const page = document.addPage([595, 842]);
    page.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: font }, XObject: { Im0: image } }));
    page.node.set(PDFName.of('Contents'), context.register(context.flateStream(`q 400 0 0 400 97 300 cm /Im0 Do Q BT /F1 20 Tf 72 760 Td (Seite ${index + 1}) Tj ET\n`)),
    );
  }
  return document.save();
}

/**
 * The pages (0-based) whose page in the rendering library still holds what a drawing made of it:
 * its drawing steps or its decoded images.
 */
export async function pagesHoldingLibraryObjects(source: Source): Promise<number[]> {
  const document = await loadPdfDocument(source.id, source.bytes);
  const held: number[] = [];
  for (let number = 1; number <= document.numPages; number += 1) {
    const page = await document.getPage(number);
    if (page._intentStates.size > 0 || [...page.objs].length > 0) held.push(number - 1);
  }
  return held;
}
