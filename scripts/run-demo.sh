#!/usr/bin/env bash
# Sets up, builds, and renders the demo call script through the real image.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh default
echo "== rendering examples/demo.calls through the real image"
build/host/vgw1024 run examples/demo.calls --png demo.png
echo
echo "driver image: $(pwd)/build/VGW1024.EXE"
echo "picture:      $(pwd)/demo.png"
