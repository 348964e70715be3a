#!/bin/sh
# Export of store 1 of the 50,000-item x 10-store demo tree into a new workbook file and
# into one that already holds 30 sheets, against a python3 script doing the same with
# dbfread + openpyxl in the same run; peak memory of our export alone and of the script.
#
#   bench/run_export_bench.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
work=${2:-${TMPDIR:-/tmp}/tallomir-export-bench}
bin=$build/bin

cmake --build "$build" --target tallomir-bench-export tallomir-demo tallomir-templates -j6 >/dev/null

if [ ! -f "$work/program/tallomir.cfg" ]; then
    mkdir -p "$work"
    "$bin/tallomir-demo" --out "$work/finecko" --items 50000 --stores 10 --seed 1 --config "$work/program"
fi
cp "$bin/alx_ost.alx" "$bin/alx_edizm.alx" "$work/program/"

echo "== store 1: ours against dbfread + openpyxl, interleaved runs"
"$bin/tallomir-bench-export" --dir "$work/program" --work "$work/books" --store 1 --repeat 5 --python-repeat 2

echo "== peak memory"
for only in new thirty; do
    "$bin/tallomir-bench-export" --dir "$work/program" --work "$work/books" --store 1 --only $only
done
if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "  python, new file: peak RSS %M KB" /usr/bin/python3 "$here/data/export_reference.py" \
        "$work/finecko/" 1 2 20.12.2026 "$work/books/python.xlsx" >/dev/null
fi
