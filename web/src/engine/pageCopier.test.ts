import { deflateSync, inflateSync } from 'node:zlib';
import { PDFArray, PDFDict, PDFDocument, PDFName, PDFString, type PDFRawStream, type PDFRef } from '@cantoo/pdf-lib';
import { afterEach, describe, expect, test } from 'vitest';
import { decompressedText, pdfinfo, pdftotext, qpdfCheck } from '../../../tests/support/pdfTools';
import { openPdfSource, releasePdfDocuments } from './documents';
import { buildOutputPdf } from './outputBuilder';
import { pageOf, rawPdf, rawStream, rawTextContent, sourceMap, sourceOf } from '../../../tests/support/testPdfs';

afterEach(() => releasePdfDocuments());

const FONT = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>';
const RESOURCES = '/Resources << /Font << /F1 3 0 R >> >>';
const A4 = '/MediaBox [0 0 595 842]';
/** Objects 1 to 5 of every file below: catalog, page tree root, font, and the text of pages one and two. */
const head = (root: string) => ['<< /Type /Catalog /Pages 2 0 R >>', root, FONT, rawTextContent('Seite Eins'), rawTextContent('Seite Zwei')];
const page = (contents: number, extra = `/Parent 2 0 R ${A4} ${RESOURCES}`) => `<< /Type /Page ${extra} /Contents ${contents} 0 R >>`;

interface DamagedFile {
  shape: string;
  bytes: Uint8Array;
  /** Per page that the viewer counts: the text its copy shows, or null when it cannot be copied. */
  pages: Array<string | null>;
}

const damagedFiles: DamagedFile[] = [
  {
    shape: 'a page tree that lists itself among its kids',
    bytes: rawPdf([...head('<< /Type /Pages /Kids [6 0 R 7 0 R 2 0 R] /Count 3 >>'), page(4), page(5)], '/Root 1 0 R'),
    pages: ['Seite Eins', 'Seite Zwei', null],
  },
  {
    shape: 'tree nodes that do not say they are tree nodes, the page inheriting its box and fonts from them',
    bytes: rawPdf(
      [...head('<< /Kids [6 0 R] /Count 1 >>'), `<< /Kids [7 0 R] /Count 1 /Parent 2 0 R /MediaBox [0 0 600 800] ${RESOURCES} >>`, page(4, '/Parent 6 0 R')],
      '/Root 1 0 R',
    ),
    pages: ['Seite Eins'],
  },
  {
    shape: 'a page that is its own parent and inherits nothing',
    bytes: rawPdf([...head('<< /Type /Pages /Kids [6 0 R] /Count 1 >>'), page(4, `/Parent 6 0 R ${RESOURCES}`)], '/Root 1 0 R'),
    pages: ['Seite Eins'],
  },
  {
    shape: 'a branch whose kids are no list, skipped by its count',
    bytes: rawPdf(
      [...head('<< /Type /Pages /Kids [6 0 R 7 0 R 8 0 R] /Count 3 >>'), page(4), '<< /Type /Pages /Parent 2 0 R /Kids 5 /Count 1 >>', page(5)],
      '/Root 1 0 R',
    ),
    pages: ['Seite Eins', null, 'Seite Zwei'],
  },
  {
    shape: 'a branch that counts fewer pages than it holds',
    bytes: rawPdf(
      [
        ...head('<< /Type /Pages /Kids [6 0 R 9 0 R] /Count 2 >>'),
        '<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 1 >>',
        page(4, `/Parent 6 0 R ${A4} ${RESOURCES}`),
        page(5, `/Parent 6 0 R ${A4} ${RESOURCES}`),
        page(10),
        rawTextContent('Seite Drei'),
      ],
      '/Root 1 0 R',
    ),
    pages: ['Seite Eins', 'Seite Drei'],
  },
  {
    shape: 'a page without a type',
    bytes: rawPdf(
      [...head('<< /Type /Pages /Kids [6 0 R 7 0 R] /Count 2 >>'), page(4), `<< /Parent 2 0 R ${A4} ${RESOURCES} /Contents 5 0 R >>`],
      '/Root 1 0 R',
    ),
    pages: ['Seite Eins', 'Seite Zwei'],
  },
  {
    shape: 'a damaged cross-reference table',
    bytes: rawPdf([...head('<< /Type /Pages /Kids [6 0 R] /Count 1 >>'), page(4)], '/Root 1 0 R', 'xref\n0 sieben\n0000000000 65535 f \n'),
    pages: ['Seite Eins'],
  },
  {
    shape: 'a page-tree node that only the viewer can parse',
    bytes: rawPdf([...head('<< /Type /Pages /Kids [6 0 R] /Count 1.2.3 >>'), page(4)], '/Root 1 0 R'),
    pages: [null],
  },
  {
    shape: 'an /Encrypt entry that holds no encryption',
    bytes: rawPdf([...head('<< /Type /Pages /Kids [6 0 R] /Count 1 >>'), page(4), 'null'], '/Root 1 0 R /Encrypt 7 0 R'),
    pages: ['Seite Eins'],
  },
  {
    // Past the depth at which even the plainest recursive walk overflows Node's stack (about 11 400
    // calls), and six times the depth at which the library's own recursive copy does.
    shape: 'a link whose actions form a chain of 12 000',
    bytes: rawPdf(
      [
        ...head('<< /Type /Pages /Kids [6 0 R] /Count 1 >>'),
        page(4, `/Parent 2 0 R ${A4} ${RESOURCES} /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A 7 0 R >>]`),
        ...Array.from({ length: 12_000 }, (_, index) => `<< /S /URI /URI (https://www.tormelbrook.example/${index}) /Next ${index + 8} 0 R >>`),
        '<< /S /URI /URI (https://www.tormelbrook.example/) >>',
      ],
      '/Root 1 0 R',
    ),
    pages: ['Seite Eins'],
  },
];

