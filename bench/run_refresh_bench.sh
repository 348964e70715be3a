#!/bin/sh
# Refresh of one store of the 50,000-item x 10-store demo tree, end to end, as a ratio to
# cp of the same source files over their previous copies: after one balance of the month's
# table changed (the benchmark changes it in the generated tree) and repeated with the
# sources unchanged, with the peak memory against the size of that table; the same through
# the main window offscreen; and tallomir-cli as a whole process for comparison.
#
#   bench/run_refresh_bench.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
work=${2:-${TMPDIR:-/tmp}/tallomir-refresh-bench}
bin=$build/bin

cmake --build "$build" --target tallomir-bench-refresh tallomir-bench-refresh-window tallomir-cli tallomir-demo \
    tallomir-templates -j8 >/dev/null

if [ ! -f "$work/program/tallomir.cfg" ]; then
    mkdir -p "$work"
    "$bin/tallomir-demo" --out "$work/finecko" --items 50000 --stores 10 --seed 1 --config "$work/program"
fi

# The window takes the templates from its program directory, as once installed.
cp "$bin/alx_ost.alx" "$bin/alx_edizm.alx" "$work/program/"

echo "== refresh of store 1 (snapshot, conversion, query, pass into the grid model), after a change and unchanged"
"$bin/tallomir-bench-refresh" --dir "$work/program" --store 1 --repeat 5 --templates "$bin"

echo "== the same through the main window (offscreen): progress window, grid model, painted grid"
QT_QPA_PLATFORM=offscreen "$bin/tallomir-bench-refresh-window" --dir "$work/program" --store 1 --repeat 5

if [ -x /usr/bin/time ]; then
    echo "== tallomir-cli show --store 1 as a whole process"
    /usr/bin/time -f "wall %e s, peak RSS %M KB" "$bin/tallomir-cli" show --dir "$work/program" --store 1 \
        --show-hidden >/dev/null
fi
