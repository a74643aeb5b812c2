// The compression benchmark drives the built application from Node; not part of `make test`.
import path from 'node:path';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: path.resolve(import.meta.dirname, '../..'),
  test: {
    include: ['bench/compress/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 120 * 60_000,
  },
});
