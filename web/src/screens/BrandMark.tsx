import { PRODUCT_NAME } from '../shared/product';

export interface BrandMarkProps {
  onClick?: () => void;
  title?: string;
}

const DEFAULT_BUTTON_LABEL = `${PRODUCT_NAME} – zur Startseite`;

/** The button's name starts with the product name it shows, so voice control finds it by what it reads. */
export function brandButtonLabel(title: string | undefined): string {
  if (title === undefined) return DEFAULT_BUTTON_LABEL;
  return title.startsWith(PRODUCT_NAME) ? title : `${PRODUCT_NAME} – ${title}`;
}

/** Two interlinked chain links; the short path redraws the first link's upper right over the second. */
export function BrandLogo() {
  return (
    <svg className="brand-icon" viewBox="0 0 48 44" width="36" height="33" fill="none" aria-hidden="true" focusable="false">
      <g transform="rotate(-45 24 22)" strokeWidth="4.4">
        <rect x="4" y="15.5" width="24" height="13" rx="6.5" style={{ stroke: 'var(--brand-sky)' }} />
        <rect x="20" y="15.5" width="24" height="13" rx="6.5" style={{ stroke: 'var(--brand-navy)' }} />
        <path d="M16 15.5 H21.5 A6.5 6.5 0 0 1 28 22" strokeLinecap="round" style={{ stroke: 'var(--brand-sky)' }} />
      </g>
    </svg>
  );
}

function BrandContent() {
  return (
    <>
      <BrandLogo />
      <span className="brand-title" aria-hidden="true">
        <span className="brand-word-dark">Tormel</span>
        <span className="brand-word-sky">brook</span> <span className="brand-pdf-tag">PDF</span>
      </span>
    </>
  );
}

/** The logo with the product word; a button back to the start when given `onClick`. */
export function BrandMark({ onClick, title }: BrandMarkProps) {
  if (onClick) {
    return (
      <button type="button" className="brand brand-button" title={title ?? DEFAULT_BUTTON_LABEL} aria-label={brandButtonLabel(title)} onClick={onClick}>
        <BrandContent />
      </button>
    );
  }
  return (
    <div className="brand" role="img" aria-label={PRODUCT_NAME}>
      <BrandContent />
    </div>
  );
}
