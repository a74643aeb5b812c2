import { startTransition, useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { dropEarlyDrawing } from '../engine/earlyDrawing';
import { newAnnotationId, type Annotation, type Page, type SourceMap } from '../engine/model';
import { getPageText, type RenderResult } from '../engine/rendering';
import type { SavedSignature } from '../preferences/savedSignatures';
import type { Settings } from '../preferences/settings';
import { createPictureZones, SHEET_KEEP_MARGIN, SHEET_RENDER_MARGIN, type PictureZones } from '../pageViews/nearView';
import { usePageDrag } from '../pageViews/pageDrag';
import type { OverlayEvents } from './AnnotationOverlay';
import { keepDocumentClear } from './bottomRoom';
import { PROBE_SHARE } from './currentPage';
import { annotationOperations, useAppCalls, useDraftKeys, useOpenDraftReport } from './draftEffects';
import { draftHasContent, type DraftAction } from './drafts';
import type { EditorOperations } from './editorModel';
import { clickToPlaceActive, editorReducer, fitWidth, initialEditorState, readingAidsPaused, stageBanner } from './editorState';
import { FloatingControls } from './FloatingControls';
import { withSpacers } from './listWindow';
import { MagnifierLens } from './MagnifierLens';
import { focusStatus, readingAidStatus, stage as stageText } from './messages';
import { MobileDock } from './MobileDock';
import { PagesRail } from './PagesRail';
import { PageSheet } from './PageSheet';
import { browserSpeechEngine, createReadAloud } from './readAloud';
import { createReadingPositionStore, type ReadingAidsRules } from './readingPosition';
import { createSheetQueue } from './sheetQueue';
import { useSheetWindow } from './sheetWindow';
import { keyScrolls, reducedMotionWanted, scrollMarginTop } from './scrolling';
import { ToolsRail } from './ToolsRail';
import { createWheelZoomGate, stageWidthFor, targetWidthFor, zoomKeyAction, type Zoom } from './zoom';

/**
 * The longest the rest of the editor waits for the first page. Its drawing ends, drawn or failed,
 * well before this; the wait is for a page that never starts (its file gone). A shorter wait would
 * bring the rest in while a loaded machine is still drawing the page, and slow it down.
 */
const FIRST_PAGE_WAIT_MS = 10_000;

/** Whether an element is drawn at all: a hidden rail's tool or a sheet's element out of the list takes no focus. */
function isShown(element: HTMLElement): boolean {
  return typeof element.checkVisibility === 'function' ? element.checkVisibility() : element.getClientRects().length > 0;
}

export interface EditorWorkspaceProps {
  pages: readonly Page[];
  sources: SourceMap;
  selectedIndex: number;
  /** Every new value asks for the current page to be scrolled into view. */
  scrollRequestToken: number;
  settings: Settings;
  savedSignatures: readonly SavedSignature[];
  busy: boolean;
  operations: EditorOperations;
}

interface PageCallbacks {
  registerSheet: (element: HTMLElement | null) => void;
  activate: () => void;
  drawn: (size: RenderResult) => void;
  drawFailed: () => void;
  selectThumb: () => void;
  /** The overlay's calls, bound to this page. */
  overlay: OverlayEvents;
  magnifierMove: (clientX: number, clientY: number, canvas: HTMLCanvasElement) => void;
}

/**
 * The editor: pages rail, document stage with its floating controls, tools rail and the
 * phone dock. It owns the view (zoom, focus reading, open sheet, lazy pictures, the current
 * page while scrolling) and calls the application's operations for every change of the page list.
 */
export function EditorWorkspace(props: EditorWorkspaceProps) {
  const { pages, sources, selectedIndex, scrollRequestToken, settings, savedSignatures, busy } = props;
  const [state, dispatch] = useReducer(editorReducer, props, (first) =>
    initialEditorState(first.settings, first.pages, first.savedSignatures),
  );
  if (state.followedSettings !== settings) dispatch({ type: 'settings-changed', settings });
  if (state.followedPages !== pages) dispatch({ type: 'pages-changed', pages });
  if (state.followedSignatures !== savedSignatures) dispatch({ type: 'saved-signatures-changed', list: savedSignatures });

  // The latest values for listeners and per-page callbacks that are created once.
  const latest = useRef({ props, state });
  latest.current = { props, state };

  // Ruler and lens follow the mouse apart from the rest of the editor, which need not draw again per move.
  const aidsPaused = readingAidsPaused(state);
  const aidRules: ReadingAidsRules = {
    paused: aidsPaused,
    ruler: settings.readingRuler,
    rulerFollowsMouse: settings.readingRulerFollowMouse,
    magnifier: settings.magnifierEnabled,
  };
  const [readingPosition] = useState(() => createReadingPositionStore(aidRules));
  useLayoutEffect(() => readingPosition.setRules(aidRules));

  const stageRef = useRef<HTMLElement>(null);
  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const placeScroller = useCallback((element: HTMLDivElement | null) => {
    scrollerRef.current = element;
    setScroller(element);
  }, []);
  const controlsRef = useRef<HTMLDivElement>(null);
  const dockRef = useRef<HTMLElement>(null);
  const [stack, setStack] = useState<HTMLDivElement | null>(null);
  const sheetElements = useRef(new Map<string, HTMLElement>());
  const lastScrollToken = useRef(0);
  // After a scroll request the requested page stays current until the user scrolls himself. Neither its
  // arrival nor a time limit ends that: on a busy machine the scroll takes seconds, pages whose size
  // settles meanwhile move it back and forth, and near the end the page below may sit nearer the probe.
  // `low` and `high` bound the request's way: where the view started and every target it was given;
  // once there, the target alone.
  const pendingScroll = useRef<{ target: number; uid: string; low: number; high: number } | null>(null);
  const [wheelZoomGate] = useState(() => createWheelZoomGate());
  // A document just opened shows the stage with its first sheet alone, drawn at the measured width;
  // the other sheets are placed, and the thumbnails and the tools column laid out, once that page
  // shows (or its drawing failed), so that none of it holds up the first picture.
  const [firstPageShown, setFirstPageShown] = useState(false);
  // Rendered after the picture's own update is on screen, and in slices: the picture is shown
  // without waiting for the rest of the editor to be built.
  const showRest = useCallback(() => startTransition(() => setFirstPageShown(true)), []);
  useEffect(() => {
    if (firstPageShown) return undefined;
    const timer = setTimeout(showRest, FIRST_PAGE_WAIT_MS);
    return () => clearTimeout(timer);
  }, [firstPageShown, showRest]);
  // A first page drawn early for an editor closed before its sheet took it over is not kept.
  useEffect(() => () => dropEarlyDrawing(), []);
  // Coming back to a document at another page places the sheets at once: that page is the one to draw.
  const [placeAtOnce] = useState(selectedIndex !== 0);
  const [drawQueue] = useState(() => createSheetQueue());
  // Sheets are placed once the stage has been measured, so that the first pictures are drawn at their final width.
  const [sheetZones, setSheetZones] = useState<PictureZones | null>(null);

  // The scroller's visible height, read when it changes size rather than per scroll event.
  const scrollerHeight = useRef(0);

  useLayoutEffect(() => {
    const stageElement = stageRef.current!;
    const scroller = scrollerRef.current!;
    const zones = createPictureZones(scroller, SHEET_RENDER_MARGIN, SHEET_KEEP_MARGIN);
    const measure = () => {
      scrollerHeight.current = scroller.clientHeight;
      dispatch({ type: 'stage-width', width: stageWidthFor(stageElement.clientWidth) });
      setSheetZones(zones);
    };
    // The observer's first report comes once the browser has laid the editor out anyway: reading
    // the sizes here instead would make it lay out the whole editor in the middle of this task.
    const resizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    if (resizes) {
      resizes.observe(stageElement);
      resizes.observe(scroller);
    } else measure();
    const stopClearing = keepDocumentClear(stageElement, controlsRef.current!, dockRef.current!);

    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey) return;
      // The browser's own page zoom never applies over the document.
      event.preventDefault();
      const step = wheelZoomGate(event.deltaY);
      if (step !== 0) dispatch({ type: 'step-zoom', delta: step });
    };
    scroller.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      scroller.removeEventListener('wheel', onWheel);
      resizes?.disconnect();
      stopClearing();
      zones.disconnect();
    };
  }, [wheelZoomGate]);

  /** The uid of the current page, where centred placing and pasting act. */
  const currentPageUid = useCallback(() => {
    const { pages: list, selectedIndex: current } = latest.current.props;
    return list[current]?.uid ?? null;
  }, []);
  const [annotationCalls] = useState(() => annotationOperations(dispatch, currentPageUid));
  useAppCalls(state.appCalls, latest, dispatch);
  useOpenDraftReport(draftHasContent(state), latest, dispatch, props.operations.pages);
  useDraftKeys(latest, dispatch, currentPageUid);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current.state;
      if (event.key === 'Escape') {
        // An open phone sheet closes first, as any other layer over the document does.
        if (current.mobileSheet !== 'none' && current.draft === null && !event.defaultPrevented) {
          event.preventDefault();
          dispatch({ type: 'close-mobile-sheet' });
          return;
        }
        if (current.focusRead && current.draft === null) {
          dispatch({ type: 'set-focus-read', on: false });
          // The status said focus reading was on; it says what is true now.
          latest.current.props.operations.status.showStatus(focusStatus.off);
        }
        return;
      }
      if (!event.ctrlKey && !event.metaKey) return;
      const action = zoomKeyAction(event);
      if (!action) return;
      event.preventDefault();
      if (action === 'zoom-fit') dispatch({ type: 'set-zoom', zoom: 'fit' });
      else dispatch({ type: 'step-zoom', delta: action === 'zoom-in' ? 1 : -1 });
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  const targetWidth = targetWidthFor(state.zoom, state.stageWidth, state.focusRead);

  const sheetWindow = useSheetWindow({ scroller, stack: firstPageShown || placeAtOnce ? stack : null, pages, targetWidth, selectedIndex, sheetElements });
  const measureSheet = useRef(sheetWindow.measure);
  measureSheet.current = sheetWindow.measure;
  const recordDrawn = useRef(sheetWindow.recordDrawn);

  const sheetsPlaced = sheetZones !== null;
  // The stack stands in for every page only once the window has been placed for the current list:
  // before that, pages just appended have no room yet and a scroll to them stops at the old end.
  const windowCurrent = sheetWindow.window.count === pages.length;
  useEffect(() => {
    // Before the sheets are placed a request waits; afterwards each token is served once.
    if (!sheetsPlaced || !windowCurrent || scrollRequestToken === 0 || scrollRequestToken === lastScrollToken.current) return;
    lastScrollToken.current = scrollRequestToken;
    const uid = pages[selectedIndex]?.uid;
    const scroller = scrollerRef.current;
    if (!scroller || uid === undefined) return;
    const target = pageTarget(uid, selectedIndex);
    if (target !== null) scroller.scrollTo({ top: target, behavior: reducedMotionWanted(settings.reducedMotion) ? 'instant' : 'smooth' });
    const from = scroller.scrollTop;
    pendingScroll.current =
      target === null || Math.abs(from - target) <= 1 ? null : { target, uid, low: Math.min(from, target), high: Math.max(from, target) };
  }, [sheetsPlaced, windowCurrent, scrollRequestToken, selectedIndex, pages, settings.reducedMotion, sheetWindow.spanOf]);

  /** Where the stage scrolls to show the page's top at its own top, as far as it can; null when unknown. */
  function pageTarget(uid: string, index: number): number | null {
    const scroller = scrollerRef.current;
    if (!scroller) return null;
    const element = sheetElements.current.get(uid);
    let top: number;
    let margin: number;
    if (element) {
      top = element.getBoundingClientRect().top - scroller.getBoundingClientRect().top - scroller.clientTop + scroller.scrollTop;
      margin = scrollMarginTop(element);
    } else {
      // Not placed yet: its place follows from the heights of the sheets before it.
      const span = sheetWindow.spanOf(index);
      if (!span) return null;
      const placed = sheetElements.current.values().next().value;
      top = span.top;
      margin = placed ? scrollMarginTop(placed) : 0;
    }
    return Math.max(0, Math.min(top - margin, scroller.scrollHeight - scroller.clientHeight));
  }
  const targetAgain = useRef(pageTarget);
  targetAgain.current = pageTarget;

  // A document opened from the keyboard: the button that opened it is gone with its screen and the
  // focus would fall to the page's body; it goes to the current page instead.
  const focusPlaced = useRef(false);
  useEffect(() => {
    if (!sheetsPlaced || focusPlaced.current) return;
    focusPlaced.current = true;
    const focused = document.activeElement;
    if (focused && focused !== document.body) return;
    const uid = latest.current.props.pages[latest.current.props.selectedIndex]?.uid;
    const element = uid === undefined ? undefined : sheetElements.current.get(uid);
    element?.focus({ preventScroll: true });
  }, [sheetsPlaced]);

  // The status says what the reading aids are now, whichever control switched one: the tools
  // rail, a pill's ×, or the settings dialog.
  const aidsSaid = useRef({ ruler: settings.readingRuler, magnifier: settings.magnifierEnabled });
  useEffect(() => {
    const said = aidsSaid.current;
    aidsSaid.current = { ruler: settings.readingRuler, magnifier: settings.magnifierEnabled };
    const { showStatus } = latest.current.props.operations.status;
    if (said.ruler !== settings.readingRuler) showStatus(settings.readingRuler ? readingAidStatus.rulerOn : readingAidStatus.rulerOff);
    if (said.magnifier !== settings.magnifierEnabled) {
      showStatus(settings.magnifierEnabled ? readingAidStatus.magnifierOn : readingAidStatus.magnifierOff);
    }
  }, [settings.readingRuler, settings.magnifierEnabled]);

  // A draft that ends takes its frame and buttons along, and the focus would fall to the page's body:
  // it goes to the element as placed, else to the tool that placed it, else to the draft's page.
  const endedDraft = useRef<{ id: string; pageUid: string } | null>(null);
  const draftNow = state.draft ? { id: state.draft.annotation.id, pageUid: state.draft.pageUid } : null;
  useEffect(() => {
    const ended = endedDraft.current;
    endedDraft.current = draftNow;
    if (!ended || draftNow) return;
    // The placed element is drawn once the application has taken it, a moment after the draft ends.
    const frame = requestAnimationFrame(() => {
      const focused = document.activeElement;
      if (focused && focused !== document.body && focused.isConnected) return;
      const placed = [...document.querySelectorAll<HTMLElement>('.ann-committed')].find((element) => element.dataset.annotationId === ended.id);
      const tool = document.querySelector<HTMLElement>('#editor-tools-rail .tool-btn[aria-pressed="true"]');
      const target = [placed, tool].find((element) => element && isShown(element)) ?? sheetElements.current.get(ended.pageUid);
      target?.focus({ preventScroll: true });
    });
    return () => cancelAnimationFrame(frame);
  }, [draftNow?.id]);

  // The user's own scrolling takes over from a requested scroll still on its way.
  const userScrolls = () => {
    pendingScroll.current = null;
  };
  // So does a view moved far off the request's way by anything else (the browser's find, a screen
  // reader, focus): following the page further would take the view back. The way is given room
  // for the browser's scroll anchoring, which moves the view as sheets above it are measured.
  const requestOvertaken = () => {
    const pending = pendingScroll.current;
    const scroller = scrollerRef.current;
    if (!pending || !scroller) return false;
    const top = scroller.scrollTop;
    const room = 2 * scrollerHeight.current;
    if (top < pending.low - room || top > pending.high + room) {
      pendingScroll.current = null;
      return true;
    }
    if (Math.abs(top - pending.target) <= 1) pending.low = pending.high = pending.target;
    return false;
  };

  // From the heights the sheets are placed by, not from the sheets' boxes: reading those on every
  // scroll event would make the browser lay the page out in the middle of scrolling.
  const trackCurrentPage = () => {
    const { pages: list, selectedIndex: current, operations } = latest.current.props;
    const scroller = scrollerRef.current;
    // Before the stage is measured, the view has no height to find a page in, and a scroll
    // request waiting for the sheets' placing would be overruled.
    if (!scroller || !sheetZones || list.length < 2) return;
    if (pendingScroll.current && !requestOvertaken()) return;
    const winner = sheetWindow.itemNear(scroller.scrollTop + scrollerHeight.current * PROBE_SHARE);
    if (winner !== null && winner !== current) operations.pages.selectPage(winner, false);
  };
  const trackAgain = useRef(trackCurrentPage);
  trackAgain.current = trackCurrentPage;
  // A screen reader hears the current page where the view comes to rest, once per stop: the
  // pages a fast scroll passes would queue an announcement each.
  const [flying, setFlying] = useState(false);
  const [restingIndex, setRestingIndex] = useState(selectedIndex);
  if (!flying && restingIndex !== selectedIndex) setRestingIndex(selectedIndex);
  // Each scroll event, once its speed is judged; and again when a fast scroll calms down.
  useEffect(() => {
    const calm = sheetZones?.calm;
    if (!calm) return undefined;
    // Both turns are committed at once, with the current page they come with: the first page
    // passed is not taken for a stop, nor the last one announced before the stop.
    let flyingNow = false;
    const stopScroll = calm.onScroll(() => {
      if (calm.held() && !flyingNow) {
        flyingNow = true;
        flushSync(() => setFlying(true));
      }
      trackAgain.current();
    });
    const stopCalm = calm.onCalm(() => {
      trackAgain.current();
      flyingNow = false;
      flushSync(() => setFlying(false));
    });
    return () => {
      stopScroll();
      stopCalm();
    };
  }, [sheetZones]);
  const firstWindow = useRef(sheetWindow.window);
  useEffect(() => {
    if (sheetWindow.window !== firstWindow.current) trackAgain.current();
  }, [sheetWindow.window]);
  // The requested page's place was reckoned from sheets not measured or drawn yet; as they are,
  // its place moves, and the scroll follows it instead of stopping where the guess put the page.
  useEffect(() => {
    const pending = pendingScroll.current;
    const scroller = scrollerRef.current;
    if (!pending || !scroller || requestOvertaken()) return;
    const index = latest.current.props.pages.findIndex((page) => page.uid === pending.uid);
    const target = index === -1 ? null : targetAgain.current(pending.uid, index);
    if (target !== null && Math.abs(target - pending.target) > 1) {
      pending.target = target;
      pending.low = Math.min(pending.low, target);
      pending.high = Math.max(pending.high, target);
      const behavior = reducedMotionWanted(latest.current.props.settings.reducedMotion) ? 'instant' : 'smooth';
      scroller.scrollTo({ top: target, behavior });
    }
  }, [sheetWindow.window, sheetWindow.measured]);

  const [overlayCalls] = useState(() => ({
    onDraftChange: (annotation: Annotation) => dispatch({ type: 'change-draft', annotation }),
    onConfirmDraft: () => dispatch({ type: 'confirm-draft' }),
    onCancelDraft: () => dispatch({ type: 'cancel-draft' }),
    onDeleteDraft: () => dispatch({ type: 'delete-draft' }),
  }));

  // Callbacks per page, made once per uid so that unchanged sheets and thumbnails are not drawn again.
  const pageCallbacks = useRef(new Map<string, PageCallbacks>());
  const callbacksFor = useCallback((uid: string): PageCallbacks => {
    let callbacks = pageCallbacks.current.get(uid);
    if (callbacks) return callbacks;
    const indexOf = () => latest.current.props.pages.findIndex((page) => page.uid === uid);
    const register = (registry: Map<string, HTMLElement>) => (element: HTMLElement | null) => {
      if (element) registry.set(uid, element);
      else registry.delete(uid);
    };
    const run = (action: DraftAction) => dispatch(action);
    const registerSheet = register(sheetElements.current);
    callbacks = {
      overlay: {
        ...overlayCalls,
        onSelectExisting: (annotation) => run({ type: 'select-existing', pageUid: uid, annotation }),
        onDrawBoxCreated: (_kind, box) => run({ type: 'draw-box', pageUid: uid, box, id: newAnnotationId() }),
        onPlaceAtPoint: (x, y) => run({ type: 'place-at-point', pageUid: uid, point: { x, y }, id: newAnnotationId() }),
      },
      magnifierMove: (clientX, clientY, canvas) =>
        readingPosition.dispatch({ type: 'magnifier-move', pointer: { clientX, clientY, canvas, pageUid: uid } }),
      registerSheet: (element) => {
        registerSheet(element);
        measureSheet.current(uid)(element);
      },
      drawn: (size) => {
        const page = latest.current.props.pages.find((each) => each.uid === uid);
        if (page) recordDrawn.current(page, size);
        showRest();
      },
      drawFailed: showRest,
      activate: () => {
        const index = indexOf();
        if (index !== -1) latest.current.props.operations.pages.selectPage(index, false);
      },
      selectThumb: () => {
        const index = indexOf();
        if (index === -1) return;
        latest.current.props.operations.pages.selectPage(index, true);
        dispatch({ type: 'close-mobile-sheet' });
      },
    };
    pageCallbacks.current.set(uid, callbacks);
    return callbacks;
  }, [overlayCalls, showRest]);
  useEffect(() => {
    const present = new Set(pages.map((page) => page.uid));
    for (const uid of pageCallbacks.current.keys()) if (!present.has(uid)) pageCallbacks.current.delete(uid);
  }, [pages]);
  const thumbnailSelect = useCallback((uid: string) => callbacksFor(uid).selectThumb, [callbacksFor]);

  const { drag, handlers: dragHandlers } = usePageDrag(props.operations.pages.reorderPage);

  const [readAloud] = useState(() =>
    createReadAloud({
      engine: browserSpeechEngine,
      pageText: getPageText,
      showStatus: (text) => latest.current.props.operations.status.showStatus(text),
      setSpeaking: (on) => dispatch({ type: 'set-speaking', on }),
    }),
  );
  useEffect(() => () => readAloud.dispose(), [readAloud]);
  // Speech belongs to the page entry it was started on: another current page (not a turn of this one) ends it.
  const currentUid = pages[selectedIndex]?.uid;
  useEffect(() => readAloud.stop(), [readAloud, currentUid]);
  const [aidCalls] = useState(() => ({
    rulerMove: (percent: number) => readingPosition.dispatch({ type: 'ruler-follow', percent }),
    magnifierLeave: () => readingPosition.dispatch({ type: 'magnifier-leave' }),
  }));
  // The stage's controls and the dock, made once and reading the latest values when called: a scroll
  // that only moves the current page or the sheets placed does not draw them again.
  const [stageCalls] = useState(() => {
    const changeSetting = (change: Partial<Settings>) => {
      const { operations, settings: current } = latest.current.props;
      operations.settings.changeSettings({ ...current, ...change });
    };
    return {
      stepZoom: (delta: number) => dispatch({ type: 'step-zoom', delta }),
      setZoom: (zoom: Zoom) => dispatch({ type: 'set-zoom', zoom }),
      toggleFocusRead: () => {
        const on = !latest.current.state.focusRead;
        dispatch({ type: 'set-focus-read', on });
        latest.current.props.operations.status.showStatus(on ? focusStatus.on : focusStatus.off);
      },
      toggleReadAloud: () => {
        const { pages: list, selectedIndex: current, sources: opened } = latest.current.props;
        const page = list[current];
        void readAloud.toggle({
          page,
          source: page ? opened.get(page.sourceId) : undefined,
          pageNumber: current + 1,
          slow: latest.current.state.slowSpeech,
        });
      },
      toggleSlowSpeech: () => dispatch({ type: 'toggle-slow-speech' }),
      moveRuler: (delta: number) => readingPosition.dispatch({ type: 'ruler-step', delta }),
      rulerOff: () => changeSetting({ readingRuler: false }),
      toggleMagnifierZoom: () => changeSetting({ magnifierZoom: latest.current.props.settings.magnifierZoom === 1.5 ? 2 : 1.5 }),
      magnifierOff: () => changeSetting({ magnifierEnabled: false }),
      togglePages: () => dispatch({ type: 'toggle-mobile-sheet', sheet: 'pages' }),
      toggleTools: () => dispatch({ type: 'toggle-mobile-sheet', sheet: 'tools' }),
      save: () => {
        dispatch({ type: 'close-mobile-sheet' });
        latest.current.props.operations.exports.saveCopy();
      },
      share: () => {
        dispatch({ type: 'close-mobile-sheet' });
        latest.current.props.operations.exports.shareCopy();
      },
    };
  });
  // Made once, reading the latest values when called, so that the rails are not drawn again for them.
  const [railCalls] = useState(() => {
    const current = () => latest.current.props;
    return {
      closeMobile: () => dispatch({ type: 'close-mobile-sheet' }),
      openOrganizer: () => current().operations.views.openOrganizer('organize'),
      movePage: (delta: number) => current().operations.pages.reorderPage(current().selectedIndex, current().selectedIndex + delta),
      rotatePage: () => current().operations.pages.rotatePage(current().selectedIndex),
      removePage: () => current().operations.pages.removePage(current().selectedIndex),
      appendPdfs: () => current().operations.files.appendPdfs(),
    };
  });
  const closeMobile = railCalls.closeMobile;
  // A sheet that closes while the keyboard is in it (or has left it for nowhere) hands the focus
  // back to the dock button that opened it, instead of dropping it with the hidden sheet.
  const openSheet = useRef(state.mobileSheet);
  useEffect(() => {
    const closed = openSheet.current;
    openSheet.current = state.mobileSheet;
    if (closed === 'none' || state.mobileSheet !== 'none') return;
    const rail = document.getElementById(`editor-${closed}-rail`);
    const focused = document.activeElement;
    if (focused && focused !== document.body && !rail?.contains(focused)) return;
    dockRef.current?.querySelector<HTMLElement>(`[aria-controls="editor-${closed}-rail"]`)?.focus();
  }, [state.mobileSheet]);

  const banner = stageBanner(state);
  const draft = state.draft;
  const rulerShown = settings.readingRuler && !aidsPaused;
  const magnifierShown = settings.magnifierEnabled && !aidsPaused;
  const placing = clickToPlaceActive(state);
  const total = pages.length;

  return (
    <div className={`editor-layout${state.focusRead ? ' is-focus-read' : ''}`}>
      {state.mobileSheet !== 'none' ? <div className="mobile-sheet-backdrop" aria-hidden="true" onClick={closeMobile} /> : null}
      <PagesRail
        pages={pages}
        sources={sources}
        selectedIndex={selectedIndex}
        restingIndex={restingIndex}
        documentCalm={sheetZones?.calm ?? null}
        busy={busy}
        thumbnailsShown={firstPageShown}
        isMobileOpen={state.mobileSheet === 'pages'}
        drag={drag}
        dragHandlers={dragHandlers}
        onSelectPage={thumbnailSelect}
        onCloseMobile={closeMobile}
        onOpenOrganizer={railCalls.openOrganizer}
        onMovePage={railCalls.movePage}
        onRotatePage={railCalls.rotatePage}
        onRemovePage={railCalls.removePage}
        onAppendPdfs={railCalls.appendPdfs}
      />
      <main ref={stageRef} className="document-stage" aria-label={stageText.label}>
        {/* Focusable, so that the keyboard can scroll the pages. */}
        <div
          ref={placeScroller}
          className="document-scroll"
          tabIndex={0}
          onWheel={userScrolls}
          onTouchStart={userScrolls}
          onPointerDown={userScrolls}
          onKeyDown={(event) => {
            if (keyScrolls(event)) userScrolls();
          }}
        >
          <div ref={setStack} className="document-pages-stack">
            {sheetZones
              ? withSpacers(sheetWindow.window, (index) => {
                  const page = pages[index];
                  const callbacks = callbacksFor(page.uid);
                  const draftHere = draft !== null && draft.pageUid === page.uid ? draft.annotation : null;
                  return (
                    <PageSheet
                      key={page.uid}
                      page={page}
                      source={sources.get(page.sourceId)}
                      pageIndex={index}
                      totalPages={total}
                      targetWidth={targetWidth}
                      knownAspect={sheetWindow.knownAspect(page)}
                      isActive={index === selectedIndex}
                      activeTool={state.activeTool}
                      draft={draftHere}
                      draftIsExisting={draftHere !== null && draft!.isExisting}
                      highlightColor={state.highlightColor}
                      highlightStrength={state.highlightStrength}
                      clickToPlaceActive={placing}
                      overlayEvents={callbacks.overlay}
                      pictureZones={sheetZones}
                      drawQueue={drawQueue}
                      registerElement={callbacks.registerSheet}
                      onDrawn={callbacks.drawn}
                      onDrawFailed={callbacks.drawFailed}
                      onActivatePage={callbacks.activate}
                      showRuler={rulerShown && index === selectedIndex}
                      readingPosition={readingPosition}
                      rulerHeight={settings.readingRulerHeight}
                      rulerDimmed={settings.readingRulerDim}
                      rulerFollowsMouse={rulerShown && settings.readingRulerFollowMouse}
                      magnifierTracks={magnifierShown}
                      onRulerMove={aidCalls.rulerMove}
                      onMagnifierMove={callbacks.magnifierMove}
                      onMagnifierLeave={aidCalls.magnifierLeave}
                    />
                  );
                })
              : null}
          </div>
        </div>
        <FloatingControls
          ref={controlsRef}
          zoom={state.zoom}
          fitWidth={fitWidth(state)}
          focusRead={state.focusRead}
          hiddenForDraft={draft !== null}
          hint={banner === null ? null : banner === 'signature' ? stageText.signatureBanner : stageText.textBanner}
          onStepZoom={stageCalls.stepZoom}
          onSetZoom={stageCalls.setZoom}
          onToggleFocusRead={stageCalls.toggleFocusRead}
          speaking={state.speaking}
          slowSpeech={state.slowSpeech}
          onToggleReadAloud={stageCalls.toggleReadAloud}
          onToggleSlowSpeech={stageCalls.toggleSlowSpeech}
          showRulerPill={rulerShown}
          onMoveRuler={stageCalls.moveRuler}
          onRulerOff={stageCalls.rulerOff}
          showMagnifierPill={magnifierShown}
          magnifierZoom={settings.magnifierZoom}
          onToggleMagnifierZoom={stageCalls.toggleMagnifierZoom}
          onMagnifierOff={stageCalls.magnifierOff}
        />
        <MagnifierLens
          enabled={magnifierShown}
          zoom={settings.magnifierZoom}
          stage={stageRef}
          position={readingPosition}
          pages={pages}
          draft={draft}
        />
      </main>
      {firstPageShown ? (
        <ToolsRail
          isMobileOpen={state.mobileSheet === 'tools'}
          activeTool={state.activeTool}
          draft={draft?.annotation ?? null}
          copiedAnnotation={state.clipboard?.annotation ?? null}
          currentPageNumber={selectedIndex + 1}
          pageAnnotationCount={pages[selectedIndex]?.annotations.length ?? 0}
          textInput={state.textInput}
          textSizePct={state.textSizePct}
          textColor={state.textColor}
          textFontFamily={state.textFontFamily}
          textBold={state.textBold}
          textItalic={state.textItalic}
          sigMode={state.sigMode}
          sigPenColor={state.sigPenColor}
          sigRememberLocal={state.sigRememberLocal}
          armedSigUrl={state.armedSignatureUrl}
          savedSignatures={savedSignatures}
          highlightColor={state.highlightColor}
          highlightStrength={state.highlightStrength}
          readingRulerEnabled={settings.readingRuler}
          magnifierEnabled={settings.magnifierEnabled}
          readingAidsPaused={aidsPaused}
          onCloseMobile={closeMobile}
          {...annotationCalls}
        />
      ) : (
        // Holds the column's place meanwhile.
        <div className="rail rail-tools" aria-hidden="true" />
      )}
      <MobileDock
        ref={dockRef}
        mobileSheet={state.mobileSheet}
        activeTool={state.activeTool}
        currentNumber={selectedIndex + 1}
        pageCount={total}
        busy={busy}
        onTogglePages={stageCalls.togglePages}
        onToggleTools={stageCalls.toggleTools}
        onSave={stageCalls.save}
        onShare={stageCalls.share}
      />
    </div>
  );
}
