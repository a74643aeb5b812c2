import path from 'node:path';
import { afterAll, beforeAll } from 'vitest';
import { preview, type PreviewServer } from 'vite';
import { chromium, type Browser, type BrowserContext } from 'playwright-core';
import { chromiumArgs, chromiumPath } from './chromium.ts';

const repoRoot = path.resolve(import.meta.dirname, '../..');

/** A file that a test serves beside dist/, e.g. a worker script of an earlier version. */
export interface ExtraFile {
  type: string;
  body: string;
  /** 200 unless given; the preview server itself answers every unknown path with the entry page. */
  status?: number;
}

/**
 * Serves the built dist/ on 127.0.0.1 with a free port, as `make run` does. `uncompressed` leaves out
 * the preview server's compression: it packs every script again for each request, in the test's own
 * process, and every fresh test context fetches all of them.
 */
export async function serveDist(
  extraFiles: Record<string, ExtraFile> = {},
  { uncompressed = false } = {},
): Promise<{ url: string; port: number; close: () => Promise<void> }> {
  const server: PreviewServer = await preview({
    root: path.join(repoRoot, 'web'),
    configFile: path.join(repoRoot, 'vite.config.ts'),
    logLevel: 'error',
    preview: { host: '127.0.0.1', port: 0, strictPort: false, open: false },
    plugins: [
      {
        name: 'test-extra-files',
        configurePreviewServer(preview) {
          preview.middlewares.use((request, response, next) => {
            if (uncompressed) delete request.headers['accept-encoding'];
            const file = extraFiles[request.url?.split('?')[0] ?? ''];
            if (!file) return next();
            response.statusCode = file.status ?? 200;
            response.setHeader('Content-Type', file.type);
            response.end(file.body);
          });
        },
      },
    ],
  });
  const address = server.httpServer.address();
  if (!address || typeof address === 'string') throw new Error('preview server has no port');
  return {
    url: `http://127.0.0.1:${address.port}/`,
    port: address.port,
    // Browsers keep connections open; drop them so closing does not wait for them.
    close: () =>
      new Promise<void>((resolve) => {
        server.httpServer.close(() => resolve());
        (server.httpServer as { closeAllConnections?: () => void }).closeAllConnections?.();
      }),
  };
}

/**
 * The features Playwright itself turns off in Chromium. Chromium keeps only the last
 * --disable-features it is given, so ours must repeat them (tests/unit/testBrowser.test.ts
 * checks that they still match the installed Playwright).
 */
export const PLAYWRIGHT_DISABLED_FEATURES = [
  'AimEnabled', 'AutoDeElevate', 'AvoidCorsURLLoaderRestartOnRedirect', 'AvoidUnnecessaryBeforeUnloadCheckSync',
  'BlockOriginHeaderModificationOnRedirect', 'DestroyProfileOnBrowserClose', 'DialMediaRouteProvider', 'GlobalMediaControls',
  'HttpsUpgrades', 'LensOverlay', 'MediaRouter', 'NetworkTimeServiceQuerying', 'OptimizationHints', 'PaintHolding',
  'ThirdPartyStoragePartitioning', 'Translate', 'msEdgeUpdateLaunchServicesPreferredVersion', 'msForceBrowserSignIn',
];

/**
 * Every page Playwright opens is a window of the full browser, and each window starts two renderer
 * processes for its address bar's suggestion list: most of a second of processor time per test
 * context, for a bar that no test sees. Each new page also starts a spare renderer kept ready for a
 * later navigation to another site (such a navigation starts one when it comes): a third of a second each.
 */
export const e2eChromiumArgs = [
  ...chromiumArgs,
  `--disable-features=${[...PLAYWRIGHT_DISABLED_FEATURES, 'WebUIOmniboxPopup', 'WebUIOmniboxAimPopup', 'SpareRendererForSitePerProcess'].join(',')}`,
];

type ContextOptions = Parameters<Browser['newContext']>[0];

/**
 * A headless Debian Chromium; Playwright gives every launch a fresh temporary profile. The
 * benchmarks run in it as it is, so that what they measure does not change with the tests' needs.
 */
export async function launchBrowser(
  args: string[] = chromiumArgs,
  contextDefaults: ContextOptions = {},
): Promise<{
  browser: Browser;
  newContext: (options?: ContextOptions) => Promise<BrowserContext>;
  close: () => Promise<void>;
}> {
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args });
  return {
    browser,
    newContext: (options) => browser.newContext({ acceptDownloads: true, locale: 'de-DE', ...contextDefaults, ...options }),
    close: () => browser.close(),
  };
}

/**
 * The browser of the end-to-end tests. Its contexts have no service worker unless a test asks
 * for one: each context's worker would fetch the whole library data and every font in advance
 * (about 200 requests, served by the test's own process, installed some 3 s after the app is
 * ready), work beside every test that only the tests of the worker itself look at.
 */
export const launchTestBrowser = () => launchBrowser(e2eChromiumArgs, { serviceWorkers: 'block' });

/**
 * Serves dist/ (with any extra files) and launches Chromium once for a test file, closing both
 * after its last test. Read `url` and `chromium` inside the tests, not at the top of the file.
 * `reusePages` lets `openAppPage` hand the page of a test that closed its context to the file's next
 * test: a fresh context compiles the whole app again (about 4 of its 6 processor-seconds).
 */
export function useServedApp(
  extraFiles: Record<string, ExtraFile> = {},
  { reusePages = false } = {},
): { url: string; chromium: Awaited<ReturnType<typeof launchBrowser>>; reusePages: boolean } {
  let server: Awaited<ReturnType<typeof serveDist>> | undefined;
  let chromium: Awaited<ReturnType<typeof launchBrowser>> | undefined;
  beforeAll(async () => {
    server = await serveDist(extraFiles, { uncompressed: true });
    chromium = await launchTestBrowser();
  });
  afterAll(async () => {
    await chromium?.close();
    await server?.close();
  });
  return {
    get url() {
      return server!.url;
    },
    get chromium() {
      return chromium!;
    },
    reusePages,
  };
}
