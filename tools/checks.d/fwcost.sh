#!/bin/sh
# The benchmarks' firmware count (tools/bench.d/common, fwcost) on a small
# callgrind dump written while calls were open, as the stretch probe's
# dumps are: a call entered before the dump ("calls=0") adds its
# cost to the callee, not to the caller's own instructions. Needs
# callgrind_annotate (valgrind); without it the check is skipped.
set -u
command -v callgrind_annotate >/dev/null 2>&1 || { echo "fwcost: skipped (no callgrind_annotate)"; exit 0; }
. tools/bench.d/common
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# drivers/a.cpp:outer (entered before the dump) calls drivers/a.cpp:inner
# (3 + 4 of its own) and tests/t.cpp:sim (1,000, not firmware); outer's own
# lines cost 5 and 6. Firmware: 5 + 6 + 3 + 4 = 18, whatever the call
# count of the open calls.
for calls in 0 1 2; do
    cat >"$tmp/cg.$calls" <<DUMP
# callgrind format
version: 1
creator: callgrind-3.19.0
cmd: bench
part: 2
positions: line
events: Ir
summary: 1018

fl=(1) drivers/a.cpp
fn=(1) outer()
10 5
cfn=(2) inner()
calls=$calls 20
11 7
cfi=(2) tests/t.cpp
cfn=(3) sim()
calls=$calls 30
12 1000
13 6

fn=(2)
20 3
21 4

fl=(2)
fn=(3)
30 1000
DUMP
    n=$(fwcost "$tmp/cg.$calls" . drivers)
    [ "$n" = 18 ] || { echo "fwcost: $n firmware instructions with calls=$calls, not 18"; exit 1; }
done
echo "fwcost: ok"
