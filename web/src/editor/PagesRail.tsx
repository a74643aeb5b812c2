import { memo, useCallback, useEffect, useMemo, useRef, useState, type FocusEvent } from 'react';
import { ArrowDown, ArrowUp, FilePlus, LayoutGrid, RotateCw, Trash2, X } from 'lucide-react';
import type { Page, SourceMap } from '../engine/model';
import { ThumbnailZonesContext, useThumbnailListZones } from '../pageViews/nearView';
import type { ScrollCalm } from '../pageViews/scrollCalm';
import { isDropTarget, type PageDrag, type PageDragHandlers } from '../pageViews/pageDrag';
import { PageThumbnail } from '../pageViews/PageThumbnail';
import { pagesRail as text } from './messages';
import { useListWindow, withSpacers } from './listWindow';
import { revealSpan } from './scrolling';

export interface PagesRailProps {
  pages: readonly Page[];
  sources: SourceMap;
  selectedIndex: number;
  /** The current page where the view last came to rest: the one announced. */
  restingIndex: number;
  /** The document view's calm: while the view flies past, the rail follows it and its pictures wait. */
  documentCalm: ScrollCalm | null;
  busy: boolean;
  /** False while the document's first page is still to be shown: the list waits with its thumbnails. */
  thumbnailsShown: boolean;
  isMobileOpen: boolean;
  drag: PageDrag;
  dragHandlers: PageDragHandlers;
  /** Stable per page, so that thumbnails of unchanged pages are not drawn again. */
  onSelectPage: (uid: string) => () => void;
  onCloseMobile: () => void;
  onOpenOrganizer: () => void;
  onMovePage: (delta: number) => void;
  onRotatePage: () => void;
  onRemovePage: () => void;
  onAppendPdfs: () => void;
}

/** Space between two thumbnails, as in the style sheet. */
const THUMBNAIL_GAP = 14;
/** Thumbnails this far around the view, in list heights, stay placed (and keep their pictures). */
const THUMBNAIL_WINDOW_MARGIN = 2;
/** A thumbnail's height until one has been measured. */
const THUMBNAIL_HEIGHT_GUESS = 190;

// A thumbnail not drawn yet is the smallest there is; those not measured yet are taken to be such.
// Every unmeasured thumbnail asks with the same heights: their least is found once per set of heights.
const smallestMeasured = new WeakMap<ReadonlyMap<string, number>, number>();
const estimateThumbnail = (_index: number, measured: ReadonlyMap<string, number>) => {
  if (measured.size === 0) return THUMBNAIL_HEIGHT_GUESS;
  let smallest = smallestMeasured.get(measured);
  if (smallest === undefined) {
    smallest = Math.min(...measured.values());
    smallestMeasured.set(measured, smallest);
  }
  return smallest;
};

/**
 * The left column: the pages as thumbnails (those near the view placed, the others stood in for)
 * and the buttons for the current page.
 */
