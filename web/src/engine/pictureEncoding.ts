import { EngineFailure } from './failures';
import { pngRgbRows, type PngRows } from './pngRows';
import type { PixelSize } from './scanDrawing';

// Encoding of page pictures on the machine's other cores: a few workers, each drawing a picture
// at its output size into an OffscreenCanvas and encoding it as JPEG, or encoding a redacted
// page's PNG, while the page's thread goes on drawing the next page. Where the browser has no
// OffscreenCanvas in workers, the page's own canvas does it.
// A PNG drawn on an OffscreenCanvas always has an alpha channel, which a PDF image cannot take
// as it is; a bitmap of an opaque canvas handed to a bitmap renderer keeps the canvas's RGB
// encoding, byte for byte. Whether the workers write it so is asked once.

/** How a picture is encoded: its size in pixels and the JPEG quality. */
export interface JpegEncoding {
  width: number;
  height: number;
  quality: number;
}

/**
 * A picture for a worker: scaled and encoded as JPEG, or encoded as it is as PNG; or a plain
 * scan's JPEG to make its picture from, decoded at `reduced` where that is not null.
 */
type Job =
  | ({ type: 'image/jpeg'; bitmap: ImageBitmap } & JpegEncoding)
  | { type: 'image/png'; bitmap: ImageBitmap }
  | ({ type: 'scan'; jpeg: Uint8Array; reduced: PixelSize | null; pixels?: ArrayBuffer } & PixelSize);

export type EncodeJob = Job & { id: number };

export interface EncodeAnswer {
  id: number;
  /** The encoded JPEG; null where the browser could not encode it, and for a PNG. */
  bytes: ArrayBuffer | null;
  /** The encoded PNG as the browser made it, for the page's thread to read. */
  png?: Blob;
  /** A scan's picture; missing where its JPEG could not be decoded. */
  picture?: ImageBitmap;
  /** The buffers a scan job brought, free again (the pixels' perhaps replaced by a larger one). */
  buffers?: ScanBuffers;
  /** The worker has no `ImageDecoder`: scans are not sent to it again. */
  noDecoder?: true;
}

interface Encoder {
  worker: Worker;
  running: number;
}

/**
 * Workers at most. Two keep up with one page drawn at a time; each further one costs its own
 * script engine and canvases, and with four the compression screen took about 100 MiB more.
 */
const MOST_ENCODERS = 2;
/**
 * One more worker for redacted pages' PNGs only, where the cores allow: it holds no JPEG canvas,
 * and with six pages in flight two encoders were the bound.
 */
const PNG_ONLY_ENCODERS = 1;

let encoders: Encoder[] | null = null;
let pngEncoders: Encoder[] | null = null;
let workersFailed = false;
/** The workers have no `ImageDecoder`, so scans are drawn on the page's thread. */
let workersLackDecoder = false;
/** Whether the workers encode at all, found once with a picture of one pixel. */
let workersAnswer: Promise<boolean> | null = null;
/** Whether the workers' PNG of an opaque picture is RGB, as the page's canvas writes it; found once. */
let pngAnswer: Promise<boolean> | null = null;
let nextJob = 1;
const waiting = new Map<number, { resolve: (answer: EncodeAnswer) => void; reject: (failure: unknown) => void; encoder: Encoder }>();

function spareCores(): number {
  return (typeof navigator === 'undefined' ? 2 : navigator.hardwareConcurrency || 2) - 2;
}

function encoderCount(): number {
  return Math.max(1, Math.min(MOST_ENCODERS, spareCores()));
}

/** Whether this browser may run the workers at all, and they have not broken. */
function workersMayRun(): boolean {
  return !workersFailed && typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined';
}

async function workersUsable(): Promise<boolean> {
  if (!workersMayRun()) return false;
  workersAnswer ??= (async () => {
    try {
      const canvas = new OffscreenCanvas(1, 1);
      canvas.getContext('2d')?.fillRect(0, 0, 1, 1);
      return (await inWorker({ type: 'image/jpeg', bitmap: canvas.transferToImageBitmap(), width: 1, height: 1, quality: 0.5 })).bytes !== null;
    } catch {
      return false;
    }
  })();
  return (await workersAnswer) && !workersFailed;
}

function startEncoders(): Encoder[] {
  encoders ??= Array.from({ length: encoderCount() }, startEncoder);
  return encoders;
}

/** The workers a job may go to: a PNG also to those that take PNGs only. */
function encodersFor(work: Job): Encoder[] {
  const shared = startEncoders();
  if (work.type !== 'image/png') return shared;
  pngEncoders ??= Array.from({ length: Math.max(0, Math.min(PNG_ONLY_ENCODERS, spareCores() - shared.length)) }, startEncoder);
  return [...shared, ...pngEncoders];
}

function startEncoder(): Encoder {
  const worker = new Worker(new URL('./pictureEncoder.worker.ts', import.meta.url), { type: 'module' });
  const encoder: Encoder = { worker, running: 0 };
  worker.onmessage = (event: MessageEvent<EncodeAnswer>) => {
    const job = waiting.get(event.data.id);
    if (!job) return;
    waiting.delete(event.data.id);
    encoder.running -= 1;
    job.resolve(event.data);
  };
  // A worker that cannot start (or breaks) fails its jobs; later pictures take the page's canvas.
  worker.onerror = (event) => {
    event.preventDefault();
    workersFailed = true;
    for (const [id, job] of [...waiting]) {
      if (job.encoder !== encoder) continue;
      waiting.delete(id);
      job.reject(new Error('picture encoder failed'));
    }
  };
  return encoder;
}

