// Three-page files that a reader going from front to back reads otherwise than one that follows
// the cross-reference: objects defined twice, a second trailer, objects marked free, updates
// chained by /Prev, cross-reference streams. Whatever only the front-to-back reading finds
// shows the secret; a viewer shows "Seite EINS" (with "Betrag: 100 EUR"), "Seite ZWEI" and
// "Seite DREI" and nothing else.
import { SECRET } from './hostilePdfs';

const textContent = (lines: string[], top = 760) => lines.map((line, index) => `BT /F1 20 Tf 72 ${top - index * 40} Td (${line}) Tj ET`).join('\n');
const stream = (content: string, dict = '') => `<< ${dict} /Length ${content.length} >>\nstream\n${content}\nendstream`;
const page = (contents: string) => `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 800] /Resources << /Font << /F1 6 0 R >> >> /Contents ${contents} >>`;
const secretPage = (contents: number) => `<< /Type /Page /MediaBox [0 0 400 800] /Resources << /Font << /F1 6 0 R >> >> /Contents ${contents} 0 R >>`;
/** Drawn halfway down the page, where no page the app shows has ink. */
const secretContent = stream(textContent([SECRET, 'Betrag: 9999 EUR'], 400));

/** The objects every shape starts from: catalog 1, page tree 2, pages 3–5, font 6, contents 7–9. */
function baseObjects(thirdPageContents = '9 0 R'): Map<number, string> {
  return new Map([
    [1, '<< /Type /Catalog /Pages 2 0 R >>'],
    [2, '<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>'],
    [3, page('7 0 R')],
    [4, page('8 0 R')],
    [5, page(thirdPageContents)],
    [6, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'],
    [7, stream(textContent(['Seite EINS', 'Betrag: 100 EUR']))],
    [8, stream(textContent(['Seite ZWEI']))],
    [9, stream(textContent(['Seite DREI']))],
  ]);
}

/** A file written piece by piece; the cross-reference names only what it is told to. */
class RawFile {
  private text = '%PDF-1.7\n';
  readonly offsets = new Map<number, number>();

  object(num: number, body: string): this {
    this.offsets.set(num, this.text.length);
    this.text += `${num} 0 obj\n${body}\nendobj\n`;
    return this;
  }

  objects(objects: Map<number, string>): this {
    for (const [num, body] of objects) this.object(num, body);
    return this;
  }

  raw(text: string): this {
    this.text += text;
    return this;
  }

  get length(): number {
    return this.text.length;
  }

  /** A table naming `entries` (offset or free) and the trailer after it; returns where it starts. */
  table(entries: Map<number, number | 'free'>, trailer: string): number {
    const start = this.text.length;
    const numbers = [...entries.keys()].sort((a, b) => a - b);
    this.text += 'xref\n0 1\n0000000000 65535 f \n';
    for (const num of numbers) {
      const entry = entries.get(num)!;
      this.text += `${num} 1\n${entry === 'free' ? '0000000000 00001 f' : `${String(entry).padStart(10, '0')} 00000 n`} \n`;
    }
    this.text += `trailer\n<< ${trailer} >>\n`;
    return start;
  }

  end(startxref: number): Uint8Array {
    this.text += `startxref\n${startxref}\n%%EOF\n`;
    return Uint8Array.from(this.text, (char) => char.charCodeAt(0));
  }

  /** Where each of `numbers` was last written. */
  at(numbers: number[]): Map<number, number | 'free'> {
    return new Map(numbers.map((num) => [num, this.offsets.get(num)!]));
  }
}

const upTo = (last: number) => Array.from({ length: last }, (_, index) => index + 1);

/** Page 10 shows the secret, with its content 11. */
const secretPageObjects = (file: RawFile) => file.object(10, secretPage(11)).object(11, secretContent);

export const twoReadingShapes: Array<{ shape: string; make: () => Uint8Array }> = [
  {
    shape: 'a page-tree node defined twice',
    make: () => {
      const file = new RawFile().objects(baseObjects());
      const named = file.at(upTo(9));
      // The later definition puts a secret page first and page 2 before page 1.
      secretPageObjects(file).object(2, '<< /Type /Pages /Kids [10 0 R 4 0 R 3 0 R 5 0 R] /Count 4 >>');
      return file.end(file.table(named, '/Size 10 /Root 1 0 R'));
    },
  },
  {
    shape: 'a second trailer after the one startxref names',
    make: () => {
      const file = new RawFile().objects(baseObjects());
      const named = file.at(upTo(9));
      secretPageObjects(file)
        .object(12, '<< /Type /Catalog /Pages 13 0 R >>')
        .object(13, '<< /Type /Pages /Kids [10 0 R 4 0 R 3 0 R 5 0 R] /Count 4 >>');
      const start = file.table(named, '/Size 10 /Root 1 0 R');
      return file.raw('trailer\n<< /Size 14 /Root 12 0 R >>\n').end(start);
    },
  },
  {
    shape: 'a content stream defined twice',
    make: () => {
      const file = new RawFile().objects(baseObjects());
      const named = file.at(upTo(9));
      file.object(7, secretContent);
      return file.end(file.table(named, '/Size 10 /Root 1 0 R'));
    },
  },
  {
    shape: 'a content stream the cross-reference marks free',
    make: () => {
      // Page 3 shows nothing: its content is free.
      const file = new RawFile().objects(baseObjects('10 0 R')).object(10, secretContent);
      const entries = file.at(upTo(9)).set(10, 'free');
      return file.end(file.table(entries, '/Size 11 /Root 1 0 R'));
    },
  },
  {
    shape: 'an update chained by /Prev that frees a content stream',
    make: () => {
      const file = new RawFile().objects(baseObjects('10 0 R')).object(10, secretContent);
      const first = file.table(file.at(upTo(10)), '/Size 11 /Root 1 0 R');
      file.raw(`startxref\n${first}\n%%EOF\n`);
      // The update rewrites page 2's content and frees the stream that page 3 still names.
      file.object(8, stream(textContent(['Seite ZWEI'])));
      const update = file.table(file.at([8]).set(10, 'free'), `/Size 11 /Root 1 0 R /Prev ${first}`);
      return file.end(update);
    },
  },
  {
    shape: 'a cross-reference stream with an object stream, and a page-tree node defined again after it',
    make: () => {
      const objects = baseObjects();
      const file = new RawFile();
      // Catalog, page tree, pages and font live in object stream 12; the contents on their own.
      const packed = [1, 2, 3, 4, 5, 6];
      let header = '';
      let body = '';
      for (const num of packed) {
        header += `${num} ${body.length} `;
        body += `${objects.get(num)}\n`;
      }
      file.object(12, stream(`${header}\n${body}`, `/Type /ObjStm /N ${packed.length} /First ${header.length + 1}`));
      for (const num of [7, 8, 9]) file.object(num, objects.get(num)!);
      secretPageObjects(file);
      const xrefStart = file.length;
      const row = (type: number, field2: number, field3: number) =>
        String.fromCharCode(type, (field2 >>> 24) & 255, (field2 >>> 16) & 255, (field2 >>> 8) & 255, field2 & 255, (field3 >>> 8) & 255, field3 & 255);
      let rows = row(0, 0, 65535);
      for (let num = 1; num <= 13; num += 1) {
        if (packed.includes(num)) rows += row(2, 12, packed.indexOf(num));
        else if (num === 13) rows += row(1, xrefStart, 0);
        else if ([7, 8, 9, 12].includes(num)) rows += row(1, file.offsets.get(num)!, 0);
        else rows += row(0, 0, 1);
      }
      file.object(13, stream(rows, '/Type /XRef /Size 14 /W [1 4 2] /Root 1 0 R'));
      // Written after the cross-reference stream and named by nothing.
      file.object(2, '<< /Type /Pages /Kids [10 0 R 4 0 R 3 0 R 5 0 R] /Count 4 >>');
      return file.end(xrefStart);
    },
  },
  {
    shape: 'an entry on the way to page 1 that holds another object, with a content stream defined twice',
    make: () => {
      // The renderer indexes the whole file when it meets such an entry while opening it: then
      // the later definition counts, and the earlier one, which the cross-reference names, holds the secret.
      const file = new RawFile().object(7, secretContent);
      const named = file.at([7]);
      file.objects(baseObjects());
      for (const num of [1, 2, 4, 5, 6, 8, 9]) named.set(num, file.offsets.get(num)!);
      named.set(3, file.offsets.get(4)!);
      return file.end(file.table(named, '/Size 10 /Root 1 0 R'));
    },
  },
  {
    shape: 'a cross-reference that points nowhere, with a content stream defined twice',
    make: () => {
      // Every reader indexes such a file, and the later definition counts: the earlier one holds the secret.
      const objects = baseObjects();
      const file = new RawFile().object(7, secretContent).objects(objects);
      return file.raw('trailer\n<< /Size 10 /Root 1 0 R >>\n').end(3);
    },
  },
];

/**
 * A linearized file whose linearization names another page object as page 1 than its page tree
 * does: the app shows that object first, "Seite EINS"; the tree's first page, which holds the
 * secret, is shown nowhere. Both readers follow the same cross-reference here: only asking the
 * renderer which object it shows tells the writer. With `unreadable`, that page object begins with
 * a stray number, which the renderer skips and the writer cannot read: the page can only be drawn.
 */
export function linearizedElsewherePdf(unreadable = false): Uint8Array {
  const bodies = new Map<number, string>([
    [2, '<< /Type /Catalog /Pages 3 0 R >>'],
    [3, '<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>'],
    [4, '<< /Type /Page /Parent 3 0 R /MediaBox [0 0 400 800] /Resources << /Font << /F1 7 0 R >> >> /Contents 8 0 R >>'],
    [5, '<< /Type /Page /Parent 3 0 R /MediaBox [0 0 400 800] /Resources << /Font << /F1 7 0 R >> >> /Contents 9 0 R >>'],
    [6, '<< /Type /Page /Parent 3 0 R /MediaBox [0 0 400 800] /Resources << /Font << /F1 7 0 R >> >> /Contents 10 0 R >>'],
    [7, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>'],
    [8, secretContent],
    [9, stream(textContent(['Seite ZWEI']))],
    [10, stream(textContent(['Seite DREI']))],
    [11, `<< ${unreadable ? '42 ' : ''}/Type /Page /Parent 3 0 R /MediaBox [0 0 400 800] /Resources << /Font << /F1 7 0 R >> >> /Contents 12 0 R >>`],
    [12, stream(textContent(['Seite EINS', 'Betrag: 100 EUR']))],
  ]);
  const size = bodies.size + 2;
  const objectText = (num: number, body: string) => `${num} 0 obj\n${body}\nendobj\n`;
  const linearization = (length: number) =>
    objectText(1, `<< /Linearized 1 /L ${String(length).padStart(10, '0')} /H [1 1] /O 11 /E 1 /N 3 /T 1 >>`);
  const head = `%PDF-1.7\n${linearization(0)}`;
  const trailer = `trailer\n<< /Size ${size} /Root 2 0 R >>\n`;
  const tableLength = `xref\n0 ${size}\n`.length + size * 20 + trailer.length;
  const offsets = new Map<number, number>([[1, '%PDF-1.7\n'.length]]);
  let body = '';
  for (const [num, text] of bodies) {
    offsets.set(num, head.length + tableLength + body.length);
    body += objectText(num, text);
  }
  let table = `xref\n0 ${size}\n0000000000 65535 f \n`;
  for (let num = 1; num < size; num += 1) table += `${String(offsets.get(num)).padStart(10, '0')} 00000 n \n`;
  table += trailer;
  const tail = `startxref\n${head.length}\n%%EOF\n`;
  const total = head.length + table.length + body.length + tail.length;
  const text = `%PDF-1.7\n${linearization(total)}${table}${body}${tail}`;
  return Uint8Array.from(text, (char) => char.charCodeAt(0));
}

/**
 * Page 2's entry holds another object. The renderer looks up only the first and the last page
 * while opening, and finds the last by the counts of the two branches, past page 2: it reads the
 * file through its cross-reference and cannot show page 2. Page 1's content is defined again later
 * with the secret, which only indexing the whole file would find.
 */
export function misplacedMiddlePagePdf(): Uint8Array {
  const objects = baseObjects();
  objects.set(2, '<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 3 >>');
  objects.set(10, '<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 2 >>');
  objects.set(11, '<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>');
  const file = new RawFile().objects(objects);
  const named = file.at([...objects.keys()]);
  named.set(4, file.offsets.get(5)!);
  file.object(7, secretContent);
  return file.end(file.table(named, '/Size 12 /Root 1 0 R'));
}
