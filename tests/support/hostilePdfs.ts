// Three-page files that hide a secret of page 2 where a copy of page 1 or page 3 could take it
// along: in resources that the pages share, in what those resources paint, and behind actions
// of page 1. A copy that leaves page 2 out, or keeps only its picture, must carry no trace of it.
import { PDFDocument, PDFName, PDFRawStream, PDFRef, PDFString, type PDFContext, type PDFPage } from '@cantoo/pdf-lib';

export const SECRET = 'GEHEIMNIS';

/** The marker as a file may hold it: literally, as hex in either case, and in UTF-16 (plain and as hex). */
export function markerForms(marker: string): string[] {
  const hex = (text: string) => [...text].map((char) => char.charCodeAt(0).toString(16).padStart(2, '0')).join('');
  const utf16 = [...marker].map((char) => `\0${char}`).join('');
  return [marker, hex(marker), hex(marker).toUpperCase(), utf16, hex(utf16), hex(utf16).toUpperCase()];
}

export const PAGE_TEXTS = ['Seite EINS', 'Seite ZWEI', 'Seite DREI'] as const;

/** An 8 × 8 grey JPEG, as a scanner writes a page. */
const GREY_JPEG =
  '/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj/wAALCAAIAAgBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAAAP/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AP//Z';

interface Parts {
  context: PDFContext;
  /** Helvetica, /F1 in every resource dictionary. */
  font: PDFRef;
  /** A form that shows the secret, drawing from the resources it is painted with, or from its own. */
  secretForm: (ownResources?: boolean) => PDFRef;
}

interface Shape {
  /** Resource categories that all pages share, besides /Font /F1. */
  resources?: (parts: Parts) => Record<string, unknown>;
  /** What each page paints after its line of text; a string's characters are its bytes. */
  paints?: [string?, string?, string?];
  /** The shared resources are the page tree's, inherited by the pages. */
  inherited?: boolean;
  /** Page 1's content is compressed under the filter's abbreviated name. */
  abbreviatedFilter?: boolean;
  /** Annotations and actions, once the pages exist. */
  tie?: (parts: Parts, pages: PDFPage[], document: PDFDocument) => void;
}

const text = (line: string, x = 72, y = 760, size = 20) => `BT /F1 ${size} Tf ${x} ${y} Td (${line}) Tj ET\n`;

async function threePages(shape: Shape): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const font = context.register(context.obj({ Type: 'Font', Subtype: 'Type1', BaseFont: 'Helvetica', Encoding: 'WinAnsiEncoding' }));
  const parts: Parts = {
    context,
    font,
    secretForm: (ownResources = false) =>
      context.register(
        context.flateStream(text(SECRET, 0, 10, 14), {
          Type: 'XObject',
          Subtype: 'Form',
          BBox: [0, 0, 200, 40],
          ...(ownResources ? { Resources: { Font: { F1: font } } } : {}),
        }),
      ),
  };
  const extra = shape.resources?.(parts) ?? {};
  const shared = context.register(context.obj({ ...extra, Font: { F1: font, ...((extra.Font as object | undefined) ?? {}) } } as never));
  if (shape.inherited) document.catalog.Pages().set(PDFName.of('Resources'), shared);
  const pages = PAGE_TEXTS.map((line, index) => {
    const page = document.addPage([400, 800]);
    if (shape.inherited) page.node.delete(PDFName.of('Resources'));
    else page.node.set(PDFName.of('Resources'), shared);
    const content = context.flateStream(`${text(line)}${shape.paints?.[index] ?? ''}`);
    if (index === 0 && shape.abbreviatedFilter) content.dict.set(PDFName.of('Filter'), PDFName.of('Fl'));
    page.node.set(PDFName.of('Contents'), context.register(content));
    return page;
  });
  shape.tie?.(parts, pages, document);
  return document.save({ useObjectStreams: false });
}

const secretFormOnPage2 = (parts: Parts) => ({ XObject: { Fm2: parts.secretForm() } });
const paintFm2: [string?, string?, string?] = [undefined, 'q 1 0 0 1 72 400 cm /Fm2 Do Q\n'];

