#!/bin/sh
# The kernel port's smoke image on the emulated Cortex-M3 board (QEMU
# mps2-an385): runs the port's tests and reads the image's own result line
# ("SMOKE PASS: ..." or "SMOKE FAIL: ...") from the board's serial port,
# failing on a missing or failed result. The overrun image must
# fail: a test that runs past its stack is reported and ends the run. Then
# the counting images under QEMU's deterministic instruction counting
# (-icount shift=0, one instruction per translation block, execution trace)
# for the figures: instructions for a task switch on a semaphore post, a
# pend/post pair and an interrupt entry to a task wake-up; the video PLL
# divider search over a table of met and refused rates, each at most
# PLL_MAX instructions; the calibration image's pieces of driver-like work
# (tests/bench/calib_work), one window each.
# Uses the Cortex-M3 build in build/cm3 (made by tools/test before the checks).
set -u
build=${JORVEX_CM3_BUILD:-build/cm3}
# Figures only from a build with the toolchain file's current flags.
cmake -DBUILD="$build" -P "$(dirname "$0")/../../cmake/arm-cm3-check.cmake" || exit 1
dir="$build/tests/cm3/smoke"
smoke="$dir/tarnos_cm3_smoke.elf"
bench="$dir/tarnos_cm3_bench.elf"
pll="$dir/tarnos_cm3_pll.elf"
calib="$dir/tarnos_cm3_calib.elf"
overflow="$dir/tarnos_cm3_overflow.elf"
PLL_MAX=33000
for f in "$smoke" "$bench" "$pll" "$calib" "$overflow"; do
    [ -f "$f" ] || { echo "cm3-qemu: missing $f (Cortex-M3 build failed?)"; exit 1; }
done
command -v qemu-system-arm >/dev/null || { echo "cm3-qemu: qemu-system-arm not installed"; exit 1; }

qemu() {
    timeout 60 qemu-system-arm -machine mps2-an385 -cpu cortex-m3 -display none -serial stdio -monitor none \
        -semihosting-config enable=on,target=native -icount shift=0,sleep=off "$@"
}

