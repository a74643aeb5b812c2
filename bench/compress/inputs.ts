/**
 * Inputs of the compression benchmark, made here: a long text document in one embedded
 * TrueType font, a colour scan at 300 dpi (tests/support/scanPdf.ts, drawn in Chromium) and a
 * mix of both.
 */
import { readFile } from 'node:fs/promises';
import { PDFDocument, PDFName } from '@cantoo/pdf-lib';
import type { Page } from 'playwright-core';
import { scanPdf } from '../../tests/support/scanPdf.ts';
import { embedTrueType, escapePdfText, line, randomFrom } from '../engine/inputs.ts';

const A4: [number, number] = [595.28, 841.89];
const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

/** Running text: a heading and 46 lines on every page, all in DejaVu Sans embedded once. */
export async function textDocument(pageCount: number, seed = 5): Promise<Buffer> {
  const random = randomFrom(seed);
  const document = await PDFDocument.create();
  const context = document.context;
  const font = embedTrueType(context, new Uint8Array(await readFile(FONT)));
  for (let index = 0; index < pageCount; index += 1) {
    const page = document.addPage(A4);
    let content = `BT /F1 18 Tf 56 780 Td (${escapePdfText(`Kapitel ${index + 1}`)}) Tj ET\n`;
    content += 'BT /F1 10.5 Tf 15 TL 56 750 Td\n';
    for (let row = 0; row < 46; row += 1) content += `(${escapePdfText(line(random, 10))}) '\n`;
    content += 'ET\n';
    page.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: font } }));
    page.node.set(PDFName.of('Contents'), context.register(context.flateStream(content)));
  }
  return Buffer.from(await document.save());
}

export async function scanDocument(browserPage: Page, pageCount: number): Promise<Buffer> {
  // Quality 0.65 gives about 1 MiB per page at 300 dpi, as office scanners write.
  return scanPdf(browserPage, { pageCount, dpi: 300, quality: 0.65, seed: 7 });
}

/** The first `textCount` text pages with one of the first `scanCount` scanned pages after every fourth. */
export async function mixedDocument(text: Buffer, scan: Buffer, textCount: number, scanCount: number): Promise<Buffer> {
  const output = await PDFDocument.create();
  const textSource = await PDFDocument.load(text);
  const scanSource = await PDFDocument.load(scan);
  const indices = (count: number) => Array.from({ length: count }, (_, index) => index);
  const textPages = await output.copyPages(textSource, indices(textCount));
  const scanPages = await output.copyPages(scanSource, indices(scanCount));
  textPages.forEach((page, index) => {
    output.addPage(page);
    if (index % 4 === 3 && scanPages.length > 0) output.addPage(scanPages.shift()!);
  });
  for (const page of scanPages) output.addPage(page);
  return Buffer.from(await output.save());
}
