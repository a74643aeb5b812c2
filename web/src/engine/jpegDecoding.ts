// Runs in the rendering library's worker, before the library loads. The library decodes JPEG
// images in script unless the worker offers `ImageDecoder`: in script a 300 dpi scan takes
// seconds per page. Chromium's `ImageDecoder` decodes on a thread of its own but gives frames
// that are slow to draw on the page, and it applies a JPEG's embedded colour profile, which the
// script decoder ignores. So the library gets a decoder of its own: the browser's decoder, its
// frame turned into a bitmap here in the worker, without colour conversion where the JPEG
// carries a profile. Where the browser has no `ImageDecoder` (WebKit), `createImageBitmap`
// decodes; it fills in subsampled colour differently from the script decoder, so such JPEGs
// are left to the script. The library itself asks for JPEG only, and keeps CMYK and unusual
// colour transforms in script.

interface DecodeInit {
  data: BufferSource;
  type: string;
}

/** The header segments of a JPEG before its image data: each marker with where its segment starts and its length. */
export function* headerSegments(jpeg: Uint8Array): Generator<{ marker: number; at: number; length: number }> {
  let at = 2;
  while (at + 4 <= jpeg.length && jpeg[at] === 0xff) {
    const marker = jpeg[at + 1];
    // Start of scan or end of image: no more header segments.
    if (marker === 0xda || marker === 0xd9) return;
    // Fill bytes and markers without a length.
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    const length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    yield { marker, at, length };
    at += 2 + length;
  }
}

/** Whether the JPEG carries an ICC profile (an APP2 segment named "ICC_PROFILE") before its image data. */
export function hasColourProfile(jpeg: Uint8Array): boolean {
  for (const { marker, at, length } of headerSegments(jpeg)) {
    if (marker === 0xe2 && length >= 14 && String.fromCharCode(...jpeg.subarray(at + 4, at + 15)) === 'ICC_PROFILE') return true;
  }
  return false;
}

function bytesOf(data: BufferSource): Uint8Array {
  return data instanceof Uint8Array ? data : ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : new Uint8Array(data);
}

/** Whether the JPEG stores its colour at a lower resolution than its brightness. */
export function hasSubsampledColour(jpeg: Uint8Array): boolean {
  for (const { marker, at } of headerSegments(jpeg)) {
    // A frame header (SOF0 to SOF15 without DHT, JPG and DAC): components with their sampling factors.
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      const components = jpeg[at + 9];
      const factors = new Set<number>();
      for (let index = 0; index < components && at + 12 + index * 3 < jpeg.length; index += 1) factors.add(jpeg[at + 11 + index * 3]);
      return factors.size > 1;
    }
  }
  return false;
}

export type NativeImageDecoder = new (init: {
  data: BufferSource;
  type: string;
  colorSpaceConversion?: 'default' | 'none';
  desiredWidth?: number;
  desiredHeight?: number;
}) => {
  decode(): Promise<{ image: VideoFrame }>;
  close(): void;
};

/** The browser's own `ImageDecoder`, taken before the decoder below replaces it. */
let browserDecoder: NativeImageDecoder | undefined;

/**
 * A pixel buffer handed from one decode to the next: a fresh one per page (8.7 MB for a 150 dpi
 * scan, 35 MB at 300 dpi) cost more than the decoding, memory being slow to touch the first time.
 * Taken while in use, so two decodes at once never share it; let go soon after the last decode,
 * so that it is held only while pages are drawn one after another.
 */
let spareRoom: ArrayBuffer | undefined;
let roomRelease: ReturnType<typeof setTimeout> | undefined;
const ROOM_KEPT_MS = 250;

function takeRoom(): ArrayBuffer | undefined {
  const room = spareRoom;
  spareRoom = undefined;
  return room;
}

