import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { DESKTOP_HOST } from '../../web/src/shared/product.ts';
import { readFile } from 'node:fs/promises';
import { PDFDocument, PDFName } from '@cantoo/pdf-lib';
import { choosePdfs } from '../support/appPage.ts';
import { jpeg2000 } from '../support/pdfTools.ts';
import { launchTestBrowser, serveDist } from '../support/servedApp.ts';
import { textPdf, verticalCjkPdf } from '../support/testPdfs.ts';

const CACHE = 'tormelbrook-pdf-v9';

// A worker as an earlier web-app version left it: it stays registered and keeps its cache.
const EARLY_WORKER = `
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
`;

let chromium: Awaited<ReturnType<typeof launchTestBrowser>>;

beforeAll(async () => {
  chromium = await launchTestBrowser();
});

afterAll(async () => {
  await chromium?.close();
});

async function withServer(run: (server: Awaited<ReturnType<typeof serveDist>>) => Promise<void>) {
  const server = await serveDist({
    '/early-worker.js': { type: 'text/javascript', body: EARLY_WORKER },
    '/fehlt.png': { type: 'text/plain', body: 'nicht gefunden', status: 404 },
  });
  try {
    await run(server);
  } finally {
    await server.close();
  }
}

const registrationCount = (page: Page) => page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length);
const cacheNames = (page: Page) => page.evaluate(() => caches.keys());
const cachedPaths = (page: Page) =>
  page.evaluate(async (name) => {
    const cache = await caches.open(name);
    return (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
  }, CACHE);

const sheetHasInk = (page: Page, index: number) =>
  page
    .locator(`section[data-page-index="${index}"] .document-canvas`)
    .evaluate((canvas: HTMLCanvasElement) => {
      if (canvas.width === 0) return false;
      const { data } = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height);
      return data.some((value, index) => index % 4 === 0 && value < 128);
    })
    .catch(() => false);

async function waitForControl(page: Page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true }));
    }
  });
}

describe('service worker in a browser', () => {
  test('after a visit under the worker the entry page and its files load with the network cut off', async () => {
    await withServer(async (server) => {
      const context = await chromium.newContext({ serviceWorkers: 'allow' });
      const page = await context.newPage();
      const errors: string[] = [];
      page.on('pageerror', (error) => errors.push(error.message));

      await page.goto(server.url);
      await waitForControl(page);
      // The first load ran before the worker existed; the next one passes through it. After its
      // first paint the page loads its document side and starts the PDF parser's worker, so their
      // scripts belong to the visit too.
      await page.reload();
      await waitForControl(page);
      await expect.poll(() => cachedPaths(page)).toEqual(
        expect.arrayContaining([
          '/',
          expect.stringMatching(/^\/assets\/index-.+\.js$/),
          expect.stringMatching(/^\/assets\/documentModules-.+\.js$/),
          expect.stringMatching(/^\/assets\/.+\.css$/),
          expect.stringMatching(/^\/assets\/pdf\.worker[^/]*\.mjs$/),
        ]),
      );

      await context.setOffline(true);
      await server.close();
      await page.reload();
      await expect.poll(() => page.locator('#root').textContent()).toContain('Tormelbrook');
      const styled = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--teal').trim());
      expect(styled).toBe('#1e4a8c');
      // A file never fetched under the worker is not there offline.
      const licences = await page.evaluate(() => fetch('./LIZENZEN.txt').then((r) => r.status, () => 'failed'));
      expect(licences).toBe('failed');
      expect(errors).toEqual([]);
      await context.close();
    });
  });

  test('pages that need the library data draw offline, also when no document needed it online', async () => {
    // Vertical CJK text, a dark JPEG 2000 picture and a standard font that is not embedded.
    const document = await PDFDocument.create();
    const cjk = await PDFDocument.load(await verticalCjkPdf(await readFile('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')));
    const helvetica = await PDFDocument.load(await textPdf(['Helvetica ohne Einbettung']));
    document.addPage(await document.copyPages(cjk, [0]).then(([page]) => page));
    const picture = document.context.register(
      document.context.stream(await jpeg2000(32, 32, [20, 20, 160]), { Type: 'XObject', Subtype: 'Image', Width: 32, Height: 32, Filter: 'JPXDecode' }),
    );
    const jpx = document.addPage([300, 300]);
    jpx.node.set(PDFName.of('Resources'), document.context.obj({ XObject: { Im0: picture } }));
    jpx.node.set(PDFName.of('Contents'), document.context.register(document.context.stream('q 300 0 0 300 0 0 cm /Im0 Do Q')));
    document.addPage(await document.copyPages(helvetica, [0]).then(([page]) => page));
    const pdf = Buffer.from(await document.save());

    await withServer(async (server) => {
      const context = await chromium.newContext({ viewport: { width: 1280, height: 820 }, serviceWorkers: 'allow' });
      const page = await context.newPage();
      const errors: string[] = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(server.url);
      await waitForControl(page);
      await expect.poll(() => cachedPaths(page)).toEqual(
        expect.arrayContaining(['/library/pdfjs-dist/cmaps/UniJIS-UCS2-V.bcmap', '/library/pdfjs-dist/wasm/openjpeg.wasm', '/library/pdfjs-dist/standard_fonts/LiberationSans-Regular.ttf']),
      );
      // The entry page and its script come through the worker once more, so they are kept too.
      await page.reload();
      await waitForControl(page);

      await context.setOffline(true);
      await server.close();
      await page.reload();
      await page.getByRole('button', { name: /^PDF bearbeiten / }).click();
      await choosePdfs(page, 'PDF vom Gerät wählen', [{ name: 'Offline.pdf', buffer: pdf }]);
      for (const index of [0, 1, 2]) await expect.poll(() => sheetHasInk(page, index), { timeout: 30_000 }).toBe(true);
      expect(errors).toEqual([]);
      await context.close();
    });
  });

  test('a 404 is passed on and not cached; only the current cache generation is kept', async () => {
    await withServer(async (server) => {
      const context = await chromium.newContext({ serviceWorkers: 'allow' });
      const page = await context.newPage();
      await page.goto(server.url);
      await waitForControl(page);

      const missing = () => page.evaluate(() => fetch('./fehlt.png').then(async (r) => `${r.status} ${await r.text()}`));
      expect(await missing()).toBe('404 nicht gefunden');
      expect(await missing()).toBe('404 nicht gefunden');
      const okStatus = await page.evaluate(() => fetch('./icon-192.png').then((r) => r.status));
      expect(okStatus).toBe(200);
      await expect.poll(() => cachedPaths(page)).toContain('/icon-192.png');
      expect(await cachedPaths(page)).not.toContain('/fehlt.png');
      expect(await cacheNames(page)).toEqual([CACHE]);
      await context.close();
    });
  });
});

