// Which named resources a content stream uses, read the way the app's renderer reads it, so that
// a copied page takes along what the renderer draws from a shared resource dictionary and
// nothing that it never runs. Its lexer splits operators written without white space by the
// operators it knows, finds the end of inline image data by looking at what follows, lends
// operands left over from one operator to the next that lacks them, and gives up on the rest of
// the stream where the content breaks its syntax. Each step below follows it; where the renderer
// gives up, the reading does too, with `ContentNotFollowed`.

export const RESOURCE_CATEGORIES = ['XObject', 'Font', 'ExtGState', 'ColorSpace', 'Pattern', 'Shading', 'Properties'] as const;
export type ResourceCategory = (typeof RESOURCE_CATEGORIES)[number];
export type ResourceNames = Record<ResourceCategory, Set<string>>;

export function noResourceNames(): ResourceNames {
  return Object.fromEntries(RESOURCE_CATEGORIES.map((category) => [category, new Set<string>()])) as ResourceNames;
}

/** The renderer stops drawing the content here: what follows is not run, and other readers run it. */
export class ContentNotFollowed extends Error {}

class Name {
  constructor(readonly name: string) {}
}
class Command {
  constructor(readonly cmd: string) {}
}
class Reference {}
/** A string: only its place among the operands counts. */
class Text {}
class InlineImage {
  constructor(readonly dict: Map<string, Operand>) {}
}
type Operand = Name | Command | Reference | Text | InlineImage | number | boolean | null | Operand[] | Map<string, Operand>;
const EOF = Symbol('end of content');
type Token = Operand | typeof EOF;

const isCommand = (value: Token | undefined, cmd: string) => value instanceof Command && value.cmd === cmd;

interface OperatorSpec {
  numArgs: number;
  variableArgs: boolean;
  path?: boolean;
}
const fixed = (numArgs: number, path = false): OperatorSpec => ({ numArgs, variableArgs: false, path });
const variable = (numArgs: number): OperatorSpec => ({ numArgs, variableArgs: true });

/**
 * The operators the renderer knows, with their operand counts. The entries without a value are
 * prefixes it also lets a command grow into.
 */
const OPERATORS: Readonly<Record<string, OperatorSpec | null>> = {
  ...Object.fromEntries(['w', 'J', 'j', 'M', 'ri', 'i', 'gs', 'Tc', 'Tw', 'Tz', 'TL', 'Tr', 'Ts', 'Tj', 'TJ', "'", 'CS', 'cs', 'G', 'g', 'sh', 'EI', 'Do', 'MP', 'BMC'].map((op) => [op, fixed(1)])),
  ...Object.fromEntries(['q', 'Q', 'W', 'W*', 'BT', 'ET', 'T*', 'BI', 'ID', 'EMC', 'BX', 'EX'].map((op) => [op, fixed(0)])),
  ...Object.fromEntries(['d', 'Tf', 'Td', 'TD', 'd0', 'DP', 'BDC'].map((op) => [op, fixed(2)])),
  ...Object.fromEntries(['cm', 'Tm', 'd1'].map((op) => [op, fixed(6)])),
  ...Object.fromEntries(['RG', 'rg', '"'].map((op) => [op, fixed(3)])),
  K: fixed(4),
  k: fixed(4),
  m: fixed(2, true),
  l: fixed(2, true),
  c: fixed(6, true),
  v: fixed(4, true),
  y: fixed(4, true),
  re: fixed(4, true),
  ...Object.fromEntries(['h', 'S', 's', 'f', 'F', 'f*', 'B', 'B*', 'b', 'b*', 'n'].map((op) => [op, fixed(0, true)])),
  SC: variable(4),
  sc: variable(4),
  SCN: variable(33),
  scn: variable(33),
  ...Object.fromEntries(['BM', 'BD', 'true', 'fa', 'fal', 'fals', 'false', 'nu', 'nul', 'null'].map((prefix) => [prefix, null])),
};
const INVALID_PATH_OPERATORS_AT_MOST = 10;
const OPERANDS_AT_MOST = 33;

