// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { operationSpies } from '../../../tests/support/operationSpies';
import { SOFT_HYPHEN } from '../shared/Breakable';
import { WelcomeScreen, type WelcomeScreenProps } from './WelcomeScreen';
import { BrandMark } from './BrandMark';

afterEach(cleanup);

function renderWelcome(busy = false) {
  const { operations, calls } = operationSpies();
  const props: WelcomeScreenProps = { busy, operations };
  render(<WelcomeScreen {...props} />);
  return { operations, calls };
}

describe('WelcomeScreen', () => {
  test('shows the start region with its heading and takes the focus on "PDF bearbeiten"', () => {
    renderWelcome();
    const main = screen.getByRole('main', { name: 'Startseite' });
    expect(within(main).getByRole('region', { name: 'Was möchten Sie tun?' })).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).id).toBe('welcome-heading');
    expect(screen.getByText('Ihre Dateien bleiben auf Ihrem Gerät').className).toBe('welcome-eyebrow');
    expect(document.activeElement?.textContent!.replaceAll(SOFT_HYPHEN, '')).toContain('PDF bearbeiten');
  });

  test.each([
    ['PDF bearbeiten', 'Text, Unterschrift, Markieren & Schwärzen', 'hero-btn-teal', 'views.startTask', ['edit']],
    ['PDFs zusammenfügen', 'Mehrere Dateien zu einer PDF verbinden', 'hero-btn-sun', 'views.startTask', ['combine']],
    ['PDF aufteilen', 'Seiten sauber in einzelne PDFs trennen', 'hero-btn-coral', 'views.startTask', ['split']],
    ['PDF verkleinern', 'Passend für E-Mail, WhatsApp & Portale', 'hero-btn-mint', 'views.startTask', ['compress']],
    ['Mit Beispiel ausprobieren', null, 'btn-sample', 'files.openSample', []],
  ] as const)('"%s" runs %s%j', (label, sub, colourClass, operation, args) => {
    const { operations, calls } = renderWelcome();
    const button = screen.getByRole('button', { name: sub ? `${label} ${sub}` : label });
    expect(button.classList).toContain(colourClass);
    fireEvent.click(button);
    expect(calls).toEqual([operation]);
    const spy = operation === 'files.openSample' ? operations.files.openSample : operations.views.startTask;
    expect(spy.mock.calls).toEqual([args]);
  });

  test('the four tasks appear in order and every start button is disabled while busy', () => {
    renderWelcome(true);
    const labels = Array.from(document.querySelectorAll('.welcome-actions .hero-btn-label')).map((label) => label.textContent!.replaceAll(SOFT_HYPHEN, ''));
    expect(labels).toEqual(['PDF bearbeiten', 'PDFs zusammenfügen', 'PDF aufteilen', 'PDF verkleinern']);
    for (const button of screen.getAllByRole('button')) expect((button as HTMLButtonElement).disabled).toBe(true);
  });

  test('the legal links open the maker’s pages in a new tab without opener and referrer', () => {
    renderWelcome();
    const nav = screen.getByRole('navigation', { name: 'Rechtliche Hinweise' });
    const links = within(nav).getAllByRole('link');
    expect(links.map((link) => [link.textContent, link.getAttribute('href')])).toEqual([
      ['Impressum', 'https://www.tormelbrook.example/impressum.html'],
      ['Datenschutz', 'https://www.tormelbrook.example/datenschutz.html'],
    ]);
    for (const link of links) {
      expect(link.getAttribute('target')).toBe('_blank');
      expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    }
    expect(nav.textContent).toBe('Impressum·Datenschutz');
  });
});

describe('BrandMark', () => {
  test('without an operation it is a plain element named after the product', () => {
    render(<BrandMark />);
    expect(screen.getByRole('img', { name: 'Tormelbrook PDF' }).className).toBe('brand');
    expect(screen.queryByRole('button')).toBeNull();
    expect(document.querySelector('.brand-title')?.textContent).toBe('Tormelbrook PDF');
  });

  test.each([
    [undefined, 'Tormelbrook PDF – zur Startseite', 'Tormelbrook PDF – zur Startseite'],
    ['Zur Startseite zurückkehren', 'Zur Startseite zurückkehren', 'Tormelbrook PDF – Zur Startseite zurückkehren'],
    ['Tormelbrook PDF – Start', 'Tormelbrook PDF – Start', 'Tormelbrook PDF – Start'],
  ])('with an operation and the title %s it is a button titled %s, named %s', (title, tooltip, name) => {
    const onClick = vi.fn();
    render(<BrandMark onClick={onClick} title={title} />);
    // The name holds the product name it shows, for voice control.
    const button = screen.getByRole('button', { name });
    expect(button.getAttribute('title')).toBe(tooltip);
    expect(button.className).toBe('brand brand-button');
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  test('the logo strokes its links in the brand colours and stays hidden from assistive technology', () => {
    render(<BrandMark />);
    const logo = document.querySelector('svg.brand-icon')!;
    expect(logo.getAttribute('aria-hidden')).toBe('true');
    expect(logo.getAttribute('viewBox')).toBe('0 0 48 44');
    const strokes = Array.from(logo.querySelectorAll('rect, path')).map((shape) => (shape as SVGElement).style.stroke);
    expect(strokes).toEqual(['var(--brand-sky)', 'var(--brand-navy)', 'var(--brand-sky)']);
  });
});