function inWorker(work: Job): Promise<EncodeAnswer> {
  const encoder = encodersFor(work).reduce((least, candidate) => (candidate.running < least.running ? candidate : least));
  const job: EncodeJob = { id: nextJob++, ...work };
  return new Promise((resolve, reject) => {
    waiting.set(job.id, { resolve, reject, encoder });
    encoder.running += 1;
    if (job.type === 'scan') {
      // The JPEG's buffer and the pixels' are moved over and back; the scan's own bytes stay here.
      encoder.worker.postMessage(job, job.pixels ? [job.jpeg.buffer, job.pixels] : [job.jpeg.buffer]);
    } else {
      encoder.worker.postMessage(job, [job.bitmap]);
    }
  });
}

async function onThisThread(bitmap: ImageBitmap, { width, height, quality }: JpegEncoding): Promise<ArrayBuffer | null> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { alpha: false });
  if (!context) return null;
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
  canvas.width = 0;
  canvas.height = 0;
  return blob ? blob.arrayBuffer() : null;
}

/**
 * The picture drawn at the encoding's size, opaque, and encoded as JPEG. Takes the bitmap over
 * and closes it. An encoding the browser could not make fails with `failureMessage` instead of
 * becoming a blank page.
 */
export async function encodeJpeg(bitmap: ImageBitmap, encoding: JpegEncoding, failureMessage: string): Promise<Uint8Array> {
  let bytes: ArrayBuffer | null;
  if (await workersUsable()) {
    try {
      ({ bytes } = await inWorker({ type: 'image/jpeg', bitmap, ...encoding }));
    } catch {
      // The bitmap went to the broken worker; the caller draws the page again.
      throw new EngineFailure(failureMessage);
    }
  } else {
    bytes = await onThisThread(bitmap, encoding);
  }
  if (!bytes || bytes.byteLength === 0) throw new EngineFailure(failureMessage);
  return new Uint8Array(bytes);
}

/** Whether the workers write an opaque picture's PNG with RGB rows, as the page's canvas does. */
async function workersWriteRgbPng(): Promise<boolean> {
  if (!(await workersUsable())) return false;
  pngAnswer ??= (async () => {
    try {
      const canvas = document.createElement('canvas');
      [canvas.width, canvas.height] = [2, 2];
      const context = canvas.getContext('2d', { alpha: false });
      if (!context) return false;
      context.fillRect(0, 0, 2, 2);
      const { png } = await inWorker({ type: 'image/png', bitmap: await createImageBitmap(canvas) });
      return png !== undefined && pngRgbRows(new Uint8Array(await png.arrayBuffer())) !== null;
    } catch {
      return false;
    }
  })();
  return (await pngAnswer) && !workersFailed;
}

/**
 * The compressed RGB rows of an opaque canvas's PNG, written by the browser on another core:
 * those of the PNG its own `toBlob` writes. Null where the workers cannot write them so (or fail
 * on them): the canvas, left as it was, is then the caller's to encode.
 */
export async function pngRowsElsewhere(canvas: HTMLCanvasElement): Promise<PngRows | null> {
  if (!(await workersWriteRgbPng())) return null;
  try {
    const { png } = await inWorker({ type: 'image/png', bitmap: await createImageBitmap(canvas) });
    // Read here, the blob is on its way while the worker encodes the next page. The rows are
    // gathered within the PNG's own buffer: a fresh one of a page's size costs more than the move.
    return png ? pngRgbRows(new Uint8Array(await png.arrayBuffer()), true) : null;
  } catch {
    return null;
  }
}

/**
 * Buffers a scan's drawing borrows and gives back, so that page after page reuses them: a new one
 * per page in a worker (9 MiB of pixels and 1 MiB of JPEG at 300 dpi) waits there for its garbage
 * collection. Empty ones are made on the way.
 */
export interface ScanBuffers {
  jpeg?: ArrayBuffer;
  pixels?: ArrayBuffer;
}

/**
 * A plain scan's picture at `size`, made from its JPEG by a worker (decoded at `reduced` where not
 * null) as the page's thread makes it, with the buffers given back; the picture is null where the
 * JPEG could not be decoded. Undefined where the workers cannot make it: the caller makes it itself
 * (the buffers may be gone).
 */
export async function scanPictureElsewhere(
  jpeg: Uint8Array,
  reduced: PixelSize | null,
  size: PixelSize,
  buffers: ScanBuffers = {},
): Promise<{ picture: ImageBitmap | null; buffers: ScanBuffers } | undefined> {
  if (workersLackDecoder || !(await workersUsable())) return undefined;
  const carrier = buffers.jpeg && buffers.jpeg.byteLength >= jpeg.length ? buffers.jpeg : new ArrayBuffer(jpeg.length);
  const copy = new Uint8Array(carrier, 0, jpeg.length);
  copy.set(jpeg);
  try {
    const answer = await inWorker({ type: 'scan', jpeg: copy, reduced, width: size.width, height: size.height, pixels: buffers.pixels });
    if (answer.noDecoder) workersLackDecoder = true;
    return answer.noDecoder ? undefined : { picture: answer.picture ?? null, buffers: answer.buffers ?? {} };
  } catch {
    return undefined;
  }
}

/** Whether scans may be sent to the workers: not known to be in vain. */
export function scansGoElsewhere(): boolean {
  return !workersLackDecoder && workersMayRun();
}
