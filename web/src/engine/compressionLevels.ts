// The four ways of making a smaller copy, and the ladders of ever smaller settings that
// the two levels with a size target walk down. Plain data and rules, no drawing.

export type CompressionLevelId = 'preserve-text' | 'good' | 'under-5mb' | 'under-2mb';
export type TargetLevelId = 'under-5mb' | 'under-2mb';

export interface CompressionLevel {
  readonly id: CompressionLevelId;
  /** Shown as the card's number. */
  readonly step: 1 | 2 | 3 | 4;
  readonly title: string;
  readonly desc: string;
}

/** In the order of the cards and of the background computation. */
export const compressionLevels: readonly CompressionLevel[] = [
  { id: 'preserve-text', step: 1, title: 'Leicht kleiner', desc: 'Druck & Archiv · Text bleibt kopierbar' },
  { id: 'good', step: 2, title: 'Mittel kleiner', desc: 'Alltag · Scans & Rechnungen' },
  { id: 'under-5mb', step: 3, title: 'Stark kleiner', desc: 'E-Mail & WhatsApp · unter 5 MB' },
  { id: 'under-2mb', step: 4, title: 'Maximal klein', desc: 'Ämter & Portale · unter 2 MB' },
];

/** One raster setting: `scale` pixels per point (1 is 72 dpi) and a JPEG quality from 0 to 1. */
export interface CompressionStep {
  readonly scale: number;
  readonly quality: number;
  /** Names the setting to the user. */
  readonly label: string;
}

// Shown in brackets after the saving and in the status line: no brackets of its own.
export const preserveTextLabel = 'Text erhalten, schonend';

/** The level "good": one rasterisation, no size target. */
export const goodQualityStep: CompressionStep = { scale: 1.55, quality: 0.78, label: 'Gute Qualität' };

/** Tried from the first step down until one fits the level's target. */
export const compressionLadders: Readonly<Record<TargetLevelId, readonly CompressionStep[]>> = {
  'under-5mb': [
    { scale: 1.5, quality: 0.76, label: 'Gute Qualität' },
    { scale: 1.25, quality: 0.64, label: 'Kompakt' },
    { scale: 1.0, quality: 0.52, label: 'Sehr kompakt' },
    { scale: 0.82, quality: 0.42, label: 'Extra klein' },
  ],
  'under-2mb': [
    { scale: 1.3, quality: 0.65, label: 'Kompakt' },
    { scale: 1.05, quality: 0.52, label: 'Sehr kompakt' },
    { scale: 0.85, quality: 0.42, label: 'Extra klein' },
    { scale: 0.7, quality: 0.34, label: 'Minimal' },
  ],
};

const everySetting = [goodQualityStep, ...Object.values(compressionLadders).flat()];

/**
 * The setting of all levels that draws the fewest pixels at the lowest quality: JPEG sizes fall
 * with scale and quality together, so where a copy at it cannot be smaller than the original,
 * no level's can.
 */
export const smallestSetting: CompressionStep = everySetting.reduce((smallest, step) => (step.scale <= smallest.scale && step.quality <= smallest.quality ? step : smallest));

/** The largest scale any raster level or ladder step draws at: pictures at it serve them all. */
export const largestRasterScale = Math.max(...everySetting.map((step) => step.scale));

/** Largest file size in bytes that a target level's result should have. */
export const sizeTargets: Readonly<Record<TargetLevelId, number>> = {
  'under-5mb': 5 * 1024 * 1024,
  'under-2mb': 2 * 1024 * 1024,
};

export function isTargetLevel(id: CompressionLevelId): id is TargetLevelId {
  return id === 'under-5mb' || id === 'under-2mb';
}

/** The saving in whole percent, halves upwards; 0 without a copy or without a size of the original. */
export function savingPercent(byteLength: number | undefined, originalSize: number): number {
  if (byteLength === undefined || originalSize === 0) return 0;
  return Math.round(((originalSize - byteLength) * 100) / originalSize);
}

/** The largest copy that still saves at least one percent (rounded); unbounded without a size of the original. */
export function largestSavingSize(originalSize: number): number {
  if (originalSize <= 0) return Infinity;
  let size = Math.floor(originalSize * 0.995) + 2;
  while (size >= 0 && savingPercent(size, originalSize) <= 0) size -= 1;
  return size;
}

/** What is known of one setting's whole copy before it is made: expected bytes, and bounds it is all but sure to keep within. */
export interface SizeEstimate {
  bytes: number;
  low: number;
  high: number;
  /** Pages whose JPEG at the setting is known. */
  known: number;
}

/** Pages whose JPEGs are made at every setting looked at, before the whole copy at one of them. */
export const SAMPLE_PAGES = 8;
/**
 * Pages of a sample from which on it may settle a step without the rest: passed over, or the
 * level saving nothing. A step whose copy is made has its whole sample.
 */
