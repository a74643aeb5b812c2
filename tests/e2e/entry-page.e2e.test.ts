import { expect, test } from 'vitest';
import { useServedApp } from './fixtures';

const app = useServedApp();

test('the built entry page renders the application in Chromium', async () => {
  const context = await app.chromium.newContext();
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(app.url);
  await expect.poll(() => page.locator('#root').innerText()).toContain('Tormelbrook PDF');
  expect(errors).toEqual([]);
  await context.close();
});
