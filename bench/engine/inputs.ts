/**
 * Inputs of the engine benchmark, made in the browser (JPEG images come from its canvas):
 * plain text pages, reports with an embedded TrueType font, vector charts and photos,
 * and scanned pages that are one photo each.
 */
import { PDFDocument, PDFName, StandardFonts, rgb, type PDFContext, type PDFRef } from '@cantoo/pdf-lib';
import { dejaVuSansDescriptor } from '../../tests/support/testPdfs.ts';

export interface BenchInput {
  bytes: Uint8Array;
  pageCount: number;
}

const A4: [number, number] = [595, 842];
const WORDS =
  'Angebot Lieferung Rechnung Vertrag Anlage Termin Projekt Bericht Zahlung Kunde Ergebnis Prüfung Stand Übersicht Maßnahme Ziel'.split(
    ' ',
  );

export function randomFrom(seed: number): () => number {
  let state = seed >>> 0 || 1;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export function line(random: () => number, words: number): string {
  return Array.from({ length: words }, () => WORDS[Math.floor(random() * WORDS.length)]).join(' ');
}

async function canvasJpeg(canvas: HTMLCanvasElement, quality: number): Promise<Uint8Array> {
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
  return new Uint8Array(await blob!.arrayBuffer());
}

/** A photo-like picture: gradients, shapes and grain. */
async function photo(width: number, height: number, seed: number): Promise<Uint8Array> {
  const random = randomFrom(seed);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  const gradient = context.createLinearGradient(0, 0, width, height);
  gradient.addColorStop(0, `hsl(${random() * 360} 60% 70%)`);
  gradient.addColorStop(1, `hsl(${random() * 360} 50% 35%)`);
  context.fillStyle = gradient;
  context.fillRect(0, 0, width, height);
  for (let index = 0; index < 40; index += 1) {
    context.fillStyle = `hsl(${random() * 360} 55% ${30 + random() * 50}% / 0.6)`;
    context.beginPath();
    context.arc(random() * width, random() * height, 10 + random() * width * 0.15, 0, Math.PI * 2);
    context.fill();
  }
  const grain = context.getImageData(0, 0, width, height);
  for (let index = 0; index < grain.data.length; index += 4) {
    const noise = (random() - 0.5) * 24;
    grain.data[index] += noise;
    grain.data[index + 1] += noise;
    grain.data[index + 2] += noise;
  }
  context.putImageData(grain, 0, 0);
  return canvasJpeg(canvas, 0.8);
}

/** A scanned A4 letter at 150 dpi: off-white paper, grey type, grain. */
async function scan(seed: number): Promise<Uint8Array> {
  const random = randomFrom(seed);
  const [width, height] = [1240, 1754];
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  context.fillStyle = '#f4f1ea';
  context.fillRect(0, 0, width, height);
  context.fillStyle = '#2a2a2a';
  context.font = '26px serif';
  for (let row = 0; row < 52; row += 1) context.fillText(line(random, 9), 120, 160 + row * 30);
  const grain = context.getImageData(0, 0, width, height);
  for (let index = 0; index < grain.data.length; index += 4) {
    const noise = (random() - 0.5) * 18;
    grain.data[index] += noise;
    grain.data[index + 1] += noise;
    grain.data[index + 2] += noise;
  }
  context.putImageData(grain, 0, 0);
  return canvasJpeg(canvas, 0.75);
}

/** Pages of running text in Helvetica, as the application's own documents have. */
export async function textPages(pageCount: number, seed = 1): Promise<BenchInput> {
  const random = randomFrom(seed);
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  for (let index = 0; index < pageCount; index += 1) {
    const page = document.addPage(A4);
    page.drawText(`Seite ${index + 1}`, { x: 56, y: 790, size: 18, font });
    for (let row = 0; row < 44; row += 1) {
      page.drawText(line(random, 8), { x: 56, y: 750 - row * 16, size: 11, font, color: rgb(0.1, 0.1, 0.15) });
    }
  }
  return { bytes: await document.save(), pageCount };
}

/** A TrueType font embedded whole, with WinAnsi encoding, as office programs write one. */
export function embedTrueType(context: PDFContext, fontBytes: Uint8Array): PDFRef {
  const descriptor = dejaVuSansDescriptor(context, fontBytes, 32);
  return context.register(
    context.obj({
      Type: 'Font',
      Subtype: 'TrueType',
      BaseFont: 'DejaVuSans',
      FirstChar: 32,
      LastChar: 126,
      Widths: Array.from({ length: 95 }, () => 600),
      Encoding: 'WinAnsiEncoding',
      FontDescriptor: descriptor,
    }),
  );
}

export function escapePdfText(text: string): string {
  return text.replace(/[()\\]/g, (char) => `\\${char}`).replace(/[^\x20-\x7e]/g, '?');
}

/**
 * A report: every page has a heading and 40 lines in one embedded font, a bar chart,
 * and every sixth page a photo of its own; one font serves all pages.
 */
export async function report(pageCount: number, fontBytes: Uint8Array, seed = 2): Promise<BenchInput> {
  const random = randomFrom(seed);
  const document = await PDFDocument.create();
  const context = document.context;
  const font = embedTrueType(context, fontBytes);
  for (let index = 0; index < pageCount; index += 1) {
    const page = document.addPage(A4);
    const xObjects: Record<string, PDFRef> = {};
    let content = `BT /F1 20 Tf 56 790 Td (${escapePdfText(`Bericht – Abschnitt ${index + 1}`)}) Tj ET\n`;
    content += 'BT /F1 10 Tf 14 TL 56 760 Td\n';
    for (let row = 0; row < 40; row += 1) content += `(${escapePdfText(line(random, 9))}) '\n`;
    content += 'ET\n';
    for (let bar = 0; bar < 8; bar += 1) {
      const height = 20 + random() * 80;
      content += `${(0.2 + bar * 0.08).toFixed(2)} 0.4 0.7 rg ${56 + bar * 30} 60 22 ${height.toFixed(1)} re f\n`;
    }
    if (index % 6 === 0) {
      const image = await document.embedJpg(await photo(600, 400, seed * 1000 + index));
      xObjects.Im1 = image.ref;
      content += 'q 240 0 0 160 300 60 cm /Im1 Do Q\n';
    }
    page.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: font }, XObject: xObjects }));
    page.node.set(PDFName.of('Contents'), context.register(context.flateStream(content)));
  }
  return { bytes: await document.save(), pageCount };
}

/** Scanned letters: every page is one full-page JPEG. */
export async function scannedPages(pageCount: number, seed = 3): Promise<BenchInput> {
  const document = await PDFDocument.create();
  for (let index = 0; index < pageCount; index += 1) {
    const image = await document.embedJpg(await scan(seed * 100 + index));
    document.addPage(A4).drawImage(image, { x: 0, y: 0, width: A4[0], height: A4[1] });
  }
  return { bytes: await document.save(), pageCount };
}
