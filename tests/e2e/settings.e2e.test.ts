import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import type { SavedSignature } from '../../web/src/preferences/savedSignatures.ts';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY, type Settings } from '../../web/src/preferences/settings.ts';
import { SAVED_SIGNATURES_KEY } from '../../web/src/preferences/savedSignatures.ts';
import { highlightStyle } from '../../web/src/engine/drawingStyles.ts';
import { openAppPage } from '../support/appPage.ts';
import { noFindingsIn, scan, type Finding } from '../support/axe.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp({}, { reusePages: true });

const LICENCES = readFileSync(path.resolve(import.meta.dirname, '../../dist/LIZENZEN.txt'), 'utf8');
/** A small dark stroke on transparency, as the signature tools make them. */
const INK_PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAAEUlEQVR4nGMQVrD+j4wZ0AUAto4LadaQj5IAAAAASUVORK5CYII=';
const SIGNATURES: SavedSignature[] = [
  { id: 'sig-1', label: 'Anna Berg', dataUrl: INK_PNG },
  { id: 'sig-2', label: 'Kürzel', dataUrl: `${INK_PNG}#2` },
];

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Einstellungen' });
const nav = (page: Page) => page.getByRole('navigation', { name: 'Einstellungs-Bereiche' });

async function openSettings(page: Page) {
  await page.getByRole('button', { name: 'Einstellungen', exact: true }).click();
  await dialog(page).waitFor();
}

async function showSection(page: Page, name: string | RegExp) {
  await nav(page).getByRole('button', { name }).click();
}

const storedSettings = (page: Page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), SETTINGS_STORAGE_KEY);
const rootAttributes = (page: Page) =>
  page.evaluate(() => ['data-theme', 'data-font-scale', 'data-reduced-motion'].map((name) => document.documentElement.getAttribute(name)));
const zoomValue = (page: Page) => page.getByRole('combobox', { name: 'Dokumentgröße wählen' }).inputValue();
const checkbox = (page: Page, title: string) => dialog(page).getByRole('checkbox', { name: new RegExp(`^${title}`) });
const choice = (page: Page, group: string, label: string) => dialog(page).getByRole('group', { name: group }).getByRole('button', { name: label, exact: true });

/** Everything the two sections write, in the order the user sets it below. */
const CHANGED: Settings = {
  ...DEFAULT_SETTINGS,
  themeMode: 'kontrast',
  fontScale: 'sehr-gross',
  defaultZoom: 2,
  reducedMotion: true,
  readingRuler: true,
  readingRulerHeight: 'tall',
  readingRulerDim: false,
  readingRulerFollowMouse: false,
  magnifierEnabled: true,
  magnifierZoom: 2,
  slowSpeechDefault: true,
  defaultTextSizePct: 0.032,
  defaultTextColor: '#b42318',
  defaultHighlightColor: 'sky',
  defaultHighlightStrength: 'strong',
  rememberSignatureDefault: false,
  stripMetadataDefault: false,
};

/** What every control of the two sections shows, read from the page. */
async function controlStates(page: Page) {
  await showSection(page, 'Ansicht & Hilfen');
  const pressed = (group: string) =>
    dialog(page).getByRole('group', { name: group }).locator('.is-active').allTextContents();
  const view = {
    fontScale: await pressed('Schriftgröße wählen'),
    zoom: await pressed('Standard-Dokumentgröße wählen'),
    theme: await dialog(page).getByRole('radio', { checked: true }).locator('.theme-choice-title').allTextContents(),
    rulerHeight: await pressed('Höhe des Leselineals'),
    magnifier: await pressed('Vergrößerung der Lupe'),
    boxes: await dialog(page).getByRole('checkbox').evaluateAll((boxes) => boxes.map((box) => (box as HTMLInputElement).checked)),
  };
  await showSection(page, 'Voreinstellungen');
  const defaults = {
    textSize: await pressed('Standard-Textgröße'),
    textColor: await dialog(page).getByRole('group', { name: 'Standard-Textfarbe' }).locator('.is-active').getAttribute('aria-label'),
    marker: await dialog(page).getByRole('group', { name: 'Standard-Markerfarbe' }).locator('.is-active').getAttribute('aria-label'),
    strength: await pressed('Standard-Deckkraft'),
    boxes: await dialog(page).getByRole('checkbox').evaluateAll((boxes) => boxes.map((box) => (box as HTMLInputElement).checked)),
  };
  return { view, defaults };
}

