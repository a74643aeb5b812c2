import { describe, expect, test } from 'vitest';
import {
  SizeBook,
  compressionLadders,
  largestSavingSize,
  SETTLING_PAGES,
  compressionLevels,
  goodQualityStep,
  samplePositions,
  savingPercent,
  sizeTargets,
  smallestSetting,
  spreadOrder,
  walkLadder,
  type CompressionStep,
  type LadderWork,
} from './compressionLevels';

const FILE_AROUND_JPEGS = 1000;

/**
 * A ladder walk over a page list whose pages give the JPEG sizes in `pages[step]` (those of any
 * other setting in `others`), learnt through a real size book: the sample as the engine makes it,
 * in spread order until it is settled, whole copies page by page asking `stop`. Records every
 * whole copy begun and how many of its pages were made, and the pages sampled at each setting.
 */
function sizedWork(ladder: readonly CompressionStep[], pages: number[][], others = new Map<CompressionStep, number[]>()) {
  const book = new SizeBook(pages[0].length);
  const attempts: string[] = [];
  const sampled = new Map<string, number>();
  const of = (step: CompressionStep) => others.get(step) ?? pages[ladder.indexOf(step)];
  const work: LadderWork<{ bytes: Uint8Array }> = {
    async sample(step, settled) {
      for (const position of spreadOrder(samplePositions(book.pageCount))) {
        if (book.size(step, position) !== undefined) continue;
        if (settled(book.estimate(step))) return;
        book.record(step, position, of(step)[position]);
        sampled.set(step.label, (sampled.get(step.label) ?? 0) + 1);
      }
    },
    estimate: (step) => book.estimate(step),
    async attempt(step, position, stop) {
      let sum = 0;
      for (const [index, bytes] of of(step).entries()) {
        book.record(step, index, bytes);
        sum += bytes;
        if (stop(sum)) {
          attempts.push(`${position}: ${index + 1} pages`);
          return null;
        }
      }
      attempts.push(`${position}: whole`);
      return { bytes: new Uint8Array(sum + FILE_AROUND_JPEGS) };
    },
  };
  return { work, attempts, sampled };
}

const even = (count: number, bytes: number) => Array.from({ length: count }, () => bytes);

