import { useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { focusableElements, pushModalLayer, removeModalLayer } from './modalLayers';

export interface ModalDialogProps {
  /** Element id of the dialog's heading, which names it. */
  labelledBy: string;
  /** Extra classes of the card, e.g. "modal-card-wide". */
  className?: string;
  /** Where the focus goes on opening; else the first focusable element, else the card. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** Called for Escape inside the dialog; leave out where the application handles Escape itself. */
  onEscape?: () => void;
  /** A dialog that stays mounted while hidden passes false instead of unmounting. */
  open?: boolean;
  /** Called for a mouse press that starts on the backdrop itself; a press on the card never counts. */
  onBackdropPress?: () => void;
  children: ReactNode;
}

/**
 * A modal dialog: a backdrop over the whole page with one card. While open it holds the
 * focus (Tab cycles inside), makes the rest of the page inert, and on closing returns the
 * focus to the element that had it before.
 */
export function ModalDialog({ labelledBy, className, initialFocus, onEscape, open = true, onBackdropPress, children }: ModalDialogProps) {
  const [layer] = useState(() => {
    const element = document.createElement('div');
    element.className = 'modal-layer';
    return element;
  });
  const card = useRef<HTMLDivElement>(null);
  const initialFocusRef = useRef(initialFocus);
  initialFocusRef.current = initialFocus;

  useLayoutEffect(() => {
    if (!open) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    document.body.appendChild(layer);
    pushModalLayer(layer);
    const target = initialFocusRef.current?.current ?? (card.current && focusableElements(card.current)[0]) ?? card.current;
    target?.focus();
    return () => {
      removeModalLayer(layer);
      layer.remove();
      if (opener?.isConnected && !opener.closest('[inert]')) opener.focus();
    };
  }, [open, layer]);

  if (!open) return null;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      // Without its own Escape handling the dialog leaves Escape to the application.
      if (!onEscape) return;
      event.preventDefault();
      event.stopPropagation();
      onEscape();
      return;
    }
    // The application's shortcuts (Ctrl+key) must not act on the page behind the dialog.
    if (event.ctrlKey || event.metaKey || event.altKey) event.stopPropagation();
    if (event.key !== 'Tab' || !card.current) return;
    const focusable = focusableElements(card.current);
    if (focusable.length === 0) {
      event.preventDefault();
      card.current.focus();
      return;
    }
    const first = focusable[0];
    const last = focusable[focusable.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || active === card.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return createPortal(
    <div
      className="modal-backdrop"
      role="presentation"
      onMouseDown={onBackdropPress ? (event) => event.target === event.currentTarget && onBackdropPress() : undefined}
    >
      <div
        ref={card}
        className={className ? `modal-card ${className}` : 'modal-card'}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        {children}
      </div>
    </div>,
    layer,
  );
}
