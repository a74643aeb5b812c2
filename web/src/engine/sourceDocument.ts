import {
  PDFArray,
  PDFCatalog,
  PDFContext,
  PDFDict,
  PDFHeader,
  PDFHexString,
  PDFName,
  PDFNumber,
  PDFObjectParser,
  PDFPageLeaf,
  PDFPageTree,
  PDFRawStream,
  PDFRef,
  PDFString,
  type PDFObject,
  type PDFStream,
} from '@cantoo/pdf-lib';
import { CipherTransformFactory } from './pdfLibCrypto';
import type { Source } from './model';
import { readStreamData } from './streamFilters';
import { finishSteps, pacedSteps, type Steps } from './writerSpeed';

// The writer reads a source as the renderer does, so that a copy holds what the app showed:
// each object where the cross-reference puts it (its /Prev chain, cross-reference streams and
// the streams a hybrid file names), a free entry as nothing, the trailer that the last
// `startxref` names. Objects defined twice, trailers and objects the cross-reference does not
// name are not read. Only where the renderer gives up on the cross-reference and indexes the
// whole file is the file indexed here too, by the renderer's rules.

const KEY = {
  length: PDFName.of('Length'),
  prev: PDFName.of('Prev'),
  xRefStm: PDFName.of('XRefStm'),
  root: PDFName.of('Root'),
  pages: PDFName.of('Pages'),
  kids: PDFName.of('Kids'),
  count: PDFName.of('Count'),
  encrypt: PDFName.of('Encrypt'),
  info: PDFName.of('Info'),
  id: PDFName.of('ID'),
  size: PDFName.of('Size'),
  w: PDFName.of('W'),
  index: PDFName.of('Index'),
  first: PDFName.of('First'),
  n: PDFName.of('N'),
  linearized: PDFName.of('Linearized'),
  l: PDFName.of('L'),
  h: PDFName.of('H'),
  o: PDFName.of('O'),
  e: PDFName.of('E'),
  t: PDFName.of('T'),
  p: PDFName.of('P'),
  type: PDFName.of('Type'),
  page: PDFName.of('Page'),
  catalog: PDFName.of('Catalog'),
  pagesType: PDFName.of('Pages'),
};

const ascii = (text: string) => [...text].map((char) => char.charCodeAt(0));
const KEYWORD = {
  xref: ascii('xref'),
  trailer: ascii('trailer'),
  obj: ascii('obj'),
  stream: ascii('stream'),
  endstream: ascii('endstream'),
  endobj: ascii('endobj'),
  startxref: ascii('startxref'),
  header: ascii('%PDF-'),
};
const CR = 0x0d;
const LF = 0x0a;
const LESS_THAN = 0x3c;
const GREATER_THAN = 0x3e;
const LEFT_BRACKET = 0x5b;
const RIGHT_BRACKET = 0x5d;
const isWhitespace = (byte: number) => byte === 0x00 || byte === 0x09 || byte === LF || byte === 0x0c || byte === CR || byte === 0x20;
const isDigit = (byte: number) => byte >= 0x30 && byte <= 0x39;
/** Bytes that end a bare word such as `obj` or `n`. */
const isDelimiter = (byte: number) => isWhitespace(byte) || '()<>[]{}/%'.includes(String.fromCharCode(byte));
/** A cross-reference stream may not hold more than this many entries: the renderer reads them one by one too. */
const MAX_XREF_STREAM_BYTES = 256 << 20;
/**
 * Elements of arrays and dictionaries read between two chances to pause: a page tree's one list
 * of a hundred thousand pages must not be read in one go.
 */
const ELEMENTS_PER_CHANCE = 256;
/** Entries of a cross-reference section, or nodes of a walk, between two chances to pause. */
const ENTRIES_PER_CHANCE = 1024;

type Entry = { free: true } | { free: false; offset: number; gen: number; compressed: boolean };

/** The cross-reference as the renderer gives up on it: the file must be indexed. */
class BrokenXref extends Error {}

/**
 * Reads objects of the file: their syntax is the library's, streams are cut as the renderer
 * cuts them. One instance decrypts, one does not (cross-reference streams, the /Encrypt entry).
 */
class ObjectReader extends PDFObjectParser {
  constructor(
    private readonly fileBytes: Uint8Array,
    context: PDFContext,
    private readonly lengthOf: (value: PDFObject | undefined) => number | undefined,
    private readonly cipher?: CipherTransformFactory,
  ) {
    super(new ByteStream(fileBytes), context, false, cipher);
    // Strings and names are copied out; stream data stays a view of the source's bytes, which
    // nothing writes to: a copy of every stream cost a large merge as much as all its other steps.
    (this.bytes as unknown as { slice(start: number, end: number): Uint8Array }).slice = (start, end) => fileBytes.subarray(start, end);
  }

