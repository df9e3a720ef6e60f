/* Firmware globals for the power-on reset tests. */
#ifndef TARNOS_RESET_PROBE_FW_H
#define TARNOS_RESET_PROBE_FW_H

#include "tarnos/tarnos_std.h"

extern UInt32 gProbeInit;
extern UInt32 gProbeZero;
extern UInt32 gProbeTable[256];
extern UInt32 gProbeBulk[4703520u / 4u];
/* Counts calls in function-local and file statics: 1000 * calls + counter. */
UInt32 probeBump(void);

#endif
