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

/** Serves the built dist/ on 127.0.0.1 with a free port, as `make run` does. */
export async function serveDist(
  extraFiles: Record<string, ExtraFile> = {},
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

/** A headless Debian Chromium; Playwright gives every launch a fresh temporary profile. */
export async function launchBrowser(): Promise<{
  browser: Browser;
  newContext: (options?: Parameters<Browser['newContext']>[0]) => Promise<BrowserContext>;
  close: () => Promise<void>;
}> {
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs });
  return {
    browser,
    newContext: (options) => browser.newContext({ acceptDownloads: true, locale: 'de-DE', ...options }),
    close: () => browser.close(),
  };
}

/**
 * Serves dist/ (with any extra files) and launches Chromium once for a test file, closing both
 * after its last test. Read `url` and `chromium` inside the tests, not at the top of the file.
 */
export function useServedApp(
  extraFiles: Record<string, ExtraFile> = {},
): { url: string; chromium: Awaited<ReturnType<typeof launchBrowser>> } {
  let server: Awaited<ReturnType<typeof serveDist>> | undefined;
  let chromium: Awaited<ReturnType<typeof launchBrowser>> | undefined;
  beforeAll(async () => {
    server = await serveDist(extraFiles);
    chromium = await launchBrowser();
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
  };
}
