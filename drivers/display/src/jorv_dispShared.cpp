/*
 * Display drivers: host frame lists taken and answered through the
 * host-memory door, failed lists handed back, the buffers a frame scans out
 * checked by the door's size rules.
 */
#include "drivers/display/src/jorv_dispShared.h"

#include <stddef.h>
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "tarnos/tarnos.h"

// Carries a frame list between host and driver for the display drivers. Queueing copies and checks
// it here and clears the host's entries in a separate, later step, so a refused list stays intact
// with its sender. Completed frames get a time stamp, a failed list goes to the done queue, and a
// dequeue writes the answer back. These functions keep no state of their own: queue, list and
// callback come from the caller. Clearing and stamping ignore the results of their host writes, so
// the list must have passed the checks first.
Int32 JorvDdrv_cloneHostFrameList(TRLX_FrameList *local, const TRLX_FrameList *host, UInt32 maxFrames,
                                  const Char *src, Int32 line, const Char *checkMsg)
{
    if (TRLX_SOK != Jorv_hostReadFrameList(local, host)) {
        // Whatever the failed read left behind is wiped: the copy then shows zero frames and NULL
        // pointers.
        memset(local, 0, sizeof(*local));
        Jorv_printf("%s @ Line %d: EBADARGS: frame list not in shared memory\n", src, static_cast<int>(line));
        return TRLX_EBADARGS;
    }
    const UInt32 numFrames = local->numFrames;
    // This is the capacity of frames[], tested before the count serves as an index; the caller's
    // maxFrames is applied further down by TRLX_checkFrameList.
    if (numFrames > TRLX_MAX_TRLV_FRAME_PTR) {
        Jorv_printf("%s @ Line %d: %s", src, static_cast<int>(line), checkMsg);
        return TRLX_EOUT_OF_RANGE;
    }
    /* Entries past the count are the host's, never the driver's. */
    for (UInt32 i = numFrames; i < TRLX_MAX_TRLV_FRAME_PTR; i++) {
        local->frames[i] = NULL;
    }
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
    /* Each frame is read once: none named twice or laid over another
     * frame or over the list. */
    if (TRUE != Jorv_hostRecordsApart(reinterpret_cast<const void *const *>(local->frames), numFrames,
                                      static_cast<UInt32>(sizeof(TRLX_Frame)), host,
                                      static_cast<UInt32>(sizeof(TRLX_FrameList)), FALSE)) {
        Jorv_printf("%s @ Line %d: EBADARGS: frames laid over each other or over their list\n", src,
                    static_cast<int>(line));
        return TRLX_EBADARGS;
    }
    return TRLX_SOK;
}

void JorvDdrv_clearHostFrameList(TRLX_FrameList *host, UInt32 numFrames)
{
    static TRLX_Frame *const kNoFrames[TRLX_MAX_TRLV_FRAME_PTR] = {};
    // The clamp keeps the write from reading past kNoFrames. With a count of 3, three NULL
    // pointers go out; later entries and the host's numFrames stay as they were.
    const UInt32 n = (numFrames < TRLX_MAX_TRLV_FRAME_PTR) ? numFrames : TRLX_MAX_TRLV_FRAME_PTR;
    /* The list was checked whole when it was copied: these cannot fail. */
    (void)Jorv_hostWriteArray(reinterpret_cast<UInt8 *>(host) + offsetof(TRLX_FrameList, frames), kNoFrames, n,
                              static_cast<UInt32>(sizeof(TRLX_Frame *)));
    (void)JORV_HOST_WRITE_FIELD(host, TRLX_FrameList, perListCfg, static_cast<Ptr>(NULL));
}

Int32 JorvDdrv_writeDequeued(TRLX_FrameList *host, const TRLX_FrameList *list)
{
    Int32 status = Jorv_hostWriteFrames(host, list->frames, list->numFrames);
    if (TRLX_SOK == status) {
        /* perListCfg, drvData and reserved lie one after the other. */
        const Ptr tail[3] = {list->perListCfg, list->drvData, list->reserved};
        // One write covers three fields, which works only while they are adjacent. If a field were
        // inserted between them, the build would stop here instead of the write landing on the
        // wrong members.
        static_assert(offsetof(TRLX_FrameList, reserved) == offsetof(TRLX_FrameList, perListCfg) + 2U * sizeof(Ptr),
                      "the list's tail");
        status = Jorv_hostWrite(reinterpret_cast<UInt8 *>(host) + offsetof(TRLX_FrameList, perListCfg), tail,
                                static_cast<UInt32>(sizeof(tail)));
    }
    return status;
}

void JorvDdrv_stampFrames(const TRLX_FrameList *list, UInt32 timeStamp)
{
    const UInt32 n = (list->numFrames < TRLX_MAX_TRLV_FRAME_PTR) ? list->numFrames : TRLX_MAX_TRLV_FRAME_PTR;
    for (UInt32 f = 0U; f < n; f++) {
        (void)JORV_HOST_WRITE_FIELD(list->frames[f], TRLX_Frame, timeStamp, timeStamp);
    }
}

void JorvDdrv_returnFailedList(JorvUtils_QHandle doneQ, JorvUtils_QElem *qElem, Ptr obj,
                               const TRLX_DrvCbParams *cbParams)
{
    {
        // The inner braces end the mask before the callback runs, and the list is already linked
        // when the opener is told.
        Tarnos_MaskLock mask;
        JorvUtils_queue(doneQ, qElem, obj);
    }
    if (NULL != cbParams->tdmCbFxn) {
        (void)cbParams->tdmCbFxn(cbParams->tdmData, NULL);
    }
}

Bool JorvDdrv_scanOutPlanesOk(const TRLX_Frame *frame, const TRLX_Format *fmt, UInt32 planes, Bool field1Row,
                              const JorvDdrv_LineBytes *lineBytes)
{
    /* In field handling each row of addresses starts one field, unless both
     * fields are read from the first. */
    const Bool fields = (TRLX_SF_PROGRESSIVE != fmt->scanFormat) ? TRUE : FALSE;
    // A progressive format, or an interlaced one without field1Row, checks row 0 alone with all
    // its lines; only the split case visits row 1 as well.
    const Bool split = (fields && (TRUE == field1Row)) ? TRUE : FALSE;
    const UInt32 rows = split ? 2U : 1U;
    for (UInt32 row = 0U; row < rows; row++) {
        // The second bound protects bytes[], which has TRLX_MAX_PLANES entries, should a caller
        // pass a larger plane count.
        for (UInt32 p = 0U; (p < planes) && (p < TRLX_MAX_PLANES); p++) {
            UInt32 lines = Jorv_hostPlaneLines(fmt->dataFormat, p, fmt->height);
            UInt32 skip = 1U;
            if (split) {
                Jorv_hostFieldLines(lines, (TRUE == fmt->fieldMerged[p]) ? TRUE : FALSE, &lines, &skip);
            }
            // The first plane that fails ends the check, so TRUE means that each plane of each
            // visited row passed.
            if (TRUE != Jorv_hostPlaneSpanIsValid(Jorv_ptrToAddr(frame->addr[row][p]), fmt->pitch[p],
                                                  lineBytes->bytes[p], lines, skip)) {
                return FALSE;
            }
        }
    }
    return TRUE;
}
