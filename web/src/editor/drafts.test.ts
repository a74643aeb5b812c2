import { describe, expect, test } from 'vitest';
import type { Annotation, Page } from '../engine/model';
import type { SavedSignature } from '../preferences/savedSignatures';
import { DEFAULT_SETTINGS, type Settings } from '../preferences/settings';
import { draftHasContent } from './drafts';
import type { AppCall, EditorState } from './editorModel';
import { editorReducer, initialEditorState, readingAidsPaused, type EditorAction } from './editorState';

const page = (uid: string, changes: Partial<Page> = {}): Page => ({
  uid,
  sourceId: 'src-1',
  sourceName: 'Vertrag.pdf',
  sourcePageIndex: 0,
  rotation: 0,
  annotations: [],
  ...changes,
});
const pages = [page('p1'), page('p2'), page('p3')];
const signatures: SavedSignature[] = [
  { id: 'sig-new', label: 'Neu', dataUrl: 'data:image/png;base64,TkVV' },
  { id: 'sig-old', label: 'Alt', dataUrl: 'data:image/png;base64,QUxU' },
];

function start(settings: Partial<Settings> = {}, saved: readonly SavedSignature[] = signatures): EditorState {
  return initialEditorState({ ...DEFAULT_SETTINGS, ...settings }, pages, saved);
}

/** Runs the actions and returns the state with the calls they asked for, the earlier ones cleared. */
function run(state: EditorState, ...actions: EditorAction[]): { state: EditorState; calls: AppCall[] } {
  let next: EditorState = { ...state, appCalls: [] };
  for (const action of actions) next = editorReducer(next, action);
  return { state: next, calls: [...next.appCalls] };
}

const statusOf = (calls: AppCall[]) => calls.filter((entry) => entry.kind === 'status').map((entry) => (entry as { text: string }).text);

const committedText = (changes: Partial<Annotation> = {}): Annotation =>
  ({
    id: 'ann-old',
    kind: 'text',
    x: 0.1,
    y: 0.1,
    width: 0.3,
    height: 0.08,
    text: 'Bestätigt',
    fontSizePct: 0.032,
    color: '#b42318',
    fontFamily: 'mono',
    bold: true,
    italic: true,
    ...changes,
  }) as Annotation;

describe('choosing a tool', () => {
  test.each([
    ['text', 'Text einfügen aktiv: Klicken Sie einfach direkt auf die gewünschte Stelle im Dokument und tippen Sie los.'],
    ['highlight', 'Markieren aktiv (Gelb, Standard): Ziehen Sie einfach über die gewünschte Stelle.'],
    ['redact', 'Sicher schwärzen aktiv: Ziehen Sie einen Rahmen über die sensible Stelle.'],
  ] as const)('%s: the tool is active and the status says how to use it', (tool, status) => {
    const { state, calls } = run(start(), { type: 'select-tool', tool });
    expect(state.activeTool).toBe(tool);
    expect(calls).toEqual([{ kind: 'status', text: status }]);
  });

  test('the same tool again ends it, with the draft and the armed signature', () => {
    const { state, calls } = run(
      start(),
      { type: 'select-tool', tool: 'highlight' },
      { type: 'place-box-centre', kind: 'highlight', pageUid: 'p1', id: 'ann-1' },
      { type: 'select-tool', tool: 'highlight' },
    );
    expect([state.activeTool, state.draft, state.armedSignatureUrl]).toEqual(['none', null, null]);
    expect(statusOf(calls).at(-1)).toBe('Werkzeug beendet.');
  });

  test('another tool discards the draft uncommitted', () => {
    const { state, calls } = run(
      start(),
      { type: 'select-tool', tool: 'redact' },
      { type: 'draw-box', pageUid: 'p2', box: { x: 0.1, y: 0.1, width: 0.3, height: 0.05 }, id: 'ann-1' },
      { type: 'select-tool', tool: 'text' },
    );
    expect([state.activeTool, state.draft]).toEqual(['text', null]);
    expect(calls.some((entry) => entry.kind === 'commit')).toBe(false);
  });

  test('a panel closing with "none" leaves the status line alone', () => {
    const { state, calls } = run({ ...start(), activeTool: 'redact' }, { type: 'select-tool', tool: 'none' });
    expect(state.activeTool).toBe('none');
    expect(calls).toEqual([]);
  });

  test('signing arms the newest saved signature at once; without one it says how to make one', () => {
    const armed = run({ ...start(), sigMode: 'image' }, { type: 'select-tool', tool: 'signature' });
    expect([armed.state.armedSignatureUrl, armed.state.sigMode]).toEqual([signatures[0].dataUrl, 'draw']);
    expect(statusOf(armed.calls)).toEqual([
      'Unterschreiben: Ihre gespeicherte Unterschrift ist schon bereit – klicken Sie einfach auf die gewünschte Stelle oder wählen Sie rechts eine andere.',
    ]);
    const none = run(start({}, []), { type: 'select-tool', tool: 'signature' });
    expect(none.state.armedSignatureUrl).toBeNull();
    expect(statusOf(none.calls)).toEqual(['Unterschreiben: Öffnen Sie rechts das große Zeichenfeld, tippen Sie Ihren Namen oder laden Sie ein Foto.']);
  });

  test('reading aids rest while a tool is active or a draft is open', () => {
    expect(readingAidsPaused(start())).toBe(false);
    expect(readingAidsPaused(run(start(), { type: 'select-tool', tool: 'text' }).state)).toBe(true);
  });
});

