# The VIP path core's per-request work (tools/bench-vipcore.sh): firmware
# instructions of updateDesc + programReg into descriptor memory, counted
# with callgrind, and the core's static memory in the Cortex-M3 build.
set -eu
. tools/bench.d/common
cm3_build
out=build/bench.d/vipcore.txt
sh tools/bench-vipcore.sh >"$out"
cat "$out"
instr=$(awk '/firmware instructions per request/ { print $(NF - 4) }' "$out")
bss=$(awk '/VIP core static memory/ { print $5 }' "$out")
[ -n "$instr" ] && [ -n "$bss" ] || { echo "no VIP core figures in $out" >&2; exit 1; }
echo "| VIP path core request (updateDesc + programReg into descriptor memory, a scaled 4:2:0 channel) | $(thousands "$instr") firmware instructions a request (host build, callgrind) |"
echo "| VIP path core static memory (Cortex-M3) | $(thousands "$bss") bytes zero-initialised (256 channel objects, 16 handle objects) |"
