// What a new user met in the editor: turned text, appended pages, phone sheets, hints, focus.
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { textPdf } from '../support/testPdfs.ts';
import { choosePdfs, openAppPage } from '../support/appPage.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp({}, { reusePages: true });

async function openPdf(page: Page, name: string, buffer: Buffer) {
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name, buffer }]);
  await page.locator('.document-canvas').first().waitFor();
}

const numberedPdf = async (count: number, word = 'Seite') =>
  Buffer.from(await textPdf(Array.from({ length: count }, (_, index) => ({ text: `${word} ${index + 1}`, size: [595, 842] as [number, number] }))));

const railCount = (page: Page) => page.locator('.rail-count').textContent();

/** Whether the thumbnail of the page at `index` shows whole in the pages rail's list. */
const thumbnailShown = (page: Page, index: number) =>
  page.evaluate((index) => {
    const item = document.querySelector(`[data-thumb-index="${index}"] .thumb-item`);
    if (!item) return false;
    const box = item.getBoundingClientRect();
    const view = item.closest('ul')!.getBoundingClientRect();
    return box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
  }, index);

/** The sheet under the reading line (30 % down the document view), from the sheets' boxes. */
const pageAtReadingLine = (page: Page) =>
  page.evaluate(() => {
    const frame = document.querySelector('.document-scroll')!.getBoundingClientRect();
    const probe = frame.top + frame.height * 0.3;
    let best: { index: number; distance: number } | null = null;
    for (const section of document.querySelectorAll<HTMLElement>('section[data-page-index]')) {
      const box = section.getBoundingClientRect();
      const distance = Math.abs(box.top + box.height / 2 - probe);
      if (!best || distance < best.distance) best = { index: Number(section.dataset.pageIndex), distance };
    }
    return best ? best.index + 1 : null;
  });

/** The box of the dark pixels drawn on page 1's canvas, in the window's coordinates. */
const inkBox = (page: Page) =>
  page.locator('section[data-page-index="0"] .document-canvas').evaluate((canvas: HTMLCanvasElement) => {
    const { data, width, height } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
    let [left, top, right, bottom] = [width, height, -1, -1];
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        if (data[(y * width + x) * 4] > 128) continue;
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
    const frame = canvas.getBoundingClientRect();
    const scale = frame.width / width;
    return { left: frame.left + left * scale, top: frame.top + top * scale, right: frame.left + (right + 1) * scale, bottom: frame.top + (bottom + 1) * scale };
  });

test('a word drawn on a turned page is selected by a drag across it, at every turn and at another zoom', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  // The file turns its page itself; "Drehen" turns it further.
  await openPdf(page, 'Gedreht.pdf', Buffer.from(await textPdf([{ text: 'Kapitelwort', size: [595, 842], rotate: 90 }])));
  const selectDrawnWord = async (turn: number) => {
    // The picture is drawn anew at the turn (wider than high at a quarter turn), and so is the text.
    await expect
      .poll(() => page.locator('section[data-page-index="0"] .document-canvas').evaluate((canvas: HTMLCanvasElement) => canvas.width > canvas.height))
      .toBe(turn % 180 === 90);
    await expect.poll(() => page.locator('section[data-page-index="0"] .pdf-text-layer.is-selectable span').count()).toBeGreaterThan(0);
    // The text layer made for this width and turn covers the picture.
    await expect
      .poll(() =>
        page.locator('section[data-page-index="0"]').evaluate((section) => {
          const layer = section.querySelector('.pdf-text-layer')!.getBoundingClientRect();
          const canvas = section.querySelector('.document-canvas')!.getBoundingClientRect();
          return Math.max(Math.abs(layer.width - canvas.width), Math.abs(layer.height - canvas.height)) <= 1;
        }),
      )
      .toBe(true);
    // Turned, the word may lie at the foot of the page or, zoomed, by the view's edge.
    await page
      .locator('section[data-page-index="0"] .pdf-text-layer span')
      .first()
      .evaluate((span) => span.scrollIntoView({ block: 'center', inline: 'center' }));
    // The drawing is done once the word's ink is there and stays the same from one look to the next.
    let ink = await inkBox(page);
    await expect
      .poll(async () => {
        const previous = ink;
        ink = await inkBox(page);
        return ink.right > ink.left && JSON.stringify(ink) === JSON.stringify(previous);
      })
      .toBe(true);
    const across = ink.right - ink.left > ink.bottom - ink.top;
    const [from, to] = across
      ? [{ x: ink.left + 1, y: (ink.top + ink.bottom) / 2 }, { x: ink.right - 1, y: (ink.top + ink.bottom) / 2 }]
      : [{ x: (ink.left + ink.right) / 2, y: ink.top + 1 }, { x: (ink.left + ink.right) / 2, y: ink.bottom - 1 }];
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    const selected = await page.evaluate(() => window.getSelection()?.toString().trim());
    await page.evaluate(() => window.getSelection()?.removeAllRanges());
    return selected;
  };
  const turns: Array<[number, string | undefined]> = [];
  for (const turn of [90, 180, 270, 0]) {
    turns.push([turn, await selectDrawnWord(turn)]);
    const before = await page.locator('section[data-page-index="0"] .pdf-text-layer').getAttribute('data-main-rotation');
    await page.getByRole('button', { name: 'Drehen', exact: true }).click();
    await expect.poll(() => page.locator('section[data-page-index="0"] .pdf-text-layer').getAttribute('data-main-rotation')).not.toBe(before);
  }
  expect(turns).toEqual([90, 180, 270, 0].map((turn) => [turn, 'Kapitelwort']));
  // At 150 %, the page turned by the file's own quarter turn again.
  await page.getByRole('combobox', { name: 'Dokumentgröße wählen' }).selectOption('1.5');
  await expect.poll(() => page.locator('section[data-page-index="0"] .document-canvas').evaluate((canvas) => canvas.getBoundingClientRect().width)).toBe(930);
  expect(await selectDrawnWord(90)).toBe('Kapitelwort');
  expect(errors).toEqual([]);
  await context.close();
});