/** 1: white space, 2: delimiter. */
const SPECIAL = new Uint8Array(256);
for (const byte of [0x00, 0x09, 0x0a, 0x0c, 0x0d, 0x20]) SPECIAL[byte] = 1;
for (const byte of [0x25, 0x28, 0x29, 0x2f, 0x3c, 0x3e, 0x5b, 0x5d, 0x7b, 0x7d]) SPECIAL[byte] = 2;
const special = (byte: number) => byte >= 0 && SPECIAL[byte] !== 0;
const isWhiteSpace = (byte: number) => byte === 0x20 || byte === 0x09 || byte === 0x0d || byte === 0x0a;

function hexDigit(byte: number): number {
  if (byte >= 0x30 && byte <= 0x39) return byte & 0x0f;
  if ((byte >= 0x41 && byte <= 0x46) || (byte >= 0x61 && byte <= 0x66)) return (byte & 0x0f) + 9;
  return -1;
}

class ByteStream {
  pos = 0;
  constructor(readonly bytes: Uint8Array) {}
  getByte(): number {
    return this.pos >= 0 && this.pos < this.bytes.length ? this.bytes[this.pos++] : -1;
  }
  peekByte(): number {
    const byte = this.getByte();
    if (byte !== -1) this.pos -= 1;
    return byte;
  }
  peekBytes(length: number): Uint8Array {
    return this.bytes.subarray(this.pos, Math.min(this.pos + length, this.bytes.length));
  }
  // As the renderer's: a step of 0 moves one byte.
  skip(steps = 1): void {
    this.pos += steps || 1;
  }
  getUint16(): number {
    const [first, second] = [this.getByte(), this.getByte()];
    return first === -1 || second === -1 ? -1 : (first << 8) + second;
  }
}

class Lexer {
  private currentChar: number;

  constructor(readonly stream: ByteStream) {
    this.currentChar = stream.getByte();
  }

  private nextChar(): number {
    return (this.currentChar = this.stream.getByte());
  }

  getObj(): Token {
    let comment = false;
    let ch = this.currentChar;
    for (;;) {
      if (ch < 0) return EOF;
      if (comment) {
        if (ch === 0x0a || ch === 0x0d) comment = false;
      } else if (ch === 0x25) {
        comment = true;
      } else if (SPECIAL[ch] !== 1) {
        break;
      }
      ch = this.nextChar();
    }
    switch (ch) {
      case 0x28:
        return this.getString();
      case 0x2f:
        return this.getName();
      case 0x5b:
      case 0x5d:
      case 0x7b:
      case 0x7d:
        this.nextChar();
        return new Command(String.fromCharCode(ch));
      case 0x3c:
        if (this.nextChar() === 0x3c) {
          this.nextChar();
          return new Command('<<');
        }
        return this.getHexString();
      case 0x3e:
        if (this.nextChar() === 0x3e) {
          this.nextChar();
          return new Command('>>');
        }
        return new Command('>');
      case 0x29:
        this.nextChar();
        throw new ContentNotFollowed('a closing parenthesis outside a string');
    }
    if ((ch >= 0x30 && ch <= 0x39) || ch === 0x2b || ch === 0x2d || ch === 0x2e) return this.getNumber();
    let text = String.fromCharCode(ch);
    if (ch < 0x20 || ch > 0x7f) {
      const next = this.stream.peekByte();
      if (next >= 0x20 && next <= 0x7f) {
        this.nextChar();
        return new Command(text);
      }
    }
    // A command ends where it would stop being one the renderer knows.
    let known = OPERATORS[text] !== undefined;
    while ((ch = this.nextChar()) >= 0 && !special(ch)) {
      const longer = text + String.fromCharCode(ch);
      if (known && OPERATORS[longer] === undefined) break;
      if (text.length === 128) throw new ContentNotFollowed('a command too long');
      text = longer;
      known = OPERATORS[text] !== undefined;
    }
    if (text === 'true') return true;
    if (text === 'false') return false;
    if (text === 'null') return null;
    return new Command(text);
  }

