import { PDFArray, PDFDict, PDFDocument, PDFName, PDFNumber, PDFRef, PDFStream, ParseSpeeds, type PDFContext, type PDFObject } from '@cantoo/pdf-lib';
import type { Source } from './model';

// The parser worker decodes a page's images in one go and answers nothing meanwhile: how long
// it may stay silent on a sound page depends on how many pixels the page's images hold. Only
// the dictionaries are read, so an encrypted file needs no password here.

const SUBTYPE = PDFName.of('Subtype');
const IMAGE = PDFName.of('Image');
const TYPE = PDFName.of('Type');
const WIDTH = PDFName.of('Width');
const HEIGHT = PDFName.of('Height');
// Links and the page tree lead to other pages, whose images this page does not decode.
const OTHER_PAGES = new Set(['Parent', 'P', 'Dest', 'D', 'A', 'PA', 'Next', 'First', 'Last', 'Prev']);
const PAGE_TYPES = new Set(['/Page', '/Pages']);
// A page whose resources hold more objects than this is not looked through further.
const OBJECTS_AT_MOST = 200_000;

const pixelsBySource = new Map<string, Promise<readonly number[]>>();

/**
 * The pixels of all images the page can draw (through its resources, forms, patterns, fonts
 * and annotation appearances), each image counted once; 0 where the file cannot be read so.
 */
export async function pageImagePixels(source: Source, pageIndex: number): Promise<number> {
  let pages = pixelsBySource.get(source.id);
  if (!pages) {
    pages = countPages(source.bytes).catch(() => []);
    pixelsBySource.set(source.id, pages);
  }
  return (await pages)[pageIndex] ?? 0;
}

async function countPages(bytes: Uint8Array): Promise<number[]> {
  const document = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false, parseSpeed: ParseSpeeds.Fast });
  return document.getPages().map((page) => {
    const roots = [page.node.Resources(), page.node.get(PDFName.of('Annots'))];
    return imagePixels(document.context, roots.filter((root): root is PDFObject => root !== undefined));
  });
}

function imagePixels(context: PDFContext, roots: PDFObject[]): number {
  const seen = new Set<PDFObject>();
  const pending = [...roots];
  let pixels = 0;
  while (pending.length > 0 && seen.size < OBJECTS_AT_MOST) {
    const next = pending.pop()!;
    const object = next instanceof PDFRef ? context.lookup(next) : next;
    if (!object || seen.has(object)) continue;
    seen.add(object);
    if (object instanceof PDFArray) {
      pending.push(...object.asArray());
      continue;
    }
    const dict = object instanceof PDFStream ? object.dict : object instanceof PDFDict ? object : undefined;
    if (!dict || PAGE_TYPES.has(String(dict.get(TYPE)))) continue;
    if (object instanceof PDFStream && dict.get(SUBTYPE) === IMAGE) pixels += dimension(context, dict, WIDTH) * dimension(context, dict, HEIGHT);
    for (const [key, value] of dict.entries()) if (!OTHER_PAGES.has(key.decodeText())) pending.push(value);
  }
  return pixels;
}

function dimension(context: PDFContext, dict: PDFDict, key: PDFName): number {
  const value = context.lookup(dict.get(key));
  return value instanceof PDFNumber && value.asNumber() > 0 ? value.asNumber() : 0;
}
