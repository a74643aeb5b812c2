// PDFs made in the tests, so every fixture shows exactly the structure it is about.
import { PDFDict, PDFDocument, PDFName, PDFNumber, PDFRawStream, PDFRef, PDFString, type PDFContext } from '@cantoo/pdf-lib';
import type { Page, Source } from '../../web/src/engine/model.ts';

export interface FixturePage {
  /** Shown as one line of text in Helvetica. */
  text: string;
  size?: [number, number];
  rotate?: number;
  cropBox?: [number, number, number, number];
}

function helvetica(context: PDFContext): PDFRef {
  return context.register(
    context.obj({ Type: 'Font', Subtype: 'Type1', BaseFont: 'Helvetica', Encoding: 'WinAnsiEncoding' }),
  );
}

/** Literal strings, so that the text stays searchable in the decompressed file. */
function textContent(text: string, x = 72, y = 760): string {
  return `BT /F1 20 Tf ${x} ${y} Td (${text}) Tj ET\n`;
}

/** Pages with one line of text each, written as plain content streams. */
export async function textPdf(pages: Array<string | FixturePage>, info: { title?: string; author?: string } = {}): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const font = helvetica(context);
  for (const entry of pages) {
    const page = typeof entry === 'string' ? { text: entry } : entry;
    const [width, height] = page.size ?? [595, 842];
    const pdfPage = document.addPage([width, height]);
    pdfPage.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: font } }));
    pdfPage.node.set(PDFName.of('Contents'), context.register(context.flateStream(textContent(page.text, 72, height - 82))));
    if (page.rotate !== undefined) pdfPage.node.set(PDFName.of('Rotate'), context.obj(page.rotate));
    if (page.cropBox) pdfPage.node.set(PDFName.of('CropBox'), context.obj(page.cropBox));
  }
  if (info.title) document.setTitle(info.title);
  if (info.author) document.setAuthor(info.author);
  return document.save();
}

/**
 * Three pages that are tied together in every way a page can reach another one:
 * links, a GoTo action, a named destination, annotation back-references, a form field
 * with widgets on two pages, article beads, page actions, private application data,
 * page metadata, a thumbnail, and one resource dictionary shared by all pages whose
 * XObjects belong to different pages. Text that belongs to page N carries the German
 * word for N in upper case (EINS, ZWEI, DREI), so a leak shows in the file's bytes.
 */
