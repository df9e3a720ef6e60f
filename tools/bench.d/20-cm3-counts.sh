# Instruction counts on the emulated Cortex-M3 (QEMU -icount, the counting
# images of tools/checks.d/cm3-qemu.sh): the kernel's task switch, pend/post
# pair and interrupt entry; the video PLL divider search over its table of
# met and refused rates and over a sweep of every integer kHz rate
# (tools/bench-pllsweep.sh), the slowest of the sweep counted exactly.
set -eu
. tools/bench.d/common
cm3_build
out=build/bench.d/cm3-qemu.txt
sh tools/checks.d/cm3-qemu.sh >"$out"
cat "$out"
sweep=build/bench.d/pllsweep.txt
sh tools/bench-pllsweep.sh >"$sweep"
cat "$sweep"
k() { awk -v t="$1" 'index($0, t) { sub(/.*: */, ""); print $1; exit }' "$out"; }
echo "| task switch on a semaphore post | $(k 'task switch on semaphore post:') $M3 |"
echo "| semaphore pend/post pair without a switch | $(k 'semaphore pend/post pair') $M3 |"
echo "| interrupt entry to the woken task | $(k 'interrupt entry to task wake-up:') $M3 |"
names="VENC_RF VENC_D VENC_A HDMI"
# worst met / refused of a list of "  COUNT  output O KHZ kHz: status S ..." lines
worst() { # file met|refused
    awk -v want="$2" '/^ +[0-9]+  output / {
            met = ($0 ~ /status 0 /) ? "met" : "refused"
            if (met == want && $1 > w) { w = $1; o = $3; r = $4 } }
        END { print w, o, r }' "$1"
}
desc() { # count output kHz
    oname=$(echo "$names" | awk -v i="$2" '{ print $(i + 1) }')
    echo "$(thousands "$1") ($(thousands "$3") kHz on $oname)"
}
n=$(grep -c '^ \+[0-9]\+  output ' "$out")
echo "| video PLL divider search, the table's $n met and refused rates | $M3: worst met $(desc $(worst "$out" met)), worst refused $(desc $(worst "$out" refused)) |"
swept=$(awk '/^sweep of output/ { n += $5 + $7 } END { print n }' "$sweep")
echo "| video PLL divider search, every integer kHz rate (VENC_D 1 to 2,000,000 kHz, HDMI 1 to 429,497 kHz: $(thousands "$swept") rates) | $M3: worst met $(desc $(worst "$sweep" met)), worst refused $(desc $(worst "$sweep" refused)) |"
echo "> The Cortex-M3 counts are instructions of the firmware's own objects on the emulated MPS2 AN385 board"
echo "> (\`tools/checks.d/cm3-qemu.sh\`, which fails when a counted video PLL rate takes more than 33,000). The"
echo "> sweep (\`tools/bench-pllsweep.sh\`) times every rate by the emulated SysTick counter and counts its 12"
echo "> slowest met and 12 slowest refused rates exactly; VENC_RF and VENC_A take VENC_D's path, higher rates"
echo "> are refused by the range test at once."
