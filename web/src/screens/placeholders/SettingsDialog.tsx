// Placeholder until the real settings dialog lands; present for the life of the application.
import type { AppOperations } from '../../operations';
import type { SavedSignature } from '../../preferences/savedSignatures';
import type { Settings } from '../../preferences/settings';
import { ModalDialog } from '../../shared/ModalDialog';

export interface SettingsDialogProps {
  open: boolean;
  settings: Settings;
  savedSignatures: readonly SavedSignature[];
  operations: Pick<AppOperations, 'settings' | 'signatures'>;
}

export function SettingsDialog({ open, operations }: SettingsDialogProps) {
  const close = () => operations.settings.closeSettings();
  return (
    <ModalDialog labelledBy="settings-title" open={open} onEscape={close}>
      <h2 id="settings-title">Einstellungen</h2>
      <button type="button" onClick={close}>
        Schließen
      </button>
    </ModalDialog>
  );
}
