// @vitest-environment jsdom
import { afterEach, describe, expect, test } from 'vitest';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { operationSpies } from '../../../tests/support/operationSpies';
import type { Source } from '../engine/model';
import { IntakeScreen, type IntakeScreenProps } from './IntakeScreen';

afterEach(cleanup);

const source = (id: string, name: string, pageCount: number): Source => ({ id, name, pageCount, bytes: new Uint8Array() });

function renderIntake(overrides: Partial<IntakeScreenProps> = {}) {
  const { operations, calls } = operationSpies();
  const props: IntakeScreenProps = { task: 'edit', busy: false, combineQueue: [], operations, ...overrides };
  const view = render(<IntakeScreen {...props} />);
  return { props, operations, calls, ...view };
}

describe('IntakeScreen for one file', () => {
  test.each([
    ['edit', 'PDF bearbeiten', 'intake-badge-teal', 'Welche PDF möchten Sie bearbeiten?', 'PDF vom Gerät wählen', true],
    ['split', 'PDF aufteilen', 'intake-badge-coral', 'Welche PDF möchten Sie aufteilen?', 'PDF zum Aufteilen wählen', false],
    ['compress', 'PDF verkleinern', 'intake-badge-mint', 'Welche PDF möchten Sie kleiner machen?', 'PDF zum Verkleinern wählen', false],
  ] as const)('%s: badge, heading and main button with the focus', (task, badge, badgeClass, title, buttonLabel, hasSample) => {
    const { operations } = renderIntake({ task });
    const main = screen.getByRole('main', { name: badge });
    expect(within(main).getByRole('region', { name: title })).toBeTruthy();
    expect(screen.getByText(badge, { selector: '.intake-badge' }).classList).toContain(badgeClass);
    const button = screen.getByRole('button', { name: buttonLabel });
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    expect(operations.files.pickFiles.mock.calls).toEqual([[task]]);
    expect(screen.getByText('Oder ziehen Sie Ihre PDF-Datei einfach hier ins Fenster.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Erst mal mit Beispiel ausprobieren' }) !== null).toBe(hasSample);
  });

  test('the sample of the edit screen runs its operation; while busy both buttons are disabled', () => {
    const { props, calls, rerender } = renderIntake();
    fireEvent.click(screen.getByRole('button', { name: 'Erst mal mit Beispiel ausprobieren' }));
    expect(calls).toEqual(['files.openSample']);
    rerender(<IntakeScreen {...props} busy />);
    for (const button of screen.getAllByRole('button')) expect((button as HTMLButtonElement).disabled).toBe(true);
  });

  test('an unknown task shows the edit screen', () => {
    renderIntake({ task: 'gibt-es-nicht' as IntakeScreenProps['task'] });
    expect(screen.getByRole('heading', { name: 'Welche PDF möchten Sie bearbeiten?' })).toBeTruthy();
  });
});

