#!/usr/bin/env bash
# Desktop benchmarks, each beside its reference tool in the same run:
#  1. Base64 encoding of a 100 MiB file: our encoder (Google Benchmark) vs coreutils base64.
#  2. Start-up to the first painted page and memory: the desktop program vs Debian's Chromium
#     in app mode, both showing the same dist/.
# Needs `make build` first. Results go to bench/results/.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p bench/results
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target base64_benchmark tormelbrook-pdf >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 104857600 /dev/urandom > "$work/input.bin"

echo "== Base64, 100 MiB file"
best=""
for _ in 1 2 3; do
  start=$(date +%s.%N)
  base64 -w0 "$work/input.bin" > /dev/null
  end=$(date +%s.%N)
  t=$(awk "BEGIN{print $end - $start}")
  if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
done
awk -v t="$best" 'BEGIN{printf "coreutils base64 -w0: best of 3 %.3f s = %.0f MiB/s\n", t, 100 / t}'
BASE64_BENCH_FILE="$work/input.bin" build/bench/desktop/base64_benchmark --benchmark_format=console 2>/dev/null | grep -E 'Benchmark|EncodeBase64'

echo "== Start-up and memory"
xvfb-run -a -s "-screen 0 1920x1080x24" node bench/desktop/startup-memory.mjs
