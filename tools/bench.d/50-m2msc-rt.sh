# The memory-to-memory scaler's reading of a large request
# (tests/bench/sc_bench rt64): one process-frames of 64 frames on a
# 64-channel handle, each frame with a run-time record of its own that names
# four records, counted with callgrind in the optimised build without
# sanitizers (only the counted call collected): read, checked and queued
# behind two requests that hold both descriptor sets, and on an idle handle
# read, checked, built and submitted.
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build sc_bench
bench="$bdir/tests/bench/sc_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

tmp=$(mktemp -d)
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*benchQueue*' \
    --callgrind-out-file="$tmp/queued" "$bench" rt64 queued >&2
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*benchBuild*' \
    --callgrind-out-file="$tmp/built" "$bench" rt64 built >&2
queued=$(fwcost "$tmp/queued")
built=$(fwcost "$tmp/built")
rm -rf "$tmp"
echo "| scaler process-frames of 64 frames with a run-time record each (64-channel handle, each record naming its input and output sizes, crop and scaler records): read, checked and queued behind two running requests / read, checked, built and submitted | $X86: $(thousands "$queued") ($(frame_pct "$queued")) / $(thousands "$built") ($(frame_pct "$built")) of a frame |"
