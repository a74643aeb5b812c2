// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, test } from 'vitest';
import { operationSpies } from '../../../tests/support/operationSpies';
import type { UpdateState } from '../operations';
import { UpdateBanner } from './UpdateBanner';

afterEach(cleanup);

const OFFERED: UpdateState = {
  appInfo: { version: '0.3.9', distribution: 'desktop', updaterConfigured: true },
  checking: false,
  checkResult: null,
  bannerVersion: '0.4.0',
  installing: false,
  installError: null,
  alreadyNewest: false,
};
const BANNER_TEXT = 'Neue Version 0.4.0 von Tormelbrook PDF ist verfügbar.';

function renderBanner(updates: Partial<UpdateState> = {}) {
  const spies = operationSpies();
  render(<UpdateBanner updates={{ ...OFFERED, ...updates }} operations={spies.operations} />);
  return spies;
}

const banner = () => screen.queryByRole('status');
/** The banner's sentence, without the button labels. */
const bannerText = () => banner()!.firstElementChild!.textContent;
const installButton = () => screen.queryByRole('button', { name: /Jetzt aktualisieren|Installiert…/ }) as HTMLButtonElement | null;
const closeButton = () => screen.getByRole('button', { name: 'Update-Hinweis schließen' }) as HTMLButtonElement;

describe('the update banner', () => {
  test('shows the offered version with its install and close buttons, which reach the updates slice', () => {
    const spies = renderBanner();
    const shown = banner()!;
    expect(shown.className).toBe('notice-banner notice-info');
    expect(bannerText()).toBe(BANNER_TEXT);
    expect(shown.querySelector('strong')!.textContent).toBe('Neue Version 0.4.0');
    expect(shown.querySelector('svg')!.getAttribute('aria-hidden')).toBe('true');
    expect(installButton()!.className).toBe('btn btn-primary btn-sm');
    expect(closeButton().className).toBe('notice-close');
    expect(closeButton().title).toBe('Update-Hinweis schließen');
    fireEvent.click(installButton()!);
    fireEvent.click(closeButton());
    expect(spies.calls).toEqual(['updates.requestInstall', 'updates.dismissBanner']);
  });

  test('without an offer nothing is shown, whatever else the record holds', () => {
    renderBanner({ bannerVersion: null, checkResult: { status: 'available', version: '0.4.0' }, installError: 'nein' });
    expect(banner()).toBeNull();
  });

  test('while installing: "Installiert…" and both buttons disabled', () => {
    renderBanner({ installing: true });
    expect(installButton()!.textContent).toBe('Installiert…');
    expect([installButton()!.disabled, closeButton().disabled]).toEqual([true, true]);
  });

  test('a refused installation: its sentence in parentheses, both buttons usable', () => {
    renderBanner({ installError: 'Das Update konnte leider nicht installiert werden.' });
    expect(bannerText()).toBe(`${BANNER_TEXT} (Das Update konnte leider nicht installiert werden.)`);
    expect(installButton()!.textContent).toBe('Jetzt aktualisieren');
    expect([installButton()!.disabled, closeButton().disabled]).toEqual([false, false]);
  });

  test('an installation that answered (nothing newer any more): says so, no install button, the close button stays', () => {
    renderBanner({ alreadyNewest: true });
    expect(bannerText()).toBe('Sie nutzen bereits die neueste Version.');
    expect(installButton()).toBeNull();
    expect(closeButton().disabled).toBe(false);
  });
});
