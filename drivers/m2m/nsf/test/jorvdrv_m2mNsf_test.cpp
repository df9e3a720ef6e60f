/*
 * Noise filter driver against the list manager, the VPDMA, interrupt and
 * noise-filter path models: create limits and what a create holds, the
 * frame-noise index table, descriptor sets as decoded descriptors, process
 * frames with its limits, failures and slices, control, completion and
 * collection, and output pixels against a reference computed here.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "drivers/m2m/common/test/rewriting_host.h"
#include "drivers/m2m/nsf/src/jorvdrv_m2mNsf.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "hal/src/jorvhal_nf.h"
#include "platforms/src/jorv_platformCommon.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/proc_models.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

using sim::VpdmaDesc;
using sim::VpdmaModel;

// Incremented by countCb, which SetUp installs as the driver's completion callback. It counts
// requests, not frames: a chain of three frames in one process list adds 1.
UInt32 gCompletions = 0;
Int32 countCb(Ptr, Ptr) { gCompletions++; return 0; }

// Takes records from the simulated host memory, because the driver refuses record arrays and
// buffers that lie elsewhere. No constructor runs, so a field the caller leaves unset holds what
// alloc returned. The count must match what the driver will read, since ranges are checked against
// the end of host memory.
template <typename T> T *hostNew(UInt32 count = 1)
{
    return static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
}

// Free bytes in the heap that holds the descriptor sets. Tests take it before and after a create
// that fails and expect equal values, which shows that the sets of channels already opened went
// back.
UInt32 descFree()
{
    Heap_Stats st;
    Heap_getStats(gJorvUtilsObjects.descMemHeap, &st);
    return st.totalFreeSize;
}

// Rounds a line length up to a multiple of 32 bytes: 80 gives (80 + 31) & ~31 = 96, while 64 stays
// 64.
UInt32 pitchOf(UInt32 bytes) { return (bytes + 31u) & ~31u; }

// The input is packed YUYV, two bytes for a pixel, so its pitch comes from 2 * w. The output is a
// luma plane and an interleaved chroma plane, each w bytes to a line. A width of 40 gives an input
// pitch of 96 and output pitches of 64.
Jorv_NsfDataFormat formatOf(UInt32 ch, UInt32 w, UInt32 h)
{
    Jorv_NsfDataFormat f = {};
    f.channelNum = ch;
    f.inDataFormat = TRLX_DF_YUV422I_YUYV;
    f.outDataFormat = TRLX_DF_YUV420SP_UV;
    f.inFrameWidth = w;
    f.inFrameHeight = h;
    f.inPitch = pitchOf(2u * w);
    f.outPitch[0] = pitchOf(w);
    f.outPitch[1] = pitchOf(w);
    return f;
}

// With autoNoise 1, the default, the channel takes an exclusive frame-noise index; with 0 it
// shares one and uses the static noise values below. Tests that open many handles pass 0 so that
// they do not use up the 32 indices.
Jorv_NsfProcessingCfg cfgOf(UInt32 ch, UInt32 bypass, UInt32 autoNoise = 1u)
{
    Jorv_NsfProcessingCfg c;
    // The fill has to come first: it also sets the mode, noise and slice fields to all ones, and
    // the assignments after it put those right.
    memset(&c, 0xFF, sizeof(c));   /* every strength: the default */
    c.channelNum = ch;
    c.bypassMode = bypass;
    c.frameNoiseAutoCalcEnable = autoNoise;
    c.frameNoiseCalcReset = 0u;
    c.subFrameModeEnable = 0u;
    c.numLinesPerSubFrame = 0u;
    // ConfigurationMapping finds this 3 again in the hardware configuration of a channel with
    // static noise.
    for (UInt32 &v : c.staticFrameNoise) {
        v = 3u;
    }
    return c;
}

/* One frame's host buffers. */
struct Buffers {
    // The three planes in host memory: packed input, output luma and output chroma. The pointers
    // are kept here so that a test can compare pixels after the driver has taken the frame
    // records.
    UInt8 *in, *outY, *outC;
    // The three records a process list names for one frame. prevFrame carries the previous output,
    // which the temporal filter uses as its reference.
    TRLX_Frame *inFrame, *prevFrame, *outFrame;
};

// Brings up the hardware models and then the driver stack for each test, and wraps the driver
// calls so that they run inside a simulator task. The helpers return the driver's own status
// codes, and the handle comes back as Jorv_NsfObj so that tests can look at its queues and tables.
class NsfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is a global and would otherwise carry over from a test that ran earlier in
        // the same process.
        gCompletions = 0;
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::procModels();
        (void)sim::nfPath();
        sim::vpdma().setFirmwareRunning(true);
        // The tests do not choose a list number; one reads it back from posts[0].listNum. So all
        // lists get the memory-to-memory mode.
        for (UInt32 n = 0; n < VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, VpdmaModel::ListMode::MemToMem);
        }
        sim::installHostMemHook();
        // Starts nonzero, so the check below cannot pass on a value that no init call wrote. The
        // later results are ORed in, and one nonzero result keeps the sum nonzero.
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] {
            status = JorvUtils_init(NULL);
            status |= Jrm_init(NULL);
            status |= Jem_init(NULL);
            status |= Mlm_init(NULL);
            status |= JorvMdrv_reqInit();
            status |= JorvHal_nfInit(NULL);
            // The driver comes last, after the utilities, the resource, event and list managers,
            // the request pool and the noise filter HAL.
            status |= Jorv_nsfInit();
        }));
        ASSERT_EQ(0, status);
        // Has to be set before the first create, which is given the address of cb_. As a fixture
        // member, cb_ lives as long as the handles of the test.
        cb_.tdmCbFxn = countCb;
    }

    // Copies the vectors into host memory and builds the create record around them. numCh can
    // claim another count than the arrays hold, which is how too many channels are tested; 0 means
    // the size of fmts, so a real count of 0 needs createWith. Both vectors are expected to have
    // an entry per channel.
    Jorv_NsfObj *create(const std::vector<Jorv_NsfDataFormat> &fmts, const std::vector<Jorv_NsfProcessingCfg> &cfgs,
                        Jorv_NsfCreateStatus *status = nullptr, UInt32 numCh = 0)
    {
        auto *args = hostNew<Jorv_NsfCreateParams>();
        args->numCh = (0u != numCh) ? numCh : static_cast<UInt32>(fmts.size());
        args->dataFormat = hostNew<Jorv_NsfDataFormat>(static_cast<UInt32>(fmts.size()));
        args->processingCfg = hostNew<Jorv_NsfProcessingCfg>(static_cast<UInt32>(cfgs.size()));
        memcpy(args->dataFormat, fmts.data(), fmts.size() * sizeof(fmts[0]));
        memcpy(args->processingCfg, cfgs.data(), cfgs.size() * sizeof(cfgs[0]));
        return createWith(args, status);
    }

    // For tests that lay out the create record themselves. The driver gets a status record in
    // either case, a local one if the caller has no interest in it.
    Jorv_NsfObj *createWith(Jorv_NsfCreateParams *args, Jorv_NsfCreateStatus *status)
    {
        Jorv_NsfCreateStatus local;
        if (nullptr == status) {
            status = &local;
        }
        Tdrv_Handle h = NULL;
        // h stays NULL if the create is refused, so callers check the returned handle before they
        // use it.
        EXPECT_TRUE(sim::runInTask([&] { h = Jorv_nsfCreate(JORV_DRVID_M2M_NSF, 0u, args, status, &cb_); }));
        return static_cast<Jorv_NsfObj *>(h);
    }

    // Channels with static noise, which share a frame-noise index, so several such handles can be
    // open together. All channels have the same size and bypass mode.
    Jorv_NsfObj *createSimple(UInt32 numCh, UInt32 w, UInt32 h, UInt32 bypass = JORV_NSF_DISABLE_NONE)
    {
        std::vector<Jorv_NsfDataFormat> f;
        std::vector<Jorv_NsfProcessingCfg> c;
        for (UInt32 ch = 0; ch < numCh; ch++) {
            f.push_back(formatOf(ch, w, h));
            c.push_back(cfgOf(ch, bypass, 0u));
        }
        return create(f, c);
    }

    // A handle with requests still outstanding or not yet collected gives TRLX_EAGAIN here and
    // stays open. The 99 is no status the tests expect, so a call that did not run shows up as a
    // mismatch.
    Int32 remove(Jorv_NsfObj *obj)
    {
        Int32 s = 99;
        EXPECT_TRUE(sim::runInTask([&] { s = Jorv_nsfDelete(obj, NULL); }));
        return s;
    }

    // args is handed on as it is, so a test can pass NULL, a stack record or one in host memory.
    Int32 control(Jorv_NsfObj *obj, UInt32 cmd, void *args)
    {
        Int32 s = 99;
        EXPECT_TRUE(sim::runInTask([&] { s = Jorv_nsfControl(obj, cmd, args, NULL); }));
        return s;
    }

    // Allocates planes that fit the format and fills the input. Different seeds give frames with
    // different pixels. The frame's channel is a separate argument, so one format can serve
    // channels of equal size.
    Buffers buffers(const Jorv_NsfDataFormat &f, UInt32 ch, UInt8 seed)
    {
        Buffers b;
        b.in = static_cast<UInt8 *>(sim::host::alloc(f.inPitch * f.inFrameHeight, 32));
        b.outY = static_cast<UInt8 *>(sim::host::alloc(f.outPitch[0] * f.inFrameHeight, 32));
        // Chroma has half the lines of luma, each of the full pitch.
        b.outC = static_cast<UInt8 *>(sim::host::alloc(f.outPitch[1] * f.inFrameHeight / 2u, 32));
        for (UInt32 i = 0; i < f.inPitch * f.inFrameHeight; i++) {
            // 7 * i repeats after 256 bytes, so the term i >> 9 shifts the pattern by one every
            // 512 bytes. At i = 512 the byte is seed + 1 rather than seed again, so a line fetched
            // from a wrong place is likely to differ.
            b.in[i] = static_cast<UInt8>(seed + i * 7u + (i >> 9));
        }
        b.inFrame = hostNew<TRLX_Frame>();
        b.prevFrame = hostNew<TRLX_Frame>();
        b.outFrame = hostNew<TRLX_Frame>();
        b.inFrame->addr[0][0] = b.in;
        b.inFrame->channelNum = ch;
        // The driver copies this field number to the output record, where tests look for the 1.
        b.inFrame->fid = 1u;
        b.outFrame->addr[0][0] = b.outY;
        b.outFrame->addr[0][1] = b.outC;
        /* The reference: this frame's own output buffers unless a test sets others. */
        b.prevFrame->addr[0][0] = b.outY;
        b.prevFrame->addr[0][1] = b.outC;
        return b;
    }

    /* A process list of the frames; prev of frame i is prev[i] (its output
     * buffers) or the frame's own output. */
    TRLX_ProcessList *processList(const std::vector<Buffers> &frames)
    {
        auto *pl = hostNew<TRLX_ProcessList>();
        TRLX_FrameList *lists[3] = {hostNew<TRLX_FrameList>(), hostNew<TRLX_FrameList>(), hostNew<TRLX_FrameList>()};
        for (size_t i = 0; i < frames.size(); i++) {
            lists[0]->frames[i] = frames[i].inFrame;
            lists[1]->frames[i] = frames[i].prevFrame;
            lists[2]->frames[i] = frames[i].outFrame;
        }
        // The three counts must agree: a request with unequal counts is refused with
        // TRLX_EBADARGS.
        for (TRLX_FrameList *l : lists) {
            l->numFrames = static_cast<UInt32>(frames.size());
        }
        // The order is fixed: input frames in list 0, previous outputs in list 1, new outputs in
        // output list 0. A successful process call clears these pointers, so a test that compares
        // them later saves them first.
        pl->inFrameList[0] = lists[0];
        pl->inFrameList[1] = lists[1];
        pl->outFrameList[0] = lists[2];
        pl->numInLists = 2;
        pl->numOutLists = 1;
        return pl;
    }

    // Returns when the driver has accepted or refused the request, not when the frames are done.
    // Tests that need the output or the completion call sim::runUntilQuiet afterwards.
    Int32 process(Jorv_NsfObj *obj, TRLX_ProcessList *pl)
    {
        Int32 s = 99;
        EXPECT_TRUE(sim::runInTask([&] { s = Jorv_nsfProcessFrames(obj, pl); }, 1, 0));
        return s;
    }

    // Fills pl with the lists of the oldest finished request of this handle. TRLX_EAGAIN means
    // that a request is still running, TRLX_ENO_MORE_BUFFERS that none is outstanding.
    Int32 collect(Jorv_NsfObj *obj, TRLX_ProcessList *pl, UInt32 timeout = 0)
    {
        Int32 s = 99;
        EXPECT_TRUE(sim::runInTask([&] { s = Jorv_nsfGetProcessedFrames(obj, pl, timeout); }, 1, 0));
        return s;
    }

    // A channel has four descriptor sets, and each of its frames in flight holds one. The value is
    // 4 again once all requests are collected, and also after a refused call.
    UInt32 freeSets(Jorv_NsfObj *obj, UInt32 ch) { return obj->chObj[ch].descSetFreeQue.count; }

    /* Collects a request: its three lists come back in the host's record. */
    void expectCollected(Jorv_NsfObj *obj, TRLX_FrameList *const (&lists)[3])
    {
        // A fresh record, so the pointers and counts checked below were written by the collection
        // and are not left over from the submission. The assertion ends this helper alone, not the
        // calling test.
        auto *back = hostNew<TRLX_ProcessList>();
        ASSERT_EQ(0, collect(obj, back));
        EXPECT_EQ(lists[0], back->inFrameList[0]);
        EXPECT_EQ(lists[1], back->inFrameList[1]);
        EXPECT_EQ(lists[2], back->outFrameList[0]);
        EXPECT_EQ(2u, back->numInLists);
        EXPECT_EQ(1u, back->numOutLists);
    }

    /* A handle of one channel of 32 x 1080 frames in slices of 100 lines,
     * and a frame of it with both slice records. */
    struct Sliced {
        // obj may be null if the create failed; the callers assert on it.
        Jorv_NsfObj *obj;
        Jorv_NsfDataFormat f;
        Buffers b;
        // inSub says which slice to run. outSub is the driver's answer: the slice number and the
        // output lines finished so far.
        TRLX_SubFrameInfo *inSub, *outSub;
    };
    Sliced sliced()
    {
        Sliced x;
        // 1080 lines in slices of 100 make slices 0 to 10, the last with 1080 - 1000 = 80 lines.
        x.f = formatOf(0, 32, 1080);
        Jorv_NsfProcessingCfg c = cfgOf(0, 0, 0);
        c.subFrameModeEnable = 1;
        c.numLinesPerSubFrame = 100;
        x.obj = create({x.f}, {c});
        x.b = buffers(x.f, 0, 5);
        x.inSub = hostNew<TRLX_SubFrameInfo>();
        x.outSub = hostNew<TRLX_SubFrameInfo>();
        x.b.inFrame->subFrameInfo = x.inSub;
        x.b.outFrame->subFrameInfo = x.outSub;
        return x;
    }

    // Reads a word of a built set by byte offset. A set starts with a 0x10-byte configuration
    // descriptor, then five data descriptors of 0x20 bytes from 0x10, four syncs from 0xB0 and the
    // reload at 0xF0. A data descriptor has its address at +8, so 0x18 is output luma, 0x38 output
    // chroma, 0x58 previous luma, 0x78 previous chroma and 0x98 the input.
    static UInt32 word(Ptr set, UInt32 off) { return *reinterpret_cast<UInt32 *>(static_cast<UInt8 *>(set) + off); }

    TRLX_DrvCbParams cb_ = {};
};

