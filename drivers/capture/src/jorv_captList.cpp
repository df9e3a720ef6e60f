/*
 * Capture list set-up: the capture memories, the list manager, both VIP
 * resets, the list task and its wake-up; the completion callback; the
 * instance abort list; the discrete-sync start sequence.
 */
#include <string.h>

#include "common/src/jorv_debug.h"
#include "drivers/capture/src/jorv_captPriv.h"
#include "hal/src/jorvhal_jorv.h"

namespace {

// Static stack of the list task, handed to Task_create in Jorv_captInitList. There is one, so a
// second list task must not be created before the first is deleted.
alignas(8) UInt8 gJorv_captTskStackListUpdate[JORV_CAPT_TSK_STACK_SIZE];

struct SeqInfo {
    UInt32 port;
    UInt32 channel;
};

// Picks port and channel for the start sequence from the instance id, which must be below
// JORV_CAPT_INST_MAX as it is not checked here. In 24-bit mode both instances of a VIP share one
// entry: instance 3 gets port 1, channel 124 normally, but port 0, channel 177 in that mode.
SeqInfo sequenceOf(const Jorv_CaptObj *pObj)
{
    static constexpr SeqInfo kNarrow[JORV_CAPT_INST_MAX] = {{0U, 38U}, {1U, 54U}, {0U, 108U}, {1U, 124U}};
    static constexpr SeqInfo kWide[JORV_CAPT_INST_MAX] = {{0U, 107U}, {0U, 107U}, {0U, 177U}, {0U, 177U}};
    const bool wide = (JORV_CAPT_VIDEO_IF_MODE_24BIT == pObj->createArgs.videoIfMode);
    return wide ? kWide[pObj->instanceId] : kNarrow[pObj->instanceId];
}

// The task goes first because it waits on the semaphore, then the list manager, whose completion
// callback posts it, and the semaphore last.
void deleteTaskAndLm()
{
    Jorv_CaptCommonObj *c = &gJorv_captCommonObj;
    if (NULL != c->tskListUpdate) {
        Task_delete(&c->tskListUpdate);
        c->tskListUpdate = NULL;
    }
    (void)Jorv_captLmDeInit();
    if (NULL != c->semListUpdate) {
        Semaphore_delete(&c->semListUpdate);
        c->semListUpdate = NULL;
    }
}

} // namespace

// Brings up the list manager, the semaphore and the task, in that order. A failure at one step
// releases what the earlier ones created, so the caller has nothing to undo.
Int32 Jorv_captInitList(Task_FuncPtr listTask)
{
    Jorv_CaptCommonObj *c = &gJorv_captCommonObj;
    memset(gJorv_captListMem, 0, sizeof(gJorv_captListMem));
    memset(gJorv_captScCoeffMem, 0, sizeof(gJorv_captScCoeffMem));
    memset(gJorv_captAbortDescMem, 0, sizeof(gJorv_captAbortDescMem));
    memset(gJorv_captVipConfigMem, 0, sizeof(gJorv_captVipConfigMem));
    memset(gJorv_captChangeClientInt, 0, sizeof(gJorv_captChangeClientInt));
    for (UInt32 i = 0U; i < JORV_CAPT_INST_MAX; i++) {
        c->captureObj[i].listAddr = NULL;
        c->captureObj[i].listSize = 0U;
    }
    const Int32 status = Jorv_captLmInit(Jorv_captIsrListComplete, Jorv_captPrintAdvancedStatistics);
    if (TRLX_SOK != status) {
        return status;
    }
    (void)Jorv_captVipInstReset(0U);
    (void)Jorv_captVipInstReset(1U);
    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    // Binary: several completions before the task runs leave a single wake-up, so the task cannot
    // count on one wake-up per list.
    sp.mode = Semaphore_Mode_BINARY;
    c->semListUpdate = Semaphore_create(0, &sp);
    if (NULL == c->semListUpdate) {
        (void)Jorv_captLmDeInit();
        return TRLX_EFAIL;
    }
    // Must be cleared before the task exists. After an earlier Jorv_captDeInitList it still holds
    // 1, the request to exit.
    c->exitListTsk = 0U;
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = JORV_CAPT_TSK_PRI;
    tp.stack = gJorv_captTskStackListUpdate;
    tp.stackSize = sizeof(gJorv_captTskStackListUpdate);
    tp.name = "CaptListUpdate";
    c->tskListUpdate = Task_create(listTask, &tp);
    if (NULL == c->tskListUpdate) {
        (void)Jorv_captLmDeInit();
        Semaphore_delete(&c->semListUpdate);
        c->semListUpdate = NULL;
        return TRLX_EFAIL;
    }
    return TRLX_SOK;
}

