import { useMemo, useRef, useState } from 'react';

/** The position of the thumbnail being dragged and of the one the drag is over, or none. */
export interface PageDrag {
  from: number | null;
  over: number | null;
}

/** The four drag callbacks that `PageThumbnail` takes. */
export interface PageDragHandlers {
  onDragStartPage: (index: number) => void;
  onDragOverPage: (index: number) => void;
  onDropOnPage: (index: number) => void;
  onDragEndPage: () => void;
}

const noDrag: PageDrag = { from: null, over: null };

/** The card under the drag is marked, but not the dragged one itself. */
export const isDropTarget = (drag: PageDrag, index: number): boolean => drag.over === index && drag.from !== index;

/**
 * Moving a page by dragging its thumbnail onto another in the same list: the drop hands both
 * positions to `reorderPage`. The handlers stay the same for the list's life, so that a drag does
 * not draw every thumbnail again.
 */
export function usePageDrag(reorderPage: (from: number, to: number) => void): { drag: PageDrag; handlers: PageDragHandlers } {
  const [drag, setDrag] = useState<PageDrag>(noDrag);
  // The source is the drag this list started, never the dropped text.
  const from = useRef<number | null>(null);
  const reorder = useRef(reorderPage);
  reorder.current = reorderPage;

  const handlers = useMemo<PageDragHandlers>(() => {
    const end = () => {
      from.current = null;
      setDrag(noDrag);
    };
    return {
      onDragStartPage: (index) => {
        from.current = index;
        setDrag((current) => ({ ...current, from: index }));
      },
      onDragOverPage: (index) => setDrag((current) => (current.over === index ? current : { ...current, over: index })),
      onDropOnPage: (to) => {
        const start = from.current;
        if (start !== null && start !== to) reorder.current(start, to);
        end();
      },
      onDragEndPage: end,
    };
  }, []);
  return { drag, handlers };
}
