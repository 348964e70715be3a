#!/usr/bin/env bash
# Builds Tallomir and runs every test: once optimised, once as a debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer. Installs its own dependencies first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
for preset in release debug; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
  ctest --preset "$preset" -j"$(nproc)"
done
