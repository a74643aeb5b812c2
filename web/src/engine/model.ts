/** One opened PDF file. Created only by `openPdfSource`; its bytes are never modified. */
export interface Source {
  readonly id: string;
  /** The file name as picked, dropped or handed over, with its extension. */
  readonly name: string;
  readonly bytes: Uint8Array;
  readonly pageCount: number;
  /**
   * Set for a file that is encrypted but opens without a password: whether its permissions
   * allow an edited copy to be written. Absent for a file the renderer reads as unencrypted.
   */
  readonly encryption?: 'changes-allowed' | 'changes-forbidden';
  /**
   * For a file queued for combining: the object the renderer showed as each page while the file
   * was open for the queue, which the build checks its copies against (absent: not asked).
   */
  readonly shownPages?: ReadonlyArray<ShownPage>;
}

/** The object the renderer shows as a page: null for a page written inline in the tree, undefined where it shows none. */
export type ShownPage = { readonly num: number; readonly gen: number } | null | undefined;

/** How a file is opened. */
export interface OpenOptions {
  /**
   * The file is checked and counted but not shown (a file queued for combining): of its pages only
   * which object each is gets asked for (`Source.shownPages`), and the parsed document is let go
   * at once. The build reads the bytes; a view that needs the document later parses it again.
   * Every parsed document listens to the parser's messages, so keeping hundreds of them made each
   * further file slower to open.
   */
  readonly checksOnly?: boolean;
  /**
   * Called as soon as the file has been parsed, before its encryption has been read: a view that
   * is about to show the document can ask for its first page meanwhile. The source lacks only the
   * encryption mark. Not called for a file that is only checked.
   */
  readonly onParsed?: (source: Source) => void;
}

/** The application's sources by id. */
export type SourceMap = ReadonlyMap<string, Source>;

/** Extra rotation of a page entry, clockwise, on top of the page's own rotation. */
export type QuarterTurn = 0 | 90 | 180 | 270;

/** One entry of the ordered page list; an immutable value. */
export interface Page {
  readonly uid: string;
  readonly sourceId: string;
  /** Kept so that messages can name a source that is gone. */
  readonly sourceName: string;
  /** 0-based. */
  readonly sourcePageIndex: number;
  readonly rotation: QuarterTurn;
  /** List order is drawing order within each drawing pass. */
  readonly annotations: readonly Annotation[];
}

export type AnnotationKind = 'text' | 'signature' | 'highlight' | 'redact';
export type FontFamily = 'sans' | 'serif' | 'mono';
export type HighlightColor = 'yellow' | 'mint' | 'coral' | 'sky';
export type HighlightStrength = 'soft' | 'normal' | 'strong';

