import { Check, Move, Trash2, X } from 'lucide-react';
import {
  memo,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
  type KeyboardEvent,
  type PointerEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { cssFontStack, highlightStyle } from '../engine/drawingStyles';
import type { Annotation, Box, HighlightColor, HighlightStrength, TextAnnotation } from '../engine/model';
import { textFrame, type TextFrame } from '../engine/geometry';
import { pictureMeasure } from '../engine/painter';
import { facesVersion, loadFaceChain, loadedFaceChain, subscribeToFaces, type LoadedChain } from '../engine/textFonts';
import { TEXT_PADDING, layoutTextBox, textSizePt } from '../engine/textLayout';
import {
  actionBarPlace,
  barShiftInside,
  draggedBox,
  drawnBox,
  enclosingTextBox,
  grownTextBox,
  movedByKey,
  pointOnLayer,
  resizedBox,
  textFontPx,
  type ArrowKey,
  type DragStart,
  type Point,
} from './draftGeometry';
import type { BoxKind } from './drafts';
import type { ToolKind } from './editorModel';
import { overlay as text } from './messages';
import { revealInScroller, scrollingAncestor } from './scrolling';

/** The overlay's calls; the page sheet binds the last three to its page. */
export interface OverlayEvents {
  onDraftChange: (annotation: Annotation) => void;
  onConfirmDraft: () => void;
  onCancelDraft: () => void;
  onDeleteDraft: () => void;
  onSelectExisting: (annotation: Annotation) => void;
  onDrawBoxCreated: (kind: BoxKind, box: Box) => void;
  onPlaceAtPoint: (x: number, y: number) => void;
}

export interface AnnotationOverlayProps extends OverlayEvents {
  /** The page's committed annotations, in list order. */
  annotations: readonly Annotation[];
  /** The draft's annotation when the draft lies on this page. */
  draft: Annotation | null;
  draftIsExisting: boolean;
  activeTool: ToolKind;
  highlightColor: HighlightColor;
  highlightStrength: HighlightStrength;
  clickToPlaceActive: boolean;
  /** Displayed height of the sheet in CSS px: text sizes follow it. */
  sheetHeight: number;
  /** The displayed page's size in points, once the page has been drawn. */
  pagePoints: PagePoints | null;
}

type PagePoints = { width: number; height: number };

/** A pointer drag of the draft frame under way. */
interface FrameDrag extends DragStart {
  mode: 'move' | 'resize';
  startClientX: number;
  startClientY: number;
}

const ARROW_KEYS: ReadonlySet<string> = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);

const percent = (fraction: number) => `${fraction * 100}%`;
const boxStyle = (box: Box): CSSProperties => ({
  left: percent(box.x),
  top: percent(box.y),
  width: percent(box.width),
  height: percent(box.height),
});

/**
 * Widths of the borders inside the box of a placed text and of a draft's text field. The draft
 * frame's border lies around the box, so that on a small sheet the text still has its padding.
 */
const TEXT_BORDER = { committed: 1.5, draft: 0 };

/**
 * The annotation's own font wins over the stylesheet's fixed one. Once the page's size is known,
 * letters and spacing are the file's, scaled to the sheet, so that the sheet breaks where the file does.
 */
function textStyle(annotation: TextAnnotation, sheetHeight: number, page: PagePoints | null, border: number): CSSProperties {
  const font = {
    color: annotation.color,
    fontWeight: annotation.bold ? 700 : 400,
    fontStyle: annotation.italic ? 'italic' : 'normal',
    fontFamily: cssFontStack(annotation.fontFamily),
  };
  if (!page) return { ...font, fontSize: `${textFontPx(annotation.fontSizePct, sheetHeight)}px` };
  const scale = sheetHeight / page.height;
  const inside = (points: number) => `${Math.max(0, points * scale - border)}px`;
  return {
    ...font,
    fontSize: `${textSizePt(annotation.fontSizePct, page.height) * scale}px`,
    padding: `${inside(TEXT_PADDING.y)} ${inside(TEXT_PADDING.x)}`,
  };
}

/** The faces a text is set in, once loaded; asks for them when they are not. No text, no faces. */
function useTextFaces(annotation: TextAnnotation | null): LoadedChain | null {
  useSyncExternalStore(subscribeToFaces, facesVersion);
  const faces = annotation ? loadedFaceChain(annotation) : null;
  const wanted = annotation !== null;
  const { fontFamily, bold, italic } = annotation ?? {};
  useEffect(() => {
    // Until they come (or when they cannot), the sheet wraps the text by itself.
    if (wanted && !faces) loadFaceChain({ fontFamily, bold, italic }).catch(() => undefined);
  }, [wanted, faces, fontFamily, bold, italic]);
  return faces;
}

