import { PDFDocument, rgb, StandardFonts } from '@cantoo/pdf-lib';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { choosePdfs, openAppPage, statusText, type AppPageOptions } from '../support/appPage.ts';
import { noFindingsIn, scan, type Finding } from '../support/axe.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp({}, { reusePages: true });

/**
 * Three short pages, so that two sheets show at once: the first covered by squares of four colours
 * (the lens has something to enlarge everywhere) with a line of text, the second with text only,
 * the third empty, as a scan without text would be.
 */
async function readingPdf(): Promise<Buffer> {
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  const size: [number, number] = [595, 380];
  const first = document.addPage(size);
  const colours = [rgb(0.85, 0.1, 0.1), rgb(0.1, 0.6, 0.2), rgb(0.1, 0.2, 0.85), rgb(0.95, 0.75, 0.1)];
  for (let row = 0; row * 40 < size[1]; row += 1) {
    for (let column = 0; column * 40 < size[0]; column += 1) {
      first.drawRectangle({ x: column * 40, y: row * 40, width: 40, height: 40, color: colours[(row + column) % 4] });
    }
  }
  first.drawText('Guten Tag aus Seite eins', { x: 60, y: 330, size: 18, font });
  document.addPage(size).drawText('Die zweite Seite liest sich leicht.', { x: 60, y: 330, size: 18, font });
  document.addPage(size);
  return Buffer.from(await document.save());
}

async function openEditor(options: AppPageOptions = {}, speech?: SpeechScript) {
  const opened = await openAppPage(app, { width: 1400, height: 900, ...options, initScript: speech && { script: installScriptedSpeech, arg: speech } });
  const { page } = opened;
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Lesen.pdf', buffer: await readingPdf() }]);
  await page.locator('section[data-page-index="1"] .document-sheet:not(:has(.sheet-placeholder))').waitFor();
  return opened;
}

const tools = (page: Page) => page.getByRole('complementary', { name: 'Werkzeuge' });
const railSwitch = (page: Page, name: string) => tools(page).getByRole('button', { name: new RegExp(`^${name}`) });
const toolButton = (page: Page, name: string) => tools(page).getByRole('button', { name, exact: true });
const controls = (page: Page) => page.getByRole('toolbar', { name: 'Ansicht und Vorlesen' });
const rulerPill = (page: Page) => controls(page).getByRole('group', { name: 'Leselineal steuern' });
const magnifierPill = (page: Page) => controls(page).getByRole('group', { name: 'Lese-Lupe steuern' });
const sheet = (page: Page, index: number) => page.locator(`section[data-page-index="${index}"] .document-sheet`);
const rulerTop = (page: Page) => page.locator('.reading-ruler').evaluate((band) => (band as HTMLElement).style.top);
const storedSettings = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem('tormelbrook-pdf-settings-v1') ?? '{}'));

/** The colour the screen shows at a point of the window, as the user sees it. */
async function screenPixel(page: Page, x: number, y: number): Promise<number[]> {
  const shot = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 1;
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));
  }, shot.toString('base64'));
}

