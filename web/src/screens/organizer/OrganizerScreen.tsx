import { useCallback, useLayoutEffect, useMemo, useReducer, useRef, useState, type Dispatch } from 'react';
import {
  ArrowLeft,
  ArrowRight,
  Download,
  FilePlus,
  LayoutGrid,
  RotateCw,
  Scissors,
  Square,
  SquareCheck,
  Trash2,
} from 'lucide-react';
import { PageThumbnail } from '../../pageViews/PageThumbnail';
import { ThumbnailZonesContext, useThumbnailListZones } from '../../pageViews/nearView';
import { isDropTarget, usePageDrag } from '../../pageViews/pageDrag';
import type { Page, SourceMap } from '../../engine/model';
import { splitIntoParts, type Part } from '../../engine/split';
import type { AppOperations, OrganizerMode } from '../../operations';
import { organizer as text, splitTexts } from './messages';
import {
  chosenParts,
  everyPageIsCut,
  initialOrganizerState,
  organizerReducer,
  partColor,
  partOfPositions,
  partTagColor,
  tickedPositions,
  type OrganizerAction,
  type OrganizerState,
} from './organizerState';

export interface OrganizerScreenProps {
  pages: readonly Page[];
  sources: SourceMap;
  initialMode: OrganizerMode;
  busy: boolean;
  operations: Pick<AppOperations, 'views' | 'files' | 'pages' | 'exports'>;
}

const THUMBNAIL_WIDTH = 154;

/**
 * Every page as a card in one grid, in two modes: "organize" moves, turns, removes and ticks pages
 * to save them as a new PDF; "split" sets cuts between pages and saves the parts. The page list
 * changes only through the application's operations; cuts, ticks and the mode are this screen's own.
 */
