#!/bin/sh
# Benchmark of the video PLL divider search on the emulated Cortex-M3 (not a
# test): every integer kHz rate of VENC_D (1 to 2,000,000 kHz: above that
# every target lies over the DCO range and is refused at once; VENC_RF and
# VENC_A take the same path) and of HDMI (1 to 429,497 kHz: above it the
# rounded target no longer fits 32 bits), timed by the counting image of
# the smoke build (tarnos_cm3_pll.elf "sweep", the SysTick counter under
# QEMU's instruction counting, about 40 instructions a count), in parts run
# side by side (JORVEX_JOBS). The slowest met and refused rates of the sweep
# are then counted exactly, instruction by instruction, by
# tools/checks.d/cm3-qemu.sh (which fails above its bound).
#   tools/bench-pllsweep.sh      (uses the Cortex-M3 build, JORVEX_CM3_BUILD)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. tools/bench.d/common
build=${JORVEX_CM3_BUILD:-build/cm3}
pll="$build/tests/cm3/smoke/tarnos_cm3_pll.elf"
[ -f "$pll" ] || { echo "bench-pllsweep: missing $pll (Cortex-M3 build failed?)" >&2; exit 1; }
cmake -DBUILD="$build" -P cmake/arm-cm3-check.cmake

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
parts=$(jobs)
sweep() { # output first last
    qemu-system-arm -machine mps2-an385 -cpu cortex-m3 -display none -serial stdio -monitor none \
        -semihosting-config "enable=on,target=native,arg=sweep $1 $2 $3" -icount shift=0,sleep=off \
        -kernel "$pll" >"$tmp/sweep.$1.$2" 2>&1 && grep -q '^BENCH DONE' "$tmp/sweep.$1.$2" ||
        { cat "$tmp/sweep.$1.$2" >&2; echo "bench-pllsweep: sweep $1 $2..$3 failed" >&2; return 1; }
}
# Run the parts of both outputs, at most $parts at a time.
running=0
pids=""
for range in "1 1 2000000" "3 1 429497"; do
    set -- $range
    out=$1 first=$2 last=$3
    step=$(( (last - first + parts) / parts ))
    a=$first
    while [ "$a" -le "$last" ]; do
        b=$((a + step - 1))
        [ "$b" -le "$last" ] || b=$last
        sweep "$out" "$a" "$b" &
        pids="$pids $!"
        running=$((running + 1))
        if [ "$running" -ge "$parts" ]; then
            for p in $pids; do wait "$p"; done
            pids=""
            running=0
        fi
        a=$((b + 1))
    done
done
for p in $pids; do wait "$p"; done

cat "$tmp"/sweep.* | grep '^SWEEP output' |
    awk '{ met[$3] += $6; ref[$3] += $8 }
         END { for (o in met) printf "sweep of output %s: %d met, %d refused rates\n", o, met[o], ref[o] }' | sort
# The twelve slowest of each kind: one timer count is about 40 instructions,
# so the exact worst is among them unless more than twelve lie within a
# count or two of it (said below when they do).
cand=""
for kind in met refused; do
    grep -h "^SWEEP $kind " "$tmp"/sweep.* | awk '{ print $7, $4, $5 }' | sort -n -r | head -12 >"$tmp/$kind"
    top=$(head -1 "$tmp/$kind" | cut -d' ' -f1)
    low=$(tail -1 "$tmp/$kind" | cut -d' ' -f1)
    [ $((top - low)) -gt 2 ] || echo "bench-pllsweep: the twelve slowest $kind rates lie within $((top - low)) counts: the worst may be another" >&2
    cand="$cand $(awk '{ printf "%s %s ", $2, $3 }' "$tmp/$kind")"
done
JORVEX_PLL_RATES="$cand" sh tools/checks.d/cm3-qemu.sh >"$tmp/exact"
sed -n '/^video PLL/,$p' "$tmp/exact"
