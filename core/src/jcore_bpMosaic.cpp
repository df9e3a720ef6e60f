/*
 * Bypass core: mosaic layouts of a channel.
 */
#include "core/src/jcore_bpPriv.h"

#include "common/src/jorv_debug.h"

Jcore_BpMosaicInfo *jcoreBpGetLayoutObj(const Jcore_BpChObj *chObj, UInt32 layoutId)
{
    JORV_assert(NULL != chObj);
    if ((layoutId < JCORE_START_VALID_LAYOUT_ID) || (layoutId > JCORE_BP_MAX_LAYOUTS)) {
        return NULL;
    }
    return chObj->mInfo[layoutId - JCORE_START_VALID_LAYOUT_ID];
}

Int32 jcoreBpProgramMosaicDesc(const Jcore_BpInstObj *instObj, const Jcore_BpChObj *chObj, UInt32 layoutId,
                               const Jcore_DescMem *descMem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != descMem);
    if (NULL == jcoreBpGetLayoutObj(chObj, layoutId)) {
        JORV_ERRPRINT("Invalid layout ID!!\n");
        return TRLX_EINVALID_PARAMS;
    }
    return TRLX_EINVALID_PARAMS;
}
