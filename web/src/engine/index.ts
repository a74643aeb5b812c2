// The document engine: opening and checking PDF files, rendering pages and their text,
// and building new PDF files from a page list. Plain modules without React.
export type {
  Annotation,
  AnnotationKind,
  Box,
  BuiltPdf,
  FontFamily,
  HighlightAnnotation,
  HighlightColor,
  HighlightStrength,
  LeftOutResource,
  OutputOptions,
  OutputReport,
  Page,
  QuarterTurn,
  RedactAnnotation,
  SignatureAnnotation,
  Source,
  SourceMap,
  TextAnnotation,
} from './model';
export {
  NOTHING_TO_REPORT,
  hasRedaction,
  newAnnotationId,
  newPageUid,
  newSourceId,
  outputBaseName,
  SAMPLE_FILE_NAME,
  pageListFingerprint,
  pagesFromSources,
} from './model';
export { displayedSize, mapBoxToPdf, normalizeDegrees, rotateAnnotationsQuarterTurn, type PdfRect } from './geometry';
export {
  canvasFont,
  cssFontStack,
  highlightStyle,
  isWinAnsiSafe,
  pdfTextColor,
  standardFontFor,
  type HighlightStyle,
  type RgbTriple,
} from './drawingStyles';
export { sniffPdf } from './sniff';
export {
  abortError,
  isCancellation,
  keepOnlyPdfDocuments,
  loadPdfDocument,
  openPdfSource,
  releasePdfDocuments,
  throwIfAborted,
} from './documents';
export {
  acquireThumbnailSlot,
  getPageText,
  releaseThumbnailSlot,
  renderPageToCanvas,
  renderTextLayer,
  type RenderOptions,
  type RenderResult,
} from './rendering';
export { dataUrlToBytes, loadImage, paintAnnotations, pictureMeasure, renderPictureRun } from './painter';
export { encodeCanvas, rasterizePage, type PageRaster } from './pageRaster';
export { MAX_CANVAS_PIXELS, MAX_CANVAS_SIDE, canvasPixelSize, fitCanvasScale } from './canvasLimits';
export { buildOutputPdf } from './outputBuilder';
export {
  compressionLadders,
  compressionLevels,
  goodQualityStep,
  isTargetLevel,
  sizeTargets,
  type CompressionLevel,
  type CompressionLevelId,
  type CompressionStep,
  type TargetLevelId,
} from './compressionLevels';
export {
  compressForLevel,
  rasterizePages,
  renderPreviewImage,
  type CompressionOptions,
  type CompressionResult,
  type RasterOptions,
} from './compression';
export { formatBytes } from './sizes';
export { createSampleDocument } from './sampleDocument';
export { splitIntoParts, splitPartFileName, type Part } from './split';
export { engineMessages, openMessages } from './messages';
export { prepareParserWorker } from './pdfjs';