// Asks the task to leave and frees its resources once it has. The flag is set before the post, so
// the task finds it when it wakes.
void Jorv_captDeInitList(void)
{
    Jorv_CaptCommonObj *c = &gJorv_captCommonObj;
    c->exitListTsk = 1U;
    Semaphore_post(c->semListUpdate);
    // The task's state is looked at after 1, 17, 25, 29 and 31 ticks in total, so a quick exit
    // costs one tick.
    static constexpr UInt32 kWaits[] = {1U, 16U, 8U, 4U, 2U};
    for (const UInt32 ticks : kWaits) {
        Task_sleep(ticks);
        if (Task_Mode_TERMINATED == Task_getMode(c->tskListUpdate)) {
            deleteTaskAndLm();
            return;
        }
    }
    Task_sleep(1U);
    // The task did not end in time. Nothing has been deleted, since it may still be using the
    // semaphore and its stack.
    JORV_assert(FALSE);
}

void Jorv_captIsrListComplete(void)
{
    // Stored before the post, so that the woken task finds the time of this completion.
    gJorv_captCommonObj.clockTicks = Clock_getTicks();
    Semaphore_post(gJorv_captCommonObj.semListUpdate);
}

// Walks the instance's list in 32-byte steps and programs the first frames into the descriptors
// whose bit is set in descMask. With listSize 128 and mask 0xC, the descriptors at offsets 64 and
// 96 are handled.
Int32 Jorv_captInitializeList(Jorv_CaptObj *pObj)
{
    const UInt32 now = Clock_getTicks();
    pObj->loopCount++;
    const UInt32 numDesc = pObj->listSize / 32U;
    for (UInt32 d = 0U; d < numDesc; d++) {
        if (0U == (pObj->descMask & (1U << d))) {
            continue;
        }
        Jorv_CaptLmDataDescParseInfo p;
        memset(&p, 0, sizeof(p));
        p.descAddr = pObj->listAddr + 32U * d;
        // A descriptor that cannot be parsed is counted and skipped, whereas one naming an unknown
        // channel ends the whole set-up below.
        if (TRLX_SOK != Jorv_captLmParseDataDesc(&p)) {
            gJorv_captCommonObj.descParseErrorCount++;
            continue;
        }
        UInt32 s = 0U, c = 0U;
        if (!Jorv_captDescChannel(pObj, p.lChannel, &s, &c, "Jorv_captInitializeList")) {
            return TRLX_EFAIL;
        }
        Jorv_CaptChObj *ch = &pObj->chObj[s][c];
        // Counts the descriptors seen for this channel. With vChannelNum 2 the second one
        // completes the frame, resets the count and advances frameCount, which runs from 0 to 29.
        ch->vChannelRecv++;
        ch->lastFrameTimestamp = now;
        Jorv_captProgInitialFrms(pObj, ch, &p);
        if (ch->vChannelRecv >= ch->vChannelNum) {
            ch->vChannelRecv = 0U;
            ch->frameCount = (ch->frameCount + 1U) % 30U;
        }
    }
    return TRLX_SOK;
}

// Writes one 16-byte abort descriptor per VPDMA channel of the instance and posts them as one
// list. The memory is shared by all instances, so calls must not overlap; portReset holds the
// list-manager lock around this.
Int32 Jorv_captPostAbortList(Jorv_CaptObj *pObj)
{
    UInt32 size = 0U;
    for (UInt32 ch = 0U; ch < pObj->numCh; ch++) {
        for (UInt32 s = 0U; s < pObj->numStream; s++) {
            const Jorv_CaptChObj *co = &pObj->chObj[s][ch];
            for (UInt32 k = 0U; k < co->vChannelNum; k++) {
                JORV_assert((size + 16U) <= JORV_CAPT_ABORT_MEM_SIZE);
                JorvHal_vpdmaCreateAbortCtrlDesc(gJorv_captAbortDescMem + size, co->vChannelId[k]);
                size += 16U;
            }
        }
    }
    return static_cast<Int32>(Jorv_captLmPostList(gJorv_captAbortDescMem, static_cast<UInt16>(size)));
}

