import { PDFDocument } from '@cantoo/pdf-lib';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { choosePdfs, downloadFrom, downloadsFrom, openAppPage, statusText } from '../support/appPage.ts';
import { noFindingsIn, scan, type Finding } from '../support/axe.ts';
import { decompressedText, pdfinfo, pdftotext } from '../support/pdfTools.ts';
import { useServedApp } from '../support/servedApp.ts';
import { NUMBER_WORDS, sharedDictionaryPdf } from '../support/testPdfs.ts';

const app = useServedApp({}, { reusePages: true });

async function openForSplitting(page: Page, pageCount: number) {
  await page.getByRole('button', { name: 'PDF aufteilen' }).click();
  await choosePdfs(page, 'PDF zum Aufteilen wählen', [{ name: 'Bericht.pdf', buffer: Buffer.from(await sharedDictionaryPdf(pageCount)) }]);
  await page.locator('.org-card').first().waitFor();
}

async function openInOrganizer(page: Page, pageCount: number) {
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Bericht.pdf', buffer: Buffer.from(await sharedDictionaryPdf(pageCount)) }]);
  await page.getByRole('button', { name: 'Alle Seiten / Aufteilen' }).click();
  await page.locator('.org-card').first().waitFor();
}

const card = (page: Page, number: number) => page.getByRole('group', { name: `Seite ${number}`, exact: true });
const pills = (page: Page) => page.locator('.split-part-pill').allTextContents();
const pressedCuts = (page: Page) => page.locator('.cut-divider[aria-pressed="true"]').evaluateAll((markers) => markers.map((marker) => marker.getAttribute('aria-label')));
const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });


test.each([1400, 1000, 900])('at %i px the first tick neither wraps the toolbar nor moves the pages', async (width) => {
  const { context, page, errors } = await openAppPage(app, { width });
  await openInOrganizer(page, 3);
  const gridTop = () => page.locator('.organizer-grid').evaluate((grid) => Math.round(grid.getBoundingClientRect().top));
  const before = await gridTop();
  await card(page, 1).getByRole('button', { name: 'Auswählen' }).click();
  await page.getByRole('button', { name: '1 gewählte Seite als PDF speichern', exact: true }).waitFor();
  expect(await gridTop()).toBe(before);
  expect(errors).toEqual([]);
  await context.close();
});

/** The number words of a PDF's pages, in page order, and their rotations. */
async function pagesOf(bytes: Buffer): Promise<{ words: string[]; rotations: number[] }> {
  const texts = (await pdftotext(bytes)).split('\f').slice(0, -1);
  const words = texts.map((text) => NUMBER_WORDS.find((word) => text.includes(`Seite ${word}`)) ?? text);
  const rotations = (await PDFDocument.load(bytes)).getPages().map((sheet) => sheet.getRotation().angle);
  return { words, rotations };
}

