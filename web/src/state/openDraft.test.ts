import { describe, expect, test } from 'vitest';
import { NOTHING_TO_REPORT, type Annotation } from '../engine/model';
import type { OpenDraft } from '../operations';
import { createTestApp, deferred, fakeFile } from '../../../tests/support/appFakes';
import { hasUnsavedChanges, needsCloseQuestion } from './appState';
import { CLOSE_REQUEST_EVENT } from './controller';

const text = (content: string): Annotation => ({
  id: 'ann-t',
  kind: 'text',
  x: 0.1,
  y: 0.2,
  width: 0.3,
  height: 0.07,
  text: content,
  fontSizePct: 0.023,
  color: '#13203b',
});
const redaction: Annotation = { id: 'ann-r', kind: 'redact', x: 0.25, y: 0.45, width: 0.48, height: 0.055 };

/** The editor's side of the loan: one open draft, handed over once. */
function lend(t: ReturnType<typeof createTestApp>, draft: (pageUid: string) => OpenDraft) {
  let open: OpenDraft | null = draft(t.state().pages[1].uid);
  const taken: OpenDraft[] = [];
  const release = t.ops.pages.holdOpenDraft({
    takeOpenDraft: () => {
      const handed = open;
      open = null;
      if (handed) taken.push(handed);
      return handed;
    },
  });
  return { taken, release };
}

async function editing() {
  const t = createTestApp();
  await t.openDocument(fakeFile('Bericht.pdf', 'PDF:3'));
  return t;
}

describe('an export with an element still open in the editor', () => {
  test('saving commits the open text as one undo step, writes it and says so', async () => {
    const t = await editing();
    const { taken } = lend(t, (pageUid) => ({ pageUid, annotation: text('Geprüft'), isExisting: false }));
    await t.ops.exports.saveCopy();
    expect(taken).toHaveLength(1);
    expect(t.builds[0].pages[1].annotations).toEqual([text('Geprüft')]);
    expect(t.state().undoStack).toHaveLength(1);
    expect(t.state().statusLine).toBe(
      'Das offene Element (Text auf Seite 2) wurde übernommen. Als neue Kopie gespeichert: „Bericht-Kopie.pdf“. Ihr Original blieb unverändert.',
    );
    expect(hasUnsavedChanges(t.state())).toBe(false);
  });

  test('an open redaction counts for the redaction question, and the copy holds it', async () => {
    const t = await editing();
    lend(t, (pageUid) => ({ pageUid, annotation: redaction, isExisting: false }));
    await t.ops.exports.saveCopy();
    expect(t.state().redactExportIntent).toBe('save');
    expect(t.state().statusLine).toBe('Das offene Element (Schwärzung auf Seite 2) wurde übernommen.');
    await t.ops.dialogs.confirmRedactedExport();
    expect(t.builds[0].pages[1].annotations).toEqual([redaction]);
    expect(t.saved.map((file) => file.name)).toEqual(['Bericht-geschwaerzt.pdf']);
  });

  test('an edited element replaces the placed one in place', async () => {
    const t = await editing();
    t.ops.pages.commitAnnotation(1, text('Alt'), false);
    lend(t, (pageUid) => ({ pageUid, annotation: { ...text('Neu'), x: 0.5 }, isExisting: true }));
    await t.ops.exports.shareCopy();
    expect(t.builds[0].pages[1].annotations).toEqual([{ ...text('Neu'), x: 0.5 }]);
    expect(t.state().undoStack).toHaveLength(2);
  });

  test.each([
    ['a blank text field is dropped as on cancelling', (pageUid: string) => ({ pageUid, annotation: text('  '), isExisting: false })],
    ['a draft whose page has gone is dropped', () => ({ pageUid: 'p-gone', annotation: redaction, isExisting: false })],
  ])('%s', async (_name, draft) => {
    const t = await editing();
    const { taken } = lend(t, draft);
    await t.ops.exports.saveCopy();
    expect(taken).toHaveLength(1);
    expect(t.builds[0].pages.every((page) => page.annotations.length === 0)).toBe(true);
    expect(t.state().undoStack).toHaveLength(0);
    expect(t.state().statusLine).toBe('Als neue Kopie gespeichert: „Bericht-Kopie.pdf“. Ihr Original blieb unverändert.');
  });

  test.each([
    ['extracting pages', (t: ReturnType<typeof createTestApp>) => t.ops.exports.extractPages([1])],
    ['saving split parts', (t: ReturnType<typeof createTestApp>) => t.ops.exports.saveSplitParts([1], [2])],
    ['saving a compressed copy', (t: ReturnType<typeof createTestApp>) => t.ops.exports.saveCompressed({ bytes: new Uint8Array([1]), report: NOTHING_TO_REPORT })],
    ['sharing a compressed copy', (t: ReturnType<typeof createTestApp>) => t.ops.exports.shareCompressed({ bytes: new Uint8Array([1]), report: NOTHING_TO_REPORT })],
  ])('%s confirms the open element first as well', async (_name, exporting) => {
    const t = await editing();
    const { taken } = lend(t, (pageUid) => ({ pageUid, annotation: text('Geprüft'), isExisting: false }));
    await exporting(t);
    expect(taken).toHaveLength(1);
    expect(t.state().pages[1].annotations).toEqual([text('Geprüft')]);
    expect(t.state().statusLine.startsWith('Das offene Element (Text auf Seite 2) wurde übernommen. ')).toBe(true);
  });

  test('while an export runs, a second one neither starts nor takes the draft', async () => {
    const t = await editing();
    const gate = deferred<void>();
    t.control.buildGate = gate.promise;
    const first = t.ops.exports.saveCopy();
    const { taken } = lend(t, (pageUid) => ({ pageUid, annotation: text('Später'), isExisting: false }));
    await t.ops.exports.saveCopy();
    expect(taken).toEqual([]);
    gate.resolve();
    await first;
    expect(t.builds).toHaveLength(1);
  });

  test('once the editor has given the loan back, exports ask nobody', async () => {
    const t = await editing();
    const { taken, release } = lend(t, (pageUid) => ({ pageUid, annotation: text('Weg'), isExisting: false }));
    release();
    await t.ops.exports.saveCopy();
    expect(taken).toEqual([]);
  });
});

