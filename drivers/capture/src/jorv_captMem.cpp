/*
 * Capture driver data: the common object and the capture memories, which
 * the VPDMA reads and writes.
 */
#include "common/src/jorv_debug.h"
#include "drivers/capture/src/jorv_captPriv.h"

Jorv_CaptCommonObj gJorv_captCommonObj;

/* Memory the VPDMA reads and writes: the capture driver's pool in the
 * non-cached region (the image's memory map places it). */
#define JORV_CAPT_NONCACHED __attribute__((section(".bss:extMemNonCache:capture")))

alignas(32) UInt8 gJorv_captListMem[JORV_CAPT_LIST_MEM_SIZE] JORV_CAPT_NONCACHED;
alignas(32) UInt8 gJorv_captScCoeffMem[JORV_CAPT_SC_COEFF_MEM_SIZE] JORV_CAPT_NONCACHED;
alignas(16) UInt8 gJorv_captVipConfigMem[JORV_CAPT_VIP_CONFIG_MEM_SIZE] JORV_CAPT_NONCACHED;
alignas(16) UInt8 gJorv_captAbortDescMem[JORV_CAPT_ABORT_MEM_SIZE] JORV_CAPT_NONCACHED;
alignas(32) UInt8 gJorv_captChangeClientInt[JORV_CAPT_CHANGE_INT_SIZE] JORV_CAPT_NONCACHED;

UInt8 *Jorv_captGetScCoeffMem(UInt32 vipInstId)
{
    JORV_assert(vipInstId < 2U);
    return gJorv_captScCoeffMem + JORV_CAPT_SC_COEFF_BLOCK * (vipInstId & 1U);
}
