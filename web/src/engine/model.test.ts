import { expect, test } from 'vitest';
import {
  newAnnotationId,
  newPageUid,
  newSourceId,
  outputBaseName,
  pageListFingerprint,
  pagesFromSources,
  type Annotation,
  type Page,
  type Source,
} from './model';

const source = (id: string, name: string, pageCount: number): Source => ({
  id,
  name,
  bytes: new Uint8Array(),
  pageCount,
});

test('ids have the documented shape', () => {
  expect(newSourceId()).toMatch(/^src-\d{13}-[0-9a-z]{1,6}$/);
  expect(newPageUid('src-1-abc', 4)).toMatch(/^src-1-abc-p4-[0-9a-z]{1,5}$/);
  expect(newAnnotationId()).toMatch(/^ann-\d{13}-[0-9a-z]{1,4}$/);
});

test('pagesFromSources lists every page of every source in order, unrotated and empty', () => {
  const pages = pagesFromSources([source('a', 'A.pdf', 2), source('b', 'B.pdf', 1)]);
  expect(pages.map(({ sourceId, sourceName, sourcePageIndex, rotation, annotations }) => ({
    sourceId, sourceName, sourcePageIndex, rotation, annotations,
  }))).toEqual([
    { sourceId: 'a', sourceName: 'A.pdf', sourcePageIndex: 0, rotation: 0, annotations: [] },
    { sourceId: 'a', sourceName: 'A.pdf', sourcePageIndex: 1, rotation: 0, annotations: [] },
    { sourceId: 'b', sourceName: 'B.pdf', sourcePageIndex: 0, rotation: 0, annotations: [] },
  ]);
  expect(new Set(pages.map((page) => page.uid)).size).toBe(3);
});

test('the fingerprint is the JSON of source, index, rotation and every annotation field in order', () => {
  const highlight: Annotation = { id: 'ann-1', kind: 'highlight', x: 0.1, y: 0.2, width: 0.3, height: 0.05, color: 'mint', strength: 'soft' };
  const page: Page = { uid: 'u', sourceId: 's', sourceName: 'S.pdf', sourcePageIndex: 3, rotation: 90, annotations: [highlight] };
  expect(pageListFingerprint([page])).toBe(
    '[{"s":"s","i":3,"r":90,"a":[{"id":"ann-1","kind":"highlight","x":0.1,"y":0.2,"width":0.3,"height":0.05,"color":"mint","strength":"soft"}]}]',
  );
});

test('a signature picture enters the fingerprint as a number: another picture differs, the same one does not', () => {
  const picture = (fill: string) => `data:image/png;base64,${fill.repeat(50_000)}`;
  const signed = (dataUrl: string): Page => ({
    uid: 'u',
    sourceId: 's',
    sourceName: 'S.pdf',
    sourcePageIndex: 0,
    rotation: 0,
    annotations: [{ id: 'sig', kind: 'signature', x: 0.1, y: 0.1, width: 0.3, height: 0.1, dataUrl }],
  });
  const base = pageListFingerprint([signed(picture('A'))]);
  expect(base.length).toBeLessThan(200);
  expect(pageListFingerprint([signed(picture('A'))])).toBe(base);
  expect(pageListFingerprint([signed(picture('B'))])).not.toBe(base);
});

test('the fingerprint ignores page uids and names but sees every content change', () => {
  const [page] = pagesFromSources([source('s', 'S.pdf', 1)]);
  const base = pageListFingerprint([page]);
  expect(pageListFingerprint([{ ...page, uid: 'other', sourceName: 'T.pdf' }])).toBe(base);
  expect(pageListFingerprint([{ ...page, rotation: 180 }])).not.toBe(base);
  expect(pageListFingerprint([{ ...page, annotations: [{ id: 'a', kind: 'redact', x: 0, y: 0, width: 1, height: 1 }] }])).not.toBe(base);
  expect(pageListFingerprint([])).toBe('[]');
});

test.each([
  ['an empty page list', [], new Map(), 'Tormelbrook'],
  ['pages from two sources', [['a', 'A.pdf'], ['b', 'B.pdf']], new Map([['a', source('a', 'A.pdf', 1)], ['b', source('b', 'B.pdf', 1)]]), 'Zusammengefuegt'],
  ['a single source named Bericht.PDF', [['a', 'x.pdf'], ['a', 'x.pdf']], new Map([['a', source('a', 'Bericht.PDF', 2)]]), 'Bericht'],
  ['a source that is gone', [['a', 'Vertrag.pdf']], new Map(), 'Vertrag'],
  ['a source with an empty name', [['a', 'Alt.pdf']], new Map([['a', source('a', '', 1)]]), 'Alt'],
  ['a name with .pdf inside', [['a', 'x']], new Map([['a', source('a', 'a.pdf.b.pdf', 1)]]), 'a.pdf.b'],
])('the output base name of %s', (_, entries, sources, expected) => {
  const pages = (entries as [string, string][]).map(([sourceId, sourceName], index): Page => ({
    uid: `u${index}`, sourceId, sourceName, sourcePageIndex: index, rotation: 0, annotations: [],
  }));
  expect(outputBaseName(pages, sources as Map<string, Source>)).toBe(expected);
});
