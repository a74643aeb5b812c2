/**
 * Commands that browser tests run in Node: Debian's PDF tools judge the bytes that the
 * engine produced in Chromium. Bytes cross as Base64 text; browserPdfTools.ts is
 * the browser side.
 */
import { readFile } from 'node:fs/promises';
import type { BrowserCommand } from 'vitest/node';
import { jpegKindPdfs, popplerImageRgb } from './jpegKinds.ts';
import { decompressedText, firstImageRgb, jpeg2000, lanczosRgb, pdfinfo, pdftotext, qpdfCheck, readThroughCrossReference, renderGrey, runToolsWith } from './pdfTools.ts';
import { runInToolProcess } from './toolProcess.ts';

// vitest's process is large; a small one starts the tools for less.
runToolsWith(runInToolProcess);

const bytesOf = (base64: string) => new Uint8Array(Buffer.from(base64, 'base64'));

const commands = {
  qpdfCheck: (_, base64) => qpdfCheck(bytesOf(base64)),
  // Searched here: the whole text holds every picture's pixels, megabytes to send to the browser.
  decompressedCounts: async (_, base64, needles) => {
    const text = await decompressedText(bytesOf(base64));
    return Object.fromEntries(needles.map((needle) => [needle, text.split(needle).length - 1]));
  },
  pdftotext: (_, base64, args = []) => pdftotext(bytesOf(base64), args),
  readThroughCrossReference: async (_, base64) => Buffer.from(await readThroughCrossReference(bytesOf(base64))).toString('base64'),
  pdfinfo: (_, base64, args = []) => pdfinfo(bytesOf(base64), args),
  jpeg2000: async (_, width, height, rgb) => Buffer.from(await jpeg2000(width, height, rgb)).toString('base64'),
  renderGrey: async (_, base64, pageNumber, dpi) => {
    const picture = await renderGrey(bytesOf(base64), pageNumber, dpi);
    return { width: picture.width, height: picture.height, grey: Buffer.from(picture.grey).toString('base64') };
  },
  dejaVuSans: async () => (await readFile('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')).toString('base64'),
  jpegKindPdfs: () => jpegKindPdfs(),
  popplerImageRgb: (_, base64) => popplerImageRgb(base64),
  lanczosRgb: async (_, base64, width, height) => Buffer.from(await lanczosRgb(bytesOf(base64), width, height)).toString('base64'),
  firstImageRgb: async (_, base64) => {
    const image = await firstImageRgb(bytesOf(base64));
    return { width: image.width, height: image.height, rgb: Buffer.from(image.rgb).toString('base64') };
  },
} satisfies {
  qpdfCheck: BrowserCommand<[base64: string]>;
  decompressedCounts: BrowserCommand<[base64: string, needles: string[]]>;
  pdftotext: BrowserCommand<[base64: string, args?: string[]]>;
  readThroughCrossReference: BrowserCommand<[base64: string]>;
  pdfinfo: BrowserCommand<[base64: string, args?: string[]]>;
  jpeg2000: BrowserCommand<[width: number, height: number, rgb: [number, number, number]]>;
  jpegKindPdfs: BrowserCommand<[]>;
  popplerImageRgb: BrowserCommand<[base64: string]>;
  firstImageRgb: BrowserCommand<[base64: string]>;
  lanczosRgb: BrowserCommand<[base64: string, width: number, height: number]>;
  renderGrey: BrowserCommand<[base64: string, pageNumber: number, dpi?: number]>;
  dejaVuSans: BrowserCommand<[]>;
};

export const pdfToolCommands = commands;