/**
 * Where a text turned with its page stands: its frame from before the turns, turned by them in the
 * middle of its box, as the file draws it.
 */
function turnedStyle(frame: TextFrame, scale: number, border: number): CSSProperties {
  const side = (points: number) => `${Math.max(0, points * scale - 2 * border)}px`;
  return {
    position: 'absolute',
    left: '50%',
    top: '50%',
    width: side(frame.annotation.width * frame.shown.width),
    height: side(frame.annotation.height * frame.shown.height),
    transform: `translate(-50%, -50%) rotate(${frame.turns * 90}deg)`,
  };
}

/** A placed text in the lines the saved file will hold. */
function TextContent({ annotation, sheetHeight, page }: { annotation: TextAnnotation; sheetHeight: number; page: PagePoints | null }) {
  const faces = useTextFaces(annotation);
  const frame = useMemo(() => (page ? textFrame(annotation, page) : null), [annotation, page]);
  const layout = useMemo(
    () => (faces && frame ? layoutTextBox(frame.annotation, frame.shown, faces, pictureMeasure(annotation)) : null),
    [annotation, faces, frame],
  );
  const scale = page ? sheetHeight / page.height : 1;
  const style =
    frame && frame.turns !== 0
      ? { ...textStyle(annotation, frame.shown.height * scale, frame.shown, TEXT_BORDER.committed), ...turnedStyle(frame, scale, TEXT_BORDER.committed) }
      : textStyle(annotation, sheetHeight, page, TEXT_BORDER.committed);
  return (
    <span className={`ann-text-content${layout ? ' is-laid-out' : ''}`} style={style}>
      {layout
        ? layout.lines.map((line, index) => (
            <span key={index} className="ann-text-line">
              {line.text}
            </span>
          ))
        : annotation.text}
    </span>
  );
}

function AnnotationContent({ annotation, sheetHeight, page }: { annotation: Annotation; sheetHeight: number; page: PagePoints | null }): ReactNode {
  switch (annotation.kind) {
    case 'text':
      return <TextContent annotation={annotation} sheetHeight={sheetHeight} page={page} />;
    case 'signature':
      return <img className="ann-sig-img" src={annotation.dataUrl} alt={text.signatureAlt} draggable={false} />;
    case 'highlight':
      return (
        <span className="ann-highlight-fill" style={{ background: highlightStyle(annotation.color, annotation.strength).cssRgba }} />
      );
    case 'redact':
      return <span className="ann-redact-fill" />;
  }
}

function committedLabel(annotation: Annotation): string {
  return annotation.kind === 'text' ? text.committedLabel.text(annotation.text) : text.committedLabel[annotation.kind];
}

/**
 * The layer over one page sheet: the page's placed elements, the box being drawn and the draft.
 * Outside the drawing and placing modes it lets the pointer through, so the page's text stays selectable.
 */
export const AnnotationOverlay = memo(function AnnotationOverlay(props: AnnotationOverlayProps) {
  const { annotations, draft, activeTool, sheetHeight, pagePoints } = props;
  const layerRef = useRef<HTMLDivElement>(null);
  const [drawing, setDrawing] = useState<{ start: Point; current: Point } | null>(null);
  const drawMode = (activeTool === 'highlight' || activeTool === 'redact') && draft === null;
  const clickPlace = props.clickToPlaceActive && draft === null;

  const pointOf = (event: PointerEvent) => pointOnLayer(event.clientX, event.clientY, layerRef.current!.getBoundingClientRect());

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    // Only a press on the layer itself: committed elements and the draft handle their own.
    if (event.target !== event.currentTarget || event.button !== 0) return;
    if (clickPlace) {
      // The new draft takes the keyboard; the press must not hand it to the scroller beneath.
      event.preventDefault();
      const point = pointOf(event);
      props.onPlaceAtPoint(point.x, point.y);
    } else if (drawMode) {
      event.preventDefault();
      event.currentTarget.setPointerCapture(event.pointerId);
      const point = pointOf(event);
      setDrawing({ start: point, current: point });
    }
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (drawing) setDrawing({ ...drawing, current: pointOf(event) });
  };
  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    if (!drawing) return;
    setDrawing(null);
    const box = drawnBox(drawing.start, pointOf(event));
    if (box && (activeTool === 'highlight' || activeTool === 'redact')) props.onDrawBoxCreated(activeTool, box);
  };

  const preview = drawing ? drawnPreview(drawing.start, drawing.current) : null;
  const layerClass = `annotation-layer${drawMode ? ' is-draw-mode' : ''}${clickPlace ? ' is-click-place' : ''}`;

  return (
    <div
      ref={layerRef}
      className={layerClass}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      // A gesture the system took over (a touch scroll) leaves no half-drawn box behind.
      onPointerCancel={() => setDrawing(null)}
    >
      {annotations.map((annotation) =>
        annotation.id === draft?.id ? null : (
          <button
            key={annotation.id}
            type="button"
            className={`ann-committed ann-kind-${annotation.kind}`}
            data-annotation-id={annotation.id}
            style={boxStyle(annotation)}
            title={text.committedTitle}
            aria-label={committedLabel(annotation)}
            onClick={() => {
              if (draft === null) props.onSelectExisting(annotation);
            }}
          >
            <AnnotationContent annotation={annotation} sheetHeight={sheetHeight} page={pagePoints} />
          </button>
        ),
      )}
      {preview ? (
        <div
          className={`draw-preview draw-preview-${activeTool}`}
          aria-hidden="true"
          style={{
            ...boxStyle(preview),
            background:
              activeTool === 'highlight' ? highlightStyle(props.highlightColor, props.highlightStrength).cssRgba : undefined,
          }}
        />
      ) : null}
      {draft ? <DraftFrame {...props} draft={draft} layerRef={layerRef} /> : null}
    </div>
  );
});

