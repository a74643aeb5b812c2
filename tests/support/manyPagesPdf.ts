import { concatenated } from '../../web/src/engine/streamFilters.ts';

/**
 * A PDF of `pageCount` small pages written byte by byte, each with its own content stream
 * ("Seite N") and one shared font: long files in seconds, where the writing library would take
 * minutes to make them.
 */
export function manyPagesPdf(pageCount: number): Uint8Array {
  const encoder = new TextEncoder();
  const chunks: Uint8Array[] = [];
  const offsets: number[] = [];
  let length = 0;
  const write = (text: string) => {
    const bytes = encoder.encode(text);
    chunks.push(bytes);
    length += bytes.length;
  };
  const object = (number: number, body: string) => {
    offsets[number] = length;
    write(`${number} 0 obj\n${body}\nendobj\n`);
  };
  // 1 catalog, 2 page tree, 3 font; then per page: leaf, content.
  const firstPage = 4;
  const kids = Array.from({ length: pageCount }, (_, index) => `${firstPage + 2 * index} 0 R`);
  write('%PDF-1.7\n%\xE2\xE3\xCF\xD3\n');
  object(1, '<< /Type /Catalog /Pages 2 0 R >>');
  object(2, `<< /Type /Pages /Count ${pageCount} /Kids [${kids.join(' ')}] >>`);
  object(3, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>');
  for (let index = 0; index < pageCount; index += 1) {
    const leaf = firstPage + 2 * index;
    const content = `BT /F1 24 Tf 72 720 Td (Seite ${index + 1}) Tj ET`;
    object(leaf, `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${leaf + 1} 0 R >>`);
    object(leaf + 1, `<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
  }
  const size = firstPage + 2 * pageCount;
  const xref = length;
  const lines = ['xref', `0 ${size}`, '0000000000 65535 f '];
  for (let number = 1; number < size; number += 1) lines.push(`${String(offsets[number]).padStart(10, '0')} 00000 n `);
  write(`${lines.join('\n')}\ntrailer\n<< /Size ${size} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
  return concatenated(chunks, length);
}