/** A box in fractions of the displayed page, origin at its top-left corner, y downwards. */
export interface Box {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

interface AnnotationBase extends Box {
  readonly id: string;
}

export interface TextAnnotation extends AnnotationBase {
  readonly kind: 'text';
  /** Line feeds separate lines. */
  readonly text: string;
  /** Font size as a fraction of the displayed page's height. */
  readonly fontSizePct: number;
  /** "#" and six lower-case hex digits. */
  readonly color: string;
  readonly fontFamily?: FontFamily;
  readonly bold?: boolean;
  readonly italic?: boolean;
  /**
   * Quarter turns clockwise the page has been turned by since the text was placed: the text turns
   * with it, in its turned box, and keeps its lines. Absent means none.
   */
  readonly quarterTurns?: 1 | 2 | 3;
}

export interface SignatureAnnotation extends AnnotationBase {
  readonly kind: 'signature';
  /** Base64 data URL of a PNG or JPEG image. */
  readonly dataUrl: string;
}

export interface HighlightAnnotation extends AnnotationBase {
  readonly kind: 'highlight';
  readonly color: HighlightColor;
  readonly strength: HighlightStrength;
}

export interface RedactAnnotation extends AnnotationBase {
  readonly kind: 'redact';
}

export type Annotation = TextAnnotation | SignatureAnnotation | HighlightAnnotation | RedactAnnotation;

/** Options of `buildOutputPdf`; absent means false. */
export interface OutputOptions {
  readonly stripMetadata?: boolean;
  /** Called now and then with the pages put in so far and their number; once more when saving begins. */
  readonly onProgress?: (progress: BuildProgress) => void;
}

export type BuildProgress = { readonly step: 'pages'; readonly done: number; readonly total: number } | { readonly step: 'saving' };

/** A resource that a copied page lacks: its entry in a resource dictionary, e.g. XObject /Fm1. */
export interface LeftOutResource {
  /** The output page, counted from 1. */
  readonly page: number;
  readonly category: string;
  readonly name: string;
}

/**
 * What a build did where content could not be read, in a copy that leaves pages of a file
 * out: then nothing of those pages may come along, so what cannot be looked through does not.
 */
export interface OutputReport {
  /** Output pages, counted from 1, made flat because their content could not be read. */
  readonly flatPages: readonly number[];
  /** Resources left out because their content could not be read, so what they would take along is unknown. */
  readonly leftOut: readonly LeftOutResource[];
}

export const NOTHING_TO_REPORT: OutputReport = { flatPages: [], leftOut: [] };

/** A built PDF and what the build had to do to it. */
export interface BuiltPdf {
  readonly bytes: Uint8Array;
  readonly report: OutputReport;
}

function randomBase36(count: number): string {
  return Math.random().toString(36).slice(2, 2 + count);
}

export function newSourceId(): string {
  return `src-${Date.now()}-${randomBase36(6)}`;
}

export function newPageUid(sourceId: string, pageIndex: number): string {
  return `${sourceId}-p${pageIndex}-${randomBase36(5)}`;
}

export function newAnnotationId(): string {
  return `ann-${Date.now()}-${randomBase36(4)}`;
}

/** A fresh page list with every page of the given sources, in order, unrotated and unannotated. */
export function pagesFromSources(sources: readonly Source[]): Page[] {
  return sources.flatMap((source) =>
    Array.from({ length: source.pageCount }, (_, index) => ({
      uid: newPageUid(source.id, index),
      sourceId: source.id,
      sourceName: source.name,
      sourcePageIndex: index,
      rotation: 0 as const,
      annotations: [],
    })),
  );
}

// A signature picture is a long data URL, shared by every page and undo step that carries it;
// written out in every fingerprint, the fingerprints of a long undo history grew with the
// square of its length. Each distinct picture is named by a number instead.
const pictureNumbers = new Map<string, number>();

function pictureNumber(dataUrl: string): number {
  let number = pictureNumbers.get(dataUrl);
  if (number === undefined) {
    number = pictureNumbers.size;
    pictureNumbers.set(dataUrl, number);
  }
  return number;
}

/** Text that identifies the page list's content; compared as text only, never stored. */
export function pageListFingerprint(pages: readonly Page[]): string {
  return JSON.stringify(
    pages.map((page) => ({
      s: page.sourceId,
      i: page.sourcePageIndex,
      r: page.rotation,
      a: page.annotations.map((annotation) =>
        annotation.kind === 'signature' ? { ...annotation, dataUrl: pictureNumber(annotation.dataUrl) } : annotation,
      ),
    })),
  );
}

/** The name under which the application opens the sample. */
export const SAMPLE_FILE_NAME = 'Materialliste-Beispiel.pdf';

/** Base name of output files, always computed from the whole current page list. */
export function outputBaseName(pages: readonly Page[], sources: SourceMap): string {
  if (pages.length === 0) return 'Tormelbrook';
  if (new Set(pages.map((page) => page.sourceId)).size > 1) return 'Zusammengefuegt';
  const first = pages[0];
  const name = sources.get(first.sourceId)?.name || first.sourceName;
  return name.replace(/\.pdf$/i, '');
}

export function hasRedaction(page: Page): boolean {
  return page.annotations.some((annotation) => annotation.kind === 'redact');
}
