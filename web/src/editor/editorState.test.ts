import { describe, expect, test } from 'vitest';
import { DEFAULT_SETTINGS, type Settings } from '../preferences/settings';
import type { EditorState } from './editorModel';
import {
  clickToPlaceActive,
  editorReducer,
  initialEditorState,
  readingAidsPaused,
  stageBanner,
} from './editorState';

const settings = (changes: Partial<Settings> = {}): Settings => ({ ...DEFAULT_SETTINGS, ...changes });
const textDraft = {
  pageUid: 'p1',
  annotation: { id: 'ann-1', kind: 'text', x: 0, y: 0, width: 0.2, height: 0.05, text: 'Hallo', fontSizePct: 0.023, color: '#13203b' },
  isExisting: false,
} as const;

describe('the values that follow the settings', () => {
  test('start from the settings and the fixed initial values', () => {
    const state = initialEditorState(settings({ defaultZoom: 1.5, defaultHighlightColor: 'mint', slowSpeechDefault: true }));
    expect(state).toMatchObject({
      zoom: 1.5,
      focusRead: false,
      mobileSheet: 'none',
      stageWidth: 640,
      activeTool: 'none',
      draft: null,
      clipboard: null,
      textSizePct: 0.023,
      textColor: '#13203b',
      textFontFamily: 'sans',
      sigMode: 'draw',
      sigPenColor: '#13203b',
      sigRememberLocal: true,
      highlightColor: 'mint',
      highlightStrength: 'normal',
      slowSpeech: true,
    });
  });

  test('a changed setting replaces only its own value, whatever the user chose meanwhile', () => {
    let state = initialEditorState(settings());
    state = editorReducer(state, { type: 'set-zoom', zoom: 1 });
    state = { ...state, highlightColor: 'coral', textColor: '#b42318' };
    state = editorReducer(state, { type: 'settings-changed', settings: settings({ defaultHighlightColor: 'sky' }) });
    expect([state.zoom, state.highlightColor, state.textColor]).toEqual([1, 'sky', '#b42318']);
    state = editorReducer(state, { type: 'settings-changed', settings: settings({ defaultHighlightColor: 'sky', defaultZoom: 2 }) });
    expect([state.zoom, state.highlightColor]).toEqual([2, 'sky']);
  });

  test('the same record again changes nothing', () => {
    const record = settings();
    const state = initialEditorState(record);
    expect(editorReducer(state, { type: 'settings-changed', settings: record })).toBe(state);
  });
});

test('focus reading drops the tool, the draft and the armed signature; ending it keeps the rest', () => {
  const busy: EditorState = {
    ...initialEditorState(settings()),
    activeTool: 'text',
    draft: textDraft,
    armedSignatureUrl: 'data:image/png;base64,AAAA',
    textInput: 'Entwurf',
  };
  const on = editorReducer(busy, { type: 'set-focus-read', on: true });
  expect(on).toMatchObject({ focusRead: true, activeTool: 'none', draft: null, armedSignatureUrl: null, textInput: 'Entwurf' });
  const off = editorReducer(on, { type: 'set-focus-read', on: false });
  expect(off).toEqual({ ...on, focusRead: false });
});

test('the dock buttons open their sheet, replace the other one and close their own', () => {
  const steps: Array<['pages' | 'tools', string]> = [
    ['pages', 'pages'],
    ['tools', 'tools'],
    ['tools', 'none'],
    ['pages', 'pages'],
    ['pages', 'none'],
  ];
  let state = initialEditorState(settings());
  for (const [sheet, expected] of steps) {
    state = editorReducer(state, { type: 'toggle-mobile-sheet', sheet });
    expect(state.mobileSheet).toBe(expected);
  }
});

describe('derived values', () => {
  const base = initialEditorState(settings());
  test.each<[string, Partial<EditorState>, boolean, boolean, string | null]>([
    ['nothing active', {}, false, false, null],
    ['the text tool', { activeTool: 'text' }, true, true, 'text'],
    ['the signature tool without a signature', { activeTool: 'signature' }, true, false, null],
    ['an armed signature', { activeTool: 'signature', armedSignatureUrl: 'data:x' }, true, true, 'signature'],
    ['a text draft', { activeTool: 'text', draft: textDraft }, true, false, null],
    ['the highlighter', { activeTool: 'highlight' }, true, false, null],
  ])('%s', (_, changes, paused, clickToPlace, banner) => {
    const state = { ...base, ...changes };
    expect([readingAidsPaused(state), clickToPlaceActive(state), stageBanner(state)]).toEqual([paused, clickToPlace, banner]);
  });
});

test('"Langsam" follows its setting again whenever that changes, and the button switches it in between', () => {
  let state = initialEditorState(settings());
  state = editorReducer(state, { type: 'toggle-slow-speech' });
  expect(state.slowSpeech).toBe(true);
  state = editorReducer(state, { type: 'settings-changed', settings: settings({ readingRuler: true }) });
  expect(state.slowSpeech).toBe(true);
  state = editorReducer(state, { type: 'settings-changed', settings: settings({ readingRuler: true, slowSpeechDefault: false, magnifierZoom: 2 }) });
  expect(state.slowSpeech).toBe(true);
  state = editorReducer(state, { type: 'settings-changed', settings: settings({ slowSpeechDefault: true }) });
  state = editorReducer(state, { type: 'settings-changed', settings: settings({ slowSpeechDefault: false }) });
  expect(state.slowSpeech).toBe(false);
});
