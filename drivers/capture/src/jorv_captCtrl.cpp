/*
 * Capture control commands: the dispatch for instance and global handles,
 * frame skip, channel status, the drop buffer, the port reset, the storage
 * format, error-frame return, one callback per frame, the VIP crop, the
 * overflow check and the overflow recovery.
 *
 * Every argument record is read once into firmware memory and only the
 * copy is used; status records are built in firmware memory and written
 * once (Jorv_captRecRead, Jorv_captRecWrite). The records they point to
 * (the scaler parameters' configuration) are host memory: read through the
 * host-memory door.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_hostMem.h"
#include "drivers/capture/src/jorv_captPriv.h"

namespace {

// Gates both crop commands through cropChecks. ZERA qualifies from revision 2.0 and ZERB from 2.1,
// so a ZERB at 2.0 is refused, as is any other platform.
bool cropSupported(const Jorv_CaptObj *o)
{
    return ((JORV_PLATFORM_ID_EVM_ZERA == o->platform) && (o->cpuRev >= JORV_PLATFORM_CPU_REV_2_0)) ||
           ((JORV_PLATFORM_ID_EVM_ZERB == o->platform) && (o->cpuRev >= JORV_PLATFORM_CPU_REV_2_1));
}

// Picks between the two kinds of reset. The port reset command is refused without it, while
// Jorv_captResetAndRestart falls back to resetting the whole VIP.
bool portResetSupported(const Jorv_CaptObj *o)
{
    return (JORV_PLATFORM_ID_EVM_ZERA == o->platform) && (o->cpuRev >= JORV_PLATFORM_CPU_REV_2_0);
}

/* The channel of this instance that an application channel number names. */
Jorv_CaptChObj *lookup(Jorv_CaptObj *o, UInt32 channelNum)
{
    // The number comes from the caller's record and indexes the map below, so it has to be bounded
    // first.
    if (channelNum >= JORV_CAPT_CHANNEL_NUM_MAX) {
        return NULL;
    }
    // The mapped number packs three indices: bits 0 to 3 the channel, bits 4 and 5 the stream, the
    // bits above them the instance. For example 0x52 gives channel 2, stream 1, instance 1.
    const UInt32 l = gJorv_captCommonObj.trlvChannelNum2lChannelNumMap[channelNum];
    const UInt32 s = (l & 0x3FU) >> 4;
    const UInt32 c = l & 0xFU;
    // Stream and channel are checked against what this instance has in use, and the instance bits
    // against its own id, so a channel belonging to another instance yields NULL here instead of
    // an entry of the wrong object.
    if ((s >= o->numStream) || (c >= o->numCh) || ((l >> 6) != o->instanceId)) {
        return NULL;
    }
    return &o->chObj[s][c];
}

Int32 setFrameSkip(Jorv_CaptObj *o, const Jorv_CaptFrameSkip *rec)
{
    Jorv_CaptFrameSkip a;
    if (TRLX_SOK != Jorv_captRecRead(&a, rec, sizeof(a))) {
        return TRLX_EFAIL;
    }
    (void)Jorv_captLock(o);
    Jorv_CaptUnlock unlock(o->lock);
    // The state is tested under the instance lock, before lookup uses the channel counts of the
    // object. A free instance has no channel to offer, whatever the map says.
    Jorv_CaptChObj *ch = (JORV_CAPT_STATE_FREE != o->state) ? lookup(o, a.channelNum) : NULL;
    if (NULL == ch) {
        return TRLX_EFAIL;
    }
    (void)Jorv_captLmLock();
    // The mask is changed under the list-manager lock, taken inside the instance lock.
    // readChStatus nests the two in the same order; keep it that way, since the opposite order
    // elsewhere could deadlock.
    ch->frameSkipMask = a.frameSkipMask;
    Jorv_captLmUnlock();
    return TRLX_SOK;
}

