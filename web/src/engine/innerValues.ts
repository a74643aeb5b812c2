import { PDFArray, PDFDict, PDFStream, type PDFObject } from '@cantoo/pdf-lib';

/** The values directly inside a dictionary, an array or a stream's dictionary; none inside anything else. */
export function innerValues(value: PDFObject): PDFObject[] {
  if (value instanceof PDFDict) return value.values();
  if (value instanceof PDFArray) return value.asArray();
  if (value instanceof PDFStream) return value.dict.values();
  return [];
}
