import { Fragment } from 'react';
import { RefreshCw } from 'lucide-react';
import type { AppOperations, UpdateState } from '../../operations';
import type { Settings } from '../../preferences/settings';
import { offeredVersion, type DesktopAppInfo } from '../../shared/desktopProgram';
import { APP_VERSION, CONTACT_MAIL_LINK, MAKER_WEB_ADDRESS, PRODUCT_NAME } from '../../shared/product';
import { breakable } from '../../shared/Breakable';
import { BrandMark } from '../BrandMark';
import { updateBannerTexts } from '../messages';
import { SettingsCard, ToggleRow } from './controls';
import {
  aboutTexts,
  CONTACT_MAIL_ADDRESS,
  IMPRINT_URL,
  LICENCES_FILE,
  MAKER_WEB_DOMAIN,
  PRIVACY_URL,
  PUBLISHER_NAME,
  SYSTEM_PACKAGES_DISTRIBUTION,
  TERMS_URL,
} from './messages';
import type { LicenceViewer } from './useLicences';

export interface AboutSectionProps {
  updates: UpdateState;
  licenceViewer: LicenceViewer;
  settings: Settings;
  operations: Pick<AppOperations, 'updates'>;
  onAutoCheckChange: (on: boolean) => void;
}

const newWindow = { target: '_blank', rel: 'noopener noreferrer' } as const;

/** The shell's version when it named one, else the page's own. */
export function versionText(appInfo: DesktopAppInfo | null): string {
  return typeof appInfo?.version === 'string' ? appInfo.version : APP_VERSION;
}

export function AboutSection({ updates, licenceViewer, settings, operations, onAutoCheckChange }: AboutSectionProps) {
  const { licences, toggleLicences } = licenceViewer;
  return (
    <>
      <section className="settings-card settings-about-hero">
        <BrandMark />
        <p className="settings-version-line">
          <strong>{PRODUCT_NAME}</strong>
          {aboutTexts.versionPrefix}
          <strong>{versionText(updates.appInfo)}</strong>
          {aboutTexts.versionSuffix}
          <br />
          {aboutTexts.publisherPrefix}
          <strong>{PUBLISHER_NAME}</strong>
          <br />
          {aboutTexts.privacyLine}
        </p>
        <div className="settings-update-box">
          <UpdateBox
            updates={updates}
            operations={operations}
            autoCheck={settings.autoCheckUpdates}
            onAutoCheckChange={onAutoCheckChange}
          />
        </div>
      </section>
      <SettingsCard title={breakable(aboutTexts.termsCard)}>
        <p className="settings-terms-box">
          {aboutTexts.terms}
          <a href={TERMS_URL} {...newWindow}>
            {TERMS_URL}
          </a>
        </p>
      </SettingsCard>
      <SettingsCard title={aboutTexts.legalCard}>
        <div className="settings-links-row">
          <a className="btn btn-sm" href={MAKER_WEB_ADDRESS} {...newWindow}>
            {/* A narrow window breaks the address after a dot, not inside a name. */}
            <span>
              {MAKER_WEB_DOMAIN.split('.').map((part, index) => (
                <Fragment key={part}>
                  {index > 0 && '.'}
                  {index > 0 && <wbr />}
                  {part}
                </Fragment>
              ))}
            </span>
          </a>
          <a className="btn btn-sm" href={IMPRINT_URL} {...newWindow}>
            {aboutTexts.imprint}
          </a>
          <a className="btn btn-sm" href={PRIVACY_URL} {...newWindow}>
            {aboutTexts.privacy}
          </a>
          <a className="btn btn-sm" href={TERMS_URL} {...newWindow}>
            <span>{breakable(aboutTexts.termsLink)}</span>
          </a>
        </div>
        <p className="settings-security-note">
          {aboutTexts.securityBefore}
          <a href={CONTACT_MAIL_LINK}>{CONTACT_MAIL_ADDRESS}</a>
          {aboutTexts.securityAfter}
        </p>
      </SettingsCard>
      <SettingsCard title={aboutTexts.licencesCard}>
        <p className="a11y-update-note">
          {aboutTexts.licencesNoteBefore(updates.appInfo !== null)}
          <code>{LICENCES_FILE}</code>
          {aboutTexts.licencesNoteAfter}
        </p>
        <button type="button" className="btn btn-sm" aria-expanded={licences.shown} onClick={toggleLicences}>
          {licences.shown ? aboutTexts.hideLicences : aboutTexts.showLicences}
        </button>
        {licences.shown ? (
          <div className="licenses-viewer-wrap">
            {licences.loading ? <p className="a11y-update-note">{aboutTexts.licencesLoading}</p> : null}
            {!licences.loading && licences.error ? <p className="a11y-update-error">{licences.error}</p> : null}
            {!licences.loading && licences.text !== null ? (
              // A tab stop, so that the long list can be scrolled with the keyboard.
              <pre className="licenses-viewer" tabIndex={0} aria-label={LICENCES_FILE}>
                {licences.text}
              </pre>
            ) : null}
          </div>
        ) : null}
      </SettingsCard>
    </>
  );
}

