import { memo, type ReactNode, type Ref } from 'react';
import { ArrowDown, ArrowUp, Maximize2, Minimize2, Search, Square, Volume2, X, ZoomIn, ZoomOut } from 'lucide-react';
import type { MagnifierZoom } from '../preferences/settings';
import { magnifierZoomText, floating as text } from './messages';
import { RULER_STEP } from './readingAids';
import { stepZoom, zoomFromOptionValue, zoomOptionValue, zoomSteps, type Zoom } from './zoom';

export interface FloatingControlsProps {
  zoom: Zoom;
  /** The page width at "fit": a step that would not change the width the way it says is offered disabled. */
  fitWidth: number;
  focusRead: boolean;
  /** While an annotation is being placed the controls fade out and leave the pointer and the focus order. */
  hiddenForDraft: boolean;
  /** What the chosen tool asks for, shown above the pills while it waits for a click on a page. */
  hint: string | null;
  onStepZoom: (delta: number) => void;
  onSetZoom: (zoom: Zoom) => void;
  onToggleFocusRead: () => void;
  speaking: boolean;
  slowSpeech: boolean;
  onToggleReadAloud: () => void;
  onToggleSlowSpeech: () => void;
  /** The ruler is on and not paused. */
  showRulerPill: boolean;
  onMoveRuler: (delta: number) => void;
  onRulerOff: () => void;
  /** The magnifier is on and not paused. */
  showMagnifierPill: boolean;
  magnifierZoom: MagnifierZoom;
  onToggleMagnifierZoom: () => void;
  onMagnifierOff: () => void;
  ref?: Ref<HTMLDivElement>;
}

/**
 * The pills over the bottom of the document: zoom, focus reading, read aloud and the reading aids,
 * with the chosen tool's hint above them. There the hint leaves the top of the pages and their
 * captions free, and the room kept below the last page grows with it.
 */
export const FloatingControls = memo(function FloatingControls(props: FloatingControlsProps) {
  const { zoom, fitWidth, focusRead, hiddenForDraft, speaking, slowSpeech } = props;
  return (
    <div
      ref={props.ref}
      className={`floating-controls${hiddenForDraft ? ' is-hidden-for-draft' : ''}`}
      role="toolbar"
      aria-label={text.label}
      aria-hidden={hiddenForDraft ? true : undefined}
      inert={hiddenForDraft}
    >
      {props.hint === null ? null : (
        <div className="stage-hint-row" role="status">
          <span className="stage-mode-banner">{props.hint}</span>
        </div>
      )}
      <div className="zoom-pill" role="group" aria-label={text.zoomPill}>
        <button
          type="button"
          className="zoom-action-btn"
          aria-label={text.zoomOutLabel}
          title={text.zoomOutTitle}
          disabled={stepZoom(zoom, -1, fitWidth) === zoom}
          onClick={() => props.onStepZoom(-1)}
        >
          <ZoomOut size={18} aria-hidden="true" />
          <span className="zoom-btn-text">{text.zoomOut}</span>
        </button>
        <select
          className="zoom-select"
          aria-label={text.zoomSelectLabel}
          title={text.zoomSelectTitle}
          value={zoomOptionValue(zoom)}
          onChange={(event) => props.onSetZoom(zoomFromOptionValue(event.currentTarget.value))}
        >
          {zoomSteps.map((step) => (
            <option key={step} value={zoomOptionValue(step)}>
              {step === 'fit' ? text.fit : text.percent(step)}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="zoom-action-btn"
          aria-label={text.zoomInLabel}
          title={text.zoomInTitle}
          disabled={stepZoom(zoom, 1, fitWidth) === zoom}
          onClick={() => props.onStepZoom(1)}
        >
          <ZoomIn size={18} aria-hidden="true" />
          <span className="zoom-btn-text">{text.zoomIn}</span>
        </button>
      </div>
      <button
        type="button"
        className={`focus-read-pill desktop-only-action${focusRead ? ' is-active' : ''}`}
        aria-pressed={focusRead}
        title={focusRead ? text.focusOffTitle : text.focusOnTitle}
        onClick={props.onToggleFocusRead}
      >
        {focusRead ? <Minimize2 size={17} aria-hidden="true" /> : <Maximize2 size={17} aria-hidden="true" />}
        <span>{focusRead ? text.focusOff : text.focusOn}</span>
      </button>
      <div className="speech-pill">
        <button
          type="button"
          className={`btn-speech${speaking ? ' is-speaking' : ''}`}
          aria-pressed={speaking}
          onClick={props.onToggleReadAloud}
        >
          {speaking ? <Square size={16} aria-hidden="true" /> : <Volume2 size={18} aria-hidden="true" />}
          <span>{speaking ? text.stopReading : text.readAloud}</span>
        </button>
        <button
          type="button"
          className={`btn-speed${slowSpeech ? ' is-active' : ''}`}
          aria-pressed={slowSpeech}
          title={text.speedTitle}
          onClick={props.onToggleSlowSpeech}
        >
          {slowSpeech ? text.slow : text.normal}
        </button>
      </div>
      {props.showRulerPill ? (
        <div className="ruler-pill" role="group" aria-label={text.rulerPill}>
          <PillIconButton label={text.rulerUp} onClick={() => props.onMoveRuler(-RULER_STEP)}>
            <ArrowUp size={16} aria-hidden="true" />
          </PillIconButton>
          <PillIconButton label={text.rulerDown} onClick={() => props.onMoveRuler(RULER_STEP)}>
            <ArrowDown size={16} aria-hidden="true" />
          </PillIconButton>
          <PillIconButton label={text.rulerOff} onClick={props.onRulerOff}>
            <X size={15} aria-hidden="true" />
          </PillIconButton>
        </div>
      ) : null}
      {props.showMagnifierPill ? (
        <div className="ruler-pill" role="group" aria-label={text.magnifierPill}>
          <button type="button" className="btn-speed is-active" title={text.magnifierZoomTitle} onClick={props.onToggleMagnifierZoom}>
            <Search size={13} aria-hidden="true" />
            <span>{magnifierZoomText(props.magnifierZoom)}</span>
          </button>
          <PillIconButton label={text.magnifierOff} onClick={props.onMagnifierOff}>
            <X size={15} aria-hidden="true" />
          </PillIconButton>
        </div>
      ) : null}
    </div>
  );
});

/** A round icon button of a floating pill; its label is its tooltip too. */
function PillIconButton(props: { label: string; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className="icon-pill-btn" aria-label={props.label} title={props.label} onClick={props.onClick}>
      {props.children}
    </button>
  );
}
