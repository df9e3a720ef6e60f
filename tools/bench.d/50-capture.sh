# The capture list task (tests/bench/capture_bench): firmware instructions
# per wake-up with 1, 4 and 16 channels of one instance running, and with
# all four instances of 16 channels, every channel finishing one field into
# a host frame and re-arming its descriptor at every wake-up (the clock
# ISR, the lock, the posts and their read-back, the completion interrupts,
# the scan, the callbacks, the host-memory copies), counted with callgrind
# in the optimised build without sanitizers. The bench collects only while
# the list task runs (--collect-atstart=no and its own toggles); the
# difference of a run of 200 and of 400 wake-ups divided by 200 gives the
# figure. The four-instance wake-up's duration: the ticks (1 ms) its posts
# spent asleep in the longest period, as the bench reports them, plus its
# instructions at the measured Cortex-M3 factor, one a cycle at 200 MHz,
# as a share of the 8-tick period.
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build capture_bench
bench="$bdir/tests/bench/capture_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

tmp=$(mktemp -d)
count() { # channels [instances]
    k=${2:-1}
    for n in 200 400; do
        [ -f "$tmp/$1.$k.$n" ] ||
            valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$tmp/$1.$k.$n" \
                "$bench" "$1" "$n" "$k" >"$tmp/$1.$k.$n.out"
        cat "$tmp/$1.$k.$n.out" >&2
    done
    a=$(fwcost "$tmp/$1.$k.200")
    b=$(fwcost "$tmp/$1.$k.400")
    echo $(( (b - a) / 200 ))
}
one=$(count 1)
four=$(count 4)
sixteen=$(count 16)
all=$(count 16 4)
asleep=$(sed -n 's/.* \([0-9][0-9]*\) ticks asleep in posts in the longest period.*/\1/p' "$tmp/16.4.400.out")
rm -rf "$tmp"
[ -n "$asleep" ] || { echo "capture_bench printed no ticks asleep" >&2; exit 1; }
echo "capture: $one $four $sixteen firmware instructions a wake-up; 4 x 16 channels: $all, $asleep ticks asleep" >&2
period_pct() { # x86 count, ticks asleep: the share of the 8 ticks of 1 ms (200,000 cycles each)
    awk -v n="$1" -v t="$2" -v f="$(m3_factor)" 'BEGIN { printf "%.1f %%", 100 * (t * 200000 + n * f) / (8 * 200000) }'
}
echo "| capture list task, one wake-up in which every channel finishes a field (1 / 4 / 16 channels; 16 go out in two posts) | $X86: $(thousands "$one") ($(frame_pct "$one")) / $(thousands "$four") ($(frame_pct "$four")) / $(thousands "$sixteen") ($(frame_pct "$sixteen")) of a frame |"
echo "| capture wake-up at 4 instances of 16 channels (64 pixel-multiplexed YUYV channels, every one finishing a field into a host frame and re-armed at every wake-up: 8 posts of 8 descriptors) | $X86: $(thousands "$all"); duration $(period_pct "$all" "$asleep") of its period ($asleep ticks asleep in posts in the longest period, the instructions at the Cortex-M3 factor and 200 MHz) |"
echo "> A capture list post does not poll for the list's completion: it waits asleep for the list's"
echo "> completion interrupt (at most two ticks), and after the stop sleeps until the list is idle; the"
echo "> waits are the kernel's, not counted in the instructions."