  at(offset: number): this {
    this.bytes.moveTo(offset);
    return this;
  }

  offset(): number {
    return this.bytes.offset();
  }

  skipSpace(): void {
    this.skipWhitespaceAndComments();
  }

  /** An unsigned whole number, or undefined (and nothing consumed) when none stands here. */
  integer(): number | undefined {
    this.skipWhitespaceAndComments();
    if (this.bytes.done() || !isDigit(this.bytes.peek())) return undefined;
    return this.parseRawInt();
  }

  /** A bare word that is exactly `keyword`. */
  word(keyword: number[]): boolean {
    this.skipWhitespaceAndComments();
    const start = this.bytes.offset();
    if (!this.matchKeyword(keyword)) return false;
    if (!this.bytes.done() && !isDelimiter(this.bytes.peek())) {
      this.bytes.moveTo(start);
      return false;
    }
    return true;
  }

  /** `num gen obj` and the object after it; undefined when the header says otherwise. */
  *indirectObject(num: number, gen: number, decrypt: boolean): Steps<PDFObject | undefined> {
    if (this.integer() !== num || this.integer() !== gen || !this.word(KEYWORD.obj)) return undefined;
    this.skipWhitespaceAndComments();
    return yield* this.object(decrypt ? PDFRef.of(num, gen) : undefined);
  }

  // The library's reading of arrays and dictionaries, in steps that may pause between elements;
  // everything else is read by the library itself.
  private elementsRead = 0;

  *object(ref?: PDFRef): Steps<PDFObject> {
    this.skipWhitespaceAndComments();
    const byte = this.bytes.peek();
    if (byte === LEFT_BRACKET) return yield* this.arraySteps(ref);
    if (byte === LESS_THAN && this.bytes.peekAhead(1) === LESS_THAN) return yield* this.dictOrStreamSteps(ref);
    return super.parseObject(ref);
  }

  /** An element of an array or a dictionary: one without elements of its own is read at once. */
  private *element(ref?: PDFRef): Steps<PDFObject> {
    if ((this.elementsRead += 1) % ELEMENTS_PER_CHANCE === 0) yield;
    this.skipWhitespaceAndComments();
    const byte = this.bytes.peek();
    const nested = byte === LEFT_BRACKET || (byte === LESS_THAN && this.bytes.peekAhead(1) === LESS_THAN);
    return nested ? yield* this.object(ref) : super.parseObject(ref);
  }

  private *arraySteps(ref?: PDFRef): Steps<PDFArray> {
    this.bytes.assertNext(LEFT_BRACKET);
    this.skipWhitespaceAndComments();
    const array = PDFArray.withContext(this.context);
    while (this.bytes.peek() !== RIGHT_BRACKET) {
      array.push(yield* this.element(ref));
      this.skipWhitespaceAndComments();
    }
    this.bytes.assertNext(RIGHT_BRACKET);
    return array;
  }

  private *dictSteps(ref?: PDFRef): Steps<PDFDict> {
    this.bytes.assertNext(LESS_THAN);
    this.bytes.assertNext(LESS_THAN);
    this.skipWhitespaceAndComments();
    const entries = new Map<PDFName, PDFObject>();
    while (!this.bytes.done() && this.bytes.peek() !== GREATER_THAN && this.bytes.peekAhead(1) !== GREATER_THAN) {
      const key = this.parseName();
      entries.set(key, yield* this.element(ref));
      this.skipWhitespaceAndComments();
    }
    this.skipWhitespaceAndComments();
    this.bytes.assertNext(GREATER_THAN);
    this.bytes.assertNext(GREATER_THAN);
    const type = entries.get(KEY.type);
    if (type === KEY.catalog) return PDFCatalog.fromMapWithContext(entries, this.context);
    if (type === KEY.pagesType) return PDFPageTree.fromMapWithContext(entries, this.context);
    if (type === KEY.page) return PDFPageLeaf.fromMapWithContext(entries, this.context);
    return PDFDict.fromMapWithContext(entries, this.context);
  }

  protected override parseArray(ref?: PDFRef): PDFArray {
    return finishSteps(this.arraySteps(ref));
  }

  protected override parseDict(ref?: PDFRef): PDFDict {
    return finishSteps(this.dictSteps(ref));
  }

  protected override parseDictOrStream(ref?: PDFRef): PDFDict | PDFStream {
    return finishSteps(this.dictOrStreamSteps(ref));
  }

