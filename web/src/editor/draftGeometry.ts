import type { Annotation, Box } from '../engine/model';
import { textBoxHeight, type TextLayout } from '../engine/textLayout';
import { clamp } from '../shared/clamp';

// Every box is in fractions of the displayed page, origin at its top-left corner.

export interface Point {
  x: number;
  y: number;
}

/** Lines at line feeds only; lengths count UTF-16 code units, as the text field does. */
function textLines(text: string): string[] {
  return text.split('\n');
}

function longestLine(text: string): number {
  return Math.max(...textLines(text).map((line) => line.length));
}

/** A box never reaches past the page: a box pushed over an edge by its minimum size moves back in. */
export function keepOnPage<T extends Box>(box: T): T {
  const width = Math.min(box.width, 1);
  const height = Math.min(box.height, 1);
  return { ...box, width, height, x: clamp(box.x, 0, 1 - width), y: clamp(box.y, 0, 1 - height) };
}

/** A new text box: wide enough for its longest line, high enough for its lines; a point lands in the first line. */
export function textDraftBox(text: string, fontSizePct: number, point: Point | null): Box {
  const lines = textLines(text).length;
  const longest = Math.max(longestLine(text), 10);
  const width = clamp(0.1 + 0.015 * longest, 0.28, 0.72);
  const height = clamp(lines * 1.65 * fontSizePct + 0.032, 0.065, 0.45);
  if (point) {
    return { x: clamp(point.x - 0.02, 0.02, 1 - width), y: clamp(point.y - 0.35 * height, 0.02, 1 - height), width, height };
  }
  return { x: clamp((1 - width) / 2, 0.05, 0.85), y: 0.42, width, height };
}

/** A new signature box, centred on the point. */
export function signatureDraftBox(point: Point | null): Box {
  if (!point) return { x: 0.34, y: 0.68, width: 0.32, height: 0.11 };
  return { x: clamp(point.x - 0.16, 0.02, 0.68), y: clamp(point.y - 0.055, 0.02, 0.89), width: 0.32, height: 0.11 };
}

/** A highlight or redaction placed without drawing: a line across the middle of the page. */
export const CENTRED_BOX: Box = { x: 0.25, y: 0.45, width: 0.48, height: 0.055 };

const MIN_DRAWN_WIDTH = 0.015;
const MIN_DRAWN_HEIGHT = 0.012;
// Fractions from pointer positions carry rounding noise; a box drawn exactly at the minimum counts.
const EPSILON = 1e-9;

/** The box between two corners, or null when it is too small to mean anything. */
export function drawnBox(start: Point, end: Point): Box | null {
  const box = {
    x: Math.min(start.x, end.x),
    y: Math.min(start.y, end.y),
    width: Math.abs(end.x - start.x),
    height: Math.abs(end.y - start.y),
  };
  return box.width >= MIN_DRAWN_WIDTH - EPSILON && box.height >= MIN_DRAWN_HEIGHT - EPSILON ? box : null;
}

/** A pointer position over a layer's rectangle as a point of the page; a layer without size gives (0, 0). */
export function pointOnLayer(clientX: number, clientY: number, rect: { left: number; top: number; width: number; height: number }): Point {
  if (rect.width <= 0 || rect.height <= 0) return { x: 0, y: 0 };
  return { x: clamp((clientX - rect.left) / rect.width, 0, 1), y: clamp((clientY - rect.top) / rect.height, 0, 1) };
}

/** The text box after typing: it grows to fit, never shrinks, and stays on the page. */
export function grownTextBox<T extends Box>(box: T, text: string, fontSizePct: number): T {
  const lines = textLines(text).length;
  const longest = Math.max(longestLine(text), 6);
  const width = Math.max(box.width, clamp(0.1 + 0.014 * longest, 0.24, 1 - box.x));
  const height = Math.max(box.height, clamp(lines * 1.65 * fontSizePct + 0.03, 0.06, 1 - box.y));
  return keepOnPage({ ...box, width, height });
}

/**
 * The text box high enough for the lines its text is laid out in, on a displayed page `pageHeight`
 * points high, so that the frame holds its text; never lower, and moved up rather than past the page.
 */
