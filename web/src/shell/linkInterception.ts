import { MAKER_WEB_ADDRESS } from '../shared/product';
import { openExternalUrl } from './bridge';

/** The web view must not navigate away from the application: the program opens these itself. */
export function isExternalLink(href: string): boolean {
  return href !== '' && (href.startsWith(MAKER_WEB_ADDRESS) || href.startsWith('mailto:'));
}

/**
 * Hands clicks on the maker's links and on mail links to the desktop program instead of following
 * them in the web view. Installed once at start-up inside the desktop program; returns the removal.
 */
export function installDesktopLinkInterception(target: Document = document): () => void {
  const onClick = (event: MouseEvent) => {
    const origin = event.target;
    if (!(origin instanceof Element)) return;
    const link = origin.closest('a[href], area[href]');
    if (!link) return;
    const href = (link.getAttribute('href') ?? '').trim();
    if (!isExternalLink(href)) return;
    event.preventDefault();
    // A refused or failed opening leaves the click without visible effect.
    void openExternalUrl(href);
  };
  target.addEventListener('click', onClick);
  return () => target.removeEventListener('click', onClick);
}
