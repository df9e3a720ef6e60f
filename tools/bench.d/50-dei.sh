# The memory-to-memory deinterlacer (tests/bench/dei_bench): firmware
# instructions per request build (process-frames of one deinterlaced
# 720 x 240 field on instance 0, with its submission and post) and per
# completion (the list manager's handlers with the driver's callback),
# counted with callgrind in the optimised build without sanitizers. Only the
# measured calls are collected (--toggle-collect); the difference of a run of
# 200 and of 400 requests divided by 200 gives the figure.
# Requests per second in virtual time: the same requests, 1,000 of them, with
# the deinterlacer path model taking 200 pixels a microsecond (200,000 a
# 1 ms tick) of each deinterlaced 720 x 480 frame; the firmware takes no
# virtual time, so the figure is the path's.
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build dei_bench
bench="$bdir/tests/bench/dei_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

tmp=$(mktemp -d)
count() { # name toggle...
    name=$1
    shift
    toggles=""
    for t in "$@"; do toggles="$toggles --toggle-collect=$t"; done
    for n in 200 400; do
        # shellcheck disable=SC2086
        valgrind --tool=callgrind $toggles --callgrind-out-file="$tmp/$name.$n" "$bench" "$n" >&2
    done
    a=$(fwcost "$tmp/$name.200")
    b=$(fwcost "$tmp/$name.400")
    echo $(( (b - a) / 200 ))
}
build=$(count build '*benchProcess*')
done_=$(count done 'mlmSendIntrIsr*' 'mlmListCompleteIsr*')
rm -rf "$tmp"
rate=200000
reqs=1000
ticks=$("$bench" "$reqs" "$rate" | awk '/requests completed in/ { print $(NF - 1) }')
[ -n "$ticks" ] && [ "$ticks" -gt 0 ] || { echo "dei_bench: no virtual time" >&2; exit 1; }
persec=$(( reqs * 1000 / ticks ))
echo "| deinterlacer per request: build and submission (one deinterlaced 720 x 240 field, \`JorvMdrv_deiProcessFrms\`) / completion (list manager's handler and the driver's callback) | $X86: $(thousands "$build") ($(frame_pct "$build")) / $(thousands "$done_") ($(frame_pct "$done_")) of a frame |"
echo "| deinterlacer requests per second of virtual time (one 720 x 240 field deinterlaced to 720 x 480 a request) | $(thousands "$persec") requests/s ($(( ticks * 1000 / reqs )) us a request): the path model's rate of 200 pixels a microsecond, the firmware takes no virtual time; it shows the driver keeps the path busy |"