describe('a page served under the desktop host name', () => {
  test('registers no worker and removes earlier registrations and caches', async () => {
    await withServer(async (server) => {
      const origin = `http://${DESKTOP_HOST}:${server.port}`;
      const context = await chromium.newContext({ serviceWorkers: 'allow' });
      const page = await context.newPage();
      // Leave a worker and a cache behind from a page that does not run the application.
      await page.goto(`${origin}/manifest.webmanifest`);
      await page.evaluate(async () => {
        await navigator.serviceWorker.register('/early-worker.js');
        await navigator.serviceWorker.ready;
        const cache = await caches.open('tormelbrook-pdf-v1');
        await cache.put('/alt', new Response('alt'));
      });
      expect(await registrationCount(page)).toBe(1);
      expect(await cacheNames(page)).toEqual(['tormelbrook-pdf-v1']);

      await page.goto(`${origin}/`);
      await expect.poll(() => page.locator('#root').textContent()).toContain('Tormelbrook');
      await expect.poll(() => registrationCount(page)).toBe(0);
      await expect.poll(() => cacheNames(page)).toEqual([]);
      // Well after the load event a browser page would have registered ./sw.js by now.
      await page.waitForTimeout(750);
      expect(await registrationCount(page)).toBe(0);
      await context.close();
    });
  });

  test('the worker itself, started there, deletes every cache and unregisters', async () => {
    await withServer(async (server) => {
      const origin = `http://${DESKTOP_HOST}:${server.port}`;
      const context = await chromium.newContext({ serviceWorkers: 'allow' });
      const page = await context.newPage();
      await page.goto(`${origin}/manifest.webmanifest`);
      await page.evaluate(async () => {
        await (await caches.open('tormelbrook-pdf-v9')).put('/alt', new Response('alt'));
        await (await caches.open('tormelbrook-pdf-v1')).put('/alt', new Response('alt'));
        await navigator.serviceWorker.register('/sw.js');
      });
      await expect.poll(() => cacheNames(page)).toEqual([]);
      await expect.poll(() => registrationCount(page)).toBe(0);
      await context.close();
    });
  });
});
