// A plain scan's picture made from its JPEG alone, on whichever thread runs it: the page's, or an
// encoder worker's (which has the same decoder and bitmaps, and leaves the page's thread free for
// the next page). Nothing here reads the PDF.
import { decodedPixels, type NativeImageDecoder } from './jpegDecoding';

export interface PixelSize {
  width: number;
  height: number;
}

/**
 * The scan's JPEG decoded, at `reduced` where the decoder gives exactly that size, and scaled to
 * `size`. The pixels go into `room` where it is large enough; the buffer they went into comes back
 * with the picture, free again once the bitmap exists.
 */
export async function scanBitmap(
  decoder: NativeImageDecoder,
  jpeg: Uint8Array,
  reduced: PixelSize | null,
  size: PixelSize,
  room?: ArrayBuffer,
): Promise<{ bitmap: ImageBitmap; room: ArrayBuffer }> {
  let decoded = await decodedPixels(decoder, jpeg, reduced ?? undefined, room);
  // A decoder that reduces otherwise (or not at all) gives a picture of unknown sharpness.
  if (reduced && (decoded.width !== reduced.width || decoded.height !== reduced.height)) decoded = await decodedPixels(decoder, jpeg, undefined, room);
  const bitmap = await scaledAsTheLibraryDoes(decoded, size);
  return { bitmap, room: decoded.data.buffer as ArrayBuffer };
}

/**
 * The decoded image at `size`, scaled as the rendering library scales an image it draws smaller:
 * halved with plain smoothing while it is more than twice the size drawn, then drawn at that size.
 * From a full-size decode the pictures then match the library's drawing of the page within the
 * grain of a scan; a reduced decode needs no halving unless even its eighth is twice the size.
 */
async function scaledAsTheLibraryDoes(decoded: ImageData, size: PixelSize): Promise<ImageBitmap> {
  const { width, height } = decoded;
  let image: ImageData | ImageBitmap = decoded;
  let [pictureWidth, pictureHeight] = [width, height];
  let [widthScale, heightScale] = [width / size.width, height / size.height];
  while ((widthScale > 2 && pictureWidth > 1) || (heightScale > 2 && pictureHeight > 1)) {
    const nextWidth = widthScale > 2 && pictureWidth > 1 ? Math.ceil(pictureWidth / 2) : pictureWidth;
    const nextHeight = heightScale > 2 && pictureHeight > 1 ? Math.ceil(pictureHeight / 2) : pictureHeight;
    widthScale /= pictureWidth / nextWidth;
    heightScale /= pictureHeight / nextHeight;
    const next: ImageBitmap = await createImageBitmap(image, { resizeWidth: nextWidth, resizeHeight: nextHeight, resizeQuality: 'low' });
    if (image instanceof ImageBitmap) image.close();
    [image, pictureWidth, pictureHeight] = [next, nextWidth, nextHeight];
  }
  try {
    return await createImageBitmap(image, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'low' });
  } finally {
    if (image instanceof ImageBitmap) image.close();
  }
}
