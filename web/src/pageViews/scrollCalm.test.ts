import { expect, test, vi } from 'vitest';
import { CALM_AFTER_MS, createScrollCalm, heldWith, scrollCalmTracker, type ScrollCalm } from './scrollCalm';

/** A tracker with a hand-run timer: `elapse` fires it as if its time had come. */
function tracker() {
  const onCalm = vi.fn();
  let pending: (() => void) | null = null;
  const schedule = vi.fn((run: () => void, ms: number) => {
    expect(ms).toBe(CALM_AFTER_MS);
    pending = run;
    return () => (pending = null);
  });
  const tracked = scrollCalmTracker(onCalm, schedule);
  const elapse = () => {
    const run = pending;
    pending = null;
    run?.();
  };
  return { tracked, onCalm, elapse };
}

// An 800 px high scroller; events a frame (16 ms) apart.
test.each([
  ['a wheel notch now and then', [0, 100], [0, 500], false],
  ['a slow drag of the scrollbar', [0, 40, 80], [0, 16, 32], false],
  ['a wheel fling, 300 px a frame', [0, 300, 600], [0, 16, 32], true],
  ['the scrollbar dragged through the document, 2000 px a frame', [0, 2000, 4000], [0, 16, 32], true],
  // Frames slowed by load: the speed per second looks modest, every frame still jumps a third of the view.
  ['a wheel fling, 300 px a frame, frames 100 ms apart', [0, 300, 600], [0, 100, 200], true],
  ['arrow keys, 40 px a frame, frames 100 ms apart', [0, 40, 80], [0, 100, 200], false],
  // Frames a third of a second apart: every frame of the fling still counts.
  ['a wheel fling, 300 px a frame, frames 350 ms apart', [0, 300, 600], [0, 350, 700], true],
  ['a wheel notch, frames 350 ms apart', [0, 100], [0, 350], false],
])('%s: held %s', (_, tops, times, held) => {
  const { tracked } = tracker();
  tops.forEach((top, index) => tracked.scrolled(top, 800, times[index]));
  expect(tracked.held()).toBe(held);
});

test('a fast scroll is calm again once it slows down, or once no event came for a while; each calm is told once', () => {
  const { tracked, onCalm, elapse } = tracker();
  tracked.scrolled(0, 800, 0);
  tracked.scrolled(2000, 800, 16);
  expect(tracked.held()).toBe(true);
  tracked.scrolled(2010, 800, 32);
  expect(tracked.held()).toBe(false);
  expect(onCalm).toHaveBeenCalledTimes(1);
  elapse();
  expect(onCalm).toHaveBeenCalledTimes(1);

  tracked.scrolled(4000, 800, 48);
  expect(tracked.held()).toBe(true);
  elapse();
  expect(tracked.held()).toBe(false);
  expect(onCalm).toHaveBeenCalledTimes(2);
  // A slow event after the calm tells nothing new.
  tracked.scrolled(4001, 800, 400);
  expect(onCalm).toHaveBeenCalledTimes(2);
});

test('on a slow machine the calm waits for a frame without a scroll event, not only for the time', () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal('cancelAnimationFrame', (handle: number) => (frames[handle - 1] = () => undefined));
  try {
    const scroller = Object.assign(new EventTarget(), { scrollTop: 0, clientHeight: 800 });
    const calm = createScrollCalm(scroller as unknown as HTMLElement);
    const onCalm = vi.fn();
    calm.onCalm(onCalm);
    const scrollTo = (top: number, at: number) => {
      scroller.scrollTop = top;
      const event = new Event('scroll');
      Object.defineProperty(event, 'timeStamp', { value: at });
      scroller.dispatchEvent(event);
    };
    const nextFrame = () => frames.splice(0).forEach((callback) => callback(0));
    scrollTo(0, 0);
    scrollTo(300, 250);
    expect(calm.held()).toBe(true);
    // A task longer than the wait: the time is up before the next frame brings its scroll event.
    vi.advanceTimersByTime(CALM_AFTER_MS);
    scrollTo(600, 500);
    nextFrame();
    expect(calm.held()).toBe(true);
    expect(onCalm).not.toHaveBeenCalled();
    // The scrolling stops: the time passes and a frame comes without an event.
    vi.advanceTimersByTime(CALM_AFTER_MS);
    expect(calm.held()).toBe(true);
    nextFrame();
    expect(calm.held()).toBe(false);
    expect(onCalm).toHaveBeenCalledTimes(1);
    calm.dispose();
  } finally {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  }
});

test('a list that follows another scroller is held while either flies past and told of the calm once both are calm', () => {
  /** A calm set by hand. */
  const handCalm = () => {
    const listeners = new Set<() => void>();
    let held = false;
    const calm: ScrollCalm & { fly(): void; land(): void } = {
      held: () => held,
      onCalm: (listener) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
      onScroll: () => () => undefined,
      dispose: () => listeners.clear(),
      fly: () => (held = true),
      land: () => {
        held = false;
        for (const listener of [...listeners]) listener();
      },
    };
    return calm;
  };
  const list = handCalm();
  const followed = handCalm();
  const both = heldWith(list, followed);
  const onCalm = vi.fn();
  both.onCalm(onCalm);

  followed.fly();
  expect(both.held()).toBe(true);
  list.fly();
  followed.land();
  expect(both.held()).toBe(true);
  expect(onCalm).not.toHaveBeenCalled();
  list.land();
  expect(both.held()).toBe(false);
  expect(onCalm).toHaveBeenCalledTimes(1);

  // Only the followed scroller flew: its calm is the list's too.
  followed.fly();
  followed.land();
  expect(onCalm).toHaveBeenCalledTimes(2);
  // Disposed: the scrollers' own calms go on, without telling it.
  both.dispose();
  followed.fly();
  followed.land();
  expect(onCalm).toHaveBeenCalledTimes(2);
});
