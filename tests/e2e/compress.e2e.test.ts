import { beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { formatBytes } from '../../web/src/engine/sizes.ts';
import { choosePdfs, downloadFrom, openAppPage, pdfWithPageWidths, statusText } from '../support/appPage.ts';
import { noFindingsIn, scan as axeScan, type Finding } from '../support/axe.ts';
import { rendererImageCacheMiB } from '../support/browserMemory.ts';
import { pdfinfo, pdftotext, qpdfCheck } from '../support/pdfTools.ts';
import { scanPdf } from '../support/scanPdf.ts';
import { pageImages, rawPdf, rawTextContent, textPdf } from '../support/testPdfs.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp({}, { reusePages: true });
const SCAN_PAGES = 4;
// Computing four levels of a scan takes its time on a loaded machine.
const LONG_TEST_MS = 300_000;
let scan: Buffer;
/** For the scans of the screen's look: the same pages at a lower resolution. */
let smallScan: Buffer;
/** Enough pages that one raster level is still drawing many of them when the screen is left. */
let longScan: Buffer;

beforeAll(async () => {
  const context = await app.chromium.newContext();
  const page = await context.newPage();
  // Finer than any level draws (1.55 pixels per point, 112 dpi): each level's pages are as a 300 dpi
  // scan gives them, at a quarter of the pixels to decode.
  scan = await scanPdf(page, { pageCount: SCAN_PAGES, dpi: 150 });
  smallScan = await scanPdf(page, { pageCount: 2, dpi: 100 });
  longScan = await scanPdf(page, { pageCount: 10, dpi: 150 });
  await context.close();
});

/** From the start screen through the intake (whose main area has the same name) to the compression screen. */
async function openInCompression(page: Page, file = scan, name = 'Scan.pdf'): Promise<void> {
  await page.getByRole('button', { name: /^PDF verkleinern / }).click();
  await choosePdfs(page, 'PDF zum Verkleinern wählen', [{ name, buffer: file }]);
  await expect.poll(() => page.locator('main.compress-stage').count()).toBe(1);
}

const chipTexts = (page: Page) => page.locator('.goal-size-chip').allTextContents();
const loadingChips = (page: Page) => page.locator('.goal-size-chip.is-loading').count();
const newSize = (page: Page) => page.locator('.size-box-new .size-val').textContent();
const card = (page: Page, title: string) => page.getByRole('radio', { name: new RegExp(title) });

async function allLevelsComputed(page: Page): Promise<void> {
  await expect.poll(() => loadingChips(page), { timeout: LONG_TEST_MS / 2 }).toBe(0);
  await expect.poll(() => page.getByRole('button', { name: 'Abbrechen' }).count()).toBe(0);
}

function saveChosen(page: Page) {
  return downloadFrom(page, () => page.getByRole('button', { name: 'Verkleinerte Kopie speichern' }).click());
}

test('a scan: all four sizes, the preview, the saved copy of the shown size, a turned page, and the metadata box', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openInCompression(page);
  expect(await page.locator('.compress-heading-pill').textContent()).toBe(`PDF verkleinern (${SCAN_PAGES} Seiten)`);
  expect(await page.locator('.size-box:not(.size-box-new) .size-val').textContent()).toBe(formatBytes(scan.length));
  await allLevelsComputed(page);
  const sizes = await chipTexts(page);
  expect(sizes.every((size) => /^\d+(,\d+)? (B|KB|MB)$/.test(size))).toBe(true);
  const preview = page.getByRole('img', { name: 'Vorschau der ersten Seite nach dem Verkleinern' });
  expect(await preview.evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth)).toBeGreaterThan(100);

  // A chosen level is saved as exactly the file whose size it shows.
  await card(page, 'Mittel kleiner').click();
  expect(await statusText(page)).toBe(`Vorschau gewechselt (Gute Qualität): neue Größe ${sizes[1]}.`);
  expect(await newSize(page)).toBe(sizes[1]);
  const good = await saveChosen(page);
  expect(good.name).toBe('Scan-klein.pdf');
  expect(formatBytes(good.bytes.length)).toBe(sizes[1]);
  await qpdfCheck(good.bytes);
  expect(await pdfinfo(good.bytes)).toMatch(new RegExp(`Pages:\\s+${SCAN_PAGES}\\n`));

  // "Stark kleiner" keeps within 5 MB with one of its own steps.
  await card(page, 'Stark kleiner').click();
  expect(await page.getByRole('status').filter({ hasText: '% kleiner' }).textContent()).toMatch(/\((Gute Qualität|Kompakt|Sehr kompakt|Extra klein)\)/);
  expect(await card(page, 'Stark kleiner').textContent()).not.toContain('nicht erreicht');
  const strong = await saveChosen(page);
  expect(strong.bytes.length).toBeLessThanOrEqual(5 * 1024 * 1024);
  expect(formatBytes(strong.bytes.length)).toBe(sizes[2]);
  await qpdfCheck(strong.bytes);

  // Unticking the metadata box starts over, with the chosen level first.
  const metadata = page.getByRole('checkbox', { name: /Versteckte Datei-Infos \(Metadaten\) entfernen/ });
  expect(await metadata.isChecked()).toBe(true);
  await metadata.uncheck();
  expect(await loadingChips(page)).toBe(4);
  expect(await page.getByRole('button', { name: 'Abbrechen' }).count()).toBe(1);
  await expect.poll(() => statusText(page), { timeout: LONG_TEST_MS / 2 }).toMatch(/^Vorschau fertig \(/);
  expect(await loadingChips(page)).toBeGreaterThanOrEqual(2);

  // A page turned in the editor comes out landscape.
  await page.getByRole('button', { name: 'Zurück zum Bearbeiten' }).click();
  await page.getByRole('button', { name: 'Drehen', exact: true }).click();
  await expect.poll(() => statusText(page)).toBe('Seite 1 um 90 Grad gedreht.');
  await page.getByRole('button', { name: 'Datei' }).click();
  await page.getByRole('menuitem', { name: 'PDF verkleinern' }).click();
  await expect.poll(() => chipTexts(page).then((texts) => texts[2]), { timeout: LONG_TEST_MS / 2 }).toMatch(/B$/);
  const turned = await saveChosen(page);
  const info = await pdfinfo(turned.bytes, ['-f', '1', '-l', '2']);
  expect(info).toMatch(/Page\s+1 size:\s+841\.89 x 595\.28 pts/);
  expect(info).toMatch(/Page\s+2 size:\s+595\.28 x 841\.89 pts/);
  expect(info).toMatch(/Page\s+1 rot:\s+0/);
  expect((await pdftotext(turned.bytes)).trim()).toBe('');
  // The copy counts as saving the page list.
  await expect.poll(() => page.locator('.unsaved-pill').count()).toBe(0);

  expect(errors).toEqual([]);
  await context.close();
}, LONG_TEST_MS);