describe('making drafts', () => {
  test('a click with the text tool places an empty text field there, in the panel style', () => {
    const text = { ...start(), activeTool: 'text' as const, textSizePct: 0.017, textColor: '#1e4a8c', textFontFamily: 'serif' as const, textBold: true };
    const { state, calls } = run(text, { type: 'place-at-point', pageUid: 'p2', point: { x: 0.99, y: 0.5 }, id: 'ann-1' });
    expect(state.draft).toEqual({
      pageUid: 'p2',
      isExisting: false,
      annotation: expect.objectContaining({ id: 'ann-1', kind: 'text', x: 0.72, width: 0.28, text: '', fontSizePct: 0.017, color: '#1e4a8c', fontFamily: 'serif', bold: true, italic: false }),
    });
    expect(statusOf(calls)).toEqual(['Tippen Sie jetzt direkt auf dem Blatt los – danach „Übernehmen“ klicken.']);
  });

  test('"Textfeld mittig einfügen" takes the typed-ahead text, trimmed, on the current page', () => {
    const { state, calls } = run({ ...start(), activeTool: 'text', textInput: '  Material prüfen \n' }, { type: 'place-text-centre', pageUid: 'p3', id: 'ann-1' });
    expect(state.draft?.annotation).toMatchObject({ text: 'Material prüfen', y: 0.42 });
    expect(state.draft?.pageUid).toBe('p3');
    expect(statusOf(calls)).toEqual(['Text liegt im Rahmen: Bei Bedarf verschieben oder bearbeiten, dann „Übernehmen“ klicken.']);
  });

  test('without a current page the centre buttons do nothing', () => {
    const state = { ...start(), activeTool: 'text' as const };
    expect(run(state, { type: 'place-text-centre', pageUid: null, id: 'a' }).state.draft).toBeNull();
    expect(run(state, { type: 'place-box-centre', kind: 'redact', pageUid: null, id: 'a' }).state.draft).toBeNull();
    expect(run(state, { type: 'paste', pageUid: null, id: 'a' }).state.draft).toBeNull();
  });

  test('a click with an armed signature places it centred on the point, stores it, and disarms', () => {
    const armed = { ...start(), activeTool: 'signature' as const, armedSignatureUrl: 'data:image/png;base64,RlJJU0NI', mobileSheet: 'tools' as const };
    const { state, calls } = run(armed, { type: 'place-at-point', pageUid: 'p1', point: { x: 0.99, y: 0.99 }, id: 'ann-1' });
    expect(state.draft?.annotation).toMatchObject({ kind: 'signature', x: 0.68, y: 0.89, width: 0.32, height: 0.11, dataUrl: 'data:image/png;base64,RlJJU0NI' });
    expect([state.armedSignatureUrl, state.mobileSheet]).toEqual([null, 'none']);
    expect(calls).toEqual([
      { kind: 'save-signature', dataUrl: 'data:image/png;base64,RlJJU0NI', label: undefined },
      { kind: 'status', text: 'Unterschrift liegt im Rahmen: Bei Bedarf fein verschieben, dann „Übernehmen“ klicken.' },
    ]);
    const notRemembered = run({ ...armed, sigRememberLocal: false }, { type: 'place-at-point', pageUid: 'p1', point: { x: 0.5, y: 0.5 }, id: 'ann-2' });
    expect(notRemembered.calls.map((entry) => entry.kind)).toEqual(['status']);
  });

  test('a click places nothing with a tool that draws, or with the signature tool unarmed', () => {
    for (const tool of ['highlight', 'redact', 'signature', 'none'] as const) {
      expect(run({ ...start(), activeTool: tool }, { type: 'place-at-point', pageUid: 'p1', point: { x: 0.5, y: 0.5 }, id: 'a' }).state.draft).toBeNull();
    }
  });

  test('a drawn box gets the panel colour; drawing on another page replaces the draft there', () => {
    const highlighting = { ...start(), activeTool: 'highlight' as const, highlightColor: 'mint' as const, highlightStrength: 'strong' as const };
    const box = { x: 0.1, y: 0.2, width: 0.3, height: 0.04 };
    const { state, calls } = run(
      highlighting,
      { type: 'draw-box', pageUid: 'p1', box, id: 'ann-1' },
      { type: 'draw-box', pageUid: 'p2', box, id: 'ann-2' },
    );
    expect(state.draft).toEqual({ pageUid: 'p2', isExisting: false, annotation: { id: 'ann-2', kind: 'highlight', ...box, color: 'mint', strength: 'strong' } });
    expect(calls.map((entry) => entry.kind)).toEqual(['status', 'status']);
    expect(statusOf(calls)[0]).toBe('Markierung im Rahmen: Bei Bedarf anpassen, dann „Übernehmen“ klicken.');
  });

  test('"Ohne Ziehen: mittig einfügen" places a redaction across the middle of the page', () => {
    const { state, calls } = run({ ...start(), activeTool: 'redact' }, { type: 'place-box-centre', kind: 'redact', pageUid: 'p1', id: 'ann-1' });
    expect(state.draft?.annotation).toEqual({ id: 'ann-1', kind: 'redact', x: 0.25, y: 0.45, width: 0.48, height: 0.055 });
    expect(statusOf(calls)).toEqual(['Schwärzung im Rahmen: Prüfen Sie, ob alles verdeckt ist, und klicken Sie auf „Übernehmen“.']);
  });

  test('selecting a placed text edits a copy and shows its style in the panel', () => {
    const annotation = committedText({ fontFamily: undefined });
    const { state, calls } = run(start(), { type: 'select-existing', pageUid: 'p2', annotation });
    expect(state.draft).toEqual({ pageUid: 'p2', annotation, isExisting: true });
    expect(state.draft!.annotation).not.toBe(annotation);
    expect(state).toMatchObject({ activeTool: 'text', textSizePct: 0.032, textColor: '#b42318', textFontFamily: 'sans', textBold: true, textItalic: true });
    expect(statusOf(calls)).toEqual(['Element ausgewählt: Verschieben, „Übernehmen“ oder „Entfernen“.']);
  });
});

