import { describe, expect, test } from 'vitest';
import { hasUnsavedChanges } from './appState';
import { CLOSE_REQUEST_EVENT, type FileDragEvent } from './controller';
import type { PickedFile } from './ports';
import { createTestApp, deferred, fakeFile, settle } from '../../../tests/support/appFakes';

/** A stand-in for the page's window: an event target that records what was prevented. */
function fakeWindow() {
  return new EventTarget() as unknown as Window;
}

function press(target: Window, key: string, options: { ctrlKey?: boolean; tagName?: string } = {}) {
  const event = new Event('keydown', { cancelable: true });
  Object.assign(event, { key, ctrlKey: options.ctrlKey ?? false });
  if (options.tagName) Object.defineProperty(event, 'target', { value: { tagName: options.tagName } });
  target.dispatchEvent(event);
  return event;
}

function beforeUnload(target: Window) {
  const event = new Event('beforeunload', { cancelable: true }) as Event & { returnValue: unknown };
  Object.defineProperty(event, 'returnValue', { value: 'untouched', writable: true });
  target.dispatchEvent(event);
  return event;
}

function mounted(options: Parameters<typeof createTestApp>[0] = {}) {
  const t = createTestApp(options);
  const win = fakeWindow();
  const unmount = t.app.mount(win);
  return { ...t, win, unmount };
}

describe('reports and storage while mounted', () => {
  test('the shell hears false once at start and then every change of the unsaved state', async () => {
    const t = mounted();
    expect(t.reports).toEqual([false]);
    await t.openDocument();
    // Opening is a long operation: the guard stands while it runs.
    expect(t.reports).toEqual([false, true, false]);
    t.ops.pages.rotatePage(t.state().selectedIndex);
    t.ops.pages.rotatePage(t.state().selectedIndex);
    expect(t.reports).toEqual([false, true, false, true]);
    await t.ops.exports.saveCopy();
    expect(t.reports.at(-1)).toBe(false);
    t.ops.pages.removePage(t.state().selectedIndex);
    t.ops.pages.undo();
    expect(t.reports.slice(-2)).toEqual([true, false]);
  });

  test('a running operation counts for the close guard, so the shell asks before a save is cut off', async () => {
    const t = mounted();
    await t.openDocument();
    t.reports.length = 0;
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const saving = t.ops.exports.saveCopy();
    expect(t.reports).toEqual([true]);
    expect(hasUnsavedChanges(t.state())).toBe(false);
    gate.resolve();
    await saving;
    expect(t.reports).toEqual([true, false]);
  });

  test('settings are applied and stored once at start and after every change; signatures after every change', () => {
    const t = mounted();
    expect(t.appliedSettings).toHaveLength(1);
    t.ops.settings.changeSettings({ ...t.state().settings, autoCheckUpdates: false });
    expect(t.appliedSettings.at(-1)?.autoCheckUpdates).toBe(false);
    expect(t.storedSignatures).toEqual([]);
    t.ops.signatures.saveSignature('data:image/png;base64,AAAA');
    expect(t.storedSignatures).toEqual([[{ id: 'sig-1700000000000-4fzy', label: 'Unterschrift 1', dataUrl: 'data:image/png;base64,AAAA' }]]);
    t.ops.signatures.saveSignature('data:image/png;base64,AAAA');
    expect(t.storedSignatures).toHaveLength(1);
    t.ops.signatures.deleteSignature('sig-1700000000000-4fzy');
    expect(t.storedSignatures.at(-1)).toEqual([]);
  });

  test('unmounting removes every listener (React may mount twice)', async () => {
    const t = mounted();
    t.unmount();
    const again = t.app.mount(t.win);
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    const event = press(t.win, 'z', { ctrlKey: true });
    expect(event.defaultPrevented).toBe(true);
    expect(t.state().undoStack).toHaveLength(0);
    again();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    expect(press(t.win, 'z', { ctrlKey: true }).defaultPrevented).toBe(false);
  });
});

