import { deflateSync } from 'node:zlib';
import { PDFDocument, PDFName, type PDFContext, type PDFRawStream, type PDFRef } from '@cantoo/pdf-lib';
import { describe, expect, test } from 'vitest';
import { SECRET } from '../../../tests/support/hostilePdfs';
import { decompressedText, pdftotext, qpdfCheck } from '../../../tests/support/pdfTools';
import { pageOf, sourceMap, sourceOf } from '../../../tests/support/testPdfs';
import type { Source } from './model';
import { buildOutputPdf } from './outputBuilder';

// Pages left out of a copy whose shared content cannot be looked through. A file of its own: the
// search for the secret decodes hundreds of megabytes, and the memory check needs a process
// whose highest memory so far no other test has raised.

async function expectNoSecret(output: Uint8Array): Promise<void> {
  await qpdfCheck(output);
  expect(await decompressedText(output)).not.toContain(SECRET);
  expect(await pdftotext(output)).not.toContain(SECRET);
}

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
          // The fastest level: the copy never looks at how well the picture packs, and level 9 cost 2.5 s.
          context.stream(deflateSync(Buffer.alloc(side * side * 3), { level: 1 }), {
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