test('every control of "Ansicht & Hilfen" and "Voreinstellungen" acts at once, is stored, and survives a reload', async () => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
  await page.locator('.document-canvas').first().waitFor();
  expect(await zoomValue(page)).toBe('fit');
  await openSettings(page);

  await dialog(page).getByRole('radio', { name: /^Hoher Kontrast/ }).click();
  expect(await rootAttributes(page)).toEqual(['kontrast', 'normal', 'false']);
  expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgb(11, 11, 11)');
  await choice(page, 'Schriftgröße wählen', 'Sehr groß').click();
  expect(await page.evaluate(() => getComputedStyle(document.documentElement).fontSize)).toBe('21px');
  // The editor behind the dialog takes the new first zoom at once.
  await choice(page, 'Standard-Dokumentgröße wählen', '200 %').click();
  expect(await zoomValue(page)).toBe('2');
  await checkbox(page, 'Bewegungen reduzieren').check();
  expect(await rootAttributes(page)).toEqual(['kontrast', 'sehr-gross', 'true']);
  expect(await dialog(page).getByRole('button', { name: 'Fertig' }).evaluate((button) => getComputedStyle(button).transitionDuration)).toBe('0s');

  await checkbox(page, 'Leselineal anzeigen').check();
  await choice(page, 'Höhe des Leselineals', 'Groß').click();
  await checkbox(page, 'Umgebung sanft abdunkeln').uncheck();
  await checkbox(page, 'Mit dem Mauszeiger mitbewegen').uncheck();
  await checkbox(page, 'Zuschaltbare Lese-Lupe').check();
  await choice(page, 'Vergrößerung der Lupe', '2×').click();
  await checkbox(page, 'Standardmäßig langsam vorlesen').check();

  await showSection(page, 'Voreinstellungen');
  await choice(page, 'Standard-Textgröße', 'Groß').click();
  await choice(page, 'Standard-Textfarbe', 'Rot').click();
  await choice(page, 'Standard-Markerfarbe', 'Himmelblau').click();
  await choice(page, 'Standard-Deckkraft', 'Kräftig').click();
  await checkbox(page, 'Neue Unterschriften standardmäßig lokal merken').uncheck();
  await checkbox(page, 'Versteckte Datei-Infos beim Schwärzen standardmäßig löschen').uncheck();

  // Stored whole, in the record's own key order, after every change.
  expect(await storedSettings(page)).toEqual(CHANGED);
  expect(Object.keys(await storedSettings(page))).toEqual(Object.keys(DEFAULT_SETTINGS));
  const before = await controlStates(page);
  expect(before).toEqual({
    view: {
      fontScale: ['Sehr groß'],
      zoom: ['200 %'],
      theme: ['Hoher Kontrast'],
      rulerHeight: ['Groß'],
      magnifier: ['2×'],
      boxes: [true, false, false, true, true, true],
    },
    defaults: { textSize: ['Groß'], textColor: 'Rot', marker: 'Himmelblau', strength: ['Kräftig'], boxes: [false, false] },
  });

  await page.reload();
  expect(await rootAttributes(page)).toEqual(['kontrast', 'sehr-gross', 'true']);
  await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
  await page.locator('.document-canvas').first().waitFor();
  expect(await zoomValue(page)).toBe('2');
  await openSettings(page);
  expect(await controlStates(page)).toEqual(before);
  expect(await storedSettings(page)).toEqual(CHANGED);
  expect(errors).toEqual([]);
  await context.close();
});

