import { deflateSync } from 'node:zlib';
import { PDFContext, PDFRawStream, type PDFDict } from '@cantoo/pdf-lib';
import { describe, expect, test } from 'vitest';
import { readStreamData } from './streamFilters';

const CONTENT = 'q 1 0 0 1 72 600 cm /Fm1 Do Q BT /F1 12 Tf (Zeile) Tj ET\n';
const bytes = (text: string) => new Uint8Array(Buffer.from(text, 'latin1'));

const asciiHex = (data: Uint8Array) => bytes(`${Buffer.from(data).toString('hex')}>`);

function ascii85(data: Uint8Array): Uint8Array {
  let out = '';
  for (let at = 0; at < data.length; at += 4) {
    const group = [0, 1, 2, 3].map((offset) => data[at + offset] ?? 0);
    let value = ((group[0] << 24) | (group[1] << 16) | (group[2] << 8) | group[3]) >>> 0;
    const digits: string[] = [];
    for (let digit = 0; digit < 5; digit += 1) {
      digits.unshift(String.fromCharCode(33 + (value % 85)));
      value = Math.floor(value / 85);
    }
    out += digits.slice(0, Math.min(4, data.length - at) + 1).join('');
  }
  return bytes(`${out}~>`);
}

const runLength = (data: Uint8Array) => new Uint8Array([...Array.from(data).flatMap((byte) => [0, byte]), 128]);

/** LZW without any code of more than one byte: 9-bit codes, one per byte, then the end code. */
function lzw(data: Uint8Array): Uint8Array {
  const codes = [256, ...data, 257];
  const out = new Uint8Array(Math.ceil((codes.length * 9) / 8));
  codes.forEach((code, index) => {
    for (let bit = 0; bit < 9; bit += 1) {
      if ((code >> (8 - bit)) & 1) out[(index * 9 + bit) >> 3] |= 0x80 >> ((index * 9 + bit) & 7);
    }
  });
  return out;
}

/** Rows of `columns` bytes, each behind its PNG filter type: Sub, Up, Average and Paeth in turn. */
function pngPredicted(data: Uint8Array, columns: number): Uint8Array {
  const rows = Math.ceil(data.length / columns);
  const plain = new Uint8Array(rows * columns);
  plain.set(data);
  const out: number[] = [];
  for (let row = 0; row < rows; row += 1) {
    const type = (row % 4) + 1;
    out.push(type);
    for (let index = 0; index < columns; index += 1) {
      const at = row * columns + index;
      const left = index > 0 ? plain[at - 1] : 0;
      const up = row > 0 ? plain[at - columns] : 0;
      const upLeft = row > 0 && index > 0 ? plain[at - columns - 1] : 0;
      const [toLeft, toUp, toUpLeft] = [left, up, upLeft].map((value) => Math.abs(left + up - upLeft - value));
      const paeth = toLeft <= toUp && toLeft <= toUpLeft ? left : toUp <= toUpLeft ? up : upLeft;
      const reference = [left, up, (left + up) >> 1, paeth][type - 1];
      out.push((plain[at] - reference) & 0xff);
    }
  }
  return new Uint8Array(out);
}

function tiffPredicted(data: Uint8Array, columns: number): Uint8Array {
  return data.map((byte, at) => (at % columns === 0 ? byte : (byte - data[at - 1]) & 0xff));
}

function read(data: Uint8Array, dict: Record<string, unknown>, limit = 1 << 20) {
  const context = PDFContext.create();
  return readStreamData(context, PDFRawStream.of(context.obj(dict as never) as unknown as PDFDict, data), limit);
}

const content = bytes(CONTENT);

