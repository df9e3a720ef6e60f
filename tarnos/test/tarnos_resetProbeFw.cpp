/*
 * A few firmware globals of every kind, built as firmware code, for the
 * power-on reset tests.
 */
#include "tarnos/test/tarnos_resetProbeFw.h"

UInt32 gProbeInit = 0x1234ABCDu;
UInt32 gProbeZero;
UInt32 gProbeTable[256];
static UInt32 sProbeCounter = 7u;
/* As large as the target image's zero-initialised data, so that the reset
 * cost measured here is the real one. */
UInt32 gProbeBulk[4703520u / 4u];

UInt32 probeBump(void)
{
    static UInt32 calls; /* function-local static */
    calls++;
    sProbeCounter += 3u;
    return calls * 1000u + sProbeCounter;
}