test('a page handed on to the next test starts as a fresh one would: nothing kept, its own size, its own listeners', async () => {
  const first = await openAppPage(app, { width: 1400, settings: { ...DEFAULT_SETTINGS, themeMode: 'kontrast' } });
  await first.page.evaluate(() => sessionStorage.setItem('left-behind', 'yes'));
  expect((await rootAttributes(first.page))[0]).toBe('kontrast');
  await first.context.close();

  const { context, page, errors } = await openAppPage(app, { width: 390 });
  // Handed on, not opened again: otherwise this test would check nothing.
  expect(page).toBe(first.page);
  // The application stores its settings as it starts; nothing of the earlier test is kept.
  expect(await storedSettings(page)).toEqual(DEFAULT_SETTINGS);
  expect(await page.evaluate(() => sessionStorage.getItem('left-behind'))).toBeNull();
  expect((await rootAttributes(page))[0]).not.toBe('kontrast');
  expect(await page.evaluate(() => window.innerWidth)).toBe(390);
  // An error of this page is this test's, not the earlier one's.
  await page.evaluate(() => setTimeout(() => { throw new Error('a test error'); }));
  await expect.poll(() => errors).toEqual(['a test error']);
  expect(first.errors).toEqual([]);
  await context.close();
});

test("a test's own init script and fake desktop program run in its documents only, and a test that asks for a fresh context gets one", async () => {
  const marked = (page: Page) => page.evaluate(() => (window as unknown as { marked?: string }).marked ?? null);
  const inShell = (page: Page) => page.evaluate(() => 'tormelbrookShell' in window);
  const first = await openAppPage(app, {
    initScript: { script: (mark: string) => ((window as unknown as { marked: string }).marked = mark), arg: 'first' },
    fakeShell: {},
  });
  expect(await marked(first.page)).toBe('first');
  expect(await inShell(first.page)).toBe(true);
  await first.context.close();

  const second = await openAppPage(app);
  expect(second.page).toBe(first.page);
  expect(await marked(second.page)).toBeNull();
  expect(await inShell(second.page)).toBe(false);
  await second.page.reload();
  expect(await marked(second.page)).toBeNull();
  expect(await inShell(second.page)).toBe(false);
  await second.context.close();

  const third = await openAppPage(app, { freshContext: true });
  expect(third.page).not.toBe(first.page);
  // The page not taken is closed, not left open beside the test.
  expect(first.page.isClosed()).toBe(true);
  expect(third.errors).toEqual([]);
  await third.context.close();
});

test('deleting a saved signature updates the count in the navigation and the device, also after a reload', async () => {
  const { context, page } = await openAppPage(app, { width: 1400, savedSignatures: SIGNATURES });
  await openSettings(page);
  await showSection(page, 'Unterschriften (2)');
  const card = dialog(page).locator('.settings-sig-card').filter({ hasText: 'Anna Berg' });
  expect(await card.getByRole('img', { name: 'Unterschrift: Anna Berg' }).evaluate((image) => (image as HTMLImageElement).naturalWidth)).toBe(4);
  await card.getByRole('button', { name: 'Löschen' }).click();
  await nav(page).getByRole('button', { name: 'Unterschriften (1)' }).waitFor();
  expect(await dialog(page).locator('.saved-sig-name').allTextContents()).toEqual(['Kürzel']);
  const stored = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), SAVED_SIGNATURES_KEY);
  expect(await stored()).toEqual([SIGNATURES[1]]);

  await page.reload();
  await openSettings(page);
  await showSection(page, 'Unterschriften (1)');
  await dialog(page).getByRole('button', { name: 'Löschen' }).click();
  await nav(page).getByRole('button', { name: 'Unterschriften (0)' }).waitFor();
  expect(await dialog(page).locator('.saved-sig-empty').textContent()).toBe('Aktuell sind keine Unterschriften auf diesem Gerät gespeichert.');
  expect(await stored()).toEqual([]);
  await context.close();
});