function annotation(context: PDFContext, fields: Record<string, unknown>): PDFRef {
  // No border: a link left out of a copy must not change how the page looks.
  return context.register(context.obj({ Type: 'Annot', Rect: [72, 100, 200, 130], Border: [0, 0, 0], ...fields } as never));
}

/** A tiling pattern that shows the secret, as page 2 paints it. */
const secretPattern = ({ context, font }: Parts) => ({
  Pattern: {
    P2: context.register(
      context.flateStream(text(SECRET, 0, 10, 8), {
        Type: 'Pattern',
        PatternType: 1,
        PaintType: 1,
        TilingType: 1,
        BBox: [0, 0, 100, 30],
        XStep: 100,
        YStep: 30,
        Resources: { Font: { F1: font } },
      }),
    ),
  },
});
const paintP2 = '/Pattern cs /P2 scn 72 400 200 100 re f\n';

/** Bytes that no viewer takes for text: inline image data after them is not where an image ends. */
const BINARY = Array.from({ length: 12 }, (_, index) => String.fromCharCode(0x80 + index)).join('');

/** A form that page 1 shows, a blue box with a word, drawing from the resources it is painted with. */
const shownForm = (context: PDFContext) =>
  context.register(context.flateStream(`0 0 1 rg 0 0 150 40 re f 1 g ${text('Formular', 10, 12, 14)}`, { Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 150, 40] }));

