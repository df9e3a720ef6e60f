# The bypass, deinterlacer, secondary path, scaler write-back and DEI
# write-back cores (tools/bench-cores.sh): firmware instructions of their
# per-frame and per-request operations, counted with callgrind, and each
# core's static memory in the Cortex-M3 build.
set -eu
. tools/bench.d/common
cm3_build
mkdir -p build/bench.d
out=build/bench.d/cores.txt
sh tools/bench-cores.sh >"$out"
cat "$out"
n() { awk -v m="$1:" '$1 == m { print $2 }' "$out"; }
for m in bp-updateDesc bp-updateRtMem dei-request dei-updateRtMem sec-updateDesc swp-updateDesc dwp-updateDesc \
         swp-updateRtMem dwp-updateRtMem bp-updateMultiDesc-64 dei-updateMultiDesc-2x2; do
    [ -n "$(n "$m")" ] || { echo "no figure for $m in $out" >&2; exit 1; }
done
echo "| bypass core per frame (display, host build, callgrind) | updateDesc $(n bp-updateDesc), updateRtMem of a position $(thousands "$(n bp-updateRtMem)") firmware instructions |"
echo "| deinterlacer core per memory-mode request (updateDesc + updateContext + updateMode) | $(n dei-request) firmware instructions; a full-set updateRtMem $(thousands "$(n dei-updateRtMem)") |"
echo "| secondary path, scaler write-back, DEI write-back updateDesc | $(n sec-updateDesc), $(n swp-updateDesc) and $(n dwp-updateDesc) firmware instructions |"
echo "| write-back updateRtMem (a new output frame) | scaler write-back $(thousands "$(n swp-updateRtMem)"), DEI write-back $(n dwp-updateRtMem) firmware instructions |"
echo "| mosaic updateMultiDesc | bypass 64 windows $(thousands "$(n bp-updateMultiDesc-64)"), deinterlacer 2 x 2 $(n dei-updateMultiDesc-2x2) firmware instructions |"
lib=${JORVEX_CM3_BUILD:-build/cm3}/core/libjx_core.a
sz() { arm-none-eabi-size "$lib" | awk -v f="$1" '$6 == f { print $3 + $2 }'; }
# The layout objects' size as the Cortex-M3 compiler lays them out.
mosaic=$(printf '#include "core/src/jcore_bpPriv.h"\n#include "core/src/jcore_deiPriv.h"\ntemplate <int N> struct S;\nS<sizeof(Jcore_BpMosaicInfo)> a;\nS<sizeof(Jcore_DeiMosaicInfo)> b;\n' |
    arm-none-eabi-g++ -mcpu=cortex-m3 -mthumb -std=c++17 -I. -x c++ -fsyntax-only - 2>&1 | grep -o 'S<[0-9]*>' | tr -dc '0-9\n' | head -2)
bpm=$(echo "$mosaic" | sed -n 1p)
deim=$(echo "$mosaic" | sed -n 2p)
echo "| path cores' static memory (Cortex-M3) | bypass $(thousands "$(sz jcore_bp.cpp.obj)"), deinterlacer $(thousands "$(sz jcore_dei.cpp.obj)"), secondary $(thousands "$(sz jcore_sec.cpp.obj)"), scaler write-back $(thousands "$(sz jcore_swp.cpp.obj)"), DEI write-back $(thousands "$(sz jcore_dwp.cpp.obj)") bytes; of these the mosaic pools of 32 layout objects: bypass $(thousands $((32 * bpm))), deinterlacer $(thousands $((32 * deim))) |"
