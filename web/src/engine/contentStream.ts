// Just enough of the content-stream syntax to learn which named resources a content stream
// uses, so that a copied page takes along only those and not everything of a resource
// dictionary that it shares with other pages.

export const RESOURCE_CATEGORIES = ['XObject', 'Font', 'ExtGState', 'ColorSpace', 'Pattern', 'Shading', 'Properties'] as const;
export type ResourceCategory = (typeof RESOURCE_CATEGORIES)[number];
export type ResourceNames = Record<ResourceCategory, Set<string>>;

export function noResourceNames(): ResourceNames {
  return Object.fromEntries(RESOURCE_CATEGORIES.map((category) => [category, new Set<string>()])) as ResourceNames;
}

/** The operators that name a resource, and which of their operands is the name. */
const NAMING_OPERATORS: Readonly<Record<string, { category: ResourceCategory; operand: 'first' | 'last' }>> = {
  Do: { category: 'XObject', operand: 'last' },
  Tf: { category: 'Font', operand: 'first' },
  gs: { category: 'ExtGState', operand: 'last' },
  cs: { category: 'ColorSpace', operand: 'last' },
  CS: { category: 'ColorSpace', operand: 'last' },
  scn: { category: 'Pattern', operand: 'last' },
  SCN: { category: 'Pattern', operand: 'last' },
  sh: { category: 'Shading', operand: 'last' },
  // Marked content with a property list by name: /Tag /Name BDC.
  BDC: { category: 'Properties', operand: 'last' },
  DP: { category: 'Properties', operand: 'last' },
};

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

/** An operand: a name, or anything else; names inside arrays and dictionaries are kept too. */
interface Operand {
  name?: string;
  inner: string[];
}

const isNumberStart = (byte: number) => (byte >= 0x30 && byte <= 0x39) || byte === 0x2b || byte === 0x2d || byte === 0x2e;

/**
 * The resources a content stream names, by category. Streams of one page are read as one: a
 * name may stand at the end of one stream and its operator at the start of the next.
 */
export function resourceNamesUsed(bytes: Uint8Array, into: ResourceNames = noResourceNames()): ResourceNames {
  let operands: Operand[] = [];
  // Arrays and dictionaries being read: the names met inside each.
  const open: string[][] = [];
  // Between BI and ID: the inline image's dictionary, whose colour space may be a resource name.
  let inlineImage: Operand[] | null = null;
  const add = (operand: Operand) => {
    if (open.length > 0) {
      if (operand.name !== undefined) open[open.length - 1].push(operand.name);
      open[open.length - 1].push(...operand.inner);
    } else {
      (inlineImage ?? operands).push(operand);
    }
  };

  let index = 0;
  while (index < bytes.length) {
    const byte = bytes[index];
    if (WHITESPACE.has(byte)) {
      index += 1;
    } else if (byte === 0x25) {
      while (index < bytes.length && bytes[index] !== 0x0a && bytes[index] !== 0x0d) index += 1;
    } else if (byte === 0x28) {
      index = skipLiteralString(bytes, index);
      add({ inner: [] });
    } else if (byte === 0x3c && bytes[index + 1] === 0x3c) {
      open.push([]);
      index += 2;
    } else if (byte === 0x3e && bytes[index + 1] === 0x3e) {
      index += 2;
      if (open.length > 0) add({ inner: open.pop()! });
    } else if (byte === 0x3c) {
      while (index < bytes.length && bytes[index] !== 0x3e) index += 1;
      index += 1;
      add({ inner: [] });
    } else if (byte === 0x5b) {
      open.push([]);
      index += 1;
    } else if (byte === 0x5d) {
      index += 1;
      if (open.length > 0) add({ inner: open.pop()! });
    } else if (byte === 0x2f) {
      let end = index + 1;
      while (end < bytes.length && isRegular(bytes[end])) end += 1;
      add({ name: decodeName(latin1(bytes, index + 1, end)), inner: [] });
      index = end;
    } else if (DELIMITERS.has(byte)) {
      // A stray delimiter: skipped as a viewer skips it.
      index += 1;
    } else {
      let end = index;
      while (end < bytes.length && isRegular(bytes[end])) end += 1;
      const token = latin1(bytes, index, Math.min(end, index + 8));
      index = end;
      if (isNumberStart(byte) || token === 'true' || token === 'false' || token === 'null') {
        add({ inner: [] });
        continue;
      }
      // An operator ends whatever arrays or dictionaries were left open.
      open.length = 0;
      if (token === 'BI') {
        inlineImage = [];
      } else if (token === 'ID') {
        if (inlineImage) noteInlineImageColourSpace(inlineImage, into);
        inlineImage = null;
        // Inline image data is binary and would throw the tokenizer off.
        index = skipInlineImageData(bytes, index + 1);
      } else {
        const naming = NAMING_OPERATORS[token];
        const operand = naming && (naming.operand === 'first' ? operands[operands.length - 2] : operands[operands.length - 1]);
        if (operand?.name !== undefined) into[naming.category].add(operand.name);
      }
      operands = [];
    }
  }
  return into;
}

/** `/CS /Name` or `/ColorSpace [/Indexed /Name …]` in an inline image's dictionary. */
function noteInlineImageColourSpace(entries: Operand[], into: ResourceNames): void {
  for (let at = 0; at + 1 < entries.length; at += 2) {
    const key = entries[at].name;
    if (key !== 'CS' && key !== 'ColorSpace') continue;
    const value = entries[at + 1];
    for (const name of value.name !== undefined ? [value.name] : value.inner) into.ColorSpace.add(name);
  }
}
