#!/bin/sh
# The workbook layer writing the 54,000-row export sheet against libxlsxwriter in
# constant-memory mode writing the same cells and styles, in the same run; a sheet added to
# a 30-sheet workbook against a new one; peak memory of each writer alone.
#
#   bench/run_workbook_bench.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
work=${2:-${TMPDIR:-/tmp}/tallomir-workbook-bench}
bin=$build/bin

cmake --build "$build" --target tallomir-bench-workbook -j6 >/dev/null
mkdir -p "$work"

echo "== 54,000 rows, same cells and styles, interleaved runs"
"$bin/tallomir-bench-workbook" --repeat 5 --work "$work"

echo "== each writer alone (peak memory)"
for only in ours xlsxwriter; do
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f "  $only: peak memory (time) %M KiB" "$bin/tallomir-bench-workbook" --only $only --work "$work"
    else
        "$bin/tallomir-bench-workbook" --only $only --work "$work"
    fi
done
