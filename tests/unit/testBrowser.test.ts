import { chromium, type Browser } from 'playwright-core';
import { expect, test } from 'vitest';
import { chromiumArgs, chromiumPath } from '../support/chromium.ts';
import { e2eChromiumArgs, PLAYWRIGHT_DISABLED_FEATURES } from '../support/servedApp.ts';

/** The browser's own command line, as chrome://version shows it, and the windows of browser UI it runs. */
async function launched(args: string[]): Promise<{ commandLine: string; browserUi: string[] }> {
  const browser: Browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args });
  try {
    const page = await (await browser.newContext()).newPage();
    await page.goto('chrome://version');
    const commandLine = (await page.locator('#command_line').textContent()) ?? '';
    const { targetInfos } = await (await browser.newBrowserCDPSession()).send('Target.getTargets');
    return { commandLine, browserUi: targetInfos.filter((target) => target.type === 'browser_ui').map((target) => target.url) };
  } finally {
    await browser.close();
  }
}

const disabledFeatureLists = (commandLine: string) =>
  [...commandLine.matchAll(/--disable-features=(\S+)/g)].map((match) => match[1].split(','));

test('the e2e browser keeps every feature Playwright turns off, and runs no address-bar pages', async () => {
  const plain = await launched(chromiumArgs);
  // Playwright's own list comes first; an upgrade that changes it must be copied into ours.
  const [playwrights] = disabledFeatureLists(plain.commandLine);
  expect([...playwrights].sort()).toEqual([...PLAYWRIGHT_DISABLED_FEATURES].sort());

  // What the e2e flag takes away: made with the window, before its first page has loaded.
  expect(plain.browserUi).toEqual(expect.arrayContaining([expect.stringContaining('omnibox')]));

  const e2e = await launched(e2eChromiumArgs);
  const lists = disabledFeatureLists(e2e.commandLine);
  // Chromium takes the last one, which must hold Playwright's too.
  expect(lists.at(-1)).toEqual(expect.arrayContaining(playwrights));
  expect(e2e.browserUi).toEqual([]);
});
