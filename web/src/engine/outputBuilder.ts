import fontkit from '@cantoo/fontkit';
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFNumber,
  PDFPage,
  PDFPageLeaf,
  PDFPageTree,
  PDFRef,
  concatTransformationMatrix,
  degrees,
  drawObject,
  popGraphicsState,
  pushGraphicsState,
  rgb,
  type PDFFont,
  type PDFImage,
  type StandardFonts,
} from '@cantoo/pdf-lib';
import { isWinAnsiSafe, highlightStyle, pdfTextColor, standardFontFor } from './drawingStyles';
import { containedBox, displayedSize, effectivePageRotation, mapBoxToPdf, normalizeDegrees, textFrame, type PdfRect } from './geometry';
import { EngineFailure, assertChangesAllowed, isEngineFailure } from './failures';
import { engineMessages } from './messages';
import {
  hasRedaction,
  type Annotation,
  type Box,
  type BuildProgress,
  type BuiltPdf,
  type LeftOutResource,
  type OutputReport,
  type OutputOptions,
  type Page,
  type Source,
  type SourceMap,
  type TextAnnotation,
} from './model';
import { RendererDocuments } from './readingAgreement';
import { PageContentUnreadable, SourceCopier, carryLayers, type CopiedPage, type PageTargets } from './pageCopier';
import type { ResourceEntry } from './resourcePruner';
import { encodeCanvas, rasterizePage, releaseCanvas } from './pageRaster';
import { pngRowsElsewhere } from './pictureEncoding';
import { dataUrlToBytes, pictureMeasure, renderPictureRun } from './painter';
import { loadFaceChain, type LoadedFace } from './textFonts';
import { TEXT_PADDING, layoutTextBox, normalizeText } from './textLayout';
import { pngRgbRows, type PngRows } from './pngRows';
import { Slots } from './slots';
import { WORK_SLICE_MS, writeDocument, yieldToPage } from './writerSpeed';

/** Pixels per point of a redacted page's image. */
const REDACTION_SCALE = 2.4;
/**
 * Redacted pages under way at once: the rendering library's worker decodes one page's images
 * while this thread draws another, and the encoders compress the pictures drawn before. Each
 * holds its canvas (11.6 MB for an A4 page), which the bitmap the encoder gets shares: six hold
 * about 70 MB. A page spends most of its time waiting for an encoder and for its PNG to come
 * back through the browser, so fewer left the encoders idle between pages.
 */
const FLAT_PAGES_AT_ONCE = 6;
const KIDS_PER_NODE = 64;

/** The part of a page the user sees: crop box within media box, in user space. */
interface VisibleBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Everything that lives for one build only. */
interface Build {
  output: PDFDocument;
  copiers: Map<string, SourceCopier>;
  /** The renderer's documents of the sources copied from, opened a little ahead of their copiers. */
  renderers: RendererDocuments;
  fonts: Map<StandardFonts, PDFFont>;
  /** The shipped faces embedded so far, by file name. */
  embedded: Map<string, PDFFont>;
  /** Places for redacted pages being drawn and encoded beside the rest of the build. */
  flatSlots: Slots;
  /** Redacted pages under way, each finished in place before the file is saved. */
  flatPages: Array<Promise<void>>;
  /** A redacted page failed: the build starts no further work. */
  failed: boolean;
  /** Canvases of redacted pages already encoded, for the next ones to draw into. */
  spareCanvases: HTMLCanvasElement[];
  pacer: Pacer;
  /** The root of the output's page tree, which every page joins at its end. */
  pageTree: { node: PDFPageTree; ref: PDFRef };
}

/** Splits a build into slices of work, saying how far it got at each break. */
class Pacer {
  private sliceStart = performance.now();

  constructor(private readonly onProgress?: (progress: BuildProgress) => void) {}

