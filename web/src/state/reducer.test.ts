import { describe, expect, test } from 'vitest';
import { pageListFingerprint, pagesFromSources, type Annotation, type Source } from '../engine/model';
import { loadSettings } from '../preferences/settings';
import { createInitialState, hasUnsavedChanges, isDocumentOpen, redactedPageCount } from './appState';
import { appReducer, discardConfirmation, type AppAction } from './reducer';
import type { AppState } from './types';

const source = (id: string, pageCount: number, name = `${id}.pdf`): Source => ({
  id,
  name,
  bytes: new Uint8Array([37, 80, 68, 70]),
  pageCount,
});

function run(state: AppState, ...actions: AppAction[]): AppState {
  return actions.reduce(appReducer, state);
}

/** An editor with the pages A, B, C, D of one file, counted as saved. */
function editorWith(pageCount = 4): AppState {
  const sources = [source('src-a', pageCount, 'Bericht.pdf')];
  const pages = pagesFromSources(sources);
  return run(createInitialState(loadSettings(), []), {
    type: 'document-replaced',
    sources,
    pages,
    savedFingerprint: pageListFingerprint(pages),
    view: 'editor',
    statusText: 'geöffnet',
  });
}

const order = (state: AppState) => state.pages.map((page) => page.sourcePageIndex);

const box = { x: 0.1, y: 0.2, width: 0.3, height: 0.1 };
const annotation = (id: string, kind: Annotation['kind'] = 'text'): Annotation => ({ id, kind, ...box }) as Annotation;

