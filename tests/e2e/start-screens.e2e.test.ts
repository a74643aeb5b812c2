import { PDFDocument } from '@cantoo/pdf-lib';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { choosePdfs, downloadFrom, openAppPage, pdfWithPageWidths, statusText } from '../support/appPage.ts';
import { noFindingsIn, scan, type Finding } from '../support/axe.ts';
import { fakeShellState, requestWindowClose } from '../support/fakeShell.ts';
import { labelFaults } from '../support/labels.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp({}, { reusePages: true });

const PNG_BYTES = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');

const pdfBase64 = async (pageCount: number) => (await pdfWithPageWidths(Array(pageCount).fill(300))).toString('base64');

const focused = (page: Page) => page.evaluate(() => document.activeElement?.textContent?.replaceAll('\u00AD', '').trim() ?? null);

describe('start screen and intake screens', () => {
  test('the built entry page renders the application in Chromium', async () => {
    const { context, page, errors } = await openAppPage(app);
    await expect.poll(() => page.getByRole('heading', { level: 1, name: 'Was möchten Sie tun?' }).count()).toBe(1);
    expect(await statusText(page)).toBe('Bereit – wählen Sie eine Aufgabe aus.');
    expect(errors).toEqual([]);
    await context.close();
  });

  test('each task and the sample lead on with the focus where it belongs', async () => {
    const { context, page, errors } = await openAppPage(app);
    await expect.poll(() => focused(page)).toBe('PDF bearbeiten Text, Unterschrift, Markieren & Schwärzen');

    const tasks = [
      ['PDF bearbeiten', 'PDF vom Gerät wählen'],
      ['PDFs zusammenfügen', 'Erste PDF auswählen'],
      ['PDF aufteilen', 'PDF zum Aufteilen wählen'],
      ['PDF verkleinern', 'PDF zum Verkleinern wählen'],
    ];
    for (const [task, mainButton] of tasks) {
      await page.getByRole('button', { name: task }).click();
      await expect.poll(() => page.getByRole('main').getAttribute('aria-label')).toBe(task);
      await expect.poll(() => focused(page)).toBe(mainButton);
      await page.getByRole('button', { name: 'Zur Startseite zurückkehren' }).click();
      await expect.poll(() => page.getByRole('main').getAttribute('aria-label')).toBe('Startseite');
    }

    await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
    await expect.poll(() => page.getByRole('button', { name: 'Datei', exact: true }).isVisible()).toBe(true);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('two picked PDFs merge with "Direkt speichern" into Zusammengefuegt.pdf, pages in order, and the list stays unsaved', async () => {
    const { context, page, errors } = await openAppPage(app);
    await page.getByRole('button', { name: 'PDFs zusammenfügen' }).click();
    await choosePdfs(page, 'Erste PDF auswählen', [{ name: 'Antrag.pdf', buffer: await pdfWithPageWidths([200]) }]);
    await expect.poll(() => page.getByRole('status').filter({ hasText: 'Sehr gut!' }).count()).toBe(1);
    await choosePdfs(page, 'Weitere PDF hinzufügen', [{ name: 'Belege.pdf', buffer: await pdfWithPageWidths([300, 310]) }]);
    await expect
      .poll(() => page.locator('.combine-list-head strong').textContent())
      .toBe('Ausgewählte Dateien (2) – 3 Seiten');
    expect(await page.locator('.combine-name').evaluateAll((names) => names.map((name) => (name as HTMLElement).title))).toEqual([
      'Antrag.pdf',
      'Belege.pdf',
    ]);

    const download = await downloadFrom(page, () => page.getByRole('button', { name: 'Direkt speichern' }).click());
    expect(download.name).toBe('Zusammengefuegt.pdf');
    const merged = await PDFDocument.load(download.bytes);
    expect(merged.getPages().map((sheet) => sheet.getSize().width)).toEqual([200, 300, 310]);
    // The merged file is a new file; the list of files to combine is still open work.
    await expect.poll(() => statusText(page)).toBe('Als neue Kopie gespeichert: „Zusammengefuegt.pdf“. Ihr Original blieb unverändert.');
    expect(await page.locator('.combine-row').count()).toBe(2);
    expect(await page.locator('.unsaved-pill').textContent()).toBe('Ungespeichert');
    expect(errors).toEqual([]);
    await context.close();
  });

  test.each([1400, 390, 320])('at %i px wide the File menu opens inside the window', async (width) => {
    const { context, page, errors } = await openAppPage(app, { width });
    await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
    const fileButton = page.getByRole('button', { name: 'Datei', exact: true });
    await fileButton.click();
    const menu = (await page.getByRole('menu').boundingBox())!;
    expect(menu.x).toBeGreaterThanOrEqual(8);
    expect(menu.x + menu.width).toBeLessThanOrEqual(width - 8);
    const button = (await fileButton.boundingBox())!;
    // Where there is room it hangs from the button's right edge.
    if (width === 1400) expect(menu.x + menu.width).toBeCloseTo(button.x + button.width, 0);
    await page.keyboard.press('Escape');
    expect(errors).toEqual([]);
    await context.close();
  });

  test.each([1400, 390])('at %i px wide long names in the combine list keep their start and their end', async (width) => {
    const names = ['Steuererklaerung_2024_Anlage_Kinder_final_unterschrieben.pdf', 'Steuererklaerung_2024_Anlage_Kinder_final_Entwurf.pdf'];
    const { context, page, errors } = await openAppPage(app, { width });
    await page.getByRole('button', { name: 'PDFs zusammenfügen' }).click();
    await choosePdfs(page, 'Erste PDF auswählen', await Promise.all(names.map(async (name) => ({ name, buffer: await pdfWithPageWidths([200]) }))));
    const rows = page.getByRole('list', { name: 'Reihenfolge der PDFs zum Zusammenfügen' }).getByRole('listitem');
    await expect.poll(() => rows.count()).toBe(2);
    for (const [index, name] of names.entries()) {
      const row = rows.nth(index);
      // Assistive technology reads the whole name, once and in one piece.
      expect((await row.ariaSnapshot()).split('\n')[1]).toBe(`  - text: ${index + 1} ${name} 1 Seite`);
      const rowBox = (await row.boundingBox())!;
      const nameBox = (await row.locator('.combine-name').boundingBox())!;
      // Most of the row's width: it was 124 of 330 px at 390 px.
      expect(nameBox.width / rowBox.width).toBeGreaterThan(0.6);
      const tail = row.locator('.file-name-tail');
      expect(await tail.textContent()).toBe(name.slice(-12));
      expect(await tail.evaluate((element) => element.scrollWidth <= element.clientWidth)).toBe(true);
      const tailBox = (await tail.boundingBox())!;
      expect(tailBox.x + tailBox.width).toBeLessThanOrEqual(rowBox.x + rowBox.width);
    }
    expect(errors).toEqual([]);
    await context.close();
  });

  test('the File menu works by keyboard alone', async () => {
    const { context, page } = await openAppPage(app);
    await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
    const fileButton = page.getByRole('button', { name: 'Datei', exact: true });
    await expect.poll(() => statusText(page)).toMatch(/Seiten geöffnet/);

    await fileButton.focus();
    await expect.poll(() => focused(page)).toBe('Datei');
    await page.keyboard.press('Enter');
    await expect.poll(() => focused(page)).toBe('Andere PDF öffnen (Strg+O)');
    await page.keyboard.press('ArrowUp');
    await expect.poll(() => focused(page)).toBe('Abbrechen & Startseite (Strg+W)');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => focused(page)).toBe('Weitere PDF anhängen');
    await page.keyboard.press('Escape');
    expect(await page.getByRole('menu').count()).toBe(0);
    expect(await focused(page)).toBe('Datei');

    // Tab closes the menu and moves on from "Datei" to the next control (undo is disabled here).
    await page.keyboard.press('Space');
    await expect.poll(() => page.getByRole('menu').count()).toBe(1);
    await page.keyboard.press('Tab');
    expect(await page.getByRole('menu').count()).toBe(0);
    expect(await focused(page)).toBe('Speichern');

    // Choosing an item by keyboard: the compression screen, where the editor's save button is gone.
    await fileButton.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowUp');
    await expect.poll(() => focused(page)).toBe('PDF verkleinern');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByRole('menu').count()).toBe(0);
    await expect.poll(() => page.getByRole('button', { name: 'Speichern', exact: true }).count()).toBe(0);
    await context.close();
  });
});

