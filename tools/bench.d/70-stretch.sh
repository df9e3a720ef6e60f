# The longest stretch with interrupts held off, searched over every counted
# scenario. On the Cortex-M3 every handler runs at one priority, so a
# handler run holds off every other interrupt (the tick included) as a mask
# does: a stretch is a section with interrupts disabled or masked, from the
# mask to the restore that unmasks, or a handler's run from its entry to its
# exit (a mask inside it is part of it). The kernel simulation's stretch
# probe (JORVEX_STRETCH_PROBE=1, tarnos_host::setStretchProbe) has callgrind
# collect each stretch alone, leaving out the simulation's own work inside
# it (register models behind an access, interrupt delivery, the host's side,
# the host-memory guard), and write it as a dump of its own;
# tools/bench.d/stretches.py counts each by the stretch rule (everything
# executed but the simulation's and the tests' code: the firmware, what it
# inlines, the library and kernel code it calls) and keeps each scenario's
# longest. The scenarios: every bench program's runs (small counts: a
# stretch's length does not grow with the count), the in-handler cases at
# their largest, prints from a task and a handler, the hostile streams of
# every family (host_streams_bench: the system test's own streams, built
# without the host-memory guard, which callgrind does not run) and a run of
# hostile records to every family (host_input_fuzz_test, one board). The
# scenarios run JORVEX_JOBS at a time; each writes its dumps, counts them
# and drops them.
set -eu
. tools/bench.d/common
command -v valgrind >/dev/null 2>&1 || { echo "valgrind not installed" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "python3 not installed" >&2; exit 1; }
bench_build proxy_bench pll_bench vipcore_bench core_bench grpx_core_bench dlm_bench mlm_bench grpx_desc_bench \
    capture_bench dei_bench nsf_bench sc_bench display_bench print_bench reset_bench host_streams_bench \
    host_input_fuzz_test
