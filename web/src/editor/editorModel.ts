/**
 * The shape of what the editor keeps while it is shown, shared by its rules (editorState, drafts),
 * their effects and its views, which import it rather than each other.
 */
import type { Annotation, FontFamily, HighlightColor, HighlightStrength, Page } from '../engine/model';
import type { AppOperations, OpenDraft } from '../operations';
import type { SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import type { SignatureMode } from '../signatures/SignaturePanel';
import type { Zoom } from './zoom';

/** The operation slices the editor uses. */
export type EditorOperations = Pick<AppOperations, 'views' | 'files' | 'pages' | 'exports' | 'status' | 'settings' | 'signatures'>;

export type ToolKind = 'none' | 'text' | 'signature' | 'highlight' | 'redact';
export type MobileSheet = 'none' | 'pages' | 'tools';
export type { SignatureMode };

/** The one annotation being placed or edited: a working copy until it is confirmed. */
export type Draft = OpenDraft;

/** The editor's own clipboard of one annotation; never the system clipboard. */
export interface ClipboardEntry {
  annotation: Annotation;
  sourcePageUid: string;
}

/**
 * What the annotation rules ask of the application. The reducer stays pure by listing the calls in
 * the state; the workspace makes them right after drawing, in order, and takes them off the list.
 */
export type AppCall =
  | { kind: 'commit'; pageUid: string; annotation: Annotation; isExisting: boolean }
  | { kind: 'delete'; pageUid: string; id: string }
  | { kind: 'status'; text: string }
  | { kind: 'save-signature'; dataUrl: string; label?: string }
  | { kind: 'delete-signature'; id: string }
  | { kind: 'change-settings'; settings: Settings };

/** Everything the editor keeps while it is shown; leaving the editor discards it. */
export interface EditorState {
  zoom: Zoom;
  focusRead: boolean;
  mobileSheet: MobileSheet;
  stageWidth: number;
  activeTool: ToolKind;
  draft: Draft | null;
  clipboard: ClipboardEntry | null;
  textInput: string;
  textSizePct: number;
  /** "#" and six hex digits. */
  textColor: string;
  textFontFamily: FontFamily;
  textBold: boolean;
  textItalic: boolean;
  sigMode: SignatureMode;
  sigPenColor: string;
  sigRememberLocal: boolean;
  armedSignatureUrl: string | null;
  highlightColor: HighlightColor;
  highlightStrength: HighlightStrength;
  speaking: boolean;
  slowSpeech: boolean;
  /** The settings record the values marked "follows" were last taken from. */
  followedSettings: Settings;
  /** The page list as last seen: where drafts may be committed. */
  followedPages: readonly Page[];
  /** The saved signatures as last seen, newest first. */
  followedSignatures: readonly SavedSignature[];
  /** Calls to the application that the last changes asked for, oldest first. */
  appCalls: readonly AppCall[];
}
