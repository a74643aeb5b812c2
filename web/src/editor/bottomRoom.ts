/** Space between the floating controls and the last line of the document scrolled up to them. */
const CLEARANCE = 24;

/**
 * Keeps the bottom of the document reachable under what floats over it. The stage learns the
 * height of the phone dock (the floating controls sit above it) and the room the scroller needs
 * below the last page so that every line can be brought above the floating controls; the
 * stylesheet reads both as custom properties. Wrapped pills or a taller dock make the room grow.
 * Returns the function that stops watching.
 */
export function keepDocumentClear(stage: HTMLElement, controls: HTMLElement, dock: HTMLElement): () => void {
  const measure = () => {
    // A dock that is not displayed (wide windows) measures 0.
    stage.style.setProperty('--dock-height', `${dock.offsetHeight}px`);
    const bottom = parseFloat(getComputedStyle(controls).bottom) || 0;
    stage.style.setProperty('--floating-room', `${Math.ceil(controls.offsetHeight + bottom + CLEARANCE)}px`);
  };
  // The observer's first report measures once the browser lays the page out by itself.
  if (typeof ResizeObserver === 'undefined') {
    measure();
    return () => {};
  }
  const observer = new ResizeObserver(measure);
  for (const element of [stage, controls, dock]) observer.observe(element);
  return () => observer.disconnect();
}