/* ---------------------------------------------------------------- create */

TEST_F(NsfTest, ChannelCountsHandlesAndTheCreateStatus)
{
    Jorv_NsfCreateStatus st = {};
    Jorv_NsfObj *a = nullptr;
    {
        std::vector<Jorv_NsfDataFormat> f;
        std::vector<Jorv_NsfProcessingCfg> c;
        // One channel more than the limit of 16, so that the count of 17 has real records behind
        // it.
        for (UInt32 ch = 0; ch < 17; ch++) {
            f.push_back(formatOf(ch, 64, 32));
            c.push_back(cfgOf(ch, 0, 0));
        }
        // A 0 in this list stands for a count of 0xFFFFFFFF, because create would replace a count
        // of 0 with the size of the vector.
        for (UInt32 bad : {17u, 0u}) {
            // Cleared so that the 0 expected in maxFramesInProcessFrames shows that the create did
            // not get as far as filling in its limits.
            memset(&st, 0, sizeof(st));
            EXPECT_EQ(nullptr, create(f, c, &st, bad == 0u ? 0xFFFFFFFFu : bad)) << bad;
            EXPECT_EQ(TRLX_EBADARGS, st.retVal);
            EXPECT_EQ(0u, st.maxFramesInProcessFrames) << "refused before an object was taken";
        }
        f.pop_back();
        c.pop_back();
        a = create(f, c, &st);
    }
    ASSERT_NE(nullptr, a) << "16 channels";
    EXPECT_EQ(0, st.retVal);
    // The limits follow from each other: 16 channels of 4 frames each make 64 frames in a call.
    EXPECT_EQ(64u, st.maxFramesInProcessFrames);
    EXPECT_EQ(4u, st.maxFramesPerChInQueue);
    EXPECT_EQ(4u, st.maxReqInQueue);
    // With the 16-channel handle these make four open handles, all the driver has. The next create
    // fails with TRLX_EALLOC, not with a parameter error.
    Jorv_NsfObj *b = createSimple(1, 64, 32);
    Jorv_NsfObj *c = createSimple(1, 64, 32);
    Jorv_NsfObj *d = createSimple(1, 64, 32);
    ASSERT_NE(nullptr, d);
    memset(&st, 0, sizeof(st));
    EXPECT_EQ(nullptr, create({formatOf(0, 64, 32)}, {cfgOf(0, 0, 0)}, &st));
    EXPECT_EQ(TRLX_EALLOC, st.retVal);
    // Deletes a handle from the middle, so the next create has to find the gap and not just use a
    // count of open handles.
    EXPECT_EQ(0, remove(c));
    EXPECT_NE(nullptr, createSimple(1, 64, 32)) << "after one delete";
    (void)b;
}

// Builds the create record by hand, since create reads a count of 0 as a request for the vector's
// size. The arrays are valid, which leaves the count as the reason for the refusal.
TEST_F(NsfTest, NumChZeroIsRefused)
{
    auto *args = hostNew<Jorv_NsfCreateParams>();
    args->numCh = 0;
    args->dataFormat = hostNew<Jorv_NsfDataFormat>();
    args->processingCfg = hostNew<Jorv_NsfProcessingCfg>();
    Jorv_NsfCreateStatus st = {};
    EXPECT_EQ(nullptr, createWith(args, &st));
    EXPECT_EQ(TRLX_EBADARGS, st.retVal);
}

// An entry of the table is 0 when free, 0xFFFF when an automatic channel owns it, and otherwise
// the number of static channels that share it. Here index 2 counts channel 2 of the first handle
// and channel 0 of the second, which makes 2.
TEST_F(NsfTest, FrameNoiseIndicesAreExclusiveForAutomaticChannelsAndSharedByStaticOnes)
{
    const UInt16 *table = gJorv_nsfCommonObj.hwFrameNoiseIdxAllocStatus;
    Jorv_NsfObj *a = create({formatOf(0, 64, 32), formatOf(1, 64, 32), formatOf(2, 64, 32)},
                            {cfgOf(0, 0, 1), cfgOf(1, 0, 1), cfgOf(2, 0, 0)});
    ASSERT_NE(nullptr, a);
    Jorv_NsfObj *b = create({formatOf(0, 64, 32)}, {cfgOf(0, 0, 0)});
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0xFFFFu, table[0]);
    EXPECT_EQ(0xFFFFu, table[1]);
    EXPECT_EQ(2u, table[2]);
    EXPECT_EQ(0, a->chObj[0].hwFrameNoiseIdx);
    EXPECT_EQ(1, a->chObj[1].hwFrameNoiseIdx);
    EXPECT_EQ(2, a->chObj[2].hwFrameNoiseIdx);
    EXPECT_EQ(2, b->chObj[0].hwFrameNoiseIdx);
    EXPECT_EQ(0, remove(a));
    EXPECT_EQ(0, remove(b));
    // Deleting the two handles takes the shared entry from 2 through 1 to 0 and clears the two
    // exclusive ones.
    for (UInt32 i = 0; i < 32; i++) {
        EXPECT_EQ(0u, table[i]) << i;
    }
}

// Two handles of 16 automatic channels hold all 32 indices, while two handle objects are still
// free. The third create therefore gets an object and fails later, and has to undo what it took.
TEST_F(NsfTest, WithAllThirtyTwoIndicesHeldAnAutomaticChannelFailsAndChangesNothing)
{
    std::vector<Jorv_NsfDataFormat> f;
    std::vector<Jorv_NsfProcessingCfg> c;
    for (UInt32 ch = 0; ch < 16; ch++) {
        f.push_back(formatOf(ch, 64, 32));
        c.push_back(cfgOf(ch, 0, 1));
    }
    ASSERT_NE(nullptr, create(f, c));
    ASSERT_NE(nullptr, create(f, c));
    // Copies of the table, the heap and the open count, taken with both handles open, so the
    // comparison covers their entries too and not just empty ones.
    UInt16 table[32];
    memcpy(table, gJorv_nsfCommonObj.hwFrameNoiseIdxAllocStatus, sizeof(table));
    const UInt32 heapFree = descFree();
    const UInt32 openCnt = gJorv_nsfCommonObj.openCnt;
    Jorv_NsfCreateStatus st = {};
    EXPECT_EQ(nullptr, create({formatOf(0, 64, 32), formatOf(1, 64, 32)}, {cfgOf(0, 0, 0), cfgOf(1, 0, 1)}, &st));
    EXPECT_EQ(TRLX_EALLOC, st.retVal);
    EXPECT_EQ(64u, st.maxFramesInProcessFrames) << "the object was taken";
    EXPECT_EQ(0, memcmp(table, gJorv_nsfCommonObj.hwFrameNoiseIdxAllocStatus, sizeof(table)));
    EXPECT_EQ(heapFree, descFree());
    EXPECT_EQ(openCnt, gJorv_nsfCommonObj.openCnt);
}

// The failure comes at the third channel, when the first already has an exclusive index, the
// second a shared one, and both may have descriptor memory. The checks show that all of it goes
// back. On the platform the other tests run on, bypass mode 3 is accepted.
TEST_F(NsfTest, OnZerb10BypassThreeOnTheThirdChannelReleasesTheFirstTwo)
{
    gPlatformCommonObj.platformId = JORV_PLATFORM_ID_EVM_ZERB;
    gPlatformCommonObj.cpuRev = JORV_PLATFORM_CPU_REV_1_0;
    const UInt32 heapFree = descFree();
    Jorv_NsfCreateStatus st = {};
    EXPECT_EQ(nullptr, create({formatOf(0, 64, 32), formatOf(1, 64, 32), formatOf(2, 64, 32)},
                              {cfgOf(0, 0, 1), cfgOf(1, 0, 0), cfgOf(2, 3, 1)}, &st));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, st.retVal);
    for (UInt32 i = 0; i < 32; i++) {
        EXPECT_EQ(0u, gJorv_nsfCommonObj.hwFrameNoiseIdxAllocStatus[i]);
    }
    EXPECT_EQ(heapFree, descFree());
    // The object itself is free again too, so a failed create does not use up one of the four
    // handles.
    EXPECT_EQ(0u, gJorv_nsfCommonObj.nsfObj[0].state);
}

