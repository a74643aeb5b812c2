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

// Each shape is a file of its own, and poppler and qpdf run as processes of their own: the
// shapes run side by side, so the file is not the last one its layer waits for.
describe.concurrent.each(hostileShapes)('$shape', ({ make }) => {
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

describe.concurrent.each([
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
