# The longest section with interrupts disabled or masked, per scenario, in
# x86 instructions of firmware: the kernel simulation's masked-section probe
# (tarnos_host::setMaskProbe) has callgrind collect each section alone, from
# the mask to the restore that unmasks, and write it as a dump of its own;
# the largest dump's firmware instructions are the figure. Scenarios:
# lazy loading switched on for a 64-channel scaler handle, the built-in
# coefficient sets loaded on a scaler handle, the frame periods of a
# 63-window mosaic on bypass 0 (HDMI 1080P60; the host's queue and dequeue
# calls between the periods left out), lazy loading switched on for a
# deinterlacer channel; requests handed over (process-frames) and then
# completed, all under the probe: three of 64 frames on a 64-channel scaler
# handle and three of 16 fields on a 16-channel deinterlacer handle (each
# time the third waits for a set and the completion that frees one builds
# it), one of 64 frames on a 16-channel noise filter handle. Optimised build
# without sanitizers. A scenario that masks nothing (the mosaic periods)
# counts 0.
set -eu
. tools/bench.d/common
bench_build sc_bench dei_bench display_bench nsf_bench
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }
b="$(bench_dir)/tests/bench"
dirs='proxyServer|drvmgr|init|drivers|platforms|common|firmware|hal|i2c|devices|core'
tmp=$(mktemp -d)
longest() { # name none-ok|must-mask command...
    name=$1
    noneOk=$2
    shift 2
    mkdir "$tmp/$name"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$tmp/$name/cg" "$@" >&2
    max=0
    n=0
    for f in "$tmp/$name"/cg.*; do
        [ -f "$f" ] || continue
        n=$((n + 1))
        c=$(fwcost "$f" . "$dirs")
        [ "$c" -le "$max" ] || max=$c
    done
    [ "$n" -gt 0 ] || [ "$noneOk" = none-ok ] || { echo "$name: no masked section written" >&2; exit 1; }
    echo "$name: $n masked sections, the longest $max x86 instructions of firmware" >&2
    echo "$max"
}
lazy=$(longest sc-lazy must-mask "$b/sc_bench" lazy64)
coeff=$(longest sc-coeff must-mask "$b/sc_bench" coeff)
mosaic=$(longest mosaic none-ok "$b/display_bench" mosaic63 20 masked)
dei=$(longest dei-lazy must-mask "$b/dei_bench" lazy)
screq=$(longest sc-request must-mask "$b/sc_bench" request64)
deireq=$(longest dei-request must-mask "$b/dei_bench" request16)
nsfreq=$(longest nsf-request must-mask "$b/nsf_bench" request64)
rm -rf "$tmp"
v() { echo "$(thousands "$1") ($(frame_pct "$1"))"; }
echo "| longest masked section (interrupts disabled or masked): scaler lazy-loading switch on a 64-channel handle / scaler coefficient load / 63-window mosaic display period / deinterlacer lazy-loading switch | $X86: $(v "$lazy") / $(v "$coeff") / $(v "$mosaic") / $(v "$dei") of a frame |"
echo "| longest masked section (interrupts disabled or masked) of requests handed over and completed: three of 64 frames on a 64-channel scaler handle / three of 16 fields on a 16-channel deinterlacer handle (the third built by the completion that frees a set) / one of 64 frames on a 16-channel noise filter handle | $X86: $(v "$screq") / $(v "$deireq") / $(v "$nsfreq") of a frame |"
