#!/usr/bin/env bash
# Desktop benchmarks, each beside its reference tool in the same run:
#  1. Base64 both ways on a 100 MiB file: our encoder and decoder vs coreutils base64, both as
#     whole process runs.
#  2. Start-up to the first contentful paint and memory: the desktop program vs Debian's Chromium
#     in app mode, both showing the same dist/.
# Needs `make build` first. Report: bench/results/desktop.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p bench/results
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target base64_bench tormelbrook-pdf >/dev/null

{
  echo "== Base64"
  build/bench/desktop/base64_bench
  echo
  echo "== Start-up and memory"
  node bench/desktop/startup-memory.mjs
} | tee bench/results/desktop.txt
