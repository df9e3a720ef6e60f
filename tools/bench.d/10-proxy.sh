# The host command path (tools/bench-proxy.sh): commands per second in an
# optimised build without sanitizers, firmware instructions per command
# counted with callgrind.
set -eu
. tools/bench.d/common
mkdir -p build
out=build/bench.d/proxy.txt
sh tools/bench-proxy.sh >"$out"
cat "$out"
rate() { awk -v m="$1" '$1 == m && $7 == "commands/s" { printf "%.1f", $6 / 1e6 }' "$out"; }
instr() { awk -v m="$1:" '$1 == m { print $2 }' "$out"; }
for m in version control; do
    [ -n "$(rate $m)" ] && [ -n "$(instr $m)" ] || { echo "no $m figures in $out" >&2; exit 1; }
done
echo "| version query through the proxy (host build, optimised, no sanitizers) | about $(rate version) million commands/s, $(thousands "$(instr version)") firmware instructions a command |"
echo "| control call on an open channel (read a video PLL rate) | about $(rate control) million commands/s, $(thousands "$(instr control)") firmware instructions a command |"
echo "> The proxy's instruction counts are x86 instructions of firmware source files (callgrind, the"
echo "> difference between a run of 1,000 and of 2,000 commands), not Cortex-M3 cycles."
