# The memory-to-memory scaler (tests/bench/sc_bench): firmware instructions
# per request build (process-frames of one 720 x 480 -> 360 x 240 YUYV
# frame on instance 1, with its submission and post) and per completion
# (the list manager's handlers with the driver's callback), counted with
# callgrind in the optimised build without sanitizers. Only the measured
# calls are collected (--toggle-collect); the difference of a run of 200 and
# of 400 requests divided by 200 gives the figure. And the create of a
# 64-channel handle (one run, only benchCreate collected), in the bench build
# and in the same build without auto-vectorisation (scalar_bench_build).
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build sc_bench
bench="$bdir/tests/bench/sc_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

tmp=$(mktemp -d)
count() { # name toggle...
    name=$1
    shift
    toggles=""
    for t in "$@"; do toggles="$toggles --toggle-collect=$t"; done
    for n in 200 400; do
        # shellcheck disable=SC2086
        valgrind --tool=callgrind $toggles --callgrind-out-file="$tmp/$name.$n" "$bench" count "$n" >&2
    done
    a=$(fwcost "$tmp/$name.200")
    b=$(fwcost "$tmp/$name.400")
    echo $(( (b - a) / 200 ))
}
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*benchCreate*' \
    --callgrind-out-file="$tmp/create" "$bench" create64 >&2
create=$(fwcost "$tmp/create")
scalar_bench_build sc_bench
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*benchCreate*' \
    --callgrind-out-file="$tmp/create-scalar" "$(scalar_bench_dir)/tests/bench/sc_bench" create64 >&2
createScalar=$(JORVEX_BENCH_BUILD=$(scalar_bench_dir) fwcost "$tmp/create-scalar")
build=$(count build '*benchProcess*')
done_=$(count done 'mlmSendIntrIsr*' 'mlmListCompleteIsr*')
rm -rf "$tmp"
echo "| scaler per request: build and submission (one 720 x 480 -> 360 x 240 YUYV frame, \`JorvMdrv_scProcessFrms\`) / completion (list manager's handler and the driver's callback) | $X86: $(thousands "$build") ($(frame_pct "$build")) / $(thousands "$done_") ($(frame_pct "$done_")) of a frame |"
echo "| scaler create of a 64-channel handle (per-channel mode, 720 x 480 -> 360 x 240) | $X86: $(thousands "$create") ($(frame_pct "$create") of a frame); built without the host compiler's vectorisation $(thousands "$createScalar") ($(frame_pct "$createScalar")) |"
