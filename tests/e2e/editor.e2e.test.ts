import { PDFDocument } from '@cantoo/pdf-lib';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { textPdf } from '../support/testPdfs.ts';
import { pdftotext } from '../support/pdfTools.ts';
import { choosePdfs, downloadFrom, openAppPage, pdfWithPageWidths, statusText } from '../support/appPage.ts';
import { noFindingsIn, scan, type Finding } from '../support/axe.ts';
import { labelFaults } from '../support/labels.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp({}, { reusePages: true });

async function openSample(page: Page) {
  await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
  await page.locator('.document-canvas').first().waitFor();
}

async function openPdf(page: Page, name: string, buffer: Buffer) {
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name, buffer }]);
  await page.locator('.document-canvas').first().waitFor();
}

/** Share of a sheet's canvas pixels that are not white, per page; -1 for a canvas holding no picture. */
const sheetInk = (page: Page) =>
  page.$$eval('.document-canvas', (canvases) =>
    (canvases as HTMLCanvasElement[]).map((canvas) => {
      if (canvas.width === 0 || canvas.height === 0) return -1;
      const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
      let ink = 0;
      for (let index = 0; index < data.length; index += 4) if (data[index] < 200) ink += 1;
      return ink / (data.length / 4);
    }),
  );

/** Canvases that hold a picture: sheets and thumbnails. */
const canvasesWithPicture = (page: Page) =>
  page.$$eval('canvas', (canvases) => (canvases as HTMLCanvasElement[]).filter((canvas) => canvas.width * canvas.height > 0).length);

const railCount = (page: Page) => page.locator('.rail-count').textContent();
const zoomValue = (page: Page) => page.getByRole('combobox', { name: 'Dokumentgröße wählen' }).inputValue();
const sheetWidth = (page: Page, index: number) =>
  page.locator(`section[data-page-index="${index}"] .document-canvas`).evaluate((canvas) => canvas.getBoundingClientRect().width);

test('the sample: both pages are drawn, zoom steps, a thumbnail dragged above page 1 swaps the saved copy', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openSample(page);
  await expect.poll(async () => (await sheetInk(page)).map((share) => share > 0.005)).toEqual([true, true]);
  await expect.poll(() => page.locator('.thumb-canvas.is-ready').count()).toBe(2);
  expect(await sheetWidth(page, 0)).toBe(740);

  await page.keyboard.press('Control++');
  expect(await zoomValue(page)).toBe('1.25');
  await expect.poll(() => sheetWidth(page, 0)).toBe(775);
  await page.keyboard.press('Control+=');
  expect(await zoomValue(page)).toBe('1.5');
  await page.keyboard.press('Control+0');
  expect(await zoomValue(page)).toBe('fit');

  // Ctrl+wheel steps the document's zoom and never the browser's.
  const box = (await page.locator('.document-scroll').boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -120);
  await page.keyboard.up('Control');
  await expect.poll(() => zoomValue(page)).toBe('1.25');
  expect(await page.evaluate(() => [window.devicePixelRatio, window.visualViewport?.scale])).toEqual([1, 1]);
  await page.keyboard.press('Control+0');

  const thumbnails = page.locator('.thumb-wrap');
  await thumbnails.nth(1).dragTo(thumbnails.nth(0));
  await expect.poll(() => statusText(page)).toBe('Seite 2 an Position 1 verschoben.');
  expect(await page.locator('.thumb-item').nth(0).getAttribute('aria-label')).toBe(
    'Seite 1 (Seite 2 aus Materialliste-Beispiel.pdf). Zum Verschieben ziehen oder Hoch/Runter nutzen.',
  );
  expect(await page.locator('.page-sheet-source').allTextContents()).toEqual(['Materialliste-Beispiel.pdf', 'Materialliste-Beispiel.pdf']);

  const { bytes } = await downloadFrom(page, () => page.keyboard.press('Control+s'));
  expect((await PDFDocument.load(bytes)).getPageCount()).toBe(2);
  const [first, second] = (await pdftotext(bytes)).split('\f');
  expect(first).toContain('Ablauf & Notizen');
  expect(second).toContain('Materialliste');
  expect(errors).toEqual([]);
  await context.close();
});

