import { describe, expect, test } from 'vitest';
import type { CompressionOptions, CompressionResult } from '../../engine/compression';
import type { CompressionLevelId } from '../../engine/compressionLevels';
import { abortError } from '../../engine/documents';
import { EngineFailure } from '../../engine/failures';
import { NOTHING_TO_REPORT, type Page, type Source } from '../../engine/model';
import type { PagePictures } from '../../engine/pagePictures';
import { pageOf, sourceMap, sourceOf } from '../../../../tests/support/testPdfs';
import { LevelComputation, isNotSmaller, savingPercent, sourceSize, type CompressLevel } from './levelComputation';

interface Call {
  level: CompressionLevelId;
  pages: readonly Page[];
  options: CompressionOptions;
  resolve: (result: CompressionResult) => void;
  reject: (error: unknown) => void;
}

const source = sourceOf(new Uint8Array(4096), 3, 'Scan.pdf', 'scan');
const threePages = [0, 1, 2].map((index) => pageOf(source, index));

function result(byteLength: number, usedLabel = 'Kompakt'): CompressionResult {
  return { bytes: new Uint8Array(byteLength), report: NOTHING_TO_REPORT, byteLength, previewDataUrl: 'data:image/jpeg;base64,AA', textPreserved: false, usedLabel, missedTarget: false, savesNothing: false };
}

const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Stands for the engine's page pictures: only whether and when they are let go counts here. */
interface FakePictures {
  id: number;
  released: boolean;
  release(): void;
  /** The pages each `keepOnly` kept. */
  kept: Array<readonly Page[]>;
  keepOnly(pages: readonly Page[]): void;
}

/** A computation whose levels finish when the test says so; every call to the engine is kept. */
function harness(stripMetadata = false) {
  const pictureSets: FakePictures[] = [];
  const calls: Call[] = [];
  const compress: CompressLevel = (pages, _sources, level, options) =>
    new Promise((resolve, reject) => calls.push({ level, pages, options, resolve, reject }));
  const status: string[] = [];
  const pauses: number[] = [];
  const computation = new LevelComputation(
    {
      compress,
      showStatus: (text) => status.push(text),
      pause: async (ms) => {
        pauses.push(ms);
      },
      pictures: () => {
        const set: FakePictures = {
          id: pictureSets.length + 1,
          released: false,
          release: () => void (set.released = true),
          kept: [],
          keepOnly: (pages) => void set.kept.push(pages),
        };
        pictureSets.push(set);
        return set as unknown as PagePictures;
      },
    },
    { pages: threePages, sources: sourceMap(source), stripMetadata },
  );
  const last = () => calls[calls.length - 1];
  /** Finishes the level being computed now and lets the run go on. */
  const finish = async (size: number, label?: string) => {
    last().resolve(result(size, label));
    await settle();
  };
  const finishWith = async (made: CompressionResult) => {
    last().resolve(made);
    await settle();
  };
  const fail = async (error: unknown) => {
    last().reject(error);
    await settle();
  };
  return { computation, calls, status, pauses, pictureSets, last, finish, finishWith, fail, state: () => computation.getState() };
}

const levelsCalled = (calls: Call[]) => calls.map((call) => call.level);

