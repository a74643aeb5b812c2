import {
  PDFDict,
  PDFDocument,
  PDFName,
  PDFNumber,
  PDFParser,
  PDFRawStream,
  PDFRef,
  ParseSpeeds,
  type PDFContext,
  type PDFStream,
} from '@cantoo/pdf-lib';
import type { Source } from './model';

// The writing library reads a file from front to back. A stream whose /Length refers to an
// object further on is therefore cut where "endstream" begins, less the line end before it,
// and a stream whose data itself ends in a carriage return or line feed loses that byte: a
// copy would then carry compressed data one byte short. Here every such stream is cut again
// once the whole file is read and its length can be looked up.

const LENGTH = PDFName.of('Length');
const ENDSTREAM = [...'endstream'].map((char) => char.charCodeAt(0));
const CR = 0x0d;
const LF = 0x0a;
const isWhitespace = (byte: number) => byte === 0x00 || byte === 0x09 || byte === LF || byte === 0x0c || byte === CR || byte === 0x20;

/** A stream whose end was found by searching for "endstream", and where that search ended. */
interface SearchedStream {
  ref: PDFRef;
  stream: PDFRawStream;
  /** Offset just after the "endstream" keyword. */
  afterKeyword: number;
}

class ExactStreamParser extends PDFParser {
  private readonly searched: SearchedStream[] = [];

  constructor(private readonly fileBytes: Uint8Array) {
    super(fileBytes, ParseSpeeds.Fast);
    // Stream data stays a view of the source's bytes, which nothing writes to: a copy of every
    // stream cost a large merge as much as all its other steps, fresh memory being dear.
    (this.bytes as unknown as { slice(start: number, end: number): Uint8Array }).slice = (start, end) => fileBytes.subarray(start, end);
  }

  protected override parseDictOrStream(ref?: PDFRef): PDFDict | PDFStream {
    const parsed = super.parseDictOrStream(ref);
    if (ref && parsed instanceof PDFRawStream && parsed.dict.get(LENGTH) instanceof PDFRef) {
      this.searched.push({ ref, stream: parsed, afterKeyword: this.bytes.offset() });
    }
    return parsed;
  }

  async parseExactly(): Promise<PDFContext> {
    const context = await this.parseDocument();
    for (const entry of this.searched) {
      const exact = this.exactData(context, entry);
      if (exact) context.assign(entry.ref, PDFRawStream.of(entry.stream.dict, exact));
    }
    return context;
  }

  /** The stream's data as its /Length gives it, when that ends in the line end before "endstream". */
  private exactData(context: PDFContext, { ref, stream, afterKeyword }: SearchedStream): Uint8Array | undefined {
    if (context.lookup(ref) !== stream) return undefined;
    const length = context.lookup(stream.dict.get(LENGTH));
    if (!(length instanceof PDFNumber) || !Number.isInteger(length.asNumber()) || length.asNumber() < 0) return undefined;
    const bytes = this.fileBytes;
    const keyword = afterKeyword - ENDSTREAM.length;
    if (keyword < 0 || !ENDSTREAM.every((byte, index) => bytes[keyword + index] === byte)) return undefined;
    // Where the search stopped: at the line end before the keyword, CR LF counted as one.
    let cut = keyword;
    if (bytes[keyword - 2] === CR && bytes[keyword - 1] === LF) cut = keyword - 2;
    else if (bytes[keyword - 1] === CR || bytes[keyword - 1] === LF) cut = keyword - 1;
    const start = cut - stream.contents.length;
    const end = start + length.asNumber();
    if (start < 0 || end === cut || end > keyword) return undefined;
    for (let at = end; at < keyword; at += 1) if (!isWhitespace(bytes[at])) return undefined;
    return bytes.subarray(start, end);
  }
}

/**
 * The source parsed by the writing library, each stream exactly as long as the file says. An
 * encrypted source is read through the library's own decryption instead, streams as it cuts them.
 */
export async function parseSource(source: Source): Promise<PDFContext> {
  if (source.encryption) {
    // A file that opened without a password is decrypted with the empty one.
    const document = await PDFDocument.load(source.bytes, { updateMetadata: false, parseSpeed: ParseSpeeds.Fast, password: '' });
    return document.context;
  }
  // Where the renderer found no usable encryption, a stale or broken /Encrypt entry says nothing.
  return new ExactStreamParser(source.bytes).parseExactly();
}
