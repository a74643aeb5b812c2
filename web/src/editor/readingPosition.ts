import { useSyncExternalStore } from 'react';
import { clamp } from '../shared/clamp';
import { RULER_MAX, RULER_MIN } from './readingAids';

/** The last mouse position over a drawn page sheet, for the magnifier lens. */
export interface MagnifierPointer {
  clientX: number;
  clientY: number;
  canvas: HTMLCanvasElement;
  /** The page the canvas shows, whose redactions the lens paints over. */
  pageUid: string;
}

/** Where the reading aids are: they change with every mouse move, so they live apart from the editor's state. */
export interface ReadingPosition {
  /** The ruler band's centre in percent of the current sheet's height; always within 4 and 92. */
  rulerPercent: number;
  magnifierPointer: MagnifierPointer | null;
}

/** What the editor's state and the settings say about the aids at the moment. */
export interface ReadingAidsRules {
  /** A tool is active or a draft exists. */
  paused: boolean;
  ruler: boolean;
  rulerFollowsMouse: boolean;
  magnifier: boolean;
}

export type ReadingPositionAction =
  | { type: 'ruler-follow'; percent: number }
  | { type: 'ruler-step'; delta: number }
  | { type: 'magnifier-move'; pointer: MagnifierPointer }
  | { type: 'magnifier-leave' };

export const INITIAL_READING_POSITION: ReadingPosition = { rulerPercent: 32, magnifierPointer: null };

export function readingPositionReducer(position: ReadingPosition, action: ReadingPositionAction, rules: ReadingAidsRules): ReadingPosition {
  switch (action.type) {
    case 'ruler-follow':
      if (rules.paused || !rules.ruler || !rules.rulerFollowsMouse) return position;
      return withRulerPercent(position, action.percent);
    case 'ruler-step':
      return withRulerPercent(position, position.rulerPercent + action.delta);
    case 'magnifier-move': {
      if (rules.paused || !rules.magnifier) return position;
      const { pointer } = action;
      const last = position.magnifierPointer;
      if (last && last.clientX === pointer.clientX && last.clientY === pointer.clientY && last.canvas === pointer.canvas) return position;
      return { ...position, magnifierPointer: pointer };
    }
    case 'magnifier-leave':
      return position.magnifierPointer === null ? position : { ...position, magnifierPointer: null };
  }
}

/** A paused or switched-off lens forgets where the mouse was, so it does not come back there by itself. */
export function underRules(position: ReadingPosition, rules: ReadingAidsRules): ReadingPosition {
  return position.magnifierPointer !== null && (rules.paused || !rules.magnifier) ? { ...position, magnifierPointer: null } : position;
}

function withRulerPercent(position: ReadingPosition, percent: number): ReadingPosition {
  const bounded = clamp(percent, RULER_MIN, RULER_MAX);
  return position.rulerPercent === bounded ? position : { ...position, rulerPercent: bounded };
}

export interface ReadingPositionStore {
  get(): ReadingPosition;
  subscribe(listener: () => void): () => void;
  dispatch(action: ReadingPositionAction): void;
  /** The editor hands over the rules after every change of its state or the settings. */
  setRules(rules: ReadingAidsRules): void;
}

/** Made once per editor: the ruler starts at 32 % each time the editor is shown. */
export function createReadingPositionStore(rules: ReadingAidsRules): ReadingPositionStore {
  let position = INITIAL_READING_POSITION;
  let current = rules;
  const listeners = new Set<() => void>();
  const change = (next: ReadingPosition) => {
    if (next === position) return;
    position = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => position,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispatch: (action) => change(readingPositionReducer(position, action, current)),
    setRules(next) {
      current = next;
      change(underRules(position, next));
    },
  };
}

/** One value of the reading position; only the components that read it draw again when it changes. */
export function useReadingPosition<T>(store: ReadingPositionStore, select: (position: ReadingPosition) => T): T {
  return useSyncExternalStore(store.subscribe, () => select(store.get()));
}
