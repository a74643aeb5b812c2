// Placeholder until the real editor workspace lands: a page list and the current-page buttons.
import type { Annotation, Page, SourceMap } from '../../engine/model';
import type { SavedSignature } from '../../state/savedSignatures';
import type { Settings } from '../../state/settings';

export interface EditorWorkspaceProps {
  pages: readonly Page[];
  sources: SourceMap;
  selectedIndex: number;
  scrollRequestToken: number;
  settings: Settings;
  savedSignatures: readonly SavedSignature[];
  busy: boolean;
  onSettingsChange: (settings: Settings) => void;
  onSaveSignature: (dataUrl: string, label?: string) => void;
  onDeleteSavedSignature: (id: string) => void;
  onSelectPage: (index: number, scroll?: boolean) => void;
  onMovePage: (delta: number) => void;
  onReorderPage: (from: number, to: number) => void;
  onRotatePage: () => void;
  onRemovePage: () => void;
  onAddMorePdfs: () => void;
  onOpenOrganizer: (mode: 'organize' | 'split') => void;
  onCommitAnnotation: (pageIndex: number, annotation: Annotation, isExisting: boolean) => void;
  onDeleteAnnotation: (pageIndex: number, id: string) => void;
  onSaveCopy: () => void;
  onShareCopy: () => void;
  onStatus: (text: string) => void;
}

export function EditorWorkspace(props: EditorWorkspaceProps) {
  const { pages, selectedIndex, busy } = props;
  return (
    <div className="editor-layout">
      <aside className="rail rail-pages" aria-label="Seitenübersicht">
        <span className="rail-count" aria-live="polite">
          {selectedIndex + 1} / {pages.length}
        </span>
        <button type="button" disabled={busy} onClick={() => props.onOpenOrganizer('organize')}>
          Alle Seiten / Aufteilen
        </button>
        <ol role="list" aria-label="Seiten im Dokument">
          {pages.map((page, index) => (
            <li key={page.uid} aria-current={index === selectedIndex ? 'true' : undefined}>
              <button type="button" onClick={() => props.onSelectPage(index, true)}>
                {`Seite ${index + 1}: ${page.sourceName}, Seite ${page.sourcePageIndex + 1}, ${page.rotation}°`}
              </button>
            </li>
          ))}
        </ol>
        <div className="page-controls" aria-label="Aktuelle Seite bearbeiten">
          <button type="button" disabled={busy || selectedIndex === 0} onClick={() => props.onMovePage(-1)}>
            Hoch
          </button>
          <button type="button" disabled={busy || selectedIndex >= pages.length - 1} onClick={() => props.onMovePage(1)}>
            Runter
          </button>
          <button type="button" disabled={busy} onClick={props.onRotatePage}>
            Drehen
          </button>
          <button type="button" disabled={busy || pages.length <= 1} onClick={props.onRemovePage}>
            Löschen
          </button>
        </div>
        <button type="button" disabled={busy} onClick={props.onAddMorePdfs}>
          PDF hinzufügen
        </button>
      </aside>
    </div>
  );
}
