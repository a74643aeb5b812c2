/**
 * Gives up a canvas's picture: a canvas of 0 × 0 pixels holds no backing memory.
 * With `keepLayout` its CSS size stays, so the list around it does not move.
 */
export function releaseCanvas(canvas: HTMLCanvasElement, keepLayout = true): void {
  canvas.width = 0;
  canvas.height = 0;
  if (!keepLayout) {
    canvas.style.removeProperty('width');
    canvas.style.removeProperty('height');
  }
}
