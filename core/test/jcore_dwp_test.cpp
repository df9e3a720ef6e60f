/*
 * DEI write-back core: the output format, the outbound descriptor, drop on
 * a missing buffer and run-time output changes checked before they are
 * stored.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "core/src/jcore_dwpPriv.h"
#include "core/test/jcore_testUtil.h"
#include "hal/test/jorvhal_procTestUtil.h"
#include "sim/core/debuglog.h"

namespace {

using jcoretest::count;
using jcoretest::log;

// One outbound slot and the descriptor memory that points at it. The slot starts as 0xA5 bytes.
// mem.outDataDesc[0] points into the object itself, so a copied DescSet would still aim at the
// slot of the original.
struct alignas(16) DescSet {
    alignas(16) UInt8 out[32];
    Jcore_DescMem mem;
    DescSet()
    {
        memset(out, 0xA5, sizeof(out));
        memset(&mem, 0, sizeof(mem));
        mem.outDataDesc[0] = out;
    }
    // Decodes the present 32 bytes on each call, so a test sees the effect of the latest update
    // without keeping a stale copy. at(0) throws if the decoder finds no descriptor.
    sim::VpdmaDesc desc() const { return sim::VpdmaModel::decode(Jorv_ptrToAddr(const_cast<UInt8 *>(out)), 32u).at(0); }
};

Jcore_Format output(UInt32 w, UInt32 h)
{
    Jcore_Format f = {};
    f.frameWidth = w;
    f.frameHeight = h;
    f.fmt.width = w;
    f.fmt.height = h;
    // YUYV is packed with two bytes a pixel, so the pitch is exactly one line: 720 pixels give
    // 1440 bytes. Callers that change the data format have to set the pitch again.
    f.fmt.pitch[0] = 2u * w;
    f.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    f.fmt.scanFormat = TRLX_SF_INTERLACED;
    f.fmt.fieldMerged[0] = TRUE;
    return f;
}

// Handles that come from open() are kept in open_ and closed by TearDown. A test must therefore
// not close such a handle itself, as the second close would be refused and fail TearDown.
class DwpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        // Instance 0 writes through WB0 and instance 1 through WB1. The descriptor test relies on
        // this when it expects the channels 17 and 28.
        const Jcore_DwpInitParams t[2] = {{0u, 4u, JORVHAL_VPDMA_CHANNEL_WB0}, {1u, 4u, JORVHAL_VPDMA_CHANNEL_WB1}};
        ASSERT_EQ(JORV_SOK, Jcore_dwpInit(2u, t));
        (void)sim::debugLogTake();
        // Tests count log lines exactly, so messages left by the initialisation have to go first.
        sim::debugLogClear();
    }
    void TearDown() override
    {
        for (Jcore_Handle h : open_) {
            // Starts at a value other than the expected status, so a close that never ran in the
            // task is noticed.
            Int32 r = 99;
            EXPECT_TRUE(sim::runInTask([&] { r = ops().close(h); }));
            EXPECT_EQ(JORV_SOK, r);
        }
        // With every recorded handle closed, all channel objects must be free again. This also
        // catches a refused open that kept some of the objects it had taken.
        EXPECT_EQ(JCORE_DWP_NUM_CH_OBJS, JcoreDwpPoolObjs.chPoolPrm.numFreeElem);
    }
    static const Jcore_Ops &ops() { return DwpCoreOps; }
    // Only checks that the task ran. A refused open comes back as NULL and is not recorded, so the
    // caller has to test the handle.
    Jcore_Handle open(UInt32 inst, Jcore_OpMode mode, UInt32 numCh = 1u, UInt32 perChCfg = FALSE)
    {
        Jcore_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = ops().open(inst, mode, numCh, perChCfg); }));
        if (NULL != h) {
            open_.push_back(h);
        }
        return h;
    }
    std::vector<Jcore_Handle> open_;
};

TEST_F(DwpTest, FormatRules)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 3u);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = output(720, 240);
    f.fmt.dataFormat = TRLX_DF_YUV420SP_UV;
    // One byte a pixel suits the semi-planar format, yet the format itself is refused. No pitch
    // message may follow, which shows that the data format is tested before the pitch.
    f.fmt.pitch[0] = 720u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().setFormat(h, 0u, &f));
    std::string text = log();
    EXPECT_EQ(1u, count(text, "Data format (7) not supported!!\n"));
    EXPECT_EQ(0u, count(text, "Pitch ("));
    f = output(719, 240);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().setFormat(h, 0u, &f));
    EXPECT_EQ(1u, count(log(), "Width(719) can't be odd!!\n"));
    Jcore_DescInfo info;
    // The two refused formats left nothing behind: the channels still count as unformatted, so
    // there is no descriptor information to give.
    EXPECT_EQ(TRLX_EFAIL, ops().getDescInfo(h, 2u, 0u, &info));
    /* Shared configuration: every channel is formatted. */
    f = output(720, 240);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 1u, &f));
    for (UInt32 ch = 0; ch < 3; ch++) {
        ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, ch, 0u, &info));
        EXPECT_EQ(1u, info.numOutDataDesc);
        EXPECT_EQ(17, info.socChNum[0]);
    }
    // Three channels were opened, so 2 is the last valid number and 3 the first one out of range.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().getDescInfo(h, 3u, 0u, &info));
}

