import { describe, expect, test } from 'vitest';
import { EngineFailure } from '../engine/failures';
import { DeliveryFailure } from '../shell/delivery';
import { NOTHING_TO_REPORT, pageListFingerprint, type OutputReport } from '../engine/model';
import type { Annotation } from '../engine/model';
import { hasUnsavedChanges } from './appState';
import { createTestApp, deferred, documentSnapshot, fakeFile, unreadableFile } from '../../../tests/support/appFakes';

const redaction = (id = 'ann-r'): Annotation => ({ id, kind: 'redact', x: 0.1, y: 0.1, width: 0.2, height: 0.1 });

describe('opening files', () => {
  test('one PDF of one page opens in the editor and counts as saved', async () => {
    const t = createTestApp();
    await t.app.openFiles([fakeFile('Brief.pdf', 'PDF:1')], 'edit');
    const state = t.state();
    expect(state).toMatchObject({ view: 'editor', busy: false, statusLine: '1 Seite geöffnet („Brief.pdf“).', selectedIndex: 0 });
    expect(state.pages).toHaveLength(1);
    expect(hasUnsavedChanges(state)).toBe(false);
    // The earlier documents go; the one just parsed stays for the editor's pages.
    expect(t.released).toEqual([{ allBut: [state.pages[0].sourceId] }]);
  });

  test('two PDFs opened together in mode "edit" give one page list that counts as unsaved', async () => {
    const t = createTestApp();
    await t.app.openFiles([fakeFile('a.pdf', 'PDF:2'), fakeFile('b.pdf', 'PDF:1')], 'edit');
    const state = t.state();
    expect(state.statusLine).toBe('3 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.');
    expect(state.pages.map((page) => page.sourceName)).toEqual(['a.pdf', 'a.pdf', 'b.pdf']);
    expect(state.savedFingerprint).toBe('');
    expect(hasUnsavedChanges(state)).toBe(true);
  });

  test.each([
    ['edit', [], '1 Seite geöffnet („Auszug.pdf“).'],
    ['append', ['PDF:1'], '1 weitere Seite hinzugefügt.'],
    ['combine-queue', [], '„Auszug.pdf“ zur Liste hinzugefügt.'],
  ] as const)('a file protected against changes, opened in mode "%s", says so at once in the status and in a notice, which phones show', async (mode, before, statusText) => {
    const t = createTestApp();
    for (const content of before) await t.app.openFiles([fakeFile('Brief.pdf', content)], 'edit');
    const restriction = 'Die Datei „Auszug.pdf“ ist verschlüsselt und gegen Änderungen geschützt. Bitte öffnen Sie zuerst eine ungeschützte Kopie.';
    await t.app.openFiles([fakeFile('Auszug.pdf', 'PDF:1:geschützt')], mode);
    expect(t.state().statusLine).toBe(`${statusText} ${restriction}`);
    expect(t.state().notice).toEqual({ kind: 'info', text: restriction });
    // An unprotected file opened next clears it with its own start.
    await t.app.openFiles([fakeFile('Brief.pdf', 'PDF:1')], 'edit');
    expect(t.state().notice).toBeNull();
  });

  test('the start text names one file, or speaks of several', async () => {
    const t = createTestApp();
    const gate = deferred<void>();
    t.control.openGate = gate.promise;
    const one = t.app.openFiles([fakeFile('Brief.pdf')], 'edit');
    expect(t.state()).toMatchObject({ busy: true, statusLine: 'Lade „Brief.pdf“ …' });
    gate.resolve();
    await one;
    t.control.openGate = null;
    const many = t.app.openFiles([fakeFile('a.pdf'), fakeFile('b.pdf')], 'combine-queue');
    expect(t.state().statusLine).toBe('Lade PDF-Dateien …');
    await many;
  });

  test.each([
    ['split, two pages', 'split', 'PDF:2', { view: 'organizer', organizerMode: 'split', statusLine: '2 Seiten zum Aufteilen geöffnet. Klicken Sie zwischen zwei Seiten auf „Teilen“.' }],
    ['split, one page', 'split', 'PDF:1', { view: 'organizer', organizerMode: 'split', statusLine: 'Diese PDF hat nur 1 Seite – zum Aufteilen werden mindestens 2 Seiten benötigt.' }],
    ['compress', 'compress', 'PDF:3', { view: 'compress', statusLine: '„Scan.pdf“ zum Verkleinern geöffnet.' }],
    ['append with no document open', 'append', 'PDF:3', { view: 'editor', statusLine: '3 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.' }],
  ] as const)('mode %s replaces the document', async (_name, mode, content, expected) => {
    const t = createTestApp();
    await t.app.openFiles([fakeFile('Scan.pdf', content)], mode);
    expect(t.state()).toMatchObject(expected);
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test.each([
    ['edit', true],
    ['append', true],
    ['split', false],
    ['compress', false],
    ['combine-queue', false],
  ] as const)('mode %s: the editor is prepared for the first page before it is shown: %s', async (mode, prepared) => {
    const t = createTestApp();
    const calls: Array<{ page: object; sourceName: string; view: string; zoom: unknown }> = [];
    t.deps.prepareEditor = async (page, source, settings) => {
      const { sourceId, sourcePageIndex, rotation } = page;
      calls.push({ page: { sourceId, sourcePageIndex, rotation }, sourceName: source.name, view: t.state().view, zoom: settings.defaultZoom });
    };
    await t.app.openFiles([fakeFile('a.pdf', 'PDF:2'), fakeFile('b.pdf', 'PDF:1')], mode);
    const { sourceId, sourcePageIndex, rotation } = t.state().pages[0] ?? {};
    const first = { sourceId, sourcePageIndex, rotation };
    expect(calls).toEqual(prepared ? [{ page: first, sourceName: 'a.pdf', view: 'welcome', zoom: 'fit' }] : []);
  });

  test.each([
    ['all open', 'PDF:1', { view: 'editor', released: [] }],
    ['the second file fails', 'PNG', { view: 'welcome', released: ['src-1'] }],
  ] as const)(
    'the first page is asked for once its file is parsed, while the encryption is read and the other files open (%s)',
    async (_, second, expected) => {
      const t = createTestApp();
      const asked = deferred<void>();
      const calls: Array<{ page: string; view: string }> = [];
      t.deps.prepareEditor = async (page) => {
        calls.push({ page: `${page.sourceId} ${page.sourcePageIndex}`, view: t.state().view });
        asked.resolve();
      };
      const encryption = deferred<void>();
      t.control.encryptionGate = encryption.promise;
      const opening = t.app.openFiles([fakeFile('a.pdf', 'PDF:2'), fakeFile('b.pdf', second)], 'edit');
      await asked.promise;
      expect(t.state()).toMatchObject({ view: 'welcome', busy: true });
      encryption.resolve();
      await opening;
      expect(t.state().view).toBe(expected.view);
      // Asked once, for the first page of the first file; a failed open gives that document back.
      expect(calls).toEqual([{ page: 'src-1 0', view: 'welcome' }]);
      if (expected.view === 'editor') expect(t.state().pages[0]).toMatchObject({ sourceId: 'src-1', sourcePageIndex: 0 });
      expect(t.released.filter(Array.isArray).flat()).toEqual(expected.released);
    },
  );

  test('mode "combine-queue" adds to the list and shows the combine intake', async () => {
    const t = createTestApp();
    await t.app.openFiles([fakeFile('a.pdf')], 'combine-queue');
    expect(t.state()).toMatchObject({ view: 'intake-combine', statusLine: '„a.pdf“ zur Liste hinzugefügt.' });
    await t.app.openFiles([fakeFile('b.pdf'), fakeFile('c.pdf')], 'combine-queue');
    expect(t.state().statusLine).toBe('2 PDF-Dateien zur Liste hinzugefügt.');
    expect(t.state().combineQueue.map((source) => source.name)).toEqual(['a.pdf', 'b.pdf', 'c.pdf']);
    expect(hasUnsavedChanges(t.state())).toBe(true);
  });

  test('appending two files selects and scrolls to the first new page; one undo removes them all', async () => {
    const t = createTestApp();
    const opened = await t.openDocument(fakeFile('Bericht.pdf', 'PDF:3'));
    await t.app.openFiles([fakeFile('x.pdf', 'PDF:1'), fakeFile('y.pdf', 'PDF:2')], 'append');
    const appended = t.state();
    expect(appended.pages).toHaveLength(6);
    expect(appended).toMatchObject({ selectedIndex: 3, scrollRequestToken: opened.scrollRequestToken + 1, statusLine: '3 weitere Seiten hinzugefügt.', view: 'editor' });
    expect(appended.savedFingerprint).toBe(opened.savedFingerprint);
    expect(appended.sources.size).toBe(3);
    t.ops.pages.undo();
    expect(t.state().pages).toEqual(opened.pages);
    expect(t.state().sources.size).toBe(3);
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('appending keeps the organizer or compression screen', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.ops.views.openCompress();
    await t.app.openFiles([fakeFile('x.pdf')], 'append');
    expect(t.state().view).toBe('compress');
  });

  test('a file that is no PDF among three: its message, "Öffnen fehlgeschlagen." and nothing else changes', async () => {
    const t = createTestApp();
    const before = await t.openDocument(fakeFile('Bericht.pdf', 'PDF:2'));
    t.ops.pages.rotatePage(t.state().selectedIndex);
    const edited = t.state();
    t.released.length = 0;
    await t.app.openFiles([fakeFile('a.pdf'), fakeFile('Foto.pdf', 'PNG'), fakeFile('c.pdf')], 'edit');
    const after = t.state();
    expect(after.notice).toEqual({
      kind: 'error',
      text: 'Die Datei „Foto.pdf“ ist eigentlich ein PNG-Bild – keine echte PDF (auch wenn sie auf .pdf endet).',
    });
    expect(after.statusLine).toBe('Öffnen fehlgeschlagen.');
    expect(after.busy).toBe(false);
    expect(documentSnapshot(after)).toEqual(documentSnapshot(edited));
    expect(before.sources).toEqual(after.sources);
    // The documents parsed for the other files (a.pdf, and c.pdf where it opened beside) are given
    // back; the open document's are kept.
    expect(t.released).toHaveLength(1);
    expect(t.released[0]).toContain('src-2');
    expect(t.released[0]).not.toContain(before.pages[0].sourceId);
  });

  test('several files open side by side, four at a time, and keep their order however they finish', async () => {
    const t = createTestApp();
    const open = t.deps.engine.openPdfSource;
    const waiting = new Map<string, ReturnType<typeof deferred<void>>>();
    let running = 0;
    let mostRunning = 0;
    t.deps.engine.openPdfSource = async (name, bytes) => {
      running += 1;
      mostRunning = Math.max(mostRunning, running);
      const gate = deferred<void>();
      waiting.set(name, gate);
      await gate.promise;
      running -= 1;
      return open(name, bytes);
    };
    const names = ['a.pdf', 'b.pdf', 'c.pdf', 'd.pdf', 'e.pdf', 'f.pdf'];
    const opening = t.app.openFiles(names.map((name) => fakeFile(name)), 'combine-queue');
    const started = async (count: number) => {
      while (waiting.size < count) await new Promise((resolve) => setTimeout(resolve, 0));
    };
    await started(4);
    expect([...waiting.keys()]).toEqual(names.slice(0, 4));
    // The last ones finish first.
    for (const name of ['d.pdf', 'c.pdf', 'b.pdf', 'a.pdf']) waiting.get(name)!.resolve();
    await started(6);
    waiting.get('f.pdf')!.resolve();
    waiting.get('e.pdf')!.resolve();
    await opening;
    expect(t.state().combineQueue.map((source) => source.name)).toEqual(names);
    expect(mostRunning).toBe(4);
  });

  test.each([
    ['combine-queue', true],
    ['edit', false],
    ['append', false],
  ] as const)('files opened in mode "%s" are only checked and counted: %s', async (mode, checksOnly) => {
    const t = createTestApp();
    const open = t.deps.engine.openPdfSource;
    const asked: Array<boolean | undefined> = [];
    t.deps.engine.openPdfSource = async (name, bytes, options) => {
      asked.push(options?.checksOnly);
      return open(name, bytes);
    };
    await t.app.openFiles([fakeFile('a.pdf'), fakeFile('b.pdf')], mode);
    expect(asked).toEqual([checksOnly, checksOnly]);
  });

  test('after a failure the files behind it are not opened, and the first failing file in the list is named', async () => {
    const t = createTestApp();
    const open = t.deps.engine.openPdfSource;
    const asked: string[] = [];
    const gate = deferred<void>();
    t.deps.engine.openPdfSource = async (name, bytes) => {
      asked.push(name);
      // The second file fails only after the fourth has failed.
      if (name === 'b.pdf') await gate.promise;
      return open(name, bytes);
    };
    const files = [fakeFile('a.pdf'), fakeFile('b.pdf', 'PNG'), fakeFile('c.pdf'), fakeFile('d.pdf', 'PNG'), fakeFile('e.pdf'), fakeFile('f.pdf')];
    const opening = t.app.openFiles(files, 'edit');
    while (asked.length < 4) await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => setTimeout(resolve, 0));
    gate.resolve();
    await opening;
    expect(asked).toEqual(['a.pdf', 'b.pdf', 'c.pdf', 'd.pdf']);
    expect(t.state().notice?.text).toContain('„b.pdf“');
    expect(t.released).toEqual([['src-1', 'src-2']]);
  });

  test('a file that cannot be read shows the flow\'s own sentence, not the browser\'s', async () => {
    const t = createTestApp();
    await t.app.openFiles([unreadableFile('weg.pdf')], 'edit');
    expect(t.state().notice).toEqual({ kind: 'error', text: 'Die Datei konnte leider nicht geöffnet werden.' });
    expect(t.state().view).toBe('welcome');
  });

  test('files opened while another operation runs are ignored', async () => {
    const t = createTestApp();
    await t.openDocument();
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const exporting = t.ops.exports.saveCopy();
    const pagesDuringExport = t.state().pages;
    await t.app.openFiles([fakeFile('neu.pdf')], 'append');
    await t.app.openFiles([fakeFile('neu.pdf')], 'edit');
    expect(t.state().pages).toBe(pagesDuringExport);
    gate.resolve();
    await exporting;
  });

  test('an empty file list does nothing', async () => {
    const t = createTestApp();
    const before = t.state();
    await t.app.openFiles([], 'edit');
    expect(t.state()).toBe(before);
  });
});

describe('the sample document', () => {
  test('opens as "Materialliste-Beispiel.pdf" in the editor', async () => {
    const t = createTestApp();
    await t.ops.files.openSample();
    expect(t.state()).toMatchObject({ view: 'editor', busy: false, statusLine: '2 Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.' });
    expect(t.state().pages[0].sourceName).toBe('Materialliste-Beispiel.pdf');
  });

  test('a failing creation shows its own sentence even for an error object, and the start text stays', async () => {
    const t = createTestApp();
    t.control.sampleFailure = new Error('pdf-lib exploded');
    await t.ops.files.openSample();
    expect(t.state()).toMatchObject({
      view: 'welcome',
      busy: false,
      statusLine: 'Erstelle Beispieldokument …',
      notice: { kind: 'error', text: 'Das Beispieldokument konnte leider nicht erstellt werden.' },
    });
  });
});

describe('the combine list', () => {
  async function queueOf(t: ReturnType<typeof createTestApp>, ...contents: string[]) {
    t.ops.views.startTask('combine');
    await t.app.openFiles(contents.map((content, index) => fakeFile(`${index + 1}.pdf`, content)), 'combine-queue');
  }

  test('removing an entry releases its rendering document', async () => {
    const t = createTestApp();
    await queueOf(t, 'PDF:1', 'PDF:2');
    t.released.length = 0;
    const [first] = t.state().combineQueue;
    t.ops.combine.removeQueueItem(0);
    expect(t.released).toEqual([[first.id]]);
    expect(t.state().combineQueue.map((source) => source.name)).toEqual(['2.pdf']);
    t.ops.combine.removeQueueItem(5);
    expect(t.state().combineQueue).toHaveLength(1);
  });

  test('"Verbinden & prüfen" opens the merged list as unsaved and releases nothing', async () => {
    const t = createTestApp();
    await queueOf(t, 'PDF:1', 'PDF:2');
    t.released.length = 0;
    t.ops.combine.combineInEditor();
    expect(t.state()).toMatchObject({
      view: 'editor',
      statusLine: '2 PDFs verbunden (3 Seiten). Scrollen Sie durch alle Seiten und speichern oder senden Sie weiter.',
    });
    expect(t.state().combineQueue).toEqual([]);
    expect(hasUnsavedChanges(t.state())).toBe(true);
    expect(t.released).toEqual([]);
  });

  test('fewer than two entries neither combine nor merge', async () => {
    const t = createTestApp();
    await queueOf(t, 'PDF:1');
    const before = t.state();
    t.ops.combine.combineInEditor();
    await t.ops.combine.saveCombined();
    expect(t.state()).toBe(before);
    expect(t.builds).toEqual([]);
  });

  test('a direct merge saves "Zusammengefuegt.pdf" and leaves the list and its unsaved mark', async () => {
    const t = createTestApp();
    await queueOf(t, 'PDF:1', 'PDF:2');
    const queue = t.state().combineQueue;
    await t.ops.combine.saveCombined();
    expect(t.builds[0].options?.stripMetadata).toBeUndefined();
    expect(t.builds[0].pages.map((page) => page.sourceId)).toEqual([queue[0].id, queue[1].id, queue[1].id]);
    expect(t.saved.map((file) => file.name)).toEqual(['Zusammengefuegt.pdf']);
    expect(t.state()).toMatchObject({ view: 'intake-combine', statusLine: 'Als neue Kopie gespeichert: „Zusammengefuegt.pdf“. Ihr Original blieb unverändert.' });
    expect(t.state().combineQueue).toBe(queue);
    expect(hasUnsavedChanges(t.state())).toBe(true);
  });

  test('a failing merge says so and keeps the list', async () => {
    const t = createTestApp();
    await queueOf(t, 'PDF:1', 'PDF:2');
    const before = t.state();
    t.control.buildFailure = 'boom';
    await t.ops.combine.shareCombined();
    expect(t.state()).toMatchObject({
      notice: { kind: 'error', text: 'Die PDFs konnten leider nicht verbunden werden.' },
      statusLine: 'Zusammenfügen fehlgeschlagen.',
      busy: false,
    });
    expect(documentSnapshot(t.state())).toEqual(documentSnapshot(before));
  });

  test('the list cannot be edited while a direct merge reads it', async () => {
    const t = createTestApp();
    await queueOf(t, 'PDF:1', 'PDF:2', 'PDF:1');
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const merging = t.ops.combine.saveCombined();
    t.released.length = 0;
    const queue = t.state().combineQueue;
    t.ops.combine.removeQueueItem(0);
    t.ops.combine.moveQueueItem(0, 1);
    t.ops.combine.combineInEditor();
    expect(t.state().combineQueue).toBe(queue);
    expect(t.released).toEqual([]);
    gate.resolve();
    await merging;
  });
});

describe('the copy export', () => {
  test('Ctrl+S material: "-Kopie.pdf", document information kept, saved mark recorded', async () => {
    const t = createTestApp({ settings: { stripMetadataDefault: true } });
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:3'));
    t.ops.pages.rotatePage(t.state().selectedIndex);
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const saving = t.ops.exports.saveCopy();
    expect(t.state()).toMatchObject({ busy: true, statusLine: 'Erstelle neue PDF-Kopie …' });
    gate.resolve();
    await saving;
    expect(t.builds[0].options).toMatchObject({ stripMetadata: false });
    expect(t.saved.map((file) => file.name)).toEqual(['Bericht-Kopie.pdf']);
    expect(t.state()).toMatchObject({ busy: false, statusLine: 'Als neue Kopie gespeichert: „Bericht-Kopie.pdf“. Ihr Original blieb unverändert.' });
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('the saved mark is the list that was written, not one edited while the save picker was open', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:3'));
    t.ops.pages.rotatePage(t.state().selectedIndex);
    const written = t.state().pages;
    const saving = t.ops.exports.saveCopy();
    t.ops.pages.rotatePage(2);
    await saving;
    expect(t.state().savedFingerprint).toBe(pageListFingerprint(written));
    expect(hasUnsavedChanges(t.state())).toBe(true);
  });

  test('a cancelled save picker leaves the saved mark and says so', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    const before = t.state().savedFingerprint;
    t.control.saveAnswer = null;
    await t.ops.exports.saveCopy();
    expect(t.state()).toMatchObject({ statusLine: 'Speichern abgebrochen. Ihr Dokument bleibt offen.', savedFingerprint: before, notice: null });
  });

  test('in the desktop program the status names the file really written and its folder', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    t.control.saveAnswer = { name: 'Bericht-Kopie (2).pdf', folderName: 'Downloads' };
    await t.ops.exports.saveCopy();
    expect(t.state().statusLine).toBe(
      'Als neue Kopie gespeichert: „Bericht-Kopie (2).pdf“ im Ordner „Downloads“. Ihr Original blieb unverändert.',
    );
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('a file the desktop program could not write is a failed save: its sentence shows and the changes stay unsaved', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    t.control.saveFailure = new DeliveryFailure('Im Download-Ordner „Downloads“ fehlen Schreibrechte.');
    await t.ops.exports.saveCopy();
    expect(t.state()).toMatchObject({
      busy: false,
      notice: {
        kind: 'error',
        text: 'Die neue PDF-Kopie konnte leider nicht erstellt werden. Im Download-Ordner „Downloads“ fehlen Schreibrechte.',
      },
      statusLine: 'Vorgang fehlgeschlagen.',
    });
    expect(hasUnsavedChanges(t.state())).toBe(true);

    // The same when saving stands in for sharing, from the ready-to-share dialog too.
    t.control.saveFailure = null;
    t.control.shareAnswers = ['needs-gesture'];
    await t.ops.exports.shareCopy();
    t.control.saveFailure = new DeliveryFailure('Der Download-Ordner „Downloads“ ist nicht vorhanden.');
    await t.ops.dialogs.saveInsteadOfSharing();
    expect(t.state().notice?.text).toBe(
      'Die neue PDF-Kopie konnte leider nicht erstellt werden. Der Download-Ordner „Downloads“ ist nicht vorhanden.',
    );
    expect(hasUnsavedChanges(t.state())).toBe(true);
  });

  test('a failing build shows the builder\'s message and offers no file', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    const before = t.state();
    t.control.buildFailure = new EngineFailure('Die Quelldatei „Bericht.pdf“ ist nicht mehr verfügbar.');
    await t.ops.exports.shareCopy();
    expect(t.state()).toMatchObject({
      notice: { kind: 'error', text: 'Die Quelldatei „Bericht.pdf“ ist nicht mehr verfügbar.' },
      statusLine: 'Vorgang fehlgeschlagen.',
    });
    expect(t.saved).toEqual([]);
    expect(t.shared).toEqual([]);
    expect(documentSnapshot(t.state())).toEqual(documentSnapshot(before));
  });

  test.each([
    ['a writing library’s own text', new Error('Expected instance of PDFDict, but got instance of undefined')],
    ['a program fault', new TypeError("Cannot read properties of undefined (reading 'node')")],
  ])('%s never reaches the user: the flow says its own sentence', async (_, failure) => {
    const t = createTestApp();
    await t.openDocument();
    t.control.buildFailure = failure;
    await t.ops.exports.saveCopy();
    expect(t.state()).toMatchObject({
      notice: { kind: 'error', text: 'Die neue PDF-Kopie konnte leider nicht erstellt werden.' },
      statusLine: 'Vorgang fehlgeschlagen.',
    });
    expect(t.saved).toEqual([]);
  });

  test('with one redacted page the confirmation opens first; confirming builds "-geschwaerzt.pdf" with the choice', async () => {
    const t = createTestApp({ settings: { stripMetadataDefault: true } });
    await t.openDocument(fakeFile('Vertrag.pdf', 'PDF:2'));
    t.ops.pages.commitAnnotation(1, redaction(), false);
    await t.ops.exports.saveCopy();
    expect(t.state().redactExportIntent).toBe('save');
    expect(t.builds).toEqual([]);

    t.ops.dialogs.setStripMetadata(false);
    const exporting = t.ops.dialogs.confirmRedactedExport();
    expect(t.state()).toMatchObject({ redactExportIntent: null, statusLine: 'Baue geschwärzte Seiten sicher als Bild neu auf …' });
    await exporting;
    expect(t.builds[0].options).toMatchObject({ stripMetadata: false });
    expect(t.saved.map((file) => file.name)).toEqual(['Vertrag-geschwaerzt.pdf']);
    // The choice stays for the next export in this page load.
    expect(t.state().stripMetadata).toBe(false);
  });

  test('cancelling the redaction confirmation exports nothing', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.ops.pages.commitAnnotation(0, redaction(), false);
    await t.ops.exports.shareCopy();
    t.ops.dialogs.cancelRedactedExport();
    expect(t.state().redactExportIntent).toBeNull();
    expect(t.builds).toEqual([]);
  });

  test.each([
    ['shareCopy', 'Bereite PDF zum Weitersenden vor …'],
    ['saveCopy', 'Erstelle neue PDF-Kopie …'],
  ] as const)('the start text of %s', async (operation, text) => {
    const t = createTestApp();
    await t.openDocument();
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const running = t.ops.exports[operation]();
    expect(t.state().statusLine).toBe(text);
    gate.resolve();
    await running;
  });
});

