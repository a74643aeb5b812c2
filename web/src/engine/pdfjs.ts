import { GlobalWorkerOptions, PDFWorker, getDocument, type PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';
// The wasm decoders keep their own names in the build (pdf.js asks for them by name);
// importing one places all of them beside it.
import openjpegWasmUrl from 'pdfjs-dist/wasm/openjpeg.wasm?url';
import 'pdfjs-dist/wasm/jbig2.wasm?url';

// The worker lies beside the application's script; resolve it against this module's address.
GlobalWorkerOptions.workerSrc = new URL(workerUrl, import.meta.url).href;

const wasmDirectoryUrl = new URL('./', new URL(openjpegWasmUrl, import.meta.url)).href;

/**
 * One worker parses every document. Left to itself the library starts a fresh worker,
 * and loads its script again, for each document: seconds for a merge of many files.
 */
let sharedWorker: PDFWorker | undefined;
function parserWorker(): PDFWorker | undefined {
  if (typeof Worker === 'undefined') return undefined;
  if (!sharedWorker || sharedWorker.destroyed) sharedWorker = new PDFWorker();
  return sharedWorker;
}

/**
 * Starts the worker before the first document is opened: loading its script is the larger part
 * of the wait for the first page.
 */
export function prepareParserWorker(): void {
  parserWorker();
}

/** Opens a document in the rendering library; the library may take over the buffer it is given. */
export function openRenderingDocument(data: Uint8Array): Promise<PDFDocumentProxy> {
  return getDocument({
    data,
    worker: parserWorker(),
    // JPEG 2000 and JBIG2 images decode in wasm; without it they would be left out.
    wasmUrl: wasmDirectoryUrl,
    // Fonts of a document are never turned into script.
    isEvalSupported: false,
  }).promise;
}
