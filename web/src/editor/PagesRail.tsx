import { useState, type Ref } from 'react';
import { ArrowDown, ArrowUp, FilePlus, LayoutGrid, RotateCw, Trash2, X } from 'lucide-react';
import type { Page, SourceMap } from '../engine/model';
import { pagesRail as text } from './messages';
import { isDropTarget, type PageDrag, type PageDragHandlers } from './pageDrag';
import { ThumbnailZonesContext, useThumbnailListZones } from './nearView';
import { PageThumbnail } from './PageThumbnail';

export interface PagesRailProps {
  railRef?: Ref<HTMLElement>;
  pages: readonly Page[];
  sources: SourceMap;
  selectedIndex: number;
  busy: boolean;
  isMobileOpen: boolean;
  drag: PageDrag;
  dragHandlers: PageDragHandlers;
  /** Stable per page, so that thumbnails of unchanged pages are not drawn again. */
  thumbnailCallbacks: (uid: string) => { register: (element: HTMLElement | null) => void; select: () => void };
  onCloseMobile: () => void;
  onOpenOrganizer: () => void;
  onMovePage: (delta: number) => void;
  onRotatePage: () => void;
  onRemovePage: () => void;
  onAppendPdfs: () => void;
}

/** The left column: all pages as thumbnails and the buttons for the current page. */
export function PagesRail(props: PagesRailProps) {
  const { pages, sources, selectedIndex, busy, drag, dragHandlers } = props;
  const total = pages.length;
  const [list, setList] = useState<HTMLUListElement | null>(null);
  const zones = useThumbnailListZones(list);

  const onlyPage = total <= 1;
  return (
    <aside
      ref={props.railRef}
      className={`rail rail-pages${props.isMobileOpen ? ' is-mobile-open' : ''}`} aria-label={text.label} id="editor-pages-rail">
      <div className="rail-header">
        <h2 className="rail-title">{text.title}</h2>
        <div className="rail-header-right">
          <span className="rail-count" aria-live="polite">
            {text.count(selectedIndex + 1, total)}
          </span>
          <button type="button" className="panel-close-btn mobile-only-close" aria-label={text.close} onClick={props.onCloseMobile}>
            <X size={17} aria-hidden="true" />
          </button>
        </div>
      </div>
      <button
        type="button"
        className="btn btn-organizer-launch"
        title={text.organizerTitle}
        disabled={busy}
        onClick={props.onOpenOrganizer}
      >
        <LayoutGrid size={17} aria-hidden="true" />
        {text.organizer}
      </button>
      <ul ref={setList} className="thumbs-list" role="list" aria-label={text.list}>
        {zones ? (
          <ThumbnailZonesContext.Provider value={zones}>
            {pages.map((page, index) => {
              const callbacks = props.thumbnailCallbacks(page.uid);
              return (
                <li key={page.uid} ref={callbacks.register}>
                  <PageThumbnail
                    page={page}
                    source={sources.get(page.sourceId)}
                    displayNumber={index + 1}
                    selected={index === selectedIndex}
                    index={index}
                    isDropTarget={isDropTarget(drag, index)}
                    onSelect={callbacks.select}
                    {...dragHandlers}
                  />
                </li>
              );
            })}
          </ThumbnailZonesContext.Provider>
        ) : null}
      </ul>
      <div className="page-controls" role="group" aria-label={text.controls}>
        <div className="page-controls-grid">
          <button
            type="button"
            className="btn btn-compact"
            title={text.upTitle}
            disabled={busy || selectedIndex <= 0}
            onClick={() => props.onMovePage(-1)}
          >
            <ArrowUp size={16} aria-hidden="true" />
            {text.up}
          </button>
          <button
            type="button"
            className="btn btn-compact"
            title={text.downTitle}
            disabled={busy || selectedIndex >= total - 1}
            onClick={() => props.onMovePage(1)}
          >
            <ArrowDown size={16} aria-hidden="true" />
            {text.down}
          </button>
          <button type="button" className="btn btn-compact" title={text.rotateTitle} disabled={busy} onClick={props.onRotatePage}>
            <RotateCw size={16} aria-hidden="true" />
            {text.rotate}
          </button>
          <button
            type="button"
            className="btn btn-compact btn-danger-soft"
            title={onlyPage ? text.removeLastTitle : text.removeTitle}
            disabled={busy || onlyPage}
            onClick={props.onRemovePage}
          >
            <Trash2 size={16} aria-hidden="true" />
            {text.remove}
          </button>
        </div>
        <button type="button" className="btn btn-add-pdf" disabled={busy} onClick={props.onAppendPdfs}>
          <FilePlus size={17} aria-hidden="true" />
          {text.addPdf}
        </button>
      </div>
    </aside>
  );
}