  /** Yields to the page once the current slice is used up, saying how far the build got. */
  async pause(progress?: () => BuildProgress): Promise<void> {
    if (performance.now() - this.sliceStart < WORK_SLICE_MS) return;
    if (progress) this.onProgress?.(progress());
    await this.yield();
  }

  async yield(): Promise<void> {
    await yieldToPage();
    this.sliceStart = performance.now();
  }

  report(progress: BuildProgress): void {
    this.onProgress?.(progress);
  }
}

/**
 * A new PDF with one page per entry, in list order. Pages with a redaction become a flat
 * image; all others are vector copies with the annotations drawn on. Where a copy leaves
 * pages of a file out, a page whose content cannot be read becomes flat too, and resources
 * whose content cannot be read stay out; the report names both. Never modifies its inputs;
 * any failure ends the whole build.
 */
export async function buildOutputPdf(
  pages: readonly Page[],
  sources: SourceMap,
  options?: OutputOptions,
): Promise<BuiltPdf> {
  // The build starts in a task of its own: the click that asked for it has done its own work.
  await yieldToPage();
  for (const page of pages) {
    const source = sources.get(page.sourceId);
    if (source) assertChangesAllowed(source);
  }
  const output = await PDFDocument.create();
  const pageTreeRef = output.catalog.get(PDFName.of('Pages')) as PDFRef;
  const build: Build = {
    output,
    copiers: new Map(),
    renderers: new RendererDocuments(pages, sources),
    fonts: new Map(),
    embedded: new Map(),
    flatSlots: new Slots(FLAT_PAGES_AT_ONCE),
    flatPages: [],
    failed: false,
    spareCanvases: [],
    pacer: new Pacer(options?.onProgress),
    pageTree: { node: output.catalog.Pages(), ref: pageTreeRef },
  };
  let report: OutputReport;
  try {
    report = await addPages(build, pages, sources);
  } finally {
    // Nothing is left running when the build ends, also after a failure.
    await Promise.allSettled(build.flatPages);
    for (const canvas of build.spareCanvases.splice(0)) releaseCanvas(canvas);
    build.renderers.close();
  }
  await Promise.all(build.flatPages);

  const { pacer } = build;
  pacer.report({ step: 'saving' });
  await pacer.yield();
  if (pages.length === 0) output.addPage();
  else await balancePageTree(build);
  carryLayers(output.catalog, output.context, build.copiers.values());
  if (options?.stripMetadata) stripDocumentInformation(output);
  await output.flush();
  const bytes = await writeDocument(output.context, () => pacer.pause());
  return { bytes, report };
}

/**
 * Puts one output page per entry into the build, in list order; flat pages are finished later.
 * Returns what the build made flat or left out.
 */
async function addPages(build: Build, pages: readonly Page[], sources: SourceMap): Promise<OutputReport> {
  const { output } = build;
  const { pageRefs, targets, copiedPages } = await plannedPages(build, pages);
  const report = { flatPages: [] as number[], leftOut: [] as LeftOutResource[] };

  for (const [position, entry] of pages.entries()) {
    await build.pacer.pause(() => ({ step: 'pages', done: position, total: pages.length }));
    const source = sources.get(entry.sourceId);
    if (!source) throw new EngineFailure(engineMessages.sourceMissing(entry.sourceName));
    const copied =
      !hasRedaction(entry) &&
      (await readingSource(source, async () => {
        const copier = await copierFor(build, source, targets.get(source.id)!, copiedPages.get(source.id)!);
        return insertCopiedPage(build, pageRefs[position], copier, entry);
      }));
    if (copied) {
      report.leftOut.push(...copied.unread.map((resource) => ({ page: position + 1, ...resource })));
      if (entry.annotations.length > 0) await drawAnnotations(build, copied.page, entry.annotations, copied.rotation);
    } else {
      // Redacted, or content that cannot be read for what it shares with pages left out: flat.
      if (!hasRedaction(entry)) report.flatPages.push(position + 1);
      // The page takes its place now; its picture follows while the next pages are built.
      await build.flatSlots.take();
      if (build.failed) {
        // The build fails with that page's failure; nothing more is started.
        build.flatSlots.give();
        return report;
      }
      const page = insertPage(build, pageRefs[position], PDFPageLeaf.withContextAndParent(output.context, PDFRef.of(-1)));
      const flat = readingSource(source, () => drawRedactedPage(build, page, source, entry)).finally(() => build.flatSlots.give());
      flat.catch(() => {
        build.failed = true;
      });
      build.flatPages.push(flat);
    }
  }
  return report;
}