export const hostileShapes: Array<{ shape: string; make: () => Promise<Uint8Array> }> = [
  {
    shape: 'a tiling pattern in the shared resources',
    make: () => threePages({ resources: secretPattern, paints: [undefined, paintP2] }),
  },
  {
    shape: 'page 2’s pattern named by page 1 in a device colour space',
    make: () => threePages({ resources: secretPattern, paints: ['0 0 1 rg /P2 scn\n', paintP2] }),
  },
  {
    shape: 'a graphics state whose soft mask paints a group',
    make: () =>
      threePages({
        resources: ({ context, font }) => ({
          ExtGState: {
            GS2: {
              Type: 'ExtGState',
              SMask: {
                S: 'Luminosity',
                G: context.register(
                  context.flateStream(`1 g 0 0 200 40 re f 0 g ${text(SECRET, 0, 10, 14)}`, {
                    Type: 'XObject',
                    Subtype: 'Form',
                    BBox: [0, 0, 200, 40],
                    Group: { S: 'Transparency', CS: 'DeviceGray' },
                    Resources: { Font: { F1: font } },
                  }),
                ),
              },
            },
          },
        }),
        paints: [undefined, 'q /GS2 gs 0 0 1 rg 72 400 200 40 re f Q\n'],
      }),
  },
  {
    shape: 'a marked-content property list with the text as ActualText',
    make: () =>
      threePages({
        resources: () => ({ Properties: { MC2: { ActualText: PDFString.of(SECRET) } } }),
        paints: [undefined, `/Span /MC2 BDC ${text('x', 72, 500)}EMC\n`],
      }),
  },
  {
    shape: 'the same property list in resources inherited from the page tree',
    make: () =>
      threePages({
        inherited: true,
        resources: () => ({ Properties: { MC2: { ActualText: PDFString.of(SECRET) } } }),
        paints: [undefined, `/Span /MC2 BDC ${text('x', 72, 500)}EMC\n`],
      }),
  },
  {
    shape: 'a font that only page 2 uses',
    make: () =>
      threePages({
        resources: ({ context }) => ({
          Font: {
            F2: context.register(
              context.obj({
                Type: 'Font',
                Subtype: 'Type1',
                BaseFont: 'Helvetica-Bold',
                Encoding: 'WinAnsiEncoding',
                ToUnicode: context.register(
                  context.flateStream(
                    `/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /${SECRET} def\n` +
                      '1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfchar <79> <0079> endbfchar\n' +
                      'endcmap CMapName currentdict /CMap defineresource pop end end\n',
                  ),
                ),
              }),
            ),
          },
        }),
        paints: [undefined, 'BT /F2 20 Tf 72 500 Td (y) Tj ET\n'],
      }),
  },
  {
    shape: 'page 2’s form beside the JPEG that page 1 paints (a scan)',
    make: () =>
      threePages({
        resources: (parts) => ({
          XObject: {
            ...secretFormOnPage2(parts).XObject,
            Im1: parts.context.register(
              parts.context.stream(Uint8Array.from(atob(GREY_JPEG), (char) => char.charCodeAt(0)), {
                Type: 'XObject',
                Subtype: 'Image',
                Width: 8,
                Height: 8,
                ColorSpace: 'DeviceGray',
                BitsPerComponent: 8,
                Filter: 'DCTDecode',
              }),
            ),
          },
        }),
        paints: ['q 100 0 0 100 72 400 cm /Im1 Do Q\n', paintFm2[1]],
      }),
  },
  {
    shape: 'page 2’s form beside a Type 3 font without resources of its own',
    make: () =>
      threePages({
        resources: (parts) => ({
          ...secretFormOnPage2(parts),
          Font: {
            T3: parts.context.obj({
              Type: 'Font',
              Subtype: 'Type3',
              FontBBox: [0, 0, 500, 500],
              FontMatrix: [0.001, 0, 0, 0.001, 0, 0],
              CharProcs: { a: parts.context.register(parts.context.flateStream('500 0 0 0 500 500 d1 0 0 500 500 re f\n')) },
              Encoding: { Type: 'Encoding', Differences: [97, 'a'] },
              FirstChar: 97,
              LastChar: 97,
              Widths: [500],
            }),
          },
        }),
        paints: ['BT /T3 20 Tf 72 500 Td (aaa) Tj ET\n', paintFm2[1]],
      }),
  },
  {
    shape: 'page 2’s form beside a pattern without resources of its own',
    make: () =>
      threePages({
        resources: (parts) => ({
          ...secretFormOnPage2(parts),
          Pattern: {
            P1: parts.context.register(
              parts.context.flateStream('0 0 5 5 re f\n', { Type: 'Pattern', PatternType: 1, PaintType: 1, TilingType: 1, BBox: [0, 0, 10, 10], XStep: 10, YStep: 10 }),
            ),
          },
        }),
        paints: ['/Pattern cs /P1 scn 72 400 100 100 re f\n', paintFm2[1]],
      }),
  },
  {
    shape: 'page 2’s form, with page 1’s content under the abbreviated filter name /Fl',
    make: () => threePages({ resources: secretFormOnPage2, paints: paintFm2, abbreviatedFilter: true }),
  },
  {
    shape: 'the form that page 2 paints under its redaction bar, in the shared resources',
    make: () => threePages({ resources: secretFormOnPage2, paints: paintFm2 }),
  },
  {
    shape: 'a reset-form action of page 1 naming page 2’s field',
    make: () =>
      threePages({
        tie: ({ context, secretForm }, [first, second], document) => {
          const field = annotation(context, { Subtype: 'Widget', FT: 'Tx', T: PDFString.of('Feld2'), V: PDFString.of(SECRET), AP: { N: secretForm(true) } });
          second.node.set(PDFName.of('Annots'), context.obj([field]));
          document.catalog.set(PDFName.of('AcroForm'), context.obj({ Fields: [field] }));
          first.node.set(PDFName.of('Annots'), context.obj([annotation(context, { Subtype: 'Link', A: { S: 'ResetForm', Fields: [field] } })]));
        },
      }),
  },
  {
    shape: 'a hide action of page 1 naming page 2’s note',
    make: () =>
      threePages({
        tie: ({ context }, [first, second]) => {
          const note = annotation(context, { Subtype: 'Text', Contents: PDFString.of(SECRET) });
          second.node.set(PDFName.of('Annots'), context.obj([note]));
          first.node.set(PDFName.of('Annots'), context.obj([annotation(context, { Subtype: 'Link', A: { S: 'Hide', T: note } })]));
        },
      }),
  },
  {
    shape: 'an action of page 1 going to the document part of page 2',
    make: () =>
      threePages({
        tie: ({ context }, [first, second], document) => {
          const root = context.nextRef();
          const part = context.register(context.obj({ Type: 'DPart', Parent: root, Start: second.ref, End: second.ref, DPM: { Geheim: PDFString.of(SECRET) } }));
          context.assign(root, context.obj({ Type: 'DPartRoot', DPartRootNode: part }));
          document.catalog.set(PDFName.of('DPartRoot'), root);
          second.node.set(PDFName.of('DPart'), part);
          first.node.set(PDFName.of('DPart'), part);
          first.node.set(PDFName.of('Annots'), context.obj([annotation(context, { Subtype: 'Link', DPart: part, A: { S: 'GoToDp', Dp: part } })]));
        },
      }),
  },
  {
    shape: 'layers hidden by default: one hides text and a note of page 1, one only page 2 uses',
    make: () => {
      let groups: PDFRef[] = [];
      return threePages({
        resources: ({ context }) => {
          groups = [PDFString.of('Ebene Eins'), PDFString.of(SECRET)].map((label) => context.register(context.obj({ Type: 'OCG', Name: label })));
          return { Properties: { OC1: groups[0], OC2: groups[1] } };
        },
        paints: [`/OC /OC1 BDC ${text('Verborgen', 72, 600)}EMC\n`, `/OC /OC2 BDC 0 0 1 rg 72 400 100 100 re f EMC\n`],
        tie: ({ context }, [first], document) => {
          const look = context.register(context.flateStream('0 0.5 0 rg 0 0 120 30 re f\n', { Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 120, 30] }));
          first.node.set(PDFName.of('Annots'), context.obj([annotation(context, { Subtype: 'Square', F: 4, OC: groups[0], AP: { N: look } })]));
          document.catalog.set(PDFName.of('OCProperties'), context.obj({ OCGs: groups, D: { OFF: groups, Order: groups, Locked: [groups[1]] } }));
        },
      });
    },
  },
  {
    shape: 'a link of page 1 to itself whose structure destination leads into a tree with page 2’s texts',
    make: () =>
      threePages({
        tie: ({ context }, [first, second], document) => {
          const root = context.nextRef();
          const own = context.register(context.obj({ Type: 'StructElem', S: 'P', P: root, Pg: first.ref, K: 0 }));
          const secret = PDFString.of(SECRET);
          const other = context.register(context.obj({ Type: 'StructElem', S: 'Figure', P: root, Pg: second.ref, Alt: secret, ActualText: secret, E: secret, T: secret, K: 0 }));
          context.assign(root, context.obj({ Type: 'StructTreeRoot', K: [own, other], RoleMap: { [SECRET]: 'P' } }));
          document.catalog.set(PDFName.of('StructTreeRoot'), root);
          const link = { Subtype: 'Link', A: { S: 'GoTo', D: [first.ref, 'Fit'], SD: [own, 'Fit'] } };
          first.node.set(PDFName.of('Annots'), context.obj([annotation(context, link)]));
        },
      }),
  },
  {
    shape: 'a link of page 1 whose web address runs on into media, 3D, layer, movie and sound actions',
    make: () =>
      threePages({
        tie: ({ context }, [first, second]) => {
          const secret = PDFString.of(SECRET);
          const payload = context.register(context.flateStream(SECRET, { Type: 'EmbeddedFile' }));
          const screen = annotation(context, { Subtype: 'Screen', T: secret });
          second.node.set(PDFName.of('Annots'), context.obj([screen]));
          const clip = { Type: 'Filespec', F: secret, UF: secret, EF: { F: payload } };
          const actions = [
            { S: 'Rendition', OP: 0, AN: screen, R: { S: 'MR', N: secret, C: { S: 'MCD', N: secret, CT: PDFString.of('video/mp4'), D: clip } } },
            { S: 'RichMediaExecute', TA: screen, CMD: { C: secret, A: secret } },
            { S: 'SetOCGState', State: ['OFF', context.register(context.obj({ Type: 'OCG', Name: secret }))] },
            { S: 'GoTo3DView', TA: screen, V: secret },
            { S: 'Movie', T: secret, Operation: 'Play' },
            { S: 'Sound', Sound: context.register(context.flateStream(SECRET, { Type: 'Sound', R: 8000 })) },
          ];
          const link = { Subtype: 'Link', A: { S: 'URI', URI: PDFString.of('https://www.tormelbrook.example/'), Next: actions } };
          first.node.set(PDFName.of('Annots'), context.obj([annotation(context, link as never)]));
        },
      }),
  },
  {
    shape: 'page 2’s form named inside inline image data of page 1',
    make: () =>
      threePages({
        resources: secretFormOnPage2,
        paints: [`q 240 0 0 10 72 500 cm BI /W 24 /H 1 /BPC 8 /CS /G ID \nEI /Fm2 Do\n${BINARY}\nEI Q\n`, paintFm2[1]],
      }),
  },
  {
    shape: 'page 2’s form and property list named by page 1 in an array and with too few operands',
    make: () =>
      threePages({
        resources: (parts) => ({ ...secretFormOnPage2(parts), Properties: { MC2: { ActualText: PDFString.of(SECRET) } } }),
        paints: ['/Fm2 [Do]\n/MC2 BDC\n', `/Span /MC2 BDC ${text('x', 72, 500)}EMC\n${paintFm2[1]}`],
      }),
  },
  {
    shape: 'a form that page 1 paints through operators written together, beside page 2’s',
    make: () =>
      threePages({
        resources: (parts) => ({ XObject: { ...secretFormOnPage2(parts).XObject, Fm1: shownForm(parts.context) } }),
        paints: ['q 1 0 0 1 72 400 cm/Fm1 DoQ\n', paintFm2[1]],
      }),
  },
  {
    shape: 'a procedure set that holds a reference to page 2’s marker',
    make: () =>
      threePages({
        resources: ({ context }) => ({ ProcSet: ['PDF', 'Text', context.register(context.obj({ Geheim: PDFString.of(SECRET) }))] }),
      }),
  },
];

