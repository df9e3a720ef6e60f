/*
 * Capture driver data: the common object, the instance locks and handles,
 * the capture memories, which the VPDMA reads and writes, and the line
 * and pixel counts of the maximum-height and maximum-width codes.
 */
#include "common/src/jorv_debug.h"
#include "drivers/capture/src/jorv_captPriv.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "tarnos/tarnos_hostaccess.h"

// Holds the capture driver's shared state and gives its other code the way in. The DMA memories
// are static, so their addresses are fixed before any instance exists, and one call declares them
// all as DMA areas. A driver handle is turned into an instance by lookup in the common object, and
// that instance's lock must be created before it is taken.
Jorv_CaptCommonObj gJorv_captCommonObj;

/* Memory the VPDMA reads and writes: the capture driver's pool in the
 * non-cached region (the image's memory map places it). */
#define JORV_CAPT_NONCACHED __attribute__((section(".bss:extMemNonCache:capture")))

// One block per instance: 1024 bytes of descriptors plus eight banks of 2048 bytes, 17408 in all.
// The alignment equals the 32-byte descriptor size.
alignas(32) UInt8 gJorv_captListMem[JORV_CAPT_LIST_MEM_SIZE] JORV_CAPT_NONCACHED;
alignas(32) UInt8 gJorv_captScCoeffMem[JORV_CAPT_SC_COEFF_MEM_SIZE] JORV_CAPT_NONCACHED;
alignas(16) UInt8 gJorv_captVipConfigMem[JORV_CAPT_VIP_CONFIG_MEM_SIZE] JORV_CAPT_NONCACHED;
alignas(16) UInt8 gJorv_captAbortDescMem[JORV_CAPT_ABORT_MEM_SIZE] JORV_CAPT_NONCACHED;
alignas(32) UInt8 gJorv_captChangeClientInt[JORV_CAPT_CHANGE_INT_SIZE] JORV_CAPT_NONCACHED;

void Jorv_captDeclareDmaMemory(void)
{
    Jorv_hostAccessDmaArea(gJorv_captListMem, static_cast<UInt32>(sizeof(gJorv_captListMem)));
    Jorv_hostAccessDmaArea(gJorv_captScCoeffMem, static_cast<UInt32>(sizeof(gJorv_captScCoeffMem)));
    Jorv_hostAccessDmaArea(gJorv_captVipConfigMem, static_cast<UInt32>(sizeof(gJorv_captVipConfigMem)));
    Jorv_hostAccessDmaArea(gJorv_captAbortDescMem, static_cast<UInt32>(sizeof(gJorv_captAbortDescMem)));
    Jorv_hostAccessDmaArea(gJorv_captChangeClientInt, static_cast<UInt32>(sizeof(gJorv_captChangeClientInt)));
}

UInt8 *Jorv_captGetScCoeffMem(UInt32 vipInstId)
{
    // Instance 1 gets offset 2048; the mask keeps the result inside the two blocks.
    JORV_assert(vipInstId < 2U);
    return gJorv_captScCoeffMem + JORV_CAPT_SC_COEFF_BLOCK * (vipInstId & 1U);
}

UInt32 Jorv_captMaxOutHeightLines(UInt32 code)
{
    switch (code) {
    case JORV_CAPT_MAX_OUT_HEIGHT_288_LINES: return 288U;
    case JORV_CAPT_MAX_OUT_HEIGHT_576_LINES: return 576U;
    case JORV_CAPT_MAX_OUT_HEIGHT_720_LINES: return 720U;
    case JORV_CAPT_MAX_OUT_HEIGHT_1080_LINES: return 1080U;
    // Zero is no line count: a caller that needs a bound must substitute its own, such as
    // JORV_CAPT_FIELD_LINES_MAX.
    default: return 0U;
    }
}

UInt32 Jorv_captMaxOutWidthPixels(UInt32 code)
{
    switch (code) {
    case JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_352_PIXELS: return 352U;
    case JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_768_PIXELS: return 768U;
    case JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1280_PIXELS: return 1280U;
    case JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1920_PIXELS: return 1920U;
    default: return 0U;
    }
}

Jorv_CaptObj *Jorv_captInstance(Tdrv_Handle handle)
{
    return Jorv_drvPoolFind(gJorv_captCommonObj.captureObj, handle);
}


Int32 Jorv_captLockCreate(Jorv_CaptObj *pObj)
{
    Semaphore_Params p;
    Semaphore_Params_init(&p);
    p.mode = Semaphore_Mode_BINARY;
    // The count of 1 makes the lock start free.
    pObj->lock = Semaphore_create(1, &p);
    if (NULL == pObj->lock) {
        Jorv_printf(" CAPTURE:%s:%d: Semaphore_create() failed !!!\n", "Jorv_captLockCreate", __LINE__);
        return TRLX_EALLOC;
    }
    return TRLX_SOK;
}

Int32 Jorv_captLock(Jorv_CaptObj *pObj)
{
    // Not recursive: a task that already holds the lock would wait here forever. Build a
    // Jorv_CaptUnlock only after TRLX_SOK, since its destructor posts unconditionally.
    return Semaphore_pend(pObj->lock, TARNOS_WAIT_FOREVER) ? TRLX_SOK : TRLX_EFAIL;
}

