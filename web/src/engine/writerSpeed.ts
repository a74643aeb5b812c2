import {
  PDFCrossRefStream,
  PDFInvalidObject,
  PDFObject,
  PDFObjectStream,
  PDFParser,
  PDFRef,
  PDFStream,
  PDFStreamWriter,
  PDFWriter,
  type PDFContext,
} from '@cantoo/pdf-lib';
import { innerValues } from './innerValues';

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

/**
 * Gives the thread back to the page for a moment: the build goes on in a task queued behind
 * what the page has to do. A message, not a timer: a hidden tab delays timers by up to a second.
 */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });
}

/**
 * Work written as a generator that yields wherever it may pause: run to its end at once by
 * `finishSteps`, or with pauses for the page by `pacedSteps`. While it is paused nothing else may
 * use what it works on.
 */
export type Steps<T> = Generator<void, T, void>;

export function finishSteps<T>(steps: Steps<T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

/** Runs the work, giving the thread back to the page whenever a slice of it is used up. */
export async function pacedSteps<T>(steps: Steps<T>): Promise<T> {
  const sliceUsed = slicedTicks();
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (sliceUsed()) await yieldToPage();
  }
}

/** Bytes copied between two chances to pause. */
const COPY_PIECE = 1 << 20;

function* copySteps(bytes: Uint8Array): Steps<Uint8Array> {
  const copy = new Uint8Array(bytes.length);
  for (let at = 0; at < bytes.length; at += COPY_PIECE) {
    copy.set(bytes.subarray(at, at + COPY_PIECE), at);
    yield;
  }
  return copy;
}

/** A copy of the bytes, made a piece at a time: one copy of a long file held the page for a fifth of a second. */
export function copiedBytes(bytes: Uint8Array): Promise<Uint8Array> {
  return pacedSteps(copySteps(bytes));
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

/** Objects packed into one object stream. */
const OBJECTS_PER_STREAM = 100;
/** Steps of a loop between two questions whether to pause. */
const STEPS_BETWEEN_PAUSES = 256;

const encodeAscii = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));

/** The bytes of one indirect object as written outside any object stream. */
function indirectObjectBytes(ref: PDFRef, object: PDFObject): Uint8Array {
  const head = encodeAscii(`${ref.objectNumber} ${ref.generationNumber} obj\n`);
  const tail = encodeAscii('\nendobj\n\n');
  const bytes = new Uint8Array(head.length + object.sizeInBytes() + tail.length);
  bytes.set(head, 0);
  const written = object.copyBytesInto(bytes, head.length);
  bytes.set(tail, head.length + written);
  return bytes;
}

/** Every object reachable from the trailer, by object number; what nothing refers to is not written. */
async function reachableObjects(context: PDFContext, pause: () => Promise<void>): Promise<Array<[PDFRef, PDFObject]>> {
  // A list by object number, not a hash table and a sort: both took a step of a tenth of a second
  // at a hundred thousand pages. Only objects of the context are kept, numbered by it from one.
  const found: Array<[PDFRef, PDFObject] | undefined> = [];
  const seen = new Set<PDFRef>();
  const pending: PDFObject[] = Object.values(context.trailerInfo).filter((value): value is PDFObject => value instanceof PDFObject);
  for (let steps = 1; pending.length > 0; steps += 1) {
    if (steps % STEPS_BETWEEN_PAUSES === 0) await pause();
    const value = pending.pop()!;
    if (value instanceof PDFRef) {
      if (seen.has(value)) continue;
      seen.add(value);
      const resolved = context.lookup(value);
      if (!resolved) continue;
      found[value.objectNumber] = [value, resolved];
      pending.push(resolved);
    } else {
      pending.push(...innerValues(value));
    }
  }
  const objects: Array<[PDFRef, PDFObject]> = [];
  for (let number = 0; number < found.length; number += 1) {
    if (number % (STEPS_BETWEEN_PAUSES * 16) === 0) await pause();
    const object = found[number];
    if (object) objects.push(object);
  }
  return objects;
}

/**
 * The bytes compressed as FlateDecode reads them, by the browser's compressor where there is one:
 * it takes them piece by piece, where the library's compressor took the cross-reference of a
 * hundred thousand pages (over a megabyte) in one step.
 */
