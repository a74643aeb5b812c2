import { useEffect, useState } from 'react';
import { RefreshCw, X } from 'lucide-react';
import { checkForUpdate, getDesktopAppInfo } from './bridge';
import { SHELL_MESSAGES } from './messages';
import { useUpdateInstall } from './updateInstall';

/** How long after start the banner waits before it looks for an update. */
export const UPDATE_CHECK_DELAY_MS = 4000;

export interface UpdateBannerProps {
  /** The `autoCheckUpdates` setting. */
  autoCheckEnabled: boolean;
  /** While true, installing first asks: the update ends the program and unsaved work with it. */
  hasUnsavedChanges?: boolean;
}

/**
 * Looks for a program update once, a few seconds after start, only in the desktop program with a
 * configured update source, and offers to install it.
 */
export function UpdateBanner({ autoCheckEnabled, hasUnsavedChanges = false }: UpdateBannerProps) {
  const [availableVersion, setAvailableVersion] = useState<string | null>(null);
  const { installing, installError, alreadyNewest, requestInstall, reset, question } = useUpdateInstall(hasUnsavedChanges);

  useEffect(() => {
    if (!autoCheckEnabled) {
      setAvailableVersion(null);
      return;
    }
    // A check already sent is not withdrawn; its answer is ignored once this run is over.
    let cancelled = false;
    const timer = setTimeout(async () => {
      const info = await getDesktopAppInfo();
      if (!info || info.distribution !== 'desktop' || info.updaterConfigured !== true) return;
      const result = await checkForUpdate();
      if (cancelled || result?.status !== 'available' || typeof result.version !== 'string' || !result.version) return;
      setAvailableVersion(result.version);
      reset();
    }, UPDATE_CHECK_DELAY_MS);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [autoCheckEnabled]);

  if (availableVersion === null) return null;

  const iconStyle = { verticalAlign: 'text-bottom', marginRight: 6 } as const;

  return (
    <>
      <div className="notice-banner notice-info" role="status">
        {alreadyNewest ? (
          <span>
            <RefreshCw size={16} aria-hidden="true" style={iconStyle} />
            {SHELL_MESSAGES.alreadyNewest}
          </span>
        ) : (
          <span>
            <RefreshCw size={16} aria-hidden="true" style={iconStyle} />
            <strong>
              {SHELL_MESSAGES.bannerNewVersion}
              {availableVersion}
            </strong>
            {SHELL_MESSAGES.bannerAvailableSuffix}
            {installError ? ` (${installError})` : null}
          </span>
        )}
        <div style={{ display: 'flex', gap: 8 }}>
          {alreadyNewest ? null : (
            <button type="button" className="btn btn-primary btn-sm" disabled={installing} onClick={requestInstall}>
              {installing ? SHELL_MESSAGES.bannerInstalling : SHELL_MESSAGES.bannerInstall}
            </button>
          )}
          <button
            type="button"
            className="notice-close"
            aria-label={SHELL_MESSAGES.bannerClose}
            title={SHELL_MESSAGES.bannerClose}
            disabled={installing}
            onClick={() => setAvailableVersion(null)}
          >
            <X size={18} aria-hidden="true" />
          </button>
        </div>
      </div>
      {question}
    </>
  );
}
