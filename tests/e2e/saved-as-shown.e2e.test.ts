// What the sheet shows is what the saved file holds: texts in the same lines, signatures in their
// proportions, and no element lost by undo or by leaving the editor. Judged by poppler.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { PNG } from 'pngjs';
import { describe, expect, test } from 'vitest';
import { choosePdfs, downloadFrom, openAppPage, statusText } from '../support/appPage.ts';
import { pdfimagesList, pdftotext, renderGrey } from '../support/pdfTools.ts';
import { pngDataUrl } from '../support/pngImages.ts';
import { useServedApp } from '../support/servedApp.ts';
import { textPdf } from '../support/testPdfs.ts';

const app = useServedApp({}, { reusePages: true });
// Tests that place and check an element on many pages in turn do the work of many short ones.
const MANY_STEPS_MS = 300_000;
const shots = path.resolve(import.meta.dirname, '../../bench/results/shots');

async function openPdf(page: Page, name: string, pageCount: number) {
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  const bytes = await textPdf(Array.from({ length: pageCount }, () => ''));
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name, buffer: Buffer.from(bytes) }]);
  await page.locator('.document-canvas').first().waitFor();
}

const tools = (page: Page) => page.getByRole('complementary', { name: 'Werkzeuge' });
const toolButton = (page: Page, name: string) => tools(page).getByRole('button', { name, exact: true });
const layer = (page: Page, index: number) => page.locator(`section[data-page-index="${index}"] .annotation-layer`);

async function showPage(page: Page, index: number) {
  await page.locator(`section[data-page-index="${index}"]`).evaluate((section) => section.scrollIntoView({ block: 'start' }));
  await page.locator(`section[data-page-index="${index}"] .document-sheet:not(:has(.sheet-placeholder))`).waitFor();
}

/** The page's layer box once it holds still for a frame: sheets above it that are still measured move it. */
async function settledLayerBox(page: Page, index: number) {
  let last = await layer(page, index).boundingBox();
  for (let frames = 0; frames < 200; frames += 1) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const box = await layer(page, index).boundingBox();
    if (box && last && box.x === last.x && box.y === last.y && box.width === last.width && box.height === last.height) return box;
    last = box;
  }
  return last;
}

async function turnPage(page: Page, index: number) {
  await page.getByRole('button', { name: new RegExp(`^Seite ${index + 1} \\(`) }).click();
  await page.getByRole('button', { name: 'Drehen', exact: true }).click();
  await expect.poll(() => statusText(page)).toBe(`Seite ${index + 1} um 90 Grad gedreht.`);
}

/** The sheet's lines of a page's placed text, each with its top as a fraction of the page's height. */
const sheetLines = (page: Page, index: number) =>
  layer(page, index)
    .locator('.ann-text-content.is-laid-out .ann-text-line')
    .evaluateAll((lines) => {
      const sheet = lines[0].closest('.annotation-layer')!.getBoundingClientRect();
      return lines.map((line) => ({ text: line.textContent ?? '', top: (line.getBoundingClientRect().top - sheet.top) / sheet.height }));
    });

/** The lines poppler reads on a page, with their edges in points from the displayed page's top left corner. */
async function fileLines(bytes: Uint8Array, pageNumber: number) {
  const html = await pdftotext(bytes, ['-f', String(pageNumber), '-l', String(pageNumber), '-bbox-layout']);
  return [...html.matchAll(/<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([\s\S]*?)<\/line>/g)].map((match) => ({
    text: [...match[5].matchAll(/>([^<]*)<\/word>/g)].map((word) => word[1]).join(' '),
    left: Number(match[1]),
    top: Number(match[2]),
    right: Number(match[3]),
    bottom: Number(match[4]),
  }));
}

/** A placed element's box on the sheet, in fractions of the page. */
const placedBox = (page: Page, index: number) =>
  layer(page, index)
    .locator('.ann-committed')
    .evaluate((element) => {
      const style = (element as HTMLElement).style;
      return { x: parseFloat(style.left) / 100, y: parseFloat(style.top) / 100, width: parseFloat(style.width) / 100, height: parseFloat(style.height) / 100 };
    });

