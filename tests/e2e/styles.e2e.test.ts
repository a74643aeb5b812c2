import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { useServedApp } from '../support/servedApp.ts';

// A page of the built stylesheet with the frame and editor skeleton, to measure the layout rules.
const stylesheet = readFileSync(path.resolve(import.meta.dirname, '../../dist/index.html'), 'utf8').match(
  /<link rel="stylesheet"[^>]*href="([^"]+)"/,
)![1];
const PROBE = `<!doctype html><html lang="de"><head><meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0, viewport-fit=cover">
<link rel="stylesheet" href="${stylesheet}"><title>Probe</title></head><body><div id="root">
<div class="app-shell">
  <header class="topbar"><div class="brand"><span class="brand-title">Tormelbrook</span></div>
    <div class="topbar-actions">
      <button class="btn btn-pill btn-topbar" id="start"><span class="topbar-label-full">Startseite</span><span class="topbar-label-short" aria-hidden="true">Start</span></button>
      <button class="btn btn-pill btn-topbar" id="undo"><svg width="17" height="17" aria-hidden="true"></svg><span class="topbar-label-full">Rückgängig</span></button>
      <button class="btn btn-primary btn-topbar desktop-only-action" id="save">Speichern</button>
    </div>
  </header>
  <div class="app-content">
    <div class="editor-layout" id="layout">
      <div class="mobile-sheet-backdrop" id="backdrop"></div>
      <aside class="rail rail-pages" id="pages" aria-label="Seitenübersicht"><button id="in-pages">Seite 1</button></aside>
      <main class="document-stage" id="stage"><div class="document-scroll" id="scroll"></div></main>
      <aside class="rail rail-tools is-mobile-open" id="tools" aria-label="Werkzeuge"><button id="in-tools">Text</button></aside>
      <nav class="mobile-dock" id="dock"><button class="dock-btn">Seiten</button></nav>
    </div>
  </div>
  <footer class="statusbar" id="status">Bereit</footer>
</div></div></body></html>`;

const app = useServedApp({ '/probe.html': { type: 'text/html', body: PROBE } });

let probePage: Promise<Page> | undefined;

/**
 * The probe loaded afresh at this width and motion preference. Every test loads it into the same
 * page: a context per test cost most of the test, and nothing of a loaded probe outlives the next load.
 */
async function probe(width: number, root: Record<string, string> = {}, reducedMotion: 'reduce' | 'no-preference' = 'no-preference') {
  probePage ??= app.chromium.newContext().then((context) => context.newPage());
  const page = await probePage;
  await page.setViewportSize({ width, height: 800 });
  await page.emulateMedia({ reducedMotion });
  await page.goto(`${app.url}probe.html`);
  await page.evaluate((attributes) => {
    for (const [name, value] of Object.entries(attributes)) document.documentElement.setAttribute(name, value);
  }, root);
  return page;
}

const style = (page: Page, selector: string, property: string) =>
  page.locator(selector).evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);
const width = (page: Page, selector: string) => page.locator(selector).evaluate((element) => element.getBoundingClientRect().width);

