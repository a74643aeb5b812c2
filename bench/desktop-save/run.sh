#!/usr/bin/env bash
# Folder-save benchmarks, on demand, each beside its reference tool in the same run:
#  1. decoding a 100 MiB file's Base64 text: decode_base64_data vs coreutils base64 -d;
#  2. saving 20 PDFs of 5 MiB from the page into a folder: the desktop program vs the same
#     decode-and-write work by coreutils.
# Needs `make build` first. Results go to bench/results/.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p bench/results
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target decode_bench folder_save_bench >/dev/null

{
  echo "== Decoding, 100 MiB file"
  build/bench/desktop-save/decode_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null
  echo "== Saving from the page"
  xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/desktop-save/folder_save_bench
} | tee bench/results/desktop-save.txt