describe('global shortcuts through the window', () => {
  test('Ctrl+S saves a copy in the editor and is left to the browser elsewhere', async () => {
    const t = mounted();
    expect(press(t.win, 's', { ctrlKey: true }).defaultPrevented).toBe(false);
    await t.openDocument();
    expect(press(t.win, 'S', { ctrlKey: true }).defaultPrevented).toBe(true);
    await settle();
    expect(t.saved.map((file) => file.name)).toEqual(['Bericht-Kopie.pdf']);
  });

  test('Ctrl+Z undoes, but not in a text field', async () => {
    const t = mounted();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    expect(press(t.win, 'z', { ctrlKey: true, tagName: 'TEXTAREA' }).defaultPrevented).toBe(false);
    expect(t.state().undoStack).toHaveLength(1);
    press(t.win, 'z', { ctrlKey: true });
    expect(t.state().undoStack).toHaveLength(0);
    // Taken from the browser even with nothing left to undo.
    expect(press(t.win, 'z', { ctrlKey: true }).defaultPrevented).toBe(true);
  });

  test('Ctrl+PageDown moves to the next page and asks for a scroll', async () => {
    const t = mounted();
    await t.openDocument();
    press(t.win, 'PageDown', { ctrlKey: true });
    expect(t.state()).toMatchObject({ selectedIndex: 1, scrollRequestToken: 1 });
  });

  test('on the combine intake with files: Ctrl+W asks first, Ctrl+O drops the list at once', async () => {
    const t = mounted();
    t.ops.views.startTask('combine');
    await t.app.openFiles([fakeFile('a.pdf')], 'combine-queue');
    press(t.win, 'w', { ctrlKey: true });
    expect(t.state().confirmDialog?.title).toBe('Änderungen abbrechen und zur Startseite?');
    expect(press(t.win, 'o', { ctrlKey: true }).defaultPrevented).toBe(false);
    press(t.win, 'Escape');
    expect(t.state().confirmDialog).toBeNull();
    expect(t.state().view).toBe('intake-combine');
    press(t.win, 'o', { ctrlKey: true });
    expect(t.state()).toMatchObject({ view: 'intake-edit' });
    expect(t.state().combineQueue).toEqual([]);
  });

  test('with unsaved changes Ctrl+O asks before starting anew; confirming releases and starts', async () => {
    const t = mounted();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    press(t.win, 'o', { ctrlKey: true });
    expect(t.state().confirmDialog).toMatchObject({
      title: 'Aktuelle Änderungen abbrechen und neue Aufgabe starten?',
      confirmLabel: 'Änderungen abbrechen',
    });
    t.released.length = 0;
    t.ops.dialogs.confirmQuestion();
    expect(t.state()).toMatchObject({ view: 'intake-edit', confirmDialog: null });
    expect(t.released).toEqual(['all']);
  });

  test('"Weiter bearbeiten" keeps everything', async () => {
    const t = mounted();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    t.ops.views.backToStart();
    const pages = t.state().pages;
    t.ops.dialogs.keepEditing();
    expect(t.state()).toMatchObject({ view: 'editor', confirmDialog: null, pages });
  });

  test('a saved document goes back to the start at once, releasing its documents', async () => {
    const t = mounted();
    await t.openDocument();
    t.released.length = 0;
    press(t.win, 'w', { ctrlKey: true });
    expect(t.state()).toMatchObject({ view: 'welcome', statusLine: 'Zurück auf der Startseite. Ihr Original blieb unverändert.' });
    expect(t.released).toEqual(['all']);
  });
});

