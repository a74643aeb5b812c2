#!/usr/bin/env bash
# Folder-save benchmarks, on demand: decoding against coreutils' base64 -d.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORMELBROOK_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target decode_bench >/dev/null
mkdir -p bench/results
"$build/bench/desktop-save/decode_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  | tee bench/results/desktop-save-decode.txt
