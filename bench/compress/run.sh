#!/usr/bin/env bash
# Compression benchmark, on demand: the compression screen in Chromium through the built page on
# three generated inputs, beside Ghostscript and qpdf on the same files. Needs dist/ (make
# build-web). Report: bench/results/compress.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/compress/vitest.config.ts --reporter=verbose
