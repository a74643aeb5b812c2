import { useRef, useState } from 'react';
import { aboutTexts, LICENCES_FILE } from './messages';

export interface LicenceBox {
  shown: boolean;
  text: string | null;
  loading: boolean;
  error: string | null;
}

export interface LicenceViewer {
  licences: LicenceBox;
  toggleLicences(): void;
}

/**
 * The about section's licence list. The dialog lives as long as the application, so a loaded list
 * survives closing and reopening and is lost only with the page; an answer that arrives while the
 * dialog is closed still lands here. `inDesktopApp` points a failure to the installed copy.
 */
export function useLicences(inDesktopApp: boolean): LicenceViewer {
  const [licences, setLicences] = useState<LicenceBox>({ shown: false, text: null, loading: false, error: null });
  const licencesLoading = useRef(false);

  async function loadLicences() {
    licencesLoading.current = true;
    setLicences((box) => ({ ...box, loading: true, error: null }));
    let text: string | null = null;
    try {
      const response = await fetch(`./${LICENCES_FILE}`);
      if (response.ok) text = await response.text();
    } catch {
      // Reported below like a bad answer.
    }
    licencesLoading.current = false;
    setLicences((box) => ({ ...box, loading: false, text: text ?? box.text, error: text === null ? aboutTexts.licencesFailed(inDesktopApp) : null }));
  }

  function toggleLicences() {
    if (licences.shown) {
      setLicences((box) => ({ ...box, shown: false }));
      return;
    }
    setLicences((box) => ({ ...box, shown: true }));
    if (licences.text === null && !licencesLoading.current) void loadLicences();
  }

  return { licences, toggleLicences };
}