describe('dialogs', () => {
  test('a dialog takes the focus, keeps Tab inside, shuts the page behind and gives the focus back', async () => {
    const { context, page } = await openAppPage(app);
    await page.getByRole('button', { name: 'PDFs zusammenfügen' }).click();
    await choosePdfs(page, 'Erste PDF auswählen', [{ name: 'Antrag.pdf', buffer: await pdfWithPageWidths([200]) }]);
    await expect.poll(() => page.locator('.combine-name').count()).toBe(1);

    const start = page.getByRole('button', { name: 'Startseite', exact: true });
    await start.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Änderungen abbrechen und zur Startseite?' });
    await expect.poll(() => dialog.count()).toBe(1);
    await expect.poll(() => focused(page)).toBe('Weiter bearbeiten');

    const seen = new Set<string | null>();
    for (let step = 0; step < 5; step += 1) {
      await page.keyboard.press(step % 2 ? 'Shift+Tab' : 'Tab');
      seen.add(await page.evaluate(() => (document.activeElement?.closest('[role="dialog"]') ? 'inside' : 'outside')));
    }
    expect([...seen]).toEqual(['inside']);
    expect(await page.locator('#root').evaluate((root) => root.closest('[inert]') !== null)).toBe(true);
    // Neither a click nor a shortcut reaches the page behind.
    await page.mouse.click(5, 5);
    await page.keyboard.press('Control+o');
    expect(await dialog.count()).toBe(1);
    expect(await page.getByRole('main').getAttribute('aria-label')).toBe('PDFs zusammenfügen');

    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);
    expect(await page.locator('#root').evaluate((root) => root.closest('[inert]') !== null)).toBe(false);
    expect(await start.evaluate((button) => button === document.activeElement)).toBe(true);
    expect(await page.locator('.combine-name').count()).toBe(1);
    await context.close();
  });
});

