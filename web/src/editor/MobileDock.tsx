import { memo, type Ref } from 'react';
import { Download, Layers, Share2, Wrench } from 'lucide-react';
import type { MobileSheet, ToolKind } from './editorModel';
import { breakable } from '../shared/Breakable';
import { dock as text } from './messages';

export interface MobileDockProps {
  mobileSheet: MobileSheet;
  activeTool: ToolKind;
  currentNumber: number;
  pageCount: number;
  busy: boolean;
  onTogglePages: () => void;
  onToggleTools: () => void;
  onSave: () => void;
  onShare: () => void;
  ref?: Ref<HTMLElement>;
}

/** The phone's four buttons at the bottom of the window; the stylesheet shows them on phones only. */
export const MobileDock = memo(function MobileDock(props: MobileDockProps) {
  const pagesOpen = props.mobileSheet === 'pages';
  const toolsOpen = props.mobileSheet === 'tools';
  return (
    <nav ref={props.ref} className="mobile-dock" aria-label={text.label}>
      <button
        type="button"
        className={`dock-btn${pagesOpen ? ' is-active' : ''}`}
        aria-expanded={pagesOpen}
        aria-controls="editor-pages-rail"
        onClick={props.onTogglePages}
      >
        <Layers size={20} aria-hidden="true" />
        <span>{text.pages(props.currentNumber, props.pageCount)}</span>
      </button>
      <button
        type="button"
        className={`dock-btn${toolsOpen || props.activeTool !== 'none' ? ' is-active' : ''}`}
        aria-expanded={toolsOpen}
        aria-controls="editor-tools-rail"
        onClick={props.onToggleTools}
      >
        <Wrench size={20} aria-hidden="true" />
        <span>{breakable(text.tools)}</span>
      </button>
      <button type="button" className="dock-btn dock-btn-primary" disabled={props.busy} onClick={props.onSave}>
        <Download size={20} aria-hidden="true" />
        <span>{breakable(text.save)}</span>
      </button>
      <button type="button" className="dock-btn" disabled={props.busy} onClick={props.onShare}>
        <Share2 size={20} aria-hidden="true" />
        <span>{breakable(text.share)}</span>
      </button>
    </nav>
  );
});
