import { useEffect, useLayoutEffect, useRef, type Dispatch, type RefObject } from 'react';
import { newAnnotationId, type FontFamily, type HighlightColor, type HighlightStrength, type Page } from '../engine/model';
import type { PageOperations } from '../operations';
import { isModalDialogOpen } from '../shared/modalLayers';
import { draftHasContent, type BoxKind } from './drafts';
import type { AppCall, EditorOperations, EditorState, SignatureMode, ToolKind } from './editorModel';
import type { EditorAction } from './editorState';

/** What the workspace's listeners read: the latest props and state, kept current on every draw. */
export type Latest = RefObject<{ props: { pages: readonly Page[]; operations: EditorOperations }; state: EditorState }>;

/** Makes the calls the annotation rules listed, in order, once per list, right after drawing. */
export function useAppCalls(calls: readonly AppCall[], latest: Latest, dispatch: Dispatch<EditorAction>): void {
  useLayoutEffect(() => {
    if (calls.length === 0) return;
    const { pages, operations } = latest.current.props;
    // The page's index is looked up now, in the list the application holds at this moment.
    const indexOf = (uid: string) => pages.findIndex((page) => page.uid === uid);
    for (const entry of calls) {
      switch (entry.kind) {
        case 'commit': {
          const index = indexOf(entry.pageUid);
          if (index !== -1) operations.pages.commitAnnotation(index, entry.annotation, entry.isExisting);
          break;
        }
        case 'delete': {
          const index = indexOf(entry.pageUid);
          if (index !== -1) operations.pages.deleteAnnotation(index, entry.id);
          break;
        }
        case 'status':
          operations.status.showStatus(entry.text);
          break;
        case 'save-signature':
          operations.signatures.saveSignature(entry.dataUrl, entry.label);
          break;
        case 'delete-signature':
          operations.signatures.deleteSignature(entry.id);
          break;
        case 'change-settings':
          operations.settings.changeSettings(entry.settings);
          break;
      }
    }
    dispatch({ type: 'app-calls-sent', sent: calls });
  }, [calls, latest, dispatch]);
}

/**
 * Lends the open draft to the exports, which confirm it before they write, and tells the
 * application whether a draft would be lost by closing.
 */
export function useOpenDraftReport(hasContent: boolean, latest: Latest, dispatch: Dispatch<EditorAction>, pages: PageOperations): void {
  // The application starts from "nothing open" and hears every change from there.
  const reported = useRef(false);
  useEffect(() => {
    if (reported.current === hasContent) return;
    reported.current = hasContent;
    pages.reportOpenDraft(hasContent);
  }, [pages, hasContent]);
  useEffect(
    () => () => {
      if (reported.current) pages.reportOpenDraft(false);
      reported.current = false;
    },
    [pages],
  );
  useEffect(
    () =>
      pages.holdOpenDraft({
        takeOpenDraft: () => {
          const draft = latest.current.state.draft;
          if (draft) dispatch({ type: 'draft-taken' });
          return draft;
        },
      }),
    [pages, latest, dispatch],
  );
}

function isEditable(element: Element | null): boolean {
  if (!element) return false;
  return element.tagName === 'INPUT' || element.tagName === 'TEXTAREA' || (element as HTMLElement).isContentEditable;
}

/** Text the user selected, in a field or in the page: Ctrl+C then copies that text, not the element. */
function hasTextSelection(): boolean {
  const focused = document.activeElement;
  if (focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement) {
    try {
      if (focused.selectionStart !== null && focused.selectionStart !== focused.selectionEnd) return true;
    } catch {
      // Inputs without a text selection (checkboxes) throw on reading it.
    }
  }
  return (window.getSelection()?.toString() ?? '') !== '';
}

/** Copying hands the keyboard back to the page, so the next Ctrl+V pastes the element. */
function leaveTextField(): void {
  const focused = document.activeElement;
  if (focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement) focused.blur();
}

/** Ctrl+C and Ctrl+V (or Cmd) copy and paste the element, wherever the keyboard is in the editor. */
export function useDraftKeys(latest: Latest, dispatch: Dispatch<EditorAction>, currentPageUid: () => string | null): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey || isModalDialogOpen()) return;
      const key = event.key.toLowerCase();
      const state = latest.current.state;
      if (key === 'c' && state.draft) {
        if (hasTextSelection()) return;
        event.preventDefault();
        if (draftHasContent(state)) leaveTextField();
        dispatch({ type: 'copy-draft' });
      } else if (key === 'v' && state.clipboard) {
        if (isEditable(document.activeElement)) return;
        event.preventDefault();
        dispatch({ type: 'paste', pageUid: currentPageUid(), id: newAnnotationId() });
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [latest, dispatch, currentPageUid]);
}