describe('ending drafts', () => {
  const withDraft = (annotation: Annotation, pageUid = 'p2', isExisting = false): EditorState => ({
    ...start(),
    activeTool: annotation.kind,
    draft: { pageUid, annotation, isExisting },
    textInput: 'vorgetippt',
  });

  test('confirming commits to the draft page, empties the typed-ahead text and keeps the tool', () => {
    const annotation = committedText();
    const { state, calls } = run(withDraft(annotation), { type: 'confirm-draft' });
    expect([state.draft, state.textInput, state.activeTool]).toEqual([null, '', 'text']);
    expect(calls).toEqual([{ kind: 'commit', pageUid: 'p2', annotation, isExisting: false }]);
  });

  test('a blank text is discarded with a word instead of committed', () => {
    const { state, calls } = run(withDraft(committedText({ text: ' \n ' })), { type: 'confirm-draft' });
    expect(state.draft).toBeNull();
    expect(calls).toEqual([{ kind: 'status', text: 'Leeres Textfeld verworfen.' }]);
  });

  test('a draft whose page has left the list cannot be committed and stays open', () => {
    const open = withDraft(committedText(), 'p-gone');
    const { state, calls } = run(open, { type: 'confirm-draft' });
    expect(state.draft).toEqual(open.draft);
    expect(calls).toEqual([]);
  });

  test('cancelling ends the draft with a word; the placed element stays as it was', () => {
    const { state, calls } = run(withDraft(committedText(), 'p2', true), { type: 'cancel-draft' });
    expect(state.draft).toBeNull();
    expect(calls).toEqual([{ kind: 'status', text: 'Platzierung abgebrochen.' }]);
  });

  test.each([
    ['an existing element is removed', 'p2', true, [{ kind: 'delete', pageUid: 'p2', id: 'ann-old' }]],
    ['a new draft only ends', 'p2', false, []],
    ['an element whose page has gone only ends', 'p-gone', true, []],
  ])('deleting: %s', (_name, pageUid, isExisting, expected) => {
    const { state, calls } = run(withDraft(committedText(), pageUid, isExisting), { type: 'delete-draft' });
    expect(state.draft).toBeNull();
    expect(calls).toEqual(expected);
  });

  test('an export takes the draft as it is and ends it', () => {
    const open = withDraft(committedText());
    const { state, calls } = run(open, { type: 'draft-taken' });
    expect([state.draft, state.textInput, calls]).toEqual([null, '', []]);
  });

  test('only a draft that holds something counts as unsaved', () => {
    expect(draftHasContent(start())).toBe(false);
    expect(draftHasContent(withDraft(committedText({ text: '   ' })))).toBe(false);
    expect(draftHasContent(withDraft(committedText()))).toBe(true);
    expect(draftHasContent(withDraft({ id: 'a', kind: 'redact', x: 0, y: 0, width: 0.1, height: 0.1 }))).toBe(true);
  });
});