describe('reading ruler', () => {
  test('the band lies on the current page only, steps by 6 to 4, dims only its own sheet and rests while a tool is active', async () => {
    const { context, page, errors } = await openEditor({ settings: { readingRulerFollowMouse: false } });
    const first = (await sheet(page, 0).boundingBox())!;
    const second = (await sheet(page, 1).boundingBox())!;
    const gap = { x: first.x + first.width / 2, y: (first.y + first.height + second.y) / 2 };
    const before = { gap: await screenPixel(page, gap.x, gap.y), second: await screenPixel(page, second.x + 30, second.y + 30) };

    await railSwitch(page, 'Leselineal').click();
    await expect.poll(() => statusText(page)).toBe('Leselineal eingeschaltet.');
    expect(await storedSettings(page)).toMatchObject({ readingRuler: true });
    expect(await page.locator('.reading-ruler').count()).toBe(1);
    expect(await page.locator('.page-sheet-block.is-active .reading-ruler.ruler-h-normal.is-dimmed').count()).toBe(1);
    expect(await page.locator('.reading-ruler').getAttribute('aria-hidden')).toBe('true');
    expect(await rulerTop(page)).toBe('32%');
    const band = (await page.locator('.reading-ruler').boundingBox())!;
    expect(band.height).toBe(56);
    expect(band.y + band.height / 2).toBeCloseTo(first.y + 2 + (first.height - 4) * 0.32, 0);

    // Dimmed: the current sheet darkens around the band, the next sheet and the gap between them do not.
    await page.waitForTimeout(100);
    const darkened = await screenPixel(page, first.x + 30, first.y + 10);
    expect(Math.max(...darkened)).toBeLessThan(210);
    expect(await screenPixel(page, first.x + 30, band.y + band.height / 2 + 10)).not.toEqual(darkened);
    expect(await screenPixel(page, second.x + 30, second.y + 30)).toEqual(before.second);
    expect(await screenPixel(page, gap.x, gap.y)).toEqual(before.gap);

    const up = rulerPill(page).getByRole('button', { name: 'Leselineal nach oben' });
    expect(await up.getAttribute('title')).toBe('Leselineal nach oben');
    const seen = [];
    for (let press = 0; press < 5; press += 1) {
      await up.click();
      seen.push(await rulerTop(page));
    }
    expect(seen).toEqual(['26%', '20%', '14%', '8%', '4%']);
    await up.click();
    expect(await rulerTop(page)).toBe('4%');
    await rulerPill(page).getByRole('button', { name: 'Leselineal nach unten' }).click();
    expect(await rulerTop(page)).toBe('10%');
    // Moving over the sheets changes nothing while the band does not follow the mouse.
    await page.mouse.move(second.x + 100, second.y + second.height * 0.8);
    expect(await rulerTop(page)).toBe('10%');

    // A tool pauses band and pill; ending it brings both back where they were.
    await toolButton(page, 'Markieren').click();
    await expect.poll(() => page.locator('.reading-ruler').count()).toBe(0);
    expect(await rulerPill(page).count()).toBe(0);
    expect(await tools(page).locator('.reading-aids-paused').textContent()).toBe('pausiert');
    await toolButton(page, 'Markieren').click();
    await expect.poll(() => rulerTop(page)).toBe('10%');
    expect(await tools(page).locator('.reading-aids-paused').count()).toBe(0);

    // The pill switches it off, and the status says so as the rail's switch would: it no longer says the ruler is on.
    await rulerPill(page).getByRole('button', { name: 'Leselineal ausschalten' }).click();
    await expect.poll(() => page.locator('.reading-ruler').count()).toBe(0);
    expect(await storedSettings(page)).toMatchObject({ readingRuler: false, readingRulerFollowMouse: false });
    await expect.poll(() => statusText(page)).toBe('Leselineal ausgeschaltet.');
    expect(errors).toEqual([]);
    await context.close();
  });

  test('following the mouse, a move over another page puts the band at that height on the current page', async () => {
    const { context, page, errors } = await openEditor({ settings: { readingRuler: true, readingRulerHeight: 'tall', readingRulerDim: false } });
    const second = (await sheet(page, 1).boundingBox())!;
    // High on the second sheet: lower down the floating controls cover it.
    await page.mouse.move(second.x + 200, second.y + 60);
    await expect.poll(() => rulerTop(page).then(parseFloat)).toBeCloseTo((60 / second.height) * 100, 0);
    expect(await page.locator('section[data-page-index="0"] .reading-ruler.ruler-h-tall:not(.is-dimmed)').count()).toBe(1);
    await page.mouse.move(second.x + 200, second.y + 3);
    await expect.poll(() => rulerTop(page)).toBe('4%');
    expect(errors).toEqual([]);
    await context.close();
  });
});

/**
 * Lens pixels on a grid, each with whether its colour is one the page canvas holds around the place
 * the lens's rule maps it to (within two page pixels, as smoothing blends the edges of the squares).
 */
