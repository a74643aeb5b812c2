import { PDFArray, PDFDict, PDFName, PDFNumber, PDFRawStream, decodePDFRawStream, type PDFContext, type PDFObject } from '@cantoo/pdf-lib';

// Reads the data of a stream as a viewer does, to learn what content names: every filter that
// the writing library decodes, under its full and its abbreviated name, in any chain, with the
// predictors of their parameters, and never more than a given number of bytes. Pictures are
// not read here: their filters (DCT, JPX, JBIG2, CCITT) yield no content to look at.

/** The decoded bytes, or why there are none. */
export type StreamData = { ok: true; bytes: Uint8Array } | { ok: false; reason: 'unreadable' | 'too-large' };

/** Abbreviations that readers accept for the filters' names. */
const FULL_FILTER_NAMES: Readonly<Record<string, string>> = {
  AHx: 'ASCIIHexDecode',
  A85: 'ASCII85Decode',
  LZW: 'LZWDecode',
  Fl: 'FlateDecode',
  RL: 'RunLengthDecode',
  CCF: 'CCITTFaxDecode',
  DCT: 'DCTDecode',
};
/** Filters whose output the writing library can produce. */
const DECODED = new Set(['ASCIIHexDecode', 'ASCII85Decode', 'LZWDecode', 'FlateDecode', 'RunLengthDecode']);
const CHUNK = 1 << 20;

const KEY = {
  filter: PDFName.of('Filter'),
  decodeParms: PDFName.of('DecodeParms'),
  abbreviatedParms: PDFName.of('DP'),
  predictor: PDFName.of('Predictor'),
  colors: PDFName.of('Colors'),
  bitsPerComponent: PDFName.of('BitsPerComponent'),
  columns: PDFName.of('Columns'),
  name: PDFName.of('Name'),
};

interface Filter {
  name: string;
  parms?: PDFDict;
}

/** The stream's filters in the order they are undone, with their parameters; null when they make no sense. */
export function filtersOf(context: PDFContext, dict: PDFDict): Filter[] | null {
  const filter = context.lookup(dict.get(KEY.filter));
  const parms = context.lookup(dict.get(KEY.decodeParms) ?? dict.get(KEY.abbreviatedParms));
  const parmsAt = (index: number, single: boolean): PDFDict | undefined => {
    const value = single && !(parms instanceof PDFArray) ? parms : parms instanceof PDFArray ? context.lookup(parms.get(index)) : undefined;
    return value instanceof PDFDict ? value : undefined;
  };
  const named = (value: PDFObject | undefined, index: number, single: boolean): Filter | null => {
    const resolved = context.lookup(value);
    if (!(resolved instanceof PDFName)) return null;
    const text = resolved.decodeText();
    return { name: FULL_FILTER_NAMES[text] ?? text, parms: parmsAt(index, single) };
  };
  if (filter === undefined) return [];
  if (filter instanceof PDFArray) {
    const filters = filter.asArray().map((entry, index) => named(entry, index, false));
    return filters.every((entry): entry is Filter => entry !== null) ? filters : null;
  }
  const single = named(filter, 0, true);
  return single ? [single] : null;
}

/** True when the stream is a picture by its filters, whatever its dictionary says. */
export function hasPictureFilter(context: PDFContext, dict: PDFDict): boolean {
  return (filtersOf(context, dict) ?? []).some((filter) => !DECODED.has(filter.name) && filter.name !== 'Crypt');
}

/** The stream's data with every filter undone, at most `limit` bytes at each step. */
export function readStreamData(context: PDFContext, stream: PDFRawStream, limit: number): StreamData {
  const filters = filtersOf(context, stream.dict);
  if (!filters) return { ok: false, reason: 'unreadable' };
  let bytes = stream.contents;
  for (const filter of filters) {
    if (filter.name === 'Crypt') {
      // The document is decrypted as a whole when it is read; only the identity filter is left.
      const cryptName = filter.parms?.get(KEY.name);
      if (cryptName !== undefined && cryptName !== PDFName.of('Identity')) return { ok: false, reason: 'unreadable' };
      continue;
    }
    if (!DECODED.has(filter.name)) return { ok: false, reason: 'unreadable' };
    const step = decodeOne(context, bytes, filter, limit);
    if (!step.ok) return step;
    bytes = step.bytes;
  }
  return bytes.length > limit ? { ok: false, reason: 'too-large' } : { ok: true, bytes };
}

/**
 * Several streams read as one, each followed by a line end, at most `limit` bytes in all: a page's
 * content may be split over several streams anywhere, even inside an operator's operands.
 */
export function readStreamsTogether(context: PDFContext, streams: readonly PDFRawStream[], limit: number): StreamData {
  const parts: Uint8Array[] = [];
  let total = 0;
  for (const stream of streams) {
    const data = readStreamData(context, stream, limit - total);
    if (!data.ok) return data;
    parts.push(data.bytes, LINE_END);
    total += data.bytes.length + 1;
  }
  return { ok: true, bytes: concatenated(parts, total) };
}

const LINE_END = new Uint8Array([0x0a]);

