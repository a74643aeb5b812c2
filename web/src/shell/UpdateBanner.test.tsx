// @vitest-environment jsdom
import { StrictMode } from 'react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { installFakeShell, type FakeAnswer, type FakeShell, type FakeShellConfig } from '../../../tests/support/fakeShell';
import { UpdateBanner } from './UpdateBanner';

const AVAILABLE = { status: 'available', version: '0.4.0', notes: 'Schneller.', message: null };
const BANNER_TEXT = 'Neue Version 0.4.0 von Tormelbrook PDF ist verfügbar.';

let shell: FakeShell | undefined;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  shell?.uninstall();
  shell = undefined;
  vi.useRealTimers();
});

function withShell(config: FakeShellConfig = {}) {
  shell = installFakeShell({ ...config, answers: { check_for_update: { resolve: AVAILABLE }, ...config.answers } });
  return shell;
}

const commands = () => shell!.calls.map((call) => call.command);
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const banner = () => screen.queryByRole('status');
/** The banner's sentence, without the button labels. */
const bannerText = () => banner()!.firstElementChild!.textContent;
const installButton = () => screen.queryByRole('button', { name: /Jetzt aktualisieren|Installiert…/ });
const closeButton = () => screen.getByRole('button', { name: 'Update-Hinweis schließen' });

describe('the automatic check', () => {
  test('waits 4000 ms, asks for the application information, then checks and shows the new version', async () => {
    withShell();
    render(<UpdateBanner autoCheckEnabled />);
    await advance(3999);
    expect(commands()).toEqual([]);
    await advance(1);
    expect(commands()).toEqual(['desktop_app_info', 'check_for_update']);
    expect(shell!.calls.every((call) => !('args' in call))).toBe(true);
    const shown = banner()!;
    expect(shown.className).toBe('notice-banner notice-info');
    expect(bannerText()).toBe(BANNER_TEXT);
    expect(shown.querySelector('strong')!.textContent).toBe('Neue Version 0.4.0');
    expect(shown.querySelector('svg')!.getAttribute('aria-hidden')).toBe('true');
    expect(installButton()!.className).toBe('btn btn-primary btn-sm');
    expect(closeButton().className).toBe('notice-close');
    await advance(60_000);
    expect(commands()).toEqual(['desktop_app_info', 'check_for_update']);
  });

  test('with the setting off: no shell call at all and nothing shown', async () => {
    withShell();
    render(<UpdateBanner autoCheckEnabled={false} />);
    await advance(10_000);
    expect(shell!.calls).toEqual([]);
    expect(banner()).toBeNull();
  });

  test('in a browser nothing is shown', async () => {
    render(<UpdateBanner autoCheckEnabled />);
    await advance(5000);
    expect(banner()).toBeNull();
  });

  // [case, scripted answers] — each leaves the banner hidden
  const STAYS_HIDDEN: [string, Record<string, FakeAnswer>, boolean][] = [
    ['another distribution', { desktop_app_info: { resolve: { version: '0.3.9', distribution: 'store', updaterConfigured: true } } }, false],
    ['no configured update source', { desktop_app_info: { resolve: { version: '0.3.9', distribution: 'desktop', updaterConfigured: false } } }, false],
    ['updaterConfigured not the value true', { desktop_app_info: { resolve: { version: '0.3.9', distribution: 'desktop', updaterConfigured: 'ja' } } }, false],
    ['no application information', { desktop_app_info: { resolve: null } }, false],
    ['a failed information call', { desktop_app_info: { reject: 'kaputt' } }, false],
    ['up to date', { check_for_update: { resolve: { status: 'up-to-date', version: null, notes: null, message: 'Sie nutzen bereits die neueste Version.' } } }, true],
    ['unconfigured', { check_for_update: { resolve: { status: 'unconfigured', version: null, notes: null, message: 'Update-Quelle ist noch nicht eingerichtet.' } } }, true],
    ['offline', { check_for_update: { resolve: { status: 'offline', version: null, notes: null, message: 'offline' } } }, true],
    ['a failed check', { check_for_update: { reject: 'kaputt' } }, true],
    ['available without a version', { check_for_update: { resolve: { ...AVAILABLE, version: '' } } }, true],
    ['available with a version that is not text', { check_for_update: { resolve: { ...AVAILABLE, version: 4 } } }, true],
  ];

  test.each(STAYS_HIDDEN)('%s: the banner stays hidden', async (_, answers, checks) => {
    withShell({ answers });
    render(<UpdateBanner autoCheckEnabled />);
    await advance(4000);
    expect(commands()).toEqual(checks ? ['desktop_app_info', 'check_for_update'] : ['desktop_app_info']);
    expect(banner()).toBeNull();
  });

  test('switching off hides a shown banner; switching on checks again 4000 ms later', async () => {
    withShell();
    const view = render(<UpdateBanner autoCheckEnabled />);
    await advance(4000);
    expect(banner()).not.toBeNull();
    view.rerender(<UpdateBanner autoCheckEnabled={false} />);
    expect(banner()).toBeNull();
    view.rerender(<UpdateBanner autoCheckEnabled />);
    await advance(3999);
    expect(commands()).toHaveLength(2);
    await advance(1);
    expect(commands()).toHaveLength(4);
    expect(bannerText()).toBe(BANNER_TEXT);
  });

  test('switching off before the timer fires cancels the check', async () => {
    withShell();
    const view = render(<UpdateBanner autoCheckEnabled />);
    await advance(2000);
    view.rerender(<UpdateBanner autoCheckEnabled={false} />);
    await advance(10_000);
    expect(shell!.calls).toEqual([]);
  });

  test('a check already sent is not withdrawn, but its answer is ignored after switching off', async () => {
    withShell({ answers: { check_for_update: { resolve: AVAILABLE, delayMs: 1000 } } });
    const view = render(<UpdateBanner autoCheckEnabled />);
    await advance(4000);
    expect(commands()).toEqual(['desktop_app_info', 'check_for_update']);
    view.rerender(<UpdateBanner autoCheckEnabled={false} />);
    await advance(1000);
    expect(banner()).toBeNull();
  });

  test('removing the banner clears its timer', async () => {
    withShell();
    const view = render(<UpdateBanner autoCheckEnabled />);
    view.unmount();
    await advance(10_000);
    expect(shell!.calls).toEqual([]);
  });

  test('checks once under StrictMode', async () => {
    withShell();
    render(
      <StrictMode>
        <UpdateBanner autoCheckEnabled />
      </StrictMode>,
    );
    await advance(4000);
    expect(commands()).toEqual(['desktop_app_info', 'check_for_update']);
  });

  test('the close button hides the banner until the next check', async () => {
    withShell();
    render(<UpdateBanner autoCheckEnabled />);
    await advance(4000);
    fireEvent.click(closeButton());
    expect(banner()).toBeNull();
    await advance(60_000);
    expect(banner()).toBeNull();
  });
});