describe('delivery outcomes', () => {
  async function sharedCopy(...outcomes: ('shared' | 'cancelled' | 'needs-gesture' | 'unsupported')[]) {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:2'));
    t.ops.pages.rotatePage(t.state().selectedIndex);
    t.control.shareAnswers = outcomes;
    await t.ops.exports.shareCopy();
    return t;
  }

  test('"shared" records the saved state', async () => {
    const t = await sharedCopy('shared');
    expect(t.state().statusLine).toBe('„Bericht-Kopie.pdf“ wurde zum Weitersenden übergeben.');
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('"cancelled" records nothing', async () => {
    const t = await sharedCopy('cancelled');
    expect(t.state().statusLine).toBe('Weitersenden abgebrochen.');
    expect(hasUnsavedChanges(t.state())).toBe(true);
  });

  test('"unsupported" saves instead, with the information notice, and records the saved state', async () => {
    const t = await sharedCopy('unsupported');
    expect(t.saved.map((file) => file.name)).toEqual(['Bericht-Kopie.pdf']);
    expect(t.state().notice).toEqual({
      kind: 'info',
      text: 'Direktes Teilen ist in diesem Browser-Fenster nicht aktiv – Ihre PDF wurde als „Bericht-Kopie.pdf“ gespeichert, sodass Sie sie sofort per E-Mail oder WhatsApp anhängen können.',
    });
    expect(t.state().statusLine).toBe('Gespeichert als „Bericht-Kopie.pdf“ – bereit zum Anhängen.');
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('"unsupported" in the desktop program names the app and the folder the copy went to', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.control.desktop = true;
    t.control.shareAnswers = ['unsupported'];
    t.control.saveAnswer = { name: 'Bericht-Kopie.pdf', folderName: 'Downloads' };
    await t.ops.exports.shareCopy();
    expect(t.state().notice?.text).toBe(
      'Direktes Teilen ist in der Desktop-App nicht aktiv – Ihre PDF wurde als „Bericht-Kopie.pdf“ im Ordner „Downloads“ gespeichert, sodass Sie sie sofort per E-Mail oder WhatsApp anhängen können.',
    );
    expect(t.state().statusLine).toBe('Gespeichert als „Bericht-Kopie.pdf“ im Ordner „Downloads“ – bereit zum Anhängen.');
  });

  test('"unsupported" with a cancelled save picker says "Abgebrochen."', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.control.shareAnswers = ['unsupported'];
    t.control.saveAnswer = null;
    await t.ops.exports.shareCopy();
    expect(t.state()).toMatchObject({ statusLine: 'Abgebrochen.', notice: null });
  });

  test('"needs-gesture" opens the ready-to-share dialog; its share button shares inside the click and records the written list', async () => {
    const t = await sharedCopy('needs-gesture', 'shared');
    const written = t.state().pages;
    expect(t.state().readyToShare).toMatchObject({ fileName: 'Bericht-Kopie.pdf', markSaved: true });
    expect(t.state().statusLine).toBe('PDF ist fertig – tippen Sie auf „Teilen-Menü öffnen“.');
    expect(t.state().busy).toBe(false);

    const click = t.ops.dialogs.openShareMenu();
    // The share call happened synchronously, inside the click.
    expect(t.shared).toEqual(['Bericht-Kopie.pdf', 'Bericht-Kopie.pdf']);
    expect(t.state().readyToShare).toBeNull();
    await click;
    expect(t.state().statusLine).toBe('„Bericht-Kopie.pdf“ wurde zum Weitersenden übergeben.');
    expect(t.state().savedFingerprint).toBe(pageListFingerprint(written));
  });

  test('the ready-to-share dialog: a failing share falls back to saving, "Stattdessen speichern" saves, "Abbrechen" cancels', async () => {
    const fallback = await sharedCopy('needs-gesture', 'unsupported');
    await fallback.ops.dialogs.openShareMenu();
    expect(fallback.state().statusLine).toBe('Als „Bericht-Kopie.pdf“ gespeichert – bereit zum Anhängen.');
    expect(hasUnsavedChanges(fallback.state())).toBe(false);

    const saveInstead = await sharedCopy('needs-gesture');
    await saveInstead.ops.dialogs.saveInsteadOfSharing();
    expect(saveInstead.state().statusLine).toBe('Als neue Kopie gespeichert: „Bericht-Kopie.pdf“. Ihr Original blieb unverändert.');
    expect(hasUnsavedChanges(saveInstead.state())).toBe(false);

    const cancel = await sharedCopy('needs-gesture');
    cancel.ops.dialogs.cancelSharing();
    expect(cancel.state()).toMatchObject({ readyToShare: null, statusLine: 'Weitersenden abgebrochen.' });
    expect(hasUnsavedChanges(cancel.state())).toBe(true);

    const cancelledSheet = await sharedCopy('needs-gesture', 'cancelled');
    await cancelledSheet.ops.dialogs.openShareMenu();
    expect(cancelledSheet.state().statusLine).toBe('Weitersenden abgebrochen.');
  });

  test('a direct merge shared through the dialog never marks the document saved', async () => {
    const t = createTestApp();
    t.ops.views.startTask('combine');
    await t.app.openFiles([fakeFile('a.pdf'), fakeFile('b.pdf')], 'combine-queue');
    t.control.shareAnswers = ['needs-gesture', 'shared'];
    await t.ops.combine.shareCombined();
    expect(t.state().readyToShare?.markSaved).toBe(false);
    await t.ops.dialogs.openShareMenu();
    expect(hasUnsavedChanges(t.state())).toBe(true);
  });
});

describe('compressed, selected and split results', () => {
  test('a compressed result is "-klein.pdf" and marks as saved the list the screen compressed', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Scan.pdf', 'PDF:2'));
    t.ops.pages.rotatePage(t.state().selectedIndex);
    const compressed = t.state().pages;
    t.ops.pages.rotatePage(1);
    await t.ops.exports.saveCompressed({ bytes: new Uint8Array([1, 2, 3]), report: NOTHING_TO_REPORT }, compressed);
    expect(t.saved[0]).toEqual({ name: 'Scan-klein.pdf', bytes: new Uint8Array([1, 2, 3]) });
    expect(t.state().savedFingerprint).toBe(pageListFingerprint(compressed));

    t.ops.pages.undo();
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('a compressed result without its list marks the current list', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Scan.pdf', 'PDF:2'));
    t.ops.pages.rotatePage(t.state().selectedIndex);
    t.control.shareAnswers = ['shared'];
    await t.ops.exports.shareCompressed({ bytes: new Uint8Array([1]), report: NOTHING_TO_REPORT });
    expect(t.shared).toEqual(['Scan-klein.pdf']);
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('extracting pages 2 and 4 of Bericht.pdf offers Bericht-Auswahl.pdf and leaves the unsaved state', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:4'));
    t.ops.pages.rotatePage(0);
    const before = t.state();
    await t.ops.exports.extractPages([1, 3, 9]);
    expect(t.builds[0].pages.map((page) => page.sourcePageIndex)).toEqual([1, 3]);
    expect(t.builds[0].options?.stripMetadata).toBeUndefined();
    expect(t.saved.map((file) => file.name)).toEqual(['Bericht-Auswahl.pdf']);
    expect(t.state().savedFingerprint).toBe(before.savedFingerprint);
    expect(hasUnsavedChanges(t.state())).toBe(true);
  });

  test('extracting nothing does nothing', async () => {
    const t = createTestApp();
    await t.openDocument();
    const before = t.state();
    await t.ops.exports.extractPages([]);
    await t.ops.exports.extractPages([7]);
    expect(t.state()).toBe(before);
  });

  test('a failing extraction', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.control.buildFailure = 'kaputt';
    await t.ops.exports.extractPages([0]);
    expect(t.state()).toMatchObject({
      notice: { kind: 'error', text: 'Die ausgewählten Seiten konnten leider nicht gespeichert werden.' },
      statusLine: 'Speichern fehlgeschlagen.',
    });
  });

  test('one split part goes through the save picker under its part name', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:4'));
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const saving = t.ops.exports.saveSplitParts([3], [2]);
    expect(t.state().statusLine).toBe('Erstelle Teil 2 als eigene PDF …');
    gate.resolve();
    await saving;
    expect(t.saved.map((file) => file.name)).toEqual(['Bericht-Teil-2-Seite-4.pdf']);
    expect(t.savedMany).toEqual([]);
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('several parts are built first, then saved together, and the folder is named', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:4'));
    t.control.saveManyAnswer = { savedCount: 2, folderName: 'Ablage' };
    const saving = t.ops.exports.saveSplitParts([3]);
    expect(t.state().statusLine).toBe('Erstelle 2 einzelne PDF-Dateien …');
    await saving;
    expect(t.savedMany[0].map((file) => file.name)).toEqual(['Bericht-Teil-1-Seiten-1-3.pdf', 'Bericht-Teil-2-Seite-4.pdf']);
    expect(t.state().statusLine).toBe('Fertig! 2 einzelne PDF-Dateien im Ordner „Ablage“ gespeichert. Ihr Original blieb unverändert.');

    t.control.saveManyAnswer = { savedCount: 2 };
    await t.ops.exports.saveSplitParts([3], []);
    expect(t.state().statusLine).toBe('Fertig! 2 einzelne PDF-Dateien gespeichert. Ihr Original blieb unverändert.');

    t.control.saveManyAnswer = null;
    await t.ops.exports.saveSplitParts([3]);
    expect(t.state().statusLine).toBe('Aufteilen abgebrochen. Es wurden keine Dateien geschrieben.');
  });

  const partlySaved = 'Gespeichert: „Bericht-Teil-1-Seite-1.pdf“. Nicht gespeichert: „Bericht-Teil-2-Seite-2.pdf“. Im Ordner „Teile“ reicht der Speicherplatz nicht aus.';
  test.each([
    ['an unexpected failure: the flow\'s own sentence', 'kaputt', 'Beim Aufteilen der PDF ist leider ein Fehler aufgetreten.'],
    [
      'the program\'s refusal: which parts it wrote and why not the rest',
      new DeliveryFailure(partlySaved),
      `Beim Aufteilen der PDF ist leider ein Fehler aufgetreten. ${partlySaved}`,
    ],
  ])('a failing folder save, %s', async (_, failure, notice) => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:4'));
    t.control.saveManyAnswer = failure;
    await t.ops.exports.saveSplitParts([1, 2]);
    expect(t.state()).toMatchObject({ notice: { kind: 'error', text: notice }, statusLine: 'Aufteilen fehlgeschlagen.', busy: false });
  });

  test('no chosen part does nothing', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:4'));
    const before = t.state();
    await t.ops.exports.saveSplitParts([2], [7]);
    expect(t.state()).toBe(before);
  });
});

