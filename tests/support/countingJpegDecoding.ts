// Worker side of the decoder comparison: the application's JPEG decoder, telling the page each
// time it decoded a picture for the rendering library (a message the library's own channel ignores).
import { JpegBitmapDecoder, installJpegDecoding } from '../../web/src/engine/jpegDecoding.ts';

class CountingDecoder extends JpegBitmapDecoder {
  override async decode() {
    const decoded = await super.decode();
    (globalThis as unknown as Worker).postMessage({ countedJpegDecode: true });
    return decoded;
  }
}

installJpegDecoding(globalThis, CountingDecoder);