const TEXTS = [
  ['a long German sentence', 'Sehr geehrte Damen und Herren, anbei erhalten Sie den unterschriebenen Vertrag mit allen Anlagen zur Weiterleitung an die Buchhaltung für Frau Müller.'],
  ['line feeds', 'Erste Zeile\nZweite Zeile\n\nVierte Zeile'],
  ['umlauts and ß', 'Größenmaßstäbe für Übergrößen: Äpfel, Öfen, Füße'],
  ['arrows and ticks', 'Erledigt ✓ → weiter ⇒ Abgabe ✔ ★'],
  ['Greek', 'Ελληνικά: Καλημέρα σας, ευχαριστώ πολύ'],
  ['Cyrillic', 'Кириллица: Здравствуйте, спасибо большое'],
  ['CJK', '中文文本 日本語のテキスト 한국어'],
  ['emoji and quotes', '„Zitat“ mit Emoji 😀 und ‚Anführung‘'],
] as const;

/** What no shipped face has is a picture in the file: poppler reads the rest. */
const shippedOnly = (text: string) =>
  text
    .replace(/[\u3040-\u30ff\u3400-\u9fff\uac00-\ud7af]/g, '')
    .replace(/\s+/g, ' ')
    .trim();

describe('texts are saved as they are shown', () => {
  test('each text × page turned 0 and 90: the file holds the sheet’s lines, at the sheet’s heights, searchable', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Texte.pdf', TEXTS.length * 2);
    for (let index = 1; index < TEXTS.length * 2; index += 2) await turnPage(page, index);
    await toolButton(page, 'Text einfügen').click();
    const shown: { text: string; top: number }[][] = [];
    for (let index = 0; index < TEXTS.length * 2; index += 1) {
      await showPage(page, index);
      const box = (await settledLayerBox(page, index))!;
      await page.mouse.click(box.x + box.width * 0.3, box.y + box.height * 0.3);
      await page.locator('.ann-text-editor').waitFor();
      // A line feed is typed as Enter, which adds a line in the field.
      await page.locator('.ann-text-editor').fill(TEXTS[index >> 1][1]);
      await page.getByRole('button', { name: 'Übernehmen' }).click();
      await expect.poll(() => statusText(page)).toMatch(new RegExp(`^Text auf Seite ${index + 1} übernommen`));
      await layer(page, index).locator('.ann-text-content.is-laid-out').waitFor();
      shown.push(await sheetLines(page, index));
      if (index === 0) {
        await mkdir(shots, { recursive: true });
        await page.screenshot({ path: path.join(shots, 'long-text-sheet.png') });
      }
    }
    const { bytes } = await downloadFrom(page, () => page.keyboard.press('Control+s'));
    for (let index = 0; index < TEXTS.length * 2; index += 1) {
      const [name, written] = TEXTS[index >> 1];
      const turned = index % 2 === 1;
      const lines = await fileLines(bytes, index + 1);
      const expected = shown[index].map((line) => shippedOnly(line.text)).filter(Boolean);
      // The same lines, in order: every character a shipped face has is text in the file.
      expect(lines.map((line) => shippedOnly(line.text)), `${name}, turned ${turned}`).toEqual(expected);
      expect(shippedOnly(lines.map((line) => line.text).join(' ')).replace(/ /g, '')).toBe(shippedOnly(written).replace(/ /g, ''));
      if (lines.length === 0) {
        // Only characters no shipped face has: a picture where the sheet shows them.
        expect((await pdfimagesList(bytes)).some((image) => image.page === index + 1 && image.type === 'image'), name).toBe(true);
        continue;
      }
      // Each line where the sheet shows it: within a point and a half of its top.
      const pageHeight = turned ? 595 : 842;
      const sheetTops = shown[index].filter((line) => shippedOnly(line.text)).map((line) => line.top * pageHeight);
      const offset = lines[0].top - sheetTops[0];
      for (const [line, fileLine] of lines.entries()) expect(Math.abs(fileLine.top - offset - sheetTops[line])).toBeLessThan(1.5);
    }
    // The long sentence wraps on the sheet and in the file alike.
    expect(shown[0].length).toBeGreaterThanOrEqual(3);
    expect(errors).toEqual([]);
    await context.close();
  }, MANY_STEPS_MS);

  test('a box holds its wrapped text, typed in and then made narrower: the saved lines lie inside the element’s box', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Lang.pdf', 2);
    await toolButton(page, 'Text einfügen').click();
    const boxes = [];
    for (const [index, narrowed] of [[0, false], [1, true]] as const) {
      await showPage(page, index);
      const sheet = (await layer(page, index).boundingBox())!;
      await page.mouse.click(sheet.x + sheet.width * 0.2, sheet.y + sheet.height * 0.2);
      await page.locator('.ann-text-editor').waitFor();
      await page.keyboard.type(TEXTS[0][1]);
      const frame = page.locator('.draft-anchor');
      const typed = (await frame.boundingBox())!;
      if (narrowed) {
        // The corner handle dragged left and up: the box narrows, its text takes more lines.
        const handle = (await page.getByRole('button', { name: 'Größe dieses Elements ändern' }).boundingBox())!;
        await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
        await page.mouse.down();
        await page.mouse.move(handle.x + handle.width / 2 - typed.width * 0.4, handle.y - typed.height / 2, { steps: 8 });
        await page.mouse.up();
        await expect.poll(async () => (await frame.boundingBox())!.width).toBeLessThan(typed.width * 0.7);
        await expect.poll(async () => (await frame.boundingBox())!.height).toBeGreaterThan(typed.height * 1.3);
      }
      await page.getByRole('button', { name: 'Übernehmen' }).click();
      await expect.poll(() => statusText(page)).toMatch(new RegExp(`^Text auf Seite ${index + 1} übernommen`));
      boxes.push(await placedBox(page, index));
    }
    const { bytes } = await downloadFrom(page, () => page.keyboard.press('Control+s'));
    const lineCounts = [];
    for (const [index, box] of boxes.entries()) {
      const lines = await fileLines(bytes, index + 1);
      lineCounts.push(lines.length);
      expect(lines.length, `page ${index + 1}`).toBeGreaterThanOrEqual(3);
      expect(lines.map((line) => line.text).join(' ')).toBe(TEXTS[0][1]);
      const points = { left: box.x * 595, top: box.y * 842, right: (box.x + box.width) * 595, bottom: (box.y + box.height) * 842 };
      for (const line of lines) {
        expect(line.left, `page ${index + 1}: ${line.text}`).toBeGreaterThanOrEqual(points.left);
        expect(line.right, `page ${index + 1}: ${line.text}`).toBeLessThanOrEqual(points.right);
        expect(line.top, `page ${index + 1}: ${line.text}`).toBeGreaterThanOrEqual(points.top);
      }
      // The last line, the one a box grown only at line feeds left below its foot.
      expect(lines.at(-1)!.bottom, `page ${index + 1}`).toBeLessThanOrEqual(points.bottom);
    }
    expect(lineCounts[1]).toBeGreaterThan(lineCounts[0]);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('a one-line text placed and then turned with its page keeps its line, turned with it, on the sheet and in the file', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Gedreht.pdf', 1);
    await toolButton(page, 'Text einfügen').click();
    await showPage(page, 0);
    const sheet = (await layer(page, 0).boundingBox())!;
    await page.mouse.click(sheet.x + sheet.width * 0.2, sheet.y + sheet.height * 0.2);
    await page.locator('.ann-text-editor').fill('Vor dem Drehen platziert');
    await page.getByRole('button', { name: 'Übernehmen' }).click();
    await expect.poll(() => statusText(page)).toMatch(/^Text auf Seite 1 übernommen/);
    await turnPage(page, 0);
    await showPage(page, 0);
    const content = layer(page, 0).locator('.ann-text-content.is-laid-out');
    await content.waitFor();
    await expect.poll(() => content.locator('.ann-text-line').allTextContents()).toEqual(['Vor dem Drehen platziert']);
    // The line runs down the turned box, inside it.
    const line = (await content.locator('.ann-text-line').boundingBox())!;
    const box = (await layer(page, 0).locator('.ann-committed').boundingBox())!;
    expect(line.height).toBeGreaterThan(4 * line.width);
    expect(line.x).toBeGreaterThanOrEqual(box.x - 1);
    expect(line.x + line.width).toBeLessThanOrEqual(box.x + box.width + 1);
    expect(line.y).toBeGreaterThanOrEqual(box.y - 1);
    expect(line.y + line.height).toBeLessThanOrEqual(box.y + box.height + 1);
    const { bytes } = await downloadFrom(page, () => page.keyboard.press('Control+s'));
    const lines = await fileLines(bytes, 1);
    expect(lines.map((read) => read.text)).toEqual(['Vor dem Drehen platziert']);
    expect(lines[0].bottom - lines[0].top).toBeGreaterThan(4 * (lines[0].right - lines[0].left));
    expect(errors).toEqual([]);
    await context.close();
  });

  test('on a phone’s small sheet the text field is the element’s whole box with the file’s padding, the frame around it', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 390 });
    await openPdf(page, 'Klein.pdf', 1);
    await page.getByRole('navigation', { name: 'Schnellzugriff' }).getByRole('button', { name: 'Werkzeuge' }).click();
    await toolButton(page, 'Text einfügen').click();
    await page.getByRole('button', { name: 'Werkzeuge schließen' }).first().click();
    // The sheet slides away; until it is gone it would take the click meant for the page.
    await expect.poll(() => page.getByRole('button', { name: 'Werkzeuge schließen' }).count()).toBe(0);
    const sheet = (await layer(page, 0).boundingBox())!;
    await page.mouse.click(sheet.x + sheet.width * 0.2, sheet.y + sheet.height * 0.3);
    await page.locator('.ann-text-editor').waitFor();
    await page.keyboard.type(TEXTS[0][1]);
    const field = await page.locator('.ann-text-editor').evaluate((element) => {
      const rect = element.getBoundingClientRect();
      const box = element.closest('.draft-anchor')!.getBoundingClientRect();
      const style = getComputedStyle(element);
      return {
        rect: [rect.left, rect.top, rect.right, rect.bottom],
        box: [box.left, box.top, box.right, box.bottom],
        padding: [parseFloat(style.paddingLeft), parseFloat(style.paddingTop)],
        hidden: element.scrollHeight - element.clientHeight,
      };
    });
    // The layout's padding is 4 × 3 points of the page, drawn here well under 1 px a point: a
    // frame line inside the box took more than that and the field wrapped narrower than the file.
    const scale = sheet.height / 842;
    expect(scale).toBeLessThan(0.7);
    for (const [side, value] of field.rect.entries()) expect(Math.abs(value - field.box[side])).toBeLessThan(0.01);
    expect(field.padding[0]).toBeCloseTo(4 * scale, 1);
    expect(field.padding[1]).toBeCloseTo(3 * scale, 1);
    // The box grown to the layout's lines shows every line the field wraps into.
    expect(field.hidden).toBeLessThanOrEqual(1);
    expect(errors).toEqual([]);
    await context.close();
  });
});