describe('the editor and the dialog share one record', () => {
  const tools = (page: Page) => page.getByRole('complementary', { name: 'Werkzeuge' });
  async function openSample(page: Page) {
    await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
    await page.locator('.document-canvas').first().waitFor();
  }
  async function closeSettings(page: Page) {
    await dialog(page).getByRole('button', { name: 'Fertig' }).click();
    await dialog(page).waitFor({ state: 'detached' });
  }

  test('deleting the armed signature here disarms it: a click on the page afterwards places nothing', async () => {
    const { context, page, errors } = await openAppPage(app, { width: 1400, savedSignatures: SIGNATURES });
    await openSample(page);
    await tools(page).getByRole('button', { name: 'Unterschreiben', exact: true }).click();
    const signing = page.getByRole('region', { name: 'Unterschreiben' });
    // The tool arms the newest saved signature.
    expect(await signing.locator('.saved-sig-item.is-selected .saved-sig-name').textContent()).toBe('Anna Berg');
    await openSettings(page);
    await showSection(page, 'Unterschriften (2)');
    await dialog(page).locator('.settings-sig-card').filter({ hasText: 'Anna Berg' }).getByRole('button', { name: 'Löschen' }).click();
    await nav(page).getByRole('button', { name: 'Unterschriften (1)' }).waitFor();
    await closeSettings(page);

    expect(await signing.locator('.saved-sig-name').allTextContents()).toEqual(['Kürzel']);
    expect(await signing.locator('.saved-sig-item.is-selected').count()).toBe(0);
    expect(await signing.locator('.armed-hint').count()).toBe(0);
    const sheet = (await page.locator('section[data-page-index="0"] .annotation-layer').boundingBox())!;
    await page.mouse.click(sheet.x + sheet.width * 0.5, sheet.y + sheet.height * 0.5);
    expect(await page.locator('.draft-frame').count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('the reading-aid switches of the tools column and of the dialog show and set the same values', async () => {
    const { context, page } = await openAppPage(app, { width: 1400 });
    await openSample(page);
    const railRuler = tools(page).getByRole('button', { name: /^Leselineal/ });
    const railMagnifier = tools(page).getByRole('button', { name: /^Lese-Lupe/ });
    await railRuler.click();
    await openSettings(page);
    expect(await checkbox(page, 'Leselineal anzeigen').isChecked()).toBe(true);
    expect(await checkbox(page, 'Zuschaltbare Lese-Lupe').isChecked()).toBe(false);
    await checkbox(page, 'Leselineal anzeigen').uncheck();
    await checkbox(page, 'Zuschaltbare Lese-Lupe').check();
    await closeSettings(page);
    expect([await railRuler.getAttribute('aria-pressed'), await railMagnifier.getAttribute('aria-pressed')]).toEqual(['false', 'true']);
    expect(await storedSettings(page)).toMatchObject({ readingRuler: false, magnifierEnabled: true });
    await context.close();
  });

  test('the marker defaults chosen here are the colour and strength of the next highlight', async () => {
    const { context, page } = await openAppPage(app, { width: 1400 });
    await openSample(page);
    await openSettings(page);
    await showSection(page, 'Voreinstellungen');
    await choice(page, 'Standard-Markerfarbe', 'Himmelblau').click();
    await choice(page, 'Standard-Deckkraft', 'Kräftig').click();
    await closeSettings(page);
    await tools(page).getByRole('button', { name: 'Markieren', exact: true }).click();
    const panel = page.getByRole('region', { name: 'Markieren einstellen' });
    expect(await panel.getByRole('button', { name: 'Himmelblau' }).getAttribute('aria-pressed')).toBe('true');
    expect(await panel.getByRole('button', { name: 'Kräftig' }).getAttribute('aria-pressed')).toBe('true');
    await panel.getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }).click();
    await page.getByRole('button', { name: 'Übernehmen' }).click();
    const fill = page.locator('section[data-page-index="0"] .ann-committed .ann-highlight-fill');
    expect(await fill.evaluate((element) => (element as HTMLElement).style.background)).toBe(highlightStyle('sky', 'strong').cssRgba);
    await context.close();
  });
});

describe('the licence viewer', () => {
  test('shows the shipped LIZENZEN.txt unchanged in a box of at most 280 px that scrolls with the keyboard', async () => {
    const { context, page } = await openAppPage(app, { width: 1400 });
    await openSettings(page);
    await showSection(page, 'Über die App');
    await dialog(page).getByRole('button', { name: 'Lizenzen der verwendeten Bausteine anzeigen' }).click();
    const viewer = dialog(page).locator('pre.licenses-viewer');
    await viewer.waitFor();
    expect(await viewer.textContent()).toBe(LICENCES);
    const box = await viewer.evaluate((element) => ({ height: element.getBoundingClientRect().height, scrolls: element.scrollHeight > element.clientHeight }));
    expect(box.height).toBeLessThanOrEqual(280);
    expect(box.scrolls).toBe(true);
    // The key goes to the box only while it holds the focus: wait for that, then press on it.
    await viewer.focus();
    await expect.poll(() => viewer.evaluate((element) => element === document.activeElement)).toBe(true);
    // Once, at load ~23 in a whole run, the box had not moved 30 s after the key: the key is
    // pressed again until it moves, so a press the busy page dropped does not fail the test.
    await expect
      .poll(async () => {
        await viewer.press('PageDown');
        return viewer.evaluate((element) => element.scrollTop);
      })
      .toBeGreaterThan(0);
    await context.close();
  });

  test('a failed load shows its sentence; the next opening loads it', async () => {
    // No service worker, so that every request of the page passes the test's route.
    const context = await app.chromium.newContext({ viewport: { width: 1400, height: 820 }, serviceWorkers: 'block' });
    const page = await context.newPage();
    let failing = true;
    await page.route('**/LIZENZEN.txt', (route) => (failing ? route.abort('connectionfailed') : route.continue()));
    await page.goto(app.url);
    await openSettings(page);
    await showSection(page, 'Über die App');
    const toggle = dialog(page).getByRole('button', { name: /^(Lizenzen der verwendeten Bausteine anzeigen|Lizenzen ausblenden)$/ });
    await toggle.click();
    const error = dialog(page).locator('.licenses-viewer-wrap .a11y-update-error');
    await error.waitFor();
    expect(await error.textContent()).toBe(
      'Die Datei LIZENZEN.txt konnte hier gerade nicht geladen werden. Bitte versuchen Sie es später noch einmal.',
    );
    failing = false;
    await toggle.click();
    await toggle.click();
    expect(await dialog(page).locator('pre.licenses-viewer').textContent()).toBe(LICENCES);
    await context.close();
  });
});

test('the dialog keeps the focus inside; Escape closes it and the focus returns to "Einstellungen"', async () => {
  const { context, page } = await openAppPage(app, { width: 1400 });
  const opener = page.getByRole('button', { name: 'Einstellungen', exact: true });
  await opener.focus();
  await page.keyboard.press('Enter');
  await dialog(page).waitFor();
  const focusInDialog = () => page.evaluate(() => document.activeElement?.closest('[role="dialog"]')?.getAttribute('aria-labelledby') ?? null);
  const seen = new Set<string>();
  for (let step = 0; step < 40; step += 1) {
    await page.keyboard.press(step < 25 ? 'Tab' : 'Shift+Tab');
    expect(await focusInDialog()).toBe('settings-modal-title');
    seen.add(await page.evaluate(() => document.activeElement?.textContent ?? ''));
  }
  // The round went through the whole dialog, navigation and footer included.
  expect([...seen]).toEqual(expect.arrayContaining(['', 'Ansicht & Hilfen', 'Über die App', 'Fertig']));
  await page.keyboard.press('Escape');
  await dialog(page).waitFor({ state: 'detached' });
  expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Einstellungen');

  // A press on the backdrop closes it as well; one on the card does not.
  await opener.click();
  await dialog(page).click({ position: { x: 300, y: 10 } });
  expect(await dialog(page).count()).toBe(1);
  await page.mouse.click(5, 5);
  await dialog(page).waitFor({ state: 'detached' });
  await context.close();
});

describe.each(['sonnig', 'schonansicht', 'kontrast'] as const)('no WCAG 2.2 A/AA violations in the settings, theme "%s"', (theme) => {
  test('every section, with sub-boxes, update answers and the licence list open, at desktop and phone width', async () => {
    const { context, page } = await openAppPage(app, {
      width: 1400,
      settings: { themeMode: theme, readingRuler: true, magnifierEnabled: true },
      savedSignatures: SIGNATURES,
      fakeShell: {
        answers: {
          check_for_update: { resolve: { status: 'available', version: '0.4.0', notes: null, message: null } },
          install_update: { reject: 'Das Update konnte nicht installiert werden.' },
        },
      },
    });
    await expect.poll(() => page.locator('html').getAttribute('data-theme')).toBe(theme);
    await openSettings(page);
    await showSection(page, 'Über die App');
    await dialog(page).getByRole('button', { name: 'Jetzt nach Updates suchen' }).click();
    await dialog(page).getByRole('button', { name: 'Jetzt aktualisieren' }).click();
    const installError = dialog(page).locator('.a11y-update-error');
    await installError.waitFor();
    // Red like an error, not grey like the notes beside it; lighter on black.
    expect(await installError.evaluate((line) => getComputedStyle(line).color)).toBe(
      theme === 'kontrast' ? 'rgb(255, 138, 128)' : 'rgb(180, 35, 24)',
    );
    // The automatic check at start answers with the same version: its offer comes, the sentence stays.
    await page.locator('.notice-banner').waitFor();
    expect(await installError.count()).toBe(1);
    await dialog(page).getByRole('button', { name: 'Lizenzen der verwendeten Bausteine anzeigen' }).click();
    await dialog(page).locator('pre.licenses-viewer').waitFor();

    const findings: Record<string, Finding[]> = {};
    for (const width of [1400, 390]) {
      await page.setViewportSize({ width, height: 820 });
      for (const section of ['Ansicht & Hilfen', 'Voreinstellungen', /^Unterschriften/, 'Über die App']) {
        await showSection(page, section);
        findings[`${section} at ${width}`] = await scan(page);
      }
    }
    expect(findings).toEqual(noFindingsIn(findings));
    await context.close();
  });
});

test('layout: the navigation beside the panel, growing with the font scale up to its limit; one column on phones', async () => {
  const { context, page } = await openAppPage(app, { width: 1400, savedSignatures: SIGNATURES });
  const measure = () =>
    page.evaluate(() => {
      const columns = (selector: string) => getComputedStyle(document.querySelector(selector)!).gridTemplateColumns.split(' ').length;
      return {
        nav: document.querySelector('.settings-nav')!.getBoundingClientRect().width,
        body: columns('.settings-body'),
        navColumns: getComputedStyle(document.querySelector('.settings-nav')!).display === 'grid' ? columns('.settings-nav') : 1,
        zoomChoices: columns('.settings-quad-group'),
        cardHeight: document.querySelector('.modal-card-settings')!.getBoundingClientRect().height,
        cutLabels: Array.from(document.querySelectorAll('.settings-nav-btn > span'))
          .filter((label) => label.scrollWidth > label.clientWidth)
          .map((label) => label.textContent),
      };
    });
  await openSettings(page);
  // No section's name is cut, also where the system's sans-serif font is wide.
  expect(await measure()).toMatchObject({ nav: 216, body: 2, navColumns: 1, zoomChoices: 4, cutLabels: [] });
  expect((await measure()).cardHeight).toBeLessThanOrEqual(760);
  await choice(page, 'Schriftgröße wählen', 'Groß').click();
  expect((await measure()).nav).toBe(235);

  // Another section starts at its top, wherever the last one was scrolled to.
  const panelScroll = () => page.locator('.settings-panel').evaluate((panel) => panel.scrollTop);
  await showSection(page, 'Über die App');
  await page.locator('.settings-panel').evaluate((panel) => (panel.scrollTop = panel.scrollHeight));
  expect(await panelScroll()).toBeGreaterThan(0);
  await showSection(page, 'Ansicht & Hilfen');
  expect(await panelScroll()).toBe(0);

  await page.setViewportSize({ width: 390, height: 844 });
  expect(await measure()).toMatchObject({ body: 1, navColumns: 2, zoomChoices: 2, cutLabels: [] });
  expect((await measure()).cardHeight).toBeLessThanOrEqual(844 * 0.92);
  await showSection(page, /^Unterschriften/);
  expect(await page.evaluate(() => getComputedStyle(document.querySelector('.settings-sig-grid')!).gridTemplateColumns.split(' ').length)).toBe(1);
  // Nothing sticks out sideways at phone width.
  expect(await page.evaluate(() => document.querySelector('.settings-panel')!.scrollWidth <= document.querySelector('.settings-panel')!.clientWidth)).toBe(true);
  await context.close();
});