TEST_F(DwpTest, MemoryAndCaptureDescriptors)
{
    Jcore_Handle m = open(0u, JCORE_OPMODE_MEMORY);
    Jcore_Handle c = open(1u, JCORE_OPMODE_CAPTURE);
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, c);
    // Both handles get the same format. The differences in line skip and priority below therefore
    // come from the mode, and the channel number from the instance.
    const Jcore_Format f = output(720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(m, 0u, &f));
    ASSERT_EQ(JORV_SOK, ops().setFormat(c, 0u, &f));
    DescSet a;
    DescSet b;
    ASSERT_EQ(JORV_SOK, ops().programDesc(m, 0u, 0u, &a.mem));
    ASSERT_EQ(JORV_SOK, ops().programDesc(c, 0u, 0u, &b.mem));
    EXPECT_EQ(0u, a.desc().oddSkip);
    EXPECT_EQ(7u, a.desc().priority);
    EXPECT_EQ(17u, a.desc().channel);
    EXPECT_EQ(1u, b.desc().oddSkip);
    EXPECT_EQ(1u, b.desc().priority);
    EXPECT_EQ(28u, b.desc().channel);
    EXPECT_EQ(JORV_SOK, ops().setFsEvent(m, 0u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, &a.mem));
    EXPECT_EQ(JORV_SOK, ops().programReg(m, 0u, &a.mem));
}

TEST_F(DwpTest, MissingBufferDropsThePictureAndTheNextRestoresIt)
{
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = output(720, 480);
    // Tiled memory makes the memory type visible: a dropped picture must show type 0 although the
    // format says tiled, and the next good frame must bring back type 1.
    f.memType = JORVHAL_VPDMA_MT_TILEDMEM;
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    // All addresses are NULL here. That is no error for updateDesc: it answers JORV_SOK and marks
    // the descriptor to drop its data.
    TRLX_Frame frame = {};
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &set.mem, &frame, 0u));
    EXPECT_EQ(1u, set.desc().dropData);
    EXPECT_EQ(0u, set.desc().memType);
    alignas(16) static UInt8 buf[16];
    frame.addr[0][0] = buf;
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &set.mem, &frame, 0u));
    EXPECT_EQ(0u, set.desc().dropData);
    EXPECT_EQ(1u, set.desc().memType);
    EXPECT_EQ(Jorv_ptrToAddr(buf), set.desc().address);
    // Two bytes past a 16-byte boundary. Unlike a missing buffer, a misaligned one is refused, and
    // the descriptor keeps the address of the last good frame.
    frame.addr[0][0] = &buf[2];
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateDesc(h, &set.mem, &frame, 0u));
    EXPECT_EQ(Jorv_ptrToAddr(buf), set.desc().address);
}

TEST_F(DwpTest, RunTimeChangesAreCheckedBeforeTheyAreStored)
{
    // With a configuration per channel, formatting channel 0 leaves channel 1 unformatted, which
    // the first updateRtMem below depends on.
    Jcore_Handle h = open(0u, JCORE_OPMODE_MEMORY, 2u, TRUE);
    ASSERT_NE(nullptr, h);
    const Jcore_Format f = output(720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &set.mem));
    Jorv_FrameParams out = {704u, 480u, {1408u, 0u, 0u}, 0u};
    Jcore_DwpRtParams rt = {&out};
    EXPECT_EQ(TRLX_EFAIL, ops().updateRtMem(h, &set.mem, 1u, &rt, 0u));
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    EXPECT_EQ(1408u, set.desc().lineStride);
    // A line of 704 pixels needs 704 x 2 = 1408 bytes, so 1400 is too short. Both the stored
    // format and the descriptor must stay at 1408.
    out.pitch[0] = 1400u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    Jcore_Format back;
    ASSERT_EQ(JORV_SOK, ops().getFormat(h, 0u, &back));
    EXPECT_EQ(1408u, back.fmt.pitch[0]);
    EXPECT_EQ(704u, back.frameWidth);
    EXPECT_EQ(1408u, set.desc().lineStride);

    /* Shared configuration with an unformatted channel: nothing changes. */
    Jcore_Handle s = open(1u, JCORE_OPMODE_MEMORY, 2u, FALSE);
    ASSERT_NE(nullptr, s);
    // Set by hand, because setFormat on a shared configuration formats every channel and could not
    // leave just one formatted. A check of channel 0 alone would pass here and store the width of
    // 704.
    static_cast<Jcore_DwpHandleObj *>(s)->chObjs[0]->state.isFormatSet = TRUE;
    out.pitch[0] = 1408u;
    EXPECT_EQ(TRLX_EFAIL, ops().updateRtMem(s, &set.mem, 0u, &rt, 0u));
    ASSERT_EQ(JORV_SOK, ops().getFormat(s, 0u, &back));
    EXPECT_EQ(720u, back.fmt.width);
}

