# The memory-to-memory list manager (tests/bench/mlm_bench): firmware
# instructions per submission on an idle list and behind a running one, and
# per request of a completed ten-request chain, counted with callgrind in the
# optimised build without sanitizers. Only the measured calls are collected
# (--toggle-collect); the difference of a run of 1,000 and of 2,000 divided
# by 1,000 gives the figure.
set -eu
. tools/bench.d/common
bdir=$(bench_dir)
bench_build mlm_bench
bench="$bdir/tests/bench/mlm_bench"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }

tmp=$(mktemp -d)
# The list manager reaches no path core.
dirs='drvmgr|init|drivers|common|hal'
count() { # mode runs-of n1 n2 units-per-extra toggle...
    mode=$1 n1=$2 n2=$3 units=$4
    shift 4
    toggles=""
    for t in "$@"; do toggles="$toggles --toggle-collect=$t"; done
    for n in "$n1" "$n2"; do
        # shellcheck disable=SC2086
        valgrind --tool=callgrind $toggles --callgrind-out-file="$tmp/$mode.$n" "$bench" "$mode" "$n" >&2
    done
    a=$(fwcost "$tmp/$mode.$n1" . "$dirs")
    b=$(fwcost "$tmp/$mode.$n2" . "$dirs")
    echo $(( (b - a) / units ))
}
idle=$(count idle 1000 2000 1000 '*benchIdleSubmit*')
# chained: nine a chain; 999 more of them
chained=$(count chained 999 1998 999 '*benchChainedSubmit*')
# drain: 1,000 more chains of ten requests
drain=$(count drain 1000 2000 10000 'mlmSendIntrIsr*' 'mlmListCompleteIsr*')
rm -rf "$tmp"
echo "| list manager: \`Mlm_submit\` on an idle list (with the post) / behind a running list | $X86: $(thousands "$idle") / $(thousands "$chained") |"
echo "| list manager: completion of a ten-request chain (list-complete and send-interrupt runs, with the re-post) | $X86: $(thousands "$drain") a request |"
