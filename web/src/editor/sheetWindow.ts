import { useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';
import type { Page } from '../engine/model';
import type { RenderResult } from '../engine/rendering';
import { useListWindow, type ListWindowResult } from './listWindow';
import { ESTIMATED_ASPECT } from './PageSheet';

/** Space between two sheets in the stack, as in the style sheet. */
export const SHEET_GAP = 28;
/** Sheets this far around the view, in scroller heights, stay placed (and keep their pictures). */
const SHEET_WINDOW_MARGIN = 2;
/** The caption and borders around a sheet's picture, until a placed sheet has been measured. */
const SHEET_CHROME_GUESS = 40;
/** The first pages are drawn at once and stay placed. */
const FIRST_PAGES = [0, 1, 2];

export interface SheetWindowOptions {
  scroller: HTMLElement | null;
  /** Null while only the first sheet is to be placed. */
  stack: HTMLElement | null;
  pages: readonly Page[];
  targetWidth: number;
  selectedIndex: number;
  /** The placed sheets' section elements by page uid. */
  sheetElements: RefObject<Map<string, HTMLElement>>;
}

export interface SheetWindow extends Pick<ListWindowResult, 'window' | 'spanOf' | 'itemNear' | 'measured'> {
  /** Attach to a placed sheet's section element. */
  measure: (uid: string) => (element: HTMLElement | null) => void;
  /** The page's height per width from its last drawing at its current turn. */
  knownAspect: (page: Page) => number | undefined;
  /** Remembers the size a page was drawn at. */
  recordDrawn: (page: Page, size: RenderResult) => void;
}

/**
 * Which sheets of the document stack are placed: those near the view, the first three and the
 * current page. The others are stood in for by their heights: the caption and borders (measured
 * on a placed sheet) and the picture's height at the sheet width, from the page's last drawing or
 * as an A4 page, just as a sheet reserves it before it is drawn.
 */
export function useSheetWindow(options: SheetWindowOptions): SheetWindow {
  const { scroller, stack, pages, targetWidth, selectedIndex, sheetElements } = options;
  const drawnAspects = useRef(new Map<string, { rotation: number; aspect: number }>());
  const knownAspect = useCallback((page: Page) => {
    const known = drawnAspects.current.get(page.uid);
    return known && known.rotation === page.rotation ? known.aspect : undefined;
  }, []);
  const recordDrawn = useCallback((page: Page, size: RenderResult) => {
    if (size.width > 0) drawnAspects.current.set(page.uid, { rotation: page.rotation, aspect: size.height / size.width });
  }, []);

  const [chrome, setChrome] = useState(SHEET_CHROME_GUESS);
  const keys = useMemo(() => pages.map((page) => page.uid), [pages]);
  const estimate = useCallback(
    (index: number) => chrome + Math.round(targetWidth * (knownAspect(pages[index]) ?? ESTIMATED_ASPECT)),
    [chrome, targetWidth, pages, knownAspect],
  );
  const placed = useListWindow({
    scroller,
    list: stack,
    keys,
    estimate,
    gap: SHEET_GAP,
    margin: SHEET_WINDOW_MARGIN,
    pinned: [...FIRST_PAGES, selectedIndex],
    layout: targetWidth,
  });

  // The caption and borders are the same around every sheet: one placed sheet tells their height,
  // once per width (the caption may wrap at another width).
  const chromeMeasuredAt = useRef<number | null>(null);
  useLayoutEffect(() => {
    // Nothing is stood in for before the sheets are placed; reading a box now would only make
    // the browser lay out the first sheet early.
    if (!stack || chromeMeasuredAt.current === targetWidth) return;
    for (const block of sheetElements.current.values()) {
      const sheet = block.querySelector<HTMLElement>('.document-sheet');
      if (!sheet) continue;
      const style = getComputedStyle(sheet);
      const borders = (Number.parseFloat(style.borderTopWidth) || 0) + (Number.parseFloat(style.borderBottomWidth) || 0);
      const measured = block.getBoundingClientRect().height - (sheet.getBoundingClientRect().height - borders);
      if (measured > 0) {
        setChrome(measured);
        chromeMeasuredAt.current = targetWidth;
      }
      return;
    }
  }, [stack, placed.measured, sheetElements, targetWidth]);

  return { window: placed.window, spanOf: placed.spanOf, itemNear: placed.itemNear, measured: placed.measured, measure: placed.measure, knownAspect, recordDrawn };
}