describe('page operations', () => {
  test('moving the first of A, B, C, D to position 3 gives B, C, A, D with A current and scrolled to', () => {
    const before = editorWith();
    const after = run(before, { type: 'reorder-page', from: 0, to: 2 });
    expect(order(after)).toEqual([1, 2, 0, 3]);
    expect(after.selectedIndex).toBe(2);
    expect(after.scrollRequestToken).toBe(before.scrollRequestToken + 1);
    expect(after.statusLine).toBe('Seite 1 an Position 3 verschoben.');
    expect(after.undoStack).toEqual([before.pages]);
  });

  test.each([
    ['a reorder onto itself', { type: 'reorder-page', from: 1, to: 1 }],
    ['a reorder from outside the list', { type: 'reorder-page', from: 4, to: 1 }],
    ['a reorder to outside the list', { type: 'reorder-page', from: 0, to: -1 }],
    ['a rotation outside the list', { type: 'rotate-page', index: 7 }],
    ['a removal outside the list', { type: 'remove-page', index: -1 }],
    ['an annotation on a missing page', { type: 'commit-annotation', pageIndex: 9, annotation: annotation('ann-1'), isExisting: false }],
    ['a deletion on a missing page', { type: 'delete-annotation', pageIndex: 4, id: 'ann-1' }],
    ['undo with an empty history', { type: 'undo' }],
  ] as [string, AppAction][])('%s is refused without undo step or status text', (_name, action) => {
    const before = editorWith();
    expect(appReducer(before, action)).toBe(before);
  });

  test('removing the only page does nothing', () => {
    const before = editorWith(1);
    expect(appReducer(before, { type: 'remove-page', index: 0 })).toBe(before);
  });

  test('removing the last page makes the new last page current; undo brings it back and keeps the selection', () => {
    const removed = run(editorWith(), { type: 'select-page', index: 3 }, { type: 'remove-page', index: 3 });
    expect(order(removed)).toEqual([0, 1, 2]);
    expect(removed.selectedIndex).toBe(2);
    expect(removed.statusLine).toBe('Seite 4 entfernt (mit „Rückgängig“ holen Sie sie zurück).');
    expect(removed.sources.has('src-a')).toBe(true);

    const undone = run(removed, { type: 'undo' });
    expect(order(undone)).toEqual([0, 1, 2, 3]);
    expect(undone.selectedIndex).toBe(2);
    expect(undone.scrollRequestToken).toBe(removed.scrollRequestToken);
    expect(undone.statusLine).toBe('Letzter Schritt rückgängig gemacht.');
    expect(undone.undoStack).toEqual([]);
  });

  test('undo clamps a selection that no longer exists', () => {
    const appended = run(editorWith(2), {
      type: 'pages-appended',
      sources: [source('src-b', 2)],
      pages: pagesFromSources([source('src-b', 2)]),
      statusText: '2 weitere Seiten hinzugefügt.',
    });
    const afterSelect = run(appended, { type: 'select-page', index: 3 });
    expect(run(afterSelect, { type: 'undo' }).selectedIndex).toBe(1);
  });

  test('rotating turns the page and its boxes; four turns bring the rotation back to 0', () => {
    const withBox = run(editorWith(), { type: 'commit-annotation', pageIndex: 1, annotation: annotation('ann-1', 'highlight'), isExisting: false });
    const once = run(withBox, { type: 'rotate-page', index: 1 });
    expect(once.pages[1].rotation).toBe(90);
    expect(once.pages[0]).toBe(withBox.pages[0]);
    expect(once.statusLine).toBe('Seite 2 um 90 Grad gedreht.');
    expect(once.scrollRequestToken).toBe(withBox.scrollRequestToken);
    const twice = run(once, { type: 'rotate-page', index: 1 });
    const turned = twice.pages[1].annotations[0];
    expect([turned.x, turned.y, turned.width, turned.height].map((value) => Number(value.toFixed(6)))).toEqual([0.6, 0.7, 0.3, 0.1]);
    const four = run(twice, { type: 'rotate-page', index: 1 }, { type: 'rotate-page', index: 1 });
    expect(four.pages[1].rotation).toBe(0);
    expect(four.undoStack).toHaveLength(5);
  });

  test.each([
    ['text', 'Text'],
    ['signature', 'Unterschrift'],
    ['highlight', 'Markierung'],
    ['redact', 'Schwärzung'],
  ] as const)('committing a %s names it "%s"', (kind, word) => {
    const after = run(editorWith(), { type: 'commit-annotation', pageIndex: 2, annotation: annotation('ann-1', kind), isExisting: false });
    expect(after.statusLine).toBe(`${word} auf Seite 3 übernommen. Erst „Speichern“ oder „Senden“ schreibt fest in die neue PDF.`);
    expect(after.selectedIndex).toBe(2);
  });

  test('an existing annotation is replaced in place; one no longer on the page is not brought back', () => {
    const two = run(
      editorWith(),
      { type: 'commit-annotation', pageIndex: 0, annotation: annotation('ann-1'), isExisting: false },
      { type: 'commit-annotation', pageIndex: 0, annotation: annotation('ann-2'), isExisting: false },
    );
    const moved = { ...annotation('ann-1'), x: 0.5 } as Annotation;
    const replaced = run(two, { type: 'commit-annotation', pageIndex: 0, annotation: moved, isExisting: true });
    expect(replaced.pages[0].annotations.map((entry) => [entry.id, entry.x])).toEqual([
      ['ann-1', 0.5],
      ['ann-2', 0.1],
    ]);

    // After an undo took the element back, confirming its open frame adds no step and reports nothing.
    const unknown = run(two, { type: 'commit-annotation', pageIndex: 0, annotation: annotation('ann-9'), isExisting: true });
    expect(unknown).toBe(two);

    const deletedMissing = run(two, { type: 'delete-annotation', pageIndex: 0, id: 'ann-9' });
    expect(deletedMissing.undoStack).toHaveLength(two.undoStack.length + 1);
    expect(deletedMissing.statusLine).toBe('Bearbeitung entfernt.');

    const deleted = run(two, { type: 'delete-annotation', pageIndex: 0, id: 'ann-1' });
    expect(deleted.pages[0].annotations.map((entry) => entry.id)).toEqual(['ann-2']);
  });

  test('selecting uses the index unchanged and scrolls only when asked', () => {
    const state = editorWith();
    expect(run(state, { type: 'select-page', index: 3 })).toMatchObject({ selectedIndex: 3, scrollRequestToken: 0 });
    expect(run(state, { type: 'select-page', index: 2, scroll: true })).toMatchObject({ selectedIndex: 2, scrollRequestToken: 1 });
  });
});

