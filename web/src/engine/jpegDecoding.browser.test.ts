import { PDFDocument } from '@cantoo/pdf-lib';
import { expect, test } from 'vitest';
import { compareJpegDecoders, decoderTable, oursIsRight } from '../../../tests/support/jpegDecoderComparison';
import { JpegBitmapDecoder, decodedPixels, installJpegDecoding, type NativeImageDecoder } from './jpegDecoding';
import { differingBytes, grainJpeg, pixelsOf } from '../../../tests/support/testImages';

// The browser's decoder may round differently from the script decoder; above this the two
// pictures cannot be told apart by eye.
const SAME_PICTURE_DB = 40;

async function canvasJpegPdf(): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const image = await document.embedJpg(await grainJpeg(301, 211));
  document.addPage([301, 211]).drawImage(image, { x: 0, y: 0, width: 301, height: 211 });
  return document.save();
}

// Nineteen files, each drawn three ways and judged by poppler: minutes on a loaded machine.
test('every JPEG kind that the browser decodes looks as the script decoder draws it, unless the script decoder is the one that is wrong; the rest stays in script', { timeout: 300_000 }, async () => {
  const rows = await compareJpegDecoders([{ kind: "Chromium's canvas encoder, grain", bytes: await canvasJpegPdf() }]);
  const table = decoderTable(rows, SAME_PICTURE_DB);
  for (const row of rows.filter((row) => row.oursUsed && !oursIsRight(row))) {
    expect(row.ours, `${row.kind}\n${table}`).toBeGreaterThanOrEqual(SAME_PICTURE_DB);
  }
  // Only arithmetic coding, which the library's script decoder does not read.
  expect(rows.filter((row) => oursIsRight(row) && row.ours < SAME_PICTURE_DB).map((row) => row.kind), table).toEqual(['arithmetic coding']);
  // The library itself keeps these from any native decoder.
  expect(rows.filter((row) => !row.oursUsed).map((row) => row.kind), table).toEqual([
    'CMYK (Adobe)',
    'PDF says ColorTransform 0',
    'PDF inverts with Decode [1 0 1 0 1 0]',
  ]);
});

test('decodes one after another and at once, larger and smaller, each give the picture a fresh decode gives', async () => {
  const browserDecoder = (globalThis as unknown as { ImageDecoder: NativeImageDecoder }).ImageDecoder;
  // Installed into a stand-in scope, so that this page's own decoder stays as it is.
  installJpegDecoding({ createImageBitmap, OffscreenCanvas, ImageDecoder: browserDecoder } as unknown as typeof globalThis);
  const jpegs = await Promise.all([[301, 211], [640, 480], [120, 90], [641, 479], [300, 212]].map(([width, height]) => grainJpeg(width, height)));
  const fresh = await Promise.all(jpegs.map(async (jpeg) => pixelsOf(await createImageBitmap(await decodedPixels(browserDecoder, jpeg)))));
  const decode = async (jpeg: Uint8Array) => (await new JpegBitmapDecoder({ data: jpeg as BufferSource, type: 'image/jpeg' }).decode()).image;
  const oneByOne: ImageBitmap[] = [];
  for (const jpeg of jpegs) oneByOne.push(await decode(jpeg));
  const atOnce = await Promise.all(jpegs.map(decode));
  for (const [index, pixels] of fresh.entries()) {
    for (const [way, bitmaps] of [['one by one', oneByOne], ['at once', atOnce]] as const) {
      expect(differingBytes(pixelsOf(bitmaps[index]), pixels), `picture ${index + 1}, ${way}`).toBe(0);
    }
  }
});
