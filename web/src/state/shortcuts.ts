import { isAnyDialogOpen, isDocumentOpen } from './appState';
import type { AppState } from './types';

/** What a key press asks of the application. */
export type ShortcutCommand =
  | { kind: 'close-dialogs' }
  | { kind: 'start-task' }
  | { kind: 'save-copy' }
  | { kind: 'undo' }
  | { kind: 'back-to-start' }
  | { kind: 'select-page'; index: number };

/** The parts of a key-down event the table reads. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  /** Tag name of the event's target, upper case as the DOM gives it. */
  targetTagName?: string;
}

/**
 * The global shortcut table. Returns null for a key the application leaves to the
 * browser; for every other key the caller prevents the default, except for Escape
 * on a dialog, which only closes it.
 */
export function shortcutFor(state: AppState, press: KeyPress): ShortcutCommand | null {
  if (isAnyDialogOpen(state)) {
    return press.key === 'Escape' ? { kind: 'close-dialogs' } : null;
  }
  if (!press.ctrlKey) return null;

  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  const inEditor = state.view === 'editor' && isDocumentOpen(state);
  switch (key) {
    case 'o':
      return { kind: 'start-task' };
    case 's':
      return inEditor ? { kind: 'save-copy' } : null;
    case 'z': {
      const typing = press.targetTagName === 'INPUT' || press.targetTagName === 'TEXTAREA';
      return isDocumentOpen(state) && !typing ? { kind: 'undo' } : null;
    }
    case 'w':
      return state.view !== 'welcome' ? { kind: 'back-to-start' } : null;
    case 'PageUp':
      return inEditor ? { kind: 'select-page', index: Math.max(0, state.selectedIndex - 1) } : null;
    case 'PageDown':
      return inEditor ? { kind: 'select-page', index: Math.min(state.pages.length - 1, state.selectedIndex + 1) } : null;
    default:
      return null;
  }
}
