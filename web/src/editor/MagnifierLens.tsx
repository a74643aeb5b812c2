import { useLayoutEffect, useMemo, useRef, type RefObject } from 'react';
import type { Box, Page } from '../engine/model';
import { releaseCanvas } from '../pageViews/canvasRelease';
import type { MagnifierZoom } from '../preferences/settings';
import type { Draft } from './editorModel';
import { magnifierZoomText } from './messages';
import { drawLens, LENS_HEIGHT, LENS_WIDTH, lensPlacement } from './readingAids';
import { useReadingPosition, type ReadingPositionStore } from './readingPosition';

export interface MagnifierLensProps {
  /** The magnifier is on and not paused. */
  enabled: boolean;
  zoom: MagnifierZoom;
  /** The document stage, which the lens is placed in. */
  stage: RefObject<HTMLElement | null>;
  /** Where the mouse is. */
  position: ReadingPositionStore;
  pages: readonly Page[];
  draft: Draft | null;
}

const NO_BOXES: readonly Box[] = [];

/** The redactions the lens paints black on a page: its placed ones and an open redaction draft there. */
export function redactionBoxes(page: Page | undefined, draft: Draft | null): readonly Box[] {
  if (!page) return NO_BOXES;
  const boxes: Box[] = page.annotations.filter((annotation) => annotation.kind === 'redact');
  if (draft && draft.pageUid === page.uid && draft.annotation.kind === 'redact') boxes.push(draft.annotation);
  return boxes.length === 0 ? NO_BOXES : boxes;
}

/**
 * A window over the document that shows the page under the mouse enlarged; only for sighted reading.
 * It follows the reading position by itself, so a mouse move draws the lens and nothing else.
 */
export function MagnifierLens(props: MagnifierLensProps) {
  const { enabled, zoom, stage, pages, draft } = props;
  const pointer = useReadingPosition(props.position, (position) => position.magnifierPointer);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const pageUid = pointer?.pageUid;
  const redactions = useMemo(() => redactionBoxes(pages.find((page) => page.uid === pageUid), draft), [pages, pageUid, draft]);
  const stageElement = stage.current;
  const shown = enabled && pointer !== null && stageElement !== null;

  // Before the browser paints, so that the lens never shows the last position's picture at the new place.
  useLayoutEffect(() => {
    const lens = canvasRef.current;
    if (!shown || !lens || !pointer) return;
    drawLens(lens, {
      source: pointer.canvas,
      clientX: pointer.clientX,
      clientY: pointer.clientY,
      zoom,
      redactions,
      devicePixelRatio: window.devicePixelRatio,
    });
  }, [shown, pointer, zoom, redactions]);
  // The lens's picture goes with it when it hides.
  useLayoutEffect(() => {
    const lens = canvasRef.current;
    return () => {
      if (lens) releaseCanvas(lens);
    };
  }, [shown]);

  if (!shown) return null;
  const { left, top } = lensPlacement(stageElement.getBoundingClientRect(), pointer.clientX, pointer.clientY);
  return (
    <div className="magnifier-lens" aria-hidden="true" style={{ left, top, width: LENS_WIDTH, height: LENS_HEIGHT }}>
      <canvas ref={canvasRef} className="magnifier-canvas" />
      <span className="magnifier-badge">{magnifierZoomText(zoom)}</span>
    </div>
  );
}
