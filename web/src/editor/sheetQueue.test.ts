import { expect, test } from 'vitest';
import { createSheetQueue } from './sheetQueue';

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((done) => (resolve = done));
  return { promise, resolve };
}
const tick = () => new Promise((resolve) => setTimeout(resolve, 5));

test('drawings take their turns one at a time, in order', async () => {
  const queue = createSheetQueue();
  const started: string[] = [];
  const gates = { a: deferred(), b: deferred(), c: deferred() };
  const runs = (['a', 'b', 'c'] as const).map((name) =>
    queue.run(new AbortController().signal, async () => {
      started.push(name);
      await gates[name].promise;
      return name;
    }),
  );
  // The first turn is given in the queue's own task, which a busy worker can run after any fixed wait.
  await expect.poll(() => started).toEqual(['a']);
  await tick();
  expect(started).toEqual(['a']);
  gates.a.resolve();
  // The next turn comes a frame later, which a busy machine can hold back past any fixed wait.
  await expect.poll(() => started).toEqual(['a', 'b']);
  await tick();
  expect(started).toEqual(['a', 'b']);
  gates.b.resolve();
  gates.c.resolve();
  expect(await Promise.all(runs)).toEqual(['a', 'b', 'c']);
});

test('an abort while waiting leaves the line at once; an abort while drawing frees the turn', async () => {
  const queue = createSheetQueue();
  const started: string[] = [];
  const first = new AbortController();
  const second = new AbortController();
  const never = new Promise<never>(() => undefined);
  void queue.run(first.signal, () => {
    started.push('first');
    return never;
  });
  const waiting = queue.run(second.signal, async () => {
    started.push('second');
  });
  const third = queue.run(new AbortController().signal, async () => {
    started.push('third');
    return 3;
  });
  // The first turn is given in a task of its own.
  await expect.poll(() => started).toEqual(['first']);
  second.abort();
  await expect(waiting).rejects.toMatchObject({ name: 'AbortError', message: 'Abgebrochen' });
  // The first drawing never settles, as a stuck render would: its abort alone lets the line move.
  first.abort();
  expect(await third).toBe(3);
  expect(started).toEqual(['first', 'third']);
});

test('a signal aborted before the call is refused without running', async () => {
  const queue = createSheetQueue();
  const aborted = new AbortController();
  aborted.abort();
  let ran = false;
  await expect(queue.run(aborted.signal, async () => void (ran = true))).rejects.toMatchObject({ name: 'AbortError' });
  expect(ran).toBe(false);
});

test('a drawing is answered as soon as it ends; the next one starts a frame later', async () => {
  const frames: Array<() => void> = [];
  const original = globalThis.requestAnimationFrame;
  globalThis.requestAnimationFrame = (callback: FrameRequestCallback) => frames.push(() => callback(0));
  try {
    const queue = createSheetQueue();
    const started: string[] = [];
    const first = queue.run(new AbortController().signal, async () => {
      started.push('first');
      return 1;
    });
    const second = queue.run(new AbortController().signal, async () => {
      started.push('second');
      return 2;
    });
    // Frames come only when called below: an answer held until the next frame would never come.
    expect(await first).toBe(1);
    expect(started).toEqual(['first']);
    frames.shift()!();
    expect(await second).toBe(2);
    expect(started).toEqual(['first', 'second']);
  } finally {
    globalThis.requestAnimationFrame = original;
  }
});

test('sheets that ask together all join the line before the first starts, in a task of its own; the current page goes first', async () => {
  const queue = createSheetQueue();
  const started: string[] = [];
  const gates = { a: deferred(), b: deferred(), current: deferred() };
  const runs = (['a', 'b', 'current'] as const).map((name) =>
    queue.run(
      new AbortController().signal,
      async () => {
        started.push(name);
        await gates[name].promise;
        return name;
      },
      { first: name === 'current' },
    ),
  );
  await Promise.resolve();
  expect(started).toEqual([]);
  await expect.poll(() => started).toEqual(['current']);
  await tick();
  expect(started).toEqual(['current']);
  gates.current.resolve();
  await expect.poll(() => started).toEqual(['current', 'a']);
  gates.a.resolve();
  gates.b.resolve();
  expect(await Promise.all(runs)).toEqual(['a', 'b', 'current']);
  expect(started).toEqual(['current', 'a', 'b']);
});
