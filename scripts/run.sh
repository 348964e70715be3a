#!/usr/bin/env bash
# Builds Tallomir and starts it on a demo accounting tree that it generates on first run.
# With a display: the main window. Without one: the stock list of the first store in
# the terminal, through the command-line view.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target tallomir tallomir-cli tallomir-demo tallomir-templates

bin="$PWD/build/release/bin"
if [ ! -f "$bin/tallomir.cfg" ]; then
  echo "Creating a demo accounting tree in build/release/demo-accounting and $bin/tallomir.cfg"
  # Absolute, as a task's path must be: the program may be started from anywhere.
  "$bin/tallomir-demo" --out "$PWD/build/release/demo-accounting" --items 400 --stores 3 --seed 1 --config "$bin"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/tallomir"
fi
echo "No display: showing the first store in the terminal (tallomir-cli show). Run with a display, or under xvfb-run, for the window."
exec "$bin/tallomir-cli" show --dir "$bin"