export async function entangledPdf(): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const font = helvetica(context);
  const marked = (text: string) => PDFString.of(text);

  const sharedResources = context.nextRef();
  const form = (text: string, ownResources: boolean) =>
    context.register(
      context.flateStream(textContent(text, 10, 10), {
        Type: 'XObject',
        Subtype: 'Form',
        BBox: [0, 0, 400, 40],
        ...(ownResources ? { Resources: sharedResources } : {}),
      }),
    );
  const image = (marker: string) =>
    context.register(
      context.flateStream(new Uint8Array(2 * 2 * 3).fill(128), {
        Type: 'XObject',
        Subtype: 'Image',
        Width: 2,
        Height: 2,
        ColorSpace: 'DeviceRGB',
        BitsPerComponent: 8,
        Marker: marked(marker),
      }),
    );
  // Forms one and two draw from the page's resources, form three names the shared
  // dictionary itself, which lists every XObject of the file.
  context.assign(
    sharedResources,
    context.obj({
      Font: { F1: font },
      XObject: {
        Fm1: form('Formular EINS', false),
        Fm2: form('Formular ZWEI', false),
        Fm3: form('Formular DREI', true),
        Im2: image('Bild ZWEI'),
      },
    }),
  );

  const contents = [
    `${textContent('Seite EINS sichtbar')}q 1 0 0 1 72 600 cm /Fm1 Do Q\n`,
    `${textContent('Geheim ZWEI Text')}q 1 0 0 1 72 600 cm /Fm2 Do Q q 50 0 0 50 72 400 cm /Im2 Do Q\n`,
    `${textContent('Geheim DREI Text')}q 1 0 0 1 72 600 cm /Fm3 Do Q\n`,
  ];
  const pages = contents.map((content) => {
    const page = document.addPage([595, 842]);
    page.node.set(PDFName.of('Resources'), sharedResources);
    page.node.set(PDFName.of('Contents'), context.register(context.flateStream(content)));
    return page;
  });
  const [one, two, three] = pages.map((page) => page.ref);

  const annotation = (fields: Record<string, unknown>) =>
    context.register(context.obj({ Type: 'Annot', Rect: [72, 100, 200, 130], ...fields } as never));

  const field = context.nextRef();
  const widgetAppearance = (text: string) =>
    context.register(
      context.flateStream(textContent(text, 2, 2), {
        Type: 'XObject',
        Subtype: 'Form',
        BBox: [0, 0, 200, 30],
        Resources: { Font: { F1: font } },
      }),
    );
  const widgetOne = annotation({ Subtype: 'Widget', Parent: field, P: one, AP: { N: widgetAppearance('Widget EINS') } });
  const widgetThree = annotation({ Subtype: 'Widget', Parent: field, P: three, AP: { N: widgetAppearance('Widget DREI') } });
  context.assign(field, context.obj({ FT: 'Tx', T: marked('Feld'), Kids: [widgetOne, widgetThree] }));
  document.catalog.set(PDFName.of('AcroForm'), context.obj({ Fields: [field] }));

  const reply = annotation({ Subtype: 'Text', P: three, Contents: marked('Antwort DREI') });
  const popup = context.nextRef();
  const note = annotation({ Subtype: 'Text', P: three, IRT: reply, Popup: popup, Contents: marked('Notiz EINS') });
  context.assign(popup, context.obj({ Type: 'Annot', Subtype: 'Popup', Rect: [200, 100, 300, 200], Parent: note }));

  document.catalog.set(
    PDFName.of('Names'),
    context.obj({ Dests: { Names: [marked('kapitel3'), [three, 'Fit']] } }),
  );

  const thread = context.nextRef();
  const beadThree = context.register(context.obj({ Type: 'Bead', T: thread, P: three, R: [0, 0, 10, 10] }));
  const beadOne = context.register(context.obj({ Type: 'Bead', T: thread, P: one, N: beadThree, R: [0, 0, 10, 10] }));
  context.assign(thread, context.obj({ F: beadOne, I: { Title: marked('Artikel ZWEI DREI') } }));
  document.catalog.set(PDFName.of('Threads'), context.obj([thread]));

  pages[0].node.set(
    PDFName.of('Annots'),
    context.obj([
      annotation({ Subtype: 'Link', A: { S: 'GoTo', D: [three, 'Fit'] } }),
      annotation({ Subtype: 'Link', Dest: [two, 'XYZ', 0, 800, 0] }),
      annotation({ Subtype: 'Link', Dest: marked('kapitel3') }),
      annotation({ Subtype: 'Link', A: { S: 'URI', URI: marked('https://www.tormelbrook.example/') } }),
      note,
      popup,
      widgetOne,
    ]),
  );
  pages[0].node.set(PDFName.of('B'), context.obj([beadOne]));
  pages[0].node.set(PDFName.of('AA'), context.obj({ O: { S: 'GoTo', D: [three, 'Fit'] } }));
  pages[0].node.set(PDFName.of('PieceInfo'), context.obj({ Editor: { Private: marked('Privat DREI'), LastModified: marked('D:2024') } }));
  pages[0].node.set(PDFName.of('Metadata'), context.register(context.stream('<x:xmpmeta>Metadaten DREI</x:xmpmeta>', { Type: 'Metadata', Subtype: 'XML' })));
  pages[0].node.set(PDFName.of('Thumb'), image('Vorschau ZWEI'));
  pages[1].node.set(PDFName.of('Annots'), context.obj([annotation({ Subtype: 'Link', Dest: [one, 'Fit'] })]));
  pages[2].node.set(PDFName.of('Annots'), context.obj([reply, widgetThree]));
  return document.save();
}

/** Words that belong to pages two and three of `entangledPdf`. */
export const PAGE_WORDS = { 1: 'EINS', 2: 'ZWEI', 3: 'DREI' } as const;

