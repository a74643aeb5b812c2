// Just enough of the content-stream syntax to learn which XObjects a page paints, so
// that a copied page takes along only those and not every image of a shared resource
// dictionary.

const WHITESPACE = new Set([0x00, 0x09, 0x0a, 0x0c, 0x0d, 0x20]);
const DELIMITERS = new Set([0x28, 0x29, 0x3c, 0x3e, 0x5b, 0x5d, 0x7b, 0x7d, 0x2f, 0x25]);

const isRegular = (byte: number) => !WHITESPACE.has(byte) && !DELIMITERS.has(byte);

function latin1(bytes: Uint8Array, start: number, end: number): string {
  let text = '';
  for (let index = start; index < end; index += 1) text += String.fromCharCode(bytes[index]);
  return text;
}

function decodeName(raw: string): string {
  return raw.replace(/#([0-9a-fA-F]{2})/g, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)));
}

function skipLiteralString(bytes: Uint8Array, start: number): number {
  let depth = 0;
  for (let index = start; index < bytes.length; index += 1) {
    const byte = bytes[index];
    if (byte === 0x5c) index += 1;
    else if (byte === 0x28) depth += 1;
    else if (byte === 0x29 && --depth === 0) return index + 1;
  }
  return bytes.length;
}

/** Position after the "EI" that ends inline image data starting at `start`. */
function skipInlineImageData(bytes: Uint8Array, start: number): number {
  for (let index = start; index + 1 < bytes.length; index += 1) {
    if (
      bytes[index] === 0x45 &&
      bytes[index + 1] === 0x49 &&
      (index === start || WHITESPACE.has(bytes[index - 1])) &&
      (index + 2 === bytes.length || WHITESPACE.has(bytes[index + 2]) || DELIMITERS.has(bytes[index + 2]))
    ) {
      return index + 2;
    }
  }
  return bytes.length;
}

/** Names of the XObjects that a content stream paints with the Do operator. */
export function xObjectNamesPainted(bytes: Uint8Array): Set<string> {
  const names = new Set<string>();
  let lastName: string | null = null;
  let index = 0;
  while (index < bytes.length) {
    const byte = bytes[index];
    if (WHITESPACE.has(byte)) {
      index += 1;
    } else if (byte === 0x25) {
      while (index < bytes.length && bytes[index] !== 0x0a && bytes[index] !== 0x0d) index += 1;
    } else if (byte === 0x28) {
      index = skipLiteralString(bytes, index);
      lastName = null;
    } else if (byte === 0x3c && bytes[index + 1] !== 0x3c) {
      while (index < bytes.length && bytes[index] !== 0x3e) index += 1;
      index += 1;
      lastName = null;
    } else if (byte === 0x2f) {
      let end = index + 1;
      while (end < bytes.length && isRegular(bytes[end])) end += 1;
      lastName = decodeName(latin1(bytes, index + 1, end));
      index = end;
    } else if (DELIMITERS.has(byte)) {
      index += byte === 0x3c || byte === 0x3e ? 2 : 1;
      lastName = null;
    } else {
      let end = index;
      while (end < bytes.length && isRegular(bytes[end])) end += 1;
      const token = end - index === 2 ? latin1(bytes, index, end) : '';
      index = end;
      if (token === 'Do' && lastName !== null) names.add(lastName);
      // Inline image data is binary and would throw the tokenizer off.
      if (token === 'ID') index = skipInlineImageData(bytes, index + 1);
      lastName = null;
    }
  }
  return names;
}
