import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent } from 'react';
import { Check, Eraser, PenTool, X } from 'lucide-react';
import { ModalDialog } from '../shared/ModalDialog';
import { drawPadText as text } from './messages';
import { signaturePenColors } from './penColors';
import { trimSignatureCanvas } from './signatureImages';
import { SignatureModalHead } from './SignatureModalHead';

export interface SignatureDrawPadProps {
  initialPenColor: string;
  onPenColorChange: (color: string) => void;
  onConfirm: (dataUrl: string) => void;
  onCancel: () => void;
}

/** The bitmap where the pad has not been laid out (no layout engine). */
const FALLBACK_SIZE = { width: 1100, height: 360 };
/** The stroke is this share of the bitmap's width thick: 5.5 px on a 1100-px pad. */
const LINE_WIDTH_SHARE = 5.5 / 1100;

/**
 * The pad's bitmap takes the shape of the box it is shown in (at up to twice the CSS pixels),
 * so a drawing keeps its proportions on a phone as on a desktop.
 */
export function fitPadBitmap(canvas: HTMLCanvasElement): void {
  const shownWidth = canvas.clientWidth;
  const shownHeight = canvas.clientHeight;
  if (shownWidth <= 0 || shownHeight <= 0) {
    canvas.width = FALLBACK_SIZE.width;
    canvas.height = FALLBACK_SIZE.height;
    return;
  }
  const ratio = Math.min(globalThis.devicePixelRatio || 1, 2);
  canvas.width = Math.round(shownWidth * ratio);
  canvas.height = Math.round(shownHeight * ratio);
}

export function SignatureDrawPad({ initialPenColor, onPenColorChange, onConfirm, onCancel }: SignatureDrawPadProps) {
  const [penColor, setPenColor] = useState(initialPenColor);
  const [hasInk, setHasInk] = useState(false);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const stroke = useRef<{ x: number; y: number } | null>(null);
  const hasInkRef = useRef(false);
  hasInkRef.current = hasInk;
  const cancelRef = useRef(onCancel);
  cancelRef.current = onCancel;

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    fitPadBitmap(canvas);
    if (typeof ResizeObserver === 'undefined') return;
    // A new shape before the first stroke takes a fitting bitmap; a drawing is never cleared.
    const observer = new ResizeObserver(() => {
      if (!hasInkRef.current && stroke.current === null) fitPadBitmap(canvas);
    });
    observer.observe(canvas);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) cancelRef.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  const pointOf = (event: PointerEvent<HTMLCanvasElement>) => {
    const canvas = event.currentTarget;
    const rect = canvas.getBoundingClientRect();
    return {
      x: ((event.clientX - rect.left) / (rect.width || 1)) * canvas.width,
      y: ((event.clientY - rect.top) / (rect.height || 1)) * canvas.height,
    };
  };

  const onPointerDown = (event: PointerEvent<HTMLCanvasElement>) => {
    const canvas = event.currentTarget;
    const context = canvas.getContext('2d');
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    const point = pointOf(event);
    stroke.current = point;
    setHasInk(true);
    if (!context) return;
    const lineWidth = canvas.width * LINE_WIDTH_SHARE;
    context.lineCap = 'round';
    context.lineJoin = 'round';
    context.strokeStyle = penColor;
    context.fillStyle = penColor;
    context.lineWidth = lineWidth;
    context.beginPath();
    context.arc(point.x, point.y, lineWidth / 2, 0, Math.PI * 2);
    context.fill();
  };

  const onPointerMove = (event: PointerEvent<HTMLCanvasElement>) => {
    const last = stroke.current;
    if (!last) return;
    const context = event.currentTarget.getContext('2d');
    const point = pointOf(event);
    if (context) {
      context.beginPath();
      context.moveTo(last.x, last.y);
      context.lineTo(point.x, point.y);
      context.stroke();
    }
    stroke.current = point;
  };

  const endStroke = () => {
    stroke.current = null;
  };

  const clear = () => {
    const canvas = canvasRef.current;
    canvas?.getContext('2d')?.clearRect(0, 0, canvas.width, canvas.height);
    setHasInk(false);
  };

  const confirm = () => {
    const canvas = canvasRef.current;
    const dataUrl = canvas ? trimSignatureCanvas(canvas) : null;
    if (dataUrl) onConfirm(dataUrl);
  };

  const choosePen = (color: string) => {
    setPenColor(color);
    onPenColorChange(color);
  };

  return (
    <ModalDialog labelledBy="sig-draw-title" className="modal-card-sign" onEscape={onCancel}>
      <SignatureModalHead
        id="sig-draw-title"
        icon={<PenTool size={20} aria-hidden="true" />}
        title={text.title}
        subtitle={text.subtitle}
        closeLabel={text.close}
        onClose={onCancel}
      />
      <div className="sig-pad-toolbar">
        <div className="sig-pad-colors">
          <span>{text.penColor}</span>
          {signaturePenColors.map((pen) => (
            <button
              key={pen.value}
              type="button"
              className={pen.value === penColor ? 'color-dot is-active' : 'color-dot'}
              style={{ background: pen.value }}
              aria-label={pen.label}
              aria-pressed={pen.value === penColor}
              title={pen.label}
              onClick={() => choosePen(pen.value)}
            />
          ))}
        </div>
        <button type="button" className="btn" disabled={!hasInk} onClick={clear}>
          <Eraser size={16} aria-hidden="true" /> {text.clear}
        </button>
      </div>
      <div className="sig-big-pad-wrap">
        <canvas
          ref={canvasRef}
          className="sig-big-canvas"
          role="img"
          aria-label={text.pad}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={endStroke}
          onPointerCancel={endStroke}
        />
        <div className="sig-baseline" aria-hidden="true" />
        {hasInk ? null : (
          <div className="sig-pad-watermark" aria-hidden="true">
            {text.watermark}
          </div>
        )}
      </div>
      <div className="modal-actions sig-modal-footer">
        <button type="button" className="btn btn-cancel" onClick={onCancel}>
          <X size={16} aria-hidden="true" /> {text.cancel}
        </button>
        <button type="button" className="btn btn-primary" disabled={!hasInk} onClick={confirm}>
          <Check size={16} aria-hidden="true" /> {text.confirm}
        </button>
      </div>
    </ModalDialog>
  );
}