// Drawn again only when its own props change, not each time the pages near the view change.
export const PagesRail = memo(function PagesRail(props: PagesRailProps) {
  const { pages, sources, selectedIndex, busy, thumbnailsShown, drag, dragHandlers } = props;
  const total = pages.length;
  const [listElement, placeList] = useState<HTMLUListElement | null>(null);
  const [list, setList] = useState<HTMLUListElement | null>(null);
  // The list is taken up once the thumbnails are to be shown, in a task of its own: the sheets
  // placed at the same time come first.
  useEffect(() => {
    if (!listElement || !thumbnailsShown) {
      setList(null);
      return undefined;
    }
    const timer = setTimeout(() => setList(listElement), 0);
    return () => clearTimeout(timer);
  }, [listElement, thumbnailsShown]);
  const zones = useThumbnailListZones(list, props.documentCalm);

  // The current, the dragged and the focused thumbnail stay placed wherever the list is scrolled.
  const [focused, setFocused] = useState<number | null>(null);
  const trackFocus = (event: FocusEvent<HTMLUListElement>) => {
    const item = (event.target as Element).closest<HTMLElement>('[data-thumb-index]');
    setFocused(item ? Number(item.dataset.thumbIndex) : null);
  };
  const loseFocus = (event: FocusEvent<HTMLUListElement>) => {
    if (!list?.contains(event.relatedTarget as Node | null)) setFocused(null);
  };
  const keys = useMemo(() => pages.map((page) => `${page.uid}:${page.rotation}`), [pages]);
  const thumbnailWindow = useListWindow({
    scroller: list,
    list,
    keys,
    estimate: estimateThumbnail,
    gap: THUMBNAIL_GAP,
    margin: THUMBNAIL_WINDOW_MARGIN,
    pinned: [selectedIndex, drag.from ?? -1, focused ?? -1],
    layout: null,
  });

  // The current page's thumbnail is brought into the list's view, by its place among the heights
  // the list is laid out by: no box is read, so following a fast scroll asks for no extra layout.
  // Pages just added have no room in the list until the window is placed for them: a scroll to one
  // before that would stop at the old end.
  // Thumbnails not measured yet are placed by estimated heights: the current one is revealed again
  // as heights become known (drawn thumbnails grow), until the user moves the list by hand.
  const { spanOf, measured } = thumbnailWindow;
  const windowCurrent = thumbnailWindow.window.count === pages.length;
  // The list stands where the last reveal put it unless something else moved it.
  const movedByHand = useRef(false);
  const revealedAt = useRef<number | null>(null);
  useEffect(() => {
    movedByHand.current = false;
  }, [selectedIndex, pages]);
  const revealSelected = useCallback(() => {
    // Until the zones exist the list holds no thumbnails at all.
    if (!list || !zones || !windowCurrent || movedByHand.current) return;
    const span = spanOf(selectedIndex);
    const at = span ? revealSpan(list, span, 0, 'nearest') : null;
    if (at !== null) revealedAt.current = at;
  }, [list, zones, windowCurrent, selectedIndex, spanOf, measured]);
  useEffect(revealSelected, [revealSelected, pages]);


  const onlyPage = total <= 1;
  return (
    <aside
      className={`rail rail-pages${props.isMobileOpen ? ' is-mobile-open' : ''}`} aria-label={text.label} id="editor-pages-rail">
      <div className="rail-header">
        <h2 className="rail-title">{text.title}</h2>
        <div className="rail-header-right">
          {/* The count follows every page the view passes; assistive technology hears it where the view rests. */}
          <span className="rail-count" aria-hidden="true">
            {text.count(selectedIndex + 1, total)}
          </span>
          <span className="sr-only" aria-live="polite">
            {text.count(Math.min(props.restingIndex, total - 1) + 1, total)}
          </span>
          <button type="button" className="panel-close-btn mobile-only-close" aria-label={text.close} onClick={props.onCloseMobile}>
            <X size={17} aria-hidden="true" />
          </button>
        </div>
      </div>
      <OrganizerLaunch busy={busy} onOpenOrganizer={props.onOpenOrganizer} />
      <ul
        ref={placeList}
        className="thumbs-list"
        role="list"
        aria-label={text.list}
        onFocus={trackFocus}
        onBlur={loseFocus}
        onScroll={(event) => {
          if (revealedAt.current === null || Math.abs(event.currentTarget.scrollTop - revealedAt.current) > 1) movedByHand.current = true;
        }}
      >
        {zones ? (
          <ThumbnailZonesContext.Provider value={zones}>
            {withSpacers(thumbnailWindow.window, (index) => {
              const page = pages[index];
              return (
                <li key={page.uid} ref={thumbnailWindow.measure(keys[index])} data-thumb-index={index}>
                  <PageThumbnail
                    page={page}
                    source={sources.get(page.sourceId)}
                    displayNumber={index + 1}
                    selected={index === selectedIndex}
                    index={index}
                    isDropTarget={isDropTarget(drag, index)}
                    onSelect={props.onSelectPage(page.uid)}
                    {...dragHandlers}
                  />
                </li>
              );
            }, 'li')}
          </ThumbnailZonesContext.Provider>
        ) : null}
      </ul>
      <PageControls
        busy={busy}
        atFirst={selectedIndex <= 0}
        atLast={selectedIndex >= total - 1}
        onlyPage={onlyPage}
        onMovePage={props.onMovePage}
        onRotatePage={props.onRotatePage}
        onRemovePage={props.onRemovePage}
        onAppendPdfs={props.onAppendPdfs}
      />
    </aside>
  );
});

// The rail is drawn again for each page a scroll passes (the count, the current thumbnail); its
// buttons only when what they offer changes.
const OrganizerLaunch = memo(function OrganizerLaunch(props: Pick<PagesRailProps, 'busy' | 'onOpenOrganizer'>) {
  return (
    <button
      type="button"
      className="btn btn-organizer-launch"
      title={text.organizerTitle}
      disabled={props.busy}
      onClick={props.onOpenOrganizer}
    >
      <LayoutGrid size={17} aria-hidden="true" />
      {text.organizer}
    </button>
  );
});

interface PageControlsProps extends Pick<PagesRailProps, 'busy' | 'onMovePage' | 'onRotatePage' | 'onRemovePage' | 'onAppendPdfs'> {
  atFirst: boolean;
  atLast: boolean;
  onlyPage: boolean;
}

const PageControls = memo(function PageControls(props: PageControlsProps) {
  return (
    <div className="page-controls" role="group" aria-label={text.controls}>
      <div className="page-controls-grid">
        <button
          type="button"
          className="btn btn-compact"
          title={text.upTitle}
          disabled={props.busy || props.atFirst}
          onClick={() => props.onMovePage(-1)}
        >
          <ArrowUp size={16} aria-hidden="true" />
          {text.up}
        </button>
        <button
          type="button"
          className="btn btn-compact"
          title={text.downTitle}
          disabled={props.busy || props.atLast}
          onClick={() => props.onMovePage(1)}
        >
          <ArrowDown size={16} aria-hidden="true" />
          {text.down}
        </button>
        <button type="button" className="btn btn-compact" title={text.rotateTitle} disabled={props.busy} onClick={props.onRotatePage}>
          <RotateCw size={16} aria-hidden="true" />
          {text.rotate}
        </button>
        <button
          type="button"
          className="btn btn-compact btn-danger-soft"
          title={props.onlyPage ? text.removeLastTitle : text.removeTitle}
          disabled={props.busy || props.onlyPage}
          onClick={props.onRemovePage}
        >
          <Trash2 size={16} aria-hidden="true" />
          {text.remove}
        </button>
      </div>
      <button type="button" className="btn btn-add-pdf" disabled={props.busy} onClick={props.onAppendPdfs}>
        <FilePlus size={17} aria-hidden="true" />
        {text.addPdf}
      </button>
    </div>
  );
});
