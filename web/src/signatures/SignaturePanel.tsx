// The signature panel of the tools rail: the saved signatures to pick or delete, and the creator
// that makes a new one by drawing, typing or from a photo.
import { useEffect, useMemo, useRef, useState, type ChangeEvent } from 'react';
import { Check, Image as ImageIcon, Keyboard, MousePointerClick, PenTool, Plus, Sparkles, Trash2, X } from 'lucide-react';
import { MAX_SAVED_SIGNATURES, type SavedSignature } from '../preferences/savedSignatures';
import { labelWords, panelText as text } from './messages';
import { PhotoExtractionDialog } from './PhotoExtractionDialog';
import { SignatureDrawPad } from './SignatureDrawPad';
import { TYPED_SIGNATURE_FONTS, renderTypedSignature } from './signatureImages';

export type SignatureMode = 'draw' | 'type' | 'image';

export interface SignaturePanelProps {
  mode: SignatureMode;
  penColor: string;
  rememberLocal: boolean;
  armedSignatureUrl: string | null;
  savedSignatures: readonly SavedSignature[];
  onModeChange: (mode: SignatureMode) => void;
  onPenColorChange: (color: string) => void;
  onRememberChange: (remember: boolean) => void;
  /** `label` for a signature made just now; a saved one is armed without. */
  onArmSignature: (dataUrl: string, label?: string) => void;
  onPlaceCenter: (dataUrl: string, label?: string) => void;
  onDeleteSaved: (id: string) => void;
  onCancel: () => void;
}

const LABEL_LENGTH = 24;
const TYPED_WORD_LENGTH = 18;

const modeTabs = [
  { mode: 'draw', label: text.tabDraw, Icon: PenTool },
  { mode: 'type', label: text.tabType, Icon: Keyboard },
  { mode: 'image', label: text.tabImage, Icon: ImageIcon },
] as const;

/** The custom name when one is given, else the word and the number the new entry would get. */
export function labelForNewSignature(customLabel: string, word: string, savedCount: number): string {
  const custom = customLabel.trim();
  return custom ? custom.slice(0, LABEL_LENGTH) : `${word} ${savedCount + 1}`;
}