test('appended pages: each thumbnail names its place and its page in its file, the first new page comes into view in the document and the rail, and the counter and the rail follow the view', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openPdf(page, 'Brief.pdf', await numberedPdf(2, 'Brief'));
  await choosePdfs(page, 'PDF hinzufügen', [{ name: 'Anlage.pdf', buffer: await numberedPdf(6, 'Anlage') }]);
  await expect.poll(() => railCount(page)).toBe('3 / 8');
  expect(await page.locator('[data-thumb-index="2"] .thumb-item').getAttribute('aria-label')).toBe(
    'Seite 3 (Seite 1 aus Anlage.pdf). Zum Verschieben ziehen oder Hoch/Runter nutzen.',
  );
  // The first new page comes to the top of the view, and stays the one under the reading line.
  await expect
    .poll(() =>
      page.evaluate(() => {
        const frame = document.querySelector('.document-scroll')!.getBoundingClientRect();
        const sheet = document.querySelector('section[data-page-index="2"]')?.getBoundingClientRect();
        return sheet ? Math.round(sheet.top - frame.top) : null;
      }),
    )
    .toBe(16);
  expect(await pageAtReadingLine(page)).toBe(3);
  await expect.poll(() => thumbnailShown(page, 2)).toBe(true);

  // Scrolling by hand: the counter names the page under the reading line wherever the view stops.
  const scroller = page.locator('.document-scroll');
  for (const by of [700, 1500, -400, 2600, -3000]) {
    await scroller.hover();
    await page.mouse.wheel(0, by);
    await expect.poll(async () => (await railCount(page)) === `${await pageAtReadingLine(page)} / 8`).toBe(true);
    await expect.poll(async () => thumbnailShown(page, ((await pageAtReadingLine(page)) ?? 0) - 1)).toBe(true);
  }
  expect(errors).toEqual([]);
  await context.close();
});

test('nothing the libraries add makes the window scroll: only the document view does', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openPdf(page, 'Text.pdf', await numberedPdf(3));
  // The text layers are made with the library's measuring canvases, which it appends to the body.
  await expect.poll(() => page.locator('.pdf-text-layer span').count()).toBeGreaterThan(0);
  expect(await page.locator('body > canvas.hiddenCanvasElement').count()).toBeGreaterThan(0);
  const windowScroll = () =>
    page.evaluate(() => {
      window.scrollTo(0, 500);
      return { scrollY: window.scrollY, overflow: document.documentElement.scrollHeight - window.innerHeight };
    });
  expect(await windowScroll()).toEqual({ scrollY: 0, overflow: 0 });
  expect(errors).toEqual([]);
  await context.close();
});

const boxOf = (page: Page, selector: string) =>
  page.locator(selector).first().evaluate((element) => {
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return { left, top, right, bottom };
  });