/* The status of the channel the arguments name; false when there is none. */
bool readChStatus(Jorv_CaptObj *o, const Jorv_CaptChGetStatusArgs &a, Jorv_CaptChStatus *st)
{
    (void)Jorv_captLock(o);
    Jorv_CaptUnlock unlock(o->lock);
    Jorv_CaptChObj *ch = (JORV_CAPT_STATE_FREE != o->state) ? lookup(o, a.channelNum) : NULL;
    // Returning here leaves the caller's record as it was, which for getChStatus means all zeros.
    if (NULL == ch) {
        return false;
    }
    (void)Jorv_captLmLock();
    // Size, counters and time stamp are read in one hold of the list-manager lock, so the values
    // belong together.
    st->outWidth = ch->lastFrameWidth;
    st->outHeight = ch->lastFrameHeight;
    st->droppedFrameCount = ch->droppedFrameCount;
    st->captureFrameCount = ch->captureFrameCount;
    const UInt32 now = Clock_getTicks();
    // Video counts as present until the frame interval plus 8 ticks have passed since the last
    // frame. With a last frame at tick 1000 and an interval of 16, tick 1023 still reports it and
    // tick 1024 does not. The flag is set here but not cleared, so it relies on the caller's
    // zeroed record.
    if (now < (ch->lastFrameTimestamp + a.frameInterval + 8U)) {
        st->isVideoDetected = TRUE;
    }
    Jorv_captLmUnlock();
    return true;
}

// Builds the answer in a local record and writes it out after readChStatus has dropped both locks,
// so no lock is held during the write to the caller's memory. An unknown channel or a free
// instance still gets a record, all zeros, together with TRLX_EFAIL.
Int32 getChStatus(Jorv_CaptObj *o, const Jorv_CaptChGetStatusArgs *rec, Jorv_CaptChStatus *status)
{
    Jorv_CaptChGetStatusArgs a;
    if ((NULL == status) || (TRLX_SOK != Jorv_captRecRead(&a, rec, sizeof(a)))) {
        return TRLX_EFAIL;
    }
    Jorv_CaptChStatus st;
    memset(&st, 0, sizeof(st));
    const bool found = readChStatus(o, a, &st);
    (void)Jorv_captRecWrite(status, &st, sizeof(st));
    return found ? TRLX_SOK : TRLX_EFAIL;
}

/* Port and module reset with the abort list, under the list-manager lock. */
void portReset(Jorv_CaptObj *o)
{
    (void)Jorv_captLmLock();
    // The order matters: wait for completion, put port and modules into reset, post the abort list
    // while they are held there, then release modules before port, the reverse of how they went
    // in. The list-manager lock is kept across both sleeps, so other users of that lock wait for
    // the whole sequence.
    Jorv_captVipWaitForComplete(o);
    Jcore_vipResetPort(&o->resObj, TRUE);
    Jcore_vipResetModules(&o->resObj, TRUE);
    Task_sleep(1U);
    (void)Jorv_captPostAbortList(o);
    Task_sleep(1U);
    Jcore_vipResetModules(&o->resObj, FALSE);
    Jcore_vipResetPort(&o->resObj, FALSE);
    Jorv_captLmUnlock();
}

// Shared by the two on/off commands, whose record is a single 32-bit word. The field is written
// after a successful read, so a bad record leaves the old setting in force. A value of 5 is stored
// as 1.
Int32 setOneWord(const void *rec, UInt32 *field)
{
    UInt32 value = 0U;
    if (TRLX_SOK != Jorv_captRecRead(&value, rec, sizeof(value))) {
        Jorv_printf("EBADARGS: capture: no record\n");
        return TRLX_EBADARGS;
    }
    /* Stored as 0 or 1, so that delivery and dequeue agree. */
    *field = (0U != value) ? 1U : 0U;
    return TRLX_SOK;
}

Int32 setDropBuffer(Ptr addr)
{
    const UInt32 a = Jorv_ptrToAddr(addr);
    // Zero is accepted and clears the drop buffer. Any other address must be a multiple of 16 and
    // have 16 valid bytes of host memory behind it; one ending in 0x8 fails the first test.
    if ((0U != a) && ((0U != (a & 0xFU)) || !Jorv_hostMemIsValid(a, 16U))) {
        Jorv_printf("EBADARGS: capture: drop buffer 0x%08x\n", static_cast<unsigned>(a));
        return TRLX_EBADARGS;
    }
    gJorv_captCommonObj.dropDataAddr = addr;
    return TRLX_SOK;
}