TEST_F(DwpTest, FifthOpenAndPoolExhaustion)
{
    // Two opens of 32 channels take all 64 channel objects, so the next open fails on its first
    // channel. The instance's mode must then be invalid again, not the mode of the failed open.
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(nullptr, open(0u, JCORE_OPMODE_MEMORY, 32u));
    }
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_MEMORY, 1u));
    EXPECT_EQ(1u, count(log(), "Channel Object memory alloc failed for channel 0!!\n"));
    EXPECT_EQ(JCORE_OPMODE_INVALID, DwpInstObjects[1].curMode);
    Jcore_Property p;
    ASSERT_EQ(JORV_SOK, ops().getProperty(NULL, &p));
    EXPECT_EQ(JCORE_TYPE_DEI_WB, p.name);
}

TEST_F(DwpTest, AFifthOpenIsRefusedAndAnOpenBeyondThePoolGivesBackWhatItTook)
{
    std::vector<Jcore_Handle> four;
    for (UInt32 k = 0; k < 4u; k++) {
        four.push_back(open(0u, JCORE_OPMODE_MEMORY, 15u));
        ASSERT_NE(nullptr, four.back());
    }
    EXPECT_EQ(JCORE_DWP_NUM_CH_OBJS - 60u, JcoreDwpPoolObjs.chPoolPrm.numFreeElem);
    // Four objects are still free, so this open fails for want of a handle and not of a channel
    // object, as the message confirms.
    EXPECT_EQ(nullptr, open(0u, JCORE_OPMODE_MEMORY, 1u));
    EXPECT_EQ(1u, count(log(), "Handle allocation failed!!\n"));
    EXPECT_EQ(4u, DwpInstObjects[0].openCnt);
    EXPECT_EQ(JCORE_DWP_NUM_CH_OBJS - 60u, JcoreDwpPoolObjs.chPoolPrm.numFreeElem) << "nothing taken";

    /* Four objects are left: an open of six takes four, finds none for
     * channel 4 and gives the four back. */
    EXPECT_EQ(nullptr, open(1u, JCORE_OPMODE_MEMORY, 6u));
    EXPECT_EQ(1u, count(log(), "Channel Object memory alloc failed for channel 4!!\n"));
    EXPECT_EQ(4u, JcoreDwpPoolObjs.chPoolPrm.numFreeElem);
    EXPECT_EQ(0u, DwpInstObjects[1].openCnt);
    EXPECT_EQ(JCORE_OPMODE_INVALID, DwpInstObjects[1].curMode);
    ASSERT_NE(nullptr, open(1u, JCORE_OPMODE_CAPTURE)) << "the other instance is free for either mode";
    EXPECT_EQ(3u, JcoreDwpPoolObjs.chPoolPrm.numFreeElem);
}

/* A handle closed once is no handle of the instance any more: a second
 * close is refused with a status and leaves the other opens as they are. */
TEST_F(DwpTest, ASecondCloseIsRefusedAndKeepsTheOtherOpens)
{
    ASSERT_NE(nullptr, open(0u, JCORE_OPMODE_MEMORY, 2u));
    Jcore_Handle h = NULL;
    // Opened past the fixture's open() so that TearDown does not close it once more.
    ASSERT_TRUE(sim::runInTask([&] { h = ops().open(0u, JCORE_OPMODE_MEMORY, 3u, FALSE); }));
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(2u, DwpInstObjects[0].openCnt);
    Int32 first = 99, second = 99;
    ASSERT_TRUE(sim::runInTask([&] {
        first = ops().close(h);
        second = ops().close(h);
    }));
    EXPECT_EQ(JORV_SOK, first);
    EXPECT_EQ(TRLX_EFAIL, second);
    EXPECT_EQ(1u, DwpInstObjects[0].openCnt);
    EXPECT_EQ(JCORE_OPMODE_MEMORY, DwpInstObjects[0].curMode);
    // The three objects went back once. Only the two of the first open are still out; a second
    // return would raise the count above this.
    EXPECT_EQ(JCORE_DWP_NUM_CH_OBJS - 2u, JcoreDwpPoolObjs.chPoolPrm.numFreeElem);
}

} // namespace
