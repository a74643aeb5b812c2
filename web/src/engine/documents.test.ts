import { afterEach, describe, expect, test, vi } from 'vitest';
import { qpdfEncrypt } from '../../../tests/support/pdfTools';
import { isCancellation, keepOnlyPdfDocuments, loadPdfDocument, openPdfSource, releasePdfDocuments } from './documents';
import { textPdf } from '../../../tests/support/testPdfs';
import type { Source } from './model';

afterEach(() => releasePdfDocuments());

describe('openPdfSource', () => {
  test('opens a PDF as a source that keeps its own bytes', async () => {
    const bytes = await textPdf(['eins', 'zwei', 'drei']);
    const source = await openPdfSource('Bericht.pdf', bytes);
    expect(source).toMatchObject({ name: 'Bericht.pdf', pageCount: 3 });
    expect(source.id).toMatch(/^src-\d+-[0-9a-z]{1,6}$/);
    expect(source.bytes).toBe(bytes);
    expect(bytes.byteLength).toBeGreaterThan(0);
    // The parsed document stays in the cache under the new id.
    expect(await loadPdfDocument(source.id, new Uint8Array())).toHaveProperty('numPages', 3);
  });

  test('names what a file is instead of a PDF', async () => {
    await expect(openPdfSource('Foto.pdf', new Uint8Array([255, 216, 255, 224, 0, 16, 74, 70]))).rejects.toThrow(
      'Die Datei „Foto.pdf“ ist eigentlich ein Foto (JPEG-Bild) – keine echte PDF.',
    );
  });

  test('a damaged file', async () => {
    const broken = new TextEncoder().encode('%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\ntrailer\n%%EOF');
    await expect(openPdfSource('Kaputt.pdf', broken)).rejects.toThrow(
      'Die Datei „Kaputt.pdf“ konnte nicht geöffnet werden. Möglicherweise ist sie beschädigt.',
    );
  });

  test('a file that needs a password to open', async () => {
    const locked = await qpdfEncrypt(await textPdf(['geheim']), { userPassword: 'benutzer', modify: 'all' });
    await expect(openPdfSource('Gesperrt.pdf', locked)).rejects.toThrow(
      'Die Datei „Gesperrt.pdf“ ist mit einem Passwort geschützt. Bitte öffnen Sie zuerst eine ungeschützte Kopie.',
    );
  });

  test.each([
    ['AES-256, changes allowed', { modify: 'all' }, 'changes-allowed'],
    ['AES-256, changes forbidden', { modify: 'none' }, 'changes-forbidden'],
    ['RC4-128, changes allowed', { bits: 128, modify: 'all' }, 'changes-allowed'],
    ['RC4-128, changes forbidden', { bits: 128, modify: 'none' }, 'changes-forbidden'],
    ['AES-128, changes allowed', { bits: 128, aes: true, modify: 'all' }, 'changes-allowed'],
    ['AES-128, changes forbidden', { bits: 128, aes: true, modify: 'none' }, 'changes-forbidden'],
  ] as const)('a file encrypted against changes only (%s) opens and says what its permissions allow', async (_, encryption, expected) => {
    const source = await openPdfSource('Kontoauszug.pdf', await qpdfEncrypt(await textPdf(['lesbar', 'auch lesbar']), encryption));
    expect(source).toMatchObject({ pageCount: 2, encryption: expected });
  });

  test.each([
    ['for a view', undefined, [1], true],
    // The queue asks which object each page is, for the build's check, and lets the document go.
    ['for the combine queue', { checksOnly: true }, [1, 2], false],
  ] as const)('opened %s, the pages asked for while it is open, and whether the document is kept parsed', async (_, options, asked, kept) => {
    const bytes = await textPdf(['eins', 'zwei']);
    // The library does not export its document class: reach it through a document.
    const getPage = vi.spyOn(Object.getPrototypeOf(await loadPdfDocument('Vorab', bytes)), 'getPage');
    let source;
    try {
      source = await openPdfSource('Zwei.pdf', bytes, options);
      expect(source.pageCount).toBe(2);
      expect(getPage.mock.calls.map(([number]) => number)).toEqual(asked);
    } finally {
      getPage.mockRestore();
    }
    // Empty bytes load only from the cache.
    const cached = loadPdfDocument(source.id, new Uint8Array());
    if (kept) expect(await cached).toHaveProperty('numPages', 2);
    else await expect(cached).rejects.toThrow();
    // Let go or not, the bytes give the document again when a view asks for it.
    releasePdfDocuments([source.id]);
    expect(await loadPdfDocument(source.id, source.bytes)).toHaveProperty('numPages', 2);
  });

  test('opened for a view, the parsed file is handed on before its encryption has been read; checked only, or damaged, it is not', async () => {
    const bytes = await qpdfEncrypt(await textPdf(['lesbar', 'auch lesbar']), { modify: 'none' });
    const damaged = new TextEncoder().encode('%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\ntrailer\n%%EOF');
    const prototype = Object.getPrototypeOf(await loadPdfDocument('Vorab', bytes));
    const readMetadata = prototype.getMetadata;
    const events: string[] = [];
    const metadata = vi.spyOn(prototype, 'getMetadata').mockImplementation(function (this: unknown) {
      return readMetadata.call(this).then((answer: unknown) => {
        events.push('metadata read');
        return answer;
      });
    });
    const onParsed = (source: Source) => events.push(`parsed ${source.name}: ${source.pageCount} pages, ${source.encryption ?? 'no mark yet'}`);
    try {
      const opened = await openPdfSource('Auszug.pdf', bytes, { onParsed });
      expect(opened.encryption).toBe('changes-forbidden');
      expect(events).toEqual(['parsed Auszug.pdf: 2 pages, no mark yet', 'metadata read']);
      events.length = 0;
      await openPdfSource('Liste.pdf', bytes, { checksOnly: true, onParsed });
      await expect(openPdfSource('Kaputt.pdf', damaged, { onParsed })).rejects.toThrow();
      expect(events).toEqual(['metadata read']);
    } finally {
      metadata.mockRestore();
    }
  });

  test('checked only, a damaged file fails and a file protected against changes is marked, as when opened for a view', async () => {
    const broken = new TextEncoder().encode('%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\ntrailer\n%%EOF');
    await expect(openPdfSource('Kaputt.pdf', broken, { checksOnly: true })).rejects.toThrow(
      'Die Datei „Kaputt.pdf“ konnte nicht geöffnet werden. Möglicherweise ist sie beschädigt.',
    );
    const locked = await qpdfEncrypt(await textPdf(['lesbar']), { modify: 'none' });
    expect(await openPdfSource('Kontoauszug.pdf', locked, { checksOnly: true })).toMatchObject({ pageCount: 1, encryption: 'changes-forbidden' });
  });

  test('a file the renderer reads as unencrypted carries no encryption mark', async () => {
    expect(await openPdfSource('Offen.pdf', await textPdf(['offen']))).not.toHaveProperty('encryption');
  });
});