/* The scaler parameters with their records read once from the host. */
Int32 setScParams(Jorv_CaptObj *o, const Jorv_CaptScParams *p)
{
    Jorv_CaptScParams copy;
    if (TRLX_SOK != Jorv_captRecRead(&copy, p, sizeof(copy))) {
        return TRLX_EFAIL;
    }
    if (NULL != copy.scConfig) {
        Jorv_ScConfig cfg;
        // Read into a local first: if the read fails, the configuration the instance already holds
        // stays whole.
        if (TRLX_SOK != Jorv_hostReadRec(&cfg, copy.scConfig)) {
            Jorv_printf("EBADARGS: capture: scaler configuration record\n");
            return TRLX_EBADARGS;
        }
        o->hostCfg.scConfig = cfg;
        o->hostCfg.hasScConfig = TRUE;
        // The pointer handed down now names the instance's own copy, which outlives this call and
        // which the host cannot rewrite, unlike the record it came from. Without a configuration
        // the pointer stays NULL and the stored copy is not touched.
        copy.scConfig = &o->hostCfg.scConfig;
    }
    /* The coefficients are not reloaded by this command: not followed. */
    copy.scCoeffConfig = NULL;
    return Jorv_captVipSetScParams(o, &copy);
}

/* Frames queued before a storage-format change were checked for the old
 * layout: each is checked again for the new one, and one that no longer
 * fits goes back to the host as not captured. The instance is not running
 * (the list task leaves its queues alone); a frame the host queues
 * meanwhile was checked for the new layout already. */
void recheckQueued(Jorv_CaptObj *pObj)
{
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        for (UInt32 c = 0U; c < pObj->numCh; c++) {
            Jorv_CaptChObj *ch = &pObj->chObj[s][c];
            /* A frame queued twice is read once; its copies share the verdict. */
            const TRLX_Frame *seen[JORV_CAPT_EMPTY_QUE_DEPTH];
            bool fits[JORV_CAPT_EMPTY_QUE_DEPTH];
            // The count is taken before the loop because frames that fit go back into the same
            // queue. Looping until the queue is empty would go round them forever.
            const UInt32 count = Jorv_streamQueCount(&ch->emptyQue);
            const UInt32 n = (count < JORV_CAPT_EMPTY_QUE_DEPTH) ? count : JORV_CAPT_EMPTY_QUE_DEPTH;
            for (UInt32 k = 0U; k < n; k++) {
                Jorv_StreamRec r = Jorv_streamNone();
                if (TRUE != Jorv_streamQueGet(&ch->emptyQue, &r, JORV_STREAM_NO_WAIT)) {
                    break;
                }
                TRLX_Frame *f = static_cast<TRLX_Frame *>(r.buf);
                seen[k] = f;
                UInt32 j = 0U;
                // Ends with j equal to k when the pointer is new. With A, B, A queued, the third
                // round stops at j = 0 and reuses the verdict on A, so a host rewrite between the
                // two reads cannot split the copies.
                while ((j < k) && (seen[j] != f)) {
                    j++;
                }
                if (j < k) {
                    fits[k] = fits[j];
                } else {
                    TRLX_Frame copy;
                    // Jorv_captFrameFits goes by the channel's frameCapture and fieldsMerged, so
                    // the new format must already be stored when this runs. In frame format it
                    // checks both fields' addresses, otherwise the first field's alone.
                    fits[k] = (TRLX_SOK == Jorv_hostReadFrame(&copy, f)) && Jorv_captFrameFits(ch, &copy);
                }
                if (fits[k]) {
                    const Bool st = Jorv_streamQuePut(&ch->emptyQue, &r);
                    JORV_assert(TRUE == st);
                } else {
                    Jorv_printf("EBADARGS: capture: channel %u frame at 0x%08x does not fit the storage format\n",
                                static_cast<unsigned>(ch->channelNum), static_cast<unsigned>(Jorv_ptrToAddr(f)));
                    // Stamps the frame with time 0 and puts it on the stream's full queue, or back
                    // on the empty queue when the full one takes no more.
                    Jorv_captGiveBack(pObj, ch, &r);
                }
            }
        }
    }
}