/** Keeps the larger of the spare and `room` for the next decode, for a while. */
function giveRoom(room: ArrayBuffer): void {
  if (!spareRoom || spareRoom.byteLength < room.byteLength) spareRoom = room;
  clearTimeout(roomRelease);
  roomRelease = setTimeout(() => {
    spareRoom = undefined;
  }, ROOM_KEPT_MS);
}

/** The part of `ImageDecoder` that the rendering library uses, for JPEG only. */
export class JpegBitmapDecoder {
  static isTypeSupported(type: string): Promise<boolean> {
    return Promise.resolve(type === 'image/jpeg');
  }

  private readonly data: Uint8Array;
  private readonly keepColours: boolean;

  constructor(init: DecodeInit) {
    if (init.type !== 'image/jpeg') throw new TypeError(`Only JPEG is decoded here, not ${init.type}`);
    this.data = bytesOf(init.data);
    this.keepColours = hasColourProfile(this.data);
  }

  async decode(): Promise<{ image: ImageBitmap; complete: boolean }> {
    const colorSpaceConversion = this.keepColours ? 'none' : 'default';
    if (browserDecoder) {
      const pixels = await decodedPixels(browserDecoder, this.data, undefined, takeRoom());
      try {
        // The bitmap holds a copy: the buffer is free again once it exists.
        return { image: await createImageBitmap(pixels), complete: true };
      } finally {
        giveRoom(pixels.data.buffer as ArrayBuffer);
      }
    }
    // The library takes a failure as a sign to decode in script.
    if (hasSubsampledColour(this.data)) throw new Error('subsampled colour is left to the script decoder');
    const image = await createImageBitmap(new Blob([this.data as BlobPart], { type: 'image/jpeg' }), { colorSpaceConversion });
    return { image, complete: true };
  }

  close(): void {}
}

/**
 * The JPEG decoded by the browser's `decoder` into RGBA pixels. A JPEG's own colour profile is not
 * applied, as the script decoder does not apply it. The frame is converted here rather than drawn
 * into a canvas: a drawn frame leaves a full-size copy in the browser's image cache, about 33 MiB
 * for each page of a 300 dpi scan, kept long after the page is drawn. With `desired`, the decoder
 * is asked for that size; the caller checks what it got. The pixels go into `room` where it is
 * large enough (the caller's buffer, reused from one page to the next), else into a new buffer.
 */
export async function decodedPixels(
  decoder: NativeImageDecoder,
  jpeg: Uint8Array,
  desired?: { width: number; height: number },
  room?: ArrayBuffer,
): Promise<ImageData> {
  const decoding = new decoder({
    data: jpeg as BufferSource,
    type: 'image/jpeg',
    colorSpaceConversion: hasColourProfile(jpeg) ? 'none' : 'default',
    ...(desired && { desiredWidth: desired.width, desiredHeight: desired.height }),
  });
  let frame: VideoFrame | undefined;
  try {
    frame = (await decoding.decode()).image;
    const { width, height } = frame.visibleRect ?? { width: frame.displayWidth, height: frame.displayHeight };
    const length = width * height * 4;
    const pixels = room && room.byteLength >= length ? new Uint8ClampedArray(room, 0, length) : new Uint8ClampedArray(length);
    await frame.copyTo(pixels, { format: 'RGBA', colorSpace: 'srgb' } as VideoFrameCopyToOptions);
    return new ImageData(pixels, width, height);
  } finally {
    frame?.close();
    decoding.close();
  }
}

/** Offers the decoder where the browser can make bitmaps in this worker. */
export function installJpegDecoding(scope: typeof globalThis = globalThis, decoder: typeof JpegBitmapDecoder = JpegBitmapDecoder): void {
  if (typeof scope.createImageBitmap !== 'function' || typeof scope.OffscreenCanvas !== 'function') return;
  const global = scope as { ImageDecoder?: unknown };
  if (global.ImageDecoder !== decoder) browserDecoder = global.ImageDecoder as NativeImageDecoder | undefined;
  global.ImageDecoder = decoder;
}