describe('sources that open for viewing but are damaged inside', () => {
  test.each(damagedFiles)('$shape: readable pages are copied, the others fail with one sentence naming the file', { timeout: 60_000 }, async ({ bytes, pages }) => {
    const source = await openPdfSource('Beschädigt.pdf', bytes);
    expect(source.pageCount).toBe(pages.length);
    const readable = pages.flatMap((text, index) => (text === null ? [] : [index]));
    if (readable.length > 0) {
      const { bytes: output } = await buildOutputPdf(readable.map((index) => pageOf(source, index)), sourceMap(source));
      await qpdfCheck(output);
      const texts = (await pdftotext(output)).split('\f').slice(0, readable.length).map((text) => text.trim());
      expect(texts).toEqual(readable.map((index) => pages[index]));
    }
    for (const [index, text] of pages.entries()) {
      if (text !== null) continue;
      await expect(buildOutputPdf([pageOf(source, 0), pageOf(source, index)], sourceMap(source))).rejects.toThrow(
        'Die Datei „Beschädigt.pdf“ ist innen beschädigt, sodass ihre Seiten nicht in eine neue PDF übernommen werden können. Bitte speichern Sie sie zuerst mit einem anderen Programm neu und öffnen Sie dann diese Kopie.',
      );
    }
  });

  test('a page inherits its box and fonts from a parent that does not call itself a tree node', async () => {
    const source = sourceOf(damagedFiles[1].bytes, 1);
    expect(await pdfinfo((await buildOutputPdf([pageOf(source, 0)], sourceMap(source))).bytes)).toMatch(/Page size:\s+600 x 800 pts/);
  });

  test('a page without any box gets the letter size a viewer assumes', async () => {
    const source = sourceOf(damagedFiles[2].bytes, 1);
    expect(await pdfinfo((await buildOutputPdf([pageOf(source, 0)], sourceMap(source))).bytes)).toMatch(/Page size:\s+612 x 792 pts/);
  });

  test('a file whose page tree the writer cannot find fails with the sentence, not the library’s text', async () => {
    const bytes = rawPdf(['<< /Type /Catalog /Pages 9 0 R >>', FONT, rawStream('')], '/Root 1 0 R');
    await expect(buildOutputPdf([pageOf(sourceOf(bytes, 1, 'Leer.pdf'), 0)], new Map([['src-1', sourceOf(bytes, 1, 'Leer.pdf')]]))).rejects.toThrow(
      /^Die Datei „Leer\.pdf“ ist innen beschädigt/,
    );
  });
});

