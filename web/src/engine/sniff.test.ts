import { expect, test } from 'vitest';
import { sniffPdf } from './sniff';

const ascii = (text: string) => new TextEncoder().encode(text);
const withMarkerAt = (offset: number) => {
  const bytes = new Uint8Array(offset + 20).fill(0x20);
  bytes.set(ascii('%PDF-1.7\n'), offset);
  return bytes;
};

test.each([
  ['4 bytes', ascii('%PDF'), 'Die Datei „x.pdf“ ist leer oder unvollständig und keine gültige PDF.'],
  ['a PNG named .pdf', new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), 'Die Datei „x.pdf“ ist eigentlich ein PNG-Bild – keine echte PDF (auch wenn sie auf .pdf endet).'],
  ['a JPEG', new Uint8Array([255, 216, 255, 224, 0, 16]), 'Die Datei „x.pdf“ ist eigentlich ein Foto (JPEG-Bild) – keine echte PDF.'],
  ['an Office file', new Uint8Array([80, 75, 3, 4, 20, 0]), 'Die Datei „x.pdf“ ist eine ZIP- oder Office-Datei – keine PDF.'],
  ['a GIF', ascii('GIF89a....'), 'Die Datei „x.pdf“ konnte nicht als PDF erkannt werden. Bitte wählen Sie eine echte PDF-Datei aus.'],
  ['a marker after byte 1024', withMarkerAt(1020), 'Die Datei „x.pdf“ konnte nicht als PDF erkannt werden. Bitte wählen Sie eine echte PDF-Datei aus.'],
])('%s is refused with its own sentence', (_, bytes, message) => {
  expect(sniffPdf(bytes, 'x.pdf')).toBe(message);
});

test.each([
  ['a marker at the start', ascii('%PDF-1.4\n%âãÏÓ\n')],
  ['a marker at byte 900 after other bytes', withMarkerAt(900)],
  ['a marker ending exactly at byte 1024', withMarkerAt(1019)],
])('%s passes', (_, bytes) => {
  expect(sniffPdf(bytes, 'x.pdf')).toBeNull();
});
