#!/usr/bin/env bash
# Builds Tallomir and runs every test. Installs its own dependencies first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
ctest --preset release -j"$(nproc)"