test.each([
  [1400, '1.25', '1'],
  [390, '0.75', null],
])('at %i px wide "Größer" from "Passend" widens the page (%s) and "Kleiner" narrows it (%s)', async (width, up, down) => {
  const { context, page, errors } = await openAppPage(app, { width });
  await openSample(page);
  const fitted = await sheetWidth(page, 0);
  const smaller = page.getByRole('button', { name: /^Kleiner/ });
  await page.getByRole('button', { name: /^Größer/ }).click();
  expect(await zoomValue(page)).toBe(up);
  await expect.poll(() => sheetWidth(page, 0)).toBeGreaterThan(fitted);

  await page.getByRole('combobox', { name: 'Dokumentgröße wählen' }).selectOption('fit');
  await expect.poll(() => sheetWidth(page, 0)).toBe(fitted);
  if (down === null) {
    // No step is narrower than the fitted page.
    expect(await smaller.isDisabled()).toBe(true);
  } else {
    await smaller.click();
    expect(await zoomValue(page)).toBe(down);
    await expect.poll(() => sheetWidth(page, 0)).toBeLessThan(fitted);
  }
  expect(errors).toEqual([]);
  await context.close();
});

/** Scrolled to the end: room between the last page and the floating controls, and between those and the phone dock. */
const roomAtTheEnd = (page: Page) =>
  page.evaluate(() => {
    const scroller = document.querySelector('.document-scroll')!;
    scroller.scrollTop = scroller.scrollHeight;
    const sheets = document.querySelectorAll('.document-sheet');
    const lastPage = sheets[sheets.length - 1].getBoundingClientRect();
    const controls = document.querySelector('.floating-controls')!.getBoundingClientRect();
    const dock = document.querySelector('.mobile-dock')!.getBoundingClientRect();
    return {
      belowLastPage: Math.min(0, Math.round(controls.top - lastPage.bottom)),
      aboveDock: dock.height === 0 ? 0 : Math.min(0, Math.round(dock.top - controls.bottom)),
    };
  });

// At 900 px the zoom and focus-reading pills wrap into two rows over a narrow stage.
test.each([1400, 900, 390])('at %i px wide the last lines of the document scroll clear of the floating controls', async (width) => {
  const { context, page, errors } = await openAppPage(app, { width });
  await openSample(page);
  await expect.poll(() => roomAtTheEnd(page)).toEqual({ belowLastPage: 0, aboveDock: 0 });
  expect(errors).toEqual([]);
  await context.close();
});

test.each([
  [390, 'normal'],
  [390, 'sehr-gross'],
  [320, 'gross'],
  [320, 'sehr-gross'],
])('at %i px wide with the font size "%s" the dock labels are whole, the page fits across, and the floating controls stay above the dock', async (width, fontScale) => {
  const { context, page, errors } = await openAppPage(app, { width, settings: { fontScale } });
  await openSample(page);
  const labels = page.locator('.dock-btn > span');
  expect((await labels.allTextContents()).map((label) => label.replaceAll('\u00AD', ''))).toEqual(['Seiten (1/2)', 'Werkzeuge', 'Speichern', 'Senden']);
  expect(await labelFaults(labels)).toEqual([]);
  // The page heading gives way to a narrow page instead of widening the stage, once the page is laid out at its width.
  await expect.poll(() => page.locator('.document-scroll').evaluate((scroller) => scroller.scrollWidth - scroller.clientWidth)).toBe(0);
  await expect.poll(() => roomAtTheEnd(page)).toEqual({ belowLastPage: 0, aboveDock: 0 });
  expect(errors).toEqual([]);
  await context.close();
});

test('leaving "Groß lesen" with Escape brings the rails back and the status says so', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openSample(page);
  const rail = page.getByRole('complementary', { name: 'Seitenübersicht' });
  await page.getByRole('button', { name: /Groß lesen/ }).click();
  await expect.poll(() => statusText(page)).toBe('Groß-Lesen aktiv: Seitenleisten ausgeblendet. Tipp: Strg + Mausrad zoomt bis 300 %.');
  expect(await rail.isVisible()).toBe(false);
  await page.keyboard.press('Escape');
  await expect.poll(() => rail.isVisible()).toBe(true);
  expect(await statusText(page)).toBe('Seitenleisten wieder eingeblendet.');
  expect(errors).toEqual([]);
  await context.close();
});

