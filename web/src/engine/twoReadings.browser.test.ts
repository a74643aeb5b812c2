import { afterEach, describe, expect, test } from 'vitest';
import { decompressedCounts, pdftotext, qpdfCheck, readThroughCrossReference, renderGrey } from '../../../tests/support/browserPdfTools';
import { SECRET, markerForms } from '../../../tests/support/hostilePdfs';
import { pageList, pageOf, sourceMap } from '../../../tests/support/testPdfs';
import { linearizedElsewherePdf, twoReadingShapes } from '../../../tests/support/twoReadingPdfs';
import { compressForLevel } from './compression';
import { openPdfSource, releasePdfDocuments } from './documents';
import type { Annotation } from './model';
import { buildOutputPdf } from './outputBuilder';

// The redacted and the compressed column of the table in twoReadings.test.ts.

afterEach(() => releasePdfDocuments());

const bar: Annotation = { id: 'r', kind: 'redact', x: 0.1, y: 0.1, width: 0.8, height: 0.6 };
const NO_MARKER = Object.fromEntries(markerForms(SECRET).map((form) => [form, 0]));

async function expectNoMarker(output: Uint8Array): Promise<void> {
  await qpdfCheck(output);
  expect(await decompressedCounts(output, markerForms(SECRET))).toEqual(NO_MARKER);
  expect(await pdftotext(output)).not.toContain(SECRET);
}

describe.each(twoReadingShapes)('$shape', ({ make }) => {
  test('the redacted and the compressed copy hold the pages the app shows, and nothing else', async () => {
    const bytes = make();
    const source = await openPdfSource('Zwei-Lesarten.pdf', bytes);
    const shown = await readThroughCrossReference(bytes);
    const redacted = await buildOutputPdf([pageOf(source, 0), pageOf(source, 1, { annotations: [bar] }), pageOf(source, 2)], sourceMap(source));
    const compressed = await compressForLevel(pageList(source, 3), sourceMap(source), 'preserve-text');
    for (const [output, kept] of [
      [redacted.bytes, [1, 3]],
      [compressed.bytes, [1, 2, 3]],
    ] as const) {
      await expectNoMarker(output);
      for (const number of kept) {
        const [copy, original] = await Promise.all([renderGrey(output, number), renderGrey(shown, number)]);
        expect([copy.width, copy.height]).toEqual([original.width, original.height]);
        expect(copy.grey.every((grey, index) => grey === original.grey[index])).toBe(true);
      }
    }
  });
});

test('a page the writer cannot read as the renderer shows it goes out as the renderer’s picture, and the report says so', async () => {
  const source = await openPdfSource('Linearisiert.pdf', linearizedElsewherePdf(true));
  const { bytes: output, report } = await buildOutputPdf(pageList(source, 3), sourceMap(source));
  expect(report.flatPages).toEqual([1]);
  await expectNoMarker(output);
  const texts = (await pdftotext(output)).split('\f');
  // The picture holds no text; the pages after it are copies.
  expect(texts[0].trim()).toBe('');
  expect(texts[1]).toContain('Seite ZWEI');
  expect(texts[2]).toContain('Seite DREI');
  // The picture is the renderer's page 1, lines at its top, not the tree's first page, lines halfway down.
  const { grey, width } = await renderGrey(output, 1);
  const inked = (top: number, bottom: number) => grey.subarray(top * width, bottom * width).some((value) => value < 128);
  expect(inked(20, 90)).toBe(true);
  expect(inked(370, 450)).toBe(false);
});
