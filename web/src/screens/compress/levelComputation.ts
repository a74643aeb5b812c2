import { CompressionKnowledge, compressionLevels, savingPercent as savingOf, type CompressionLevelId } from '../../engine/compressionLevels';
import type { CompressionOptions, CompressionResult } from '../../engine/compression';
import type { PagePictures } from '../../engine/pagePictures';
import { isCancellation } from '../../engine/documents';
import { isEngineFailure } from '../../engine/failures';
import { pageListFingerprint, type Page, type SourceMap } from '../../engine/model';
import { formatBytes } from '../../engine/sizes';
import { computationTexts } from './messages';

/** Computes one level; the engine's `compressForLevel`. */
export type CompressLevel = (
  pages: readonly Page[],
  sources: SourceMap,
  level: CompressionLevelId,
  options: CompressionOptions,
) => Promise<CompressionResult>;

export interface ComputationDependencies {
  compress: CompressLevel;
  showStatus: (text: string) => void;
  /** Waits between two levels; a timer unless a test steps time itself. */
  pause?: (ms: number) => Promise<void>;
  /** Makes the page pictures that the raster levels share; without it each level draws its own. */
  pictures?: () => PagePictures;
}

export interface ComputationState {
  /** The page list and sources the results belong to. */
  pages: readonly Page[];
  sources: SourceMap;
  stripMetadata: boolean;
  selectedLevel: CompressionLevelId;
  /** Computed first by the next run. */
  priorityLevel: CompressionLevelId;
  results: Readonly<Partial<Record<CompressionLevelId, CompressionResult>>>;
  computingLevel: CompressionLevelId | null;
  workingText: string;
  levelError: string | null;
  cancelled: boolean;
  /** Every level has been looked at and none makes the files smaller. */
  noLevelSmaller: boolean;
}

const PAUSE_BETWEEN_LEVELS_MS = 25;
const FIRST_LEVEL: CompressionLevelId = 'under-5mb';
/** The one level that draws no page pictures: it writes the pages anew from their sources. */
const TEXT_LEVEL: CompressionLevelId = 'preserve-text';
/**
 * After the selected level, the levels that share the page pictures, then the one that keeps the
 * text: the pictures (about 5 MiB a page) go before the text-keeping copy (about the size of the
 * file) is built, instead of both being held at once (20 MiB less at the peak of a 20-page scan).
 */
const BACKGROUND_ORDER: readonly CompressionLevelId[] = [...compressionLevels.map((level) => level.id).filter((id) => id !== TEXT_LEVEL), TEXT_LEVEL];
const STRONGEST_FIRST: readonly CompressionLevelId[] = compressionLevels.map((level) => level.id).reverse();

interface Run {
  controller: AbortController;
  stopped: boolean;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * The compression screen's background work: computes every level once for the current
 * page list, sources and metadata choice, the selected one first, one run at a time. A
 * stopped run's signal fires and whatever it still delivers is dropped.
 */
export class LevelComputation {
  private state: ComputationState;
  private readonly listeners = new Set<() => void>();
  private run: Run | null = null;
  private active = false;
  /** Pictures of the current page list, kept across runs until the input changes or the screen closes. */
  private pictures: PagePictures | null = null;
  /** What the picture levels learnt of the page list's JPEG sizes, kept with the pictures. */
  private knowledge: CompressionKnowledge | null = null;
  /** The user chose a level: the one first selected is no longer swapped for one that saves. */
  private userChose = false;

  constructor(
    private readonly dependencies: ComputationDependencies,
    input: { pages: readonly Page[]; sources: SourceMap; stripMetadata: boolean },
  ) {
    this.state = {
      ...input,
      selectedLevel: FIRST_LEVEL,
      priorityLevel: FIRST_LEVEL,
      results: {},
      computingLevel: null,
      workingText: '',
      levelError: null,
      cancelled: false,
      noLevelSmaller: false,
    };
  }