describe('IntakeScreen for combining', () => {
  test.each([
    [[], 'Erste PDF auswählen', null, 'Wählen Sie mindestens zwei PDF-Dateien aus, um sie zu verbinden.'],
    [[source('a', 'a.pdf', 1)], 'Weitere PDF hinzufügen', 'Ausgewählte Dateien (1) – 1 Seite', 'Sehr gut! Fügen Sie jetzt noch mindestens eine weitere PDF hinzu.'],
    [[source('a', 'a.pdf', 1), source('b', 'b.pdf', 1)], 'Weitere PDF hinzufügen', 'Ausgewählte Dateien (2) – 2 Seiten', null],
    [[source('a', 'a.pdf', 3), source('b', 'b.pdf', 12), source('c', 'c.pdf', 1)], 'Weitere PDF hinzufügen', 'Ausgewählte Dateien (3) – 16 Seiten', null],
  ])('with %# files: main button, list head and footer follow the list', (queue, buttonLabel, head, waitHint) => {
    renderIntake({ task: 'combine', combineQueue: queue });
    expect(screen.getByRole('main', { name: 'PDFs zusammenfügen' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: buttonLabel }));
    expect(document.querySelector('.combine-list-head strong')?.textContent ?? null).toBe(head);
    expect(screen.queryByRole('status')?.textContent ?? null).toBe(waitHint);
    expect(screen.queryByRole('button', { name: 'Direkt speichern' }) !== null).toBe(queue.length >= 2);
  });

  test('rows show position, name and pages; moves are offered only where the row can go', () => {
    const { operations } = renderIntake({ task: 'combine', combineQueue: [source('a', 'Antrag.pdf', 1), source('b', 'Belege.pdf', 4)] });
    const rows = within(screen.getByRole('list', { name: 'Reihenfolge der PDFs zum Zusammenfügen' })).getAllByRole('listitem');
    // The text assistive technology reads: the name once, not its visible pieces as well.
    const readable = (row: HTMLElement) => {
      const copy = row.cloneNode(true) as HTMLElement;
      for (const hidden of copy.querySelectorAll('[aria-hidden="true"]')) hidden.remove();
      return copy.textContent;
    };
    expect(rows.map(readable)).toEqual(['1Antrag.pdf1 Seite', '2Belege.pdf4 Seiten']);
    const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
    expect(button('Antrag.pdf nach oben verschieben').disabled).toBe(true);
    expect(button('Belege.pdf nach unten verschieben').disabled).toBe(true);
    expect(button('Antrag.pdf nach oben verschieben').title).toBe('Nach oben');

    fireEvent.click(button('Antrag.pdf nach unten verschieben'));
    fireEvent.click(button('Belege.pdf nach oben verschieben'));
    fireEvent.click(button('Belege.pdf aus der Liste entfernen'));
    expect(operations.combine.moveQueueItem.mock.calls).toEqual([
      [0, 1],
      [1, -1],
    ]);
    expect(operations.combine.removeQueueItem).toHaveBeenCalledWith(1);
  });

  test('the three final actions run their operations; while busy every button is disabled', () => {
    const queue = [source('a', 'a.pdf', 1), source('b', 'b.pdf', 2)];
    const { props, calls, rerender } = renderIntake({ task: 'combine', combineQueue: queue });
    fireEvent.click(screen.getByRole('button', { name: 'Verbinden & prüfen' }));
    fireEvent.click(screen.getByRole('button', { name: 'Direkt speichern' }));
    fireEvent.click(screen.getByRole('button', { name: 'Weitersenden' }));
    expect(calls).toEqual(['combine.combineInEditor', 'combine.saveCombined', 'combine.shareCombined']);
    rerender(<IntakeScreen {...props} busy />);
    for (const button of screen.getAllByRole('button')) expect((button as HTMLButtonElement).disabled).toBe(true);
  });

  test('the keyboard focus stays on the list when a row moves to an end or is removed', () => {
    function Harness() {
      const [queue, setQueue] = useState([source('a', 'a.pdf', 1), source('b', 'b.pdf', 1), source('c', 'c.pdf', 1)]);
      const [{ operations }] = useState(operationSpies);
      operations.combine.moveQueueItem.mockImplementation((index, delta) =>
        setQueue((list) => {
          const next = [...list];
          next.splice(index + delta, 0, ...next.splice(index, 1));
          return next;
        }),
      );
      operations.combine.removeQueueItem.mockImplementation((index) => setQueue((list) => list.filter((_, at) => at !== index)));
      return <IntakeScreen task="combine" busy={false} combineQueue={queue} operations={operations} />;
    }
    render(<Harness />);
    const press = (name: string) => {
      const button = screen.getByRole('button', { name });
      button.focus();
      fireEvent.click(button);
    };
    press('b.pdf nach oben verschieben');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('b.pdf nach unten verschieben');
    press('a.pdf nach unten verschieben');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('a.pdf nach oben verschieben');
    press('b.pdf aus der Liste entfernen');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('c.pdf aus der Liste entfernen');
    press('c.pdf aus der Liste entfernen');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('a.pdf aus der Liste entfernen');
    press('a.pdf aus der Liste entfernen');
    expect(document.activeElement?.textContent).toBe('Erste PDF auswählen');
  });
});
