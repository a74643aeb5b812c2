#!/usr/bin/env bash
# Editor benchmark, on demand: a 300-page PDF in Chromium through the built page, beside
# pdftoppm on the same file. Needs dist/ (make build-web). Report: bench/results/editor/editor.json.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/editor/vitest.config.ts --reporter=verbose
