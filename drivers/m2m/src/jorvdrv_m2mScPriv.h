/*
 * Memory-to-memory scaler: what its sources share and nothing else sees.
 */
#ifndef JORVDRV_M2MSCPRIV_H
#define JORVDRV_M2MSCPRIV_H

#include "common/src/jorv_debug.h"
#include "drivers/m2m/src/jorvdrv_m2mSc.h"

/* Every message of the driver carries this location prefix. */
#define SC_PRINT(fmt, ...) Jorv_printf("%s @ Line %d: " fmt, "drivers/m2m/src/jorvdrv_m2mSc", __LINE__, ##__VA_ARGS__)

#define JORVMDRV_SC_SEC_MUX_SRC_SEC (1U)   /* JORVHAL_JORV_SEC_MUX_SRC_SEC */

JorvMdrv_ScHandleObj *JorvMdrvScAllocHandleObj(void);
/* The first free object of pool at or after *from (moved past it): a
 * handle's objects are taken in one pass. */
JorvMdrv_ScChObj *JorvMdrvScAllocChObj(JorvMdrv_ScChObj *pool, UInt32 *from);

#endif
