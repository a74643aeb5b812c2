import { memo, useEffect, useRef, type ComponentType } from 'react';
import {
  ArrowDown,
  ArrowUp,
  Download,
  FileDown,
  FilePlus,
  FileText,
  FolderOpen,
  Scissors,
  Share2,
  Sparkles,
  Trash2,
  Upload,
  type LucideProps,
} from 'lucide-react';
import type { Source } from '../engine/model';
import type { AppOperations, TaskKind } from '../operations';
import { FileName } from '../shared/FileName';

export interface IntakeScreenProps {
  task: TaskKind;
  busy: boolean;
  combineQueue: readonly Source[];
  operations: Pick<AppOperations, 'files' | 'combine'>;
}

interface SingleIntake {
  badgeClass: string;
  badgeLabel: string;
  icon: ComponentType<LucideProps>;
  title: string;
  desc: string;
  buttonLabel: string;
}

export const SINGLE_INTAKES: Readonly<Record<'edit' | 'split' | 'compress', SingleIntake>> = {
  edit: {
    badgeClass: 'intake-badge-teal',
    badgeLabel: 'PDF bearbeiten',
    icon: FileText,
    title: 'Welche PDF möchten Sie bearbeiten?',
    desc: 'Seiten ordnen, drehen, Text einfügen, unterschreiben, markieren und sicher schwärzen – Ihr Original bleibt immer unverändert.',
    buttonLabel: 'PDF vom Gerät wählen',
  },
  split: {
    badgeClass: 'intake-badge-coral',
    badgeLabel: 'PDF aufteilen',
    icon: Scissors,
    title: 'Welche PDF möchten Sie aufteilen?',
    desc: 'Danach sehen Sie alle Seiten nebeneinander und setzen einfach per Klick die Schere, wo ein neuer Teil beginnt.',
    buttonLabel: 'PDF zum Aufteilen wählen',
  },
  compress: {
    badgeClass: 'intake-badge-mint',
    badgeLabel: 'PDF verkleinern',
    icon: FileDown,
    title: 'Welche PDF möchten Sie kleiner machen?',
    desc: 'Wählen Sie danach einfach Ihr Ziel (z. B. unter 5 MB für E-Mail oder WhatsApp) und prüfen Sie die Vorschau vor dem Speichern.',
    buttonLabel: 'PDF zum Verkleinern wählen',
  },
};

interface QueueFocus {
  sourceId: string | null;
  action: 'up' | 'down' | 'remove';
}

const pagesLabel = (count: number) => (count === 1 ? '1 Seite' : `${count} Seiten`);

/** Focuses the main button once when the screen (or another task's screen) is shown. */
function useInitialFocus(task: TaskKind) {
  const mainButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    mainButton.current?.focus();
  }, [task]);
  return mainButton;
}

/**
 * The intake screen of a task: pick or drop the PDF; for merging, collect and order several.
 * Drawn again only when its own data changes, not for each status line of a merge under way:
 * a list of hundreds of files took a good part of the merge each time.
 */
export const IntakeScreen = memo(function IntakeScreen(props: IntakeScreenProps) {
  return props.task === 'combine' ? <CombineIntake {...props} /> : <SingleFileIntake {...props} />;
});

function SingleFileIntake({ task, busy, operations }: IntakeScreenProps) {
  const { files } = operations;
  const content = task === 'split' || task === 'compress' ? SINGLE_INTAKES[task] : SINGLE_INTAKES.edit;
  const mainButton = useInitialFocus(task);
  const Icon = content.icon;

  return (
    <main className="intake-stage" aria-label={content.badgeLabel}>
      <section className="intake-card" aria-labelledby="intake-heading">
        <span className={`intake-badge ${content.badgeClass}`}>
          <Icon size={21} aria-hidden="true" />
          {content.badgeLabel}
        </span>
        <h1 id="intake-heading" className="intake-title">
          {content.title}
        </h1>
        <p className="intake-desc">{content.desc}</p>

        <div className="intake-dropzone">
          <button ref={mainButton} type="button" className="btn btn-primary btn-intake-main" disabled={busy} onClick={() => files.pickFiles(task)}>
            <FolderOpen size={20} aria-hidden="true" />
            {content.buttonLabel}
          </button>
          <p className="intake-drop-hint">
            <Upload size={16} aria-hidden="true" />
            Oder ziehen Sie Ihre PDF-Datei einfach hier ins Fenster.
          </p>
        </div>

        {content === SINGLE_INTAKES.edit && (
          <div className="intake-alt">
            <button type="button" className="btn btn-sample" disabled={busy} onClick={() => files.openSample()}>
              <Sparkles size={18} aria-hidden="true" />
              Erst mal mit Beispiel ausprobieren
            </button>
          </div>
        )}
      </section>
    </main>
  );
}