/** The editor's annotation operations, as the tools rail and the signature panel call them. */
export interface AnnotationOperations {
  onSelectTool: (tool: ToolKind) => void;
  onTextInputChange: (text: string) => void;
  onTextSizeChange: (value: number) => void;
  onTextColorChange: (value: string) => void;
  onTextFontFamilyChange: (value: FontFamily) => void;
  onTextBoldChange: (value: boolean) => void;
  onTextItalicChange: (value: boolean) => void;
  onQuickInsertText: (text: string) => void;
  onPlaceTextCenter: () => void;
  onSigModeChange: (mode: SignatureMode) => void;
  onSigPenColorChange: (color: string) => void;
  onSigRememberChange: (remember: boolean) => void;
  /** `label` only for a signature made just now; a saved one is armed without. */
  onArmSignature: (dataUrl: string, label?: string) => void;
  onPlaceSignatureCenter: (dataUrl: string, label?: string) => void;
  onDeleteSavedSignature: (id: string) => void;
  onHighlightColorChange: (value: HighlightColor) => void;
  onHighlightStrengthChange: (value: HighlightStrength) => void;
  onPlaceBoxCenter: (kind: BoxKind) => void;
  onNudgeDraft: (dx: number, dy: number) => void;
  onScaleDraft: (factor: number) => void;
  onCopyDraft: () => void;
  onPasteCopied: () => void;
  onClearCopied: () => void;
  onToggleReadingRuler: () => void;
  onToggleMagnifier: () => void;
}

/** Made once per workspace; placing on "the current page" asks for it at the moment of the call. */
export function annotationOperations(dispatch: Dispatch<EditorAction>, currentPageUid: () => string | null): AnnotationOperations {
  return {
    onSelectTool: (tool) => dispatch({ type: 'select-tool', tool }),
    onTextInputChange: (text) => dispatch({ type: 'text-input', text }),
    onTextSizeChange: (textSizePct) => dispatch({ type: 'text-values', change: { textSizePct } }),
    onTextColorChange: (textColor) => dispatch({ type: 'text-values', change: { textColor } }),
    onTextFontFamilyChange: (textFontFamily) => dispatch({ type: 'text-values', change: { textFontFamily } }),
    onTextBoldChange: (textBold) => dispatch({ type: 'text-values', change: { textBold } }),
    onTextItalicChange: (textItalic) => dispatch({ type: 'text-values', change: { textItalic } }),
    onQuickInsertText: (text) => dispatch({ type: 'quick-insert', text, pageUid: currentPageUid(), id: newAnnotationId() }),
    onPlaceTextCenter: () => dispatch({ type: 'place-text-centre', pageUid: currentPageUid(), id: newAnnotationId() }),
    onSigModeChange: (sigMode) => dispatch({ type: 'signature-values', change: { sigMode } }),
    onSigPenColorChange: (sigPenColor) => dispatch({ type: 'signature-values', change: { sigPenColor } }),
    onSigRememberChange: (sigRememberLocal) => dispatch({ type: 'signature-values', change: { sigRememberLocal } }),
    onArmSignature: (dataUrl, label) => dispatch({ type: 'arm-signature', dataUrl, label }),
    onPlaceSignatureCenter: (dataUrl, label) =>
      dispatch({ type: 'place-signature-centre', dataUrl, label, pageUid: currentPageUid(), id: newAnnotationId() }),
    onDeleteSavedSignature: (id) => dispatch({ type: 'delete-saved-signature', id }),
    onHighlightColorChange: (highlightColor) => dispatch({ type: 'highlight-values', change: { highlightColor } }),
    onHighlightStrengthChange: (highlightStrength) => dispatch({ type: 'highlight-values', change: { highlightStrength } }),
    onPlaceBoxCenter: (kind) => dispatch({ type: 'place-box-centre', kind, pageUid: currentPageUid(), id: newAnnotationId() }),
    onNudgeDraft: (dx, dy) => dispatch({ type: 'nudge-draft', dx, dy }),
    onScaleDraft: (factor) => dispatch({ type: 'scale-draft', factor }),
    onCopyDraft: () => dispatch({ type: 'copy-draft' }),
    onPasteCopied: () => dispatch({ type: 'paste', pageUid: currentPageUid(), id: newAnnotationId() }),
    onClearCopied: () => dispatch({ type: 'clear-clipboard' }),
    onToggleReadingRuler: () => dispatch({ type: 'toggle-reading-aid', aid: 'ruler' }),
    onToggleMagnifier: () => dispatch({ type: 'toggle-reading-aid', aid: 'magnifier' }),
  };
}