test('Ctrl+PageDown makes the next page current and brings it to the top of the stage', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openSample(page);
  // A first page drawn after the scroll began would take its drawn height (1 px more than the
  // reserved one) and push the second page down.
  await expect.poll(async () => (await sheetInk(page)).map((share) => share > 0)).toEqual([true, true]);
  expect(await railCount(page)).toBe('1 / 2');
  await page.keyboard.press('Control+PageDown');
  await expect.poll(() => railCount(page)).toBe('2 / 2');
  expect(await page.locator('.page-sheet-block.is-active').getAttribute('aria-label')).toBe('Seite 2 von 2');
  expect(await page.locator('.thumb-item[aria-current="page"] .thumb-badge').textContent()).toBe('2');
  // The scroll ends with 16 px of margin above the sheet, at the top of the scroller.
  await expect
    .poll(() =>
      page.evaluate(() => {
        const scroller = document.querySelector('.document-scroll')!.getBoundingClientRect();
        const sheet = document.querySelector('section[data-page-index="1"]')!.getBoundingClientRect();
        return Math.round(sheet.top - scroller.top);
      }),
    )
    .toBe(16);
  await page.keyboard.press('Control+PageUp');
  await expect.poll(() => railCount(page)).toBe('1 / 2');
  expect(errors).toEqual([]);
  await context.close();
});

