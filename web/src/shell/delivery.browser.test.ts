import { afterEach, expect, test } from 'vitest';
import { commands } from 'vitest/browser';
import { bytesToBase64 } from './base64';
import { savePdfFile, savePdfFiles } from './delivery';

const pickers = window as unknown as Record<string, unknown>;
const saved = { save: pickers.showSaveFilePicker, directory: pickers.showDirectoryPicker };

afterEach(() => {
  pickers.showSaveFilePicker = saved.save;
  pickers.showDirectoryPicker = saved.directory;
});

/** A browser without the File System Access pickers: every file goes out as a download. */
function withoutPickers() {
  pickers.showSaveFilePicker = undefined;
  pickers.showDirectoryPicker = undefined;
}

function pdfBytes(label: string): Uint8Array {
  return new TextEncoder().encode(`%PDF-1.7\n% ${label}\n%%EOF\n`);
}

test('one PDF arrives as a download with its name and bytes', async () => {
  withoutPickers();
  await commands.startDownloadCapture();
  const bytes = pdfBytes('Bericht');
  expect(await savePdfFile(bytes, 'Bericht-Kopie')).toEqual({ name: 'Bericht-Kopie.pdf' });
  expect(await commands.takeDownloads(1)).toEqual([{ name: 'Bericht-Kopie.pdf', base64: bytesToBase64(bytes) }]);
});

test('three PDFs arrive as three downloads in list order', async () => {
  withoutPickers();
  await commands.startDownloadCapture();
  const files = ['Bericht-Teil-1-Seiten-1-3.pdf', 'Bericht-Teil-2-Seite-4.pdf', 'Bericht-Teil-3-Seiten-5-9.pdf'].map(
    (name) => ({ name, bytes: pdfBytes(name) }),
  );
  expect(await savePdfFiles(files)).toEqual({ savedCount: 3 });
  const arrived = await commands.takeDownloads(3);
  expect(arrived).toEqual(files.map((file) => ({ name: file.name, base64: bytesToBase64(file.bytes) })));
});

test("Chromium's own pickers refuse to open outside a user action, and the files still arrive as downloads", async () => {
  expect(typeof pickers.showSaveFilePicker).toBe('function');
  expect(typeof pickers.showDirectoryPicker).toBe('function');
  await commands.startDownloadCapture();
  const single = pdfBytes('einzeln');
  expect(await savePdfFile(single, 'Einzeln.PDF')).toEqual({ name: 'Einzeln.PDF' });
  const parts = [
    { name: 'Teil-1.pdf', bytes: pdfBytes('1') },
    { name: 'Teil-2.pdf', bytes: pdfBytes('2') },
  ];
  expect(await savePdfFiles(parts)).toEqual({ savedCount: 2 });
  expect(await commands.takeDownloads(3)).toEqual([
    { name: 'Einzeln.PDF', base64: bytesToBase64(single) },
    ...parts.map((part) => ({ name: part.name, base64: bytesToBase64(part.bytes) })),
  ]);
});
