import { expect, test } from 'vitest';
import { openAppPage, statusText } from '../support/appPage.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp();

test('the built entry page renders the application in Chromium', async () => {
  const { context, page, errors } = await openAppPage(app);
  await expect.poll(() => page.getByRole('heading', { level: 1, name: 'Was möchten Sie tun?' }).count()).toBe(1);
  expect(await statusText(page)).toBe('Bereit – wählen Sie eine Aufgabe aus.');
  expect(errors).toEqual([]);
  await context.close();
});
