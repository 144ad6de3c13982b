#!/usr/bin/env bash
# Sets up, builds and starts Orvane. Without a display it starts under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "[run] no display found: starting Orvane under Xvfb"
  exec xvfb-run -a -s "-screen 0 1600x1200x24" ./build/orvane
fi
exec ./build/orvane
