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

export const preserveTextLabel = 'Text erhalten (schonend)';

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

/** The largest scale any raster level or ladder step draws at: pictures at it serve them all. */
export const largestRasterScale = Math.max(
  goodQualityStep.scale,
  ...Object.values(compressionLadders).flatMap((ladder) => ladder.map((step) => step.scale)),
);

/** Largest file size in bytes that a target level's result should have. */
export const sizeTargets: Readonly<Record<TargetLevelId, number>> = {
  'under-5mb': 5 * 1024 * 1024,
  'under-2mb': 2 * 1024 * 1024,
};

export function isTargetLevel(id: CompressionLevelId): id is TargetLevelId {
  return id === 'under-5mb' || id === 'under-2mb';
}

/** What a ladder walk ends with: the step's output, its label, and whether it fits the target. */
export interface LadderOutcome<T> {
  output: T;
  step: CompressionStep;
  /** 1-based position of the step in its ladder. */
  position: number;
  fits: boolean;
}

/**
 * Tries the steps in order and stops at the first output of at most `target` bytes; when
 * none fits, the last step's output is the outcome, marked as not fitting.
 */
export async function walkLadder<T extends { bytes: Uint8Array }>(
  ladder: readonly CompressionStep[],
  target: number,
  attempt: (step: CompressionStep, position: number) => Promise<T>,
): Promise<LadderOutcome<T>> {
  let last: LadderOutcome<T> | undefined;
  for (const [index, step] of ladder.entries()) {
    const output = await attempt(step, index + 1);
    last = { output, step, position: index + 1, fits: output.bytes.length <= target };
    if (last.fits) return last;
  }
  if (!last) throw new Error('A ladder has at least one step.');
  return last;
}