  readonly getState = (): ComputationState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The screen opened: computing begins. */
  start(): void {
    this.active = true;
    this.restart();
  }

  /** The screen closed: the running work stops and nothing of it is kept. */
  stop(): void {
    this.active = false;
    this.stopRun();
    this.releasePictures();
  }

  /** A new page list or new sources; results of the old ones are dropped. */
  setDocument(pages: readonly Page[], sources: SourceMap): void {
    const { pages: oldPages, sources: oldSources } = this.state;
    if (pageListFingerprint(pages) === pageListFingerprint(oldPages) && sameSources(sources, oldSources)) return;
    this.reset({ pages, sources });
  }

  setStripMetadata(stripMetadata: boolean): void {
    if (stripMetadata !== this.state.stripMetadata) this.reset({ stripMetadata });
  }

  chooseLevel(level: CompressionLevelId): void {
    this.userChose = true;
    const { results, cancelled, priorityLevel } = this.state;
    const result = results[level];
    if (result) {
      this.update({ selectedLevel: level, levelError: null });
      this.dependencies.showStatus(computationTexts.previewSwitched(result.usedLabel, newSizeText(result)));
      return;
    }
    this.update({ selectedLevel: level, cancelled: false, priorityLevel: level });
    if (cancelled || priorityLevel !== level) this.restart();
  }

  cancel(): void {
    this.update({ cancelled: true, computingLevel: null });
    this.stopRun();
    this.dependencies.showStatus(computationTexts.cancelled);
  }

  private reset(change: Partial<ComputationState>): void {
    this.stopRun();
    this.releasePictures();
    this.update({ ...change, results: {}, cancelled: false, levelError: null, noLevelSmaller: false, priorityLevel: this.state.selectedLevel });
    this.restart();
  }

  private releasePictures(): void {
    this.pictures?.release();
    this.pictures = null;
    this.knowledge = null;
  }

  /**
   * Where the level selected at the start saves nothing, the strongest level that does is selected
   * instead, once every stronger one is known; where none does, the screen says so. A level the
   * user chose stays.
   */
  private preferSaving(runEnded: boolean): void {
    const { results, selectedLevel, pages, sources } = this.state;
    const original = sourceSize(pages, sources);
    const selected = results[selectedLevel];
    if (this.userChose || !selected || !isNotSmaller(selected, original)) return;
    for (const level of STRONGEST_FIRST) {
      const result = results[level];
      // A stronger level still to come may save; a failed one is passed once the run is over.
      if (!result && !runEnded) return;
      if (!result || isNotSmaller(result, original)) continue;
      if (level !== selectedLevel) {
        this.update({ selectedLevel: level, levelError: null });
        this.dependencies.showStatus(computationTexts.previewSwitched(result.usedLabel, newSizeText(result)));
      }
      return;
    }
    if (runEnded || STRONGEST_FIRST.every((level) => results[level])) this.update({ noLevelSmaller: true });
  }