export const SETTLING_PAGES = 4;

// The file around the JPEGs: a page, its image and its drawing with object streams take under
// 400 bytes (about 250 measured), the document itself under 2 KiB.
const FILE_BYTES_PER_PAGE = 400;
const FILE_BYTES = 2048;

/** Positions of the sample among `pageCount` pages, spread evenly from the first page to the last. */
export function samplePositions(pageCount: number, size = SAMPLE_PAGES): number[] {
  if (pageCount <= size) return Array.from({ length: pageCount }, (_, index) => index);
  return Array.from({ length: size }, (_, index) => Math.round((index * (pageCount - 1)) / (size - 1)));
}

/**
 * The positions in the order they are drawn: the first and the last, then the middles of ever
 * smaller gaps, so that a sample cut short is still spread over the whole list.
 */
export function spreadOrder(positions: readonly number[]): number[] {
  const order: number[] = [];
  const taken = new Set<number>();
  const take = (index: number) => {
    if (index >= 0 && index < positions.length && !taken.has(index)) {
      taken.add(index);
      order.push(positions[index]);
    }
  };
  take(0);
  take(positions.length - 1);
  let gaps: Array<[number, number]> = [[0, positions.length - 1]];
  while (gaps.length > 0) {
    const smaller: Array<[number, number]> = [];
    for (const [from, to] of gaps) {
      if (to - from < 2) continue;
      const middle = Math.floor((from + to) / 2);
      take(middle);
      smaller.push([from, middle], [middle, to]);
    }
    gaps = smaller;
  }
  return order;
}

const settingKey = (step: CompressionStep) => `${step.scale}/${step.quality}`;

/**
 * The JPEG sizes each page of one page list gave at each setting, from samples and whole copies
 * alike, and what they say about a whole copy at a setting. Positions are those in the page list.
 */
export class SizeBook {
  private readonly sizes = new Map<string, Map<number, number>>();

  constructor(readonly pageCount: number) {}

  record(step: CompressionStep, position: number, bytes: number): void {
    const key = settingKey(step);
    let known = this.sizes.get(key);
    if (!known) this.sizes.set(key, (known = new Map()));
    known.set(position, bytes);
  }

  size(step: CompressionStep, position: number): number | undefined {
    return this.sizes.get(settingKey(step))?.get(position);
  }

  /**
   * The whole copy at `step`: the known pages' JPEGs plus the others at the known pages' mean. The
   * bounds widen with the spread of the known pages (three standard errors of the unknown part,
   * at least a tenth of it and at most three fifths) and are exact once every page is known.
   */
  estimate(step: CompressionStep): SizeEstimate {
    const known = [...(this.sizes.get(settingKey(step))?.values() ?? [])];
    const sum = known.reduce((total, bytes) => total + bytes, 0);
    const around = FILE_BYTES + FILE_BYTES_PER_PAGE * this.pageCount;
    const unknownPages = this.pageCount - known.length;
    if (unknownPages <= 0) return { bytes: sum + around / 2, low: sum, high: sum + around, known: known.length };
    if (known.length === 0) return { bytes: Infinity, low: 0, high: Infinity, known: 0 };
    const mean = sum / known.length;
    const spread = Math.sqrt(known.reduce((total, bytes) => total + (bytes - mean) ** 2, 0) / Math.max(1, known.length - 1));
    const unknown = unknownPages * mean;
    const error = (3 * unknownPages * spread) / Math.sqrt(known.length);
    const margin = Math.min(0.6 * unknown, Math.max(0.1 * unknown, error));
    return { bytes: sum + unknown + around / 2, low: sum + unknown - margin, high: sum + unknown + margin + around, known: known.length };
  }
}

/**
 * What the picture levels of one page list learn as they go, for the levels after them: the JPEG
 * size of every page made at every setting, and JPEGs themselves (the sample pages', and those
 * made for a later level while a page was at hand), which a whole copy at that setting takes
 * instead of making them again.
 */
export class CompressionKnowledge {
  readonly sizes: SizeBook;
  private readonly made = new Map<string, Map<number, Uint8Array>>();

  constructor(readonly pageCount: number) {
    this.sizes = new SizeBook(pageCount);
  }

  /** Bytes of JPEGs made for later levels while their pages were at hand. */
  alongsideBytes = 0;

  sampleJpegs(step: CompressionStep): Map<number, Uint8Array> {
    const key = settingKey(step);
    let jpegs = this.made.get(key);
    if (!jpegs) this.made.set(key, (jpegs = new Map()));
    return jpegs;
  }
}