describe('a copy that could not read everything says so after the save, in the status and in a notice', () => {
  const SAVED = 'Als neue Kopie gespeichert: „Bericht-Auswahl.pdf“. Ihr Original blieb unverändert.';
  const FLAT_ONE = 'Seite 1 wurde als Bild übernommen, weil ihr Inhalt nicht gelesen werden konnte.';
  const flat = (...flatPages: number[]): OutputReport => ({ flatPages, leftOut: [] });
  const leftOut = (...pages: number[]): OutputReport => ({ flatPages: [], leftOut: pages.map((page) => ({ page, category: 'XObject', name: `Fm${page}` })) });
  const told = (t: ReturnType<typeof createTestApp>) => ({ status: t.state().statusLine, notice: t.state().notice?.text ?? null });

  test.each([
    ['nothing to report', NOTHING_TO_REPORT, ''],
    ['one flat page', flat(1), FLAT_ONE],
    ['two flat pages', flat(1, 3), 'Die Seiten 1 und 3 wurden als Bild übernommen, weil ihr Inhalt nicht gelesen werden konnte.'],
    ['two things left out of one page', leftOut(2, 2), 'Auf Seite 2 wurde weggelassen, was nicht gelesen werden konnte.'],
    ['things left out of pages in a row', leftOut(6, 2, 3, 4), 'Auf den Seiten 2–4 und 6 wurde weggelassen, was nicht gelesen werden konnte.'],
    [
      'both',
      { flatPages: [1, 2, 3, 5], leftOut: leftOut(4).leftOut },
      'Die Seiten 1–3 und 5 wurden als Bild übernommen, weil ihr Inhalt nicht gelesen werden konnte. Auf Seite 4 wurde weggelassen, was nicht gelesen werden konnte.',
    ],
  ])('an extract with %s', async (_, report, note) => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:6'));
    t.control.buildReports = [report];
    await t.ops.exports.extractPages([0, 1, 2, 3, 4, 5]);
    expect(told(t)).toEqual(note ? { status: `${SAVED} ${note}`, notice: note } : { status: SAVED, notice: null });
  });

  test('split parts name the part; a cancelled save says nothing of it', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:6'));
    t.control.saveManyAnswer = { savedCount: 3 };
    t.control.buildReports = [flat(1), NOTHING_TO_REPORT, { flatPages: [2], leftOut: leftOut(1, 2).leftOut }];
    await t.ops.exports.saveSplitParts([2, 4]);
    const parts =
      'Seite 1 von Teil 1 und Seite 2 von Teil 3 wurden als Bild übernommen, weil ihr Inhalt nicht gelesen werden konnte. ' +
      'Auf den Seiten 1 und 2 von Teil 3 wurde weggelassen, was nicht gelesen werden konnte.';
    expect(told(t)).toEqual({ status: `Fertig! 3 einzelne PDF-Dateien gespeichert. Ihr Original blieb unverändert. ${parts}`, notice: parts });

    t.control.buildReports = [leftOut(2)];
    await t.ops.exports.saveSplitParts([2], [1]);
    expect(t.state().statusLine).toBe(
      'Als neue Kopie gespeichert: „Bericht-Teil-1-Seiten-1-2.pdf“. Ihr Original blieb unverändert. Auf Seite 2 wurde weggelassen, was nicht gelesen werden konnte.',
    );

    t.control.saveAnswer = null;
    t.control.buildReports = [flat(1)];
    await t.ops.exports.extractPages([0]);
    expect(told(t)).toEqual({ status: 'Speichern abgebrochen. Ihr Dokument bleibt offen.', notice: null });
    t.control.saveManyAnswer = null;
    t.control.buildReports = [flat(1), flat(1), flat(1)];
    await t.ops.exports.saveSplitParts([2, 4]);
    expect(told(t)).toEqual({ status: 'Aufteilen abgebrochen. Es wurden keine Dateien geschrieben.', notice: null });
  });

  test('a redacted copy shared through the ready-to-share dialog, a share that saves instead, and a compressed copy', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Bericht.pdf', 'PDF:3'));
    t.ops.pages.commitAnnotation(1, redaction(), false);
    t.control.buildReports = [flat(3)];
    t.control.shareAnswers = ['needs-gesture', 'shared'];
    await t.ops.exports.shareCopy();
    await t.ops.dialogs.confirmRedactedExport();
    expect(told(t)).toEqual({ status: 'PDF ist fertig – tippen Sie auf „Teilen-Menü öffnen“.', notice: null });
    await t.ops.dialogs.openShareMenu();
    const flat3 = 'Seite 3 wurde als Bild übernommen, weil ihr Inhalt nicht gelesen werden konnte.';
    expect(told(t)).toEqual({ status: `„Bericht-geschwaerzt.pdf“ wurde zum Weitersenden übergeben. ${flat3}`, notice: flat3 });

    // The delivery's own notice comes first.
    t.control.buildReports = [flat(1)];
    t.control.shareAnswers = ['unsupported'];
    await t.ops.exports.shareCopy();
    await t.ops.dialogs.confirmRedactedExport();
    expect(told(t)).toEqual({
      status: `Gespeichert als „Bericht-geschwaerzt.pdf“ – bereit zum Anhängen. ${FLAT_ONE}`,
      notice: `Direktes Teilen ist in diesem Browser-Fenster nicht aktiv – Ihre PDF wurde als „Bericht-geschwaerzt.pdf“ gespeichert, sodass Sie sie sofort per E-Mail oder WhatsApp anhängen können. ${FLAT_ONE}`,
    });

    await t.ops.exports.saveCompressed({ bytes: new Uint8Array([1]), report: leftOut(1) });
    expect(t.state().statusLine).toBe(
      'Als neue Kopie gespeichert: „Bericht-klein.pdf“. Ihr Original blieb unverändert. Auf Seite 1 wurde weggelassen, was nicht gelesen werden konnte.',
    );
  });
});

