// The browser side of tests/browser/pdfToolCommands.ts: the same judges as tests/pdfTools.ts.
import { commands } from 'vitest/browser';

declare module 'vitest/browser' {
  interface BrowserCommands {
    qpdfCheck: (base64: string) => Promise<string>;
    decompressedText: (base64: string) => Promise<string>;
    pdftotext: (base64: string, args?: string[]) => Promise<string>;
    pdfinfo: (base64: string, args?: string[]) => Promise<string>;
    jpeg2000: (width: number, height: number, rgb: [number, number, number]) => Promise<string>;
  }
}

export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let index = 0; index < bytes.length; index += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
  }
  return btoa(binary);
}

export function fromBase64(base64: string): Uint8Array {
  return Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
}

export const qpdfCheck = (bytes: Uint8Array) => commands.qpdfCheck(toBase64(bytes));
export const decompressedText = (bytes: Uint8Array) => commands.decompressedText(toBase64(bytes));
export const pdftotext = (bytes: Uint8Array, args?: string[]) => commands.pdftotext(toBase64(bytes), args);
export const pdfinfo = (bytes: Uint8Array, args?: string[]) => commands.pdfinfo(toBase64(bytes), args);
export const jpeg2000 = async (width: number, height: number, rgb: [number, number, number]) =>
  fromBase64(await commands.jpeg2000(width, height, rgb));
