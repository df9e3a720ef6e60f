# Descriptor memory of one graphics plane (a graphics channel) with 1 and
# with 12 regions: the descriptor-heap bytes its start takes, both
# descriptor sets and the coefficient configuration of both sets
# (grpx_desc_bench on the booted subsystem, optimised host build without
# sanitizers; the same structures and sizes as on the Cortex-M3).
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build grpx_desc_bench
out=$("$bdir/tests/bench/grpx_desc_bench")
echo "$out" >&2
row() {
    echo "$out" | awk -v n="$1" '$1 == n { print $2, $3, $4 }'
}
set -- $(row 1)
one_d=$1 one_c=$2 one_t=$3
set -- $(row 12)
twelve_d=$1 twelve_c=$2 twelve_t=$3
echo "| graphics plane's descriptor memory, 1 region / 12 regions (both sets: descriptors + coefficient configuration) | $(thousands "$one_t") bytes ($(thousands "$one_d") + $(thousands "$one_c")) / $(thousands "$twelve_t") bytes ($(thousands "$twelve_d") + $(thousands "$twelve_c")) |"
