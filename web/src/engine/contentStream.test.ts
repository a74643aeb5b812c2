import { expect, test } from 'vitest';
import { resourceNamesUsed, type ResourceCategory } from './contentStream';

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