describe('the unsaved rule', () => {
  test('a change counts as unsaved and its undo counts as saved again', () => {
    const opened = editorWith();
    expect(hasUnsavedChanges(opened)).toBe(false);
    const rotated = run(opened, { type: 'rotate-page', index: 0 });
    expect(hasUnsavedChanges(rotated)).toBe(true);
    expect(hasUnsavedChanges(run(rotated, { type: 'undo' }))).toBe(false);
  });

  test('after a save, one change and its undo count as saved', () => {
    const rotated = run(editorWith(), { type: 'rotate-page', index: 0 });
    const saved = run(rotated, { type: 'mark-saved', fingerprint: pageListFingerprint(rotated.pages), generation: rotated.documentGeneration });
    expect(hasUnsavedChanges(saved)).toBe(false);
    const changed = run(saved, { type: 'remove-page', index: 2 });
    expect(hasUnsavedChanges(changed)).toBe(true);
    expect(hasUnsavedChanges(run(changed, { type: 'undo' }))).toBe(false);
  });

  test('a saved mark from an earlier document generation is ignored', () => {
    const rotated = run(editorWith(), { type: 'rotate-page', index: 0 });
    const stale = run(rotated, { type: 'mark-saved', fingerprint: pageListFingerprint(rotated.pages), generation: rotated.documentGeneration - 1 });
    expect(stale).toBe(rotated);
  });

  test('a non-empty combine list counts as unsaved only on the combine intake', () => {
    const intake = run(createInitialState(loadSettings(), []), { type: 'start-task', task: 'combine' });
    expect(hasUnsavedChanges(intake)).toBe(false);
    const queued = run(intake, { type: 'queue-appended', sources: [source('src-q', 2)], statusText: 'x' });
    expect(hasUnsavedChanges(queued)).toBe(true);
    expect(isDocumentOpen(queued)).toBe(false);
  });

  test('pages outside the document views are no open document', () => {
    const editor = editorWith();
    expect(isDocumentOpen({ ...editor, view: 'organizer' })).toBe(true);
    expect(isDocumentOpen({ ...editor, view: 'intake-edit' })).toBe(false);
    expect(hasUnsavedChanges({ ...editor, view: 'intake-edit', savedFingerprint: '' })).toBe(false);
  });

  test('the redacted page count counts pages, not boxes', () => {
    const state = run(
      editorWith(),
      { type: 'commit-annotation', pageIndex: 0, annotation: annotation('a', 'redact'), isExisting: false },
      { type: 'commit-annotation', pageIndex: 0, annotation: annotation('b', 'redact'), isExisting: false },
      { type: 'commit-annotation', pageIndex: 2, annotation: annotation('c', 'redact'), isExisting: false },
      { type: 'commit-annotation', pageIndex: 3, annotation: annotation('d', 'text'), isExisting: false },
    );
    expect(redactedPageCount(state)).toBe(2);
  });
});

describe('views and clearing', () => {
  test.each([
    ['edit', 'intake-edit', 'Wählen Sie eine PDF zum Bearbeiten aus oder ziehen Sie sie ins Fenster.'],
    ['combine', 'intake-combine', 'Wählen Sie nacheinander Ihre PDFs zum Zusammenfügen aus.'],
    ['compress', 'intake-compress', 'Wählen Sie eine PDF aus, die Sie verkleinern möchten.'],
    ['split', 'intake-split', 'Wählen Sie eine PDF aus, die Sie aufteilen möchten.'],
  ] as const)('starting the task %s clears the document and shows %s', (task, view, status) => {
    const before = { ...run(editorWith(), { type: 'rotate-page', index: 0 }), notice: { kind: 'error' as const, text: 'x' } };
    const after = run(before, { type: 'start-task', task });
    expect(after).toMatchObject({ view, statusLine: status, savedFingerprint: '', selectedIndex: 0, notice: null });
    expect(after.pages).toEqual([]);
    expect(after.undoStack).toEqual([]);
    expect(after.sources.size).toBe(0);
    expect(after.documentGeneration).toBe(before.documentGeneration + 1);
  });

  test('returning to the start leaves busy, organizer mode, scroll token, metadata choice and export dialogs alone', () => {
    const before: AppState = {
      ...run(editorWith(), { type: 'open-organizer', mode: 'split' }, { type: 'select-page', index: 2, scroll: true }),
      busy: true,
      stripMetadata: false,
      redactExportIntent: 'save',
    };
    const after = run(before, { type: 'reset-to-welcome' });
    expect(after).toMatchObject({
      view: 'welcome',
      statusLine: 'Zurück auf der Startseite. Ihr Original blieb unverändert.',
      busy: true,
      organizerMode: 'split',
      scrollRequestToken: before.scrollRequestToken,
      stripMetadata: false,
      redactExportIntent: 'save',
      selectedIndex: 0,
    });
    expect(after.pages).toEqual([]);
  });

  test('back to the editor with an index selects and scrolls, without one it only switches', () => {
    const organizer = run(editorWith(), { type: 'open-organizer', mode: 'organize' });
    expect(run(organizer, { type: 'back-to-editor' })).toMatchObject({ view: 'editor', selectedIndex: 0, scrollRequestToken: 0 });
    expect(run(organizer, { type: 'back-to-editor', index: 3 })).toMatchObject({ view: 'editor', selectedIndex: 3, scrollRequestToken: 1 });
  });

  test('the discard question is asked only while something is unsaved', () => {
    const saved = editorWith();
    expect(discardConfirmation(saved, { kind: 'reset-to-welcome' })).toBeNull();
    const question = discardConfirmation(run(saved, { type: 'rotate-page', index: 0 }), { kind: 'reset-to-welcome' });
    expect(question).toEqual({
      type: 'ask-confirmation',
      title: 'Änderungen abbrechen und zur Startseite?',
      message:
        'Sie haben eine offene Auswahl oder ungespeicherte Änderungen. Ihr Original bleibt immer unverändert – möchten Sie abbrechen?',
      confirmLabel: 'Änderungen abbrechen',
      onConfirm: { kind: 'reset-to-welcome' },
    });
  });

  test('Escape closes every dialog at once', () => {
    const state = run(
      editorWith(),
      { type: 'ask-confirmation', title: 't', message: 'm', confirmLabel: 'c', onConfirm: { kind: 'close-window' } },
      { type: 'set-redact-intent', kind: 'share' },
    );
    expect(run(state, { type: 'close-dialogs' })).toMatchObject({ confirmDialog: null, redactExportIntent: null, readyToShare: null });
  });
});

