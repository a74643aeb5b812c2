import { lazyModule } from './lazyModule';

// The document side of the application: the PDF rendering and writing libraries, the engine on
// them and the screens that show a document. The start screen needs none of it, and importing it
// costs the better part of a second, so it loads after the first paint, or at the first file or
// the sample if that comes sooner.
export const documentSide = lazyModule(() => import('./documentModules'));

/** Loads the document side; once it is there, the rendering library's worker starts. */
export async function loadDocumentSide(): Promise<void> {
  (await documentSide.load()).prepareParserWorker();
}

/** Starts loading once the browser has painted the start screen; a failure waits for the first file. */
export function loadDocumentSideAfterFirstPaint(): void {
  requestAnimationFrame(() => setTimeout(() => loadDocumentSide().catch(() => undefined), 0));
}
