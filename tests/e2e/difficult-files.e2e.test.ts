import { readFile } from 'node:fs/promises';
import type { Browser, Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { PAGE_WORK_BUDGET_MS, PARSER_ANSWER_WAIT_MS } from '../../web/src/engine/pageWork.ts';
import { choosePdfs, downloadFrom, openAppPage, statusText } from '../support/appPage.ts';
import { decompressedText, pdfimagesList, pdftotext, popplerPixels, qpdfCheck, qpdfEncrypt, qpdfEncryption } from '../support/pdfTools.ts';
import { useServedApp } from '../support/servedApp.ts';
import { SECRET, unreadablePartsPdf } from '../support/hostilePdfs.ts';
import { runawayPdf, textPdf } from '../support/testPdfs.ts';

const app = useServedApp({}, { reusePages: true });
// The budget and the wait for the worker's answer, three times: the endless page builds in
// pieces, and a loaded worker may answer between two of them once or twice before it is
// found stuck. Then a loaded machine's slack.
const SHOWN_WITHIN_MS = 3 * (PAGE_WORK_BUDGET_MS + PARSER_ANSWER_WAIT_MS) + 5000;

/** Resident memory of all the browser's processes together, in MiB, as the system counts it. */
async function browserMemoryMiB(browser: Browser): Promise<number> {
  const session = await browser.newBrowserCDPSession();
  try {
    const { processInfo } = (await session.send('SystemInfo.getProcessInfo')) as { processInfo: Array<{ id: number }> };
    let kib = 0;
    for (const { id } of processInfo) {
      const status = await readFile(`/proc/${id}/status`, 'utf8').catch(() => '');
      kib += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    }
    return kib / 1024;
  } finally {
    await session.detach();
  }
}

/** Samples the browser's memory four times a second until stopped; resolves with every sample. */
function recordMemory(browser: Browser): { stop: () => Promise<number[]> } {
  const samples: number[] = [];
  let running = true;
  const sampling = (async () => {
    while (running) {
      samples.push(await browserMemoryMiB(browser));
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  })();
  return {
    stop: async () => {
      running = false;
      await sampling;
      return samples;
    },
  };
}

const sheet = (page: Page, index: number) => page.locator(`section[data-page-index="${index}"]`);
const sheetHasInk = (page: Page, index: number) =>
  sheet(page, index)
    .locator('.document-canvas')
    .evaluate((canvas: HTMLCanvasElement) => {
      if (canvas.width === 0) return false;
      const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
      return data.some((value, index) => index % 4 === 0 && value < 128);
    })
    .catch(() => false);

test('a page that draws itself without end shows that it cannot be drawn within the budget; the editor goes on and memory stays bounded', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400, freshContext: true });
  const before = await browserMemoryMiB(app.chromium.browser);
  const memory = recordMemory(app.chromium.browser);

  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Endlos.pdf', buffer: Buffer.from(await runawayPdf()) }]);
  const opened = Date.now();
  await expect
    .poll(() => sheet(page, 0).locator('.sheet-error').textContent().catch(() => null), { timeout: SHOWN_WITHIN_MS })
    .toBe('Diese Seite konnte leider nicht als Vorschau gezeichnet werden.');
  expect(Date.now() - opened).toBeLessThan(SHOWN_WITHIN_MS);
  await expect.poll(() => sheetHasInk(page, 1)).toBe(true);

  // A second file opens into the same editor and draws.
  await choosePdfs(page, 'PDF hinzufügen', [{ name: 'Zweite.pdf', buffer: Buffer.from(await textPdf(['Zweite Datei'])) }]);
  await expect.poll(() => sheetHasInk(page, 2)).toBe(true);

  // The page grew for no longer than the budget, and grows no more: left alone, it would
  // gain several hundred MiB during these three seconds. How much it gains within the budget
  // depends on the machine's speed: an idle fast machine reaches about 1.7 GiB.
  const settled = await browserMemoryMiB(app.chromium.browser);
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const later = await browserMemoryMiB(app.chromium.browser);
  const samples = await memory.stop();
  expect(Math.max(...samples) - before).toBeLessThan(2560);
  expect(later - settled).toBeLessThan(64);
  expect(errors).toEqual([]);
  await context.close();
});

const RESTRICTED = 'Die Datei „Auszug.pdf“ ist verschlüsselt und gegen Änderungen geschützt. Bitte öffnen Sie zuerst eine ungeschützte Kopie.';

async function openInEditor(page: Page, name: string, bytes: Uint8Array) {
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name, buffer: Buffer.from(bytes) }]);
}

