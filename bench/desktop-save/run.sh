#!/usr/bin/env bash
# Folder-save benchmark, on demand: saving 20 PDFs of 5 MiB from the page into a folder, the
# desktop program beside coreutils doing the same decode-and-write work in the same run.
# Needs `make build` first. Report: bench/results/desktop-save.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p bench/results
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target folder_save_bench >/dev/null

xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/desktop-save/folder_save_bench | tee bench/results/desktop-save.txt
