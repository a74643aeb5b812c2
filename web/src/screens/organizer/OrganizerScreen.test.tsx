// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { operationSpies } from '../../../../tests/support/operationSpies';
import { pageList, sourceOf } from '../../../../tests/support/testPdfs';
import type { Page } from '../../engine/model';
import { OrganizerScreen, type OrganizerScreenProps } from './OrganizerScreen';

afterEach(cleanup);

// The thumbnails' pictures are not the subject here: without a source they keep their loading text.
const makePages = (count: number): Page[] => pageList(sourceOf(new Uint8Array(), count), count);

function renderOrganizer(changes: Partial<OrganizerScreenProps> = {}) {
  const { operations, calls } = operationSpies();
  const props: OrganizerScreenProps = { pages: makePages(9), sources: new Map(), initialMode: 'split', busy: false, operations, ...changes };
  const view = render(<OrganizerScreen {...props} />);
  return {
    operations,
    calls,
    rerender: (more: Partial<OrganizerScreenProps>) => view.rerender(<OrganizerScreen {...props} {...more} />),
  };
}

const button = (name: string | RegExp) => screen.getByRole<HTMLButtonElement>('button', { name });
const tab = (name: string) => screen.getByRole('tab', { name });
const cards = () => [...document.querySelectorAll<HTMLElement>('.org-card')];
const pills = () => [...document.querySelectorAll<HTMLElement>('.split-part-pill')].map((pill) => pill.textContent);
const pressedCuts = () =>
  screen.queryAllByRole('button', { pressed: true }).filter((marker) => marker.classList.contains('cut-divider')).map((marker) => marker.getAttribute('aria-label'));
const partBox = (name: RegExp) => screen.getByRole<HTMLInputElement>('checkbox', { name });
const saveButton = () => document.querySelector<HTMLButtonElement>('.organizer-bar-right .btn-primary')!;

describe('the two modes', () => {
  test('open in the mode given, switch by tab, and keep ticks, cuts and unticked parts across switches', () => {
    renderOrganizer({ initialMode: 'organize' });
    expect(screen.getByRole('main', { name: 'Alle Seiten ordnen und aufteilen' })).toBeTruthy();
    expect(screen.getByRole('tablist', { name: 'Arbeitsweise wählen' })).toBeTruthy();
    expect(tab('Seiten ordnen & herauslösen').getAttribute('aria-selected')).toBe('true');
    expect(tab('PDF aufteilen').getAttribute('aria-selected')).toBe('false');
    expect(document.querySelector('.organizer-guide')!.textContent).toBe(
      'Tipp: Ziehen Sie eine Seite mit der Maus an die gewünschte Stelle – oder nutzen Sie die Pfeilknöpfe unter der Seite. Mit den Kästchen können Sie einzelne Seiten ankreuzen und als neue PDF herauslösen.',
    );
    fireEvent.click(within(cards()[2]).getByRole('button', { name: 'Auswählen' }));

    fireEvent.click(tab('PDF aufteilen'));
    expect(tab('PDF aufteilen').classList).toContain('is-active');
    expect(document.querySelector('.split-summary-head p')!.textContent).toBe(
      'So teilen Sie die PDF: Klicken Sie zwischen zwei Seiten auf die Schere. Alle angehakten Teile werden in einem Rutsch gespeichert – oder klicken Sie auf ↓ bei einem einzelnen Teil. Ihr Original bleibt unverändert.',
    );
    fireEvent.click(button('Teilen: Nach Seite 7 einen neuen Teil beginnen'));
    fireEvent.click(partBox(/^Teil 2:/));

    fireEvent.click(tab('Seiten ordnen & herauslösen'));
    expect(within(cards()[2]).getByRole('button', { name: 'Gewählt' }).getAttribute('aria-pressed')).toBe('true');
    expect(button('1 gewählte Seite als PDF speichern')).toBeTruthy();
    fireEvent.click(tab('PDF aufteilen'));
    expect(pressedCuts()).toEqual(['Geteilt: Schnitt nach Seite 4 wieder entfernen', 'Geteilt: Schnitt nach Seite 7 wieder entfernen']);
    expect(partBox(/^Teil 2:/).checked).toBe(false);
  });

  test('in the split mode every card shows its part and there is a marker after every page but the last', () => {
    renderOrganizer();
    expect(pills()).toEqual(['Teil 1: Seiten 1–4', 'Teil 2: Seiten 5–9']);
    expect(document.querySelectorAll('.cut-divider')).toHaveLength(8);
    expect(pressedCuts()).toEqual(['Geteilt: Schnitt nach Seite 4 wieder entfernen']);
    const active = button('Geteilt: Schnitt nach Seite 4 wieder entfernen');
    expect([active.title, active.textContent, active.classList.contains('is-active')]).toEqual(['Schnitt entfernen', 'Geteilt', true]);
    const idle = button('Teilen: Nach Seite 3 einen neuen Teil beginnen');
    expect([idle.title, idle.textContent, idle.getAttribute('aria-pressed')]).toEqual(['Hier teilen', 'Teilen', 'false']);
    expect(cards().map((card) => card.querySelector('.org-part-tag')!.textContent)).toEqual([
      'Teil 1', 'Teil 1', 'Teil 1', 'Teil 1', 'Teil 2', 'Teil 2', 'Teil 2', 'Teil 2', 'Teil 2',
    ]);
    expect(document.querySelector('.org-check-btn')).toBeNull();
    expect(document.querySelector('.org-card-actions')).toBeNull();
    // The slots are the grid's list items: a card, then its marker.
    const slots = within(screen.getByRole('list', { name: 'Alle Seiten' })).getAllByRole('listitem');
    expect(slots).toHaveLength(9);
    expect(slots[8].querySelector('.cut-divider')).toBeNull();
  });
});