  private *dictOrStreamSteps(ref?: PDFRef): Steps<PDFDict | PDFStream> {
    const dict = yield* this.dictSteps(ref);
    const afterDict = this.bytes.offset();
    this.skipWhitespaceAndComments();
    if (!this.matchKeyword(KEYWORD.stream)) {
      this.bytes.moveTo(afterDict);
      return dict;
    }
    // The data begins after the line end that follows the keyword.
    const bytes = this.fileBytes;
    let start = this.bytes.offset();
    while (start < bytes.length && bytes[start] !== LF && bytes[start] !== CR) start += 1;
    if (bytes[start] === CR && bytes[start + 1] === LF) start += 1;
    start = Math.min(start + 1, bytes.length);
    let length = this.lengthOf(dict.get(KEY.length)) ?? 0;
    let end = start + length;
    this.bytes.moveTo(Math.min(end, bytes.length));
    this.skipWhitespaceAndComments();
    if (end > bytes.length || !this.matchKeyword(KEYWORD.endstream)) {
      // A wrong length: the data runs up to the keyword, as the renderer finds it.
      const keyword = findEndstream(bytes, start);
      if (keyword < 0) throw new Error('stream without end');
      length = keyword - start;
      end = keyword;
      this.bytes.moveTo(keyword);
      this.matchKeyword(KEYWORD.endstream);
    }
    let contents = bytes.subarray(start, end);
    if (this.cipher && ref) contents = this.cipher.createCipherTransform(ref.objectNumber, ref.generationNumber).decryptBytes(contents);
    return PDFRawStream.of(dict, contents);
  }
}

// The library's byte stream, which it does not export, reached through a parser made for it.
const ByteStream = (PDFObjectParser.forBytes(new Uint8Array(), PDFContext.create()) as unknown as { bytes: object }).bytes.constructor as new (
  bytes: Uint8Array,
) => never;

/** Where "endstream" (or the renderer's accepted misspellings of it) begins after `from`; -1 if nowhere. */
function findEndstream(bytes: Uint8Array, from: number): number {
  const tails = [ascii('stream'), ascii('steam'), ascii('strea')];
  for (let at = from; at + 3 <= bytes.length; at += 1) {
    if (bytes[at] !== 0x65 || bytes[at + 1] !== 0x6e || bytes[at + 2] !== 0x64) continue;
    for (const tail of tails) {
      let matched = 0;
      while (matched < tail.length && bytes[at + 3 + matched] === tail[matched]) matched += 1;
      if (matched >= 6) return at;
      if (matched >= tail.length) {
        if (isWhitespace(bytes[at + 3 + matched])) return at;
        break;
      }
    }
  }
  return -1;
}

function lastIndexOf(bytes: Uint8Array, needle: number[], before = bytes.length): number {
  for (let at = Math.min(before, bytes.length - needle.length); at >= 0; at -= 1) {
    let index = 0;
    while (index < needle.length && bytes[at + index] === needle[index]) index += 1;
    if (index === needle.length) return at;
  }
  return -1;
}

function indexOf(bytes: Uint8Array, needle: number[], from = 0): number {
  for (let at = from; at + needle.length <= bytes.length; at += 1) {
    let index = 0;
    while (index < needle.length && bytes[at + index] === needle[index]) index += 1;
    if (index === needle.length) return at;
  }
  return -1;
}

/** One source's file as the renderer reads it, into a context of the writing library. */
class SourceReader {
  readonly context = PDFContext.create();
  /** Offsets count from the header, wherever it stands. */
  private base = 0;
  private entries: Array<Entry | undefined> = [];
  private trailer?: PDFDict;
  /** The first dictionary read in the cross-reference chain. */
  private topDict?: PDFDict;
  private readonly loaded = new Map<number, PDFObject | null>();
  private readonly loading = new Set<number>();
  private readonly objectStreams = new Map<number, { reader: ObjectReader; offsets: number[]; first: number } | null>();
  private readonly plain: ObjectReader;
  private reader: ObjectReader;
  /** Offsets of the cross-reference streams read, each once. */
  private readonly xrefStreams = new Set<number>();
  /** Objects whose entry points at something else: the renderer fails on them. */
  private readonly misplaced = new Set<number>();

  constructor(
    private readonly bytes: Uint8Array,
    private readonly decrypt: boolean,
  ) {
    this.plain = new ObjectReader(bytes, this.context, (value) => this.lengthOf(value));
    this.reader = this.plain;
  }

  /**
   * Every object is read once, in steps that pause for the page, before the checks that look at
   * the page tree: these then find the objects read, where they read a long file in one go.
   */
  *read(): Steps<PDFContext> {
    this.readHeader();
    try {
      yield* this.readXrefChain([this.startXref()], false);
      if (!this.topDict) throw new BrokenXref();
      this.useTrailer(this.topDict);
      yield* this.loadEvery();
      if (!this.hasPageRoot()) throw new BrokenXref();
      if (yield* this.rendererIndexesFile()) throw new BrokenXref();
    } catch (failure) {
      if (!(failure instanceof BrokenXref)) throw failure;
      yield* this.indexFile();
      yield* this.loadEvery();
      if (!this.hasPageRoot()) throw new Error('no catalog');
    }
    yield* this.assignAll();
    return this.context;
  }

