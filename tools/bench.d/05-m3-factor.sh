# The factor that turns x86 instructions of firmware in the simulation into
# Cortex-M3 estimates: the video PLL divider search over the counting
# image's table of rates, Cortex-M3 instructions (QEMU, the Cortex-M3
# counting image) divided by x86 instructions of the same calls in the host
# build (pll_bench under callgrind, only the search collected). One code
# path's ratio: an estimate for the rest of the firmware, not a measurement
# of it. Kept in build/bench.d/m3-factor for the figures that give a share
# of a frame (m3_factor in tools/bench.d/common).
set -eu
. tools/bench.d/common
cm3_build
bench_build pll_bench
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }
out=build/bench.d/cm3-qemu-table.txt
sh tools/checks.d/cm3-qemu.sh >"$out"
# "  COUNT  output O KHZ kHz: status ..." of the table
awk '/^ +[0-9]+  output / { m3 += $1; rates = rates " " $3 " " $4 } END { print m3 "\n" rates }' "$out" >build/bench.d/pll-table
m3=$(sed -n 1p build/bench.d/pll-table)
rates=$(sed -n 2p build/bench.d/pll-table)
tmp=$(mktemp -d)
# shellcheck disable=SC2086
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='Jorv_platformVPllFindDividers*' \
    --callgrind-out-file="$tmp/pll" "$(bench_dir)/tests/bench/pll_bench" $rates >&2
x86=$(fwcost "$tmp/pll" . 'platforms|common')
rm -rf "$tmp"
[ "$m3" -gt 0 ] && [ "$x86" -gt 0 ] || { echo "no PLL counts (M3 $m3, x86 $x86)" >&2; exit 1; }
factor=$(awk -v a="$m3" -v b="$x86" 'BEGIN { printf "%.2f", a / b }')
echo "$factor" >build/bench.d/m3-factor
n=$(echo $rates | wc -w)
echo "| Cortex-M3 per x86 instruction (the factor of the estimates below: the video PLL divider search over $((n / 2)) rates, $(thousands "$m3") Cortex-M3 instructions in QEMU / $(thousands "$x86") x86 instructions of firmware in the simulation) | $factor |"
