#!/usr/bin/env bash
# Update benchmark, on demand: downloading and installing packages of 10, 100 and 200 MiB from the
# loopback update source, the program's update code beside curl (and the tools for the other
# steps) in the same run. Needs `make build` first. Report: bench/results/update.txt.
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p bench/results
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target update_bench >/dev/null
build/bench/update/update_bench | tee bench/results/update.txt
