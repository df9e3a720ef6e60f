# The end-to-end latency of a host command under load (tests/bench/
# latency_bench): a control call on an open channel of the video PLL driver
# (read a rate), sent once a tick at the start of the tick for 120 ticks,
# while 64 capture channels run (four instances of 16, a field every 4
# ticks, the host keeping them supplied) and three requests of 64 frames,
# each frame with a run-time record, stay in flight on a 64-channel scaler
# handle (a request every 13 ticks, so that completions fall on every tick
# of the capture list's 8-tick period; the completion that frees a set
# hands the next to the request layer's builder task). Each call, from its notify to the firmware's write of
# its answer, is one window of the kernel simulation's probe: everything
# the firmware runs meanwhile in its tasks and handlers (the handlers and
# the tasks above the command's, the command itself), counted by the
# stretch rule. The firmware takes no virtual time in the simulation, so a
# call's virtual time is what it waits for time to pass; its instructions
# are the measure, given as time at 200 MHz (Cortex-M3 instructions by the
# factor, one a cycle).
set -eu
. tools/bench.d/common
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "python3 not installed" >&2; exit 1; }
bench_build latency_bench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/calls"
valgrind --tool=callgrind --collect-atstart=no --compress-strings=no --compress-pos=no \
    --callgrind-out-file="$tmp/calls/cg" "$(bench_dir)/tests/bench/latency_bench" 120 >"$tmp/out" 2>"$tmp/log" ||
    { tail -n 30 "$tmp/log" "$tmp/out" >&2; exit 1; }
cat "$tmp/out" >&2
python3 tools/bench.d/stretches.py . "$(bench_dir)" "$tmp/calls" >"$tmp/res"
cat "$tmp/res" >&2
worst=$(awk -F'\t' '$1 != "#" { print; exit }' "$tmp/res")
n=$(echo "$worst" | cut -f1)
what=$(echo "$worst" | cut -f3 | sed 's/^window //')
ticks=$(awk '/ worst [0-9]+ ticks/ { print $(NF - 1) }' "$tmp/out")
us=$(awk -v n="$n" -v f="$(m3_factor)" 'BEGIN { printf "%.0f", n * f / 200 }')
echo "| end-to-end latency of a control call (read a video PLL rate through the proxy, notify to answer) while 64 capture channels run and 64-frame scaler requests with a run-time record a frame complete (the worst of 120 calls, one at the start of each tick) | $X86: $(thousands "$n") from the notify to the answer, everything the firmware runs meanwhile (about $(thousands "$us") us at 200 MHz by the factor; $what); virtual time ${ticks} ticks (the simulation's firmware takes none) |"
