// Placeholder until the real compression screen lands.
import type { Page, SourceMap } from '../../engine/model';
import type { AppOperations } from '../../operations';

export interface CompressScreenProps {
  pages: readonly Page[];
  sources: SourceMap;
  busy: boolean;
  defaultStripMetadata: boolean;
  operations: Pick<AppOperations, 'views' | 'exports' | 'status'>;
}

export function CompressScreen({ operations }: CompressScreenProps) {
  return (
    <main className="compress-screen">
      <button type="button" onClick={() => operations.views.backToEditor()}>
        Zurück zum Bearbeiten
      </button>
    </main>
  );
}
