# The video display driver (tests/bench/display_bench): firmware instructions
# per frame period of the whole path (the event manager's dispatch, the list
# manager's send-interrupt handler, and in the list manager's period task
# the driver's per-frame callback and the path core's descriptor update) with one video channel (bypass 0 on
# HDMI 1080P60) and with four (bypass 0, bypass 1 and the main path on HDMI,
# the secondary path on SD) and with a 63-window mosaic on bypass 0 (HDMI
# 1080P60); the create of that mosaic layout (one run, only
# benchCreateLayout collected); and the descriptor memory one layout takes
# (single window, 16 windows).
# callgrind in the optimised build without sanitizers collects only inside
# the interrupt and the period task's round (--toggle-collect=Jem_masterISR,
# jorvDlmRunPendingPeriods) and counts only functions
# of firmware sources; a run of 400 periods minus a run of 200, divided by
# 200, cancels the start and stop.
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build display_bench
bench="$bdir/tests/bench/display_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

tmp=$(mktemp -d)
# The path runs through the proxy and the platform code too.
dirs='proxyServer|drvmgr|init|drivers|platforms|common|firmware|hal|i2c|devices|core'
perPeriod() { # channels|mosaic63
    request_cost -d "$dirs" 'Jem_masterISR* jorvDlmRunPendingPeriods*' "$bench" "$1"
}
one=$(perPeriod 1)
four=$(perPeriod 4)
mosaic=$(perPeriod mosaic63)
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*benchCreateLayout*' \
    --callgrind-out-file="$tmp/layout" "$bench" mosaic63 1 >&2
layout=$(fwcost "$tmp/layout" . "$dirs")
rm -rf "$tmp"
echo "| video display per frame period, send interrupt and period task, dispatch to the cores' descriptor updates (one list completed and one programmed a channel): 1 channel / 4 channels / a 63-window mosaic | $X86: $(thousands "$one") ($(frame_pct "$one")) / $(thousands "$four") ($(frame_pct "$four")) / $(thousands "$mosaic") ($(frame_pct "$mosaic")) of a frame |"
echo "| video display create of a 63-window mosaic layout (bypass 0, HDMI 1080P60) | $X86: $(thousands "$layout") ($(frame_pct "$layout") of a frame) |"

"$bench" mem >"$tmp.mem" 2>&1 || { cat "$tmp.mem" >&2; exit 1; }
cat "$tmp.mem"
m() { awk -v k="$1:" '$1 == k { print $2 }' "$tmp.mem"; }
for k in mem-single-0 mem-single-2 mem-single-5 mem-mosaic16-0 mem-mosaic16-5; do
    [ -n "$(m $k)" ] || { echo "no $k figure" >&2; exit 1; }
done
echo "| video display descriptor memory of one layout, both sets (single window: bypass / secondary / main path; 16-window mosaic: bypass / main path) | $(m mem-single-0) / $(m mem-single-2) / $(m mem-single-5) bytes; $(thousands "$(m mem-mosaic16-0)") / $(thousands "$(m mem-mosaic16-5)") bytes |"
rm -f "$tmp.mem"
