/**
 * The compressed rows of an 8-bit RGB PNG without interlacing: the same zlib data a PDF image
 * reads with FlateDecode and the PNG predictors, so the pixels pass into a PDF untouched.
 * Other PNGs (alpha, palette, other depths, interlaced, damaged) give null.
 */
export interface PngRows {
  width: number;
  height: number;
  /** The IDAT chunks' data joined: zlib-compressed rows, each with its filter byte. */
  data: Uint8Array;
}

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
const RGB = 2;

/**
 * With `inPlace`, the rows are gathered at the start of the PNG's own buffer, overwriting it,
 * instead of into a new one: a fresh buffer of a page's size costs more than the move.
 */
export function pngRgbRows(png: Uint8Array, inPlace = false): PngRows | null {
  if (png.length < 8 || SIGNATURE.some((byte, index) => png[index] !== byte)) return null;
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  const parts: Uint8Array[] = [];
  let header: { width: number; height: number } | null = null;
  for (let at = 8; at + 12 <= png.length; ) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    const start = at + 8;
    if (start + length + 4 > png.length) return null;
    if (type === 'IHDR') {
      if (length !== 13) return null;
      const [depth, colourType, compression, filter, interlace] = png.subarray(start + 8, start + 13);
      if (depth !== 8 || colourType !== RGB || compression !== 0 || filter !== 0 || interlace !== 0) return null;
      header = { width: view.getUint32(start), height: view.getUint32(start + 4) };
    } else if (type === 'IDAT') {
      parts.push(png.subarray(start, start + length));
    } else if (type === 'IEND') {
      break;
    }
    at = start + length + 4;
  }
  if (!header || header.width === 0 || header.height === 0 || parts.length === 0) return null;
  const length = parts.reduce((sum, part) => sum + part.length, 0);
  const data = inPlace ? png.subarray(0, length) : new Uint8Array(length);
  let offset = 0;
  for (const part of parts) {
    // In place, each part moves towards the start, never over a part not yet moved.
    if (inPlace) png.copyWithin(offset, part.byteOffset - png.byteOffset, part.byteOffset - png.byteOffset + part.length);
    else data.set(part, offset);
    offset += part.length;
  }
  return { ...header, data };
}