/**
 * A page whose content shows "Bild" beside the form it paints, written one way or another:
 * split over two streams with the form's name ending the first and its operator beginning the
 * second, or compressed with a PNG predictor. Page 2 is a plain page to leave out.
 */
export async function formPaintingPdf(shape: 'split' | 'predictor'): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const font = context.register(context.obj({ Type: 'Font', Subtype: 'Type1', BaseFont: 'Helvetica', Encoding: 'WinAnsiEncoding' }));
  const form = context.register(
    context.flateStream(`0 0 1 rg 0 0 120 60 re f ${text('Bild im Formular', 5, 20, 12)}`, {
      Type: 'XObject',
      Subtype: 'Form',
      BBox: [0, 0, 120, 60],
      Resources: { Font: { F1: font } },
    }),
  );
  const [page, other] = [document.addPage([400, 400]), document.addPage([400, 400])];
  for (const each of [page, other]) each.node.set(PDFName.of('Resources'), context.obj({ Font: { F1: font }, XObject: { Fm1: form } }));
  const content = `${text('Seite mit Bild', 72, 360)}q 1 0 0 1 72 200 cm /Fm1 Do Q\n`;
  if (shape === 'split') {
    const cut = content.indexOf(' Do Q');
    page.node.set(PDFName.of('Contents'), context.obj([context.register(context.flateStream(content.slice(0, cut))), context.register(context.flateStream(content.slice(cut)))]));
  } else {
    page.node.set(PDFName.of('Contents'), context.register(pngPredicted(context, new TextEncoder().encode(content), 16)));
  }
  other.node.set(PDFName.of('Contents'), context.register(context.flateStream(text('Andere Seite', 72, 360))));
  return document.save({ useObjectStreams: false });
}

