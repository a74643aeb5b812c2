import { PDFArray, PDFDict, PDFDocument, PDFName, PDFRawStream, PDFRef } from '@cantoo/pdf-lib';
import { describe, expect, test } from 'vitest';
import { decompressedText, objectsOutsideObjectStreams, pdffonts, pdfinfo, pdftotext, popplerPixels, renderGrey, qpdfCheck, qpdfEncrypt, qpdfEncryption, type Encryption } from '../../../tests/support/pdfTools';
import { pngDataUrl } from '../../../tests/support/pngImages';
import { openPdfSource, releasePdfDocuments } from './documents';
import { containedBox, rotateAnnotationsQuarterTurn } from './geometry';
import type { Annotation, Page, Source, TextAnnotation } from './model';
import { buildOutputPdf } from './outputBuilder';
import { pictureMeasure } from './painter';
import { loadFaceChain } from './textFonts';
import { layoutTextBox } from './textLayout';
import { getPageText } from './rendering';
import { splitIntoParts } from './split';
import {
  PAGE_WORDS,
  entangledPdf,
  pageOf,
  sharedResourcesPdf,
  sourceMap,
  sourceOf,
  textPdf,
  type FixturePage,
} from '../../../tests/support/testPdfs';

async function build(pages: Page[], sources: Map<string, Source>, stripMetadata?: boolean) {
  const { bytes } = await buildOutputPdf(pages, sources, stripMetadata === undefined ? undefined : { stripMetadata });
  await qpdfCheck(bytes);
  return bytes;
}

describe('vector copies', () => {
  test('pages come out in list order, from several sources, each source parsed once', async () => {
    const first = sourceOf(await textPdf(['Alpha eins', 'Alpha zwei']), 2, 'A.pdf', 'a');
    const second = sourceOf(await textPdf(['Beta eins']), 1, 'B.pdf', 'b');
    const bytes = await build([pageOf(second, 0), pageOf(first, 1), pageOf(first, 0)], sourceMap(first, second));
    const text = await pdftotext(bytes);
    expect(text.split('\f').map((page) => page.trim()).filter(Boolean)).toEqual(['Beta eins', 'Alpha zwei', 'Alpha eins']);
  });

  test('the inputs stay untouched', async () => {
    const source = sourceOf(await entangledPdf(), 3);
    const original = source.bytes.slice();
    const pages = [pageOf(source, 0, { annotations: [{ id: 'h', kind: 'highlight', x: 0.1, y: 0.1, width: 0.2, height: 0.1, color: 'sky', strength: 'normal' }] })];
    const frozen = JSON.stringify(pages);
    await build(pages, sourceMap(source));
    expect(source.bytes).toEqual(original);
    expect(JSON.stringify(pages)).toBe(frozen);
  });

  test('an empty page list gives one blank page', async () => {
    const bytes = await build([], new Map());
    expect(await pdfinfo(bytes)).toMatch(/Pages:\s+1\n/);
  });

  test('a page whose source is gone fails the whole build with its sentence', async () => {
    const source = sourceOf(await textPdf(['x']), 1);
    const gone = pageOf(sourceOf(source.bytes, 1, 'Weg.pdf', 'gone'), 0);
    await expect(buildOutputPdf([pageOf(source, 0), gone], sourceMap(source))).rejects.toThrow(
      'Die Quelldatei „Weg.pdf“ ist nicht mehr verfügbar.',
    );
  });

  test('fonts and images shared by several pages are written once', async () => {
    const source = sourceOf(await sharedResourcesPdf(6), 6);
    const bytes = await build([0, 1, 2, 3, 4, 5].map((index) => pageOf(source, index)), sourceMap(source));
    const text = await decompressedText(bytes);
    expect(text.match(/\/Subtype \/Image/g)).toHaveLength(1);
    expect(text.match(/\/FontFile2/g)).toHaveLength(1);
    expect(bytes.length).toBeLessThan(source.bytes.length * 1.1);
  });

  test('catalog, page tree and pages are packed in object streams, as the rest of a small file is', async () => {
    const first = sourceOf(await textPdf(['Alpha eins', 'Alpha zwei']), 2, 'A.pdf', 'a');
    const second = sourceOf(await textPdf(['Beta eins']), 1, 'B.pdf', 'b');
    const bytes = await build([pageOf(first, 0), pageOf(second, 0), pageOf(first, 1)], sourceMap(first, second));
    const output = await PDFDocument.load(bytes);
    const root = output.context.trailerInfo.Root as PDFRef;
    const tree = output.catalog.get(PDFName.of('Pages')) as PDFRef;
    const structure = [root, tree, ...output.getPages().map((page) => page.ref)].map((ref) => ref.objectNumber);
    const alone = await objectsOutsideObjectStreams(bytes);
    expect(structure.filter((number) => alone.includes(number))).toEqual([]);
  });
});

