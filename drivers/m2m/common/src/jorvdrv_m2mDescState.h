/*
 * State of a memory-to-memory driver's descriptor set: clean sets are used as
 * they are, dirty ones are rewritten before their next use. Shared by the
 * scaler and deinterlacer drivers.
 */
#ifndef JORVDRV_M2MDESCSTATE_H
#define JORVDRV_M2MDESCSTATE_H

#include "tarnos/tarnos_std.h"

enum JorvMdrv_DescState : UInt8 { DMEM_DESC_STATE_CLEAN = 0, DMEM_DESC_STATE_DIRTY = 1 };

#endif
