import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { textPdf } from '../support/testPdfs.ts';
import { choosePdfs, openAppPage } from '../support/appPage.ts';
import { useServedApp } from '../support/servedApp.ts';

const app = useServedApp({}, { reusePages: true });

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

  // Sheets and thumbnails given a picture while the view flies past (the rail follows the current
  // page): each one a drawing begun and thrown away.
  await page.evaluate(() => {
    const record = window as unknown as { drawnInFlight: Record<string, Set<string>> };
    record.drawnInFlight = { sheets: new Set(), thumbnails: new Set() };
    const watch = (selector: string, item: string, kind: string) =>
      new MutationObserver((changes) => {
        for (const change of changes) {
          const canvas = change.target as HTMLCanvasElement;
          const holder = canvas.closest<HTMLElement>(item);
          if (holder && canvas.width > 0) record.drawnInFlight[kind].add(holder.dataset.pageIndex ?? holder.dataset.thumbIndex!);
        }
      }).observe(document.querySelector(selector)!, { subtree: true, attributes: true, attributeFilter: ['width'] });
    watch('.document-pages-stack', 'section[data-page-index]', 'sheets');
    watch('.thumbs-list', 'li[data-thumb-index]', 'thumbnails');
  });
  const frames = await fling(page, pixels);
  expect(frames).toBeGreaterThan(2);
  const drawnInFlight = await page.evaluate(() =>
    Object.fromEntries(Object.entries((window as unknown as { drawnInFlight: Record<string, Set<string>> }).drawnInFlight).map(([kind, items]) => [kind, items.size])),
  );
  // Pages are drawn where the view slows down (its ends), not on the way.
  expect(drawnInFlight.sheets).toBeLessThan(count / 10);
  expect(drawnInFlight.thumbnails).toBeLessThan(count / 10);
  expect(await page.getByText('Ups – hier ist etwas hängen geblieben').count()).toBe(0);
  expect(errors).toEqual([]);

  // Back at the top the first page is current and drawn again once the scrolling has stopped.
  await expect.poll(() => page.locator('.rail-count').textContent()).toBe(`1 / ${count}`);
  await expect
    .poll(() => page.locator('section[data-page-index="0"] .document-canvas').evaluate((canvas: HTMLCanvasElement) => canvas.width > 0))
    .toBe(true);
  await context.close();
});

test('during a fling the count names the page at the reading line in every frame; a screen reader hears it once, after the stop', { timeout: FLING_TEST_MS }, async () => {
  const count = 80;
  const { context, page, errors } = await openAppPage(app, { width: 1400 });
  await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
  await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Lang.pdf', buffer: await longPdf(count) }]);
  await page.locator('section[data-page-index="0"] .document-canvas').waitFor();
  const spoken = page.locator('.rail-header [aria-live="polite"]');
  await expect.poll(() => spoken.textContent()).toBe(`1 / ${count}`);

  const run = await page.locator('.document-scroll').evaluate(
    (scroller, step) =>
      new Promise<{ frames: number; wrong: string[]; spokenInFlight: string[] }>((resolve) => {
        const shown = document.querySelector('.rail-count')!;
        const live = document.querySelector('.rail-header [aria-live="polite"]')!;
        // What the live region says, during the fling and after it.
        const record = window as unknown as { spoken: string[] };
        record.spoken = [];
        new MutationObserver(() => record.spoken.push(live.textContent!)).observe(live, { subtree: true, childList: true, characterData: true });
        // The page whose middle lies nearest to the reading line, 30 % down the view; a page whose
        // middle is as near, give or take a few pixels of measuring, counts as well.
        const atLine = () => {
          const frame = scroller.getBoundingClientRect();
          const line = frame.top + scroller.clientHeight * 0.3;
          const distances = [...document.querySelectorAll<HTMLElement>('section[data-page-index]')].map((section) => {
            const box = section.getBoundingClientRect();
            return { number: Number(section.dataset.pageIndex) + 1, distance: Math.abs(box.top + box.height / 2 - line) };
          });
          const nearest = Math.min(...distances.map((each) => each.distance));
          return distances.filter((each) => each.distance <= nearest + 4).map((each) => each.number);
        };
        const wrong: string[] = [];
        let frames = 0;
        const next = () => {
          // The scroll event of the last frame's move has been handled before this frame's callbacks.
          const expected = atLine();
          const number = Number(shown.textContent!.split(' / ')[0]);
          if (!expected.includes(number)) wrong.push(`frame ${frames}: count ${number}, at the line ${expected.join(' or ')}`);
          if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) {
            resolve({ frames, wrong, spokenInFlight: [...record.spoken] });
            return;
          }
          frames += 1;
          scroller.scrollBy(0, step);
          requestAnimationFrame(next);
        };
        requestAnimationFrame(next);
      }),
    300,
  );
  expect(run.frames).toBeGreaterThan(count);
  expect(run.wrong).toEqual([]);
  expect(run.spokenInFlight).toEqual([]);

  // Once the view has come to rest the live region says the count shown, having changed once: a
  // second change would come in the same calm, before the page at the line is drawn.
  const shown = (await page.locator('.rail-count').textContent())!;
  await expect.poll(() => page.evaluate(() => (window as unknown as { spoken: string[] }).spoken.length)).toBeGreaterThan(0);
  const resting = Number(shown.split(' / ')[0]) - 1;
  await expect
    .poll(() => page.locator(`section[data-page-index="${resting}"] .document-canvas`).evaluate((canvas: HTMLCanvasElement) => canvas.width > 0))
    .toBe(true);
  expect(resting).toBeGreaterThan(count - 3);
  expect(await page.evaluate(() => (window as unknown as { spoken: string[] }).spoken)).toEqual([shown]);
  expect(errors).toEqual([]);
  await context.close();
});
