#!/usr/bin/env bash
# Ink extraction benchmark, on demand: extractInk and the photo dialog's whole preview step in
# Chromium, beside GraphicsMagick's local adaptive threshold on the same photo.
# Report: bench/results/signatures/ink.json.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx vitest run --config bench/signatures/vitest.config.ts --reporter=verbose
