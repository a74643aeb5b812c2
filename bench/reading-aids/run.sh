#!/usr/bin/env bash
# Lens benchmark, on demand: the magnifier lens following the mouse over an A4 page at 200 %,
# beside a plain lens written without the application over a canvas of the same size.
# Needs dist/ (make build-web). Report: bench/results/reading-aids/lens.json; with
# LENS_TRACE_DIR=<folder> Chromium's traces of every run are kept there as well.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/reading-aids/vitest.config.ts --reporter=verbose
