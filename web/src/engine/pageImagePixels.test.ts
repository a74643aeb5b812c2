import { expect, test } from 'vitest';
import { pageImagePixels } from './pageImagePixels';
import { qpdfEncrypt } from '../../../tests/support/pdfTools';
import { posterPdf, runawayPdf, sourceOf, textPdf, type PosterImagePath } from '../../../tests/support/testPdfs';

const pixelsOfPages = async (bytes: Uint8Array, pageCount: number, id: string) => {
  const source = sourceOf(bytes, pageCount, 'Plakat.pdf', id);
  return Promise.all(Array.from({ length: pageCount }, (_, index) => pageImagePixels(source, index)));
};

test.each<[PosterImagePath, number]>([
  // The poster's image and the page's own 10×10 one; the masked image adds its own 10×10.
  ['form', 1000 * 1000 + 100],
  ['soft mask in a pattern', 1000 * 1000 + 200],
  ['annotation appearance', 1000 * 1000 + 100],
  ['inherited resources', 1000 * 1000 + 100],
])('an image reached through %s counts for its page, not for the page that links to it', async (via, pixels) => {
  expect(await pixelsOfPages(await posterPdf(1000, via), 2, `poster-${via}`)).toEqual([pixels, 0]);
});

test.each([
  ['a pattern that fills itself', () => runawayPdf(false, 50), [2500, 0]],
  ['an encrypted file, read without its password', async () => qpdfEncrypt(await posterPdf(300)), [300 * 300 + 100, 0]],
  ['a page of text', () => textPdf(['Nur Text']), [0]],
  ['bytes that are no PDF', async () => new TextEncoder().encode('kein PDF'), [0]],
] as const)('%s', async (name, make, pixels) => {
  expect(await pixelsOfPages(await make(), pixels.length, name)).toEqual(pixels);
});