  private readHeader(): void {
    const at = indexOf(this.bytes.subarray(0, Math.min(this.bytes.length, 1 << 20)), KEYWORD.header);
    if (at < 0) return;
    this.base = at;
    const version = /^(\d+)\.(\d+)/.exec(String.fromCharCode(...this.bytes.subarray(at + 5, at + 12)));
    if (version) this.context.header = PDFHeader.forVersion(Number(version[1]), Number(version[2]));
  }

  /** Where the renderer begins: after the first object of a linearized file, else at the last `startxref`. */
  private startXref(): number {
    const linearizedEnd = this.linearizedFirstObjectEnd();
    if (linearizedEnd !== undefined) return linearizedEnd - this.base;
    const at = lastIndexOf(this.bytes, KEYWORD.startxref);
    if (at < 0) return 0;
    let position = at + KEYWORD.startxref.length;
    while (position < this.bytes.length && isWhitespace(this.bytes[position])) position += 1;
    let digits = '';
    while (position < this.bytes.length && this.bytes[position] >= 0x20 && this.bytes[position] <= 0x39) digits += String.fromCharCode(this.bytes[position++]);
    const offset = parseInt(digits, 10);
    return Number.isNaN(offset) ? 0 : offset;
  }

  private linearizedFirstObjectEnd(): number | undefined {
    try {
      const reader = this.plain.at(this.base);
      const num = reader.integer();
      const gen = reader.integer();
      if (num === undefined || gen === undefined || !reader.word(KEYWORD.obj)) return undefined;
      reader.skipSpace();
      const dict = reader.parseObject();
      if (!(dict instanceof PDFDict)) return undefined;
      const linearized = dict.get(KEY.linearized);
      if (!(linearized instanceof PDFNumber) || !(linearized.asNumber() > 0)) return undefined;
      const positive = (key: PDFName, zero = false) => {
        const value = dict.get(key);
        return value instanceof PDFNumber && Number.isInteger(value.asNumber()) && (zero ? value.asNumber() >= 0 : value.asNumber() > 0);
      };
      if (!positive(KEY.l) || (dict.get(KEY.l) as PDFNumber).asNumber() !== this.bytes.length - this.base) return undefined;
      const hints = dict.get(KEY.h);
      if (!(hints instanceof PDFArray) || (hints.size() !== 2 && hints.size() !== 4)) return undefined;
      if (!hints.asArray().every((hint) => hint instanceof PDFNumber && Number.isInteger(hint.asNumber()) && hint.asNumber() > 0)) return undefined;
      if (![KEY.o, KEY.e, KEY.n, KEY.t].every((key) => positive(key)) || (dict.has(KEY.p) && !positive(KEY.p, true))) return undefined;
      const endobj = indexOf(this.bytes, KEYWORD.endobj, this.base);
      if (endobj < 0) return undefined;
      let position = endobj + KEYWORD.endobj.length;
      while (position < this.bytes.length && isWhitespace(this.bytes[position])) position += 1;
      return position;
    } catch {
      return undefined;
    }
  }

  /** Reads sections from `queue` on, each older one filling only numbers the newer left open. */
  private *readXrefChain(queue: number[], recovering: boolean): Steps<void> {
    const seen = new Set<number>();
    while (queue.length > 0) {
      const start = queue.shift()!;
      if (seen.has(start)) continue;
      seen.add(start);
      try {
        const reader = this.plain.at(this.base + start);
        let dict: PDFDict;
        if (reader.word(KEYWORD.xref)) {
          dict = yield* this.readXrefTable(reader);
          this.topDict ??= dict;
          const stream = dict.get(KEY.xRefStm);
          if (stream instanceof PDFNumber && Number.isInteger(stream.asNumber()) && !this.xrefStreams.has(stream.asNumber())) {
            this.xrefStreams.add(stream.asNumber());
            queue.push(stream.asNumber());
          }
        } else {
          const num = reader.integer();
          const gen = reader.integer();
          if (num === undefined || gen === undefined || !reader.word(KEYWORD.obj)) throw new Error('no cross-reference here');
          reader.skipSpace();
          const stream = reader.parseObject();
          if (!(stream instanceof PDFRawStream)) throw new Error('no cross-reference stream');
          yield* this.readXrefStream(stream);
          dict = stream.dict;
          this.topDict ??= dict;
        }
        const prev = dict.get(KEY.prev);
        if (prev instanceof PDFNumber && Number.isInteger(prev.asNumber())) queue.push(prev.asNumber());
        else if (prev instanceof PDFRef) queue.push(prev.objectNumber);
      } catch {
        // The renderer skips a section it cannot read and goes on with the rest.
      }
    }
    if (!recovering && !this.topDict) throw new BrokenXref();
  }

