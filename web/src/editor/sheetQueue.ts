import { abortError } from '../engine/documents';

/**
 * Page sheets draw one after another, a frame apart. The browser paints a canvas's drawing at
 * the end of the frame on the page's one thread: several sheets finishing in the same frame
 * would add their painting up into one long task and the scrolling would stall.
 */
export interface SheetQueue {
  /**
   * Runs `task` when its turn comes; a signal that aborts while waiting drops it from the line.
   * `first`: it goes to the front of the line (the page at the reading line).
   */
  run<T>(signal: AbortSignal, task: () => Promise<T>, options?: { first?: boolean }): Promise<T>;
}

const nextFrame = () =>
  new Promise<void>((resolve) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => resolve());
    else setTimeout(resolve, 0);
  });

export function createSheetQueue(concurrency = 1): SheetQueue {
  let running = 0;
  const waiting: Array<() => void> = [];

  const startNext = () => {
    while (running < concurrency && waiting.length > 0) {
      running += 1;
      waiting.shift()!();
    }
  };
  // A turn asked for is given in a task of its own: the sheets that come into view together (at
  // the calm after a fling, say) all join the line before the first starts, and its start is not
  // added to the task that placed them.
  let startScheduled = false;
  const startSoon = () => {
    if (startScheduled) return;
    startScheduled = true;
    setTimeout(() => {
      startScheduled = false;
      startNext();
    }, 0);
  };

  return {
    async run(signal, task, options = {}) {
      if (signal.aborted) throw abortError();
      await new Promise<void>((resolve, reject) => {
        const start = () => {
          signal.removeEventListener('abort', drop);
          resolve();
        };
        const drop = () => {
          const position = waiting.indexOf(start);
          if (position !== -1) waiting.splice(position, 1);
          reject(abortError());
        };
        signal.addEventListener('abort', drop, { once: true });
        if (options.first) waiting.unshift(start);
        else waiting.push(start);
        startSoon();
      });
      // An abort frees the turn at once: a cancelled drawing stops at its next step anyway.
      let released = false;
      const release = () => {
        if (released) return;
        released = true;
        signal.removeEventListener('abort', release);
        running -= 1;
        startNext();
      };
      signal.addEventListener('abort', release, { once: true });
      try {
        return await task();
      } finally {
        // The next sheet waits a frame; the caller of this one learns at once that it is drawn.
        if (signal.aborted) release();
        else void nextFrame().then(release);
      }
    },
  };
}
