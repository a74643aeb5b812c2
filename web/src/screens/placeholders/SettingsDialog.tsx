// Placeholder until the real settings dialog lands; present for the life of the application.
import { ModalDialog } from '../../shared/ModalDialog';
import type { SavedSignature } from '../../preferences/savedSignatures';
import type { Settings } from '../../preferences/settings';

export interface SettingsDialogProps {
  open: boolean;
  settings: Settings;
  savedSignatures: readonly SavedSignature[];
  onChange: (settings: Settings) => void;
  onDeleteSignature: (id: string) => void;
  onClose: () => void;
}

export function SettingsDialog({ open, onClose }: SettingsDialogProps) {
  return (
    <ModalDialog labelledBy="settings-title" open={open} onEscape={onClose}>
      <h2 id="settings-title">Einstellungen</h2>
      <button type="button" onClick={onClose}>
        Schließen
      </button>
    </ModalDialog>
  );
}