  private *readXrefTable(reader: ObjectReader): Steps<PDFDict> {
    for (let read = 1; ; read += 1) {
      if (read % ENTRIES_PER_CHANCE === 0) yield;
      if (reader.word(KEYWORD.trailer)) break;
      let first = reader.integer();
      const count = reader.integer();
      if (first === undefined || count === undefined) throw new Error('bad subsection');
      for (let index = 0; index < count; index += 1) {
        if ((read += 1) % ENTRIES_PER_CHANCE === 0) yield;
        const offset = reader.integer();
        const gen = reader.integer();
        const kind = reader.word([0x6e]) ? 'n' : reader.word([0x66]) ? 'f' : undefined;
        if (offset === undefined || gen === undefined || !kind) throw new Error('bad entry');
        if (index === 0 && kind === 'f' && first === 1) first = 0;
        this.entries[first + index] ??= kind === 'f' ? { free: true } : { free: false, offset, gen, compressed: false };
      }
    }
    const first = this.entries[0];
    if (first && !first.free) throw new Error('object 0 in use');
    reader.skipSpace();
    const trailer = reader.parseObject();
    if (trailer instanceof PDFDict) return trailer;
    if (trailer instanceof PDFRawStream) return trailer.dict;
    throw new Error('no trailer');
  }

  private *readXrefStream(stream: PDFRawStream): Steps<void> {
    const integer = (value: PDFObject | undefined) => {
      const resolved = value instanceof PDFRef ? this.object(value) : value;
      return resolved instanceof PDFNumber && Number.isInteger(resolved.asNumber()) ? resolved.asNumber() : undefined;
    };
    const widthsValue = this.resolved(stream.dict.get(KEY.w));
    const widths = widthsValue instanceof PDFArray ? widthsValue.asArray().map(integer) : [];
    const indexValue = this.resolved(stream.dict.get(KEY.index));
    const ranges = indexValue instanceof PDFArray ? indexValue.asArray().map(integer) : [0, integer(stream.dict.get(KEY.size))];
    const data = readStreamData(this.context, stream, MAX_XREF_STREAM_BYTES);
    if (!data.ok) throw new Error('unreadable cross-reference stream');
    const [typeWidth, offsetWidth, genWidth] = widths;
    let position = 0;
    const field = (width: number) => {
      let value = 0;
      for (let byte = 0; byte < width; byte += 1) {
        if (position >= data.bytes.length) throw new Error('cross-reference stream ends early');
        value = value * 256 + data.bytes[position++];
      }
      return value;
    };
    for (let range = 0; range < ranges.length; range += 2) {
      const first = ranges[range];
      const count = ranges[range + 1];
      if (first === undefined || count === undefined) throw new Error('bad range');
      if (typeWidth === undefined || offsetWidth === undefined || genWidth === undefined) throw new Error('bad widths');
      for (let index = 0; index < count; index += 1) {
        if (index % ENTRIES_PER_CHANCE === ENTRIES_PER_CHANCE - 1) yield;
        const type = typeWidth === 0 ? 1 : field(typeWidth);
        const offset = field(offsetWidth);
        const gen = field(genWidth);
        if (type > 2) throw new Error('bad entry type');
        this.entries[first + index] ??= type === 0 ? { free: true } : { free: false, offset, gen, compressed: type === 2 };
      }
    }
  }

  private useTrailer(trailer: PDFDict): void {
    this.trailer = trailer;
    const info = trailer.get(KEY.info);
    const id = trailer.get(KEY.id);
    const size = trailer.get(KEY.size);
    const encrypt = trailer.get(KEY.encrypt);
    this.reader = this.plain;
    let decrypting = false;
    if (encrypt && this.decrypt) {
      const encryptDict = this.resolved(encrypt);
      if (encryptDict instanceof PDFDict) {
        const ids = this.resolved(id);
        const first = ids instanceof PDFArray ? this.resolved(ids.get(0)) : undefined;
        const fileId = first instanceof PDFString || first instanceof PDFHexString ? first.asBytes() : new Uint8Array();
        const cipher = new CipherTransformFactory(encryptDict, fileId, '');
        this.reader = new ObjectReader(this.bytes, this.context, (value) => this.lengthOf(value), cipher);
        // What was read so far to find the trailer is read again, decrypted.
        this.loaded.clear();
        this.objectStreams.clear();
        this.context.isDecrypted = true;
        decrypting = true;
      }
    }
    this.context.trailerInfo = {
      Root: trailer.get(KEY.root),
      Info: info,
      ID: id,
      Size: size instanceof PDFNumber ? size : undefined,
      // A stale or broken /Encrypt, where the renderer found no usable encryption, says nothing
      // of the file; it is kept only to be seen.
      Encrypt: decrypting ? undefined : encrypt,
    } as PDFContext['trailerInfo'];
  }

