/** True while the setting or the system asks for reduced motion; either alone is enough. */
export function reducedMotionWanted(setting: boolean): boolean {
  if (setting) return true;
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** The scroll margin above an element, from the style sheet. */
export function scrollMarginTop(element: Element): number {
  return Number.parseFloat(getComputedStyle(element).scrollMarginTop) || 0;
}

/**
 * Scrolls only `scroller` so that `element` shows: "start" puts its top (less its scroll margin)
 * at the scroller's top; "nearest" moves as little as possible and not at all when it shows already.
 * Unlike scrollIntoView it never moves the window or other clipping ancestors.
 * Returns the scroll position it heads for, or null when it does not scroll.
 */
export function revealInScroller(
  element: Element,
  scroller: HTMLElement,
  block: 'start' | 'nearest',
  behavior: ScrollBehavior = 'auto',
): number | null {
  const frame = scroller.getBoundingClientRect();
  const box = element.getBoundingClientRect();
  const top = box.top - frame.top - scroller.clientTop + scroller.scrollTop;
  return revealSpan(scroller, { top, height: box.height }, block === 'start' ? scrollMarginTop(element) : 0, block, behavior);
}

/** As `revealInScroller`, for a span of the scroller's content, such as an item not placed yet. */
export function revealSpan(
  scroller: HTMLElement,
  span: { top: number; height: number },
  marginTop: number,
  block: 'start' | 'nearest',
  behavior: ScrollBehavior = 'auto',
): number | null {
  const { top, height } = span;
  let target: number;
  if (block === 'start') {
    target = top - marginTop;
  } else {
    const bottom = top + height;
    const viewTop = scroller.scrollTop;
    const viewBottom = viewTop + scroller.clientHeight;
    if (top >= viewTop && bottom <= viewBottom) return null;
    target = top < viewTop || height > scroller.clientHeight ? top : bottom - scroller.clientHeight;
  }
  // Where the scroller can actually stop: a page near the end cannot reach the top.
  const reachable = Math.max(0, Math.min(target, scroller.scrollHeight - scroller.clientHeight));
  scroller.scrollTo({ top: Math.max(0, target), behavior });
  return reachable;
}

/** The nearest ancestor of `element` below `boundary` (or the boundary) that scrolls vertically. */
export function scrollingAncestor(element: Element, boundary: HTMLElement): HTMLElement {
  for (let node = element.parentElement; node && node !== boundary; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && node.scrollHeight > node.clientHeight) return node;
  }
  return boundary;
}

const SCROLLING_KEYS: ReadonlySet<string> = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' ']);

/**
 * Whether a key pressed inside the scroller scrolls it: a plain scrolling key that no control
 * inside took for itself. Modifiers, shortcuts and the keys of a field or of an element being
 * placed leave the scroll position alone.
 */
export function keyScrolls(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'defaultPrevented' | 'target'>,
): boolean {
  if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey || !SCROLLING_KEYS.has(event.key)) return false;
  const target = event.target as HTMLElement | null;
  if (!target || typeof target.matches !== 'function') return true;
  return !(target.isContentEditable || target.matches('input, textarea, select, button'));
}
