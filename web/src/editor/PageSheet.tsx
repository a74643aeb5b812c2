import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { flushSync } from 'react-dom';
import { isCancellation } from '../engine/documents';
import { takeEarlyDrawing } from '../engine/earlyDrawing';
import { hasRedaction, type Annotation, type HighlightColor, type HighlightStrength, type Page, type Source } from '../engine/model';
import { keepPageNearView } from '../engine/pageKeeping';
import { isDrawingTooSlow, renderPageToCanvas, renderTextLayer, type RenderResult } from '../engine/rendering';
import { releaseCanvas } from '../pageViews/canvasRelease';
import { usePictureWanted, type PictureZones } from '../pageViews/nearView';
import type { ReadingRulerHeight } from '../preferences/settings';
import { AnnotationOverlay, type OverlayEvents } from './AnnotationOverlay';
import type { ToolKind } from './editorModel';
import { pageSheet as text } from './messages';
import { rulerPercentAt } from './readingAids';
import { useReadingPosition, type ReadingPositionStore } from './readingPosition';
import type { SheetQueue } from './sheetQueue';

export interface PageSheetProps {
  page: Page;
  /** Missing: the sheet keeps its placeholder and is never drawn. */
  source: Source | undefined;
  /** 0-based. */
  pageIndex: number;
  totalPages: number;
  /** CSS width of the sheet. */
  targetWidth: number;
  /** Height per width of the page from an earlier drawing, for its place before it is drawn. */
  knownAspect?: number;
  /** This is the current page. */
  isActive: boolean;
  activeTool: ToolKind;
  /** The draft's annotation when the draft lies on this page, else null. */
  draft: Annotation | null;
  draftIsExisting: boolean;
  highlightColor: HighlightColor;
  highlightStrength: HighlightStrength;
  clickToPlaceActive: boolean;
  /** The overlay's calls; selecting, drawing and placing are already bound to this page. */
  overlayEvents: OverlayEvents;
  /** Where the sheet is near enough to be drawn; null until the stage is laid out. */
  pictureZones: PictureZones | null;
  /** Where the sheet waits for its turn to draw. */
  drawQueue: SheetQueue;
  registerElement: (element: HTMLElement | null) => void;
  /** The page was drawn at this size. */
  onDrawn?: (size: RenderResult) => void;
  /** The drawing failed or was too slow (not when it was called off). */
  onDrawFailed?: () => void;
  /** Make this page current without scrolling. */
  onActivatePage: () => void;
  /** The reading ruler lies on this sheet: the current page, while the ruler is on and not paused. */
  showRuler: boolean;
  /** Where the ruler is. */
  readingPosition: ReadingPositionStore;
  rulerHeight: ReadingRulerHeight;
  rulerDimmed: boolean;
  /** Mouse movements over the sheet move the ruler. */
  rulerFollowsMouse: boolean;
  /** Mouse movements over the drawn sheet move the magnifier lens. */
  magnifierTracks: boolean;
  onRulerMove: (percent: number) => void;
  onMagnifierMove: (clientX: number, clientY: number, canvas: HTMLCanvasElement) => void;
  onMagnifierLeave: () => void;
}

/** Height per width of a page that has not been drawn yet (A4 portrait). */
export const ESTIMATED_ASPECT = 1.414;

