import { createElement, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';

/**
 * A long list places only the items near the view. The items left out are stood in for by
 * spacers as tall as they are, so the scroll height and every item's position stay the same.
 */

/** Items [from, to) placed after `space` pixels of stand-in for the items before them. */
export interface PlacedRun {
  space: number;
  from: number;
  to: number;
}

export interface ListWindow {
  runs: PlacedRun[];
  /** Stand-in for the items after the last run. */
  spaceAfter: number;
  /** How many items the window was placed for: the list may have grown or shrunk since. */
  count: number;
}

/** Each item's top within the list, and the list's height, for items `gap` pixels apart. */
export function itemTops(heights: readonly number[], gap: number): { tops: number[]; total: number } {
  const tops: number[] = [];
  let top = 0;
  for (const height of heights) {
    tops.push(top);
    top += height + gap;
  }
  return { tops, total: Math.max(0, top - gap) };
}

/**
 * The runs of items that overlap [viewTop, viewBottom] (list coordinates), together with the
 * `pinned` ones. A spacer stands between two placed neighbours' gaps, so it takes the left-out
 * items' heights and the gaps between them, one gap fewer than their count.
 */
export function listWindow(
  heights: readonly number[],
  gap: number,
  viewTop: number,
  viewBottom: number,
  pinned: readonly number[] = [],
  tops: readonly number[] = itemTops(heights, gap).tops,
): ListWindow {
  const placed = new Set<number>();
  // The first item that reaches into the view, found by halving: the tops are in order.
  let low = 0;
  let high = heights.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (tops[middle] + heights[middle] >= viewTop) high = middle;
    else low = middle + 1;
  }
  for (let index = low; index < heights.length && tops[index] <= viewBottom; index += 1) placed.add(index);
  for (const index of pinned) if (index >= 0 && index < heights.length) placed.add(index);

  const stand = (from: number, to: number) => {
    if (to <= from) return 0;
    let space = (to - from - 1) * gap;
    for (let index = from; index < to; index += 1) space += heights[index];
    return space;
  };
  const runs: PlacedRun[] = [];
  let next = 0;
  for (const index of [...placed].sort((a, b) => a - b)) {
    const last = runs[runs.length - 1];
    if (last && last.to === index) last.to = index + 1;
    else runs.push({ space: stand(next, index), from: index, to: index + 1 });
    next = index + 1;
  }
  return { runs, spaceAfter: stand(next, heights.length), count: heights.length };
}

/**
 * The item whose middle lies nearest to `y` (list coordinates); the earlier one on a tie, null
 * for an empty list.
 */
export function nearestItem(tops: readonly number[], heights: readonly number[], y: number): number | null {
  if (heights.length === 0) return null;
  let low = 0;
  let high = heights.length - 1;
  // The last item whose top lies at or above y; its middle or the next one's is the nearest.
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (tops[middle] <= y) low = middle;
    else high = middle - 1;
  }
  let best = low;
  for (const index of [low - 1, low + 1]) {
    if (index < 0 || index >= heights.length) continue;
    const distance = Math.abs(tops[index] + heights[index] / 2 - y);
    const bestDistance = Math.abs(tops[best] + heights[best] / 2 - y);
    if (distance < bestDistance || (distance === bestDistance && index < best)) best = index;
  }
  return best;
}

/**
 * The placed items with their stand-ins, for a flex column whose gap the stand-ins share;
 * `spacer` is the stand-ins' element ("li" in a list).
 */
export function withSpacers(placed: ListWindow, item: (index: number) => ReactNode, spacer: 'div' | 'li' = 'div'): ReactNode[] {
  const nodes: ReactNode[] = [];
  const stand = (key: string, height: number) => {
    // Never shrunk by the flex column, and not read out.
    if (height > 0) nodes.push(createElement(spacer, { key, className: 'list-spacer', 'aria-hidden': true, style: { height, flex: 'none' } }));
  };
  placed.runs.forEach((run, position) => {
    stand(`spacer-${position}`, run.space);
    for (let index = run.from; index < run.to; index += 1) nodes.push(item(index));
  });
  stand('spacer-end', placed.spaceAfter);
  return nodes;
}