describe('nothing left out reaches the output', () => {
  const leftOut = (kept: number[]) =>
    Object.entries(PAGE_WORDS)
      .filter(([page]) => !kept.includes(Number(page)))
      .map(([, word]) => word);

  test.each([
    ['page 1 alone', [0]],
    ['page 2 alone', [1]],
    ['pages 3 and 1', [2, 0]],
  ])('extracting %s leaves no trace of the other pages in the decompressed file', async (_, indices) => {
    const source = sourceOf(await entangledPdf(), 3);
    const bytes = await build(indices.map((index) => pageOf(source, index)), sourceMap(source));
    const everything = await decompressedText(bytes);
    const kept = indices.map((index) => index + 1);
    for (const page of kept) expect(everything).toContain(PAGE_WORDS[page as 1 | 2 | 3]);
    for (const word of leftOut(kept)) expect(everything).not.toContain(word);
    expect(await pdfinfo(bytes)).toMatch(new RegExp(`Pages:\\s+${indices.length}\\n`));
  });

  test('each split part holds only its own pages', async () => {
    const source = sourceOf(await entangledPdf(), 3);
    const parts = splitIntoParts([0, 1, 2].map((index) => pageOf(source, index)), [1, 2]);
    for (const part of parts) {
      const everything = await decompressedText(await build([...part.pages], sourceMap(source)));
      for (const word of leftOut([part.startPage])) expect(everything).not.toContain(word);
    }
  });

  test('links to pages of the same output point at their copies; links elsewhere are gone', async () => {
    const source = sourceOf(await entangledPdf(), 3);
    const bytes = await build([pageOf(source, 0), pageOf(source, 2)], sourceMap(source));
    const output = await PDFDocument.load(bytes);
    const [first, second] = output.getPages();
    const annots = first.node.lookup(PDFName.of('Annots'), PDFArray).asArray().map((ref) => output.context.lookup(ref, PDFDict));
    const links = annots.filter((annot) => annot.get(PDFName.of('Subtype')) === PDFName.of('Link'));
    const targets = links.map((link) => {
      const dest = link.lookupMaybe(PDFName.of('Dest'), PDFArray) ?? link.lookupMaybe(PDFName.of('A'), PDFDict)?.lookupMaybe(PDFName.of('D'), PDFArray);
      return dest?.get(0);
    });
    // The GoTo action and the named destination lead to the old page 3, now page 2; the
    // link to the left-out page 2 is gone; the web link stays.
    expect(targets).toEqual([second.ref, second.ref, undefined]);
    for (const annot of annots) {
      for (const key of ['P', 'Parent', 'IRT', 'Popup']) expect(annot.has(PDFName.of(key))).toBe(false);
    }
    for (const key of ['B', 'AA', 'PieceInfo', 'Metadata', 'Thumb']) expect(first.node.has(PDFName.of(key))).toBe(false);
  });

  test('a page keeps only the XObjects its content paints', async () => {
    const source = sourceOf(await entangledPdf(), 3);
    const output = await PDFDocument.load(await build([pageOf(source, 1)], sourceMap(source)));
    const resources = output.getPage(0).node.Resources()!;
    const xObjects = resources.lookup(PDFName.of('XObject'), PDFDict);
    expect(xObjects.keys().map((key) => key.decodeText()).sort()).toEqual(['Fm2', 'Im2']);
  });
});

