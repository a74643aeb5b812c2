import { PDFCrossRefStream, PDFParser, PDFStream, PDFStreamWriter, PDFWriter } from '@cantoo/pdf-lib';

// Two of the writing library's steps take time in proportion to the square of a file or copy
// it byte by byte; a merge of large files spent most of its saving there. Both are replaced
// here by steps that write exactly the same bytes. Its reading and writing also pause for the
// page by the clock rather than by counting objects. Importing this module applies them.

/**
 * The longest stretch that reading, building or writing a file works before it lets the page
 * handle input and draw.
 */
export const WORK_SLICE_MS = 40;
/** In a hidden tab each timer waits up to a second: there the library pauses less often. */
const HIDDEN_SLICE_MS = 1000;

/**
 * A replacement for the library's test whether to pause now, asked before each object: true
 * once a slice of work is used up. The library pauses as soon as it hears true, so the next
 * question starts the next slice.
 */
export function slicedTicks(): () => boolean {
  let sliceStart = performance.now();
  let pausing = false;
  return () => {
    const now = performance.now();
    if (pausing) {
      pausing = false;
      sliceStart = now;
      return false;
    }
    const limit = typeof document !== 'undefined' && document.hidden ? HIDDEN_SLICE_MS : WORK_SLICE_MS;
    if (now - sliceStart < limit) return false;
    pausing = true;
    return true;
  };
}

type Ticking = { shouldWaitForTick: () => boolean };

// The library's writers paused when their count of objects written was a multiple of a number;
// they count an object stream as its fifty objects, so after an odd count of other objects that
// never happened again, and a twenty-thousand-page copy compressed all its object streams in one
// task of three seconds.
for (const Writer of [PDFWriter, PDFStreamWriter] as unknown as Array<{ forContext: (...args: unknown[]) => Ticking }>) {
  const forContext = Writer.forContext;
  Writer.forContext = (...args) => Object.assign(forContext(...args), { shouldWaitForTick: slicedTicks() });
}
// The parser's count (of every fifteen hundred objects) took up to a second between pauses.
const parser = PDFParser.prototype as unknown as { parseDocument: (this: Ticking) => Promise<unknown> };
const parseDocument = parser.parseDocument;
parser.parseDocument = function (this: Ticking) {
  this.shouldWaitForTick = slicedTicks();
  return parseDocument.call(this);
};

const ascii = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));
const STREAM_START = ascii('\nstream\n');
const STREAM_END = ascii('\nendstream');

// The library copied every stream's data into the file one byte at a time.
PDFStream.prototype.copyBytesInto = function copyBytesInto(this: PDFStream, buffer: Uint8Array, offset: number): number {
  this.updateDict();
  const start = offset;
  offset += this.dict.copyBytesInto(buffer, offset);
  buffer.set(STREAM_START, offset);
  offset += STREAM_START.length;
  const contents = this.getContents();
  buffer.set(contents, offset);
  offset += contents.length;
  buffer.set(STREAM_END, offset);
  offset += STREAM_END.length;
  return offset - start;
};

interface CrossRefEntry {
  ref: { objectNumber: number };
}

// The library searched the cross-reference entries from the front for each entry it added. The
// entries stay sorted by object number (every entry comes in here), so the place of a new one is
// found by halving: after every entry of the same or a lower number, as before.
const crossRefStream = PDFCrossRefStream.prototype as unknown as { appendEntry(entry: CrossRefEntry): void };
crossRefStream.appendEntry = function appendEntry(this: { entries: CrossRefEntry[] }, entry: CrossRefEntry): void {
  const { entries } = this;
  const number = entry.ref.objectNumber;
  let low = 0;
  let high = entries.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (entries[middle].ref.objectNumber > number) high = middle;
    else low = middle + 1;
  }
  entries.splice(low, 0, entry);
};
