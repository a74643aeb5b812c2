// The engine benchmark runs in the same Chromium as the browser tests, with commands
// that time the reference tools in Node and drive the built app (dist/) in a Chromium of their own. Not part of `make test`.
import path from 'node:path';
import { defineConfig } from 'vitest/config';
import { playwright } from '@vitest/browser-playwright';
import { chromiumArgs, chromiumPath } from '../../tests/support/chromium.ts';
import { jpegKindPdfs, popplerImageRgb } from '../../tests/support/jpegKinds.ts';
import { referenceToolCommands } from './referenceTools.ts';
import { userPathCommands } from './userPath.ts';

export default defineConfig({
  root: path.resolve(import.meta.dirname, '../..'),
  test: {
    include: ['bench/engine/**/*.bench.ts'],
    testTimeout: 30 * 60_000,
    browser: {
      enabled: true,
      headless: true,
      screenshotFailures: false,
      provider: playwright({ launchOptions: { executablePath: chromiumPath, args: chromiumArgs } }),
      instances: [{ browser: 'chromium' }],
      // The decoder comparison's files and its poppler reference, as the browser tests have them.
      commands: { ...referenceToolCommands, ...userPathCommands, jpegKindPdfs: () => jpegKindPdfs(), popplerImageRgb: (_, base64: string) => popplerImageRgb(base64) },
    },
  },
});