describe('cuts and parts', () => {
  test('a one-page list has no marker and no quick actions, and its part can still be saved from the pill', () => {
    const { operations } = renderOrganizer({ pages: makePages(1) });
    expect(document.querySelector('.cut-divider')).toBeNull();
    expect(document.querySelector('.split-quick-actions')).toBeNull();
    expect(pills()).toEqual(['Teil 1: Seite 1']);
    expect(saveButton().textContent).toBe('Erst mindestens eine Schnittstelle setzen');
    expect(saveButton().disabled).toBe(true);
    const download = button('Nur Teil 1 als eigene PDF speichern');
    expect(download.title).toBe('Nur Teil 1 als eigene PDF speichern');
    fireEvent.click(download);
    expect(operations.exports.saveSplitParts.mock.calls).toEqual([[[], [1]]]);
  });

  test('the save button follows the chosen parts and saves exactly those', () => {
    const { operations } = renderOrganizer();
    fireEvent.click(button('Teilen: Nach Seite 7 einen neuen Teil beginnen'));
    expect(pills()).toEqual(['Teil 1: Seiten 1–4', 'Teil 2: Seiten 5–7', 'Teil 3: Seiten 8–9']);
    expect(saveButton().textContent).toBe('Alle 3 Teile in Ordner speichern');
    expect(saveButton().querySelector('.lucide-scissors')).not.toBeNull();
    fireEvent.click(saveButton());

    fireEvent.click(partBox(/^Teil 1:/));
    expect(document.querySelectorAll('.split-part-pill')[0].classList).toContain('is-excluded');
    expect(cards().map((card) => card.classList.contains('is-part-excluded'))).toEqual([true, true, true, true, false, false, false, false, false]);
    expect(saveButton().textContent).toBe('2 gewählte Teile in Ordner speichern');
    fireEvent.click(saveButton());

    fireEvent.click(partBox(/^Teil 3:/));
    expect(saveButton().textContent).toBe('Teil 2 als PDF speichern');
    expect(saveButton().querySelector('.lucide-download')).not.toBeNull();
    fireEvent.click(saveButton());

    fireEvent.click(partBox(/^Teil 2:/));
    expect(saveButton().textContent).toBe('Mindestens 1 Teil ankreuzen');
    expect(saveButton().disabled).toBe(true);
    // The pill's own button saves its part, ticked or not.
    fireEvent.click(button('Nur Teil 3 als eigene PDF speichern'));

    expect(operations.exports.saveSplitParts.mock.calls).toEqual([
      [[4, 7], [1, 2, 3]],
      [[4, 7], [2, 3]],
      [[4, 7], [2]],
      [[4, 7], [3]],
    ]);
  });

  test('clicking a marker twice gives the earlier parts back with every part ticked', () => {
    renderOrganizer();
    fireEvent.click(button('Teilen: Nach Seite 2 einen neuen Teil beginnen'));
    fireEvent.click(partBox(/^Teil 3:/));
    fireEvent.click(button('Geteilt: Schnitt nach Seite 2 wieder entfernen'));
    expect(pills()).toEqual(['Teil 1: Seiten 1–4', 'Teil 2: Seiten 5–9']);
    expect(screen.getAllByRole<HTMLInputElement>('checkbox').map((box) => box.checked)).toEqual([true, true]);
  });

  test('"Jede Seite einzeln" cuts every gap and is then disabled; "Schnitte zurücksetzen" clears them', () => {
    renderOrganizer({ pages: makePages(5) });
    const every = button('Jede Seite einzeln (5)');
    const reset = button('Schnitte zurücksetzen');
    fireEvent.click(every);
    expect(pills()).toEqual(['Teil 1: Seite 1', 'Teil 2: Seite 2', 'Teil 3: Seite 3', 'Teil 4: Seite 4', 'Teil 5: Seite 5']);
    expect(every.disabled).toBe(true);
    fireEvent.click(button('Geteilt: Schnitt nach Seite 3 wieder entfernen'));
    expect(every.disabled).toBe(false);
    fireEvent.click(reset);
    expect(pills()).toEqual(['Teil 1: Seiten 1–5']);
    expect(reset.disabled).toBe(true);
    expect(saveButton().textContent).toBe('Erst mindestens eine Schnittstelle setzen');
  });

  test('six parts: the colours start again, on the card borders, the pills and the tags', () => {
    renderOrganizer({ pages: makePages(6) });
    fireEvent.click(button('Jede Seite einzeln (6)'));
    const pillColors = [...document.querySelectorAll<HTMLElement>('.split-part-pill')].map((pill) => pill.style.borderColor);
    expect(pillColors[5]).toBe(pillColors[0]);
    expect(new Set(pillColors.slice(0, 5)).size).toBe(5);
    expect(cards().map((card) => card.style.borderColor)).toEqual(pillColors);
    const tags = cards().map((card) => card.querySelector<HTMLElement>('.org-part-tag')!.style.backgroundColor);
    expect(tags[5]).toBe(tags[0]);
  });

  test('cuts stay numbers while the list changes: one beyond the list has no effect until the list grows back', () => {
    const { rerender } = renderOrganizer();
    fireEvent.click(button('Teilen: Nach Seite 7 einen neuen Teil beginnen'));
    fireEvent.click(partBox(/^Teil 3:/));
    rerender({ pages: makePages(7) });
    expect(pills()).toEqual(['Teil 1: Seiten 1–4', 'Teil 2: Seiten 5–7']);
    expect(pressedCuts()).toEqual(['Geteilt: Schnitt nach Seite 4 wieder entfernen']);
    // Leftover cuts beyond the list keep the button for every page enabled until every gap holds one.
    expect(button('Jede Seite einzeln (7)').disabled).toBe(false);
    rerender({ pages: makePages(9) });
    expect(pills()).toEqual(['Teil 1: Seiten 1–4', 'Teil 2: Seiten 5–7', 'Teil 3: Seiten 8–9']);
    // Changes of the list leave the unticked parts alone.
    expect(partBox(/^Teil 3:/).checked).toBe(false);
  });

  test('a page moved across a cut changes its part; the cut stays after the same position', () => {
    const list = makePages(9);
    const { rerender } = renderOrganizer({ pages: list });
    const moved = [list[0], list[1], list[2], list[4], list[3], ...list.slice(5)];
    rerender({ pages: moved });
    expect(cards()[4].getAttribute('aria-label')).toBe('Seite 5');
    expect(cards()[4].textContent).toContain('Teil 2');
    expect(pressedCuts()).toEqual(['Geteilt: Schnitt nach Seite 4 wieder entfernen']);
  });
});