export function OrganizerScreen(props: OrganizerScreenProps) {
  const { pages, sources, busy, operations } = props;
  const [state, dispatch] = useReducer(organizerReducer, undefined, () => initialOrganizerState(props.initialMode, pages.length));
  const latest = useRef({ props, state });
  latest.current = { props, state };

  const parts = useMemo(() => splitIntoParts(pages, state.cuts), [pages, state.cuts]);
  const partOf = useMemo(() => partOfPositions(parts), [parts]);
  const ticked = useMemo(() => tickedPositions(pages, state.selectedUids), [pages, state.selectedUids]);
  const chosen = useMemo(() => chosenParts(parts, state.excludedParts), [parts, state.excludedParts]);

  // One click handler per page, stable while the page stays, so that moving a page does not
  // draw the other thumbnails again.
  const thumbnailClicks = useRef(new Map<string, () => void>());
  const thumbnailClick = useCallback((uid: string) => {
    let click = thumbnailClicks.current.get(uid);
    if (!click) {
      click = () => {
        const now = latest.current;
        if (now.state.activeMode === 'organize') {
          dispatch({ type: 'toggle-selection', uid });
          return;
        }
        const index = now.props.pages.findIndex((page) => page.uid === uid);
        if (index >= 0) now.props.operations.views.backToEditor(index);
      };
      thumbnailClicks.current.set(uid, click);
    }
    return click;
  }, []);

  const { drag, handlers: dragHandlers } = usePageDrag(operations.pages.reorderPage);

  const [stage, setStage] = useState<HTMLElement | null>(null);
  const [grid, setGrid] = useState<HTMLUListElement | null>(null);
  const zones = useThumbnailListZones(useCardScroller(stage, grid));
  const organize = state.activeMode === 'organize';

  return (
    <main ref={setStage} className="organizer-stage" aria-label={text.label}>
      <div className="organizer-bar">
        <div className="organizer-bar-left">
          <button type="button" className="btn btn-pill" onClick={() => operations.views.backToEditor()}>
            <ArrowLeft size={17} aria-hidden="true" />
            {text.back}
          </button>
          <div className="organizer-tabs" role="tablist" aria-label={text.tabs}>
            <ModeTab mode="organize" state={state} dispatch={dispatch} />
            <ModeTab mode="split" state={state} dispatch={dispatch} />
          </div>
        </div>
        <div className="organizer-bar-right">
          {organize ? (
            <>
              <button type="button" className="btn btn-pill" disabled={busy} onClick={() => operations.files.appendPdfs()}>
                <FilePlus size={17} aria-hidden="true" />
                {text.addPdf}
              </button>
              {/* Its room is kept while nothing is ticked, so the first tick neither wraps the bar nor moves the pages. */}
              <button
                type="button"
                className="btn btn-primary"
                disabled={busy || ticked.length === 0}
                style={ticked.length === 0 ? { visibility: 'hidden' } : undefined}
                onClick={() => operations.exports.extractPages(ticked)}
              >
                <Download size={17} aria-hidden="true" />
                {text.extract(Math.max(1, ticked.length))}
              </button>
            </>
          ) : (
            <button
              type="button"
              className="btn btn-primary"
              disabled={busy || parts.length < 2 || chosen.length === 0}
              onClick={() => operations.exports.saveSplitParts(state.cuts, chosen)}
            >
              {chosen.length === 1 ? <Download size={17} aria-hidden="true" /> : <Scissors size={17} aria-hidden="true" />}
              {splitTexts.save(parts.length, chosen)}
            </button>
          )}
        </div>
      </div>

      {organize ? (
        <div className="organizer-guide">
          <p>
            <strong>{text.organizeGuideLead}</strong>
            {text.organizeGuide}
          </p>
        </div>
      ) : (
        <SplitSummary pageCount={pages.length} parts={parts} state={state} busy={busy} dispatch={dispatch} operations={operations} />
      )}

      <ul ref={setGrid} className="organizer-grid" role="list" aria-label={text.grid}>
        {zones ? (
          <ThumbnailZonesContext.Provider value={zones}>
            {pages.map((page, index) => {
              const number = index + 1;
              const partNumber = partOf[index] ?? 1;
              const checked = state.selectedUids.has(page.uid);
              const excluded = state.excludedParts.has(partNumber);
              const classes = [
                'org-card',
                organize && checked ? 'is-checked' : '',
                !organize && excluded ? 'is-part-excluded' : '',
                isDropTarget(drag, index) ? 'is-drop-target' : '',
              ].filter(Boolean);
              return (
                <li key={page.uid} className="org-slot" role="listitem">
                  <div
                    className={classes.join(' ')}
                    role="group"
                    aria-label={text.card(number)}
                    style={organize ? undefined : { borderColor: partColor(partNumber) }}
                  >
                    <div className="org-card-top">
                      {organize ? (
                        <button
                          type="button"
                          className={`org-check-btn${checked ? ' is-checked' : ''}`}
                          aria-pressed={checked}
                          onClick={() => dispatch({ type: 'toggle-selection', uid: page.uid })}
                        >
                          {checked ? <SquareCheck size={16} aria-hidden="true" /> : <Square size={16} aria-hidden="true" />}
                          {checked ? text.ticked : text.untick}
                        </button>
                      ) : (
                        <span className="org-part-tag" style={{ background: partTagColor(partNumber) }}>
                          {text.partTag(partNumber)}
                        </span>
                      )}
                      <button
                        type="button"
                        className="org-open-btn"
                        title={text.openTitle}
                        onClick={() => operations.views.backToEditor(index)}
                      >
                        {text.open}
                      </button>
                    </div>
                    <PageThumbnail
                      page={page}
                      source={sources.get(page.sourceId)}
                      displayNumber={number}
                      selected={false}
                      index={index}
                      width={THUMBNAIL_WIDTH}
                      draggable={organize}
                      isDropTarget={false}
                      moveHint={text.thumbnailMoveHint}
                      onSelect={thumbnailClick(page.uid)}
                      {...dragHandlers}
                    />
                    {organize ? (
                      <CardActions index={index} pageCount={pages.length} busy={busy} operations={operations} />
                    ) : null}
                  </div>
                  {!organize && number < pages.length ? <CutMarker number={number} active={state.cuts.includes(number)} dispatch={dispatch} /> : null}
                </li>
              );
            })}
          </ThumbnailZonesContext.Provider>
        ) : null}
      </ul>
    </main>
  );
}

/**
 * The element whose scrolling brings cards into view: the grid, or on phones, where the bar and
 * the guide would leave the grid little room, the whole stage. Thumbnails are drawn near its view.
 */
function useCardScroller(stage: HTMLElement | null, grid: HTMLElement | null): HTMLElement | null {
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (!stage || !grid) return undefined;
    const pick = () => setScroller(['auto', 'scroll'].includes(getComputedStyle(stage).overflowY) ? stage : grid);
    pick();
    window.addEventListener('resize', pick);
    return () => window.removeEventListener('resize', pick);
  }, [stage, grid]);
  return scroller;
}

function ModeTab({ mode, state, dispatch }: { mode: OrganizerMode; state: OrganizerState; dispatch: Dispatch<OrganizerAction> }) {
  const active = state.activeMode === mode;
  return (
    <button
      type="button"
      role="tab"
      className={`org-tab${active ? ' is-active' : ''}`}
      aria-selected={active}
      onClick={() => dispatch({ type: 'set-mode', mode })}
    >
      {mode === 'organize' ? <LayoutGrid size={17} aria-hidden="true" /> : <Scissors size={17} aria-hidden="true" />}
      {mode === 'organize' ? text.organizeTab : text.splitTab}
    </button>
  );
}

