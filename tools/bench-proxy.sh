#!/bin/sh
# Benchmark of the host command path (not a test).
#  1. commands per second: proxy_bench in an optimised build without
#     sanitizers (build/bench), a version query and a control call on an
#     open channel, each from the host's notify to the written returnValue;
#  2. firmware instructions per command: callgrind over two fixed runs of
#     different length, counting only functions of firmware sources (the
#     kernel simulation, the notify service and the host models excluded);
#     the difference divided by the extra commands cancels the boot.
#   tools/bench-proxy.sh [count]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
count=${1:-200000}
. tools/bench.d/common
bdir=$(bench_dir)
bench_build proxy_bench >"build/proxy_bench.build.log" 2>&1 ||
    { grep -v '^\[' "build/proxy_bench.build.log" | tail -40; exit 1; }
bench="$bdir/tests/bench/proxy_bench"
# The firmware's source folders that it reaches.
dirs='proxyServer|drvmgr|init|drivers|platforms|common|firmware|hal|i2c|devices|core'

echo "== commands per second ($count commands each)"
"$bench" both "$count"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind not installed: no instruction counts"
    exit 0
fi
echo "== firmware instructions per command (callgrind)"
tmp=$(mktemp -d)
for mode in version control; do
    for n in 1000 2000; do
        valgrind --tool=callgrind --callgrind-out-file="$tmp/$mode.$n" "$bench" "$mode" "$n" >/dev/null 2>"$tmp/$mode.$n.log" ||
            { cat "$tmp/$mode.$n.log"; exit 1; }
    done
    a=$(fwcost "$tmp/$mode.1000" . "$dirs")
    b=$(fwcost "$tmp/$mode.2000" . "$dirs")
    echo "$mode: $(( (b - a) / 1000 )) firmware instructions per command"
done
rm -rf "$tmp"