  private getNumber(): number {
    let ch = this.currentChar;
    let divideBy = 0;
    let sign = 1;
    if (ch === 0x2d) {
      sign = -1;
      ch = this.nextChar();
      if (ch === 0x2d) ch = this.nextChar();
    } else if (ch === 0x2b) {
      ch = this.nextChar();
    }
    while (ch === 0x0a || ch === 0x0d) ch = this.nextChar();
    if (ch === 0x2e) {
      divideBy = 10;
      ch = this.nextChar();
    }
    if (ch < 0x30 || ch > 0x39) {
      if (isWhiteSpace(ch) || ch === 0x28 || ch === 0x3c || ch === -1) return 0;
      throw new ContentNotFollowed('a number without digits');
    }
    let value = ch - 0x30;
    while ((ch = this.nextChar()) >= 0) {
      if (ch >= 0x30 && ch <= 0x39) {
        if (divideBy !== 0) divideBy *= 10;
        value = value * 10 + ch - 0x30;
      } else if (ch === 0x2e) {
        if (divideBy !== 0) break;
        divideBy = 1;
      } else if (ch !== 0x2d) {
        break;
      }
    }
    return sign * (divideBy !== 0 ? value / divideBy : value);
  }

  /** Strings only count as operands here, so their bytes are skipped, not decoded. */
  private getString(): Text {
    let depth = 1;
    let ch = this.nextChar();
    for (;;) {
      if (ch < 0) return new Text();
      if (ch === 0x28) depth += 1;
      else if (ch === 0x29 && --depth === 0) {
        this.nextChar();
        return new Text();
      } else if (ch === 0x5c) {
        ch = this.nextChar();
        if (ch < 0) return new Text();
        if (ch >= 0x30 && ch <= 0x37) {
          // Up to three octal digits; the byte after a shorter escape is read as it comes.
          ch = this.nextChar();
          if (ch >= 0x30 && ch <= 0x37) {
            ch = this.nextChar();
            if (ch >= 0x30 && ch <= 0x37) ch = this.nextChar();
          }
          continue;
        }
        if (ch === 0x0d && this.stream.peekByte() === 0x0a) this.nextChar();
      }
      ch = this.nextChar();
    }
  }

  private getName(): Name {
    let text = '';
    let ch: number;
    while ((ch = this.nextChar()) >= 0 && !special(ch)) {
      if (ch !== 0x23) {
        text += String.fromCharCode(ch);
        continue;
      }
      ch = this.nextChar();
      if (special(ch)) {
        text += '#';
        break;
      }
      const high = hexDigit(ch);
      if (high === -1) {
        text += `#${String.fromCharCode(ch)}`;
        continue;
      }
      const previous = ch;
      ch = this.nextChar();
      const low = hexDigit(ch);
      if (low === -1) {
        text += `#${String.fromCharCode(previous)}`;
        if (special(ch)) break;
        text += String.fromCharCode(ch);
        continue;
      }
      text += String.fromCharCode((high << 4) | low);
    }
    return new Name(text);
  }

  private getHexString(): Text {
    let ch = this.currentChar;
    for (;;) {
      if (ch < 0) return new Text();
      if (ch === 0x3e) {
        this.nextChar();
        return new Text();
      }
      ch = this.nextChar();
    }
  }
}

class Parser {
  private buf1: Token | undefined;
  private buf2: Token | undefined;

  constructor(private readonly lexer: Lexer) {
    this.buf1 = lexer.getObj();
    this.buf2 = lexer.getObj();
  }

  /** Also after a shift, which the compiler does not see change `buf1`. */
  private atEnd(): boolean {
    return this.buf1 === EOF;
  }

  private shift(): void {
    if (isCommand(this.buf2, 'ID')) {
      // Inline image data follows: it is not lexed.
      this.buf1 = this.buf2;
      this.buf2 = undefined;
    } else {
      this.buf1 = this.buf2;
      this.buf2 = this.lexer.getObj();
    }
  }

