import { describe, expect, test } from 'vitest';
import { SECRET, formPaintingPdf, hostileShapes, markerForms } from '../../../tests/support/hostilePdfs';
import { decompressedText, pdftotext, qpdfCheck, renderGrey, renderGreyPages, runToolsWith, type GreyPicture } from '../../../tests/support/pdfTools';
import { runInToolProcess } from '../../../tests/support/toolProcess';
import { pageList, pageOf, sourceMap, sourceOf } from '../../../tests/support/testPdfs';
import type { OutputOptions, Page, Source } from './model';
import { buildOutputPdf } from './outputBuilder';
import { splitIntoParts } from './split';

// The redacted copy of these files is tested in Chromium, where pages can be made flat.

// Some two hundred tool runs: started by a small process, each costs less than from this one.
runToolsWith(runInToolProcess);

function expectSamePicture(copy: GreyPicture, original: GreyPicture): void {
  expect([copy.width, copy.height]).toEqual([original.width, original.height]);
  expect(Buffer.compare(Buffer.from(copy.grey), Buffer.from(original.grey))).toBe(0);
}

/** Each page of the output drawn by poppler exactly as the source page it copies; `originalOf` gives that page drawn. */
async function expectSamePictures(output: Uint8Array, pages: readonly Page[], originalOf: (page: Page) => GreyPicture): Promise<void> {
  const copies = await renderGreyPages(output);
  expect(copies).toHaveLength(pages.length);
  for (const [index, page] of pages.entries()) expectSamePicture(copies[index], originalOf(page));
}

async function expectNoSecret(output: Uint8Array): Promise<void> {
  await qpdfCheck(output);
  const bytes = await decompressedText(output);
  for (const form of markerForms(SECRET)) expect(bytes.includes(form), JSON.stringify(form)).toBe(false);
  expect(await pdftotext(output)).not.toContain(SECRET);
}

/** The operations of the app on a three-page file, and whether each leaves page 2 out. */
const operations: Array<[string, (source: Source, other: Source) => { pages: readonly Page[]; options?: OutputOptions }, boolean]> = [
  ['a plain copy', (source) => ({ pages: pageList(source, 3) }), false],
  ['a merge with another file', (source, other) => ({ pages: [...pageList(source, 3), pageOf(other, 0)] }), false],
  ['an extract of page 1', (source) => ({ pages: [pageOf(source, 0)] }), true],
  ['the first part of a split after page 1', (source) => ({ pages: splitIntoParts(pageList(source, 3), [1])[0].pages }), true],
  ['the second part of that split', (source) => ({ pages: splitIntoParts(pageList(source, 3), [1])[1].pages }), false],
  ['a compressed copy of pages 1 and 3', (source) => ({ pages: [pageOf(source, 0), pageOf(source, 2)], options: { stripMetadata: true } }), true],
];

// Each shape is a file of its own, and poppler and qpdf run as processes of their own: the
// shapes run side by side, so the file is not the last one its layer waits for.
describe.concurrent.each(hostileShapes)('$shape', ({ make }) => {
  // Made and drawn once for all operations.
  let files: Promise<{ source: Source; other: Source; drawn: (page: Page) => GreyPicture }> | undefined;
  const prepared = () =>
    (files ??= (async () => {
      const bytes = await make();
      expect(await decompressedText(bytes)).toContain(SECRET);
      const source = sourceOf(bytes, 3);
      const other = sourceOf(await formPaintingPdf('split'), 2, 'Andere.pdf', 'src-andere');
      const [originals, others] = await Promise.all([renderGreyPages(bytes), renderGreyPages(other.bytes)]);
      return { source, other, drawn: (page: Page) => (page.sourceId === other.id ? others : originals)[page.sourcePageIndex] };
    })());

  test.each(operations)('%s draws as the source; one that leaves page 2 out carries nothing of it', async (_, chosen, leavesOut) => {
    const { source, other, drawn } = await prepared();
    const { pages, options } = chosen(source, other);
    const { bytes: output } = await buildOutputPdf(pages, sourceMap(source, other), options);
    if (leavesOut) await expectNoSecret(output);
    else await qpdfCheck(output);
    await expectSamePictures(output, pages, drawn);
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