export function enclosingTextBox<T extends Box>(box: T, layout: TextLayout, pageHeight: number): T {
  const height = Math.min(textBoxHeight(layout) / pageHeight, 1);
  return height > box.height ? keepOnPage({ ...box, height }) : box;
}

export const KEY_STEP = 0.008;
export const KEY_STEP_LARGE = 0.03;
export type ArrowKey = 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown';

/** Moves the box by the arrow key's step, never past an edge. */
export function movedByKey<T extends Box>(box: T, key: ArrowKey, large: boolean): T {
  const step = large ? KEY_STEP_LARGE : KEY_STEP;
  switch (key) {
    case 'ArrowLeft':
      return nudged(box, -step, 0);
    case 'ArrowRight':
      return nudged(box, step, 0);
    case 'ArrowUp':
      return nudged(box, 0, -step);
    case 'ArrowDown':
      return nudged(box, 0, step);
  }
}

export function nudged<T extends Box>(box: T, dx: number, dy: number): T {
  return keepOnPage({ ...box, x: clamp(box.x + dx, 0, 1 - box.width), y: clamp(box.y + dy, 0, 1 - box.height) });
}

/** Scales the box from its top-left corner; a text also scales its letters. */
export function scaled(annotation: Annotation, factor: number): Annotation {
  const box = {
    ...annotation,
    width: clamp(annotation.width * factor, 0.06, 1 - annotation.x),
    height: clamp(annotation.height * factor, 0.03, 1 - annotation.y),
  };
  const sized = box.kind === 'text' ? { ...box, fontSizePct: clamp(box.fontSizePct * factor, 0.012, 0.07) } : box;
  return keepOnPage(sized);
}

/** The box where a drag started and how far the pointer went, in fractions of the layer. */
export interface DragStart {
  origX: number;
  origY: number;
  origW: number;
  origH: number;
}

export function draggedBox<T extends Box>(box: T, start: DragStart, dx: number, dy: number): T {
  return {
    ...box,
    x: clamp(start.origX + dx, 0, Math.max(0, 1 - start.origW)),
    y: clamp(start.origY + dy, 0, Math.max(0, 1 - start.origH)),
  };
}

/** Resizing keeps the top-left corner, unless the minimum size needs room that only moving gives. */
export function resizedBox<T extends Box>(box: T, start: DragStart, dx: number, dy: number): T {
  return keepOnPage({
    ...box,
    x: start.origX,
    y: start.origY,
    width: clamp(start.origW + dx, 0.08, 1 - start.origX),
    height: clamp(start.origH + dy, 0.035, 1 - start.origY),
  });
}

/** A paste on the page it was copied from lands a little lower right, so that both stay visible. */
export function shiftedForPaste<T extends Box>(box: T): T {
  return {
    ...box,
    x: clamp(box.x + 0.02, 0, Math.max(0, 1 - box.width)),
    y: clamp(box.y + 0.02, 0, Math.max(0, 1 - box.height)),
  };
}

export interface ActionBarPlace {
  /** Which edge of the frame the bar lines up with. */
  align: 'start' | 'centre' | 'end';
  /** Above the frame when the frame reaches low on the page. */
  above: boolean;
  /** Distance from the frame in CSS px. */
  gap: number;
}

export function actionBarPlace(annotation: Annotation): ActionBarPlace {
  const centre = annotation.x + annotation.width / 2;
  const align = centre < 0.36 ? 'start' : centre > 0.64 ? 'end' : 'centre';
  const above = annotation.y + annotation.height > 0.72;
  // A text draft's move tab sits above its frame.
  const gap = above && annotation.kind === 'text' ? 40 : 10;
  return { align, above, gap };
}

/** How far a bar spanning left..right must move to lie within min..max; the left edge wins when it cannot fit. */
export function barShiftInside(left: number, right: number, min: number, max: number): number {
  const shift = right > max ? max - right : 0;
  return left + shift < min ? min - left : shift;
}

/** Letter size of a text on the sheet in CSS px; small sheets keep a readable minimum. */
export function textFontPx(fontSizePct: number, sheetHeight: number): number {
  return Math.max(11, fontSizePct * Math.max(sheetHeight, 500));
}
