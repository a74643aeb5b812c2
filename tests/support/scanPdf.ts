/**
 * A colour scan made here, not downloaded: A4 pages that are one JPEG each, drawn on a canvas in a
 * browser page (the canvas is the JPEG encoder) and put together with pdf-lib in Node. Off-white
 * paper with grain, a coloured letterhead, lines of type, a photo and a stamp, so that the pages
 * compress like real scans do.
 */
import { PDFDocument } from '@cantoo/pdf-lib';
import type { Page } from 'playwright-core';

export interface ScanOptions {
  pageCount: number;
  /** Pixels per inch of the page images; 300 unless given. */
  dpi?: number;
  /** JPEG quality of the page images; 0.85 unless given. */
  quality?: number;
  seed?: number;
}

const A4_POINTS: [number, number] = [595.28, 841.89];

/** One scanned page as a JPEG in Base64, drawn in the browser (in a browser test, or through a Playwright page). */
export function drawScanPage(options: { width: number; height: number; pageNumber: number; seed: number; quality: number }): Promise<string> {
  const { width, height, pageNumber, seed, quality } = options;
  let state = seed >>> 0 || 1;
  const random = () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
  const words = 'Angebot Lieferung Rechnung Vertrag Anlage Termin Bescheid Zahlung Kunde Prüfung Frist Betrag Auftrag'.split(' ');
  const unit = width / 2480;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  const paper = context.createLinearGradient(0, 0, width, height);
  paper.addColorStop(0, '#f6f2e8');
  paper.addColorStop(1, '#ece6d8');
  context.fillStyle = paper;
  context.fillRect(0, 0, width, height);

  // Letterhead: a coloured logo and a rule.
  context.fillStyle = '#1e4a8c';
  context.beginPath();
  context.arc(300 * unit, 300 * unit, 110 * unit, 0, Math.PI * 2);
  context.fill();
  context.fillStyle = '#c96242';
  context.fillRect(460 * unit, 230 * unit, 900 * unit, 40 * unit);
  context.fillStyle = '#2a2a2a';
  context.font = `${64 * unit}px serif`;
  context.fillText(`Stadtwerke Beispielstadt · Seite ${pageNumber}`, 460 * unit, 360 * unit);

  context.font = `${46 * unit}px serif`;
  for (let row = 0; row < 44; row += 1) {
    const text = Array.from({ length: 9 }, () => words[Math.floor(random() * words.length)]).join(' ');
    context.fillStyle = `rgb(${40 + random() * 20}, ${40 + random() * 20}, ${45 + random() * 20})`;
    context.fillText(text, 240 * unit, (620 + row * 62) * unit);
  }

  // A photo and a stamp.
  const photo = context.createLinearGradient(1500 * unit, 2900 * unit, 2250 * unit, 3350 * unit);
  photo.addColorStop(0, `hsl(${random() * 360} 55% 62%)`);
  photo.addColorStop(1, `hsl(${random() * 360} 45% 30%)`);
  context.fillStyle = photo;
  context.fillRect(1500 * unit, 2900 * unit, 750 * unit, 450 * unit);
  for (let index = 0; index < 30; index += 1) {
    context.fillStyle = `hsl(${random() * 360} 50% ${30 + random() * 50}% / 0.55)`;
    context.beginPath();
    context.arc((1500 + random() * 750) * unit, (2900 + random() * 450) * unit, (20 + random() * 90) * unit, 0, Math.PI * 2);
    context.fill();
  }
  context.strokeStyle = 'rgba(30, 74, 180, 0.7)';
  context.lineWidth = 10 * unit;
  context.beginPath();
  context.arc(600 * unit, 3200 * unit, 170 * unit, 0, Math.PI * 2);
  context.stroke();

  // Scanner grain in every channel.
  const pixels = context.getImageData(0, 0, width, height);
  const data = pixels.data;
  for (let index = 0; index < data.length; index += 4) {
    const grain = (random() - 0.5) * 14;
    data[index] += grain + (random() - 0.5) * 6;
    data[index + 1] += grain + (random() - 0.5) * 6;
    data[index + 2] += grain + (random() - 0.5) * 6;
  }
  context.putImageData(pixels, 0, 0);

  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (!blob) return reject(new Error('no JPEG'));
        const reader = new FileReader();
        reader.onload = () => resolve(String(reader.result).split(',')[1]);
        reader.onerror = () => reject(reader.error);
        reader.readAsDataURL(blob);
      },
      'image/jpeg',
      quality,
    );
  });
}

/** The scan as PDF bytes; `page` is any browser page with a canvas (about:blank serves). */
export async function scanPdf(page: Page, options: ScanOptions): Promise<Buffer> {
  const { pageCount, dpi = 300, quality = 0.85, seed = 1 } = options;
  const width = Math.round((A4_POINTS[0] / 72) * dpi);
  const height = Math.round((A4_POINTS[1] / 72) * dpi);
  const document = await PDFDocument.create();
  for (let index = 0; index < pageCount; index += 1) {
    const base64 = await page.evaluate(drawScanPage, { width, height, pageNumber: index + 1, seed: seed * 1000 + index + 1, quality });
    const image = await document.embedJpg(Buffer.from(base64, 'base64'));
    document.addPage(A4_POINTS).drawImage(image, { x: 0, y: 0, width: A4_POINTS[0], height: A4_POINTS[1] });
  }
  return Buffer.from(await document.save());
}