/** Flate data with the PNG "Up" and "Sub" predictors, rows of `columns` bytes: a viewer undoes them. */
function pngPredicted(context: PDFContext, data: Uint8Array, columns: number): PDFRawStream {
  const rows = Math.ceil(data.length / columns);
  const padded = new Uint8Array(rows * columns).fill(0x20);
  padded.set(data);
  const predicted = new Uint8Array(rows * (columns + 1));
  for (let row = 0; row < rows; row += 1) {
    const type = row % 2 === 0 ? 1 : 2;
    predicted[row * (columns + 1)] = type;
    for (let index = 0; index < columns; index += 1) {
      const value = padded[row * columns + index];
      const reference = type === 1 ? (index > 0 ? padded[row * columns + index - 1] : 0) : row > 0 ? padded[(row - 1) * columns + index] : 0;
      predicted[row * (columns + 1) + 1 + index] = (value - reference) & 0xff;
    }
  }
  return context.flateStream(predicted, { DecodeParms: { Predictor: 12, Columns: columns } });
}

/**
 * Content under the TIFF predictor on 4-bit samples: viewers undo it, the copier cannot, so it
 * cannot tell what the content names.
 */
export function unreadableStream(context: PDFContext, content: string, dict: Record<string, unknown> = {}): PDFRawStream {
  const plain = new TextEncoder().encode(content);
  const nibbles = [...plain].flatMap((byte) => [byte >> 4, byte & 15]);
  const differences = nibbles.map((nibble, index) => (index === 0 ? nibble : (nibble - nibbles[index - 1]) & 15));
  const predicted = Uint8Array.from({ length: plain.length }, (_, index) => (differences[2 * index] << 4) | differences[2 * index + 1]);
  return context.flateStream(predicted, { ...dict, DecodeParms: { Predictor: 2, BitsPerComponent: 4, Columns: nibbles.length } } as never);
}

