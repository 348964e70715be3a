#!/usr/bin/env bash
# Snapshot benchmark: generates the 50,000 items x 10 stores demo tree (once; kept in the
# build directory) and times snapshot copy + conversion + one store's stock query against
# cp of the same files, in the same run. Usage: bench/run_snapshot_bench.sh [BUILD_DIR] [REPS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
reps=${2:-5}
date=2026-03-15
items=50000
stores=10
seed=1

cmake --build "$build" --target tallomir-demo tallomir-bench-snapshot tallomir-templates -j8 >/dev/null
tree="$build/bench-tree-$items-$stores-$seed"
if [ ! -f "$tree/dbf_ck/ost_0326.dbf" ]; then
  echo "Generating $tree ..."
  "$build/bin/tallomir-demo" --out "$tree" --items $items --stores $stores --seed $seed --date $date
fi
du -sh "$tree"/dbf_ck/ost_0326.dbf "$tree"/dbf_ck/ck_nspr.dbf

run=("$build/bin/tallomir-bench-snapshot" --tree "$tree" --date $date --store 3 --reps "$reps"
     --work "$build/bench-work")
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "  peak memory (time -v)    %M KiB, elapsed %e s" "${run[@]}"
else
  "${run[@]}"
fi