describe('leaving the editor with an element still open', () => {
  test.each([
    ['"Alle Seiten / Aufteilen"', (t: ReturnType<typeof createTestApp>) => t.ops.views.openOrganizer('split'), 'organizer'],
    ['"PDF verkleinern"', (t: ReturnType<typeof createTestApp>) => t.ops.views.openCompress(), 'compress'],
  ])('going to %s keeps it as one step and says so', async (_name, leave, view) => {
    const t = await editing();
    const { taken } = lend(t, (pageUid) => ({ pageUid, annotation: redaction, isExisting: false }));
    leave(t);
    expect(taken).toHaveLength(1);
    expect(t.state().view).toBe(view);
    expect(t.state().pages[1].annotations).toEqual([redaction]);
    expect(t.state().undoStack).toHaveLength(1);
    expect(t.state().statusLine).toBe('Das offene Element (Schwärzung auf Seite 2) wurde übernommen.');
  });

  test.each([
    ['the start screen', (t: ReturnType<typeof createTestApp>) => t.ops.views.backToStart(), 'Änderungen abbrechen und zur Startseite?'],
    ['another PDF', (t: ReturnType<typeof createTestApp>) => t.ops.views.startTask('edit'), 'Aktuelle Änderungen abbrechen und neue Aufgabe starten?'],
  ])('going to %s keeps it first, so the question about losing changes is asked', async (_name, leave, question) => {
    const t = await editing();
    lend(t, (pageUid) => ({ pageUid, annotation: text('Geprüft'), isExisting: false }));
    leave(t);
    expect(t.state().confirmDialog?.title).toBe(question);
    // Staying keeps the element on its page.
    t.ops.dialogs.keepEditing();
    expect(t.state().view).toBe('editor');
    expect(t.state().pages[1].annotations).toEqual([text('Geprüft')]);
    expect(t.state().statusLine).toBe('Das offene Element (Text auf Seite 2) wurde übernommen.');
  });

  test('a blank text field is dropped as before, with nothing to ask', async () => {
    const t = await editing();
    const { taken } = lend(t, (pageUid) => ({ pageUid, annotation: text(' '), isExisting: false }));
    t.ops.views.backToStart();
    expect(taken).toHaveLength(1);
    expect(t.state().confirmDialog).toBeNull();
    expect(t.state().view).toBe('welcome');
  });
});

describe('an open element and closing', () => {
  test('counts for the close question and the leave prompt, not for the pill "Ungespeichert"', async () => {
    const t = await editing();
    const win = new EventTarget() as unknown as Window;
    t.app.mount(win);
    t.reports.length = 0;
    t.ops.pages.reportOpenDraft(true);
    expect([needsCloseQuestion(t.state()), hasUnsavedChanges(t.state())]).toEqual([true, false]);
    expect(t.reports).toEqual([true]);
    win.dispatchEvent(new Event(CLOSE_REQUEST_EVENT));
    expect(t.state().confirmDialog?.title).toBe('Ungespeicherte Änderungen – trotzdem schließen?');
    expect(t.counters.closeConfirmations).toBe(0);
    t.ops.dialogs.keepEditing();

    t.ops.pages.reportOpenDraft(false);
    expect(t.reports).toEqual([true, false]);
    win.dispatchEvent(new Event(CLOSE_REQUEST_EVENT));
    expect(t.counters.closeConfirmations).toBe(1);
  });

  test('outside the editor a stale report asks nothing', async () => {
    const t = await editing();
    t.ops.pages.reportOpenDraft(true);
    t.ops.views.openOrganizer('organize');
    expect(needsCloseQuestion(t.state())).toBe(false);
  });
});
