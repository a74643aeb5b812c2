/**
 * The fake desktop program for Playwright tests: the same fake as the unit tests use
 * (web/src/shell/testing/fakeShell.ts), run in the page before any of its scripts.
 *
 *   await addFakeShell(page, { answers: { check_for_update: { resolve: { status: 'available', ... } } } });
 *   await page.goto(server.url);
 *   expect(await fakeShellCalls(page)).toContainEqual({ command: 'set_unsaved_changes', args: { hasUnsaved: false } });
 *   await setFakeShellAnswer(page, 'install_update', { reject: 'Das Update konnte nicht installiert werden.' });
 *   await requestWindowClose(page); // as if the user closed the window
 */
import type { Page } from 'playwright-core';
import {
  completeFakeShellConfig,
  defineFakeShell,
  type FakeAnswer,
  type FakeShellCall,
  type FakeShellConfig,
  type FakeShellState,
} from '../../web/src/shell/testing/fakeShell.ts';

/** Installs the fake in every document the page loads from now on; a reload keeps its state. */
export async function addFakeShell(page: Page, config: FakeShellConfig = {}): Promise<void> {
  await page.addInitScript(defineFakeShell, completeFakeShellConfig(config));
}

/** The calls the page has made so far, in order. */
export function fakeShellCalls(page: Page): Promise<FakeShellCall[]> {
  return page.evaluate(() => window.__tormelbrookFakeShell!.calls);
}

/** Reads the fake program's state: the unsaved flag, a confirmed close, opened addresses, saved files. */
export function fakeShellState(
  page: Page,
): Promise<Pick<FakeShellState, 'calls' | 'unsaved' | 'closeConfirmed' | 'openedUrls' | 'savedFiles'>> {
  return page.evaluate(() => {
    const { calls, unsaved, closeConfirmed, openedUrls, savedFiles } = window.__tormelbrookFakeShell!;
    return { calls, unsaved, closeConfirmed, openedUrls, savedFiles };
  });
}

export function setFakeShellAnswer(page: Page, command: string, answer: FakeAnswer | FakeAnswer[]): Promise<void> {
  return page.evaluate(([name, value]) => window.__tormelbrookFakeShell!.setAnswer(name, value), [command, answer] as const);
}

export function requestWindowClose(page: Page): Promise<'asked' | 'closed'> {
  return page.evaluate(() => window.__tormelbrookFakeShell!.requestWindowClose());
}