describe('the close protocol', () => {
  test('with nothing unsaved the window closes without a question', () => {
    const t = mounted();
    t.win.dispatchEvent(new Event(CLOSE_REQUEST_EVENT));
    expect(t.counters.closeConfirmations).toBe(1);
    expect(t.state().confirmDialog).toBeNull();
  });

  test('with unsaved changes the question comes; only "Trotzdem schließen" closes', async () => {
    const t = mounted();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    t.win.dispatchEvent(new Event(CLOSE_REQUEST_EVENT));
    expect(t.state().confirmDialog).toMatchObject({
      title: 'Ungespeicherte Änderungen – trotzdem schließen?',
      message:
        'Sie haben noch ungespeicherte Änderungen. Ihr Original bleibt immer unverändert – möchten Sie die App wirklich schließen?',
      confirmLabel: 'Trotzdem schließen',
    });
    t.ops.dialogs.keepEditing();
    expect(t.counters.closeConfirmations).toBe(0);
    t.win.dispatchEvent(new Event(CLOSE_REQUEST_EVENT));
    t.ops.dialogs.confirmQuestion();
    expect(t.counters.closeConfirmations).toBe(1);
    expect(t.state().confirmDialog).toBeNull();
  });

  test('saving between the report and the request: no question', async () => {
    const t = mounted();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    await t.ops.exports.saveCopy();
    t.win.dispatchEvent(new Event(CLOSE_REQUEST_EVENT));
    expect(t.counters.closeConfirmations).toBe(1);
  });

  test('a close request during a running save asks, and does not wait for the save', async () => {
    const t = mounted();
    await t.openDocument();
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const saving = t.ops.exports.saveCopy();
    t.win.dispatchEvent(new Event(CLOSE_REQUEST_EVENT));
    expect(t.state().confirmDialog?.confirmLabel).toBe('Trotzdem schließen');
    expect(t.counters.closeConfirmations).toBe(0);
    gate.resolve();
    await saving;
  });

  test('the browser asks before leaving only while something is unsaved or running', async () => {
    const t = mounted();
    expect(beforeUnload(t.win)).toMatchObject({ defaultPrevented: false, returnValue: 'untouched' });
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    expect(beforeUnload(t.win)).toMatchObject({ defaultPrevented: true, returnValue: '' });
  });
});

