// The rendering library's worker: the library's own worker code, with the browser's JPEG
// decoder offered to it first (modules run in the order they are imported).
import './pdfWorkerSetup';
import 'pdfjs-dist/legacy/build/pdf.worker.min.mjs';
