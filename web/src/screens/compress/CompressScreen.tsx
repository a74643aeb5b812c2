import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from 'react';
import { ArrowLeft, CircleCheck, Download, FileDown, Info, Share2, X } from 'lucide-react';
import { compressForLevel, compressionPictures, type CompressionResult } from '../../engine/compression';
import { compressionLevels, isTargetLevel, sizeTargets, type CompressionLevel } from '../../engine/compressionLevels';
import type { Page, SourceMap } from '../../engine/model';
import { getPageText } from '../../engine/rendering';
import { formatBytes } from '../../engine/sizes';
import type { AppOperations } from '../../operations';
import { LevelComputation, isNotSmaller, savingPercent, sourceSize } from './levelComputation';
import { compressTexts as text } from './messages';

export interface CompressScreenProps {
  pages: readonly Page[];
  sources: SourceMap;
  /** Disables saving and sending; computing never sets it. */
  busy: boolean;
  /** The metadata choice when the screen opens; later changes of the setting do not reach it. */
  defaultStripMetadata: boolean;
  operations: Pick<AppOperations, 'views' | 'exports' | 'status'>;
}

const MEGABYTE = 1024 * 1024;

/**
 * Whether any page of the list carries text, read page by page until one does: null while that is
 * not known yet. A scan without text has none to keep searchable.
 */
function useHasText(pages: readonly Page[], sources: SourceMap): boolean | null {
  const [found, setFound] = useState<{ pages: readonly Page[]; hasText: boolean } | null>(null);
  useEffect(() => {
    let stopped = false;
    void (async () => {
      for (const page of pages) {
        const source = sources.get(page.sourceId);
        if (!source) continue;
        const pageText = await getPageText(source, page.sourcePageIndex).catch(() => '');
        if (stopped) return;
        if (pageText !== '') {
          setFound({ pages, hasText: true });
          return;
        }
      }
      if (!stopped) setFound({ pages, hasText: false });
    })();
    return () => {
      stopped = true;
    };
  }, [pages, sources]);
  return found?.pages === pages ? found.hasText : null;
}

/** Makes a smaller copy of the page list: four levels computed in the background, one chosen and saved. */
export function CompressScreen({ pages, sources, busy, defaultStripMetadata, operations }: CompressScreenProps) {
  const latestOperations = useRef(operations);
  useEffect(() => {
    latestOperations.current = operations;
  }, [operations]);
  const [computation] = useState(
    () =>
      new LevelComputation(
        {
          compress: compressForLevel,
          pictures: compressionPictures,
          showStatus: (line) => latestOperations.current.status.showStatus(line),
        },
        { pages, sources, stripMetadata: defaultStripMetadata },
      ),
  );
  // Stopped in the same commit that removes the screen, so that no further page is started.
  useLayoutEffect(() => {
    computation.start();
    return () => computation.stop();
  }, [computation]);
  useEffect(() => computation.setDocument(pages, sources), [computation, pages, sources]);
  const state = useSyncExternalStore(computation.subscribe, computation.getState);

  const originalSize = sourceSize(state.pages, state.sources);
  const result = state.results[state.selectedLevel];
  const selectedComputing = !result && state.computingLevel === state.selectedLevel;
  const resultNotSmaller = result !== undefined && isNotSmaller(result, originalSize);
  // A copy that saves nothing is not offered as a smaller one.
  const canDeliver = !busy && !selectedComputing && result !== undefined && !resultNotSmaller;
  const hasText = useHasText(pages, sources);
  const newSize = selectedComputing ? text.computingSize : result ? sizeOf(result) : text.noSize;

  return (
    <main className="compress-stage" aria-label={text.screenLabel}>
      <div className="organizer-bar">
        <div className="organizer-bar-left">
          <button type="button" className="btn btn-pill" onClick={() => operations.views.backToEditor()}>
            <ArrowLeft size={18} aria-hidden="true" />
            {text.back}
          </button>
          <span className="compress-heading-pill">
            <FileDown size={18} aria-hidden="true" />
            {text.heading(pages.length)}
          </span>
        </div>
        <div className="organizer-bar-right">
          {state.computingLevel ? (
            <button type="button" className="btn btn-cancel" onClick={() => computation.cancel()}>
              <X size={18} aria-hidden="true" />
              {text.cancel}
            </button>
          ) : null}
        </div>
      </div>
      <div className="compress-content">
        <section className="compress-options" aria-label={text.optionsLabel}>
          <h1 className="compress-title">{text.title}</h1>
          <p className="compress-sub">{text.sub}</p>
          <div className="goal-cards" role="radiogroup" aria-label={text.levelsLabel}>
            {compressionLevels.map((level) => (
              <LevelCard
                key={level.id}
                level={level}
                selected={level.id === state.selectedLevel}
                result={state.results[level.id]}
                cancelled={state.cancelled}
                originalSize={originalSize}
                onChoose={() => computation.chooseLevel(level.id)}
              />
            ))}
          </div>
          <label className="panel-check compress-meta-check">
            <input
              type="checkbox"
              checked={state.stripMetadata}
              onChange={(event) => computation.setStripMetadata(event.currentTarget.checked)}
            />
            <span>
              <strong>{text.metaCheck}</strong>
              {text.metaCheckRest}
            </span>
          </label>
        </section>
        <section className="compress-preview-card" aria-label={text.previewLabel}>
          <div className="size-compare">
            <div className="size-box">
              <span className="size-label">{text.original}</span>
              <span className="size-val">{formatBytes(originalSize)}</span>
            </div>
            <span className="size-arrow" aria-hidden="true">
              →
            </span>
            <div className={`size-box size-box-new${resultNotSmaller ? ' is-warn' : ''}`}>
              <span className="size-label">{text.newCopy}</span>
              <span className="size-val">{newSize}</span>
            </div>
          </div>
          {result ? (
            <Verdict
              result={result}
              notSmaller={resultNotSmaller}
              saving={savingPercent(result, originalSize)}
              gentlest={state.selectedLevel === compressionLevels[0].id}
              noLevelSmaller={state.noLevelSmaller}
              hasText={hasText === true}
            />
          ) : null}
          {state.levelError ? (
            <div className="compress-verdict is-warn" role="alert">
              <Info size={18} aria-hidden="true" />
              <span>{state.levelError}</span>
            </div>
          ) : null}
          <div className="compress-thumb-stage">
            {selectedComputing ? (
              <div className="compress-working">{state.workingText}</div>
            ) : result?.previewDataUrl ? (
              <figure className="compress-figure">
                <img className="compress-preview-img" src={result.previewDataUrl} alt={text.previewAlt} />
                <figcaption>{text.previewCaption}</figcaption>
              </figure>
            ) : (
              <div className="compress-working">{text.noPreview}</div>
            )}
          </div>
          <div className="compress-actions">
            <button
              type="button"
              className="btn btn-primary btn-intake-main"
              disabled={!canDeliver}
              onClick={() => result && operations.exports.saveCompressed(result, state.pages)}
            >
              <Download size={18} aria-hidden="true" />
              {text.save}
            </button>
            <button
              type="button"
              className="btn btn-pill btn-intake-main"
              disabled={!canDeliver}
              onClick={() => result && operations.exports.shareCompressed(result, state.pages)}
            >
              <Share2 size={18} aria-hidden="true" />
              {text.share}
            </button>
          </div>
        </section>
      </div>
    </main>
  );
}

