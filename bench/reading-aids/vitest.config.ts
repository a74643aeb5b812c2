// The lens benchmark drives the built page in Chromium from Node, as the e2e tests do.
// Not part of `make test`.
import path from 'node:path';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: path.resolve(import.meta.dirname, '../..'),
  test: {
    include: ['bench/reading-aids/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 30 * 60_000,
  },
});
