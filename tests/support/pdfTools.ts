// Debian's own PDF tools as independent judges of what the engine writes. Node only:
// browser tests reach them through the commands defined in vitest.config.ts.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

/** Runs a tool with its arguments; resolves with its output, rejects as execFile does. */
export type ToolRunner = (file: string, args: string[]) => Promise<{ stdout: string; stderr: string }>;
let runner: ToolRunner = promisify(execFile);
/** Runs a tool through the runner in use: by default started from this process. */
export const run: ToolRunner = (file, args) => runner(file, args);
/** Starts the tools through `next` from now on. */
export function runToolsWith(next: ToolRunner): void {
  runner = next;
}

/** Runs `use` in a fresh temporary folder, removed afterwards. */
export async function inTemporaryFolder<T>(use: (folder: string) => Promise<T>): Promise<T> {
  const folder = await mkdtemp(path.join(tmpdir(), 'tormelbrook-pdf-'));
  try {
    return await use(folder);
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

function withPdfFile<T>(bytes: Uint8Array, use: (file: string, folder: string) => Promise<T>): Promise<T> {
  return inTemporaryFolder(async (folder) => {
    const file = path.join(folder, 'in.pdf');
    await writeFile(file, bytes);
    return use(file, folder);
  });
}

/** The numbers of the objects that the file stores on their own, outside any object stream. */
export function objectsOutsideObjectStreams(bytes: Uint8Array): Promise<number[]> {
  return withPdfFile(bytes, async (file) => {
    const { stdout } = await run('qpdf', ['--show-xref', file]);
    return [...stdout.matchAll(/^(\d+)\/\d+: uncompressed/gm)].map((match) => Number(match[1]));
  });
}

/** `qpdf --check`: resolves with its report, rejects when qpdf finds errors. */
export function qpdfCheck(bytes: Uint8Array): Promise<string> {
  return withPdfFile(bytes, async (file) => (await run('qpdf', ['--check', file])).stdout);
}

/**
 * The file as qpdf reads it, which follows the cross-reference as the app's renderer does, written
 * anew: poppler rebuilds the cross-reference of a file that names a free object, and would draw
 * what the app never shows.
 */
export function readThroughCrossReference(bytes: Uint8Array): Promise<Uint8Array> {
  return withPdfFile(bytes, async (file, folder) => {
    const out = path.join(folder, 'rewritten.pdf');
    await run('qpdf', [file, out]).catch((error) => {
      if (error.code !== 3) throw error;
    });
    return new Uint8Array(await readFile(out));
  });
}

/** Every object of the file with all streams decompressed, as Latin-1 text to search. */
export function decompressedText(bytes: Uint8Array): Promise<string> {
  return withPdfFile(bytes, async (file, folder) => {
    const out = path.join(folder, 'qdf.pdf');
    await run('qpdf', ['--qdf', '--object-streams=disable', '--decode-level=all', file, out]).catch((error) => {
      // Exit code 3 means warnings; the file was still written.
      if (error.code !== 3) throw error;
    });
    return (await readFile(out)).toString('latin1');
  });
}

/** The text that poppler extracts, optionally of some pages or with extra options. */
export function pdftotext(bytes: Uint8Array, args: string[] = []): Promise<string> {
  return withPdfFile(bytes, async (file) => (await run('pdftotext', [...args, file, '-'])).stdout);
}

export function pdfinfo(bytes: Uint8Array, args: string[] = []): Promise<string> {
  return withPdfFile(bytes, async (file) => (await run('pdfinfo', [...args, file])).stdout);
}

/** One page as poppler draws it, media box at one pixel per point; `rgb` reads a pixel from the top left. */
export function popplerPixels(bytes: Uint8Array, page = 1): Promise<{ width: number; height: number; rgb: (x: number, y: number) => number[] }> {
  return withPdfFile(bytes, async (file, folder) => {
    const out = path.join(folder, 'page');
    await run('pdftoppm', ['-r', '72', '-f', String(page), '-l', String(page), '-singlefile', file, out]);
    const ppm = await readFile(`${out}.ppm`);
    // A binary PPM: "P6", width, height and the largest value, each followed by one white-space byte.
    const header = /^P6\s+(\d+)\s+(\d+)\s+\d+\s/.exec(ppm.subarray(0, 64).toString('latin1'))!;
    const [width, height] = [Number(header[1]), Number(header[2])];
    const pixels = ppm.subarray(header[0].length);
    return { width, height, rgb: (x, y) => [...pixels.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
  });
}

/** How qpdf encrypts a test file: the key length picks RC4 (128 without AES) or AES. */
export interface Encryption {
  userPassword?: string;
  ownerPassword?: string;
  bits?: 128 | 256;
  /** AES with a 128-bit key instead of RC4. */
  aes?: boolean;
  /** qpdf's --modify permission: "all" allows every change, "none" forbids them. */
  modify?: 'all' | 'none';
}

/** Makes an encrypted copy with qpdf; by default owner password only, AES-256, no changes allowed. */
export function qpdfEncrypt(bytes: Uint8Array, encryption: Encryption = {}): Promise<Uint8Array> {
  const { userPassword = '', ownerPassword = 'besitzer', bits = 256, aes = false, modify = 'none' } = encryption;
  return withPdfFile(bytes, async (file, folder) => {
    const out = path.join(folder, 'encrypted.pdf');
    const options = [`--modify=${modify}`, ...(bits === 128 ? [`--use-aes=${aes ? 'y' : 'n'}`] : [])];
    // qpdf writes RC4, which older statements still carry, only when told to.
    const weak = bits === 128 && !aes ? ['--allow-weak-crypto'] : [];
    await run('qpdf', [...weak, '--encrypt', userPassword, ownerPassword, String(bits), ...options, '--', file, out]);
    return new Uint8Array(await readFile(out));
  });
}

/** qpdf's account of a file's encryption, or "File is not encrypted". */
export function qpdfEncryption(bytes: Uint8Array): Promise<string> {
  return withPdfFile(bytes, async (file) => (await run('qpdf', ['--show-encryption', file])).stdout);
}

/** The first image of the file as poppler decodes it: its size and RGB samples. */
export function firstImageRgb(bytes: Uint8Array): Promise<{ width: number; height: number; rgb: Uint8Array }> {
  return withPdfFile(bytes, async (file, folder) => {
    await run('pdfimages', ['-f', '1', '-l', '1', file, path.join(folder, 'image')]);
    const ppm = await readFile(path.join(folder, 'image-000.ppm'));
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 64));
    if (!header) throw new Error('pdfimages wrote no RGB image');
    return { width: Number(header[1]), height: Number(header[2]), rgb: new Uint8Array(ppm.subarray(header[0].length)) };
  });
}

/** poppler's list of the fonts a document uses. */
export function pdffonts(bytes: Uint8Array): Promise<string> {
  return withPdfFile(bytes, async (file) => (await run('pdffonts', [file])).stdout);
}

export interface ListedImage {
  page: number;
  /** "image", or "smask" for the transparency of another image. */
  type: string;
  width: number;
  height: number;
}

/** poppler's list of the images each page draws (`pdfimages -list`). */
export function pdfimagesList(bytes: Uint8Array): Promise<ListedImage[]> {
  return withPdfFile(bytes, async (file) => {
    const { stdout } = await run('pdfimages', ['-list', file]);
    // Two header lines, then: page num type width height …
    return stdout
      .split('\n')
      .slice(2)
      .map((line) => line.trim().split(/\s+/))
      .filter((columns) => columns.length > 5)
      .map((columns) => ({ page: Number(columns[0]), type: columns[2], width: Number(columns[3]), height: Number(columns[4]) }));
  });
}

export interface GreyPicture {
  width: number;
  height: number;
  grey: Uint8Array;
}

/** A binary PGM: "P5", width, height and the largest value, separated by white space, then one byte per pixel. */
function parsePgm(picture: Buffer): GreyPicture {
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(picture.subarray(0, 64).toString('latin1'));
  if (!header) throw new Error('pdftoppm wrote no PGM picture');
  const [width, height] = [Number(header[1]), Number(header[2])];
  return { width, height, grey: new Uint8Array(picture.subarray(header[0].length, header[0].length + width * height)) };
}

/** One page as pdftoppm draws it (its rotation applied), in grey levels, at `dpi` (72 = one pixel per point). */
export function renderGrey(bytes: Uint8Array, pageNumber: number, dpi = 72): Promise<GreyPicture> {
  return withPdfFile(bytes, async (file, folder) => {
    const base = path.join(folder, 'page');
    await run('pdftoppm', ['-gray', '-r', String(dpi), '-f', String(pageNumber), '-l', String(pageNumber), '-singlefile', file, base]);
    return parsePgm(await readFile(`${base}.pgm`));
  });
}

/**
 * Every page as `renderGrey` draws it, in page order, from one pdftoppm run: each run of the
 * tool costs its start, a tenth of a second of processor time, more than drawing a small page.
 */
export function renderGreyPages(bytes: Uint8Array, dpi = 72): Promise<GreyPicture[]> {
  return withPdfFile(bytes, async (file, folder) => {
    await run('pdftoppm', ['-gray', '-r', String(dpi), file, path.join(folder, 'page')]);
    // pdftoppm names each page page-N.pgm, N padded with zeros to the width of the last page's number.
    const pages = (await readdir(folder)).flatMap((name) => {
      const match = /^page-(\d+)\.pgm$/.exec(name);
      return match ? [{ name, number: Number(match[1]) }] : [];
    });
    pages.sort((a, b) => a.number - b.number);
    if (pages.some(({ number }, index) => number !== index + 1)) throw new Error('pdftoppm did not draw every page');
    return Promise.all(pages.map(async ({ name }) => parsePgm(await readFile(path.join(folder, name)))));
  });
}

/** A JPEG 2000 image of one colour, made with OpenJPEG's encoder. */
export function jpeg2000(width: number, height: number, rgb: [number, number, number]): Promise<Uint8Array> {
  return inTemporaryFolder(async (folder) => {
    const pixels = Buffer.alloc(width * height * 3);
    for (let index = 0; index < width * height; index += 1) pixels.set(rgb, index * 3);
    const ppm = path.join(folder, 'in.ppm');
    await writeFile(ppm, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), pixels]));
    const jp2 = path.join(folder, 'out.jp2');
    await run('opj_compress', ['-i', ppm, '-o', jp2]);
    return new Uint8Array(await readFile(jp2));
  });
}

/**
 * A careful downscale of a JPEG to exactly `width` × `height`: GraphicsMagick's Lanczos filter over
 * the decoded pixels, as RGB samples. A reference for how close a picture scaled by other means is.
 */
export function lanczosRgb(jpeg: Uint8Array, width: number, height: number): Promise<Uint8Array> {
  return inTemporaryFolder(async (folder) => {
    const file = path.join(folder, 'in.jpg');
    const out = path.join(folder, 'out.rgb');
    await writeFile(file, jpeg);
    await run('gm', ['convert', file, '-filter', 'Lanczos', '-resize', `${width}x${height}!`, '-depth', '8', `rgb:${out}`]);
    return new Uint8Array(await readFile(out));
  });
}
