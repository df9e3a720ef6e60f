/*
 * The object bookkeeping the bypass, deinterlacer and DEI write-back cores
 * share: instances with an embedded block of handles (isUsed, instObj,
 * perChCfg, chObjs, numCh) taken and given back under the core's pool
 * semaphore, and the free VPDMA channels an instance holds for the mosaic
 * layouts of all its channels.
 */
#ifndef JCORE_OBJS_H
#define JCORE_OBJS_H

#include "common/src/jorv_debug.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore.h"
#include "tarnos/tarnos.h"

/* The first free handle of the instance named instId; NULL when there is no
 * such instance, every handle is in use, or the instance is open in another
 * mode or in the mode that excludes further opens (exclusive). */
template <typename Inst, typename Handle>
Handle *jcoreTakeHandle(Inst *insts, UInt32 numInst, Semaphore_Handle lockSem, UInt32 instId, Jcore_OpMode mode,
                        Jcore_OpMode exclusive)
{
    if (NULL == lockSem) {
        return NULL;
    }
    Tarnos_SemLock lock(lockSem);
    for (UInt32 i = 0u; i < numInst; i++) {
        Inst *instObj = &insts[i];
        if ((instObj->instId != instId) || (0u == instObj->numHandle)) {
            continue;
        }
        /* Two drivers the host opened may ask for one instance in different
         * modes (a display channel and a memory-to-memory scaler on the same
         * path): the later open is refused, never asserted. */
        if ((JCORE_OPMODE_INVALID != instObj->curMode) &&
            ((exclusive == instObj->curMode) || (mode != instObj->curMode))) {
            JORV_ERRPRINT("DEVICE_INUSE: instance %d is open in mode %d!!\n", static_cast<int>(instId),
                          static_cast<int>(instObj->curMode));
            return NULL;
        }
        for (UInt32 h = 0u; h < instObj->numHandle; h++) {
            Handle *hObj = &instObj->hObjs[h];
            if (FALSE == hObj->isUsed) {
                hObj->isUsed = TRUE;
                hObj->instObj = instObj;
                instObj->openCnt++;
                instObj->curMode = mode;
                return hObj;
            }
        }
        return NULL;
    }
    return NULL;
}

/* Gives a handle back to its instance; the mode is free again after the
 * last one. TRLX_EFAIL for a handle that is not one of the instance's. */
template <typename Handle>
Int32 jcoreFreeHandle(Handle *hObj, Semaphore_Handle lockSem)
{
    JORV_assert(NULL != hObj);
    auto *instObj = hObj->instObj;
    if (NULL == instObj) {
        return TRLX_EFAIL;
    }
    Tarnos_SemLock lock(lockSem);
    for (UInt32 h = 0u; h < instObj->numHandle; h++) {
        if (&instObj->hObjs[h] != hObj) {
            continue;
        }
        JORV_assert(TRUE == hObj->isUsed);
        hObj->isUsed = FALSE;
        hObj->instObj = NULL;
        hObj->perChCfg = FALSE;
        hObj->numCh = 0u;
        /* Never below 0. */
        if (instObj->openCnt > 0u) {
            instObj->openCnt--;
        }
        if (0u == instObj->openCnt) {
            instObj->curMode = JCORE_OPMODE_INVALID;
        }
        return JORV_SOK;
    }
    return TRLX_EFAIL;
}

/* Releases the free channels only the given layout still needs: every
 * layout uses the first entries of the instance's list, and the instance
 * keeps as many as its most demanding other layout. */
template <typename Inst, typename Mosaic>
Int32 jcoreFreeFreeCh(Inst *instObj, const Mosaic *mInfo, UInt32 numLayouts, Semaphore_Handle lockSem)
{
    JORV_assert(NULL != instObj);
    JORV_assert(NULL != mInfo);
    Tarnos_SemLock lock(lockSem);
    UInt32 kept = 0u;
    for (UInt32 h = 0u; h < instObj->numHandle; h++) {
        const auto &hObj = instObj->hObjs[h];
        if (TRUE != hObj.isUsed) {
            continue;
        }
        for (UInt32 ch = 0u; ch < hObj.numCh; ch++) {
            if (NULL == hObj.chObjs[ch]) {
                continue;
            }
            for (UInt32 l = 0u; l < numLayouts; l++) {
                const Mosaic *other = hObj.chObjs[ch]->mInfo[l];
                if ((NULL != other) && (other != mInfo) && (other->numFreeCh > kept)) {
                    kept = other->numFreeCh;
                }
            }
        }
    }
    if (mInfo->numFreeCh > kept) {
        const Int32 status = Jrm_releaseFreeChannel(&instObj->freeChList[kept], mInfo->numFreeCh - kept);
        instObj->numFreeCh = kept;
        return status;
    }
    return JORV_SOK;
}