describe('settings and saved signatures', () => {
  test('changing the metadata default resets the current choice; other fields leave it alone', () => {
    const initial = createInitialState({ ...loadSettings(), stripMetadataDefault: true }, []);
    const chosen = run(initial, { type: 'set-strip-metadata', value: false });
    const otherField = run(chosen, { type: 'change-settings', settings: { ...chosen.settings, autoCheckUpdates: false } });
    expect(otherField.stripMetadata).toBe(false);
    const defaultOff = run(otherField, { type: 'change-settings', settings: { ...otherField.settings, stripMetadataDefault: false } });
    expect(defaultOff.stripMetadata).toBe(false);
    const defaultOn = run(defaultOff, { type: 'change-settings', settings: { ...defaultOff.settings, stripMetadataDefault: true } });
    expect(defaultOn.stripMetadata).toBe(true);
  });

  test('a signature is put in front, numbered by default, stored once per data URL, at most six', () => {
    let state = createInitialState(loadSettings(), []);
    for (let n = 1; n <= 7; n += 1) {
      state = run(state, { type: 'save-signature', dataUrl: `data:image/png;base64,${n}`, id: `sig-${n}` });
    }
    expect(state.savedSignatures.map((entry) => entry.id)).toEqual(['sig-7', 'sig-6', 'sig-5', 'sig-4', 'sig-3', 'sig-2']);
    expect(state.savedSignatures[0].label).toBe('Unterschrift 7');
    expect(state.savedSignatures[5].label).toBe('Unterschrift 2');

    const duplicate = run(state, { type: 'save-signature', dataUrl: 'data:image/png;base64,5', id: 'sig-x' });
    expect(duplicate).toBe(state);
    const named = run(state, { type: 'save-signature', dataUrl: 'data:image/png;base64,n', label: 'Meine', id: 'sig-n' });
    expect(named.savedSignatures[0]).toEqual({ id: 'sig-n', label: 'Meine', dataUrl: 'data:image/png;base64,n' });
    const emptyLabel = run(state, { type: 'save-signature', dataUrl: 'data:image/png;base64,e', label: '', id: 'sig-e' });
    expect(emptyLabel.savedSignatures[0].label).toBe('Unterschrift 7');

    expect(run(state, { type: 'delete-signature', id: 'sig-4' }).savedSignatures.map((entry) => entry.id)).not.toContain('sig-4');
  });
});

describe('the combine list', () => {
  const queued = () =>
    run(createInitialState(loadSettings(), []), { type: 'start-task', task: 'combine' }, {
      type: 'queue-appended',
      sources: [source('a', 1), source('b', 2), source('c', 3)],
      statusText: '3 PDF-Dateien zur Liste hinzugefügt.',
    });
  const ids = (state: AppState) => state.combineQueue.map((entry) => entry.id);

  test.each([
    [0, -1, ['a', 'b', 'c']],
    [2, 1, ['a', 'b', 'c']],
    [0, 1, ['b', 'a', 'c']],
    [2, -1, ['a', 'c', 'b']],
    [0, 2, ['b', 'c', 'a']],
  ])('moving entry %i by %i gives %j', (index, delta, expected) => {
    expect(ids(run(queued(), { type: 'queue-moved', index, delta }))).toEqual(expected);
  });

  test('combining into the editor takes the list in order and counts as unsaved', () => {
    const state = queued();
    const pages = pagesFromSources(state.combineQueue);
    const combined = run(state, { type: 'queue-combined', pages, statusText: 'x' });
    expect(combined.view).toBe('editor');
    expect(combined.combineQueue).toEqual([]);
    expect([...combined.sources.keys()]).toEqual(['a', 'b', 'c']);
    expect(combined.pages.map((page) => page.sourceId)).toEqual(['a', 'b', 'b', 'c', 'c', 'c']);
    expect(hasUnsavedChanges(combined)).toBe(true);
  });
});