interface SplitSummaryProps {
  pageCount: number;
  parts: readonly Part[];
  state: OrganizerState;
  busy: boolean;
  dispatch: Dispatch<OrganizerAction>;
  operations: Pick<AppOperations, 'exports'>;
}

/** The split mode's guide: how to cut, the quick actions and one pill per part. */
function SplitSummary({ pageCount, parts, state, busy, dispatch, operations }: SplitSummaryProps) {
  return (
    <div className="organizer-guide">
      <div className="split-summary">
        <div className="split-summary-head">
          <p>
            <strong>{splitTexts.guideLead}</strong>
            {splitTexts.guide}
          </p>
          {pageCount > 1 ? (
            <div className="split-quick-actions">
              <button
                type="button"
                className="btn btn-compact"
                disabled={busy || everyPageIsCut(pageCount, state.cuts)}
                onClick={() => dispatch({ type: 'cut-every-page', pageCount })}
              >
                <Scissors size={16} aria-hidden="true" />
                {splitTexts.cutEveryPage(pageCount)}
              </button>
              <button
                type="button"
                className="btn btn-compact"
                disabled={busy || state.cuts.length === 0}
                onClick={() => dispatch({ type: 'reset-cuts' })}
              >
                {splitTexts.resetCuts}
              </button>
            </div>
          ) : null}
        </div>
        <div className="split-pills" aria-live="polite">
          {parts.map((part) => {
            const excluded = state.excludedParts.has(part.partNumber);
            return (
              <div
                key={part.partNumber}
                className={`split-part-pill${excluded ? ' is-excluded' : ''}`}
                style={{ borderColor: partColor(part.partNumber) }}
              >
                <label className="split-part-check">
                  <input
                    type="checkbox"
                    checked={!excluded}
                    onChange={() => dispatch({ type: 'toggle-part', partNumber: part.partNumber })}
                  />
                  <span>
                    <strong>{splitTexts.pillLead(part.partNumber)}</strong>
                    {splitTexts.pillPages(part.startPage, part.endPage)}
                  </span>
                </label>
                <button
                  type="button"
                  className="split-part-dl"
                  title={splitTexts.partDownload(part.partNumber)}
                  aria-label={splitTexts.partDownload(part.partNumber)}
                  disabled={busy}
                  onClick={() => operations.exports.saveSplitParts(state.cuts, [part.partNumber])}
                >
                  <Download size={15} aria-hidden="true" />
                </button>
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}

function CardActions({ index, pageCount, busy, operations }: { index: number; pageCount: number; busy: boolean; operations: Pick<AppOperations, 'pages'> }) {
  const number = index + 1;
  const { pages } = operations;
  const actions = [
    { icon: ArrowLeft, title: text.moveLeftTitle, label: text.moveLeft(number), blocked: index === 0, run: () => pages.reorderPage(index, index - 1) },
    { icon: ArrowRight, title: text.moveRightTitle, label: text.moveRight(number), blocked: index === pageCount - 1, run: () => pages.reorderPage(index, index + 1) },
    { icon: RotateCw, title: text.rotateTitle, label: text.rotate(number), blocked: false, run: () => pages.rotatePage(index) },
    { icon: Trash2, title: text.removeTitle, label: text.remove(number), blocked: pageCount <= 1, run: () => pages.removePage(index), danger: true },
  ];
  return (
    <div className="org-card-actions" role="group" aria-label={text.actions(number)}>
      {actions.map(({ icon: Icon, title, label, blocked, run, danger }) => (
        <button
          key={title}
          type="button"
          className={`org-mini-btn${danger ? ' org-mini-danger' : ''}`}
          title={title}
          aria-label={label}
          disabled={busy || blocked}
          onClick={run}
        >
          <Icon size={17} aria-hidden="true" />
        </button>
      ))}
    </div>
  );
}

function CutMarker({ number, active, dispatch }: { number: number; active: boolean; dispatch: Dispatch<OrganizerAction> }) {
  return (
    <button
      type="button"
      className={`cut-divider${active ? ' is-active' : ''}`}
      aria-pressed={active}
      title={active ? splitTexts.cutActiveTitle : splitTexts.cutInactiveTitle}
      aria-label={active ? splitTexts.cutActiveLabel(number) : splitTexts.cutInactiveLabel(number)}
      onClick={() => dispatch({ type: 'toggle-cut', cut: number })}
    >
      <span className="cut-line" aria-hidden="true" />
      <span className="cut-badge">
        <Scissors size={15} aria-hidden="true" />
        {active ? splitTexts.cutActive : splitTexts.cutInactive}
      </span>
      <span className="cut-line" aria-hidden="true" />
    </button>
  );
}
