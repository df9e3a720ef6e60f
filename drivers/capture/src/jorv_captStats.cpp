/*
 * Capture statistics: the counters' reset at start and the advanced
 * statistics print into the debug log.
 */
#include "common/src/jorv_debug.h"
#include "drivers/capture/src/jorv_captPriv.h"
#include "hal/src/jorvhal_vip.h"

namespace {

// Clears one channel's capture counters and prints the counters of the whole driver to the debug
// log. The counters live in the shared capture and list-manager records, which the list task fills
// while it scans descriptors. The reset works only for an instance whose flag asks for it, while
// the print walks the global records and changes none of them. This helper turns the unsigned
// counters into the int that %d expects.
int i32(UInt32 v) { return static_cast<int>(v); }

} // namespace

void Jorv_captResetStatitics(Jorv_CaptObj *pObj, Jorv_CaptChObj *ch)
{
    // Without the instance's flag the counters run on, so totals then cover more than one run.
    if (!pObj->resetStatistics) {
        return;
    }
    ch->droppedFrameCount = 0U;
    ch->captureFrameCount = 0U;
    ch->fieldCount[0] = 0U;
    ch->fieldCount[1] = 0U;
    ch->maxRecvFrameWidth = 0U;
    // The minimum starts at the top of the 16-bit range so that the first real size replaces it: a
    // width of 720 gives 720 / 720. A channel that has read back no size prints 65535 / 0.
    ch->minRecvFrameWidth = 0xFFFFU;
    ch->maxRecvFrameHeight = 0U;
    ch->minRecvFrameHeight = 0xFFFFU;
    // Also the position in the frame-skip pattern: the list task tests bit frameCount of
    // frameSkipMask, so zero restarts the pattern.
    ch->frameCount = 0U;
    ch->lastFrameWidth = 0U;
    ch->lastFrameHeight = 0U;
    ch->lastFrameTimestamp = 0U;
    ch->lastFrameFid = 0U;
    ch->frameNotWrittenCount = 0U;
    ch->secFrameNotWrittenCount = 0U;
    ch->descNotWrittenCount = 0U;
    ch->secDescNotWrittenCount = 0U;
    ch->fidRepeatCount = 0U;
    // These three belong to the instance, so resetting any one channel clears them for all its
    // channels.
    pObj->firstDescMissMatch = 0U;
    pObj->secDescMissMatch = 0U;
    pObj->thirdDescMissMatch = 0U;
}