describe('a long build says how far it got', () => {
  type TestApp = ReturnType<typeof createTestApp>;
  test.each<[string, (t: TestApp) => Promise<unknown>, (t: TestApp) => Promise<void>, string]>([
    [
      'a direct merge',
      async (t) => {
        t.ops.views.startTask('combine');
        await t.app.openFiles([fakeFile('a.pdf', 'PDF:2'), fakeFile('b.pdf', 'PDF:1')], 'combine-queue');
      },
      (t) => t.ops.combine.saveCombined(),
      'Verbinde PDFs zu einer neuen Datei …',
    ],
    ['a copy', (t) => t.openDocument(fakeFile('Bericht.pdf', 'PDF:3')), (t) => t.ops.exports.saveCopy(), 'Erstelle neue PDF-Kopie …'],
    [
      'selected pages',
      (t) => t.openDocument(fakeFile('Bericht.pdf', 'PDF:3')),
      (t) => t.ops.exports.extractPages([0, 2]),
      'Erstelle neue PDF aus den ausgewählten Seiten …',
    ],
    ['a split part', (t) => t.openDocument(fakeFile('Bericht.pdf', 'PDF:4')), (t) => t.ops.exports.saveSplitParts([1], [2]), 'Erstelle Teil 2 als eigene PDF …'],
  ])('%s: pages done at most once a second, then the saving, in the status line', async (_name, open, run, startText) => {
    const t = createTestApp();
    await open(t);
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const running = run(t);
    const report = t.builds[0].options!.onProgress!;
    report({ step: 'pages', done: 1200, total: 100003 });
    expect(t.state()).toMatchObject({ busy: true, statusLine: `${startText} 1200 von 100003 Seiten sind fertig.` });
    // A screen reader reads the line out: the next report within the second is not shown.
    report({ step: 'pages', done: 1300, total: 100003 });
    expect(t.state().statusLine).toBe(`${startText} 1200 von 100003 Seiten sind fertig.`);
    report({ step: 'saving' });
    expect(t.state().statusLine).toBe('Alle Seiten sind fertig. Die neue PDF-Datei wird geschrieben …');
    gate.resolve();
    await running;
    expect(t.state().busy).toBe(false);
  });

  test('a report of a build whose document was replaced meanwhile changes nothing', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Alt.pdf', 'PDF:2'));
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const saving = t.ops.exports.saveCopy();
    t.app.store.dispatch({ type: 'operation-ended' });
    await t.openDocument(fakeFile('Neu.pdf', 'PDF:1'));
    const replaced = t.state();
    t.builds[0].options!.onProgress!({ step: 'saving' });
    expect(t.state()).toBe(replaced);
    gate.resolve();
    await saving;
  });
});