const lensAgainstPage = (page: Page) =>
  page.evaluate(() => {
    const lens = document.querySelector<HTMLCanvasElement>('.magnifier-canvas')!;
    const pointer = (window as unknown as { __pointer: { x: number; y: number } }).__pointer;
    const source = [...document.querySelectorAll<HTMLCanvasElement>('.document-canvas')].find((canvas) => {
      const box = canvas.getBoundingClientRect();
      return pointer.x >= box.left && pointer.x <= box.right && pointer.y >= box.top && pointer.y <= box.bottom;
    })!;
    const box = source.getBoundingClientRect();
    const zoom = document.querySelector('.magnifier-badge')!.textContent === '2×' ? 2 : 1.5;
    const sx = source.width / box.width;
    const sy = source.height / box.height;
    const region = { width: (280 / zoom) * sx, height: (112 / zoom) * sy };
    const left = (pointer.x - box.left) * sx - region.width / 2;
    const top = (pointer.y - box.top) * sy - region.height / 2;
    const lensPixels = lens.getContext('2d')!;
    const pagePixels = source.getContext('2d')!;
    const samples: Array<{ lens: number[]; page: number[]; matches: boolean; at: { x: number; y: number } }> = [];
    for (let row = 1; row < 8; row += 1) {
      if (row === 4) continue; // the guide line
      for (let column = 1; column < 12; column += 1) {
        const lx = Math.floor((lens.width * column) / 12);
        const ly = Math.floor((lens.height * row) / 8);
        const px = Math.floor(left + ((lx + 0.5) / lens.width) * region.width);
        const py = Math.floor(top + ((ly + 0.5) / lens.height) * region.height);
        const shown = Array.from(lensPixels.getImageData(lx, ly, 1, 1).data.slice(0, 3));
        const around = pagePixels.getImageData(px - 2, py - 2, 5, 5).data;
        // Enlarging blends neighbouring pixels: each channel lies within what the neighbourhood holds.
        const matches = [0, 1, 2].every((channel) => {
          const values = Array.from({ length: 25 }, (_, at) => around[at * 4 + channel]);
          return shown[channel] >= Math.min(...values) - 16 && shown[channel] <= Math.max(...values) + 16;
        });
        samples.push({
          lens: shown,
          page: Array.from(pagePixels.getImageData(px, py, 1, 1).data.slice(0, 3)),
          matches,
          // Where on the screen that page pixel lies.
          at: { x: box.left + (px + 0.5) / sx, y: box.top + (py + 0.5) / sy },
        });
      }
    }
    return { samples, cssSize: [lens.clientWidth, lens.clientHeight] };
  });

async function moveTo(page: Page, x: number, y: number) {
  await page.evaluate(([px, py]) => ((window as unknown as { __pointer: unknown }).__pointer = { x: px, y: py }), [x, y]);
  await page.mouse.move(x, y);
}

const black = (pixel: number[]) => Math.max(...pixel) <= 16;

describe('magnifier lens', () => {
  test('shows the page under the mouse enlarged, sits below the mouse near the top, and is black over a redaction', async () => {
    const { context, page, errors } = await openEditor({ settings: { magnifierEnabled: true, zoom: 2 } });
    expect(await magnifierPill(page).locator('.btn-speed').textContent()).toBe('1,5×');
    await magnifierPill(page).getByRole('button', { name: '1,5×' }).click();
    await expect.poll(() => storedSettings(page)).toMatchObject({ magnifierZoom: 2, magnifierEnabled: true });
    expect(await magnifierPill(page).getByRole('button', { name: '2×' }).getAttribute('title')).toBe('Lupen-Vergrößerung umschalten');

    // Near the stage's top edge: below the mouse, centred on it.
    const stage = (await page.locator('.document-stage').boundingBox())!;
    const first = (await sheet(page, 0).boundingBox())!;
    const point = { x: first.x + 300, y: first.y + 40 };
    await moveTo(page, point.x, point.y);
    const lens = page.locator('.magnifier-lens');
    await lens.waitFor();
    expect(await lens.getAttribute('aria-hidden')).toBe('true');
    expect(await lens.locator('.magnifier-badge').textContent()).toBe('2×');
    const placed = (await lens.boundingBox())!;
    expect(placed.y - stage.y).toBeCloseTo(point.y - stage.y + 28, 0);
    expect(placed.x - stage.x).toBeCloseTo(point.x - stage.x - 140, 0);
    const near = await lensAgainstPage(page);
    expect(near.cssSize).toEqual([280, 112]);
    expect(near.samples.filter((sample) => !sample.matches)).toEqual([]);

    // Lower down it sits 26 px above the mouse.
    const lower = { x: first.x + 420, y: first.y + first.height * 0.6 };
    await moveTo(page, lower.x, lower.y);
    await expect.poll(async () => (await lens.boundingBox())!.y - stage.y).toBeCloseTo(lower.y - stage.y - 112 - 26, 0);
    const far = await lensAgainstPage(page);
    expect(far.samples.filter((sample) => !sample.matches)).toEqual([]);

    // A tool hides the lens and the pill; leaving the sheet clears the lens.
    await page.getByRole('complementary', { name: 'Werkzeuge' }).getByRole('button', { name: 'Schwärzen', exact: true }).click();
    await expect.poll(() => lens.count()).toBe(0);
    expect(await magnifierPill(page).count()).toBe(0);
    await page.getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }).click();
    await page.getByRole('button', { name: 'Übernehmen' }).click();
    await railSwitch(page, 'Lese-Lupe').click();
    await railSwitch(page, 'Lese-Lupe').click();
    await expect.poll(() => statusText(page)).toBe('Lese-Lupe eingeschaltet – fahren Sie mit der Maus über die Seite.');
    const redaction = (await page.locator('section[data-page-index="0"] .ann-committed.ann-kind-redact').boundingBox())!;
    await moveTo(page, redaction.x + redaction.width / 2, redaction.y + redaction.height / 2);
    await lens.waitFor();
    const over = await lensAgainstPage(page);
    // The page canvas holds the coloured squares there; the lens shows none of them.
    expect(over.samples.filter((sample) => black(sample.page))).toEqual([]);
    const within = (at: { x: number; y: number }, margin: number) =>
      at.x >= redaction.x - margin && at.x <= redaction.x + redaction.width + margin && at.y >= redaction.y - margin && at.y <= redaction.y + redaction.height + margin;
    const inside = over.samples.filter((sample) => within(sample.at, -2));
    const outside = over.samples.filter((sample) => !within(sample.at, 2));
    expect(inside.length).toBeGreaterThan(4);
    expect(inside.filter((sample) => !black(sample.lens))).toEqual([]);
    // Around the box the lens still shows the page.
    expect(outside.length).toBeGreaterThan(4);
    expect(outside.filter((sample) => !sample.matches)).toEqual([]);

    await page.mouse.move(stage.x + 5, stage.y + stage.height / 2);
    await expect.poll(() => lens.count()).toBe(0);
    await magnifierPill(page).getByRole('button', { name: 'Lese-Lupe ausschalten' }).click();
    await expect.poll(() => storedSettings(page)).toMatchObject({ magnifierEnabled: false, magnifierZoom: 2 });
    expect(errors).toEqual([]);
    await context.close();
  });
});

