import type { PDFPageProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { onDocumentsReleased } from './documents';
import type { Source } from './model';

// The library keeps what it made for a drawn page (its decoded images, some 35 MiB for a page of a
// 300 dpi scan, and its drawing steps) until the page is cleaned up, for as long as the document
// is open. Here a page lets go of all that as soon as no drawing of it runs, unless it is among
// the few pages near the view kept for drawing them again (at another zoom) without decoding
// them anew. A page of which a drawing still runs is cleaned up by the library once it ends.

/** How many pages near the view keep the library's objects once drawn. */
export const KEPT_PAGES = 2;

interface Entry {
  /** The library's page as last drawn; null once it has let go. */
  page: PDFPageProxy | null;
  drawings: number;
  keepers: number;
  /** When the page was last asked to be kept; later ones come first within the budget. */
  keptSince: number;
}

const entries = new Map<string, Entry>();
let clock = 0;

const keyOf = (sourceId: string, pageIndex: number) => `${sourceId}\u0000${pageIndex}`;

function entryOf(key: string): Entry {
  let entry = entries.get(key);
  if (!entry) {
    entry = { page: null, drawings: 0, keepers: 0, keptSince: 0 };
    entries.set(key, entry);
  }
  return entry;
}

/** The kept pages that fit the budget, latest first. */
function withinBudget(): Set<Entry> {
  const kept = [...entries.values()].filter((entry) => entry.keepers > 0).sort((a, b) => b.keptSince - a.keptSince);
  return new Set(kept.slice(0, KEPT_PAGES));
}

/** Lets every page go that no drawing uses and no keeper within the budget holds. */
function letGoOfUnkept(): void {
  const kept = withinBudget();
  for (const [key, entry] of entries) {
    if (entry.drawings > 0 || kept.has(entry)) continue;
    entry.page?.cleanup();
    entry.page = null;
    if (entry.keepers === 0) entries.delete(key);
  }
}

/**
 * Asks that the page keep the library's objects while it is near the view; the returned call
 * lets go. Only the latest `KEPT_PAGES` asked for keep them.
 */
export function keepPageNearView(source: Source, pageIndex: number): () => void {
  const entry = entryOf(keyOf(source.id, pageIndex));
  entry.keepers += 1;
  entry.keptSince = ++clock;
  letGoOfUnkept();
  let released = false;
  return () => {
    if (released) return;
    released = true;
    entry.keepers -= 1;
    letGoOfUnkept();
  };
}

/** Runs a drawing of the library's page; afterwards the page lets go unless it is kept. */
export async function drawingPage<T>(source: Source, pageIndex: number, page: PDFPageProxy, draw: () => Promise<T>): Promise<T> {
  const key = keyOf(source.id, pageIndex);
  const entry = entryOf(key);
  // A page of a worker that was replaced is another object: the earlier one is let go.
  if (entry.page && entry.page !== page) entry.page.cleanup();
  entry.page = page;
  entry.drawings += 1;
  try {
    return await draw();
  } finally {
    entry.drawings -= 1;
    // The entry may have been dropped with its document meanwhile.
    if (entries.get(key) === entry) letGoOfUnkept();
  }
}

// A closed document frees everything with it.
onDocumentsReleased((sourceIds) => {
  const closed = new Set(sourceIds);
  for (const key of entries.keys()) if (closed.has(key.slice(0, key.indexOf('\u0000')))) entries.delete(key);
});
