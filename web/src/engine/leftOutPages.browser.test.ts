import { PDFDict, PDFDocument, PDFName, PDFRawStream, type PDFContext } from '@cantoo/pdf-lib';
import { afterEach, describe, expect, test } from 'vitest';
import { decompressedCounts, pdftotext, qpdfCheck, renderGrey } from '../../../tests/support/browserPdfTools';
import { SECRET, hostileShapes, markerForms, unreadablePartsPdf, unreadableStream } from '../../../tests/support/hostilePdfs';
import { pageOf, sourceMap } from '../../../tests/support/testPdfs';
import { openPdfSource, releasePdfDocuments } from './documents';
import type { Annotation, Source } from './model';
import { buildOutputPdf } from './outputBuilder';
import { rasterizePage } from './pageRaster';

// The redacted column of the table in leftOutPages.test.ts: page 2 blacked out becomes a
// picture, and pages 1 and 3 are copies that must carry nothing of what page 2 had.

afterEach(() => releasePdfDocuments());

const bar: Annotation = { id: 'r', kind: 'redact', x: 0.1, y: 0.1, width: 0.8, height: 0.6 };

async function expectSamePicture(output: Uint8Array, outputPage: number, source: Uint8Array, sourcePage: number): Promise<void> {
  const [copy, original] = await Promise.all([renderGrey(output, outputPage), renderGrey(source, sourcePage)]);
  expect([copy.width, copy.height]).toEqual([original.width, original.height]);
  expect(copy.grey.every((grey, index) => grey === original.grey[index])).toBe(true);
}

/** The page as the app draws it, one pixel per point. */
async function appPixels(source: Source, pageIndex: number): Promise<Uint8ClampedArray> {
  const { canvas } = await rasterizePage(source, pageIndex, 0, 1, [], 'Keine Zeichenfläche');
  return canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
}

describe.each(hostileShapes)('$shape', ({ make }) => {
  test('a copy with page 2 redacted carries nothing of it, and the app and poppler draw its other pages as the source’s', async () => {
    const bytes = await make();
    const source = await openPdfSource('Geheim.pdf', bytes);
    const { bytes: output } = await buildOutputPdf([pageOf(source, 0), pageOf(source, 1, { annotations: [bar] }), pageOf(source, 2)], sourceMap(source));
    await qpdfCheck(output);
    const forms = markerForms(SECRET);
    expect(await decompressedCounts(output, forms)).toEqual(Object.fromEntries(forms.map((form) => [form, 0])));
    expect(await pdftotext(output)).not.toContain(SECRET);
    await expectSamePicture(output, 1, bytes, 1);
    await expectSamePicture(output, 3, bytes, 3);
    const copy = await openPdfSource('Kopie.pdf', output);
    for (const [copied, original] of [[0, 0], [2, 2]]) {
      const [drawn, shown] = await Promise.all([appPixels(copy, copied), appPixels(source, original)]);
      expect(drawn.length).toBe(shown.length);
      expect(drawn.every((value, index) => value === shown[index])).toBe(true);
    }
  });
});

