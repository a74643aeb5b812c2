#!/usr/bin/env bash
# Editor benchmark, on demand: a 300-page PDF in Chromium through the built page, beside
# pdftoppm on the same file, and a fling through it beside the same list in a plain page. Needs
# dist/ (make build-web). Reports: bench/results/editor/editor.json, editor-fling.json. Only the
# fling: bench/editor/run.sh -t fling
# The memory of scrolling long documents beside the rendering library alone (memory.bench.ts,
# report memory-$BENCH_LABEL.json): bench/editor/run.sh memory -t '100-page scan'
# The first page and the frame rate of scrolling beside the rendering library alone (library.bench.ts,
# report beside-library.json): bench/editor/run.sh library
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/editor/vitest.config.ts --reporter=verbose "$@"