/** A transparent PNG of a dark ring: a drawn circle that must stay round. */
function ringPng(width = 120, height = 120): string {
  return pngDataUrl(width, height, (x, y) => {
    const r = Math.hypot((x + 0.5 - width / 2) / (width / 2 - 4), (y + 0.5 - height / 2) / (height / 2 - 4));
    return r > 0.85 && r < 1 ? [19, 32, 59, 255] : null;
  });
}

/** The box around dark pixels in a region of a grey picture, as fractions of the picture. */
function inkBox(grey: Uint8Array, width: number, height: number, region: { x: number; y: number; width: number; height: number }) {
  const ink = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (let y = Math.floor(region.y * height); y < Math.ceil((region.y + region.height) * height); y += 1) {
    for (let x = Math.floor(region.x * width); x < Math.ceil((region.x + region.width) * width); x += 1) {
      if (grey[y * width + x] >= 128) continue;
      ink.left = Math.min(ink.left, x);
      ink.top = Math.min(ink.top, y);
      ink.right = Math.max(ink.right, x + 1);
      ink.bottom = Math.max(ink.bottom, y + 1);
    }
  }
  return { x: ink.left / width, y: ink.top / height, width: (ink.right - ink.left) / width, height: (ink.bottom - ink.top) / height };
}