/**
 * Groups the pages under nodes of at most `KIDS_PER_NODE` kids, level by level. A flat list of a
 * hundred thousand pages is one object of over a megabyte, written in one step, that a viewer
 * searches from the front for each page.
 */
async function balancePageTree(build: Build): Promise<void> {
  const { context } = build.output;
  const { node: root, ref: rootRef } = build.pageTree;
  let level = root.Kids().asArray() as PDFRef[];
  let counts = level.map(() => 1);
  while (level.length > KIDS_PER_NODE) {
    const nodes: PDFRef[] = [];
    const nodeCounts: number[] = [];
    for (let start = 0; start < level.length; start += KIDS_PER_NODE) {
      await build.pacer.pause();
      const kids = level.slice(start, start + KIDS_PER_NODE);
      const count = counts.slice(start, start + KIDS_PER_NODE).reduce((sum, each) => sum + each, 0);
      const ref = context.nextRef();
      context.assign(ref, context.obj({ Type: 'Pages', Parent: rootRef, Kids: kids, Count: count }));
      for (const kid of kids) context.lookup(kid, PDFDict).set(PDFName.of('Parent'), ref);
      nodes.push(ref);
      nodeCounts.push(count);
    }
    [level, counts] = [nodes, nodeCounts];
  }
  root.set(PDFName.of('Kids'), context.obj(level));
}

/**
 * Every output page's reference, given from the start so that a link to a later page of this
 * build can point at it; per source, where its pages land and which of them the output holds as
 * copies rather than as pictures.
 */
async function plannedPages(build: Build, pages: readonly Page[]) {
  const pageRefs: PDFRef[] = [];
  const targets = new Map<string, Map<number, PDFRef>>();
  const copiedPages = new Map<string, Set<number>>();
  for (const page of pages) {
    await build.pacer.pause();
    const ref = build.output.context.nextRef();
    pageRefs.push(ref);
    let forSource = targets.get(page.sourceId);
    if (!forSource) targets.set(page.sourceId, (forSource = new Map()));
    if (!forSource.has(page.sourcePageIndex)) forSource.set(page.sourcePageIndex, ref);
    let copied = copiedPages.get(page.sourceId);
    if (!copied) copiedPages.set(page.sourceId, (copied = new Set()));
    if (!hasRedaction(page)) copied.add(page.sourcePageIndex);
  }
  return { pageRefs, targets: targets as Map<string, PageTargets>, copiedPages };
}

/**
 * Runs a step that reads the source; whatever the libraries throw there becomes one
 * sentence naming the file, since their own texts mean nothing to the user.
 */
async function readingSource<T>(source: Source, step: () => Promise<T>): Promise<T> {
  try {
    return await step();
  } catch (failure) {
    if (isEngineFailure(failure)) throw failure;
    throw new EngineFailure(engineMessages.sourceUnreadable(source.name));
  }
}

/** One parse and one copier per source and build, so shared fonts and images are written once. */
async function copierFor(build: Build, source: Source, targets: PageTargets, copiedPages: ReadonlySet<number>): Promise<SourceCopier> {
  let copier = build.copiers.get(source.id);
  if (!copier) {
    copier = await SourceCopier.load(source, build.output.context, targets, copiedPages, build.renderers.take(source));
    build.copiers.set(source.id, copier);
  }
  return copier;
}

/**
 * Puts a page at the end of the output. The writing library's own way looks at every page
 * before it for each page it adds: a merge with a hundred thousand pages spent minutes there.
 */
