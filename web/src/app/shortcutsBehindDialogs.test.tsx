// @vitest-environment jsdom
import { afterEach, expect, test } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/react';
import { ModalDialog } from '../shared/ModalDialog';
import { createTestApp } from '../../../tests/support/appFakes';

afterEach(cleanup);

test('no shortcut of the application acts behind an open dialog, even with the focus lost to the page', () => {
  const t = createTestApp();
  const unmount = t.app.mount(window);
  try {
    const view = render(
      <ModalDialog labelledBy="einstellungen">
        <h2 id="einstellungen">Einstellungen</h2>
        <button>Schließen</button>
      </ModalDialog>,
    );
    // From inside the dialog, and from the page body (a focused control that disappeared).
    fireEvent.keyDown(document.activeElement!, { key: 'o', ctrlKey: true });
    fireEvent.keyDown(document.body, { key: 'o', ctrlKey: true });
    expect(t.state().view).toBe('welcome');

    view.unmount();
    fireEvent.keyDown(document.body, { key: 'o', ctrlKey: true });
    expect(t.state().view).toBe('intake-edit');
  } finally {
    unmount();
  }
});
