#!/bin/sh
# The stretch rule of the benchmarks (tools/bench.d/stretches.py) on small
# dumps as the kernel simulation's stretch probe writes them: a stretch
# counts everything it executes (the firmware, code it inlines from a
# library header, library code it calls) but the simulation's and the
# tests' sources, the probe's own steps and the dynamic linker; the parts
# of one stretch add up; the longest comes first, with the handler where
# its path starts. Needs python3; without it the check is skipped.
set -u
command -v python3 >/dev/null 2>&1 || { echo "stretches: skipped (no python3)"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/run"
# Stretch 7, a handler: the kernel's handler lambda calls drivers/a.cpp:isr
# (5 of its own, 2 inlined from a library header), which calls memcpy in
# libc (40), tests/t.cpp:cb (1,000) and sim/core/bus.cpp:busRead (2,000);
# the lambda's own 10 (interrupt delivery), the probe's own step (3) and
# the dynamic linker (500) are in the dump too. Stretch: 5 + 2 + 40 = 47.
cat >"$tmp/run/cg.1" <<'DUMP'
# callgrind format
version: 1
creator: callgrind-3.19.0
desc: Trigger: Client Request: stretch 7 handler of line 61 part 1
positions: line
events: Ir
summary: 3560

ob=/x/bench
fl=tarnos/host/tarnos_host_kernel.cpp
fn=std::_Function_handler<void (), tarnos_host_priv::deliverInterrupts()::{lambda()#1}>::_M_invoke(std::_Any_data const&)
1 10
cfl=drivers/a.cpp
cfn=isr(unsigned int)
calls=1 5
2 3047

fl=drivers/a.cpp
fn=isr(unsigned int)
5 5
fi=/usr/include/c++/12/bits/stl_algobase.h
7 2
fe=drivers/a.cpp
cob=/usr/lib32/libc.so.6
cfl=???
cfn=memcpy
calls=1 0
6 40
cfl=tests/t.cpp
cfn=cb()
calls=1 9
6 1000
cfl=sim/core/bus.cpp
cfn=sim::busRead(unsigned int)
calls=1 9
6 2000

ob=/usr/lib32/libc.so.6
fl=???
fn=memcpy
0 40

ob=/x/bench
fl=tests/t.cpp
fn=cb()
9 1000

fl=sim/core/bus.cpp
fn=sim::busRead(unsigned int)
9 2000

fl=tarnos/host/tarnos_host_stretch.cpp
fn=tarnos_host_priv::stretchIsrExit()
3 3

ob=/usr/lib32/ld-linux.so.2
fl=???
fn=_dl_runtime_resolve
0 500
DUMP
# Stretch 9, a masked section in two parts (its task switched out between):
# drivers/b.cpp:f masks (Hwi_raiseMask, the kernel's own: 4) and runs 100,
# then 30 once it resumes. Stretch: 134, the longest.
cat >"$tmp/run/cg.2" <<'DUMP'
# callgrind format
version: 1
creator: callgrind-3.19.0
desc: Trigger: Client Request: stretch 9 mask in task part 1 (switched out)
positions: line
events: Ir
summary: 104

ob=/x/bench
fl=drivers/b.cpp
fn=f()
1 100
cfl=tarnos/host/tarnos_host_hwi.cpp
cfn=Hwi_raiseMask()
calls=1 3
2 4

fl=tarnos/host/tarnos_host_hwi.cpp
fn=Hwi_raiseMask()
3 4
DUMP
cat >"$tmp/run/cg.3" <<'DUMP'
# callgrind format
version: 1
creator: callgrind-3.19.0
desc: Trigger: Client Request: stretch 9 mask in task part 2
positions: line
events: Ir
summary: 30

ob=/x/bench
fl=drivers/b.cpp
fn=f()
1 30
DUMP
out=$(python3 tools/bench.d/stretches.py . build "$tmp/run")
want=$(printf '#\trun\t2\n134\trun\tmask in task\tf\n47\trun\thandler of line 61\tisr')
[ "$out" = "$want" ] || { echo "stretches: got"; echo "$out"; echo "stretches: wanted"; echo "$want"; exit 1; }
echo "stretches: ok"
