import type { ReactNode } from 'react';
import { X } from 'lucide-react';

/** The heading, close button and subtitle that both signature dialogs open with. */
export function SignatureModalHead(props: { id: string; icon: ReactNode; title: string; subtitle: string; closeLabel: string; onClose: () => void }) {
  return (
    <>
      <div className="sig-modal-head">
        <h2 id={props.id}>
          {props.icon} {props.title}
        </h2>
        <button type="button" className="panel-close-btn" aria-label={props.closeLabel} onClick={props.onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <p className="sig-modal-sub">{props.subtitle}</p>
    </>
  );
}