describe('computing the levels in the background', () => {
  test('the selected level first, then the other picture levels in table order and the text-keeping one last, each once with a 25 ms pause after it', async () => {
    const t = harness(true);
    t.computation.start();
    expect(t.state()).toMatchObject({ computingLevel: 'under-5mb', workingText: 'Berechne neue Größe und Vorschau …' });
    await t.finish(1024, 'Gute Qualität');
    expect(t.status).toEqual(['Vorschau fertig (Gute Qualität): neue Größe 1,0 KB.']);
    expect(t.state().computingLevel).toBe('good');
    await t.finish(3000);
    expect(t.state().computingLevel).toBe('under-2mb');
    await t.finish(2000);
    expect(t.state().computingLevel).toBe('preserve-text');
    await t.finish(1000);

    expect(levelsCalled(t.calls)).toEqual(['under-5mb', 'good', 'under-2mb', 'preserve-text']);
    expect(t.calls.every((call) => call.options.stripMetadata === true && call.pages === threePages)).toBe(true);
    expect(t.pauses).toEqual([25, 25, 25, 25]);
    // The selected level works for its own card alone; the next one makes the JPEGs of those after it.
    expect(t.calls.map((call) => call.options.laterLevels)).toEqual([[], ['under-2mb', 'preserve-text'], ['preserve-text'], []]);
    expect(Object.keys(t.state().results).sort()).toEqual(['good', 'preserve-text', 'under-2mb', 'under-5mb']);
    expect(t.state().computingLevel).toBeNull();
    // Only the selected level speaks in the status line.
    expect(t.status).toHaveLength(1);
  });

  test('progress of the selected level shows in the working text, that of others does not', async () => {
    const t = harness();
    t.computation.start();
    t.last().options.onProgress!(1, 3, 'Prüfe Stufe „Gute Qualität“ (1/4) …');
    expect(t.state().workingText).toBe('Prüfe Stufe „Gute Qualität“ (1/4) … (1/3)');
    await t.finish(500);
    t.last().options.onProgress!(0, 3, 'Optimiere Dokumentstruktur …');
    expect(t.state().workingText).toBe('Prüfe Stufe „Gute Qualität“ (1/4) … (1/3)');
  });

  test('choosing a computed level shows it at once and leaves the background work alone', async () => {
    const t = harness();
    t.computation.start();
    await t.finish(2048, 'Gute Qualität');
    await t.finish(4096, 'Gute Qualität (1,55)');
    const running = t.last();
    expect(running.level).toBe('under-2mb');
    t.computation.chooseLevel('good');
    expect(t.status.at(-1)).toBe('Vorschau gewechselt (Gute Qualität (1,55)): neue Größe 4,0 KB.');
    t.computation.chooseLevel('under-5mb');
    expect(t.status.at(-1)).toBe('Vorschau gewechselt (Gute Qualität): neue Größe 2,0 KB.');
    expect(t.state().selectedLevel).toBe('under-5mb');
    expect(running.options.signal!.aborted).toBe(false);
    expect(t.calls).toHaveLength(3);
  });

  test('choosing the level being computed, when it is not the first, starts it over as the first', async () => {
    const t = harness();
    t.computation.start();
    await t.finish(10);
    const running = t.last();
    t.computation.chooseLevel('good');
    expect(running.options.signal!.aborted).toBe(true);
    expect(t.last()).not.toBe(running);
    expect(t.last().level).toBe('good');
    expect(t.state().workingText).toBe('Berechne neue Größe und Vorschau …');
  });

  test('choosing a level without a result drops the level being computed and starts with the chosen one', async () => {
    const t = harness();
    t.computation.start();
    await t.finish(900);
    const dropped = t.last();
    expect(dropped.level).toBe('good');
    t.computation.chooseLevel('under-2mb');
    expect(dropped.options.signal!.aborted).toBe(true);
    expect(t.last().level).toBe('under-2mb');
    expect(t.state()).toMatchObject({ selectedLevel: 'under-2mb', priorityLevel: 'under-2mb', computingLevel: 'under-2mb' });
    // What the stopped run still delivers is dropped.
    dropped.resolve(result(5));
    await settle();
    expect(t.state().results.good).toBeUndefined();
    await t.finish(700);
    await t.finish(800);
    await t.finish(600);
    expect(levelsCalled(t.calls)).toEqual(['under-5mb', 'good', 'under-2mb', 'good', 'preserve-text']);
    expect(t.calls.slice(2).map((call) => call.options.laterLevels)).toEqual([[], ['preserve-text'], []]);
    expect(t.state().computingLevel).toBeNull();
  });

  test('choosing the level that already comes first restarts nothing', async () => {
    const t = harness();
    t.computation.start();
    t.computation.chooseLevel('under-5mb');
    expect(t.calls).toHaveLength(1);
    expect(t.last().options.signal!.aborted).toBe(false);
  });

  test('"Abbrechen" stops the work, keeps the results and resumes with a chosen level without one', async () => {
    const t = harness();
    t.computation.start();
    await t.finish(1000);
    const running = t.last();
    t.computation.cancel();
    expect(running.options.signal!.aborted).toBe(true);
    expect(t.state()).toMatchObject({ cancelled: true, computingLevel: null });
    expect(t.status.at(-1)).toBe('Berechnung abgebrochen.');
    running.reject(abortError());
    await settle();
    expect(t.state().levelError).toBeNull();
    expect(t.calls).toHaveLength(2);

    // A computed level only shows; a level without a result resumes the work with it.
    t.computation.chooseLevel('under-5mb');
    expect(t.calls).toHaveLength(2);
    t.computation.chooseLevel('under-2mb');
    expect(t.state()).toMatchObject({ cancelled: false, computingLevel: 'under-2mb' });
    await t.finish(10);
    await t.finish(20);
    await t.finish(30);
    expect(levelsCalled(t.calls)).toEqual(['under-5mb', 'good', 'under-2mb', 'good', 'preserve-text']);
  });

  test('a failure of the selected level shows its message, and the run goes on at once', async () => {
    const t = harness();
    t.computation.start();
    await t.fail(new EngineFailure('Zeichenfläche zum Verkleinern ist nicht verfügbar.'));
    expect(t.state().levelError).toBe('Zeichenfläche zum Verkleinern ist nicht verfügbar.');
    expect(t.state().results['under-5mb']).toBeUndefined();
    expect(t.last().level).toBe('good');
    expect(t.pauses).toEqual([]);
    // Failures of other levels show nothing.
    await t.fail(new Error('anderes'));
    expect(t.state().levelError).toBe('Zeichenfläche zum Verkleinern ist nicht verfügbar.');
    expect(t.last().level).toBe('under-2mb');
  });

  test.each([
    ['a thrown value that is no error object: shown, and the run goes on', 'kaputt', 'Beim Verkleinern ist leider ein Fehler aufgetreten.', 'good'],
    ["a library's own text: the screen's sentence instead", new Error('Pages tree contains circular reference.'), 'Beim Verkleinern ist leider ein Fehler aufgetreten.', 'good'],
    // Not the run's own stop (the parsed document was released, say): nothing more comes, so the
    // screen must not stay busy with "Abbrechen" and "Rechnet …".
    ['a cancellation from elsewhere: silent, and the run ends', abortError(), null, null],
  ])('%s', async (_, thrown, shown, computingNext) => {
    const t = harness();
    t.computation.start();
    await t.fail(thrown);
    expect(t.state().levelError).toBe(shown);
    expect(t.state().computingLevel).toBe(computingNext);
  });

  test('a new run clears the error of the selected level when it computes it again', async () => {
    const t = harness();
    t.computation.start();
    await t.fail(new Error('kaputt'));
    t.computation.setStripMetadata(true);
    expect(t.state().levelError).toBeNull();
    expect(t.last()).toMatchObject({ level: 'under-5mb' });
  });

  test('leaving the screen stops the work and keeps nothing that arrives later', async () => {
    const t = harness();
    t.computation.start();
    const running = t.last();
    t.computation.stop();
    expect(running.options.signal!.aborted).toBe(true);
    running.resolve(result(10));
    await settle();
    expect(t.calls).toHaveLength(1);
    expect(t.state().results).toEqual({});
    expect(t.status).toEqual([]);
  });
});