/** How a level ends: a copy at one of its steps, or the finding that none of it could be smaller than the original. */
export type LadderOutcome<T> =
  | { kind: 'copy'; output: T; step: CompressionStep; position: number; fits: boolean }
  | { kind: 'saves-nothing'; step: CompressionStep; position: number };

export interface LadderWork<T> {
  /**
   * Makes the sample pages' JPEGs at the step, where they are not known yet, in `spreadOrder`;
   * asks `settled` after each page and stops once it says yes.
   */
  sample(step: CompressionStep, settled: (estimate: SizeEstimate) => boolean): Promise<void>;
  /** What is known now of the step's whole copy. */
  estimate(step: CompressionStep): SizeEstimate;
  /**
   * Makes the whole copy at the step, asking `stop` after each page with the bytes of the JPEGs so
   * far (a lower bound of the file); null when it stopped.
   */
  attempt(step: CompressionStep, position: number, stop: (jpegBytes: number) => boolean): Promise<T | null>;
}

/**
 * Walks a level's steps to the first copy of at most `target` bytes (the last step's when none
 * fits), making a whole copy only at a step that may be the one kept: a step whose sample shows
 * it cannot fit is passed over, and a copy is given up as soon as its pages outgrow the target.
 * Where the step to be kept shows, from its sample or from the pages drawn, that it cannot come
 * out at or below `largestSaving` bytes, the walk ends without a copy. `floor` is a setting with
 * no more pixels and no higher quality than any step (the ladder's last where not given): where
 * even its sample cannot come out smaller, no step can, and the walk ends at the last step.
 */
export async function walkLadder<T extends { bytes: Uint8Array }>(
  ladder: readonly CompressionStep[],
  target: number,
  largestSaving: number,
  work: LadderWork<T>,
  floor: CompressionStep | undefined = ladder[ladder.length - 1],
): Promise<LadderOutcome<T>> {
  const smallest = ladder[ladder.length - 1];
  if (smallest && floor && Number.isFinite(largestSaving)) {
    const savesNothing = (estimate: SizeEstimate) => estimate.low > largestSaving;
    await work.sample(floor, (estimate) => estimate.known >= SETTLING_PAGES && savesNothing(estimate));
    if (savesNothing(work.estimate(floor))) return { kind: 'saves-nothing', step: smallest, position: ladder.length };
  }
  for (const [index, step] of ladder.entries()) {
    const position = index + 1;
    const last = position === ladder.length;
    const kept = (estimate: SizeEstimate) => keptIfMade(estimate, last, target);
    const before = await judgeBeforeCopy(step, last, target, largestSaving, work);
    if (before === 'pass') continue;
    if (before === 'saves-nothing') return { kind: 'saves-nothing', step, position };
    let outgrown: 'target' | 'saving' | null = null;
    const output = await work.attempt(step, position, (jpegBytes) => {
      if (!last && jpegBytes > target) outgrown = 'target';
      else if (jpegBytes > largestSaving && kept(work.estimate(step))) outgrown = 'saving';
      return outgrown !== null;
    });
    if (outgrown === 'saving') return { kind: 'saves-nothing', step, position };
    if (output === null) continue;
    const fits = output.bytes.length <= target;
    if (fits || last) return { kind: 'copy', output, step, position, fits };
  }
  throw new Error('A ladder has at least one step.');
}

/** The step kept where its copy fits: the last one however large. */
const keptIfMade = (estimate: SizeEstimate, last: boolean, target: number) => last || estimate.high <= target;

/** What a step's sample says before its whole copy: passed over, the level saving nothing, or the copy to be made. */
async function judgeBeforeCopy(
  step: CompressionStep,
  last: boolean,
  target: number,
  largestSaving: number,
  work: Pick<LadderWork<unknown>, 'sample' | 'estimate'>,
): Promise<'pass' | 'saves-nothing' | 'copy'> {
  const verdict = (estimate: SizeEstimate) => {
    if (!last && estimate.low > target) return 'pass';
    return estimate.low > largestSaving && keptIfMade(estimate, last, target) ? 'saves-nothing' : 'copy';
  };
  await work.sample(step, (estimate) => estimate.known >= SETTLING_PAGES && verdict(estimate) !== 'copy');
  return verdict(work.estimate(step));
}

/** The step at which a walk would make its first whole copy; null where it would end without one first. */
export async function firstCopyStep(
  ladder: readonly CompressionStep[],
  target: number,
  largestSaving: number,
  work: Pick<LadderWork<unknown>, 'sample' | 'estimate'>,
): Promise<CompressionStep | null> {
  for (const [index, step] of ladder.entries()) {
    const judged = await judgeBeforeCopy(step, index === ladder.length - 1, target, largestSaving, work);
    if (judged === 'copy') return step;
    if (judged === 'saves-nothing') return null;
  }
  return null;
}
