// @vitest-environment jsdom
import { afterEach, describe, expect, test, type Mock } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { operationSpies, type SpiedOperations } from '../../../tests/support/operationSpies';
import { TopBar, type TopBarProps } from './TopBar';

afterEach(cleanup);

function renderTopBar(overrides: Partial<TopBarProps> = {}) {
  const { operations, calls } = operationSpies();
  const props: TopBarProps = {
    showBackToStart: true,
    isDocumentOpen: true,
    hideExportActions: false,
    hasUnsavedChanges: false,
    canUndo: true,
    busy: false,
    operations,
    ...overrides,
  };
  const view = render(<TopBar {...props} />);
  return { props, operations, calls, ...view };
}

const buttonNames = () =>
  within(screen.getByRole('banner'))
    .getAllByRole('button')
    .map((button) => button.getAttribute('aria-label') ?? button.textContent);

const fileButton = () => screen.getByRole('button', { name: 'Datei' });
const focusedText = () => document.activeElement?.textContent;

describe('TopBar controls', () => {
  test.each([
    ['start screen', { showBackToStart: false, isDocumentOpen: false }, ['Einstellungen']],
    ['intake screen', { isDocumentOpen: false }, ['Tormelbrook PDF – Zur Startseite zurückkehren', 'StartseiteStart', 'Einstellungen']],
    ['editor', {}, ['Tormelbrook PDF – Zur Startseite zurückkehren', 'StartseiteStart', 'Datei', 'Rückgängig', 'Speichern', 'Senden', 'Einstellungen']],
    ['organizer or compression', { hideExportActions: true }, ['Tormelbrook PDF – Zur Startseite zurückkehren', 'StartseiteStart', 'Datei', 'Rückgängig', 'Einstellungen']],
  ] as [string, Partial<TopBarProps>, string[]][])('on the %s it shows %j', (_screen, overrides, names) => {
    renderTopBar(overrides);
    expect(buttonNames()).toEqual(names);
    expect(screen.queryByRole('img', { name: 'Tormelbrook PDF' }) !== null).toBe(overrides.showBackToStart === false);
  });

  test.each([
    [false, 'Zurück zur Startseite (Strg+W)'],
    [true, 'Änderungen abbrechen und zurück zur Startseite (Strg+W)'],
  ])('unsaved %s: the start button is titled %s', (hasUnsavedChanges, title) => {
    renderTopBar({ hasUnsavedChanges });
    const start = screen.getByRole('button', { name: 'Startseite' });
    expect(start.title).toBe(title);
    const dot = start.querySelector('.unsaved-dot');
    expect(dot !== null).toBe(hasUnsavedChanges);
    if (dot) expect([dot.getAttribute('title'), dot.getAttribute('aria-hidden')]).toEqual(['Ungespeicherte Änderungen', 'true']);
  });

  test('every button runs its operation and carries its title', () => {
    const { calls } = renderTopBar();
    const expected = [
      ['Tormelbrook PDF – Zur Startseite zurückkehren', 'Zur Startseite zurückkehren', 'views.backToStart'],
      ['Startseite', 'Zurück zur Startseite (Strg+W)', 'views.backToStart'],
      ['Rückgängig', 'Letzten Schritt zurücknehmen (Strg+Z)', 'pages.undo'],
      ['Speichern', 'Als neue PDF-Kopie speichern (Strg+S)', 'exports.saveCopy'],
      ['Senden', 'PDF direkt weitersenden oder teilen', 'exports.shareCopy'],
      ['Einstellungen', 'Einstellungen, Ansicht & Lesehilfen, Voreinstellungen & Updates öffnen', 'settings.openSettings'],
    ];
    for (const [name, title, operation] of expected) {
      const button = screen.getByRole('button', { name });
      expect(button.title).toBe(title);
      fireEvent.click(button);
      expect(calls.at(-1)).toBe(operation);
    }
    expect(screen.getByRole('button', { name: 'Speichern' }).className).toBe('btn btn-primary btn-topbar desktop-only-action');
    expect(screen.getByRole('button', { name: 'Senden' }).className).toBe('btn btn-pill btn-topbar desktop-only-action');
  });

  test('while busy the start, undo, save and send buttons are disabled, but not brand, menu and settings', () => {
    renderTopBar({ busy: true });
    const disabled = within(screen.getByRole('banner'))
      .getAllByRole('button')
      .filter((button) => (button as HTMLButtonElement).disabled)
      .map((button) => button.textContent);
    expect(disabled).toEqual(['StartseiteStart', 'Rückgängig', 'Speichern', 'Senden']);
    fireEvent.click(fileButton());
    expect(screen.getAllByRole('menuitem').every((item) => !(item as HTMLButtonElement).disabled)).toBe(true);
  });

  test('undo is disabled with an empty history', () => {
    renderTopBar({ canUndo: false });
    expect((screen.getByRole('button', { name: 'Rückgängig' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('File menu', () => {
  test('opens with its items in order, announces its state and focuses the first item', () => {
    renderTopBar();
    expect(fileButton().getAttribute('aria-haspopup')).toBe('menu');
    expect(fileButton().getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(fileButton());
    expect(fileButton().getAttribute('aria-expanded')).toBe('true');
    const menu = screen.getByRole('menu');
    expect(fileButton().getAttribute('aria-controls')).toBe(menu.id);
    expect(within(menu).getAllByRole('menuitem').map((item) => item.textContent)).toEqual([
      'Andere PDF öffnen (Strg+O)',
      'Weitere PDF anhängen',
      'PDF aufteilen / Alle Seiten',
      'PDF verkleinern',
      'Abbrechen & Startseite (Strg+W)',
    ]);
    expect(within(menu).getAllByRole('separator')).toHaveLength(1);
    expect(focusedText()).toBe('Andere PDF öffnen (Strg+O)');
    fireEvent.click(fileButton());
    expect(screen.queryByRole('menu')).toBeNull();
  });

  test('arrow keys move round the items, Home and End jump to the ends', () => {
    renderTopBar();
    fireEvent.click(fileButton());
    const key = (name: string) => fireEvent.keyDown(document.activeElement!, { key: name });
    key('ArrowUp');
    expect(focusedText()).toBe('Abbrechen & Startseite (Strg+W)');
    key('ArrowDown');
    expect(focusedText()).toBe('Andere PDF öffnen (Strg+O)');
    key('ArrowDown');
    expect(focusedText()).toBe('Weitere PDF anhängen');
    key('End');
    expect(focusedText()).toBe('Abbrechen & Startseite (Strg+W)');
    key('Home');
    expect(focusedText()).toBe('Andere PDF öffnen (Strg+O)');
  });

  test.each([
    ['Escape', (calls: string[]) => expect(calls).toEqual([])],
    ['Tab', (calls: string[]) => expect(calls).toEqual([])],
  ])('%s closes the menu without running an item and leaves the focus on "Datei"', (key, check) => {
    const { calls } = renderTopBar();
    fireEvent.click(fileButton());
    fireEvent.keyDown(document.activeElement!, { key });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(fileButton());
    check(calls);
  });

  test('Arrow Down on "Datei" opens the menu at its first item', () => {
    renderTopBar();
    fileButton().focus();
    fireEvent.keyDown(fileButton(), { key: 'ArrowDown' });
    expect(focusedText()).toBe('Andere PDF öffnen (Strg+O)');
  });

  test('a press outside closes it without running an item; a press inside keeps it open', () => {
    const { calls } = renderTopBar();
    fireEvent.click(fileButton());
    fireEvent.mouseDown(screen.getByRole('menu'));
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(calls).toEqual([]);
  });

  test.each<[string, (operations: SpiedOperations) => Mock, unknown[]]>([
    ['Andere PDF öffnen (Strg+O)', ({ views }) => views.startTask, ['edit']],
    ['Weitere PDF anhängen', ({ files }) => files.appendPdfs, []],
    ['PDF aufteilen / Alle Seiten', ({ views }) => views.openOrganizer, ['split']],
    ['PDF verkleinern', ({ views }) => views.openCompress, []],
    ['Abbrechen & Startseite (Strg+W)', ({ views }) => views.backToStart, []],
  ])('"%s" closes the menu first, then runs its operation', (label, spyOf, args) => {
    let menuOpenWhenRun: boolean | undefined;
    const spy = spyOf(renderTopBar().operations);
    spy.mockImplementation(() => {
      menuOpenWhenRun = fileButton().getAttribute('aria-expanded') === 'true';
    });
    fireEvent.click(fileButton());
    fireEvent.click(screen.getByRole('menuitem', { name: label }));
    expect(spy.mock.calls).toEqual([args]);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(fileButton());
    expect(menuOpenWhenRun).toBe(false);
  });
});
