import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent } from 'react';
import { Check, RefreshCw, Sparkles, X } from 'lucide-react';
import { ModalDialog } from '../shared/ModalDialog';
import { inkColorOptions, type InkColor, type SelectionBox } from './inkExtraction';
import { photoText as text } from './messages';
import {
  INITIAL_SELECTION,
  detectPhotoRegion,
  dragSelection,
  extractInkImage,
  inkImageToPng,
  paintInkImage,
  releaseWorkingImage,
  type CropDragMode,
  type DecodedPhoto,
} from './photoInk';
import { SignatureModalHead } from './SignatureModalHead';

export interface PhotoExtractionDialogProps {
  sourceDataUrl: string;
  onConfirm: (dataUrl: string) => void;
  onCancel: () => void;
}

interface CropDrag {
  mode: CropDragMode;
  startX: number;
  startY: number;
  orig: SelectionBox;
}

const INITIAL_SENSITIVITY = 66;

export function PhotoExtractionDialog({ sourceDataUrl, onConfirm, onCancel }: PhotoExtractionDialogProps) {
  const [photo, setPhoto] = useState<DecodedPhoto | null>(null);
  const [selection, setSelection] = useState<SelectionBox>(INITIAL_SELECTION);
  const [sensitivity, setSensitivity] = useState(INITIAL_SENSITIVITY);
  const [inkColor, setInkColor] = useState<InkColor>('blue');
  // The preview is shown as pixels in a canvas; the PNG is made once, when the user confirms:
  // encoding it on every step of a drag cost several frames.
  const [preview, setPreview] = useState<ImageData | null>(null);
  const previewCanvas = useRef<HTMLCanvasElement>(null);
  const cropDrag = useRef<CropDrag | null>(null);
  const stage = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let current = true;
    setPhoto(null);
    setPreview(null);
    const image = new Image();
    image.src = sourceDataUrl;
    image.decode().then(
      () => {
        if (!current) return;
        const decoded = { image, width: image.naturalWidth, height: image.naturalHeight };
        setPhoto(decoded);
        setSelection(detectPhotoRegion(decoded));
      },
      // A photo the browser cannot decode leaves no preview; the user can only cancel.
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [sourceDataUrl]);

  // While the frame is dragged the preview follows once per frame, from the latest values.
  const latest = useRef({ photo, selection, sensitivity, inkColor });
  latest.current = { photo, selection, sensitivity, inkColor };
  const pendingFrame = useRef<number | null>(null);
  useEffect(() => {
    const compute = () => {
      const values = latest.current;
      setPreview(values.photo ? extractInkImage(values.photo, values.selection, values.sensitivity, values.inkColor) : null);
    };
    if (pendingFrame.current !== null) return;
    if (cropDrag.current === null) {
      compute();
      return;
    }
    pendingFrame.current = requestAnimationFrame(() => {
      pendingFrame.current = null;
      compute();
    });
  }, [photo, selection, sensitivity, inkColor]);
  useEffect(
    () => () => {
      if (pendingFrame.current !== null) cancelAnimationFrame(pendingFrame.current);
      releaseWorkingImage();
    },
    [],
  );
  useLayoutEffect(() => {
    if (preview && previewCanvas.current) paintInkImage(previewCanvas.current, preview);
  }, [preview]);

  const confirm = () => {
    const dataUrl = preview && inkImageToPng(preview);
    if (dataUrl) onConfirm(dataUrl);
  };

  const startDrag = (mode: CropDragMode) => (event: PointerEvent<HTMLElement>) => {
    event.preventDefault();
    event.stopPropagation();
    event.currentTarget.setPointerCapture(event.pointerId);
    cropDrag.current = { mode, startX: event.clientX, startY: event.clientY, orig: { ...selection } };
  };

  const moveDrag = (event: PointerEvent<HTMLElement>) => {
    const drag = cropDrag.current;
    const rect = stage.current?.getBoundingClientRect();
    if (!drag || !rect || rect.width === 0 || rect.height === 0) return;
    const dx = (event.clientX - drag.startX) / rect.width;
    const dy = (event.clientY - drag.startY) / rect.height;
    setSelection(dragSelection(drag.orig, drag.mode, dx, dy));
  };

  const endDrag = () => {
    cropDrag.current = null;
  };

  const percent = (value: number) => `${value * 100}%`;

  return (
    <ModalDialog labelledBy="sig-extract-title" className="modal-card-wide">
      <SignatureModalHead
        id="sig-extract-title"
        icon={<Sparkles size={20} aria-hidden="true" />}
        title={text.title}
        subtitle={text.subtitle}
        closeLabel={text.close}
        onClose={onCancel}
      />
      <div className="sig-extract-grid">
        <div className="sig-extract-col">
          <div className="sig-extract-col-head">
            <strong>{text.areaHead}</strong>
            <button type="button" className="chip-btn" onClick={() => photo && setSelection(detectPhotoRegion(photo))}>
              <RefreshCw size={14} aria-hidden="true" /> {text.redetect}
            </button>
          </div>
          <div className="sig-crop-stage-wrap">
            <div className="sig-crop-stage" ref={stage}>
              <img className="sig-crop-img" src={sourceDataUrl} alt={text.photoAlt} draggable={false} />
              <div
                className="sig-crop-box"
                style={{ left: percent(selection.x), top: percent(selection.y), width: percent(selection.width), height: percent(selection.height) }}
                onPointerDown={startDrag('move')}
                onPointerMove={moveDrag}
                onPointerUp={endDrag}
                onPointerCancel={endDrag}
              >
                <button
                  type="button"
                  className="resize-handle"
                  aria-label={text.resize}
                  title={text.resizeTip}
                  onPointerDown={startDrag('resize')}
                  onPointerMove={moveDrag}
                  onPointerUp={endDrag}
                  onPointerCancel={endDrag}
                />
              </div>
            </div>
          </div>
        </div>
        <div className="sig-extract-col">
          <div className="sig-extract-col-head">
            <strong>{text.resultHead}</strong>
          </div>
          <div className="sig-checker-preview" aria-live="polite">
            {preview ? (
              <canvas ref={previewCanvas} className="sig-extracted-img" role="img" aria-label={text.resultAlt} />
            ) : (
              <p className="sig-empty-note">{text.empty}</p>
            )}
          </div>
          <div className="sig-control-block">
            <label htmlFor="sig-sens-slider">
              {text.sensitivity}
              <strong>{sensitivity} %</strong>
            </label>
            <input
              id="sig-sens-slider"
              className="sig-slider"
              type="range"
              min={10}
              max={92}
              step={1}
              value={sensitivity}
              onChange={(event) => setSensitivity(Number(event.target.value))}
            />
            <div className="sig-slider-hints" aria-hidden="true">
              <span>{text.strongOnly}</span>
              <span>{text.faintToo}</span>
            </div>
          </div>
          <div className="sig-control-block">
            <span id="sig-ink-color-label">{text.inkColor}</span>
            <div className="segmented-group" role="group" aria-labelledby="sig-ink-color-label">
              {inkColorOptions.map((option) => (
                <button
                  key={option.value}
                  type="button"
                  className={option.value === inkColor ? 'segmented-btn is-active' : 'segmented-btn'}
                  aria-pressed={option.value === inkColor}
                  onClick={() => setInkColor(option.value)}
                >
                  {option.label}
                </button>
              ))}
            </div>
          </div>
        </div>
      </div>
      <div className="modal-actions sig-modal-footer">
        <button type="button" className="btn btn-cancel" onClick={onCancel}>
          <X size={16} aria-hidden="true" /> {text.cancel}
        </button>
        <button type="button" className="btn btn-primary" disabled={preview === null} onClick={confirm}>
          <Check size={16} aria-hidden="true" /> {text.confirm}
        </button>
      </div>
    </ModalDialog>
  );
}
