#!/usr/bin/env python3
"""The layer rule: a source includes only headers of its own layer or below.

Layers from the bottom (README, "Layout"); a folder is placed by its longest
listed prefix. Tests (any */test/ folder) may use the test support above
them and are not checked. Exit status 1 on an upward include.
"""
import os
import re
import subprocess
import sys

LAYERS = [
    ('kernel and register access', ['tarnos']),
    ('notify service', ['ipc']),
    ('common services and public records', ['common', 'trlx.h', 'jorv_platformIds.h', 'jorv_dctrl.h',
                                            'jorv_sii9022a.h', 'jorv_videoDecoder.h', 'jorv_videoEncoder.h']),
    ('hardware modules, VPDMA layer', ['hal']),
    ('driver manager, driver skeleton', ['drivers/src']),
    ('I2C bus driver', ['i2c']),
    ('external devices', ['devices']),
    ('platform', ['platforms', 'jorv_platform.h']),
    ('path cores', ['core']),
    ('drivers', ['drivers/display', 'drivers/capture', 'drivers/m2m', 'drivers/m2mNsf']),
    ('stage table', ['drivers/init']),
    ('proxy server', ['proxyServer']),
    ('firmware program', ['firmware']),
    ('simulation, images, tests', ['sim', 'images', 'tests', 'backlight', 'tools']),
]

RANK = {}
for rank, (_, prefixes) in enumerate(LAYERS):
    for p in prefixes:
        RANK[p] = rank


def layer_of(path):
    best = None
    for p, r in RANK.items():
        if path == p or path.startswith(p + '/'):
            if best is None or len(p) > len(best[0]):
                best = (p, r)
    if best is None and '/' not in path and path.startswith('jorv_') and path.endswith('.h'):
        return 2  # a family's public records
    return None if best is None else best[1]


def main():
    top = subprocess.run(['git', 'rev-parse', '--show-toplevel'], capture_output=True, text=True).stdout.strip()
    os.chdir(top or '.')
    files = subprocess.run(['git', 'ls-files', '*.c', '*.cpp', '*.h', '*.S'], capture_output=True,
                           text=True).stdout.split()
    bad = []
    for f in files:
        if '/test/' in f or f.startswith('tests/'):
            continue
        own = layer_of(f)
        if own is None:
            bad.append('%s: not in any layer (add its folder to tools/layers.py)' % f)
            continue
        with open(f, errors='replace') as fh:
            for n, line in enumerate(fh, 1):
                m = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
                if not m:
                    continue
                inc = m.group(1)
                if not os.path.exists(inc):
                    continue  # beside the file, or a system header
                theirs = layer_of(inc)
                if theirs is not None and theirs > own:
                    bad.append('%s:%d includes %s (%s above %s)' % (f, n, inc, LAYERS[theirs][0], LAYERS[own][0]))
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
