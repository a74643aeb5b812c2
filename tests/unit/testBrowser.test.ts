import { chromium, type Browser } from 'playwright-core';
import { expect, test } from 'vitest';
import { chromiumArgs, chromiumPath } from '../support/chromium.ts';
import { e2eChromiumArgs, PLAYWRIGHT_DISABLED_FEATURES } from '../support/servedApp.ts';

interface Launched {
  commandLine: string;
  browserUi: string[];
  /** How many renderer processes run now, with one page open. */
  renderers: () => Promise<number>;
}

/** The browser's own command line, as chrome://version shows it, the windows of browser UI it runs, and its renderer processes, looked at while it runs. */
async function launched(args: string[], inspect: (browser: Launched) => Promise<void>): Promise<void> {
  const browser: Browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args });
  try {
    const page = await (await browser.newContext()).newPage();
    await page.goto('chrome://version');
    const commandLine = (await page.locator('#command_line').textContent()) ?? '';
    const session = await browser.newBrowserCDPSession();
    const { targetInfos } = await session.send('Target.getTargets');
    await inspect({
      commandLine,
      browserUi: targetInfos.filter((target) => target.type === 'browser_ui').map((target) => target.url),
      renderers: async () => (await session.send('SystemInfo.getProcessInfo')).processInfo.filter((process) => process.type === 'renderer').length,
    });
  } finally {
    await browser.close();
  }
}

const disabledFeatureLists = (commandLine: string) =>
  [...commandLine.matchAll(/--disable-features=(\S+)/g)].map((match) => match[1].split(','));

test('the e2e browser keeps every feature Playwright turns off, and runs no address-bar pages and no spare renderer', async () => {
  let playwrights: string[] = [];
  await launched(chromiumArgs, async (plain) => {
    // Playwright's own list comes first; an upgrade that changes it must be copied into ours.
    [playwrights] = disabledFeatureLists(plain.commandLine);
    expect([...playwrights].sort()).toEqual([...PLAYWRIGHT_DISABLED_FEATURES].sort());

    // What the e2e flags take away: made with the window, before its first page has loaded.
    expect(plain.browserUi).toEqual(expect.arrayContaining([expect.stringContaining('omnibox')]));
    await expect.poll(plain.renderers).toBeGreaterThan(1);
  });

  await launched(e2eChromiumArgs, async (e2e) => {
    const lists = disabledFeatureLists(e2e.commandLine);
    // Chromium takes the last one, which must hold Playwright's too.
    expect(lists.at(-1)).toEqual(expect.arrayContaining(playwrights));
    expect(e2e.browserUi).toEqual([]);
    // The page's own, and no spare one kept ready for a navigation elsewhere (a renderer the
    // browser is still ending may be counted for a moment).
    await expect.poll(e2e.renderers).toBe(1);
  });
});