describe('the text panel while a text is open', () => {
  const open = { ...start(), activeTool: 'text' as const, draft: { pageUid: 'p1', annotation: committedText({ fontSizePct: 0.023 }), isExisting: false } };

  test('"Groß" changes the text at once and not its box', () => {
    const { state } = run(open, { type: 'text-values', change: { textSizePct: 0.032 } });
    expect(state.textSizePct).toBe(0.032);
    expect(state.draft!.annotation).toEqual({ ...open.draft.annotation, fontSizePct: 0.032 });
  });

  test('font, style and colour reach the text too', () => {
    const { state } = run(
      open,
      { type: 'text-values', change: { textFontFamily: 'serif' } },
      { type: 'text-values', change: { textBold: false } },
      { type: 'text-values', change: { textColor: '#1e4a8c' } },
    );
    expect(state.draft!.annotation).toMatchObject({ fontFamily: 'serif', bold: false, italic: true, color: '#1e4a8c' });
  });

  test('a quick-insert chip replaces the whole text and keeps the box', () => {
    const { state } = run(open, { type: 'quick-insert', text: '✓', pageUid: 'p3', id: 'ann-2' });
    expect(state.draft).toEqual({ ...open.draft, annotation: { ...open.draft.annotation, text: '✓' } });
  });

  test('without a draft a chip places a new text with it at the centre of the current page', () => {
    const { state } = run({ ...start(), activeTool: 'text' }, { type: 'quick-insert', text: '05.03.2025', pageUid: 'p3', id: 'ann-2' });
    expect(state.draft).toMatchObject({ pageUid: 'p3', annotation: { text: '05.03.2025', y: 0.42 } });
  });

  test('the highlight values never change a highlight draft', () => {
    const box = { id: 'h', kind: 'highlight', x: 0, y: 0, width: 0.2, height: 0.1, color: 'yellow', strength: 'soft' } as const;
    const highlighting = { ...start(), activeTool: 'highlight' as const, draft: { pageUid: 'p1', annotation: box, isExisting: false } };
    const { state } = run(highlighting, { type: 'highlight-values', change: { highlightColor: 'coral' } });
    expect([state.highlightColor, state.draft!.annotation]).toEqual(['coral', box]);
  });
});

