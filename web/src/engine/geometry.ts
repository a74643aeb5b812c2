import { clamp } from '../shared/clamp';
import type { Annotation, Box, TextAnnotation } from './model';

/** A rectangle in PDF user space: origin bottom-left, y upwards. */
export interface PdfRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Any angle into 0..359. */
export function normalizeDegrees(angle: number): number {
  return ((angle % 360) + 360) % 360;
}

/**
 * A page's own /Rotate as the rendering library reads it: an angle that is not a
 * multiple of 90 counts as 0, so the output builder places boxes where the view shows them.
 */
export function effectivePageRotation(rawRotate: number): number {
  if (!Number.isFinite(rawRotate) || rawRotate % 90 !== 0) return 0;
  return normalizeDegrees(rawRotate);
}

/**
 * Maps a box in fractions of the displayed page onto a page of unrotated size W × H
 * whose visible area starts at the user-space origin; `rotation` is the final rotation.
 */
export function mapBoxToPdf(
  x: number,
  y: number,
  width: number,
  height: number,
  W: number,
  H: number,
  rotation: number,
): PdfRect {
  switch (normalizeDegrees(rotation)) {
    case 0:
      return { x: x * W, y: (1 - y - height) * H, w: width * W, h: height * H };
    case 90:
      return { x: y * W, y: x * H, w: height * W, h: width * H };
    case 180:
      return { x: (1 - x - width) * W, y: y * H, w: width * W, h: height * H };
    default:
      return { x: (1 - y - height) * W, y: (1 - x - width) * H, w: height * W, h: width * H };
  }
}

/**
 * The boxes after the page turns a quarter clockwise; every other field stays, except that a text
 * counts the turn, so that it is drawn turned with the page and keeps its lines.
 */
export function rotateAnnotationsQuarterTurn<T extends Annotation>(annotations: readonly T[]): T[] {
  return annotations.map((annotation) => {
    const turned = {
      ...annotation,
      x: clamp(1 - annotation.y - annotation.height, 0, 1 - annotation.height),
      y: clamp(annotation.x, 0, 1 - annotation.width),
      width: annotation.height,
      height: annotation.width,
    };
    if (annotation.kind !== 'text') return turned;
    const turns = ((annotation.quarterTurns ?? 0) + 1) % 4;
    if (turns !== 0) return { ...turned, quarterTurns: turns as 1 | 2 | 3 };
    // Upright again: the same record as a text never turned, fingerprint included.
    const upright: { quarterTurns?: number } = { ...(turned as TextAnnotation) };
    delete upright.quarterTurns;
    return upright as T;
  });
}

export interface TextFrame<T extends TextAnnotation = TextAnnotation> {
  annotation: T;
  shown: { width: number; height: number };
  turns: 0 | 1 | 2 | 3;
}

/**
 * Where a text turned with its page is laid out: its box and the displayed page as they were
 * before the turns, so that it breaks into the lines it had. `shown` is the displayed page now
 * (any unit); the text is drawn in this frame and the frame turned by `turns` quarters clockwise.
 */
export function textFrame<T extends TextAnnotation>(annotation: T, shown: { width: number; height: number }): TextFrame<T> {
  const turns = annotation.quarterTurns ?? 0;
  let box: Box = annotation;
  // Each step undoes one clockwise quarter turn of the box.
  for (let step = 0; step < turns; step += 1) box = { x: box.y, y: 1 - box.x - box.width, width: box.height, height: box.width };
  return {
    annotation: { ...annotation, x: box.x, y: box.y, width: box.width, height: box.height },
    shown: turns % 2 === 1 ? { width: shown.height, height: shown.width } : shown,
    turns,
  };
}

/** Displayed width and height of a page of unrotated size W × H under a final rotation. */
export function displayedSize(W: number, H: number, rotation: number): { width: number; height: number } {
  const r = normalizeDegrees(rotation);
  return r === 90 || r === 270 ? { width: H, height: W } : { width: W, height: H };
}

/**
 * The part of a box that a picture of `imageWidth` × `imageHeight` fills when it is fitted in
 * whole, keeping its proportions, and centred, as the sheet shows a signature. The box is in
 * fractions of a displayed page of `shownWidth` × `shownHeight` (any unit), and so is the result.
 */
export function containedBox(box: Box, imageWidth: number, imageHeight: number, shownWidth: number, shownHeight: number): Box {
  const boxWidth = box.width * shownWidth;
  const boxHeight = box.height * shownHeight;
  if (!(imageWidth > 0 && imageHeight > 0 && boxWidth > 0 && boxHeight > 0)) return box;
  const scale = Math.min(boxWidth / imageWidth, boxHeight / imageHeight);
  const width = imageWidth * scale;
  const height = imageHeight * scale;
  return {
    x: box.x + (boxWidth - width) / 2 / shownWidth,
    y: box.y + (boxHeight - height) / 2 / shownHeight,
    width: width / shownWidth,
    height: height / shownHeight,
  };
}
