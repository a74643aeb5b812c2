// @vitest-environment jsdom
import { StrictMode } from 'react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { deferred } from '../../../../tests/support/appFakes';
import { operationSpies } from '../../../../tests/support/operationSpies';
import type { SavedSignature } from '../../preferences/savedSignatures';
import { DEFAULT_SETTINGS, type Settings } from '../../preferences/settings';
import { SOFT_HYPHEN } from '../../shared/Breakable';
import type { UpdateState } from '../../operations';
import type { UpdateCheckResult } from '../../shared/desktopProgram';
import { SettingsDialog, type SettingsDialogProps } from './SettingsDialog';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

/** What the application knows of updates in a browser, before any check. */
const NO_UPDATES: UpdateState = {
  appInfo: null,
  checking: false,
  checkResult: null,
  bannerVersion: null,
  installing: false,
  installError: null,
  alreadyNewest: false,
};

const SIGNATURES: SavedSignature[] = [
  { id: 'sig-1', label: 'Anna Berg', dataUrl: 'data:image/png;base64,QQ==' },
  { id: 'sig-2', label: 'Unterschrift 2', dataUrl: 'data:image/png;base64,Qg==' },
];

function renderDialog(overrides: Partial<SettingsDialogProps> = {}, settings: Partial<Settings> = {}) {
  const spies = operationSpies();
  let props: SettingsDialogProps = {
    open: true,
    settings: { ...DEFAULT_SETTINGS, ...settings },
    savedSignatures: SIGNATURES,
    updates: NO_UPDATES,
    operations: spies.operations,
    ...overrides,
  };
  const view = render(
    <StrictMode>
      <SettingsDialog {...props} />
    </StrictMode>,
  );
  const update = (next: Partial<SettingsDialogProps>) => {
    props = { ...props, ...next };
    view.rerender(
      <StrictMode>
        <SettingsDialog {...props} />
      </StrictMode>,
    );
  };
  /** The records handed to the application, one per change. */
  const changes = () => spies.operations.settings.changeSettings.mock.calls.map(([record]) => record);
  return { ...view, ...spies, update, changes, get props() {
    return props;
  } };
}

const dialog = () => screen.getByRole('dialog', { name: 'Einstellungen' });
const nav = () => screen.getByRole('navigation', { name: 'Einstellungs-Bereiche' });
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const show = (section: string | RegExp) => fireEvent.click(within(nav()).getByRole('button', { name: section }));