describe('document cache', () => {
  test('concurrent requests share one load; a released id loads afresh from the given bytes', async () => {
    const bytes = await textPdf(['a', 'b']);
    const first = loadPdfDocument('src-x', bytes);
    expect(loadPdfDocument('src-x', bytes)).toBe(first);
    const document = await first;
    releasePdfDocuments(['src-x']);
    const again = await loadPdfDocument('src-x', await textPdf(['c']));
    expect(again).not.toBe(document);
    expect(again.numPages).toBe(1);
  });

  test('a failed load leaves no entry behind', async () => {
    const junk = new TextEncoder().encode('%PDF-1.4 nothing here');
    await expect(loadPdfDocument('src-bad', junk)).rejects.toBeDefined();
    const good = await loadPdfDocument('src-bad', await textPdf(['gut']));
    expect(good.numPages).toBe(1);
  });

  test('releasing everything empties the cache', async () => {
    const bytes = await textPdf(['a']);
    const one = await loadPdfDocument('src-1', bytes);
    releasePdfDocuments();
    expect(await loadPdfDocument('src-1', bytes)).not.toBe(one);
  });

  test('keeping only some documents releases the others and leaves the kept ones parsed', async () => {
    const bytes = await textPdf(['a']);
    const kept = await loadPdfDocument('src-kept', bytes);
    const other = await loadPdfDocument('src-other', bytes);
    keepOnlyPdfDocuments(['src-kept']);
    expect(await loadPdfDocument('src-kept', bytes)).toBe(kept);
    expect(await loadPdfDocument('src-other', bytes)).not.toBe(other);
  });

  test('the library is handed a copy, so the source keeps its bytes', async () => {
    const bytes = await textPdf(['a']);
    const copy = bytes.slice();
    await loadPdfDocument('src-copy', bytes);
    expect(bytes).toEqual(copy);
  });
});

test.each([
  [new DOMException('Abgebrochen', 'AbortError'), true],
  [Object.assign(new Error('x'), { name: 'RenderingCancelledException' }), true],
  [{ name: 'AbortError' }, true],
  [new Error('Abgebrochen'), false],
  ['AbortError', false],
  [null, false],
  [undefined, false],
])('isCancellation(%s) is %s', (error, expected) => {
  expect(isCancellation(error)).toBe(expected);
});
