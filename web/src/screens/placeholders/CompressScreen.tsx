// Placeholder until the real compression screen lands.
import type { Page, SourceMap } from '../../engine/model';

export interface CompressScreenProps {
  pages: readonly Page[];
  sources: SourceMap;
  busy: boolean;
  defaultStripMetadata: boolean;
  onBackToEditor: () => void;
  /** `compressedPages`: the page list the result was computed from, recorded as saved. */
  onSaveCompressed: (bytes: Uint8Array, compressedPages?: readonly Page[]) => void;
  onShareCompressed: (bytes: Uint8Array, compressedPages?: readonly Page[]) => void;
  onStatus: (text: string) => void;
}

export function CompressScreen({ onBackToEditor }: CompressScreenProps) {
  return (
    <main className="compress-screen">
      <button type="button" onClick={onBackToEditor}>
        Zurück zum Bearbeiten
      </button>
    </main>
  );
}