/** `pageCount` pages that all paint one shared image and name one shared embedded font. */
export async function sharedResourcesPdf(pageCount: number, imageSide = 200): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const pixels = new Uint8Array(imageSide * imageSide * 3);
  let seed = 7;
  for (let index = 0; index < pixels.length; index += 1) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    pixels[index] = seed >>> 24;
  }
  const photo = context.register(
    context.flateStream(pixels, {
      Type: 'XObject',
      Subtype: 'Image',
      Width: imageSide,
      Height: imageSide,
      ColorSpace: 'DeviceRGB',
      BitsPerComponent: 8,
    }),
  );
  const fontFile = context.register(context.flateStream(new Uint8Array(20_000).fill(42), { Length1: 20_000 }));
  const descriptor = context.register(
    context.obj({ Type: 'FontDescriptor', FontName: 'Gemeinsam', Flags: 32, FontBBox: [0, 0, 1000, 1000], ItalicAngle: 0, Ascent: 800, Descent: -200, CapHeight: 700, StemV: 80, FontFile2: fontFile }),
  );
  const font = context.register(context.obj({ Type: 'Font', Subtype: 'TrueType', BaseFont: 'Gemeinsam', FirstChar: 32, LastChar: 32, Widths: [250], FontDescriptor: descriptor }));
  for (let index = 0; index < pageCount; index += 1) {
    const page = document.addPage([595, 842]);
    page.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: font }, XObject: { Im0: photo } }));
    page.node.set(
      PDFName.of('Contents'),
      context.register(context.flateStream(`q 200 0 0 200 100 500 cm /Im0 Do Q BT /F1 12 Tf 72 72 Td ( ) Tj ET\n`)),
    );
  }
  return document.save();
}

/** Width and height of the images each page of the file draws. */
export async function pageImages(bytes: Uint8Array): Promise<Array<Array<{ width: number; height: number; filter: string }>>> {
  const document = await PDFDocument.load(bytes);
  return document.getPages().map((page) => {
    const xObjects = page.node.Resources()?.lookupMaybe(PDFName.of('XObject'), PDFDict);
    return (xObjects?.values() ?? []).map((ref) => {
      const stream = document.context.lookup(ref);
      if (!(stream instanceof PDFRawStream)) throw new Error('an image is a stream');
      const number = (key: string) => stream.dict.lookup(PDFName.of(key), PDFNumber).asNumber();
      return { width: number('Width'), height: number('Height'), filter: String(stream.dict.get(PDFName.of('Filter'))) };
    });
  });
}

/** A source record for fixture bytes, as `openPdfSource` would make it. */
export function sourceOf(bytes: Uint8Array, pageCount: number, name = 'Bericht.pdf', id = 'src-1'): Source {
  return { id, name, bytes, pageCount };
}

/** The page list entry for page `index` of a source, with any field replaced. */
export function pageOf(source: Source, index: number, extra: Partial<Page> = {}): Page {
  return {
    uid: `${source.id}-p${index}`,
    sourceId: source.id,
    sourceName: source.name,
    sourcePageIndex: index,
    rotation: 0,
    annotations: [],
    ...extra,
  };
}

/** The first `count` pages of a source in order, page n with the short uid "pn". */
export const pageList = (source: Source, count: number): Page[] =>
  Array.from({ length: count }, (_, index) => pageOf(source, index, { uid: `p${index + 1}` }));

export const sourceMap = (...sources: Source[]): Map<string, Source> =>
  new Map(sources.map((source) => [source.id, source]));

/** German number words in upper case, to mark what belongs to which page. */
export const NUMBER_WORDS = ['EINS', 'ZWEI', 'DREI', 'VIER', 'FUENF', 'SECHS', 'SIEBEN', 'ACHT', 'NEUN', 'ZEHN'] as const;

/**
 * Pages that show "Seite" and their number word, each drawing a form of its own from one
 * resource dictionary that all pages share; page 1 links to the last page (by destination and
 * by action) and the last page carries a note. A copy of page 1 that follows its links or its
 * resources would carry the last page's word.
 */
export async function sharedDictionaryPdf(pageCount: number): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const font = helvetica(context);
  const words = NUMBER_WORDS.slice(0, pageCount);
  const forms = Object.fromEntries(
    words.map((word, index) => [
      `Fm${index + 1}`,
      context.register(
        context.flateStream(textContent(`Formular ${word}`, 10, 10), {
          Type: 'XObject',
          Subtype: 'Form',
          BBox: [0, 0, 400, 40],
          Resources: { Font: { F1: font } },
        }),
      ),
    ]),
  );
  const sharedResources = context.register(context.obj({ Font: { F1: font }, XObject: forms }));
  const pages = words.map((word, index) => {
    const page = document.addPage([595, 842]);
    page.node.set(PDFName.of('Resources'), sharedResources);
    page.node.set(
      PDFName.of('Contents'),
      context.register(context.flateStream(`${textContent(`Seite ${word}`)}q 1 0 0 1 72 600 cm /Fm${index + 1} Do Q\n`)),
    );
    return page;
  });
  const last = pages[pages.length - 1];
  const annotation = (fields: Record<string, unknown>) =>
    context.register(context.obj({ Type: 'Annot', Rect: [72, 100, 200, 130], ...fields } as never));
  pages[0].node.set(
    PDFName.of('Annots'),
    context.obj([
      annotation({ Subtype: 'Link', Dest: [last.ref, 'Fit'] }),
      annotation({ Subtype: 'Link', A: { S: 'GoTo', D: [last.ref, 'XYZ', 0, 800, 0] } }),
    ]),
  );
  last.node.set(
    PDFName.of('Annots'),
    context.obj([annotation({ Subtype: 'Text', P: last.ref, Contents: PDFString.of(`Notiz ${words[words.length - 1]}`) })]),
  );
  return document.save();
}

