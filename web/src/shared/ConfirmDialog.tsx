import { useEffect, useRef } from 'react';
import { Check, X } from 'lucide-react';
import { ModalDialog } from './ModalDialog';

export const KEEP_EDITING_LABEL = 'Weiter bearbeiten';

export interface ConfirmDialogProps {
  /** Element id of the heading, which labels the dialog. */
  titleId: string;
  title: string;
  message: string;
  /** Label of the discarding choice. */
  confirmLabel: string;
  onConfirm: () => void;
  /** "Weiter bearbeiten" and Escape. */
  onCancel: () => void;
}

/**
 * A question before something that loses work. The safe choice is the focused primary button; the
 * discarding choice looks like a cancel button. A click on the backdrop does nothing.
 */
export function ConfirmDialog({ titleId, title, message, confirmLabel, onConfirm, onCancel }: ConfirmDialogProps) {
  const keepEditing = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onCancel();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [onCancel]);

  return (
    <ModalDialog labelledBy={titleId} initialFocus={keepEditing}>
      <h2 id={titleId}>{title}</h2>
      <p>{message}</p>
      <div className="modal-actions">
        <button type="button" className="btn btn-cancel" onClick={onConfirm}>
          <X size={17} aria-hidden="true" />
          {confirmLabel}
        </button>
        <button type="button" className="btn btn-primary" ref={keepEditing} onClick={onCancel}>
          <Check size={17} aria-hidden="true" />
          {KEEP_EDITING_LABEL}
        </button>
      </div>
    </ModalDialog>
  );
}
