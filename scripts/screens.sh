#!/usr/bin/env bash
# Retakes the README's pictures of setting up a store (docs/setup-*.png) and of the print
# preview (docs/print-preview.png) under a virtual
# display, from a demo accounting tree made on the spot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j6 --target tallomir-readme-screens tallomir-templates
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1024x24" build/release/tests/tallomir-readme-screens docs
