import { useState, type ReactNode } from 'react';
import { ConfirmDialog } from '../shared/ConfirmDialog';
import { installUpdate } from './bridge';
import { SHELL_MESSAGES } from './messages';

export interface UpdateInstall {
  installing: boolean;
  /** Text of the last failed installation. */
  installError: string | null;
  /** The shell answered instead of ending the program: there was no newer version any more. */
  alreadyNewest: boolean;
  /** Installs, or first asks while there are unsaved changes: the update ends the program. */
  requestInstall(): void;
  /** Forgets the last outcome, for a new offer or a new check. */
  reset(): void;
  /** The question before losing unsaved work, while it is asked. */
  question: ReactNode;
}

/** Installing an offered update, shared by the update banner and the about section. */
export function useUpdateInstall(hasUnsavedChanges: boolean): UpdateInstall {
  const [installing, setInstalling] = useState(false);
  const [installError, setInstallError] = useState<string | null>(null);
  const [alreadyNewest, setAlreadyNewest] = useState(false);
  const [asking, setAsking] = useState(false);

  async function install() {
    setInstalling(true);
    setInstallError(null);
    try {
      await installUpdate();
      // An installed update ends the program before it answers; an answer means there was none.
      setAlreadyNewest(true);
    } catch (error) {
      setInstallError(error instanceof Error && error.message ? error.message : SHELL_MESSAGES.installFailed);
    } finally {
      setInstalling(false);
    }
  }

  const question = asking ? (
    <ConfirmDialog
      titleId="update-unsaved-title"
      title={SHELL_MESSAGES.unsavedTitle}
      message={SHELL_MESSAGES.unsavedMessage}
      confirmLabel={SHELL_MESSAGES.unsavedConfirm}
      onConfirm={() => {
        setAsking(false);
        void install();
      }}
      onCancel={() => setAsking(false)}
    />
  ) : null;

  return {
    installing,
    installError,
    alreadyNewest,
    requestInstall() {
      if (hasUnsavedChanges) setAsking(true);
      else void install();
    },
    reset() {
      setInstallError(null);
      setAlreadyNewest(false);
      setAsking(false);
    },
    question,
  };
}
