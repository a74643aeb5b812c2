import type { Annotation, Box, Page } from '../engine/model';
import type { SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import { annotationKindWord } from '../shared/annotationWords';
import { CENTRED_BOX, nudged, scaled, shiftedForPaste, signatureDraftBox, textDraftBox, type Point } from './draftGeometry';
import type { AppCall, Draft, EditorState, ToolKind } from './editorModel';
import { draftStatus, toolStatus } from './messages';

export type BoxKind = 'highlight' | 'redact';

type TextValues = Pick<EditorState, 'textSizePct' | 'textColor' | 'textFontFamily' | 'textBold' | 'textItalic'>;
type HighlightValues = Pick<EditorState, 'highlightColor' | 'highlightStrength'>;
type SignatureValues = Pick<EditorState, 'sigMode' | 'sigPenColor' | 'sigRememberLocal'>;

/**
 * The editor's annotation operations. New elements carry the id the caller made, and operations on
 * "the current page" carry its uid (null when there is none), so the rules need no clock and no props.
 */
export type DraftAction =
  | { type: 'select-tool'; tool: ToolKind }
  | { type: 'place-at-point'; pageUid: string; point: Point; id: string }
  | { type: 'draw-box'; pageUid: string; box: Box; id: string }
  | { type: 'select-existing'; pageUid: string; annotation: Annotation }
  | { type: 'change-draft'; annotation: Annotation }
  | { type: 'confirm-draft' }
  | { type: 'cancel-draft' }
  | { type: 'delete-draft' }
  | { type: 'place-text-centre'; pageUid: string | null; id: string }
  | { type: 'quick-insert'; text: string; pageUid: string | null; id: string }
  | { type: 'text-input'; text: string }
  | { type: 'text-values'; change: Partial<TextValues> }
  | { type: 'place-box-centre'; kind: BoxKind; pageUid: string | null; id: string }
  | { type: 'highlight-values'; change: Partial<HighlightValues> }
  | { type: 'signature-values'; change: Partial<SignatureValues> }
  | { type: 'arm-signature'; dataUrl: string; label?: string }
  | { type: 'place-signature-centre'; dataUrl: string; label?: string; pageUid: string | null; id: string }
  | { type: 'delete-saved-signature'; id: string }
  | { type: 'nudge-draft'; dx: number; dy: number }
  | { type: 'scale-draft'; factor: number }
  | { type: 'copy-draft' }
  | { type: 'paste'; pageUid: string | null; id: string }
  | { type: 'clear-clipboard' }
  | { type: 'toggle-reading-aid'; aid: 'ruler' | 'magnifier' }
  | { type: 'pages-changed'; pages: readonly Page[] }
  | { type: 'saved-signatures-changed'; list: readonly SavedSignature[] }
  | { type: 'draft-taken' }
  | { type: 'app-calls-sent'; sent: readonly AppCall[] };

const DRAFT_ACTIONS: ReadonlySet<string> = new Set<DraftAction['type']>([
  'select-tool',
  'place-at-point',
  'draw-box',
  'select-existing',
  'change-draft',
  'confirm-draft',
  'cancel-draft',
  'delete-draft',
  'place-text-centre',
  'quick-insert',
  'text-input',
  'text-values',
  'place-box-centre',
  'highlight-values',
  'signature-values',
  'arm-signature',
  'place-signature-centre',
  'delete-saved-signature',
  'nudge-draft',
  'scale-draft',
  'copy-draft',
  'paste',
  'clear-clipboard',
  'toggle-reading-aid',
  'pages-changed',
  'saved-signatures-changed',
  'draft-taken',
  'app-calls-sent',
]);

export function isDraftAction(action: { type: string }): action is DraftAction {
  return DRAFT_ACTIONS.has(action.type);
}

const isBlankText = (annotation: Annotation) => annotation.kind === 'text' && annotation.text.trim() === '';

/** An open draft that would be lost: anything but a text field still empty. */
export const draftHasContent = (state: EditorState): boolean => state.draft !== null && !isBlankText(state.draft.annotation);

function call(state: EditorState, ...calls: AppCall[]): EditorState {
  return { ...state, appCalls: [...state.appCalls, ...calls] };
}

const status = (text: string): AppCall => ({ kind: 'status', text });

function pageIsListed(state: EditorState, pageUid: string): boolean {
  return state.followedPages.some((page) => page.uid === pageUid);
}

/** A new draft replaces any other, which is dropped uncommitted; the tool follows its kind. */
function withNewDraft(state: EditorState, pageUid: string, annotation: Annotation): EditorState {
  return { ...state, draft: { pageUid, annotation, isExisting: false }, activeTool: annotation.kind, mobileSheet: 'none' };
}

/** The text panel shows the values of the text being edited. */
function textValuesOf(state: EditorState, annotation: Annotation): EditorState {
  if (annotation.kind !== 'text') return state;
  return {
    ...state,
    textSizePct: annotation.fontSizePct,
    textColor: annotation.color,
    textFontFamily: annotation.fontFamily ?? 'sans',
    textBold: annotation.bold ?? false,
    textItalic: annotation.italic ?? false,
  };
}

/** Stores a signature on the device when the user asked for that. */
function rememberSignature(state: EditorState, dataUrl: string, label?: string): EditorState {
  return state.sigRememberLocal ? call(state, { kind: 'save-signature', dataUrl, label }) : state;
}

function placeTextDraft(state: EditorState, pageUid: string, point: Point | null, id: string, given?: string): EditorState {
  const text = given ?? state.textInput.trim();
  const annotation: Annotation = {
    id,
    kind: 'text',
    ...textDraftBox(text, state.textSizePct, point),
    text,
    fontSizePct: state.textSizePct,
    color: state.textColor,
    fontFamily: state.textFontFamily,
    bold: state.textBold,
    italic: state.textItalic,
  };
  return call(withNewDraft(state, pageUid, annotation), status(text === '' ? draftStatus.textEmpty : draftStatus.textWithContent));
}

function placeSignatureDraft(
  state: EditorState,
  pageUid: string,
  dataUrl: string,
  point: Point | null,
  id: string,
  label?: string,
): EditorState {
  const remembered = rememberSignature(state, dataUrl, label);
  const annotation: Annotation = { id, kind: 'signature', ...signatureDraftBox(point), dataUrl };
  const placed = { ...withNewDraft(remembered, pageUid, annotation), armedSignatureUrl: null };
  return call(placed, status(draftStatus.signature));
}

function placeBoxDraft(state: EditorState, pageUid: string, kind: BoxKind, box: Box, id: string): EditorState {
  const annotation: Annotation =
    kind === 'highlight'
      ? { id, kind, ...box, color: state.highlightColor, strength: state.highlightStrength }
      : { id, kind, ...box };
  return call(withNewDraft(state, pageUid, annotation), status(kind === 'highlight' ? draftStatus.highlight : draftStatus.redact));
}

function selectTool(state: EditorState, tool: ToolKind): EditorState {
  const cleared = { ...state, draft: null, armedSignatureUrl: null };
  if (tool === state.activeTool) return call({ ...cleared, activeTool: 'none' }, status(toolStatus.ended));
  const chosen: EditorState = { ...cleared, activeTool: tool };
  switch (tool) {
    case 'none':
      return chosen;
    case 'text':
      return call(chosen, status(toolStatus.text));
    case 'signature': {
      const newest = state.followedSignatures[0];
      const signing: EditorState = { ...chosen, sigMode: 'draw', armedSignatureUrl: newest?.dataUrl ?? null };
      return call(signing, status(newest ? toolStatus.signatureArmed : toolStatus.signatureNone));
    }
    case 'highlight':
      return call(chosen, status(toolStatus.highlight));
    case 'redact':
      return call(chosen, status(toolStatus.redact));
  }
}

/** The draft goes into the page list as one step, when it can; either way it ends. */
function commitDraft(state: EditorState, draft: Draft): EditorState {
  const ended: EditorState = { ...state, draft: null, textInput: draft.annotation.kind === 'text' ? '' : state.textInput };
  return call(ended, { kind: 'commit', pageUid: draft.pageUid, annotation: draft.annotation, isExisting: draft.isExisting });
}

function confirmDraft(state: EditorState): EditorState {
  const draft = state.draft;
  if (!draft) return state;
  if (isBlankText(draft.annotation)) return call({ ...state, draft: null }, status(draftStatus.blankDiscarded));
  // A draft whose page has gone cannot be written anywhere; it stays until the user ends it.
  if (!pageIsListed(state, draft.pageUid)) return state;
  return commitDraft(state, draft);
}

function deleteDraft(state: EditorState): EditorState {
  const draft = state.draft;
  if (!draft) return state;
  const ended = { ...state, draft: null };
  if (!draft.isExisting || !pageIsListed(state, draft.pageUid)) return ended;
  return call(ended, { kind: 'delete', pageUid: draft.pageUid, id: draft.annotation.id });
}

function paste(state: EditorState, pageUid: string | null, id: string): EditorState {
  const clipboard = state.clipboard;
  if (!clipboard || pageUid === null) return state;
  let next = state;
  const open = state.draft;
  if (open) {
    next = !isBlankText(open.annotation) && pageIsListed(state, open.pageUid) ? commitDraft(state, open) : { ...state, draft: null };
  }
  const placed = clipboard.sourcePageUid === pageUid ? shiftedForPaste(clipboard.annotation) : clipboard.annotation;
  const annotation = { ...placed, id };
  const number = state.followedPages.findIndex((page) => page.uid === pageUid) + 1;
  const text = clipboard.sourcePageUid === pageUid ? draftStatus.pastedSamePage(number) : draftStatus.pastedOtherPage(number);
  return call(textValuesOf(withNewDraft(next, pageUid, annotation), annotation), status(text));
}

function toggleReadingAid(state: EditorState, aid: 'ruler' | 'magnifier'): EditorState {
  const settings = state.followedSettings;
  const on = aid === 'ruler' ? !settings.readingRuler : !settings.magnifierEnabled;
  // Switching an aid on shows it at once, so a tool without a draft ends quietly; a draft keeps it paused.
  const next = on && state.draft === null && state.activeTool !== 'none' ? { ...state, activeTool: 'none' as const, armedSignatureUrl: null } : state;
  const changed: Settings = aid === 'ruler' ? { ...settings, readingRuler: on } : { ...settings, magnifierEnabled: on };
  // The status follows the setting itself, whichever control changed it (the workspace says it).
  return call(next, { kind: 'change-settings', settings: changed });
}

/**
 * A draft of an existing element is a copy of its box before the page changed; once its page
 * is turned or gone that box no longer belongs there, and once the element itself is gone (an
 * undo took back the step that placed it) there is nothing left to edit: the draft ends as if
 * cancelled.
 */
function followPages(state: EditorState, pages: readonly Page[]): EditorState {
  const next = { ...state, followedPages: pages };
  const draft = state.draft;
  if (!draft?.isExisting) return next;
  const before = state.followedPages.find((page) => page.uid === draft.pageUid);
  const now = pages.find((page) => page.uid === draft.pageUid);
  const stillPlaced = now?.annotations.some((annotation) => annotation.id === draft.annotation.id) ?? false;
  if (now && before && now.rotation === before.rotation && stillPlaced) return next;
  return { ...next, draft: null };
}

/** A signature deleted from the device, wherever that happened, is never placed afterwards. */
function followSignatures(state: EditorState, list: readonly SavedSignature[]): EditorState {
  const armed = state.armedSignatureUrl;
  const wasSaved = armed !== null && state.followedSignatures.some((entry) => entry.dataUrl === armed);
  const stillSaved = armed !== null && list.some((entry) => entry.dataUrl === armed);
  return { ...state, followedSignatures: list, armedSignatureUrl: wasSaved && !stillSaved ? null : armed };
}

function withDraftAnnotation(state: EditorState, change: (annotation: Annotation) => Annotation): EditorState {
  return state.draft ? { ...state, draft: { ...state.draft, annotation: change(state.draft.annotation) } } : state;
}

export function draftReducer(state: EditorState, action: DraftAction): EditorState {
  switch (action.type) {
    case 'select-tool':
      return selectTool(state, action.tool);

    case 'place-at-point':
      if (state.draft !== null) return state;
      if (state.activeTool === 'signature' && state.armedSignatureUrl !== null) {
        return placeSignatureDraft(state, action.pageUid, state.armedSignatureUrl, action.point, action.id);
      }
      if (state.activeTool === 'text') return placeTextDraft(state, action.pageUid, action.point, action.id);
      return state;

    case 'draw-box':
      if (state.activeTool !== 'highlight' && state.activeTool !== 'redact') return state;
      return placeBoxDraft(state, action.pageUid, state.activeTool, action.box, action.id);

    case 'select-existing': {
      const selected: EditorState = {
        ...state,
        draft: { pageUid: action.pageUid, annotation: { ...action.annotation }, isExisting: true },
        activeTool: action.annotation.kind,
      };
      return call(textValuesOf(selected, action.annotation), status(draftStatus.selected));
    }

    case 'change-draft':
      return withDraftAnnotation(state, () => action.annotation);

    case 'confirm-draft':
      return confirmDraft(state);

    case 'cancel-draft':
      return state.draft ? call({ ...state, draft: null }, status(draftStatus.cancelled)) : state;

    case 'delete-draft':
      return deleteDraft(state);

    case 'place-text-centre':
      return action.pageUid === null ? state : placeTextDraft(state, action.pageUid, null, action.id);

    case 'quick-insert':
      if (state.draft?.annotation.kind === 'text') {
        return withDraftAnnotation(state, (annotation) => ({ ...annotation, text: action.text }));
      }
      return action.pageUid === null ? state : placeTextDraft(state, action.pageUid, null, action.id, action.text);

    case 'text-input':
      return { ...state, textInput: action.text };

    case 'text-values': {
      const next = { ...state, ...action.change };
      const { textSizePct, textColor, textFontFamily, textBold, textItalic } = action.change;
      return withDraftAnnotation(next, (annotation) =>
        annotation.kind !== 'text'
          ? annotation
          : {
              ...annotation,
              fontSizePct: textSizePct ?? annotation.fontSizePct,
              color: textColor ?? annotation.color,
              fontFamily: textFontFamily ?? annotation.fontFamily,
              bold: textBold ?? annotation.bold,
              italic: textItalic ?? annotation.italic,
            },
      );
    }

    case 'place-box-centre':
      return action.pageUid === null ? state : placeBoxDraft(state, action.pageUid, action.kind, CENTRED_BOX, action.id);

    case 'highlight-values':
      return { ...state, ...action.change };

    case 'signature-values': {
      const next = { ...state, ...action.change };
      return action.change.sigMode === undefined ? next : { ...next, armedSignatureUrl: null };
    }

    case 'arm-signature': {
      const remembered = action.label === undefined ? state : rememberSignature(state, action.dataUrl, action.label);
      return call({ ...remembered, armedSignatureUrl: action.dataUrl, mobileSheet: 'none' }, status(draftStatus.armed));
    }

    case 'place-signature-centre':
      if (action.pageUid === null) return state;
      return placeSignatureDraft(state, action.pageUid, action.dataUrl, null, action.id, action.label);

    case 'delete-saved-signature':
      return call(state, { kind: 'delete-signature', id: action.id }, status(draftStatus.savedSignatureDeleted));

    case 'nudge-draft':
      return withDraftAnnotation(state, (annotation) => nudged(annotation, action.dx, action.dy));

    case 'scale-draft':
      return withDraftAnnotation(state, (annotation) => scaled(annotation, action.factor));

    case 'copy-draft': {
      const draft = state.draft;
      if (!draft) return state;
      if (isBlankText(draft.annotation)) return call(state, status(draftStatus.copyBlank));
      const copied = { ...state, clipboard: { annotation: { ...draft.annotation }, sourcePageUid: draft.pageUid } };
      return call(copied, status(draftStatus.copied(annotationKindWord(draft.annotation.kind))));
    }

    case 'paste':
      return paste(state, action.pageUid, action.id);

    case 'clear-clipboard':
      return call({ ...state, clipboard: null }, status(draftStatus.clipboardCleared));

    case 'toggle-reading-aid':
      return toggleReadingAid(state, action.aid);

    case 'pages-changed':
      return state.followedPages === action.pages ? state : followPages(state, action.pages);

    case 'saved-signatures-changed':
      return state.followedSignatures === action.list ? state : followSignatures(state, action.list);

    case 'draft-taken':
      return state.draft ? { ...state, draft: null, textInput: state.draft.annotation.kind === 'text' ? '' : state.textInput } : state;

    case 'app-calls-sent':
      // Calls listed after this batch was taken stay for the next round.
      return state.appCalls.length === 0 ? state : { ...state, appCalls: state.appCalls.slice(action.sent.length) };
  }
}