function insertPage(build: Build, ref: PDFRef, leaf: PDFPageLeaf): PDFPage {
  build.output.context.assign(ref, leaf);
  build.pageTree.node.pushLeafNode(ref);
  leaf.setParent(build.pageTree.ref);
  return PDFPage.of(leaf, ref, build.output);
}

/**
 * The copied page in the output, with its final rotation and the resources it lacks; false
 * when it must be made flat instead.
 */
function insertCopiedPage(build: Build, ref: PDFRef, copier: SourceCopier, entry: Page): { page: PDFPage; rotation: number; unread: ResourceEntry[] } | false {
  let copied: CopiedPage;
  try {
    copied = copier.copyPage(entry.sourcePageIndex);
  } catch (failure) {
    if (failure instanceof PageContentUnreadable) return false;
    throw failure;
  }
  const page = insertPage(build, ref, copied.leaf);
  const ownRotation = effectivePageRotation(page.getRotation().angle);
  const rotation = normalizeDegrees(ownRotation + entry.rotation);
  if (entry.rotation !== 0) page.setRotation(degrees(rotation));
  return { page, rotation, unread: copied.unread };
}

async function drawAnnotations(
  build: Build,
  page: PDFPage,
  annotations: readonly Annotation[],
  rotation: number,
): Promise<void> {
  const visible = visibleBox(page);
  const shown = displayedSize(visible.width, visible.height, rotation);
  const rectAt = (turned: number) => (area: Box): PdfRect => {
    const rect = mapBoxToPdf(area.x, area.y, area.width, area.height, visible.width, visible.height, turned);
    return { ...rect, x: rect.x + visible.x, y: rect.y + visible.y };
  };
  const rectOf = rectAt(rotation);

  for (const annotation of annotations) {
    if (annotation.kind !== 'highlight') continue;
    const style = highlightStyle(annotation.color, annotation.strength);
    const rect = rectOf(annotation);
    page.drawRectangle({
      x: rect.x,
      y: rect.y,
      width: rect.w,
      height: rect.h,
      color: rgb(...style.pdfColor),
      opacity: style.pdfOpacity,
    });
  }

  for (const annotation of annotations) {
    if (annotation.kind === 'signature') {
      const bytes = dataUrlToBytes(annotation.dataUrl);
      const image = annotation.dataUrl.startsWith('data:image/jpeg')
        ? await build.output.embedJpg(bytes)
        : await build.output.embedPng(bytes);
      // Fitted whole and centred in its box, as the sheet shows it.
      const fitted = containedBox(annotation, image.width, image.height, shown.width, shown.height);
      placeImage(page, image, fitted, rectOf(fitted), shown, rotation);
    } else if (annotation.kind === 'text') {
      // A text turned with its page is set as on the page before those turns, and turns with it.
      const frame = textFrame(annotation, shown);
      const frameRotation = normalizeDegrees(rotation - 90 * frame.turns);
      await drawTextBox(build, page, frame.annotation, rectAt(frameRotation), visible, frame.shown, frameRotation);
    }
  }
}

/**
 * A text as the sheet shows it: the same lines, from the same layout. Text the standard fonts can
 * draw is written in them (their letters are as wide as the sheet's); any other text in the
 * shipped faces, embedded as a subset, so that it stays searchable. Characters no shipped face
 * has become small pictures where they stand in the line, whole.
 */