interface LevelCardProps {
  level: CompressionLevel;
  selected: boolean;
  result: CompressionResult | undefined;
  cancelled: boolean;
  originalSize: number;
  onChoose: () => void;
}

function LevelCard({ level, selected, result, cancelled, originalSize, onChoose }: LevelCardProps) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={selected}
      className={`goal-card${selected ? ' is-active' : ''}`}
      onClick={onChoose}
    >
      <span className="goal-card-head">
        <span className="goal-title-wrap">
          <span className="goal-step-num" aria-hidden="true">
            {level.step}
          </span>
          <strong>{level.title}</strong>
        </span>
        <span className="goal-size">
          {result ? (
            <span className={`goal-size-chip${isNotSmaller(result, originalSize) ? ' is-warn' : ''}`} title={result.savesNothing ? undefined : text.sizeChipTitle}>
              {sizeOf(result)}
            </span>
          ) : (
            <span className="goal-size-chip is-loading">
              <span aria-hidden="true">{cancelled ? '–' : '…'}</span>
              <span className="sr-only">{text.sizeLoadingLabel}</span>
            </span>
          )}
          {result && !result.savesNothing && isNotSmaller(result, originalSize) ? <span className="goal-target-note">{text.savesNothing}</span> : null}
          {result?.missedTarget && isTargetLevel(level.id) ? (
            <span className="goal-target-note">{text.targetMissed(sizeTargets[level.id] / MEGABYTE)}</span>
          ) : null}
        </span>
      </span>
      <span className="goal-card-desc">{level.desc}</span>
    </button>
  );
}

/** A result's new size, or that it saves nothing where its copy was not made. */
function sizeOf(result: CompressionResult): string {
  return result.savesNothing ? text.savesNothing : formatBytes(result.byteLength);
}

function Verdict(props: { result: CompressionResult; notSmaller: boolean; saving: number; gentlest: boolean; noLevelSmaller: boolean; hasText: boolean }) {
  const { result, notSmaller, saving } = props;
  if (notSmaller) {
    return (
      <div className="compress-verdict is-warn" role="status">
        <Info size={18} aria-hidden="true" />
        <span>{props.noLevelSmaller ? text.noLevelSmaller : props.gentlest ? text.notSmallerGentlest : text.notSmaller}</span>
      </div>
    );
  }
  // Only a file with text has text to keep searchable.
  const remark = !result.textPreserved ? text.textAsImages : props.hasText ? text.textKept : '.';
  return (
    <div className="compress-verdict is-good" role="status">
      <CircleCheck size={18} aria-hidden="true" />
      <span>
        <strong>{text.smaller(saving)}</strong> ({result.usedLabel}){remark}
      </span>
    </div>
  );
}
