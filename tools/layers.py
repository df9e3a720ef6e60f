#!/usr/bin/env python3
"""The layer rule: a source includes only headers of its own layer or below.

The layers are the numbered list under "Layers, from the bottom" in the
README (the one place they are written down): each item one layer, an item's
"then" a layer above the one before it, a folder placed by its longest listed
prefix; the public records at the root (trlx.h, jorv_*.h) sit with common/
unless an item names one of them. An include is resolved as the compiler
resolves it: beside the including file first, then from the root (the one
include path). Tests (any */test/ folder and tests/) may use the test support
above them and are not checked. Below the list, a sentence "`F` is included
only by `A` and `B`" keeps folder F to the folders named (the register
definitions to the hardware modules and the simulation). Exit status 1 on an
upward include, an include of such a folder from elsewhere, an include that
resolves nowhere, or a file in no layer.
"""
import os
import re
import subprocess
import sys

ROOT_RECORDS = 'the public records at the root'


def inside(path, prefix):
    return path == prefix or path.startswith(prefix + '/')


def read_layers(readme):
    """[(name, [prefixes])] from the README's numbered layer list."""
    with open(readme) as fh:
        text = fh.read()
    start = text.find('Layers, from the bottom')
    if start < 0:
        raise SystemExit('layers: README has no "Layers, from the bottom" list')
    layers = []
    for line in text[start:].splitlines()[1:]:
        m = re.match(r'\s*\d+\.\s+(.*)', line)
        if not m:
            if layers and line.strip() == '':
                break
            continue
        for part in re.split(r',?\s+then\s+', m.group(1)):
            prefixes = [p.rstrip('/') for p in re.findall(r'`([^`]+)`', part)]
            if ROOT_RECORDS in part:
                prefixes.append(ROOT_RECORDS)
            layers.append((part.strip(), prefixes))
    if not layers:
        raise SystemExit('layers: the README\'s layer list is empty')
    return layers


def read_private(readme):
    """{folder: [folders that may include it]} from the README's "`F` is
    included only by `A` and `B`" sentences after the layer list."""
    with open(readme) as fh:
        text = ' '.join(fh.read().split())
    start = text.find('Layers, from the bottom')
    private = {}
    for m in re.finditer(r'`([^`]+)` is included only by ([^.:;(]*)', text[start:]):
        allowed = [p.rstrip('/') for p in re.findall(r'`([^`]+)`', m.group(2))]
        if allowed:
            private[m.group(1).rstrip('/')] = allowed
    return private


def main():
    top = subprocess.run(['git', 'rev-parse', '--show-toplevel'], capture_output=True, text=True).stdout.strip()
    os.chdir(top or '.')
    layers = read_layers('README.md')
    private = read_private('README.md')
    rank = {}
    for r, (_, prefixes) in enumerate(layers):
        for p in prefixes:
            rank[p] = r

    def layer_of(path):
        best = None
        for p, r in rank.items():
            if inside(path, p):
                if best is None or len(p) > len(best[0]):
                    best = (p, r)
        if best is not None:
            return best[1]
        if '/' not in path and path.endswith('.h') and (path == 'trlx.h' or path.startswith('jorv_')):
            return rank.get(ROOT_RECORDS)
        return None

    files = subprocess.run(['git', 'ls-files', '*.c', '*.cpp', '*.h', '*.S'], capture_output=True,
                           text=True).stdout.split()
    bad = []
    for f in files:
        if '/test/' in f or f.startswith('tests/'):
            continue
        own = layer_of(f)
        if own is None:
            bad.append('%s: not in any layer (add its folder to the README\'s layer list)' % f)
            continue
        with open(f, errors='replace') as fh:
            for n, line in enumerate(fh, 1):
                m = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                if not m:
                    continue
                inc = m.group(1)
                beside = os.path.normpath(os.path.join(os.path.dirname(f), inc))
                if os.path.exists(beside):
                    resolved = beside
                elif os.path.exists(inc):
                    resolved = os.path.normpath(inc)
                else:
                    bad.append('%s:%d includes "%s", which resolves nowhere' % (f, n, inc))
                    continue
                if resolved.startswith('..'):
                    bad.append('%s:%d includes "%s", outside the tree' % (f, n, inc))
                    continue
                for folder, allowed in private.items():
                    if inside(resolved, folder) and not any(inside(f, a) for a in allowed):
                        bad.append('%s:%d includes %s (%s is included only by %s)' %
                                   (f, n, resolved, folder, ', '.join(a + '/' for a in allowed)))
                theirs = layer_of(resolved)
                if theirs is not None and theirs > own:
                    bad.append('%s:%d includes %s (%s above %s)' % (f, n, resolved, layers[theirs][0],
                                                                     layers[own][0]))
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