bd=$(bench_dir)
b="$bd/tests/bench"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# NAME|WHAT|COMMAND: the scenario's name, what it does (for the notes), its
# command line.
cat >"$tmp/list" <<EOF
proxy-version|version queries through the proxy|$b/proxy_bench version 20
proxy-control|control calls through the proxy (read a video PLL rate)|$b/proxy_bench control 20
pll|the video PLL divider search over met and refused rates|$b/pll_bench 1 54001 1 12439 1 3938 2 33333 1 297000
vipcore|VIP path core requests|$b/vipcore_bench 20
core-bp-desc|bypass core updateDesc|$b/core_bench bp-updateDesc 5
core-bp-rt|bypass core updateRtMem|$b/core_bench bp-updateRtMem 5
core-dei-request|deinterlacer core request|$b/core_bench dei-request 5
core-dei-rt|deinterlacer core full-set updateRtMem|$b/core_bench dei-updateRtMem 5
core-sec|secondary path updateDesc|$b/core_bench sec-updateDesc 5
core-swp|scaler write-back updateDesc and updateRtMem|$b/core_bench swp-updateRtMem 5
core-dwp|DEI write-back updateDesc and updateRtMem|$b/core_bench dwp-updateRtMem 5
core-bp-mosaic64|bypass mosaic updateMultiDesc, 64 windows|$b/core_bench bp-updateMultiDesc-64 5
core-dei-mosaic|deinterlacer mosaic updateMultiDesc, 2 x 2|$b/core_bench dei-updateMultiDesc-2x2 5
grpx-core-12|graphics core updateMultiDesc, 12 regions|$b/grpx_core_bench grpx-updateMultiDesc12 5
grpx-core-1|graphics core updateDesc, 1 region|$b/grpx_core_bench grpx-updateDesc1 5
grpx-core-rt|graphics core updateRtMem|$b/grpx_core_bench grpx-updateRtMem 5
dlm-si1|display list send interrupts, 1 client|$b/dlm_bench si1 20
dlm-si14|display list send interrupts, 14 clients|$b/dlm_bench si14 20
dlm-rewrite|display list send interrupts applying 71 reload rewrites|$b/dlm_bench rewrite 20
mlm-idle|memory-to-memory submissions on an idle list|$b/mlm_bench idle 20
mlm-chained|memory-to-memory submissions behind a running list|$b/mlm_bench chained 20
mlm-drain|memory-to-memory chains of ten requests completed|$b/mlm_bench drain 5
grpx-desc|graphics plane started with 1 and 12 regions|$b/grpx_desc_bench
capture-1|capture, 1 channel|$b/capture_bench 1 20
capture-16|capture, 16 channels on one instance|$b/capture_bench 16 20
capture-64|capture, 64 channels on four instances|$b/capture_bench 16 20 4
dei-count|deinterlacer requests of one field|$b/dei_bench 5
dei-rate|deinterlacer requests at the path model's rate|$b/dei_bench 5 200000
dei-lazy|deinterlacer lazy-loading switch|$b/dei_bench lazy
dei-lazy16|deinterlacer lazy-loading switch on 16 channels|$b/dei_bench lazy16
dei-request16|three deinterlacer requests of 16 fields, the third built by the builder task after the completion that frees a set|$b/dei_bench request16
nsf-count|noise-filter requests of one frame|$b/nsf_bench count 5
nsf-request64|a noise-filter request of 64 frames on 16 channels|$b/nsf_bench request64
sc-count|scaler requests of one frame|$b/sc_bench count 5
sc-rate|scaler requests at the path model's rate|$b/sc_bench rate 720 480 360 240
sc-create64|scaler create of a 64-channel handle|$b/sc_bench create64
sc-lazy64|scaler lazy-loading switch on 64 channels|$b/sc_bench lazy64
sc-coeff|scaler coefficient load|$b/sc_bench coeff
sc-request64|three scaler requests of 64 frames, the third built by the builder task after the completion that frees a set|$b/sc_bench request64
sc-request64rt|three scaler requests of 64 frames with a run-time record a frame, the third built by the builder task after the completion that frees a set|$b/sc_bench request64rt
display-1|video display, bypass 0 on HDMI, with the host's queue and dequeue calls|$b/display_bench 1 20
display-4|video display, four paths|$b/display_bench 4 20
display-mosaic63|video display, a 63-window mosaic|$b/display_bench mosaic63 20
display-mosaic63short|video display, a 63-window mosaic, every other list a frame short (refused at its turn with a print, the list on screen programmed again)|$b/display_bench mosaic63short 20
display-mem|video display layouts' descriptor memory|$b/display_bench mem
grpx-1|graphics display, 1 region|$b/display_bench grpx1 20
grpx-12|graphics display, 12 regions|$b/display_bench grpx12 20
grpx-3x12|graphics display, three planes of 12 regions each|$b/display_bench grpx3x12 20
grpx-12-print|graphics display, 12 regions, every other list refused at its turn with a print|$b/display_bench grpx12print 20
print-task-60|a 60-character debug print from a task|$b/print_bench task 60
print-task-2000|a 2,000-character debug print from a task|$b/print_bench task 2000
print-handler-60|a 60-character debug print from a handler|$b/print_bench handler 60
print-handler-2000|a 2,000-character debug print from a handler|$b/print_bench handler 2000
reset|the simulation's power-on reset of a booted probe|$b/reset_bench 2
EOF
for c in display_a display_b graphics_a graphics_b capture_a capture_b scaler_a scaler_b noise_filter_a \
    noise_filter_b deinterlacer_a deinterlacer_b; do
    echo "streams-$c|hostile streams ($c)|$b/host_streams_bench --gtest_filter=Families/HostileStreams.*/$c" >>"$tmp/list"
done
echo "hostile-records|hostile records to every family (board VC rev. B)|$bd/tests/system/host_input_fuzz_test --gtest_filter=Hosts/HostInputFuzz.*/board_vc_b" >>"$tmp/list"

