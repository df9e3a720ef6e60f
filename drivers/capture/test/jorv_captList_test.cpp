/*
 * Capture list set-up: the coefficient blocks, the discrete-sync start list
 * as the VPDMA model decodes it, and a tear-down right after set-up.
 */
#include "drivers/capture/test/jorv_captTestUtil.h"

namespace {

using capttest::CaptTest;

class CaptList : public CaptTest {};

TEST_F(CaptList, CoefficientBlockPerVip)
{
    EXPECT_EQ(gJorv_captScCoeffMem + 2048, Jorv_captGetScCoeffMem(1));
    EXPECT_EQ(gJorv_captScCoeffMem, Jorv_captGetScCoeffMem(0));
}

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
    const size_t before = sim::vpdma().postsOf(list).size();
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captDoDisSyncStartSequence(o); }));
    const auto posts = sim::vpdma().postsOf(list);
    ASSERT_EQ(before + 1u, posts.size());
    EXPECT_EQ(144u, posts.back().sizeBytes);
    const UInt32 *w = reinterpret_cast<const UInt32 *>(gJorv_captListMem + 9216 + 16);
    EXPECT_EQ(54u, (w[3] >> 16) & 0x1FFu) << "the dummy on the sequence channel";
    EXPECT_EQ(2u, w[4] & 2u) << "drops its data";
    const UInt32 *soc = reinterpret_cast<const UInt32 *>(gJorv_captListMem + 9216 + 48);
    EXPECT_EQ((0xCu << 27) | (54u << 16), soc[3]);
    EXPECT_EQ(TRLX_SOK, del(h));
}

} // namespace