  private hasPageRoot(): boolean {
    const root = this.resolved(this.trailer?.get(KEY.root));
    return root instanceof PDFDict && this.resolved(root.get(KEY.pages)) instanceof PDFDict;
  }

  /**
   * The renderer looks up the first and the last page as soon as it opens a file, and indexes the
   * whole file when an entry on the way points at another object than the one asked for. Where the
   * last page cannot be found, it walks the whole tree.
   */
  private *rendererIndexesFile(): Steps<boolean> {
    const first = yield* this.walkToPage(0);
    if (first === 'misplaced') return true;
    const root = this.resolved(this.trailer?.get(KEY.root)) as PDFDict;
    const pages = this.resolved(root.get(KEY.pages)) as PDFDict;
    const count = this.throwsInRenderer(pages.get(KEY.count)) ? undefined : this.resolved(pages.get(KEY.count));
    if (count instanceof PDFNumber && Number.isInteger(count.asNumber())) {
      if (count.asNumber() <= 1) return false;
      const last = yield* this.walkToPage(count.asNumber() - 1);
      if (last !== 'failed') return last === 'misplaced';
    }
    return yield* this.treeMeetsMisplaced(root.get(KEY.pages)!);
  }

  /** True when the renderer fails on fetching `value` for an entry that holds another object. */
  private throwsInRenderer(value: PDFObject | undefined): boolean {
    if (!(value instanceof PDFRef)) return false;
    const entry = this.entryOf(value.objectNumber);
    if (!entry) return false;
    if (!entry.compressed && entry.gen !== value.generationNumber) return true;
    this.load(value.objectNumber);
    return this.misplaced.has(value.objectNumber);
  }

  /** The renderer's way down the tree to page `index`, counting by the branches' counts. */
  private *walkToPage(index: number): Steps<'found' | 'misplaced' | 'failed'> {
    const root = this.resolved(this.trailer?.get(KEY.root)) as PDFDict;
    const rootEntry = root.get(KEY.pages);
    const pending: PDFObject[] = [this.resolved(rootEntry)!];
    const visited = new Set<PDFRef>(rootEntry instanceof PDFRef ? [rootEntry] : []);
    const isPage = (node: PDFDict) => this.resolved(node.get(KEY.type)) === KEY.page || !node.has(KEY.kids);
    let current = 0;
    for (let step = 1; pending.length > 0; step += 1) {
      if (step % ENTRIES_PER_CHANCE === 0) yield;
      const entry = pending.pop()!;
      if (entry instanceof PDFRef) {
        if (visited.has(entry)) return 'failed';
        visited.add(entry);
        if (this.throwsInRenderer(entry)) return 'misplaced';
        const node = this.resolved(entry);
        if (node instanceof PDFDict) {
          if (this.throwsInRenderer(node.get(KEY.type))) return 'misplaced';
          if (isPage(node)) {
            if (current === index) return 'found';
            current += 1;
            continue;
          }
        }
        if (node === undefined) return 'failed';
        pending.push(node);
        continue;
      }
      if (!(entry instanceof PDFDict)) return 'failed';
      if (this.throwsInRenderer(entry.get(KEY.count))) return 'misplaced';
      const count = this.resolved(entry.get(KEY.count));
      if (count instanceof PDFNumber && Number.isInteger(count.asNumber()) && count.asNumber() >= 0 && current + count.asNumber() <= index) {
        current += count.asNumber();
        continue;
      }
      if (this.throwsInRenderer(entry.get(KEY.kids))) return 'misplaced';
      const kids = this.resolved(entry.get(KEY.kids));
      if (!(kids instanceof PDFArray)) {
        if (!isPage(entry)) return 'failed';
        if (current === index) return 'found';
        current += 1;
        continue;
      }
      for (let kid = kids.size() - 1; kid >= 0; kid -= 1) pending.push(kids.get(kid));
    }
    return 'failed';
  }

  /** True when a node of the page tree is referred to through an entry that holds another object. */
  private *treeMeetsMisplaced(rootEntry: PDFObject): Steps<boolean> {
    const pending: PDFObject[] = [rootEntry];
    const visited = new Set<number>();
    for (let step = 1; pending.length > 0; step += 1) {
      if (step % ENTRIES_PER_CHANCE === 0) yield;
      const entry = pending.pop()!;
      if (entry instanceof PDFRef) {
        if (visited.has(entry.objectNumber)) continue;
        visited.add(entry.objectNumber);
        if (this.throwsInRenderer(entry)) return true;
      }
      const node = this.resolved(entry);
      if (!(node instanceof PDFDict)) continue;
      const kids = this.resolved(node.get(KEY.kids));
      if (kids instanceof PDFArray) pending.push(...kids.asArray());
    }
    return false;
  }

  /** The entry that makes an object readable; null for free and missing ones, as the renderer has it. */
  private entryOf(num: number): (Entry & { free: false }) | undefined {
    const entry = this.entries[num];
    return entry && !entry.free && entry.offset ? entry : undefined;
  }