describe('starting over', () => {
  test('the metadata choice drops every result and starts with the selected level', async () => {
    const t = harness();
    t.computation.start();
    await t.finish(10);
    await t.finish(20);
    t.computation.chooseLevel('good');
    await t.finish(30);
    await t.finish(40);
    expect(t.state().computingLevel).toBeNull();
    t.computation.setStripMetadata(true);
    expect(t.state()).toMatchObject({ results: {}, priorityLevel: 'good', computingLevel: 'good', stripMetadata: true });
    expect(t.last().options.stripMetadata).toBe(true);
  });

  test('a page list of the same content is no change; another one starts over', async () => {
    const t = harness();
    t.computation.start();
    await t.finish(10);
    t.computation.setDocument(threePages.map((page) => ({ ...page })), sourceMap(source));
    expect(t.state().results['under-5mb']).toBeDefined();
    expect(t.calls).toHaveLength(2);
    const turned = [{ ...threePages[0], rotation: 90 as const }, ...threePages.slice(1)];
    t.computation.setDocument(turned, sourceMap(source));
    expect(t.state().results).toEqual({});
    expect(t.calls[1].options.signal!.aborted).toBe(true);
    expect(t.last()).toMatchObject({ level: 'under-5mb', pages: turned });
  });

  test('a source added to the map starts over', async () => {
    const t = harness();
    t.computation.start();
    const other: Source = sourceOf(new Uint8Array(10), 1, 'Anhang.pdf', 'other');
    t.computation.setDocument(threePages, sourceMap(source, other));
    expect(t.calls).toHaveLength(2);
    expect(t.calls[0].options.signal!.aborted).toBe(true);
  });
});