type Box = Awaited<ReturnType<typeof boxOf>>;
const overlaps = (one: Box, other: Box) => one.left < other.right && other.left < one.right && one.top < other.bottom && other.top < one.bottom;

test.each([1400, 390])('at %i px a tool\'s hint moves no page, covers neither the caption nor the top of the page, and lets the click through', async (width) => {
  const { context, page, errors } = await openAppPage(app, { width });
  await openPdf(page, 'Text.pdf', await numberedPdf(3));
  const sheetTop = () => page.locator('section[data-page-index="0"]').evaluate((section) => section.getBoundingClientRect().top);
  const before = await sheetTop();
  if (width < 820) await page.getByRole('navigation', { name: 'Schnellzugriff' }).getByRole('button', { name: 'Werkzeuge' }).click();
  await page.getByRole('button', { name: 'Text einfügen', exact: true }).click();
  if (width < 820) {
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('complementary', { name: 'Werkzeuge' }).isVisible()).toBe(false);
  }
  const hint = page.getByText('Klicken Sie einfach auf die gewünschte Stelle im Blatt, um Text einzutippen');
  await hint.waitFor();
  expect(await sheetTop()).toBe(before);
  const hintBox = await boxOf(page, '.stage-mode-banner');
  const caption = await page.getByText('Seite 1 von 3', { exact: true }).evaluate((element) => element.parentElement!.getBoundingClientRect().toJSON());
  expect(overlaps(hintBox, caption)).toBe(false);
  const sheet = await boxOf(page, 'section[data-page-index="0"] .document-canvas');
  expect(hintBox.top).toBeGreaterThan(sheet.top + (sheet.bottom - sheet.top) / 3);

  // The end of the document can still be brought above the hint.
  await page.locator('.document-scroll').evaluate((scroller) => scroller.scrollTo(0, scroller.scrollHeight));
  await expect.poll(async () => (await boxOf(page, 'section[data-page-index="2"] .document-canvas')).bottom).toBeLessThanOrEqual((await boxOf(page, '.stage-mode-banner')).top);

  // A click on the hint lands on the page under it.
  await page.locator('.document-scroll').evaluate((scroller) => scroller.scrollTo(0, 0));
  const { left, top, right, bottom } = await boxOf(page, '.stage-mode-banner');
  await page.mouse.click((left + right) / 2, (top + bottom) / 2);
  await page.locator('.ann-text-editor').waitFor();
  expect(errors).toEqual([]);
  await context.close();
});

test.each([
  ['Seiten (1/3)', 'Seitenübersicht'],
  ['Werkzeuge', 'Werkzeuge'],
])('on a phone Escape closes the sheet opened with "%s" and the focus goes back to that button', async (button, sheet) => {
  const { context, page, errors } = await openAppPage(app, { width: 390 });
  await openPdf(page, 'Text.pdf', await numberedPdf(3));
  const dock = page.getByRole('navigation', { name: 'Schnellzugriff' });
  const opener = dock.getByRole('button', { name: button });
  await opener.focus();
  await page.keyboard.press('Enter');
  const rail = page.getByRole('complementary', { name: sheet });
  await expect.poll(() => rail.isVisible()).toBe(true);
  await rail.getByRole('button').first().focus();
  await page.keyboard.press('Escape');
  await expect.poll(() => rail.isVisible()).toBe(false);
  expect(await opener.evaluate((element) => element === document.activeElement)).toBe(true);
  expect(await opener.getAttribute('aria-expanded')).toBe('false');
  expect(errors).toEqual([]);
  await context.close();
});

test('a document opened with the keyboard alone puts the focus on its first page', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await page.getByRole('button', { name: /^PDF bearbeiten / }).focus();
  await page.keyboard.press('Enter');
  // The focus lies on the button that asks for the file when the file arrives (headless Chromium
  // shows no chooser for a key press: the file is handed to the application's file input).
  await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe('PDF vom Gerät wählen');
  await page.locator('input[type="file"]').setInputFiles([{ name: 'Text.pdf', mimeType: 'application/pdf', buffer: await numberedPdf(3) }]);
  await page.locator('.document-canvas').first().waitFor();
  await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Seite 1 von 3');
  expect(errors).toEqual([]);
  await context.close();
});

/**
 * What is wrong with the shown controls inside `scope`: one reaching out of the window (only
 * sideways where `scope` scrolls), two lying over each other, or a label cut off.
 */