describe('the layout holds still', () => {
  /** The appended page's top against the stage's top, less the sheet's scroll margin: 0 when it shows whole at the top. */
  const offsetFromTop = (page: Page, index: number) =>
    page.evaluate((wanted) => {
      const sheet = document.querySelector(`section[data-page-index="${wanted}"]`);
      if (!sheet) return null;
      const stage = document.querySelector('.document-scroll')!.getBoundingClientRect();
      return Math.round(sheet.getBoundingClientRect().top - stage.top - parseFloat(getComputedStyle(sheet).scrollMarginTop));
    }, index);

  test('an appended page shows with its top at the stage’s top, also when the pages before it are drawn only on the way there', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    // Pages narrower than A4, of full height: drawn, each is shorter than the room kept for it.
    await openPdf(page, 'Bericht.pdf', await pdfWithPageWidths(Array.from({ length: 12 }, (_, index) => 300 + 40 * (index % 5))));
    await choosePdfs(page, 'PDF hinzufügen', [{ name: 'Anhang.pdf', buffer: Buffer.from(await textPdf(['Anhang'])) }]);
    await expect.poll(() => statusText(page)).toBe('1 weitere Seite hinzugefügt.');
    await expect.poll(() => offsetFromTop(page, 12), { timeout: 20_000 }).toBe(0);
    // And it stays there once every sheet near it is drawn.
    await page.locator('section[data-page-index="12"] .document-sheet:not(:has(.sheet-placeholder))').waitFor();
    await page.locator('section[data-page-index="11"] .document-sheet:not(:has(.sheet-placeholder))').waitFor();
    await expect.poll(() => offsetFromTop(page, 12)).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('a page brought into view by other means than the user’s scrolling stays there and becomes current, though a requested page was still being followed', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    // No page is A4: each sheet drawn on the way changes where the requested page lies.
    await openPdf(page, 'Bericht.pdf', await pdfWithPageWidths(Array.from({ length: 30 }, (_, index) => 300 + 40 * (index % 5))));
    await page.locator('.thumbs-list').evaluate((list) => list.scrollTo({ top: list.scrollHeight }));
    await page.getByRole('button', { name: /^Seite 30 \(/ }).click();
    await page.locator('section[data-page-index="29"] .document-sheet:not(:has(.sheet-placeholder))').waitFor();
    await expect.poll(() => offsetFromTop(page, 29), { timeout: 20_000 }).toBe(0);
    // As the browser's find or a screen reader does: the view is moved, no wheel, key or touch.
    await page.locator('section[data-page-index="2"]').evaluate((section) => section.scrollIntoView({ block: 'start' }));
    // The sheet below it comes into view and is drawn: the sheets near it are measured.
    await page.locator('section[data-page-index="3"] .document-sheet:not(:has(.sheet-placeholder))').waitFor();
    await expect.poll(() => page.locator('.thumb-item[aria-current="page"]').getAttribute('aria-label')).toMatch(/^Seite 3 \(/);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    expect(Math.abs((await offsetFromTop(page, 2))!)).toBeLessThan(100);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('the first change’s "Ungespeichert" pill leaves the status bar as high as it was', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400 });
    await openSample(page);
    const barHeight = () => page.locator('.statusbar').evaluate((bar) => bar.getBoundingClientRect().height);
    const before = await barHeight();
    await page.getByRole('button', { name: 'Drehen' }).click();
    await page.locator('.unsaved-pill').waitFor();
    expect(await barHeight()).toBe(before);
    expect(errors).toEqual([]);
    await context.close();
  });
});

test('text in the text layer can be selected', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openSample(page);
  const heading = page.locator('section[data-page-index="0"] .pdf-text-layer.is-selectable span', { hasText: 'Materialliste' }).first();
  await heading.waitFor();
  const box = (await heading.boundingBox())!;
  await page.mouse.move(box.x + 1, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 1, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  expect(await page.evaluate(() => window.getSelection()?.toString())).toBe('Materialliste');
  expect(errors).toEqual([]);
  await context.close();
});

test('at phone width the dock opens the pages sheet, a chosen page closes it, and saving works from the dock', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 390 });
  await openSample(page);
  const dock = page.getByRole('navigation', { name: 'Schnellzugriff' });
  const rail = page.getByRole('complementary', { name: 'Seitenübersicht' });
  expect(await dock.isVisible()).toBe(true);
  expect(await rail.isVisible()).toBe(false);

  await dock.getByRole('button', { name: 'Seiten (1/2)' }).click();
  await expect.poll(() => rail.isVisible()).toBe(true);
  expect(await page.locator('.mobile-sheet-backdrop').isVisible()).toBe(true);
  await rail.getByRole('button', { name: /^Seite 2 \(/ }).click();
  await expect.poll(() => rail.isVisible()).toBe(false);
  await expect.poll(() => railCount(page)).toBe('2 / 2');
  expect(await dock.getByRole('button').first().textContent()).toBe('Seiten (2/2)');

  await dock.getByRole('button', { name: 'Werkzeuge' }).click();
  const tools = page.getByRole('complementary', { name: 'Werkzeuge' });
  await expect.poll(() => tools.isVisible()).toBe(true);
  await page.getByRole('button', { name: 'Werkzeuge schließen' }).click();
  await expect.poll(() => tools.isVisible()).toBe(false);

  await dock.getByRole('button', { name: 'Seiten (2/2)' }).click();
  await expect.poll(() => rail.isVisible()).toBe(true);
  await page.locator('.mobile-sheet-backdrop').click({ position: { x: 20, y: 20 } });
  await expect.poll(() => rail.isVisible()).toBe(false);

  const download = await downloadFrom(page, () => dock.getByRole('button', { name: 'Speichern' }).click());
  expect(download.name).toBe('Materialliste-Beispiel-Kopie.pdf');
  expect(errors).toEqual([]);
  await context.close();
});