describe('copy and paste', () => {
  const redaction: Annotation = { id: 'ann-r', kind: 'redact', x: 0.3, y: 0.4, width: 0.2, height: 0.05 };
  const copied = run(
    { ...start(), activeTool: 'redact', draft: { pageUid: 'p1', annotation: redaction, isExisting: false } },
    { type: 'copy-draft' },
  );

  test('copying keeps the draft open and says where to paste', () => {
    expect(copied.state.clipboard).toEqual({ annotation: redaction, sourcePageUid: 'p1' });
    expect(copied.state.draft).not.toBeNull();
    expect(statusOf(copied.calls)).toEqual([
      'Schwärzung kopiert – scrollen Sie zur gewünschten Seite und drücken Sie Strg+V oder klicken Sie rechts auf „Einfügen“.',
    ]);
  });

  test('a blank text is not copied', () => {
    const { state, calls } = run(
      { ...start(), activeTool: 'text', draft: { pageUid: 'p1', annotation: committedText({ text: '' }), isExisting: false } },
      { type: 'copy-draft' },
    );
    expect(state.clipboard).toBeNull();
    expect(statusOf(calls)).toEqual(['Bitte zuerst Text eingeben, bevor Sie das Feld kopieren.']);
  });

  test('pasting on another page commits the open draft first and lands at exactly the same place', () => {
    const { state, calls } = run(copied.state, { type: 'paste', pageUid: 'p3', id: 'ann-copy' });
    expect(calls).toEqual([
      { kind: 'commit', pageUid: 'p1', annotation: redaction, isExisting: false },
      { kind: 'status', text: 'Kopie an gleicher Stelle auf Seite 3 eingefügt – „Übernehmen“ klicken oder noch leicht verschieben.' },
    ]);
    expect(state.draft).toEqual({ pageUid: 'p3', isExisting: false, annotation: { ...redaction, id: 'ann-copy' } });
    expect(state.clipboard).toEqual(copied.state.clipboard);
  });

  test('pasting on the page copied from lands 0.02 right and down', () => {
    const { state, calls } = run({ ...copied.state, draft: null }, { type: 'paste', pageUid: 'p1', id: 'ann-copy' });
    expect(state.draft!.annotation.x).toBeCloseTo(0.32, 12);
    expect(state.draft!.annotation.y).toBeCloseTo(0.42, 12);
    expect(statusOf(calls)).toEqual(['Kopie auf Seite 1 eingefügt – bei Bedarf verschieben, dann „Übernehmen“ klicken.']);
  });

  test('a blank text open while pasting is dropped without a word', () => {
    const blank = { ...copied.state, draft: { pageUid: 'p2', annotation: committedText({ text: ' ' }), isExisting: false } };
    const { calls } = run(blank, { type: 'paste', pageUid: 'p2', id: 'ann-copy' });
    expect(calls.map((entry) => entry.kind)).toEqual(['status']);
  });

  test('a pasted text brings its style into the panel and its tool', () => {
    const textCopied = { ...start(), clipboard: { annotation: committedText(), sourcePageUid: 'p1' }, mobileSheet: 'tools' as const };
    const { state } = run(textCopied, { type: 'paste', pageUid: 'p2', id: 'ann-copy' });
    expect(state).toMatchObject({ activeTool: 'text', textSizePct: 0.032, textFontFamily: 'mono', mobileSheet: 'none' });
  });

  test('clearing empties the clipboard', () => {
    const { state, calls } = run(copied.state, { type: 'clear-clipboard' });
    expect(state.clipboard).toBeNull();
    expect(statusOf(calls)).toEqual(['Zwischenablage geleert.']);
  });
});