/** Presses Tab (or Shift+Tab) until the control has the focus; fails when it is not reached. */
async function tabTo(page: Page, control: Locator, backwards = false) {
  for (let step = 0; step < 120; step += 1) {
    if (await control.evaluate((element) => element === document.activeElement)) return;
    await page.keyboard.press(backwards ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`not reached by ${backwards ? 'Shift+Tab' : 'Tab'}: ${control}`);
}

test('a 9-page PDF opens cut after page 4; a cut after page 7 saves three parts as downloads, each with only its own pages', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400, withoutDirectoryPicker: true });
  await openForSplitting(page, 9);
  await expect.poll(() => statusText(page)).toBe('9 Seiten zum Aufteilen geöffnet. Klicken Sie zwischen zwei Seiten auf „Teilen“.');
  expect(await page.getByRole('tab', { name: 'PDF aufteilen' }).getAttribute('aria-selected')).toBe('true');
  expect(await pressedCuts(page)).toEqual(['Geteilt: Schnitt nach Seite 4 wieder entfernen']);
  expect(await pills(page)).toEqual(['Teil 1: Seiten 1–4', 'Teil 2: Seiten 5–9']);

  await button(page, 'Teilen: Nach Seite 7 einen neuen Teil beginnen').click();
  expect(await pills(page)).toEqual(['Teil 1: Seiten 1–4', 'Teil 2: Seiten 5–7', 'Teil 3: Seiten 8–9']);
  const parts = await downloadsFrom(page, 3, () => button(page, 'Alle 3 Teile in Ordner speichern').click());
  expect(parts.map((part) => part.name)).toEqual(['Bericht-Teil-1-Seiten-1-4.pdf', 'Bericht-Teil-2-Seiten-5-7.pdf', 'Bericht-Teil-3-Seiten-8-9.pdf']);
  expect(await Promise.all(parts.map(async (part) => /^Pages:\s+(\d+)$/m.exec(await pdfinfo(part.bytes))?.[1]))).toEqual(['4', '3', '2']);
  expect(await Promise.all(parts.map(async (part) => (await pagesOf(part.bytes)).words))).toEqual([
    ['EINS', 'ZWEI', 'DREI', 'VIER'],
    ['FUENF', 'SECHS', 'SIEBEN'],
    ['ACHT', 'NEUN'],
  ]);
  await expect.poll(() => statusText(page)).toBe('Fertig! 3 einzelne PDF-Dateien gespeichert. Ihr Original blieb unverändert.');

  // Page 1 links to page 9 and every page names the same resource dictionary: nothing of page 9
  // may come along into part 1, while part 3 has it.
  expect(await decompressedText(parts[0].bytes)).not.toContain('NEUN');
  expect(await decompressedText(parts[2].bytes)).toContain('NEUN');
  expect(errors).toEqual([]);
  await context.close();
});

test('pages 5, 2 and 7 ticked in this order are extracted as one PDF in list order', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openForSplitting(page, 9);
  await page.getByRole('tab', { name: 'Seiten ordnen & herauslösen' }).click();
  for (const number of [5, 2, 7]) await card(page, number).getByRole('button', { name: 'Auswählen' }).click();
  const extract = await downloadFrom(page, () => button(page, '3 gewählte Seiten als PDF speichern').click());
  expect(extract.name).toBe('Bericht-Auswahl.pdf');
  expect((await pagesOf(extract.bytes)).words).toEqual(['ZWEI', 'FUENF', 'SIEBEN']);
  expect(errors).toEqual([]);
  await context.close();
});

test('dragging, turning and removing in the organize mode, each undone with Ctrl+Z', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openInOrganizer(page, 4);
  expect(await page.getByRole('tab', { name: 'Seiten ordnen & herauslösen' }).getAttribute('aria-selected')).toBe('true');
  await expect.poll(() => page.locator('.org-card .thumb-canvas.is-ready').count()).toBe(4);

  await card(page, 3).locator('.thumb-wrap').dragTo(card(page, 1).locator('.thumb-wrap'));
  await expect.poll(() => statusText(page)).toBe('Seite 3 an Position 1 verschoben.');
  await button(page, 'Seite 2 drehen').click();
  await expect.poll(() => statusText(page)).toBe('Seite 2 um 90 Grad gedreht.');
  expect(await card(page, 2).locator('.thumb-item').getAttribute('aria-label')).toBe(
    'Seite 2 (Seite 1 aus Bericht.pdf), um 90 Grad gedreht. Zum Verschieben ziehen oder die Pfeilknöpfe unter der Seite nutzen.',
  );
  await button(page, 'Seite 4 entfernen').click();
  await expect.poll(() => page.locator('.org-card').count()).toBe(3);

  for (const number of [1, 2, 3]) await card(page, number).getByRole('button', { name: 'Auswählen' }).click();
  const changed = await downloadFrom(page, () => button(page, '3 gewählte Seiten als PDF speichern').click());
  expect(await pagesOf(changed.bytes)).toEqual({ words: ['DREI', 'EINS', 'ZWEI'], rotations: [0, 90, 0] });

  await page.keyboard.press('Control+z');
  await expect.poll(() => page.locator('.org-card').count()).toBe(4);
  await page.keyboard.press('Control+z');
  await expect.poll(() => card(page, 2).locator('.thumb-item').getAttribute('aria-label')).toBe(
    'Seite 2 (Seite 1 aus Bericht.pdf). Zum Verschieben ziehen oder die Pfeilknöpfe unter der Seite nutzen.',
  );
  await page.keyboard.press('Control+z');
  await expect.poll(() => statusText(page)).toBe('Letzter Schritt rückgängig gemacht.');
  expect(await page.getByRole('button', { name: 'Rückgängig', exact: true }).isDisabled()).toBe(true);
  // The ticks went with their pages: the page that came back last is not ticked.
  const undone = await downloadFrom(page, () => button(page, '3 gewählte Seiten als PDF speichern').click());
  expect(await pagesOf(undone.bytes)).toEqual({ words: ['EINS', 'ZWEI', 'DREI'], rotations: [0, 0, 0] });
  expect(errors).toEqual([]);
  await context.close();
});