/** A stream object's text, its /Length counted. */
export function rawStream(content: string, dict = ''): string {
  return `<< ${dict} /Length ${content.length} >>\nstream\n${content}\nendstream`;
}

/** A content stream that shows one line of text in the font /F1. */
export const rawTextContent = (text: string) => rawStream(textContent(text));

/**
 * A PDF written as text, object by object (object n is `objects[n - 1]`), with a correct
 * cross-reference table unless `xref` replaces it: for structures the writing library
 * would refuse to make.
 */
export function rawPdf(objects: string[], trailer: string, xref?: string): Uint8Array {
  let text = '%PDF-1.7\n';
  const offsets: number[] = [];
  objects.forEach((body, index) => {
    offsets.push(text.length);
    text += `${index + 1} 0 obj\n${body}\nendobj\n`;
  });
  const start = text.length;
  text +=
    xref ??
    `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('')}`;
  text += `trailer\n<< /Size ${objects.length + 1} ${trailer} >>\nstartxref\n${start}\n%%EOF\n`;
  return new TextEncoder().encode(text);
}

/**
 * Page 1 is filled with a tiling pattern whose cell draws many strokes and then fills
 * itself with the same pattern again, directly or through a second pattern: a renderer
 * that follows it never ends and grows without bound. Page 2 is an ordinary text page.
 */
export async function runawayPdf(throughAnother = false, imageSide = 0): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  // An image among the endless page's resources, as a scan with a broken overlay would have.
  const image = imageSide > 0 ? { XObject: { Im0: declaredImage(context, imageSide) } } : {};
  const strokes = Array.from({ length: 400 }, (_, index) => `${index % 50} 0 m ${50 - (index % 50)} 50 l S`).join('\n');
  const patternRefs = [context.nextRef(), context.nextRef()];
  const pattern = (next: PDFRef) =>
    context.flateStream(`${strokes}\n/Pattern cs /P scn 0 0 50 50 re f\n`, {
      Type: 'Pattern',
      PatternType: 1,
      PaintType: 1,
      TilingType: 1,
      BBox: [0, 0, 50, 50],
      XStep: 50,
      YStep: 50,
      Resources: { Pattern: { P: next } },
    });
  const [first, second] = patternRefs;
  context.assign(first, pattern(throughAnother ? second : first));
  if (throughAnother) context.assign(second, pattern(first));

  const runaway = document.addPage([595, 842]);
  runaway.node.set(PDFName.of('Resources'), context.obj({ Pattern: { P: first }, ...image }));
  runaway.node.set(PDFName.of('Contents'), context.register(context.flateStream('/Pattern cs /P scn 0 0 595 842 re f\n')));
  const plain = document.addPage([595, 842]);
  plain.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: helvetica(context) } }));
  plain.node.set(PDFName.of('Contents'), context.register(context.flateStream(textContent('Seite Zwei'))));
  return document.save();
}

/**
 * An image stream of `side`×`side` grey pixels. Its data is all zeros and compresses to almost
 * nothing, but the pixels are all there for the reader to decode.
 */
function declaredImage(context: PDFContext, side: number): PDFRef {
  return context.register(
    context.flateStream(new Uint8Array(side * side), { Type: 'XObject', Subtype: 'Image', Width: side, Height: side, ColorSpace: 'DeviceGray', BitsPerComponent: 8 }),
  );
}

export type PosterImagePath = 'form' | 'soft mask in a pattern' | 'annotation appearance' | 'inherited resources';

/**
 * A poster: page 1 draws one `side`×`side` image, reached through `via`, next to a 10×10 one of
 * its own. Page 2 only has text and links to page 1.
 */
