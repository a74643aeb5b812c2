import { expect, test } from 'vitest';
import { xObjectNamesPainted } from './contentStream';

const painted = (content: string | Uint8Array) =>
  [...xObjectNamesPainted(typeof content === 'string' ? new TextEncoder().encode(content) : content)].sort();

test.each([
  ['plain Do operators', 'q 100 0 0 100 0 0 cm /Im1 Do Q /Fm2 Do', ['Fm2', 'Im1']],
  ['names with escapes', '/Im#201 Do', ['Im 1']],
  ['no whitespace before the operator', '/Im3Do /Im4/Im5 Do', ['Im5']],
  ['strings and comments that look like operators', '(/Im1 Do \\) (nested) /Im2 Do) Tj % /Im3 Do\n<2F496D34> Tj', []],
  ['a name that is an operand of another operator', '/GS1 gs /F1 12 Tf', []],
  ['dictionaries and arrays between', '/Span <</MCID 0>> BDC /Im6 Do EMC [(a) 10 (b)] TJ', ['Im6']],
])('%s', (_, content, names) => {
  expect(painted(content)).toEqual(names);
});

test('binary inline image data does not throw the reading off', () => {
  const head = new TextEncoder().encode('BI /W 2 /H 2 /BPC 8 /CS /G ID ');
  const data = new Uint8Array([0x28, 0x28, 0x2f, 0x25]);
  const tail = new TextEncoder().encode('\nEI /Im7 Do');
  const content = new Uint8Array([...head, ...data, ...tail]);
  expect(painted(content)).toEqual(['Im7']);
});
