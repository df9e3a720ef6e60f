# The bypass, deinterlacer, secondary path, scaler write-back and DEI
# write-back cores (tools/bench-cores.sh): firmware instructions of their
# per-frame and per-request operations, counted with callgrind, and each
# core's static memory (the objects of its source in the optimised host
# build that script made; the layout objects as the Cortex-M3 compiler lays
# them out).
set -eu
. tools/bench.d/common
mkdir -p build/bench.d
out=build/bench.d/cores.txt
sh tools/bench-cores.sh >"$out"
cat "$out"
n() { awk -v m="$1:" '$1 == m { print $2 }' "$out"; }
for m in bp-updateDesc bp-updateRtMem dei-request dei-updateRtMem sec-updateDesc swp-updateDesc dwp-updateDesc \
         swp-updateRtMem dwp-updateRtMem bp-updateMultiDesc-64 dei-updateMultiDesc-2x2; do
    [ -n "$(n "$m")" ] || { echo "no figure for $m in $out" >&2; exit 1; }
done
echo "| bypass core per frame (display) | $X86: updateDesc $(n bp-updateDesc), updateRtMem of a position $(thousands "$(n bp-updateRtMem)") |"
echo "| deinterlacer core per memory-mode request (updateDesc + updateContext + updateMode) | $X86: $(n dei-request); a full-set updateRtMem $(thousands "$(n dei-updateRtMem)") |"
echo "| secondary path, scaler write-back, DEI write-back updateDesc | $X86: $(n sec-updateDesc), $(n swp-updateDesc) and $(n dwp-updateDesc) |"
echo "| write-back updateRtMem (a new output frame) | $X86: scaler write-back $(thousands "$(n swp-updateRtMem)"), DEI write-back $(n dwp-updateRtMem) |"
echo "| mosaic updateMultiDesc | $X86: bypass 64 windows $(thousands "$(n bp-updateMultiDesc-64)"), deinterlacer 2 x 2 $(n dei-updateMultiDesc-2x2) |"
# A core of several sources (jcore_dei, jcore_deiDesc, ...) counts all of them.
sz() { static_bytes "$(bench_dir)/core/libjx_core.a" ":$1([A-Z][A-Za-z]*)?\\.cpp\\.o:" '^[bBdD]$'; }
for c in jcore_bp jcore_dei jcore_sec jcore_swp jcore_dwp; do
    [ "$(sz $c)" -gt 0 ] || { echo "no static memory figure for $c" >&2; exit 1; }
done
# The layout objects' size as the Cortex-M3 compiler lays them out.
mosaic=$(printf '#include "core/src/jcore_bpPriv.h"\n#include "core/src/jcore_deiPriv.h"\ntemplate <int N> struct S;\nS<sizeof(Jcore_BpMosaicInfo)> a;\nS<sizeof(Jcore_DeiMosaicInfo)> b;\n' |
    arm-none-eabi-g++ -mcpu=cortex-m3 -mthumb -std=c++17 -I. -x c++ -fsyntax-only - 2>&1 | grep -o 'S<[0-9]*>' | tr -dc '0-9\n' | head -2)
bpm=$(echo "$mosaic" | sed -n 1p)
deim=$(echo "$mosaic" | sed -n 2p)
echo "| path cores' static memory (their objects in the 32-bit host build) | bypass $(thousands "$(sz jcore_bp)"), deinterlacer $(thousands "$(sz jcore_dei)"), secondary $(thousands "$(sz jcore_sec)"), scaler write-back $(thousands "$(sz jcore_swp)"), DEI write-back $(thousands "$(sz jcore_dwp)") bytes; of these the mosaic pools of 32 layout objects: bypass $(thousands $((32 * bpm))), deinterlacer $(thousands $((32 * deim))) |"