test('a long document: only sheets and thumbnails near the view are placed, each page keeps its exact place, and every page is drawn when the view stops near it', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  // Pages whose drawn height equals the height kept for a page not drawn yet (A4's 1.414), so
  // that any shift of a page would be a wrong place, not a drawing arriving.
  const count = 40;
  const pdf = Buffer.from(await textPdf(Array.from({ length: count }, (_, index) => ({ text: `Seite Nummer ${index + 1}`, size: [600, 848.4] }))));
  await openPdf(page, 'Lang.pdf', pdf);
  await expect.poll(async () => (await sheetInk(page)).filter((share) => share > 0).length).toBeGreaterThanOrEqual(3);

  /** Each placed sheet's top in the scroller's content, whether it is drawn, and the stack's height. */
  const placed = () =>
    page.evaluate(() => {
      const scroller = document.querySelector('.document-scroll')!;
      const origin = scroller.getBoundingClientRect().top - scroller.scrollTop;
      const sheets = [...document.querySelectorAll<HTMLElement>('section[data-page-index]')].map((section) => ({
        index: Number(section.dataset.pageIndex),
        top: section.getBoundingClientRect().top - origin,
        height: section.getBoundingClientRect().height,
        drawn: section.querySelector('.sheet-placeholder') === null,
      }));
      const stack = document.querySelector('.document-pages-stack')!.getBoundingClientRect().height;
      return { sheets, stack, thumbnails: document.querySelectorAll('.thumbs-list [data-thumb-index]').length };
    });
  const atStart = await placed();
  expect(atStart.sheets.length).toBeLessThan(8);
  expect(atStart.sheets.slice(0, 3).map((sheet) => sheet.index)).toEqual([0, 1, 2]);
  expect(atStart.thumbnails).toBeLessThan(20);
  // The stack is as tall as all pages at their places, as if every sheet were there.
  const [first] = atStart.sheets;
  const step = first.height + 28;
  expect(atStart.stack).toBeCloseTo(count * step - 28, 0);

  // A sheet that gives its picture up keeps its height meanwhile: counted whenever a canvas changes
  // in a sheet on the page (one taken out of the list has no height, and gives its picture up too).
  await page.evaluate(() => {
    const record = window as unknown as { collapsedSheets: number };
    record.collapsedSheets = 0;
    new MutationObserver((changes) => {
      for (const change of changes) {
        const sheet = (change.target as Element).closest('.document-sheet');
        if (sheet?.isConnected && sheet.getBoundingClientRect().height < 100) record.collapsedSheets += 1;
      }
    }).observe(document.querySelector('.document-pages-stack')!, { subtree: true, attributes: true, attributeFilter: ['width', 'style'] });
  });
  const scroller = page.locator('.document-scroll');
  const drawn = new Set<number>();
  let peak = 0;
  for (let round = 0; round < 80; round += 1) {
    const atEnd = await scroller.evaluate((element) => {
      element.scrollBy(0, 600);
      return element.scrollTop + element.clientHeight >= element.scrollHeight - 1;
    });
    // Pictures wait while the view flies past; once it stops, the pages in view are drawn.
    await expect
      .poll(() =>
        page.evaluate(() => {
          const frame = document.querySelector('.document-scroll')!.getBoundingClientRect();
          return [...document.querySelectorAll('section[data-page-index]')]
            .filter((section) => {
              const box = section.getBoundingClientRect();
              return box.bottom > frame.top && box.top < frame.bottom;
            })
            .every((section) => section.querySelector('.sheet-placeholder') === null);
        }),
      )
      .toBe(true);
    const now = await placed();
    for (const sheet of now.sheets) {
      expect(sheet.top).toBeCloseTo(first.top + sheet.index * step, 0);
      if (sheet.drawn) drawn.add(sheet.index);
    }
    peak = Math.max(peak, await canvasesWithPicture(page));
    if (atEnd) break;
  }
  await expect.poll(() => railCount(page)).toBe(`${count} / ${count}`);
  await expect
    .poll(async () => {
      for (const sheet of (await placed()).sheets) if (sheet.drawn) drawn.add(sheet.index);
      return drawn.size;
    })
    .toBe(count);
  // Of the first half only the first three sheets, drawn at once, stay placed, without their pictures.
  expect((await placed()).sheets.filter((sheet) => sheet.index < 20).map((sheet) => sheet.index)).toEqual([0, 1, 2]);
  expect((await sheetInk(page)).slice(0, 3)).toEqual([-1, -1, -1]);
  // Sheets near the end and the thumbnails near the view: far fewer than 80 pictures.
  expect(peak).toBeLessThan(30);
  expect(await page.evaluate(() => (window as unknown as { collapsedSheets: number }).collapsedSheets)).toBe(0);

  // A zoom step sets every page's place anew, the pages far away as well.
  await page.keyboard.press('Control+-');
  await expect.poll(async () => (await placed()).sheets[0].height).toBeLessThan(first.height);
  // A page drawn before keeps its shape from that drawing, rounded to whole pixels: within a pixel. The
  // places of the pages out of view may follow the first sheet a render later: waited for too.
  await expect
    .poll(async () => {
      const zoomed = await placed();
      return Math.abs(zoomed.stack - (count * (zoomed.sheets[0].height + 28) - 28));
    })
    .toBeLessThanOrEqual(count);
  await page.keyboard.press('Control+0');
  // The pages take their places at the fitting size again before the rail is used: the zoom keeps
  // the current page in view, which would otherwise take the view back from a page chosen meanwhile.
  await expect.poll(async () => Math.abs((await placed()).sheets[0].height - first.height) <= 1).toBe(true);

  // A thumbnail far down the rail brings its page, never placed before at this place, to the top.
  await page.locator('.thumbs-list').evaluate((list) => list.scrollTo(0, 0));
  await page.locator('.document-scroll').evaluate((element) => element.scrollTo(0, 0));
  // The rail follows the current page to the top: only once that has happened is the list scrolled away.
  await expect.poll(() => railCount(page)).toBe(`1 / ${count}`);
  const thirtySix = page.getByRole('button', { name: /^Seite 36 \(/ });
  await expect
    .poll(async () => {
      await page.locator('.thumbs-list').evaluate((list) => list.scrollTo(0, list.scrollHeight));
      return thirtySix.count();
    })
    .toBe(1);
  // A thumbnail grows when it is drawn: it is clicked once it shows, drawn, among drawn ones, as a
  // user sees it; a click while the list still settles may land beside it on a loaded machine.
  await expect
    .poll(() =>
      page.locator('.thumbs-list').evaluate((list) => {
        const view = list.getBoundingClientRect();
        const shown = [...list.querySelectorAll('.thumb-item')].filter((item) => {
          const box = item.getBoundingClientRect();
          return box.top >= view.top && box.bottom <= view.bottom;
        });
        const target = list.querySelector('[data-thumb-index="35"] .thumb-item')!;
        if (!shown.includes(target)) target.scrollIntoView({ block: 'nearest' });
        return shown.includes(target) && shown.every((item) => item.querySelector('.thumb-canvas.is-ready'));
      }),
    )
    .toBe(true);
  await thirtySix.click();
  await expect.poll(() => railCount(page)).toBe(`36 / ${count}`);
  await expect
    .poll(() =>
      page.evaluate(() => {
        const frame = document.querySelector('.document-scroll')!.getBoundingClientRect();
        const sheet = document.querySelector('section[data-page-index="35"]')?.getBoundingClientRect();
        return sheet ? Math.round(sheet.top - frame.top) : null;
      }),
    )
    .toBe(16);
  expect(errors).toEqual([]);
  await context.close();
});

