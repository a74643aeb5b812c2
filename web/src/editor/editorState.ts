import type { Page } from '../engine/model';
import type { SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import { draftReducer, isDraftAction, type DraftAction } from './drafts';
import type { EditorState, MobileSheet } from './editorModel';
import { stepZoom, targetWidthFor, type Zoom } from './zoom';

export function initialEditorState(
  settings: Settings,
  pages: readonly Page[] = [],
  savedSignatures: readonly SavedSignature[] = [],
): EditorState {
  return {
    zoom: settings.defaultZoom,
    focusRead: false,
    mobileSheet: 'none',
    stageWidth: 640,
    activeTool: 'none',
    draft: null,
    clipboard: null,
    textInput: '',
    textSizePct: settings.defaultTextSizePct,
    textColor: settings.defaultTextColor,
    textFontFamily: 'sans',
    textBold: false,
    textItalic: false,
    sigMode: 'draw',
    sigPenColor: '#13203b',
    sigRememberLocal: settings.rememberSignatureDefault,
    armedSignatureUrl: null,
    highlightColor: settings.defaultHighlightColor,
    highlightStrength: settings.defaultHighlightStrength,
    speaking: false,
    slowSpeech: settings.slowSpeechDefault,
    followedSettings: settings,
    followedPages: pages,
    followedSignatures: savedSignatures,
    appCalls: [],
  };
}

/** Editor values that are set again from a settings field whenever that field changes. */
const FOLLOWS = [
  ['zoom', 'defaultZoom'],
  ['textSizePct', 'defaultTextSizePct'],
  ['textColor', 'defaultTextColor'],
  ['sigRememberLocal', 'rememberSignatureDefault'],
  ['highlightColor', 'defaultHighlightColor'],
  ['highlightStrength', 'defaultHighlightStrength'],
  ['slowSpeech', 'slowSpeechDefault'],
] as const satisfies readonly (readonly [keyof EditorState, keyof Settings])[];

export type EditorAction =
  | DraftAction
  | { type: 'settings-changed'; settings: Settings }
  | { type: 'step-zoom'; delta: number }
  | { type: 'set-zoom'; zoom: Zoom }
  | { type: 'set-focus-read'; on: boolean }
  | { type: 'toggle-mobile-sheet'; sheet: Exclude<MobileSheet, 'none'> }
  | { type: 'close-mobile-sheet' }
  | { type: 'stage-width'; width: number }
  | { type: 'set-speaking'; on: boolean }
  | { type: 'toggle-slow-speech' };

export function editorReducer(state: EditorState, action: EditorAction): EditorState {
  if (isDraftAction(action)) return draftReducer(state, action);
  switch (action.type) {
    case 'settings-changed': {
      const previous = state.followedSettings;
      if (previous === action.settings) return state;
      const next: EditorState = { ...state, followedSettings: action.settings };
      for (const [field, setting] of FOLLOWS) {
        if (previous[setting] !== action.settings[setting]) {
          (next as unknown as Record<string, unknown>)[field] = action.settings[setting];
        }
      }
      return next;
    }
    case 'step-zoom':
      return withZoom(state, stepZoom(state.zoom, action.delta, fitWidth(state)));
    case 'set-zoom':
      return withZoom(state, action.zoom);
    case 'set-focus-read':
      if (state.focusRead === action.on) return state;
      // Focus reading shows the document alone: a tool, a draft or an armed signature would be hidden.
      return action.on
        ? { ...state, focusRead: true, activeTool: 'none', draft: null, armedSignatureUrl: null }
        : { ...state, focusRead: false };
    case 'toggle-mobile-sheet':
      return { ...state, mobileSheet: state.mobileSheet === action.sheet ? 'none' : action.sheet };
    case 'close-mobile-sheet':
      return state.mobileSheet === 'none' ? state : { ...state, mobileSheet: 'none' };
    case 'stage-width':
      return state.stageWidth === action.width ? state : { ...state, stageWidth: action.width };
    case 'set-speaking':
      return state.speaking === action.on ? state : { ...state, speaking: action.on };
    case 'toggle-slow-speech':
      return { ...state, slowSpeech: !state.slowSpeech };
  }
}

function withZoom(state: EditorState, zoom: Zoom): EditorState {
  return state.zoom === zoom ? state : { ...state, zoom };
}

/** The page width at "fit" on the stage as it is now. */
export const fitWidth = (state: EditorState): number => targetWidthFor('fit', state.stageWidth, state.focusRead);

/** Ruler and magnifier rest while a tool is active or an annotation is being placed. */
export const readingAidsPaused = (state: EditorState): boolean => state.activeTool !== 'none' || state.draft !== null;

/** A click on a page places an element. */
export const clickToPlaceActive = (state: EditorState): boolean =>
  state.draft === null &&
  (state.activeTool === 'text' || (state.activeTool === 'signature' && state.armedSignatureUrl !== null));

export type StageBanner = 'signature' | 'text' | null;

/** Which hint the banner over the stage shows. */
export function stageBanner(state: EditorState): StageBanner {
  if (state.draft !== null) return null;
  if (state.activeTool === 'signature' && state.armedSignatureUrl !== null) return 'signature';
  if (state.activeTool === 'text') return 'text';
  return null;
}