// The handles share one list manager registration, counted by openCnt. It is made with the first
// create and dropped with the last delete.
TEST_F(NsfTest, OneStaticListManagerClientForAllHandles)
{
    Jorv_NsfObj *a = createSimple(1, 64, 32);
    ASSERT_NE(nullptr, a);
    const Mlm_Handle h = gJorv_nsfCommonObj.mlmHandle;
    ASSERT_EQ(&MlmInstInfo[0], h);
    EXPECT_EQ(TRUE, h->clientInfo.isChannelStatic);
    ASSERT_EQ(5u, h->clientInfo.numChannels);
    // In this order: output luma and chroma, previous luma and chroma, and the input.
    // DescriptorSizesAreRoundedAsTheHardwareWants finds the same channels in the descriptors.
    const UInt32 expect[5] = {179, 180, 181, 182, 178};
    for (UInt32 i = 0; i < 5; i++) {
        EXPECT_EQ(expect[i], static_cast<UInt32>(h->clientInfo.channelNum[i]));
    }
    Jorv_NsfObj *b = createSimple(1, 64, 32);
    EXPECT_EQ(h, gJorv_nsfCommonObj.mlmHandle);
    EXPECT_EQ(FALSE, MlmInstInfo[1].isRegistered) << "registered once";
    EXPECT_EQ(0, remove(a));
    // One handle is still open after the first delete, so the registration has to stay.
    EXPECT_EQ(TRUE, h->isRegistered);
    EXPECT_EQ(0, remove(b));
    EXPECT_EQ(FALSE, h->isRegistered) << "unregistered with the last handle";
    EXPECT_EQ(0u, gJorv_nsfCommonObj.openCnt);
}

/* Channel arrays laid over each other or over the create record would be
 * read twice, as two records the host may change in between: refused.
 * Arrays side by side in one block are two records and are taken. */
TEST_F(NsfTest, ChannelArraysLaidOverEachOtherOrTheCreateRecordAreRefused)
{
    // Two channels each, so that an array can start at the second record of the other one.
    const UInt32 fmtBytes = 2u * sizeof(Jorv_NsfDataFormat);
    const UInt32 cfgBytes = 2u * sizeof(Jorv_NsfProcessingCfg);
    struct Layout {
        const char *name;
        UInt32 cfgAt;      /* processingCfg's offset in the block; dataFormat at 0 */
        bool inCreateRec;  /* dataFormat starts inside the create record */
        bool taken;
    };
    // The overlaps go from all bytes down to a single one: fmtBytes - 1 puts the start of the
    // configurations on the last byte of the formats. At fmtBytes the two arrays touch without
    // sharing a byte, and the create succeeds.
    const Layout layouts[] = {
        {"side by side", fmtBytes, false, true},
        {"the same bytes", 0u, false, false},
        {"one record into the formats", sizeof(Jorv_NsfDataFormat), false, false},
        {"the last byte of the formats", fmtBytes - 1u, false, false},
        {"the formats inside the create record", fmtBytes, true, false},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        auto *block = static_cast<UInt8 *>(sim::host::alloc(sizeof(Jorv_NsfCreateParams) + fmtBytes + cfgBytes, 8));
        auto *args = reinterpret_cast<Jorv_NsfCreateParams *>(block);
        // An offset of 4 starts the formats inside the create record, while the configurations
        // still follow the formats without overlap. That layout tests the create record alone.
        UInt8 *arrays = block + (l.inCreateRec ? 4u : sizeof(Jorv_NsfCreateParams));
        const Jorv_NsfDataFormat fmts[2] = {formatOf(0, 64, 32), formatOf(1, 64, 32)};
        const Jorv_NsfProcessingCfg cfgs[2] = {cfgOf(0, 0), cfgOf(1, 0)};
        // The arrays are written before the create record. Where they overlap it, the record's
        // fields are written last and hold the pointers the driver needs to find the overlap.
        memcpy(arrays, fmts, fmtBytes);
        memcpy(arrays + l.cfgAt, cfgs, cfgBytes);
        memset(args, 0, sizeof(*args));
        args->numCh = 2;
        args->dataFormat = reinterpret_cast<Jorv_NsfDataFormat *>(arrays);
        args->processingCfg = reinterpret_cast<Jorv_NsfProcessingCfg *>(arrays + l.cfgAt);
        const UInt32 openCnt = gJorv_nsfCommonObj.openCnt;
        Jorv_NsfCreateStatus st = {};
        Jorv_NsfObj *obj = createWith(args, &st);
        if (l.taken) {
            ASSERT_NE(nullptr, obj);
            EXPECT_EQ(TRLX_SOK, st.retVal);
            EXPECT_EQ(0, remove(obj));
        } else {
            EXPECT_EQ(nullptr, obj);
            EXPECT_EQ(TRLX_EBADARGS, st.retVal);
            // Other faults give TRLX_EBADARGS as well, so the log text tells that the layout was
            // the reason.
            EXPECT_TRUE(sim::debugLogContains("overlap each other or the create record"));
            EXPECT_EQ(openCnt, gJorv_nsfCommonObj.openCnt) << "nothing opened";
        }
    }
}

// Each step changes one array and keeps the other valid, so both pointers are shown to be checked
// on their own, and the second one for its length as well.
TEST_F(NsfTest, ChannelArraysOutsideHostMemoryAndSliceSizeZeroAreRefused)
{
    // Statics of the test program count as firmware memory: they have a valid address but lie
    // outside the simulated host's block.
    static Jorv_NsfDataFormat fwFormat[1];
    static Jorv_NsfProcessingCfg fwCfg[1];
    auto *args = hostNew<Jorv_NsfCreateParams>();
    args->numCh = 1;
    args->dataFormat = fwFormat;
    args->processingCfg = hostNew<Jorv_NsfProcessingCfg>();
    Jorv_NsfCreateStatus st = {};
    EXPECT_EQ(nullptr, createWith(args, &st));
    EXPECT_EQ(TRLX_EBADARGS, st.retVal);
    args->dataFormat = hostNew<Jorv_NsfDataFormat>();
    args->processingCfg = fwCfg;
    EXPECT_EQ(nullptr, createWith(args, &st));
    EXPECT_EQ(TRLX_EBADARGS, st.retVal);
    /* Two records where the host owns room for one. */
    args->numCh = 2;
    // Gives an address close to the end of host memory, so that two configuration records from
    // there would run past it.
    args->processingCfg = reinterpret_cast<Jorv_NsfProcessingCfg *>(
        Jorv_addrToPtr(Jorv_ptrToAddr(sim::host::alloc(16, 8)) + sim::host::HOST_MEM_SIZE - sim::host::memUsed()));
    EXPECT_EQ(nullptr, createWith(args, &st));
    EXPECT_EQ(TRLX_EBADARGS, st.retVal);

    Jorv_NsfProcessingCfg sliced = cfgOf(0, 0, 0);
    sliced.subFrameModeEnable = 1;
    sliced.numLinesPerSubFrame = 0x10000;   /* 0 in its 16 bits */
    // In 16 bits the slice size would be 0 and could not divide the height, so the create is
    // refused for its parameters.
    EXPECT_EQ(nullptr, create({formatOf(0, 64, 32)}, {sliced}, &st));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, st.retVal);
}

/* ------------------------------------------------------------------ sets */

struct SizeCase {
    // The frame size, then the sizes its inbound descriptors should carry: width rounded up to 32
    // pixels, luma and input height to 32 lines, and half of that height for chroma.
    UInt32 w, h, descW, lumaH, chromaH;
};

class NsfSizeTest : public NsfTest, public ::testing::WithParamInterface<SizeCase> {};

// Changes the format of an open handle, builds one set directly without submitting a frame, and
// decodes its 0x100 bytes back into descriptors.
TEST_P(NsfSizeTest, DescriptorSizesAreRoundedAsTheHardwareWants)
{
    const SizeCase &c = GetParam();
    Jorv_NsfObj *obj = createSimple(1, 64, 32);
    ASSERT_NE(nullptr, obj);
    Jorv_NsfDataFormat f = formatOf(0, c.w, c.h);
    ASSERT_EQ(0, control(obj, JORV_NSF_CMD_SET_DATA_FORMAT, &f));
    Ptr set = obj->chObj[0].descSetMem[0];
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_nsfChannelUpdateDescSet(obj, &obj->chObj[0], &obj->dataFormat[0], set); }));
    const auto d = VpdmaModel::decode(Jorv_ptrToAddr(set), 0x100);
    ASSERT_EQ(11u, d.size());
    EXPECT_EQ(VpdmaDesc::Config, d[0].kind);
    // The configuration payload of 96 bytes lies in the same set, directly behind the 0x100 bytes
    // of descriptors.
    EXPECT_EQ(Jorv_ptrToAddr(set) + 0x100u, d[0].payloadAddress);
    EXPECT_EQ(96u, d[0].payloadBytes);
    EXPECT_EQ(179u, d[1].channel);
    // Output descriptors are checked for channel and stride; the rounded sizes below belong to the
    // inbound ones.
    EXPECT_EQ(f.outPitch[0], d[1].lineStride);
    EXPECT_EQ(180u, d[2].channel);
    const UInt32 inCh[3] = {181, 182, 178};
    // In the order of inCh: previous luma, previous chroma, input. The chroma plane has half the
    // lines, while its width in the descriptor is that of luma.
    const UInt32 inH[3] = {c.lumaH, c.chromaH, c.lumaH};
    for (UInt32 k = 0; k < 3; k++) {
        EXPECT_EQ(VpdmaDesc::InData, d[3 + k].kind);
        EXPECT_EQ(inCh[k], d[3 + k].channel);
        EXPECT_EQ(c.descW, d[3 + k].transferWidth);
        EXPECT_EQ(c.descW, d[3 + k].frameWidth);
        EXPECT_EQ(inH[k], d[3 + k].transferHeight);
        EXPECT_EQ(inH[k], d[3 + k].frameHeight);
    }
    // The syncs follow the data descriptors and wait for the two outputs first, then the input and
    // the previous luma.
    const UInt32 syncs[4] = {179, 180, 178, 181};
    for (UInt32 k = 0; k < 4; k++) {
        EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_SOCH), d[6 + k].ctrlType);
        EXPECT_EQ(syncs[k], d[6 + k].channel);
    }
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_RL), d[10].ctrlType);
    // A set by itself ends with an empty reload. Submitting several frames fills it with the
    // address of the next set, which is how a chain is made.
    EXPECT_EQ(0u, d[10].reloadAddr);
    EXPECT_EQ(0u, d[10].reloadBytes);
}

// 720 becomes 23 * 32 = 736 and 480 is already 15 * 32. 1080 becomes 34 * 32 = 1088, which gives
// 544 chroma lines.
INSTANTIATE_TEST_SUITE_P(Sizes, NsfSizeTest,
                         ::testing::Values(SizeCase{720, 480, 736, 480, 240}, SizeCase{1920, 1080, 1920, 1088, 544}));

// Two channels, one with both filters and static noise, one without the temporal filter and with
// automatic noise, show how settings become hardware values. The second half reads them back
// through the driver's control command.
TEST_F(NsfTest, ConfigurationMapping)
{
    Jorv_NsfProcessingCfg mixed = cfgOf(0, JORV_NSF_DISABLE_NONE, 0);
    mixed.spatialStrengthLow[1] = 5;
    Jorv_NsfObj *obj = create({formatOf(0, 64, 32), formatOf(1, 64, 32)}, {mixed, cfgOf(1, JORV_NSF_DISABLE_TNF, 1)});
    ASSERT_NE(nullptr, obj);
    const JorvHal_NfConfig &hw0 = obj->chObj[0].nfHwConfig;
    // Entries 0 and 2 were left at the all-ones default and are resolved to 8 and 16. Entry 1 was
    // set to 5 and keeps it, so defaults are applied for each entry, not for the whole array.
    EXPECT_EQ(8u, hw0.spatialStrengthLow[0]);
    EXPECT_EQ(5u, hw0.spatialStrengthLow[1]);
    EXPECT_EQ(16u, hw0.spatialStrengthLow[2]);
    EXPECT_EQ(1u, hw0.initFrameNoise) << "static noise";
    // With static noise the frame's values are loaded from the configuration and no running
    // estimate is kept.
    EXPECT_EQ(0u, hw0.updateFrameNoise);
    EXPECT_EQ(3u, hw0.frameNoise[2]);

    auto *adv = hostNew<Jorv_NsfAdvConfig>();
    adv->channelNum = 1;
    ASSERT_EQ(0, control(obj, JORV_NSF_CMD_GET_ADV_CONFIG, adv));
    EXPECT_EQ(2u, adv->processingCfg.bypassMode);
    EXPECT_EQ(static_cast<UInt8>(JORV_NSF_REF_FRAME_DISABLED), adv->refFrameConfig);
    // The temporal filter is bypassed on this channel, so its strength reads back as 0 instead of
    // a resolved default.
    EXPECT_EQ(0u, adv->processingCfg.temporalStrength);
    EXPECT_EQ(1u, adv->processingCfg.frameNoiseAutoCalcEnable);
    EXPECT_EQ(static_cast<UInt32>(obj->chObj[1].hwFrameNoiseIdx), adv->videoSrcIndex);
    EXPECT_EQ(0xFFFFu, gJorv_nsfCommonObj.hwFrameNoiseIdxAllocStatus[adv->videoSrcIndex]) << "its exclusive index";
    EXPECT_EQ(16u, adv->processingCfg.spatialStrengthHigh[2]) << "defaults resolved";
    EXPECT_EQ(6u, adv->processingCfg.temporalTriggerNoise);
    EXPECT_EQ(64u, adv->dataFormat.inFrameWidth);
    // Channel 2 equals the number of channels and is the first one out of range.
    adv->channelNum = 2;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, control(obj, JORV_NSF_CMD_GET_ADV_CONFIG, adv));
    // One code from the general set that this driver does not serve, and one just past its own
    // last code.
    for (UInt32 code : {TRLX_CMD_SET_FORMAT, JORV_NSF_CMD_GET_ADV_CONFIG + 1u}) {
        EXPECT_EQ(TRLX_EBADARGS, control(obj, code, adv)) << code;
    }
    EXPECT_EQ(TRLX_EBADARGS, control(obj, JORV_NSF_CMD_SET_DATA_FORMAT, nullptr));
    Jorv_NsfDataFormat bad = formatOf(2, 64, 32);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, control(obj, JORV_NSF_CMD_SET_DATA_FORMAT, &bad));
}

