# The graphics core's per-frame operations: firmware instructions of one
# call (callgrind over grpx_core_bench, optimised host build without
# sanitizers, the difference between 1,000 and 2,000 calls; only functions
# of firmware sources count), and the core's static memory (its objects in
# the 32-bit host build, the same structures as on the Cortex-M3).
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build grpx_core_bench jx_core
bench="$bdir/tests/bench/grpx_core_bench"

percall() {
    tmp=$(mktemp -d)
    for n in 1000 2000; do
        valgrind --tool=callgrind --callgrind-out-file="$tmp/$n" "$bench" "$1" "$n" >/dev/null 2>"$tmp/$n.log" ||
            { cat "$tmp/$n.log" >&2; exit 1; }
    done
    a=$(fwcost "$tmp/1000" . "drvmgr|init|drivers|platforms|common|hal|core")
    b=$(fwcost "$tmp/2000" . "drvmgr|init|drivers|platforms|common|hal|core")
    rm -rf "$tmp"
    echo $(( (b - a) / 1000 ))
}
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }
one=$(percall grpx-updateDesc1)
multi=$(percall grpx-updateMultiDesc12)
rtmem=$(percall grpx-updateRtMem)
# Zero-initialised (b) and constant (r) objects of the core's two sources.
objs=':jcore_grpx(Priv)?\.cpp\.o:'
bss=$(static_bytes "$bdir/core/libjx_core.a" "$objs" '^[bB]$')
ro=$(static_bytes "$bdir/core/libjx_core.a" "$objs" '^[rR]$')
echo "| graphics core per frame, 1 region (updateDesc) / 12 regions (updateMultiDesc) | $X86: $(thousands "$one") ($(frame_pct "$one")) / $(thousands "$multi") ($(frame_pct "$multi")) of a frame |"
echo "| graphics core, a region changed at run time (updateRtMem, one region) | $X86: $(thousands "$rtmem") |"
echo "| graphics core's static memory (48 channel objects, 3 instances of 4 handles) | $(thousands "$bss") bytes zero-initialised, $(thousands "$ro") bytes of constants |"
