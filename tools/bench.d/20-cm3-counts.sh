# Instruction counts on the emulated Cortex-M3 (QEMU -icount, the counting
# images of tools/checks.d/cm3-qemu.sh): the kernel's task switch, pend/post
# pair and interrupt entry, and the video PLL divider search's worst case
# over its table of met and refused rates.
set -eu
. tools/bench.d/common
cm3_build
out=build/bench.d/cm3-qemu.txt
sh tools/checks.d/cm3-qemu.sh >"$out"
cat "$out"
k() { awk -v t="$1" 'index($0, t) { sub(/.*: */, ""); print $1; exit }' "$out"; }
echo "| Cortex-M3 task switch on a semaphore post (QEMU, \`-icount\`) | $(k 'task switch on semaphore post:') instructions |"
echo "| semaphore pend/post pair without a switch | $(k 'semaphore pend/post pair') instructions |"
echo "| interrupt entry to the woken task | $(k 'interrupt entry to task wake-up:') instructions |"
awk '/^  worst: / {
        worst = $2; rate = $0; sub(/.*output [0-9]+ /, "", rate); sub(/ kHz.*/, "", rate)
        out = $0; sub(/.*\(output /, "", out); sub(/ .*/, "", out)
        met = $0; sub(/.*worst met /, "", met); sub(/,.*/, "", met)
        verb = ($0 ~ /status 0 /) ? "meeting" : "refusing"
     }
     /^ +[0-9]+  output / { n++ }
     END { printf "%s %s %s %s %d %s\n", worst, rate, out, met, n, verb }' "$out" |
    { read -r worst rate output met n verb
      names="VENC_RF VENC_D VENC_A HDMI"
      oname=$(echo "$names" | awk -v i="$output" '{ print $(i + 1) }')
      echo "| video PLL divider search on the Cortex-M3 (QEMU, $n met and refused rates) | at most $(thousands "$worst") instructions ($verb $(thousands "$rate") kHz on $oname); a met rate at most $(thousands "$met") |"; }
echo "> The Cortex-M3 counts are instructions of the firmware's own objects on the emulated MPS2 AN385 board"
echo "> (\`tools/checks.d/cm3-qemu.sh\`, which fails when a video PLL rate of its table takes more than 33,000)."