async function drawTextBox(
  build: Build,
  page: PDFPage,
  annotation: TextAnnotation,
  rectOf: (area: Box) => PdfRect,
  visible: VisibleBox,
  shown: { width: number; height: number },
  rotation: number,
): Promise<void> {
  const faces = await loadFaceChain(annotation);
  const layout = layoutTextBox(annotation, shown, faces, pictureMeasure(annotation));
  const standard = isWinAnsiSafe(normalizeText(annotation.text));
  const color = rgb(...pdfTextColor(annotation.color));
  const left = annotation.x * shown.width + TEXT_PADDING.x;
  const top = annotation.y * shown.height + TEXT_PADDING.y;
  // A point of the displayed page, in points from its top-left corner, in user space.
  const pointAt = (x: number, y: number) => {
    const at = mapBoxToPdf(x / shown.width, y / shown.height, 0, 0, visible.width, visible.height, rotation);
    return { x: visible.x + at.x, y: visible.y + at.y };
  };
  for (const [index, line] of layout.lines.entries()) {
    const lineTop = top + index * layout.lineHeight;
    for (const run of line.runs) {
      if (run.face === 'picture') {
        const picture = renderPictureRun(run.text, annotation, layout, run.width);
        // Leaving the text out would hand the user a copy without it.
        if (!picture) throw new Error(engineMessages.textNotDrawn);
        const image = await build.output.embedPng(dataUrlToBytes(picture.dataUrl));
        const area: Box = {
          x: (left + run.x - picture.margin) / shown.width,
          y: (lineTop - picture.margin) / shown.height,
          width: (run.width + 2 * picture.margin) / shown.width,
          height: (layout.lineHeight + 2 * picture.margin) / shown.height,
        };
        placeImage(page, image, area, rectOf(area), shown, rotation);
        continue;
      }
      const font = standard
        ? await standardFont(build, standardFontFor(annotation.fontFamily, annotation.bold, annotation.italic))
        : await embeddedFont(build, run.face === 'primary' ? faces.primary : faces.symbols);
      page.drawText(run.text, {
        ...pointAt(left + run.x, lineTop + layout.baseline),
        size: layout.size,
        font,
        color,
        rotate: degrees(rotation),
      });
    }
  }
}

/** Draws an image so that it stands upright on the displayed page and fills the area. */
function placeImage(
  page: PDFPage,
  image: PDFImage,
  area: Box,
  rect: PdfRect,
  shown: { width: number; height: number },
  rotation: number,
): void {
  if (rotation === 0) {
    page.drawImage(image, { x: rect.x, y: rect.y, width: rect.w, height: rect.h });
    return;
  }
  page.drawImage(image, {
    x: rotation === 90 || rotation === 180 ? rect.x + rect.w : rect.x,
    y: rotation === 180 || rotation === 270 ? rect.y + rect.h : rect.y,
    width: area.width * shown.width,
    height: area.height * shown.height,
    rotate: degrees(rotation),
  });
}

/** A shipped face, embedded once per build as the subset of the characters drawn with it. */
async function embeddedFont(build: Build, face: LoadedFace): Promise<PDFFont> {
  let font = build.embedded.get(face.file.name);
  if (!font) {
    if (build.embedded.size === 0) build.output.registerFontkit(fontkit);
    // A subset's name begins with six capitals of its own, as readers expect of one.
    const tag = String.fromCharCode(...[5, 4, 3, 2, 1, 0].map((place) => 65 + (Math.floor(build.embedded.size / 26 ** place) % 26)));
    font = await build.output.embedFont(face.bytes, { subset: true, customName: `${tag}+${face.postscriptName}` });
    build.embedded.set(face.file.name, font);
  }
  return font;
}

async function standardFont(build: Build, face: StandardFonts): Promise<PDFFont> {
  let font = build.fonts.get(face);
  if (!font) {
    font = await build.output.embedFont(face);
    build.fonts.set(face, font);
  }
  return font;
}

/**
 * The crop box within the media box, as the rendering library shows the page; boxes of
 * the editor are fractions of exactly this area.
 */
function visibleBox(page: PDFPage): VisibleBox {
  const letter: VisibleBox = { x: 0, y: 0, width: 612, height: 792 };
  const media = readBox(page, 'MediaBox') ?? letter;
  const crop = readBox(page, 'CropBox');
  if (!crop) return media;
  const x = Math.max(media.x, crop.x);
  const y = Math.max(media.y, crop.y);
  const width = Math.min(media.x + media.width, crop.x + crop.width) - x;
  const height = Math.min(media.y + media.height, crop.y + crop.height) - y;
  return width > 0 && height > 0 ? { x, y, width, height } : media;
}