// Reached from the default case of Jorv_captControl, after the handle and its lock were checked
// and with the global handle excluded, so o is not NULL here. Commands handled in that outer
// switch do not arrive.
Int32 instanceCommand(Jorv_CaptObj *o, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    switch (cmd) {
    case TRLX_CMD_START: return Jorv_captStart(o);
    case TRLX_CMD_STOP: return Jorv_captStop(o);
    case JORV_CAPT_CMD_SET_SC_PARAMS: return setScParams(o, static_cast<const Jorv_CaptScParams *>(cmdArgs));
    case JORV_CAPT_CMD_SET_FRAME_SKIP: return setFrameSkip(o, static_cast<const Jorv_CaptFrameSkip *>(cmdArgs));
    case JORV_CAPT_CMD_GET_CH_STATUS:
        return getChStatus(o, static_cast<const Jorv_CaptChGetStatusArgs *>(cmdArgs),
                           static_cast<Jorv_CaptChStatus *>(cmdStatusArgs));
    case JORV_CAPT_CMD_RESET_VIP_PORT:
        if (!portResetSupported(o)) {
            return TRLX_EUNSUPPORTED_CMD;
        }
        portReset(o);
        return TRLX_SOK;
    case JORV_CAPT_CMD_SET_STORAGE_FMT:
        return Jorv_captSetStorageFmt(o, static_cast<const Jorv_CaptStorageParams *>(cmdArgs));
    case JORV_CAPT_CMD_RETURN_ERR_FRAMES: return setOneWord(cmdArgs, &o->returnErrFrm);
    case JORV_CAPT_CMD_ONE_CB_PER_FRAME: return setOneWord(cmdArgs, &o->oneCallBackPerFrm);
    case JORV_CAPT_CMD_SET_VIP_CROP_CFG:
        return Jorv_captSetVipCropCfg(o, static_cast<const Jorv_CaptVipCropParams *>(cmdArgs));
    // The answer goes into cmdArgs, not into cmdStatusArgs as for the channel status.
    case JORV_CAPT_CMD_GET_VIP_CROP_CFG:
        return Jorv_captGetVipCropCfg(o, static_cast<Jorv_CaptVipCropParams *>(cmdArgs));
    default: return TRLX_EUNSUPPORTED_CMD;
    }
}

} // namespace

