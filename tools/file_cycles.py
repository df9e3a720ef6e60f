#!/usr/bin/env python3
"""File-level call cycles of the firmware libraries.

Reads the firmware archives of a build (libjx_*.a; default build/test), links
each object file to the object files defining the symbols it uses, and prints
every group of files that call (or reference data of) each other in a circle.
Exit status 1 when there is one. The simulation's libraries are read too; the
test main and the kernel port's reset probe are left out.
"""
import collections
import glob
import os
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else 'build/test'
skip = {'libjx_testmain.a', 'libjx_tarnos_resetprobe.a'}
archives = [a for a in glob.glob(os.path.join(build, '**', 'libjx_*.a'), recursive=True)
            if os.path.basename(a) not in skip and '/googletest/' not in a]
if not archives:
    print('file_cycles: no firmware libraries under %s (build it first)' % build)
    sys.exit(1)

defs = {}
uses = collections.defaultdict(set)
for a in sorted(archives):
    lib = os.path.basename(a)[3:-2]
    out = subprocess.run(['nm', '-A', a], capture_output=True, text=True).stdout
    for line in out.splitlines():
        # archive:member:[value] type name
        parts = line.split(':', 2)
        if len(parts) != 3:
            continue
        member, rest = parts[1], parts[2]
        node = lib + ':' + member
        fields = rest.split()
        if len(fields) == 3 and fields[1] in 'TDBRG':
            defs[fields[2]] = node  # a strong definition wins over a weak one
        elif len(fields) == 3 and fields[1] in 'VW':
            defs.setdefault(fields[2], node)
        elif len(fields) == 2 and fields[0] == 'U':
            uses[node].add(fields[1])
        elif len(fields) >= 2:
            uses.setdefault(node, set())

graph = collections.defaultdict(set)
why = {}
for node, syms in uses.items():
    for s in syms:
        d = defs.get(s)
        if d is not None and d != node:
            graph[node].add(d)
            why.setdefault((node, d), s)

sys.setrecursionlimit(100000)
index, low, stack, on, comps, counter = {}, {}, [], set(), [], [0]


def strong(v):
    index[v] = low[v] = counter[0]
    counter[0] += 1
    stack.append(v)
    on.add(v)
    for w in graph[v]:
        if w not in index:
            strong(w)
            low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        comp = []
        while True:
            w = stack.pop()
            on.discard(w)
            comp.append(w)
            if w == v:
                break
        if len(comp) > 1:
            comps.append(sorted(comp))


for v in sorted(uses):
    if v not in index:
        strong(v)

for comp in comps:
    print('call cycle between: ' + ' '.join(comp))
    for a in comp:
        for b in comp:
            if b in graph[a]:
                print('    %s -> %s (%s)' % (a, b, why[(a, b)]))
sys.exit(1 if comps else 0)