function CombineIntake({ task, busy, combineQueue, operations }: IntakeScreenProps) {
  const { files, combine } = operations;
  const mainButton = useInitialFocus(task);
  const list = useRef<HTMLOListElement>(null);
  const pendingFocus = useRef<QueueFocus | null>(null);
  const count = combineQueue.length;
  const totalPages = combineQueue.reduce((sum, source) => sum + source.pageCount, 0);

  // A row button that moves, turns disabled or disappears would drop the keyboard focus
  // to the page; keep it on the row (or the list) the user is working on.
  useEffect(() => {
    const want = pendingFocus.current;
    pendingFocus.current = null;
    if (!want) return;
    const row = Array.from(list.current?.children ?? []).find((item) => item.getAttribute('data-source-id') === want.sourceId);
    const target = row?.querySelector<HTMLButtonElement>(`[data-action="${want.action}"]`);
    (target && !target.disabled ? target : mainButton.current)?.focus();
  }, [combineQueue, mainButton]);

  const move = (index: number, delta: -1 | 1) => {
    // At the new end of the list the pressed button turns disabled: hand the focus to its opposite.
    const reachesEnd = delta < 0 ? index + delta === 0 : index + delta === count - 1;
    const pressed = delta < 0 ? 'up' : 'down';
    const opposite = delta < 0 ? 'down' : 'up';
    pendingFocus.current = { sourceId: combineQueue[index].id, action: reachesEnd ? opposite : pressed };
    combine.moveQueueItem(index, delta);
  };
  const remove = (index: number) => {
    const neighbour = combineQueue[index + 1] ?? combineQueue[index - 1];
    pendingFocus.current = { sourceId: neighbour?.id ?? null, action: 'remove' };
    combine.removeQueueItem(index);
  };

  return (
    <main className="intake-stage" aria-label="PDFs zusammenfügen">
      <section className="intake-card intake-card-wide" aria-labelledby="intake-heading">
        <span className="intake-badge intake-badge-sun">
          <FilePlus size={21} aria-hidden="true" />
          PDFs zusammenfügen
        </span>
        <h1 id="intake-heading" className="intake-title">
          Welche PDFs möchten Sie verbinden?
        </h1>
        <p className="intake-desc">
          Wählen Sie Ihre PDFs entspannt nacheinander aus oder ziehen Sie sie hierher. Ihre Originaldateien bleiben immer unverändert.
        </p>

        <div className="combine-dropzone">
          <button ref={mainButton} type="button" className="btn btn-primary btn-intake-main" disabled={busy} onClick={() => files.pickFiles(task)}>
            <FolderOpen size={20} aria-hidden="true" />
            {count === 0 ? 'Erste PDF auswählen' : 'Weitere PDF hinzufügen'}
          </button>
          <p className="intake-drop-hint">
            <Upload size={16} aria-hidden="true" />
            Auch mehrere PDFs gleichzeitig möglich.
          </p>
        </div>

        {count > 0 && (
          <div className="combine-list-wrap">
            <div className="combine-list-head">
              <strong>
                Ausgewählte Dateien ({count}) – {totalPages} {totalPages === 1 ? 'Seite' : 'Seiten'}
              </strong>
              <span>Reihenfolge von oben nach unten</span>
            </div>
            <ol ref={list} className="combine-list" aria-label="Reihenfolge der PDFs zum Zusammenfügen">
              {combineQueue.map((source, index) => (
                <li key={source.id} className="combine-row" data-source-id={source.id}>
                  <span className="combine-num">{index + 1}</span>
                  <span className="combine-meta">
                    <FileName name={source.name} className="combine-name" />
                    <span className="combine-pages">{pagesLabel(source.pageCount)}</span>
                  </span>
                  <span className="combine-row-actions">
                    <button
                      type="button"
                      className="org-mini-btn"
                      title="Nach oben"
                      aria-label={`${source.name} nach oben verschieben`}
                      disabled={busy || index === 0}
                      data-action="up"
                      onClick={() => move(index, -1)}
                    >
                      <ArrowUp size={16} aria-hidden="true" />
                    </button>
                    <button
                      type="button"
                      className="org-mini-btn"
                      title="Nach unten"
                      aria-label={`${source.name} nach unten verschieben`}
                      disabled={busy || index === count - 1}
                      data-action="down"
                      onClick={() => move(index, 1)}
                    >
                      <ArrowDown size={16} aria-hidden="true" />
                    </button>
                    <button
                      type="button"
                      className="org-mini-btn org-mini-danger"
                      title="Entfernen"
                      aria-label={`${source.name} aus der Liste entfernen`}
                      disabled={busy}
                      data-action="remove"
                      onClick={() => remove(index)}
                    >
                      <Trash2 size={16} aria-hidden="true" />
                    </button>
                  </span>
                </li>
              ))}
            </ol>
          </div>
        )}

        <div className="combine-footer">
          {count >= 2 ? (
            <div className="combine-ready-actions">
              <button type="button" className="btn btn-primary btn-intake-main" disabled={busy} onClick={() => combine.combineInEditor()}>
                <FilePlus size={19} aria-hidden="true" />
                Verbinden &amp; prüfen
              </button>
              <button type="button" className="btn btn-pill btn-intake-main" disabled={busy} onClick={() => combine.saveCombined()}>
                <Download size={19} aria-hidden="true" />
                Direkt speichern
              </button>
              <button type="button" className="btn btn-pill btn-intake-main" disabled={busy} onClick={() => combine.shareCombined()}>
                <Share2 size={19} aria-hidden="true" />
                Weitersenden
              </button>
            </div>
          ) : (
            <p className="combine-wait-hint" role="status">
              {count === 0
                ? 'Wählen Sie mindestens zwei PDF-Dateien aus, um sie zu verbinden.'
                : 'Sehr gut! Fügen Sie jetzt noch mindestens eine weitere PDF hinzu.'}
            </p>
          )}
        </div>
      </section>
    </main>
  );
}
