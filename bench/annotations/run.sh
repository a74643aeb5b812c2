#!/usr/bin/env bash
# Drag benchmark, on demand: a draft frame dragged over a 300-page PDF with a signature on every
# page, beside a plain element dragged over the same sheets. Needs dist/ (make build-web).
# Report: bench/results/annotations/drag.json.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/annotations/vitest.config.ts --reporter=verbose