  private resolved(value: PDFObject | undefined): PDFObject | undefined {
    return value instanceof PDFRef ? (this.object(value) ?? undefined) : value;
  }

  private lengthOf(value: PDFObject | undefined): number | undefined {
    const length = this.resolved(value);
    return length instanceof PDFNumber && Number.isInteger(length.asNumber()) && length.asNumber() >= 0 ? length.asNumber() : undefined;
  }

  /** The object the reference names, read where its entry says; null where nothing usable is. */
  private object(ref: PDFRef): PDFObject | null {
    const entry = this.entryOf(ref.objectNumber);
    if (!entry || (!entry.compressed && entry.gen !== ref.generationNumber)) return null;
    return this.load(ref.objectNumber);
  }

  private load(num: number): PDFObject | null {
    return finishSteps(this.loadSteps(num));
  }

  private *loadSteps(num: number): Steps<PDFObject | null> {
    const cached = this.loaded.get(num);
    if (cached !== undefined) return cached;
    const entry = this.entryOf(num);
    // A loop through stream lengths: the renderer breaks it the same way.
    if (!entry || this.loading.has(num)) return null;
    this.loading.add(num);
    let object: PDFObject | null = null;
    try {
      if (entry.compressed) object = yield* this.fromObjectStream(entry.offset, entry.gen);
      else {
        const decrypt = this.reader !== this.plain && !this.isEncryptEntry(num);
        const found = yield* (decrypt ? this.reader : this.plain).at(this.base + entry.offset).indirectObject(num, entry.gen, decrypt);
        if (found === undefined) this.misplaced.add(num);
        object = found ?? null;
      }
    } catch {
      object = null;
    } finally {
      this.loading.delete(num);
    }
    this.loaded.set(num, object);
    return object;
  }

  private isEncryptEntry(num: number): boolean {
    const encrypt = this.trailer?.get(KEY.encrypt);
    return encrypt instanceof PDFRef && encrypt.objectNumber === num;
  }

  private *fromObjectStream(streamNumber: number, index: number): Steps<PDFObject | null> {
    let table = this.objectStreams.get(streamNumber);
    if (table === undefined) {
      table = this.readObjectStream(streamNumber);
      this.objectStreams.set(streamNumber, table);
    }
    // The renderer takes the object at the entry's index, whatever number the stream gives it.
    if (!table || index >= table.offsets.length) return null;
    const object = yield* table.reader.at(table.first + table.offsets[index]).object();
    // Streams inside object streams are not allowed; the renderer does not keep them.
    return object instanceof PDFRawStream ? null : object;
  }

  private readObjectStream(streamNumber: number) {
    const stream = this.load(streamNumber);
    if (!(stream instanceof PDFRawStream)) return null;
    const first = this.lengthOf(stream.dict.get(KEY.first));
    const count = this.lengthOf(stream.dict.get(KEY.n));
    if (first === undefined || count === undefined) return null;
    const decoded = readStreamData(this.context, stream, Number.MAX_SAFE_INTEGER);
    if (!decoded.ok) return null;
    const reader = new ObjectReader(decoded.bytes, this.context, () => undefined);
    reader.at(0);
    const offsets: number[] = [];
    for (let index = 0; index < count; index += 1) {
      const num = reader.integer();
      const offset = reader.integer();
      if (num === undefined || offset === undefined) return null;
      offsets.push(offset);
    }
    return { reader, offsets, first };
  }

  /** Reads every object the cross-reference names, pausing between objects and within long ones. */
  private *loadEvery(): Steps<void> {
    for (let num = 1; num < this.entries.length; num += 1) {
      if (!this.entryOf(num)) continue;
      yield* this.loadSteps(num);
      yield;
    }
  }

  /** Every object read, into the context under the reference that names it. */
  private *assignAll(): Steps<void> {
    for (let num = 1; num < this.entries.length; num += 1) {
      if (num % ENTRIES_PER_CHANCE === 0) yield;
      const entry = this.entryOf(num);
      if (!entry) continue;
      const object = this.load(num);
      if (object !== null) this.context.assign(PDFRef.of(num, entry.compressed ? 0 : entry.gen), object);
    }
  }

