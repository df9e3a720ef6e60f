# The memory-to-memory scaler (tests/bench/sc_bench rate): requests a second
# in virtual time with the scaler path model moving pixels at its nominal
# rate (ScPathModel::kNominalPixelsPerTick), 60 requests of one channel on
# instance 1 handed over at once, for 720 x 480 -> 360 x 240 and
# 1920 x 1080 -> 1280 x 720 YUYV. The firmware takes no virtual time: the
# figure shows that the driver keeps the path busy from one request to the
# next (two descriptor sets, the next built in the completion).
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build sc_bench
bench="$bdir/tests/bench/sc_bench"
rps() { # W H OW OH
    "$bench" rate "$@" | tee /dev/stderr | sed -n 's/.*: \([0-9]*\) requests\/s$/\1/p'
}
sd=$(rps 720 480 360 240)
hd=$(rps 1920 1080 1280 720)
rate=$(grep -o 'kNominalPixelsPerTick = [0-9]*' sim/soc/sc_path_model.h | sed 's/.* //')
echo "| scaler requests a second in virtual time (one channel): 720 x 480 -> 360 x 240 / 1920 x 1080 -> 1280 x 720 | $sd / $hd requests/s: the path model's rate of $(thousands "$rate") pixels a millisecond (inbound plus target), the firmware takes no virtual time; it shows the driver keeps the path busy |"
