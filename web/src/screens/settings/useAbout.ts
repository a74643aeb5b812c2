import { useEffect, useRef, useState } from 'react';
import { checkForUpdate, getDesktopAppInfo, type DesktopAppInfo, type UpdateCheckResult } from '../../shell/bridge';
import { useUpdateInstall, type UpdateInstall } from '../../shell/updateInstall';
import { aboutTexts, LICENCES_FILE } from './messages';

export interface LicenceBox {
  shown: boolean;
  text: string | null;
  loading: boolean;
  error: string | null;
}

export interface AboutState {
  /** The desktop program's answer, asked once when the dialog is made; null without it. */
  appInfo: DesktopAppInfo | null;
  checking: boolean;
  checkResult: UpdateCheckResult | null;
  install: UpdateInstall;
  licences: LicenceBox;
  check(): void;
  toggleLicences(): void;
}

/**
 * What the about section remembers. The dialog lives as long as the application, so all of it
 * survives closing and reopening and is lost only with the page; answers that arrive while the
 * dialog is closed still land here.
 */
export function useAbout(hasUnsavedChanges: boolean): AboutState {
  const [appInfo, setAppInfo] = useState<DesktopAppInfo | null>(null);
  const [checking, setChecking] = useState(false);
  const [checkResult, setCheckResult] = useState<UpdateCheckResult | null>(null);
  const install = useUpdateInstall(hasUnsavedChanges);
  const [licences, setLicences] = useState<LicenceBox>({ shown: false, text: null, loading: false, error: null });
  const infoRequested = useRef(false);
  const licencesLoading = useRef(false);

  useEffect(() => {
    // Once per page: a failed first answer is not asked again.
    if (infoRequested.current) return;
    infoRequested.current = true;
    void getDesktopAppInfo().then(setAppInfo);
  }, []);

  async function check() {
    setChecking(true);
    install.reset();
    const result = await checkForUpdate();
    setCheckResult(result);
    setChecking(false);
  }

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
    setLicences((box) => ({ ...box, loading: false, text: text ?? box.text, error: text === null ? aboutTexts.licencesFailed : null }));
  }

  function toggleLicences() {
    if (licences.shown) {
      setLicences((box) => ({ ...box, shown: false }));
      return;
    }
    setLicences((box) => ({ ...box, shown: true }));
    if (licences.text === null && !licencesLoading.current) void loadLicences();
  }

  return {
    appInfo,
    checking,
    checkResult,
    install,
    licences,
    check: () => void check(),
    toggleLicences,
  };
}