describe('the frame', () => {
  test('a labelled modal card with head, navigation, panel and footer', () => {
    renderDialog();
    const card = dialog();
    expect(card.className).toBe('modal-card modal-card-settings');
    expect(card.getAttribute('aria-modal')).toBe('true');
    expect(card.getAttribute('aria-labelledby')).toBe('settings-modal-title');
    expect(card.parentElement!.className).toBe('modal-backdrop');
    expect(card.parentElement!.getAttribute('role')).toBe('presentation');
    expect(Array.from(card.children, (child) => child.className)).toEqual(['settings-head', 'settings-body', 'settings-footer']);
    const close = button('Einstellungen schließen');
    expect(close.className).toBe('panel-close-btn');
    expect(card.querySelector('.settings-autosave-hint')!.textContent).toBe('Alle Änderungen werden sofort gespeichert.');
    expect(button('Fertig').className).toBe('btn btn-primary btn-sm');
    expect(Array.from(card.querySelectorAll('svg')).every((icon) => icon.getAttribute('aria-hidden') === 'true')).toBe(true);
  });

  test.each([
    ['"Fertig"', () => fireEvent.click(button('Fertig'))],
    ['the close button', () => fireEvent.click(button('Einstellungen schließen'))],
    ['Escape on the page', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
    ['Escape in a control', () => fireEvent.keyDown(button('Fertig'), { key: 'Escape' })],
    ['a press on the backdrop', () => fireEvent.mouseDown(dialog().parentElement!)],
  ])('%s closes it', (_, press) => {
    const { operations } = renderDialog();
    press();
    expect(operations.settings.closeSettings).toHaveBeenCalledTimes(1);
  });

  test('a press that starts on the card, even one released over the backdrop, does not close it', () => {
    const { operations } = renderDialog();
    fireEvent.mouseDown(dialog());
    fireEvent.mouseUp(dialog().parentElement!);
    fireEvent.click(dialog().parentElement!);
    fireEvent.mouseDown(screen.getByText('Alle Änderungen werden sofort gespeichert.'));
    expect(operations.settings.closeSettings).not.toHaveBeenCalled();
  });

  test('closed it shows nothing and does not listen for Escape', () => {
    const { operations } = renderDialog({ open: false });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(operations.settings.closeSettings).not.toHaveBeenCalled();
  });

  test('the focus moves into the dialog, stays there, and returns to the opener on closing', () => {
    const opener = document.createElement('button');
    opener.textContent = 'Einstellungen';
    document.body.appendChild(opener);
    opener.focus();
    const view = renderDialog({ open: false });
    view.update({ open: true });
    expect(dialog().contains(document.activeElement)).toBe(true);
    expect(opener.closest('[inert]')).not.toBeNull();
    button('Fertig').focus();
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(document.activeElement).toBe(button('Einstellungen schließen'));
    view.update({ open: false });
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });
});

describe('the navigation', () => {
  test('four sections; the chosen one is marked, and the signatures label counts the saved ones', () => {
    renderDialog();
    const buttons = within(nav()).getAllByRole('button');
    const labels = ['Ansicht & Hilfen', 'Voreinstellungen', 'Unterschriften (2)', 'Über die App'];
    expect(labels.map((name) => within(nav()).getByRole('button', { name }))).toEqual(buttons);
    // The long words may break at a soft hyphen, which the names leave out.
    expect(buttons.map((entry) => entry.textContent!.replaceAll(SOFT_HYPHEN, ''))).toEqual(labels);
    expect(buttons.map((entry) => entry.className)).toEqual([
      'settings-nav-btn is-active',
      'settings-nav-btn',
      'settings-nav-btn',
      'settings-nav-btn',
    ]);
    expect(buttons.map((entry) => entry.getAttribute('aria-current'))).toEqual(['page', null, null, null]);
    show('Über die App');
    expect(buttons.map((entry) => entry.getAttribute('aria-current'))).toEqual([null, null, null, 'page']);
    expect(screen.getByRole('heading', { name: 'Lizenzen der verwendeten Bausteine' })).toBeTruthy();
  });

  test('opening again shows the section shown last', () => {
    const view = renderDialog();
    show('Voreinstellungen');
    view.update({ open: false });
    view.update({ open: true });
    expect(within(nav()).getByRole('button', { name: 'Voreinstellungen' }).getAttribute('aria-current')).toBe('page');
    expect(screen.getByText(/^Hier legen Sie Ihre persönlichen Standard-Werte fest\./)).toBeTruthy();
  });
});

/** Finds a control by its group and label and says which field it writes with which value. */
type ControlCase = [group: string, control: string, field: keyof Settings, value: Settings[keyof Settings]];

const VIEW_CONTROLS: ControlCase[] = [
  ['Schriftgröße wählen', 'Groß', 'fontScale', 'gross'],
  ['Schriftgröße wählen', 'Sehr groß', 'fontScale', 'sehr-gross'],
  ['Standard-Dokumentgröße wählen', '125 %', 'defaultZoom', 1.25],
  ['Standard-Dokumentgröße wählen', '150 %', 'defaultZoom', 1.5],
  ['Standard-Dokumentgröße wählen', '200 %', 'defaultZoom', 2],
  ['Farbschema wählen', 'Augen-Schonansicht Warmes Papier, weniger grell', 'themeMode', 'schonansicht'],
  ['Farbschema wählen', 'Hoher Kontrast Extra klar, Schwarz & Weiß', 'themeMode', 'kontrast'],
];

const DEFAULTS_CONTROLS: ControlCase[] = [
  ['Standard-Textgröße', 'Klein', 'defaultTextSizePct', 0.017],
  ['Standard-Textgröße', 'Groß', 'defaultTextSizePct', 0.032],
  ['Standard-Textfarbe', 'Blau', 'defaultTextColor', '#1e4a8c'],
  ['Standard-Textfarbe', 'Rot', 'defaultTextColor', '#b42318'],
  ['Standard-Markerfarbe', 'Mintgrün', 'defaultHighlightColor', 'mint'],
  ['Standard-Markerfarbe', 'Koralle', 'defaultHighlightColor', 'coral'],
  ['Standard-Markerfarbe', 'Himmelblau', 'defaultHighlightColor', 'sky'],
  ['Standard-Deckkraft', 'Zart', 'defaultHighlightStrength', 'soft'],
  ['Standard-Deckkraft', 'Kräftig', 'defaultHighlightStrength', 'strong'],
];

const groupControl = (group: string, control: string) => {
  const container = screen.getByRole(group === 'Farbschema wählen' ? 'radiogroup' : 'group', { name: group });
  return within(container).getByRole(group === 'Farbschema wählen' ? 'radio' : 'button', { name: control });
};

describe('the choice controls', () => {
  test.each([
    ['Ansicht & Hilfen', VIEW_CONTROLS],
    ['Voreinstellungen', DEFAULTS_CONTROLS],
  ] as const)('in "%s" each hands the application the whole record with one field replaced', (section, cases) => {
    const current: Settings = { ...DEFAULT_SETTINGS, readingRuler: true, autoCheckUpdates: false };
    const view = renderDialog({ settings: current });
    show(section);
    for (const [group, control, field, value] of cases) {
      fireEvent.click(groupControl(group, control));
      expect(view.changes().at(-1)).toEqual({ ...current, [field]: value });
    }
    expect(view.changes()).toHaveLength(cases.length);
  });

  test('the active choice follows the record and is the one pressed for a screen reader', () => {
    const view = renderDialog({}, { fontScale: 'gross', defaultZoom: 1.5, readingRuler: true, readingRulerHeight: 'tall', magnifierEnabled: true, magnifierZoom: 2 });
    const state = (group: string) =>
      within(screen.getByRole('group', { name: group }))
        .getAllByRole('button')
        .map((entry) => [entry.textContent, entry.className.includes('is-active'), entry.getAttribute('aria-pressed')]);
    expect(state('Schriftgröße wählen')).toEqual([
      ['Normal', false, 'false'],
      ['Groß', true, 'true'],
      ['Sehr groß', false, 'false'],
    ]);
    expect(screen.getByRole('group', { name: 'Schriftgröße wählen' }).className).toBe('segmented-group');
    expect(screen.getByRole('group', { name: 'Standard-Dokumentgröße wählen' }).className).toBe('settings-quad-group');
    expect(state('Standard-Dokumentgröße wählen').map(([, active]) => active)).toEqual([false, false, true, false]);
    expect(state('Höhe des Leselineals')).toEqual([
      ['1 Zeile', false, 'false'],
      ['2–3 Zeilen', false, 'false'],
      ['Groß', true, 'true'],
    ]);
    expect(screen.getByRole('group', { name: 'Vergrößerung der Lupe' }).className).toBe('settings-pair-group');
    expect(state('Vergrößerung der Lupe')).toEqual([
      ['1,5×', false, 'false'],
      ['2×', true, 'true'],
    ]);
    view.update({ settings: { ...view.props.settings, fontScale: 'normal' } });
    expect(state('Schriftgröße wählen').map(([, active]) => active)).toEqual([true, false, false]);
  });

  test('stored values that no control offers leave every control of their group inactive', () => {
    renderDialog({}, { defaultZoom: 1, defaultTextSizePct: 0.03, defaultTextColor: '#0b6d6d' });
    const activeIn = (group: string) => screen.getByRole('group', { name: group }).querySelectorAll('.is-active').length;
    expect(activeIn('Standard-Dokumentgröße wählen')).toBe(0);
    show('Voreinstellungen');
    expect(activeIn('Standard-Textgröße')).toBe(0);
    expect(activeIn('Standard-Textfarbe')).toBe(0);
    expect(activeIn('Standard-Markerfarbe')).toBe(1);
  });

  test('colour dots are filled with their colour, named by it, and the chosen one is pressed', () => {
    renderDialog({}, { defaultHighlightColor: 'coral' });
    show('Voreinstellungen');
    const dots = within(screen.getByRole('group', { name: 'Standard-Markerfarbe' })).getAllByRole('button');
    expect(dots.map((dot) => [dot.getAttribute('aria-label'), dot.title, dot.style.background, dot.className, dot.getAttribute('aria-pressed')])).toEqual([
      ['Gelb', 'Gelb', 'rgb(255, 232, 74)', 'color-dot', 'false'],
      ['Mintgrün', 'Mintgrün', 'rgb(116, 232, 168)', 'color-dot', 'false'],
      ['Koralle', 'Koralle', 'rgb(255, 160, 128)', 'color-dot is-active', 'true'],
      ['Himmelblau', 'Himmelblau', 'rgb(126, 204, 255)', 'color-dot', 'false'],
    ]);
    const textDots = within(screen.getByRole('group', { name: 'Standard-Textfarbe' })).getAllByRole('button');
    expect(textDots.map((dot) => dot.style.background)).toEqual(['rgb(19, 32, 59)', 'rgb(30, 74, 140)', 'rgb(180, 35, 24)']);
  });

  test('the theme radio group: one tab stop on the chosen theme, arrow keys choose the neighbour', () => {
    const view = renderDialog({}, { themeMode: 'schonansicht' });
    const radios = within(screen.getByRole('radiogroup', { name: 'Farbschema wählen' })).getAllByRole('radio');
    expect(radios.map((radio) => [radio.querySelector('.theme-choice-title')!.textContent, radio.querySelector('.theme-choice-hint')!.textContent])).toEqual([
      ['Tormelbrook', 'Ruhige Markenfarben (Standard)'],
      ['Augen-Schonansicht', 'Warmes Papier, weniger grell'],
      ['Hoher Kontrast', 'Extra klar, Schwarz & Weiß'],
    ]);
    expect(radios.map((radio) => [radio.getAttribute('aria-checked'), radio.tabIndex, radio.className])).toEqual([
      ['false', -1, 'theme-choice'],
      ['true', 0, 'theme-choice is-active'],
      ['false', -1, 'theme-choice'],
    ]);
    fireEvent.keyDown(radios[1], { key: 'ArrowDown' });
    expect(view.changes().at(-1)!.themeMode).toBe('kontrast');
    expect(document.activeElement).toBe(radios[2]);
    fireEvent.keyDown(radios[1], { key: 'ArrowUp' });
    expect(view.changes().at(-1)!.themeMode).toBe('sonnig');
  });
});

describe('the switches', () => {
  const SWITCHES: [section: string, title: string, field: keyof Settings][] = [
    ['Ansicht & Hilfen', 'Leselineal anzeigen', 'readingRuler'],
    ['Ansicht & Hilfen', 'Zuschaltbare Lese-Lupe', 'magnifierEnabled'],
    ['Ansicht & Hilfen', 'Standardmäßig langsam vorlesen', 'slowSpeechDefault'],
    ['Ansicht & Hilfen', 'Bewegungen reduzieren', 'reducedMotion'],
    ['Voreinstellungen', 'Neue Unterschriften standardmäßig lokal merken', 'rememberSignatureDefault'],
    ['Voreinstellungen', 'Versteckte Datei-Infos beim Schwärzen standardmäßig löschen', 'stripMetadataDefault'],
  ];

  test.each(SWITCHES)('in "%s", "%s" writes %s at once', (section, title, field) => {
    const view = renderDialog();
    show(section);
    const box = screen.getByRole('checkbox', { name: new RegExp(`^${title}`) });
    expect(box.closest('label')!.className).toBe('toggle-row');
    expect((box as HTMLInputElement).checked).toBe(DEFAULT_SETTINGS[field]);
    fireEvent.click(box);
    expect(view.changes()).toEqual([{ ...DEFAULT_SETTINGS, [field]: !DEFAULT_SETTINGS[field] }]);
  });

  test('a sub-box shows only while its switch is on; its fields keep their values when it goes', () => {
    const view = renderDialog({}, { readingRulerDim: false, readingRulerFollowMouse: false, magnifierZoom: 2 });
    expect(screen.queryByText('Höhe des Leselineals')).toBeNull();
    expect(screen.queryByText('Vergrößerung der Lupe')).toBeNull();
    view.update({ settings: { ...view.props.settings, readingRuler: true, magnifierEnabled: true } });
    const ruler = screen.getByText('Höhe des Leselineals').closest('.settings-subbox')!;
    expect(within(ruler as HTMLElement).getAllByRole('checkbox').map((box) => (box as HTMLInputElement).checked)).toEqual([false, false]);
    fireEvent.click(within(ruler as HTMLElement).getByRole('checkbox', { name: /^Umgebung sanft abdunkeln/ }));
    expect(view.changes().at(-1)).toEqual({ ...view.props.settings, readingRulerDim: true });
    fireEvent.click(within(ruler as HTMLElement).getByRole('checkbox', { name: /^Mit dem Mauszeiger mitbewegen/ }));
    expect(view.changes().at(-1)).toEqual({ ...view.props.settings, readingRulerFollowMouse: true });
    expect(screen.getByText('Vergrößerung der Lupe').closest('.settings-subbox')).not.toBeNull();

    fireEvent.click(screen.getByRole('checkbox', { name: /^Leselineal anzeigen/ }));
    expect(view.changes().at(-1)).toEqual({ ...view.props.settings, readingRuler: false });
    view.update({ settings: view.changes().at(-1)! });
    expect(screen.queryByText('Höhe des Leselineals')).toBeNull();
    expect(view.props.settings).toMatchObject({ readingRulerDim: false, readingRulerFollowMouse: false, readingRulerHeight: 'normal' });
  });
});

describe('the signatures section', () => {
  test('a grid of the saved signatures; "Löschen" deletes one at once and the focus moves to its neighbour', () => {
    const view = renderDialog();
    show('Unterschriften (2)');
    expect(screen.getByRole('heading', { name: 'Auf diesem Gerät gespeicherte Unterschriften' })).toBeTruthy();
    const cards = Array.from(document.querySelectorAll('.settings-sig-grid > .settings-sig-card'));
    expect(cards.map((card) => [card.querySelector('img')!.alt, card.querySelector('img')!.getAttribute('src'), card.querySelector('.saved-sig-name')!.textContent])).toEqual([
      ['Unterschrift: Anna Berg', SIGNATURES[0].dataUrl, 'Anna Berg'],
      ['Unterschrift: Unterschrift 2', SIGNATURES[1].dataUrl, 'Unterschrift 2'],
    ]);
    expect(cards[0].querySelector('img')!.parentElement!.className).toBe('saved-sig-preview sig-checker-mini');
    const remove = within(cards[0] as HTMLElement).getByRole('button', { name: 'Löschen' });
    expect(remove.className).toBe('btn btn-compact btn-danger-soft');
    expect(remove.getAttribute('aria-describedby')).toBe(cards[0].querySelector('.saved-sig-name')!.id);

    fireEvent.click(remove);
    expect(view.operations.signatures.deleteSignature.mock.calls).toEqual([['sig-1']]);
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    view.update({ savedSignatures: [SIGNATURES[1]] });
    expect(within(nav()).getByRole('button', { name: 'Unterschriften (1)' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Löschen' }));
  });

  test('after the last one: the empty line, the count 0, and the focus on the section button', () => {
    const view = renderDialog({ savedSignatures: [SIGNATURES[0]] });
    show(/^Unterschriften/);
    fireEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    view.update({ savedSignatures: [] });
    const empty = screen.getByText('Aktuell sind keine Unterschriften auf diesem Gerät gespeichert.');
    expect(empty.className).toBe('saved-sig-empty');
    const navButton = within(nav()).getByRole('button', { name: 'Unterschriften (0)' });
    expect(document.activeElement).toBe(navButton);
  });
});

const DESKTOP = { version: '0.3.9', distribution: 'desktop', updaterConfigured: true };
const AVAILABLE = { status: 'available', version: '0.4.0', notes: 'Schneller.', message: null } as const;

describe('the about section', () => {
  function about(updates: Partial<UpdateState> = {}, overrides: Partial<SettingsDialogProps> = {}) {
    const view = renderDialog({ updates: { ...NO_UPDATES, ...updates }, ...overrides });
    show('Über die App');
    return view;
  }
  const versionLine = () => document.querySelector('.settings-version-line')!;
  const updateBox = () => document.querySelector<HTMLElement>('.settings-update-box')!;
  const checkButton = () => screen.getByRole('button', { name: /^(Jetzt nach Updates suchen|Suche nach Updates…)$/ }) as HTMLButtonElement;
  const installButton = () => screen.queryByRole('button', { name: /^(Jetzt aktualisieren|Wird installiert…)$/ }) as HTMLButtonElement | null;
  const boxTexts = () => Array.from(updateBox().querySelectorAll('.a11y-update-ready > span, .a11y-update-note, .a11y-update-error'), (element) => `${element.className || element.parentElement!.className}: ${element.textContent}`);

  test('in a browser: the page\'s own version, the web-app note, no update controls', () => {
    about();
    expect(versionLine().textContent).toBe(
      'Tormelbrook PDF · Version 0.3.9 (Beta)Herausgeber: TormelbrookIhre Dateien bleiben auf Ihrem Gerät (keine Cloud, kein Tracking, keine Werbung).',
    );
    expect(Array.from(versionLine().querySelectorAll('strong'), (bold) => bold.textContent)).toEqual(['Tormelbrook PDF', '0.3.9', 'Tormelbrook']);
    expect(versionLine().querySelectorAll('br')).toHaveLength(2);
    expect(updateBox().textContent).toBe('Sie nutzen die Web-App über www.tormelbrook.example – sie ist automatisch immer auf dem neuesten Stand.');
    expect(within(updateBox()).queryAllByRole('button')).toEqual([]);
    expect(within(updateBox()).queryByRole('checkbox')).toBeNull();
    expect(document.querySelector('.settings-about-hero .brand')!.getAttribute('role')).toBe('img');
  });

  test('another distribution: the shell\'s version and the store note, no update controls', () => {
    about({ appInfo: { version: '0.5.1', distribution: 'store', updaterConfigured: true } });
    expect(versionLine().textContent).toContain('Tormelbrook PDF · Version 0.5.1 (Beta)');
    expect(updateBox().textContent).toBe('Updates werden automatisch über den Microsoft Store bereitgestellt.');
    expect(within(updateBox()).queryAllByRole('button')).toEqual([]);
  });

  test('a copy for every user of the computer: the note on the system\'s package tools, no update controls', () => {
    about({ appInfo: { version: '0.3.9', distribution: 'system-packages', updaterConfigured: true } });
    expect(updateBox().textContent).toBe(
      'Diese Installation gilt für alle Benutzer des Computers: Updates erhalten Sie über die Paketverwaltung Ihres Systems.',
    );
    expect(within(updateBox()).queryAllByRole('button')).toEqual([]);
    expect(within(updateBox()).queryByRole('checkbox')).toBeNull();
  });

  test('the automatic check names the file and host of the address the program asks', () => {
    about({ appInfo: { ...DESKTOP, updateEndpoint: 'https://updates.firma.example:8443/pdf/stand.json' } });
    expect(
      within(updateBox()).getByRole('checkbox', {
        name: 'Beim Start automatisch nach Updates suchen Ruft nur die kleine Datei stand.json von updates.firma.example:8443 ab – keine PDF- oder Nutzungsdaten. Updates sind mit Ed25519 signiert.',
      }),
    ).toBeTruthy();
  });

  test('the desktop program: the automatic-check switch, the check button, and nothing below before a check', () => {
    const view = about({ appInfo: DESKTOP });
    const autoCheck = within(updateBox()).getByRole('checkbox', {
      name: 'Beim Start automatisch nach Updates suchen Ruft nur die kleine Datei latest.json von www.tormelbrook.example ab – keine PDF- oder Nutzungsdaten. Updates sind mit Ed25519 signiert.',
    });
    expect((autoCheck as HTMLInputElement).checked).toBe(true);
    fireEvent.click(autoCheck);
    expect(view.changes()).toEqual([{ ...DEFAULT_SETTINGS, autoCheckUpdates: false }]);
    expect(checkButton().className).toBe('btn btn-primary btn-sm');
    expect(checkButton().disabled).toBe(false);
    expect(boxTexts()).toEqual([]);
    fireEvent.click(checkButton());
    expect(view.calls).toEqual(['settings.changeSettings', 'updates.checkForUpdate']);
  });

  test.each([
    ['available 0.4.0', AVAILABLE, ['a11y-update-ready: Neue Version 0.4.0 verfügbar.']],
    ['available without a version', { status: 'available', version: '', notes: null, message: null }, []],
    ['available with null', { status: 'available', version: null, notes: null, message: null }, []],
    ['up to date', { status: 'up-to-date', version: null, notes: null, message: 'Sie nutzen bereits die neueste Version.' }, ['a11y-update-note: Sie nutzen bereits die neueste Version.']],
    ['unconfigured', { status: 'unconfigured', version: null, notes: null, message: 'Update-Quelle ist noch nicht eingerichtet.' }, ['a11y-update-note: Update-Quelle ist noch nicht eingerichtet.']],
    [
      'offline',
      { status: 'offline', version: null, notes: null, message: 'Update-Prüfung gerade nicht erreichbar (offline oder Update-Server noch nicht online).' },
      ['a11y-update-note: Update-Prüfung gerade nicht erreichbar (offline oder Update-Server noch nicht online).'],
    ],
    ['a failed check', { status: 'offline', message: 'Update-Prüfung konnte gerade nicht ausgeführt werden.' }, ['a11y-update-note: Update-Prüfung konnte gerade nicht ausgeführt werden.']],
  ] as [string, UpdateCheckResult, string[]][])('the answer %s', (_, checkResult, expected) => {
    about({ appInfo: DESKTOP, checkResult });
    expect(boxTexts()).toEqual(expected);
    expect(updateBox().textContent).not.toContain('Schneller.');
  });

  test('while checking: "Suche nach Updates…", disabled, and the shown answer stays', () => {
    about({ appInfo: DESKTOP, checkResult: AVAILABLE, checking: true });
    expect(checkButton().textContent).toBe('Suche nach Updates…');
    expect(checkButton().disabled).toBe(true);
    expect(boxTexts()).toEqual(['a11y-update-ready: Neue Version 0.4.0 verfügbar.']);
  });

  test('an offered version installs through the updates slice', () => {
    const view = about({ appInfo: DESKTOP, checkResult: AVAILABLE });
    expect(installButton()!.className).toBe('btn btn-primary btn-sm');
    fireEvent.click(installButton()!);
    expect(view.calls).toEqual(['updates.requestInstall']);
  });

  test('a refused installation: the error line, both buttons usable, the offer stays', () => {
    about({ appInfo: DESKTOP, checkResult: AVAILABLE, installError: 'Das Update konnte leider nicht installiert werden.' });
    expect(boxTexts()).toEqual([
      'a11y-update-ready: Neue Version 0.4.0 verfügbar.',
      'a11y-update-error: Das Update konnte leider nicht installiert werden.',
    ]);
    expect([installButton()!.disabled, checkButton().disabled]).toEqual([false, false]);
  });

  test('while installing: "Wird installiert…" and both buttons disabled, also after closing and reopening', () => {
    const view = about({ appInfo: DESKTOP, checkResult: AVAILABLE, installing: true });
    view.update({ open: false });
    view.update({ open: true });
    expect(within(nav()).getByRole('button', { name: 'Über die App' }).getAttribute('aria-current')).toBe('page');
    expect(installButton()!.textContent).toBe('Wird installiert…');
    expect([installButton()!.disabled, checkButton().disabled]).toEqual([true, true]);
  });

  test('an installation that answered (nothing newer any more): the offer goes and the box says so', () => {
    about({ appInfo: DESKTOP, checkResult: AVAILABLE, alreadyNewest: true });
    expect(boxTexts()).toEqual(['a11y-update-note: Sie nutzen bereits die neueste Version.']);
    expect(installButton()).toBeNull();
    expect(checkButton().disabled).toBe(false);
  });

  test('terms, legal links and the security mail link', async () => {
    about();
    const terms = document.querySelector('.settings-terms-box')!;
    expect(terms.textContent).toMatch(/ Vollständige Fassung: https:\/\/www\.tormelbrook\.example\/lizenzen\.html#pdf-app$/);
    const links = Array.from(document.querySelectorAll<HTMLAnchorElement>('.settings-terms-box a, .settings-links-row a'));
    expect(links.map((link) => [link.textContent!.replaceAll(SOFT_HYPHEN, ''), link.href, link.target, link.rel])).toEqual([
      ['https://www.tormelbrook.example/lizenzen.html#pdf-app', 'https://www.tormelbrook.example/lizenzen.html#pdf-app', '_blank', 'noopener noreferrer'],
      ['www.tormelbrook.example', 'https://www.tormelbrook.example/', '_blank', 'noopener noreferrer'],
      ['Impressum', 'https://www.tormelbrook.example/impressum.html', '_blank', 'noopener noreferrer'],
      ['Datenschutz', 'https://www.tormelbrook.example/datenschutz.html', '_blank', 'noopener noreferrer'],
      ['Nutzungsbedingungen', 'https://www.tormelbrook.example/lizenzen.html#pdf-app', '_blank', 'noopener noreferrer'],
    ]);
    expect(Array.from(document.querySelectorAll('.settings-links-row a'), (link) => link.className)).toEqual(Array(4).fill('btn btn-sm'));
    const security = document.querySelector('.settings-security-note')!;
    expect(security.textContent).toBe('Sicherheitsproblem gefunden? Bitte an kontakt@tormelbrook.example melden.');
    const mail = security.querySelector('a')!;
    expect([mail.getAttribute('href'), mail.getAttribute('target')]).toEqual(['mailto:kontakt@tormelbrook.example', null]);
  });
});

describe('the licence viewer', () => {
  function stubFetch() {
    const requests: { url: string; answer: ReturnType<typeof deferred<Response>> }[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn((url: string) => {
        const answer = deferred<Response>();
        requests.push({ url, answer });
        return answer.promise;
      }),
    );
    return requests;
  }
  const toggle = () => screen.getByRole('button', { name: /^(Lizenzen der verwendeten Bausteine anzeigen|Lizenzen ausblenden)$/ });
  const viewerTexts = () =>
    Array.from(document.querySelectorAll('.licenses-viewer-wrap > *'), (element) => `${element.tagName} ${element.className}: ${element.textContent}`);

  test('the note names LIZENZEN.txt; the first opening loads it, later ones show it without fetching again', async () => {
    const requests = stubFetch();
    renderDialog();
    show('Über die App');
    expect(document.querySelector('.a11y-update-note code')!.textContent).toBe('LIZENZEN.txt');
    expect(toggle().getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(toggle());
    expect(toggle().textContent).toBe('Lizenzen ausblenden');
    expect(toggle().getAttribute('aria-expanded')).toBe('true');
    expect(viewerTexts()).toEqual(['P a11y-update-note: Lade LIZENZEN.txt…']);
    expect(requests.map((request) => request.url)).toEqual(['./LIZENZEN.txt']);

    const text = 'Tormelbrook PDF – Lizenzen\n\n  react 19.3.1\tMIT\n';
    await act(async () => requests[0].answer.resolve(new Response(text, { status: 200 })));
    const viewer = document.querySelector<HTMLElement>('pre.licenses-viewer')!;
    expect(viewer.textContent).toBe(text);
    expect(viewer.tabIndex).toBe(0);
    expect(viewerTexts()).toHaveLength(1);

    fireEvent.click(toggle());
    expect(document.querySelector('.licenses-viewer-wrap')).toBeNull();
    fireEvent.click(toggle());
    expect(document.querySelector('pre.licenses-viewer')!.textContent).toBe(text);
    expect(requests).toHaveLength(1);
  });

  test('hiding during the load and showing again after it shows the text without a second fetch', async () => {
    const requests = stubFetch();
    renderDialog();
    show('Über die App');
    fireEvent.click(toggle());
    fireEvent.click(toggle());
    fireEvent.click(toggle());
    fireEvent.click(toggle());
    expect(requests).toHaveLength(1);
    await act(async () => requests[0].answer.resolve(new Response('Liste', { status: 200 })));
    fireEvent.click(toggle());
    expect(document.querySelector('pre.licenses-viewer')!.textContent).toBe('Liste');
    expect(requests).toHaveLength(1);
  });

  test.each([
    ['an answer outside 200–299', (answer: ReturnType<typeof deferred<Response>>) => answer.resolve(new Response('weg', { status: 404 }))],
    ['a failed fetch', (answer: ReturnType<typeof deferred<Response>>) => answer.reject(new TypeError('Failed to fetch'))],
  ])('%s: the error line, and the next opening tries again', async (_, fail) => {
    const requests = stubFetch();
    renderDialog();
    show('Über die App');
    fireEvent.click(toggle());
    await act(async () => fail(requests[0].answer));
    expect(viewerTexts()).toEqual([
      'P a11y-update-error: Die Datei LIZENZEN.txt konnte hier gerade nicht geladen werden. Bitte versuchen Sie es später noch einmal.',
    ]);
    fireEvent.click(toggle());
    fireEvent.click(toggle());
    expect(requests).toHaveLength(2);
    expect(viewerTexts()).toEqual(['P a11y-update-note: Lade LIZENZEN.txt…']);
    await act(async () => requests[1].answer.resolve(new Response('Liste', { status: 200 })));
    expect(viewerTexts()).toEqual(['PRE licenses-viewer: Liste']);
  });

  test.each([
    ['in a browser', NO_UPDATES, 'Enthält freie Open-Source-Komponenten (u. a. React, PDF.js, pdf-lib und Lucide Icons).'],
    ['in the desktop program', { ...NO_UPDATES, appInfo: DESKTOP }, 'Enthält freie Open-Source-Komponenten (u. a. React, PDF.js, pdf-lib, Lucide Icons und WebKitGTK).'],
  ])('%s the note names the components that are there', (_, updates, first) => {
    renderDialog({ updates });
    show('Über die App');
    const note = Array.from(document.querySelectorAll('.a11y-update-note'), (element) => element.textContent!).find((text) => text.startsWith('Enthält'));
    expect(note).toBe(`${first} Alle Namen, Versionen, Urheber-Hinweise, NOTICE-Dateien und vollständigen Lizenztexte liegen in LIZENZEN.txt vor.`);
  });

  test('in the desktop program a failed load names the folder where make install put the list', async () => {
    const requests = stubFetch();
    renderDialog({ updates: { ...NO_UPDATES, appInfo: DESKTOP } });
    show('Über die App');
    fireEvent.click(toggle());
    await act(async () => requests[0].answer.reject(new TypeError('Failed to fetch')));
    expect(viewerTexts()).toEqual([
      'P a11y-update-error: Die Datei LIZENZEN.txt konnte hier gerade nicht geladen werden. Sie liegt auch im Installationsordner der App, unter share/doc/tormelbrook-pdf.',
    ]);
  });
});