describe('a signature keeps its proportions', () => {
  test('the ink on the sheet and in the saved page have the same box, within 1 %, at every rotation', async () => {
    const ring = ringPng();
    const { context, page, errors } = await openAppPage(app, {
      width: 1400,
      savedSignatures: [{ id: 'sig-ring', label: 'Ring', dataUrl: ring }],
    });
    await openPdf(page, 'Ring.pdf', 4);
    for (let index = 1; index < 4; index += 1) for (let turn = 0; turn < index; turn += 1) await turnPage(page, index);
    const sheetInk = [];
    for (let index = 0; index < 4; index += 1) {
      await toolButton(page, 'Unterschreiben').click();
      await showPage(page, index);
      const box = (await layer(page, index).boundingBox())!;
      await page.mouse.click(box.x + box.width * 0.5, box.y + box.height * 0.4);
      await page.getByRole('button', { name: 'Übernehmen' }).click();
      await expect.poll(() => statusText(page)).toMatch(new RegExp(`^Unterschrift auf Seite ${index + 1} übernommen`));
      await toolButton(page, 'Unterschreiben').click();
      await page.mouse.move(0, 0);
      const placed = await placedBox(page, index);
      // The sheet as the user sees it, grey, read where the signature's box is.
      const shot = await layer(page, index).screenshot();
      const picture = PNG.sync.read(shot);
      const grey = Uint8Array.from({ length: picture.width * picture.height }, (_, p) => picture.data[p * 4 + 1]);
      sheetInk.push({ placed, ink: inkBox(grey, picture.width, picture.height, placed) });
    }
    const { bytes } = await downloadFrom(page, () => page.keyboard.press('Control+s'));
    for (let index = 0; index < 4; index += 1) {
      const picture = await renderGrey(bytes, index + 1, 144);
      const saved = inkBox(picture.grey, picture.width, picture.height, sheetInk[index].placed);
      const onSheet = sheetInk[index].ink;
      for (const side of ['x', 'y', 'width', 'height'] as const) {
        expect(Math.abs(saved[side] - onSheet[side]), `page ${index + 1}, ${side}`).toBeLessThan(0.01);
      }
      // A ring stays round on the displayed page, in a box twice as wide as high.
      const aspect = (saved.width * picture.width) / (saved.height * picture.height);
      expect(Math.abs(aspect - 1), `page ${index + 1}`).toBeLessThan(0.05);
    }
    expect(errors).toEqual([]);
    await context.close();
  }, MANY_STEPS_MS);
});

