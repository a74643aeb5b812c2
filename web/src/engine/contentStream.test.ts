import { expect, test } from 'vitest';
import { ContentNotFollowed, resourceNamesUsed, type ResourceCategory } from './contentStream';

const latin1 = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));

const used = (content: string | Uint8Array) => {
  const names = resourceNamesUsed(typeof content === 'string' ? new TextEncoder().encode(content) : content);
  return Object.fromEntries(
    Object.entries(names)
      .filter(([, set]) => set.size > 0)
      .map(([category, set]) => [category, [...set].sort()]),
  ) as Partial<Record<ResourceCategory, string[]>>;
};

test.each([
  ['plain Do operators', 'q 100 0 0 100 0 0 cm /Im1 Do Q /Fm2 Do', { XObject: ['Fm2', 'Im1'] }],
  ['names with escapes', '/Im#201 Do', { XObject: ['Im 1'] }],
  ['no whitespace before the operator', '/Im3Do /Im4/Im5 Do', { XObject: ['Im5'] }],
  ['strings and comments that look like operators', '(/Im1 Do \\) (nested) /Im2 Do) Tj % /Im3 Do\n<2F496D34> Tj', {}],
  ['fonts, graphics states, shadings', '/GS1 gs BT /F1 12 Tf (x) Tj ET /Sh1 sh', { ExtGState: ['GS1'], Font: ['F1'], Shading: ['Sh1'] }],
  ['colour spaces and patterns', '/Cs1 cs /Pattern CS /P1 SCN 0.2 0.3 /P2 scn 0.5 sc', { ColorSpace: ['Cs1', 'Pattern'], Pattern: ['P1', 'P2'] }],
  [
    'marked content with a named property list, and with one written out',
    '/OC /Oc1 BDC EMC /Span <</ActualText (geheim) /Lang /de>> BDC /Im6 Do EMC /Tag /Props2 DP [(a) 10 (b)] TJ',
    { Properties: ['Oc1', 'Props2'], XObject: ['Im6'] },
  ],
  ['an inline image in a named colour space', 'BI /W 1 /H 1 /BPC 8 /CS /Cs2 ID x EI BI /W 1 /H 1 /CS [/I /Cs3 1 <00ff>] ID y EI', { ColorSpace: ['Cs2', 'Cs3', 'I'] }],
])('%s', (_, content, names) => {
  expect(used(content)).toEqual(names);
});

test('binary inline image data does not throw the reading off', () => {
  const head = new TextEncoder().encode('BI /W 2 /H 2 /BPC 8 /CS /G ID ');
  const data = new Uint8Array([0x28, 0x28, 0x2f, 0x25]);
  const tail = new TextEncoder().encode('\nEI /Im7 Do');
  expect(used(new Uint8Array([...head, ...data, ...tail]))).toEqual({ ColorSpace: ['G'], XObject: ['Im7'] });
});

// Each as the app's renderer runs it: what it draws is named, what it passes over is not.
test.each([
  ['operators written together, split where the renderer splits them', 'q/Fm1 DoQ q/Fm2 Do/Fm3 DoQBT/F1 9 TfET', { Font: ['F1'], XObject: ['Fm1', 'Fm2', 'Fm3'] }],
  ['a name inside inline image data, text until binary follows', latin1('BI /W 24 /H 1 /BPC 8 /CS /G ID \nEI /Fm2 Do\n\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\nEI /Fm1 Do'), { ColorSpace: ['G'], XObject: ['Fm1'] }],
  ['inline image data ending in "EI" without white space before it', latin1('BI /W 3 /H 1 /BPC 8 /CS /G ID \x01\x02\x03EI\n/Fm1 Do'), { ColorSpace: ['G'], XObject: ['Fm1'] }],
  ['inline image data that holds "EI" followed by no operator the renderer knows', 'BI /W 9 /H 1 /CS /G ID EI /Fm2 Xx EI /Fm1 Do', { ColorSpace: ['G'], XObject: ['Fm1'] }],
  ['hexadecimal inline image data, which ends at ">"', 'BI /W 1 /H 1 /F /AHx ID 0a EI /Fm2 Do> EI /Fm1 Do', { XObject: ['Fm1'] }],
  ['ASCII85 inline image data, which ends at "~>"', 'BI /W 1 /H 1 /F [/A85] ID z EI /Fm2 Do~> EI /Fm1 Do', { XObject: ['Fm1'] }],
  ['JPEG inline image data, whose segments are skipped by their lengths', latin1('BI /W 1 /H 1 /F /DCT ID \xff\xd8\xff\xfe\x00\x10 EI /Fm2 Do \xff\xd9 EI /Fm1 Do'), { XObject: ['Fm1'] }],
  ['names in an array or dictionary before the operator', '[/Fm2] Do [/Fm3 Do] <</P /MC2>> BDC', {}],
  ['marked content with one operand, and a font without a size', '/MC2 BDC EMC /MC3 DP /F2 Tf', {}],
  ['operands left over from one operator lent to the next that lacks them', '/Fm1 /GS1 gs Do /Sh1 0 0 1 rg sh', { ExtGState: ['GS1'], Shading: ['Sh1'], XObject: ['Fm1'] }],
  ['an unknown command and null between a name and its operator', '/Fm1 foo Do /Fm2 null Do', { XObject: ['Fm1', 'Fm2'] }],
])('%s', (_, content, names) => {
  expect(used(content)).toEqual(names);
});

test.each([
  ['a closing parenthesis outside a string', '/Fm1 Do ) /Fm2 Do'],
  ['an array that never ends', '/Fm1 Do [ /Fm2 Do'],
  ['more operands than any operator takes', `${'1 '.repeat(34)}/Fm2 Do`],
  ['more than ten path operators in a row without operands', `${'m '.repeat(11)}/Fm2 Do`],
  ['an inline image whose key is no name', 'BI 1 /W ID x EI /Fm2 Do'],
])('content the renderer gives up on part way cannot be followed: %s', (_, content) => {
  expect(() => used(content)).toThrow(ContentNotFollowed);
});

test('a pattern is named only in a colour space that may be one: a page starts without any, a form with what paints it', () => {
  const content = new TextEncoder().encode('/P1 scn /Cs1 cs /P2 scn q 0 g /P3 scn Q /P4 scn /DeviceRGB CS /P5 SCN /Pattern CS /P6 SCN');
  const patterns = (pageContent: boolean) => [...resourceNamesUsed(content, undefined, pageContent).Pattern].sort();
  expect(patterns(true)).toEqual(['P2', 'P4', 'P6']);
  expect(patterns(false)).toEqual(['P1', 'P2', 'P4', 'P6']);
});