describe.each(['sonnig', 'schonansicht', 'kontrast'])('no WCAG 2.2 A/AA violations in the editor in the theme "%s"', (theme) => {
  test('with the rails, focus reading, and at phone width with either sheet open', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400, settings: { themeMode: theme } });
    await expect.poll(() => page.locator('html').getAttribute('data-theme')).toBe(theme);
    await openSample(page);
    await expect.poll(() => page.locator('.thumb-canvas.is-ready').count()).toBe(2);
    const findings: Record<string, Finding[]> = {};
    // Hovered, so that the hover colours are judged too.
    await page.getByRole('button', { name: /^Größer/ }).hover();
    findings.editor = await scan(page);
    await page.getByRole('button', { name: /Groß lesen/ }).click();
    findings['focus-reading'] = await scan(page);
    await page.keyboard.press('Escape');

    await page.setViewportSize({ width: 390, height: 820 });
    findings.phone = await scan(page);
    const dock = page.getByRole('navigation', { name: 'Schnellzugriff' });
    for (const [sheet, close] of [
      ['Seiten (1/2)', 'Seiten schließen'],
      ['Werkzeuge', 'Werkzeuge schließen'],
    ]) {
      await dock.getByRole('button', { name: sheet }).click();
      findings[`phone-${sheet}`] = await scan(page);
      await page.getByRole('button', { name: close }).click();
    }
    expect(findings).toEqual(noFindingsIn(findings));
    expect(errors).toEqual([]);
    await context.close();
  });
});
