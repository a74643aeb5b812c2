import type { Ref } from 'react';
import { Maximize2, Minimize2, ZoomIn, ZoomOut } from 'lucide-react';
import { floating as text } from './messages';
import { stepZoom, zoomFromOptionValue, zoomOptionValue, zoomSteps, type Zoom } from './zoom';

export interface FloatingControlsProps {
  zoom: Zoom;
  /** The page width at "fit": a step that would not change the width the way it says is offered disabled. */
  fitWidth: number;
  focusRead: boolean;
  /** While an annotation is being placed the controls fade out and leave the pointer and the focus order. */
  hiddenForDraft: boolean;
  onStepZoom: (delta: number) => void;
  onSetZoom: (zoom: Zoom) => void;
  onToggleFocusRead: () => void;
  ref?: Ref<HTMLDivElement>;
}

/** The pills over the bottom of the document: zoom and focus reading. */
export function FloatingControls(props: FloatingControlsProps) {
  const { zoom, fitWidth, focusRead, hiddenForDraft } = props;
  return (
    <div
      ref={props.ref}
      className={`floating-controls${hiddenForDraft ? ' is-hidden-for-draft' : ''}`}
      role="toolbar"
      aria-label={text.label}
      aria-hidden={hiddenForDraft ? true : undefined}
      inert={hiddenForDraft}
    >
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
    </div>
  );
}
