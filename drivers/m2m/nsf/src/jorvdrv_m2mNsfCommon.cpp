/*
 * Noise filter driver: the driver state, the handle pool (the driver
 * skeleton's), the driver lock and the silicon checks (the operations
 * record, which names the other files' operations, is registered by the
 * initialisation in the API file).
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "drivers/m2m/nsf/src/jorvdrv_m2mNsf.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "jorv_platform.h"

Jorv_NsfCommonObj gJorv_nsfCommonObj;

const JorvHal_VpdmaChannel gJorv_nsfClientChannels[JORV_NSF_NUM_CLIENT_CHANNELS] = {
    JORVHAL_VPDMA_CHANNEL_NF_WR_LUMA, JORVHAL_VPDMA_CHANNEL_NF_WR_CHROMA, JORVHAL_VPDMA_CHANNEL_NF_PREV_LUMA,
    JORVHAL_VPDMA_CHANNEL_NF_PREV_CHROMA, JORVHAL_VPDMA_CHANNEL_NF_RD,
};

Bool Jorv_nsfIsZerb10(void)
{
    return ((JORV_PLATFORM_ID_EVM_ZERB == Jorv_platformGetId()) &&
            (JORV_PLATFORM_CPU_REV_1_0 == Jorv_platformGetCpuRev()))
               ? TRUE
               : FALSE;
}

Bool Jorv_nsfIsZera10(void)
{
    return ((JORV_PLATFORM_ID_EVM_ZERA == Jorv_platformGetId()) &&
            (JORV_PLATFORM_CPU_REV_1_0 == Jorv_platformGetCpuRev()))
               ? TRUE
               : FALSE;
}

void Jorv_nsfLock(void)
{
    (void)Semaphore_pend(gJorv_nsfCommonObj.lock, TARNOS_WAIT_FOREVER);
}

void Jorv_nsfUnlock(void)
{
    Semaphore_post(gJorv_nsfCommonObj.lock);
}

Jorv_NsfObj *Jorv_nsfAllocObj(void)
{
    Jorv_NsfObj *obj = Jorv_drvPoolAlloc(gJorv_nsfCommonObj.lock, gJorv_nsfCommonObj.nsfObj);
    if (NULL != obj) {
        /* Process frames never waits: with every request record or a
         * channel's every set out it answers at once (the host may collect
         * on the same command task). */
        obj->blockOnChQueFull = FALSE;
    }
    return obj;
}
