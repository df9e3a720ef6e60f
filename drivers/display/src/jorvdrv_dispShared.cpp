/*
 * Display drivers: host frame lists taken, failed lists handed back, the
 * buffers a frame scans out checked.
 */
#include "drivers/display/src/jorvdrv_dispShared.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "tarnos/tarnos.h"

// Takes a host's frame list into local storage, clears the host's entries, queues lists whose
// programming failed, and checks the planes a frame scans out. The clone bounds the count before
// copying, then checks the copy and each frame's pointer. Its loop runs on the count read first,
// so a host that changes numFrames meanwhile cannot move the bound.
Int32 JorvDdrv_cloneHostFrameList(TRLX_FrameList *local, const TRLX_FrameList *host, UInt32 maxFrames,
                                  const Char *src, Int32 line, const Char *checkMsg)
{
    memset(local, 0, sizeof(*local));
    const UInt32 numFrames = host->numFrames;
    if (numFrames > TRLX_MAX_TRLV_FRAME_PTR) {
        Jorv_printf("%s @ Line %d: %s", src, static_cast<int>(line), checkMsg);
        return TRLX_EOUT_OF_RANGE;
    }
    local->numFrames = numFrames;
    TRLX_cloneFrameList(local, host);
    local->numFrames = numFrames; /* the count read first; entries past a shorter copy stay NULL */
    const Int32 status = TRLX_checkFrameList(local, maxFrames);
    if (TRLX_SOK != status) {
        Jorv_printf("%s @ Line %d: %s", src, static_cast<int>(line), checkMsg);
        return status;
    }
    for (UInt32 i = 0U; i < numFrames; i++) {
        if (!Jorv_hostPtrIsValid(local->frames[i], sizeof(TRLX_Frame))) {
            Jorv_printf("%s @ Line %d: EBADARGS: frame %u not in shared memory\n", src, static_cast<int>(line),
                        static_cast<unsigned>(i));
            return TRLX_EBADARGS;
        }
    }
    return TRLX_SOK;
}

void JorvDdrv_clearHostFrameList(TRLX_FrameList *host, UInt32 numFrames)
{
    for (UInt32 i = 0U; (i < numFrames) && (i < TRLX_MAX_TRLV_FRAME_PTR); i++) {
        host->frames[i] = NULL;
    }
    host->perListCfg = NULL;
}

void JorvDdrv_returnFailedList(JorvUtils_QHandle doneQ, JorvUtils_QElem *qElem, Ptr obj,
                               const TRLX_DrvCbParams *cbParams)
{
    {
        // The inner scope drops the mask before tdmCbFxn runs. The callback therefore runs
        // unmasked and finds the list already on the done queue, so it may dequeue it at once.
        Tarnos_MaskLock mask;
        JorvUtils_queue(doneQ, qElem, obj);
    }
    if (NULL != cbParams->tdmCbFxn) {
        (void)cbParams->tdmCbFxn(cbParams->tdmData, NULL);
    }
}

Bool JorvDdrv_scanOutPlanesOk(const TRLX_Frame *frame, const TRLX_Format *fmt, UInt32 planes, Bool field1Row)
{
    /* In field handling each row of addresses starts one field, unless both
     * fields are read from the first. */
    const Bool fields = (TRLX_SF_PROGRESSIVE != fmt->scanFormat) ? TRUE : FALSE;
    // With planes = 2, an interlaced format and field1Row TRUE, four addresses are checked:
    // addr[0][0], addr[0][1], addr[1][0] and addr[1][1]. A progressive format checks row 0 alone,
    // whatever field1Row says. The same flag tells the plane check that a row holds one field.
    const Bool split = (fields && (TRUE == field1Row)) ? TRUE : FALSE;
    const UInt32 rows = split ? 2U : 1U;
    for (UInt32 row = 0U; row < rows; row++) {
        for (UInt32 p = 0U; p < planes; p++) {
            if (TRUE != Jorv_hostPlaneIsValid(frame->addr[row][p], fmt, p, split)) {
                return FALSE;
            }
        }
    }
    return TRUE;
}
