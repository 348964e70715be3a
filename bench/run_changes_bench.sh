#!/bin/sh
# What the changes since the previous list add to a refresh of one big store, as ratios
# to the same refresh without them in the same run.
#
#   bench/run_changes_bench.sh [BUILD_DIR] [PROGRAM_DIR]
#
# PROGRAM_DIR holds a tallomir.cfg whose first task is the store measured (a tree made by
# a generator of large accounting trees writes one); without it the 50,000-item demo
# tree of run_refresh_bench.sh is made and its first store measured.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
bin=$build/bin
cmake --build "$build" --target tallomir-bench-changes tallomir-demo tallomir-templates -j6 >/dev/null

program=${2:-}
if [ -z "$program" ]; then
    work=${TMPDIR:-/tmp}/tallomir-refresh-bench
    program=$work/program
    if [ ! -f "$program/tallomir.cfg" ]; then
        mkdir -p "$work"
        "$bin/tallomir-demo" --out "$work/finecko" --items 50000 --stores 10 --seed 1 --config "$program"
    fi
fi

echo "== refresh of store 1 of $program with and without the changes since the previous list"
"$bin/tallomir-bench-changes" --dir "$program" --store 1 --repeat 7 --templates "$bin"
