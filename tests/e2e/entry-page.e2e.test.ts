import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchBrowser, serveDist } from './fixtures';

let server: Awaited<ReturnType<typeof serveDist>>;
let chromium: Awaited<ReturnType<typeof launchBrowser>>;

beforeAll(async () => {
  server = await serveDist();
  chromium = await launchBrowser();
});

afterAll(async () => {
  await chromium?.close();
  await server?.close();
});

test('the built entry page renders the application in Chromium', async () => {
  const context = await chromium.newContext();
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.url);
  await expect.poll(() => page.locator('#root').innerText()).toContain('Tormelbrook PDF');
  expect(errors).toEqual([]);
  await context.close();
});
