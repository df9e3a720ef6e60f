#!/bin/sh
# Benchmark of the VIP path core's per-request work (not a test): firmware
# instructions of updateDesc + programReg into descriptor memory, counted by
# callgrind over two runs of different length in an optimised build without
# sanitizers (the difference cancels the set-up).
#   tools/bench-vipcore.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bdir=build/bench
cmake -S . -B "$bdir" -G Ninja -DJORVEX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$bdir.configure.log" 2>&1 ||
    { cat "$bdir.configure.log"; exit 1; }
cmake --build "$bdir" -j6 --target vipcore_bench >"$bdir.build.log" 2>&1 ||
    { grep -v '^\[' "$bdir.build.log" | tail -40; exit 1; }
bench="$bdir/tests/bench/vipcore_bench"

fwcost() {
    callgrind_annotate --inclusive=no --threshold=100 "$1" 2>/dev/null |
        awk '$1 ~ /^[0-9,]+$/ {
                 ir = $1; gsub(",", "", ir)
                 loc = $0; sub(/^[ 0-9,()%.]+/, "", loc)
                 if (loc ~ /^(\/work\/[^ ]*\/)?(build\/[^\/]+\/)?(common|hal|core)\//) s += ir
             } END { printf "%.0f\n", s }'
}

if command -v valgrind >/dev/null 2>&1; then
    tmp=$(mktemp -d)
    for n in 1000 2000; do
        valgrind --tool=callgrind --callgrind-out-file="$tmp/vip.$n" "$bench" "$n" >/dev/null 2>"$tmp/vip.$n.log" ||
            { cat "$tmp/vip.$n.log"; exit 1; }
    done
    a=$(fwcost "$tmp/vip.1000")
    b=$(fwcost "$tmp/vip.2000")
    echo "updateDesc + programReg (memory): $(( (b - a) / 1000 )) firmware instructions per request"
    rm -rf "$tmp"
else
    echo "valgrind not installed: no instruction counts"
fi