export interface ListWindowOptions {
  /** The element that scrolls. */
  scroller: HTMLElement | null;
  /** The list: the scroller itself or an element inside it; its content's top is the first item's top. */
  list: HTMLElement | null;
  /** One key per item; a measured height belongs to its key. */
  keys: readonly string[];
  /** Height of an item whose key has not been measured under the current layout. */
  estimate: (index: number, measured: ReadonlyMap<string, number>) => number;
  gap: number;
  /** Items this far around the view stay placed, as a share of the scroller's height. */
  margin: number;
  pinned: readonly number[];
  /** When it changes, the heights measured before no longer apply. */
  layout: unknown;
}

export interface ListWindowResult {
  /** All items, where the page cannot measure (no layout engine); else the ones near the view. */
  window: ListWindow;
  /** Attach to each placed item's element, under its key. */
  measure: (key: string) => (element: HTMLElement | null) => void;
  /** The item's top and height in the scroller's content, from the heights known now. */
  spanOf: (index: number) => { top: number; height: number } | null;
  /** The item whose middle lies nearest to this line of the scroller's content, from the heights known now. */
  itemNear: (contentY: number) => number | null;
  measured: ReadonlyMap<string, number>;
}

const allPlaced = (count: number): ListWindow => ({
  runs: count > 0 ? [{ space: 0, from: 0, to: count }] : [],
  spaceAfter: 0,
  count,
});

/** The window without the items past the list's end. */
function withinList(placed: ListWindow, count: number): ListWindow {
  if (placed.runs.every((run) => run.to <= count)) return placed;
  const runs = placed.runs.filter((run) => run.from < count).map((run) => ({ ...run, to: Math.min(run.to, count) }));
  return { runs, spaceAfter: 0, count: placed.count };
}

const sameWindow = (a: ListWindow, b: ListWindow) =>
  a.count === b.count &&
  a.spaceAfter === b.spaceAfter &&
  a.runs.length === b.runs.length &&
  a.runs.every((run, index) => run.space === b.runs[index].space && run.from === b.runs[index].from && run.to === b.runs[index].to);

/**
 * Places the items of a list near the scroller's view. Without ResizeObserver (no layout to
 * measure) every item is placed, as before.
 */
