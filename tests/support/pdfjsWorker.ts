// Node has no web workers: pdf.js then runs its worker code on the main thread,
// taken from this global instead of the worker file that the browser build uses.
// @ts-expect-error the worker module ships without type declarations
import * as pdfjsWorker from 'pdfjs-dist/legacy/build/pdf.worker.mjs';

(globalThis as { pdfjsWorker?: unknown }).pdfjsWorker = pdfjsWorker;
