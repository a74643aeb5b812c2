/**
 * One-page PDFs that each show one kind of JPEG image, made here with libjpeg-turbo's cjpeg
 * and GraphicsMagick from one generated picture: the kinds a decoder can get wrong (sampling,
 * progressive and arithmetic coding, restart markers, greyscale, CMYK, RGB without colour
 * transform, an embedded colour profile, EXIF orientation, sizes off the block grid) and the
 * PDF-side settings that change how a JPEG is read (ColorTransform, Decode). Node only; browser
 * tests and the engine benchmark reach them through a command.
 */
import { readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { PDFDocument, PDFName } from '@cantoo/pdf-lib';
import { inTemporaryFolder, run } from './pdfTools.ts';

/**
 * The first image of page 1 as poppler decodes it (pdfimages, libjpeg underneath), as RGB samples
 * in Base64: the reference decoder. The pages show their image at one pixel per point.
 */
export function popplerImageRgb(pdfBase64: string): Promise<string> {
  return inTemporaryFolder(async (folder) => {
    const file = path.join(folder, 'in.pdf');
    await writeFile(file, Buffer.from(pdfBase64, 'base64'));
    await run('pdfimages', ['-f', '1', '-l', '1', file, path.join(folder, 'image')]);
    const [name] = (await readdir(folder)).filter((entry) => entry.startsWith('image-000.'));
    const picture = await readFile(path.join(folder, name));
    const header = /^P([56])\s+(\d+)\s+(\d+)\s+255\s/.exec(picture.toString('latin1', 0, 64));
    if (!header) throw new Error(`pdfimages wrote ${name}, no RGB or grey picture`);
    const samples = picture.subarray(header[0].length);
    if (header[1] === '6') return samples.toString('base64');
    const rgb = Buffer.alloc(samples.length * 3);
    samples.forEach((grey, index) => rgb.fill(grey, index * 3, index * 3 + 3));
    return rgb.toString('base64');
  });
}

export interface JpegKindPdf {
  kind: string;
  /** The file in Base64. */
  pdf: string;
}

interface Picture {
  width: number;
  height: number;
  rgb: Buffer;
}

/**
 * A photo-like picture with what JPEG decoders differ on: smooth gradients, saturated colour
 * edges (chroma upsampling), fine lines and text-like detail, and grain.
 */
function testPicture(width: number, height: number): Picture {
  const rgb = Buffer.alloc(width * height * 3);
  let state = 4711;
  const random = () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const u = x / width;
      const v = y / height;
      let r = 255 * u;
      let g = 255 * v;
      let b = 255 * (1 - u) * (0.5 + 0.5 * Math.sin(v * 9));
      // Saturated patches with hard edges.
      if (u > 0.55 && u < 0.8 && v > 0.1 && v < 0.35) [r, g, b] = (Math.floor(x / 13) + Math.floor(y / 13)) % 2 ? [220, 20, 40] : [20, 60, 230];
      // Dark "type": short strokes in rows.
      if (v > 0.5 && v < 0.9 && u > 0.08 && u < 0.5 && y % 14 < 9 && (x * 7 + (y >> 3) * 13) % 23 < 14 && (x % 23) % 5 !== 0) [r, g, b] = [35, 30, 40];
      // Fine lines.
      if (u > 0.6 && v > 0.55 && (x + y) % 4 === 0) [r, g, b] = [255, 255, 255];
      const grain = (random() - 0.5) * 20;
      const offset = (y * width + x) * 3;
      rgb[offset] = Math.max(0, Math.min(255, r + grain));
      rgb[offset + 1] = Math.max(0, Math.min(255, g + grain));
      rgb[offset + 2] = Math.max(0, Math.min(255, b + grain));
    }
  }
  return { width, height, rgb };
}

