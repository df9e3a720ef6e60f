/*
 * Capture VIP set-up and reset: the parser port configuration by capture
 * mode with the host's overrides, the scaler configuration, the client
 * control registers, and the whole-VIP reset with its abort list.
 */
#include "drivers/capture/test/jorv_captTestUtil.h"
#include "hal/regs/jorvhal_jorvRegs.h"

namespace {

using capttest::CaptTest;

// Checks VIP set-up at two levels. The default and scaler set-ups are called directly on a
// Jorv_CaptObj cleared by memset, so their results depend only on the fields each test fills in.
// The client control and reset tests use the subsystem the fixture has initialised and judge the
// outcome from outside, through register reads on the simulated bus and the descriptor lists
// posted to the simulated VPDMA.
class CaptVip : public CaptTest {};

TEST_F(CaptVip, SyncTypesByModeAsATable)
{
    // The mode alone does not settle the sync type: mode 2 gives the 2X type for 2 channels and
    // the 4X type for 4, and mode 0 changes type when the input is 24-bit RGB. The last row has an
    // unknown mode and interface width and expects the fallback, single embedded sync on 8 bits.
    struct Case {
        UInt32 mode, ifMode, inFmt, numCh;
        UInt32 sync, intf, ctrlChanSel, lineStyle, basic;
    } cases[] = {
        {0, JORV_CAPT_VIDEO_IF_MODE_16BIT, TRLX_DF_YUV422P, 1, JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_422_YUV,
         JORVHAL_VIP_INTF_MODE_16B, 1, 1, 0},
        {2, JORV_CAPT_VIDEO_IF_MODE_8BIT, TRLX_DF_YUV422P, 2, JORVHAL_VIP_SYNC_TYPE_EMB_2X_422_YUV,
         JORVHAL_VIP_INTF_MODE_8B, 0, 1, 0},
        {2, JORV_CAPT_VIDEO_IF_MODE_8BIT, TRLX_DF_YUV422P, 4, JORVHAL_VIP_SYNC_TYPE_EMB_4X_422_YUV,
         JORVHAL_VIP_INTF_MODE_8B, 0, 1, 0},
        {4, JORV_CAPT_VIDEO_IF_MODE_24BIT, TRLX_DF_RGB24_888, 1, JORVHAL_VIP_SYNC_TYPE_DIS_SINGLE_24B_RGB,
         JORVHAL_VIP_INTF_MODE_24B, 0, 0, 1},
        {5, JORV_CAPT_VIDEO_IF_MODE_8BIT, TRLX_DF_YUV422P, 1, JORVHAL_VIP_SYNC_TYPE_DIS_SINGLE_YUV,
         JORVHAL_VIP_INTF_MODE_8B, 0, 1, 0},
        {0, JORV_CAPT_VIDEO_IF_MODE_24BIT, TRLX_DF_RGB24_888, 1, JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_RGB_OR_444_YUV,
         JORVHAL_VIP_INTF_MODE_24B, 0, 1, 0},
        {1, JORV_CAPT_VIDEO_IF_MODE_8BIT, TRLX_DF_YUV422P, 4, JORVHAL_VIP_SYNC_TYPE_EMB_LINE_YUV,
         JORVHAL_VIP_INTF_MODE_8B, 0, 1, 0},
        {9, JORV_CAPT_VIDEO_IF_MODE_MAX, TRLX_DF_YUV422P, 1, JORVHAL_VIP_SYNC_TYPE_EMB_SINGLE_422_YUV,
         JORVHAL_VIP_INTF_MODE_8B, 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        static Jorv_CaptObj o;
        // The object is static and keeps the previous row's values. Clearing it also leaves
        // vipParserPortConfig NULL, so the row sees pure defaults.
        memset(&o, 0, sizeof(o));
        o.createArgs.videoCaptureMode = c.mode;
        o.createArgs.videoIfMode = c.ifMode;
        o.createArgs.inDataFormat = c.inFmt;
        o.createArgs.numCh = c.numCh;
        JorvHal_VipConfig inst;
        JorvHal_VipPortConfig port;
        Jorv_captVipPortDefaults(&o, &inst, &port);
        EXPECT_EQ(c.sync, port.syncType);
        EXPECT_EQ(c.intf, inst.intfMode);
        EXPECT_EQ(c.ctrlChanSel, port.ctrlChanSel);
        EXPECT_EQ(c.lineStyle, port.disConfig.lineCaptureStyle);
        EXPECT_EQ(c.basic, port.discreteBasicMode);
        EXPECT_EQ(1u, port.disConfig.actvidPol);
    }
}

TEST_F(CaptVip, AnOverrideOfHsyncPolAloneChangesOnlyIt)
{
    static Jorv_CaptObj o;
    memset(&o, 0, sizeof(o));
    JorvHal_VipConfig inst0, inst1;
    JorvHal_VipPortConfig port0, port1;
    Jorv_captVipPortDefaults(&o, &inst0, &port0);
    Jorv_VipPortConfig user;
    // A field of all ones means no override, so after this fill only fields set explicitly can
    // change a default.
    memset(&user, 0xFF, sizeof(user));
    user.disConfig.hsyncPol = 1;
    o.createArgs.vipParserPortConfig = &user;
    Jorv_captVipPortDefaults(&o, &inst1, &port1);
    port0.disConfig.hsyncPol = 1;
    // memcmp covers the whole record, so a second field moved by the override would show as well.
    EXPECT_EQ(0, memcmp(&port0, &port1, sizeof(port0)));
}

TEST_F(CaptVip, ScalerConfigurationPeakingAndDownscaleOnly)
{
    static Jorv_CaptObj o;
    memset(&o, 0, sizeof(o));
    // With a crop width of 720, an output of 360 is a downscale and turns peaking on, 720 is one
    // to one and turns it off, and 800 is an upscale and is refused.
    o.createArgs.scParams.inCropCfg = {0, 0, 720, 240};
    o.createArgs.scParams.outWidth = 360;
    o.createArgs.scParams.outHeight = 240;
    JorvHal_ScConfig sc;
    Jorv_ScCoeffParams coeff;
    EXPECT_EQ(TRLX_SOK, Jorv_captVipScConfigSetup(&o, &sc, &coeff));
    EXPECT_EQ(1u, sc.enablePeaking);
    EXPECT_EQ(5u, coeff.hScalingSet);
    o.createArgs.scParams.outWidth = 720;
    EXPECT_EQ(TRLX_SOK, Jorv_captVipScConfigSetup(&o, &sc, &coeff));
    EXPECT_EQ(0u, sc.enablePeaking);
    o.createArgs.scParams.outWidth = 800;
    EXPECT_EQ(TRLX_EFAIL, Jorv_captVipScConfigSetup(&o, &sc, &coeff));
    // The output width is still 800, so the status of the next call is ignored and only the bypass
    // flag is checked.
    Jorv_ScConfig user = {};
    o.createArgs.scParams.scConfig = &user;
    (void)Jorv_captVipScConfigSetup(&o, &sc, &coeff);
    EXPECT_EQ(1u, sc.hPolyBypass);
}

TEST_F(CaptVip, CreateSetsTheClientControlOfEveryChannel)
{
    Jorv_CaptCreateParams *a = args();
    a->outStreamInfo[0].dataFormat = TRLX_DF_YUV420SP_UV;
    Jorv_CaptCreateStatus *st = status();
    Tdrv_Handle h = create(0, a, st);
    ASSERT_EQ(TRLX_SOK, st->retVal);
    const Jorv_CaptChObj &ch = gJorv_captCommonObj.captureObj[0].chObj[0][0];
    // Semi-planar 4:2:0 needs one VPDMA channel for luma and one for chroma; the loop below
    // indexes both, hence the assertion.
    ASSERT_EQ(2u, ch.vChannelNum);
    for (UInt32 k = 0; k < 2; k++) {
        const UInt32 reg = VpdmaBaseAddress + VpdmaChannelInfo[ch.vChannelId[k]].clientCtrlReg;
        EXPECT_EQ(0x1C00u, sim::busRead(reg));
    }
    EXPECT_EQ(TRLX_SOK, del(h));
}

TEST_F(CaptVip, Vip1ResetAbortsItsSeventyChannelsAndReleasesOnlyItsOwnReset)
{
    const UInt32 rst = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_RST_OFFSET;
    // Setting a foreign bit first shows whether the reset changes the register by
    // read-modify-write; a plain write would lose bit 22.
    sim::busWrite(rst, 1u << 22); /* another module held in reset */
    const UInt32 list = gJorv_captLmObj.hwListNum;
    // Posts accumulate from initialisation onwards, so the reset's list is found by comparing with
    // this count.
    const size_t before = sim::vpdma().postsOf(list).size();
    Int32 r = -99;
    ASSERT_TRUE(sim::runInTask([&] { r = Jorv_captVipInstReset(1); }));
    EXPECT_EQ(TRLX_SOK, r);
    const auto posts = sim::vpdma().postsOf(list);
    ASSERT_EQ(before + 1u, posts.size());
    const auto &descs = posts.back().descs;
    ASSERT_EQ(70u, descs.size());
    for (UInt32 i = 0; i < 70; i++) {
        // The channel number is the nine-bit field at bit 16 of word 3; the list must name
        // channels 108 to 177 in ascending order.
        EXPECT_EQ(108u + i, (descs[i].words[3] >> 16) & 0x1FFu);
    }
    EXPECT_EQ(1u << 22, sim::busRead(rst)) << "other reset bits unchanged";
    ASSERT_TRUE(sim::runInTask([&] { r = Jorv_captVipInstReset(2); }));
    EXPECT_EQ(TRLX_EFAIL, r);
}

} // namespace