describe('ticking and extracting', () => {
  test('ticks belong to the pages: extracting saves them in list order, after moves and removals too', () => {
    const list = makePages(9);
    const { operations, rerender } = renderOrganizer({ pages: list, initialMode: 'organize' });
    expect(screen.queryByRole('button', { name: /gewählte Seiten? als PDF speichern$/ })).toBeNull();
    for (const position of [4, 1, 6]) fireEvent.click(within(cards()[position]).getByRole('button', { name: 'Auswählen' }));
    expect(cards().map((card) => card.classList.contains('is-checked'))).toEqual([false, true, false, false, true, false, true, false, false]);
    fireEvent.click(button('3 gewählte Seiten als PDF speichern'));

    // Page 7 moves to the front; page 2 is removed and comes back by undo.
    rerender({ pages: [list[6], ...list.slice(0, 6), ...list.slice(7)] });
    expect(within(cards()[0]).getByRole('button', { name: 'Gewählt' })).toBeTruthy();
    fireEvent.click(button('3 gewählte Seiten als PDF speichern'));
    rerender({ pages: list.filter((page) => page.uid !== 'p2') });
    fireEvent.click(button('2 gewählte Seiten als PDF speichern'));
    rerender({ pages: list });
    fireEvent.click(button('3 gewählte Seiten als PDF speichern'));

    expect(operations.exports.extractPages.mock.calls).toEqual([[[1, 4, 6]], [[0, 2, 5]], [[3, 5]], [[1, 4, 6]]]);
  });

  test('a thumbnail ticks its page in the organize mode and opens it in the editor in the split mode', () => {
    const { operations } = renderOrganizer({ initialMode: 'organize' });
    const thumbnail = (number: number) => screen.getByRole('button', { name: new RegExp(`^Seite ${number} \\(Seite ${number} aus Bericht\\.pdf\\)\\.`) });
    expect(thumbnail(3).getAttribute('aria-label')).toBe(
      'Seite 3 (Seite 3 aus Bericht.pdf). Zum Verschieben ziehen oder die Pfeilknöpfe unter der Seite nutzen.',
    );
    fireEvent.click(thumbnail(3));
    expect(within(cards()[2]).getByRole('button', { name: 'Gewählt' })).toBeTruthy();
    fireEvent.click(thumbnail(3));
    expect(within(cards()[2]).getByRole('button', { name: 'Auswählen' })).toBeTruthy();
    expect(operations.views.backToEditor).not.toHaveBeenCalled();

    fireEvent.click(tab('PDF aufteilen'));
    expect(thumbnail(3).getAttribute('aria-label')).toBe('Seite 3 (Seite 3 aus Bericht.pdf).');
    fireEvent.click(thumbnail(3));
    expect(operations.views.backToEditor.mock.calls).toEqual([[2]]);
  });

  test('"Groß" opens the page in the editor, the back button the editor as it was', () => {
    const { operations } = renderOrganizer({ initialMode: 'organize' });
    const open = within(cards()[5]).getByRole('button', { name: 'Groß' });
    expect(open.title).toBe('Diese Seite groß im Editor öffnen');
    fireEvent.click(open);
    fireEvent.click(button('Zurück zum Bearbeiten'));
    expect(operations.views.backToEditor.mock.calls).toEqual([[5], []]);
  });
});

