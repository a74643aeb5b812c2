import { useCallback, useEffect, useRef, useState, type ComponentType } from 'react';
import { Check, Eye, Info, PenTool, SlidersHorizontal, X, type LucideProps } from 'lucide-react';
import type { AppOperations, UpdateState } from '../../operations';
import type { SavedSignature } from '../../preferences/savedSignatures';
import type { Settings } from '../../preferences/settings';
import { breakable } from '../../shared/Breakable';
import { ModalDialog } from '../../shared/ModalDialog';
import { AboutSection } from './AboutSection';
import { frame, sectionLabels } from './messages';
import { DefaultsSection, ViewSection, type ChangeField } from './PreferenceSections';
import { SignaturesSection } from './SignaturesSection';
import { useLicences } from './useLicences';

export interface SettingsDialogProps {
  open: boolean;
  settings: Settings;
  savedSignatures: readonly SavedSignature[];
  updates: UpdateState;
  operations: Pick<AppOperations, 'settings' | 'signatures' | 'updates'>;
}

export type SettingsSection = 'view' | 'defaults' | 'signatures' | 'about';

const SECTIONS: readonly { id: SettingsSection; Icon: ComponentType<LucideProps> }[] = [
  { id: 'view', Icon: Eye },
  { id: 'defaults', Icon: SlidersHorizontal },
  { id: 'signatures', Icon: PenTool },
  { id: 'about', Icon: Info },
];

export const SETTINGS_TITLE_ID = 'settings-modal-title';

/**
 * The settings and about dialog. It lives as long as the application and shows nothing while
 * closed, so the chosen section and everything the about section learnt survive closing.
 * Every change goes to the application at once; there is nothing to apply or cancel.
 */
export function SettingsDialog({ open, settings, savedSignatures, updates, operations }: SettingsDialogProps) {
  const [section, setSection] = useState<SettingsSection>('view');
  const licenceViewer = useLicences(updates.appInfo !== null);
  const head = useRef<HTMLDivElement>(null);
  const navButtons = useRef(new Map<SettingsSection, HTMLButtonElement>());
  const close = operations.settings.closeSettings;

  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      // A question shown over the dialog (the update's) takes its own Escape.
      if (event.key !== 'Escape' || head.current?.closest('[inert]')) return;
      event.preventDefault();
      close();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [open, close]);

  const change: ChangeField = (field, value) => operations.settings.changeSettings({ ...settings, [field]: value });
  const focusSignaturesNav = useCallback(() => navButtons.current.get('signatures')?.focus(), []);

  const label = (id: SettingsSection) => (id === 'signatures' ? sectionLabels.signatures(savedSignatures.length) : sectionLabels[id]);

  return (
    <ModalDialog labelledBy={SETTINGS_TITLE_ID} className="modal-card-settings" open={open} onBackdropPress={close}>
        <div className="settings-head" ref={head}>
          <h2 id={SETTINGS_TITLE_ID}>{frame.title}</h2>
          <button type="button" className="panel-close-btn" aria-label={frame.close} title={frame.close} onClick={close}>
            <X size={18} aria-hidden="true" />
          </button>
        </div>
        <div className="settings-body">
          <nav className="settings-nav" aria-label={frame.navLabel}>
            {SECTIONS.map(({ id, Icon }) => (
              <button
                key={id}
                ref={(element) => {
                  if (element) navButtons.current.set(id, element);
                }}
                type="button"
                className={id === section ? 'settings-nav-btn is-active' : 'settings-nav-btn'}
                aria-current={id === section ? 'page' : undefined}
                onClick={() => setSection(id)}
              >
                <Icon size={18} aria-hidden="true" />
                <span>{breakable(label(id))}</span>
              </button>
            ))}
          </nav>
          {/* A new panel for each section, so that it starts at its top. */}
          <div key={section} className="settings-panel" role="region" aria-label={label(section)}>
            {section === 'view' ? <ViewSection settings={settings} change={change} /> : null}
            {section === 'defaults' ? <DefaultsSection settings={settings} change={change} /> : null}
            {section === 'signatures' ? (
              <SignaturesSection
                savedSignatures={savedSignatures}
                onDelete={operations.signatures.deleteSignature}
                focusWhenEmpty={focusSignaturesNav}
              />
            ) : null}
            {section === 'about' ? (
              <AboutSection
                updates={updates}
                licenceViewer={licenceViewer}
                settings={settings}
                operations={operations}
                onAutoCheckChange={(on) => change('autoCheckUpdates', on)}
              />
            ) : null}
          </div>
        </div>
        <div className="settings-footer">
          <span className="settings-autosave-hint">{frame.autosaveHint}</span>
          <button type="button" className="btn btn-primary btn-sm" onClick={close}>
            <Check size={16} aria-hidden="true" />
            {frame.done}
          </button>
        </div>
    </ModalDialog>
  );
}