describe('signatures', () => {
  test('arming a new signature with a label stores it; a saved one is armed without storing', () => {
    const made = run({ ...start(), mobileSheet: 'tools' }, { type: 'arm-signature', dataUrl: 'data:image/png;base64,TkVVRQ==', label: 'Kürzel' });
    expect([made.state.armedSignatureUrl, made.state.mobileSheet]).toEqual(['data:image/png;base64,TkVVRQ==', 'none']);
    expect(made.calls).toEqual([
      { kind: 'save-signature', dataUrl: 'data:image/png;base64,TkVVRQ==', label: 'Kürzel' },
      { kind: 'status', text: 'Bereit! Klicken Sie jetzt einfach an die gewünschte Stelle im Vorschaubild.' },
    ]);
    const saved = run(start(), { type: 'arm-signature', dataUrl: signatures[1].dataUrl });
    expect(saved.calls.map((entry) => entry.kind)).toEqual(['status']);
  });

  test('placing at the centre stores with the label, on the current page', () => {
    const { state, calls } = run(start(), { type: 'place-signature-centre', dataUrl: 'data:image/png;base64,WA==', label: 'Firma', pageUid: 'p2', id: 'ann-s' });
    expect(state.draft).toMatchObject({ pageUid: 'p2', annotation: { kind: 'signature', x: 0.34, y: 0.68 } });
    expect(calls[0]).toEqual({ kind: 'save-signature', dataUrl: 'data:image/png;base64,WA==', label: 'Firma' });
  });

  test('another creation tab disarms', () => {
    const { state } = run({ ...start(), armedSignatureUrl: signatures[0].dataUrl }, { type: 'signature-values', change: { sigMode: 'type' } });
    expect([state.sigMode, state.armedSignatureUrl]).toEqual(['type', null]);
  });

  test('deleting from the panel asks the application and says so', () => {
    expect(run(start(), { type: 'delete-saved-signature', id: 'sig-new' }).calls).toEqual([
      { kind: 'delete-signature', id: 'sig-new' },
      { kind: 'status', text: 'Gespeicherte Unterschrift vom Gerät gelöscht.' },
    ]);
  });

  test('a signature that leaves the saved list, wherever it was deleted, is disarmed', () => {
    const armed = { ...start(), activeTool: 'signature' as const, armedSignatureUrl: signatures[0].dataUrl };
    const { state } = run(armed, { type: 'saved-signatures-changed', list: [signatures[1]] });
    expect(state.armedSignatureUrl).toBeNull();
    expect(run(state, { type: 'place-at-point', pageUid: 'p1', point: { x: 0.5, y: 0.5 }, id: 'a' }).state.draft).toBeNull();
  });

  test('deleting another saved signature, or arming one never stored, keeps the armed one', () => {
    const armedSaved = { ...start(), armedSignatureUrl: signatures[0].dataUrl };
    expect(run(armedSaved, { type: 'saved-signatures-changed', list: [signatures[0]] }).state.armedSignatureUrl).toBe(signatures[0].dataUrl);
    const fresh = { ...start(), armedSignatureUrl: 'data:image/png;base64,RlJFU0g=' };
    expect(run(fresh, { type: 'saved-signatures-changed', list: [] }).state.armedSignatureUrl).toBe('data:image/png;base64,RlJFU0g=');
  });
});