test.each([
  ['cannot be read', (context: PDFContext) => unreadableStream(context, '0 0 1 rg 20 20 100 100 re f\n')],
  // The app's renderer stops at the stray parenthesis; other viewers go on and paint page 2's form.
  ['is given up on part way by the app', (context: PDFContext) => context.flateStream('0 0 1 rg 20 20 100 100 re f\nq Q\n) q 1 0 0 1 50 50 cm /Fm1 Do Q')],
])('a page whose content %s is made flat in a copy that leaves pages out', async (_, firstContent) => {
  const document = await PDFDocument.create();
  const context = document.context;
  const secret = context.register(context.flateStream(`0 0 1 rg 0 0 100 100 re f BT /F1 9 Tf (${SECRET}) Tj ET`, { Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 100, 100] }));
  const font = context.register(context.obj({ Type: 'Font', Subtype: 'Type1', BaseFont: 'Helvetica' }));
  const shared = context.register(context.obj({ Font: { F1: font }, XObject: { Fm1: secret } }));
  for (const content of [firstContent(context), context.flateStream('q 1 0 0 1 50 50 cm /Fm1 Do Q')]) {
    const page = document.addPage([200, 200]);
    page.node.set(PDFName.of('Resources'), shared);
    page.node.set(PDFName.of('Contents'), context.register(content));
  }
  const source = await openPdfSource('Kaputt.pdf', await document.save());
  const { bytes: output, report } = await buildOutputPdf([pageOf(source, 0)], sourceMap(source));
  expect(report.flatPages).toEqual([1]);
  expect(await decompressedCounts(output, [SECRET])).toEqual({ [SECRET]: 0 });
  // One picture of the page, drawn by the renderer from what it could read.
  const flat = await PDFDocument.load(output);
  const pictures = flat.getPage(0).node.Resources()!.lookup(PDFName.of('XObject'), PDFDict).values().map((value) => flat.context.lookup(value));
  expect(pictures).toHaveLength(1);
  expect((pictures[0] as PDFRawStream).dict.get(PDFName.of('Subtype'))).toBe(PDFName.of('Image'));
  const { grey, width } = await renderGrey(output, 1);
  expect(grey[(200 - 60) * width + 60]).toBeLessThan(128);
});

describe('what cannot be read is made flat or left out, and the report names exactly that', () => {
  const page3Lacks = ['XObject Fx', 'XObject Fy', 'Font FA'];
  test.each([
    ['an extract of pages 1, 3 and 4', [0, 2, 3], { flatPages: [1], leftOut: { 2: page3Lacks, 3: ['XObject Fy'] } }],
    ['a copy with page 2 redacted', [0, 'redacted', 2, 3], { flatPages: [1], leftOut: { 3: page3Lacks, 4: ['XObject Fy'] } }],
    ['the second part of a split after page 2', [2, 3], { flatPages: [], leftOut: { 1: page3Lacks, 2: ['XObject Fy'] } }],
    ['a copy of every page', [0, 1, 2, 3], { flatPages: [], leftOut: {} }],
  ] as const)('%s', async (_, entries, expected) => {
    const bytes = await unreadablePartsPdf();
    const source = await openPdfSource('Teils-lesbar.pdf', bytes);
    const pages = entries.map((entry) => (entry === 'redacted' ? pageOf(source, 1, { annotations: [bar] }) : pageOf(source, entry)));
    const { bytes: output, report } = await buildOutputPdf(pages, sourceMap(source));

    expect(report.flatPages).toEqual(expected.flatPages);
    const leftOut = report.leftOut.map(({ page, category, name }) => `${page} ${category} ${name}`).sort();
    const expectedLeftOut = Object.entries(expected.leftOut).flatMap(([page, resources]) => resources.map((resource) => `${page} ${resource}`));
    expect(leftOut).toEqual(expectedLeftOut.sort());

    await qpdfCheck(output);
    const texts = (await pdftotext(output)).split('\f');
    for (const [index, page] of pages.entries()) {
      const word = ['EINS', 'ZWEI', 'DREI', 'VIER'][page.sourcePageIndex];
      // A flat page keeps its picture only, a redacted one too; every other page keeps its text.
      if (report.flatPages.includes(index + 1) || page.annotations.length > 0) expect(texts[index]).not.toContain(word);
      else expect(texts[index]).toContain(`Seite ${word}`);
    }
    // Only the copy that keeps page 2 as it is may show its secret.
    if (!pages.some((page) => page.sourcePageIndex === 1 && page.annotations.length === 0)) {
      expect(await decompressedCounts(output, [SECRET])).toEqual({ [SECRET]: 0 });
      expect(texts.join('')).not.toContain(SECRET);
    }
  });
});
