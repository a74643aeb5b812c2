// @vitest-environment jsdom
import { StrictMode } from 'react';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import type { Annotation } from '../engine/model';
import { App } from './App';
import { documentSide } from './documentSide';
import { ErrorBoundary } from './ErrorBoundary';
import { createTestApp, fakeFile, settle } from '../../../tests/support/appFakes';

// The document screens load with the engine; here they are there before the first test. Importing
// them pays what the other test files pay at their own import, which takes long under load.
beforeAll(() => documentSide.load(), 120_000);

afterEach(cleanup);

function renderApp(t = createTestApp()) {
  const view = render(
    <StrictMode>
      <App controller={t.app} />
    </StrictMode>,
  );
  const fileInput = view.container.querySelector<HTMLInputElement>('input[type="file"]')!;
  const statusText = () => view.container.querySelector('.status-text')?.textContent;
  const choose = async (...files: ReturnType<typeof fakeFile>[]) => {
    await act(async () => {
      fireEvent.change(fileInput, { target: { files } });
      await settle();
    });
  };
  return { ...view, t, fakes: t, ops: t.ops, fileInput, statusText, choose };
}

async function openEditor() {
  const app = renderApp();
  fireEvent.click(screen.getByRole('button', { name: /^PDF bearbeiten / }));
  await app.choose(fakeFile('Bericht.pdf', 'PDF:3'));
  return app;
}

const press = (key: string, ctrlKey = false) => act(() => void fireEvent.keyDown(window, { key, ctrlKey }));

