import { expect, test } from 'vitest';
import { openAppPage, pdfWithPageWidths, statusText } from '../support/appPage.ts';
import { fakeShellState, requestWindowClose } from '../support/fakeShell.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp({}, { reusePages: true });

const pdfBase64 = async (pageCount: number) => (await pdfWithPageWidths(Array(pageCount).fill(300))).toString('base64');

test('inside the desktop program: start-up files open once, and closing with unsaved changes asks first', async () => {
  const { context, page, errors } = await openAppPage(app, {
    fakeShell: {
      startupPdfs: [
        { name: 'Erste.pdf', bytesBase64: await pdfBase64(1) },
        { name: 'Zweite.pdf', bytesBase64: await pdfBase64(2) },
      ],
    },
  });

  // Two start-up files become one page list in the editor, which counts as unsaved.
  await expect.poll(() => statusText(page)).toBe(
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
  await expect.poll(() => statusText(page)).toBe('Bereit – wählen Sie eine Aufgabe aus.');
  const calls = (await fakeShellState(page)).calls.filter((call) => call.command === 'take_startup_pdfs');
  expect(calls).toHaveLength(2);
  expect(await page.locator('.unsaved-pill').count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
});

test('inside the desktop program with nothing unsaved, closing needs no question', async () => {
  const { context, page } = await openAppPage(app, { fakeShell: { startupPdfs: [{ name: 'Eine.pdf', bytesBase64: await pdfBase64(1) }] } });
  await expect.poll(() => statusText(page)).toBe('1 Seite geöffnet („Eine.pdf“).');
  expect(await page.locator('.unsaved-pill').count()).toBe(0);
  expect(await requestWindowClose(page)).toBe('closed');
  expect(await page.getByRole('dialog').count()).toBe(0);
  await context.close();
});
