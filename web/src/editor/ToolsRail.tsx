import { memo } from 'react';
import {
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  Calendar,
  Check,
  ClipboardPaste,
  Copy,
  EyeOff,
  Highlighter,
  Minus,
  PenTool,
  Plus,
  Ruler,
  Search,
  Type,
  X,
  type LucideIcon,
} from 'lucide-react';
import { cssFontStack } from '../engine/drawingStyles';
import type { Annotation, FontFamily, HighlightColor, HighlightStrength } from '../engine/model';
import type { SavedSignature } from '../preferences/savedSignatures';
import { breakable } from '../shared/Breakable';
import { SignaturePanel } from '../signatures/SignaturePanel';
import type { AnnotationOperations } from './draftEffects';
import type { SignatureMode, ToolKind } from './editorModel';
import { toolsRail as text } from './messages';
import {
  clipboardPreviewText,
  HIGHLIGHT_COLOR_PRESETS,
  HIGHLIGHT_STRENGTH_PRESETS,
  isSizePresetActive,
  pointSizeLabel,
  steppedTextSize,
  TEXT_COLOR_PRESETS,
  TEXT_FONT_PRESETS,
  TEXT_SIZE_MAX,
  TEXT_SIZE_MIN,
  TEXT_SIZE_PRESETS,
  todayText,
} from './toolPresets';

/** What the rail shows; all of it is the editor's or the settings'. */
export interface ToolsRailValues {
  isMobileOpen: boolean;
  activeTool: ToolKind;
  draft: Annotation | null;
  copiedAnnotation: Annotation | null;
  currentPageNumber: number;
  pageAnnotationCount: number;
  textInput: string;
  textSizePct: number;
  textColor: string;
  textFontFamily: FontFamily;
  textBold: boolean;
  textItalic: boolean;
  sigMode: SignatureMode;
  sigPenColor: string;
  sigRememberLocal: boolean;
  armedSigUrl: string | null;
  savedSignatures: readonly SavedSignature[];
  highlightColor: HighlightColor;
  highlightStrength: HighlightStrength;
  readingRulerEnabled: boolean;
  magnifierEnabled: boolean;
  readingAidsPaused: boolean;
}

export interface ToolsRailProps extends ToolsRailValues, AnnotationOperations {
  onCloseMobile: () => void;
}

const TOOLS: readonly { tool: Exclude<ToolKind, 'none'>; accent: string; Icon: LucideIcon; stroke: number }[] = [
  { tool: 'text', accent: 'tool-btn-coral', Icon: Type, stroke: 2.3 },
  { tool: 'signature', accent: 'tool-btn-sun', Icon: PenTool, stroke: 2.2 },
  { tool: 'highlight', accent: 'tool-btn-mint', Icon: Highlighter, stroke: 2.2 },
  { tool: 'redact', accent: 'tool-btn-sky', Icon: EyeOff, stroke: 2.2 },
];

const activeClass = (active: boolean) => (active ? ' is-active' : '');