describe('themes, font scales and the phone layout in the application', () => {
  test.each([
    [{ themeMode: 'sonnig', fontScale: 'normal' }, 'rgb(244, 247, 251)', '16px'],
    [{ themeMode: 'schonansicht', fontScale: 'gross' }, 'rgb(239, 230, 212)', '18.5px'],
    [{ themeMode: 'kontrast', fontScale: 'sehr-gross' }, 'rgb(11, 11, 11)', '21px'],
  ])('the settings %o set the root attributes and with them the look', async (settings, background, fontSize) => {
    const { context, page } = await openAppPage(app, { settings });
    const root = page.locator('html');
    await expect.poll(() => root.getAttribute('data-theme')).toBe(settings.themeMode);
    expect(await root.getAttribute('data-font-scale')).toBe(settings.fontScale);
    expect(await root.getAttribute('data-reduced-motion')).toBe('false');
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(background);
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).fontSize)).toBe(fontSize);
    await context.close();
  });

  test.each([
    [1041, 2, true],
    [1040, 2, true],
    [820, 1, false],
  ])('at %d px wide the start actions take %d column(s); status bar shown: %s', async (width, columns, statusBar) => {
    const { context, page } = await openAppPage(app, { width });
    const grid = await page.locator('.welcome-actions').evaluate((element) => getComputedStyle(element).gridTemplateColumns);
    expect(grid.split(' ')).toHaveLength(columns);
    expect(await page.locator('.statusbar').isVisible()).toBe(statusBar);
    await context.close();
  });

  test.each([
    [390, 'sehr-gross'],
    [320, 'gross'],
    [320, 'sehr-gross'],
  ])('at %d px wide with the font size "%s" the start actions break their labels only between syllables', async (width, fontScale) => {
    const { context, page } = await openAppPage(app, { width, settings: { fontScale } });
    const labels = page.locator('.hero-btn-label');
    expect((await labels.allTextContents()).map((label) => label.replaceAll('\u00AD', ''))).toEqual([
      'PDF bearbeiten',
      'PDFs zusammenfügen',
      'PDF aufteilen',
      'PDF verkleinern',
    ]);
    expect(await labelFaults(labels)).toEqual([]);
    await context.close();
  });

  test('at 820 px the top bar keeps the full names of its icon-only buttons', async () => {
    const { context, page } = await openAppPage(app, { width: 820 });
    await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
    await expect.poll(() => page.getByRole('button', { name: 'Rückgängig' }).isVisible()).toBe(true);
    expect(await page.getByRole('button', { name: 'Einstellungen' }).isVisible()).toBe(true);
    const start = page.getByRole('button', { name: 'Startseite', exact: true });
    expect(await start.locator('.topbar-label-short').isVisible()).toBe(true);
    expect((await start.locator('.topbar-label-full').boundingBox())!.width).toBeLessThanOrEqual(1);
    const topBar = page.getByRole('banner');
    expect(await topBar.getByRole('button', { name: 'Speichern', exact: true }).isVisible()).toBe(false);
    expect(await topBar.getByRole('button', { name: 'Senden', exact: true }).isVisible()).toBe(false);
    await context.close();
  });
});