describe('the application shell', () => {
  test('starts on the start screen, ready, with a hidden PDF picker, and tells the shell nothing is unsaved', async () => {
    const app = renderApp();
    await act(settle);
    expect(app.container.firstElementChild?.className).toBe('app-shell is-welcome');
    expect(app.statusText()).toBe('Bereit – wählen Sie eine Aufgabe aus.');
    expect(app.fileInput.accept).toBe('.pdf,application/pdf');
    expect(app.fileInput.className).toBe('sr-only');
    expect(app.fakes.reports.every((value) => value === false)).toBe(true);
    expect(app.container.querySelector('.statusbar')?.getAttribute('aria-live')).toBe('polite');
  });

  test('a page edit shows the pill "Ungespeichert"; undo takes it away again', async () => {
    const app = await openEditor();
    expect(app.container.firstElementChild?.className).toBe('app-shell is-editor');
    expect(app.statusText()).toBe('3 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.');
    expect(screen.queryByText('Ungespeichert')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Drehen' }));
    expect(screen.getByText('Ungespeichert').className).toBe('unsaved-pill');
    expect(app.statusText()).toBe('Seite 1 um 90 Grad gedreht.');
    expect(app.fakes.reports.at(-1)).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Rückgängig' }));
    expect(screen.queryByText('Ungespeichert')).toBeNull();
    expect(app.fakes.reports.at(-1)).toBe(false);
  });

  test('a document opened from a start screen: that screen stays until the editor, built in a render that gives way, is there', async () => {
    const app = renderApp();
    fireEvent.click(screen.getByRole('button', { name: /^PDF bearbeiten / }));
    const opened = '3 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.';
    // React's own scheduling, as in the browser: within act() every render would end at once.
    const scope = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const actEnvironment = scope.IS_REACT_ACT_ENVIRONMENT;
    scope.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      await app.t.openDocument(fakeFile('Bericht.pdf', 'PDF:3'));
      // The store's update is rendered before the next task: the status line says so at once.
      for (let turn = 0; turn < 50 && app.statusText() !== opened; turn += 1) await Promise.resolve();
      expect(app.statusText()).toBe(opened);
      expect(screen.getByRole('button', { name: 'PDF vom Gerät wählen' })).toBeTruthy();
      expect(app.container.querySelector('.editor-layout')).toBeNull();
      await waitFor(() => expect(app.container.querySelector('.editor-layout')).not.toBeNull());
      expect(screen.queryByRole('button', { name: 'PDF vom Gerät wählen' })).toBeNull();
    } finally {
      scope.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
  });

  test('a file that is no PDF: an alert with its message that the close button clears', async () => {
    const app = renderApp();
    fireEvent.click(screen.getByRole('button', { name: /^PDF bearbeiten / }));
    await app.choose(fakeFile('Bild.pdf', 'PNG'));
    const alert = screen.getByRole('alert');
    expect(alert.className).toBe('notice-banner notice-error');
    expect(alert.textContent).toContain('„Bild.pdf“ ist eigentlich ein PNG-Bild');
    fireEvent.click(within(alert).getByRole('button', { name: 'Hinweis schließen' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(app.statusText()).toBe('Öffnen fehlgeschlagen.');
  });

  test('Ctrl+W with unsaved changes asks; "Weiter bearbeiten" has the focus; Escape closes', async () => {
    await openEditor();
    fireEvent.click(screen.getByRole('button', { name: 'Löschen' }));
    await press('w', true);
    const dialog = screen.getByRole('dialog', { name: 'Änderungen abbrechen und zur Startseite?' });
    expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: 'Weiter bearbeiten' }));
    await press('Escape');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Drehen' })).toBeTruthy();

    await press('w', true);
    fireEvent.click(screen.getByRole('button', { name: 'Änderungen abbrechen' }));
    expect(screen.getByRole('button', { name: /^PDF bearbeiten / })).toBeTruthy();
  });

  test('the redaction confirmation speaks of "1 Seite", focuses "Abbrechen" and carries the metadata choice', async () => {
    const app = await openEditor();
    const redaction: Annotation = { id: 'ann-1', kind: 'redact', x: 0.1, y: 0.1, width: 0.2, height: 0.1 };
    act(() => app.ops.pages.commitAnnotation(1, redaction, false));
    await press('s', true);
    const dialog = screen.getByRole('dialog', { name: 'Sichere Kopie mit Schwärzung speichern' });
    expect(dialog.textContent).toContain(
      'Auf 1 Seite ist eine Schwärzung aktiv. Diese Seite wird beim Speichern als Bild neu aufgebaut, damit der verdeckte Text wirklich dauerhaft weg ist.',
    );
    expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: 'Abbrechen' }));
    const check = within(dialog).getByRole('checkbox', { name: /Auch versteckte Datei-Infos \(Metadaten\) löschen/ }) as HTMLInputElement;
    expect(check.checked).toBe(true);
    fireEvent.click(check);
    expect(check.checked).toBe(false);
    await act(async () => {
      fireEvent.click(within(dialog).getByRole('button', { name: 'Sichere Kopie speichern' }));
      await settle();
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(app.t.builds.at(-1)?.options).toMatchObject({ stripMetadata: false });
    expect(app.t.saved.map((file) => file.name)).toEqual(['Bericht-geschwaerzt.pdf']);
  });

  test('the ready-to-share dialog focuses "Teilen-Menü öffnen" and shares from the click', async () => {
    const app = await openEditor();
    app.t.control.shareAnswers = ['needs-gesture', 'shared'];
    await act(async () => {
      fireEvent.click(within(screen.getByRole('banner')).getByRole('button', { name: 'Senden' }));
      await settle();
    });
    const dialog = screen.getByRole('dialog', { name: 'Ihre PDF ist bereit zum Senden' });
    expect(dialog.textContent).toContain('um „Bericht-Kopie.pdf“ direkt über WhatsApp, E-Mail oder Ihre Apps weiterzusenden.');
    const share = within(dialog).getByRole('button', { name: 'Teilen-Menü öffnen' });
    expect(document.activeElement).toBe(share);
    await act(async () => {
      fireEvent.click(share);
      await settle();
    });
    expect(app.t.shared).toEqual(['Bericht-Kopie.pdf', 'Bericht-Kopie.pdf']);
    expect(app.statusText()).toBe('„Bericht-Kopie.pdf“ wurde zum Weitersenden übergeben.');
  });

  test('dragging files shows the overlay line for the current view', async () => {
    const app = await openEditor();
    const root = app.container.firstElementChild!;
    fireEvent.dragOver(root, { dataTransfer: { types: ['Files'], files: [] } });
    expect(root.className).toContain('is-dragging');
    expect(app.container.querySelector('.drop-overlay')?.textContent).toBe('PDF hier loslassenDie Seiten werden hinten angefügt.');
    fireEvent.dragLeave(root, { relatedTarget: null });
    expect(app.container.querySelector('.drop-overlay')).toBeNull();
  });

  test('under strict mode the start-up files are asked for once and opened', async () => {
    const t = createTestApp();
    let asked = 0;
    t.deps.shell.takeStartupPdfs = async () => {
      asked += 1;
      return { files: [{ name: 'Start.pdf', bytes: new TextEncoder().encode('PDF:2') }], skipped: [] };
    };
    const app = renderApp(t);
    await act(async () => {
      await settle();
      await settle();
    });
    expect(asked).toBe(1);
    expect(app.statusText()).toBe('2 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.');
  });

  test('an error while drawing shows the error view on fixed colours; its button reloads', () => {
    const onReload = vi.fn();
    const Broken = () => {
      throw new Error('kaputt');
    };
    const silence = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(
      <ErrorBoundary onReload={onReload}>
        <Broken />
      </ErrorBoundary>,
    );
    silence.mockRestore();
    const heading = screen.getByRole('heading', { level: 1, name: 'Ups – hier ist etwas hängen geblieben' });
    expect(screen.getByText('Ihre PDF-Dateien sind sicher. Ein kurzer Neustart der Ansicht behebt das Problem.')).toBeTruthy();
    expect(heading.parentElement?.parentElement?.style.background).toBe('rgb(247, 248, 250)');
    fireEvent.click(screen.getByRole('button', { name: 'Ansicht neu laden' }));
    expect(onReload).toHaveBeenCalledTimes(1);
  });
});