describe('page operations', () => {
  test('the four buttons of a card move, turn and remove that page; the ends and the only page are guarded', () => {
    const { operations, rerender } = renderOrganizer({ pages: makePages(3), initialMode: 'organize' });
    const actions = within(screen.getByRole('group', { name: 'Aktionen für Seite 2' }));
    const left = actions.getByRole<HTMLButtonElement>('button', { name: 'Seite 2 eins nach vorne schieben' });
    const right = actions.getByRole<HTMLButtonElement>('button', { name: 'Seite 2 eins nach hinten schieben' });
    const rotate = actions.getByRole<HTMLButtonElement>('button', { name: 'Seite 2 drehen' });
    const remove = actions.getByRole<HTMLButtonElement>('button', { name: 'Seite 2 entfernen' });
    expect([left, right, rotate, remove].map((control) => control.title)).toEqual([
      'Nach links verschieben',
      'Nach rechts verschieben',
      'Um 90 Grad drehen',
      'Seite entfernen',
    ]);
    expect(remove.classList).toContain('org-mini-danger');
    for (const control of [left, right, rotate, remove]) fireEvent.click(control);
    expect(operations.pages.reorderPage.mock.calls).toEqual([[1, 0], [1, 2]]);
    expect(operations.pages.rotatePage.mock.calls).toEqual([[1]]);
    expect(operations.pages.removePage.mock.calls).toEqual([[1]]);

    expect(button('Seite 1 eins nach vorne schieben').disabled).toBe(true);
    expect(button('Seite 3 eins nach hinten schieben').disabled).toBe(true);
    expect(button('Seite 3 entfernen').disabled).toBe(false);
    rerender({ pages: makePages(1) });
    expect(button('Seite 1 entfernen').disabled).toBe(true);
    expect(button('Seite 1 drehen').disabled).toBe(false);
  });

  test('"PDF hinzufügen" appends', () => {
    const { calls } = renderOrganizer({ initialMode: 'organize' });
    fireEvent.click(button('PDF hinzufügen'));
    expect(calls).toEqual(['files.appendPdfs']);
  });

  test.each([['organize'], ['split']] as const)('while busy in the %s mode only what changes the list or saves is disabled', (mode) => {
    renderOrganizer({ busy: true, initialMode: mode, pages: makePages(4) });
    if (mode === 'organize') fireEvent.click(screen.getAllByRole('button', { name: 'Auswählen' })[0]);
    const disabled = screen.getAllByRole<HTMLButtonElement>('button').filter((control) => control.disabled);
    const enabled = screen.getAllByRole<HTMLButtonElement>('button').filter((control) => !control.disabled);
    expect(screen.getAllByRole<HTMLButtonElement>('tab').map((control) => control.disabled)).toEqual([false, false]);
    const names = (controls: HTMLButtonElement[]) => [...new Set(controls.map((control) => control.getAttribute('aria-label') ?? control.textContent))];
    if (mode === 'organize') {
      expect(names(disabled)).toEqual([
        'PDF hinzufügen',
        '1 gewählte Seite als PDF speichern',
        ...[1, 2, 3, 4].flatMap((n) => [`Seite ${n} eins nach vorne schieben`, `Seite ${n} eins nach hinten schieben`, `Seite ${n} drehen`, `Seite ${n} entfernen`]),
      ]);
      expect(names(enabled).filter((name) => !name!.startsWith('Seite '))).toEqual([
        'Zurück zum Bearbeiten', 'Gewählt', 'Groß', 'Auswählen',
      ]);
    } else {
      expect(names(disabled)).toEqual([
        'Alle 2 Teile in Ordner speichern',
        'Jede Seite einzeln (4)',
        'Schnitte zurücksetzen',
        'Nur Teil 1 als eigene PDF speichern',
        'Nur Teil 2 als eigene PDF speichern',
      ]);
      expect(screen.getAllByRole<HTMLInputElement>('checkbox').every((box) => !box.disabled)).toBe(true);
      fireEvent.click(button('Teilen: Nach Seite 3 einen neuen Teil beginnen'));
      expect(pills()).toEqual(['Teil 1: Seiten 1–2', 'Teil 2: Seite 3', 'Teil 3: Seite 4']);
    }
  });
});

