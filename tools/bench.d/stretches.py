#!/usr/bin/env python3
"""The stretch probe's dumps (tools/bench.d/70-stretch.sh; not a figure).

    stretches.py [--keep REGEX] ROOT BUILD SCENARIO-DIR...   per directory, the number of
    its stretches, then its five longest, longest first:
        #<TAB>SCENARIO<TAB>STRETCHES
        COUNT<TAB>SCENARIO<TAB>WHAT<TAB>PATH

A dump is one callgrind output file written by the kernel simulation's
stretch probe (--compress-strings=no --compress-pos=no), "stretch N WHAT part
P"; the parts of one stretch (a section whose context was switched out and
resumed) are added. COUNT is the stretch's x86 instructions of firmware by
the stretch rule: every instruction the dump collected (the firmware, what
it inlines from any header, the library code it calls, the door's copy, the
kernel's code) except those of the simulation's and the tests' sources
(sim/, tests/, the test framework) that the probe's own leave-outs did not
already drop, the probe's own steps and the simulation's interrupt delivery
(what of them runs before the probe stops collecting), and the host's
dynamic linker (the lazy binding of a first call into a shared library; the
firmware is linked statically). PATH is the call chain that carries most of it: from the
heaviest firmware function down, each step the callee that takes the
largest share, while it takes at least half of the stretch.
--keep counts the sources matching REGEX even where the rule leaves them out
(the calibration's own work, counted on the Cortex-M3 as well).
SCENARIO is the dump directory's name; ROOT the tree's root and BUILD the
counted build's folder (in or outside the tree), taken off the file names
the build wrote.
"""
import os
import re
import sys

TOP = 5  # the longest stretches of a scenario that are printed
LEFT_OUT = re.compile(r'^(sim|tests)/|googletest|/gtest/|gtest-|gmock|^tarnos/host/tarnos_host_stretch\.cpp$')
# The kernel simulation's interrupt delivery and the probe's own steps (what
# runs of them before the probe stops collecting).
LEFT_OUT_FN = re.compile(r'tarnos_host_priv::(interruptPoint|deliverInterrupts|leaveOut\w*|LeaveOut::)|'
                         r'tarnos_host::(SimulationWork|WorldScope)::')
# The dynamic linker's lazy binding of a first call and the tool's own
# preloads: host artefacts (the firmware is linked statically).
LEFT_OUT_OBJ = re.compile(r'/ld-linux[^/]*$|/ld-[0-9.]*so|vgpreload')
# Where the firmware's own sources live (for the path's start).
FIRMWARE = re.compile(r'^(proxyServer|drvmgr|init|drivers|platforms|common|firmware|hal|i2c|devices|core|ipc)/')


def norm(name, prefixes):
    """A source's name as the tree names it ("build/X/cmake/../a/b" -> "a/b")."""
    n = name
    while True:
        m = re.search(r'[^/ ]+/\.\./', n)
        if not m or n[m.start():m.start() + 3] == '../':
            break
        n = n[:m.start()] + n[m.end():]
    for p in prefixes:
        if p and n.startswith(p + '/'):
            n = n[len(p) + 1:]
            break
    return n


def parse(path, prefixes):
    label = ''
    fl = fi = fn = None
    ob = ''
    cfn = None
    pending_call = False
    counted = 0
    total = 0
    incl = {}    # fn -> inclusive cost over its incoming calls
    own = {}     # fn -> its own cost
    edges = {}   # (caller, callee) -> cost
    ffile = {}   # fn -> its file
    with open(path, errors='replace') as f:
        for line in f:
            c = line[0]
            if c.isdigit() or c in '+-*':
                parts = line.split()
                if len(parts) < 2:
                    continue
                try:
                    cost = int(parts[1])
                except ValueError:
                    continue
                if pending_call:
                    pending_call = False
                    incl[cfn] = incl.get(cfn, 0) + cost
                    key = (fn, cfn)
                    edges[key] = edges.get(key, 0) + cost
                    continue
                total += cost
                own[fn] = own.get(fn, 0) + cost
                lf = fi if fi is not None else fl
                if (KEEP and KEEP.search(lf or '')) or not (
                        LEFT_OUT.search(lf or '') or LEFT_OUT.search(ffile.get(fn, '') or '') or
                        LEFT_OUT_OBJ.search(ob) or LEFT_OUT_FN.search(fn or '')):
                    counted += cost
                continue
            if line.startswith('fn='):
                fn = line[3:].strip()
                fi = None
                ffile[fn] = fl
            elif line.startswith('ob='):
                ob = line[3:].strip()
            elif line.startswith('fl='):
                fl = norm(line[3:].strip(), prefixes)
                fi = None
            elif line.startswith('fi=') or line.startswith('fe='):
                fi = norm(line[3:].strip(), prefixes)
            elif line.startswith('cfn='):
                cfn = line[4:].strip()
            elif line.startswith('calls='):
                pending_call = True
            elif line.startswith('desc: Trigger: Client Request: '):
                label = line[len('desc: Trigger: Client Request: '):].strip()
    for f, v in own.items():
        incl.setdefault(f, v)  # a function no call of the dump enters: its own
    return label, counted, total, incl, edges, ffile


