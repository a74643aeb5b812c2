import { PDFDict, PDFDocument, PDFName, type PDFRawStream } from '@cantoo/pdf-lib';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { decompressedCounts, pdfinfo, pdftotext, qpdfCheck } from '../../../tests/support/browserPdfTools';
import { unreadablePartsPdf } from '../../../tests/support/hostilePdfs';
import { pageImages, pageOf, rawPdf, rawTextContent, sourceMap, textPdf } from '../../../tests/support/testPdfs';
import { MAX_CANVAS_PIXELS, MAX_CANVAS_SIDE } from './canvasLimits';
import { CompressionKnowledge, compressForLevel, compressionPictures, pageListPreview, rasterizePages, type CompressionResult } from './compression';
import { SAMPLE_PAGES, SETTLING_PAGES, compressionLadders, goodQualityStep, samplePositions, smallestSetting } from './compressionLevels';
import { loadPdfDocument, openPdfSource, releasePdfDocuments } from './documents';
import type { Annotation, Page, Source } from './model';
import { renderPageToCanvas } from './rendering';

afterEach(() => {
  releasePdfDocuments();
  vi.restoreAllMocks();
});

const NO_CANVAS = 'Zeichenfläche zum Verkleinern ist nicht verfügbar.';

async function opened(pages: Parameters<typeof textPdf>[0], name = 'Bericht.pdf', info?: Parameters<typeof textPdf>[1]) {
  return openPdfSource(name, await textPdf(pages, info));
}

async function rgbOfOutput(bytes: Uint8Array, pageIndex: number, cssWidth: number, points: Array<[number, number]>) {
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
  const output = await openPdfSource('Ausgabe.pdf', bytes);
  const canvas = document.createElement('canvas');
  await renderPageToCanvas(output, pageIndex, 0, cssWidth, canvas);
  const context = canvas.getContext('2d')!;
  return points.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data].slice(0, 3));
}

const redact = (box: Partial<Annotation> = {}): Annotation =>
  ({ id: 'r1', kind: 'redact', x: 0, y: 0, width: 0.25, height: 0.5, ...box }) as Annotation;

