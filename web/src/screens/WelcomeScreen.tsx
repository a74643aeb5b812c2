import { useEffect, useRef, type ComponentType } from 'react';
import { ChevronRight, FileDown, FilePlus, FileText, Scissors, ShieldCheck, Sparkles, type LucideProps } from 'lucide-react';
import type { AppOperations, TaskKind } from '../operations';
import { breakable } from '../shared/Breakable';
import { MAKER_WEB_ADDRESS } from '../shared/product';

export interface WelcomeScreenProps {
  busy: boolean;
  operations: Pick<AppOperations, 'views' | 'files'>;
}

interface StartAction {
  colorClass: string;
  Icon: ComponentType<LucideProps>;
  label: string;
  sub: string;
  task: TaskKind;
}

const START_ACTIONS: readonly StartAction[] = [
  { colorClass: 'hero-btn-teal', Icon: FileText, label: 'PDF bearbeiten', sub: 'Text, Unterschrift, Markieren & Schwärzen', task: 'edit' },
  { colorClass: 'hero-btn-sun', Icon: FilePlus, label: 'PDFs zusammenfügen', sub: 'Mehrere Dateien zu einer PDF verbinden', task: 'combine' },
  { colorClass: 'hero-btn-coral', Icon: Scissors, label: 'PDF aufteilen', sub: 'Seiten sauber in einzelne PDFs trennen', task: 'split' },
  { colorClass: 'hero-btn-mint', Icon: FileDown, label: 'PDF verkleinern', sub: 'Passend für E-Mail, WhatsApp & Portale', task: 'compress' },
];

export const IMPRINT_URL = `${MAKER_WEB_ADDRESS}impressum.html`;
export const PRIVACY_URL = `${MAKER_WEB_ADDRESS}datenschutz.html`;

/** The start screen: four tasks, the sample document and the legal links. */
export function WelcomeScreen(props: WelcomeScreenProps) {
  const { busy, operations } = props;
  const firstAction = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    firstAction.current?.focus();
  }, []);

  return (
    <main className="welcome-stage" aria-label="Startseite">
      <section className="welcome-card" aria-labelledby="welcome-heading">
        <div className="welcome-hero">
          <span className="welcome-eyebrow">
            <ShieldCheck size={15} aria-hidden="true" />
            Ihre Dateien bleiben auf Ihrem Gerät
          </span>
          <h1 id="welcome-heading" className="welcome-title">
            Was möchten Sie tun?
          </h1>
          <p className="welcome-subtitle">
            Einfach, barrierearm und ohne Cloud – Ihre Originaldateien bleiben immer unverändert.
          </p>
        </div>

        <div className="welcome-actions">
          {START_ACTIONS.map(({ colorClass, Icon, label, sub, task }, index) => (
            <button
              key={task}
              ref={index === 0 ? firstAction : undefined}
              type="button"
              className={`hero-btn ${colorClass}`}
              disabled={busy}
              onClick={() => operations.views.startTask(task)}
            >
              <span className="hero-btn-icon">
                <Icon size={26} strokeWidth={2.1} aria-hidden="true" />
              </span>
              <span className="hero-btn-text">
                {/* The blank keeps label and subline apart in the button's name; the column layout hides it. */}
                <span className="hero-btn-label">{breakable(label)}</span> <span className="hero-btn-sub">{sub}</span>
              </span>
              <ChevronRight className="hero-btn-arrow" size={19} aria-hidden="true" />
            </button>
          ))}
        </div>

        <div className="welcome-secondary">
          <button type="button" className="btn btn-sample" disabled={busy} onClick={() => operations.files.openSample()}>
            <Sparkles size={17} aria-hidden="true" />
            Mit Beispiel ausprobieren
          </button>
          <p className="welcome-hint">Tipp: Sie können PDFs auch einfach direkt hier ins Fenster ziehen.</p>
          <nav className="legal-links" aria-label="Rechtliche Hinweise">
            <a href={IMPRINT_URL} target="_blank" rel="noopener noreferrer">
              Impressum
            </a>
            <span aria-hidden="true">·</span>
            <a href={PRIVACY_URL} target="_blank" rel="noopener noreferrer">
              Datenschutz
            </a>
          </nav>
        </div>
      </section>
    </main>
  );
}