/* ------------------------------------------------------- process frames */

TEST_F(NsfTest, OneFrameRunsThroughTheFilterAndItsOutputMatchesTheRule)
{
    const Jorv_NsfDataFormat f = formatOf(0, 64, 16);
    Jorv_NsfObj *obj = create({f}, {cfgOf(0, JORV_NSF_DISABLE_SNF_TNF, 0)});
    ASSERT_NE(nullptr, obj);
    Buffers b = buffers(f, 0, 3);
    TRLX_ProcessList *pl = processList({b});
    // Saved before the call, because the driver empties the pointers in pl when it takes the
    // request.
    TRLX_FrameList *lists[3] = {pl->inFrameList[0], pl->inFrameList[1], pl->outFrameList[0]};
    ASSERT_EQ(0, process(obj, pl));
    EXPECT_EQ(nullptr, pl->inFrameList[0]) << "the lists are the driver's now";
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gCompletions);
    EXPECT_EQ(1u, b.outFrame->fid);
    /* Both filters bypassed: luma = Y, chroma = rounded average of line pairs. */
    for (UInt32 y = 0; y < 16; y++) {
        for (UInt32 x = 0; x < 64; x++) {
            // In YUYV the even bytes are luma, so pixel x is at 2 * x.
            ASSERT_EQ(b.in[y * f.inPitch + 2 * x], b.outY[y * f.outPitch[0] + x]) << x << "," << y;
        }
    }
    for (UInt32 j = 0; j < 8; j++) {
        for (UInt32 x = 0; x < 64; x++) {
            // The odd bytes are U for even x and V for odd x, so the same x in both lines pairs
            // like with like. The average rounds up: 10 and 13 give (10 + 13 + 1) / 2 = 12.
            const UInt32 top = b.in[2 * j * f.inPitch + 2 * x + 1], bot = b.in[(2 * j + 1) * f.inPitch + 2 * x + 1];
            ASSERT_EQ((top + bot + 1) / 2, b.outC[j * f.outPitch[1] + x]) << x << "," << j;
        }
    }
    expectCollected(obj, lists);
    // Collecting the request gave the frame's set back to the channel.
    EXPECT_EQ(4u, freeSets(obj, 0));
    auto *back = hostNew<TRLX_ProcessList>();
    // A second collection finds nothing outstanding, so a request is handed back once.
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(obj, back));
    EXPECT_EQ(0, remove(obj));
}

// Both filters are on and the reference is a separate buffer with a known ramp, so a luma value
// can come out right only if both planes were read. With equal input and reference addresses a
// mixed-up pointer could go unseen.
TEST_F(NsfTest, WithTheReferenceTheLumaIsTheAverageWithThePreviousOutput)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f}, {cfgOf(0, JORV_NSF_DISABLE_NONE, 1)});
    ASSERT_NE(nullptr, obj);
    Buffers prev = buffers(f, 0, 90);
    for (UInt32 i = 0; i < f.outPitch[0] * 8; i++) {
        prev.outY[i] = static_cast<UInt8>(i * 3u);
    }
    Buffers b = buffers(f, 0, 11);
    b.prevFrame->addr[0][0] = prev.outY;
    b.prevFrame->addr[0][1] = prev.outC;
    ASSERT_EQ(0, process(obj, processList({b})));
    sim::runUntilQuiet();
    for (UInt32 y = 0; y < 8; y++) {
        for (UInt32 x = 0; x < 32; x++) {
            // The filter model's rule is the rounded mean of the current and previous luma: 20 and
            // 31 give 26.
            const UInt32 cur = b.in[y * f.inPitch + 2 * x], ref = prev.outY[y * f.outPitch[0] + x];
            ASSERT_EQ((cur + ref + 1) / 2, b.outY[y * f.outPitch[0] + x]) << x << "," << y;
        }
    }
    ASSERT_EQ(1u, sim::nfPath().frames().size());
    // No pixel check here depends on the previous chroma, so its address is checked in the model's
    // record of the frame.
    EXPECT_EQ(Jorv_ptrToAddr(prev.outC), sim::nfPath().frames()[0].prevC);
}

// Breaks one rule at a time and restores it before the next, so each status belongs to one fault.
// The final call with the same list succeeds, which shows that the refused calls left both the
// list and the driver usable.
TEST_F(NsfTest, ProcessListShapesAndCounts)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f}, {cfgOf(0, 0, 0)});
    ASSERT_NE(nullptr, obj);
    Buffers b = buffers(f, 0, 1);
    EXPECT_EQ(TRLX_EBADARGS, process(obj, nullptr)) << "no process list: refused, never an assertion";
    TRLX_ProcessList *pl = processList({b});
    pl->numOutLists = 2;
    // The second output list points to a valid one, so the count of lists is what gets refused.
    pl->outFrameList[1] = pl->outFrameList[0];
    EXPECT_EQ(TRLX_EBADARGS, process(obj, pl));
    pl->numOutLists = 1;
    pl->numInLists = 1;
    EXPECT_EQ(TRLX_EBADARGS, process(obj, pl));
    pl->numInLists = 2;
    // The values on both sides of the permitted 1 to 64. They give TRLX_EFAIL although the three
    // counts are also unequal, so the range is checked before the comparison.
    for (UInt32 n : {0u, 65u}) {
        pl->inFrameList[0]->numFrames = n;
        EXPECT_EQ(TRLX_EFAIL, process(obj, pl)) << n;
    }
    pl->inFrameList[0]->numFrames = 1;
    pl->inFrameList[1]->numFrames = 2;
    EXPECT_EQ(TRLX_EBADARGS, process(obj, pl)) << "unequal counts";
    pl->inFrameList[1]->numFrames = 1;
    pl->outFrameList[0]->frames[0] = nullptr;
    EXPECT_EQ(TRLX_EBADARGS, process(obj, pl)) << "a NULL frame";
    pl->outFrameList[0]->frames[0] = b.outFrame;
    // The handle lives in the driver's own memory. A process call must not let the host direct the
    // hardware's output there.
    b.outFrame->addr[0][0] = reinterpret_cast<Ptr>(obj);   /* firmware memory */
    EXPECT_EQ(TRLX_EBADARGS, process(obj, pl));
    b.outFrame->addr[0][0] = b.outY;
    b.inFrame->channelNum = 1;
    EXPECT_EQ(TRLX_EFAIL, process(obj, pl)) << "channelNum equal to numCh";
    /* Every failure left the caller's lists in place and held nothing. */
    EXPECT_NE(nullptr, pl->inFrameList[0]);
    EXPECT_NE(nullptr, pl->outFrameList[0]);
    EXPECT_EQ(4u, freeSets(obj, 0));
    // The handle's four request records are all free too, so the refusals after a record was taken
    // gave it back.
    EXPECT_EQ(4u, JorvMdrv_reqGroupCount(&obj->reqGroup));
    EXPECT_EQ(0u, obj->reqs.numOutstanding);
    b.inFrame->channelNum = 0;
    EXPECT_EQ(0, process(obj, pl));
}

// The fifth frame of channel 0 finds no descriptor set after the call has already taken four for
// that channel and one for the other. The call fails as a whole, and nothing of it is posted.
TEST_F(NsfTest, AFifthFrameOfOneChannelFailsAndGivesTheCallsSetsBack)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f, formatOf(1, 32, 8)}, {cfgOf(0, 0, 0), cfgOf(1, 0, 0)});
    ASSERT_NE(nullptr, obj);
    std::vector<Buffers> frames;
    for (UInt32 i = 0; i < 5; i++) {
        frames.push_back(buffers(f, 0, static_cast<UInt8>(i)));
    }
    // Makes the channel order 0, 1, 0, 0, 0, 0. The failure comes at the last frame, and the set
    // of channel 1 has to go back as well as those of channel 0.
    frames.insert(frames.begin() + 1, buffers(formatOf(1, 32, 8), 1, 9));
    TRLX_ProcessList *pl = processList(frames);
    TRLX_FrameList *in0 = pl->inFrameList[0];
    EXPECT_EQ(TRLX_EFAIL, process(obj, pl));
    EXPECT_EQ(4u, freeSets(obj, 0));
    EXPECT_EQ(4u, freeSets(obj, 1));
    EXPECT_EQ(in0, pl->inFrameList[0]) << "the caller's lists are given back";
    EXPECT_EQ(4u, JorvMdrv_reqGroupCount(&obj->reqGroup));
    EXPECT_TRUE(sim::vpdma().posts().empty());
}

// The frames of a call are linked through the reload descriptors of their sets. Only the first set
// is posted, and the hardware finds the others from there, so one completion stands for all three.
TEST_F(NsfTest, AChainOfFramesIsOneRequestStartingAtTheFirstSet)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f, formatOf(1, 32, 8)}, {cfgOf(0, 0, 0), cfgOf(1, 3, 0)});
    ASSERT_NE(nullptr, obj);
    std::vector<Buffers> frames = {buffers(f, 0, 1), buffers(f, 1, 2), buffers(f, 0, 3)};
    ASSERT_EQ(0, process(obj, processList(frames)));
    const Jorv_NsfReqList &req = obj->reqList[0];
    EXPECT_EQ(3u, req.numReq);
    EXPECT_EQ(req.reqObj[0].descSetMem, req.req.mlm.reqStartAddr);
    EXPECT_EQ(0x100u, req.req.mlm.firstChannelSize);
    // The reload descriptor of the last set sits at 0xF0. The list manager gets its address so
    // that a later request can be linked behind this one.
    EXPECT_EQ(static_cast<UInt8 *>(req.reqObj[2].descSetMem) + 0xF0, req.req.mlm.lastRlDescAddr);
    EXPECT_EQ(MLM_SRT_NO_SOC, req.req.mlm.submitReqType);
    // The address word in the first set's reload names the second set, and the low half of the
    // word after it holds the size: 0x100 bytes are 0x10 units of 16 bytes.
    EXPECT_EQ(Jorv_ptrToAddr(req.reqObj[1].descSetMem), word(req.reqObj[0].descSetMem, 0xF0));
    EXPECT_EQ(0x10u, word(req.reqObj[0].descSetMem, 0xF4) & 0xFFFFu);
    /* Channel 1 has no reference: its previous-frame slots stay dummies. */
    const auto d = VpdmaModel::decode(Jorv_ptrToAddr(req.reqObj[1].descSetMem) + 0x50u, 0x40u);
    // The range from 0x50 to 0x8F is the two 0x20-byte slots for the previous luma and chroma.
    // They keep their place as dummies, so the offsets of the input and of all that follows are
    // the same with and without a reference.
    for (const VpdmaDesc &x : d) {
        EXPECT_EQ(VpdmaDesc::Dummy, x.kind);
    }
    const auto posts = sim::vpdma().posts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(Jorv_ptrToAddr(req.reqObj[0].descSetMem), posts[0].address);
    // The size of one set, not of the three together.
    EXPECT_EQ(0x100u, posts[0].sizeBytes);
    sim::runUntilQuiet();
    EXPECT_EQ(3u, sim::nfPath().frames().size());
    EXPECT_EQ(0u, sim::nfPath().frames()[1].prevY);
    EXPECT_EQ(1u, gCompletions);
    EXPECT_EQ(0u, sim::vpdma().loops(posts[0].listNum));
}

