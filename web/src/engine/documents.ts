import { PermissionFlag, type PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { EngineFailure } from './failures';
import { engineMessages, openMessages } from './messages';
import { newSourceId, type OpenOptions, type Source } from './model';
import { onParserReplaced, openRenderingDocument, parserGeneration, shownPages } from './pdfjs';
import { sniffPdf } from './sniff';

// One parsed document per source id, shared by the view, thumbnails, text layer, read
// aloud, the output builder and the rasteriser. Holding the pending load lets
// concurrent requests share it.
interface CacheEntry {
  load: Promise<PDFDocumentProxy>;
  /** The parser worker the document lives in, once loaded. */
  generation?: number;
}
const documentCache = new Map<string, CacheEntry>();
const documentGenerations = new WeakMap<PDFDocumentProxy, number>();
// How often one load starts again after the worker was replaced under it.
const LOAD_ATTEMPTS = 3;

/** A request that the parser worker will never answer: it was replaced meanwhile. */
export class ParserReplaced extends Error {}

// Documents of a replaced worker are dead: the next request loads the source afresh.
// Loads still running start again by themselves.
onParserReplaced(() => {
  const current = parserGeneration();
  for (const [id, entry] of [...documentCache]) {
    if (entry.generation === undefined || entry.generation >= current) continue;
    documentCache.delete(id);
    // Only the page's side can still be freed; the worker that held the rest is gone.
    void entry.load.then((document) => document.destroy()).catch(() => undefined);
  }
});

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

/** The parser generation a loaded document lives in. */
export function generationOf(document: PDFDocumentProxy): number {
  return documentGenerations.get(document) ?? parserGeneration();
}

/** `request` to the worker of `generation`, failing with `ParserReplaced` once that worker is gone. */
export function untilParserReplaced<T>(generation: number, request: Promise<T>): Promise<T> {
  if (parserGeneration() !== generation) return Promise.reject(new ParserReplaced());
  return new Promise<T>((resolve, reject) => {
    const stop = onParserReplaced(() => reject(new ParserReplaced()));
    request.then(resolve, reject).finally(stop);
  });
}

/** The rendering library's document of a source, from the cache or loaded now. */
export function loadPdfDocument(sourceId: string, bytes: Uint8Array): Promise<PDFDocumentProxy> {
  const cached = documentCache.get(sourceId);
  if (cached) return cached.load;
  const entry: CacheEntry = {
    load: loadOnCurrentParser(bytes, (generation) => {
      entry.generation = generation;
    }),
  };
  documentCache.set(sourceId, entry);
  entry.load.catch(() => {
    if (documentCache.get(sourceId) === entry) documentCache.delete(sourceId);
  });
  return entry.load;
}

async function loadOnCurrentParser(bytes: Uint8Array, loadedIn: (generation: number) => void): Promise<PDFDocumentProxy> {
  for (let attempt = 1; ; attempt += 1) {
    const generation = parserGeneration();
    try {
      // A copy, because the library may take over the buffer and the source keeps its bytes.
      const document = await untilParserReplaced(generation, openRenderingDocument(bytes.slice()));
      documentGenerations.set(document, generation);
      loadedIn(generation);
      return document;
    } catch (failure) {
      if (!(failure instanceof ParserReplaced) || attempt === LOAD_ATTEMPTS) throw failure;
    }
  }
}

/** The cached document of a source, or undefined when none is loaded or loading. */
export function cachedPdfDocument(sourceId: string): Promise<PDFDocumentProxy> | undefined {
  return documentCache.get(sourceId)?.load;
}

/** Releases the given cached documents, or all of them; the entries leave the cache at once. */
export function releasePdfDocuments(sourceIds?: readonly string[]): void {
  releaseEach(sourceIds ?? [...documentCache.keys()]);
}

/** Releases every cached document except those of the given sources, which stay parsed. */
export function keepOnlyPdfDocuments(sourceIds: readonly string[]): void {
  const kept = new Set(sourceIds);
  releaseEach([...documentCache.keys()].filter((id) => !kept.has(id)));
}

const releaseListeners = new Set<(sourceIds: readonly string[]) => void>();

/** Calls `listener` with the ids of the sources whose documents are released from now on. */
export function onDocumentsReleased(listener: (sourceIds: readonly string[]) => void): () => void {
  releaseListeners.add(listener);
  return () => releaseListeners.delete(listener);
}

function releaseEach(ids: readonly string[]): void {
  for (const listener of releaseListeners) listener(ids);
  for (const id of ids) {
    const entry = documentCache.get(id);
    if (!entry) continue;
    documentCache.delete(id);
    entry.load.then((document) => document.destroy()).catch(() => undefined);
  }
}

/** Checks and opens a file as a `Source`; fails with a German sentence naming the file. */
export async function openPdfSource(name: string, bytes: Uint8Array, { checksOnly = false, onParsed }: OpenOptions = {}): Promise<Source> {
  const notPdf = sniffPdf(bytes, name);
  if (notPdf) throw new EngineFailure(notPdf);
  const id = newSourceId();
  for (let attempt = 1; ; attempt += 1) {
    let document: PDFDocumentProxy;
    try {
      document = await loadPdfDocument(id, bytes);
    } catch (error) {
      const message = error instanceof Error ? error.message : '';
      throw new EngineFailure(
        message.toLowerCase().includes('password') ? openMessages.passwordProtected(name) : openMessages.damaged(name),
      );
    }
    // The first page is asked for beside the metadata: the worker prepares it while the
    // application lays out the view that shows it.
    if (!checksOnly && document.numPages > 0) document.getPage(1).catch(() => undefined);
    if (!checksOnly) onParsed?.({ id, name, bytes, pageCount: document.numPages });
    // A file only checked is let go of below: the objects it shows as pages are asked for now,
    // beside the metadata, so that a build checking its copies need not open the file again.
    const shown = checksOnly ? shownPages(document) : undefined;
    try {
      const encryption = await untilParserReplaced(generationOf(document), encryptionOf(document));
      const pagesShown = shown && (await untilParserReplaced(generationOf(document), shown));
      if (checksOnly) releasePdfDocuments([id]);
      return { id, name, bytes, pageCount: document.numPages, ...(encryption ? { encryption } : {}), ...(pagesShown ? { shownPages: pagesShown } : {}) };
    } catch (failure) {
      if (!(failure instanceof ParserReplaced)) throw failure;
      if (attempt === LOAD_ATTEMPTS) throw new EngineFailure(openMessages.damaged(name));
    }
  }
}

/**
 * Whether the file is encrypted, as the renderer reads it, and if so whether its permissions
 * allow an edited copy: changing the content and assembling pages both.
 */
async function encryptionOf(document: PDFDocumentProxy): Promise<Source['encryption']> {
  let encrypted: boolean;
  try {
    const { info } = await document.getMetadata();
    encrypted = Boolean((info as { EncryptFilterName?: unknown }).EncryptFilterName);
  } catch {
    return undefined;
  }
  if (!encrypted) return undefined;
  const permissions = await document.getPermissions();
  const allowed =
    permissions === null || (permissions.includes(PermissionFlag.MODIFY_CONTENTS) && permissions.includes(PermissionFlag.ASSEMBLE));
  return allowed ? 'changes-allowed' : 'changes-forbidden';
}