Int32 Jorv_captControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    // The global handle is a reserved value, not an object, so o stays NULL for it. Code below
    // that uses o must first rule out the global case.
    const bool global = (reinterpret_cast<Tdrv_Handle>(static_cast<uintptr_t>(JORV_CAPT_GLOBAL_HANDLE)) == handle);
    Jorv_CaptObj *o = global ? NULL : Jorv_captInstance(handle);
    // An instance without a lock is turned away as well, because the commands below take that
    // lock.
    if (!global && ((NULL == o) || (NULL == o->lock))) {
        Jorv_printf("EBADARGS: capture: control of handle 0x%08x\n", static_cast<unsigned>(Jorv_ptrToAddr(handle)));
        return TRLX_EBADARGS;
    }
    // The commands named in this switch do not use o. Apart from the drop buffer they are accepted
    // on the global handle and on an instance handle alike, and the resets and the recovery reach
    // beyond the instance that was named.
    switch (cmd) {
    case JORV_CAPT_CMD_RESET_VIP0: return Jorv_captVipInstReset(0U);
    case JORV_CAPT_CMD_RESET_VIP1: return Jorv_captVipInstReset(1U);
    case JORV_CAPT_CMD_PRINT_ADV_STATISTICS:
        Jorv_captPrintAdvancedStatistics(Jorv_ptrToAddr(cmdArgs));
        return TRLX_SOK;
    case JORV_CAPT_CMD_CHECK_OVERFLOW: {
        if (NULL == cmdStatusArgs) {
            return TRLX_EBADARGS;
        }
        Jorv_CaptOverFlowStatus st;
        memset(&st, 0, sizeof(st));
        const Int32 r = Jorv_captCheckOverflow(&st);
        (void)Jorv_captRecWrite(cmdStatusArgs, &st, sizeof(st));
        return r;
    }
    case JORV_CAPT_CMD_RESET_AND_RESTART: {
        Jorv_CaptOverFlowStatus st;
        // Recovery starts from flags the caller supplies, usually those of an earlier overflow
        // check. It widens them in place, so it is given this copy and the caller's record stays
        // unchanged.
        if (TRLX_SOK != Jorv_captRecRead(&st, cmdArgs, sizeof(st))) {
            return TRLX_EBADARGS;
        }
        return Jorv_captResetAndRestart(&st);
    }
    case JORV_CAPT_CMD_FLUSH: return Jorv_captFlush(handle, static_cast<TRLX_FrameList *>(cmdStatusArgs));
    // The drop buffer is held in the common object and shared by the instances, so one instance's
    // handle may not change it.
    case JORV_CAPT_CMD_SET_DROP_DATA_BUF: return global ? setDropBuffer(cmdArgs) : TRLX_EUNSUPPORTED_CMD;
    default: return global ? TRLX_EUNSUPPORTED_CMD : instanceCommand(o, cmd, cmdArgs, cmdStatusArgs);
    }
}

// Sets field or frame storage for the whole instance. The record is read and checked before the
// lock is taken; under the lock the new format is stored in the channels, replaced by field
// storage if one channel cannot take it, and then applied to the frames already queued.
Int32 Jorv_captSetStorageFmt(Jorv_CaptObj *pObj, const Jorv_CaptStorageParams *rec)
{
    Jorv_CaptStorageParams copy;
    if ((NULL == pObj) || (NULL == rec) || (TRLX_SOK != Jorv_captRecRead(&copy, rec, sizeof(copy)))) {
        Jorv_printf(" %s:%d: ERROR: Null Pointer !!!\n", "Jorv_captSetStorageFmt", __LINE__);
        return TRLX_EBADARGS;
    }
    const Jorv_CaptStorageParams *prm = &copy;
    /* A value other than field or frame would be served by neither post. */
    if ((TRLX_BUF_FMT_FIELD != prm->bufferFmt) && (TRLX_BUF_FMT_FRAME != prm->bufferFmt)) {
        Jorv_printf("EBADARGS: capture: storage format %u\n", static_cast<unsigned>(prm->bufferFmt));
        return TRLX_EBADARGS;
    }
    (void)Jorv_captLock(pObj);
    Jorv_CaptUnlock unlock(pObj->lock);
    // Refused while running: recheckQueued empties and refills the queues that the list task uses
    // during capture.
    if (JORV_CAPT_STATE_RUNNING == pObj->state) {
        Jorv_printf(" %s:%d: ERROR: Streamin On !!!\n", "Jorv_captSetStorageFmt", __LINE__);
        return TRLX_EFAIL;
    }
    const UInt8 fmt = static_cast<UInt8>(prm->bufferFmt);
    pObj->frameCapture = fmt;
    Int32 result = TRLX_SOK;
    for (UInt32 s = 0U; s < pObj->numStream; s++) {
        for (UInt32 c = 0U; c < pObj->numCh; c++) {
            Jorv_CaptChObj *ch = &pObj->chObj[s][c];
            ch->fieldsMerged = (0U != prm->fieldMerged) ? TRUE : FALSE;
            ch->frameCapture = fmt;
            // This test looks at the requested format and comes before the progressive override,
            // so frame format on such a channel is an error even for a progressive source.
            if ((1U == ch->memType) && (TRLX_BUF_FMT_FRAME == fmt)) {
                Jorv_printf(" %s:%d: ERROR: Frame capture not supported for Tiled Mem\n", "Jorv_captSetStorageFmt",
                            __LINE__);
                result = TRLX_EINVALID_PARAMS;
                // Leaves the inner loop alone; later streams are still visited. That does no harm,
                // as the fallback below overwrites the channels of all streams.
                break;
            }
            // Progressive input has no field pairs to interleave, so whatever was asked for, the
            // channel and the instance end up with field format and merged fields.
            if (TRLX_SF_PROGRESSIVE == pObj->createArgs.inScanFormat) {
                ch->fieldsMerged = TRUE;
                ch->frameCapture = TRLX_BUF_FMT_FIELD;
                pObj->frameCapture = TRLX_BUF_FMT_FIELD;
            }
        }
    }
    // One unsuitable channel moves the whole instance to field storage with merged fields. The
    // former format is not restored, so after TRLX_EINVALID_PARAMS the settings may differ from
    // those before the call.
    if (TRLX_EINVALID_PARAMS == result) {
        pObj->frameCapture = TRLX_BUF_FMT_FIELD;
        for (UInt32 s = 0U; s < pObj->numStream; s++) {
            for (UInt32 c = 0U; c < pObj->numCh; c++) {
                pObj->chObj[s][c].fieldsMerged = TRUE;
                pObj->chObj[s][c].frameCapture = TRLX_BUF_FMT_FIELD;
            }
        }
    }
    // Needed after the fallback too, since field storage may also differ from what the queued
    // frames were checked for.
    recheckQueued(pObj);
    return result;
}

