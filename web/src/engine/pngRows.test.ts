import { deflateSync, inflateSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { pngRgbRows } from './pngRows';

const chunk = (type: string, data: Uint8Array | number[]) => {
  const body = Uint8Array.from(data);
  const out = new Uint8Array(12 + body.length);
  new DataView(out.buffer).setUint32(0, body.length);
  out.set([...type].map((char) => char.charCodeAt(0)), 4);
  out.set(body, 8);
  // The reader does not check the checksum; it stays zero.
  return out;
};
const header = (width: number, height: number, depth = 8, colourType = 2, interlace = 0) => {
  const data = new Uint8Array(13);
  const view = new DataView(data.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  data.set([depth, colourType, 0, 0, interlace], 8);
  return chunk('IHDR', data);
};
const join = (...parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
};
const signature = Uint8Array.from([137, 80, 78, 71, 13, 10, 26, 10]);

// Two rows of two RGB pixels, each row led by its filter byte (0: none, 1: sub).
const rows = Uint8Array.from([0, 255, 0, 0, 0, 0, 255, 1, 10, 20, 30, 5, 5, 5]);
const compressed = deflateSync(rows);
const png = (...chunks: Uint8Array[]) => join(signature, ...chunks);

describe('pngRgbRows', () => {
  test('the IDAT data of an 8-bit RGB PNG, joined across chunks, is the zlib stream of the filtered rows', () => {
    const split = Math.floor(compressed.length / 2);
    const file = png(header(2, 2), chunk('sRGB', [0]), chunk('IDAT', compressed.subarray(0, split)), chunk('IDAT', compressed.subarray(split)), chunk('IEND', []));
    const result = pngRgbRows(file)!;
    expect([result.width, result.height]).toEqual([2, 2]);
    expect(inflateSync(result.data)).toEqual(Buffer.from(rows));
  });

  test('in place, the rows are the same, gathered at the start of the PNG’s own buffer', () => {
    // Three chunks of unequal length, the PNG a view into a larger buffer.
    const third = Math.floor(compressed.length / 3);
    const parts = [compressed.subarray(0, third), compressed.subarray(third, third + 1), compressed.subarray(third + 1)];
    const file = png(header(2, 2), chunk('sRGB', [0]), ...parts.map((part) => chunk('IDAT', part)), chunk('IEND', []));
    const room = new Uint8Array(file.length + 20);
    room.set(file, 7);
    const view = room.subarray(7, 7 + file.length);
    const copied = pngRgbRows(view.slice())!;
    const result = pngRgbRows(view, true)!;
    expect([result.width, result.height]).toEqual([2, 2]);
    expect(result.data.buffer).toBe(room.buffer);
    expect(result.data.byteOffset).toBe(7);
    expect(result.data).toEqual(copied.data);
    expect(inflateSync(result.data)).toEqual(Buffer.from(rows));
    // Nothing before the view is touched.
    expect([...room.subarray(0, 7)]).toEqual([0, 0, 0, 0, 0, 0, 0]);
  });

  test.each([
    ['with an alpha channel', png(header(2, 2, 8, 6), chunk('IDAT', compressed), chunk('IEND', []))],
    ['with a palette', png(header(2, 2, 8, 3), chunk('IDAT', compressed), chunk('IEND', []))],
    ['of 16 bits per sample', png(header(2, 2, 16), chunk('IDAT', compressed), chunk('IEND', []))],
    ['interlaced', png(header(2, 2, 8, 2, 1), chunk('IDAT', compressed), chunk('IEND', []))],
    ['without pixels', png(header(2, 2), chunk('IEND', []))],
    ['of no size', png(header(0, 2), chunk('IDAT', compressed), chunk('IEND', []))],
    ['cut short inside a chunk', png(header(2, 2), chunk('IDAT', compressed)).subarray(0, 40)],
    ['not a PNG at all', Uint8Array.from([255, 216, 255, 224, 0, 16, 74, 70, 73, 70])],
  ])('a PNG %s gives nothing to pass through', (_, file) => {
    expect(pngRgbRows(file)).toBeNull();
  });
});
