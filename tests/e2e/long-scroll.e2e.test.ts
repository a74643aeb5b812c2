import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { textPdf } from '../support/testPdfs.ts';
import { choosePdfs, openAppPage } from '../support/appPage.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp();

const longPdf = async (count: number) =>
  Buffer.from(await textPdf(Array.from({ length: count }, (_, index) => ({ text: `Seite Nummer ${index + 1}`, size: [595, 842] as [number, number] }))));

/**
 * Scrolls the document view `pixels` per frame, frame by frame, from the top to the end and
 * back to the top; resolves with the number of frames.
 */
const fling = (page: Page, pixels: number) =>
  page.locator('.document-scroll').evaluate(
    (scroller, step) =>
      new Promise<number>((resolve) => {
        let frames = 0;
        let direction = 1;
        const next = () => {
          frames += 1;
          scroller.scrollBy(0, direction * step);
          if (direction === 1 && scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) direction = -1;
          else if (direction === -1 && scroller.scrollTop <= 0) return resolve(frames);
          requestAnimationFrame(next);
        };
        requestAnimationFrame(next);
      }),
    pixels,
  );

// Dragging the scrollbar moves about 2000 px a frame, a wheel fling about 300. Either way the view
// flies past however slowly the machine draws its frames (each frame jumps a third of the view or
// more), so no page on the way is drawn.
// Thousands of frames: on a machine at load 40 a frame takes a tenth of a second.
const FLING_TEST_MS = 400_000;

test.each([
  [300, 2000],
  [300, 300],
  [1000, 2000],
])('a fling through %i pages at %i px a frame leaves the document in place and draws no page on the way', { timeout: FLING_TEST_MS }, async (count, pixels) => {
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Lang.pdf', buffer: await longPdf(count) }]);
  await page.locator('section[data-page-index="0"] .document-canvas').waitFor();
  await expect.poll(() => page.locator('.thumbs-list [data-thumb-index]').count()).toBeGreaterThan(0);

  // Sheets given a picture while the view flies past: each one a drawing begun and thrown away.
  await page.evaluate(() => {
    const record = window as unknown as { drawnInFlight: Set<string> };
    record.drawnInFlight = new Set();
    new MutationObserver((changes) => {
      for (const change of changes) {
        const canvas = change.target as HTMLCanvasElement;
        const section = canvas.closest<HTMLElement>('section[data-page-index]');
        if (section && canvas.width > 0) record.drawnInFlight.add(section.dataset.pageIndex!);
      }
    }).observe(document.querySelector('.document-pages-stack')!, { subtree: true, attributes: true, attributeFilter: ['width'] });
  });
  const frames = await fling(page, pixels);
  expect(frames).toBeGreaterThan(2);
  const drawnInFlight = await page.evaluate(() => (window as unknown as { drawnInFlight: Set<string> }).drawnInFlight.size);
  // Pages are drawn where the view slows down (its ends), not on the way.
  expect(drawnInFlight).toBeLessThan(count / 10);
  expect(await page.getByText('Ups – hier ist etwas hängen geblieben').count()).toBe(0);
  expect(errors).toEqual([]);

  // Back at the top the first page is current and drawn again once the scrolling has stopped.
  await expect.poll(() => page.locator('.rail-count').textContent()).toBe(`1 / ${count}`);
  await expect
    .poll(() => page.locator('section[data-page-index="0"] .document-canvas').evaluate((canvas: HTMLCanvasElement) => canvas.width > 0))
    .toBe(true);
  await context.close();
});
