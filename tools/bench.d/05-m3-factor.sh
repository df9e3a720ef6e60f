# The factor that turns x86 instructions of firmware in the simulation into
# Cortex-M3 estimates, calibrated on the same code on both: Cortex-M3
# instructions on the emulated board (QEMU, tools/checks.d/cm3-qemu.sh) per
# x86 instruction in the host build (callgrind, the stretch rule: everything
# the window executes but the simulation's own work), for the video PLL
# divider search over the counting image's table of rates and for each
# piece of driver-like work of tests/bench/calib_work (VPDMA descriptor
# builders, the host-memory door's span checks and its copies, a frame-list
# check and copy: the calibration image and calib_bench). The ratios differ
# by the kind of code (the host build copies with vector instructions the
# Cortex-M3 has not); the estimates use the largest, kept in
# build/bench.d/m3-factor for the figures that give a share of a frame
# (m3_factor in tools/bench.d/common).
set -eu
. tools/bench.d/common
cm3_build
bench_build pll_bench calib_bench
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "python3 not installed" >&2; exit 1; }
out=build/bench.d/cm3-qemu-table.txt
sh tools/checks.d/cm3-qemu.sh >"$out"
# "  COUNT  output O KHZ kHz: status ..." of the table
awk '/^ +[0-9]+  output / { m3 += $1; rates = rates " " $3 " " $4 } END { print m3 "\n" rates }' "$out" >build/bench.d/pll-table
m3=$(sed -n 1p build/bench.d/pll-table)
rates=$(sed -n 2p build/bench.d/pll-table)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/pll" "$tmp/calib"
# shellcheck disable=SC2086
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='Jorv_platformVPllFindDividers*' \
    --compress-strings=no --compress-pos=no --callgrind-out-file="$tmp/pll/cg.1" \
    "$(bench_dir)/tests/bench/pll_bench" $rates >&2
x86=$(python3 tools/bench.d/stretches.py . "$(bench_dir)" "$tmp/pll" | awk -F'\t' '$1 != "#" { print $1; exit }')
[ "$m3" -gt 0 ] && [ "${x86:-0}" -gt 0 ] || { echo "no PLL counts (M3 $m3, x86 ${x86:-none})" >&2; exit 1; }
# The pieces: "window NAME" dumps of calib_bench, the calibration's own
# loops counted too (the Cortex-M3 window runs them).
JORVEX_HOSTMEM_GUARD=0 valgrind --tool=callgrind --collect-atstart=no --compress-strings=no --compress-pos=no \
    --callgrind-out-file="$tmp/calib/cg" "$(bench_dir)/tests/bench/calib_bench" >&2
python3 tools/bench.d/stretches.py --keep '^tests/bench/calib_work' . "$(bench_dir)" "$tmp/calib" |
    awk -F'\t' '$1 != "#" { sub(/^window /, "", $3); print $3, $1 }' >"$tmp/x86"
awk '/^ +[0-9]+  calib / { print $3, $1 }' "$out" >"$tmp/m3"
[ -s "$tmp/m3" ] || { echo "no calibration counts on the Cortex-M3" >&2; exit 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
pll=$(ratio "$m3" "$x86")
echo "pll $m3 $x86 $pll" >"$tmp/ratios"
while read -r name n; do
    x=$(awk -v p="$name" '$1 == p { print $2 }' "$tmp/x86")
    [ -n "$x" ] && [ "$x" -gt 0 ] || { echo "no x86 count of the calibration piece $name" >&2; exit 1; }
    echo "$name $n $x $(ratio "$n" "$x")" >>"$tmp/ratios"
done <"$tmp/m3"
cat "$tmp/ratios" >&2
factor=$(awk 'NR == 1 || $4 > f { f = $4 } END { printf "%.2f", f }' "$tmp/ratios")
low=$(awk 'NR == 1 || $4 < f { f = $4 } END { printf "%.2f", f }' "$tmp/ratios")
echo "$factor" >build/bench.d/m3-factor
n=$(echo $rates | wc -w)
row() { # name label: "label R (M3 Cortex-M3 / X x86)"
    r=$(awk -v p="$1" '$1 == p { print $2, $3, $4 }' "$tmp/ratios")
    echo "$2 $(echo "$r" | cut -d' ' -f3) ($(thousands "$(echo "$r" | cut -d' ' -f1)") / $(thousands "$(echo "$r" | cut -d' ' -f2)"))"
}
echo "| Cortex-M3 per x86 instruction, the factor of the estimates below: the largest of its calibrations, Cortex-M3 instructions in QEMU per x86 instruction in the simulation of the same code (everything it executes): $(row pll "the video PLL divider search over $((n / 2)) rates"), $(row descriptors "VPDMA descriptor builders (64 inbound, 64 outbound, 16 configuration and 16 control descriptors)"), $(row spans "the door's span checks of 64 frames"), $(row copies "the door's copies of a 64-frame list and its frames"), $(row framelist "four checks and copies of a 64-frame list") | $factor (calibrations $low to $factor) |"
