import { useLayoutEffect, useRef } from 'react';
import type { Box } from '../engine/model';
import type { MagnifierZoom } from '../preferences/settings';
import { magnifierZoomText } from './messages';
import { drawLens, LENS_HEIGHT, LENS_WIDTH, lensPlacement, type Rect } from './readingAids';

export interface MagnifierLensProps {
  visible: boolean;
  zoom: MagnifierZoom;
  /** The document stage's bounding rectangle, taken when the editor drew; null before it exists. */
  stageRect: Rect | null;
  clientX: number;
  clientY: number;
  sourceCanvas: HTMLCanvasElement | null;
  /** The redaction boxes of the page under the mouse, committed or being placed. */
  redactions: readonly Box[];
}

/** A window over the document that shows the page under the mouse enlarged; only for sighted reading. */
export function MagnifierLens(props: MagnifierLensProps) {
  const { visible, zoom, stageRect, clientX, clientY, sourceCanvas, redactions } = props;
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const shown = visible && stageRect !== null && sourceCanvas !== null;

  // Before the browser paints, so that the lens never shows the last position's picture at the new place.
  useLayoutEffect(() => {
    const lens = canvasRef.current;
    if (!shown || !lens || !sourceCanvas) return;
    drawLens(lens, { source: sourceCanvas, clientX, clientY, zoom, redactions, devicePixelRatio: window.devicePixelRatio });
  }, [shown, sourceCanvas, clientX, clientY, zoom, redactions]);

  if (!shown) return null;
  const { left, top } = lensPlacement(stageRect, clientX, clientY);
  return (
    <div className="magnifier-lens" aria-hidden="true" style={{ left, top, width: LENS_WIDTH, height: LENS_HEIGHT }}>
      <canvas ref={canvasRef} className="magnifier-canvas" />
      <span className="magnifier-badge">{magnifierZoomText(zoom)}</span>
    </div>
  );
}
