// Makes the README's screenshots from the built application (`make screenshots`), driving it
// in Chromium from Node as the e2e tests do. Not part of `make test`.
import path from 'node:path';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: path.resolve(import.meta.dirname, '../..'),
  test: {
    include: ['scripts/screenshots/*.run.ts'],
    environment: 'node',
    testTimeout: 5 * 60_000,
    hookTimeout: 2 * 60_000,
    expect: { poll: { timeout: 30_000 } },
  },
});