// updateDescSet counts the sets that still hold old settings. A change sets it to 4, each frame
// that rebuilds its set takes one off, and at 0 frames just write their addresses. A noise reset
// needs one more rebuild, since the set that carried it would otherwise repeat it four frames
// later.
TEST_F(NsfTest, RebuildsAfterAChangeAndAFrameNoiseResetLastsOneFrame)
{
    Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f}, {cfgOf(0, 0, 1)});
    ASSERT_NE(nullptr, obj);
    Jorv_NsfChObj &ch = obj->chObj[0];
    auto *back = hostNew<TRLX_ProcessList>();
    // Submits, runs and collects one frame, so a single set is in use at a time and the free queue
    // goes round in order. An assertion in here leaves the lambda alone.
    auto runOne = [&](UInt8 seed) {
        ASSERT_EQ(0, process(obj, processList({buffers(f, 0, seed)})));
        sim::runUntilQuiet();
        ASSERT_EQ(0, collect(obj, back));
    };
    Jorv_NsfProcessingCfg reset = cfgOf(0, 0, 1);
    reset.frameNoiseCalcReset = 1;
    ASSERT_EQ(0, control(obj, JORV_NSF_CMD_SET_PROCESSING_CFG, &reset));
    EXPECT_EQ(4u, ch.updateDescSet);
    // The bit in NF_REG0 that starts the noise estimate anew.
    const UInt32 initBit = 1u << 11;
    UInt32 reg0[6];
    // Six frames go round the four sets and then return to sets 0 and 1. Frame 4 uses the set that
    // carried the reset, so its cleared bit shows that this set was rebuilt too.
    for (UInt32 i = 0; i < 6; i++) {
        runOne(static_cast<UInt8>(i));
        /* Collected records go back behind the others: they take turns. */
        Ptr set = obj->reqList[i % 4].reqObj[0].descSetMem;
        reg0[i] = reinterpret_cast<JorvHal_NfConfigOverlay *>(static_cast<UInt8 *>(set) + 0x100)->NF_REG0;
        /* The four sets in turn. */
        EXPECT_EQ(ch.descSetMem[i % 4], set) << i;
    }
    EXPECT_EQ(0u, ch.updateDescSet);
    EXPECT_NE(0u, reg0[0] & initBit) << "the reset frame starts a fresh estimate";
    // Bits 1 and 2 carry the bypass mode, and 2 is the temporal filter switched off. The reset
    // frame runs like that although the channel asks for both filters.
    EXPECT_EQ(2u, (reg0[0] >> 1) & 3u) << "without a reference";
    for (UInt32 i = 1; i < 6; i++) {
        EXPECT_EQ(0u, reg0[i] & initBit) << "frame " << i << ": the reset lasted one frame";
        EXPECT_EQ(0u, (reg0[i] >> 1) & 3u) << i;
    }
    /* With nothing changed, the fifth frame writes addresses only. */
    const UInt32 marker = 0x5A5A0000u;
    *reinterpret_cast<UInt32 *>(static_cast<UInt8 *>(ch.descSetMem[2]) + 0x104) = marker;
    runOne(7);
    runOne(8);
    runOne(9);
    EXPECT_EQ(marker, word(ch.descSetMem[2], 0x104));
}

// Runs all slices of one frame and checks where each starts in each plane. With a pitch of 64 the
// input moves on by 6400 bytes a slice, the output luma with a pitch of 32 by 3200, and chroma
// with half the lines by 1600.
TEST_F(NsfTest, SlicesOfA1080LineFrame)
{
    Sliced x = sliced();
    Jorv_NsfObj *obj = x.obj;
    ASSERT_NE(nullptr, obj);
    const Jorv_NsfDataFormat &f = x.f;
    Buffers &b = x.b;
    Buffers prev = buffers(f, 0, 6);
    b.prevFrame->addr[0][0] = prev.outY;
    b.prevFrame->addr[0][1] = prev.outC;
    TRLX_SubFrameInfo *inSub = x.inSub;
    TRLX_SubFrameInfo *outSub = x.outSub;
    // A leftover value. Slice 0 has to start the count anew and give 100, not 177.
    outSub->numOutLines = 77;
    auto *back = hostNew<TRLX_ProcessList>();
    for (UInt32 s = 0; s <= 10; s++) {
        inSub->subFrameNum = s;
        ASSERT_EQ(0, process(obj, processList({b}))) << s;
        const Ptr set = obj->reqList[s % 4].reqObj[0].descSetMem;
        const UInt32 lines = (s == 10) ? 80u : 100u;
        // A reference into the model, taken before the run: the new frame shows up in it
        // afterwards.
        const auto &fr = sim::nfPath().frames();
        sim::runUntilQuiet();
        ASSERT_EQ(s + 1u, fr.size());
        EXPECT_EQ(lines, fr.back().height) << s;
        EXPECT_EQ(Jorv_ptrToAddr(b.in) + 100u * s * f.inPitch, word(set, 0x98)) << s;
        EXPECT_EQ(Jorv_ptrToAddr(b.outY) + 100u * s * f.outPitch[0], word(set, 0x18)) << s;
        EXPECT_EQ(Jorv_ptrToAddr(b.outC) + 100u * s * (f.outPitch[1] / 2u), word(set, 0x38)) << s;
        EXPECT_EQ(Jorv_ptrToAddr(prev.outC) + 100u * s * (f.outPitch[1] / 2u), word(set, 0x78)) << s;
        EXPECT_EQ(s, outSub->subFrameNum);
        // The count grows by the slice size, not by the lines the slice really has. After slice 10
        // with its 80 lines it is 1100, not 1080.
        EXPECT_EQ(100u * (s + 1u), outSub->numOutLines) << s;
        ASSERT_EQ(0, collect(obj, back));
    }
    EXPECT_EQ(1100u, outSub->numOutLines);
    // The offset of a slice is added to the addresses in the descriptors, not in the host's
    // records. If it were, each later slice would start too far on.
    EXPECT_EQ(b.in, b.inFrame->addr[0][0]) << "the host's addresses come back unchanged";
    EXPECT_EQ(b.outC, b.outFrame->addr[0][1]);
    EXPECT_EQ(1080u, obj->dataFormat[0].inFrameHeight);
    inSub->subFrameNum = 11;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(obj, processList({b})));
    /* 1000 lines in slices of 100: slice 10 would have no line. */
    Jorv_NsfDataFormat f1000 = formatOf(0, 32, 1000);
    ASSERT_EQ(0, control(obj, JORV_NSF_CMD_SET_DATA_FORMAT, &f1000));
    inSub->subFrameNum = 10;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(obj, processList({b})));
    inSub->subFrameNum = 9;
    EXPECT_EQ(0, process(obj, processList({b})));

    /* A slice size of 0 would divide the height by zero: refused by the
     * setter and in a run-time configuration. */
    Jorv_NsfProcessingCfg zero = obj->processingCfg[0];
    zero.numLinesPerSubFrame = 0;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, control(obj, JORV_NSF_CMD_SET_PROCESSING_CFG, &zero));
    auto *rt = hostNew<Jorv_M2mNsfRtParams>();
    rt->processingCfg = hostNew<Jorv_NsfProcessingCfg>();
    *rt->processingCfg = zero;
    // The same invalid size now comes with a frame. It must not replace the channel's stored
    // configuration, which still has 100 afterwards.
    b.inFrame->perFrameCfg = rt;
    inSub->subFrameNum = 0;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(obj, processList({b})));
    EXPECT_EQ(100u, obj->processingCfg[0].numLinesPerSubFrame);
}

/* A slice starts inside its frame: a frame whose buffer starts below host
 * memory is refused even where the slice itself would lie in it. */
TEST_F(NsfTest, ASliceOfAFrameStartingOutsideHostMemoryIsRefused)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 16);
    Jorv_NsfProcessingCfg c = cfgOf(0, JORV_NSF_DISABLE_NONE, 0);
    c.subFrameModeEnable = 1;
    c.numLinesPerSubFrame = 8;
    Jorv_NsfObj *obj = create({f}, {c});
    ASSERT_NE(nullptr, obj);
    /* 16 bytes below host memory: slice 1 starts 128 to 512 bytes further on. */
    Ptr below = Jorv_addrToPtr(sim::host::addrOf(sim::host::memBase()) - 16u);
    const char *planes[] = {"input", "output luma", "output chroma", "previous luma", "previous chroma"};
    // Moves one plane at a time out of host memory and leaves the other four valid. The start of
    // slice 1 is 8 * 64 = 512 bytes on for the input, 8 * 32 = 256 for luma and 4 * 32 = 128 for
    // chroma, so each lands inside host memory again.
    for (UInt32 plane = 0; plane < 5u; plane++) {
        Buffers b = buffers(f, 0, 1);
        Buffers prev = buffers(f, 0, 2);
        b.prevFrame->addr[0][0] = prev.outY;
        b.prevFrame->addr[0][1] = prev.outC;
        Ptr *slot[] = {&b.inFrame->addr[0][0], &b.outFrame->addr[0][0], &b.outFrame->addr[0][1],
                       &b.prevFrame->addr[0][0], &b.prevFrame->addr[0][1]};
        *slot[plane] = below;
        auto *inSub = hostNew<TRLX_SubFrameInfo>();
        b.inFrame->subFrameInfo = inSub;
        b.outFrame->subFrameInfo = hostNew<TRLX_SubFrameInfo>();
        inSub->subFrameNum = 1;
        // Cleared so that the message found below comes from this plane and not from an earlier
        // one.
        sim::debugLogClear();
        EXPECT_EQ(TRLX_EBADARGS, process(obj, processList({b}))) << planes[plane];
        EXPECT_TRUE(sim::debugLogContains("EBADARGS: ")) << planes[plane];
        EXPECT_EQ(4u, freeSets(obj, 0)) << planes[plane];
        EXPECT_TRUE(sim::vpdma().posts().empty()) << planes[plane];
    }
}

/* The frame after a frame-noise reset reads the reference again: its
 * previous output is checked as that set reads it. */
TEST_F(NsfTest, TheReferenceOfTheFrameAfterAResetIsCheckedInHostMemory)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f}, {cfgOf(0, JORV_NSF_DISABLE_NONE, 1)});
    ASSERT_NE(nullptr, obj);
    Jorv_NsfProcessingCfg reset = cfgOf(0, JORV_NSF_DISABLE_NONE, 1);
    reset.frameNoiseCalcReset = 1;
    ASSERT_EQ(0, control(obj, JORV_NSF_CMD_SET_PROCESSING_CFG, &reset));
    // This frame runs without a reference, and it stays in flight. The next one returns to the
    // channel's own mode, so its check cannot rely on how the previous set was built.
    ASSERT_EQ(0, process(obj, processList({buffers(f, 0, 1)}))) << "the reset frame";
    Buffers b = buffers(f, 0, 2);
    b.prevFrame->addr[0][0] = obj;   /* firmware memory */
    const UInt32 free = freeSets(obj, 0);
    EXPECT_EQ(TRLX_EBADARGS, process(obj, processList({b})));
    EXPECT_EQ(free, freeSets(obj, 0)) << "the set taken goes back";
    // The one post is that of the reset frame; the refused one did not reach the hardware.
    EXPECT_EQ(1u, sim::vpdma().posts().size());
    b.prevFrame->addr[0][0] = b.outY;
    ASSERT_EQ(0, process(obj, processList({b})));
    // Record 0 went to the reset frame. The refused call took record 1 and gave it back behind the
    // others, so this frame gets record 2.
    const Ptr set = obj->reqList[2].reqObj[0].descSetMem;
    EXPECT_EQ(Jorv_ptrToAddr(b.outY), word(set, 0x58));
    sim::runUntilQuiet();
    ASSERT_EQ(2u, sim::nfPath().frames().size());
    EXPECT_EQ(Jorv_ptrToAddr(b.outY), sim::nfPath().frames()[1].prevY) << "this frame reads the reference";
}

/* A set that comes back out of turn (a failed call gives its set back)
 * is still rebuilt after a change: the frame runs as the format the driver
 * checked it with. */
