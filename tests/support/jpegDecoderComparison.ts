/**
 * Browser side: each JPEG kind drawn three ways by the rendering library, at one canvas pixel
 * per image pixel: with the application's worker and its JPEG decoder (pdfWorker.ts), with the
 * library's script decoder, and with Chromium's own `ImageDecoder` (the library's worker as
 * shipped, the option on), which the application does not use. Each native picture is compared
 * with the script one as PSNR over the RGB samples, and both with poppler's drawing of the page
 * (pdfimages: an independent decoder) where the two disagree. Used by a browser test and by the engine
 * benchmark, which prints the table.
 */
import { PDFWorker, getDocument, type PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import plainWorkerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';
import { commands } from 'vitest/browser';
import type { JpegKindPdf } from './jpegKinds.ts';
import { base64ToBytes, bytesToBase64 } from '../../web/src/shell/base64.ts';

declare module 'vitest/browser' {
  interface BrowserCommands {
    jpegKindPdfs: () => Promise<JpegKindPdf[]>;
    popplerImageRgb: (base64: string) => Promise<string>;
  }
}

export interface DecoderComparison {
  kind: string;
  /** PSNR in dB of the application's decoding against the script decoder; Infinity when identical. */
  ours: number;
  /** Whether the application's decoder was asked for this kind at all (else the script decoder drew it). */
  oursUsed: boolean;
  /** PSNR of Chromium's `ImageDecoder` against the script decoder. */
  browsers: number;
  /** PSNR of ours and of the script decoder against poppler's drawing of the page. */
  oursVsPoppler: number;
  scriptVsPoppler: number;
}

/** PSNR in dB over the RGB samples of two pictures of the same size, each RGBA (4) or RGB (3) per pixel. */
export function psnr(a: Uint8ClampedArray | Uint8Array, b: Uint8ClampedArray | Uint8Array, aStep = 4, bStep = 4): number {
  const pixels = a.length / aStep;
  if (pixels !== b.length / bStep) return -Infinity;
  let squares = 0;
  for (let pixel = 0; pixel < pixels; pixel += 1) {
    for (let channel = 0; channel < 3; channel += 1) {
      const difference = a[pixel * aStep + channel] - b[pixel * bStep + channel];
      squares += difference * difference;
    }
  }
  const mse = squares / (pixels * 3);
  return mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
}

// The library's declarations type `port` as absent only, though it takes a worker there.
const workerOn = (port: Worker) => new PDFWorker({ port: port as unknown as null });

async function drawPageOne(worker: PDFWorker, bytes: Uint8Array, nativeJpeg: boolean): Promise<Uint8ClampedArray> {
  const document: PDFDocumentProxy = await getDocument({
    data: bytes.slice(),
    worker,
    isEvalSupported: false,
    isImageDecoderSupported: nativeJpeg,
  }).promise;
  try {
    const page = await document.getPage(1);
    const viewport = page.getViewport({ scale: 1 });
    const canvas = globalThis.document.createElement('canvas');
    canvas.width = Math.round(viewport.width);
    canvas.height = Math.round(viewport.height);
    const context = canvas.getContext('2d', { willReadFrequently: true })!;
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({ canvasContext: context, canvas, viewport }).promise;
    return context.getImageData(0, 0, canvas.width, canvas.height).data;
  } finally {
    await document.destroy();
  }
}

/** The kinds from jpegKinds.ts plus `extra` PDFs made in the page, each compared. */
export async function compareJpegDecoders(extra: Array<{ kind: string; bytes: Uint8Array }> = []): Promise<DecoderComparison[]> {
  const kinds = [...(await commands.jpegKindPdfs()).map(({ kind, pdf }) => ({ kind, bytes: base64ToBytes(pdf) })), ...extra];
  const poppler = async (bytes: Uint8Array) => base64ToBytes(await commands.popplerImageRgb(bytesToBase64(bytes)));
  // A worker settles on native decoding or not at its first JPEG, so each way has its own.
  const countingPort = new Worker(new URL('./countingPdfWorker.ts', import.meta.url), { type: 'module' });
  let decodes = 0;
  countingPort.addEventListener('message', (event: MessageEvent) => {
    if ((event.data as { countedJpegDecode?: boolean } | null)?.countedJpegDecode) decodes += 1;
  });
  const ours = workerOn(countingPort);
  const script = workerOn(new Worker(new URL('./countingPdfWorker.ts', import.meta.url), { type: 'module' }));
  const browsers = workerOn(new Worker(plainWorkerUrl, { type: 'module' }));
  try {
    const rows: DecoderComparison[] = [];
    for (const { kind, bytes } of kinds) {
      const inScript = await drawPageOne(script, bytes, false);
      decodes = 0;
      const native = await drawPageOne(ours, bytes, true);
      const oursUsed = decodes > 0;
      const browser = await drawPageOne(browsers, bytes, true);
      const reference = await poppler(bytes);
      rows.push({
        kind,
        ours: psnr(native, inScript),
        oursUsed,
        browsers: psnr(browser, inScript),
        oursVsPoppler: psnr(native, reference, 4, 3),
        scriptVsPoppler: psnr(inScript, reference, 4, 3),
      });
    }
    return rows;
  } finally {
    for (const worker of [ours, script, browsers]) worker.destroy();
  }
}

const decibels = (value: number) => (value === Infinity ? 'identical' : value === -Infinity ? 'other size' : `${value.toFixed(1)} dB`);

/**
 * Where ours and the script decoder disagree, whether ours is the one that draws as poppler does:
 * far closer to it than the script decoder. (poppler fills in subsampled colour more coarsely than
 * either, so it agrees with neither within the threshold on such JPEGs.)
 */
export function oursIsRight(row: DecoderComparison): boolean {
  return row.oursVsPoppler >= row.scriptVsPoppler + 20;
}

/** The comparison as a Markdown table. */
export function decoderTable(rows: readonly DecoderComparison[], threshold: number): string {
  const drawnBy = (row: DecoderComparison) => {
    if (!row.oursUsed) return 'script (the library keeps it)';
    if (row.ours >= threshold) return "the browser's decoder";
    return oursIsRight(row) ? "the browser's decoder (the script decoder is wrong here)" : "the browser's decoder (DIFFERS)";
  };
  return [
    `| JPEG kind | ours vs script | drawn by | ours vs poppler | script vs poppler | Chromium's ImageDecoder vs script (not used) |`,
    '|---|---|---|---|---|---|',
    ...rows.map(
      (row) =>
        `| ${row.kind} | ${decibels(row.ours)} | ${drawnBy(row)} | ${decibels(row.oursVsPoppler)} | ${decibels(row.scriptVsPoppler)} | ${decibels(row.browsers)} |`,
    ),
  ].join('\n');
}
