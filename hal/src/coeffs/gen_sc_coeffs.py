#!/usr/bin/env python3
"""Generates the built-in polyphase coefficient tables of the scalers and of
the graphics pipelines' scalers.

    python3 gen_sc_coeffs.py           rewrite the generated sources
    python3 gen_sc_coeffs.py --check   exit 1 if a generated source differs

Filters are windowed sincs: one cut-off per ratio class (a set serves target
over source ratios of (i + 3) / 16; the up-scaling set serves 1 and above),
sampled at each phase's tap positions, quantised and renormalised so that
every phase adds up exactly to unity (2048 for the video scalers, 256 for the
graphics scalers). Phases past the half mirror the lower ones. A few rows
are fixed values that the hardware was characterised with; they replace the
computed rows after generation.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# ------------------------------------------------------------------ filters


def sinc(x):
    return 1.0 if x == 0.0 else math.sin(math.pi * x) / (math.pi * x)


def kernel(d, cutoff, half_width):
    """Low-pass impulse response at distance d (in input samples): a sinc
    with the cut-off as a fraction of the input Nyquist frequency, under a
    Blackman window reaching zero at +-half_width."""
    if abs(d) >= half_width:
        return 0.0
    w = 0.42 + 0.5 * math.cos(math.pi * d / half_width) + 0.08 * math.cos(2.0 * math.pi * d / half_width)
    return cutoff * sinc(cutoff * d) * w


def quantise(values, unity):
    """Integers proportional to values that add up to exactly unity: scale,
    round half away from zero, then give the rounding remainder to the
    centre tap (split over the two middle taps of an even row), which keeps
    symmetric rows symmetric."""
    total = sum(values)
    scaled = [v * unity / total for v in values]
    out = [int(math.floor(abs(s) + 0.5)) * (1 if s >= 0 else -1) for s in scaled]
    rest = unity - sum(out)
    n = len(out)
    if n % 2:
        out[n // 2] += rest
    else:
        half = int(rest / 2)
        out[n // 2 - 1] += half
        out[n // 2] += rest - half
    return out


# ------------------------------------------------------- video scaler sets
SC_PHASES = 32
SC_ENTRIES = 8
SC_UNITY = 2048
SC_TAP_BITS = 13


def sc_set(taps, cutoff):
    """One set: 32 phases of `taps` entries (7 or 5) padded to 8. Phase p
    below 16 samples the filter at offset p/32 behind the centre tap; phase
    16 is the even filter of taps - 1 entries stored from entry 0; phase
    32 - p is phase p reversed."""
    centre = taps // 2
    half_width = centre + 1.0
    phases = [None] * SC_PHASES
    for p in range(16):
        f = p / float(SC_PHASES)
        phases[p] = quantise([kernel(k - centre - f, cutoff, half_width) for k in range(taps)], SC_UNITY)
    even = quantise([kernel(k - centre + 0.5, cutoff, half_width) for k in range(taps - 1)], SC_UNITY)
    phases[16] = even + [0]
    for p in range(17, SC_PHASES):
        phases[p] = list(reversed(phases[SC_PHASES - p]))
    return [row + [0] * (SC_ENTRIES - taps) for row in phases]


def sc_cutoff(ratio, up_cutoff):
    """Pass band of a ratio class: the up-scaling cut-off, narrowed to the
    ratio when down-scaling (the output's Nyquist frequency)."""
    return up_cutoff * min(1.0, ratio)


# Rows fixed by characterisation: (phase, taps).
PIN_HORZ_UP = {0: [31, -112, 210, 1790, 210, -112, 31, 0], 16: [44, -244, 1224, 1224, -244, 44, 0, 0]}
PIN_HORZ_DOWN = {0: {0: [40, 210, 471, 606, 471, 210, 40, 0], 16: [107, 344, 573, 573, 344, 107, 0, 0]},
                 11: {0: [110, -220, 318, 1632, 318, -220, 110, 0]}}
PIN_VERT_UP = {0: [-47, 177, 1788, 177, -47, 0, 0, 0], 16: [-162, 1186, 1186, -162, 0, 0, 0, 0]}
PIN_VERT_DOWN = {0: {0: [130, 515, 758, 515, 130, 0, 0, 0], 16: [314, 710, 710, 314, 0, 0, 0, 0]},
                 12: {0: [-61, 248, 1674, 248, -61, 0, 0, 0]}}
PIN_VERT_BILINEAR = {0: [-11, -106, 190, 1902, 190, -106, -11, 0], 16: [-64, -64, 1152, 1152, -64, -64, 0, 0]}

HORZ_UP_CUTOFF = 0.9
VERT_UP_CUTOFF = 0.9
BILINEAR_CUTOFF = 1.0


def pin(phases, pins):
    for p, row in pins.items():
        phases[p] = list(row)
    return phases


def video_tables():
    tables = []
    tables.append(("ScHorzUpScaleCoeff", 1, [pin(sc_set(7, HORZ_UP_CUTOFF), PIN_HORZ_UP)]))
    # Sets 0..11: ratios 3/16 .. 14/16.
    tables.append(("ScHorzDownScaleCoeff", 12,
                   [pin(sc_set(7, sc_cutoff((i + 3) / 16.0, HORZ_UP_CUTOFF)), PIN_HORZ_DOWN.get(i, {}))
                    for i in range(12)]))
    tables.append(("ScVertUpScaleCoeff", 1, [pin(sc_set(5, VERT_UP_CUTOFF), PIN_VERT_UP)]))
    # Sets 0..12: ratios 3/16 .. 15/16.
    tables.append(("ScVertDownScaleCoeff", 13,
                   [pin(sc_set(5, sc_cutoff((i + 3) / 16.0, VERT_UP_CUTOFF)), PIN_VERT_DOWN.get(i, {}))
                    for i in range(13)]))
    tables.append(("ScVertBilinearCoeff", 1, [pin(sc_set(7, BILINEAR_CUTOFF), PIN_VERT_BILINEAR)]))
    return tables


# ---------------------------------------------------- graphics scaler sets
GRPX_PHASES = 8
GRPX_UNITY = 256
GRPX_TAP_BITS = 10


def grpx_set(taps, cutoff, centre):
    """[tap][phase]: phase j samples the filter at offset j/8 behind
    `centre` (a tap position, possibly between two taps); phase 8 - j is
    phase j reversed."""
    half_width = taps / 2.0 + 0.5
    rows = [None] * GRPX_PHASES
    for j in range(GRPX_PHASES // 2 + 1):
        f = j / float(GRPX_PHASES)
        rows[j] = quantise([kernel(k - centre - f, cutoff, half_width) for k in range(taps)], GRPX_UNITY)
    for j in range(GRPX_PHASES // 2 + 1, GRPX_PHASES):
        rows[j] = list(reversed(rows[GRPX_PHASES - j]))
    return [[rows[j][k] for j in range(GRPX_PHASES)] for k in range(taps)]


def grpx_identity(taps, tap):
    return [[(GRPX_UNITY if (k == tap and j == 0) else 0) for j in range(GRPX_PHASES)] for k in range(taps)]


def grpx_pin(table, phase, taps):
    for k, v in enumerate(taps):
        table[k][phase] = v
    return table


# Graphics down-scaling sets 0..3 serve ratios (output over input) of
# 1/4..3/8, 3/8..1/2, 1/2..3/4 and 3/4..1; each cut-off lies in the middle
# of its range.
GRPX_DOWN_RATIOS = [0.3125, 0.4375, 0.625, 0.875]
GRPX_UP_CUTOFF = 1.0
GRPX_HORZ_CENTRE = 1.5   # 5 taps: phase 0 lies between taps 1 and 2
GRPX_VERT_CENTRE = 1.0   # 4 taps: phase 0 lies on tap 1


def grpx_tables():
    tables = []
    tables.append(("GrpxScHorzUpScaleCoeff", None, grpx_set(5, GRPX_UP_CUTOFF, GRPX_HORZ_CENTRE)))
    tables.append(("GrpxScHorzAFCoeff", None, grpx_identity(5, 3)))
    tables.append(("GrpxScHorzDownScaleCoeff", 4,
                   [grpx_set(5, GRPX_UP_CUTOFF * r, GRPX_HORZ_CENTRE) for r in GRPX_DOWN_RATIOS]))
    grpx_pin(tables[-1][2][0], 0, [20, 108, 107, 20, 0])
    tables.append(("GrpxScVertUpScaleCoeff", None,
                   grpx_pin(grpx_set(4, GRPX_UP_CUTOFF, GRPX_VERT_CENTRE), 0, [0, 255, 0, 0])))
    tables.append(("GrpxScVertAFCoeff", None, grpx_identity(4, 1)))
    tables.append(("GrpxScVertDownScaleCoeff", 4,
                   [grpx_set(4, GRPX_UP_CUTOFF * r, GRPX_VERT_CENTRE) for r in GRPX_DOWN_RATIOS]))
    return tables


# ------------------------------------------------------------------ output


def word(v, bits):
    assert -(1 << (bits - 1)) <= v < (1 << (bits - 1)), v
    return v & ((1 << bits) - 1)


HEADER = """/*
 * Generated by hal/src/coeffs/gen_sc_coeffs.py; do not edit. Change the
 * generator and run it again (a test checks that the two agree).
 */
"""


def fmt_row(vals, bits, fmt):
    return ", ".join(fmt % word(v, bits) for v in vals)


def video_source():
    out = [HEADER, '#include "hal/src/coeffs/jorvhal_coeffTables.h"\n\n']
    out.append("/* [set][luma, chroma][phase][entry]: 13-bit two's-complement taps, unity 2048. */\n")
    for name, nsets, sets in video_tables():
        out.append("const UInt16 %s[%d][2][32][8] = {\n" % (name, nsets))
        for s, phases in enumerate(sets):
            out.append("    { /* set %d */\n" % s)
            for half in ("luma", "chroma"):
                out.append("        { /* %s */\n" % half)
                for p, row in enumerate(phases):
                    out.append("            {%s}, /* %2d */\n" % (fmt_row(row, SC_TAP_BITS, "0x%04X"), p))
                out.append("        },\n")
            out.append("    },\n")
        out.append("};\n\n")
    return "".join(out).rstrip("\n") + "\n"


def grpx_source():
    out = [HEADER, '#include "hal/src/coeffs/jorvhal_coeffTables.h"\n\n']
    out.append("/* [tap][phase]: 10-bit two's-complement taps, unity 256. */\n")
    for name, nsets, data in grpx_tables():
        if nsets is None:
            out.append("const UInt16 %s[%d][8] = {\n" % (name, len(data)))
            for k, row in enumerate(data):
                out.append("    {%s}, /* tap %d */\n" % (fmt_row(row, GRPX_TAP_BITS, "0x%03X"), k))
        else:
            out.append("const UInt16 %s[%d][%d][8] = {\n" % (name, nsets, len(data[0])))
            for s, table in enumerate(data):
                out.append("    { /* set %d */\n" % s)
                for k, row in enumerate(table):
                    out.append("        {%s}, /* tap %d */\n" % (fmt_row(row, GRPX_TAP_BITS, "0x%03X"), k))
                out.append("    },\n")
        out.append("};\n\n")
    return "".join(out).rstrip("\n") + "\n"


OUTPUTS = {
    "jorvhal_scCoeffTables.cpp": video_source,
    "jorvhal_grpxCoeffTables.cpp": grpx_source,
}


def main(argv):
    check = "--check" in argv
    bad = 0
    for fname, make in sorted(OUTPUTS.items()):
        path = os.path.join(HERE, fname)
        text = make()
        if check:
            try:
                with open(path) as f:
                    old = f.read()
            except OSError:
                old = None
            if old != text:
                sys.stderr.write("gen_sc_coeffs: %s differs from the generator's output\n" % fname)
                bad = 1
        else:
            with open(path, "w") as f:
                f.write(text)
    return bad


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
