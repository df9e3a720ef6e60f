# The capture list task (tests/bench/capture_bench): firmware instructions
# per wake-up with 1, 4 and 16 channels running, every channel finishing one
# field into a host frame and re-arming its descriptor at every wake-up
# (the clock ISR, the lock, the post and its read-back, the scan, the
# callback, the host-memory copies), counted with callgrind in the optimised
# build without sanitizers. The bench collects only while the list task
# runs (--collect-atstart=no and its own toggles); the difference of a run
# of 200 and of 400 wake-ups divided by 200 gives the figure.
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build capture_bench
bench="$bdir/tests/bench/capture_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

tmp=$(mktemp -d)
count() { # channels
    for n in 200 400; do
        [ -f "$tmp/$1.$n" ] ||
            valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$tmp/$1.$n" "$bench" "$1" "$n" >&2
    done
    a=$(fwcost "$tmp/$1.200")
    b=$(fwcost "$tmp/$1.400")
    echo $(( (b - a) / 200 ))
}
one=$(count 1)
four=$(count 4)
sixteen=$(count 16)
rm -rf "$tmp"
echo "capture: $one $four $sixteen firmware instructions a wake-up" >&2
echo "| capture list task, one wake-up in which every channel finishes a field (1 / 4 / 16 channels; 16 go out in two posts) | $X86: $(thousands "$one") ($(frame_pct "$one")) / $(thousands "$four") ($(frame_pct "$four")) / $(thousands "$sixteen") ($(frame_pct "$sixteen")) of a frame |"
echo "> A capture list post does not poll for the list's completion: it sleeps the tick every post is"
echo "> followed by while the list runs, then looks at the completion once a tick (at most twice), and"
echo "> after the stop sleeps until the list is idle; the sleeps are the kernel's, not counted here."
