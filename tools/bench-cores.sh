#!/bin/sh
# Benchmark of the path cores' per-frame operations (not a test): callgrind
# over two runs of each mode of core_bench (1000 and 2000 calls) in an
# optimised build without sanitizers, counting only functions of firmware
# sources; the difference divided by 1000 is the cost of one call.
#   tools/bench-cores.sh [mode ...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bdir=build/bench
cmake -S . -B "$bdir" -G Ninja -DJORVEX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$bdir.configure.log" 2>&1 ||
    { cat "$bdir.configure.log"; exit 1; }
cmake --build "$bdir" -j6 --target core_bench >"$bdir.build.log" 2>&1 ||
    { grep -v '^\[' "$bdir.build.log" | tail -40; exit 1; }
bench="$bdir/tests/bench/core_bench"

fwcost() {
    callgrind_annotate --inclusive=no --threshold=100 "$1" 2>/dev/null |
        awk '$1 ~ /^[0-9,]+$/ {
                 ir = $1; gsub(",", "", ir)
                 loc = $0; sub(/^[ 0-9,()%.]+/, "", loc)
                 if (loc ~ /^(\/work\/[^ ]*\/)?(build\/[^\/]+\/)?(drivers|platforms|common|hal|core)\//) s += ir
             } END { printf "%.0f\n", s }'
}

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
    a=$(fwcost "$tmp/$mode.1000")
    b=$(fwcost "$tmp/$mode.2000")
    echo "$mode: $(( (b - a) / 1000 )) firmware instructions per call"
done
rm -rf "$tmp"
