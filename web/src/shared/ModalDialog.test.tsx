// @vitest-environment jsdom
import { afterEach, describe, expect, test } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { ModalDialog } from './ModalDialog';
import { isModalDialogOpen } from './modalLayers';

afterEach(cleanup);

function Page({ withSecond = false }: { withSecond?: boolean }) {
  const [open, setOpen] = useState(false);
  const [second, setSecond] = useState(false);
  const keep = useRef<HTMLButtonElement>(null);
  return (
    <>
      <button onClick={() => setOpen(true)}>Öffnen</button>
      <button>Dahinter</button>
      {open && (
        <ModalDialog labelledBy="t1" initialFocus={keep} onEscape={() => setOpen(false)}>
          <h2 id="t1">Erster Dialog</h2>
          <button>Erste Taste</button>
          <button ref={keep}>Weiter bearbeiten</button>
          {withSecond && <button onClick={() => setSecond(true)}>Noch einer</button>}
          <button onClick={() => setOpen(false)}>Schließen</button>
        </ModalDialog>
      )}
      {second && (
        <ModalDialog labelledBy="t2" onEscape={() => setSecond(false)}>
          <h2 id="t2">Zweiter Dialog</h2>
          <button>Nur Taste</button>
        </ModalDialog>
      )}
    </>
  );
}

const tab = (shift = false) => fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: shift });

describe('ModalDialog', () => {
  test('is a labelled modal dialog that takes the focus and makes the page behind inert', () => {
    render(<Page />);
    const opener = screen.getByText('Öffnen');
    opener.focus();
    fireEvent.click(opener);

    const dialog = screen.getByRole('dialog', { name: 'Erster Dialog' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.parentElement?.className).toBe('modal-backdrop');
    expect(document.activeElement?.textContent).toBe('Weiter bearbeiten');
    expect(opener.closest('[inert]')).not.toBeNull();
    expect(dialog.closest('[inert]')).toBeNull();
    expect(isModalDialogOpen()).toBe(true);
  });

  test('Tab and Shift+Tab cycle inside the dialog', () => {
    render(<Page />);
    fireEvent.click(screen.getByText('Öffnen'));
    screen.getByText('Schließen').focus();
    tab();
    expect(document.activeElement?.textContent).toBe('Erste Taste');
    tab(true);
    expect(document.activeElement?.textContent).toBe('Schließen');
  });

  test('closing returns the focus to the opener and the page is usable again', () => {
    render(<Page />);
    const opener = screen.getByText('Öffnen');
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByText('Schließen'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
    expect(document.querySelector('[inert]')).toBeNull();
    expect(isModalDialogOpen()).toBe(false);
  });

  test('a dialog opened from a dialog makes the lower one inert and hands the focus back to it', () => {
    render(<Page withSecond />);
    fireEvent.click(screen.getByText('Öffnen'));
    const more = screen.getByText('Noch einer');
    more.focus();
    fireEvent.click(more);
    expect(document.activeElement?.textContent).toBe('Nur Taste');
    expect(screen.getByText('Erster Dialog').closest('[inert]')).not.toBeNull();

    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByText('Zweiter Dialog')).toBeNull();
    expect(screen.getByText('Erster Dialog').closest('[inert]')).toBeNull();
    expect(document.activeElement).toBe(more);
    expect(screen.getByText('Öffnen').closest('[inert]')).not.toBeNull();
  });

  test('keys inside the dialog do not reach the application behind it', () => {
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener('keydown', listener);
    try {
      render(<Page />);
      fireEvent.click(screen.getByText('Öffnen'));
      fireEvent.keyDown(document.activeElement!, { key: 'o', ctrlKey: true });
      expect(seen).toEqual([]);
    } finally {
      window.removeEventListener('keydown', listener);
    }
  });
});