test('the whole screen works from the keyboard alone', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400, withoutDirectoryPicker: true });
  await openForSplitting(page, 5);
  await page.locator('body').focus();

  // Split mode: a cut by Enter, a part unticked by Space, the chosen parts saved by Enter.
  await tabTo(page, button(page, 'Teilen: Nach Seite 1 einen neuen Teil beginnen'));
  await page.keyboard.press('Enter');
  expect(await pills(page)).toEqual(['Teil 1: Seite 1', 'Teil 2: Seite 2', 'Teil 3: Seiten 3–5']);
  await tabTo(page, page.getByRole('checkbox', { name: 'Teil 1: Seite 1' }), true);
  await page.keyboard.press('Space');
  const saveParts = button(page, '2 gewählte Teile in Ordner speichern');
  await tabTo(page, saveParts, true);
  const parts = await downloadsFrom(page, 2, () => page.keyboard.press('Enter'));
  expect(parts.map((part) => part.name)).toEqual(['Bericht-Teil-2-Seite-2.pdf', 'Bericht-Teil-3-Seiten-3-5.pdf']);

  // Organize mode: tick, move, turn, take the turn back, extract.
  await tabTo(page, page.getByRole('tab', { name: 'Seiten ordnen & herauslösen' }), true);
  await page.keyboard.press('Enter');
  await tabTo(page, card(page, 3).getByRole('button', { name: 'Auswählen' }));
  await page.keyboard.press('Space');
  await tabTo(page, button(page, 'Seite 3 eins nach hinten schieben'));
  await page.keyboard.press('Enter');
  await expect.poll(() => statusText(page)).toBe('Seite 3 an Position 4 verschoben.');
  expect(await card(page, 4).getByRole('button', { name: 'Gewählt' }).getAttribute('aria-pressed')).toBe('true');
  await tabTo(page, button(page, 'Seite 4 drehen'));
  await page.keyboard.press('Enter');
  await expect.poll(() => statusText(page)).toBe('Seite 4 um 90 Grad gedreht.');
  await page.keyboard.press('Control+z');
  await expect.poll(() => statusText(page)).toBe('Letzter Schritt rückgängig gemacht.');
  await tabTo(page, button(page, '1 gewählte Seite als PDF speichern'), true);
  const extract = await downloadFrom(page, () => page.keyboard.press('Enter'));
  expect(await pagesOf(extract.bytes)).toEqual({ words: ['DREI'], rotations: [0] });

  // "Groß" opens that page in the editor.
  await tabTo(page, card(page, 2).getByRole('button', { name: 'Groß' }));
  await page.keyboard.press('Enter');
  await expect.poll(() => page.locator('.rail-count').textContent()).toBe('2 / 5');
  expect(errors).toEqual([]);
  await context.close();
});