describe('walking a ladder', () => {
  const target = sizeTargets['under-5mb'];
  const ladder = compressionLadders['under-5mb'];
  const perPage = (total: number) => total / 4;

  test.each([
    ['the first step fits', [target - 2000, 10, 10, 10], 1, true, ['1: whole']],
    ['a file of exactly the target fits', [target + 9000, target - FILE_AROUND_JPEGS, 10, 10], 2, true, ['2: whole']],
    ['one byte more moves on to the next step', [target * 2, target - FILE_AROUND_JPEGS + 1, target / 2, 10], 3, true, ['2: whole', '3: whole']],
    ['no step fits: the last one, marked as missing the target', [target * 4, target * 3, target * 2, target + 1], 4, false, ['4: whole']],
  ])('with four pages, all in the sample: %s', async (_, totals, position, fits, attempts) => {
    const sized = sizedWork(ladder, totals.map((total) => even(4, perPage(total))));
    const outcome = await walkLadder(ladder, target, Infinity, sized.work);
    expect(outcome).toMatchObject({ kind: 'copy', position, fits, step: ladder[position - 1] });
    expect(outcome.kind === 'copy' && outcome.output.bytes.length).toBe(totals[position - 1] + FILE_AROUND_JPEGS);
    // A step whose pages, all known, miss the target is never begun; one whose file misses it by the
    // bytes around the JPEGs is made and passed.
    expect(sized.attempts).toEqual(attempts);
  });

  test('with a hundred like pages only the step kept is made whole; steps the sample shows too large are passed over', async () => {
    // About 18, 12, 7 and 3.5 MB: only the last fits 5 MB.
    const sized = sizedWork(ladder, [180_000, 120_000, 70_000, 35_000].map((bytes) => even(100, bytes)));
    const outcome = await walkLadder(ladder, target, Infinity, sized.work);
    expect(outcome).toMatchObject({ kind: 'copy', position: 4, fits: true });
    expect(sized.attempts).toEqual(['4: whole']);
  });

  test('a step the sample leaves in doubt is begun, and given up once its pages outgrow the target', async () => {
    // The sample's pages are small; the others make the step miss 5 MB.
    const pages = [...even(100, 60_000)];
    for (const position of samplePositions(100)) pages[position] = 40_000;
    const sized = sizedWork(ladder, [even(100, 180_000), even(100, 120_000), pages, even(100, 35_000)]);
    const outcome = await walkLadder(ladder, target, Infinity, sized.work);
    expect(outcome).toMatchObject({ kind: 'copy', position: 4 });
    expect(sized.attempts[0]).toMatch(/^3: \d+ pages$/);
    expect(sized.attempts.slice(1)).toEqual(['4: whole']);
  });

  test.each([
    ['the sample alone shows it, and no page past it is drawn', even(90, 30_000), []],
    // The sample's pages are blank; the others are not.
    ['the pages drawn show it, and the copy ends there', even(90, 30_000).map((bytes, position) => (samplePositions(90).includes(position) ? 100 : bytes)), [/^1: 3\d pages$/]],
  ])('a step that would be kept but cannot be smaller than the original ends the walk without a copy: %s', async (_, firstStep, attempts) => {
    const original = 990_000;
    const sized = sizedWork(ladder, [firstStep, even(90, 20_000), even(90, 10_000), even(90, 5_000)]);
    const outcome = await walkLadder(ladder, target, largestSavingSize(original), sized.work);
    expect(outcome).toMatchObject({ kind: 'saves-nothing', position: 1 });
    expect(sized.attempts).toEqual(attempts.map((attempt) => expect.stringMatching(attempt)));
  });

  test('where even the last step cannot be smaller than the original, no other step is looked at', async () => {
    const sized = sizedWork(ladder, [even(90, 40_000), even(90, 30_000), even(90, 20_000), even(90, 14_000)]);
    const sampled: string[] = [];
    const outcome = await walkLadder(ladder, target, largestSavingSize(990_000), {
      ...sized.work,
      sample: async (step, settled) => {
        sampled.push(step.label);
        return sized.work.sample(step, settled);
      },
    });
    expect(outcome).toMatchObject({ kind: 'saves-nothing', position: 4, step: ladder[3] });
    expect([sampled, sized.attempts]).toEqual([['Extra klein'], []]);
  });

  test.each([
    // About 18, 12 and 7 MB: each is passed over once four sample pages show it.
    ['steps far over the target', [180_000, 120_000, 70_000, 35_000], { 'Gute Qualität': 4, Kompakt: 4, 'Sehr kompakt': 4, 'Extra klein': 8 }, 4],
    // The second step's pages sum to just under 5 MB: nothing settles it early, and it is made.
    ['a step close to the target', [180_000, 52_000, 35_000, 20_000], { 'Gute Qualität': 4, Kompakt: 8 }, 2],
  ])('a sample stops once it settles a step, never before four pages: %s', async (_, perPage, sampled, position) => {
    const sized = sizedWork(ladder, perPage.map((bytes) => even(100, bytes)));
    const outcome = await walkLadder(ladder, target, Infinity, sized.work);
    expect(outcome).toMatchObject({ kind: 'copy', position });
    expect(Object.fromEntries(sized.sampled)).toEqual(sampled);
    expect(sized.attempts).toEqual([`${position}: whole`]);
  });

  test('where the smallest setting of all levels cannot be smaller than the original, a level ends at its last step from that sample alone', async () => {
    expect(smallestSetting).toMatchObject({ scale: 0.7, quality: 0.34, label: 'Minimal' });
    const pages = even(90, 30_000);
    for (const [levelLadder, lastLabel] of [[[goodQualityStep], 'Gute Qualität'], [ladder, 'Extra klein']] as const) {
      const sized = sizedWork(levelLadder, levelLadder.map(() => even(90, 60_000)), new Map([[smallestSetting, pages]]));
      const outcome = await walkLadder(levelLadder, target, largestSavingSize(990_000), sized.work, smallestSetting);
      expect(outcome).toMatchObject({ kind: 'saves-nothing', position: levelLadder.length, step: { label: lastLabel } });
      expect([Object.fromEntries(sized.sampled), sized.attempts]).toEqual([{ Minimal: SETTLING_PAGES }, []]);
    }
  });

  test('no level has a setting with fewer pixels or a lower quality than the smallest', () => {
    for (const level of compressionLevels) {
      const steps = level.id === 'good' ? [goodQualityStep] : level.id === 'preserve-text' ? [] : compressionLadders[level.id];
      for (const step of steps) expect(step.scale >= smallestSetting.scale && step.quality >= smallestSetting.quality).toBe(true);
    }
  });

  test('a step that saves nothing but may miss the target goes on, to a step that saves', async () => {
    // The first step is just above 5 MB, the second well below the original.
    const original = 3 * 1024 * 1024;
    const sized = sizedWork(ladder, [even(100, 52_500), even(100, 20_000), even(100, 10_000), even(100, 5_000)]);
    const outcome = await walkLadder(ladder, target, largestSavingSize(original), sized.work);
    expect(outcome).toMatchObject({ kind: 'copy', position: 2, fits: true });
    expect(outcome.kind === 'copy' && outcome.output.bytes.length).toBeLessThan(original);
  });

  test('the last steps are "Extra klein" and "Minimal"', async () => {
    for (const [level, label] of [['under-5mb', 'Extra klein'], ['under-2mb', 'Minimal']] as const) {
      const steps = compressionLadders[level];
      const sized = sizedWork(steps, steps.map(() => even(2, sizeTargets['under-5mb'])));
      expect((await walkLadder(steps, sizeTargets['under-2mb'], Infinity, sized.work)).step.label).toBe(label);
    }
  });

  test('a failing step ends the walk with its failure', async () => {
    const sized = sizedWork(ladder, ladder.map(() => even(2, target)));
    const failing: LadderWork<{ bytes: Uint8Array }> = {
      ...sized.work,
      attempt: async (step, position, stop) => {
        if (position === 4) throw new Error('kaputt');
        return sized.work.attempt(step, position, stop);
      },
    };
    await expect(walkLadder(ladder, target, Infinity, failing)).rejects.toThrow('kaputt');
  });
});

