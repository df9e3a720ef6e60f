# The VIP path core's per-request work (tools/bench-vipcore.sh): firmware
# instructions of updateDesc + programReg into descriptor memory, counted
# with callgrind; and the core's static memory, from the objects of its
# source in the optimised host build that script made.
set -eu
. tools/bench.d/common
out=build/bench.d/vipcore.txt
sh tools/bench-vipcore.sh >"$out"
cat "$out"
instr=$(awk '/firmware instructions per request/ { print $(NF - 4) }' "$out")
bss=$(static_bytes "$(bench_dir)/core/libjx_core.a" ':jcore_vip\.cpp\.o:' '^[bB]$')
[ -n "$instr" ] && [ "$bss" -gt 0 ] || { echo "no VIP core figures in $out" >&2; exit 1; }
echo "| VIP path core request (updateDesc + programReg into descriptor memory, a scaled 4:2:0 channel) | $X86: $(thousands "$instr") a request |"
echo "| VIP path core static memory (its objects in the 32-bit host build) | $(thousands "$bss") bytes zero-initialised (256 channel objects, 16 handle objects) |"