function decodeOne(context: PDFContext, input: Uint8Array, filter: Filter, limit: number): StreamData {
  const single = context.obj({}) as PDFDict;
  single.set(KEY.filter, PDFName.of(filter.name));
  if (filter.parms) single.set(KEY.decodeParms, filter.parms);
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    // The writing library's decoders fill their buffer block by block; reading it in chunks
    // stops a stream that inflates without end soon after the limit. Each read first makes room
    // for all it asks (a page's few operators read in 1 MiB steps cost 3 MiB of fresh memory), so
    // it asks for no more than the limit allows, and a short read is the end.
    const decoder = decodePDFRawStream(PDFRawStream.of(single, input));
    const size = Math.min(CHUNK, limit + 1);
    for (;;) {
      const chunk = decoder.getBytes(size);
      total += chunk.length;
      if (total > limit) return { ok: false, reason: 'too-large' };
      if (chunk.length > 0) chunks.push(new Uint8Array(chunk));
      if (chunk.length < size) break;
    }
  } catch {
    return { ok: false, reason: 'unreadable' };
  }
  const bytes = concatenated(chunks, total);
  if (filter.name !== 'FlateDecode' && filter.name !== 'LZWDecode') return { ok: true, bytes };
  return undoPredictor(context, bytes, filter.parms);
}

/** The chunks one after another, in one array of `total` bytes. */
export function concatenated(chunks: readonly Uint8Array[], total: number): Uint8Array {
  if (chunks.length === 1) return chunks[0];
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

function numberIn(context: PDFContext, parms: PDFDict | undefined, key: PDFName, fallback: number): number {
  const value = context.lookup(parms?.get(key));
  return value instanceof PDFNumber && Number.isInteger(value.asNumber()) ? value.asNumber() : fallback;
}

/**
 * Undoes the TIFF (2) or PNG (10 to 15) predictor that Flate and LZW data may carry; the
 * writing library's decoders leave it in. pdf.js does the same in its worker, out of reach.
 */
function undoPredictor(context: PDFContext, data: Uint8Array, parms: PDFDict | undefined): StreamData {
  const predictor = numberIn(context, parms, KEY.predictor, 1);
  if (predictor <= 1) return { ok: true, bytes: data };
  const colors = numberIn(context, parms, KEY.colors, 1);
  const bits = numberIn(context, parms, KEY.bitsPerComponent, 8);
  const columns = numberIn(context, parms, KEY.columns, 1);
  if (colors < 1 || columns < 1 || ![1, 2, 4, 8, 16].includes(bits)) return { ok: false, reason: 'unreadable' };
  const rowBytes = Math.ceil((colors * bits * columns) / 8);
  const pixelBytes = Math.max(1, Math.ceil((colors * bits) / 8));
  if (predictor === 2) return bits === 8 ? { ok: true, bytes: undoTiff(data, rowBytes, colors) } : { ok: false, reason: 'unreadable' };
  if (predictor >= 10) return { ok: true, bytes: undoPng(data, rowBytes, pixelBytes) };
  return { ok: false, reason: 'unreadable' };
}

function undoTiff(data: Uint8Array, rowBytes: number, colors: number): Uint8Array {
  const out = data.slice();
  for (let row = 0; row < out.length; row += rowBytes) {
    const end = Math.min(row + rowBytes, out.length);
    for (let at = row + colors; at < end; at += 1) out[at] = (out[at] + out[at - colors]) & 0xff;
  }
  return out;
}

/** Each row starts with its own filter type; a last row cut short is kept as far as it goes. */
function undoPng(data: Uint8Array, rowBytes: number, pixelBytes: number): Uint8Array {
  const rows = Math.ceil(data.length / (rowBytes + 1));
  const out = new Uint8Array(rows * rowBytes);
  let length = 0;
  for (let row = 0; row < rows; row += 1) {
    const from = row * (rowBytes + 1);
    const type = data[from];
    const start = row * rowBytes;
    const available = Math.min(rowBytes, data.length - from - 1);
    for (let index = 0; index < available; index += 1) {
      const raw = data[from + 1 + index];
      const left = index >= pixelBytes ? out[start + index - pixelBytes] : 0;
      const up = row > 0 ? out[start - rowBytes + index] : 0;
      const upLeft = row > 0 && index >= pixelBytes ? out[start - rowBytes + index - pixelBytes] : 0;
      let value: number;
      switch (type) {
        case 1:
          value = raw + left;
          break;
        case 2:
          value = raw + up;
          break;
        case 3:
          value = raw + ((left + up) >> 1);
          break;
        case 4:
          value = raw + paeth(left, up, upLeft);
          break;
        default:
          value = raw;
      }
      out[start + index] = value & 0xff;
    }
    length = start + Math.max(0, available);
  }
  return out.subarray(0, length);
}

function paeth(left: number, up: number, upLeft: number): number {
  const estimate = left + up - upLeft;
  const toLeft = Math.abs(estimate - left);
  const toUp = Math.abs(estimate - up);
  const toUpLeft = Math.abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}
