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
bdir=build/bench
mkdir -p build # a fresh clone has none: the logs go beside the build folder
cmake -S . -B "$bdir" -G Ninja -DJORVEX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$bdir.configure.log" 2>&1 ||
    { cat "$bdir.configure.log"; exit 1; }
cmake --build "$bdir" -j"$(nproc 2>/dev/null || echo 4)" --target proxy_bench >"$bdir.build.log" 2>&1 ||
    { grep -v '^\[' "$bdir.build.log" | tail -40; exit 1; }
bench="$bdir/tests/bench/proxy_bench"

echo "== commands per second ($count commands each)"
"$bench" both "$count"

# Self cost (Ir) of every function whose source lies in a firmware folder.
fwcost() {
    callgrind_annotate --inclusive=no --threshold=100 "$1" 2>/dev/null |
        awk -v root="$root" '$1 ~ /^[0-9,]+$/ {
                 ir = $1; gsub(",", "", ir)
                 loc = $0; sub(/^[ 0-9,()%.]+/, "", loc)
                 if (index(loc, root "/") == 1) loc = substr(loc, length(root) + 2) # an absolute path of this tree
                 if (loc ~ /^(build\/[^\/]+\/)?(proxyServer|drivers|platforms|common|firmware|hal|i2c|devices|core)\//) s += ir
             } END { printf "%.0f\n", s }'
}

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
    a=$(fwcost "$tmp/$mode.1000")
    b=$(fwcost "$tmp/$mode.2000")
    echo "$mode: $(( (b - a) / 1000 )) firmware instructions per command"
done
rm -rf "$tmp"