describe('annotations on vector pages', () => {
  const text = (fields: Partial<Extract<Annotation, { kind: 'text' }>>): Annotation => ({
    id: 't',
    kind: 'text',
    x: 0,
    y: 0,
    width: 0.5,
    height: 0.1,
    text: 'Grüße aus Köln – 5 € „ok“',
    fontSizePct: 0.02,
    color: '#b42318',
    ...fields,
  });

  async function oneTextPage(fixture: FixturePage, annotations: Annotation[], rotation: Page['rotation'] = 0) {
    const source = sourceOf(await textPdf([fixture]), 1);
    return build([pageOf(source, 0, { annotations, rotation })], sourceMap(source));
  }

  test('WinAnsi text is drawn with a standard font at its box, in its colour and size', async () => {
    const bytes = await oneTextPage({ text: 'Unterlage' }, [text({ x: 0.1, y: 0.2 })]);
    expect(await pdftotext(bytes)).toContain('Grüße aus Köln – 5 € „ok“');
    const content = await decompressedText(bytes);
    expect(content).toMatch(/0\.706 0\.137 0\.094 rg/);
    expect(content).toMatch(/\/Helvetica-\d+ 16\.84 Tf/);
  });

  /** The lines poppler reads, each with its words' box on the displayed page (points from the top left). */
  async function linesRead(bytes: Uint8Array) {
    const html = await pdftotext(bytes, ['-bbox-layout']);
    return [...html.matchAll(/<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([\s\S]*?)<\/line>/g)].map((match) => ({
      text: [...match[5].matchAll(/>([^<]*)<\/word>/g)].map((word) => word[1]).join(' '),
      xMin: Number(match[1]),
      yMin: Number(match[2]),
      xMax: Number(match[3]),
      yMax: Number(match[4]),
    }));
  }

  const SENTENCE = 'Sehr geehrte Damen und Herren, anbei der unterschriebene Vertrag für Frau Müller mit allen Anlagen.';

  // The file breaks where the sheet breaks: one layout, the same lines, inside the box, at every turn.
  test.each([0, 90, 180, 270] as const)('a long text is written in the lines of its layout, inside its box, on a page turned by %i', async (rotation) => {
    const annotation = text({ text: SENTENCE, x: 0.1, y: 0.2, width: 0.4, height: 0.3, fontSizePct: 0.02 }) as TextAnnotation;
    const bytes = await oneTextPage({ text: '' }, [annotation], rotation);
    const shown = rotation % 180 === 0 ? { width: 595, height: 842 } : { width: 842, height: 595 };
    const layout = layoutTextBox(annotation, shown, await loadFaceChain(annotation), pictureMeasure(annotation));
    expect(layout.lines.length).toBeGreaterThan(1);
    const read = await linesRead(bytes);
    expect(read.map((line) => line.text)).toEqual(layout.lines.map((line) => line.text));
    const box = { left: 0.1 * shown.width, right: 0.5 * shown.width, top: 0.2 * shown.height };
    // poppler reads a turned page as it is shown.
    const page = await renderGrey(bytes, 1);
    expect([page.width, page.height]).toEqual([shown.width, shown.height]);
    for (const [index, line] of read.entries()) {
      expect(line.xMin).toBeGreaterThanOrEqual(box.left + 3);
      expect(line.xMax).toBeLessThanOrEqual(box.right - 3);
      // Each line one line height below the one before.
      expect(Math.abs(line.yMin - read[0].yMin - index * layout.lineHeight)).toBeLessThan(0.5);
    }
    expect(read[0].yMin).toBeGreaterThan(box.top);
    expect(read[0].yMin).toBeLessThan(box.top + layout.lineHeight);
  });

  // Placed on an upright page, then the page turned: the text turns with it and keeps its one line.
  test.each([1, 2, 3] as const)('a one-line text keeps its line when its page is turned %i times after it was placed', async (turns) => {
    const placed = text({ text: 'Vor dem Drehen platziert', x: 0.1, y: 0.1, width: 0.6, height: 0.04, fontSizePct: 0.02 });
    let annotations = [placed];
    for (let turn = 0; turn < turns; turn += 1) annotations = rotateAnnotationsQuarterTurn(annotations);
    const bytes = await oneTextPage({ text: '' }, annotations, (90 * turns) as Page['rotation']);
    const read = await linesRead(bytes);
    expect(read.map((line) => line.text)).toEqual(['Vor dem Drehen platziert']);
    // Inside the turned box on the displayed page, running along its long side.
    const shown = turns % 2 === 1 ? { width: 842, height: 595 } : { width: 595, height: 842 };
    const box = annotations[0];
    const [line] = read;
    expect(line.xMin).toBeGreaterThanOrEqual(box.x * shown.width);
    expect(line.xMax).toBeLessThanOrEqual((box.x + box.width) * shown.width);
    expect(line.yMin).toBeGreaterThanOrEqual(box.y * shown.height);
    expect(line.yMax).toBeLessThanOrEqual((box.y + box.height) * shown.height);
    const [across, down] = [line.xMax - line.xMin, line.yMax - line.yMin];
    if (turns % 2 === 1) expect(down).toBeGreaterThan(4 * across);
    else expect(across).toBeGreaterThan(4 * down);
  });

  test('characters the standard fonts lack are written as text in the shipped faces, embedded as subsets', async () => {
    const written = 'Pfeil → Haken ✓ Ελληνικά Кириллица „Zitat“ 😀 №';
    const bytes = await oneTextPage({ text: '' }, [text({ text: written, width: 0.9, fontFamily: 'serif', bold: true })]);
    expect((await pdftotext(bytes)).trim()).toBe(written);
    const fonts = await pdffonts(bytes);
    expect(fonts).toMatch(/[A-Z]{6}\+LiberationSerif-Bold +CID TrueType +Identity-H +yes +yes +yes/);
    expect(fonts).toMatch(/[A-Z]{6}\+DejaVuSans-Bold +CID TrueType +Identity-H +yes +yes +yes/);
    // Subsets: the two files together are far below the faces' own size.
    expect(bytes.length).toBeLessThan(60_000);
  });

  test('a tiny font size is written at 8 points', async () => {
    const content = await decompressedText(await oneTextPage({ text: 'A4' }, [text({ fontSizePct: 0.005 })]));
    expect(content).toMatch(/\/Helvetica-\d+ 8 Tf/);
  });

  test('text lands inside the crop box, where the view shows the page', async () => {
    const bytes = await oneTextPage({ text: 'Beschnitten', cropBox: [100, 200, 400, 600] }, [text({ text: 'Ecke', x: 0, y: 0 })]);
    const box = (await pdftotext(bytes, ['-bbox'])).match(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">Ecke</);
    expect(box).not.toBeNull();
    // poppler reports media-box coordinates from the top: the crop box starts at x 100, y 842 − 600.
    const [xMin, yMin] = [Number(box![1]), Number(box![2])];
    expect(xMin).toBeGreaterThanOrEqual(102);
    expect(xMin).toBeLessThan(106);
    expect(yMin).toBeGreaterThanOrEqual(242);
    expect(yMin).toBeLessThan(252);
  });

  test('a highlight covering the displayed page covers exactly the crop box', async () => {
    const highlight: Annotation = { id: 'h', kind: 'highlight', x: 0, y: 0, width: 1, height: 1, color: 'yellow', strength: 'soft' };
    const bytes = await oneTextPage({ text: 'x', cropBox: [100, 200, 400, 600] }, [highlight]);
    // The crop box spans x 100 to 400 and, from the top of the 842-point page, y 242 to 642.
    const { rgb } = await popplerPixels(bytes);
    // Yellow (255, 232, 74) at 0.28 over white, give or take the renderer's rounding.
    const softYellow = [255, 249.3, 204.3];
    for (const [x, y] of [[102, 244], [398, 640]]) {
      expect(Math.max(...rgb(x, y).map((value, channel) => Math.abs(value - softYellow[channel])))).toBeLessThan(2);
    }
    for (const [x, y] of [[98, 400], [402, 400], [250, 240], [250, 644]]) expect(rgb(x, y)).toEqual([255, 255, 255]);
  });

  test('a /Rotate of 45 counts as no rotation, as the view shows it', async () => {
    const highlight: Annotation = { id: 'h', kind: 'highlight', x: 0, y: 0, width: 0.5, height: 0.25, color: 'mint', strength: 'normal' };
    const bytes = await oneTextPage({ text: 'schief', rotate: 45 }, [highlight]);
    // The top left quarter of the width and a quarter of the height: 297.5 × 210.5 points.
    const { rgb } = await popplerPixels(bytes);
    expect(rgb(295, 208)).not.toEqual([255, 255, 255]);
    for (const [x, y] of [[300, 100], [100, 213]]) expect(rgb(x, y)).toEqual([255, 255, 255]);
  });

  test('a page turned by 90 degrees is written with rotation 90', async () => {
    const bytes = await oneTextPage({ text: 'Quer' }, [], 90);
    expect(await pdfinfo(bytes)).toMatch(/Page rot:\s+90/);
  });

  test('a text that must be drawn as a picture and cannot be fails the build with a sentence, never leaving it out', async () => {
    // In Node there is no canvas, so no picture can be made of characters no shipped face has.
    await expect(oneTextPage({ text: 'Quer' }, [text({ text: 'Bild statt Text: 中文' })])).rejects.toThrow(
      'Ein eingefügter Text konnte nicht in die neue PDF gezeichnet werden. Es wurde keine Datei gespeichert.',
    );
  });

  test('a page with its own rotation keeps its rotation entry when not turned', async () => {
    const bytes = await oneTextPage({ text: 'Eigen', rotate: 270 }, []);
    expect(await pdfinfo(bytes)).toMatch(/Page rot:\s+270/);
  });

  test('a rotation inherited from the page tree is kept and counted', async () => {
    const input = await PDFDocument.load(await textPdf(['Geerbt']));
    input.catalog.Pages().set(PDFName.of('Rotate'), input.context.obj(90));
    const source = sourceOf(await input.save(), 1);
    const highlight: Annotation = { id: 'h', kind: 'highlight', x: 0, y: 0, width: 1, height: 0.5, color: 'yellow', strength: 'soft' };
    const bytes = await build([pageOf(source, 0, { rotation: 90, annotations: [highlight] })], sourceMap(source));
    expect(await pdfinfo(bytes)).toMatch(/Page rot:\s+180/);
    // At 180 degrees the top half of the displayed page is the bottom half of the sheet.
    expect(await decompressedText(bytes)).toMatch(/1 0 0 1 0 0 cm\n(?:.*\n)*?595 421 l\n/);
  });

  test('a PNG signature is placed into its box', async () => {
    const png =
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFklEQVR4nGNkYPj/n4GBgYGJgYGBAQAUBAMBnXfE3QAAAABJRU5ErkJggg==';
    const signature: Annotation = { id: 's', kind: 'signature', x: 0.5, y: 0.5, width: 0.25, height: 0.125, dataUrl: png };
    const content = await decompressedText(await oneTextPage({ text: 'Unterschrift' }, [signature]));
    // A square picture in a box 148.75 pt wide and 105.25 pt high: 105.25 pt square, centred.
    expect(content).toMatch(/1 0 0 1 319\.25 315\.75 cm\n1 0 0 1 0 0 cm\n105\.25 0 0 105\.25 0 0 cm\n/);
  });

  // The sheet fits a signature whole into its box, keeping its proportions, and centres it.
  test.each([0, 90, 180, 270] as const)('a signature keeps its proportions, fitted and centred, on a page turned by %i degrees', async (rotation) => {
    const signature: Annotation = { id: 's', kind: 'signature', x: 0.2, y: 0.3, width: 0.4, height: 0.2, dataUrl: pngDataUrl(40, 10, () => [0, 0, 0, 255]) };
    const bytes = await oneTextPage({ text: '' }, [signature], rotation);
    const picture = await renderGrey(bytes, 1);
    const fitted = containedBox(signature, 40, 10, picture.width, picture.height);
    const ink = inkBounds(picture);
    // Within a pixel (a point) of the fitted box on every side.
    expect(Math.abs(ink.left - fitted.x * picture.width)).toBeLessThan(1.01);
    expect(Math.abs(ink.right - (fitted.x + fitted.width) * picture.width)).toBeLessThan(1.01);
    expect(Math.abs(ink.top - fitted.y * picture.height)).toBeLessThan(1.01);
    expect(Math.abs(ink.bottom - (fitted.y + fitted.height) * picture.height)).toBeLessThan(1.01);
    // 4 : 1 as the picture is, not the box's own proportions.
    expect(Math.abs((ink.right - ink.left) / (ink.bottom - ink.top) - 4)).toBeLessThan(0.1);
  });
});

/** The box around the dark pixels of a grey picture, right and bottom as edges (one past the last). */
function inkBounds(picture: { width: number; height: number; grey: Uint8Array }) {
  const ink = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (let y = 0; y < picture.height; y += 1) {
    for (let x = 0; x < picture.width; x += 1) {
      if (picture.grey[y * picture.width + x] >= 128) continue;
      ink.left = Math.min(ink.left, x);
      ink.top = Math.min(ink.top, y);
      ink.right = Math.max(ink.right, x + 1);
      ink.bottom = Math.max(ink.bottom, y + 1);
    }
  }
  return ink;
}

describe('document information', () => {
  test('without stripping, only what the writer puts into every new document', async () => {
    const source = sourceOf(await textPdf(['x'], { title: 'Geheimer Titel', author: 'Frau Muster' }), 1);
    const info = await pdfinfo(await build([pageOf(source, 0)], sourceMap(source)));
    expect(info).not.toContain('Geheimer Titel');
    expect(info).not.toContain('Frau Muster');
    expect(info).toMatch(/Producer:\s+pdf-lib/);
    expect(info).toMatch(/CreationDate:/);
  });

  test('stripping empties the information and keeps the dates', async () => {
    const source = sourceOf(await entangledPdf(), 3);
    const bytes = await build([pageOf(source, 0)], sourceMap(source), true);
    const info = await pdfinfo(bytes);
    for (const field of ['Title', 'Subject', 'Keywords', 'Author', 'Creator', 'Producer']) {
      expect(info).toMatch(new RegExp(`^${field}: *$`, 'm'));
    }
    expect(info).toMatch(/CreationDate:/);
    expect(info).toMatch(/ModDate:/);
    const catalog = (await PDFDocument.load(bytes)).catalog;
    for (const key of ['Metadata', 'Outlines', 'AcroForm']) expect(catalog.has(PDFName.of(key))).toBe(false);
  });
});

test('the output holds no object that nothing refers to', async () => {
  const source = sourceOf(await entangledPdf(), 3);
  const output = await PDFDocument.load(await build([pageOf(source, 1)], sourceMap(source)));
  const referenced = new Set<string>();
  const visit = (value: unknown): void => {
    if (value instanceof PDFRef) referenced.add(value.toString());
    else if (value instanceof PDFDict) value.values().forEach(visit);
    else if (value instanceof PDFArray) value.asArray().forEach(visit);
    else if (value && typeof value === 'object' && 'dict' in value) visit((value as { dict: PDFDict }).dict);
  };
  // The streams that hold other objects and the cross-reference are the file's frame, not its objects.
  const isFrame = (object: unknown) =>
    object instanceof PDFRawStream && ['ObjStm', 'XRef'].some((type) => object.dict.get(PDFName.of('Type')) === PDFName.of(type));
  const objects = output.context.enumerateIndirectObjects().filter(([, object]) => !isFrame(object));
  for (const [, object] of objects) visit(object);
  Object.values(output.context.trailerInfo).forEach(visit);
  for (const [ref] of objects) expect(referenced).toContain(ref.toString());
});

describe('files encrypted against changes only', () => {
  const statement = (encryption: Encryption) => textPdf(['Auszug eins', 'Auszug zwei']).then((bytes) => qpdfEncrypt(bytes, encryption));
  const note: Annotation = { id: 't', kind: 'text', x: 0.1, y: 0.5, width: 0.5, height: 0.05, text: 'Geprüft', fontSizePct: 0.02, color: '#13203b' };
  const ciphers = [
    ['AES-256', {}],
    ['RC4-128', { bits: 128 }],
    ['AES-128', { bits: 128, aes: true }],
  ] as const;

  test.each(ciphers)('%s, changes allowed: read aloud, and written decrypted with edits and other files', async (_, cipher) => {
    const source = await openPdfSource('Kontoauszug.pdf', await statement({ ...cipher, modify: 'all' }));
    try {
      expect(await getPageText(source, 1)).toBe('Auszug zwei');
      const other = sourceOf(await textPdf(['Andere Datei']), 1, 'Andere.pdf', 'src-andere');
      const bytes = await build([pageOf(source, 1, { annotations: [note] }), pageOf(other, 0), pageOf(source, 0)], sourceMap(source, other));
      expect(await qpdfEncryption(bytes)).toMatch(/not encrypted/);
      const pages = (await pdftotext(bytes)).split('\f').slice(0, 3).map((text) => text.trim().split(/\s+/).join(' '));
      expect(pages).toEqual(['Auszug zwei Geprüft', 'Andere Datei', 'Auszug eins']);
    } finally {
      releasePdfDocuments();
    }
  });

  test.each(ciphers)('%s, changes forbidden: nothing is written, and the sentence says why', async (_, cipher) => {
    const source = await openPdfSource('Kontoauszug.pdf', await statement({ ...cipher, modify: 'none' }));
    try {
      expect(await getPageText(source, 0)).toBe('Auszug eins');
      // Refused before any page is looked at: the page whose source is gone comes first.
      const gone = pageOf(sourceOf(source.bytes, 1, 'Weg.pdf', 'src-weg'), 0);
      await expect(buildOutputPdf([gone, pageOf(source, 1)], sourceMap(source))).rejects.toThrow(
        'Die Datei „Kontoauszug.pdf“ ist verschlüsselt und gegen Änderungen geschützt. Bitte öffnen Sie zuerst eine ungeschützte Kopie.',
      );
    } finally {
      releasePdfDocuments();
    }
  });
});
