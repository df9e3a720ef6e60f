# The capture list task (tests/bench/capture_bench): firmware instructions
# per wake-up with 1, 4 and 16 channels running, every channel finishing one
# field into a host frame and re-arming its descriptor at every wake-up
# (the clock ISR, the lock, the post with its polls, the scan, the callback),
# counted with callgrind in the optimised build without sanitizers. The bench
# collects only while the list task runs (--collect-atstart=no and its own
# toggles); the difference of a run of 200 and of 400 wake-ups divided by
# 200 gives the figure, whole and without the completion polls. The 8-tick
# period is 1,600,000 cycles at 200 MHz.
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build capture_bench
bench="$bdir/tests/bench/capture_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

tmp=$(mktemp -d)
# The post's busy polls for list completion: the VPDMA model completes a
# list when it runs it, not again after the stop request, so the second
# poll always reads its 1,000 times.
polls='completionPoll|GetListCompleteStatus'
count() { # channels [function-regex]
    for n in 200 400; do
        [ -f "$tmp/$1.$n" ] ||
            valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$tmp/$1.$n" "$bench" "$1" "$n" >&2
    done
    a=$(fwcost "$tmp/$1.200" "${2:-}")
    b=$(fwcost "$tmp/$1.400" "${2:-}")
    echo $(( (b - a) / 200 ))
}
one=$(count 1)
four=$(count 4)
sixteen=$(count 16)
p1=$(count 1 "$polls")
p4=$(count 4 "$polls")
p16=$(count 16 "$polls")
rm -rf "$tmp"
echo "capture: $one $four $sixteen firmware instructions a wake-up, of them $p1 $p4 $p16 in completion polls" >&2
echo "| capture list task, one wake-up in which every channel finishes a field (1 / 4 / 16 channels; 16 go out in two posts) | $X86: $(thousands "$one") ($(frame_pct "$one")) / $(thousands "$four") ($(frame_pct "$four")) / $(thousands "$sixteen") ($(frame_pct "$sixteen")) of a frame; without the posts' completion polls $(thousands $((one - p1))) / $(thousands $((four - p4))) / $(thousands $((sixteen - p16))) |"
echo "> The capture figures include the post's two busy polls for list completion: the simulated VPDMA"
echo "> reports a list complete when it runs it, not again after the stop request, so the second poll"
echo "> always reads its 1,000 times; how soon it ends on the hardware is not known here."
