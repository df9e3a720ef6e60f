#!/bin/sh
# Benchmark of the VIP path core's per-request work (not a test): firmware
# instructions of updateDesc + programReg into descriptor memory, counted by
# callgrind over two runs of different length in an optimised build without
# sanitizers (the difference cancels the set-up).
#   tools/bench-vipcore.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. tools/bench.d/common
bdir=$(bench_dir)
bench_build vipcore_bench >"build/vipcore_bench.build.log" 2>&1 ||
    { grep -v '^\[' "build/vipcore_bench.build.log" | tail -40; exit 1; }
bench="$bdir/tests/bench/vipcore_bench"
# The firmware's source folders that it reaches.
dirs='common|hal|core'

if command -v valgrind >/dev/null 2>&1; then
    tmp=$(mktemp -d)
    for n in 1000 2000; do
        valgrind --tool=callgrind --callgrind-out-file="$tmp/vip.$n" "$bench" "$n" >/dev/null 2>"$tmp/vip.$n.log" ||
            { cat "$tmp/vip.$n.log"; exit 1; }
    done
    a=$(fwcost "$tmp/vip.1000" . "$dirs")
    b=$(fwcost "$tmp/vip.2000" . "$dirs")
    echo "updateDesc + programReg (memory): $(( (b - a) / 1000 )) firmware instructions per request"
    rm -rf "$tmp"
else
    echo "valgrind not installed: no instruction counts"
fi
