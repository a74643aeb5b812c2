// The application's rendering worker (web/src/engine/pdfWorker.ts) with a decoder that counts.
import './countingJpegDecoding.ts';
import 'pdfjs-dist/legacy/build/pdf.worker.min.mjs';
