#!/usr/bin/env bash
# Builds the real image and the benchmarks, measures the hot paths on the
# emulated backend and rewrites docs/performance.md with the table.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target perf_table
mkdir -p docs
build/bench/perf_table "$@" > docs/performance.md.new
mv docs/performance.md.new docs/performance.md
echo "== docs/performance.md written"
