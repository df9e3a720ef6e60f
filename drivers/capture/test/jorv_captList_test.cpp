/*
 * Capture list set-up: the coefficient blocks, the discrete-sync start list
 * as the VPDMA model decodes it, and a tear-down right after set-up.
 */
#include "drivers/capture/test/jorv_captTestUtil.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "hal/src/jorvhal_jorv.h"

namespace {

using capttest::CaptTest;

class CaptList : public CaptTest {};

// The blocks lie 2048 elements apart in gJorv_captScCoeffMem, so index 1 must give the base plus
// 2048 and index 0 the base itself. A change of block size has to move both together.
TEST_F(CaptList, CoefficientBlockPerVip)
{
    EXPECT_EQ(gJorv_captScCoeffMem + 2048, Jorv_captGetScCoeffMem(1));
    EXPECT_EQ(gJorv_captScCoeffMem, Jorv_captGetScCoeffMem(0));
}

// Instance 1 is followed from its create record to the posted list, the overlays and the port
// register. Its list block starts JORV_CAPT_LIST_BLOCK_SIZE into the list memory. There a 32-byte
// data descriptor sits at offset 16 and a 16-byte control descriptor at offset 48, followed by
// another 80 bytes to make up the 144 posted.
TEST_F(CaptList, DiscreteSyncStartOnPortBWithTwoPlanes)
{
    Jorv_CaptCreateParams *a = args();
    a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VSYNC;
    a->outStreamInfo[0].dataFormat = TRLX_DF_YUV420SP_UV;
    Jorv_CaptCreateStatus *st = status();
    Tdrv_Handle h = create(1, a, st);
    ASSERT_EQ(TRLX_SOK, st->retVal);
    Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[1];
    const UInt32 list = gJorv_captLmObj.hwListNum;
    // Posts are counted from here, after the create, so that only the start sequence can account
    // for the one extra list.
    const size_t before = sim::vpdma().postsOf(list).size();
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captDoDisSyncStartSequence(o); }));
    const auto posts = sim::vpdma().postsOf(list);
    ASSERT_EQ(before + 1u, posts.size());
    EXPECT_EQ(144u, posts.back().sizeBytes);
    const UInt32 *w = reinterpret_cast<const UInt32 *>(gJorv_captListMem + JORV_CAPT_LIST_BLOCK_SIZE + 16);
    // The channel number is nine bits wide and starts at bit 16 of word 3, hence the shift and the
    // 0x1FF mask.
    EXPECT_EQ(54u, (w[3] >> 16) & 0x1FFu) << "the dummy on the sequence channel";
    EXPECT_EQ(2u, w[4] & 2u) << "drops its data";
    const UInt32 *soc = reinterpret_cast<const UInt32 *>(gJorv_captListMem + JORV_CAPT_LIST_BLOCK_SIZE + 48);
    // The whole word is compared: 0xC in the type field and channel 54 give 0x60360000, so the low
    // 16 bits must be zero as well.
    EXPECT_EQ((0xCu << 27) | (54u << 16), soc[3]);
    EXPECT_EQ(0u, soc[0] | soc[1] | soc[2]) << "on the channel's end of frame";
    /* The start's overlays: VIP0's multi-channel select on and RGB low off,
     * then port B's register. */
    const UInt32 ovlySize = JorvHal_jorvGetVipMuxConfigOvlySize();
    // The overlays lie back to back, ovlySize bytes apart. In each, word 0 is the register's
    // offset from JORVHAL_JORV_BASE_ADDRESS and word 4, behind a 16-byte header, is the value for
    // that register.
    const UInt32 *ov1 = reinterpret_cast<const UInt32 *>(gJorv_captVipConfigMem);
    const UInt32 *ov2 = reinterpret_cast<const UInt32 *>(gJorv_captVipConfigMem + ovlySize);
    const UInt32 *ov3 = reinterpret_cast<const UInt32 *>(gJorv_captVipConfigMem + 2 * ovlySize);
    EXPECT_EQ(JORVHAL_JORV_CLKC_VIP0DPS_OFFSET, ov1[0]);
    EXPECT_EQ(0x80008000u, ov1[4]);
    EXPECT_EQ(JORVHAL_JORV_CLKC_VIP0DPS_OFFSET, ov2[0]);
    EXPECT_EQ(0x40000000u, ov2[4]);
    EXPECT_EQ(JORVHAL_VIP0_PARSER_BASE_ADDRESS + JORVHAL_VIP_PORT_B_OFFSET - JORVHAL_JORV_BASE_ADDRESS, ov3[0]);
    EXPECT_EQ(1u, ov3[1]);
    EXPECT_NE(0u, ov3[4] & (1u << 8));
    /* Run through the model's interpreter: overlay 3 enabled port B. */
    EXPECT_NE(0u, sim::busRead(JORVHAL_VIP0_PARSER_BASE_ADDRESS + JORVHAL_VIP_PORT_B_OFFSET) & (1u << 8));
    EXPECT_EQ(TRLX_SOK, del(h));
}