Int32 Jorv_captDoDisSyncStartSequence(Jorv_CaptObj *pObj)
{
    const UInt32 vip = pObj->instanceId / 2U;
    const SeqInfo seq = sequenceOf(pObj);
    const JorvHal_JorvVipInst topVip = static_cast<JorvHal_JorvVipInst>(vip);
    Jcore_vipRestoreMux(&pObj->resObj);

    // Every call fills this memory from its start, whichever the instance, so one sequence must
    // have been consumed before the next is built.
    UInt8 *const mem = gJorv_captVipConfigMem;
    const UInt32 muxOvly = JorvHal_jorvGetVipMuxConfigOvlySize();
    UInt8 *const ov1 = mem;
    (void)JorvHal_vpsVipCreateConfigOvly(topVip, ov1);
    (void)JorvHal_jorvVipDpsSelect(topVip, JORVHAL_JORV_VIP_DPS_MULTI_CHANNEL_SELECT, 1U, ov1);
    UInt8 *const ov2 = ov1 + muxOvly;
    (void)JorvHal_vpsVipCreateConfigOvly(topVip, ov2);
    (void)JorvHal_vpsVipRgbLowEnable(topVip, (JORV_CAPT_VIDEO_IF_MODE_24BIT == pObj->createArgs.videoIfMode) ? 1U : 0U,
                                     ov2);
    UInt8 *const ov3 = ov2 + muxOvly;
    const JorvHal_VipInst parser = static_cast<JorvHal_VipInst>(vip);
    const JorvHal_VipPort port = static_cast<JorvHal_VipPort>(seq.port);
    UInt32 ov3Size = 0U;
    (void)JorvHal_vipCreatePortConfigOvly(parser, port, ov3, &ov3Size);
    (void)JorvHal_vipInstPortEnable(parser, port, reinterpret_cast<UInt32 *>(ov3));
    // The three overlays lie back to back and travel as one payload.
    const UInt32 firstPayload = 2U * muxOvly + ov3Size;
    JORV_assert(firstPayload <= JORV_CAPT_VIP_CONFIG_MEM_SIZE);

    UInt8 *const list = gJorv_captListMem + pObj->instanceId * JORV_CAPT_LIST_BLOCK_SIZE;
    JorvHal_vpdmaCreateConfigDesc(list, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, firstPayload, mem, NULL, 0U);
    (void)Jorv_captLmAddDummyDisSyncDesc(list + 16U, static_cast<JorvHal_VpdmaChannel>(seq.channel));
    JorvHal_vpdmaCreateSOCCtrlDesc(list + 48U, static_cast<JorvHal_VpdmaChannel>(seq.channel), JORVHAL_VPDMA_SOC_EOF);

    UInt8 *const muxMem = mem + firstPayload;
    // The second payload follows the first directly, so the first must end on a 16-byte boundary.
    // Overlays of 32, 32 and 48 bytes give 112 and pass; a last one of 24 gives 88 and stops here.
    JORV_assert(0U == (Jorv_ptrToAddr(muxMem) & 0xFU));
    const UInt32 muxSize = Jcore_vipGetConfigOvlySize(&pObj->resObj);
    JORV_assert((firstPayload + muxSize) <= JORV_CAPT_VIP_CONFIG_MEM_SIZE);
    (void)Jcore_vipCreateConfigOvly(&pObj->resObj, muxMem);
    (void)Jcore_vipSetMux(&pObj->resObj, muxMem);
    JorvHal_vpdmaCreateConfigDesc(list + 64U, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, muxSize, muxMem, NULL, 0U);
    const Jorv_CaptChObj *ch0 = &pObj->chObj[0][0];
    // Used so far: 16 bytes of configuration, a 32-byte dummy entry, 16 of control and 16 of
    // configuration. Two VPDMA channels bring the posted size to 144.
    UInt32 size = 80U;
    for (UInt32 k = 0U; k < ch0->vChannelNum; k++) {
        (void)Jorv_captLmAddDummyDisSyncDesc(list + size, ch0->vChannelId[k]);
        size += 32U;
    }
    return static_cast<Int32>(Jorv_captLmPostList(list, static_cast<UInt16>(size)));
}
