// Placeholder until the real organizer lands.
import type { Page, SourceMap } from '../../engine/model';
import type { AppOperations, OrganizerMode } from '../../operations';

export interface OrganizerScreenProps {
  pages: readonly Page[];
  sources: SourceMap;
  initialMode: OrganizerMode;
  busy: boolean;
  operations: Pick<AppOperations, 'views' | 'files' | 'pages' | 'exports'>;
}

export function OrganizerScreen({ pages, busy, operations }: OrganizerScreenProps) {
  return (
    <main className="organizer">
      <button type="button" onClick={() => operations.views.backToEditor()}>
        Zurück zum Bearbeiten
      </button>
      <button type="button" disabled={busy} onClick={() => operations.files.appendPdfs()}>
        PDF hinzufügen
      </button>
      <p>{pages.length} Seiten</p>
    </main>
  );
}