export async function posterPdf(side: number, via: PosterImagePath = 'form'): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const image = declaredImage(context, side);
  const small = declaredImage(context, 10);
  const form = context.register(
    context.flateStream('q 2000 0 0 2000 0 0 cm /Im0 Do Q\n', { Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 2000, 2000], Resources: { XObject: { Im0: image } } }),
  );
  const poster = document.addPage([2000, 2000]);
  poster.node.set(PDFName.of('Contents'), context.register(context.flateStream('/Fm0 Do /P0 cs /P0 scn 0 0 10 10 re f /Im9 Do\n')));
  const resources = context.obj({ XObject: { Im9: small } });
  if (via === 'form') resources.set(PDFName.of('XObject'), context.obj({ Im9: small, Fm0: form }));
  if (via === 'soft mask in a pattern') {
    const masked = context.register(
      context.flateStream(new Uint8Array(100), { Type: 'XObject', Subtype: 'Image', Width: 10, Height: 10, ColorSpace: 'DeviceGray', BitsPerComponent: 8, SMask: image }),
    );
    const pattern = context.flateStream('/Im1 Do\n', { Type: 'Pattern', PatternType: 1, PaintType: 1, TilingType: 1, BBox: [0, 0, 10, 10], XStep: 10, YStep: 10, Resources: { XObject: { Im1: masked } } });
    resources.set(PDFName.of('Pattern'), context.obj({ P0: context.register(pattern) }));
  }
  if (via === 'annotation appearance') {
    const appearance = context.flateStream('/Im0 Do\n', { Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 10, 10], Resources: { XObject: { Im0: image } } });
    poster.node.set(PDFName.of('Annots'), context.obj([context.obj({ Type: 'Annot', Subtype: 'Stamp', Rect: [0, 0, 10, 10], AP: { N: context.register(appearance) } })]));
  }
  if (via === 'inherited resources') {
    resources.set(PDFName.of('XObject'), context.obj({ Im9: small, Fm0: form }));
    document.catalog.Pages().set(PDFName.of('Resources'), resources);
    poster.node.delete(PDFName.of('Resources'));
  } else {
    poster.node.set(PDFName.of('Resources'), resources);
  }
  const text = document.addPage([595, 842]);
  text.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: helvetica(context) } }));
  text.node.set(PDFName.of('Contents'), context.register(context.flateStream(textContent('Legende'))));
  text.node.set(PDFName.of('Annots'), context.obj([context.obj({ Type: 'Annot', Subtype: 'Link', Rect: [0, 0, 10, 10], Dest: [poster.ref, PDFName.of('Fit')] })]));
  return document.save();
}

/** The descriptor of DejaVu Sans with the whole font file embedded; `flags` 32 for a Latin font, 4 for a symbolic one. */
export function dejaVuSansDescriptor(context: PDFContext, fontBytes: Uint8Array, flags: number): PDFRef {
  return context.register(
    context.obj({
      Type: 'FontDescriptor',
      FontName: 'DejaVuSans',
      Flags: flags,
      FontBBox: [-1021, -463, 1793, 1232],
      ItalicAngle: 0,
      Ascent: 928,
      Descent: -236,
      CapHeight: 729,
      StemV: 80,
      FontFile2: context.register(context.flateStream(fontBytes, { Length1: fontBytes.length })),
    }),
  );
}

/**
 * One page of vertical text in a predefined CJK character map (UniJIS-UCS2-V): the codes are
 * UCS-2, the map turns them into Adobe-Japan1 CIDs, and the embedded TrueType font draws glyph
 * n for CID n. Without the map a renderer cannot tell which glyphs the codes mean.
 */
export async function verticalCjkPdf(trueTypeFont: Uint8Array, text = 'ABCあいう日本'): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const descriptor = dejaVuSansDescriptor(context, trueTypeFont, 4);
  const cidFont = context.register(
    context.obj({
      Type: 'Font',
      Subtype: 'CIDFontType2',
      BaseFont: 'DejaVuSans',
      CIDSystemInfo: { Registry: PDFString.of('Adobe'), Ordering: PDFString.of('Japan1'), Supplement: 6 },
      FontDescriptor: descriptor,
      CIDToGIDMap: 'Identity',
      DW: 1000,
    }),
  );
  const font = context.register(
    context.obj({ Type: 'Font', Subtype: 'Type0', BaseFont: 'DejaVuSans', Encoding: 'UniJIS-UCS2-V', DescendantFonts: [cidFont] }),
  );
  const codes = [...text].map((char) => char.charCodeAt(0).toString(16).padStart(4, '0')).join('');
  const page = document.addPage([300, 500]);
  page.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: font } }));
  page.node.set(PDFName.of('Contents'), context.register(context.flateStream(`BT /F1 36 Tf 150 460 Td <${codes}> Tj ET\n`)));
  return document.save();
}
