/**
 * Commands that browser tests run in Node: Debian's PDF tools judge the bytes that the
 * engine produced in Chromium. Bytes cross as Base64 text; browserPdfTools.ts is
 * the browser side.
 */
import { execFile } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import type { BrowserCommand } from 'vitest/node';
import { decompressedText, firstImageRgb, inTemporaryFolder, pdfinfo, pdftotext, qpdfCheck } from './pdfTools.ts';

const bytesOf = (base64: string) => new Uint8Array(Buffer.from(base64, 'base64'));

/** A JPEG 2000 image of one colour, made with OpenJPEG's encoder. */
function jpeg2000(width: number, height: number, rgb: [number, number, number]): Promise<string> {
  return inTemporaryFolder(async (folder) => {
    const pixels = Buffer.alloc(width * height * 3);
    for (let index = 0; index < width * height; index += 1) pixels.set(rgb, index * 3);
    const ppm = path.join(folder, 'in.ppm');
    await writeFile(ppm, Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), pixels]));
    const jp2 = path.join(folder, 'out.jp2');
    await promisify(execFile)('opj_compress', ['-i', ppm, '-o', jp2]);
    return (await readFile(jp2)).toString('base64');
  });
}

const commands = {
  qpdfCheck: (_, base64) => qpdfCheck(bytesOf(base64)),
  decompressedText: (_, base64) => decompressedText(bytesOf(base64)),
  pdftotext: (_, base64, args = []) => pdftotext(bytesOf(base64), args),
  pdfinfo: (_, base64, args = []) => pdfinfo(bytesOf(base64), args),
  jpeg2000: (_, width, height, rgb) => jpeg2000(width, height, rgb),
  firstImageRgb: async (_, base64) => {
    const image = await firstImageRgb(bytesOf(base64));
    return { width: image.width, height: image.height, rgb: Buffer.from(image.rgb).toString('base64') };
  },
} satisfies {
  qpdfCheck: BrowserCommand<[base64: string]>;
  decompressedText: BrowserCommand<[base64: string]>;
  pdftotext: BrowserCommand<[base64: string, args?: string[]]>;
  pdfinfo: BrowserCommand<[base64: string, args?: string[]]>;
  jpeg2000: BrowserCommand<[width: number, height: number, rgb: [number, number, number]]>;
  firstImageRgb: BrowserCommand<[base64: string]>;
};

export const pdfToolCommands = commands;