/** One page of the document stage: its caption, its picture and the layers over it. */
export const PageSheet = memo(function PageSheet(props: PageSheetProps) {
  const { page, source, pageIndex, totalPages, targetWidth, knownAspect, isActive, activeTool, draft, pictureZones } = props;
  const { registerElement, drawQueue, onDrawn, onDrawFailed } = props;
  const number = pageIndex + 1;
  const [section, setSection] = useState<HTMLElement | null>(null);
  // The sheet puts its canvas into its host itself instead of rendering it: a first page drawn
  // before the editor was built is shown in the canvas it is drawn in, an element React did not
  // make. Copying that picture instead made the browser rasterise the whole page in one task.
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  canvasRef.current ??= document.createElement('canvas');
  const canvasHost = useRef<HTMLDivElement | null>(null);
  const canvasLabel = text.canvas(number, page.sourceName);
  const canvasLabelRef = useRef(canvasLabel);
  canvasLabelRef.current = canvasLabel;
  const textLayerRef = useRef<HTMLDivElement>(null);
  const [drawn, setDrawn] = useState(false);
  // The lens copies the canvas of a page drawn at least once (a released picture has no size and draws nothing).
  const drawnOnce = useRef(false);
  const [drawnSize, setDrawnSize] = useState<RenderResult | null>(null);
  const [errorText, setErrorText] = useState<string | null>(null);
  // The first three pages and the current one are drawn at once; the others once they come near.
  const wanted = usePictureWanted(section, pictureZones, pageIndex < 3, isActive);
  const activeRef = useRef(isActive);
  activeRef.current = isActive;
  const redacted = hasRedaction(page);

  const placeSection = useCallback(
    (element: HTMLElement | null) => {
      setSection(element);
      registerElement(element);
    },
    [registerElement],
  );

  const placeCanvasHost = useCallback((host: HTMLDivElement | null) => {
    canvasHost.current = host;
    if (host && canvasRef.current) host.replaceChildren(dressedCanvas(canvasRef.current, canvasLabelRef.current));
  }, []);
  const showCanvas = useCallback((canvas: HTMLCanvasElement) => {
    const previous = canvasRef.current;
    canvasRef.current = canvas;
    canvasHost.current?.replaceChildren(dressedCanvas(canvas, canvasLabelRef.current));
    if (previous && previous !== canvas) releaseCanvas(previous, false);
  }, []);
  useLayoutEffect(() => {
    canvasRef.current?.setAttribute('aria-label', canvasLabel);
  }, [canvasLabel]);
  // A sheet taken out of the list gives its picture back at once, not at some later collection.
  useLayoutEffect(
    () => () => {
      if (canvasRef.current) releaseCanvas(canvasRef.current, false);
    },
    [],
  );
  // Near the view the library keeps what it made for the page, within its budget of kept pages,
  // so that drawing it again at another width need not decode it anew; apart from the drawing's
  // width, so that a new width does not let go of it just before it is drawn again.
  useEffect(() => {
    if (!wanted || !source) return undefined;
    return keepPageNearView(source, page.sourcePageIndex);
  }, [wanted, source, page.sourcePageIndex]);

  // Before the browser lays the page out again: a picture given up in a later effect would leave
  // the sheet without its height for a frame, and the pages below would jump.
  useLayoutEffect(() => {
    // A sheet showing its error has no canvas on screen, and draws nothing until it is built again.
    const canvas = canvasHost.current ? canvasRef.current : null;
    if (!canvas) return undefined;
    if (!wanted) {
      // Far from the view: give the picture's memory back; the sheet keeps its place.
      releaseCanvas(canvas, false);
      setDrawn(false);
      return undefined;
    }
    if (!source) return undefined;
    const attempt = new AbortController();
    setErrorText(null);
    // A just-opened document's first page may already be drawing, begun before the editor was
    // built: its canvas goes on screen at once and the drawing goes on in it.
    const taken = takeEarlyDrawing(source, page.sourcePageIndex, page.rotation, targetWidth, attempt.signal);
    if (taken) showCanvas(taken.canvas);
    const drawing =
      taken?.drawing ??
      drawQueue.run(
        attempt.signal,
        () =>
          renderPageToCanvas(source, page.sourcePageIndex, page.rotation, targetWidth, canvas, {
            signal: attempt.signal,
            isThumbnail: false,
          }),
        // The current page is drawn before the others that come into view with it.
        { first: activeRef.current },
      );
    drawing.then(
      (size) => {
        if (attempt.signal.aborted) return;
        const land = () => {
          setDrawnSize(size);
          setDrawn(true);
        };
        // The first page of a just-opened document, which the user waits for: its placeholder
        // goes in the frame that shows the finished picture, not a task or two later.
        if (taken) flushSync(land);
        else land();
        drawnOnce.current = true;
        onDrawn?.(size);
      },
      (error: unknown) => {
        // Only slow: the sheet keeps its placeholder and draws again when it next comes into
        // view or changes width; a page that fails again is shown as broken.
        if (attempt.signal.aborted || isCancellation(error)) return;
        if (!isDrawingTooSlow(error)) setErrorText(text.renderFailed);
        onDrawFailed?.();
      },
    );
    return () => attempt.abort();
  }, [wanted, drawQueue, source, page.sourcePageIndex, page.rotation, targetWidth, onDrawn, onDrawFailed, showCanvas]);

  useEffect(() => {
    const container = textLayerRef.current;
    if (!container) return undefined;
    // Redacted text must not be selectable, not even before the export removes it.
    if (!drawn || redacted || !source) {
      container.replaceChildren();
      return undefined;
    }
    const attempt = new AbortController();
    renderTextLayer(source, page.sourcePageIndex, page.rotation, targetWidth, container, { signal: attempt.signal }).catch(
      () => undefined,
    );
    return () => attempt.abort();
  }, [drawn, redacted, source, page.sourcePageIndex, page.rotation, targetWidth]);

  const width = Math.round(targetWidth);
  const aspect = drawnSize ? drawnSize.height / drawnSize.width : (knownAspect ?? ESTIMATED_ASPECT);
  const reservedHeight = Math.round(targetWidth * aspect);
  const selectable = activeTool === 'none' && draft === null && !redacted;
  const sheetHeight = drawnSize ? drawnSize.height : reservedHeight;
  const { overlayEvents, onActivatePage, rulerFollowsMouse, magnifierTracks, onRulerMove, onMagnifierMove, onMagnifierLeave } = props;
  const followMouse =
    rulerFollowsMouse || magnifierTracks
      ? (event: MouseEvent<HTMLDivElement>) => {
          if (rulerFollowsMouse) {
            const bounds = event.currentTarget.getBoundingClientRect();
            if (bounds.height > 0) onRulerMove(rulerPercentAt(event.clientY, bounds.top, bounds.height));
          }
          const canvas = canvasRef.current;
          if (magnifierTracks && drawnOnce.current && canvas) onMagnifierMove(event.clientX, event.clientY, canvas);
        }
      : undefined;
  const overlayOnPage = useMemo<OverlayEvents>(() => {
    // Placing or selecting on a page makes it the current one first, without scrolling. Whether it
    // is current is read when called, so that the overlay is not drawn again each time that turns.
    const activated =
      <A extends unknown[]>(forward: (...args: A) => void) =>
      (...args: A) => {
        if (!activeRef.current) onActivatePage();
        forward(...args);
      };
    return {
      ...overlayEvents,
      onSelectExisting: activated(overlayEvents.onSelectExisting),
      onDrawBoxCreated: activated(overlayEvents.onDrawBoxCreated),
      onPlaceAtPoint: activated(overlayEvents.onPlaceAtPoint),
    };
  }, [overlayEvents, onActivatePage]);

  return (
    <section
      ref={placeSection}
      className={`page-sheet-block${isActive ? ' is-active' : ''}`}
      data-page-index={pageIndex}
      aria-label={text.label(number, totalPages)}
      tabIndex={-1}
      onPointerDown={isActive ? undefined : props.onActivatePage}
    >
      <div className="page-sheet-meta">
        <span className={`page-sheet-pill${isActive ? ' is-active' : ''}`}>{text.label(number, totalPages)}</span>
        <span className="page-sheet-source">{page.sourceName}</span>
      </div>
      {errorText ? (
        <div className="sheet-error" role="alert">
          {errorText}
        </div>
      ) : (
        <div
          className="document-sheet"
          style={{ minWidth: width, minHeight: drawn ? undefined : reservedHeight }}
          onMouseMove={followMouse}
          onMouseLeave={magnifierTracks ? onMagnifierLeave : undefined}
        >
          <div ref={placeCanvasHost} />
          <div
            ref={textLayerRef}
            className={`pdf-text-layer textLayer${selectable ? ' is-selectable' : ''}`}
            aria-hidden={selectable ? undefined : true}
          />
          {drawn ? null : (
            <div className="sheet-placeholder" aria-hidden="true">
              {text.loading(number)}
            </div>
          )}
          <AnnotationOverlay
            annotations={page.annotations}
            draft={draft}
            draftIsExisting={props.draftIsExisting}
            activeTool={activeTool}
            highlightColor={props.highlightColor}
            highlightStrength={props.highlightStrength}
            clickToPlaceActive={props.clickToPlaceActive}
            sheetHeight={sheetHeight}
            pagePoints={drawnSize?.points ?? null}
            {...overlayOnPage}
          />
          {props.showRuler ? <ReadingRuler position={props.readingPosition} height={props.rulerHeight} dimmed={props.rulerDimmed} /> : null}
        </div>
      )}
    </section>
  );
});

/** The sheet's canvas as the page's picture, named for assistive technology. */
function dressedCanvas(canvas: HTMLCanvasElement, label: string): HTMLCanvasElement {
  canvas.className = 'document-canvas';
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', label);
  return canvas;
}

/** The ruler band; it alone draws again when the ruler moves. */
function ReadingRuler(props: { position: ReadingPositionStore; height: ReadingRulerHeight; dimmed: boolean }) {
  const percent = useReadingPosition(props.position, (position) => position.rulerPercent);
  return (
    <div
      className={`reading-ruler ruler-h-${props.height}${props.dimmed ? ' is-dimmed' : ''}`}
      aria-hidden="true"
      style={{ top: `${percent}%` }}
    />
  );
}
