import { describe, expect, test } from 'vitest';
import { compressionLadders, sizeTargets, walkLadder, type CompressionStep } from './compressionLevels';

/** Pretends that each step of the ladder yields a file of the given size, recording the tries. */
function sizedAttempts(sizes: number[]) {
  const tried: string[] = [];
  const attempt = async (step: CompressionStep, position: number) => {
    tried.push(`${position}:${step.label}`);
    return { bytes: new Uint8Array(sizes[position - 1]) };
  };
  return { tried, attempt };
}

describe('walking a ladder', () => {
  const target = sizeTargets['under-5mb'];
  const ladder = compressionLadders['under-5mb'];

  test.each([
    ['the first step fits', [target - 1, 0, 0, 0], 1, true],
    ['a result of exactly the target fits', [target + 9, target, 0, 0], 2, true],
    ['one byte more moves on to the next step', [target + 1, target + 1, target, 0], 3, true],
    ['no step fits: the last one, marked as missing the target', [target * 4, target * 3, target * 2, target + 1], 4, false],
  ])('%s', async (_, sizes, position, fits) => {
    const { tried, attempt } = sizedAttempts(sizes);
    const outcome = await walkLadder(ladder, target, attempt);
    expect(outcome.position).toBe(position);
    expect(outcome.fits).toBe(fits);
    expect(outcome.step).toBe(ladder[position - 1]);
    expect(outcome.output.bytes.length).toBe(sizes[position - 1]);
    // Every step up to the one used was tried once, in order, and none after it.
    expect(tried).toEqual(ladder.slice(0, position).map((step, index) => `${index + 1}:${step.label}`));
  });

  test('the last steps are "Extra klein" and "Minimal"', async () => {
    const tooLarge = async () => ({ bytes: new Uint8Array(sizeTargets['under-2mb'] + 1) });
    expect((await walkLadder(compressionLadders['under-5mb'], sizeTargets['under-2mb'], tooLarge)).step.label).toBe('Extra klein');
    expect((await walkLadder(compressionLadders['under-2mb'], sizeTargets['under-2mb'], tooLarge)).step.label).toBe('Minimal');
  });

  test('a failing step ends the walk with its failure', async () => {
    const failing = async (_: CompressionStep, position: number) => {
      if (position === 2) throw new Error('kaputt');
      return { bytes: new Uint8Array(target + 1) };
    };
    await expect(walkLadder(ladder, target, failing)).rejects.toThrow('kaputt');
  });
});