describe('root attributes', () => {
  test.each([
    [{}, '16px', 252.8, 284.8],
    [{ 'data-font-scale': 'normal' }, '16px', 252.8, 284.8],
    [{ 'data-font-scale': 'gross' }, '18.5px', 290, 325],
    [{ 'data-font-scale': 'sehr-gross' }, '21px', 290, 325],
  ])('font scale %o: root font %s, rails %d px and %d px', async (root, fontSize, pagesRail, toolsRail) => {
    const page = await probe(1280, root);
    expect(await style(page, 'html', 'font-size')).toBe(fontSize);
    expect(await width(page, '#pages')).toBeCloseTo(pagesRail, 1);
    expect(await width(page, '#tools')).toBeCloseTo(toolsRail, 1);
  });

  test.each([
    [{}, 'rgb(244, 247, 251)', 'rgb(15, 27, 45)', 'rgb(30, 74, 140)'],
    [{ 'data-theme': 'sonnig' }, 'rgb(244, 247, 251)', 'rgb(15, 27, 45)', 'rgb(30, 74, 140)'],
    [{ 'data-theme': 'schonansicht' }, 'rgb(239, 230, 212)', 'rgb(36, 30, 22)', 'rgb(30, 74, 140)'],
    [{ 'data-theme': 'kontrast' }, 'rgb(11, 11, 11)', 'rgb(255, 255, 255)', 'rgb(255, 235, 59)'],
  ])('theme %o: page %s, text %s, keyboard focus outline %s', async (root, background, ink, focus) => {
    const page = await probe(1280, root);
    expect(await style(page, 'body', 'background-color')).toBe(background);
    expect(await style(page, 'body', 'color')).toBe(ink);
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('start');
    expect(await style(page, '#start', 'outline-color')).toBe(focus);
    expect(await style(page, '#start', 'outline-width')).toBe('3px');
    expect(await style(page, '#start', 'outline-offset')).toBe('2px');
  });

  test.each([
    ['neither the setting nor the system', {}, 'no-preference', false],
    ['the setting', { 'data-reduced-motion': 'true' }, 'no-preference', true],
    ['the system preference', { 'data-reduced-motion': 'false' }, 'reduce', true],
  ] as const)('reduced motion from %s', async (_case, root, system, still) => {
    const page = await probe(1280, root, system);
    const durations = (await style(page, '#start', 'transition-duration')).split(', ');
    expect(durations.every((duration) => duration === '0s')).toBe(still);
  });
});

describe('breakpoints', () => {
  test.each([
    [1041, 252.8, 284.8],
    [1040, 228, 254],
    [821, 228, 254],
  ])('at %d px the editor has three columns, the rails %s and %s', async (viewport, pagesRail, toolsRail) => {
    const page = await probe(viewport);
    const columns = (await style(page, '#layout', 'grid-template-columns')).split(' ').map(parseFloat);
    expect(columns).toHaveLength(3);
    expect(columns[0]).toBeCloseTo(pagesRail, 1);
    expect(columns[2]).toBeCloseTo(toolsRail, 1);
    expect(await style(page, '#dock', 'display')).toBe('none');
    expect(await style(page, '#backdrop', 'display')).toBe('none');
    expect(await style(page, '#status', 'display')).not.toBe('none');
    await expect.poll(() => page.getByRole('button', { name: 'Speichern' }).isVisible()).toBe(true);
    expect(await page.locator('#start .topbar-label-short').isVisible()).toBe(false);
  });

  test('at 820 px the phone layout applies: bottom sheets, dock, short labels, no status bar', async () => {
    const page = await probe(820);
    expect(await style(page, '#layout', 'display')).toBe('flex');
    expect(await style(page, '#status', 'display')).toBe('none');
    expect(await style(page, '#dock', 'display')).toBe('grid');
    expect(await style(page, '#dock', 'position')).toBe('fixed');
    expect(await style(page, '#backdrop', 'position')).toBe('fixed');
    expect(await style(page, '#save', 'display')).toBe('none');
    expect(await page.locator('#start .topbar-label-short').isVisible()).toBe(true);
    // Icon-only buttons keep their full names for assistive technology.
    expect(await page.getByRole('button', { name: 'Rückgängig' }).isVisible()).toBe(true);
    expect(await page.getByRole('button', { name: 'Startseite', exact: true }).isVisible()).toBe(true);
    expect(await width(page, '#undo')).toBeLessThan(60);

    for (const rail of ['#pages', '#tools']) {
      expect(await style(page, rail, 'position')).toBe('fixed');
      expect(await style(page, rail, 'z-index')).toBe('55');
      expect(await style(page, rail, 'border-top-width')).toBe('2px');
    }
    // A closed sheet is out of sight and out of the focus order; the open one is in both.
    await expect.poll(() => style(page, '#pages', 'visibility')).toBe('hidden');
    expect(await style(page, '#tools', 'visibility')).toBe('visible');
    const box = await page.locator('#pages').boundingBox();
    expect(box!.y).toBeGreaterThanOrEqual(800);
    await page.locator('#in-tools').focus();
    await page.keyboard.press('Shift+Tab');
    expect(await page.evaluate(() => document.activeElement?.id)).not.toBe('in-pages');
  });
});