describe('the page pictures the raster levels share', () => {
  const setOf = (call: Call) => (call.options.pictures as unknown as FakePictures | undefined)?.id;

  test('one set serves every level of a page list, also across a cancel and a resumed run', async () => {
    const t = harness();
    t.computation.start();
    await t.finish(10);
    t.computation.cancel();
    t.computation.chooseLevel('good');
    await t.finish(20);
    expect(t.pictureSets.map((set) => set.released)).toEqual([false]);
    await t.finish(30);
    await t.finish(40);
    expect(t.calls.map(setOf)).toEqual([1, 1, 1, 1, 1]);
  });

  // The text-keeping level needs no pictures but page 1's, for its preview: once no level will
  // scale them down, the others go before its copy is built, and all of them once it is done.
  test('they are let go but for page 1 before the text-keeping level comes last, and wholly once every level has its result', async () => {
    const t = harness();
    t.computation.start();
    await t.finish(10);
    await t.finish(20);
    expect(t.pictureSets[0].kept).toEqual([]);
    await t.finish(30);
    expect(t.last().level).toBe('preserve-text');
    expect(t.pictureSets[0].kept).toEqual([[threePages[0]]]);
    expect(t.pictureSets[0].released).toBe(false);
    t.last().resolve(result(40));
    await settle();
    await settle();
    expect(t.state().computingLevel).toBeNull();
    expect(t.pictureSets.map((set) => set.released)).toEqual([true]);
  });

  test.each([
    ['chosen first', (t: ReturnType<typeof harness>) => t.computation.chooseLevel('preserve-text')],
    ['reached while a picture level failed', async (t: ReturnType<typeof harness>) => {
      await t.finish(10);
      await t.fail(new Error('kaputt'));
      await t.finish(30);
    }],
  ])('the text-keeping level %s keeps every picture', async (_, before) => {
    const t = harness();
    t.computation.start();
    await before(t);
    expect(t.last().level).toBe('preserve-text');
    expect(t.pictureSets[0].kept).toEqual([]);
    t.last().resolve(result(40));
    await settle();
    await settle();
    expect(t.pictureSets.map((set) => set.released)).toEqual([false]);
  });

  test.each([
    ['the metadata choice', (t: ReturnType<typeof harness>) => t.computation.setStripMetadata(true)],
    ['another page list', (t: ReturnType<typeof harness>) => t.computation.setDocument([threePages[1]], sourceMap(source))],
  ])('%s releases them before the new run draws its own', async (_, change) => {
    const t = harness();
    t.computation.start();
    await t.finish(10);
    change(t);
    expect(t.pictureSets.map((set) => set.released)).toEqual([true, false]);
    expect(setOf(t.last())).toBe(2);
  });

  test('leaving the screen releases them', async () => {
    const t = harness();
    t.computation.start();
    t.computation.stop();
    expect(t.pictureSets.map((set) => set.released)).toEqual([true]);
  });
});

