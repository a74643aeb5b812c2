import { createContext, useContext, useEffect, useLayoutEffect, useRef, useState } from 'react';

/** Reports whether watched elements lie within a margin around a scroll container. */
export interface NearViewZone {
  watch(element: Element, onChange: (near: boolean) => void): () => void;
  disconnect(): void;
}

/**
 * One observer for many elements. The root is the scroll container itself: with the
 * viewport as root the container clips its children first and the margin never applies.
 * Without intersection observers every element counts as near at once.
 */
export function createNearViewZone(root: Element | null, rootMargin: string): NearViewZone {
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
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) listeners.get(entry.target)?.(entry.isIntersecting);
    },
    { root, rootMargin },
  );
  return {
    watch(element, onChange) {
      listeners.set(element, onChange);
      observer.observe(element);
      return () => {
        observer.unobserve(element);
        listeners.delete(element);
      };
    },
    disconnect() {
      observer.disconnect();
      listeners.clear();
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
}

export function createPictureZones(root: Element | null, renderMargin: string, keepMargin: string): PictureZones & { disconnect(): void } {
  const render = createNearViewZone(root, renderMargin);
  const keep = createNearViewZone(root, keepMargin);
  return {
    render,
    keep,
    disconnect() {
      render.disconnect();
      keep.disconnect();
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
 * list element exists.
 */
export function useThumbnailListZones(list: Element | null): PictureZones | null {
  const [zones, setZones] = useState<PictureZones | null>(null);
  useLayoutEffect(() => {
    if (!list) return undefined;
    const created = createPictureZones(list, THUMBNAIL_RENDER_MARGIN, THUMBNAIL_KEEP_MARGIN);
    setZones(created);
    return () => created.disconnect();
  }, [list]);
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
 * `initially`), false again once it leaves the keep margin while not `pinned`.
 */
export function usePictureWanted(element: Element | null, zones: PictureZones | null, initially: boolean, pinned: boolean): boolean {
  const [wanted, setWanted] = useState(initially);
  const pinnedRef = useRef(pinned);
  pinnedRef.current = pinned;

  useEffect(() => {
    if (pinned) setWanted(true);
  }, [pinned]);

  useEffect(() => {
    if (!element || !zones) return undefined;
    const stopRender = zones.render.watch(element, (near) => {
      if (near) setWanted(true);
    });
    // Only leaving the keep margin gives the picture up: a first page drawn at once while it
    // lies beyond the margin keeps its picture until it has been near and gone again.
    let hasBeenKept = false;
    const stopKeep = zones.keep.watch(element, (kept) => {
      if (kept) hasBeenKept = true;
      else if (hasBeenKept && !pinnedRef.current) setWanted(false);
    });
    return () => {
      stopRender();
      stopKeep();
    };
  }, [element, zones]);

  return wanted;
}