describe('streams whose length is written after them', () => {
  /** A file, object by object, each a text or bytes, with a correct cross-reference table. */
  function binaryPdf(objects: Array<string | Buffer>): Uint8Array {
    const parts: Buffer[] = [Buffer.from('%PDF-1.7\n%\xe2\xe3\xcf\xd3\n', 'latin1')];
    let length = parts[0].length;
    const offsets = objects.map((body, index) => {
      const offset = length;
      const part = Buffer.concat([Buffer.from(`${index + 1} 0 obj\n`), Buffer.isBuffer(body) ? body : Buffer.from(body, 'latin1'), Buffer.from('\nendobj\n')]);
      parts.push(part);
      length += part.length;
      return offset;
    });
    const xref = `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join('')}`;
    parts.push(Buffer.from(`${xref}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${length}\n%%EOF\n`));
    return new Uint8Array(Buffer.concat(parts));
  }

  /** Page text whose compressed form ends in the given byte, a line end itself. */
  function contentEndingIn(last: number): { text: string; compressed: Buffer } {
    for (let attempt = 0; ; attempt += 1) {
      const text = `BT /F1 20 Tf 72 760 Td (Zeile ${attempt}) Tj ET\n`;
      const compressed = deflateSync(text);
      if (compressed[compressed.length - 1] === last) return { text, compressed };
    }
  }

  test.each([
    ['a carriage return', 0x0d, '\n'],
    ['a line feed', 0x0a, '\r\n'],
    ['a carriage return, with no line end before endstream', 0x0d, ''],
  ])('compressed data ending in %s is copied whole', async (_, last, lineEnd) => {
    const { text, compressed } = contentEndingIn(last);
    const stream = Buffer.concat([Buffer.from('<< /Length 6 0 R /Filter /FlateDecode >>\nstream\n'), compressed, Buffer.from(`${lineEnd}endstream`)]);
    const bytes = binaryPdf([
      '<< /Type /Catalog /Pages 2 0 R >>',
      '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
      `<< /Type /Page /Parent 2 0 R ${A4} ${RESOURCES} /Contents 5 0 R >>`,
      FONT,
      stream,
      String(compressed.length),
    ]);
    await qpdfCheck(bytes);
    for (const pages of [[0], [0, 0]]) {
      const source = sourceOf(bytes, 1);
      const { bytes: output } = await buildOutputPdf(pages.map((index) => pageOf(source, index)), sourceMap(source));
      await qpdfCheck(output);
      const copied = (await PDFDocument.load(output)).getPage(0).node.Contents() as PDFRawStream;
      expect(Buffer.from(copied.contents)).toEqual(compressed);
      expect(inflateSync(copied.contents).toString('latin1')).toBe(text);
    }
  });
});

describe('layers', () => {
  /** A one-page file whose page shows a box in each used layer; `config` gets the layers by name. */
  async function layeredPdf(names: string[], used: string[], config: (groups: Record<string, PDFRef>) => Record<string, unknown>): Promise<Uint8Array> {
    const document = await PDFDocument.create();
    const context = document.context;
    const groups = Object.fromEntries(names.map((label) => [label, context.register(context.obj({ Type: 'OCG', Name: PDFString.of(label) }))]));
    const page = document.addPage([200, 200]);
    page.node.set(PDFName.of('Resources'), context.obj({ Properties: Object.fromEntries(used.map((label) => [label, groups[label]])) }));
    const content = used.map((label, index) => `/OC /${label} BDC ${index * 30} 0 20 20 re f EMC`).join('\n');
    page.node.set(PDFName.of('Contents'), context.register(context.flateStream(content)));
    document.catalog.set(PDFName.of('OCProperties'), context.obj({ OCGs: Object.values(groups), D: config(groups) } as never));
    return document.save();
  }

  test('a merge carries the layers its pages use, each with its default state, order, lock and radio group; nothing of the others', async () => {
    const first = sourceOf(
      await layeredPdf(['Aus', 'An', 'Ungenutzt'], ['Aus', 'An'], (g) => ({
        BaseState: 'OFF',
        ON: [g.An, g.Ungenutzt],
        Order: [g.An, [PDFString.of('Gruppe'), g.Aus], [PDFString.of('Leer'), g.Ungenutzt]],
        Locked: [g.Aus, g.Ungenutzt],
        RBGroups: [[g.Aus, g.An, g.Ungenutzt], [g.Ungenutzt]],
      })),
      1,
    );
    const second = sourceOf(await layeredPdf(['Zweite'], ['Zweite'], () => ({})), 1, 'Zweite.pdf', 'src-2');
    const { bytes } = await buildOutputPdf([pageOf(first, 0), pageOf(second, 0)], sourceMap(first, second));
    await qpdfCheck(bytes);
    const output = await PDFDocument.load(bytes);
    const context = output.context;
    // Every layer by its name, every list by its entries: what the configuration says, readably.
    const named = (value: unknown): unknown => {
      const resolved = context.lookup(value as PDFRef);
      if (resolved instanceof PDFArray) return resolved.asArray().map(named);
      if (resolved instanceof PDFDict) return (resolved.lookup(PDFName.of('Name')) as PDFString).decodeText();
      return resolved instanceof PDFString ? resolved.decodeText() : String(resolved);
    };
    const properties = output.catalog.lookup(PDFName.of('OCProperties'), PDFDict);
    const config = properties.lookup(PDFName.of('D'), PDFDict);
    expect(named(properties.get(PDFName.of('OCGs')))).toEqual(['Aus', 'An', 'Zweite']);
    expect(Object.fromEntries(['BaseState', 'ON', 'OFF', 'Order', 'Locked', 'RBGroups'].map((key) => [key, named(config.get(PDFName.of(key)))]))).toEqual({
      BaseState: '/ON',
      ON: ['An', 'Zweite'],
      OFF: ['Aus'],
      Order: ['An', ['Gruppe', 'Aus'], 'Zweite'],
      Locked: ['Aus'],
      RBGroups: [['Aus', 'An']],
    });
    expect(await decompressedText(bytes)).not.toMatch(/Ungenutzt|Leer/);
  });
});
