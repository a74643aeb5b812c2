import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { choosePdfs, downloadFrom, openAppPage, statusText } from '../support/appPage.ts';
import { noFindingsIn, scan, type Finding } from '../support/axe.ts';
import { labelFaults } from '../support/labels.ts';
import { decompressedText, pdftotext, popplerPixels, renderGrey } from '../support/pdfTools.ts';
import { useServedApp } from '../support/servedApp.ts';
import { textPdf } from '../support/testPdfs.ts';

const app = useServedApp({}, { reusePages: true });

async function openPdf(page: Page, name: string, bytes: Uint8Array) {
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name, buffer: Buffer.from(bytes) }]);
  await page.locator('.document-canvas').first().waitFor();
}

const tools = (page: Page) => page.getByRole('complementary', { name: 'Werkzeuge' });
const toolButton = (page: Page, name: string) => tools(page).getByRole('button', { name, exact: true });
const layer = (page: Page, index: number) => page.locator(`section[data-page-index="${index}"] .annotation-layer`);
const frame = (page: Page) => page.getByRole('application');
const isFocused = (page: Page, selector: string) => page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector);

/** Brings a page's sheet to the top of the stage, drawn. */
async function showPage(page: Page, index: number) {
  await page.locator(`section[data-page-index="${index}"]`).evaluate((section) => section.scrollIntoView({ block: 'start' }));
  await page.locator(`section[data-page-index="${index}"] .document-sheet:not(:has(.sheet-placeholder))`).waitFor();
}

/** A point of a sheet, as fractions of the page, in window pixels. */
async function pointOn(page: Page, index: number, x: number, y: number) {
  const box = (await layer(page, index).boundingBox())!;
  return { x: box.x + box.width * x, y: box.y + box.height * y };
}

/** The committed annotations of a page as the sheet shows them: fractions of the page. */
const shownBoxes = (page: Page, index: number) =>
  layer(page, index)
    .locator('.ann-committed')
    .evaluateAll((elements) =>
      (elements as HTMLElement[]).map((element) => ({
        x: parseFloat(element.style.left) / 100,
        y: parseFloat(element.style.top) / 100,
        width: parseFloat(element.style.width) / 100,
        height: parseFloat(element.style.height) / 100,
      })),
    );

/** Words that pdftotext finds, with their boxes in points from the top-left of the media box. */
async function wordBoxes(bytes: Uint8Array) {
  const html = await pdftotext(bytes, ['-bbox']);
  return html.split('<page ').slice(1).map((pageHtml) =>
    [...pageHtml.matchAll(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</g)].map((match) => ({
      word: match[5],
      xMin: Number(match[1]),
      yMin: Number(match[2]),
      xMax: Number(match[3]),
      yMax: Number(match[4]),
    })),
  );
}

