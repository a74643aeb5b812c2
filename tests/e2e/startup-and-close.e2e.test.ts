import { PDFDocument } from 'pdf-lib';
import { expect, test } from 'vitest';
import { addFakeShell, fakeShellState, requestWindowClose } from './fake-shell';
import { useServedApp } from './fixtures';

const app = useServedApp();

async function pdfBase64(pageCount: number): Promise<string> {
  const document = await PDFDocument.create();
  for (let n = 0; n < pageCount; n += 1) document.addPage([300, 400]);
  return Buffer.from(await document.save()).toString('base64');
}

test('inside the desktop program: start-up files open once, and closing with unsaved changes asks first', async () => {
  const context = await app.chromium.newContext();
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await addFakeShell(page, {
    startupPdfs: [
      { name: 'Erste.pdf', bytesBase64: await pdfBase64(1) },
      { name: 'Zweite.pdf', bytesBase64: await pdfBase64(2) },
    ],
  });
  await page.goto(app.url);

  // Two start-up files become one page list in the editor, which counts as unsaved.
  await expect.poll(() => page.locator('.status-text').textContent()).toBe(
    '3 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.',
  );
  await expect.poll(() => page.locator('.unsaved-pill').textContent()).toBe('Ungespeichert');
  await expect.poll(async () => (await fakeShellState(page)).unsaved).toBe(true);

  expect(await requestWindowClose(page)).toBe('asked');
  const dialog = page.getByRole('dialog', { name: 'Ungespeicherte Änderungen – trotzdem schließen?' });
  await expect.poll(() => dialog.isVisible()).toBe(true);
  expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Weiter bearbeiten');
  await dialog.getByRole('button', { name: 'Weiter bearbeiten' }).click();
  await expect.poll(() => dialog.count()).toBe(0);
  expect((await fakeShellState(page)).closeConfirmed).toBe(false);

  expect(await requestWindowClose(page)).toBe('asked');
  await page.getByRole('button', { name: 'Trotzdem schließen' }).click();
  await expect.poll(async () => (await fakeShellState(page)).closeConfirmed).toBe(true);

  // A reload starts afresh: the program hands its start-up files over only once.
  await page.reload();
  await expect.poll(() => page.locator('.status-text').textContent()).toBe('Bereit – wählen Sie eine Aufgabe aus.');
  const calls = (await fakeShellState(page)).calls.filter((call) => call.command === 'take_startup_pdfs');
  expect(calls).toHaveLength(2);
  expect(await page.locator('.unsaved-pill').count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
});

test('inside the desktop program with nothing unsaved, closing needs no question', async () => {
  const context = await app.chromium.newContext();
  const page = await context.newPage();
  await addFakeShell(page, { startupPdfs: [{ name: 'Eine.pdf', bytesBase64: await pdfBase64(1) }] });
  await page.goto(app.url);
  await expect.poll(() => page.locator('.status-text').textContent()).toBe('1 Seite geöffnet („Eine.pdf“).');
  expect(await page.locator('.unsaved-pill').count()).toBe(0);
  expect(await requestWindowClose(page)).toBe('closed');
  expect(await page.getByRole('dialog').count()).toBe(0);
  await context.close();
});
