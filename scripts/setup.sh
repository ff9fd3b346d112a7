#!/usr/bin/env bash
# Installs the Debian packages the project needs and builds everything:
# the real image VGW1024.EXE, the native build, the vgw1024 command and the tests
# (scripts/setup.sh [PRESET], or --packages-only).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential g++ binutils cmake pkg-config libunicorn-dev libgtest-dev libpng-dev
          zlib1g-dev libbenchmark-dev libcapstone-dev dosbox)
# The fuzzer: clang's libFuzzer and sanitizer runtimes, and llvm-cov for its coverage report.
packages+=(clang libfuzzer-14-dev libclang-rt-14-dev llvm-14)
# A real browser for the test of the page --frames writes.
packages+=(chromium)
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
echo "== installing Debian packages: ${packages[*]}"
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${packages[@]}"

# `--packages-only`: the packages alone, for a caller that builds by itself.
if [ "${1:-}" = "--packages-only" ]; then exit 0; fi
preset=${1:-default}
jobs=$(nproc)
echo "== building (preset $preset, $jobs jobs)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