# Where the kernel simulation calls a handler: its interrupt lines, clock
# functions and the notify service's callbacks.
HANDLER_CALLER = re.compile(r'deliverInterrupts\(\)::\{lambda|fireTimer\(.*\)::\{lambda|notify_host::send\(.*\)::\{lambda')
NOTIFY_FILE = 'ipc/host/notify_host.cpp'


MASK_CALL = re.compile(r'^(Hwi_disable|Hwi_raiseMask)\(')


def chain(incl, edges, ffile, counted):
    """Where the stretch starts (a handler's run: the handler; a masked
    section: the outermost firmware function that masks), then down its
    heaviest callees."""
    entries = {}
    for (a, c), v in edges.items():
        if (HANDLER_CALLER.search(a or '') or ffile.get(a) == NOTIFY_FILE) and FIRMWARE.search(ffile.get(c, '') or ''):
            entries[c] = entries.get(c, 0) + v
    if not entries:
        for (a, c), v in edges.items():
            if MASK_CALL.search(c or '') and FIRMWARE.search(ffile.get(a, '') or '') and a in incl:
                entries[a] = incl[a]
    if entries:
        top = max(entries, key=lambda f: entries[f])
    else:
        fw = [f for f in incl if FIRMWARE.search(ffile.get(f, '') or '')]
        if not fw:
            return ''
        top = max(fw, key=lambda f: incl[f])
    path = [top]
    seen = {top}
    cur = top
    while True:
        outs = [(c, v) for (a, c), v in edges.items() if a == cur and c not in seen]
        if not outs:
            break
        c, v = max(outs, key=lambda cv: cv[1])
        if 2 * v < counted or not FIRMWARE.search(ffile.get(c, '') or ''):
            break
        path.append(c)
        seen.add(c)
        cur = c
    names = [re.sub(r'\(.*$', '', p.replace('(anonymous namespace)::', '')) for p in path]
    return ' > '.join(names)


def header(path):
    """The dump's label and its whole collected cost (its summary line)."""
    label = ''
    with open(path, errors='replace') as f:
        for line in f:
            if line.startswith('desc: Trigger: Client Request: '):
                label = line[len('desc: Trigger: Client Request: '):].strip()
            elif line.startswith('summary:'):
                return label, int(line.split()[1])
            elif line.startswith('fn='):
                break
    return label, 0


KEEP = None


def main():
    global KEEP
    args = sys.argv[1:]
    if args and args[0] == '--keep':
        KEEP = re.compile(args[1])
        args = args[2:]
    root = os.path.realpath(args[0])
    build = os.path.realpath(args[1])
    prefixes = [build, os.path.relpath(build, root) if build.startswith(root + '/') else '', root]
    for d in args[2:]:
        scen = os.path.basename(os.path.normpath(d))
        groups = {}
        for name in os.listdir(d):
            if not re.match(r'^cg\.\d+$', name):
                continue
            path = os.path.join(d, name)
            label, summary = header(path)
            m = re.match(r'^(stretch \d+) (.*) part \d+', label)
            key, what = (m.group(1), m.group(2)) if m else (label or name, label or name)
            g = groups.setdefault(key, {'what': what, 'summary': 0, 'files': []})
            g['summary'] += summary
            g['files'].append(path)
        # A stretch counts at most its summary: the exact count is needed
        # only while a summary can still reach the TOP longest.
        best = []
        for g in sorted(groups.values(), key=lambda g: -g['summary']):
            if len(best) >= TOP and g['summary'] <= best[-1][0]:
                break
            counted = 0
            heaviest = -1
            path = ''
            for f in g['files']:
                _, c, _, incl, edges, ffile = parse(f, prefixes)
                counted += c
                if c > heaviest:
                    heaviest = c
                    path = chain(incl, edges, ffile, c)
            best.append((counted, g['what'], path))
            best.sort(key=lambda b: -b[0])
            best = best[:TOP]
        print('#\t%s\t%d' % (scen, len(groups)))
        for counted, what, path in best:
            print('%d\t%s\t%s\t%s' % (counted, scen, what, path))


if __name__ == '__main__':
    main()