# One scenario: its dumps, their count, the dumps dropped.
run() { # name command...
    name=$1
    shift
    mkdir -p "$tmp/$name"
    if ! JORVEX_STRETCH_PROBE=1 valgrind --tool=callgrind --collect-atstart=no --compress-strings=no --compress-pos=no \
            --callgrind-out-file="$tmp/$name/cg" "$@" >"$tmp/$name.log" 2>&1; then
        tail -n 30 "$tmp/$name.log" >&2
        echo "$name: failed" >&2
        echo failed >"$tmp/$name.failed"
        return 0
    fi
    python3 tools/bench.d/stretches.py . "$bd" "$tmp/$name" >"$tmp/$name.res"
    rm -rf "${tmp:?}/$name"
}
n=$(jobs)
i=0
while [ "$i" -lt "$n" ]; do
    (
        k=0
        while IFS='|' read -r name what cmd; do
            [ $((k % n)) -eq "$i" ] && { set -f; run "$name" $cmd; set +f; }
            k=$((k + 1))
        done <"$tmp/list"
    ) &
    i=$((i + 1))
done
wait
if ls "$tmp"/*.failed >/dev/null 2>&1; then
    echo "failed scenarios: $(ls "$tmp"/*.failed | sed 's|.*/||; s|\.failed$||' | tr '\n' ' ')" >&2
    exit 1
fi

# Every scenario's five longest, for the log; the longest of each for the notes.
cat "$tmp"/*.res >&2
total=$(cat "$tmp"/*.res | awk -F'\t' '$1 == "#" { s += $3 } END { print s }')
worst=$(cat "$tmp"/*.res | awk -F'\t' '$1 != "#"' | sort -t "$(printf '\t')" -k1,1nr | head -n 1)
wn=$(echo "$worst" | cut -f1)
ws=$(echo "$worst" | cut -f2)
ww=$(echo "$worst" | cut -f3)
wp=$(echo "$worst" | cut -f4)
wd=$(awk -F'|' -v s="$ws" '$1 == s { print $2 }' "$tmp/list")
nscen=$(wc -l <"$tmp/list")
echo "| longest stretch with interrupts held off (a masked section or a handler run: each handler, the tick's included, holds off every other interrupt; $(thousands "$total") stretches of $nscen scenarios searched, each scenario's longest in the notes) | $X86: $(thousands "$wn") ($(frame_pct "$wn") of a frame), $ws: $wd, $ww ($wp) |"
echo "> The longest stretch with interrupts held off of each scenario (\`tools/bench.d/70-stretch.sh\`; x86"
echo "> instructions of firmware by the stretch rule below, the path that carries most of it):"
echo ">"
echo "> | scenario | longest stretch | x86 instructions |"
echo "> |---|---|---|"
while IFS='|' read -r name what cmd; do
    l=$(awk -F'\t' '$1 != "#"' "$tmp/$name.res" | head -n 1)
    if [ -z "$l" ]; then
        echo "> | $name: $what | none | 0 |"
    else
        echo "> | $name: $what | $(echo "$l" | cut -f3) ($(echo "$l" | cut -f4)) | $(thousands "$(echo "$l" | cut -f1)") |"
    fi
done <"$tmp/list"
echo ">"
echo "> A stretch's count is every instruction it executes (the stretch rule): the firmware's code, what it"
echo "> inlines from any header (the register-field templates), the library code it calls (memcpy, memset,"
echo "> vsnprintf, the division helpers), the door's copies and the kernel's own code; left out are only the"
echo "> simulation's work behind a register access (its models), its interrupt delivery, the host's side, the"
echo "> host-memory guard's page switching and the door's address translation, the tests' code and the host's"
echo "> dynamic linker. The simulation's kernel stands in for the Cortex-M3 kernel (its system print copies"
echo "> into a buffer as the target's does). The other x86 figures count by the source rule: the firmware's"
echo "> own sources only."