test('the looks: 212 px cards, 66 px markers, a ticked drop target grows with a coral border and keeps its ring, unticked parts fade', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await openInOrganizer(page, 4);
  const style = (locator: Locator, ...names: string[]) =>
    locator.evaluate((element, names) => names.map((name) => getComputedStyle(element).getPropertyValue(name)), names);
  expect(await style(card(page, 1), 'width', 'border-top-color', 'border-radius')).toEqual(['212px', 'rgb(225, 231, 240)', '18px']);

  await card(page, 2).getByRole('button', { name: 'Auswählen' }).click();
  const dataTransfer = await page.evaluateHandle(() => new DataTransfer());
  await card(page, 4).locator('.thumb-wrap').dispatchEvent('dragstart', { dataTransfer });
  await card(page, 2).locator('.thumb-wrap').dispatchEvent('dragover', { dataTransfer });
  await expect.poll(() => style(card(page, 2), 'transform', 'border-top-color')).toEqual(['matrix(1.03, 0, 0, 1.03, 0, 0)', 'rgb(201, 98, 66)']);
  expect((await style(card(page, 2), 'box-shadow'))[0]).toContain('rgba(30, 74, 140, 0.2) 0px 0px 0px 3px');
  await card(page, 4).locator('.thumb-wrap').dispatchEvent('dragend', { dataTransfer });
  await expect.poll(() => style(card(page, 2), 'transform')).toEqual(['none']);

  await page.getByRole('tab', { name: 'PDF aufteilen' }).click();
  expect(await style(page.locator('.cut-divider').first(), 'width')).toEqual(['66px']);
  await page.getByRole('checkbox', { name: 'Teil 1: Seiten 1–2' }).uncheck();
  // The border's colour eases into place.
  await expect.poll(() => style(card(page, 1), 'border-top-style', 'border-top-color')).toEqual(['dashed', 'rgb(30, 74, 140)']);
  expect(await style(card(page, 1).locator('.thumb-frame'), 'opacity')).toEqual(['0.45']);
  expect(await style(card(page, 3), 'border-top-style', 'border-top-color')).toEqual(['solid', 'rgb(201, 98, 66)']);
  expect(await style(page.locator('.split-part-pill').first(), 'border-top-style')).toEqual(['dashed']);
  expect(errors).toEqual([]);
  await context.close();
});

test('on a phone the whole screen scrolls, and cards far down are drawn once scrolled near', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 390 });
  await openForSplitting(page, 9);
  const stage = page.getByRole('main', { name: 'Alle Seiten ordnen und aufteilen' });
  const drawn = (number: number) => card(page, number).locator('.thumb-canvas.is-ready').count();
  await expect.poll(() => drawn(1)).toBe(1);
  expect(await drawn(9)).toBe(0);
  expect(await page.locator('.organizer-grid').evaluate((grid) => grid.scrollHeight - grid.clientHeight)).toBe(0);
  await stage.evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await expect.poll(() => drawn(9)).toBe(1);
  // The bar scrolled away with the cards.
  expect(await page.locator('.organizer-bar').evaluate((bar) => bar.getBoundingClientRect().bottom)).toBeLessThan(0);
  expect(errors).toEqual([]);
  await context.close();
});

describe.each(['sonnig', 'schonansicht', 'kontrast'])('no WCAG 2.2 A/AA violations in the theme "%s"', (theme) => {
  test('in both modes, at desktop and at phone width', async () => {
    const { context, page } = await openAppPage(app, { width: 1400, settings: { themeMode: theme } });
    await openForSplitting(page, 9);
    await expect.poll(() => page.locator('.org-card .thumb-canvas.is-ready').count()).toBeGreaterThan(3);
    const findings: Record<string, Finding[]> = {};
    findings.split = await scan(page);
    await button(page, 'Teilen: Nach Seite 2 einen neuen Teil beginnen').focus();
    findings['split-focused-marker'] = await scan(page);
    await page.getByRole('checkbox', { name: 'Teil 2: Seiten 5–9' }).uncheck();
    findings['split-part-unticked'] = await scan(page);

    await page.getByRole('tab', { name: 'Seiten ordnen & herauslösen' }).click();
    await card(page, 2).getByRole('button', { name: 'Auswählen' }).click();
    findings.organize = await scan(page);

    await page.setViewportSize({ width: 390, height: 844 });
    findings['organize-phone'] = await scan(page);
    await page.getByRole('tab', { name: 'PDF aufteilen' }).click();
    findings['split-phone'] = await scan(page);

    expect(findings).toEqual(noFindingsIn(findings));
    await context.close();
  });
});
