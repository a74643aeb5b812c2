import { PDFDict, PDFRef, type PDFContext } from '@cantoo/pdf-lib';
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { cachedPdfDocument } from './documents';
import { PAGES_ASKED_BY_NUMBER, openRenderingDocument, shownPage } from './pdfjs';
import { hasRedaction, type Page, type Source, type SourceMap } from './model';
import type { SourcePage } from './pageTree';
import { copiedBytes, slicedTicks, yieldToPage } from './writerSpeed';

// The writer reads a source as the renderer does, but by other code: before a page is copied,
// the renderer is asked which object it shows as that page. Where the two differ, the writer
// takes the renderer's object; where it cannot, the page is not copied but drawn.

/** The writer's pages, made to agree with the renderer's, and the copied pages that could not be. */
export interface AgreedPages {
  pages: Array<SourcePage | undefined>;
  disagreeing: Set<number>;
}

/**
 * The renderer's document of a source while the writer reads it, opened when first asked for;
 * `done` lets go of one opened for this.
 */
export interface RendererDocument {
  document(): Promise<PDFDocumentProxy>;
  /** The object the renderer shows as each of the copied pages that it was asked about early. */
  shown: ReadonlyMap<number, Promise<PDFRef | null | undefined>>;
  done(): void;
}

/**
 * The renderer's document of a source: the one the app holds, or (for a file queued for combining,
 * which is not kept parsed) the file opened once more. The renderer's answers for the `copied`
 * pages are taken from the queue where it gave them; for the others the file is opened at once,
 * before the writer parses it, so that the renderer's worker opens it and answers meanwhile.
 */
export function rendererDocument(source: Source, copied: Iterable<number> = []): RendererDocument {
  const cached = cachedPdfDocument(source.id);
  let opened = cached;
  const document = () => {
    if (!opened) {
      opened = copiedBytes(source.bytes).then(openRenderingDocument);
      // A failure counts where the document is awaited, not as an unhandled one before.
      opened.catch(() => undefined);
    }
    return opened;
  };
  const shown = new Map<number, Promise<PDFRef | null | undefined>>();
  for (const index of copied) {
    if (shown.has(index)) continue;
    const known = source.shownPages?.[index];
    if (known !== undefined) {
      shown.set(index, Promise.resolve(known && PDFRef.of(known.num, known.gen)));
      continue;
    }
    const opening = document();
    // Of a long file only the first page is asked for by number; see agreedPages.
    if (index === 0 || source.pageCount <= PAGES_ASKED_BY_NUMBER) shown.set(index, opening.then((each) => rendererPage(each, index)).catch(() => undefined));
  }
  const done = () => {
    if (!cached) opened?.then((each) => each.destroy()).catch(() => undefined);
  };
  return { document, shown, done };
}

/** How many sources ahead of the writer the renderer opens, while the writer copies from one. */
const OPENED_AHEAD = 4;

/**
 * The renderer's documents of the sources a build copies from, in the order the build reaches
 * them: each is opened a few sources ahead, so that the renderer's worker opens the next files
 * and answers for their pages while the writer parses and copies this one. A few, not all:
 * hundreds of open documents slow the worker down.
 */
export class RendererDocuments {
  private readonly order: Source[] = [];
  private readonly copied = new Map<string, Set<number>>();
  private readonly opened = new Map<string, RendererDocument>();
  private readonly position = new Map<string, number>();

  /** For a build of `pages`: the pages with a redaction are drawn, not copied. */
  constructor(pages: readonly Page[], sources: SourceMap) {
    for (const page of pages) {
      const source = sources.get(page.sourceId);
      if (!source || hasRedaction(page)) continue;
      let copied = this.copied.get(source.id);
      if (!copied) {
        this.copied.set(source.id, (copied = new Set()));
        this.position.set(source.id, this.order.length);
        this.order.push(source);
      }
      copied.add(page.sourcePageIndex);
    }
  }

  /** The document of `source`, for the caller to let go of; the next sources' are started. */
  take(source: Source): RendererDocument {
    const at = this.position.get(source.id) ?? this.order.length;
    for (const next of this.order.slice(at + 1, at + 1 + OPENED_AHEAD)) {
      if (!this.opened.has(next.id)) this.opened.set(next.id, this.open(next));
    }
    const own = this.opened.get(source.id) ?? this.open(source);
    this.opened.delete(source.id);
    return own;
  }

  private open(source: Source): RendererDocument {
    return rendererDocument(source, this.copied.get(source.id));
  }

  /** Lets go of the documents opened for sources the build did not reach. */
  close(): void {
    for (const each of this.opened.values()) each.done();
    this.opened.clear();
  }
}

/**
 * Checks the copied pages of a source against the renderer's: each must be the very object the
 * renderer shows under its number. Pages asked for at the opening have their answer already;
 * for the others of a long file the renderer looks the writer's object up in the index it keeps,
 * and where that says otherwise, and always for the first page (a linearized file shows the
 * object its linearization names there), it is asked for the page itself.
 */
export async function agreedPages(
  renderer: RendererDocument,
  context: PDFContext,
  writer: ReadonlyArray<SourcePage | undefined>,
  copied: Iterable<number>,
): Promise<AgreedPages> {
  const wanted = new Set(copied);
  // Opened once before the questions where some page has no early answer, so that each question goes out in its slice.
  const document = [...wanted].every((index) => renderer.shown.has(index)) ? undefined : await renderer.document();
  const pages = [...writer];
  const disagreeing = new Set<number>();
  const check = async (index: number): Promise<void> => {
    const page = pages[index];
    // A page asked for at the opening that the renderer could not show is asked again as any other.
    // Awaited only where there is such an answer: the question below must go out in this slice.
    const asked = renderer.shown.get(index);
    let shown = asked && (await asked);
    if (shown === undefined) {
      const opened = document ?? (await renderer.document());
      if (index > 0 && page?.ref && (await rendererIndexOf(opened, page.ref)) === index) return;
      shown = await rendererPage(opened, index);
    }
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
  for (const index of wanted) {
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
  const shown = await shownPage(document, index);
  return shown && PDFRef.of(shown.num, shown.gen);
}