describe('one long operation at a time', () => {
  test('a second start while busy is ignored, and tasks, start screen and Ctrl+O wait', async () => {
    const t = createTestApp();
    await t.openDocument();
    t.ops.pages.rotatePage(t.state().selectedIndex);
    // The question before losing the change is open when the save starts.
    t.ops.views.backToStart();
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const first = t.ops.exports.saveCopy();
    const busyState = t.state();
    expect(busyState.confirmDialog).not.toBeNull();
    await t.ops.exports.shareCopy();
    await t.ops.exports.extractPages([0]);
    t.ops.views.startTask('split');
    t.ops.views.backToStart();
    expect(t.builds).toHaveLength(1);
    expect(t.state()).toBe(busyState);
    // Confirming it now closes the question and leaves the document under the running save alone.
    t.ops.dialogs.confirmQuestion();
    expect(t.state()).toMatchObject({ confirmDialog: null, view: 'editor', pages: busyState.pages });
    gate.resolve();
    await first;
    expect(t.state().busy).toBe(false);
  });

  test('a flow that finishes after its document was replaced changes nothing', async () => {
    const t = createTestApp();
    await t.openDocument(fakeFile('Alt.pdf', 'PDF:2'));
    const gate = deferred<void>();
    t.control.openGate = gate.promise;
    const appending = t.app.openFiles([fakeFile('spät.pdf')], 'append');
    // The busy flag stops the screens; a state replaced behind the flow's back must still win.
    t.app.store.dispatch({ type: 'operation-ended' });
    t.ops.views.startTask('edit');
    const replaced = t.state();
    t.released.length = 0;
    gate.resolve();
    await appending;
    expect(t.state().pages).toBe(replaced.pages);
    expect(t.state().view).toBe('intake-edit');
    expect(t.state().notice).toBeNull();
    expect(t.released).toHaveLength(1);
  });
});