/** The box being drawn, before it passes the minimum size. */
function drawnPreview(start: Point, end: Point): Box {
  return { x: Math.min(start.x, end.x), y: Math.min(start.y, end.y), width: Math.abs(end.x - start.x), height: Math.abs(end.y - start.y) };
}

interface DraftFrameProps extends AnnotationOverlayProps {
  draft: Annotation;
  layerRef: RefObject<HTMLDivElement | null>;
}

function DraftFrame(props: DraftFrameProps) {
  const { draft, draftIsExisting, sheetHeight, pagePoints, layerRef } = props;
  const frameRef = useRef<HTMLDivElement>(null);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const dragRef = useRef<FrameDrag | null>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const [barShift, setBarShift] = useState(0);
  // A frame moved by the keyboard stays in view, so the keyboard never works on a hidden element.
  const revealAfterKey = useRef(false);
  const isText = draft.kind === 'text';
  const textDraft = draft.kind === 'text' ? draft : null;
  const faces = useTextFaces(textDraft);

  // Whatever changed the text, its letters or the box's width, the frame grows to hold the lines
  // the file will hold, before the change is drawn.
  useLayoutEffect(() => {
    if (!textDraft || !faces || !pagePoints) return;
    const layout = layoutTextBox(textDraft, pagePoints, faces, pictureMeasure(textDraft));
    const enclosing = enclosingTextBox(textDraft, layout, pagePoints.height);
    if (enclosing !== textDraft) props.onDraftChange(enclosing);
  }, [textDraft, faces, pagePoints]);

  // A new draft, or another one, takes the keyboard at once: text to type into, else the frame.
  useEffect(() => {
    (fieldRef.current ?? frameRef.current)?.focus();
  }, [draft.id]);

  const startDrag = (mode: FrameDrag['mode']) => (event: PointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    // No text selection while dragging; the frame still takes the keyboard as a click would give it.
    event.preventDefault();
    if (!isText) frameRef.current?.focus();
    event.currentTarget.setPointerCapture(event.pointerId);
    dragRef.current = {
      mode,
      startClientX: event.clientX,
      startClientY: event.clientY,
      origX: draft.x,
      origY: draft.y,
      origW: draft.width,
      origH: draft.height,
    };
  };
  const onFramePointerDown = (event: PointerEvent<HTMLDivElement>) => {
    // A press in the text field only places the caret.
    if (event.target === fieldRef.current) {
      event.stopPropagation();
      return;
    }
    startDrag('move')(event);
  };
  const onPointerMove = (event: PointerEvent<HTMLElement>) => {
    const drag = dragRef.current;
    const layer = layerRef.current;
    if (!drag || !layer) return;
    const rect = layer.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0) return;
    const dx = (event.clientX - drag.startClientX) / rect.width;
    const dy = (event.clientY - drag.startClientY) / rect.height;
    const moved = drag.mode === 'move' ? draggedBox(draft, drag, dx, dy) : resizedBox(draft, drag, dx, dy);
    if (moved.x !== draft.x || moved.y !== draft.y || moved.width !== draft.width || moved.height !== draft.height) {
      props.onDraftChange(moved);
    }
  };
  const endDrag = () => {
    dragRef.current = null;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target === fieldRef.current) {
      // In the text field every key edits the text, except these two.
      if (event.key === 'Escape') {
        event.preventDefault();
        props.onCancelDraft();
      } else if (event.key === 'Enter' && event.ctrlKey) {
        event.preventDefault();
        props.onConfirmDraft();
      }
      return;
    }
    if (ARROW_KEYS.has(event.key)) {
      event.preventDefault();
      revealAfterKey.current = true;
      props.onDraftChange(movedByKey(draft, event.key as ArrowKey, event.shiftKey));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      props.onConfirmDraft();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      props.onCancelDraft();
    } else if (event.key === 'Delete') {
      event.preventDefault();
      if (draftIsExisting) props.onDeleteDraft();
    }
  };

  // The sheet cuts off what reaches past it: on a narrow sheet the bar moves sideways to stay whole.
  useLayoutEffect(() => {
    const bar = barRef.current?.getBoundingClientRect();
    const sheet = layerRef.current?.getBoundingClientRect();
    if (!bar || !sheet) return;
    const shift = barShiftInside(bar.left - barShift, bar.right - barShift, sheet.left, sheet.right);
    if (shift !== barShift) setBarShift(shift);
  });
  useEffect(() => {
    const frame = frameRef.current;
    if (!revealAfterKey.current || !frame) return;
    revealAfterKey.current = false;
    revealInScroller(frame, scrollingAncestor(frame, document.body), 'nearest');
  });

  const place = actionBarPlace(draft);
  const barStyle: CSSProperties = {
    ...(place.align === 'start' ? { left: 0 } : place.align === 'end' ? { right: 0 } : { left: '50%', transform: 'translateX(-50%)' }),
    ...(place.above ? { bottom: `calc(100% + ${place.gap}px)` } : { top: `calc(100% + ${place.gap}px)` }),
    translate: barShift === 0 ? undefined : `${barShift}px 0`,
  };
  const blankText = draft.kind === 'text' && draft.text.trim() === '';

  return (
    <div
      className="draft-anchor"
      style={boxStyle(draft)}
      onPointerMove={onPointerMove}
      onPointerUp={endDrag}
      onPointerCancel={endDrag}
      onLostPointerCapture={endDrag}
    >
      {isText ? (
        <div className="draft-move-tab" title={text.moveTabTitle} onPointerDown={startDrag('move')}>
          <Move size={13} aria-hidden="true" />
          {text.moveTab}
        </div>
      ) : null}
      <div
        ref={frameRef}
        className={`draft-frame draft-kind-${draft.kind}`}
        tabIndex={0}
        role="application"
        aria-label={text.frameLabel}
        onPointerDown={onFramePointerDown}
        onKeyDown={onKeyDown}
      >
        {draft.kind === 'text' ? (
          <textarea
            ref={fieldRef}
            className="ann-text-editor"
            placeholder={text.textPlaceholder}
            aria-label={text.textLabel}
            value={draft.text}
            style={textStyle(draft, sheetHeight, pagePoints, TEXT_BORDER.draft)}
            onChange={(event) => {
              const typed = event.currentTarget.value;
              props.onDraftChange(grownTextBox({ ...draft, text: typed }, typed, draft.fontSizePct));
            }}
          />
        ) : (
          <AnnotationContent annotation={draft} sheetHeight={sheetHeight} page={pagePoints} />
        )}
        <span className="handle-dot dot-tl" aria-hidden="true" />
        <span className="handle-dot dot-tr" aria-hidden="true" />
        <span className="handle-dot dot-bl" aria-hidden="true" />
        <button
          type="button"
          className="resize-handle"
          title={text.resizeTitle}
          aria-label={text.resizeLabel}
          onPointerDown={startDrag('resize')}
        />
      </div>
      <div ref={barRef} className="draft-actions" style={barStyle} onPointerDown={(event) => event.stopPropagation()}>
        {draftIsExisting ? (
          <button type="button" className="btn btn-compact btn-danger-soft btn-draft" title={text.removeTitle} onClick={props.onDeleteDraft}>
            <Trash2 size={16} aria-hidden="true" />
            {text.remove}
          </button>
        ) : null}
        <button type="button" className="btn btn-cancel btn-draft" onClick={props.onCancelDraft}>
          <X size={16} aria-hidden="true" />
          {text.cancel}
        </button>
        <button type="button" className="btn btn-primary btn-draft" disabled={blankText} onClick={props.onConfirmDraft}>
          <Check size={16} aria-hidden="true" />
          {text.confirm}
        </button>
      </div>
    </div>
  );
}
