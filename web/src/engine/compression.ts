import { PDFDocument } from '@cantoo/pdf-lib';
import { canvasPixelSize, fitCanvasScale } from './canvasLimits';
import {
  compressionLadders,
  goodQualityStep,
  isTargetLevel,
  preserveTextLabel,
  sizeTargets,
  walkLadder,
  type CompressionLevelId,
} from './compressionLevels';
import { throwIfAborted } from './documents';
import { engineMessages } from './messages';
import { hasRedaction, type Page, type SourceMap } from './model';
import { buildOutputPdf, clearDocumentInformation } from './outputBuilder';
import { encodeCanvas, rasterizePage } from './pageRaster';
import { openRenderingDocument } from './pdfjs';

/** One level's smaller copy of the page list. */
export interface CompressionResult {
  bytes: Uint8Array;
  byteLength: number;
  /** JPEG data URL of the copy's first page; empty when none could be drawn. */
  previewDataUrl: string;
  /** The pages still carry their text (only the vector level without redactions). */
  textPreserved: boolean;
  /** Label of the level or ladder step that made the copy. */
  usedLabel: string;
  /** A level with a size target whose smallest step still did not reach it. */
  missedTarget: boolean;
}

export interface RasterOptions {
  stripMetadata?: boolean;
  /** Looked at before each page; a page being drawn is finished first. */
  signal?: AbortSignal;
  onProgress?: (done: number, total: number) => void;
}

export interface CompressionOptions {
  stripMetadata?: boolean;
  signal?: AbortSignal;
  onProgress?: (done: number, total: number, text: string) => void;
}

export const compressionProgress = {
  vectorStart: 'Optimiere Dokumentstruktur …',
  vectorDone: 'Fertig',
  goodQuality: 'Erstelle Kopie in guter Qualität …',
  ladderStep: (label: string, position: number, steps: number) => `Prüfe Stufe „${label}“ (${position}/${steps}) …`,
} as const;

const PREVIEW_WIDTH = 560;
const PREVIEW_MAX_SCALE = 1.6;
const PREVIEW_QUALITY = 0.85;

/**
 * A new PDF in which every page of the list is one JPEG picture of it at `scale` pixels
 * per point (lower where the page would not fit a canvas), annotations painted in. Each
 * output page has the size of the displayed page and no rotation of its own.
 */
export async function rasterizePages(
  pages: readonly Page[],
  sources: SourceMap,
  scale: number,
  quality: number,
  options: RasterOptions = {},
): Promise<{ bytes: Uint8Array; firstPagePreview: string }> {
  const output = await PDFDocument.create();
  let firstPagePreview = '';
  for (const [index, page] of pages.entries()) {
    throwIfAborted(options.signal);
    const source = sources.get(page.sourceId);
    if (!source) throw new Error(engineMessages.sourceMissing(page.sourceName));
    const raster = await rasterizePage(
      source,
      page.sourcePageIndex,
      page.rotation,
      scale,
      page.annotations,
      engineMessages.noCompressionCanvas,
    );
    const jpeg = await encodeCanvas(raster.canvas, 'image/jpeg', engineMessages.noCompressionCanvas, quality);
    if (index === 0) firstPagePreview = await jpegDataUrl(jpeg);
    const image = await output.embedJpg(jpeg);
    output
      .addPage([raster.pageWidth, raster.pageHeight])
      .drawImage(image, { x: 0, y: 0, width: raster.pageWidth, height: raster.pageHeight });
    options.onProgress?.(index + 1, pages.length);
  }
  if (options.stripMetadata) clearDocumentInformation(output);
  return { bytes: await output.save({ useObjectStreams: true }), firstPagePreview };
}

function jpegDataUrl(jpeg: Uint8Array): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error(engineMessages.noCompressionCanvas));
    reader.readAsDataURL(new Blob([jpeg as BlobPart], { type: 'image/jpeg' }));
  });
}

/**
 * A JPEG data URL of page 1 of the file, at most 560 pixels wide and never larger than
 * 1.6 times the page; empty when no canvas can be had. Opens its own document, not one of
 * the shared cache, and destroys it again.
 */
export async function renderPreviewImage(bytes: Uint8Array): Promise<string> {
  const pdf = await openRenderingDocument(bytes.slice());
  try {
    const page = await pdf.getPage(1);
    const pageViewport = page.getViewport({ scale: 1 });
    const wanted = Math.min(PREVIEW_MAX_SCALE, PREVIEW_WIDTH / Math.max(1, pageViewport.width));
    const viewport = page.getViewport({ scale: fitCanvasScale(pageViewport.width, pageViewport.height, wanted) });
    const canvas = document.createElement('canvas');
    const pixels = canvasPixelSize(viewport.width, viewport.height, 1);
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    const context = canvas.getContext('2d');
    if (!context) return '';
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({ canvasContext: context, canvas, viewport }).promise;
    const dataUrl = canvas.toDataURL('image/jpeg', PREVIEW_QUALITY);
    canvas.width = 0;
    canvas.height = 0;
    // A canvas the browser could not back encodes as "data:,".
    return dataUrl.startsWith('data:image/jpeg') ? dataUrl : '';
  } finally {
    await pdf.destroy();
  }
}

/** Computes one level's copy of the page list. */
export async function compressForLevel(
  pages: readonly Page[],
  sources: SourceMap,
  level: CompressionLevelId,
  options: CompressionOptions = {},
): Promise<CompressionResult> {
  const { stripMetadata = false, signal, onProgress } = options;
  const total = pages.length;

  if (level === 'preserve-text') {
    onProgress?.(0, total, compressionProgress.vectorStart);
    const bytes = await buildOutputPdf(pages, sources, { stripMetadata });
    throwIfAborted(signal);
    const previewDataUrl = await renderPreviewImage(bytes);
    onProgress?.(total, total, compressionProgress.vectorDone);
    return {
      bytes,
      byteLength: bytes.length,
      previewDataUrl,
      textPreserved: !pages.some(hasRedaction),
      usedLabel: preserveTextLabel,
      missedTarget: false,
    };
  }

  if (!isTargetLevel(level)) {
    const raster = await rasterizePages(pages, sources, goodQualityStep.scale, goodQualityStep.quality, {
      stripMetadata,
      signal,
      onProgress: (done, count) => onProgress?.(done, count, compressionProgress.goodQuality),
    });
    return rasterResult(raster, goodQualityStep.label, false);
  }

  const ladder = compressionLadders[level];
  const outcome = await walkLadder(ladder, sizeTargets[level], (step, position) =>
    rasterizePages(pages, sources, step.scale, step.quality, {
      stripMetadata,
      signal,
      onProgress: (done, count) => onProgress?.(done, count, compressionProgress.ladderStep(step.label, position, ladder.length)),
    }),
  );
  return rasterResult(outcome.output, outcome.step.label, !outcome.fits);
}

function rasterResult(
  raster: { bytes: Uint8Array; firstPagePreview: string },
  usedLabel: string,
  missedTarget: boolean,
): CompressionResult {
  return {
    bytes: raster.bytes,
    byteLength: raster.bytes.length,
    previewDataUrl: raster.firstPagePreview,
    textPreserved: false,
    usedLabel,
    missedTarget,
  };
}