describe('a first selection that saves nothing', () => {
  // The source has 4096 bytes; results in the order computed: "under-5mb", "good", "under-2mb", "preserve-text".
  const nothing = (usedLabel = 'Kompakt'): CompressionResult => ({ ...result(0, usedLabel), bytes: new Uint8Array(), savesNothing: true });
  test.each([
    ['the strongest level that saves is selected once the stronger ones are known', [result(5000), result(3000), result(2000, 'Minimal'), result(1000)], 2, 'under-2mb', 'Vorschau gewechselt (Minimal): neue Größe 2,0 KB.'],
    ['levels found unable to save pass to the text-keeping one', [nothing(), nothing('Gute Qualität'), nothing(), result(4000, 'Text erhalten, schonend')], 3, 'preserve-text', 'Vorschau gewechselt (Text erhalten, schonend): neue Größe 3,9 KB.'],
    ['where none saves, the selection stays and the screen says so', [nothing(), result(4096), nothing(), result(4500)], 3, 'under-5mb', null],
  ])('%s', async (_, results, decidedAfter, selected, status) => {
    const t = harness();
    t.computation.start();
    for (const [index, made] of results.entries()) {
      await t.finishWith(made);
      if (index < decidedAfter) expect(t.state()).toMatchObject({ selectedLevel: 'under-5mb', noLevelSmaller: false });
    }
    expect(t.state()).toMatchObject({ selectedLevel: selected, noLevelSmaller: status === null });
    if (status) expect(t.status.at(-1)).toBe(status);
    // Every level was asked for with the original's size, the picture levels with one shared record of JPEG sizes.
    expect(t.calls.every((call) => call.options.originalSize === 4096)).toBe(true);
    const pictureLevels = t.calls.filter((call) => call.level !== 'preserve-text');
    expect(pictureLevels.every((call) => call.options.knowledge === t.calls[0].options.knowledge)).toBe(true);
  });

  test('the status line says that a level saves nothing where its copy was not made', async () => {
    const t = harness();
    t.computation.start();
    await t.finishWith(nothing('Gute Qualität'));
    expect(t.status).toEqual(['Vorschau fertig (Gute Qualität): spart keinen Platz.']);
  });

  test('a level the user chose stays chosen', async () => {
    const t = harness();
    t.computation.start();
    t.computation.chooseLevel('under-5mb');
    for (const made of [nothing(), result(3000), result(2000), result(1000)]) await t.finishWith(made);
    expect(t.state().selectedLevel).toBe('under-5mb');
  });
});

describe('sizes and savings', () => {
  const a = sourceOf(new Uint8Array(1000), 2, 'A.pdf', 'a');
  const b = sourceOf(new Uint8Array(300), 1, 'B.pdf', 'b');

  test.each([
    ['a source used twice counts once', [pageOf(a, 0), pageOf(a, 1), pageOf(a, 0)], 1000],
    ['a source with pages removed counts whole', [pageOf(a, 1)], 1000],
    ['appended pages add their file', [pageOf(a, 0), pageOf(b, 0)], 1300],
    ['a source missing from the map counts 0', [pageOf(a, 0), { ...pageOf(b, 0), sourceId: 'weg' }], 1000],
  ])('%s', (_, pages, size) => {
    expect(sourceSize(pages, sourceMap(a, b))).toBe(size);
  });

  test.each([
    [1000, 995, 1, false],
    // Less than half a percent: "0 % kleiner" would be no saving at all.
    [1000, 996, 0, true],
    [1000, 999, 0, true],
    [1000, 1000, 0, true],
    [1000, 1200, -20, true],
    [1000, 245, 76, false],
    [0, 50, 0, false],
  ])('from %i to %i bytes saves %i percent; not smaller: %s', (original, size, percent, notSmaller) => {
    expect(savingPercent(result(size), original)).toBe(percent);
    expect(isNotSmaller(result(size), original)).toBe(notSmaller);
  });

  test('no result saves 0 %, one whose copy was not made is not smaller', () => {
    expect(savingPercent(undefined, 1000)).toBe(0);
    const nothing = { ...result(0), savesNothing: true };
    expect([savingPercent(nothing, 1000), isNotSmaller(nothing, 1000)]).toEqual([0, true]);
  });
});