namespace {

// Common entry test of both crop commands. The null test comes first because the others read the
// object. The line number it prints is its own, so fn is what tells the two callers apart.
Int32 cropChecks(const Jorv_CaptObj *o, const void *prm, const Char *fn)
{
    if ((NULL == o) || (NULL == prm)) {
        Jorv_printf(" %s:%d: ERROR: Null Pointer !!!\n", fn, __LINE__);
        return TRLX_EBADARGS;
    }
    if (JORV_CAPT_STATE_RUNNING == o->state) {
        Jorv_printf(" %s:%d: ERROR: Stream is On !!!\n", fn, __LINE__);
        return TRLX_EFAIL;
    }
    if (!cropSupported(o)) {
        Jorv_printf(" %s:%d: VIP trimmer not supported for this CPU!!!\n", fn, __LINE__);
        return TRLX_EUNSUPPORTED_CMD;
    }
    return TRLX_SOK;
}

} // namespace

Int32 Jorv_captSetVipCropCfg(Jorv_CaptObj *pObj, const Jorv_CaptVipCropParams *rec)
{
    const Int32 st = cropChecks(pObj, rec, "Jorv_captSetVipCropCfg");
    if (TRLX_SOK != st) {
        return st;
    }
    Jorv_CaptVipCropParams copy;
    if (TRLX_SOK != Jorv_captRecRead(&copy, rec, sizeof(copy))) {
        return TRLX_EBADARGS;
    }
    /* The parser's crop of the port; the record's channelNum is not used. */
    JorvHal_VipCropConfig crop;
    crop.channelNum = 0U;
    crop.vipCropEnable = copy.vipCropEnable;
    crop.vipCropCfg = copy.vipCropCfg;
    return Jcore_vipSetCropCfg(&pObj->resObj, &crop);
}

Int32 Jorv_captGetVipCropCfg(Jorv_CaptObj *pObj, Jorv_CaptVipCropParams *rec)
{
    const Int32 st = cropChecks(pObj, rec, "Jorv_captGetVipCropCfg");
    if (TRLX_SOK != st) {
        return st;
    }
    JorvHal_VipCropConfig crop;
    // The result of the read below is ignored; clearing first means that fields it does not fill
    // go out as zero instead of stack contents.
    memset(&crop, 0, sizeof(crop));
    (void)Jcore_vipGetCropCfg(&pObj->resObj, &crop);
    Jorv_CaptVipCropParams answer;
    // channelNum is not filled in below and so is returned as 0.
    memset(&answer, 0, sizeof(answer));
    answer.vipCropEnable = crop.vipCropEnable;
    answer.vipCropCfg = crop.vipCropCfg;
    return Jorv_captRecWrite(rec, &answer, sizeof(answer));
}

