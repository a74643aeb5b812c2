/**
 * Tells whether a scroller moves too fast for pictures to be worth starting. A drawing begun
 * for a page that passes by in one frame is cancelled in the next; while the view flies past,
 * pictures wait, and once it slows down (or stops) the pages then near the view are drawn.
 */
export interface ScrollCalm {
  /** True while the scroller moves fast. */
  held(): boolean;
  /** Called each time the scroller comes to calm after moving fast. */
  onCalm(listener: () => void): () => void;
  /** Called on every scroll event, after the speed has been judged. */
  onScroll(listener: () => void): () => void;
  dispose(): void;
}

/** Faster than this, in scroller heights per second, the scroller counts as flying past. */
export const FAST_SCREENS_PER_SECOND = 4;
/** A fast scroll that sends no further event for this long has stopped. */
export const CALM_AFTER_MS = 120;
/**
 * A move this far in one event, in scroller heights, counts as flying past too: one event comes
 * per frame, and where frames are slow (a loaded machine, or the very drawings a fast scroll
 * would start) the speed per second drops although every frame still jumps too far to read, and
 * the pictures started would slow the frames further. A single jump (a key, a click on the
 * scrollbar's track) is taken for one as well: its pictures wait only until the calm.
 */
export const FAST_SCREENS_PER_EVENT = 0.25;

/** The state machine behind `createScrollCalm`, driven by scroll positions and their times. */
export function scrollCalmTracker(onCalm: () => void, schedule: (run: () => void, ms: number) => () => void) {
  let last: { top: number; at: number } | null = null;
  let fast = false;
  let cancelTimer: (() => void) | null = null;
  const calm = () => {
    cancelTimer?.();
    cancelTimer = null;
    if (!fast) return;
    fast = false;
    onCalm();
  };
  return {
    held: () => fast,
    /** A scroll event: the scroller's position, its visible height and the event's time in ms. */
    scrolled(top: number, height: number, at: number) {
      const previous = last;
      last = { top, at };
      if (!previous) return;
      const elapsed = Math.max(1, at - previous.at);
      const screens = Math.abs(top - previous.top) / Math.max(1, height);
      if (screens * (1000 / elapsed) < FAST_SCREENS_PER_SECOND && screens < FAST_SCREENS_PER_EVENT) {
        calm();
        return;
      }
      fast = true;
      cancelTimer?.();
      cancelTimer = schedule(calm, CALM_AFTER_MS);
    },
    dispose() {
      cancelTimer?.();
      cancelTimer = null;
    },
  };
}

export function createScrollCalm(scroller: HTMLElement): ScrollCalm {
  const listeners = new Set<() => void>();
  const scrollListeners = new Set<() => void>();
  const tracker = scrollCalmTracker(
    () => {
      for (const listener of [...listeners]) listener();
    },
    // The time without events must end in a frame made without one: a task longer than the wait
    // (a loaded machine) holds back the next scroll event, not the scrolling.
    (run, ms) => {
      let frame = 0;
      const timer = setTimeout(() => {
        if (typeof requestAnimationFrame === 'function') frame = requestAnimationFrame(run);
        else run();
      }, ms);
      return () => {
        clearTimeout(timer);
        if (frame) cancelAnimationFrame(frame);
      };
    },
  );
  // The visible height changes only with a resize; reading it once per event would ask for layout,
  // and so would reading it now, in the middle of building the view: the observer's first report
  // tells it once the browser has laid the scroller out, before any scrolling.
  let height = 0;
  const resizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => (height = scroller.clientHeight));
  if (resizes) resizes.observe(scroller);
  else height = scroller.clientHeight;
  const onScroll = (event: Event) => {
    tracker.scrolled(scroller.scrollTop, height, event.timeStamp);
    for (const listener of [...scrollListeners]) listener();
  };
  scroller.addEventListener('scroll', onScroll, { passive: true });
  return {
    held: tracker.held,
    onCalm(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    onScroll(listener) {
      scrollListeners.add(listener);
      return () => scrollListeners.delete(listener);
    },
    dispose() {
      scroller.removeEventListener('scroll', onScroll);
      resizes?.disconnect();
      tracker.dispose();
      listeners.clear();
      scrollListeners.clear();
    },
  };
}

/**
 * `own`, held also while `other` is: the pictures of a list that follows another scroller (the
 * pages rail follows the document) wait while either flies past, and come once both are calm.
 */
export function heldWith(own: ScrollCalm, other: ScrollCalm): ScrollCalm {
  const held = () => own.held() || other.held();
  const stops = new Set<() => void>();
  return {
    held,
    onCalm(listener) {
      const whenBoth = () => {
        if (!held()) listener();
      };
      const stopOwn = own.onCalm(whenBoth);
      const stopOther = other.onCalm(whenBoth);
      const stop = () => {
        stopOwn();
        stopOther();
        stops.delete(stop);
      };
      stops.add(stop);
      return stop;
    },
    onScroll: (listener) => own.onScroll(listener),
    // The two calms belong to their scrollers; only the listeners given here are taken back.
    dispose() {
      for (const stop of [...stops]) stop();
    },
  };
}
