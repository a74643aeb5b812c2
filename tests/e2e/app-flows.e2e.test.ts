import { PDFDocument } from '@cantoo/pdf-lib';
import { expect, test } from 'vitest';
import { choosePdfs, downloadFrom, openAppPage, pdfWithPageWidths, statusText } from '../support/appPage.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp();

const PNG_BYTES = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');

test('open, append, rotate, remove and undo; Ctrl+S downloads the copy with exactly those pages', async () => {
  const { context, page, errors } = await openAppPage(app);
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Bericht.pdf', buffer: await pdfWithPageWidths([200, 210, 220]) }]);
  await expect.poll(() => statusText(page)).toBe('3 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.');
  await expect.poll(() => page.locator('.unsaved-pill').count()).toBe(0);

  await choosePdfs(page, 'PDF hinzufügen', [{ name: 'Anhang.pdf', buffer: await pdfWithPageWidths([300, 310]) }]);
  await expect.poll(() => statusText(page)).toBe('2 weitere Seiten hinzugefügt.');

  // The first appended page is current: turn it.
  await page.getByRole('button', { name: 'Drehen', exact: true }).click();
  await expect.poll(() => statusText(page)).toBe('Seite 4 um 90 Grad gedreht.');

  // Two pages back to page 2 of the report, and remove it.
  await page.keyboard.press('Control+PageUp');
  await page.keyboard.press('Control+PageUp');
  await page.getByRole('button', { name: 'Löschen', exact: true }).click();
  await expect.poll(() => statusText(page)).toBe('Seite 2 entfernt (mit „Rückgängig“ holen Sie sie zurück).');

  // A last turn, taken back with undo.
  await page.getByRole('button', { name: 'Drehen', exact: true }).click();
  await page.getByRole('button', { name: 'Rückgängig', exact: true }).click();
  await expect.poll(() => statusText(page)).toBe('Letzter Schritt rückgängig gemacht.');
  await expect.poll(() => page.locator('.unsaved-pill').textContent()).toBe('Ungespeichert');

  const download = await downloadFrom(page, () => page.keyboard.press('Control+s'));
  expect(download.name).toBe('Zusammengefuegt-Kopie.pdf');
  const written = await PDFDocument.load(download.bytes);
  expect(written.getPages().map((sheet) => [sheet.getSize().width, sheet.getRotation().angle])).toEqual([
    [200, 0],
    [220, 0],
    [300, 90],
    [310, 0],
  ]);
  await expect.poll(() => statusText(page)).toBe(
    'Als neue Kopie gespeichert: „Zusammengefuegt-Kopie.pdf“. Ihr Original blieb unverändert.',
  );
  await expect.poll(() => page.locator('.unsaved-pill').count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
});

test('a file that is no PDF shows the German notice and nothing else changes', async () => {
  const { context, page, errors } = await openAppPage(app);
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Foto.pdf', buffer: PNG_BYTES }]);
  await expect
    .poll(() => page.getByRole('alert').textContent())
    .toBe('Die Datei „Foto.pdf“ ist eigentlich ein PNG-Bild – keine echte PDF (auch wenn sie auf .pdf endet).');
  expect(await statusText(page)).toBe('Öffnen fehlgeschlagen.');
  expect(await page.getByRole('button', { name: 'PDF vom Gerät wählen', exact: true }).isVisible()).toBe(true);

  // With a document open, the document stays exactly as it was.
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Bericht.pdf', buffer: await pdfWithPageWidths([200, 210]) }]);
  await expect.poll(() => page.locator('.rail-count').textContent()).toBe('1 / 2');
  expect(await page.getByRole('alert').count()).toBe(0);
  await choosePdfs(page, 'PDF hinzufügen', [{ name: 'Foto.pdf', buffer: PNG_BYTES }]);
  await expect.poll(() => statusText(page)).toBe('Öffnen fehlgeschlagen.');
  expect(await page.getByRole('alert').textContent()).toContain('„Foto.pdf“ ist eigentlich ein PNG-Bild');
  expect(await page.locator('.rail-count').textContent()).toBe('1 / 2');
  expect(await page.locator('.unsaved-pill').count()).toBe(0);
  expect(await page.getByRole('button', { name: 'Rückgängig', exact: true }).isDisabled()).toBe(true);
  expect(errors).toEqual([]);
  await context.close();
});