test('a scan longer than the sample: each level saved is the file whose size its card shows, at the step it names', async () => {
  const maker = await app.chromium.newContext();
  // Twenty pages: "Maximal klein" passes over its first step, which the pages show cannot fit 2 MB.
  const twentyPages = await scanPdf(await maker.newPage(), { pageCount: 20, dpi: 150 });
  await maker.close();
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openInCompression(page, twentyPages);
  await allLevelsComputed(page);
  const sizes = await chipTexts(page);
  const scales: Record<string, number> = { 'Gute Qualität': 1.5, Kompakt: 1.3, 'Sehr kompakt': 1.05, 'Extra klein': 0.85, Minimal: 0.7 };
  for (const [index, title, target] of [[1, 'Mittel kleiner', Infinity], [2, 'Stark kleiner', 5], [3, 'Maximal klein', 2]] as const) {
    await card(page, title).click();
    const label = /^Vorschau gewechselt \((.*)\): neue Größe/.exec((await statusText(page)) ?? '')![1];
    const saved = await saveChosen(page);
    expect(formatBytes(saved.bytes.length)).toBe(sizes[index]);
    expect(saved.bytes.length).toBeLessThanOrEqual(target * 1024 * 1024);
    const widths = (await pageImages(saved.bytes)).map(([image]) => image.width);
    const scale = title === 'Mittel kleiner' ? 1.55 : scales[label];
    expect(widths).toEqual(Array.from({ length: 20 }, () => Math.round(595.28 * scale)));
    await qpdfCheck(saved.bytes);
  }
  expect(errors).toEqual([]);
  await context.close();
}, LONG_TEST_MS);

