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
echo "| version query through the proxy | $X86: $(thousands "$(instr version)") a command; the host simulation runs about $(rate version) million commands/s (wall clock, optimised host build) |"
echo "| control call on an open channel (read a video PLL rate) | $X86: $(thousands "$(instr control)") a command; the host simulation runs about $(rate control) million commands/s |"
echo "> x86 counts are x86 instructions of the firmware's own sources (and what they inline from firmware"
echo "> headers) in the host simulation, counted by callgrind as the difference of two runs of different"
echo "> length; the simulation's kernel, models and the test's code are left out (the source rule; the"
echo "> stretch and latency figures count by the stretch rule, below their table). A share of a frame is the"
echo "> count times the Cortex-M3-per-x86 factor (first row), divided by the 3,333,333 cycles of a 60 Hz"
echo "> frame at 200 MHz, one cycle an instruction: an estimate. The factor is the largest of its"
echo "> calibrations, each the same code counted on the emulated Cortex-M3 and in the simulation with"
echo "> everything it executes; they range as the row gives, copies highest (the host build turns them into"
echo "> vector instructions the Cortex-M3 does not have), so the estimates err on the long side for most"
echo "> code. The scaler create, the figure closest to its bound, is also counted in the same"
echo "> build without vectorisation. The commands/s figures time the host simulation, not the Cortex-M3."