/* The inbound descriptors read 32-line, 32-pixel rounded sizes: a 40 x 20
 * frame's input is read as 32 lines of 64 pixels (96 bytes apart, 128
 * bytes each), its previous luma as 32 lines of 64 bytes and its previous
 * chroma as 16 lines of 64 bytes (both 64 apart). A plane ending host
 * memory must have room for that, not only for the frame. */
TEST_F(NsfTest, InboundPlanesAreCheckedForTheRoundedSizesTheyAreRead)
{
    const Jorv_NsfDataFormat f = formatOf(0, 40, 20);
    // 40 pixels are 80 bytes of input, which round up to 96, and 40 bytes of output, which round
    // up to 64.
    ASSERT_EQ(96u, f.inPitch);
    ASSERT_EQ(64u, f.outPitch[0]);
    Jorv_NsfObj *obj = create({f}, {cfgOf(0, JORV_NSF_DISABLE_NONE, 1)});
    ASSERT_NE(nullptr, obj);
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    enum Plane { In, PrevY, PrevC };
    struct Case {
        const char *what;
        Plane plane;
        UInt32 fromEnd; /* the plane starts this many bytes before the end */
        Int32 status;
    };
    // Each plane is tried with room for the frame's own lines and with exactly the room the
    // descriptors need. For the input the last line is read 128 bytes wide, so that is 96 * 31 +
    // 128 = 3104 bytes and not 96 * 32; the frame alone would fit in 1920.
    const Case cases[] = {
        {"input of 20 lines of 96", In, 96u * 20u, TRLX_EBADARGS},
        {"input with room for 31 lines of 96 and one of 128", In, 96u * 31u + 128u, TRLX_SOK},
        {"previous luma of 20 lines of 64", PrevY, 64u * 20u, TRLX_EBADARGS},
        {"previous luma with room for 32 lines of 64", PrevY, 64u * 32u, TRLX_SOK},
        {"previous chroma of 10 lines of 64", PrevC, 64u * 10u, TRLX_EBADARGS},
        {"previous chroma with room for 16 lines of 64", PrevC, 64u * 16u, TRLX_SOK},
    };
    auto *back = hostNew<TRLX_ProcessList>();
    for (const Case &k : cases) {
        Buffers b = buffers(f, 0, 5);
        const Ptr at = Jorv_addrToPtr(end - k.fromEnd);
        if (In == k.plane) {
            b.inFrame->addr[0][0] = at;
        } else {
            b.prevFrame->addr[0][(PrevY == k.plane) ? 0 : 1] = at;
        }
        sim::debugLogClear();
        EXPECT_EQ(k.status, process(obj, processList({b}))) << k.what;
        sim::runUntilQuiet();
        if (TRLX_SOK == k.status) {
            // Collecting returns the set and the request record, so each case starts with four
            // free sets.
            EXPECT_EQ(0, collect(obj, back)) << k.what;
        } else {
            EXPECT_TRUE(sim::debugLogContains("EBADARGS: ")) << k.what;
        }
        EXPECT_EQ(4u, freeSets(obj, 0)) << k.what;
    }
    EXPECT_EQ(0, remove(obj));
}

// Two sets are in flight when the format changes, and a failed call then rebuilds a third and
// gives it back. That puts the sets in the order 3, 2, 0, 1. A driver that marked sets as done by
// count alone could leave one with the old size.
TEST_F(NsfTest, EverySetIsRebuiltAfterAChangeWhateverOrderTheSetsComeBackIn)
{
    const Jorv_NsfDataFormat big = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({big}, {cfgOf(0, JORV_NSF_DISABLE_SNF_TNF, 0)});
    ASSERT_NE(nullptr, obj);
    sim::vpdma().setCompletionDelay(10);   /* two sets stay in flight */
    ASSERT_EQ(0, process(obj, processList({buffers(big, 0, 1)})));
    ASSERT_EQ(0, process(obj, processList({buffers(big, 0, 2)})));
    ASSERT_EQ(2u, freeSets(obj, 0));
    Jorv_NsfDataFormat small = formatOf(0, 16, 4);
    // formatOf would round the pitch up to 32, the pitch of the old format. With 16 the stride
    // tells a rebuilt set from an old one.
    small.outPitch[0] = small.outPitch[1] = 16;
    ASSERT_EQ(0, control(obj, JORV_NSF_CMD_SET_DATA_FORMAT, &small));
    // The second frame names a channel that does not exist. By then the first frame has taken a
    // set and has had it rebuilt.
    Buffers bad = buffers(small, 0, 3);
    bad.inFrame->channelNum = 7;
    EXPECT_EQ(TRLX_EFAIL, process(obj, processList({buffers(small, 0, 4), bad})));
    sim::runUntilQuiet();
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(0, collect(obj, back));
    ASSERT_EQ(0, collect(obj, back));
    ASSERT_EQ(4u, freeSets(obj, 0));
    std::vector<Buffers> frames;
    for (UInt32 i = 0; i < 4u; i++) {
        frames.push_back(buffers(small, 0, static_cast<UInt8>(10u + i)));
    }
    ASSERT_EQ(0, process(obj, processList(frames)));
    // Records 0 and 1 were in flight, record 2 went to the failed call and back to the end of the
    // queue, so record 3 is next.
    ASSERT_EQ(4u, obj->reqList[3].numReq) << "the record the failed call did not keep";
    EXPECT_EQ(0u, obj->chObj[0].updateDescSet);
    for (UInt32 i = 0; i < 4u; i++) {
        // The 0x20 bytes from 0x10 are the output luma descriptor.
        const auto d = VpdmaModel::decode(Jorv_ptrToAddr(obj->reqList[3].reqObj[i].descSetMem) + 0x10u, 0x20u);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(small.outPitch[0], d[0].lineStride) << "frame " << i;
    }
    sim::runUntilQuiet();
    const auto &fr = sim::nfPath().frames();
    ASSERT_EQ(6u, fr.size());
    // Frames 0 and 1 were submitted before the change and ran in the old size, so the check starts
    // at 2.
    for (UInt32 i = 2; i < 6u; i++) {
        EXPECT_EQ(16u, fr[i].width) << i;
        EXPECT_EQ(4u, fr[i].height) << i;
    }
}

// A run-time record has to name the channel of the frame that carries it. A valid one changes the
// stored format of the channel, so later frames use it as well.
TEST_F(NsfTest, RunTimeParametersApplyToTheirOwnChannelOnly)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f, formatOf(1, 32, 8)}, {cfgOf(0, 0, 0), cfgOf(1, 0, 0)});
    ASSERT_NE(nullptr, obj);
    Buffers b = buffers(f, 0, 1);
    auto *rt = hostNew<Jorv_M2mNsfRtParams>();
    rt->dataFormat = hostNew<Jorv_NsfDataFormat>();
    *rt->dataFormat = formatOf(1, 32, 8);
    b.inFrame->perFrameCfg = rt;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(obj, processList({b})));
    rt->dataFormat->channelNum = 0;
    rt->dataFormat->inFrameHeight = 6;
    ASSERT_EQ(0, process(obj, processList({b})));
    EXPECT_EQ(6u, obj->dataFormat[0].inFrameHeight);
    // The change marked all four sets, and this frame has rebuilt its own, which leaves 3.
    EXPECT_EQ(3u, obj->chObj[0].updateDescSet) << "the first rebuild was for this frame";
    sim::runUntilQuiet();
    EXPECT_EQ(6u, sim::nfPath().frames().back().height);
}

/* --------------------------------------------------- completion, collection */

TEST_F(NsfTest, CollectionDeleteAndPendingCounts)
{
    // Two handles share the hardware, with the requests of the first on both sides of the
    // second's. Each handle gets back its own requests, in the order it submitted them.
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *a = create({f}, {cfgOf(0, 0, 0)});
    Jorv_NsfObj *b = create({f}, {cfgOf(0, 0, 0)});
    ASSERT_NE(nullptr, b);
    auto *back = hostNew<TRLX_ProcessList>();
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(a, back));
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(a, back, 0xFFFFFFFFu)) << "nothing outstanding: no endless wait";
    sim::vpdma().setCompletionDelay(20);
    TRLX_ProcessList *pa1 = processList({buffers(f, 0, 1)});
    // A value set by the host. The collection writes NULL to this field instead of handing it
    // back.
    pa1->drvData = reinterpret_cast<Ptr>(0x1234u);
    TRLX_ProcessList *pb1 = processList({buffers(f, 0, 2)});
    TRLX_ProcessList *pa2 = processList({buffers(f, 0, 3)});
    std::vector<TRLX_FrameList *> sent = {pa1->inFrameList[0], pb1->inFrameList[0], pa2->inFrameList[0]};
    ASSERT_EQ(0, process(a, pa1));
    ASSERT_EQ(0, process(b, pb1));
    ASSERT_EQ(0, process(a, pa2));
    // TRLX_EAGAIN tells the host to ask again later. The other empty answer,
    // TRLX_ENO_MORE_BUFFERS, means that there is nothing to wait for.
    EXPECT_EQ(TRLX_EAGAIN, collect(a, back)) << "submitted, not finished";
    EXPECT_EQ(TRLX_EAGAIN, remove(a));
    sim::runUntilQuiet();
    EXPECT_EQ(3u, gCompletions);
    back->drvData = reinterpret_cast<Ptr>(0x55u);
    ASSERT_EQ(0, collect(a, back));
    EXPECT_EQ(sent[0], back->inFrameList[0]);
    EXPECT_EQ(nullptr, back->drvData) << "collected: the hardware ran it";
    ASSERT_EQ(0, collect(a, back));
    EXPECT_EQ(sent[2], back->inFrameList[0]) << "in the order it submitted them";
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(a, back));
    // The request of the second handle has finished, but its lists still belong to the driver
    // until they are collected, so the delete is refused.
    EXPECT_EQ(TRLX_EAGAIN, remove(b));
    ASSERT_EQ(0, collect(b, back));
    EXPECT_EQ(sent[1], back->inFrameList[0]);
    EXPECT_EQ(0, remove(a));
    EXPECT_EQ(0, remove(b));
}

/* A fifth call while four requests wait to be collected is answered at
 * once (a host that collects on the same command task would wait for ever):
 * the host keeps its lists, and after a collection the call goes through. */
TEST_F(NsfTest, AFifthCallIsAnsweredAtOnceUntilTheHostCollects)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f, formatOf(1, 32, 8)}, {cfgOf(0, 0, 0), cfgOf(1, 0, 0)});
    ASSERT_NE(nullptr, obj);
    // The frames alternate between two channels, so each channel still has two free sets. What
    // runs out is the handle's four request records.
    for (UInt32 i = 0; i < 4; i++) {
        ASSERT_EQ(0, process(obj, processList({buffers(f, i % 2, static_cast<UInt8>(i))})));
    }
    sim::runUntilQuiet();
    TRLX_ProcessList *pl = processList({buffers(f, 0, 9)});
    TRLX_FrameList *in0 = pl->inFrameList[0];
    EXPECT_EQ(TRLX_EAGAIN, process(obj, pl)) << "no request record free: no wait";
    EXPECT_EQ(in0, pl->inFrameList[0]) << "the host keeps its lists";
    EXPECT_EQ(4u, obj->reqs.numOutstanding);
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(0, collect(obj, back));
    // The same list is accepted as it stands, which shows that the refused call changed nothing in
    // it.
    EXPECT_EQ(0, process(obj, pl));
    sim::runUntilQuiet();
    // Collects until nothing is left, since the delete below needs a handle without outstanding
    // requests.
    while (0 == collect(obj, back)) {
    }
    EXPECT_EQ(0, remove(obj));
}

/* The module's size fields have 11 bits (even sizes only) while the
 * descriptors read the whole frame: a larger or odd frame is refused
 * wherever a format comes from, so a 2048-wide frame at the end of host
 * memory is never read past it. */
