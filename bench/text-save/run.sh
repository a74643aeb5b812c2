#!/usr/bin/env bash
# Text-saving benchmark, on demand: a 20-page document with a text on every page, saved by
# buildOutputPdf in Chromium beside mutool doing the same. Report: bench/results/text-save.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/text-save/vitest.config.ts --reporter=dot
