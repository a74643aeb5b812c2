import { isDocumentOpen } from './appState';
import { dropOverlay } from './messages';
import type { AppState, OpenMode } from './types';

export interface DropRoute {
  mode: OpenMode;
  /** "first": only the first dropped file is opened. */
  files: 'all' | 'first';
}

/** Where dropped files go, by the first matching row; null when nothing was dropped. */
export function routeDrop(state: AppState, fileCount: number): DropRoute | null {
  if (fileCount < 1) return null;
  if (state.view === 'intake-combine') return { mode: 'combine-queue', files: 'all' };
  if (state.view === 'intake-split') return { mode: 'split', files: 'first' };
  if (state.view === 'intake-compress') return { mode: 'compress', files: 'first' };
  if (isDocumentOpen(state)) return { mode: 'append', files: 'all' };
  if (fileCount >= 2) return { mode: 'combine-queue', files: 'all' };
  return { mode: 'edit', files: 'all' };
}

/** The second line of the drop overlay, after what a drop would do now. */
export function dropOverlayLine(state: AppState): string {
  if (state.view === 'intake-combine') return dropOverlay.combine;
  if (state.view === 'intake-split') return dropOverlay.split;
  if (state.view === 'intake-compress') return dropOverlay.compress;
  if (isDocumentOpen(state)) return dropOverlay.append;
  return dropOverlay.open;
}