test('a text file: the picture levels say they save nothing, and a level that saves is selected or none is said to', async () => {
  const text = Buffer.from(await textPdf(Array.from({ length: 30 }, (_, index) => `Kapitel ${index + 1}: Rechnung, Lieferschein und Vertrag`)));
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openInCompression(page, text, 'Text.pdf');
  await allLevelsComputed(page);
  const chips = await chipTexts(page);
  expect(chips.slice(1)).toEqual(['Spart keinen Platz', 'Spart keinen Platz', 'Spart keinen Platz']);
  const textLevelSaves = (await page.locator('.goal-size-chip.is-warn').count()) === 3;
  if (textLevelSaves) {
    expect(await card(page, 'Leicht kleiner').getAttribute('aria-checked')).toBe('true');
    expect(await page.getByRole('status').filter({ hasText: '% kleiner' }).textContent()).toContain('(Text erhalten, schonend) – Text bleibt durchsuchbar.');
    const saved = await saveChosen(page);
    expect(formatBytes(saved.bytes.length)).toBe(chips[0]);
  } else {
    expect(await page.getByRole('status').filter({ hasText: 'kompakt' }).textContent()).toBe(
      'Ihre Datei ist bereits sehr kompakt – keine Stufe macht sie kleiner. Nutzen Sie einfach Ihre Originaldatei.',
    );
  }
  expect(errors).toEqual([]);
  await context.close();
}, LONG_TEST_MS);

test('a file whose page tree lists itself: the German sentence for the page that cannot be drawn, never the library’s', async () => {
  const font = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>';
  const leaf = (contents: number) => `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${contents} 0 R >>`;
  const looping = Buffer.from(
    rawPdf(['<< /Type /Catalog /Pages 2 0 R >>', '<< /Type /Pages /Kids [6 0 R 7 0 R 2 0 R] /Count 3 >>', font, rawTextContent('Seite Eins'), rawTextContent('Seite Zwei'), leaf(4), leaf(5)], '/Root 1 0 R'),
  );
  const { context, page } = await openAppPage(app, { width: 1400 });
  await openInCompression(page, looping, 'Schleife.pdf');
  await expect
    .poll(() => page.getByRole('alert').textContent(), { timeout: LONG_TEST_MS / 2 })
    .toBe('Die Datei „Schleife.pdf“ enthält auf Seite 3 Inhalte, die sich nicht zeichnen lassen. Möglicherweise ist sie beschädigt.');
  await expect.poll(() => page.getByRole('button', { name: 'Abbrechen' }).count(), { timeout: LONG_TEST_MS / 2 }).toBe(0);
  expect(await page.locator('main').textContent()).not.toContain('circular');
  await context.close();
}, LONG_TEST_MS);

test("a 300 dpi scan computed at every level leaves none of its decoded pages in the browser's image cache", async () => {
  const maker = await app.chromium.newContext();
  const fineScan = await scanPdf(await maker.newPage(), { pageCount: 2, dpi: 300 });
  await maker.close();
  const { context, page, errors } = await openAppPage(app, { width: 1400, freshContext: true });
  // One page decoded: 2480 × 3508 pixels of four bytes. The screen's own pictures are far smaller.
  const decodedPageMiB = (2480 * 3508 * 4) / 1024 / 1024;
  await openInCompression(page, fineScan);
  await allLevelsComputed(page);
  expect(await rendererImageCacheMiB(app.chromium.browser)).toBeLessThan(decodedPageMiB);
  expect(errors).toEqual([]);
  await context.close();
}, LONG_TEST_MS);

