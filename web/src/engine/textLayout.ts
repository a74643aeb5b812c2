import { LineBreaker } from 'linebreak';
import type { TextAnnotation } from './model';

// One layout of a text box serves the sheet, the saved file and the painter alike: the same
// lines, measured with the same font files, so the file breaks where the sheet does.

/** Line height as a multiple of the letter size. */
export const LINE_HEIGHT = 1.25;
/** Space between the box's edges and its text, in points of the page. */
export const TEXT_PADDING = { x: 4, y: 3 } as const;
/** The smallest letter size the file is written with, in points. */
export const MIN_TEXT_SIZE = 8;

/** One font file's measures, in ems. */
export interface GlyphFace {
  /** The advance of the character, or null when the face has no glyph for it. */
  advance(codePoint: number): number | null;
  /** Above and below the baseline, both positive. */
  ascent: number;
  descent: number;
}

/** The faces a text style is set in: its own, then the symbol face for what it lacks. */
export interface FaceChain {
  primary: GlyphFace;
  symbols: GlyphFace;
}

/**
 * `primary` and `symbols` are set in the shipped faces; `picture` are characters no shipped face
 * has, drawn by the browser's own fonts and saved as a picture.
 */
export type RunFace = 'primary' | 'symbols' | 'picture';

/** Width in points of characters that no shipped face has, at the given letter size. */
export type PictureMeasure = (text: string, size: number) => number;

export interface TextRun {
  text: string;
  face: RunFace;
  /** From the line's start, in points. */
  x: number;
  width: number;
}

export interface TextLine {
  text: string;
  runs: TextRun[];
  width: number;
}

export interface TextLayout {
  /** Letter size in points. */
  size: number;
  lineHeight: number;
  /** From the top of a line to its baseline. */
  baseline: number;
  lines: TextLine[];
}

interface Cluster {
  text: string;
  /** Offset in the paragraph, in UTF-16 code units. */
  start: number;
  face: RunFace;
  width: number;
  space: boolean;
}

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

/**
 * The text as it is laid out and drawn: line feeds for every kind of line end, a blank for a tab,
 * without other control characters and soft hyphens, which draw nothing on the sheet but would
 * draw in a file.
 */
export function normalizeText(text: string): string {
  return text
    .replace(/\r\n?/g, '\n')
    .replace(/\t/g, ' ')
    // eslint-disable-next-line no-control-regex
    .replace(/[\u0000-\u0009\u000b-\u001f\u007f-\u009f\u00ad]/g, '');
}

function covers(face: GlyphFace, text: string): boolean {
  for (const char of text) if (face.advance(char.codePointAt(0)!) === null) return false;
  return true;
}

function emWidth(face: GlyphFace, text: string): number {
  let width = 0;
  for (const char of text) width += face.advance(char.codePointAt(0)!) ?? 0;
  return width;
}

function clustersOf(paragraph: string, size: number, faces: FaceChain, measurePicture: PictureMeasure): Cluster[] {
  const clusters: Cluster[] = [];
  for (const { segment, index } of graphemes.segment(paragraph)) {
    const space = segment === ' ';
    if (space || covers(faces.primary, segment)) {
      clusters.push({ text: segment, start: index, face: 'primary', width: emWidth(faces.primary, segment) * size, space });
    } else if (covers(faces.symbols, segment)) {
      clusters.push({ text: segment, start: index, face: 'symbols', width: emWidth(faces.symbols, segment) * size, space });
    } else {
      clusters.push({ text: segment, start: index, face: 'picture', width: measurePicture(segment, size), space });
    }
  }
  return clusters;
}

/** The clusters between the paragraph's break opportunities. */
function segmentsOf(paragraph: string, clusters: Cluster[]): Cluster[][] {
  const breaks = new Set<number>();
  const breaker = new LineBreaker(paragraph);
  for (let found = breaker.nextBreak(); found; found = breaker.nextBreak()) breaks.add(found.position);
  const segments: Cluster[][] = [];
  let current: Cluster[] = [];
  for (const cluster of clusters) {
    if (current.length > 0 && breaks.has(cluster.start)) {
      segments.push(current);
      current = [];
    }
    current.push(cluster);
  }
  if (current.length > 0) segments.push(current);
  return segments;
}