# ---- counted windows: the instructions from each return of benchStart to
# the next entry of benchEnd in an execution trace, one line each ("*" when
# the tick's handler ran inside)
windows() { # image trace
    start=$(arm-none-eabi-nm "$1" | awk '$3 == "benchStart" { print $1 }')
    end=$(arm-none-eabi-nm "$1" | awk '$3 == "benchEnd" { print $1 }')
    tick=$(arm-none-eabi-nm "$1" | awk '$3 == "Tarnos_cm3SysTick" { print $1 }')
    # Streamed (the trace is long): a rewound line is the one before it.
    awk -v s="$start" -v e="$end" -v t="$tick" '
        function count(p) {
            if (p == s) { inw = 1; c = 0; tk = 0; return }
            if (p == e && inw) { printf "%d%s\n", c, tk ? "*" : ""; inw = 0; return }
            if (inw) { c++; if (p == t) tk = 1 }
        }
        /^Trace/ { if (have) count(last); match($0, /\[[0-9a-f]+\/[0-9a-f]+\//); a = substr($0, RSTART + 1, RLENGTH - 2)
                   sub(/^[0-9a-f]+\//, "", a); last = a; have = 1; next }
        /rewound execution of TB/ { have = 0; next }
        END { if (have) count(last) }' "$2"
}

# ---- a counting image run: its windows in $dir/NAME.counts, its lines
# that begin with TAG (one a window, in order) in $dir/NAME.names
counted() { # name image tag [qemu options]
    name=$1
    image=$2
    tag=$3
    shift 3
    log="$dir/$name.trace"
    qemu -singlestep -d exec,nochain -D "$log" "$@" -kernel "$image" >"$dir/$name.out" 2>&1 || {
        cat "$dir/$name.out"; echo "cm3-qemu: the $name counting image failed"; return 1; }
    windows "$image" "$log" >"$dir/$name.counts"
    rm -f "$log"
    grep "^$tag " "$dir/$name.out" >"$dir/$name.names"
    if [ "$(wc -l <"$dir/$name.counts")" -ne "$(wc -l <"$dir/$name.names")" ] || [ ! -s "$dir/$name.names" ]; then
        echo "cm3-qemu: $(wc -l <"$dir/$name.counts") $name windows for $(wc -l <"$dir/$name.names") lines"
        return 1
    fi
    grep -q '\*' "$dir/$name.counts" && { echo "cm3-qemu: a tick fell into a $name window"; return 1; }
    return 0
}

# ---- the video PLL divider search, one window per rate: the image's table,
# or the rates of JORVEX_PLL_RATES ("OUTPUT KHZ ..."; then only these are
# counted, for tools/bench-pllsweep.sh)
pll_counts() {
    counted pll "$pll" PLL -semihosting-config "enable=on,target=native,arg=${JORVEX_PLL_RATES:-}" || return 1
    echo "video PLL divider search (instructions per rate, at most $PLL_MAX):"
    paste -d' ' "$dir/pll.counts" "$dir/pll.names" | awk -v max="$PLL_MAX" '
        { n = $1; sub(/^[0-9]+ PLL /, ""); printf "  %6d  %s\n", n, $0
          if (n > worst) { worst = n; wl = $0 }
          if ($0 ~ /status 0 /) { if (n > wm) wm = n } else if (n > wr) wr = n
          if (n > max) bad = 1 }
        END { printf "  worst: %d (%s); worst met %d, worst refused %d\n", worst, wl, wm, wr; exit bad }' || {
        echo "cm3-qemu: a PLL rate took more than $PLL_MAX instructions"; return 1; }
}

# ---- the calibration pieces, one window each ("  COUNT  calib NAME")
calib_counts() {
    counted calib "$calib" CALIB || return 1
    echo "calibration pieces (instructions per piece):"
    paste -d' ' "$dir/calib.counts" "$dir/calib.names" | awk '{ printf "  %6d  calib %s\n", $1, $3 }'
}
[ -z "${JORVEX_PLL_RATES:-}" ] || { pll_counts; exit $?; }

# ---- the port's tests
out="$dir/smoke.out"
qemu -kernel "$smoke" >"$out" 2>&1
rc=$?
cat "$out"
status=0
if [ $rc -ne 0 ]; then
    echo "cm3-qemu: the smoke image ended with status $rc (124: time-out)"
    status=1
fi
result=$(grep -E '^SMOKE (PASS|FAIL):' "$out" || true)
if [ -z "$result" ]; then
    echo "cm3-qemu: no result line from the smoke image"
    status=1
elif [ "$(printf '%s\n' "$result" | wc -l)" -ne 1 ] || ! printf '%s\n' "$result" | grep -q '^SMOKE PASS:'; then
    echo "cm3-qemu: the smoke image's result: $result"
    status=1
fi

# ---- a test that overruns its stack fails the run
qemu -kernel "$overflow" >"$dir/overflow.out" 2>&1
rc=$?
if [ $rc -eq 0 ] || ! grep -q '^tarnos: fatal: task stack overflow' "$dir/overflow.out"; then
    cat "$dir/overflow.out"
    echo "cm3-qemu: the overrunning test was not reported (status $rc)"
    status=1
else
    echo "overrun check: $(grep '^tarnos: ' "$dir/overflow.out" | tr '\n' ' ')(status $rc)"
fi
[ $status -eq 0 ] || exit 1

# ---- instruction counts
log="$dir/bench.trace"
qemu -singlestep -d exec,nochain -D "$log" -kernel "$bench" >"$dir/bench.out" 2>&1 || {
    cat "$dir/bench.out"; echo "cm3-qemu: the counting image failed"; exit 1; }
sym() { arm-none-eabi-nm "$bench" | awk -v n="$1" '$3 == n { print $1 }'; }
start=$(sym benchStart)
end=$(sym benchEnd)
tick=$(sym Tarnos_cm3SysTick)
dispatch=$(sym Tarnos_cm3HwiDispatch)
# One trace line per executed instruction; a line the emulator rewound (an
# I/O instruction re-run under instruction counting) is not counted twice.
# Windows 1-3 start after a benchStart call; window 4 at the first
# instruction of the interrupt dispatcher (the exception entry itself is
# not an instruction).
counts=$(awk -v s="$start" -v e="$end" -v t="$tick" -v d="$dispatch" '
    function pcof(line, a) {
        match(line, /\[[0-9a-f]+\/[0-9a-f]+\//); a = substr(line, RSTART + 1, RLENGTH - 2)
        sub(/^[0-9a-f]+\//, "", a); return a
    }
    /^Trace/ { n++; pc[n] = pcof($0); next }
    /rewound execution of TB/ { if (n > 0) n--; next }
    END {
        for (i = 1; i <= n; i++) {
            p = pc[i]
            if (p == s && k < 3) { inw = 1; c = 0; tk = 0; continue }
            if (p == d && k == 3 && !inw) { inw = 1; c = 0; tk = 0 }
            if (p == e && inw) { printf "%d%s ", c, tk ? "*" : ""; inw = 0; k++; continue }
            if (inw) { c++; if (p == t) tk = 1 }
        }
    }' "$log")
set -- $counts
if [ $# -ne 4 ]; then
    echo "cm3-qemu: expected 4 measured windows, got: $counts"
    exit 1
fi
case "$counts" in *"*"*) echo "cm3-qemu: a tick fell into a measured window: $counts"; exit 1 ;; esac
echo "instructions (QEMU -icount shift=0, counted between marker calls):"
echo "  task switch on semaphore post:        $2"
echo "  semaphore pend/post pair (no switch):  $3"
echo "  interrupt entry to task wake-up:       $4 (first handler instruction to the woken task)"
rm -f "$log"

pll_counts || exit 1
calib_counts