describe('whole flows through the application', () => {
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
});

describe('start-up files and closing', () => {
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
});

describe.each(['sonnig', 'schonansicht', 'kontrast'])('no WCAG 2.2 A/AA violations in the theme "%s"', (theme) => {
  test('on the start, intake and combine screens, and at phone width', async () => {
    const { context, page } = await openAppPage(app, { settings: { themeMode: theme } });
    await expect.poll(() => page.locator('html').getAttribute('data-theme')).toBe(theme);

    const findings: Record<string, Finding[]> = {};
    findings.start = await scan(page);

    for (const [task, label] of [
      ['PDF bearbeiten', 'edit'],
      ['PDF aufteilen', 'split'],
      ['PDF verkleinern', 'compress'],
      ['PDFs zusammenfügen', 'combine-empty'],
    ]) {
      if ((await page.getByRole('main').getAttribute('aria-label')) !== 'Startseite') {
        await page.getByRole('button', { name: 'Zur Startseite zurückkehren' }).click();
      }
      await page.getByRole('button', { name: task }).click();
      await expect.poll(() => page.getByRole('main').getAttribute('aria-label')).toBe(task);
      findings[label] = await scan(page);
    }

    for (const [button, name, widths] of [
      ['Erste PDF auswählen', 'Antrag.pdf', [200]],
      ['Weitere PDF hinzufügen', 'Belege.pdf', [300, 310]],
    ] as const) {
      await choosePdfs(page, button, [{ name, buffer: await pdfWithPageWidths([...widths]) }]);
      await expect.poll(() => page.locator('.combine-name').filter({ hasText: name }).count()).toBe(1);
      findings[`combine-${name}`] = await scan(page);
    }

    await page.setViewportSize({ width: 390, height: 800 });
    findings['combine-phone'] = await scan(page);
    await page.getByRole('button', { name: 'Zur Startseite zurückkehren' }).click();
    const confirm = page.getByRole('dialog');
    if (await confirm.count()) {
      findings['confirm-dialog'] = await scan(page);
      await confirm.getByRole('button', { name: 'Änderungen abbrechen' }).click();
    }
    await expect.poll(() => page.getByRole('main').getAttribute('aria-label')).toBe('Startseite');
    findings['start-phone'] = await scan(page);

    expect(findings).toEqual(noFindingsIn(findings));
    await context.close();
  });
});
