#!/usr/bin/env bash
# Sets up, builds, and runs every test: the whole suite on both backends, then
# the host side again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the fuzzer's smoke (60 s of libFuzzer, its corpus on both backends beside it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh default
echo "== running the test suite"
ctest --preset default -j "$(nproc)"
echo "== building and testing under the sanitizers"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$(nproc)"
ctest --preset sanitize -j "$(nproc)"
echo "== fuzzing smoke"
BUILD_JOBS=${BUILD_JOBS:-$(nproc)} bash scripts/fuzz.sh smoke
