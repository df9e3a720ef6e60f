# The memory-to-memory scaler (tests/bench/sc_bench): firmware instructions
# per request build (process-frames of one 720 x 480 -> 360 x 240 YUYV
# frame on instance 1, with its submission and post) and per completion
# (the list manager's handlers with the driver's callback), counted with
# callgrind in the optimised build without sanitizers. Only the measured
# calls are collected (--toggle-collect); the difference of a run of 200 and
# of 400 requests divided by 200 gives the figure. And the create of a
# 64-channel handle (one run, only benchCreate collected), in the bench build
# and in the same build without auto-vectorisation (scalar_bench_build). And
# one process-frames of 64 frames on a 64-channel handle, each frame with a
# run-time record of its own that names four records (one run, only the
# counted call collected): read, checked and queued behind two requests
# that hold both descriptor sets (benchQueue), and on an idle handle read,
# checked, built and submitted (benchBuild).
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
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*benchQueue*' \
    --callgrind-out-file="$tmp/rt-queued" "$bench" rt64 queued >&2
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*benchBuild*' \
    --callgrind-out-file="$tmp/rt-built" "$bench" rt64 built >&2
rtQueued=$(fwcost "$tmp/rt-queued")
rtBuilt=$(fwcost "$tmp/rt-built")
build=$(count build '*benchProcess*')
done_=$(count done 'mlmSendIntrIsr*' 'mlmListCompleteIsr*')
rm -rf "$tmp"
echo "| scaler per request: build and submission (one 720 x 480 -> 360 x 240 YUYV frame, \`JorvMdrv_scProcessFrms\`) / completion (list manager's handler and the driver's callback) | $X86: $(thousands "$build") ($(frame_pct "$build")) / $(thousands "$done_") ($(frame_pct "$done_")) of a frame |"
echo "| scaler create of a 64-channel handle (per-channel mode, 720 x 480 -> 360 x 240) | $X86: $(thousands "$create") ($(frame_pct "$create") of a frame); built without the host compiler's vectorisation $(thousands "$createScalar") ($(frame_pct "$createScalar")) |"
echo "| scaler process-frames of 64 frames with a run-time record each (64-channel handle, each record naming its input and output sizes, crop and scaler records): read, checked and queued behind two running requests / read, checked, built and submitted | $X86: $(thousands "$rtQueued") ($(frame_pct "$rtQueued")) / $(thousands "$rtBuilt") ($(frame_pct "$rtBuilt")) of a frame |"