describe('page changes under a draft', () => {
  const existing = (pageUid: string): EditorState => ({
    ...start(),
    activeTool: 'text',
    draft: { pageUid, annotation: committedText(), isExisting: true },
  });

  // Page 2 carries the element being edited.
  const placed = (changes: Partial<Page> = {}) => page('p2', { annotations: [committedText()], ...changes });
  const other: Annotation = { id: 'ann-other', kind: 'redact', x: 0, y: 0, width: 0.1, height: 0.1 };

  test.each([
    ['its page is turned', [page('p1'), placed({ rotation: 90 }), page('p3')], null],
    ['its page is removed', [page('p1'), page('p3')], null],
    ['an undo takes back the step that placed it', [page('p1'), page('p2'), page('p3')], null],
    ['another page is turned', [page('p1', { rotation: 90 }), placed(), page('p3')], 'open'],
    ['the pages are reordered', [placed(), page('p1'), page('p3')], 'open'],
    ['an undo takes back another element on its page', [page('p1'), placed(), page('p3')], 'open'],
  ])('an element being edited when %s', (_name, next, expected) => {
    const before = { ...existing('p2'), followedPages: [page('p1'), placed({ annotations: [committedText(), other] }), page('p3')] };
    const { state, calls } = run(before, { type: 'pages-changed', pages: next });
    expect(state.draft === null ? null : 'open').toBe(expected);
    expect(calls).toEqual([]);
  });

  test('a new draft keeps its box when its page is turned, and stays open when its page is removed', () => {
    const fresh = { ...existing('p2'), draft: { pageUid: 'p2', annotation: committedText(), isExisting: false } };
    expect(run(fresh, { type: 'pages-changed', pages: [page('p1'), page('p2', { rotation: 90 })] }).state.draft).toEqual(fresh.draft);
    expect(run(fresh, { type: 'pages-changed', pages: [page('p1')] }).state.draft).toEqual(fresh.draft);
  });
});

describe('reading-aid switches', () => {
  test('switching the ruler on ends a tool without a draft, quietly, and stores the setting', () => {
    const { state, calls } = run({ ...start(), activeTool: 'signature', armedSignatureUrl: 'x' }, { type: 'toggle-reading-aid', aid: 'ruler' });
    expect([state.activeTool, state.armedSignatureUrl]).toEqual(['none', null]);
    expect(calls).toEqual([{ kind: 'change-settings', settings: { ...DEFAULT_SETTINGS, readingRuler: true } }]);
  });

  test('with a draft open the draft and its tool stay and the aids stay paused', () => {
    const open = { ...start(), activeTool: 'redact' as const, draft: { pageUid: 'p1', annotation: { id: 'r', kind: 'redact', x: 0, y: 0, width: 0.1, height: 0.1 } as Annotation, isExisting: false } };
    const { state } = run(open, { type: 'toggle-reading-aid', aid: 'magnifier' });
    expect([state.activeTool, state.draft]).toEqual(['redact', open.draft]);
    expect(readingAidsPaused(state)).toBe(true);
  });

  test.each([
    ['ruler', { readingRuler: true }, { readingRuler: false }],
    ['magnifier', {}, { magnifierEnabled: true }],
    ['magnifier', { magnifierEnabled: true }, { magnifierEnabled: false }],
  ] as const)('%s from %j', (aid, before, after) => {
    const { calls } = run(start(before), { type: 'toggle-reading-aid', aid });
    expect(calls).toEqual([{ kind: 'change-settings', settings: { ...DEFAULT_SETTINGS, ...before, ...after } }]);
  });
});

test('calls listed after a batch was taken stay for the next round', () => {
  const first: AppCall = { kind: 'status', text: 'eins' };
  const second: AppCall = { kind: 'status', text: 'zwei' };
  const state = { ...start(), appCalls: [first, second] };
  expect(editorReducer(state, { type: 'app-calls-sent', sent: [first] }).appCalls).toEqual([second]);
});