describe('dragging cards', () => {
  const wrap = (index: number) => cards()[index].querySelector('.thumb-wrap')!;
  const transfer = () => ({ types: ['text/plain'], setData: vi.fn(), effectAllowed: '', dropEffect: '' });

  test('a card dropped on another moves there, the target is marked meanwhile, and a drop on itself does nothing', () => {
    const { operations } = renderOrganizer({ initialMode: 'organize' });
    const dataTransfer = transfer();
    fireEvent.dragStart(wrap(6), { dataTransfer });
    fireEvent.dragOver(wrap(6), { dataTransfer });
    expect(document.querySelector('.org-card.is-drop-target')).toBeNull();
    fireEvent.dragOver(wrap(1), { dataTransfer });
    expect(cards()[1].classList).toContain('is-drop-target');
    fireEvent.drop(wrap(1), { dataTransfer });
    expect(operations.pages.reorderPage.mock.calls).toEqual([[6, 1]]);
    expect(document.querySelector('.org-card.is-drop-target')).toBeNull();

    fireEvent.dragStart(wrap(3), { dataTransfer });
    fireEvent.drop(wrap(3), { dataTransfer });
    fireEvent.dragStart(wrap(2), { dataTransfer });
    fireEvent.dragOver(wrap(5), { dataTransfer });
    fireEvent.dragEnd(wrap(2), { dataTransfer });
    expect(document.querySelector('.org-card.is-drop-target')).toBeNull();
    expect(operations.pages.reorderPage).toHaveBeenCalledTimes(1);
  });

  test('in the split mode the thumbnails cannot be dragged', () => {
    const { operations } = renderOrganizer();
    expect(wrap(2).getAttribute('draggable')).toBe('false');
    expect(document.querySelector('.thumb-grip')).toBeNull();
    fireEvent.dragStart(wrap(2), { dataTransfer: transfer() });
    fireEvent.drop(wrap(0), { dataTransfer: transfer() });
    expect(operations.pages.reorderPage).not.toHaveBeenCalled();
  });
});
