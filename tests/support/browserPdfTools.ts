// The browser side of pdfToolCommands.ts: the same judges as pdfTools.ts, reached from Chromium.
import { commands } from 'vitest/browser';
import { base64ToBytes, bytesToBase64 } from '../../web/src/shell/base64.ts';

declare module 'vitest/browser' {
  interface BrowserCommands {
    qpdfCheck: (base64: string) => Promise<string>;
    decompressedCounts: (base64: string, needles: string[]) => Promise<Record<string, number>>;
    pdftotext: (base64: string, args?: string[]) => Promise<string>;
    readThroughCrossReference: (base64: string) => Promise<string>;
    pdfinfo: (base64: string, args?: string[]) => Promise<string>;
    jpeg2000: (width: number, height: number, rgb: [number, number, number]) => Promise<string>;
    firstImageRgb: (base64: string) => Promise<{ width: number; height: number; rgb: string }>;
    lanczosRgb: (base64: string, width: number, height: number) => Promise<string>;
    renderGrey: (base64: string, pageNumber: number, dpi?: number) => Promise<{ width: number; height: number; grey: string }>;
    dejaVuSans: () => Promise<string>;
  }
}

export const qpdfCheck = (bytes: Uint8Array) => commands.qpdfCheck(bytesToBase64(bytes));
/** How often each text occurs in the file with all streams decompressed (see decompressedText). */
export const decompressedCounts = (bytes: Uint8Array, needles: string[]) => commands.decompressedCounts(bytesToBase64(bytes), needles);
export const pdftotext = (bytes: Uint8Array, args?: string[]) => commands.pdftotext(bytesToBase64(bytes), args);
/** The file as qpdf reads it through its cross-reference, written anew (see pdfTools.ts). */
export const readThroughCrossReference = async (bytes: Uint8Array) => base64ToBytes(await commands.readThroughCrossReference(bytesToBase64(bytes)));
export const pdfinfo = (bytes: Uint8Array, args?: string[]) => commands.pdfinfo(bytesToBase64(bytes), args);
export const jpeg2000 = async (width: number, height: number, rgb: [number, number, number]) =>
  base64ToBytes(await commands.jpeg2000(width, height, rgb));
/** The first image of the file as poppler decodes it: its size and RGB samples. */
export const firstImageRgb = async (bytes: Uint8Array) => {
  const image = await commands.firstImageRgb(bytesToBase64(bytes));
  return { width: image.width, height: image.height, rgb: base64ToBytes(image.rgb) };
};

/** The JPEG scaled to exactly `width` × `height` by GraphicsMagick's Lanczos filter, as RGB samples. */
export const lanczosRgb = async (jpeg: Uint8Array, width: number, height: number) => base64ToBytes(await commands.lanczosRgb(bytesToBase64(jpeg), width, height));

/** One page as pdftoppm draws it, in grey levels, at `dpi` (72 = one pixel per point). */
export const renderGrey = async (bytes: Uint8Array, pageNumber: number, dpi?: number) => {
  const picture = await commands.renderGrey(bytesToBase64(bytes), pageNumber, dpi);
  return { width: picture.width, height: picture.height, grey: base64ToBytes(picture.grey) };
};
/** The TrueType font file of DejaVu Sans, from the system's fonts. */
export const dejaVuSans = async () => base64ToBytes(await commands.dejaVuSans());
