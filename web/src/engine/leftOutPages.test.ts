import { deflateSync } from 'node:zlib';
import { PDFDocument, PDFName, type PDFContext, type PDFRawStream, type PDFRef } from '@cantoo/pdf-lib';
import { describe, expect, test } from 'vitest';
import { SECRET, formPaintingPdf, hostileShapes } from '../../../tests/support/hostilePdfs';
import { decompressedText, pdftotext, qpdfCheck, renderGrey } from '../../../tests/support/pdfTools';
import { pageList, pageOf, sourceMap, sourceOf } from '../../../tests/support/testPdfs';
import type { Page, Source } from './model';
import { buildOutputPdf } from './outputBuilder';
import { splitIntoParts } from './split';

// The redacted copy of these files is tested in Chromium, where pages can be made flat.

/** Each page of the output drawn by poppler exactly as the source page it copies. */
async function expectSamePictures(output: Uint8Array, source: Source, pages: readonly Page[]): Promise<void> {
  for (const [index, page] of pages.entries()) {
    const [copy, original] = await Promise.all([renderGrey(output, index + 1), renderGrey(source.bytes, page.sourcePageIndex + 1)]);
    expect([copy.width, copy.height]).toEqual([original.width, original.height]);
    expect(Buffer.compare(Buffer.from(copy.grey), Buffer.from(original.grey))).toBe(0);
  }
}

async function expectNoSecret(output: Uint8Array): Promise<void> {
  await qpdfCheck(output);
  expect(await decompressedText(output)).not.toContain(SECRET);
  expect(await pdftotext(output)).not.toContain(SECRET);
}

describe.each(hostileShapes)('$shape', ({ make }) => {
  test('an extract of page 1 and the first part of a split after it carry nothing of page 2', async () => {
    const bytes = await make();
    expect(await decompressedText(bytes)).toContain(SECRET);
    const source = sourceOf(bytes, 3);
    const extract = [pageOf(source, 0)];
    const [first, rest] = splitIntoParts(pageList(source, 3), [1]);
    for (const pages of [extract, first.pages]) {
      const { bytes: output } = await buildOutputPdf(pages, sourceMap(source));
      await expectNoSecret(output);
      await expectSamePictures(output, source, pages);
    }
    const { bytes: second } = await buildOutputPdf(rest.pages, sourceMap(source));
    await qpdfCheck(second);
    await expectSamePictures(second, source, rest.pages);
  });
});

describe.each([
  ['content split over two streams between a name and its operator', 'split'],
  ['content compressed with a PNG predictor', 'predictor'],
] as const)('a page whose %s keeps the form it paints', (_, shape) => {
  test.each([
    ['a plain copy', [0, 1]],
    ['an extract', [0]],
    ['a merge with another file', [0, 'other']],
  ] as const)('in %s', async (_, entries) => {
    const source = sourceOf(await formPaintingPdf(shape), 2);
    const other = sourceOf(await formPaintingPdf('split'), 2, 'Andere.pdf', 'src-andere');
    const pages = entries.map((entry) => (entry === 'other' ? pageOf(other, 1) : pageOf(source, entry)));
    const { bytes: output } = await buildOutputPdf(pages, sourceMap(source, other));
    await qpdfCheck(output);
    expect(await pdftotext(output, ['-f', '1', '-l', '1'])).toContain('Bild im Formular');
    await expectSamePictures(output, source, pages.slice(0, 1));
  });
});

describe('content too large or unreadable', () => {
  /** Page 1 shows what `first` gives, from resources that it shares with page 2, whose form holds the secret. */
  async function twoPages(first: (context: PDFContext) => { content: PDFRawStream; xObjects?: Record<string, PDFRef> }): Promise<Source> {
    const document = await PDFDocument.create();
    const context = document.context;
    const font = context.register(context.obj({ Type: 'Font', Subtype: 'Type1', BaseFont: 'Helvetica' }));
    const secret = context.register(context.flateStream(`BT /F1 9 Tf (${SECRET}) Tj ET`, { Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 100, 20] }));
    const { content, xObjects } = first(context);
    const shared = context.register(context.obj({ Font: { F1: font }, XObject: { Fm2: secret, ...xObjects } }));
    for (const stream of [content, context.flateStream('/Fm2 Do')]) {
      const page = document.addPage([300, 300]);
      page.node.set(PDFName.of('Resources'), shared);
      page.node.set(PDFName.of('Contents'), context.register(stream));
    }
    return sourceOf(await document.save(), 2);
  }

  test('a page painting a picture that inflates to 192 MB is copied at once, the picture never inflated', async () => {
    const side = 8000;
    const source = await twoPages((context) => ({
      content: context.flateStream(`q 300 0 0 300 0 0 cm /Im1 Do Q`),
      xObjects: {
        Im1: context.register(
          context.stream(deflateSync(Buffer.alloc(side * side * 3), { level: 9 }), {
            Type: 'XObject',
            Subtype: 'Image',
            Width: side,
            Height: side,
            ColorSpace: 'DeviceRGB',
            BitsPerComponent: 8,
            Filter: 'FlateDecode',
          }),
        ),
      },
    }));
    // The highest resident memory of the process so far, in KiB: inflating the picture would raise it by 192 MB.
    const before = process.resourceUsage().maxRSS;
    const started = performance.now();
    const { bytes: output } = await buildOutputPdf([pageOf(source, 0)], sourceMap(source));
    const elapsed = performance.now() - started;
    const grown = (process.resourceUsage().maxRSS - before) / 1024;
    console.info(`picture bomb of ${(source.bytes.length / 1024).toFixed(0)} KB: copied in ${elapsed.toFixed(0)} ms, highest memory +${grown.toFixed(0)} MiB`);
    await expectNoSecret(output);
    // Inflating the picture would hold its 192 MB: the memory shows it whatever the machine's load,
    // which the time (printed above) does not.
    expect(grown).toBeLessThan(64);
    // The search for the secret decodes the whole picture: seconds alone, far more on a loaded machine.
  }, 120_000);

  test('content too large to look through is refused when pages are left out, and copied whole when none are', async () => {
    const source = await twoPages((context) => ({ content: context.stream(deflateSync(Buffer.alloc(100 << 20, 0x20)), { Filter: 'FlateDecode' }) }));
    await expect(buildOutputPdf([pageOf(source, 0)], sourceMap(source))).rejects.toThrow(
      'Die Datei „Bericht.pdf“ enthält auf Seite 1 mehr Inhalt, als sich beim Übernehmen einzelner Seiten prüfen lässt. Bitte übernehmen Sie die Datei ganz.',
    );
    await qpdfCheck((await buildOutputPdf([pageOf(source, 1), pageOf(source, 0)], sourceMap(source))).bytes);
  });

  test('content that cannot be read is copied whole when no page is left out, else made flat as a redacted page is', async () => {
    const source = await twoPages((context) => ({ content: context.stream('/Fm2 Do', { Filter: 'Unbekannt' }) }));
    const whole = await PDFDocument.load((await buildOutputPdf([pageOf(source, 0), pageOf(source, 1)], sourceMap(source))).bytes);
    expect(whole.getPageCount()).toBe(2);
    // Node cannot draw pages, so making it flat fails here; Chromium's test sees the flat page.
    await expect(buildOutputPdf([pageOf(source, 0)], sourceMap(source))).rejects.toThrow(/^Die Datei „Bericht\.pdf“ ist innen beschädigt/);
  });
});
