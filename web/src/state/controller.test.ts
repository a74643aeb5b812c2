import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { hasUnsavedChanges } from './appState';
import { CLOSE_REQUEST_EVENT, UPDATE_CHECK_DELAY_MS, type FileDragEvent } from './controller';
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
    // A report repeats the flag when only the open files changed.
    const flags = () => t.reports.filter((value, index) => index === 0 || value !== t.reports[index - 1]);
    expect(flags()).toEqual([false]);
    await t.openDocument();
    // Opening is a long operation: the guard stands while it runs.
    expect(flags()).toEqual([false, true, false]);
    t.ops.pages.rotatePage(t.state().selectedIndex);
    t.ops.pages.rotatePage(t.state().selectedIndex);
    expect(flags()).toEqual([false, true, false, true]);
    await t.ops.exports.saveCopy();
    expect(t.reports.at(-1)).toBe(false);
    t.ops.pages.removePage(t.state().selectedIndex);
    t.ops.pages.undo();
    expect(flags().slice(-2)).toEqual([true, false]);
  });

  test('every report carries the names of the open files, and a change of them alone is reported too', async () => {
    const t = mounted();
    expect(t.openFileReports).toEqual([[]]);
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:2'), fakeFile('Anlage.pdf', 'PDF:1'), fakeFile('Bericht.pdf', 'PDF:1'));
    expect(t.openFileReports.at(-1)).toEqual(['Bericht.pdf', 'Anlage.pdf']);
    await t.ops.exports.saveCopy();
    const before = t.openFileReports.length;
    expect(t.reports.at(-1)).toBe(false);
    // Nothing unsaved before or after: only the names change.
    t.app.store.dispatch({ type: 'reset-to-welcome' });
    expect(t.reports.slice(before)).toEqual([false]);
    expect(t.openFileReports.slice(before)).toEqual([[]]);
    expect(t.reports).toHaveLength(t.openFileReports.length);
  });

  test.each([
    [
      { hadUnsavedChanges: true, openFiles: ['Bericht.pdf', 'Anlage 2.pdf'] },
      'Die Anzeige der App ist unerwartet abgestürzt (zum Beispiel weil der Arbeitsspeicher knapp wurde) und wurde neu gestartet. ' +
        'Ungespeicherte Änderungen sind dabei verloren gegangen. Geöffnet waren „Bericht.pdf“, „Anlage 2.pdf“ – bitte öffnen Sie die Dateien erneut. ' +
        'Ihre Originaldateien sind unverändert.',
    ],
    [
      { hadUnsavedChanges: false, openFiles: ['Bericht.pdf'] },
      'Die Anzeige der App ist unerwartet abgestürzt (zum Beispiel weil der Arbeitsspeicher knapp wurde) und wurde neu gestartet. ' +
        'Geöffnet war „Bericht.pdf“ – bitte öffnen Sie die Datei erneut. Ihre Originaldateien sind unverändert.',
    ],
    [
      { hadUnsavedChanges: false, openFiles: [] },
      'Die Anzeige der App ist unerwartet abgestürzt (zum Beispiel weil der Arbeitsspeicher knapp wurde) und wurde neu gestartet. ' +
        'Ihre Originaldateien sind unverändert.',
    ],
  ])('after the page process ended the notice says what was lost: %j', (report, text) => {
    const t = mounted();
    t.reportPageEnded(report);
    expect(t.state().notice).toEqual({ kind: 'error', text });
    t.unmount();
    t.app.store.dispatch({ type: 'clear-notice' });
    t.reportPageEnded(report);
    expect(t.state().notice).toBeNull();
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

  test('files the program left out are named after what was opened, each with why', async () => {
    const t = createTestApp();
    t.control.startupFiles = [startupPdf('eins.pdf', 'PDF:2')];
    t.control.startupSkipped = [
      { name: 'notiz.txt', reason: 'not-pdf' },
      { name: 'fehlt.pdf', reason: 'missing' },
      { name: 'Ablage.pdf', reason: 'folder' },
      { name: 'leer.pdf', reason: 'empty' },
      { name: 'riesig.pdf', reason: 'too-large' },
    ];
    t.app.mount(fakeWindow());
    await settle();
    await settle();
    expect(t.state()).toMatchObject({
      view: 'editor',
      statusLine:
        '2 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten. 5 Dateien wurden nicht geöffnet: „notiz.txt“ (keine PDF-Datei), „fehlt.pdf“ (nicht gefunden), „Ablage.pdf“ (ein Ordner), „leer.pdf“ (leer), „riesig.pdf“ (größer als 100 MB).',
    });
  });

  test('when no start-up file could be opened, the status names it and the start screen stays', async () => {
    const t = createTestApp();
    t.control.startupSkipped = [{ name: 'Bericht.pdf', reason: 'no-room' }];
    t.app.mount(fakeWindow());
    await settle();
    expect(t.state()).toMatchObject({
      view: 'welcome',
      statusLine: '„Bericht.pdf“ (zu groß für den freien Arbeitsspeicher) wurde nicht geöffnet.',
    });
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
      return { files: [startupPdf('eins.pdf', 'PDF:1')], skipped: [] };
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

describe('program updates', () => {
  const DESKTOP = { version: '0.3.9', distribution: 'desktop', updaterConfigured: true };
  const AVAILABLE = { status: 'available', version: '0.4.0', notes: 'Schneller.', message: null } as const;
  const UP_TO_DATE = { status: 'up-to-date', version: null, notes: null, message: 'Sie nutzen bereits die neueste Version.' } as const;

  describe('the automatic check at start', () => {
    beforeEach(() => {
      vi.useFakeTimers();
    });
    afterEach(() => {
      vi.useRealTimers();
    });

    function desktop(options: Parameters<typeof createTestApp>[0] = {}) {
      const t = createTestApp(options);
      t.control.appInfo = DESKTOP;
      t.control.checkAnswers.push(AVAILABLE);
      return t;
    }
    const mountOn = (t: ReturnType<typeof createTestApp>) => t.app.mount(fakeWindow());
    const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

    test('asks for the program once at start, checks 4000 ms later and offers the version', async () => {
      const t = desktop();
      mountOn(t);
      await advance(0);
      expect(t.updateCalls).toEqual(['desktop_app_info']);
      expect(t.state().updates.appInfo).toEqual(DESKTOP);
      await advance(UPDATE_CHECK_DELAY_MS - 1);
      expect(t.updateCalls).toEqual(['desktop_app_info']);
      expect(t.state().updates.bannerVersion).toBeNull();
      await advance(1);
      expect(t.updateCalls).toEqual(['desktop_app_info', 'check_for_update']);
      expect(t.state().updates.bannerVersion).toBe('0.4.0');
      await advance(60_000);
      expect(t.updateCalls).toHaveLength(2);
    });

    // [case, program description, check answer, whether the check is sent]: each offers nothing
    const NO_OFFER: [string, unknown, unknown, boolean][] = [
      ['a browser', null, AVAILABLE, false],
      ['another distribution', { ...DESKTOP, distribution: 'store' }, AVAILABLE, false],
      ['no configured update source', { ...DESKTOP, updaterConfigured: false }, AVAILABLE, false],
      ['updaterConfigured not the value true', { ...DESKTOP, updaterConfigured: 'ja' }, AVAILABLE, false],
      ['up to date', DESKTOP, UP_TO_DATE, true],
      ['unconfigured', DESKTOP, { status: 'unconfigured', version: null, notes: null, message: 'Update-Quelle ist noch nicht eingerichtet.' }, true],
      ['offline or a failed check', DESKTOP, { status: 'offline', version: null, notes: null, message: 'offline' }, true],
      ['available without a version', DESKTOP, { ...AVAILABLE, version: '' }, true],
      ['available with a version that is not text', DESKTOP, { ...AVAILABLE, version: 4 }, true],
    ];

    test.each(NO_OFFER)('%s: no offer', async (_, appInfo, answer, checks) => {
      const t = createTestApp();
      t.control.appInfo = appInfo as typeof DESKTOP;
      t.control.checkAnswers.push(answer as typeof AVAILABLE);
      mountOn(t);
      await advance(UPDATE_CHECK_DELAY_MS);
      expect(t.updateCalls).toEqual(checks ? ['desktop_app_info', 'check_for_update'] : ['desktop_app_info']);
      expect(t.state().updates.bannerVersion).toBeNull();
    });

    test('with the setting off nothing is checked; switching it on checks 4000 ms later, switching off hides the offer', async () => {
      const t = desktop({ settings: { autoCheckUpdates: false } });
      mountOn(t);
      await advance(10_000);
      expect(t.updateCalls).toEqual(['desktop_app_info']);
      t.ops.settings.changeSettings({ ...t.state().settings, autoCheckUpdates: true });
      await advance(UPDATE_CHECK_DELAY_MS - 1);
      expect(t.updateCalls).toHaveLength(1);
      await advance(1);
      expect(t.state().updates.bannerVersion).toBe('0.4.0');
      t.ops.settings.changeSettings({ ...t.state().settings, autoCheckUpdates: false });
      expect(t.state().updates.bannerVersion).toBeNull();
      await advance(60_000);
      expect(t.updateCalls).toEqual(['desktop_app_info', 'check_for_update']);
    });

    test('switching off before the timer fires cancels the check; another setting changes nothing', async () => {
      const t = desktop();
      mountOn(t);
      await advance(2000);
      t.ops.settings.changeSettings({ ...t.state().settings, themeMode: 'kontrast' });
      t.ops.settings.changeSettings({ ...t.state().settings, autoCheckUpdates: false });
      await advance(10_000);
      expect(t.updateCalls).toEqual(['desktop_app_info']);
    });

    test('a check already sent is not withdrawn, but its answer is ignored after switching off', async () => {
      const t = desktop();
      const answer = deferred<typeof AVAILABLE>();
      t.control.checkAnswers = [answer.promise];
      mountOn(t);
      await advance(UPDATE_CHECK_DELAY_MS);
      expect(t.updateCalls).toEqual(['desktop_app_info', 'check_for_update']);
      t.ops.settings.changeSettings({ ...t.state().settings, autoCheckUpdates: false });
      answer.resolve(AVAILABLE);
      await advance(0);
      expect(t.state().updates.bannerVersion).toBeNull();
    });

    test('unmounting clears the timer; mounting twice (React) asks and checks once', async () => {
      const t = desktop();
      mountOn(t)();
      await advance(10_000);
      expect(t.updateCalls).toEqual(['desktop_app_info']);
      mountOn(t)();
      mountOn(t);
      await advance(UPDATE_CHECK_DELAY_MS);
      expect(t.updateCalls).toEqual(['desktop_app_info', 'check_for_update']);
    });

    test('closing the banner hides the offer until the next check; a new offer forgets the last installation', async () => {
      const t = desktop();
      t.control.checkAnswers.push(AVAILABLE);
      t.control.install = () => Promise.reject('nein');
      mountOn(t);
      await advance(UPDATE_CHECK_DELAY_MS);
      t.ops.updates.requestInstall();
      await advance(0);
      expect(t.state().updates.installError).toBe('Das Update konnte leider nicht installiert werden.');
      t.ops.updates.dismissBanner();
      expect(t.state().updates.bannerVersion).toBeNull();
      t.ops.settings.changeSettings({ ...t.state().settings, autoCheckUpdates: false });
      t.ops.settings.changeSettings({ ...t.state().settings, autoCheckUpdates: true });
      await advance(UPDATE_CHECK_DELAY_MS);
      expect(t.state().updates).toMatchObject({ bannerVersion: '0.4.0', installError: null, alreadyNewest: false });
    });

    test('an automatic answer offering the version the user already tried keeps what the installation said', async () => {
      const t = desktop();
      t.control.checkAnswers.unshift(AVAILABLE);
      t.control.install = () => Promise.reject('nein');
      mountOn(t);
      await advance(0);
      t.ops.updates.checkForUpdate();
      await advance(0);
      t.ops.updates.requestInstall();
      await advance(0);
      expect(t.state().updates.installError).toBe('Das Update konnte leider nicht installiert werden.');
      await advance(UPDATE_CHECK_DELAY_MS);
      expect(t.state().updates).toMatchObject({ bannerVersion: '0.4.0', installError: 'Das Update konnte leider nicht installiert werden.' });
    });
  });

  test('a failed first description counts as none and is not asked again', async () => {
    const t = createTestApp();
    t.control.appInfo = Promise.resolve(null);
    const win = fakeWindow();
    t.app.mount(win)();
    t.app.mount(win)();
    await settle();
    expect(t.updateCalls).toEqual(['desktop_app_info']);
    expect(t.state().updates.appInfo).toBeNull();
  });

  test('a check the user starts: checking while it runs, then its answer; it forgets the last installation', async () => {
    const t = createTestApp();
    const answer = deferred<typeof UP_TO_DATE>();
    t.control.checkAnswers.push(AVAILABLE, answer.promise);
    t.ops.updates.checkForUpdate();
    expect(t.state().updates.checking).toBe(true);
    await settle();
    expect(t.state().updates).toMatchObject({ checking: false, checkResult: AVAILABLE });
    t.control.install = async () => undefined;
    t.ops.updates.requestInstall();
    await settle();
    expect(t.state().updates.alreadyNewest).toBe(true);
    t.ops.updates.checkForUpdate();
    // The shown answer stays until the new one replaces it.
    expect(t.state().updates).toMatchObject({ checking: true, checkResult: AVAILABLE, alreadyNewest: false });
    answer.resolve(UP_TO_DATE);
    await settle();
    expect(t.state().updates).toMatchObject({ checking: false, checkResult: UP_TO_DATE });
  });

  test.each([
    ['a refusal as the shell sends it (plain text)', () => Promise.reject('Das Update konnte nicht installiert werden.'), { installError: 'Das Update konnte leider nicht installiert werden.', alreadyNewest: false }],
    ['an Error with a message', () => Promise.reject(new Error('Kein Platz.')), { installError: 'Kein Platz.', alreadyNewest: false }],
    ['an answer (nothing newer any more)', () => Promise.resolve(), { installError: null, alreadyNewest: true }],
  ])('installing, then %s', async (_, install, outcome) => {
    const t = createTestApp();
    const gate = deferred<void>();
    t.control.install = () => gate.promise.then(install);
    t.ops.updates.requestInstall();
    expect(t.state().updates).toMatchObject({ installing: true, installError: null });
    gate.resolve();
    await settle();
    expect(t.state().updates).toMatchObject({ installing: false, ...outcome });
  });

  // [case, how the state is reached, whether installing asks first]
  const INSTALL_QUESTION: [string, (t: ReturnType<typeof createTestApp>) => Promise<unknown>, boolean][] = [
    ['nothing open', async () => undefined, false],
    ['a saved document', (t) => t.openDocument(), false],
    ['an unsaved page change', async (t) => {
      await t.openDocument();
      t.ops.pages.rotatePage(0);
    }, true],
    ['a running save', async (t) => {
      await t.openDocument();
      t.control.buildGate = new Promise<void>(() => undefined);
      void t.ops.exports.saveCopy();
    }, true],
    ['an element still open in the editor', async (t) => {
      await t.openDocument();
      t.ops.pages.reportOpenDraft(true);
    }, true],
    ['files on the combine list', async (t) => {
      t.ops.views.startTask('combine');
      await t.app.openFiles([fakeFile('a.pdf')], 'combine-queue');
    }, true],
  ];

  test.each(INSTALL_QUESTION)('installing with %s', async (_, reach, asks) => {
    const t = createTestApp();
    await reach(t);
    t.ops.updates.requestInstall();
    if (!asks) {
      expect(t.state().confirmDialog).toBeNull();
      expect(t.updateCalls).toEqual(['install_update']);
      return;
    }
    expect(t.state().confirmDialog).toEqual({
      title: 'Ungespeicherte Änderungen – trotzdem aktualisieren?',
      message:
        'Sie haben noch ungespeicherte Änderungen. Für das Update wird die App geschlossen, ungespeicherte Änderungen gehen dabei verloren. Ihr Original bleibt immer unverändert – möchten Sie jetzt aktualisieren?',
      confirmLabel: 'Trotzdem aktualisieren',
      onConfirm: { kind: 'install-update' },
    });
    t.ops.dialogs.keepEditing();
    expect(t.updateCalls).toEqual([]);
    expect(t.state().updates.installing).toBe(false);
    t.ops.updates.requestInstall();
    t.ops.dialogs.confirmQuestion();
    expect(t.state().confirmDialog).toBeNull();
    expect(t.updateCalls).toEqual(['install_update']);
    expect(t.state().updates.installing).toBe(true);
  });
});