namespace {

// The two ports of a VIP are treated as one: flags 0,1,0,0 become 1,1,0,0. A reset of the VIP hits
// both, so both instances must be stopped and restarted. Applying it twice changes nothing, so the
// check and the recovery can both call it.
void widen(Jorv_CaptOverFlowStatus *s)
{
    for (UInt32 vip = 0U; vip < 2U; vip++) {
        if ((0U != s->isPortOverFlowed[2U * vip]) || (0U != s->isPortOverFlowed[2U * vip + 1U])) {
            s->isPortOverFlowed[2U * vip] = 1U;
            s->isPortOverFlowed[2U * vip + 1U] = 1U;
        }
    }
}

} // namespace

Int32 Jorv_captCheckOverflow(Jorv_CaptOverFlowStatus *overFlowStatus)
{
    for (UInt32 vip = 0U; vip < 2U; vip++) {
        (void)JorvHal_vipInstPortIsOverflow(static_cast<JorvHal_VipInst>(vip),
                                            &overFlowStatus->isPortOverFlowed[2U * vip],
                                            &overFlowStatus->isPortOverFlowed[2U * vip + 1U]);
    }
    widen(overFlowStatus);
    return TRLX_SOK;
}

// Works in three passes: stop the flagged instances, reset the hardware, start again what was
// stopped. The passes must not be merged, because a VIP reset for one instance would hit its
// neighbour while that one still runs.
Int32 Jorv_captResetAndRestart(Jorv_CaptOverFlowStatus *overFlowStatus)
{
    widen(overFlowStatus);
    Jorv_CaptCommonObj *c = &gJorv_captCommonObj;
    bool wasRunning[JORV_CAPT_INST_MAX] = {};
    for (UInt32 i = 0U; i < JORV_CAPT_INST_MAX; i++) {
        Jorv_CaptObj *o = &c->captureObj[i];
        if (0U == overFlowStatus->isPortOverFlowed[i]) {
            continue;
        }
        o->resetStatistics = FALSE;
        /* Only what ran before is restarted: starting an instance the host
         * never started is not recovery. */
        wasRunning[i] = (TRLX_SOK == Jorv_captStop(o));
    }
    const Jorv_CaptObj *o0 = &c->captureObj[0];
    // Instance 0 decides for all of them which kind of reset is used.
    if (portResetSupported(o0)) {
        for (UInt32 i = 0U; i < JORV_CAPT_INST_MAX; i++) {
            Jorv_CaptObj *o = &c->captureObj[i];
            // A free instance has no opened resources or channels for portReset to work on.
            if ((0U == overFlowStatus->isPortOverFlowed[i]) || (JORV_CAPT_STATE_FREE == o->state)) {
                continue;
            }
            Task_sleep(0U);
            o->resetStatistics = FALSE;
            portReset(o);
            c->resetCount++;
            Task_sleep(0U);
        }
    } else {
        // Here a VIP is reset once even if both its ports are flagged. resetCount therefore rises
        // by 1 for flags 1,1,0,0, where the port path above adds 1 for each of the two open
        // instances.
        for (UInt32 vip = 0U; vip < 2U; vip++) {
            if ((0U != overFlowStatus->isPortOverFlowed[2U * vip]) ||
                (0U != overFlowStatus->isPortOverFlowed[2U * vip + 1U])) {
                Task_sleep(0U);
                (void)Jorv_captVipInstReset(vip);
                c->resetCount++;
                Task_sleep(0U);
            }
        }
    }
    // Starting waits until the last reset is done. A failed start is not reported: the function
    // returns TRLX_SOK either way.
    for (UInt32 i = 0U; i < JORV_CAPT_INST_MAX; i++) {
        if (wasRunning[i]) {
            (void)Jorv_captStart(&c->captureObj[i]);
        }
    }
    return TRLX_SOK;
}