// Instance 2 has its descriptors in the third list block, and the dummy goes on channel 177 where
// the port B case uses 54. The overlays are still read from the start of gJorv_captVipConfigMem,
// which is not indexed by instance here.
TEST_F(CaptList, DiscreteSyncOnA24BitInterfaceUsesTheRgbChannel)
{
    Jorv_CaptCreateParams *a = args();
    a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_HSYNC_VSYNC;
    a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_24BIT;
    a->inDataFormat = TRLX_DF_RGB24_888;
    a->outStreamInfo[0].dataFormat = TRLX_DF_RGB24_888;
    Jorv_CaptCreateStatus *st = status();
    Tdrv_Handle h = create(2, a, st);
    ASSERT_EQ(TRLX_SOK, st->retVal);
    Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[2];
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captDoDisSyncStartSequence(o); }));
    const UInt32 *w = reinterpret_cast<const UInt32 *>(gJorv_captListMem + 2 * JORV_CAPT_LIST_BLOCK_SIZE + 16);
    EXPECT_EQ(177u, (w[3] >> 16) & 0x1FFu);
    const UInt32 ovlySize = JorvHal_jorvGetVipMuxConfigOvlySize();
    const UInt32 *ov2 = reinterpret_cast<const UInt32 *>(gJorv_captVipConfigMem + ovlySize);
    // Only bit 30 and the low byte are compared. Bit 7 is what the wider interface adds: the same
    // overlay holds 0x40000000 in the two-plane case on port B.
    EXPECT_EQ(0x40000080u, ov2[4] & 0x400000FFu);
    EXPECT_EQ(TRLX_SOK, del(h));
}

TEST_F(CaptList, ADeInitRightAfterInitEndsTheTaskAtItsFirstWakeUp)
{
    Task_Handle task = gJorv_captCommonObj.tskListUpdate;
    ASSERT_NE(nullptr, task);
    UInt32 t0 = 0, t1 = 0;
    // -99 is a placeholder, so a de-initialisation that never stored its result cannot pass for
    // TRLX_SOK.
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] {
        t0 = Clock_getTicks();
        st = Jorv_captDeInit();
        t1 = Clock_getTicks();
    }));
    EXPECT_EQ(TRLX_SOK, st);
    // The difference is unsigned and stays right if the tick counter wraps between the two
    // readings.
    EXPECT_EQ(1u, t1 - t0) << "the first check finds the task ended";
    EXPECT_EQ(nullptr, gJorv_captCommonObj.tskListUpdate);
    EXPECT_EQ(nullptr, gJorv_captLmObj.clockHndl);
    EXPECT_EQ(nullptr, gJorv_captCommonObj.captureObj[0].lock);
    /* The stage is down for the subsystem's own de-initialisation. */
    gJorviObj.stageUp[JORVI_STAGE_DRV_CAPTURE] = FALSE;
}

} // namespace