export function SignaturePanel(props: SignaturePanelProps) {
  const { mode, penColor, rememberLocal, armedSignatureUrl, savedSignatures } = props;
  const [creatorOpen, setCreatorOpen] = useState(savedSignatures.length === 0);
  const [customLabel, setCustomLabel] = useState('');
  const [typedName, setTypedName] = useState('');
  const [drawPadOpen, setDrawPadOpen] = useState(false);
  const [lastDrawnUrl, setLastDrawnUrl] = useState<string | null>(null);
  const [photoDataUrl, setPhotoDataUrl] = useState<string | null>(null);
  const [photoDialogOpen, setPhotoDialogOpen] = useState(false);
  const [lastExtractionUrl, setLastExtractionUrl] = useState<string | null>(null);
  const [panelError, setPanelError] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const shown = useRef(true);

  useEffect(() => {
    if (savedSignatures.length === 0) setCreatorOpen(true);
  }, [savedSignatures.length]);

  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  // With nothing saved the creator is the only way on, even before the effect above has run.
  const creatorShown = creatorOpen || savedSignatures.length === 0;
  const atLimit = savedSignatures.length >= MAX_SAVED_SIGNATURES;
  const trimmedName = typedName.trim();
  // The preview is the very picture that is stored, so it shows the whole name as the page will.
  const typedImage = useMemo(() => (trimmedName ? renderTypedSignature(trimmedName) : ''), [trimmedName]);

  const commitNewSignature = (dataUrl: string, word: string, placeCenter: boolean) => {
    const label = labelForNewSignature(customLabel, word, savedSignatures.length);
    setCustomLabel('');
    if (rememberLocal) setCreatorOpen(false);
    if (placeCenter) props.onPlaceCenter(dataUrl, label);
    else props.onArmSignature(dataUrl, label);
  };

  const commitTypedSignature = (placeCenter: boolean) => {
    setPanelError(null);
    const image = typedImage;
    // An empty image would be placed as an invisible signature.
    if (!image) {
      setPanelError(text.typedFailed);
      return;
    }
    commitNewSignature(image, trimmedName.slice(0, TYPED_WORD_LENGTH), placeCenter);
  };

  const onPhotoPicked = (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    if (!file.type.startsWith('image/')) {
      setPanelError(text.notAnImage);
      input.value = '';
      return;
    }
    const reader = new FileReader();
    reader.onload = () => {
      if (!shown.current || typeof reader.result !== 'string') return;
      setPhotoDataUrl(reader.result);
      setPhotoDialogOpen(true);
      setPanelError(null);
    };
    reader.readAsDataURL(file);
    // Picking the same file again must be reported again.
    input.value = '';
  };

  return (
    <section className="tool-panel" aria-label={text.title}>
      <div className="tool-panel-header">
        <strong>{text.title}</strong>
        <button type="button" className="panel-close-btn" aria-label={text.close} title={text.closeTip} onClick={props.onCancel}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>

      <div className="saved-sig-box">
        <div className="saved-sig-header">
          <span className="saved-sig-label">{text.savedHeading(savedSignatures.length)}</span>
        </div>
        {savedSignatures.length === 0 ? (
          <p className="saved-sig-empty">{text.savedEmpty}</p>
        ) : (
          <ul className="saved-sig-list" aria-label={text.savedList}>
            {savedSignatures.map((entry) => {
              const selected = entry.dataUrl === armedSignatureUrl;
              return (
                <li key={entry.id} className={selected ? 'saved-sig-item is-selected' : 'saved-sig-item'}>
                  <button
                    type="button"
                    className="saved-sig-pick"
                    aria-pressed={selected}
                    title={text.pickTip}
                    onClick={() => props.onArmSignature(entry.dataUrl)}
                  >
                    <span className="saved-sig-preview sig-checker-mini">
                      <img src={entry.dataUrl} alt={text.previewAlt(entry.label)} />
                    </span>
                    <span className="saved-sig-meta">
                      <span className="saved-sig-name">{entry.label}</span>
                      <span className="saved-sig-state">
                        {selected ? (
                          <>
                            <Check size={13} aria-hidden="true" /> {text.active}
                          </>
                        ) : (
                          text.choose
                        )}
                      </span>
                    </span>
                  </button>
                  <button
                    type="button"
                    className="saved-sig-del"
                    aria-label={text.deleteLabel(entry.label)}
                    title={text.deleteLabel(entry.label)}
                    onClick={() => props.onDeleteSaved(entry.id)}
                  >
                    <Trash2 size={16} aria-hidden="true" />
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>

      {armedSignatureUrl !== null ? (
        <p className="armed-hint" role="status">
          {text.armed}
        </p>
      ) : null}

      {creatorShown ? (
        <div className="sig-creator-box">
          {savedSignatures.length > 0 ? (
            <div className="sig-creator-head">
              <strong>{text.creatorHead}</strong>
              <button
                type="button"
                className="panel-close-btn"
                aria-label={text.creatorClose}
                title={text.closeTip}
                onClick={() => setCreatorOpen(false)}
              >
                <X size={16} aria-hidden="true" />
              </button>
            </div>
          ) : null}
          <label className="panel-label" htmlFor="sig-custom-label">
            {text.nameLabel}
          </label>
          <input
            id="sig-custom-label"
            className="panel-input"
            type="text"
            maxLength={LABEL_LENGTH}
            placeholder={text.namePlaceholder}
            value={customLabel}
            onChange={(event) => setCustomLabel(event.target.value)}
          />
          <div className="mini-tabs" role="tablist" aria-label={text.tabs}>
            {modeTabs.map(({ mode: tabMode, label, Icon }) => (
              <button
                key={tabMode}
                type="button"
                role="tab"
                className={tabMode === mode ? 'mini-tab is-active' : 'mini-tab'}
                aria-selected={tabMode === mode}
                onClick={() => props.onModeChange(tabMode)}
              >
                <Icon size={16} aria-hidden="true" />
                {label}
              </button>
            ))}
          </div>

          {mode === 'draw' ? (
            <div className="sig-direct-info">
              <p className="panel-desc">{text.drawInfo}</p>
              <button type="button" className="btn btn-primary btn-full" onClick={() => setDrawPadOpen(true)}>
                <PenTool size={16} aria-hidden="true" /> {text.openPad}
              </button>
              {lastDrawnUrl !== null ? (
                <button type="button" className="btn btn-full" onClick={() => props.onPlaceCenter(lastDrawnUrl)}>
                  {text.placeCenter}
                </button>
              ) : null}
            </div>
          ) : null}

          {mode === 'type' ? (
            <div className="sig-type-area sig-direct-info">
              <label className="panel-label" htmlFor="sig-name-input">
                {text.typeLabel}
              </label>
              <input
                id="sig-name-input"
                className="panel-input"
                type="text"
                placeholder={text.typePlaceholder}
                value={typedName}
                onChange={(event) => {
                  setTypedName(event.target.value);
                  setPanelError(null);
                }}
              />
              {trimmedName ? (
                <div className="sig-type-preview" aria-label={text.typePreview} role="img" style={{ fontFamily: TYPED_SIGNATURE_FONTS }}>
                  {typedImage ? <img src={typedImage} alt="" /> : typedName}
                </div>
              ) : null}
              <div className="sig-type-actions">
                <button type="button" className="btn btn-primary btn-full" disabled={!trimmedName} onClick={() => commitTypedSignature(false)}>
                  <MousePointerClick size={16} aria-hidden="true" /> {text.typeArm}
                </button>
                <button type="button" className="btn btn-full" disabled={!trimmedName} onClick={() => commitTypedSignature(true)}>
                  {text.placeCenter}
                </button>
              </div>
            </div>
          ) : null}

          {mode === 'image' ? (
            <div className="sig-image-area">
              <input ref={fileInput} type="file" accept="image/*" hidden onChange={onPhotoPicked} />
              <p className="panel-desc">{text.imageInfo}</p>
              <button type="button" className="btn btn-primary btn-full" onClick={() => fileInput.current?.click()}>
                <ImageIcon size={16} aria-hidden="true" /> {text.pickPhoto}
              </button>
              {lastExtractionUrl !== null && photoDataUrl !== null ? (
                <button type="button" className="btn btn-full" onClick={() => setPhotoDialogOpen(true)}>
                  <Sparkles size={16} aria-hidden="true" /> {text.adjustPhoto}
                </button>
              ) : null}
            </div>
          ) : null}

          <label className="panel-check">
            <input type="checkbox" checked={rememberLocal} onChange={(event) => props.onRememberChange(event.target.checked)} />
            <span>{text.remember}</span>
          </label>
        </div>
      ) : (
        <>
          <button
            type="button"
            className="btn btn-full"
            disabled={atLimit}
            title={atLimit ? text.limitTip : text.addTip}
            aria-describedby={atLimit ? 'sig-limit-note' : undefined}
            onClick={() => setCreatorOpen(true)}
          >
            <Plus size={16} aria-hidden="true" /> {atLimit ? text.limit : text.add}
          </button>
          {atLimit ? (
            <p id="sig-limit-note" className="panel-desc">
              {text.limitNote}
            </p>
          ) : null}
        </>
      )}

      {panelError !== null ? (
        <p className="panel-error" role="alert">
          {panelError}
        </p>
      ) : null}

      {drawPadOpen ? (
        <SignatureDrawPad
          initialPenColor={penColor}
          onPenColorChange={props.onPenColorChange}
          onConfirm={(dataUrl) => {
            setLastDrawnUrl(dataUrl);
            setDrawPadOpen(false);
            commitNewSignature(dataUrl, labelWords.drawn, false);
          }}
          onCancel={() => setDrawPadOpen(false)}
        />
      ) : null}

      {photoDialogOpen && photoDataUrl !== null ? (
        <PhotoExtractionDialog
          sourceDataUrl={photoDataUrl}
          onConfirm={(dataUrl) => {
            setLastExtractionUrl(dataUrl);
            setPhotoDialogOpen(false);
            commitNewSignature(dataUrl, labelWords.photo, false);
          }}
          onCancel={() => setPhotoDialogOpen(false)}
        />
      ) : null}
    </section>
  );
}
