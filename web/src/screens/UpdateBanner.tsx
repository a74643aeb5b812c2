import { RefreshCw, X } from 'lucide-react';
import type { AppOperations, UpdateState } from '../operations';
import { updateBannerTexts } from './messages';

export interface UpdateBannerProps {
  updates: UpdateState;
  operations: Pick<AppOperations, 'updates'>;
}

const iconStyle = { verticalAlign: 'text-bottom', marginRight: 6 } as const;

/** The offer of the automatic update check at start, with its install button. */
export function UpdateBanner({ updates, operations }: UpdateBannerProps) {
  const { bannerVersion, alreadyNewest, installing, installError } = updates;
  if (bannerVersion === null) return null;

  return (
    <div className="notice-banner notice-info" role="status">
      {alreadyNewest ? (
        <span>
          <RefreshCw size={16} aria-hidden="true" style={iconStyle} />
          {updateBannerTexts.alreadyNewest}
        </span>
      ) : (
        <span>
          <RefreshCw size={16} aria-hidden="true" style={iconStyle} />
          <strong>
            {updateBannerTexts.newVersion}
            {bannerVersion}
          </strong>
          {updateBannerTexts.availableSuffix}
          {installError ? ` (${installError})` : null}
        </span>
      )}
      <div style={{ display: 'flex', gap: 8 }}>
        {alreadyNewest ? null : (
          <button type="button" className="btn btn-primary btn-sm" disabled={installing} onClick={operations.updates.requestInstall}>
            {installing ? updateBannerTexts.installing : updateBannerTexts.install}
          </button>
        )}
        <button
          type="button"
          className="notice-close"
          aria-label={updateBannerTexts.close}
          title={updateBannerTexts.close}
          disabled={installing}
          onClick={operations.updates.dismissBanner}
        >
          <X size={18} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}