  /** The renderer's way with a file whose cross-reference it cannot use: every object found by scanning. */
  private *indexFile(): Steps<void> {
    this.entries = [];
    this.loaded.clear();
    this.misplaced.clear();
    this.objectStreams.clear();
    this.topDict = undefined;
    this.trailer = undefined;
    const bytes = this.bytes;
    const text = new TextDecoder('latin1').decode(bytes);
    const trailers: number[] = [];
    const xrefStreams: number[] = [];
    const endOfObject = /\b(endobj|\d+\s+\d+\s+obj|xref|trailer\s*<<)\b/g;
    const endOfTrailer = /\b(startxref|\d+\s+\d+\s+obj)\b/g;
    const objectHeader = /^(\d+)\s+(\d+)\s+obj\b/;
    // How far an object or a trailer at `start` runs: through the first match of `end` after its
    // first word, or up to anything else the pattern finds there.
    const pieceLength = (pattern: RegExp, start: number, wordLength: number, end: string) => {
      pattern.lastIndex = start + wordLength;
      const found = pattern.exec(text);
      if (!found) return bytes.length - start;
      const length = pattern.lastIndex + 1 - start;
      return found[1] === end ? length : length - found[1].length - 1;
    };
    let position = this.base;
    for (let step = 1; position < bytes.length; step += 1) {
      if (step % ENTRIES_PER_CHANCE === 0) yield;
      const byte = bytes[position];
      if (byte === 0x09 || byte === LF || byte === CR || byte === 0x20) {
        position += 1;
        continue;
      }
      if (byte === 0x25) {
        while (position < bytes.length && bytes[position] !== LF && bytes[position] !== CR) position += 1;
        continue;
      }
      let tokenEnd = position;
      while (tokenEnd < bytes.length && bytes[tokenEnd] !== LF && bytes[tokenEnd] !== CR && bytes[tokenEnd] !== 0x3c) tokenEnd += 1;
      const token = text.slice(position, tokenEnd);
      let match: RegExpExecArray | null;
      if (token.startsWith('xref') && (token.length === 4 || /\s/.test(token[4]))) {
        const trailer = indexOf(bytes, KEYWORD.trailer, position);
        position = trailer < 0 ? bytes.length : trailer;
        trailers.push(position);
        const startxref = indexOf(bytes, KEYWORD.startxref, position);
        position = startxref < 0 ? bytes.length : startxref;
      } else if ((match = objectHeader.exec(token))) {
        const num = Number(match[1]);
        const gen = Number(match[2]);
        const existing = this.entries[num];
        if (!existing || (!existing.free && existing.gen === gen)) {
          this.entries[num] = { free: false, offset: position - this.base, gen, compressed: false };
        }
        const contentLength = pieceLength(endOfObject, position, token.length, 'endobj');
        const content = bytes.subarray(position, position + contentLength);
        const xrefTag = indexOf(content, ascii('/XRef'));
        if (xrefTag >= 0 && content[xrefTag + 5] < 64) xrefStreams.push(position - this.base);
        position += Math.max(1, contentLength);
      } else if (token.startsWith('trailer') && (token.length === 7 || /\s/.test(token[7]))) {
        trailers.push(position);
        position += Math.max(1, pieceLength(endOfTrailer, position, token.length, 'startxref'));
      } else position += token.length + 1;
    }
    for (const stream of xrefStreams) {
      this.xrefStreams.add(stream);
      yield* this.readXrefChain([stream], true);
    }
    const dicts: PDFDict[] = [];
    for (const at of trailers) {
      try {
        const reader = this.plain.at(at);
        if (!reader.word(KEYWORD.trailer)) continue;
        reader.skipSpace();
        const dict = reader.parseObject();
        if (dict instanceof PDFDict) dicts.push(dict);
      } catch {
        // Not a trailer after all.
      }
    }
    const encrypted = dicts.some((dict) => dict.has(KEY.encrypt));
    let candidate: PDFDict | undefined;
    for (const dict of dicts) {
      const root = this.resolved(dict.get(KEY.root));
      if (!(root instanceof PDFDict)) continue;
      const pages = this.resolved(root.get(KEY.pages));
      if (!(pages instanceof PDFDict)) continue;
      const count = this.resolved(pages.get(KEY.count));
      if (count instanceof PDFNumber && Number.isInteger(count.asNumber()) && (!encrypted || dict.has(KEY.encrypt)) && dict.has(KEY.id)) {
        candidate = dict;
        break;
      }
      candidate = dict;
    }
    candidate ??= this.topDict;
    if (!candidate && dicts.length === 0) {
      for (let num = 0; num < this.entries.length && !candidate; num += 1) {
        const entry = this.entryOf(num);
        if (!entry) continue;
        const object = this.object(PDFRef.of(num, entry.compressed ? 0 : entry.gen));
        const dict = object instanceof PDFRawStream ? object.dict : object;
        if (dict instanceof PDFDict && dict.has(KEY.root)) candidate = dict;
      }
    }
    if (!candidate) throw new Error('no trailer');
    this.useTrailer(candidate);
  }
}

/**
 * The source parsed for the writer, as the renderer reads it. An encrypted source is decrypted
 * with the empty password, as it opened without one.
 */
export async function parseSource(source: Source): Promise<PDFContext> {
  return pacedSteps(new SourceReader(source.bytes, source.encryption !== undefined).read());
}
