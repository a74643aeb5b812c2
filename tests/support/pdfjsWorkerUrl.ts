import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

// Node has no web workers: the rendering library runs its worker code on the main thread, and
// imports it from here the first time a test file opens a document. Files that open none never
// load it.
export default pathToFileURL(createRequire(import.meta.url).resolve('pdfjs-dist/legacy/build/pdf.worker.mjs')).href;
