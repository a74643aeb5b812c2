import { createContext, useContext, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createScrollCalm, heldWith, type ScrollCalm } from './scrollCalm';

/** Reports whether watched elements lie within a margin around a scroll container. */
export interface NearViewZone {
  watch(element: Element, onChange: (near: boolean) => void): () => void;
  disconnect(): void;
}

/**
 * One observer for many elements. The root is the scroll container itself: with the
 * viewport as root the container clips its children first and the margin never applies.
 * Without intersection observers every element counts as near at once. While `calm` is held
 * (the root flies past) reports wait, and each element then hears only its latest one.
 */
export function createNearViewZone(root: Element | null, rootMargin: string, calm?: ScrollCalm): NearViewZone {
  if (typeof IntersectionObserver === 'undefined') {
    return {
      watch(_element, onChange) {
        onChange(true);
        return () => undefined;
      },
      disconnect: () => undefined,
    };
  }
  const listeners = new Map<Element, (near: boolean) => void>();
  const waiting = new Map<Element, boolean>();
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (calm?.held()) waiting.set(entry.target, entry.isIntersecting);
        else listeners.get(entry.target)?.(entry.isIntersecting);
      }
    },
    { root, rootMargin },
  );
  const stopCalm = calm?.onCalm(() => {
    const reports = [...waiting];
    waiting.clear();
    for (const [element, near] of reports) listeners.get(element)?.(near);
  });
  return {
    watch(element, onChange) {
      listeners.set(element, onChange);
      observer.observe(element);
      return () => {
        observer.unobserve(element);
        listeners.delete(element);
        waiting.delete(element);
      };
    },
    disconnect() {
      observer.disconnect();
      stopCalm?.();
      listeners.clear();
      waiting.clear();
    },
  };
}

/**
 * Pictures are drawn once an element comes within the render margin and given up again
 * once it leaves the wider keep margin, so a long document holds only the pictures near the view.
 */
export interface PictureZones {
  render: NearViewZone;
  keep: NearViewZone;
  /** Held while the root scrolls fast; null where the root is the viewport. */
  calm: ScrollCalm | null;
}

/** With `alsoHeldBy` the pictures also wait while that other scroller flies past. */
export function createPictureZones(
  root: HTMLElement | null,
  renderMargin: string,
  keepMargin: string,
  alsoHeldBy: ScrollCalm | null = null,
): PictureZones & { disconnect(): void } {
  const own = root ? createScrollCalm(root) : null;
  const calm = own && alsoHeldBy ? heldWith(own, alsoHeldBy) : own;
  const render = createNearViewZone(root, renderMargin, calm ?? undefined);
  const keep = createNearViewZone(root, keepMargin, calm ?? undefined);
  return {
    render,
    keep,
    calm,
    disconnect() {
      render.disconnect();
      keep.disconnect();
      if (calm !== own) calm?.dispose();
      own?.dispose();
    },
  };
}

export const SHEET_RENDER_MARGIN = '420px 0px';
export const SHEET_KEEP_MARGIN = '200% 0px';
export const THUMBNAIL_RENDER_MARGIN = '180px';
export const THUMBNAIL_KEEP_MARGIN = '200% 0px';

/** The zones of the list that holds the thumbnails (the pages rail, the organizer's grid). */
export const ThumbnailZonesContext = createContext<PictureZones | null>(null);

/**
 * The zones of a scrolling list of thumbnails, for its `ThumbnailZonesContext`; null until the
 * list element exists. `alsoHeldBy`: a scroller the list follows, whose flight holds its pictures too.
 */
export function useThumbnailListZones(list: HTMLElement | null, alsoHeldBy: ScrollCalm | null = null): PictureZones | null {
  const [zones, setZones] = useState<PictureZones | null>(null);
  useLayoutEffect(() => {
    if (!list) return undefined;
    const created = createPictureZones(list, THUMBNAIL_RENDER_MARGIN, THUMBNAIL_KEEP_MARGIN, alsoHeldBy);
    setZones(created);
    return () => created.disconnect();
  }, [list, alsoHeldBy]);
  return zones;
}

let viewportThumbnailZones: PictureZones | null = null;

/** The list's zones, or zones around the viewport where no list provides its own. */
export function useThumbnailZones(): PictureZones {
  const provided = useContext(ThumbnailZonesContext);
  if (provided) return provided;
  viewportThumbnailZones ??= createPictureZones(null, THUMBNAIL_RENDER_MARGIN, THUMBNAIL_KEEP_MARGIN);
  return viewportThumbnailZones;
}

/**
 * Whether an element's picture is wanted: true once it comes near (or from the start when
 * `initially`), false again once it leaves the keep margin while not `pinned`. A pinned element
 * passed by a fast scroll waits for the scroll to calm down, as the others do.
 */
export function usePictureWanted(element: Element | null, zones: PictureZones | null, initially: boolean, pinned: boolean): boolean {
  const [wanted, setWanted] = useState(initially);
  const pinnedRef = useRef(pinned);
  pinnedRef.current = pinned;
  // Whether the element lies beyond the keep margin after having been within it: a picture pinned
  // then is given up once the pin goes.
  const leftKeep = useRef(false);

  useEffect(() => {
    if (!pinned) {
      if (leftKeep.current) setWanted(false);
      return undefined;
    }
    const calm = zones?.calm;
    if (!calm?.held()) {
      setWanted(true);
      return undefined;
    }
    return calm.onCalm(() => {
      if (pinnedRef.current) setWanted(true);
    });
  }, [pinned, zones]);

  useEffect(() => {
    if (!element || !zones) return undefined;
    const stopRender = zones.render.watch(element, (near) => {
      if (near) setWanted(true);
    });
    // Only leaving the keep margin gives the picture up: a first page drawn at once while it
    // lies beyond the margin keeps its picture until it has been near and gone again.
    let hasBeenKept = false;
    leftKeep.current = false;
    const stopKeep = zones.keep.watch(element, (kept) => {
      if (kept) hasBeenKept = true;
      leftKeep.current = hasBeenKept && !kept;
      if (leftKeep.current && !pinnedRef.current) setWanted(false);
    });
    return () => {
      stopRender();
      stopKeep();
    };
  }, [element, zones]);

  return wanted;
}