describe('start-up files', () => {
  const startupPdf = (name: string, content: string) => ({ name, bytes: new TextEncoder().encode(content) });

  test('two start-up PDFs open in the editor in order and count as unsaved', async () => {
    const t = createTestApp();
    t.control.startupFiles = [startupPdf('eins.pdf', 'PDF:1'), startupPdf('zwei.pdf', 'PDF:2')];
    t.app.mount(fakeWindow());
    await settle();
    await settle();
    expect(t.state().view).toBe('editor');
    expect(t.state().pages.map((page) => page.sourceName)).toEqual(['eins.pdf', 'zwei.pdf', 'zwei.pdf']);
    expect(hasUnsavedChanges(t.state())).toBe(true);
  });

  test('files the program left out for their size are counted after what was opened', async () => {
    const t = createTestApp();
    t.control.startupFiles = [startupPdf('eins.pdf', 'PDF:2')];
    t.control.startupTooLarge = 2;
    t.app.mount(fakeWindow());
    await settle();
    await settle();
    expect(t.state()).toMatchObject({
      view: 'editor',
      statusLine: '2 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten. 2 Dateien wurden nicht geöffnet, weil sie zu groß sind.',
    });
  });

  test('when every start-up file was too large, the status says so and the start screen stays', async () => {
    const t = createTestApp();
    t.control.startupTooLarge = 1;
    t.app.mount(fakeWindow());
    await settle();
    expect(t.state()).toMatchObject({ view: 'welcome', statusLine: '1 Datei wurde nicht geöffnet, weil sie zu groß ist.' });
  });

  test('one start-up PDF opens and nothing counts as unsaved', async () => {
    const t = createTestApp();
    t.control.startupFiles = [startupPdf('eins.pdf', 'PDF:2')];
    t.app.mount(fakeWindow());
    await settle();
    expect(t.state().view).toBe('editor');
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('a start-up file that is no PDF: the notice names it and the start screen stays', async () => {
    const t = createTestApp();
    t.control.startupFiles = [startupPdf('eins.pdf', 'PDF:1'), startupPdf('bild.pdf', 'PNG')];
    t.app.mount(fakeWindow());
    await settle();
    expect(t.state()).toMatchObject({ view: 'welcome', statusLine: 'Öffnen fehlgeschlagen.' });
    expect(t.state().notice?.text).toContain('„bild.pdf“');
  });

  test('asked once per page load, also when React mounts twice', async () => {
    const t = createTestApp();
    let asked = 0;
    t.deps.shell.takeStartupPdfs = async () => {
      asked += 1;
      return { files: [startupPdf('eins.pdf', 'PDF:1')], tooLarge: 0 };
    };
    const win = fakeWindow();
    t.app.mount(win)();
    t.app.mount(win);
    await settle();
    expect(asked).toBe(1);
    expect(t.state().view).toBe('editor');
  });

  test('an answer that arrives after the application is gone is not opened', async () => {
    const t = createTestApp();
    const answer = deferred<{ name: string; bytes: Uint8Array }[]>();
    t.control.startupFiles = answer.promise;
    const unmount = t.app.mount(fakeWindow());
    unmount();
    answer.resolve([startupPdf('eins.pdf', 'PDF:1')]);
    await settle();
    expect(t.state().view).toBe('welcome');
  });

  test('an answer that would replace unsaved work is dropped', async () => {
    const t = createTestApp();
    const answer = deferred<{ name: string; bytes: Uint8Array }[]>();
    t.control.startupFiles = answer.promise;
    t.app.mount(fakeWindow());
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    const pages = t.state().pages;
    answer.resolve([startupPdf('eins.pdf', 'PDF:1')]);
    await settle();
    expect(t.state().pages).toBe(pages);
  });
});

describe('file drops', () => {
  function drag(types: string[], files: PickedFile[] = []) {
    const event: FileDragEvent & { prevented: boolean } = {
      dataTransfer: { types, files, dropEffect: 'none' },
      prevented: false,
      preventDefault() {
        this.prevented = true;
      },
    };
    return event;
  }

  test('a file drag shows the overlay; a thumbnail drag does not and its drop is not taken', () => {
    const t = mounted();
    const thumbnail = drag(['text/plain']);
    t.app.onDragOver(thumbnail);
    expect(thumbnail.prevented).toBe(false);
    expect(t.state().isDragging).toBe(false);
    t.app.onDrop(thumbnail);
    expect(thumbnail.prevented).toBe(false);

    const files = drag(['Files']);
    t.app.onDragOver(files);
    expect(files.prevented).toBe(true);
    expect(files.dataTransfer?.dropEffect).toBe('copy');
    expect(t.state().isDragging).toBe(true);
    t.app.onDragLeave(false);
    expect(t.state().isDragging).toBe(true);
    t.app.onDragLeave(true);
    expect(t.state().isDragging).toBe(false);
  });

  test('two PDFs dropped on the start screen land on the combine list', async () => {
    const t = mounted();
    const drop = drag(['Files'], [fakeFile('a.pdf'), fakeFile('b.pdf')]);
    t.app.onDragOver(drop);
    t.app.onDrop(drop);
    expect(drop.prevented).toBe(true);
    expect(t.state().isDragging).toBe(false);
    await settle();
    expect(t.state().view).toBe('intake-combine');
    expect(t.state().combineQueue).toHaveLength(2);
  });

  test('two files dropped on the split intake open only the first', async () => {
    const t = mounted();
    t.ops.views.startTask('split');
    t.app.onDrop(drag(['Files'], [fakeFile('a.pdf', 'PDF:3'), fakeFile('b.pdf', 'PDF:1')]));
    await settle();
    expect(t.state()).toMatchObject({ view: 'organizer', organizerMode: 'split' });
    expect(t.state().sources.size).toBe(1);
  });

  test('files dropped on the organizer are appended and the view stays', async () => {
    const t = mounted();
    await t.openDocument();
    t.ops.views.openOrganizer('organize');
    t.app.onDrop(drag(['Files'], [fakeFile('neu.pdf', 'PDF:2')]));
    await settle();
    expect(t.state().view).toBe('organizer');
    expect(t.state().pages).toHaveLength(6);
  });
});

describe('the file picker', () => {
  test('the mode of the last request decides how chosen files open; only append and combine allow several', async () => {
    const t = mounted();
    const requests: boolean[] = [];
    t.app.attachFilePicker((multiple) => requests.push(multiple));
    t.ops.files.pickFiles('combine');
    t.ops.files.pickFiles('split');
    await t.openDocument();
    t.ops.files.appendPdfs();
    expect(requests).toEqual([true, false, true]);
    t.app.onFilesChosen([fakeFile('mehr.pdf', 'PDF:1')]);
    await settle();
    expect(t.state().pages).toHaveLength(5);
    t.app.onFilesChosen([]);
    expect(t.state().pages).toHaveLength(5);
  });
});
