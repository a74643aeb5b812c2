import type { Page } from '../../engine/model';
import type { Part } from '../../engine/split';
import type { OrganizerMode } from '../../operations';

/** What the organizer keeps while it is shown; leaving the screen discards it. */
export interface OrganizerState {
  activeMode: OrganizerMode;
  /** Ticks belong to the page, not its position: they follow moves and come back with undo. */
  selectedUids: ReadonlySet<string>;
  /** Ascending, no duplicates; plain numbers that do not follow the pages. */
  cuts: readonly number[];
  /** Part numbers unticked in the split mode. */
  excludedParts: ReadonlySet<number>;
}

export type OrganizerAction =
  | { type: 'set-mode'; mode: OrganizerMode }
  | { type: 'toggle-selection'; uid: string }
  | { type: 'toggle-cut'; cut: number }
  /** Cuts after every page of a list of `pageCount` pages but the last. */
  | { type: 'cut-every-page'; pageCount: number }
  | { type: 'reset-cuts' }
  | { type: 'toggle-part'; partNumber: number };

/** The first cut halves the list, so that a split can be saved at once. */
export function initialCuts(pageCount: number): number[] {
  return pageCount > 1 ? [Math.max(1, Math.floor(pageCount / 2))] : [];
}

export function initialOrganizerState(mode: OrganizerMode, pageCount: number): OrganizerState {
  return {
    activeMode: mode,
    selectedUids: new Set(),
    cuts: initialCuts(pageCount),
    excludedParts: new Set(),
  };
}

function toggled<T>(set: ReadonlySet<T>, value: T): Set<T> {
  const next = new Set(set);
  if (!next.delete(value)) next.add(value);
  return next;
}

const noExcludedParts: ReadonlySet<number> = new Set();

export function organizerReducer(state: OrganizerState, action: OrganizerAction): OrganizerState {
  switch (action.type) {
    case 'set-mode':
      return { ...state, activeMode: action.mode };
    case 'toggle-selection':
      return { ...state, selectedUids: toggled(state.selectedUids, action.uid) };
    // Every change of the cuts renumbers the parts, so the unticked numbers would mean other pages.
    case 'toggle-cut': {
      const cuts = state.cuts.includes(action.cut)
        ? state.cuts.filter((cut) => cut !== action.cut)
        : [...state.cuts, action.cut].sort((a, b) => a - b);
      return { ...state, cuts, excludedParts: noExcludedParts };
    }
    case 'cut-every-page':
      return {
        ...state,
        cuts: Array.from({ length: Math.max(0, action.pageCount - 1) }, (_, index) => index + 1),
        excludedParts: noExcludedParts,
      };
    case 'reset-cuts':
      return { ...state, cuts: [], excludedParts: noExcludedParts };
    case 'toggle-part':
      return { ...state, excludedParts: toggled(state.excludedParts, action.partNumber) };
  }
}

/** The positions of the ticked pages, in list order. */
export function tickedPositions(pages: readonly Page[], selectedUids: ReadonlySet<string>): number[] {
  const positions: number[] = [];
  pages.forEach((page, index) => {
    if (selectedUids.has(page.uid)) positions.push(index);
  });
  return positions;
}

/** Part number of each position of the list. */
export function partOfPositions(parts: readonly Part[]): number[] {
  return parts.flatMap((part) => part.pages.map(() => part.partNumber));
}

/** The numbers of the parts to be written, ascending. */
export function chosenParts(parts: readonly Part[], excludedParts: ReadonlySet<number>): number[] {
  return parts.map((part) => part.partNumber).filter((partNumber) => !excludedParts.has(partNumber));
}

/** True while a cut stands after every page but the last: nothing is left to cut. */
export function everyPageIsCut(pageCount: number, cuts: readonly number[]): boolean {
  for (let cut = 1; cut < pageCount; cut += 1) if (!cuts.includes(cut)) return false;
  return true;
}

/** The colours that tell the parts apart; part 6 takes the colour of part 1 again. */
export const PART_COLORS = ['#1e4a8c', '#c96242', '#9c720d', '#1e7a32', '#3d94ca'] as const;
/**
 * Behind the white text of a part's tag each colour is darkened as far as needed for a contrast
 * of 4.5:1; the lighter three would not reach it.
 */
export const PART_TAG_COLORS = ['#1e4a8c', '#b5583b', '#946c0c', '#1e7a32', '#3279a6'] as const;

export const partColor = (partNumber: number): string => PART_COLORS[(partNumber - 1) % PART_COLORS.length];
export const partTagColor = (partNumber: number): string => PART_TAG_COLORS[(partNumber - 1) % PART_TAG_COLORS.length];