  getObj(): Token {
    const buf1 = this.buf1!;
    this.shift();
    if (buf1 instanceof Command) {
      if (buf1.cmd === 'BI') return this.makeInlineImage();
      if (buf1.cmd === '[') {
        const array: Operand[] = [];
        while (!isCommand(this.buf1, ']') && this.buf1 !== EOF) array.push(this.getObj() as Operand);
        if (this.buf1 === EOF) throw new ContentNotFollowed('the content ends inside an array');
        this.shift();
        return array;
      }
      if (buf1.cmd === '<<') {
        const dict = new Map<string, Operand>();
        while (!isCommand(this.buf1, '>>') && this.buf1 !== EOF) {
          if (!(this.buf1 instanceof Name)) {
            this.shift();
            continue;
          }
          const key = this.buf1.name;
          this.shift();
          if (this.atEnd()) break;
          dict.set(key, this.getObj() as Operand);
        }
        if (this.buf1 === EOF) throw new ContentNotFollowed('the content ends inside a dictionary');
        // Before "stream" the renderer leaves the ">>" to be read again, as a command it does not know.
        if (isCommand(this.buf2, 'stream')) return dict;
        this.shift();
        return dict;
      }
      return buf1;
    }
    if (Number.isInteger(buf1) && Number.isInteger(this.buf1) && isCommand(this.buf2, 'R')) {
      this.shift();
      this.shift();
      return new Reference();
    }
    return buf1;
  }

  private makeInlineImage(): InlineImage {
    const dict = new Map<string, Operand>();
    while (!isCommand(this.buf1, 'ID') && this.buf1 !== EOF) {
      if (!(this.buf1 instanceof Name)) throw new ContentNotFollowed('an inline image whose key is no name');
      const key = this.buf1.name;
      this.shift();
      if (this.atEnd()) break;
      dict.set(key, this.getObj() as Operand);
    }
    const filter = dict.get('F') || dict.get('Filter');
    const first = Array.isArray(filter) ? filter[0] : filter;
    if (first instanceof Reference) throw new ContentNotFollowed('an inline image whose filter is elsewhere');
    const stream = this.lexer.stream;
    switch (first instanceof Name ? first.name : undefined) {
      case 'DCT':
      case 'DCTDecode':
        findMarkedEnd(stream, jpegEndFound);
        break;
      case 'A85':
      case 'ASCII85Decode':
        findMarkedEnd(stream, ascii85EndFound);
        break;
      case 'AHx':
      case 'ASCIIHexDecode':
        findMarkedEnd(stream, asciiHexEndFound);
        break;
      default:
        findDataEnd(stream);
    }
    this.buf2 = new Command('EI');
    this.shift();
    return new InlineImage(dict);
  }
}

/**
 * Past the "EI" that ends inline image data of no particular filter: one followed by white space,
 * then only text, then operators that the renderer knows, each with the operands it takes.
 */
function findDataEnd(stream: ByteStream): void {
  const lookahead = 15;
  let state = 0;
  let ch: number;
  let maybeEnd: number | undefined;
  while ((ch = stream.getByte()) !== -1) {
    if (state === 0) {
      state = ch === 0x45 ? 1 : 0;
    } else if (state === 1) {
      state = ch === 0x49 ? 2 : 0;
    } else if (ch === 0x20 || ch === 0x0a || ch === 0x0d) {
      maybeEnd = stream.pos;
      const following = stream.peekBytes(lookahead);
      if (following.length === 0) break;
      for (let index = 0; index < following.length; index += 1) {
        const byte = following[index];
        if (byte === 0x00 && following[index + 1] !== 0x00) continue;
        if (byte !== 0x0a && byte !== 0x0d && (byte < 0x20 || byte > 0x7f)) {
          state = 0;
          break;
        }
      }
      if (state !== 2) continue;
      const ahead = new Lexer(new ByteStream(stream.peekBytes(5 * lookahead)));
      let operands = 0;
      for (;;) {
        const token = ahead.getObj();
        if (token === EOF) {
          state = 0;
          break;
        }
        if (token instanceof Command) {
          const spec = OPERATORS[token.cmd];
          if (!spec) {
            state = 0;
            break;
          }
          if (spec.variableArgs ? operands <= spec.numArgs : operands === spec.numArgs) break;
          operands = 0;
          continue;
        }
        operands += 1;
      }
      if (state === 2) break;
    } else {
      state = 0;
    }
  }
  if (ch === -1 && maybeEnd !== undefined) stream.skip(-(stream.pos - maybeEnd));
}

