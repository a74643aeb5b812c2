import { PDFCrossRefStream, PDFStream } from '@cantoo/pdf-lib';

// Two of the writing library's steps take time in proportion to the square of a file or copy
// it byte by byte; a merge of large files spent most of its saving there. Both are replaced
// here by steps that write exactly the same bytes. Importing this module applies them.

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
