import { afterAll, describe, expect, test } from 'vitest';
import { SECRET, markerForms } from '../../../tests/support/hostilePdfs';
import { decompressedText, pdftotext, qpdfCheck, readThroughCrossReference, renderGreyPages, runToolsWith, type GreyPicture } from '../../../tests/support/pdfTools';
import { runInToolProcess } from '../../../tests/support/toolProcess';
import { pageList, pageOf, sourceMap, sourceOf, textPdf } from '../../../tests/support/testPdfs';
import { linearizedElsewherePdf, misplacedMiddlePagePdf, twoReadingShapes } from '../../../tests/support/twoReadingPdfs';
import { loadPdfDocument, openPdfSource, releasePdfDocuments } from './documents';
import type { Page, Source } from './model';
import { buildOutputPdf } from './outputBuilder';
import { splitIntoParts } from './split';

// Files that read one way front to back and another way through their cross-reference: every
// copy must hold the pages the app shows, as it shows them. The redacted and the compressed
// copy of these files are tested in Chromium, where pages can be drawn.

runToolsWith(runInToolProcess);
afterAll(() => releasePdfDocuments());

/** What the app shows of each page: the renderer's text of it. */
async function rendererTexts(source: Source): Promise<string[]> {
  const document = await loadPdfDocument(source.id, source.bytes);
  const texts: string[] = [];
  for (let number = 1; number <= document.numPages; number += 1) {
    const content = await (await document.getPage(number)).getTextContent();
    texts.push(content.items.map((item) => ('str' in item ? item.str : '')).join(' '));
  }
  return texts;
}

function expectSamePicture(copy: GreyPicture, original: GreyPicture): void {
  expect([copy.width, copy.height]).toEqual([original.width, original.height]);
  expect(Buffer.compare(Buffer.from(copy.grey), Buffer.from(original.grey))).toBe(0);
}

let sourceNumber = 0;

describe.concurrent.each(twoReadingShapes)('$shape', ({ make }) => {
  test('every copy holds the pages the app shows, and nothing that only a front-to-back reading finds', async () => {
    const bytes = make();
    // The secret is in the file, where only a front-to-back reading finds it.
    expect(Buffer.from(bytes).toString('latin1')).toContain(SECRET);
    sourceNumber += 1;
    const source = sourceOf(bytes, 3, 'Zwei-Lesarten.pdf', `src-lesart-${sourceNumber}`);
    const other = sourceOf(await textPdf(['Anderes Blatt']), 1, 'Andere.pdf', `src-andere-${sourceNumber}`);
    const [shown, originals, otherOriginal] = await Promise.all([rendererTexts(source), renderGreyPages(await readThroughCrossReference(bytes)), renderGreyPages(other.bytes)]);
    // What the app shows; poppler draws it from the file as qpdf reads it.
    expect(shown).toHaveLength(3);
    expect(shown[0]).toContain('Betrag: 100 EUR');
    expect(shown.join(' ')).not.toContain(SECRET);
    expect(originals).toHaveLength(3);

    const [firstPart, secondPart] = splitIntoParts(pageList(source, 3), [1]);
    const outputs: Array<[string, readonly Page[]]> = [
      ['copy', pageList(source, 3)],
      ['merge', [pageOf(other, 0), ...pageList(source, 3).reverse()]],
      ['extract', [pageOf(source, 0), pageOf(source, 2)]],
      ['first split part', firstPart.pages],
      ['second split part', secondPart.pages],
    ];
    for (const [operation, pages] of outputs) {
      const { bytes: output, report } = await buildOutputPdf(pages, sourceMap(source, other));
      expect(report.flatPages, operation).toEqual([]);
      await qpdfCheck(output);
      const text = await decompressedText(output);
      for (const form of markerForms(SECRET)) expect(text.includes(form), `${operation}: ${JSON.stringify(form)}`).toBe(false);
      const pageTexts = (await pdftotext(output)).split('\f');
      const copies = await renderGreyPages(output);
      expect(copies, operation).toHaveLength(pages.length);
      for (const [index, page] of pages.entries()) {
        expect(pageTexts[index], operation).not.toContain(SECRET);
        expectSamePicture(copies[index], page.sourceId === other.id ? otherOriginal[0] : originals[page.sourcePageIndex]);
      }
    }
  });
});

test('where the renderer shows another object as a page than the writer reads, every copy takes the object the renderer shows', async () => {
  const bytes = linearizedElsewherePdf();
  const source = sourceOf(bytes, 3, 'Linearisiert.pdf', 'src-linearisiert');
  const other = sourceOf(await textPdf(['Anderes Blatt']), 1, 'Andere.pdf', 'src-linearisiert-andere');
  const shown = await rendererTexts(source);
  expect(shown.map((text) => text.split(' ').slice(0, 2).join(' '))).toEqual(['Seite EINS', 'Seite ZWEI', 'Seite DREI']);
  // Held by the app, or queued for combining: let go of, with the renderer's answers kept from the queue.
  const queued = await openPdfSource('Linearisiert.pdf', bytes, { checksOnly: true });
  expect(queued.shownPages).toHaveLength(3);
  // The renderer opens the next files of a merge, and asks for their pages, before the writer reaches them.
  const before = await Promise.all(
    ['Erstes', 'Zweites', 'Drittes', 'Viertes', 'Fuenftes', 'Sechstes'].map(async (word) => sourceOf(await textPdf([`${word} Blatt`]), 1, `${word}.pdf`, `src-linearisiert-${word}`)),
  );
  for (const file of [source, queued]) {
    const [firstPart] = splitIntoParts(pageList(file, 3), [1]);
    const longMerge = [...before.map((each) => pageOf(each, 0)), pageOf(file, 2), pageOf(file, 0), pageOf(other, 0), pageOf(file, 1)];
    for (const pages of [pageList(file, 3), [pageOf(file, 0), pageOf(file, 2)], [pageOf(other, 0), pageOf(file, 0)], firstPart.pages, longMerge]) {
      const { bytes: output, report } = await buildOutputPdf(pages, sourceMap(file, other, ...before));
      expect(report.flatPages).toEqual([]);
      await qpdfCheck(output);
      const text = await decompressedText(output);
      for (const form of markerForms(SECRET)) expect(text.includes(form), JSON.stringify(form)).toBe(false);
      const pageTexts = (await pdftotext(output)).split('\f');
      for (const [index, page] of pages.entries()) {
        const expected =
          page.sourceId === file.id ? shown[page.sourcePageIndex].split(' ').slice(0, 2).join(' ') : page.sourceId === other.id ? 'Anderes Blatt' : page.sourceName.replace('.pdf', ' Blatt');
        expect(pageTexts[index], file.id).toContain(expected);
      }
    }
  }
});

test('a broken entry that the renderer meets only when it shows that page does not make the writer index the file', async () => {
  const source = sourceOf(misplacedMiddlePagePdf(), 3, 'Teils-kaputt.pdf', 'src-teils-kaputt');
  const document = await loadPdfDocument(source.id, source.bytes);
  expect(document.numPages).toBe(3);
  await expect(document.getPage(2)).rejects.toThrow();
  const { bytes: output } = await buildOutputPdf([pageOf(source, 0), pageOf(source, 2)], sourceMap(source));
  await qpdfCheck(output);
  const text = await pdftotext(output);
  expect(text).toContain('Betrag: 100 EUR');
  expect(text).not.toContain(SECRET);
});
