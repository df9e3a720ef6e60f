# The graphics display driver (tests/bench/display_bench grpx1 / grpx12):
# firmware instructions per frame period of the whole path (the event
# manager's dispatch, the list manager's send-interrupt handler, and in the
# list manager's period task the driver's per-frame callback and the
# graphics core's descriptor update)
# with graphics plane 0 alone on HDMI 1080P60, showing 1 region and a
# 12-region layout, three lists in flight: every period completes one list
# and programs the next.
# callgrind in the optimised build without sanitizers collects only inside
# the interrupt and the period task's round (--toggle-collect=Jem_masterISR,
# jorvDlmRunPendingPeriods) and counts only functions
# of firmware sources; a run of 400 periods minus a run of 200, divided by
# 200, cancels the start and stop.
set -eu
. tools/bench.d/common
bench_build display_bench
bench="$(bench_dir)/tests/bench/display_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

# The path runs through the proxy and the platform code too.
dirs='proxyServer|drvmgr|init|drivers|platforms|common|firmware|hal|i2c|devices|core'
one=$(request_cost -d "$dirs" 'Jem_masterISR* jorvDlmRunPendingPeriods*' "$bench" grpx1)
twelve=$(request_cost -d "$dirs" 'Jem_masterISR* jorvDlmRunPendingPeriods*' "$bench" grpx12)
echo "| graphics display per frame period, send interrupt and period task, dispatch to the core's descriptor updates (one list completed and one programmed): 1 region / 12 regions | $X86: $(thousands "$one") ($(frame_pct "$one")) / $(thousands "$twelve") ($(frame_pct "$twelve")) of a frame |"
