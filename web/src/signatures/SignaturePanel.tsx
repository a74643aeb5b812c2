// Stand-in until the signature panel lands: it takes exactly the real panel's inputs and shows
// only its header. The tools rail shows it while the signature tool is active and no draft is open.
import { X } from 'lucide-react';
import type { SavedSignature } from '../preferences/savedSignatures';

export type SignatureMode = 'draw' | 'type' | 'image';

export interface SignaturePanelProps {
  mode: SignatureMode;
  penColor: string;
  rememberLocal: boolean;
  armedSignatureUrl: string | null;
  savedSignatures: readonly SavedSignature[];
  onModeChange: (mode: SignatureMode) => void;
  onPenColorChange: (color: string) => void;
  onRememberChange: (remember: boolean) => void;
  /** `label` for a signature made just now; a saved one is armed without. */
  onArmSignature: (dataUrl: string, label?: string) => void;
  onPlaceCenter: (dataUrl: string, label?: string) => void;
  onDeleteSaved: (id: string) => void;
  onCancel: () => void;
}

export function SignaturePanel(props: SignaturePanelProps) {
  return (
    <section className="tool-panel" aria-label="Unterschreiben">
      <div className="tool-panel-header">
        <strong>Unterschreiben</strong>
        <button type="button" className="panel-close-btn" aria-label="Unterschreiben schließen" title="Schließen" onClick={props.onCancel}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
    </section>
  );
}
