#!/bin/sh
# Benchmark of the path cores' per-frame operations (not a test): callgrind
# over two runs of each mode of core_bench (1000 and 2000 calls) in an
# optimised build without sanitizers, counting only functions of firmware
# sources; the difference divided by 1000 is the cost of one call.
#   tools/bench-cores.sh [mode ...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. tools/bench.d/common
bdir=$(bench_dir)
bench_build core_bench >"build/core_bench.build.log" 2>&1 ||
    { grep -v '^\[' "build/core_bench.build.log" | tail -40; exit 1; }
bench="$bdir/tests/bench/core_bench"
# The firmware's source folders that it reaches.
dirs='drvmgr|init|drivers|platforms|common|hal|core'

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind not installed: no instruction counts"
    exit 0
fi
modes=${*:-$("$bench" list)}
tmp=$(mktemp -d)
for mode in $modes; do
    for n in 1000 2000; do
        valgrind --tool=callgrind --callgrind-out-file="$tmp/$mode.$n" "$bench" "$mode" "$n" >/dev/null 2>"$tmp/$mode.$n.log" ||
            { cat "$tmp/$mode.$n.log"; exit 1; }
    done
    a=$(fwcost "$tmp/$mode.1000" . "$dirs")
    b=$(fwcost "$tmp/$mode.2000" . "$dirs")
    echo "$mode: $(( (b - a) / 1000 )) firmware instructions per call"
done
rm -rf "$tmp"
