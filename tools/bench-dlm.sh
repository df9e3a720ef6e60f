#!/bin/sh
# Benchmark of the display list manager's per-frame work (not a test):
# firmware instructions per send interrupt, from the event manager's
# dispatch to the list's release, with 1 and 14 no-op clients and with 71
# queued reload rewrites applied at each send interrupt. callgrind over two
# fixed runs of different length, counting only functions of firmware
# sources; the difference divided by the extra send interrupts cancels the
# set-up.
#   tools/bench-dlm.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. tools/bench.d/common
bdir=$(bench_dir)
bench_build dlm_bench >"build/dlm_bench.build.log" 2>&1 ||
    { grep -v '^\[' "build/dlm_bench.build.log" | tail -40; exit 1; }
bench="$bdir/tests/bench/dlm_bench"
# The firmware's source folders that it reaches.
dirs='proxyServer|drvmgr|init|drivers|platforms|common|firmware|hal|i2c|devices|core'

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind not installed: no instruction counts"
    exit 0
fi
tmp=$(mktemp -d)
for mode in si1 si14 rewrite; do
    for n in 500 1000; do
        valgrind --tool=callgrind --callgrind-out-file="$tmp/$mode.$n" "$bench" "$mode" "$n" >/dev/null 2>"$tmp/$mode.$n.log" ||
            { cat "$tmp/$mode.$n.log"; exit 1; }
    done
    a=$(fwcost "$tmp/$mode.500" . "$dirs")
    b=$(fwcost "$tmp/$mode.1000" . "$dirs")
    echo "$mode: $(( (b - a) / 500 )) firmware instructions per send interrupt"
done
rm -rf "$tmp"
