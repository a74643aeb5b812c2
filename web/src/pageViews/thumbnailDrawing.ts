import type { Page, Source } from '../engine/model';
import { paintAnnotations } from '../engine/painter';
import { renderPageToCanvas } from '../engine/rendering';
import { releaseCanvas } from './canvasRelease';

/**
 * Draws a page's small picture with its placed elements on it, by the same painter that draws them
 * into a saved page: redactions black, texts, signatures and highlights as they will be saved. A
 * page with elements is drawn aside and shown only whole, so the picture never shows what a
 * black box covers, not even while it is drawn. A failure to paint an element is the drawing's.
 */
export async function drawThumbnail(source: Source, page: Page, width: number, canvas: HTMLCanvasElement, signal: AbortSignal): Promise<void> {
  const options = { signal, isThumbnail: true };
  if (page.annotations.length === 0) {
    await renderPageToCanvas(source, page.sourcePageIndex, page.rotation, width, canvas, options);
    return;
  }
  const aside = document.createElement('canvas');
  try {
    const drawn = await renderPageToCanvas(source, page.sourcePageIndex, page.rotation, width, aside, { ...options, offscreen: true });
    const painting = aside.getContext('2d');
    if (!painting) throw new Error('no 2D canvas');
    await paintAnnotations(painting, aside.width, aside.height, page.annotations, drawn.points);
    signal.throwIfAborted();
    canvas.width = aside.width;
    canvas.height = aside.height;
    canvas.style.width = aside.style.width;
    canvas.style.height = aside.style.height;
    canvas.getContext('2d')?.drawImage(aside, 0, 0);
  } finally {
    releaseCanvas(aside);
  }
}