describe('the settings dialog in the application', () => {
  test('"Einstellungen" opens it; a change is applied and stored, a deleted signature leaves the stored list; "Fertig" closes', async () => {
    const signatures = [
      { id: 'sig-1', label: 'Anna', dataUrl: 'data:image/png;base64,QQ==' },
      { id: 'sig-2', label: 'Berg', dataUrl: 'data:image/png;base64,Qg==' },
    ];
    const app = renderApp(createTestApp({ signatures }));
    const opener = screen.getByRole('button', { name: 'Einstellungen' });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole('dialog', { name: 'Einstellungen' });
    fireEvent.click(within(dialog).getByRole('radio', { name: /^Hoher Kontrast/ }));
    expect(app.t.appliedSettings.at(-1)!.themeMode).toBe('kontrast');
    expect(app.t.state().settings.themeMode).toBe('kontrast');

    fireEvent.click(within(dialog).getByRole('button', { name: 'Unterschriften (2)' }));
    fireEvent.click(within(dialog).getAllByRole('button', { name: 'Löschen' })[0]);
    expect(app.t.storedSignatures.at(-1)).toEqual([signatures[1]]);
    expect(within(dialog).getByRole('button', { name: 'Unterschriften (1)' })).toBeTruthy();

    fireEvent.click(within(dialog).getByRole('button', { name: 'Fertig' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(app.t.state().settingsOpen).toBe(false);
    expect(document.activeElement).toBe(opener);
  });

  test('the automatic check\'s offer shows as the update banner, whose install reaches the application', () => {
    const t = createTestApp();
    const view = renderApp(t);
    expect(view.container.querySelector('.notice-banner')).toBeNull();
    act(() => t.app.store.dispatch({ type: 'update-offered', version: '0.4.0' }));
    const banner = view.container.querySelector('.notice-banner')!;
    expect(banner.textContent).toContain('Neue Version 0.4.0 von Tormelbrook PDF ist verfügbar.');
    fireEvent.click(within(banner as HTMLElement).getByRole('button', { name: 'Jetzt aktualisieren' }));
    expect(t.updateCalls).toEqual(['desktop_app_info', 'install_update']);
  });

  test('the update question lies over the settings; Escape answers it alone, "Trotzdem aktualisieren" installs', async () => {
    const t = createTestApp();
    t.control.appInfo = { version: '0.3.9', distribution: 'desktop', updaterConfigured: true };
    t.control.checkAnswers.push({ status: 'available', version: '0.4.0', notes: null, message: null });
    renderApp(t);
    fireEvent.click(screen.getByRole('button', { name: /^PDF bearbeiten / }));
    await act(async () => {
      await t.app.openFiles([fakeFile('Bericht.pdf', 'PDF:3')], 'edit');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Drehen' }));
    fireEvent.click(screen.getByRole('button', { name: 'Einstellungen' }));
    const settings = screen.getByRole('dialog', { name: 'Einstellungen' });
    fireEvent.click(within(settings).getByRole('button', { name: 'Über die App' }));
    await act(async () => {
      fireEvent.click(within(settings).getByRole('button', { name: 'Jetzt nach Updates suchen' }));
      await settle();
    });
    // The check's answer shows when the machine gets to it: one turn of the event loop was not enough at load 45.
    fireEvent.click(await within(settings).findByRole('button', { name: 'Jetzt aktualisieren' }));
    const question = screen.getByRole('dialog', { name: 'Ungespeicherte Änderungen – trotzdem aktualisieren?' });
    expect(question.getAttribute('aria-modal')).toBe('true');
    const keepEditing = within(question).getByRole('button', { name: 'Weiter bearbeiten' });
    expect(document.activeElement).toBe(keepEditing);
    expect(keepEditing.className).toBe('btn btn-primary');
    expect(within(question).getByRole('button', { name: 'Trotzdem aktualisieren' }).className).toBe('btn btn-cancel');
    await press('Escape');
    expect(screen.queryByRole('dialog', { name: /trotzdem aktualisieren/ })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Einstellungen' })).toBe(settings);
    expect(t.updateCalls).not.toContain('install_update');

    fireEvent.click(within(settings).getByRole('button', { name: 'Jetzt aktualisieren' }));
    fireEvent.click(screen.getByRole('button', { name: 'Trotzdem aktualisieren' }));
    expect(t.updateCalls.at(-1)).toBe('install_update');
    expect(within(settings).getByRole('button', { name: 'Wird installiert…' })).toBeTruthy();
  });
});