function PanelHeader({ title, closeLabel, onClose }: { title: string; closeLabel?: string; onClose?: () => void }) {
  return (
    <div className="tool-panel-header">
      <strong>{title}</strong>
      {onClose ? (
        <button type="button" className="panel-close-btn" aria-label={closeLabel} title={text.closeTitle} onClick={onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      ) : null}
    </div>
  );
}

type TextPanelProps = Pick<
  ToolsRailProps,
  | 'textInput'
  | 'textSizePct'
  | 'textColor'
  | 'textFontFamily'
  | 'textBold'
  | 'textItalic'
  | 'onSelectTool'
  | 'onQuickInsertText'
  | 'onTextFontFamilyChange'
  | 'onTextBoldChange'
  | 'onTextItalicChange'
  | 'onTextSizeChange'
  | 'onTextColorChange'
  | 'onTextInputChange'
  | 'onPlaceTextCenter'
> & { hasDraft: boolean };

function TextPanel(props: TextPanelProps) {
  const { hasDraft, textSizePct } = props;
  return (
    <section className="tool-panel" aria-label={text.text.panel}>
      <PanelHeader title={text.text.panel} closeLabel={text.text.close} onClose={() => props.onSelectTool('none')} />
      <p className="panel-desc">
        {text.text.descBefore}
        <strong>{text.text.descStrong}</strong>
        {text.text.descAfter}
      </p>
      <p className="panel-desc">{text.text.keys}</p>
      <div className="quick-chips" role="group" aria-label={text.text.chips}>
        <button type="button" className="chip-btn" onClick={() => props.onQuickInsertText(todayText(new Date()))}>
          <Calendar size={14} aria-hidden="true" />
          {text.text.today}
        </button>
        <button type="button" className="chip-btn" onClick={() => props.onQuickInsertText('✓')}>
          <Check size={14} aria-hidden="true" />
          {text.text.tick}
        </button>
        <button type="button" className="chip-btn" onClick={() => props.onQuickInsertText('✕')}>
          <X size={14} aria-hidden="true" />
          {text.text.cross}
        </button>
      </div>
      <div className="panel-subrow">
        <span className="panel-label">{text.text.font}</span>
        <div className="segmented-group" role="group" aria-label={text.text.fontGroup}>
          {TEXT_FONT_PRESETS.map((preset) => (
            <button
              key={preset.value}
              type="button"
              className={`segmented-btn${activeClass(preset.value === props.textFontFamily)}`}
              style={{ fontFamily: cssFontStack(preset.value) }}
              title={preset.title}
              aria-pressed={preset.value === props.textFontFamily}
              onClick={() => props.onTextFontFamilyChange(preset.value)}
            >
              {preset.label}
            </button>
          ))}
        </div>
      </div>
      <div className="panel-subrow">
        <span className="panel-label">{text.text.style}</span>
        <div className="text-style-row" role="group" aria-label={text.text.styleGroup}>
          <button
            type="button"
            className={`segmented-btn${activeClass(props.textBold)}`}
            style={{ fontWeight: 800 }}
            aria-pressed={props.textBold}
            onClick={() => props.onTextBoldChange(!props.textBold)}
          >
            {text.text.bold}
          </button>
          <button
            type="button"
            className={`segmented-btn${activeClass(props.textItalic)}`}
            style={{ fontStyle: 'italic' }}
            aria-pressed={props.textItalic}
            onClick={() => props.onTextItalicChange(!props.textItalic)}
          >
            {text.text.italic}
          </button>
        </div>
      </div>
      <div className="panel-subrow">
        <span className="panel-label">{text.text.size}</span>
        <div className="segmented-group">
          {TEXT_SIZE_PRESETS.map((preset) => (
            <button
              key={preset.label}
              type="button"
              className={`segmented-btn${activeClass(isSizePresetActive(textSizePct, preset.value))}`}
              onClick={() => props.onTextSizeChange(preset.value)}
            >
              {preset.label}
            </button>
          ))}
        </div>
        <div className="size-stepper" role="group" aria-label={text.text.stepper}>
          <button
            type="button"
            className="btn btn-compact"
            aria-label={text.text.smaller}
            title={text.text.smaller}
            disabled={textSizePct <= TEXT_SIZE_MIN}
            onClick={() => props.onTextSizeChange(steppedTextSize(textSizePct, -1))}
          >
            <Minus size={16} aria-hidden="true" />
          </button>
          <span className="size-stepper-val">{pointSizeLabel(textSizePct)}</span>
          <button
            type="button"
            className="btn btn-compact"
            aria-label={text.text.larger}
            title={text.text.larger}
            disabled={textSizePct >= TEXT_SIZE_MAX}
            onClick={() => props.onTextSizeChange(steppedTextSize(textSizePct, 1))}
          >
            <Plus size={16} aria-hidden="true" />
          </button>
        </div>
      </div>
      <div className="panel-subrow">
        <span className="panel-label">{text.text.colour}</span>
        <div className="color-dots">
          {TEXT_COLOR_PRESETS.map((preset) => (
            <button
              key={preset.color}
              type="button"
              className={`color-dot${activeClass(preset.color === props.textColor)}`}
              style={{ background: preset.color }}
              aria-label={preset.label}
              title={preset.label}
              aria-pressed={preset.color === props.textColor}
              onClick={() => props.onTextColorChange(preset.color)}
            />
          ))}
        </div>
      </div>
      {hasDraft ? null : (
        <div className="panel-subrow">
          <label className="panel-label" htmlFor="tool-text-input">
            {text.text.typeAhead}
          </label>
          <textarea
            id="tool-text-input"
            className="panel-textarea"
            rows={2}
            placeholder={text.text.typeAheadPlaceholder}
            value={props.textInput}
            onChange={(event) => props.onTextInputChange(event.currentTarget.value)}
          />
          <button type="button" className="btn btn-compact btn-full" onClick={props.onPlaceTextCenter}>
            {text.text.placeCentre}
          </button>
        </div>
      )}
    </section>
  );
}

type HighlightPanelProps = Pick<
  ToolsRailProps,
  'highlightColor' | 'highlightStrength' | 'onSelectTool' | 'onHighlightColorChange' | 'onHighlightStrengthChange' | 'onPlaceBoxCenter'
>;

function HighlightPanel(props: HighlightPanelProps) {
  return (
    <section className="tool-panel" aria-label={text.highlight.panel}>
      <PanelHeader title={text.highlight.title} closeLabel={text.highlight.close} onClose={() => props.onSelectTool('none')} />
      <p className="panel-desc">{text.highlight.desc}</p>
      <div className="panel-subrow">
        <span className="panel-label">{text.highlight.colour}</span>
        <div className="color-dots">
          {HIGHLIGHT_COLOR_PRESETS.map((preset) => (
            <button
              key={preset.value}
              type="button"
              className={`color-dot${activeClass(preset.value === props.highlightColor)}`}
              style={{ background: preset.swatch }}
              aria-label={preset.label}
              title={preset.label}
              aria-pressed={preset.value === props.highlightColor}
              onClick={() => props.onHighlightColorChange(preset.value)}
            />
          ))}
        </div>
      </div>
      <div className="panel-subrow">
        <span className="panel-label">{text.highlight.strength}</span>
        <div className="segmented-group">
          {HIGHLIGHT_STRENGTH_PRESETS.map((preset) => (
            <button
              key={preset.value}
              type="button"
              className={`segmented-btn${activeClass(preset.value === props.highlightStrength)}`}
              aria-pressed={preset.value === props.highlightStrength}
              onClick={() => props.onHighlightStrengthChange(preset.value)}
            >
              {preset.label}
            </button>
          ))}
        </div>
      </div>
      <button type="button" className="btn btn-compact btn-full" onClick={() => props.onPlaceBoxCenter('highlight')}>
        {text.highlight.placeCentre}
      </button>
    </section>
  );
}

function RedactPanel(props: Pick<ToolsRailProps, 'onSelectTool' | 'onPlaceBoxCenter'>) {
  return (
    <section className="tool-panel tool-panel-redact" aria-label={text.redact.panel}>
      <PanelHeader title={text.redact.title} closeLabel={text.redact.close} onClose={() => props.onSelectTool('none')} />
      <p className="panel-desc">{text.redact.desc}</p>
      <button type="button" className="btn btn-compact btn-full" onClick={() => props.onPlaceBoxCenter('redact')}>
        {text.redact.placeCentre}
      </button>
    </section>
  );
}

function NudgeButton({ label, Icon, onClick }: { label: string; Icon: LucideIcon; onClick: () => void }) {
  return (
    <button type="button" className="btn btn-compact" aria-label={label} title={label} onClick={onClick}>
      <Icon size={16} aria-hidden="true" />
    </button>
  );
}

const NUDGE = 0.02;

function FineTunePanel(props: Pick<ToolsRailProps, 'onNudgeDraft' | 'onScaleDraft' | 'onCopyDraft'>) {
  return (
    <section className="tool-panel" aria-label={text.fineTune.panel}>
      <PanelHeader title={text.fineTune.title} />
      <p className="panel-desc">{text.fineTune.desc}</p>
      <div className="nudge-pad">
        <NudgeButton label={text.fineTune.up} Icon={ArrowUp} onClick={() => props.onNudgeDraft(0, -NUDGE)} />
        <div className="nudge-mid">
          <NudgeButton label={text.fineTune.left} Icon={ArrowLeft} onClick={() => props.onNudgeDraft(-NUDGE, 0)} />
          <NudgeButton label={text.fineTune.right} Icon={ArrowRight} onClick={() => props.onNudgeDraft(NUDGE, 0)} />
        </div>
        <NudgeButton label={text.fineTune.down} Icon={ArrowDown} onClick={() => props.onNudgeDraft(0, NUDGE)} />
      </div>
      <div className="scale-row">
        <button type="button" className="btn btn-compact" onClick={() => props.onScaleDraft(0.88)}>
          <Minus size={16} aria-hidden="true" />
          {text.fineTune.smaller}
        </button>
        <button type="button" className="btn btn-compact" onClick={() => props.onScaleDraft(1.14)}>
          <Plus size={16} aria-hidden="true" />
          {text.fineTune.larger}
        </button>
      </div>
      <button type="button" className="btn btn-compact btn-full draft-copy-btn" title={text.fineTune.copyTitle} onClick={props.onCopyDraft}>
        <Copy size={16} aria-hidden="true" />
        {text.fineTune.copy}
      </button>
    </section>
  );
}

function ClipboardCard(props: Pick<ToolsRailProps, 'currentPageNumber' | 'onPasteCopied' | 'onClearCopied'> & { copied: Annotation }) {
  const { copied } = props;
  return (
    <section className="clipboard-card" aria-label={text.clipboard.card}>
      <div className="clipboard-card-head">
        <span className="clipboard-card-title">{text.clipboard.title}</span>
        <button type="button" className="panel-close-btn" aria-label={text.clipboard.clear} title={text.clipboard.clear} onClick={props.onClearCopied}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      {copied.kind === 'signature' ? (
        <div className="clipboard-sig-preview">
          <img src={copied.dataUrl} alt={text.clipboard.signatureAlt} />
        </div>
      ) : (
        <div className="clipboard-card-preview">{clipboardPreviewText(copied)}</div>
      )}
      <button
        type="button"
        className="btn btn-primary btn-compact btn-full"
        title={text.clipboard.pasteTitle}
        onClick={props.onPasteCopied}
      >
        <ClipboardPaste size={16} aria-hidden="true" />
        {text.clipboard.paste(props.currentPageNumber)}
      </button>
      <p className="clipboard-card-hint">
        {text.clipboard.hintBefore}
        <strong>{text.clipboard.hintKey}</strong>
        {text.clipboard.hintAfter}
      </p>
    </section>
  );
}

// The rail is drawn again for each page a scroll passes (the current page's number); its buttons are not.
const ReadingAidSwitch = memo(function ReadingAidSwitch({ label, Icon, on, onToggle }: { label: string; Icon: LucideIcon; on: boolean; onToggle: () => void }) {
  return (
    <button type="button" className={`reading-aid-toggle${activeClass(on)}`} aria-pressed={on} onClick={onToggle}>
      <span className="reading-aid-main">
        <Icon size={17} aria-hidden="true" />
        {label}
      </span>
      <span className="reading-aid-state">{on ? text.readingAids.on : text.readingAids.off}</span>
    </button>
  );
});

const ToolButtons = memo(function ToolButtons({ activeTool, onSelectTool }: Pick<ToolsRailProps, 'activeTool' | 'onSelectTool'>) {
  return (
    <div className="tools-stack">
      {TOOLS.map(({ tool, accent, Icon, stroke }) => (
        <button
          key={tool}
          type="button"
          className={`tool-btn ${accent}${activeClass(activeTool === tool)}`}
          aria-pressed={activeTool === tool}
          onClick={() => onSelectTool(tool)}
        >
          <span className="tool-btn-icon">
            <Icon size={20} strokeWidth={stroke} aria-hidden="true" />
          </span>
          <span className="tool-btn-label">{breakable(text.tools[tool])}</span>
        </button>
      ))}
    </div>
  );
});

/** The right column (on phones the tools sheet): the tools, the active tool's panel, fine-tuning, the clipboard and the reading aids. */
// Drawn again only when its own props change, not each time the pages near the view change.
export const ToolsRail = memo(function ToolsRail(props: ToolsRailProps) {
  const { activeTool, draft } = props;
  const noDraft = draft === null;
  const paused = props.readingAidsPaused && (props.readingRulerEnabled || props.magnifierEnabled);
  return (
    <aside className={`rail rail-tools${props.isMobileOpen ? ' is-mobile-open' : ''}`} aria-label={text.label} id="editor-tools-rail">
      <div className="rail-header">
        <h2 className="rail-title">{text.title}</h2>
        <button type="button" className="panel-close-btn mobile-only-close" aria-label={text.close} onClick={props.onCloseMobile}>
          <X size={17} aria-hidden="true" />
        </button>
      </div>
      <ToolButtons activeTool={activeTool} onSelectTool={props.onSelectTool} />
      {activeTool === 'text' ? (
        <TextPanel
          hasDraft={!noDraft}
          textInput={props.textInput}
          textSizePct={props.textSizePct}
          textColor={props.textColor}
          textFontFamily={props.textFontFamily}
          textBold={props.textBold}
          textItalic={props.textItalic}
          onSelectTool={props.onSelectTool}
          onQuickInsertText={props.onQuickInsertText}
          onTextFontFamilyChange={props.onTextFontFamilyChange}
          onTextBoldChange={props.onTextBoldChange}
          onTextItalicChange={props.onTextItalicChange}
          onTextSizeChange={props.onTextSizeChange}
          onTextColorChange={props.onTextColorChange}
          onTextInputChange={props.onTextInputChange}
          onPlaceTextCenter={props.onPlaceTextCenter}
        />
      ) : null}
      {activeTool === 'signature' && noDraft ? (
        <SignaturePanel
          mode={props.sigMode}
          penColor={props.sigPenColor}
          rememberLocal={props.sigRememberLocal}
          armedSignatureUrl={props.armedSigUrl}
          savedSignatures={props.savedSignatures}
          onModeChange={props.onSigModeChange}
          onPenColorChange={props.onSigPenColorChange}
          onRememberChange={props.onSigRememberChange}
          onArmSignature={props.onArmSignature}
          onPlaceCenter={props.onPlaceSignatureCenter}
          onDeleteSaved={props.onDeleteSavedSignature}
          onCancel={() => props.onSelectTool('none')}
        />
      ) : null}
      {activeTool === 'highlight' && noDraft ? (
        <HighlightPanel
          highlightColor={props.highlightColor}
          highlightStrength={props.highlightStrength}
          onSelectTool={props.onSelectTool}
          onHighlightColorChange={props.onHighlightColorChange}
          onHighlightStrengthChange={props.onHighlightStrengthChange}
          onPlaceBoxCenter={props.onPlaceBoxCenter}
        />
      ) : null}
      {activeTool === 'redact' && noDraft ? <RedactPanel onSelectTool={props.onSelectTool} onPlaceBoxCenter={props.onPlaceBoxCenter} /> : null}
      {draft ? <FineTunePanel onNudgeDraft={props.onNudgeDraft} onScaleDraft={props.onScaleDraft} onCopyDraft={props.onCopyDraft} /> : null}
      {props.copiedAnnotation ? (
        <ClipboardCard
          copied={props.copiedAnnotation}
          currentPageNumber={props.currentPageNumber}
          onPasteCopied={props.onPasteCopied}
          onClearCopied={props.onClearCopied}
        />
      ) : null}
      {props.pageAnnotationCount > 0 && noDraft ? (
        <p className="page-edits-note">
          <strong>{text.pageEdits(props.pageAnnotationCount)}</strong>
          {text.pageEditsAfter}
        </p>
      ) : null}
      {activeTool !== 'none' && noDraft ? (
        <button type="button" className="btn btn-primary btn-full mobile-apply-btn" onClick={props.onCloseMobile}>
          {text.applyOnSheet}
        </button>
      ) : null}
      <div className="rail-spacer" aria-hidden="true" />
      <section className="reading-aids-box" aria-label={text.readingAids.box}>
        <div className="reading-aids-head">
          <h3 className="reading-aids-title">{text.readingAids.title}</h3>
          {paused ? <span className="reading-aids-paused">{text.readingAids.paused}</span> : null}
        </div>
        <ReadingAidSwitch label={text.readingAids.ruler} Icon={Ruler} on={props.readingRulerEnabled} onToggle={props.onToggleReadingRuler} />
        <ReadingAidSwitch label={text.readingAids.magnifier} Icon={Search} on={props.magnifierEnabled} onToggle={props.onToggleMagnifier} />
      </section>
    </aside>
  );
});