interface SpeechScript {
  supported: boolean;
  voices: Array<{ name: string; lang: string; localService: boolean; default: boolean }>;
}

interface SpeechRecord {
  spoken: Array<{ text: string; voice: string | null; lang: string; rate: number }>;
  cancels: number;
}

/**
 * A speech engine placed in the page before the application starts, in place of the browser's:
 * it records what it is asked to speak, ends an utterance when the test says, and, as Chromium
 * does, reports a cancelled utterance's end a little later.
 */
function installScriptedSpeech(script: SpeechScript) {
  const global = window as unknown as Record<string, unknown>;
  if (!script.supported) {
    global.speechSynthesis = undefined;
    global.SpeechSynthesisUtterance = undefined;
    return;
  }
  type Utterance = { text: string; voice: { name: string } | null; lang: string; rate: number; onend: (() => void) | null; onerror: (() => void) | null };
  const record = { spoken: [] as unknown[], cancels: 0 };
  let voices = script.voices;
  let live: Utterance[] = [];
  const listeners = new Set<() => void>();
  const synth = {
    getVoices: () => voices,
    speak(utterance: Utterance) {
      record.spoken.push({ text: utterance.text, voice: utterance.voice?.name ?? null, lang: utterance.lang, rate: utterance.rate });
      live.push(utterance);
    },
    cancel() {
      record.cancels += 1;
      const cancelled = live;
      live = [];
      setTimeout(() => cancelled.forEach((utterance) => utterance.onend?.()), 80);
    },
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  class ScriptedUtterance {
    voice = null;
    lang = '';
    rate = 1;
    onend = null;
    onerror = null;
    constructor(public text: string) {}
  }
  Object.defineProperty(window, 'speechSynthesis', { value: synth, configurable: true });
  Object.defineProperty(window, 'SpeechSynthesisUtterance', { value: ScriptedUtterance, configurable: true });
  global.__speech = {
    record,
    setVoices(list: typeof voices) {
      voices = list;
      listeners.forEach((listener) => listener());
    },
    endLive() {
      const ended = live;
      live = [];
      ended.forEach((utterance) => utterance.onend?.());
    },
    failLive() {
      const failed = live;
      live = [];
      failed.forEach((utterance) => utterance.onerror?.());
    },
  };
}

type SpeechControl = { record: SpeechRecord; setVoices: (list: SpeechScript['voices']) => void; endLive: () => void; failLive: () => void };
const speechRecord = (page: Page) => page.evaluate(() => (window as unknown as { __speech: SpeechControl }).__speech.record);
const speech = (page: Page, act: 'endLive' | 'failLive') => page.evaluate((name) => (window as unknown as { __speech: SpeechControl }).__speech[name](), act);
const setVoices = (page: Page, list: SpeechScript['voices']) =>
  page.evaluate((voices) => (window as unknown as { __speech: SpeechControl }).__speech.setVoices(voices), list);
const readButton = (page: Page) => controls(page).locator('.btn-speech');
const speedButton = (page: Page) => controls(page).getByRole('button', { name: /^(Normal|Langsam)$/ });

const anna = { name: 'Anna', lang: 'de-DE', localService: true, default: false };

async function openPage(page: Page, number: number) {
  await page.getByRole('button', { name: new RegExp(`^Seite ${number} \\(`) }).click();
  await expect.poll(() => page.locator('.page-sheet-block.is-active').getAttribute('data-page-index')).toBe(String(number - 1));
}

describe('read aloud with a scripted speech engine', () => {
  test('chooses only a local German voice, by the order of preference', async () => {
    const { context, page, errors } = await openEditor({}, { supported: true, voices: [] });
    const voice = (name: string, lang: string, localService: boolean, isDefault = false) => ({ name, lang, localService, default: isDefault });
    const table: Array<[SpeechScript['voices'], string | null]> = [
      [[voice('Anna', 'de-DE', true), voice('Petra', 'de-DE', true, true), voice('Vreni', 'de-CH', true, true)], 'Petra'],
      [[voice('Vreni', 'de-CH', true, true), voice('Anna', 'de-DE', true)], 'Anna'],
      [[voice('Samantha', 'en-US', true, true), voice('Lukas', 'de-AT', true), voice('Vreni', 'de-CH', true, true)], 'Vreni'],
      [[voice('Samantha', 'en-US', true, true), voice('Lukas', 'de-AT', true), voice('Sepp', 'de-AT', true)], 'Lukas'],
      [[voice('Google Deutsch', 'de-DE', false, true), voice('Lukas', 'de-AT', true)], 'Lukas'],
      [[voice('Google Deutsch', 'de-DE', false, true), voice('Samantha', 'en-US', true, true)], null],
    ];
    await openPage(page, 2);
    let spokenBefore = 0;
    for (const [voices, expected] of table) {
      await setVoices(page, voices);
      await readButton(page).click();
      if (expected === null) {
        await expect
          .poll(() => statusText(page))
          .toBe('Zum Schutz Ihrer Daten wird nur mit einer lokalen Stimme vorgelesen. Auf diesem Gerät wurde aktuell keine lokale deutsche Stimme gefunden.');
        expect((await speechRecord(page)).spoken.length).toBe(spokenBefore);
        continue;
      }
      await expect.poll(() => readButton(page).textContent()).toBe('Stopp');
      const { spoken } = await speechRecord(page);
      expect(spoken.slice(spokenBefore)).toEqual([
        { text: 'Die zweite Seite liest sich leicht.', voice: expected, lang: voices.find((each) => each.name === expected)!.lang, rate: 1 },
      ]);
      spokenBefore = spoken.length;
      await speech(page, 'endLive');
      await expect.poll(() => statusText(page)).toBe('Vorlesen beendet.');
      expect(await readButton(page).textContent()).toBe('Vorlesen');
    }
    expect(errors).toEqual([]);
    await context.close();
  });

  test('refuses a redacted page and a page without text, speaks "Langsam" only from the next utterance, and stops for another page', async () => {
    const { context, page, errors } = await openEditor({}, { supported: true, voices: [anna] });
    await openPage(page, 3);
    await readButton(page).click();
    await expect.poll(() => statusText(page)).toBe('Auf dieser Seite wurde kein lesbarer Text gefunden (möglicherweise ist es ein eingescanntes Bild).');

    await openPage(page, 2);
    await readButton(page).click();
    await expect.poll(() => statusText(page)).toBe('Lese Seite 2 lokal vor …');
    expect(await readButton(page).getAttribute('aria-pressed')).toBe('true');
    expect(await readButton(page).getAttribute('class')).toContain('is-speaking');
    // "Langsam" during speech: the running utterance keeps its rate, the next one is slow.
    await speedButton(page).click();
    expect(await speedButton(page).textContent()).toBe('Langsam');
    expect(await speedButton(page).getAttribute('aria-pressed')).toBe('true');
    expect(await speedButton(page).getAttribute('title')).toBe('Zwischen normalem und langsamem Vorlesen wechseln');
    await readButton(page).click();
    await expect.poll(() => statusText(page)).toBe('Vorlesen gestoppt.');
    await page.waitForTimeout(200);
    expect(await statusText(page)).toBe('Vorlesen gestoppt.');
    await readButton(page).click();
    await expect.poll(() => statusText(page)).toBe('Lese Seite 2 langsam lokal vor …');
    expect((await speechRecord(page)).spoken.map((entry) => entry.rate)).toEqual([1, 0.8]);

    // Turning the current page keeps the speech; another current page ends it.
    await page.getByRole('button', { name: 'Drehen' }).click();
    await expect.poll(() => statusText(page)).toBe('Seite 2 um 90 Grad gedreht.');
    expect(await readButton(page).textContent()).toBe('Stopp');
    const cancels = (await speechRecord(page)).cancels;
    await page.keyboard.press('Control+PageDown');
    await expect.poll(() => readButton(page).textContent()).toBe('Vorlesen');
    expect((await speechRecord(page)).cancels).toBeGreaterThan(cancels);

    // A redaction on the page: nothing of it is read, whatever the box covers.
    await openPage(page, 1);
    await tools(page).getByRole('button', { name: 'Schwärzen', exact: true }).click();
    await page.getByRole('button', { name: 'Ohne Ziehen: mittig einfügen' }).click();
    await page.getByRole('button', { name: 'Übernehmen' }).click();
    const spoken = (await speechRecord(page)).spoken.length;
    await readButton(page).click();
    await expect
      .poll(() => statusText(page))
      .toBe('Auf dieser Seite ist eine Schwärzung aktiv – zum Schutz Ihrer Daten wird der versteckte Originaltext nicht vorgelesen.');
    expect((await speechRecord(page)).spoken.length).toBe(spoken);
    expect(errors).toEqual([]);
    await context.close();
  });

  test('of two presses that wait for the voices, the first utterance\'s late end leaves the second speaking', async () => {
    const { context, page, errors } = await openEditor({}, { supported: true, voices: [] });
    // Both presses and the voices' arrival in one task of the page: each press waits for the voices
    // only so long, and on a loaded machine separate steps from here could outlast that wait.
    const button = await readButton(page).elementHandle();
    await page.evaluate(
      ({ button, voices }) => {
        (button as HTMLElement).click();
        (button as HTMLElement).click();
        (window as unknown as { __speech: SpeechControl }).__speech.setVoices(voices);
      },
      { button, voices: [anna] },
    );
    await expect.poll(async () => (await speechRecord(page)).spoken.length).toBe(2);
    // The cancelled first utterance reports its end 80 ms later, while the second speaks.
    await page.waitForTimeout(300);
    expect(await readButton(page).textContent()).toBe('Stopp');
    expect(await statusText(page)).toBe('Lese Seite 1 lokal vor …');
    await speech(page, 'failLive');
    await expect.poll(() => readButton(page).textContent()).toBe('Vorlesen');
    expect(await statusText(page)).toBe('Lese Seite 1 lokal vor …');
    expect(errors).toEqual([]);
    await context.close();
  });

  test('without speech synthesis in the window it says so', async () => {
    const { context, page, errors } = await openEditor({}, { supported: false, voices: [] });
    await readButton(page).click();
    await expect.poll(() => statusText(page)).toBe('Ihr System unterstützt das Vorlesen in diesem Fenster leider nicht.');
    expect(await readButton(page).textContent()).toBe('Vorlesen');
    expect(errors).toEqual([]);
    await context.close();
  });
});

test.each(['sonnig', 'schonansicht', 'kontrast'])('axe finds nothing in the editor with the reading pills, the lens and speech shown, in the theme "%s"', async (themeMode) => {
  const { context, page, errors } = await openEditor(
    { settings: { themeMode, readingRuler: true, magnifierEnabled: true } },
    { supported: true, voices: [anna] },
  );
  // Speaking, slow: the pills' active colours.
  await speedButton(page).click();
  await readButton(page).click();
  await expect.poll(() => readButton(page).textContent()).toBe('Stopp');
  const first = (await sheet(page, 0).boundingBox())!;
  await page.mouse.move(first.x + 300, first.y + first.height / 2);
  await page.locator('.magnifier-lens').waitFor();
  const findings: Record<string, Finding[]> = { [themeMode]: await scan(page) };
  expect(findings).toEqual(noFindingsIn(findings));
  expect(errors).toEqual([]);
  await context.close();
});
