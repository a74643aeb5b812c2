import { describe, expect, test } from 'vitest';
import { pagesFromSources, type Source } from '../engine/model';
import { loadSettings } from '../preferences/settings';
import { createInitialState } from './appState';
import { dropOverlayLine, routeDrop } from './drops';
import { shortcutFor, type KeyPress } from './shortcuts';
import type { AppState, View } from './types';

const source: Source = { id: 'src-1', name: 'Bericht.pdf', bytes: new Uint8Array(), pageCount: 3 };

function stateIn(view: View, withDocument: boolean, extra: Partial<AppState> = {}): AppState {
  const base = createInitialState(loadSettings(), []);
  return {
    ...base,
    view,
    pages: withDocument ? pagesFromSources([source]) : [],
    sources: withDocument ? new Map([[source.id, source]]) : new Map(),
    selectedIndex: 1,
    ...extra,
  };
}

const ctrl = (key: string, targetTagName = 'BODY'): KeyPress => ({ key, ctrlKey: true, targetTagName });

describe('global shortcuts', () => {
  const editor = stateIn('editor', true);
  const organizer = stateIn('organizer', true);
  const welcome = stateIn('welcome', false);
  const intake = stateIn('intake-combine', false);

  test.each([
    ['Ctrl+O on the start screen', welcome, ctrl('o'), { kind: 'start-task' }],
    ['Ctrl+O in a text field', editor, ctrl('O', 'INPUT'), { kind: 'start-task' }],
    ['Ctrl+S in the editor', editor, ctrl('s'), { kind: 'save-copy' }],
    ['Ctrl+S in the organizer', organizer, ctrl('s'), null],
    ['Ctrl+S on the start screen', welcome, ctrl('s'), null],
    ['Ctrl+Z in the editor', editor, ctrl('z'), { kind: 'undo' }],
    ['Ctrl+Z in the organizer', organizer, ctrl('Z'), { kind: 'undo' }],
    ['Ctrl+Z in an input', editor, ctrl('z', 'INPUT'), null],
    ['Ctrl+Z in a text area', editor, ctrl('z', 'TEXTAREA'), null],
    ['Ctrl+Z without a document', intake, ctrl('z'), null],
    ['Ctrl+W on the combine intake', intake, ctrl('w'), { kind: 'back-to-start' }],
    ['Ctrl+W on the start screen', welcome, ctrl('w'), null],
    ['Ctrl+PageUp in the editor', editor, ctrl('PageUp'), { kind: 'select-page', index: 0 }],
    ['Ctrl+PageDown in the editor', editor, ctrl('PageDown'), { kind: 'select-page', index: 2 }],
    ['Ctrl+PageUp on the first page', { ...editor, selectedIndex: 0 }, ctrl('PageUp'), { kind: 'select-page', index: 0 }],
    ['Ctrl+PageDown on the last page', { ...editor, selectedIndex: 2 }, ctrl('PageDown'), { kind: 'select-page', index: 2 }],
    ['Ctrl+PageDown in the organizer', organizer, ctrl('PageDown'), null],
    ['O without Ctrl', editor, { key: 'o', ctrlKey: false }, null],
    ['Escape without a dialog', editor, { key: 'Escape', ctrlKey: false }, null],
    ['another Ctrl key', editor, ctrl('p'), null],
  ] as [string, AppState, KeyPress, unknown][])('%s', (_name, state, press, expected) => {
    expect(shortcutFor(state, press)).toEqual(expected);
  });

  test.each([
    ['the generic confirmation', { confirmDialog: { title: 't', message: 'm', confirmLabel: 'c', onConfirm: { kind: 'close-window' } } }],
    ['the redaction confirmation', { redactExportIntent: 'save' }],
    ['the ready-to-share dialog', { readyToShare: { fileName: 'a.pdf', bytes: new Uint8Array(), markSaved: true, fingerprint: '', generation: 0 } }],
  ] as [string, Partial<AppState>][])('with %s open, Escape closes dialogs and every other key is left alone', (_name, dialog) => {
    const state = { ...editor, ...dialog };
    expect(shortcutFor(state, { key: 'Escape', ctrlKey: false })).toEqual({ kind: 'close-dialogs' });
    expect(shortcutFor(state, ctrl('s'))).toBeNull();
    expect(shortcutFor(state, ctrl('o'))).toBeNull();
  });
});

describe('drop routing', () => {
  test.each([
    ['combine intake, one file', stateIn('intake-combine', false), 1, { mode: 'combine-queue', files: 'all' }],
    ['split intake, two files', stateIn('intake-split', false), 2, { mode: 'split', files: 'first' }],
    ['compress intake, three files', stateIn('intake-compress', false), 3, { mode: 'compress', files: 'first' }],
    ['editor with a document', stateIn('editor', true), 2, { mode: 'append', files: 'all' }],
    ['organizer with a document', stateIn('organizer', true), 1, { mode: 'append', files: 'all' }],
    ['compression screen with a document', stateIn('compress', true), 1, { mode: 'append', files: 'all' }],
    ['start screen, two files', stateIn('welcome', false), 2, { mode: 'combine-queue', files: 'all' }],
    ['edit intake, two files', stateIn('intake-edit', false), 2, { mode: 'combine-queue', files: 'all' }],
    ['start screen, one file', stateIn('welcome', false), 1, { mode: 'edit', files: 'all' }],
    ['edit intake, one file', stateIn('intake-edit', false), 1, { mode: 'edit', files: 'all' }],
    ['nothing dropped', stateIn('welcome', false), 0, null],
  ] as [string, AppState, number, unknown][])('%s', (_name, state, count, expected) => {
    expect(routeDrop(state, count)).toEqual(expected);
  });

  test.each([
    ['intake-combine', false, 'Die PDF wird zur Zusammenfügen-Liste hinzugefügt.'],
    ['intake-split', false, 'Die PDF wird direkt zum Aufteilen geöffnet.'],
    ['intake-compress', false, 'Die PDF wird direkt zum Verkleinern geöffnet.'],
    ['editor', true, 'Die Seiten werden hinten angefügt.'],
    ['welcome', false, 'Die Datei wird direkt geöffnet.'],
    ['intake-edit', false, 'Die Datei wird direkt geöffnet.'],
  ] as [View, boolean, string][])('the overlay on %s says what a drop does', (view, withDocument, line) => {
    expect(dropOverlayLine(stateIn(view, withDocument))).toBe(line);
  });
});
