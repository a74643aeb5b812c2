import { X } from 'lucide-react';
import { toolsRail as text } from './messages';

export interface ToolsRailProps {
  isMobileOpen: boolean;
  onCloseMobile: () => void;
}

/** The right column (on phones the tools sheet). */
export function ToolsRail(props: ToolsRailProps) {
  return (
    <aside className={`rail rail-tools${props.isMobileOpen ? ' is-mobile-open' : ''}`} aria-label={text.label} id="editor-tools-rail">
      <div className="rail-header">
        <h2 className="rail-title">{text.title}</h2>
        <button type="button" className="panel-close-btn mobile-only-close" aria-label={text.close} onClick={props.onCloseMobile}>
          <X size={17} aria-hidden="true" />
        </button>
      </div>
    </aside>
  );
}
