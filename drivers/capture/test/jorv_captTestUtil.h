/*
 * Capture driver tests: the subsystem brought up through its stage table
 * (which initialises the capture driver) on an EVM of the chosen revision,
 * and create records in the simulated host's memory.
 */
#ifndef JORV_CAPT_TEST_UTIL_H
#define JORV_CAPT_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include <string>

#include "drivers/capture/src/jorv_captPriv.h"
#include "init/src/jorv_init_zerb.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"

namespace capttest {

inline bool printed(const std::string &text) { return sim::systemPrintText().find(text) != std::string::npos; }

/* A host frame the instance holds as finished, at the tail of stream s's
 * full queue (as the list task leaves one); false when that is full. */
inline bool holdFinished(Jorv_CaptObj *o, UInt32 s, TRLX_Frame *f)
{
    Jorv_StreamRec r = {f, NULL, NULL, JORV_STREAM_FREE};
    Jorv_streamMove(&o->frames, &r, JORV_STREAM_QUEUED);
    if (TRUE == Jorv_streamQuePut(&o->fullQue[s], &r)) {
        return true;
    }
    (void)Jorv_streamGiveBack(&o->frames, &r);
    return false;
}

/* The record of host frame f the channel holds (the frame its descriptors
 * carry, or one in its taken or empty queue), taken out of its place; an
 * empty record when the channel has none. */
inline Jorv_StreamRec takeRecord(Jorv_CaptChObj *ch, const TRLX_Frame *f)
{
    Jorv_StreamRec found = Jorv_streamNone();
    if ((ch->tmpFrame.buf == f) && (TRUE == Jorv_streamIsHost(&ch->tmpFrame))) {
        found = ch->tmpFrame;
        ch->tmpFrame = Jorv_streamOwn(&ch->dropFrame[0]);
        return found;
    }
    for (Jorv_StreamQue *q : {&ch->tmpQue, &ch->emptyQue}) {
        const UInt32 n = Jorv_streamQueCount(q);
        for (UInt32 k = 0; k < n; k++) {
            Jorv_StreamRec r = Jorv_streamNone();
            EXPECT_EQ(TRUE, Jorv_streamQueGet(q, &r, JORV_STREAM_NO_WAIT));
            if ((JORV_STREAM_FREE == found.state) && (r.buf == f) && (TRUE == Jorv_streamIsHost(&r))) {
                found = r;
            } else {
                EXPECT_EQ(TRUE, Jorv_streamQuePut(q, &r));
            }
        }
    }
    return found;
}

class CaptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::vipParsers();
        sim::installHostMemHook();
        gPlatformCommonObj.platformId = platform_;
        gPlatformCommonObj.cpuRev = cpuRev_;
        Int32 st = -99;
        ASSERT_TRUE(sim::runInTask([&] { st = Jorv_init(NULL); }));
        ASSERT_EQ(TRLX_SOK, st);
        sim::busClearLog();
        sim::clearSystemPrint();
    }
    void TearDown() override
    {
        for (UInt32 i = 0; i < JORV_CAPT_INST_MAX; i++) {
            (void)del(&gJorv_captCommonObj.captureObj[i]);
        }
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Jorv_deInit(NULL); }));
    }

    /* One 8-bit single-channel YUV 4:2:2 stream written as YUYV. */
    static Jorv_CaptCreateParams *args()
    {
        Jorv_CaptCreateParams *a = sim::host::allocRecord<Jorv_CaptCreateParams>();
        memset(a, 0, sizeof(*a));
        a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC;
        a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
        a->inDataFormat = TRLX_DF_YUV422P;
        a->numCh = 1;
        a->numStream = 1;
        a->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
        a->outStreamInfo[0].pitch[0] = 1440;
        a->inScanFormat = TRLX_SF_INTERLACED;
        return a;
    }
    static Jorv_CaptCreateStatus *status()
    {
        Jorv_CaptCreateStatus *s = sim::host::allocRecord<Jorv_CaptCreateStatus>();
        s->retVal = 0x5A5A;
        return s;
    }
    static Tdrv_Handle create(UInt32 inst, Ptr a, Ptr s, UInt32 drvId = JORV_DRVID_CAPTURE)
    {
        Tdrv_Handle h = reinterpret_cast<Tdrv_Handle>(1);
        EXPECT_TRUE(sim::runInTask([&] { h = Jorv_captCreate(drvId, inst, a, s, NULL); }));
        return h;
    }
    /* An empty frame list in host memory. */
    static TRLX_FrameList *list()
    {
        TRLX_FrameList *l = sim::host::allocRecord<TRLX_FrameList>();
        memset(l, 0, sizeof(*l));
        return l;
    }
    /* Runs fn in a task (it may block) and returns its status. */
    static Int32 inTask(const std::function<Int32()> &fn)
    {
        Int32 r = -99;
        EXPECT_TRUE(sim::runInTask([&] { r = fn(); }, 1, 1000000));
        return r;
    }
    static Int32 del(Tdrv_Handle h)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = Jorv_captDelete(h, NULL); }));
        return st;
    }

    Jorv_PlatformCpuRev cpuRev_ = JORV_PLATFORM_CPU_REV_2_0;
    Jorv_PlatformId platform_ = JORV_PLATFORM_ID_EVM_ZERB;
};

} // namespace capttest

#endif
