#!/usr/bin/env bash
# Document engine benchmark, on demand: buildOutputPdf and the page renderer in Chromium
# against qpdf, mutool and pdftoppm on the same files. Report: bench/results/engine.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh
npx vitest run --config bench/engine/vitest.config.ts --reporter=dot "$@"
