import { memo, useEffect, useRef, useState, type DragEvent } from 'react';
import { GripVertical } from 'lucide-react';
import { isCancellation } from '../engine/documents';
import type { Page, Source } from '../engine/model';
import { isDrawingTooSlow, pageAspect } from '../engine/rendering';
import { carriesFiles } from '../shared/fileDrags';
import { thumbnail as text } from './messages';
import { usePictureWanted, useThumbnailZones } from './nearView';
import { releaseCanvas } from './canvasRelease';
import { drawThumbnail } from './thumbnailDrawing';

export interface PageThumbnailProps {
  page: Page;
  /** Missing: the thumbnail keeps its loading text and is never drawn. */
  source: Source | undefined;
  /** 1-based number shown under the picture. */
  displayNumber: number;
  selected: boolean;
  /** Position in the list; handed back by the drag callbacks. */
  index: number;
  /** CSS px. */
  width?: number;
  draggable?: boolean;
  isDropTarget?: boolean;
  /** How the user moves this page without dragging; said only where the thumbnail is draggable. */
  moveHint?: string;
  onSelect: () => void;
  onDragStartPage?: (index: number) => void;
  onDragOverPage?: (index: number) => void;
  onDropOnPage?: (index: number) => void;
  onDragEndPage?: () => void;
}

/** Height per width of a page whose size has not been read yet (A4 portrait). */
const ASSUMED_ASPECT = 1.414;

interface Shape {
  pageKey: string;
  rotation: number;
  /** Height per width as shown at `rotation`. */
  aspect: number;
}

/**
 * The shape to show for a page at `rotation`: the one read for it, or for a page just turned the
 * one the turn gives at once, so that the list below it does not move under the pointer a moment
 * later, when the size has been read again.
 */
function shownAspect(shape: Shape | null, pageKey: string, rotation: number): number {
  if (shape === null) return ASSUMED_ASPECT;
  return shape.pageKey === pageKey && (rotation - shape.rotation) % 180 !== 0 ? 1 / shape.aspect : shape.aspect;
}

/**
 * A page's small picture, drawn once it comes near the visible part of its list, with
 * drag-and-drop reordering. Knows nothing of the screen it is shown in.
 */
export const PageThumbnail = memo(function PageThumbnail(props: PageThumbnailProps) {
  const {
    page,
    source,
    displayNumber,
    selected,
    index,
    width = 122,
    draggable = true,
    isDropTarget = false,
    moveHint = text.moveHint,
  } = props;
  const [wrap, setWrap] = useState<HTMLDivElement | null>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [drawn, setDrawn] = useState(false);
  const drawnRef = useRef(false);
  drawnRef.current = drawn;
  const [failed, setFailed] = useState(false);
  const wanted = usePictureWanted(wrap, useThumbnailZones(), false, false);
  // The picture's box takes the page's shape before the picture comes, so that the list does not
  // move under the pointer when it does. The size is read as soon as the thumbnail is placed; the
  // picture is drawn only once it is known (or could not be read).
  const pageKey = `${source?.id}:${page.sourcePageIndex}`;
  const [shape, setShape] = useState<Shape | null>(null);
  const shapeKnown = shape?.pageKey === pageKey && shape.rotation === page.rotation;
  const aspect = shownAspect(shape, pageKey, page.rotation);
  useEffect(() => {
    if (!source) return undefined;
    const attempt = new AbortController();
    pageAspect(source, page.sourcePageIndex, page.rotation, { signal: attempt.signal }).then(
      (read) => {
        if (!attempt.signal.aborted) setShape({ pageKey, rotation: page.rotation, aspect: read });
      },
      () => {
        // Unreadable: the drawing tells what there is to tell.
        if (!attempt.signal.aborted) setShape((old) => ({ pageKey, rotation: page.rotation, aspect: shownAspect(old, pageKey, page.rotation) }));
      },
    );
    return () => attempt.abort();
  }, [source, page.sourcePageIndex, page.rotation, pageKey]);

  // Whether a drawing has sized the canvas since it was last given back. A canvas never sized is left
  // alone: changing its size would make the browser lay out again each thumbnail a fling places.
  const sized = useRef(false);
  // A thumbnail taken out of its list gives its picture back at once, not at some later collection.
  useEffect(() => {
    const canvas = canvasRef.current;
    return () => {
      if (canvas && sized.current) releaseCanvas(canvas);
    };
  }, []);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || !source || failed || !shapeKnown) return undefined;
    if (!wanted) {
      // Also after a drawing called off part way, which has sized the canvas already.
      if (sized.current) releaseCanvas(canvas);
      sized.current = false;
      if (drawnRef.current) setDrawn(false);
      return undefined;
    }
    const attempt = new AbortController();
    sized.current = true;
    drawThumbnail(source, page, width, canvas, attempt.signal).then(
      () => {
        if (!attempt.signal.aborted) setDrawn(true);
      },
      (error: unknown) => {
        // Only slow: drawn again when it next comes near; a page that fails again is shown as broken.
        if (!attempt.signal.aborted && !isCancellation(error) && !isDrawingTooSlow(error)) setFailed(true);
      },
    );
    return () => attempt.abort();
  }, [wanted, source, page, width, failed, shapeKnown]);

  const label = `${text.label(displayNumber, page.sourceName, page.sourcePageIndex + 1, page.rotation)}${draggable ? ` ${moveHint}` : ''}`;

  const dragHandlers = draggable
    ? {
        onDragStart: (event: DragEvent) => {
          event.dataTransfer.effectAllowed = 'move';
          event.dataTransfer.setData('text/plain', String(index));
          props.onDragStartPage?.(index);
        },
        onDragOver: (event: DragEvent) => {
          // Files from outside go on to the application's own drop handling.
          if (carriesFiles(event.dataTransfer.types)) return;
          event.preventDefault();
          event.dataTransfer.dropEffect = 'move';
          props.onDragOverPage?.(index);
        },
        onDrop: (event: DragEvent) => {
          if (carriesFiles(event.dataTransfer.types)) return;
          event.preventDefault();
          event.stopPropagation();
          props.onDropOnPage?.(index);
        },
        onDragEnd: () => props.onDragEndPage?.(),
      }
    : {};

  return (
    <div ref={setWrap} className={`thumb-wrap${isDropTarget ? ' is-drop-target' : ''}`} draggable={draggable} {...dragHandlers}>
      <button
        type="button"
        className={`thumb-item${selected ? ' is-selected' : ''}`}
        aria-current={selected ? 'page' : undefined}
        aria-label={label}
        onClick={props.onSelect}
      >
        <span className="thumb-frame">
          {failed ? (
            <span className="thumb-fallback">{text.fallback(displayNumber)}</span>
          ) : (
            <>
              <canvas
                ref={canvasRef}
                className={`thumb-canvas${drawn ? ' is-ready' : ''}`}
                style={{ width, height: Math.round(width * aspect) }}
              />
              {/* For the eye only, and drawn by the stylesheet: as text it would be part of the
                  button's visible label, which its name ("Seite …") must contain. */}
              {drawn ? null : <span className="thumb-loading" aria-hidden="true" data-text={text.loading} />}
            </>
          )}
          {draggable ? (
            <span className="thumb-grip" aria-hidden="true" title={text.grip}>
              <GripVertical size={14} aria-hidden="true" />
            </span>
          ) : null}
        </span>
        <span className="thumb-badge">{displayNumber}</span>
      </button>
    </div>
  );
});