describe('installing from the banner', () => {
  async function shownBanner(installAnswer: FakeAnswer, hasUnsavedChanges = false) {
    withShell({ answers: { install_update: installAnswer } });
    const view = render(<UpdateBanner autoCheckEnabled hasUnsavedChanges={hasUnsavedChanges} />);
    await advance(4000);
    return view;
  }

  test('while installing: "Installiert…" and both buttons disabled', async () => {
    await shownBanner({ pending: true });
    fireEvent.click(installButton()!);
    await advance(0);
    expect(commands().at(-1)).toBe('install_update');
    expect(installButton()!.textContent).toBe('Installiert…');
    expect((installButton() as HTMLButtonElement).disabled).toBe(true);
    expect((closeButton() as HTMLButtonElement).disabled).toBe(true);
  });

  test('a refused installation shows the banner\'s own sentence in parentheses and enables both buttons again', async () => {
    await shownBanner({ reject: 'Das Update konnte nicht installiert werden.' });
    fireEvent.click(installButton()!);
    await advance(0);
    expect(bannerText()).toBe(`${BANNER_TEXT} (Das Update konnte leider nicht installiert werden.)`);
    expect(installButton()!.textContent).toBe('Jetzt aktualisieren');
    expect((installButton() as HTMLButtonElement).disabled).toBe(false);
    expect((closeButton() as HTMLButtonElement).disabled).toBe(false);
    // The button can be pressed again; the error text is cleared while it runs.
    shell!.setAnswer('install_update', { pending: true });
    fireEvent.click(installButton()!);
    await advance(0);
    expect(bannerText()).toBe(BANNER_TEXT);
  });

  test('an installation that answers (no update any more) leaves the installing state and says so', async () => {
    await shownBanner({ resolve: null });
    fireEvent.click(installButton()!);
    await advance(0);
    expect(bannerText()).toBe('Sie nutzen bereits die neueste Version.');
    expect(installButton()).toBeNull();
    expect((closeButton() as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(closeButton());
    expect(banner()).toBeNull();
  });

  test('with unsaved changes it asks first; "Weiter bearbeiten" and Escape keep the program running', async () => {
    await shownBanner({ pending: true }, true);
    fireEvent.click(installButton()!);
    const dialog = screen.getByRole('dialog', { name: 'Ungespeicherte Änderungen – trotzdem aktualisieren?' });
    expect(dialog!.getAttribute('aria-modal')).toBe('true');
    expect(dialog.closest('.modal-backdrop')!.getAttribute('role')).toBe('presentation');
    const keepEditing = screen.getByRole('button', { name: 'Weiter bearbeiten' });
    expect(document.activeElement).toBe(keepEditing);
    expect(keepEditing.className).toBe('btn btn-primary');
    fireEvent.click(keepEditing);
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(installButton()!);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    await advance(0);
    expect(commands()).not.toContain('install_update');
    expect(installButton()!.textContent).toBe('Jetzt aktualisieren');
  });

  test('with unsaved changes, "Trotzdem aktualisieren" installs', async () => {
    await shownBanner({ pending: true }, true);
    fireEvent.click(installButton()!);
    const confirm = screen.getByRole('button', { name: 'Trotzdem aktualisieren' });
    expect(confirm.className).toBe('btn btn-cancel');
    fireEvent.click(confirm);
    await advance(0);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(commands().at(-1)).toBe('install_update');
    expect(installButton()!.textContent).toBe('Installiert…');
  });

  test('without unsaved changes it installs at once', async () => {
    await shownBanner({ pending: true }, false);
    fireEvent.click(installButton()!);
    await advance(0);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(commands().at(-1)).toBe('install_update');
  });
});