const sum = (clusters: readonly Cluster[]) => clusters.reduce((total, cluster) => total + cluster.width, 0);

/** Width without the blanks at the end, which hang past the line's end as in the browser. */
function inkWidth(clusters: readonly Cluster[]): number {
  let end = clusters.length;
  while (end > 0 && clusters[end - 1].space) end -= 1;
  return sum(clusters.slice(0, end));
}

function lineOf(clusters: Cluster[], trimEnd: boolean): TextLine {
  let end = clusters.length;
  if (trimEnd) while (end > 0 && clusters[end - 1].space) end -= 1;
  const kept = clusters.slice(0, end);
  const runs: TextRun[] = [];
  let x = 0;
  for (const cluster of kept) {
    const last = runs[runs.length - 1];
    if (last && last.face === cluster.face) {
      last.text += cluster.text;
      last.width += cluster.width;
    } else {
      runs.push({ text: cluster.text, face: cluster.face, x, width: cluster.width });
    }
    x += cluster.width;
  }
  return { text: kept.map((cluster) => cluster.text).join(''), runs, width: x };
}

// Widths are sums of the same numbers on every side; the tolerance only absorbs their rounding.
const FITS = 1e-9;

/** The paragraph's lines within `maxWidth`, greedily, as the browser breaks a line. */
function breakParagraph(paragraph: string, size: number, maxWidth: number, faces: FaceChain, measurePicture: PictureMeasure): TextLine[] {
  const clusters = clustersOf(paragraph, size, faces, measurePicture);
  if (clusters.length === 0) return [{ text: '', runs: [], width: 0 }];
  const lines: TextLine[] = [];
  let line: Cluster[] = [];
  for (let segment of segmentsOf(paragraph, clusters)) {
    if (line.length > 0 && sum(line) + inkWidth(segment) > maxWidth + FITS) {
      lines.push(lineOf(line, true));
      line = [];
    }
    // A word wider than the whole line breaks between its letters, as the sheet's text does.
    while (line.length === 0 && inkWidth(segment) > maxWidth + FITS) {
      let count = 1;
      while (count < segment.length && sum(segment.slice(0, count + 1)) <= maxWidth + FITS) count += 1;
      if (count === segment.length) break;
      lines.push(lineOf(segment.slice(0, count), true));
      segment = segment.slice(count);
    }
    line.push(...segment);
  }
  lines.push(lineOf(line, true));
  return lines;
}

/** Lines of the text at `size` points within `maxWidth` points: at each line feed, and where a line is full. */
export function layoutText(text: string, size: number, maxWidth: number, faces: FaceChain, measurePicture: PictureMeasure): TextLayout {
  const lineHeight = LINE_HEIGHT * size;
  // As the browser places a line's baseline: half the spare height above the face's own height.
  const baseline = ((LINE_HEIGHT - faces.primary.ascent - faces.primary.descent) / 2 + faces.primary.ascent) * size;
  const lines = normalizeText(text)
    .split('\n')
    .flatMap((paragraph) => breakParagraph(paragraph, size, maxWidth, faces, measurePicture));
  return { size, lineHeight, baseline, lines };
}

/** The letter size of a text box in points, on a displayed page `shownHeight` points high. */
export function textSizePt(fontSizePct: number, shownHeight: number): number {
  return Math.max(MIN_TEXT_SIZE, fontSizePct * shownHeight);
}

/** The height in points of a box that holds the layout's lines within its padding. */
export function textBoxHeight(layout: TextLayout): number {
  return layout.lines.length * layout.lineHeight + 2 * TEXT_PADDING.y;
}

/** The lines of a text box on a displayed page of `shown` points: what the sheet shows and the file holds. */
export function layoutTextBox(
  annotation: Pick<TextAnnotation, 'text' | 'fontSizePct' | 'width'>,
  shown: { width: number; height: number },
  faces: FaceChain,
  measurePicture: PictureMeasure,
): TextLayout {
  const maxWidth = annotation.width * shown.width - 2 * TEXT_PADDING.x;
  return layoutText(annotation.text, textSizePt(annotation.fontSizePct, shown.height), maxWidth, faces, measurePicture);
}
