# The noise filter (tests/bench/nsf_bench): firmware instructions per
# request build (process-frames of one 720 x 480 YUYV 4:2:2 frame filtered
# to YUV 4:2:0 semi-planar on a one-channel handle, both filters on, with
# its submission and post) and per completion (the list manager's handlers
# with the driver's callback), counted with callgrind in the optimised
# build without sanitizers. Only the measured calls are collected
# (--toggle-collect); the difference of a run of 200 and of 400 requests
# divided by 200 gives the figure.
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build nsf_bench
bench="$bdir/tests/bench/nsf_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

build=$(request_cost '*benchProcess*' "$bench" count)
done_=$(request_cost 'mlmSendIntrIsr* mlmListCompleteIsr*' "$bench" count)
echo "| noise filter per request: build and submission (one 720 x 480 YUYV 4:2:2 frame to YUV 4:2:0 semi-planar, both filters on, \`Jorv_nsfProcessFrames\`) / completion (list manager's handler and the driver's callback) | $X86: $(thousands "$build") ($(frame_pct "$build")) / $(thousands "$done_") ($(frame_pct "$done_")) of a frame |"
