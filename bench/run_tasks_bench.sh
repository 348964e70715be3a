#!/bin/sh
# The task table at its documented size: tallomir-cli stores and show --store N as whole
# processes on tallomir.cfg files of 1, 1,000 and 10,000 tasks (every task on one small
# demo tree), median of 5 runs each; the cost must grow with the number of tasks, not its
# square (10,000 tasks: stores under 0.5 s).
#
#   bench/run_tasks_bench.sh [BUILD_DIR] [WORK_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
work=${2:-${TMPDIR:-/tmp}/tallomir-tasks-bench}
bin=$build/bin

cmake --build "$build" --target tallomir-cli tallomir-demo tallomir-templates -j6 >/dev/null
mkdir -p "$work"
if [ ! -d "$work/finecko" ]; then
    "$bin/tallomir-demo" --out "$work/finecko" --items 200 --stores 2 --seed 1 >/dev/null
fi

# tallomir.cfg of N tasks, in Windows-1251 with CR LF as the program writes it.
write_cfg() {
    /usr/bin/python3 - "$1" "$2" "$work/finecko/" <<'PY'
import sys
count, folder, tree = int(sys.argv[1]), sys.argv[2], sys.argv[3]
lines = ['[Settings]', 'NumberOfStores=%d' % count, 'CurrentViewerMode=0', 'CurrentBase=1', 'ShowHidden=0', 'ShowZero=0']
for i in range(1, count + 1):
    lines += ['[Store%d]' % i, 'Name=Склад %d' % i, 'Path=' + tree, 'ExcelFileName=%s/ostatki_%d.xlsx' % (folder, i),
              'Interval=60', 'Store=%d' % (1 + i % 2), 'PriceType=Прейскурантская', 'OstType=Свободное', 'HiddenGroups=']
open(folder + '/tallomir.cfg', 'wb').write(('\r\n'.join(lines) + '\r\n').encode('cp1251'))
PY
}

# The median wall time of 5 runs of the command, in seconds.
median() {
    for run in 1 2 3 4 5; do
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        awk "BEGIN { printf \"%.3f\\n\", $end - $start }"
    done | sort -n | sed -n 3p
}

echo "tasks   stores (s)  x 1 task   show --store N (s)  x 1 task"
for count in 1 1000 10000; do
    dir="$work/tasks-$count"
    mkdir -p "$dir"
    write_cfg "$count" "$dir"
    cp "$bin/alx_ost.alx" "$bin/alx_edizm.alx" "$dir/"
    "$bin/tallomir-cli" show --dir "$dir" --store "$count" >/dev/null   # the snapshot made once
    stores=$(median "$bin/tallomir-cli" stores --dir "$dir")
    show=$(median "$bin/tallomir-cli" show --dir "$dir" --store "$count")
    [ "$count" = 1 ] && { baseStores=$stores; baseShow=$show; }
    printf '%-7s %-11s %-10s %-19s %s\n' "$count" "$stores" "$(awk "BEGIN { printf \"%.1f\", $stores / $baseStores }")" \
        "$show" "$(awk "BEGIN { printf \"%.1f\", $show / $baseShow }")"
done