/** JPEG markers followed by a segment length. */
const JPEG_SEGMENTS = new Set([0xfe, ...[...Array(0x30).keys()].map((offset) => 0xc0 + offset).filter((marker) => marker !== 0xc8 && (marker < 0xd0 || marker > 0xd9))]);

/**
 * Past the "EI" after data whose filter marks its end, found by `markFound`; without that mark,
 * from the data's start as for data of no particular filter.
 */
function findMarkedEnd(stream: ByteStream, markFound: (stream: ByteStream) => boolean): void {
  const start = stream.pos;
  if (markFound(stream)) {
    skipPastEI(stream);
    return;
  }
  stream.skip(-(stream.pos - start));
  findDataEnd(stream);
}

/** Past the end marker of JPEG data, segments skipped by their lengths. */
function jpegEndFound(stream: ByteStream): boolean {
  let byte: number;
  while ((byte = stream.getByte()) !== -1) {
    if (byte !== 0xff) continue;
    const marker = stream.getByte();
    if (marker === 0xd9) return true;
    if (marker === 0xff) {
      stream.skip(-1);
    } else if (JPEG_SEGMENTS.has(marker)) {
      const length = stream.getUint16();
      stream.skip(length > 2 ? length - 2 : -2);
    }
  }
  return false;
}

/** Past the "~>" that ends ASCII85 data, or at an "EI" after a "~" and white space. */
function ascii85EndFound(stream: ByteStream): boolean {
  let ch: number;
  while ((ch = stream.getByte()) !== -1) {
    if (ch !== 0x7e) continue;
    const tilde = stream.pos;
    ch = stream.peekByte();
    while (isWhiteSpace(ch)) {
      stream.skip();
      ch = stream.peekByte();
    }
    if (ch === 0x3e) {
      stream.skip();
      return true;
    }
    if (stream.pos > tilde) {
      const next = stream.peekBytes(2);
      if (next[0] === 0x45 && next[1] === 0x49) return true;
    }
  }
  return false;
}

/** Past the ">" that ends hexadecimal data. */
function asciiHexEndFound(stream: ByteStream): boolean {
  let ch: number;
  while ((ch = stream.getByte()) !== -1) if (ch === 0x3e) return true;
  return false;
}

/** Past the next "EI" and the byte after it. */
function skipPastEI(stream: ByteStream): void {
  let state = 0;
  let ch: number;
  while ((ch = stream.getByte()) !== -1) {
    if (state === 0) state = ch === 0x45 ? 1 : 0;
    else if (state === 1) state = ch === 0x49 ? 2 : 0;
    else break;
  }
}

/** Which operand of an operator that the renderer runs names a resource. */
const NAMING_OPERATORS: Readonly<Record<string, { category: ResourceCategory; operand: 'first' | 'second' | 'last' }>> = {
  Do: { category: 'XObject', operand: 'first' },
  Tf: { category: 'Font', operand: 'first' },
  gs: { category: 'ExtGState', operand: 'first' },
  cs: { category: 'ColorSpace', operand: 'first' },
  CS: { category: 'ColorSpace', operand: 'first' },
  scn: { category: 'Pattern', operand: 'last' },
  SCN: { category: 'Pattern', operand: 'last' },
  sh: { category: 'Shading', operand: 'first' },
  // Marked content with a property list by name: /Tag /Name BDC.
  BDC: { category: 'Properties', operand: 'second' },
  DP: { category: 'Properties', operand: 'second' },
};

/** Colour space names that never paint with a pattern. */
const DEVICE_SPACES = new Set(['G', 'DeviceGray', 'RGB', 'DeviceRGB', 'DeviceRGBA', 'CMYK', 'DeviceCMYK']);
const FILL_DEVICE = new Set(['g', 'rg', 'k']);
const STROKE_DEVICE = new Set(['G', 'RG', 'K']);

/**
 * Whether a colour set by name may paint a pattern: not before any colour space is set on a
 * page's own content, not in a device colour space; otherwise it may (a colour space by name, or
 * one that a form inherits from where it is painted).
 */
