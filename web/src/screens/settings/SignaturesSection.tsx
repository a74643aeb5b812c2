import { useEffect, useId, useRef } from 'react';
import { Trash2 } from 'lucide-react';
import type { SavedSignature } from '../../preferences/savedSignatures';
import { SettingsCard } from './controls';
import { signaturesTexts } from './messages';

export interface SignaturesSectionProps {
  savedSignatures: readonly SavedSignature[];
  onDelete: (id: string) => void;
  /** Takes the focus when the last signature is gone, so it is not lost with its button. */
  focusWhenEmpty: () => void;
}

/** The signatures kept on this device; "Löschen" removes one at once, without asking. */
export function SignaturesSection({ savedSignatures, onDelete, focusWhenEmpty }: SignaturesSectionProps) {
  const idPrefix = useId();
  const deleteButtons = useRef(new Map<string, HTMLButtonElement>());
  // After a delete the focus moves to the neighbour's button, or elsewhere once none is left.
  const focusAfterDelete = useRef<string | null | undefined>(undefined);

  useEffect(() => {
    const target = focusAfterDelete.current;
    if (target === undefined) return;
    focusAfterDelete.current = undefined;
    if (target === null) focusWhenEmpty();
    else deleteButtons.current.get(target)?.focus();
  }, [savedSignatures, focusWhenEmpty]);

  const remove = (index: number) => {
    const neighbour = savedSignatures[index + 1] ?? savedSignatures[index - 1];
    focusAfterDelete.current = neighbour ? neighbour.id : null;
    onDelete(savedSignatures[index].id);
  };

  return (
    <SettingsCard title={signaturesTexts.heading}>
      <p className="settings-intro">{signaturesTexts.intro}</p>
      {savedSignatures.length === 0 ? (
        <p className="saved-sig-empty">{signaturesTexts.empty}</p>
      ) : (
        <ul className="settings-sig-grid">
          {savedSignatures.map((signature, index) => (
            <li key={signature.id} className="settings-sig-card">
              <div className="saved-sig-preview sig-checker-mini">
                <img src={signature.dataUrl} alt={signaturesTexts.imageAlt(signature.label)} />
              </div>
              <div className="settings-sig-foot">
                <span className="saved-sig-name" id={`${idPrefix}-${index}`}>
                  {signature.label}
                </span>
                <button
                  ref={(element) => {
                    if (element) deleteButtons.current.set(signature.id, element);
                    else deleteButtons.current.delete(signature.id);
                  }}
                  type="button"
                  className="btn btn-compact btn-danger-soft"
                  aria-describedby={`${idPrefix}-${index}`}
                  onClick={() => remove(index)}
                >
                  <Trash2 size={15} aria-hidden="true" />
                  {signaturesTexts.delete}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
    </SettingsCard>
  );
}