describe('rasterizing a page list', () => {
  test('each page becomes one JPEG at the scale, with the unrounded page size, no text and object streams', async () => {
    const source = await opened([
      { text: 'Erste Seite', size: [595.28, 841.89] },
      { text: 'Zweite Seite', size: [300, 200] },
    ]);
    const progress: string[] = [];
    const { bytes, firstPagePreview } = await rasterizePages(
      [pageOf(source, 0), pageOf(source, 1)],
      sourceMap(source),
      1.5,
      0.7,
      { onProgress: (done, total) => progress.push(`${done}/${total}`) },
    );
    await qpdfCheck(bytes);
    expect(progress).toEqual(['1/2', '2/2']);
    const info = await pdfinfo(bytes, ['-f', '1', '-l', '2']);
    expect(info).toMatch(/Page\s+1 size:\s+595\.28 x 841\.89 pts/);
    expect(info).toMatch(/Page\s+2 size:\s+300 x 200 pts/);
    expect((await pdftotext(bytes)).trim()).toBe('');
    expect(await pageImages(bytes)).toEqual([
      [{ width: Math.round(595.28 * 1.5), height: Math.round(841.89 * 1.5), filter: '/DCTDecode' }],
      [{ width: 450, height: 300, filter: '/DCTDecode' }],
    ]);
    expect(new TextDecoder('latin1').decode(bytes)).toContain('/ObjStm');
    expect(firstPagePreview).toMatch(/^data:image\/jpeg;base64,\/9j\//);
  });

  test('a turned page becomes a landscape page without rotation, its annotations where they were shown', async () => {
    const source = await opened([{ text: 'Hochkant', size: [400, 600], rotate: 0 }]);
    const page = pageOf(source, 0, { rotation: 90, annotations: [redact()] });
    const { bytes } = await rasterizePages([page], sourceMap(source), 1, 0.9);
    const info = await pdfinfo(bytes);
    expect(info).toMatch(/Page size:\s+600 x 400 pts/);
    expect(info).toMatch(/Page rot:\s+0/);
    // The redaction covers the left quarter and upper half of the turned page.
    const [inside, beside, below] = await rgbOfOutput(bytes, 0, 600, [[60, 90], [400, 90], [60, 330]]);
    expect(inside.every((channel) => channel < 30)).toBe(true);
    expect(beside.every((channel) => channel > 225)).toBe(true);
    expect(below.every((channel) => channel > 225)).toBe(true);
  });

  test('the document information is the writer’s default, or emptied when asked', async () => {
    const source = await opened(['Info'], 'Bericht.pdf', { title: 'Geheimer Titel', author: 'Erika Muster' });
    const pages = [pageOf(source, 0)];
    const kept = await pdfinfo((await rasterizePages(pages, sourceMap(source), 0.5, 0.5)).bytes);
    expect(kept).toMatch(/Producer:\s+pdf-lib/);
    expect(kept).not.toContain('Geheimer Titel');
    const stripped = await pdfinfo((await rasterizePages(pages, sourceMap(source), 0.5, 0.5, { stripMetadata: true })).bytes);
    for (const field of ['Title', 'Author', 'Subject', 'Keywords', 'Creator', 'Producer']) {
      expect(stripped).toMatch(new RegExp(`^${field}:[ \\t]*$`, 'm'));
    }
  });

  test('a cancelled signal starts no further page; the pages being drawn are finished, and the copy is refused', async () => {
    const words = ['Eins', 'Zwei', 'Drei', 'Vier', 'Fünf', 'Sechs', 'Sieben', 'Acht', 'Neun', 'Zehn', 'Elf', 'Zwölf'];
    const source = await opened(words);
    const controller = new AbortController();
    const done: number[] = [];
    const run = rasterizePages(words.map((_, index) => pageOf(source, index)), sourceMap(source), 0.5, 0.5, {
      signal: controller.signal,
      onProgress: (count) => {
        done.push(count);
        if (count === 1) controller.abort();
      },
    });
    await expect(run).rejects.toMatchObject({ name: 'AbortError', message: 'Abgebrochen' });
    expect(done.length).toBeLessThan(words.length);
    expect(done).toEqual(done.map((_, index) => index + 1));
  });

  test('a page whose source is gone fails with a sentence naming it', async () => {
    const source = await opened(['Da']);
    const orphan: Page = { ...pageOf(source, 0), sourceId: 'weg', sourceName: 'Alt.pdf' };
    await expect(rasterizePages([pageOf(source, 0), orphan], sourceMap(source), 0.5, 0.5)).rejects.toThrow(
      'Die Quelldatei „Alt.pdf“ ist nicht mehr verfügbar.',
    );
  });

  test.each([
    ['no drawing surface', () => vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null)],
    ['a canvas without pixels to give', () => vi.spyOn(globalThis, 'createImageBitmap').mockRejectedValue(new DOMException('no pixels', 'InvalidStateError'))],
  ])('%s fails with the sentence instead of writing a blank page', async (_, breakCanvas) => {
    const source = await opened(['Leer?']);
    breakCanvas();
    await expect(rasterizePages([pageOf(source, 0)], sourceMap(source), 1, 0.7)).rejects.toThrow(NO_CANVAS);
  });

  test('a page too large for a canvas is drawn at the largest size the canvas allows', async () => {
    const source = await opened([{ text: 'Banner', size: [14400, 600] }]);
    const { bytes } = await rasterizePages([pageOf(source, 0)], sourceMap(source), 1.55, 0.5);
    const [[image]] = await pageImages(bytes);
    expect(image.width).toBeLessThanOrEqual(MAX_CANVAS_SIDE);
    expect(image.width * image.height).toBeLessThanOrEqual(MAX_CANVAS_PIXELS);
    expect(image.width).toBeGreaterThan(MAX_CANVAS_SIDE * 0.99);
    expect(await pdfinfo(bytes)).toMatch(/Page size:\s+14400 x 600 pts/);
  });

  test('every page gives its decoded data back once it is drawn, and one page holds it at a time', async () => {
    const source = await opened(['Eins', 'Zwei', 'Drei', 'Vier', 'Fünf']);
    const document = await loadPdfDocument(source.id, source.bytes);
    const getPage = document.getPage.bind(document);
    const open = new Set<number>();
    let mostOpen = 0;
    const cleaned: number[] = [];
    vi.spyOn(document, 'getPage').mockImplementation(async (number) => {
      const page = await getPage(number);
      const cleanup = page.cleanup.bind(page);
      vi.spyOn(page, 'cleanup').mockImplementation((...args) => {
        open.delete(number);
        cleaned.push(number);
        return cleanup(...args);
      });
      open.add(number);
      mostOpen = Math.max(mostOpen, open.size);
      return page;
    });
    await rasterizePages([0, 1, 2, 3, 4].map((index) => pageOf(source, index)), sourceMap(source), 0.5, 0.5);
    expect(cleaned.sort()).toEqual([1, 2, 3, 4, 5]);
    expect(mostOpen).toBe(1);
  });
});