/** Every text the status line shows from now on, each as it was set; read through the returned call. */
async function statusesFrom(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const shown: string[] = [];
    (window as unknown as { shownStatuses: string[] }).shownStatuses = shown;
    const line = document.querySelector('.statusbar')!;
    new MutationObserver(() => {
      const text = line.querySelector('.status-text')?.textContent ?? '';
      if (text !== shown.at(-1)) shown.push(text);
    }).observe(line, { subtree: true, childList: true, characterData: true });
  });
  return () => page.evaluate(() => (window as unknown as { shownStatuses: string[] }).shownStatuses);
}

describe('no element is lost', () => {
  test('undo ends the frame of the element it takes back; confirming then reports nothing', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Markiert.pdf', 1);
    await toolButton(page, 'Markieren').click();
    await page.getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }).click();
    await page.getByRole('button', { name: 'Übernehmen' }).click();
    await expect.poll(() => statusText(page)).toMatch(/^Markierung auf Seite 1 übernommen/);
    await layer(page, 0).getByRole('button', { name: 'Markierung auswählen' }).click();
    await page.getByRole('application').waitFor();
    await page.keyboard.press('Control+z');
    await expect.poll(() => statusText(page)).toBe('Letzter Schritt rückgängig gemacht.');
    await expect.poll(() => page.getByRole('application').count()).toBe(0);
    expect(await layer(page, 0).locator('.ann-committed').count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  test.each([
    ['"Alle Seiten / Aufteilen"', 'PDF aufteilen / Alle Seiten'],
    ['"PDF verkleinern"', 'PDF verkleinern'],
  ])('leaving for %s keeps an open redaction, says so, and it is there on return', async (_name, menuItem) => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Geschwaerzt.pdf', 1);
    await toolButton(page, 'Schwärzen').click();
    await page.getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }).click();
    await page.getByRole('application').waitFor();
    await page.getByRole('button', { name: 'Datei', exact: true }).click();
    const statuses = await statusesFrom(page);
    await page.getByRole('menuitem', { name: menuItem }).click();
    // The compression screen's own status may follow at once: look for the sentence among all shown.
    await expect.poll(statuses).toContain('Das offene Element (Schwärzung auf Seite 1) wurde übernommen.');
    await page.getByRole('button', { name: 'Zurück zum Bearbeiten' }).first().click();
    await layer(page, 0).getByRole('button', { name: 'Schwärzung auswählen' }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });
});
