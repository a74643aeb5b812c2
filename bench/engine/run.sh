#!/usr/bin/env bash
# Document engine benchmark, on demand: buildOutputPdf and the page renderer in Chromium
# against qpdf, mutool and pdftoppm on the same files, and merging through the built app's
# screen (needs dist/: make bench-engine builds it). Report: bench/results/engine.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh
npx vitest run --config bench/engine/vitest.config.ts --reporter=dot "$@"