TEST_F(NsfTest, FramesTheModulesSizeFieldsCannotHoldAreRefused)
{
    // The largest even value in 11 bits is 2046. 2047 fits but is odd, and 2048 needs a twelfth
    // bit and would be 0 in the field.
    const struct {
        UInt32 w, h;
        Int32 status;
    } cases[] = {{2046, 8, TRLX_SOK},          {2047, 8, TRLX_EINVALID_PARAMS}, {2048, 8, TRLX_EINVALID_PARAMS},
                 {4096, 8, TRLX_EINVALID_PARAMS}, {32, 2046, TRLX_SOK},          {32, 2047, TRLX_EINVALID_PARAMS},
                 {32, 2048, TRLX_EINVALID_PARAMS}};
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h));
        Jorv_NsfCreateStatus st = {};
        Jorv_NsfObj *made = create({formatOf(0, k.w, k.h)}, {cfgOf(0, 0, 0)}, &st);
        EXPECT_EQ(k.status, st.retVal);
        EXPECT_EQ(TRLX_SOK == k.status, nullptr != made);
        if (nullptr != made) {
            EXPECT_EQ(0, remove(made));
        }
        // A second handle with a valid size tests the same format through the control command. A
        // refusal has to leave its width at 32.
        Jorv_NsfObj *obj = create({formatOf(0, 32, 8)}, {cfgOf(0, 0, 0)});
        ASSERT_NE(nullptr, obj);
        auto *rec = hostNew<Jorv_NsfDataFormat>();
        *rec = formatOf(0, k.w, k.h);
        EXPECT_EQ(k.status, control(obj, JORV_NSF_CMD_SET_DATA_FORMAT, rec));
        EXPECT_EQ((TRLX_SOK == k.status) ? k.w : 32u, obj->dataFormat[0].inFrameWidth) << "refused: unchanged";
        EXPECT_EQ(0, remove(obj));
    }
    /* A 2048-wide run-time format on a frame whose input ends host memory. */
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    Jorv_NsfObj *obj = create({f}, {cfgOf(0, 0, 0)});
    ASSERT_NE(nullptr, obj);
    const Jorv_NsfDataFormat wide = formatOf(0, 2048, 8);
    Buffers b = buffers(f, 0, 1);
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    // Leaves room for exactly 8 lines of 4096 bytes, so the input as the format describes it just
    // fits. The status is that of the size, not of the address.
    b.inFrame->addr[0][0] = Jorv_addrToPtr(end - (wide.inPitch * 8u));
    auto *rt = hostNew<Jorv_M2mNsfRtParams>();
    auto *rtFmt = hostNew<Jorv_NsfDataFormat>();
    *rtFmt = wide;
    rt->dataFormat = rtFmt;
    b.inFrame->perFrameCfg = rt;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(obj, processList({b})));
    EXPECT_TRUE(sim::vpdma().posts().empty());
    EXPECT_EQ(4u, freeSets(obj, 0));
    EXPECT_EQ(0, remove(obj));
}

// The driver has ten control blocks for all handles together, fewer than the 16 request records of
// four handles. The refused handle has its own records and sets free, so the shared pool is what
// runs out.
TEST_F(NsfTest, TheEleventhRequestOfTheDriverIsRefusedAndThatHandleEndsWithNothingPending)
{
    const Jorv_NsfDataFormat f = formatOf(0, 32, 8);
    std::vector<Jorv_NsfObj *> objs;
    for (UInt32 i = 0; i < 4; i++) {
        objs.push_back(create({f, formatOf(1, 32, 8)}, {cfgOf(0, 0, 0), cfgOf(1, 0, 0)}));
        ASSERT_NE(nullptr, objs.back());
    }
    // Long enough for all ten requests to be outstanding when the next one is sent.
    sim::vpdma().setCompletionDelay(50);
    UInt32 submitted = 0;
    for (UInt32 i = 0; i < 10; i++) {
        // i / 3 gives three requests each to the first three handles and one to the last.
        ASSERT_EQ(0, process(objs[i / 3], processList({buffers(f, i % 2, static_cast<UInt8>(i))}))) << i;
        submitted++;
    }
    /* objs[3] has one request, all ten control blocks are taken. */
    TRLX_ProcessList *pl = processList({buffers(f, 1, 99)});
    TRLX_FrameList *in0 = pl->inFrameList[0];
    EXPECT_EQ(TRLX_EFAIL, process(objs[3], pl));
    EXPECT_EQ(in0, pl->inFrameList[0]);
    // The refused request is not counted, so the handle does not wait for a completion that cannot
    // come.
    EXPECT_EQ(1u, objs[3]->reqs.numOutstanding);
    sim::runUntilQuiet();
    EXPECT_EQ(submitted, gCompletions);
    auto *back = hostNew<TRLX_ProcessList>();
    for (Jorv_NsfObj *o : objs) {
        while (0 == collect(o, back)) {
        }
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(objs[3], back)) << "-10, not -8";
    for (Jorv_NsfObj *o : objs) {
        EXPECT_EQ(0, remove(o));
    }
}

// The first part checks what SetUp's init left behind. The rest goes through a second init with an
// open handle, a de-init once the handle is gone, and a new init.
TEST_F(NsfTest, InitRegistersTheDriverAndProgramsTheNoiseFilterChannels)
{
    ASSERT_NE(nullptr, gJorv_nsfCommonObj.lock);
    EXPECT_EQ(static_cast<UInt32>(JORV_DRVID_M2M_NSF), gJorv_nsfCommonObj.trlvDrvOps.drvId);
    // The five channels the driver uses. The last write to each client register is the one that
    // counts.
    for (UInt32 ch = 178; ch <= 182; ch++) {
        const UInt32 reg = JorvHal_vpdmaGetClientRegAddr(static_cast<JorvHal_VpdmaChannel>(ch));
        const auto w = sim::busWritesIn(reg, reg + 4);
        ASSERT_FALSE(w.empty()) << ch;
        EXPECT_EQ(0x1C00u, w.back().value);
    }
    Int32 s = 99;
    Jorv_NsfObj *obj = createSimple(1, 32, 8);
    ASSERT_NE(nullptr, obj);
    // The refusal must not reset the common object, because the open handle and the open count
    // live there.
    ASSERT_TRUE(sim::runInTask([&] { s = Jorv_nsfInit(); }));
    EXPECT_EQ(TRLX_EDRIVER_INUSE, s) << "a second init changes nothing";
    EXPECT_EQ(static_cast<UInt32>(JORV_DRV_OBJ_CREATED), obj->state) << "its handles stay open";
    EXPECT_EQ(1u, gJorv_nsfCommonObj.openCnt);
    EXPECT_EQ(0, remove(obj));
    ASSERT_TRUE(sim::runInTask([&] { s = Jorv_nsfDeInit(); }));
    EXPECT_EQ(0, s);
    EXPECT_EQ(nullptr, gJorv_nsfCommonObj.lock);
    ASSERT_TRUE(sim::runInTask([&] { s = Jorv_nsfInit(); }));
    EXPECT_EQ(0, s) << "registers again";
}

/* ---------------------------------------------- the host's records, once */

/* A sliced frame in a request refused at a later frame leaves the host's
 * records as they were (its output record, its output frame, the process
 * list): sent again, the slice counts once. */
struct RefusedCase {
    // spoil breaks one thing in the second frame of a request, after the first frame has been
    // prepared. status is what the whole request should then return.
    const char *what;
    Int32 status;
    void (*spoil)(TRLX_Frame *later);
};

// Memory of the test program, outside the host's block. It has the alignment of a real buffer, so
// its place alone is wrong.
UInt8 gFirmwareOwn[64] __attribute__((aligned(32)));

// The handle under test has a single channel, so channel 1 does not exist.
const RefusedCase kRefused[] = {
    {"a later frame's input outside host memory", TRLX_EBADARGS, [](TRLX_Frame *f) { f->addr[0][0] = gFirmwareOwn; }},
    {"a later frame naming no channel", TRLX_EFAIL, [](TRLX_Frame *f) { f->channelNum = 1u; }},
};

TEST_F(NsfTest, ARefusedRequestLeavesTheHostsRecordsAsTheyWere)
{
    for (const RefusedCase &k : kRefused) {
        SCOPED_TRACE(k.what);
        Sliced x = sliced();
        Jorv_NsfObj *obj = x.obj;
        ASSERT_NE(nullptr, obj);
        Buffers &b = x.b;
        TRLX_SubFrameInfo *inSub = x.inSub;
        TRLX_SubFrameInfo *outSub = x.outSub;
        auto *back = hostNew<TRLX_ProcessList>();
        *inSub = {0u, 100u, 0u};
        // Slice 0 runs first, so the output record holds 0 and 100 when the refused request
        // arrives, and a change to it would show.
        ASSERT_EQ(0, process(obj, processList({b})));
        sim::runUntilQuiet();
        ASSERT_EQ(0, collect(obj, back));
        EXPECT_EQ(100u, outSub->numOutLines);

        Buffers later = buffers(x.f, 0, 6);
        k.spoil(later.inFrame);
        inSub->subFrameNum = 1u;
        // An accepted request would replace this with the input's field number 1. It staying 7
        // shows that the output frame was not written before the whole request had been checked.
        b.outFrame->fid = 7u;
        TRLX_ProcessList *refused = processList({b, later});
        // A copy of the whole record, for a comparison byte by byte after the refusal.
        const TRLX_ProcessList sent = *refused;
        EXPECT_EQ(k.status, process(obj, refused));
        EXPECT_EQ(0u, outSub->subFrameNum) << "the slice's answer is not given";
        EXPECT_EQ(100u, outSub->numOutLines);
        EXPECT_EQ(7u, b.outFrame->fid);
        EXPECT_EQ(0, memcmp(&sent, refused, sizeof(sent))) << "the host keeps its lists";
        EXPECT_EQ(4u, freeSets(obj, 0)) << "the sets are back";

        ASSERT_EQ(0, process(obj, processList({b})));
        EXPECT_EQ(1u, outSub->subFrameNum);
        // The 100 lines of slice 0 and the 100 of slice 1.
        EXPECT_EQ(200u, outSub->numOutLines) << "the slice sent again counts once";
        EXPECT_EQ(1u, b.outFrame->fid) << "the input's field";
        sim::runUntilQuiet();
        ASSERT_EQ(0, collect(obj, back));
        EXPECT_EQ(0, remove(obj));
    }
}

/* The host rewrites a taken request's records while it waits for the
 * hardware: the request runs as it was checked, and collection hands back
 * the lists it took. */
struct WaitingRewrite {
    // rewrite gets the process list, the input frame list and the frame's buffers, which is all it
    // needs to change one record the driver has already read.
    const char *what;
    void (*rewrite)(TRLX_ProcessList *pl, TRLX_FrameList *in, const Buffers &b);
};

// Each entry puts in a value that would be refused or lead outside host memory if the driver read
// it again.
const WaitingRewrite kWaitingRewrites[] = {
    {"the process list's counts",
     [](TRLX_ProcessList *pl, TRLX_FrameList *, const Buffers &) { pl->numInLists = pl->numOutLists = 4u; }},
    {"a frame list's count", [](TRLX_ProcessList *, TRLX_FrameList *in, const Buffers &) { in->numFrames = 64u; }},
    {"a frame list's frames",
     [](TRLX_ProcessList *, TRLX_FrameList *in, const Buffers &) {
         in->frames[0] = reinterpret_cast<TRLX_Frame *>(gFirmwareOwn);
     }},
    {"a frame's addresses",
     [](TRLX_ProcessList *, TRLX_FrameList *, const Buffers &b) { b.inFrame->addr[0][0] = gFirmwareOwn; }},
    {"a frame's channel", [](TRLX_ProcessList *, TRLX_FrameList *, const Buffers &b) { b.inFrame->channelNum = 9u; }},
};

// The rewrite comes between the accepted call and the run of the hardware. The driver has to work
// from its own copies at completion and at collection.
TEST_F(NsfTest, RewritesWhileARequestWaitsChangeNothing)
{
    for (const WaitingRewrite &k : kWaitingRewrites) {
        SCOPED_TRACE(k.what);
        const Jorv_NsfDataFormat f = formatOf(0, 32, 16);
        Jorv_NsfObj *obj = create({f}, {cfgOf(0, 0, 0)});
        ASSERT_NE(nullptr, obj);
        Buffers b = buffers(f, 0, 5);
        TRLX_ProcessList *pl = processList({b});
        TRLX_FrameList *lists[3] = {pl->inFrameList[0], pl->inFrameList[1], pl->outFrameList[0]};
        // The model keeps the frames of all cases in this loop, so the count is compared with the
        // one before the call.
        const size_t before = sim::nfPath().frames().size();
        ASSERT_EQ(0, process(obj, pl));
        EXPECT_EQ(nullptr, pl->inFrameList[0]) << "taken";
        k.rewrite(pl, lists[0], b);
        sim::runUntilQuiet();
        ASSERT_EQ(before + 1u, sim::nfPath().frames().size());
        EXPECT_EQ(Jorv_ptrToAddr(b.in), sim::nfPath().frames().back().in) << "the buffer checked";
        expectCollected(obj, lists);
        EXPECT_EQ(0, remove(obj));
    }
}

