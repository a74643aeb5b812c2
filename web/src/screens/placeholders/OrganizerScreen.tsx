// Placeholder until the real organizer lands.
import type { Page, SourceMap } from '../../engine/model';

export interface OrganizerScreenProps {
  pages: readonly Page[];
  sources: SourceMap;
  initialMode: 'organize' | 'split';
  busy: boolean;
  onBackToEditor: (index?: number) => void;
  onReorderPage: (from: number, to: number) => void;
  onRotateAt: (index: number) => void;
  onRemoveAt: (index: number) => void;
  onAddMorePdfs: () => void;
  onExtractSelected: (indices: readonly number[]) => void;
  onSaveSplitParts: (cuts: readonly number[], partNumbers?: readonly number[]) => void;
}

export function OrganizerScreen({ pages, busy, onBackToEditor, onAddMorePdfs }: OrganizerScreenProps) {
  return (
    <main className="organizer">
      <button type="button" onClick={() => onBackToEditor()}>
        Zurück zum Bearbeiten
      </button>
      <button type="button" disabled={busy} onClick={onAddMorePdfs}>
        PDF hinzufügen
      </button>
      <p>{pages.length} Seiten</p>
    </main>
  );
}