async function deflated(context: PDFContext, bytes: Uint8Array): Promise<Uint8Array> {
  if (typeof CompressionStream !== 'function') return context.flateStream(bytes).getContents();
  const compressed = new Blob([bytes as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(compressed).arrayBuffer());
}

/** Big-endian bytes of `value` in `width` bytes. */
function putNumber(target: Uint8Array, at: number, value: number, width: number): void {
  for (let place = width - 1; place >= 0; place -= 1) {
    target[at + place] = value % 256;
    value = Math.floor(value / 256);
  }
}

const bytesFor = (value: number) => Math.max(1, Math.ceil(Math.log2(value + 1) / 8));

/**
 * Writes the document as the library's own writer does with object streams (every object
 * reachable from the trailer; streams outside object streams; a compressed cross-reference
 * stream), asking `pause` between every few steps so that no step holds the page for long: the
 * library's writer sorted, walked and encoded a hundred thousand pages' objects in tasks of
 * seconds.
 */
export async function writeDocument(context: PDFContext, pause: () => Promise<void>): Promise<Uint8Array> {
  if (context.security) throw new Error('encrypted output is written by the library');
  const objects = await reachableObjects(context, pause);
  const parts: Uint8Array[] = [];
  let length = 0;
  const append = (bytes: Uint8Array) => {
    parts.push(bytes);
    length += bytes.length;
  };
  const header = new Uint8Array(context.header.sizeInBytes() + 1);
  header[context.header.copyBytesInto(header, 0)] = 0x0a;
  append(header);

  /** By object number: [type, second field, third field] of its cross-reference entry. */
  const entries: Array<[number, number, number] | undefined> = [];
  const packed: Array<Array<[PDFRef, PDFObject]>> = [];
  for (const [index, [ref, object]] of objects.entries()) {
    if (index % STEPS_BETWEEN_PAUSES === 0) await pause();
    if (object instanceof PDFStream || object instanceof PDFInvalidObject || ref.generationNumber !== 0) {
      entries[ref.objectNumber] = [1, length, ref.generationNumber];
      append(indirectObjectBytes(ref, object));
      continue;
    }
    const chunk = packed.at(-1);
    if (chunk && chunk.length < OBJECTS_PER_STREAM) chunk.push([ref, object]);
    else packed.push([[ref, object]]);
  }
  for (const chunk of packed) {
    await pause();
    const ref = context.nextRef();
    chunk.forEach(([member], index) => (entries[member.objectNumber] = [2, ref.objectNumber, index]));
    entries[ref.objectNumber] = [1, length, 0];
    append(indirectObjectBytes(ref, PDFObjectStream.withContextAndObjects(context, chunk, true)));
  }

  const xrefRef = context.nextRef();
  const xrefOffset = length;
  entries[xrefRef.objectNumber] = [1, xrefOffset, 0];
  entries[0] = [0, 0, 65535];
  const numbers: number[] = [];
  // Runs of consecutive numbers: the objects not written take no entries.
  const index: number[] = [];
  for (let number = 0; number < entries.length; number += 1) {
    if (number % (STEPS_BETWEEN_PAUSES * 16) === 0) await pause();
    if (!entries[number]) continue;
    numbers.push(number);
    if (index.length > 0 && index[index.length - 2] + index[index.length - 1] === number) index[index.length - 1] += 1;
    else index.push(number, 1);
  }
  const widths = [1, bytesFor(Math.max(xrefOffset, xrefRef.objectNumber)), bytesFor(65535)];
  const rowSize = widths[0] + widths[1] + widths[2];
  const rows = new Uint8Array(numbers.length * rowSize);
  for (const [position, number] of numbers.entries()) {
    if (position % (STEPS_BETWEEN_PAUSES * 16) === 0) await pause();
    const [type, second, third] = entries[number]!;
    const at = position * rowSize;
    rows[at] = type;
    putNumber(rows, at + widths[0], second, widths[1]);
    putNumber(rows, at + widths[0] + widths[1], third, widths[2]);
  }
  await pause();
  const { Root, Info, ID } = context.trailerInfo;
  const xrefStream = context.stream(await deflated(context, rows), { Type: 'XRef', Size: xrefRef.objectNumber + 1, Index: index, W: widths, Root, Info, ID, Filter: 'FlateDecode' });
  append(indirectObjectBytes(xrefRef, xrefStream));
  append(encodeAscii(`startxref\n${xrefOffset}\n%%EOF`));

  const file = new Uint8Array(length);
  let at = 0;
  for (const [position, part] of parts.entries()) {
    if (position % STEPS_BETWEEN_PAUSES === 0) await pause();
    file.set(part, at);
    at += part.length;
  }
  return file;
}