describe('the preview of the copy that keeps the text', () => {
  async function previewPixels(dataUrl: string, points: Array<[number, number]>) {
    const image = new Image();
    image.src = dataUrl;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    return { size: [image.naturalWidth, image.naturalHeight], rgb: points.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data].slice(0, 3)) };
  }

  // Each case with the page's shared picture and without one (drawn from the source).
  test.each([
    ['an A4 page is 560 pixels wide', { size: [595, 842] }, {}, [560, Math.round((842 * 560) / 595)]],
    ['a small page is drawn at 1.6 times its size', { size: [100, 50] }, {}, [160, 80]],
    ['a page turned in its file shows turned', { size: [595, 842], rotate: 90 }, {}, [560, Math.round((595 * 560) / 842)]],
    ['a page turned in the list shows turned', { size: [595, 842] }, { rotation: 90 }, [560, Math.round((595 * 560) / 842)]],
  ] as const)('%s', async (_, fixture, extra, expected) => {
    const source = await opened([{ text: 'V', size: [fixture.size[0], fixture.size[1]], rotate: 'rotate' in fixture ? fixture.rotate : undefined }]);
    const pages = [pageOf(source, 0, extra)];
    const pictures = compressionPictures();
    try {
      for (const shared of [undefined, pictures]) {
        const dataUrl = await pageListPreview(pages, sourceMap(source), shared);
        expect(dataUrl).toMatch(/^data:image\/jpeg;base64,/);
        expect((await previewPixels(dataUrl, [])).size).toEqual(expected);
      }
    } finally {
      pictures.release();
    }
  });

  test('shows the page with its redaction painted black, from the picture and from the source alike', async () => {
    const source = await opened([{ text: 'Geheim', size: [400, 600] }]);
    const pages = [pageOf(source, 0, { annotations: [redact()] })];
    const pictures = compressionPictures();
    try {
      for (const shared of [undefined, pictures]) {
        const { rgb } = await previewPixels(await pageListPreview(pages, sourceMap(source), shared), [[40, 100], [400, 100], [40, 800]]);
        const [inside, beside, below] = rgb;
        expect(inside.every((channel) => channel < 30)).toBe(true);
        expect(beside.every((channel) => channel > 225)).toBe(true);
        expect(below.every((channel) => channel > 225)).toBe(true);
      }
    } finally {
      pictures.release();
    }
  });

  test('shows the copy itself where the build left something of page 1 out', async () => {
    // Page 3 paints a red square from a form that cannot be read: a copy without pages 1 and 2
    // leaves it out, so the list's page and the copy's page differ there.
    const source = await openPdfSource('Teils-lesbar.pdf', await unreadablePartsPdf());
    const pages = [pageOf(source, 2), pageOf(source, 3)];
    const square: [number, number] = [Math.round(102 * 1.4), Math.round(370 * 1.4)];
    const isRed = ([red, green, blue]: number[]) => red > 150 && green < 80 && blue < 80;
    const [ofList] = (await previewPixels(await pageListPreview(pages, sourceMap(source)), [square])).rgb;
    expect(isRed(ofList)).toBe(true);

    const pictures = compressionPictures();
    const result = await compressForLevel(pages, sourceMap(source), 'preserve-text', { pictures }).finally(() => pictures.release());
    expect(result.report.leftOut.some((resource) => resource.page === 1)).toBe(true);
    const [ofCopy] = await rgbOfOutput(result.bytes, 0, 560, [square]);
    const [shown] = (await previewPixels(result.previewDataUrl, [square])).rgb;
    expect(isRed(ofCopy)).toBe(false);
    expect(isRed(shown)).toBe(false);
  });

  test('is empty for an empty list and without a drawing surface', async () => {
    const source = await opened(['V']);
    expect(await pageListPreview([], sourceMap(source))).toBe('');
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    expect(await pageListPreview([pageOf(source, 0)], sourceMap(source))).toBe('');
  });
});

