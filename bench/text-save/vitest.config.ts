// The text-saving benchmark runs in the same Chromium as the browser tests, with commands that
// time mutool in Node. Not part of `make test`.
import path from 'node:path';
import { defineConfig } from 'vitest/config';
import { playwright } from '@vitest/browser-playwright';
import { chromiumArgs, chromiumPath } from '../../tests/support/chromium.ts';
import { libraryAssetsPlugin } from '../../web/src/packaging/libraryAssets.ts';
import { textSaveCommands } from './referenceTools.ts';

export default defineConfig({
  root: path.resolve(import.meta.dirname, '../..'),
  // The development server serves the shipped text fonts as the build does.
  plugins: [libraryAssetsPlugin()],
  test: {
    include: ['bench/text-save/**/*.bench.ts'],
    testTimeout: 30 * 60_000,
    browser: {
      enabled: true,
      headless: true,
      screenshotFailures: false,
      provider: playwright({ launchOptions: { executablePath: chromiumPath, args: chromiumArgs } }),
      instances: [{ browser: 'chromium' }],
      commands: textSaveCommands,
    },
  },
});
