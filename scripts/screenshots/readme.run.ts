// The README's screenshots: the start screen and the editor with the built-in sample on a
// desktop, and the editor on a phone in the high-contrast theme. Each is taken only once the
// screen is complete (pages and thumbnails drawn), so a slow machine cannot leave a half-drawn
// picture in the README.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { openAppPage } from '../../tests/support/appPage.ts';
import { useServedApp } from '../../tests/support/servedApp.ts';

const app = useServedApp();
const folder = path.resolve(import.meta.dirname, '../../docs/screenshots');

async function openSample(page: Page, thumbnails: boolean) {
  await page.getByRole('button', { name: 'Mit Beispiel ausprobieren' }).click();
  await expect.poll(() => page.locator('.document-canvas[width]').count()).toBe(2);
  if (thumbnails) await expect.poll(() => page.locator('.thumb-canvas.is-ready').count()).toBe(2);
}

const shots: Array<[string, { width: number; height: number }, Record<string, unknown>, (page: Page) => Promise<void>]> = [
  ['start', { width: 1280, height: 760 }, { themeMode: 'sonnig' }, async () => {}],
  ['editor', { width: 1280, height: 760 }, { themeMode: 'sonnig' }, (page) => openSample(page, true)],
  ['phone', { width: 390, height: 760 }, { themeMode: 'kontrast' }, (page) => openSample(page, false)],
];

test.each(shots)('%s', async (name, viewport, settings, prepare) => {
  await mkdir(folder, { recursive: true });
  const { context, page, errors } = await openAppPage(app, { width: viewport.width, settings });
  await page.setViewportSize(viewport);
  await prepare(page);
  // Let the focus ring and any fade settle.
  await page.mouse.move(0, viewport.height - 1);
  await page.waitForTimeout(400);
  await page.screenshot({ path: path.join(folder, `${name}.jpg`), type: 'jpeg', quality: 80 });
  expect(errors).toEqual([]);
  await context.close();
});
