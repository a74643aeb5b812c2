import { PDFContext, PDFDict, PDFName, PDFRawStream } from '@cantoo/pdf-lib';
import { expect, test } from 'vitest';
import { ContentTooLarge, ContentUnreadable, ResourcePruner } from './resourcePruner';

function setting() {
  const context = PDFContext.create();
  // A filter of the test's own stays as it is, unencoded; all else is Flate.
  const stream = (content: string, dict: Record<string, unknown> = {}) =>
    dict.Filter ? context.stream(content, dict as never) : context.flateStream(content, dict as never);
  const names = (dict: PDFDict, category: string) =>
    (context.lookup(dict.get(PDFName.of(category))) as PDFDict | undefined)?.keys().map((key) => key.decodeText()).sort() ?? [];
  return { context, stream, names };
}

test('a picture is taken as it is and never read', () => {
  const { context, stream, names } = setting();
  const picture = stream('', { Type: 'XObject', Subtype: 'Image', Width: 1, Height: 1, ColorSpace: 'DeviceGray', BitsPerComponent: 8 });
  Object.defineProperty(picture, 'contents', {
    get: () => {
      throw new Error('a picture was read');
    },
  });
  const resources = context.obj({ XObject: { Im1: context.register(picture), Im2: context.register(stream('x')) } }) as PDFDict;
  const narrowed = new ResourcePruner(context).narrow(resources, [stream('/Im1 Do') as PDFRawStream]).resources;
  expect(names(narrowed, 'XObject')).toEqual(['Im1']);
});

test('what forms, patterns, soft masks and Type 3 glyphs without resources name is kept; nothing else', () => {
  const { context, stream, names } = setting();
  const form = (content: string, dict: Record<string, unknown> = {}) => context.register(stream(content, { Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 1, 1], ...dict }));
  const resources = context.obj({
    ProcSet: ['PDF', 'Text'],
    XObject: { Fm1: form('/Fm3 Do /GS1 gs'), Fm2: form('/F9 1 Tf'), Fm3: form('/Sh1 sh'), Own: form('/F8 1 Tf', { Resources: { Font: {} } }) },
    Pattern: { P1: context.register(stream('/F1 1 Tf', { PatternType: 1 })) },
    ExtGState: { GS1: { SMask: { S: 'Luminosity', G: form('/Cs1 cs') } }, GS2: {} },
    Font: {
      F1: {},
      F2: { Subtype: 'Type3', CharProcs: { a: context.register(stream('/Pt1 scn')) } },
      F8: {},
      F9: {},
    },
    Pattern2: { ignored: 1 },
    ColorSpace: { Cs1: 'DeviceRGB', Cs2: 'DeviceRGB', DefaultRGB: 'DeviceRGB' },
    Shading: { Sh1: {}, Sh2: {} },
  }) as PDFDict;
  (context.lookup(resources.get(PDFName.of('Pattern'))) as PDFDict).set(PDFName.of('Pt1'), context.register(stream('', { PatternType: 1 })));
  const narrowed = new ResourcePruner(context).narrow(resources, [stream('/Fm1 Do /Pattern cs /P1 scn BT /F2 1 Tf (a) Tj ET /Own Do') as PDFRawStream]).resources;
  expect(narrowed.keys().map((key) => key.decodeText()).sort()).toEqual(['ColorSpace', 'ExtGState', 'Font', 'Pattern', 'ProcSet', 'Shading', 'XObject']);
  expect(names(narrowed, 'XObject')).toEqual(['Fm1', 'Fm3', 'Own']);
  expect(names(narrowed, 'ExtGState')).toEqual(['GS1']);
  expect(names(narrowed, 'Font')).toEqual(['F1', 'F2']);
  expect(names(narrowed, 'Pattern')).toEqual(['P1', 'Pt1']);
  // The default colour spaces stand in for the device ones that content uses without naming.
  expect(names(narrowed, 'ColorSpace')).toEqual(['Cs1', 'DefaultRGB']);
  expect(names(narrowed, 'Shading')).toEqual(['Sh1']);
});

test('an item whose content cannot be read is left out and named; content that cannot be read, or is too large, says so', () => {
  const { context, stream, names } = setting();
  const broken = context.register(stream('/Geheim Do', { Type: 'XObject', Subtype: 'Form', Filter: 'Unbekannt' }));
  const large = context.register(stream(' '.repeat(5000), { Type: 'XObject', Subtype: 'Form' }));
  const resources = context.obj({ XObject: { Broken: broken, Large: large, Fine: context.register(stream('', { Type: 'XObject', Subtype: 'Form' })) } }) as PDFDict;
  const pruner = new ResourcePruner(context, 1000);
  const narrowed = pruner.narrow(resources, [stream('/Broken Do /Fine Do /Broken Do') as PDFRawStream]);
  expect(names(narrowed.resources, 'XObject')).toEqual(['Fine']);
  expect(narrowed.unread).toEqual([{ category: 'XObject', name: 'Broken' }]);
  expect(pruner.narrow(resources, [stream('/Fine Do') as PDFRawStream]).unread).toEqual([]);
  expect(() => pruner.narrow(resources, [stream('/Large Do') as PDFRawStream])).toThrow(ContentTooLarge);
  expect(() => pruner.narrow(resources, [stream('/Fine Do', { Filter: 'DCTDecode' }) as PDFRawStream])).toThrow(ContentUnreadable);
  expect(() => pruner.narrow(resources, [stream(' '.repeat(600)) as PDFRawStream, stream(' '.repeat(600)) as PDFRawStream])).toThrow(ContentTooLarge);
  // Met while copying, a form that cannot be read keeps none of its resources, and names them all.
  const form = stream('/F1 1 Tf', { Subtype: 'Form', Filter: 'Unbekannt', Resources: { Font: { F1: {} }, XObject: { Im1: {} }, ProcSet: ['PDF'] } });
  expect(pruner.narrowOwn(form)?.resources.keys()).toEqual([]);
  expect(pruner.narrowOwn(form)?.unread).toEqual([
    { category: 'XObject', name: 'Im1' },
    { category: 'Font', name: 'F1' },
  ]);
});

test('content in parts counts what runs when the parts are joined as they are, as the app does, and when each part ends a word, as other viewers do', () => {
  const { context, stream, names } = setting();
  const form = () => context.register(stream('', { Type: 'XObject', Subtype: 'Form', BBox: [0, 0, 1, 1] }));
  const resources = context.obj({ XObject: { Fm: form(), Fm1: form(), Fm2: form(), Fm3: form() }, ProcSet: ['PDF', context.register(context.obj({ Geheim: 1 }))] }) as PDFDict;
  const parts = ['/Fm', '1 Do /Fm2', 'Do'].map((content) => stream(content) as PDFRawStream);
  const narrowed = new ResourcePruner(context).narrow(resources, parts).resources;
  expect(names(narrowed, 'XObject')).toEqual(['Fm1', 'Fm2']);
  // A procedure set holds names only.
  expect(context.lookup(narrowed.get(PDFName.of('ProcSet')))?.toString()).toBe('[ /PDF ]');
});