/** The file and host of the release manifest the program asks; the maker's own where it names none. */
export function autoCheckTexts(appInfo: DesktopAppInfo): readonly [string, string] {
  try {
    const address = new URL(appInfo.updateEndpoint ?? '');
    const file = address.pathname.split('/').at(-1);
    if (address.host && file) return aboutTexts.autoCheck(decodeURIComponent(file), address.host);
  } catch {
    // An older program names no address: the maker's own below.
  }
  return aboutTexts.autoCheck('latest.json', MAKER_WEB_DOMAIN);
}

/** What the update box holds depends on where the page runs: browser, another distribution, desktop program. */
function UpdateBox({
  updates,
  operations,
  autoCheck,
  onAutoCheckChange,
}: {
  updates: UpdateState;
  operations: Pick<AppOperations, 'updates'>;
  autoCheck: boolean;
  onAutoCheckChange: (on: boolean) => void;
}) {
  const { appInfo, checking, checkResult, installing, installError, alreadyNewest } = updates;
  if (!appInfo) return <p className="a11y-update-note">{aboutTexts.webAppNote}</p>;
  if (appInfo.distribution === SYSTEM_PACKAGES_DISTRIBUTION) return <p className="a11y-update-note">{aboutTexts.systemPackagesNote}</p>;
  if (appInfo.distribution !== 'desktop') return <p className="a11y-update-note">{aboutTexts.storeNote}</p>;

  // An install that answered found nothing newer any more: its offer is gone.
  const available = alreadyNewest ? null : offeredVersion(checkResult);
  const note = alreadyNewest
    ? updateBannerTexts.alreadyNewest
    : checkResult && checkResult.status !== 'available' && checkResult.message
      ? checkResult.message
      : null;

  return (
    <>
      <ToggleRow texts={autoCheckTexts(appInfo)} checked={autoCheck} onChange={onAutoCheckChange} />
      <button type="button" className="btn btn-primary btn-sm" disabled={checking || installing} onClick={operations.updates.checkForUpdate}>
        <RefreshCw size={16} aria-hidden="true" />
        {checking ? aboutTexts.checking : aboutTexts.check}
      </button>
      <div className="settings-update-result" aria-live="polite">
        {available ? (
          <div className="a11y-update-ready">
            <span>{aboutTexts.newVersion(available)}</span>
            <button type="button" className="btn btn-primary btn-sm" disabled={installing} onClick={operations.updates.requestInstall}>
              {installing ? aboutTexts.installing : aboutTexts.install}
            </button>
          </div>
        ) : null}
        {note ? <p className="a11y-update-note">{note}</p> : null}
        {installError ? <p className="a11y-update-error">{installError}</p> : null}
      </div>
    </>
  );
}