/* A host that rewrites every record right after the driver read it: the
 * create and a request of two sliced frames with run-time records work on
 * what was read. */
/* Sixteen channels, a frame each, each frame with a run-time record naming
 * its channel's own format and configuration: more records than a request
 * of a few frames names, laid out as the case says. */
struct NsfReadOnceRequest {
    // rt[i] is the run-time record first given to frames[i], so a layout function can share or
    // overlap records by channel number.
    std::vector<Buffers> frames;
    std::vector<Jorv_M2mNsfRtParams *> rt;
    TRLX_ProcessList *pl;
};

// lay changes the finished request. With status 0 the request also has to run while the host
// rewrites its records; otherwise it has to be refused because of an overlap.
struct NsfReadOnceCase {
    const char *name;
    void (*lay)(NsfReadOnceRequest *r);
    Int32 status; /* 0: read once and run */
};

const NsfReadOnceCase kNsfReadOnceCases[] = {
    {"one list as previous output and output",
     [](NsfReadOnceRequest *r) { r->pl->inFrameList[1] = r->pl->outFrameList[0]; }, 0},
    {"a frame as previous output and output",
     [](NsfReadOnceRequest *r) { r->pl->inFrameList[1]->frames[3] = r->frames[3].outFrame; }, 0},
    {"one run-time record for two frames of a channel, after twenty records",
     [](NsfReadOnceRequest *r) {
         // Moving frame 7 to channel 6 keeps the request valid: the record of channel 6 names that
         // channel in its format and configuration, and must match the frame that uses it.
         r->frames[7].inFrame->channelNum = 6u;
         r->frames[7].inFrame->perFrameCfg = r->rt[6];
     },
     0},
    {"a frame laid over a list",
     [](NsfReadOnceRequest *r) {
         r->pl->outFrameList[0]->frames[2] =
             reinterpret_cast<TRLX_Frame *>(reinterpret_cast<UInt8 *>(r->pl->inFrameList[0]) + 32);
     },
     TRLX_EBADARGS},
    {"a run-time record laid over a frame",
     [](NsfReadOnceRequest *r) {
         r->frames[9].inFrame->perFrameCfg = reinterpret_cast<UInt8 *>(r->frames[1].prevFrame) + 20;
     },
     TRLX_EBADARGS},
    {"a record laid over one read forty records before",
     [](NsfReadOnceRequest *r) {
         // Starts 8 bytes into the format of the frame before. The record itself is valid host
         // memory, so nothing but the overlap speaks against it.
         r->rt[15]->processingCfg =
             reinterpret_cast<Jorv_NsfProcessingCfg *>(reinterpret_cast<UInt8 *>(r->rt[14]->dataFormat) + 8);
     },
     TRLX_EBADARGS},
};

class NsfReadOnceTest : public NsfTest, public ::testing::WithParamInterface<NsfReadOnceCase> {};

/* Each host byte of a request is read once: a list, frame or record named
 * again is taken from its first read (the host rewrites every record right
 * after it is read), and one laid over another record the request reads is
 * refused, however many records lie in between. */
TEST_P(NsfReadOnceTest, EachHostByteOfARequestIsReadOnce)
{
    const NsfReadOnceCase &c = GetParam();
    constexpr UInt32 kCh = JORV_NSF_MAX_CH;
    std::vector<Jorv_NsfDataFormat> fmts;
    std::vector<Jorv_NsfProcessingCfg> cfgs;
    for (UInt32 ch = 0; ch < kCh; ch++) {
        fmts.push_back(formatOf(ch, 32, 16));
        cfgs.push_back(cfgOf(ch, 0u, 0u));
    }
    Jorv_NsfObj *obj = create(fmts, cfgs);
    ASSERT_NE(nullptr, obj) << sim::systemPrintText();
    NsfReadOnceRequest r;
    for (UInt32 ch = 0; ch < kCh; ch++) {
        r.frames.push_back(buffers(fmts[ch], ch, static_cast<UInt8>(ch)));
        auto *rt = hostNew<Jorv_M2mNsfRtParams>();
        rt->dataFormat = hostNew<Jorv_NsfDataFormat>();
        *rt->dataFormat = fmts[ch];
        rt->processingCfg = hostNew<Jorv_NsfProcessingCfg>();
        *rt->processingCfg = cfgs[ch];
        r.frames.back().inFrame->perFrameCfg = rt;
        r.rt.push_back(rt);
    }
    // The list holds pointers to the frame records, so what lay changes in a frame after this
    // point is still seen by the driver.
    r.pl = processList(r.frames);
    c.lay(&r);
    const TRLX_ProcessList sent = *r.pl;
    sim::clearSystemPrint();
    if (0 != c.status) {
        ASSERT_EQ(c.status, process(obj, r.pl)) << sim::systemPrintText();
        // Tells this refusal from others with the same status.
        EXPECT_NE(std::string::npos, sim::systemPrintText().find("overlaps record")) << sim::systemPrintText();
        EXPECT_EQ(0, memcmp(&sent, r.pl, sizeof(sent))) << "the host keeps its lists";
        EXPECT_EQ(0, remove(obj));
        return;
    }
    {
        // The rewriting is limited to the process call. The block ends before the results are
        // read, so the test's own reads and the collection are not disturbed.
        rewriting_host::Scope rewriting;
        ASSERT_EQ(0, process(obj, r.pl)) << sim::systemPrintText();
    }
    sim::runUntilQuiet();
    EXPECT_EQ(kCh, sim::nfPath().frames().size()) << "every frame ran";
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(0, collect(obj, back));
    // Compared with the saved copy, because the driver has emptied the pointers in r.pl and the
    // host has rewritten the record.
    EXPECT_EQ(sent.inFrameList[1], back->inFrameList[1]);
    EXPECT_EQ(sent.outFrameList[0], back->outFrameList[0]);
    EXPECT_EQ(0, remove(obj));
}

INSTANTIATE_TEST_SUITE_P(Layouts, NsfReadOnceTest, ::testing::ValuesIn(kNsfReadOnceCases),
                         [](const ::testing::TestParamInfo<NsfReadOnceCase> &i) { return simtest::caseName(i.param.name); });

/* The most a call names: 64 frames, four of each of sixteen sliced
 * channels, each frame with its own three frames, run-time record, format,
 * configuration and slice records: every one is read (once) and the
 * request runs. */
TEST_F(NsfTest, TheLargestRequestIsReadWhole)
{
    constexpr UInt32 kCh = JORV_NSF_MAX_CH;
    std::vector<Jorv_NsfDataFormat> fmts;
    std::vector<Jorv_NsfProcessingCfg> cfgs;
    for (UInt32 ch = 0; ch < kCh; ch++) {
        fmts.push_back(formatOf(ch, 32, 32));
        Jorv_NsfProcessingCfg cfg = cfgOf(ch, 0u, 0u);
        cfg.subFrameModeEnable = 1u;
        cfg.numLinesPerSubFrame = 16u;
        cfgs.push_back(cfg);
    }
    Jorv_NsfObj *obj = create(fmts, cfgs);
    ASSERT_NE(nullptr, obj) << sim::systemPrintText();
    std::vector<Buffers> frames;
    std::vector<TRLX_SubFrameInfo *> outSubs;
    // 64 frames over 16 channels give each channel four, so all its descriptor sets are in use,
    // and the call is at its frame limit too.
    for (UInt32 k = 0; k < JORV_NSF_MAX_REQ_PER_LIST; k++) {
        const UInt32 ch = k % kCh;
        frames.push_back(buffers(fmts[ch], ch, static_cast<UInt8>(k)));
        Buffers &b = frames.back();
        auto *rt = hostNew<Jorv_M2mNsfRtParams>();
        rt->dataFormat = hostNew<Jorv_NsfDataFormat>();
        *rt->dataFormat = fmts[ch];
        rt->processingCfg = hostNew<Jorv_NsfProcessingCfg>();
        *rt->processingCfg = cfgs[ch];
        b.inFrame->perFrameCfg = rt;
        b.inFrame->subFrameInfo = hostNew<TRLX_SubFrameInfo>();
        *b.inFrame->subFrameInfo = {0u, 16u, 0u};
        b.outFrame->subFrameInfo = hostNew<TRLX_SubFrameInfo>();
        // Each frame has its own output slice record, so all 64 answers can be checked.
        outSubs.push_back(b.outFrame->subFrameInfo);
    }
    sim::clearSystemPrint();
    ASSERT_EQ(0, process(obj, processList(frames))) << sim::systemPrintText();
    sim::runUntilQuiet();
    EXPECT_EQ(JORV_NSF_MAX_REQ_PER_LIST, sim::nfPath().frames().size()) << "every frame ran";
    for (const TRLX_SubFrameInfo *o : outSubs) {
        // Slice 0 of a 32-line frame in slices of 16 lines.
        EXPECT_EQ(16u, o->numOutLines);
    }
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(0, collect(obj, back));
    EXPECT_EQ(0, remove(obj));
}

// A create and a request with a sliced frame and a run-time format are each made while the host
// rewrites what the driver reads. The values stored and the frames that run must be those of the
// first read.
TEST_F(NsfTest, EachRecordIsReadOnceWhileTheHostRewritesIt)
{
    Jorv_NsfDataFormat f = formatOf(0, 32, 200);
    Jorv_NsfProcessingCfg c = cfgOf(0, 0, 0);
    c.subFrameModeEnable = 1;
    c.numLinesPerSubFrame = 100;
    Jorv_NsfDataFormat f1 = formatOf(1, 32, 16);
    Jorv_NsfObj *obj = nullptr;
    {
        rewriting_host::Scope rewriting;
        obj = create({f, f1}, {c, cfgOf(1, 0, 0)});
        // Shows that records really were rewritten during the create, without which the test would
        // prove nothing.
        EXPECT_GT(rewriting_host::rewrites(), 0u);
    }
    ASSERT_NE(nullptr, obj) << sim::systemPrintText();
    EXPECT_EQ(200u, obj->dataFormat[0].inFrameHeight);
    EXPECT_EQ(100u, obj->processingCfg[0].numLinesPerSubFrame);
    Buffers b = buffers(f, 0, 5);
    Buffers b1 = buffers(f1, 1, 6);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    *inSub = {0u, 100u, 0u};
    b.inFrame->subFrameInfo = inSub;
    b.outFrame->subFrameInfo = outSub;
    auto *rt = hostNew<Jorv_M2mNsfRtParams>();
    rt->dataFormat = hostNew<Jorv_NsfDataFormat>();
    *rt->dataFormat = formatOf(1, 32, 8);
    b1.inFrame->perFrameCfg = rt;
    TRLX_ProcessList *pl = processList({b, b1});
    TRLX_FrameList *in = pl->inFrameList[0];
    {
        rewriting_host::Scope rewriting;
        ASSERT_EQ(0, process(obj, pl)) << sim::systemPrintText();
    }
    // The channel was created with 16 lines and the run-time record asks for 8, so the stored
    // value shows that the record was read before it was rewritten.
    EXPECT_EQ(8u, obj->dataFormat[1].inFrameHeight) << "the run-time format as read";
    EXPECT_EQ(0u, outSub->subFrameNum);
    EXPECT_EQ(100u, outSub->numOutLines);
    sim::runUntilQuiet();
    const auto &fr = sim::nfPath().frames();
    ASSERT_EQ(2u, fr.size());
    // Frame 0 is the first slice, with 100 of its 200 lines, and frame 1 the whole second channel
    // with the new height.
    EXPECT_EQ(Jorv_ptrToAddr(b.in), fr[0].in);
    EXPECT_EQ(100u, fr[0].height);
    EXPECT_EQ(Jorv_ptrToAddr(b1.in), fr[1].in);
    EXPECT_EQ(8u, fr[1].height);
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(0, collect(obj, back));
    EXPECT_EQ(in, back->inFrameList[0]);
    EXPECT_EQ(0, remove(obj));
}

} // namespace
