import { describe, expect, test } from 'vitest';
import { SECRET, formPaintingPdf, hostileShapes } from '../../../tests/support/hostilePdfs';
import { decompressedText, pdftotext, qpdfCheck, renderGrey, renderGreyPages, runToolsWith, type GreyPicture } from '../../../tests/support/pdfTools';
import { runInToolProcess } from '../../../tests/support/toolProcess';
import { pageList, pageOf, sourceMap, sourceOf } from '../../../tests/support/testPdfs';
import type { Page } from './model';
import { buildOutputPdf } from './outputBuilder';
import { splitIntoParts } from './split';

// The redacted copy of these files is tested in Chromium, where pages can be made flat.

// Some two hundred tool runs: started by a small process, each costs less than from this one.
runToolsWith(runInToolProcess);

function expectSamePicture(copy: GreyPicture, original: GreyPicture): void {
  expect([copy.width, copy.height]).toEqual([original.width, original.height]);
  expect(Buffer.compare(Buffer.from(copy.grey), Buffer.from(original.grey))).toBe(0);
}

/** Each page of the output drawn by poppler exactly as the source page it copies, of `originals`: the source's pages drawn. */
async function expectSamePictures(output: Uint8Array, originals: readonly GreyPicture[], pages: readonly Page[]): Promise<void> {
  const copies = await renderGreyPages(output);
  expect(copies).toHaveLength(pages.length);
  for (const [index, page] of pages.entries()) expectSamePicture(copies[index], originals[page.sourcePageIndex]);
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
    const originals = await renderGreyPages(bytes);
    const extract = [pageOf(source, 0)];
    const [first, rest] = splitIntoParts(pageList(source, 3), [1]);
    for (const pages of [extract, first.pages]) {
      const { bytes: output } = await buildOutputPdf(pages, sourceMap(source));
      await expectNoSecret(output);
      await expectSamePictures(output, originals, pages);
    }
    const { bytes: second } = await buildOutputPdf(rest.pages, sourceMap(source));
    await qpdfCheck(second);
    await expectSamePictures(second, originals, rest.pages);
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
    const [copy, original] = await Promise.all([renderGrey(output, 1), renderGrey(source.bytes, pages[0].sourcePageIndex + 1)]);
    expectSamePicture(copy, original);
  });
});
