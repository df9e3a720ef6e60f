/*
 * Noise filter driver: the driver state, the object pool, the driver lock
 * and the silicon checks (the operations record, which names the other
 * files' operations, is filled by the initialisation in the API file).
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "drivers/m2mNsf/src/jorvdrv_m2mNsf.h"
#include "jorv_platform.h"

// Holds the state the noise filter's operations share and hands out its handle objects.
// Jorv_nsfAllocObj searches the pool under the driver lock, so that lock must exist before the
// first call, and gives the object it claims a semaphore of its own. Both silicon checks need the
// platform id and CPU revision 1.0 to match together.
Jorv_NsfCommonObj gJorv_nsfCommonObj;

const JorvHal_VpdmaChannel gJorv_nsfClientChannels[JORV_NSF_NUM_CLIENT_CHANNELS] = {
    JORVHAL_VPDMA_CHANNEL_NF_WR_LUMA, JORVHAL_VPDMA_CHANNEL_NF_WR_CHROMA, JORVHAL_VPDMA_CHANNEL_NF_PREV_LUMA,
    JORVHAL_VPDMA_CHANNEL_NF_PREV_CHROMA, JORVHAL_VPDMA_CHANNEL_NF_RD,
};

Semaphore_Handle Jorv_nsfBinarySem(void)
{
    Semaphore_Params params;
    Semaphore_Params_init(&params);
    params.mode = Semaphore_Mode_BINARY;
    return Semaphore_create(1, &params);
}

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
    Jorv_NsfObj *obj = NULL;
    Jorv_nsfLock();
    for (UInt32 i = 0u; i < JORV_NSF_MAX_HANDLES; i++) {
        Jorv_NsfObj *cand = &gJorv_nsfCommonObj.nsfObj[i];
        if (0u != cand->state) {
            continue;
        }
        // Wipes the old lock handle too, so a semaphore still held here must be deleted before
        // state goes back to 0.
        memset(cand, 0, sizeof(*cand));
        cand->state = 1u;
        cand->handleId = i;
        cand->lock = Jorv_nsfBinarySem();
        cand->blockOnChQueFull = FALSE;
        cand->blockOnReqQueFull = TRUE;
        // Without a semaphore the slot is free again and the caller gets NULL, just as for a full
        // pool.
        if (NULL == cand->lock) {
            cand->state = 0u;
        } else {
            obj = cand;
        }
        // Only the first free slot is tried, even when its semaphore could not be made.
        break;
    }
    Jorv_nsfUnlock();
    return obj;
}