// The elapsed time serves only the rate columns. They are true averages only when it spans the
// same period as the counters, that is, since their last reset.
void Jorv_captPrintAdvancedStatistics(UInt32 totalTimeInMsecs)
{
    const Jorv_CaptCommonObj *c = &gJorv_captCommonObj;
    const Jorv_CaptLmObj *lm = &gJorv_captLmObj;
    // Whole seconds, rounded down: 2999 ms counts as 2, and anything below 1000 ms gives 0, for
    // which the rates print as 0 instead of dividing by zero.
    const UInt32 secs = totalTimeInMsecs / 1000U;
    Jorv_printf(" \r\n");
    Jorv_printf(" *** Capture Driver Advanced Statistics *** \r\n");
    Jorv_printf(" \r\n");
    Jorv_printf(" VIP Parser Reset Count : %d\r\n", i32(c->resetCount));
    Jorv_printf(" \r\n");
    Jorv_printf("     |   Total    Even     Odd  Total  Even   Odd  Min /  Max  Min /  Max Dropped Fid Repeat Frame "
                "Error Y/C\r\n");
    Jorv_printf(" CH  |  Fields  Fields  Fields    FPS   FPS   FPS       Width      Height  Fields      Count (Desc "
                "Error Y/C)\r\n");
    Jorv_printf(" ------------------------------------------------------------------------------------------------------"
                "------\r\n");
    for (UInt32 inst = 0U; inst < JORV_CAPT_INST_MAX; inst++) {
        const Jorv_CaptObj *o = &c->captureObj[inst];
        if (JORV_CAPT_STATE_FREE == o->state) {
            continue;
        }
        // The second bound keeps the index inside chObj whatever the creation arguments hold.
        for (UInt32 s = 0U; (s < o->createArgs.numStream) && (s < JORV_CAPT_STREAM_MAX); s++) {
            for (UInt32 ch = 0U; (ch < o->createArgs.numCh) && (ch < JORV_CAPT_CH_PER_PORT_MAX); ch++) {
                const Jorv_CaptChObj *p = &o->chObj[s][ch];
                // In field storage this equals the even and odd counts together. In frame storage
                // it can be lower, since a field sent down the error route is counted by its field
                // only.
                const UInt32 total = p->droppedFrameCount + p->captureFrameCount;
                if (0U == total) {
                    continue;
                }
                // The first column joins instance, stream and channel without separators: 013 is
                // instance 0, stream 1, channel 3. Rates are integer divisions, so 125 fields in 2
                // seconds print as 62.
                Jorv_printf(" %d%d%d | %7d %7d %7d %6d %5d %5d %4d / %4d %4d / %4d %7d %10d %d/%d (%d/%d)\r\n",
                            i32(inst), i32(s), i32(ch), i32(total), i32(p->fieldCount[0]), i32(p->fieldCount[1]),
                            i32((0U != secs) ? total / secs : 0U), i32((0U != secs) ? p->fieldCount[0] / secs : 0U),
                            i32((0U != secs) ? p->fieldCount[1] / secs : 0U), i32(p->minRecvFrameWidth),
                            i32(p->maxRecvFrameWidth), i32(p->minRecvFrameHeight), i32(p->maxRecvFrameHeight),
                            i32(p->droppedFrameCount), i32(p->fidRepeatCount), i32(p->frameNotWrittenCount),
                            i32(p->secFrameNotWrittenCount), i32(p->descNotWrittenCount),
                            i32(p->secDescNotWrittenCount));
            }
        }
    }
    Jorv_printf(" \r\n");
    // A separate pass, because the mismatch counters are kept per instance; an instance whose
    // channels were all skipped above still gets its line.
    for (UInt32 inst = 0U; inst < JORV_CAPT_INST_MAX; inst++) {
        const Jorv_CaptObj *o = &c->captureObj[inst];
        if (JORV_CAPT_STATE_FREE != o->state) {
            Jorv_printf(" VIP Capture Port %d | DescMissMatch1 = %d, DescMissMatch2 = %d , DescMissMatch3 = %d \n",
                        i32(inst), i32(o->firstDescMissMatch), i32(o->secDescMissMatch), i32(o->thirdDescMissMatch));
        }
    }
    Jorv_printf(" \r\n");
    Jorv_printf(" *** Capture List Manager Advanced Statistics *** \r\n");
    Jorv_printf(" \r\n");
    Jorv_printf(" List Post Count        : %d \r\n", i32(lm->listPostCount));
    Jorv_printf(" List Stall Count       : %d \r\n", i32(lm->listStallCount));
    Jorv_printf(" List Post Time (ms)    : Max = %d, Min = %d, Avg = %d, Total = %d \r\n", i32(lm->maxListPostTime),
                i32(lm->minListPostTime), i32(lm->avgListPostTime), i32(lm->totalListPostTime));
    Jorv_printf(" INTC Timeout Count     : (%d, %d) (Min timeout value = %d, %d) \r\n", i32(lm->intcTimeoutCount),
                i32(lm->intcTimeoutCount2), i32(lm->minLoopCnt), i32(lm->minLoop2Cnt));
    Jorv_printf(" Descriptor miss found count : %d \r\n", i32(c->descMissFound));
    Jorv_printf(" \r\n");
    if (0U != lm->errorDescCount) {
        Jorv_printf(" Error descriptor Info, \r\n");
        // The counter can pass the number of log entries, so it is capped before it serves as an
        // index limit.
        const UInt32 n = (lm->errorDescCount < JORV_CAPT_LM_LOG_SIZE) ? lm->errorDescCount : JORV_CAPT_LM_LOG_SIZE;
        for (UInt32 k = 0U; k < n; k++) {
            const Jorv_CaptLmDescInfo &e = lm->errorDescInfo[k];
            Jorv_printf(" %3d: %8d ms: VPDMA CH %3d %3dx%3d @ 0x%08x descAddr:0x%08x\r\n", i32(k), i32(e.timestamp),
                        i32(e.vChannel), i32(e.width), i32(e.height), static_cast<unsigned>(e.addr),
                        static_cast<unsigned>(e.descAddr));
        }
        Jorv_printf(" \r\n");
    }
    if (0U != lm->listStallCount) {
        Jorv_printf(" List Stall Info, \r\n");
        const UInt32 n = (lm->listStallCount < JORV_CAPT_LM_LOG_SIZE) ? lm->listStallCount : JORV_CAPT_LM_LOG_SIZE;
        for (UInt32 k = 0U; k < n; k++) {
            Jorv_printf(" %3d: %8d ms\r\n", i32(k), i32(lm->listStallTimestamp[k]));
        }
        Jorv_printf(" \r\n");
    }
    Jorv_printf(" \r\n");
    Jorv_printf(" VIP and VPDMA registers, \r\n");
    UInt32 addr = 0U;
    // The call also fills in addr, so it stands in its own statement: inside the print's argument
    // list, addr could be evaluated before it was written.
    UInt32 value = JorvHal_vipReadFiqStatus(JORVHAL_VIP_INST_0, &addr);
    Jorv_printf(" VIP0 : FIQ_STATUS  : 0x%08x = 0x%08x\r\n", static_cast<unsigned>(addr), static_cast<unsigned>(value));
    value = JorvHal_vipReadFiqStatus(JORVHAL_VIP_INST_1, &addr);
    Jorv_printf(" VIP1 : FIQ_STATUS  : 0x%08x = 0x%08x\r\n", static_cast<unsigned>(addr), static_cast<unsigned>(value));
    value = JorvHal_vpdmaReadListStatus(&addr);
    Jorv_printf(" VPDMA: LIST_BUSY   : 0x%08x = 0x%08x\r\n", static_cast<unsigned>(addr), static_cast<unsigned>(value));
    // The register names in the text are fixed, so they match only while the client table keeps
    // its order.
    Jorv_printf(" VPDMA: PERF_MON34 = 0x%08x, PERF_MON35 = 0x%08x, PERF_MON38 = 0x%08x, PERF_MON39 = 0x%08x \r\n",
                static_cast<unsigned>(JorvHal_vpdmaReadPerfMon(JORV_CAPT_PERF_MON_CLIENTS[0])),
                static_cast<unsigned>(JorvHal_vpdmaReadPerfMon(JORV_CAPT_PERF_MON_CLIENTS[1])),
                static_cast<unsigned>(JorvHal_vpdmaReadPerfMon(JORV_CAPT_PERF_MON_CLIENTS[2])),
                static_cast<unsigned>(JorvHal_vpdmaReadPerfMon(JORV_CAPT_PERF_MON_CLIENTS[3])));
    Jorv_printf(" \r\n");
    Jorv_printf(" \r\n");
}
