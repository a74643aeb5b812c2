import { expect, test } from 'vitest';
import { useServedApp } from './fixtures';

const app = useServedApp();

test('the built entry page renders the application in Chromium', async () => {
  const context = await app.chromium.newContext();
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(app.url);
  await expect.poll(() => page.getByRole('heading', { level: 1, name: 'Was möchten Sie tun?' }).count()).toBe(1);
  expect(await page.locator('.statusbar .status-text').textContent()).toBe('Bereit – wählen Sie eine Aufgabe aus.');
  expect(errors).toEqual([]);
  await context.close();
});