describe('texts', () => {
  test('placed by pointer, each lands where it was placed: on a plain, a cropped and a turned page', async () => {
    const pdf = await textPdf([{ text: 'Erste Seite' }, { text: 'Zugeschnitten', cropBox: [100, 200, 400, 600] }, { text: 'Dritte Seite' }]);
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Vorlage.pdf', pdf);

    await toolButton(page, 'Text einfügen').click();
    expect(await page.locator('.stage-mode-banner').textContent()).toBe('Klicken Sie einfach auf die gewünschte Stelle im Blatt, um Text einzutippen');
    const placed = ['Prüfvermerk', 'Zuschnitt', 'Gedreht'];
    for (const [index, word] of placed.entries()) {
      if (index === 2) {
        // The third page is turned a quarter first: its text is still written as text.
        await page.getByRole('button', { name: /^Seite 3 \(/ }).click();
        await page.getByRole('button', { name: 'Drehen' }).click();
        await expect.poll(() => statusText(page)).toBe('Seite 3 um 90 Grad gedreht.');
      }
      await showPage(page, index);
      const point = await pointOn(page, index, 0.3, 0.25);
      await page.mouse.click(point.x, point.y);
      expect(await isFocused(page, '.ann-text-editor')).toBe(true);
      await page.keyboard.type(word);
      await page.getByRole('button', { name: 'Übernehmen' }).click();
      await expect.poll(() => statusText(page)).toBe(
        `Text auf Seite ${index + 1} übernommen. Erst „Speichern“ oder „Senden“ schreibt fest in die neue PDF.`,
      );
    }
    const shown = [await shownBoxes(page, 0), await shownBoxes(page, 1), await shownBoxes(page, 2)].map((boxes) => boxes[0]);

    const { name, bytes } = await downloadFrom(page, () => page.keyboard.press('Control+s'));
    expect(name).toBe('Vorlage-Kopie.pdf');
    const words = await wordBoxes(bytes);
    // The visible area of each page in points, from the top of its media box: A4, and the crop box.
    const areas = [
      { left: 0, top: 0, width: 595, height: 842 },
      { left: 100, top: 842 - 600, width: 300, height: 400 },
    ];
    for (const index of [0, 1]) {
      const found = words[index].find((entry) => entry.word === placed[index]);
      expect(found, placed[index]).toBeDefined();
      const area = areas[index];
      const left = area.left + shown[index].x * area.width;
      const top = area.top + shown[index].y * area.height;
      const bottom = top + shown[index].height * area.height;
      // Within a few points of the box: 3 pt in from its left edge, the letters inside its height.
      expect(Math.abs(found!.xMin - (left + 3))).toBeLessThan(3);
      expect(found!.yMin).toBeGreaterThan(top - 2);
      expect(found!.yMax).toBeLessThan(bottom + 2);
    }

    // The turned page: the text itself, upright on the displayed page, where its box is.
    const turned = words[2].find((entry) => entry.word === 'Gedreht');
    expect(turned).toBeDefined();
    const displayed = { width: 842, height: 595 };
    expect(Math.abs(turned!.xMin - (shown[2].x * displayed.width + 4))).toBeLessThan(3);
    expect(turned!.yMin).toBeGreaterThan(shown[2].y * displayed.height - 2);
    expect(turned!.yMax).toBeLessThan((shown[2].y + shown[2].height) * displayed.height + 2);
    // Upright: one line of text is much wider than high.
    expect(turned!.xMax - turned!.xMin).toBeGreaterThan(3 * (turned!.yMax - turned!.yMin));
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe('on a phone', () => {
  test('the buttons of an element being placed stay whole on the narrow sheet', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 390 });
    await page.setViewportSize({ width: 390, height: 844 });
    await openPdf(page, 'Vorlage.pdf', await textPdf(['Erste Seite']));
    await page.getByRole('navigation', { name: 'Schnellzugriff' }).getByRole('button', { name: 'Werkzeuge' }).click();
    await toolButton(page, 'Text einfügen').click();
    await page.getByRole('button', { name: 'Jetzt auf dem Blatt anwenden' }).click();
    const sheet = (await layer(page, 0).boundingBox())!;
    // Left of the middle and right of it: the bar is centred on the frame and wider than the room beside it.
    for (const x of [0.35, 0.5]) {
      const point = await pointOn(page, 0, x, 0.3);
      await page.mouse.click(point.x, point.y);
      await page.keyboard.type('Ok');
      await expect
        .poll(async () => {
          const bar = (await page.locator('.draft-actions').boundingBox())!;
          return { x, left: bar.x >= sheet.x - 0.5, right: bar.x + bar.width <= sheet.x + sheet.width + 0.5 };
        })
        .toEqual({ x, left: true, right: true });
      await page.keyboard.press('Escape');
    }
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe.each([
  [1400, 'normal'],
  [1400, 'sehr-gross'],
  [1024, 'normal'],
  [1024, 'sehr-gross'],
  [390, 'sehr-gross'],
])('the rails at %d px with the font scale "%s"', (width, fontScale) => {
  test('show every button label whole: no label cut at the edges, no word broken inside', async () => {
    const { context, page, errors } = await openAppPage(app, { width, settings: { fontScale } });
    await openPdf(page, 'Vorlage.pdf', await textPdf(['Erste Seite', 'Zweite Seite']));
    if (width < 700) await page.getByRole('navigation', { name: 'Schnellzugriff' }).getByRole('button', { name: 'Werkzeuge' }).click();
    else expect(await labelFaults(page.getByRole('complementary', { name: 'Seitenübersicht' }).locator('button'))).toEqual([]);
    for (const tool of ['Text einfügen', 'Unterschreiben', 'Markieren', 'Schwärzen']) {
      await toolButton(page, tool).click();
      expect(await labelFaults(tools(page).locator('button')), tool).toEqual([]);
    }
    expect(errors).toEqual([]);
    await context.close();
  });
});

const SECRET = 'GEHEIMWORT';
const secretPdf = () => textPdf([{ text: `IBAN DE44 ${SECRET}` }, { text: 'Zweite Seite zum Markieren' }]);

describe('highlights and redactions', () => {
  test('a highlight drawn by pointer and a redaction placed by keyboard alone: the copy has the highlight where drawn and no trace of the redacted words', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Konto.pdf', await secretPdf());

    // The highlight, drawn on page 2 with the mouse.
    await toolButton(page, 'Markieren').click();
    await showPage(page, 1);
    const from = await pointOn(page, 1, 0.1, 0.2);
    const to = await pointOn(page, 1, 0.6, 0.26);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    await page.getByRole('button', { name: 'Übernehmen' }).click();
    const [highlight] = await shownBoxes(page, 1);

    // The redaction, by keyboard alone: the tool, its centre button, arrows and Enter.
    await page.getByRole('button', { name: /^Seite 1 \(/ }).click();
    await toolButton(page, 'Schwärzen').focus();
    await page.keyboard.press('Enter');
    await tools(page).getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }).focus();
    await page.keyboard.press('Enter');
    expect(await isFocused(page, '.draft-frame')).toBe(true);
    // The frame's keyboard focus is a plain solid ring in the focus colour.
    expect(await frame(page).evaluate((element) => [getComputedStyle(element).outlineStyle, getComputedStyle(element).outlineWidth])).toEqual([
      'solid',
      '3px',
    ]);
    // Down to the foot of the page, below the window: the pages follow the frame, so it stays in view.
    for (let step = 0; step < 20; step += 1) await page.keyboard.press('Shift+ArrowDown');
    const stage = (await page.locator('.document-scroll').boundingBox())!;
    await expect.poll(async () => {
      const moved = (await frame(page).boundingBox())!;
      return moved.y >= stage.y && moved.y + moved.height <= stage.y + stage.height;
    }).toBe(true);
    for (let step = 0; step < 29; step += 1) await page.keyboard.press('Shift+ArrowUp');
    for (let step = 0; step < 5; step += 1) await page.keyboard.press('Shift+ArrowLeft');
    await page.keyboard.press('Enter');
    await expect.poll(() => statusText(page)).toBe('Schwärzung auf Seite 1 übernommen. Erst „Speichern“ oder „Senden“ schreibt fest in die neue PDF.');
    const [redaction] = await shownBoxes(page, 0);
    expect(redaction.x).toBeCloseTo(0.1, 6);
    expect(redaction.y).toBeCloseTo(0.075, 6);

    await page.keyboard.press('Control+s');
    const dialog = page.getByRole('dialog');
    const { name, bytes } = await downloadFrom(page, () => dialog.getByRole('button', { name: 'Sichere Kopie speichern' }).click());
    expect(name).toBe('Konto-geschwaerzt.pdf');
    const text = await pdftotext(bytes);
    expect(text).not.toContain(SECRET);
    expect(text).not.toContain('IBAN');
    expect(await decompressedText(bytes)).not.toContain('GEHEIM');
    // Where the line was (20 pt letters on the baseline 82 pt from the top, from x 72) the page is black.
    const rebuilt = await renderGrey(bytes, 1);
    let dark = 0;
    for (let y = 68; y < 86; y += 1) for (let x = 72; x < 300; x += 1) if (rebuilt.grey[y * rebuilt.width + x] < 40) dark += 1;
    expect(dark / (18 * 228)).toBeGreaterThan(0.98);
    // The highlight on page 2 at the drawn box, as poppler draws it (72 dpi: one pixel per point of A4):
    // tinted inside its edges, white just outside them.
    const { rgb } = await popplerPixels(bytes, 2);
    const [left, top] = [highlight.x * 595, highlight.y * 842];
    const [right, bottom] = [left + highlight.width * 595, top + highlight.height * 842];
    const [middleX, middleY] = [Math.round((left + right) / 2), Math.round((top + bottom) / 2)];
    const tinted = (x: number, y: number) => {
      const [red, green, blue] = rgb(Math.round(x), Math.round(y));
      return Math.max(red, green, blue) - Math.min(red, green, blue) > 20;
    };
    for (const [x, y] of [[left + 3, top + 3], [right - 3, bottom - 3], [middleX, middleY]]) expect(tinted(x, y), `${x},${y}`).toBe(true);
    for (const [x, y] of [[left - 3, middleY], [right + 3, middleY], [middleX, top - 3], [middleX, bottom + 3]]) {
      expect(rgb(Math.round(x), Math.round(y)), `${x},${y}`).toEqual([255, 255, 255]);
    }
    expect(highlight.x).toBeCloseTo(0.1, 2);
    expect(highlight.width).toBeCloseTo(0.5, 2);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('Ctrl+S with a redaction still open writes the redaction', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Konto.pdf', await secretPdf());
    await toolButton(page, 'Schwärzen').click();
    const from = await pointOn(page, 0, 0.08, 0.05);
    const to = await pointOn(page, 0, 0.7, 0.12);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    await frame(page).waitFor();

    await page.keyboard.press('Control+s');
    await expect.poll(() => statusText(page)).toBe('Das offene Element (Schwärzung auf Seite 1) wurde übernommen.');
    expect(await frame(page).count()).toBe(0);
    const { bytes } = await downloadFrom(page, () => page.getByRole('dialog').getByRole('button', { name: 'Sichere Kopie speichern' }).click());
    expect(await pdftotext(bytes)).not.toContain(SECRET);
    expect(await decompressedText(bytes)).not.toContain('GEHEIM');
    expect(await statusText(page)).toBe('Als neue Kopie gespeichert: „Konto-geschwaerzt.pdf“. Ihr Original blieb unverändert.');
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe('the small pictures of a page', () => {
  /** The share of dark pixels of a canvas inside a box given in fractions of the page, 1 px in from its edges. */
  const darkShare = (canvas: ReturnType<Page['locator']>, box: { x: number; y: number; width: number; height: number }) =>
    canvas.evaluate((element: HTMLCanvasElement, { x, y, width, height }) => {
      if (element.width === 0) return 0;
      const [left, top] = [Math.ceil(x * element.width) + 1, Math.ceil(y * element.height) + 1];
      const [right, bottom] = [Math.floor((x + width) * element.width) - 1, Math.floor((y + height) * element.height) - 1];
      const { data } = element.getContext('2d')!.getImageData(left, top, right - left, bottom - top);
      let dark = 0;
      for (let at = 0; at < data.length; at += 4) if (data[at] < 40 && data[at + 1] < 40 && data[at + 2] < 40) dark += 1;
      return dark / (data.length / 4);
    }, box);

  test('a redacted page’s thumbnail and organizer card show the black box where the saved file has it', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Konto.pdf', await secretPdf());
    const thumbnail = page.locator('.rail-pages .thumb-canvas').first();
    // Over the secret line (20 pt letters, baseline 82 pt from the top, from x 72).
    const box = { x: 60 / 595, y: 58 / 842, width: 280 / 595, height: 34 / 842 };
    await expect.poll(() => darkShare(thumbnail, box)).toBeLessThan(0.5);
    await toolButton(page, 'Schwärzen').click();
    const from = await pointOn(page, 0, box.x, box.y);
    const to = await pointOn(page, 0, box.x + box.width, box.y + box.height);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    await page.getByRole('button', { name: 'Übernehmen' }).click();
    const [redaction] = await shownBoxes(page, 0);
    await expect.poll(() => darkShare(thumbnail, redaction)).toBeGreaterThan(0.97);
    // Outside the box the page is as before: white above it.
    expect(await darkShare(thumbnail, { ...redaction, y: 0.01, height: 0.03 })).toBeLessThan(0.05);

    await page.getByRole('button', { name: 'Alle Seiten / Aufteilen' }).click();
    const card = page.locator('.org-card .thumb-canvas').first();
    await expect.poll(() => darkShare(card, redaction)).toBeGreaterThan(0.97);
    expect(await darkShare(card, { ...redaction, y: 0.01, height: 0.03 })).toBeLessThan(0.05);

    await page.getByRole('button', { name: 'Zurück zum Bearbeiten' }).click();
    await page.keyboard.press('Control+s');
    const { bytes } = await downloadFrom(page, () => page.getByRole('dialog').getByRole('button', { name: 'Sichere Kopie speichern' }).click());
    // The saved page, as poppler draws it at one pixel a point: black in the same box.
    const saved = await renderGrey(bytes, 1);
    let dark = 0;
    let all = 0;
    for (let y = Math.ceil(redaction.y * 842) + 1; y < Math.floor((redaction.y + redaction.height) * 842) - 1; y += 1) {
      for (let x = Math.ceil(redaction.x * 595) + 1; x < Math.floor((redaction.x + redaction.width) * 595) - 1; x += 1) {
        all += 1;
        if (saved.grey[y * saved.width + x] < 40) dark += 1;
      }
    }
    expect(dark / all).toBeGreaterThan(0.97);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('a placed text shows on the thumbnail too', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Konto.pdf', await secretPdf());
    const thumbnail = page.locator('.rail-pages .thumb-canvas').nth(1);
    const inked = (box: { x: number; y: number; width: number; height: number }) =>
      thumbnail.evaluate((element: HTMLCanvasElement, { x, y, width, height }) => {
        if (element.width === 0) return -1;
        const { data } = element.getContext('2d')!.getImageData(x * element.width, y * element.height, width * element.width, height * element.height);
        let ink = 0;
        for (let at = 0; at < data.length; at += 4) if (Math.min(data[at], data[at + 1], data[at + 2]) < 200) ink += 1;
        return ink;
      }, box);
    // An empty stretch of page 2, below its line.
    const area = { x: 0.1, y: 0.4, width: 0.6, height: 0.2 };
    await expect.poll(() => inked(area)).toBe(0);
    await showPage(page, 1);
    await toolButton(page, 'Text einfügen').click();
    const point = await pointOn(page, 1, 0.15, 0.45);
    await page.mouse.click(point.x, point.y);
    await page.keyboard.type('Geprüft und freigegeben');
    await page.keyboard.press('Control+Enter');
    await expect.poll(() => inked(area)).toBeGreaterThan(20);
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe('the keyboard after placing', () => {
  test('Ctrl+Enter on a text and Enter on a redaction leave the focus on the placed element; Escape on a new one gives it to its tool', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Konto.pdf', await secretPdf());
    const focusedLabel = () => page.evaluate(() => (document.activeElement === document.body ? 'body' : (document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent)));

    await toolButton(page, 'Text einfügen').focus();
    await page.keyboard.press('Enter');
    await tools(page).getByRole('button', { name: 'Textfeld mittig einfügen' }).focus();
    await page.keyboard.press('Enter');
    expect(await isFocused(page, '.ann-text-editor')).toBe(true);
    await page.keyboard.type('Geprüft');
    await page.keyboard.press('Control+Enter');
    await expect.poll(() => statusText(page)).toBe('Text auf Seite 1 übernommen. Erst „Speichern“ oder „Senden“ schreibt fest in die neue PDF.');
    await expect.poll(focusedLabel).toBe('Text „Geprüft“ auswählen zum Bearbeiten oder Verschieben');

    await toolButton(page, 'Schwärzen').focus();
    await page.keyboard.press('Enter');
    const centre = tools(page).getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' });
    await centre.focus();
    await page.keyboard.press('Enter');
    expect(await isFocused(page, '.draft-frame')).toBe(true);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await expect.poll(() => statusText(page)).toBe('Schwärzung auf Seite 1 übernommen. Erst „Speichern“ oder „Senden“ schreibt fest in die neue PDF.');
    await expect.poll(focusedLabel).toBe('Schwärzung auswählen');

    await centre.focus();
    await page.keyboard.press('Enter');
    expect(await isFocused(page, '.draft-frame')).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(() => statusText(page)).toBe('Platzierung abgebrochen.');
    await expect.poll(focusedLabel).toBe('Schwärzen');
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe('copy, paste, undo and delete', () => {
  test('an element copied on page 1 pastes at the same place on page 2 and a little offset on page 1; undo and Delete take elements away', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openPdf(page, 'Konto.pdf', await secretPdf());
    await toolButton(page, 'Markieren').click();
    await tools(page).getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }).click();
    await page.keyboard.press('Control+c');
    await expect.poll(() => statusText(page)).toBe(
      'Markierung kopiert – scrollen Sie zur gewünschten Seite und drücken Sie Strg+V oder klicken Sie rechts auf „Einfügen“.',
    );
    await page.keyboard.press('Control+PageDown');
    await expect.poll(() => tools(page).getByRole('button', { name: 'Auf Seite 2 einfügen' }).count()).toBe(1);
    await page.keyboard.press('Control+v');
    expect(await statusText(page)).toBe('Kopie an gleicher Stelle auf Seite 2 eingefügt – „Übernehmen“ klicken oder noch leicht verschieben.');
    await page.keyboard.press('Enter');
    expect(await shownBoxes(page, 1)).toEqual(await shownBoxes(page, 0));

    await page.keyboard.press('Control+PageUp');
    await expect.poll(() => tools(page).getByRole('button', { name: 'Auf Seite 1 einfügen' }).count()).toBe(1);
    await tools(page).getByRole('button', { name: 'Auf Seite 1 einfügen' }).click();
    expect(await statusText(page)).toBe('Kopie auf Seite 1 eingefügt – bei Bedarf verschieben, dann „Übernehmen“ klicken.');
    await page.keyboard.press('Enter');
    const [original, offset] = await shownBoxes(page, 0);
    expect(offset.x - original.x).toBeCloseTo(0.02, 6);
    expect(offset.y - original.y).toBeCloseTo(0.02, 6);

    // Undo takes the last committed element back.
    await page.keyboard.press('Control+z');
    expect(await shownBoxes(page, 0)).toHaveLength(1);
    expect(await statusText(page)).toBe('Letzter Schritt rückgängig gemacht.');

    // Delete on a selected element removes it.
    await layer(page, 1).getByRole('button', { name: 'Markierung auswählen' }).click();
    expect(await isFocused(page, '.draft-frame')).toBe(true);
    await page.keyboard.press('Delete');
    expect(await shownBoxes(page, 1)).toEqual([]);
    expect(await statusText(page)).toBe('Bearbeitung entfernt.');
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe.each(['sonnig', 'schonansicht', 'kontrast'])('no WCAG 2.2 A/AA violations in the theme "%s"', (theme) => {
  test('with each tool panel open and with a draft open, at desktop and at phone width', async () => {
    const { context, page } = await openAppPage(app, { width: 1400, settings: { themeMode: theme, readingRuler: true } });
    await openPdf(page, 'Konto.pdf', await secretPdf());
    const findings: Record<string, Finding[]> = {};
    const panels = [
      ['text', 'Text einfügen', 'Textfeld mittig einfügen'],
      ['signature', 'Unterschreiben', null],
      ['highlight', 'Markieren', 'Ohne Ziehen: mittig einfügen'],
      ['redact', 'Schwärzen', 'Ohne Ziehen: mittig einfügen'],
    ] as const;
    for (const [width, label] of [
      [1400, 'desktop'],
      [390, 'phone'],
    ] as const) {
      await page.setViewportSize({ width, height: 844 });
      for (const [name, tool, place] of panels) {
        if (width === 390) await page.getByRole('navigation', { name: 'Schnellzugriff' }).getByRole('button', { name: 'Werkzeuge' }).click();
        await toolButton(page, tool).click();
        await expect.poll(() => toolButton(page, tool).getAttribute('aria-pressed')).toBe('true');
        findings[`${label}-${name}`] = await scan(page);
        if (place) {
          await tools(page).getByRole('button', { name: place }).click();
          await frame(page).waitFor();
          if (name === 'text') await page.keyboard.type('Geprüft');
          // A copied element shows the clipboard card too.
          await page.keyboard.press('Control+c');
          if (width === 390) await page.getByRole('navigation', { name: 'Schnellzugriff' }).getByRole('button', { name: 'Werkzeuge' }).click();
          findings[`${label}-${name}-draft`] = await scan(page);
          if (width === 390) await page.getByRole('button', { name: 'Werkzeuge schließen' }).click();
          // One text stays on the page for its edits note; elements on top of each other would hide each other.
          await page.getByRole('button', { name: name === 'text' && width === 1400 ? 'Übernehmen' : 'Abbrechen' }).click();
        }
        if (width === 390 && (await tools(page).isVisible())) await page.getByRole('button', { name: 'Werkzeuge schließen' }).click();
        // End the tool for the next round; the committed elements stay on the page.
        if (width === 390) await page.getByRole('navigation', { name: 'Schnellzugriff' }).getByRole('button', { name: 'Werkzeuge' }).click();
        await toolButton(page, tool).click();
        if (width === 390) await page.getByRole('button', { name: 'Werkzeuge schließen' }).click();
      }
    }
    expect(findings).toEqual(noFindingsIn(findings));
    await context.close();
  });
});
