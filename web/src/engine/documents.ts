import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { EngineFailure } from './failures';
import { engineMessages, openMessages } from './messages';
import { newSourceId, type Source } from './model';
import { openRenderingDocument } from './pdfjs';
import { sniffPdf } from './sniff';

// One parsed document per source id, shared by the view, thumbnails, text layer, read
// aloud, the output builder and the rasteriser. Holding the pending load lets
// concurrent requests share it.
const documentCache = new Map<string, Promise<PDFDocumentProxy>>();

/** The error of a cancelled operation; callers recognise it with `isCancellation`. */
export function abortError(): DOMException {
  return new DOMException(engineMessages.aborted, 'AbortError');
}

export function throwIfAborted(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw abortError();
}

/** True for the abort error and the rendering library's own cancellation. */
export function isCancellation(error: unknown): boolean {
  if (typeof error !== 'object' || error === null) return false;
  const name = (error as { name?: unknown }).name;
  return name === 'RenderingCancelledException' || name === 'AbortError';
}

/** The rendering library's document of a source, from the cache or loaded now. */
export function loadPdfDocument(sourceId: string, bytes: Uint8Array): Promise<PDFDocumentProxy> {
  const cached = documentCache.get(sourceId);
  if (cached) return cached;
  // A copy, because the library may take over the buffer and the source keeps its bytes.
  const load = openRenderingDocument(bytes.slice());
  documentCache.set(sourceId, load);
  load.catch(() => {
    if (documentCache.get(sourceId) === load) documentCache.delete(sourceId);
  });
  return load;
}

/** Releases the given cached documents, or all of them; the entries leave the cache at once. */
export function releasePdfDocuments(sourceIds?: readonly string[]): void {
  const ids = sourceIds ?? [...documentCache.keys()];
  for (const id of ids) {
    const load = documentCache.get(id);
    if (!load) continue;
    documentCache.delete(id);
    load.then((document) => document.destroy()).catch(() => undefined);
  }
}

/** Checks and opens a file as a `Source`; fails with a German sentence naming the file. */
export async function openPdfSource(name: string, bytes: Uint8Array): Promise<Source> {
  const notPdf = sniffPdf(bytes, name);
  if (notPdf) throw new EngineFailure(notPdf);
  const id = newSourceId();
  let document: PDFDocumentProxy;
  try {
    document = await loadPdfDocument(id, bytes);
  } catch (error) {
    const message = error instanceof Error ? error.message : '';
    throw new EngineFailure(
      message.toLowerCase().includes('password') ? openMessages.passwordProtected(name) : openMessages.damaged(name),
    );
  }
  // A file encrypted only against changes opens for viewing, but the writer cannot
  // produce a copy of it; say so now rather than after the user has edited it.
  if (await isEncrypted(document)) {
    releasePdfDocuments([id]);
    throw new EngineFailure(openMessages.editingRestricted(name));
  }
  return { id, name, bytes, pageCount: document.numPages };
}

async function isEncrypted(document: PDFDocumentProxy): Promise<boolean> {
  try {
    const { info } = await document.getMetadata();
    return Boolean((info as { EncryptFilterName?: unknown }).EncryptFilterName);
  } catch {
    return false;
  }
}