describe('what the sizes known say about a whole copy', () => {
  const step = compressionLadders['under-2mb'][0];

  test('the sample spreads from the first page to the last, and is every page of a short list', () => {
    expect(samplePositions(5)).toEqual([0, 1, 2, 3, 4]);
    expect(samplePositions(100)).toEqual([0, 14, 28, 42, 57, 71, 85, 99]);
    // Cut short after four, the sample still reaches from the first page to the last.
    expect(spreadOrder(samplePositions(100))).toEqual([0, 99, 42, 14, 71, 28, 57, 85]);
    expect(spreadOrder([0, 1, 2])).toEqual([0, 2, 1]);
  });

  test('every page known: the bounds hold the JPEGs and the file around them', () => {
    const book = new SizeBook(3);
    [100, 200, 300].forEach((bytes, position) => book.record(step, position, bytes));
    const estimate = book.estimate(step);
    expect(estimate.low).toBe(600);
    expect(estimate.high).toBeGreaterThan(600 + 3 * 250);
  });

  test('a sample of like pages gives narrow bounds, one of unlike pages wide ones; nothing known, none', () => {
    const like = new SizeBook(100);
    const unlike = new SizeBook(100);
    samplePositions(100).forEach((position, index) => {
      like.record(step, position, 10_000 + (index % 2) * 100);
      unlike.record(step, position, index % 2 ? 1_000 : 19_000);
    });
    expect(like.estimate(step).bytes - 1_005_000).toBeLessThan(25_000);
    expect(like.estimate(step).low).toBeGreaterThan(880_000);
    expect(unlike.estimate(step).low).toBeLessThan(600_000);
    expect(new SizeBook(100).estimate(step)).toEqual({ bytes: Infinity, low: 0, high: Infinity, known: 0 });
  });

  test.each([
    [1000, 995],
    [200, 199],
    [0, Infinity],
  ])('of an original of %i bytes, the largest copy that saves a percent is %s bytes', (original, largest) => {
    expect(largestSavingSize(original)).toBe(largest);
    if (original > 0) expect([savingPercent(largest, original), savingPercent(largest + 1, original)]).toEqual([1, 0]);
  });
});
