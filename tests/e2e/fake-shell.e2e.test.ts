import { expect, test } from 'vitest';
import { useServedApp } from '../support/servedApp.ts';
import { addFakeShell, fakeShellCalls, fakeShellState, requestWindowClose, setFakeShellAnswer } from '../support/fakeShell.ts';

const app = useServedApp();

test('the fake desktop program is in a page of the served origin before its scripts run, and records what the page asks', async () => {
  const context = await app.chromium.newContext();
  const page = await context.newPage();
  await addFakeShell(page, { startupPdfs: [{ name: 'Start.pdf', bytesBase64: 'JVBERi0=' }] });
  // A page without the application, which would talk to the fake itself (tests/e2e/startup-and-close).
  const probe = `${app.url}fake-shell-probe.html`;
  await page.route(probe, (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>Probe</title>' }));
  await page.goto(probe);

  expect(
    await page.evaluate(() => {
      const shell = window.tormelbrookShell!;
      return { frozen: Object.isFrozen(shell), keys: Object.keys(shell), invoke: typeof shell.invoke };
    }),
  ).toEqual({ frozen: true, keys: ['invoke'], invoke: 'function' });

  const answers = await page.evaluate(async () => {
    const shell = window.tormelbrookShell!;
    const settle = (promise: Promise<unknown>) =>
      promise.then(
        (value) => ({ value }),
        (reason: unknown) => ({ rejected: reason, isString: typeof reason === 'string' }),
      );
    return [
      await settle(shell.invoke('take_startup_pdfs')),
      await settle(shell.invoke('take_startup_pdfs')),
      await settle(shell.invoke('open_external_url', { url: 'https://example.org/' })),
      await settle(shell.invoke('set_unsaved_changes', { hasUnsaved: true })),
    ];
  });
  expect(answers).toEqual([
    { value: [{ name: 'Start.pdf', bytesBase64: 'JVBERi0=' }] },
    { value: [] },
    { rejected: 'Diese Adresse ist nicht freigegeben.', isString: true },
    { value: null },
  ]);

  await setFakeShellAnswer(page, 'install_update', { reject: 'Das Update konnte nicht installiert werden.' });
  expect(await page.evaluate(() => window.tormelbrookShell!.invoke('install_update').catch((reason) => reason))).toBe(
    'Das Update konnte nicht installiert werden.',
  );

  const closeRequests = page.evaluate(
    () => new Promise<string>((resolve) => window.addEventListener('tormelbrook-close-requested', () => resolve('asked'))),
  );
  expect(await requestWindowClose(page)).toBe('asked');
  expect(await closeRequests).toBe('asked');

  expect((await fakeShellCalls(page)).map((call) => call.command)).toEqual([
    'take_startup_pdfs',
    'take_startup_pdfs',
    'open_external_url',
    'set_unsaved_changes',
    'install_update',
  ]);
  expect((await fakeShellState(page)).unsaved).toBe(true);

  // The program outlives a reload of its page: the start-up files stay handed over, the record goes on.
  await page.reload();
  expect(await page.evaluate(() => window.tormelbrookShell!.invoke('take_startup_pdfs'))).toEqual([]);
  expect(await fakeShellCalls(page)).toHaveLength(6);
  expect(await page.evaluate(() => window.tormelbrookShell!.invoke('install_update').catch((reason) => reason))).toBe(
    'Das Update konnte nicht installiert werden.',
  );
  await context.close();
});