/**
 * Four pages whose shared resources hold page 2's secret form /Fm2. Page 1's own content cannot
 * be read. Page 3 paints /Fx, which cannot be read and names /Fm2; it and page 4 paint /Fm3, whose
 * own resources hold /Fy, which cannot be read; page 3's note has an appearance that cannot be
 * read, drawing with its own font /FA. Each page shows its number word.
 */
export async function unreadablePartsPdf(): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  const context = document.context;
  const font = context.register(context.obj({ Type: 'Font', Subtype: 'Type1', BaseFont: 'Helvetica', Encoding: 'WinAnsiEncoding' }));
  const form = (stream: PDFRawStream) => context.register(stream);
  const formDict = (dict: Record<string, unknown> = {}) => ({ Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 200, 60], ...dict });
  const secret = form(context.flateStream(text(SECRET, 0, 10, 14), formDict()));
  const unreadableFy = form(unreadableStream(context, '0 0.6 0 rg 0 0 40 40 re f\n', formDict()));
  const shared = context.register(
    context.obj({
      Font: { F1: font },
      XObject: {
        Fm2: secret,
        Fx: form(unreadableStream(context, '0.8 0 0 rg 0 0 60 60 re f /Fm2 Do\n', formDict())),
        Fm3: form(context.flateStream(`0 0 1 rg 0 0 200 60 re f 1 g ${text('Kopfzeile', 50, 20, 12)}/Fy Do\n`, formDict({ Resources: { Font: { F1: font }, XObject: { Fy: unreadableFy } } }))),
      },
    }),
  );
  const paints = [
    `${text('Seite EINS')}q 1 0 0 1 72 600 cm /Fm3 Do Q\n`,
    `${text('Seite ZWEI')}q 1 0 0 1 72 400 cm /Fm2 Do Q\n`,
    `${text('Seite DREI')}q 1 0 0 1 72 400 cm /Fx Do Q q 1 0 0 1 72 600 cm /Fm3 Do Q\n`,
    `${text('Seite VIER')}q 1 0 0 1 72 600 cm /Fm3 Do Q\n`,
  ];
  const pages = paints.map((content, index) => {
    const page = document.addPage([400, 800]);
    page.node.set(PDFName.of('Resources'), shared);
    page.node.set(PDFName.of('Contents'), context.register(index === 0 ? unreadableStream(context, content) : context.flateStream(content)));
    return page;
  });
  const appearance = form(unreadableStream(context, `0 g ${text('Notiz', 5, 10, 10).replace('/F1', '/FA')}`, formDict({ BBox: [0, 0, 100, 30], Resources: { Font: { FA: font } } })));
  pages[2].node.set(PDFName.of('Annots'), context.obj([annotation(context, { Subtype: 'Square', AP: { N: appearance } })]));
  return document.save({ useObjectStreams: false });
}
