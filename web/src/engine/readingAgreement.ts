import { PDFDict, PDFRef, type PDFContext } from '@cantoo/pdf-lib';
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { cachedPdfDocument } from './documents';
import { openRenderingDocument } from './pdfjs';
import type { Source } from './model';
import type { SourcePage } from './pageTree';
import { slicedTicks, yieldToPage } from './writerSpeed';

// The writer reads a source as the renderer does, but by other code: before a page is copied,
// the renderer is asked which object it shows as that page. Where the two differ, the writer
// takes the renderer's object; where it cannot, the page is not copied but drawn.

/** The writer's pages, made to agree with the renderer's, and the copied pages that could not be. */
export interface AgreedPages {
  pages: Array<SourcePage | undefined>;
  disagreeing: Set<number>;
}

/** The renderer's document of a source while the writer reads it; `done` lets go of one opened for this. */
export interface RendererDocument {
  document: Promise<PDFDocumentProxy>;
  done(): void;
}

/**
 * The renderer's document of a source: the one the app holds, or (for a file queued for combining,
 * which is not kept parsed) the file opened once more. Asked for before the writer parses the
 * source, so that the renderer's worker opens it meanwhile.
 */
export function rendererDocument(source: Source): RendererDocument {
  const cached = cachedPdfDocument(source.id);
  const document = cached ?? openRenderingDocument(source.bytes.slice());
  // A failure counts where the document is awaited, not as an unhandled one before.
  document.catch(() => undefined);
  const done = () => {
    if (!cached) document.then((opened) => opened.destroy()).catch(() => undefined);
  };
  return { document, done };
}

/** How many sources ahead of the writer the renderer opens, while the writer copies from one. */
const OPENED_AHEAD = 4;

/**
 * The renderer's documents of the sources a build copies from, in the order the build reaches
 * them: each is opened a few sources ahead, so that the renderer's worker opens the next files
 * while the writer parses and copies this one. A few, not all: hundreds of open documents slow
 * the worker down.
 */
export class RendererDocuments {
  private readonly opened = new Map<string, RendererDocument>();
  private readonly position = new Map<string, number>();

  constructor(private readonly order: readonly Source[]) {
    order.forEach((source, index) => this.position.set(source.id, index));
  }

  /** The document of `source`, for the caller to let go of; the next sources' are started. */
  take(source: Source): RendererDocument {
    const at = this.position.get(source.id) ?? this.order.length;
    for (const next of this.order.slice(at + 1, at + 1 + OPENED_AHEAD)) {
      if (!this.opened.has(next.id)) this.opened.set(next.id, rendererDocument(next));
    }
    const own = this.opened.get(source.id) ?? rendererDocument(source);
    this.opened.delete(source.id);
    return own;
  }

  /** Lets go of the documents opened for sources the build did not reach. */
  close(): void {
    for (const each of this.opened.values()) each.done();
    this.opened.clear();
  }
}

/**
 * Checks the copied pages of a source against the renderer's: each must be the very object the
 * renderer shows under its number. The renderer looks a page's object up in the index it keeps,
 * which is cheap for every page of a long file; where that says otherwise, and always for the
 * first page (a linearized file shows the object its linearization names there), it is asked
 * for the page itself.
 */
export async function agreedPages(
  renderer: RendererDocument,
  context: PDFContext,
  writer: ReadonlyArray<SourcePage | undefined>,
  copied: Iterable<number>,
): Promise<AgreedPages> {
  const document = await renderer.document;
  const pages = [...writer];
  const disagreeing = new Set<number>();
  const check = async (index: number): Promise<void> => {
    const page = pages[index];
    if (index > 0 && page?.ref && (await rendererIndexOf(document, page.ref)) === index) return;
    const shown = await rendererPage(document, index);
    if (shown === undefined) {
      disagreeing.add(index);
    } else if (shown === null) {
      // A page written inline in the tree has no object of its own, in either reading.
      if (!page || page.ref) disagreeing.add(index);
    } else if (shown !== page?.ref) {
      const node = context.lookup(shown);
      if (node instanceof PDFDict) pages[index] = { node, ref: shown };
      else disagreeing.add(index);
    }
  };
  // The questions go out a slice at a time: a hundred thousand of them held the page for seconds.
  const sliceUsed = slicedTicks();
  const checks: Array<Promise<void>> = [];
  for (const index of new Set(copied)) {
    if (sliceUsed()) await yieldToPage();
    const checking = check(index);
    // Its failure is taken up below, once every question is out.
    checking.catch(() => undefined);
    checks.push(checking);
  }
  await Promise.all(checks);
  return { pages, disagreeing };
}

async function rendererIndexOf(document: PDFDocumentProxy, ref: PDFRef): Promise<number | undefined> {
  try {
    return await document.getPageIndex({ num: ref.objectNumber, gen: ref.generationNumber });
  } catch {
    return undefined;
  }
}

/** The object the renderer shows as page `index`; null for a page without one, undefined when it shows none. */
async function rendererPage(document: PDFDocumentProxy, index: number): Promise<PDFRef | null | undefined> {
  if (index >= document.numPages) return undefined;
  try {
    const { ref } = await document.getPage(index + 1);
    return ref ? PDFRef.of(ref.num, ref.gen) : null;
  } catch {
    return undefined;
  }
}