test('leaving the screen while it computes stops the work: no further page is started', async () => {
  const { context, page, errors } = await openAppPage(app);
  // Every page of a raster level goes to the picture encoders once: note when each job is handed over.
  // The screen is left right after the second, from the page itself: a fast machine draws a scan's
  // pages quicker than a test's round trips, so a click from outside could come after all of them.
  await page.evaluate(() => {
    const marks: number[] = [];
    const record = window as unknown as { jpegEncodings: number[]; encodingsAtLeaving?: number[] };
    record.jpegEncodings = marks;
    const prototype = Worker.prototype as unknown as { postMessage: (...args: unknown[]) => void };
    const postMessage = prototype.postMessage;
    prototype.postMessage = function (this: Worker, ...args: unknown[]) {
      const job = args[0] as { quality?: number; width?: number } | null;
      if (typeof job?.quality === 'number' && (job.width ?? 0) > 1) {
        marks.push(performance.now());
        if (marks.length === 2) {
          setTimeout(() => {
            record.encodingsAtLeaving = [...marks];
            [...document.querySelectorAll('button')].find((button) => button.textContent?.includes('Zurück zum Bearbeiten'))!.click();
          });
        }
      }
      return postMessage.apply(this, args);
    };
  });
  const encodings = () => page.evaluate(() => [...(window as unknown as { jpegEncodings: number[] }).jpegEncodings]);
  await openInCompression(page, longScan);
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { encodingsAtLeaving?: number[] }).encodingsAtLeaving), { timeout: 60_000 })
    .toBeDefined();
  await expect.poll(() => page.getByRole('button', { name: 'Zurück zum Bearbeiten' }).count()).toBe(0);
  const atLeaving = (await page.evaluate(() => (window as unknown as { encodingsAtLeaving: number[] }).encodingsAtLeaving))!;
  // The first level alone has ten pages to encode, and three more levels follow.
  expect(atLeaving.length).toBeLessThan(5);
  // Wait as long as four pages take here: pages started after leaving would show by then.
  const pageTime = (atLeaving[atLeaving.length - 1] - atLeaving[0]) / Math.max(1, atLeaving.length - 1);
  await page.waitForTimeout(Math.min(60_000, Math.max(8_000, 4 * pageTime)));
  // The pages under way when the screen closed are finished (two being drawn and one being handed
  // over at most); nothing after them.
  expect((await encodings()).length - atLeaving.length).toBeLessThanOrEqual(3);
  expect(errors).toEqual([]);
  await context.close();
}, LONG_TEST_MS);

describe('no WCAG 2.2 A/AA violations on the compression screen', () => {
  test.each(['sonnig', 'schonansicht', 'kontrast'])(
    'in the theme "%s": computing, with results, at phone width, and warning that a copy is not smaller',
    async (theme) => {
      const { context, page } = await openAppPage(app, { width: 1400, settings: { themeMode: theme } });
      await openInCompression(page, smallScan);
      const findings: Record<string, Finding[]> = {};
      findings.computing = await axeScan(page);
      await allLevelsComputed(page);
      expect(await page.locator('.compress-verdict.is-good').count()).toBe(1);
      findings.computed = await axeScan(page);
      await page.setViewportSize({ width: 390, height: 844 });
      findings.phone = await axeScan(page);

      // A blank page is smaller as it is than as a picture.
      await page.setViewportSize({ width: 1400, height: 820 });
      await page.getByRole('button', { name: 'Zur Startseite zurückkehren' }).click();
      await openInCompression(page, await pdfWithPageWidths([200]), 'Leer.pdf');
      await allLevelsComputed(page);
      // The level that saves is selected by itself; a picture level chosen shows the warning.
      await card(page, 'Stark kleiner').click();
      expect(await page.locator('.compress-verdict.is-warn').count()).toBe(1);
      expect(await page.locator('.size-box-new.is-warn').count()).toBe(1);
      findings.warning = await axeScan(page);
      expect(findings).toEqual(noFindingsIn(findings));
      await context.close();
    },
    LONG_TEST_MS,
  );
});