class PatternSpaces {
  private saved: Array<[boolean, boolean]> = [];

  constructor(
    public fill: boolean,
    public stroke: boolean,
  ) {}

  follow(operator: string, args: readonly Operand[]): void {
    if (operator === 'q') this.saved.push([this.fill, this.stroke]);
    else if (operator === 'Q') [this.fill, this.stroke] = this.saved.pop() ?? [this.fill, this.stroke];
    else if (operator === 'cs') this.fill = !(args[0] instanceof Name && DEVICE_SPACES.has(args[0].name));
    else if (operator === 'CS') this.stroke = !(args[0] instanceof Name && DEVICE_SPACES.has(args[0].name));
    else if (FILL_DEVICE.has(operator)) this.fill = false;
    else if (STROKE_DEVICE.has(operator)) this.stroke = false;
  }
}

/**
 * The resources a content stream names in the operators the renderer runs, by category. Streams
 * of one page are read as one; `pageContent` says they are, so they start with no colour space
 * set, where a form starts with that of the content painting it. Throws `ContentNotFollowed`
 * where the renderer gives up on the rest.
 */
export function resourceNamesUsed(bytes: Uint8Array, into: ResourceNames = noResourceNames(), pageContent = false): ResourceNames {
  const parser = new Parser(new Lexer(new ByteStream(bytes)));
  const patterns = new PatternSpaces(!pageContent, !pageContent);
  // Operands an operator had too many of, lent to a later one that has too few.
  const leftOver: Operand[] = [];
  let pathOperator = false;
  let invalidPathOperators = 0;
  let args: Operand[] = [];
  for (;;) {
    const token = parser.getObj();
    if (token === EOF) return into;
    if (!(token instanceof Command)) {
      if (token === null) continue;
      args.push(token);
      if (args.length > OPERANDS_AT_MOST) throw new ContentNotFollowed('too many operands');
      continue;
    }
    const spec = OPERATORS[token.cmd];
    // An unknown command is passed over, its operands kept for the next.
    if (!spec) continue;
    if (!pathOperator) invalidPathOperators = 0;
    pathOperator = spec.path === true;
    if (!spec.variableArgs) {
      while (args.length > spec.numArgs) leftOver.push(args.shift()!);
      while (args.length < spec.numArgs && leftOver.length > 0) args.unshift(leftOver.pop()!);
      if (args.length < spec.numArgs) {
        if (pathOperator && ++invalidPathOperators > INVALID_PATH_OPERATORS_AT_MOST) throw new ContentNotFollowed('too many broken path operators');
        args = [];
        continue;
      }
    }
    // The renderer reads a pattern's name only in a pattern colour space.
    if (!(token.cmd === 'scn' && !patterns.fill) && !(token.cmd === 'SCN' && !patterns.stroke)) noteNamed(token.cmd, args, into);
    patterns.follow(token.cmd, args);
    args = [];
  }
}

function noteNamed(operator: string, args: Operand[], into: ResourceNames): void {
  if (operator === 'EI') {
    if (args[0] instanceof InlineImage) noteInlineImageColourSpace(args[0].dict, into);
    return;
  }
  const naming = NAMING_OPERATORS[operator];
  // The renderer reads a property list only after a tag.
  if (!naming || (naming.operand === 'second' && !(args[0] instanceof Name))) return;
  const operand = naming.operand === 'first' ? args[0] : naming.operand === 'second' ? args[1] : args[args.length - 1];
  if (operand instanceof Name) into[naming.category].add(operand.name);
}

/** `/CS /Name` or `/ColorSpace [/Indexed /Name …]` in an inline image's dictionary. */
function noteInlineImageColourSpace(dict: Map<string, Operand>, into: ResourceNames): void {
  for (const key of ['CS', 'ColorSpace']) {
    const value = dict.get(key);
    const names = value instanceof Name ? [value] : Array.isArray(value) ? value.filter((entry) => entry instanceof Name) : [];
    for (const name of names) into.ColorSpace.add(name.name);
  }
}
