#!/usr/bin/env bash
# Installs what is needed, builds, starts the simulated instrument on
# 127.0.0.1 and opens REZarudo already set to that address.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
ninja -C build rezarudo kxsim kxctl

# First run only: point the program at the simulator. An existing settings
# file is left as it is, and the program's own default stays unchanged.
if [ ! -f build/rezarudo.INI ]; then
  printf '[Form]\nText=127.0.0.1\n' > build/rezarudo.INI
fi

./build/kxsim --listen 127.0.0.1 --port 5198 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
sleep 0.5

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting REZarudo offscreen (Ctrl+C closes it as its close box would)."
  export QT_QPA_PLATFORM=offscreen
fi
./build/rezarudo