const controlFaults = (page: Page, scope: string, scrolls: boolean) =>
  page.evaluate(
    ([scope, scrolls]) => {
      // Out of sight but named for assistive technology (1 px, clipped) counts as not shown.
      const shown = (element: Element) => {
        const box = element.getBoundingClientRect();
        return box.width > 1 && box.height > 1 && element.checkVisibility({ opacityProperty: true, visibilityProperty: true });
      };
      const name = (element: Element) => element.getAttribute('aria-label') ?? element.textContent?.trim() ?? element.tagName;
      const controls = [...document.querySelectorAll(`:is(${scope}) :is(button, select, input, a[href])`)].filter(
        (control) => shown(control) && !control.closest('.document-scroll'),
      );
      const faults: string[] = [];
      // What is shown of each control: its box within the boxes of the lists that clip it.
      const shownBoxes = controls.map((control) => {
        let { left, top, right, bottom } = control.getBoundingClientRect();
        for (let parent = control.parentElement; parent; parent = parent.parentElement) {
          if (getComputedStyle(parent).overflow === 'visible') continue;
          const clip = parent.getBoundingClientRect();
          [left, top, right, bottom] = [Math.max(left, clip.left), Math.max(top, clip.top), Math.min(right, clip.right), Math.min(bottom, clip.bottom)];
        }
        return { left, top, right, bottom };
      });
      controls.forEach((control, index) => {
        const whole = control.getBoundingClientRect();
        const box = shownBoxes[index];
        // Scrolled out of its list.
        if (box.right <= box.left || box.bottom <= box.top) return;
        const outside = whole.left < 0 || whole.right > innerWidth || (!scrolls && (whole.top < 0 || whole.bottom > innerHeight));
        if (outside) faults.push(`${name(control)} out of the window`);
        const clipped = box.right - box.left < whole.width - 1 || (!scrolls && box.bottom - box.top < whole.height - 1);
        if (clipped) faults.push(`${name(control)} cut off`);
        for (const [otherIndex, other] of controls.entries()) {
          const next = shownBoxes[otherIndex];
          if (otherIndex <= index || control.contains(other) || other.contains(control)) continue;
          if (box.right > next.left && next.right > box.left && box.bottom > next.top && next.bottom > box.top) faults.push(`${name(control)} over ${name(other)}`);
        }
      });
      for (const label of document.querySelectorAll(`:is(${scope}) :is(button, a, select, label, h2, h3, legend, legend *, button *, label *)`)) {
        if (shown(label) && label.scrollWidth > label.clientWidth + 1) faults.push(`${name(label)} cut`);
      }
      return faults;
    },
    [scope, scrolls] as const,
  );

test.each(['normal', 'gross', 'sehr-gross'])('at 320 px and font size "%s" every control fits and the document keeps half the window', async (fontScale) => {
  const { context, page, errors } = await openAppPage(app, { width: 320, height: 568, settings: { fontScale } });
  await openPdf(page, 'Text.pdf', await numberedPdf(3));
  expect(await controlFaults(page, 'body', false)).toEqual([]);
  // What the floating controls and the dock leave of the document view.
  const documentShown = await page.evaluate(() => {
    const view = document.querySelector('.document-scroll')!.getBoundingClientRect();
    const covered = Math.min(...['.floating-controls', '.mobile-dock'].map((selector) => document.querySelector(selector)!.getBoundingClientRect().top));
    return (Math.min(view.bottom, covered) - view.top) / innerHeight;
  });
  expect(documentShown).toBeGreaterThanOrEqual(0.5);

  // The phone sheets scroll; what they show fits sideways.
  const dock = page.getByRole('navigation', { name: 'Schnellzugriff' });
  for (const [button, sheet] of [['Seiten (1/3)', 'Seitenübersicht'], ['Werkzeuge', 'Werkzeuge']]) {
    await dock.getByRole('button', { name: button }).click();
    await expect.poll(() => page.getByRole('complementary', { name: sheet }).isVisible()).toBe(true);
    expect(await controlFaults(page, '.rail.is-mobile-open', true)).toEqual([]);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('complementary', { name: sheet }).isVisible()).toBe(false);
  }

  // Settings: every section's name whole, and each section's controls inside the window.
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  const navigation = page.getByRole('navigation', { name: 'Einstellungs-Bereiche' });
  for (const section of await navigation.getByRole('button').all()) {
    await section.click();
    expect(await controlFaults(page, '.settings-head, .settings-footer', false)).toEqual([]);
    // The navigation scrolls away with the section below it.
    expect(await controlFaults(page, '.settings-body', true)).toEqual([]);
  }
  expect(errors).toEqual([]);
  await context.close();
});