function readBox(page: PDFPage, key: string): VisibleBox | undefined {
  const array = page.node.lookup(PDFName.of(key));
  if (!(array instanceof PDFArray) || array.size() !== 4) return undefined;
  const values = array.asArray().map((value) => page.doc.context.lookup(value));
  if (!values.every((value) => value instanceof PDFNumber)) return undefined;
  const [x1, y1, x2, y2] = values.map((value) => (value as PDFNumber).asNumber());
  const box = { x: Math.min(x1, x2), y: Math.min(y1, y2), width: Math.abs(x2 - x1), height: Math.abs(y2 - y1) };
  return box.width > 0 && box.height > 0 ? box : undefined;
}

/**
 * A redacted page becomes one flat image: nothing under a black box survives. The picture is
 * encoded once, as PNG, by the browser beside the drawing of the next pages. Its canvas then
 * serves a later page.
 */
async function drawRedactedPage(build: Build, page: PDFPage, source: Source, entry: Page): Promise<void> {
  const raster = await rasterizePage(
    source,
    entry.sourcePageIndex,
    entry.rotation,
    REDACTION_SCALE,
    entry.annotations,
    engineMessages.noRedactionCanvas,
    build.spareCanvases.pop(),
  );
  let picture: PngRows | Uint8Array;
  try {
    picture = (await pngRowsElsewhere(raster.canvas)) ?? (await encodeCanvas(raster.canvas, 'image/png', engineMessages.noRedactionCanvas));
  } catch (failure) {
    releaseCanvas(raster.canvas);
    throw failure;
  }
  build.spareCanvases.push(raster.canvas);
  const image = await pictureFromPng(build.output, picture);
  page.setSize(raster.pageWidth, raster.pageHeight);
  const name = page.node.newXObject('Image', image);
  page.pushOperators(
    pushGraphicsState(),
    concatTransformationMatrix(raster.pageWidth, 0, 0, raster.pageHeight, 0, 0),
    drawObject(name),
    popGraphicsState(),
  );
}

/**
 * An image of the PNG's pixels (or of its RGB rows, already taken out). The browser's PNG of an
 * opaque picture holds RGB rows that PDF reads as they are: they pass through, never decoded in
 * script nor compressed again. Any other PNG takes the library's way, which decodes it.
 */
async function pictureFromPng(output: PDFDocument, picture: PngRows | Uint8Array): Promise<PDFRef> {
  if (!(picture instanceof Uint8Array)) return pictureFromRows(output, picture);
  const rows = pngRgbRows(picture);
  return rows ? pictureFromRows(output, rows) : (await output.embedPng(picture)).ref;
}

function pictureFromRows(output: PDFDocument, rows: PngRows): PDFRef {
  const stream = output.context.stream(rows.data, {
    Type: 'XObject',
    Subtype: 'Image',
    Width: rows.width,
    Height: rows.height,
    ColorSpace: 'DeviceRGB',
    BitsPerComponent: 8,
    Filter: 'FlateDecode',
    DecodeParms: { Predictor: 15, Colors: 3, BitsPerComponent: 8, Columns: rows.width },
  });
  return output.context.register(stream);
}

/** Empties the document information's text fields; the dates stay as the writer sets them. */
export function clearDocumentInformation(output: PDFDocument): void {
  output.setTitle('');
  output.setAuthor('');
  output.setSubject('');
  output.setKeywords([]);
  output.setCreator('');
  output.setProducer('');
}

function stripDocumentInformation(output: PDFDocument): void {
  clearDocumentInformation(output);
  for (const key of ['Metadata', 'Outlines', 'AcroForm']) output.catalog.delete(PDFName.of(key));
}
