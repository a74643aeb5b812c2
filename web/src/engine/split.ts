import type { Page } from './model';

/** One piece of a split; page numbers are 1-based positions in the page list, both inclusive. */
export interface Part {
  readonly partNumber: number;
  readonly startPage: number;
  readonly endPage: number;
  readonly pages: readonly Page[];
}

/**
 * Divides the page list at cut positions: a cut k starts a new part with page k + 1.
 * Positions outside 1 … n − 1 and duplicates are ignored, order does not matter.
 */
export function splitIntoParts(pages: readonly Page[], cutPositions: readonly number[]): Part[] {
  const n = pages.length;
  if (n === 0) return [];
  const cuts = [...new Set(cutPositions)].filter((k) => Number.isInteger(k) && k > 0 && k < n).sort((a, b) => a - b);
  const parts: Part[] = [];
  let start = 0;
  for (const end of [...cuts, n]) {
    parts.push({ partNumber: parts.length + 1, startPage: start + 1, endPage: end, pages: pages.slice(start, end) });
    start = end;
  }
  return parts;
}

/** "Vertrag-Teil-1-Seiten-1-3.pdf", "Vertrag-Teil-2-Seite-4.pdf". */
export function splitPartFileName(baseName: string, part: Pick<Part, 'partNumber' | 'startPage' | 'endPage'>): string {
  const range = part.startPage === part.endPage ? `Seite-${part.startPage}` : `Seiten-${part.startPage}-${part.endPage}`;
  return `${baseName}-Teil-${part.partNumber}-${range}.pdf`;
}