/* Gives back channels 0 to numCh - 1 of a handle with their mosaic layouts
 * (each layout's free channels through freeFreeCh, then the layout and the
 * channel objects to their pools); the first failure's status. */
template <UInt32 MaxLayouts, typename Handle, typename Pools, typename FreeFreeCh>
Int32 jcoreFreeChObjs(Handle *hObj, UInt32 numCh, Pools &pools, FreeFreeCh freeFreeCh)
{
    JORV_assert(NULL != hObj);
    Int32 retVal = JORV_SOK;
    for (UInt32 ch = 0u; ch < numCh; ch++) {
        auto *chObj = hObj->chObjs[ch];
        JORV_assert(NULL != chObj);
        for (UInt32 l = 0u; l < MaxLayouts; l++) {
            auto *mInfo = chObj->mInfo[l];
            if (NULL == mInfo) {
                continue;
            }
            if (0u != mInfo->numFreeCh) {
                const Int32 status = freeFreeCh(hObj->instObj, mInfo);
                if ((JORV_SOK == retVal) && (JORV_SOK != status)) {
                    retVal = status;
                }
                mInfo->numFreeCh = 0u;
            }
            if ((JORV_SOK != JorvUtils_free(&pools.mInfoPoolPrm, mInfo)) && (JORV_SOK == retVal)) {
                retVal = TRLX_EFAIL;
            }
            chObj->mInfo[l] = NULL;
        }
        JorvUtils_memset(chObj, 0u, sizeof(*chObj));
        if ((JORV_SOK != JorvUtils_free(&pools.chPoolPrm, chObj)) && (JORV_SOK == retVal)) {
            retVal = TRLX_EFAIL;
        }
        hObj->chObjs[ch] = NULL;
    }
    return retVal;
}

/* JCORE_CMD_GET_LAYOUT_WIN of a handle: the core's copy of one window of a
 * created layout of one of its channels (read only). */
template <typename Handle, typename GetLayout>
Int32 jcoreGetLayoutWin(const Handle *hObj, Jcore_LayoutWin *lw, GetLayout getLayout)
{
    if ((NULL == lw) || (lw->chNum >= hObj->numCh) || (NULL == hObj->chObjs[lw->chNum])) {
        return TRLX_EBADARGS;
    }
    const auto *mInfo = getLayout(hObj->chObjs[lw->chNum], lw->layoutId);
    if ((NULL == mInfo) || (lw->winIdx >= mInfo->appMulWinPrms.numWindows)) {
        return TRLX_EINVALID_PARAMS;
    }
    lw->numWindows = mInfo->appMulWinPrms.numWindows;
    lw->winFmt = mInfo->appMulWinFmt[lw->winIdx];
    return JORV_SOK;
}

/* The create-layout command of a mosaic core's channel: the channel and the
 * window count bounded, the channel's format set first (formatSet), then
 * the core's own layout creation (createLayout). */
template <UInt32 MaxWindows, typename Handle, typename Ready, typename Create>
Int32 jcoreCreateLayoutOnCh(Handle *hObj, UInt32 chNum, const Jorv_MultiWinParams *multiWinPrms, UInt32 *layoutId,
                            Ready formatSet, Create createLayout)
{
    JORV_assert(NULL != multiWinPrms);
    JORV_assert(NULL != layoutId);
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    if (multiWinPrms->numWindows > MaxWindows) {
        JORV_ERRPRINT("Number of windows more than what could be supported (%d)\n", static_cast<int>(MaxWindows));
        JORV_ERRPRINT("Invalid Mosaic Configuration!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    auto *chObj = hObj->chObjs[chNum];
    JORV_assert(NULL != chObj);
    if (TRUE != formatSet(chObj)) {
        JORV_ERRPRINT("Set the parameter before creating layouts!!\n");
        return TRLX_EFAIL;
    }
    const Int32 status = createLayout(hObj->instObj, chObj, multiWinPrms, layoutId);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Create layout failed!!\n");
    }
    return status;
}

/* The delete-layout command of a mosaic core's channel. */
template <typename Handle, typename FreeLayout>
Int32 jcoreDeleteLayoutOnCh(Handle *hObj, UInt32 chNum, UInt32 layoutId, FreeLayout freeLayout)
{
    if (chNum >= hObj->numCh) {
        JORV_ERRPRINT("Invalid channel number!!\n");
        return TRLX_EOUT_OF_RANGE;
    }
    JORV_assert(NULL != hObj->chObjs[chNum]);
    JORV_assert(NULL != hObj->instObj);
    const Int32 status = freeLayout(hObj->instObj, hObj->chObjs[chNum], layoutId);
    if (JORV_SOK != status) {
        JORV_ERRPRINT("Delete layout failed!!\n");
    }
    return status;
}

#endif