  private update(change: Partial<ComputationState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private stopRun(): void {
    if (!this.run) return;
    this.run.stopped = true;
    this.run.controller.abort();
    this.run = null;
  }

  private restart(): void {
    this.stopRun();
    if (!this.active) return;
    const run: Run = { controller: new AbortController(), stopped: false };
    this.run = run;
    void this.compute(run);
  }

  private async compute(run: Run): Promise<void> {
    const { cancelled, priorityLevel, results } = this.state;
    if (cancelled) return;
    const order = BACKGROUND_ORDER.filter((id) => id !== priorityLevel && !results[id]);
    if (!results[priorityLevel]) order.unshift(priorityLevel);
    if (order.length === 0) {
      this.update({ computingLevel: null });
      return;
    }
    const pause = this.dependencies.pause ?? wait;
    for (const [index, level] of order.entries()) {
      if (run.stopped) return;
      this.update(level === this.state.selectedLevel ? { computingLevel: level, levelError: null, workingText: computationTexts.working } : { computingLevel: level });
      const { pages, sources, stripMetadata } = this.state;
      // No level left scales the pictures down: only page 1's stays, for the text-keeping copy's preview.
      if (level === TEXT_LEVEL && this.picturesServeNoLevel()) {
        this.pictures?.keepOnly(pages.slice(0, 1));
        // Nor does any level need the JPEGs made ahead for it.
        this.knowledge = null;
      }
      let result: CompressionResult;
      try {
        this.pictures ??= this.dependencies.pictures?.() ?? null;
        this.knowledge ??= new CompressionKnowledge(pages.length);
        result = await this.dependencies.compress(pages, sources, level, {
          stripMetadata,
          pictures: this.pictures ?? undefined,
          knowledge: this.knowledge,
          // The selected level's card fills first: it makes no JPEGs for the levels after it.
          laterLevels: index === 0 && level === this.state.selectedLevel ? [] : order.slice(index + 1),
          originalSize: sourceSize(pages, sources),
          signal: run.controller.signal,
          onProgress: (done, total, text) => {
            if (!run.stopped && this.state.selectedLevel === level) this.update({ workingText: computationTexts.progress(text, done, total) });
          },
        });
      } catch (error) {
        if (run.stopped) return;
        if (isCancellation(error)) {
          // Not this run's own stop, yet nothing more will come: the screen must not stay busy.
          this.update({ computingLevel: null });
          return;
        }
        // Only the engine's own sentences are shown, never a library's text.
        if (level === this.state.selectedLevel) this.update({ levelError: isEngineFailure(error) ? error.message : computationTexts.failed });
        continue;
      }
      if (run.stopped) return;
      this.update({ results: { ...this.state.results, [level]: result } });
      if (level === this.state.selectedLevel) {
        this.dependencies.showStatus(computationTexts.previewReady(result.usedLabel, newSizeText(result)));
      }
      this.preferSaving(false);
      await pause(PAUSE_BETWEEN_LEVELS_MS);
    }
    if (!run.stopped) {
      this.run = null;
      if (this.picturesServeNoLevel() && this.state.results[TEXT_LEVEL]) this.releasePictures();
      this.update({ computingLevel: null });
      this.preferSaving(true);
    }
  }

  /** Every level that scales the pictures down has its result. */
  private picturesServeNoLevel(): boolean {
    return BACKGROUND_ORDER.every((id) => id === TEXT_LEVEL || this.state.results[id]);
  }
}

function sameSources(a: SourceMap, b: SourceMap): boolean {
  if (a === b) return true;
  if (a.size !== b.size) return false;
  for (const [id, source] of a) if (b.get(id) !== source) return false;
  return true;
}

/** The end of the status sentence about a result: its size, or that it saves nothing. */
function newSizeText(result: CompressionResult): string {
  return result.savesNothing ? computationTexts.savesNothing : computationTexts.newSize(formatBytes(result.byteLength));
}

/** Sum of the sizes of the distinct source files the page list uses, each counted whole. */
export function sourceSize(pages: readonly Page[], sources: SourceMap): number {
  let total = 0;
  for (const id of new Set(pages.map((page) => page.sourceId))) total += sources.get(id)?.bytes.length ?? 0;
  return total;
}

/** The selected result's saving in whole percent, halves upwards; 0 without a result or sources. */
export function savingPercent(result: CompressionResult | undefined, originalSize: number): number {
  return !result || result.savesNothing ? 0 : savingOf(result.byteLength, originalSize);
}

/**
 * A result that is not at least one percent (rounded) smaller than the source files saves nothing,
 * as does one found unable to be before its copy was made.
 */
export function isNotSmaller(result: CompressionResult, originalSize: number): boolean {
  return result.savesNothing || (originalSize > 0 && savingPercent(result, originalSize) <= 0);
}