describe('one level', () => {
  async function twoPages(): Promise<Source> {
    return opened(['Rechnung Nummer eins', 'Rechnung Nummer zwei'], 'Rechnung.pdf');
  }

  test('"preserve-text" keeps the text and reports its two steps', async () => {
    const source = await twoPages();
    const reports: string[] = [];
    const result = await compressForLevel([pageOf(source, 0), pageOf(source, 1)], sourceMap(source), 'preserve-text', {
      onProgress: (done, total, text) => reports.push(`${done}/${total} ${text}`),
    });
    expect(reports).toEqual(['0/2 Optimiere Dokumentstruktur …', '2/2 Fertig']);
    expect(result).toMatchObject({ textPreserved: true, usedLabel: 'Text erhalten, schonend', missedTarget: false });
    expect(result.byteLength).toBe(result.bytes.length);
    expect(await pdftotext(result.bytes)).toContain('Rechnung Nummer zwei');
    expect(result.previewDataUrl).toMatch(/^data:image\/jpeg;base64,/);
  });

  test('"preserve-text" with a redaction says that the text does not survive, and strips on request', async () => {
    const source = await opened(['Geheim'], 'Akte.pdf', { title: 'Akte 7' });
    const result = await compressForLevel([pageOf(source, 0, { annotations: [redact()] })], sourceMap(source), 'preserve-text', {
      stripMetadata: true,
    });
    expect(result.textPreserved).toBe(false);
    expect(await pdfinfo(result.bytes)).not.toContain('Akte 7');
  });

  test('"preserve-text" stops after the build when cancelled meanwhile', async () => {
    const source = await twoPages();
    const controller = new AbortController();
    const run = compressForLevel([pageOf(source, 0)], sourceMap(source), 'preserve-text', {
      signal: controller.signal,
      onProgress: () => controller.abort(),
    });
    await expect(run).rejects.toMatchObject({ name: 'AbortError' });
  });

  test('"good" draws every page at 1.55 pixels per point', async () => {
    const source = await twoPages();
    const reports: string[] = [];
    const result = await compressForLevel([pageOf(source, 0), pageOf(source, 1)], sourceMap(source), 'good', {
      onProgress: (done, total, text) => reports.push(`${done}/${total} ${text}`),
    });
    expect(reports).toEqual(['1/2 Erstelle Kopie in guter Qualität …', '2/2 Erstelle Kopie in guter Qualität …']);
    expect(result).toMatchObject({ textPreserved: false, usedLabel: 'Gute Qualität', missedTarget: false });
    expect((await pageImages(result.bytes))[0][0]).toMatchObject({ width: 922, height: 1305 });
    expect(result.previewDataUrl).toMatch(/^data:image\/jpeg;base64,\/9j\//);
    expect(await decompressedCounts(result.bytes, ['Rechnung'])).toEqual({ Rechnung: 0 });
  });

  test.each([
    ['under-5mb', 'Gute Qualität', 1.5],
    ['under-2mb', 'Kompakt', 1.3],
  ] as const)('"%s" takes its first step when that fits', async (level, label, scale) => {
    const source = await twoPages();
    const reports: string[] = [];
    const result = await compressForLevel([pageOf(source, 0)], sourceMap(source), level, {
      onProgress: (done, total, text) => reports.push(`${done}/${total} ${text}`),
    });
    expect(reports).toEqual([`1/1 Prüfe Stufe „${label}“ (1/4) …`]);
    expect(result).toMatchObject({ usedLabel: label, textPreserved: false, missedTarget: false });
    expect((await pageImages(result.bytes))[0][0].width).toBe(Math.round(595 * scale));
  });
});

/** Each page's JPEG as a fingerprint: the files' own dates make their lengths differ by a byte now and then. */
async function pageJpegs(bytes: Uint8Array): Promise<string[]> {
  const document = await PDFDocument.load(bytes);
  return document.getPages().map((page) => {
    const [ref] = page.node.Resources()!.lookup(PDFName.of('XObject'), PDFDict).values();
    const { contents } = document.context.lookup(ref) as PDFRawStream;
    let hash = 2166136261;
    for (const byte of contents) hash = Math.imul(hash ^ byte, 16777619) >>> 0;
    return `${contents.length}:${hash}`;
  });
}

describe('a picture level past its sample', () => {
  // Twelve pages of different widths: more than the sample, and a JPEG in the wrong place shows.
  const widths = Array.from({ length: 12 }, (_, index) => 300 + index * 20);
  async function twelvePages() {
    const source = await opened(widths.map((width, index) => ({ text: `Seite ${index + 1}`, size: [width, 400] as [number, number] })));
    return { source, pages: widths.map((_, index) => pageOf(source, index)) };
  }

  test('is the file it reports: the sample pages made before are in their places, as a copy made at once has them', async () => {
    const { source, pages } = await twelvePages();
    const knowledge = new CompressionKnowledge(pages.length);
    const progress: number[] = [];
    const result = await compressForLevel(pages, sourceMap(source), 'under-2mb', { knowledge, originalSize: 10 * 1024 * 1024, onProgress: (done) => progress.push(done) });
    expect(result).toMatchObject({ usedLabel: 'Kompakt', savesNothing: false, byteLength: result.bytes.length });
    await qpdfCheck(result.bytes);
    expect((await pageImages(result.bytes)).map(([image]) => image.width)).toEqual(widths.map((width) => Math.round(width * 1.3)));
    const atOnce = await rasterizePages(pages, sourceMap(source), 1.3, 0.65);
    expect(await pageJpegs(result.bytes)).toEqual(await pageJpegs(atOnce.bytes));
    // Every page counts once, the sample's made before among them.
    expect(progress).toEqual(widths.map((_, index) => index + 1));
    expect(samplePositions(12).every((position) => knowledge.sampleJpegs(compressionLadders['under-2mb'][0]).has(position))).toBe(true);
  });

  test('makes the JPEGs of the later levels from each page it draws, and those levels are the files they would be made alone', async () => {
    const { source, pages } = await twelvePages();
    const knowledge = new CompressionKnowledge(pages.length);
    const pictures = compressionPictures();
    const options = { knowledge, pictures, originalSize: 10 * 1024 * 1024 };
    await compressForLevel(pages, sourceMap(source), 'under-5mb', { ...options, laterLevels: ['good', 'under-2mb', 'preserve-text'] });
    for (const step of [goodQualityStep, compressionLadders['under-2mb'][0]]) expect(knowledge.sampleJpegs(step).size).toBe(12);
    const good = await compressForLevel(pages, sourceMap(source), 'good', options);
    const smallest = await compressForLevel(pages, sourceMap(source), 'under-2mb', options);
    // Made alone, with the same pictures but nothing learnt before.
    const alone = { pictures, originalSize: options.originalSize };
    expect(await pageJpegs(good.bytes)).toEqual(await pageJpegs((await compressForLevel(pages, sourceMap(source), 'good', alone)).bytes));
    expect(await pageJpegs(smallest.bytes)).toEqual(await pageJpegs((await compressForLevel(pages, sourceMap(source), 'under-2mb', alone)).bytes));
    pictures.release();
    expect((await pageImages(good.bytes)).map(([image]) => image.width)).toEqual(widths.map((width) => Math.round(width * 1.55)));
  });

  test('that its sample shows cannot come out smaller than the original ends without a copy, drawing no page past the sample', async () => {
    const { source, pages } = await twelvePages();
    const progress: number[] = [];
    const result = await compressForLevel(pages, sourceMap(source), 'good', { originalSize: 2000, onProgress: (done) => progress.push(done) });
    expect(result).toMatchObject({ savesNothing: true, byteLength: 0, usedLabel: 'Gute Qualität' });
    expect(result.bytes.length).toBe(0);
    expect(result.previewDataUrl).toMatch(/^data:image\/jpeg;base64,\/9j\//);
    expect(progress).toEqual([]);
  });

  test('once the smallest setting of all cannot come out smaller, no level draws more than its preview of page 1', async () => {
    const { source, pages } = await twelvePages();
    const knowledge = new CompressionKnowledge(pages.length);
    const pictures = compressionPictures();
    const options = { knowledge, pictures, originalSize: 2000 };
    const results: CompressionResult[] = [];
    for (const level of ['under-5mb', 'good', 'under-2mb'] as const) results.push(await compressForLevel(pages, sourceMap(source), level, options));
    pictures.release();
    expect(results.map((result) => [result.savesNothing, result.usedLabel])).toEqual([
      [true, 'Extra klein'],
      [true, 'Gute Qualität'],
      [true, 'Minimal'],
    ]);
    for (const result of results) expect(result.previewDataUrl).toMatch(/^data:image\/jpeg;base64,\/9j\//);
    // The sample stopped once it settled the question; the levels' own steps made page 1 alone.
    expect(knowledge.sampleJpegs(smallestSetting).size).toBeGreaterThanOrEqual(SETTLING_PAGES);
    expect(knowledge.sampleJpegs(smallestSetting).size).toBeLessThan(SAMPLE_PAGES);
    for (const step of [goodQualityStep, compressionLadders['under-5mb'][3]]) expect([...knowledge.sampleJpegs(step).keys()]).toEqual([0]);
    for (const step of compressionLadders['under-5mb'].slice(0, 3)) expect(knowledge.sampleJpegs(step).size).toBe(0);
  });
});

describe('a damaged file', () => {
  const FONT = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>';
  const page = (contents: number) => `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contents} 0 R >>`;
  // The page tree lists itself as its third kid: the viewer shows three pages and cannot draw the third.
  const loopingTree = rawPdf(
    ['<< /Type /Catalog /Pages 2 0 R >>', '<< /Type /Pages /Kids [6 0 R 7 0 R 2 0 R] /Count 3 >>', FONT, rawTextContent('Seite Eins'), rawTextContent('Seite Zwei'), page(4), page(5)],
    '/Root 1 0 R',
  );

  test.each(['good', 'under-5mb', 'under-2mb'] as const)('"%s" fails with the German sentence for the page that cannot be drawn', async (level) => {
    const source = await openPdfSource('Schleife.pdf', loopingTree);
    expect(source.pageCount).toBe(3);
    const pages = [0, 1, 2].map((index) => pageOf(source, index));
    await expect(compressForLevel(pages, sourceMap(source), level, { originalSize: loopingTree.length * 100 })).rejects.toMatchObject({
      name: 'EngineFailure',
      message: 'Die Datei „Schleife.pdf“ enthält auf Seite 3 Inhalte, die sich nicht zeichnen lassen. Möglicherweise ist sie beschädigt.',
    });
  });
});
