import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { playwright } from '@vitest/browser-playwright';
import { chromiumArgs, chromiumPath } from './tests/support/chromium.ts';
import { downloadCommands } from './tests/support/downloads.ts';
import { pdfToolCommands } from './tests/support/pdfToolCommands.ts';
import { SlowFilesFirst } from './tests/support/slowFilesFirst.ts';
import { libraryAssetsPlugin } from './web/src/packaging/libraryAssets.ts';

export default defineConfig({
  // The development server serves the library data that the build copies.
  plugins: [react(), libraryAssetsPlugin()],
  test: {
    sequence: { sequencer: SlowFilesFirst },
    // A loaded machine can take longer than the default 60 s to start the browser layer's Chromium
    // and connect it. Vitest reads this limit from here, not from the browser project.
    browser: { connectTimeout: 120_000 },
    projects: [
      {
        extends: true,
        resolve: {
          alias: [{ find: /^\.\/pdfWorker\?worker&url$/, replacement: fileURLToPath(new URL('./tests/support/pdfjsWorkerUrl.ts', import.meta.url)) }],
        },
        test: {
          name: 'unit',
          include: ['web/src/**/*.test.{ts,tsx}', 'tests/unit/**/*.test.{ts,tsx}'],
          exclude: ['**/*.browser.test.{ts,tsx}', '**/node_modules/**'],
          environment: 'node',
          setupFiles: ['tests/support/unitTimeouts.ts', 'tests/support/textFonts.ts'],
          // Generous limits so a loaded machine does not fail a test that passes alone: the engine's
          // files run poppler and qpdf a dozen times a test, which took over 30 s at load 30.
          testTimeout: 120_000,
          expect: { poll: { timeout: 30_000 } },
        },
      },
      {
        extends: true,
        // Bundled before the first test file loads: found later, they reload the page mid-run
        // and a component test meets a second copy of React.
        optimizeDeps: {
          include: [
            'react', 'react-dom', 'react-dom/client', 'react/jsx-dev-runtime', 'react/jsx-runtime', '@testing-library/react', '@testing-library/dom', 'lucide-react',
            // Reached only through the worker's own module, which the first scan does not follow.
            'pdfjs-dist/legacy/build/pdf.worker.min.mjs',
          ],
        },
        test: {
          name: 'browser',
          include: ['web/src/**/*.browser.test.{ts,tsx}'],
          setupFiles: ['tests/support/browserTimeouts.ts'],
          // Beside other work at load 33–45 six tests ran past 60 s and a hook past 30 s; each passed
          // alone right after. Only a failure waits the whole time.
          testTimeout: 120_000,
          hookTimeout: 120_000,
          // Rendering, scrolling and downloads finish when a loaded machine gets to them; a poll
          // returns as soon as its outcome is there, so only a failure waits the whole time.
          expect: { poll: { timeout: 30_000 } },
          browser: {
            enabled: true,
            headless: true,
            screenshotFailures: false,
            provider: playwright({
              launchOptions: { executablePath: chromiumPath, args: chromiumArgs },
            }),
            instances: [{ browser: 'chromium' }],
            commands: { ...downloadCommands, ...pdfToolCommands },
          },
        },
      },
      {
        test: {
          name: 'e2e',
          include: ['tests/e2e/**/*.e2e.test.ts'],
          environment: 'node',
          // Each file drives a whole browser of its own, which takes more than one processor at
          // its busiest: one file per processor oversubscribed the machine and every file got slower.
          maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
          // Steps of a minute alone took four times as long beside the other browsers at load 55.
          testTimeout: 240_000,
          hookTimeout: 120_000,
          // Each file runs a browser of its own beside the others: on a loaded machine opening a
          // file can take longer than ten seconds. Only a failure waits the whole time.
          expect: { poll: { timeout: 30_000 } },
        },
      },
    ],
  },
});
