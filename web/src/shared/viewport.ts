/** Room kept between a popup and the edges of the window. */
export const VIEWPORT_MARGIN = 8;

/**
 * How far a box from `start` to `end` must move along one axis to lie within `margin` of both
 * ends of `size`. A box larger than the room keeps its start in view.
 */
export function shiftIntoView(start: number, end: number, size: number, margin = VIEWPORT_MARGIN): number {
  if (end > size - margin) return Math.max(margin - start, size - margin - end);
  if (start < margin) return margin - start;
  return 0;
}

/**
 * Moves a popup placed by the stylesheet sideways into the window and lets it scroll where it
 * would reach below the window's bottom edge. Call it again after the window changed its size.
 */
export function keepInViewport(element: HTMLElement, margin = VIEWPORT_MARGIN): void {
  element.style.translate = '';
  element.style.maxHeight = '';
  element.style.overflowY = '';
  const box = element.getBoundingClientRect();
  const { clientWidth, clientHeight } = document.documentElement;
  const shift = shiftIntoView(box.left, box.right, clientWidth, margin);
  if (shift !== 0) element.style.translate = `${shift}px 0`;
  if (box.bottom > clientHeight - margin) {
    element.style.maxHeight = `${Math.max(0, clientHeight - margin - box.top)}px`;
    element.style.overflowY = 'auto';
  }
}