describe('content is read through', () => {
  test.each([
    ['no filter', content, {}],
    ['ASCIIHexDecode and its abbreviation', asciiHex(content), { Filter: 'AHx' }],
    ['ASCII85Decode', ascii85(content), { Filter: 'ASCII85Decode' }],
    ['A85', ascii85(content), { Filter: 'A85' }],
    ['RunLengthDecode as RL', runLength(content), { Filter: 'RL' }],
    ['LZW', lzw(content), { Filter: 'LZW' }],
    ['FlateDecode as Fl', deflateSync(content), { Filter: 'Fl' }],
    ['Flate with PNG predictors', deflateSync(pngPredicted(content, 7)), { Filter: 'FlateDecode', DecodeParms: { Predictor: 15, Columns: 7 } }],
    ['Flate with the TIFF predictor', deflateSync(tiffPredicted(content, 10)), { Filter: 'FlateDecode', DecodeParms: { Predictor: 2, Columns: 10 } }],
    ['LZW with PNG predictors, abbreviated parameters', lzw(pngPredicted(content, 5)), { Filter: 'LZW', DP: { Predictor: 12, Columns: 5 } }],
    [
      'a chain of ASCII85 and Flate with its predictor',
      ascii85(deflateSync(pngPredicted(content, 9))),
      { Filter: ['A85', 'Fl'], DecodeParms: [null, { Predictor: 12, Columns: 9 }] },
    ],
    ['the identity crypt filter', content, { Filter: 'Crypt', DecodeParms: { Name: 'Identity' } }],
  ])('%s', (_, data, dict) => {
    const read_ = read(new Uint8Array(data), dict);
    expect(read_.ok && Buffer.from(read_.bytes).toString('latin1').slice(0, CONTENT.length)).toBe(CONTENT);
  });
});

describe('what cannot be read says so', () => {
  test.each([
    ['a picture filter', { Filter: 'DCTDecode' }, 'unreadable'],
    ['an unknown filter', { Filter: 'Geheim' }, 'unreadable'],
    ['a filter that is no name', { Filter: 7 }, 'unreadable'],
    ['Flate data that is no Flate data', { Filter: 'FlateDecode' }, 'unreadable'],
    ['a predictor with bits per component no viewer reads', { Filter: 'Fl', DecodeParms: { Predictor: 12, BitsPerComponent: 3 } }, 'unreadable'],
  ])('%s', (_, dict, reason) => {
    expect(read(bytes('kein Inhalt'), dict)).toEqual({ ok: false, reason });
  });

  // Read in steps no larger than the limit allows; a step that comes back short is the end.
  test.each([
    ['exactly the limit', 1000, 1000, true],
    ['one byte more than the limit', 1001, 1000, false],
    ['several steps of 1 MiB and a short last one', (5 << 19) + 3, 4 << 20, true],
    ['a whole number of steps of 1 MiB', 2 << 20, 4 << 20, true],
  ])('data of %s', (_, length, limit, whole) => {
    const data = Buffer.alloc(length);
    for (let at = 0; at < length; at += 1) data[at] = (at * 7 + (at >> 11)) & 0xff;
    const result = read(new Uint8Array(deflateSync(data)), { Filter: 'FlateDecode' }, limit);
    if (whole) expect(result.ok && Buffer.from(result.bytes).equals(data)).toBe(true);
    else expect(result).toEqual({ ok: false, reason: 'too-large' });
  });

  test('data that inflates past the limit is given up soon after it, long before all of it is inflated', () => {
    const bomb = new Uint8Array(deflateSync(Buffer.alloc(64 << 20, 0x20)));
    const timed = (limit: number) => {
      const started = performance.now();
      const result = read(bomb, { Filter: 'FlateDecode' }, limit);
      return { result, ms: performance.now() - started };
    };
    const whole = timed(128 << 20);
    const cut = timed(1 << 20);
    expect(whole.result.ok).toBe(true);
    expect(cut.result).toEqual({ ok: false, reason: 'too-large' });
    // Timed one after the other, so a loaded machine slows both; the cut one does a sixty-fourth of the work.
    expect(cut.ms).toBeLessThan(whole.ms / 4);
  });
});