function ppm(picture: Picture): Buffer {
  return Buffer.concat([Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`), picture.rgb]);
}

/** An APP1 Exif segment that says "turn by 90° to show": a browser honouring it would turn the picture. */
function exifOrientationSegment(orientation: number): Buffer {
  const tiff = Buffer.alloc(26);
  tiff.write('MM', 0, 'latin1');
  tiff.writeUInt16BE(42, 2);
  tiff.writeUInt32BE(8, 4);
  tiff.writeUInt16BE(1, 8); // one entry
  tiff.writeUInt16BE(0x0112, 10); // Orientation
  tiff.writeUInt16BE(3, 12); // SHORT
  tiff.writeUInt32BE(1, 14);
  tiff.writeUInt16BE(orientation, 18);
  tiff.writeUInt32BE(0, 22); // no next IFD
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const header = Buffer.alloc(4);
  header.writeUInt16BE(0xffe1, 0);
  header.writeUInt16BE(body.length + 2, 2);
  return Buffer.concat([header, body]);
}

/** The JPEG with `segment` placed right after its start marker. */
const withSegment = (jpeg: Buffer, segment: Buffer) => Buffer.concat([jpeg.subarray(0, 2), segment, jpeg.subarray(2)]);

/** Width, height and number of components from the JPEG's frame header. */
function frameOf(jpeg: Buffer): { width: number; height: number; components: number } {
  for (let at = 2; at + 9 < jpeg.length; ) {
    if (jpeg[at] !== 0xff) throw new Error('not a JPEG marker');
    const marker = jpeg[at + 1];
    const length = jpeg.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return { height: jpeg.readUInt16BE(at + 5), width: jpeg.readUInt16BE(at + 7), components: jpeg[at + 9] };
    }
    at += 2 + length;
  }
  throw new Error('no frame header');
}

const colourSpaces: Record<number, string> = { 1: 'DeviceGray', 3: 'DeviceRGB', 4: 'DeviceCMYK' };

/** A PDF whose one page, of the picture's size in points, is the JPEG as it is. */
async function jpegPagePdf(jpeg: Buffer, extra: Record<string, unknown> = {}): Promise<Buffer> {
  const frame = frameOf(jpeg);
  const document = await PDFDocument.create();
  const context = document.context;
  const image = context.register(
    context.stream(jpeg, {
      Type: 'XObject',
      Subtype: 'Image',
      Width: frame.width,
      Height: frame.height,
      ColorSpace: colourSpaces[frame.components],
      BitsPerComponent: 8,
      Filter: 'DCTDecode',
      ...extra,
    }),
  );
  const page = document.addPage([frame.width, frame.height]);
  page.node.set(PDFName.of('Resources'), context.obj({ XObject: { Im0: image } }));
  page.node.set(PDFName.of('Contents'), context.register(context.flateStream(`q ${frame.width} 0 0 ${frame.height} 0 0 cm /Im0 Do Q`)));
  return Buffer.from(await document.save());
}

/** Every kind, in a fixed order. */
export function jpegKindPdfs(): Promise<JpegKindPdf[]> {
  return inTemporaryFolder(async (folder) => {
    const source = path.join(folder, 'source.ppm');
    await writeFile(source, ppm(testPicture(641, 453)));
    const small = path.join(folder, 'small.ppm');
    await writeFile(small, ppm(testPicture(333, 217)));
    const tiny = path.join(folder, 'tiny.ppm');
    await writeFile(tiny, ppm(testPicture(7, 5)));
    let count = 0;
    const cjpeg = async (args: string[], input = source) => {
      const out = path.join(folder, `${(count += 1)}.jpg`);
      await run('cjpeg', [...args, '-outfile', out, input]);
      return readFile(out);
    };
    const gm = async (args: string[]) => {
      const out = path.join(folder, `${(count += 1)}.jpg`);
      await run('gm', ['convert', source, ...args, out]);
      return readFile(out);
    };
    const baseline = await cjpeg(['-quality', '85']);
    const kinds: Array<[string, () => Promise<Buffer>]> = [
      ['baseline, 4:2:0', () => jpegPagePdf(baseline)],
      ['baseline, 4:4:4', () => cjpeg(['-quality', '85', '-sample', '1x1']).then((jpeg) => jpegPagePdf(jpeg))],
      ['baseline, 4:2:2', () => cjpeg(['-quality', '85', '-sample', '2x1']).then((jpeg) => jpegPagePdf(jpeg))],
      ['baseline, optimised Huffman tables', () => cjpeg(['-quality', '85', '-optimize']).then((jpeg) => jpegPagePdf(jpeg))],
      ['low quality (30)', () => cjpeg(['-quality', '30']).then((jpeg) => jpegPagePdf(jpeg))],
      ['progressive', () => cjpeg(['-quality', '85', '-progressive']).then((jpeg) => jpegPagePdf(jpeg))],
      ['arithmetic coding', () => cjpeg(['-quality', '85', '-arithmetic']).then((jpeg) => jpegPagePdf(jpeg))],
      ['greyscale', () => cjpeg(['-quality', '85', '-grayscale']).then((jpeg) => jpegPagePdf(jpeg))],
      ['restart marker every block row', () => cjpeg(['-quality', '85', '-restart', '1']).then((jpeg) => jpegPagePdf(jpeg))],
      ['restart marker every 3 blocks', () => cjpeg(['-quality', '85', '-restart', '3B']).then((jpeg) => jpegPagePdf(jpeg))],
      ['RGB without colour transform (Adobe transform 0)', () => cjpeg(['-quality', '85', '-rgb']).then((jpeg) => jpegPagePdf(jpeg))],
      ['CMYK (Adobe)', () => gm(['-colorspace', 'CMYK', '-quality', '85']).then((jpeg) => jpegPagePdf(jpeg))],
      [
        'embedded colour profile (Adobe RGB 1998)',
        () => gm(['-profile', '/usr/share/color/icc/ghostscript/a98.icc', '-quality', '85']).then((jpeg) => jpegPagePdf(jpeg)),
      ],
      ['EXIF orientation "turned 90°"', () => jpegPagePdf(withSegment(baseline, exifOrientationSegment(6)))],
      ['size off the block grid (333 × 217)', () => cjpeg(['-quality', '85'], small).then((jpeg) => jpegPagePdf(jpeg))],
      ['tiny (7 × 5)', () => cjpeg(['-quality', '85'], tiny).then((jpeg) => jpegPagePdf(jpeg))],
      ['PDF says ColorTransform 0', () => jpegPagePdf(baseline, { DecodeParms: { ColorTransform: 0 } })],
      ['PDF inverts with Decode [1 0 1 0 1 0]', () => jpegPagePdf(baseline, { Decode: [1, 0, 1, 0, 1, 0] })],
    ];
    const pdfs: JpegKindPdf[] = [];
    for (const [kind, make] of kinds) pdfs.push({ kind, pdf: (await make()).toString('base64') });
    return pdfs;
  });
}