export function useListWindow(options: ListWindowOptions): ListWindowResult {
  const { scroller, list, keys, gap, margin, layout } = options;
  const canMeasure = typeof ResizeObserver !== 'undefined';
  const [measured, setMeasured] = useState<ReadonlyMap<string, number>>(() => new Map());
  const [placed, setPlaced] = useState<ListWindow>(() => allPlaced(canMeasure ? Math.min(keys.length, 1) : keys.length));
  const latest = useRef(options);
  latest.current = options;

  // A new layout drops the heights measured under the old one.
  const [measuredLayout, setMeasuredLayout] = useState(layout);
  if (measuredLayout !== layout) {
    setMeasuredLayout(layout);
    setMeasured(new Map());
  }

  const { estimate } = options;
  const heights = useMemo(
    () => keys.map((key, index) => measured.get(key) ?? estimate(index, measured)),
    [keys, measured, estimate],
  );
  const tops = useMemo(() => itemTops(heights, gap).tops, [heights, gap]);
  const heightsRef = useRef({ heights, tops });
  heightsRef.current = { heights, tops };

  // Where the first item's top lies in the scroller's content, and the scroller's visible height:
  // read from the layout once and again only when the scroller or the list change size, not per
  // scroll event, which would make the browser lay the page out in the middle of scrolling.
  const geometry = useRef<{ listTop: number; viewHeight: number } | null>(null);
  const readGeometry = useCallback(() => {
    if (!scroller || !list) return { listTop: 0, viewHeight: 0 };
    if (geometry.current) return geometry.current;
    const padding = Number.parseFloat(getComputedStyle(list).paddingTop) || 0;
    const listTop =
      list === scroller
        ? padding
        : list.getBoundingClientRect().top - scroller.getBoundingClientRect().top - scroller.clientTop + scroller.scrollTop + list.clientTop + padding;
    geometry.current = { listTop, viewHeight: scroller.clientHeight };
    return geometry.current;
  }, [scroller, list]);
  const listTop = useCallback(() => readGeometry().listTop, [readGeometry]);
  useLayoutEffect(() => {
    geometry.current = null;
  }, [scroller, list, layout]);

  const update = useCallback(() => {
    const { keys: current, pinned } = latest.current;
    if (!canMeasure) {
      setPlaced((old) => (sameWindow(old, allPlaced(current.length)) ? old : allPlaced(current.length)));
      return;
    }
    if (!scroller || !list) return;
    const { listTop: offset, viewHeight } = readGeometry();
    const around = viewHeight * margin;
    const top = scroller.scrollTop - offset;
    const known = heightsRef.current;
    const next = listWindow(known.heights, gap, top - around, top + viewHeight + around, pinned, known.tops);
    setPlaced((old) => (sameWindow(old, next) ? old : next));
  }, [canMeasure, scroller, list, readGeometry, gap, margin]);

  // Placed anew whenever the heights, the items or the pinned ones change.
  const pinnedKey = options.pinned.join(',');
  useLayoutEffect(update, [update, heights, pinnedKey]);

  useEffect(() => {
    if (!scroller || !canMeasure) return undefined;
    scroller.addEventListener('scroll', update, { passive: true });
    const resizes = new ResizeObserver(() => {
      geometry.current = null;
      update();
    });
    resizes.observe(scroller);
    if (list && list !== scroller) resizes.observe(list);
    return () => {
      scroller.removeEventListener('scroll', update);
      resizes.disconnect();
    };
  }, [scroller, list, canMeasure, update]);

  // One observer for the placed items; the element's border box is the item's height.
  const itemKeys = useRef(new Map<Element, string>());
  const [items] = useState(() =>
    canMeasure
      ? new ResizeObserver((entries) => {
          setMeasured((old) => {
            let next: Map<string, number> | null = null;
            for (const entry of entries) {
              const key = itemKeys.current.get(entry.target);
              if (key === undefined || !entry.target.isConnected) continue;
              const height = entry.borderBoxSize?.[0]?.blockSize ?? entry.target.getBoundingClientRect().height;
              if (old.get(key) === height) continue;
              next ??= new Map(old);
              next.set(key, height);
            }
            return next ?? old;
          });
        })
      : null,
  );
  useEffect(() => () => items?.disconnect(), [items]);

  const refs = useRef(new Map<string, (element: HTMLElement | null) => void>());
  const measure = useCallback(
    (key: string) => {
      let ref = refs.current.get(key);
      if (ref) return ref;
      let observed: HTMLElement | null = null;
      ref = (element: HTMLElement | null) => {
        if (observed) {
          items?.unobserve(observed);
          itemKeys.current.delete(observed);
        }
        observed = element;
        if (element) {
          itemKeys.current.set(element, key);
          items?.observe(element);
        }
      };
      refs.current.set(key, ref);
      return ref;
    },
    [items],
  );

  useEffect(() => {
    const present = new Set(keys);
    for (const key of refs.current.keys()) if (!present.has(key)) refs.current.delete(key);
  }, [keys]);

  const spanOf = useCallback(
    (index: number) => {
      const known = heightsRef.current;
      if (index < 0 || index >= known.heights.length) return null;
      return { top: listTop() + known.tops[index], height: known.heights[index] };
    },
    [listTop],
  );
  const itemNear = useCallback(
    (contentY: number) => {
      const known = heightsRef.current;
      return nearestItem(known.tops, known.heights, contentY - listTop());
    },
    [listTop],
  );

  // The window is placed anew after the render; until then a shorter list must not reach past its end.
  const count = keys.length;
  const current = useMemo(() => (canMeasure ? withinList(placed, count) : allPlaced(count)), [canMeasure, placed, count]);
  return { window: current, measure, spanOf, itemNear, measured };
}