test('a file protected against changes opens, is shown and says so; saving a copy of it is refused and writes nothing', async () => {
  const { context, page, errors } = await openAppPage(app);
  const downloads: string[] = [];
  page.on('download', (download) => downloads.push(download.suggestedFilename()));
  await openInEditor(page, 'Auszug.pdf', await qpdfEncrypt(await textPdf(['Kontostand']), { modify: 'none' }));
  await expect.poll(() => statusText(page)).toBe(`1 Seite geöffnet („Auszug.pdf“). ${RESTRICTED}`);
  await expect.poll(() => sheetHasInk(page, 0)).toBe(true);
  // Phones show no status line: the notice says it there, before anything is edited.
  await page.setViewportSize({ width: 390, height: 820 });
  expect(await page.locator('.statusbar').isVisible()).toBe(false);
  expect(await page.getByRole('status').filter({ hasText: RESTRICTED }).isVisible()).toBe(true);

  await page.keyboard.press('Control+s');
  await expect.poll(() => page.getByRole('alert').textContent()).toBe(RESTRICTED);
  expect(await statusText(page)).toBe('Vorgang fehlgeschlagen.');
  expect(downloads).toEqual([]);
  expect(errors).toEqual([]);
  await context.close();
});

test('a file protected only by an owner password that allows changes is saved as an unencrypted copy', async () => {
  const { context, page, errors } = await openAppPage(app);
  await openInEditor(page, 'Auszug.pdf', await qpdfEncrypt(await textPdf(['Kontostand']), { bits: 128, aes: true, modify: 'all' }));
  await expect.poll(() => statusText(page)).toBe('1 Seite geöffnet („Auszug.pdf“).');
  const download = await downloadFrom(page, () => page.keyboard.press('Control+s'));
  expect(download.name).toBe('Auszug-Kopie.pdf');
  await qpdfCheck(download.bytes);
  expect(await qpdfEncryption(download.bytes)).toMatch(/not encrypted/);
  expect((await pdftotext(download.bytes)).trim()).toBe('Kontostand');
  expect(errors).toEqual([]);
  await context.close();
});

test('ticked pages whose content cannot all be read: the saved extract says which page became a picture and where something was left out', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await page.getByRole('button', { name: 'PDF aufteilen' }).click();
  await choosePdfs(page, 'PDF zum Aufteilen wählen', [{ name: 'Teils-lesbar.pdf', buffer: Buffer.from(await unreadablePartsPdf()) }]);
  await page.getByRole('tab', { name: 'Seiten ordnen & herauslösen' }).click();
  for (const number of [1, 3]) await page.getByRole('group', { name: `Seite ${number}`, exact: true }).getByRole('button', { name: 'Auswählen' }).click();
  const extract = await downloadFrom(page, () => page.getByRole('button', { name: '2 gewählte Seiten als PDF speichern', exact: true }).click());
  const note = 'Seite 1 wurde als Bild übernommen, weil ihr Inhalt nicht gelesen werden konnte. Auf Seite 2 wurde weggelassen, was nicht gelesen werden konnte.';
  await expect.poll(() => statusText(page)).toBe(`Als neue Kopie gespeichert: „Teils-lesbar-Auswahl.pdf“. Ihr Original blieb unverändert. ${note}`);
  // Phones show no status line: the notice says it there.
  expect(await page.locator('.notice-banner.notice-info').textContent()).toBe(note);
  await page.setViewportSize({ width: 390, height: 820 });
  expect(await page.locator('.statusbar').isVisible()).toBe(false);
  expect(await page.getByRole('status').filter({ hasText: note }).isVisible()).toBe(true);

  // Page 1 is one picture of the page as it was shown, page 2 a copy with its text; nothing of the page left out came along.
  expect(extract.name).toBe('Teils-lesbar-Auswahl.pdf');
  await qpdfCheck(extract.bytes);
  expect((await pdfimagesList(extract.bytes)).map((image) => image.page)).toEqual([1]);
  const texts = (await pdftotext(extract.bytes)).split('\f');
  expect(texts.slice(0, 2).map((text) => text.split(/\s+/).join(' ').trim())).toEqual(['', 'Seite DREI Kopfzeile']);
  expect(await decompressedText(extract.bytes)).not.toContain(SECRET);
  // The blue header the first page paints, in the picture.
  expect((await popplerPixels(extract.bytes, 1)).rgb(90, 150)).toEqual([0, 0, 255]);
  expect(errors).toEqual([]);
  await context.close();
});
