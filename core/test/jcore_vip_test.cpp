/*
 * VIP path core: handle and channel pools, the parameter check, path
 * allocation and channel configuration, descriptors, register overlays
 * (applied through the VPDMA model), run-time updates, scaler operations,
 * and the refusals of inconsistent or premature requests.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "core/src/jcore_vip.h"
#include "core/src/jcore_vipResCommon.h"
#include "core/test/jcore_vipTestSetup.h"
#include "hal/src/jorvhal_csc.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/src/jorvhal_vip.h"
#include "hal/test/jorvhal_procTestUtil.h"
#include "sim/core/bus.h"
#include "sim/soc/proc_models.h"
#include "sim/core/sim.h"
#include "tarnos/host/tarnos_host.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"

namespace {

using proctest::printed;

/* Descriptor and overlay memory of one descriptor set, as a driver keeps it. */
struct alignas(16) SetMem {
    // Two descriptors of eight words, 32 bytes each. The rows lie back to back, so the model can
    // decode both as one 64-byte list.
    UInt32 desc[2][8];
    // 1024 bytes for the register blocks of the scaler and the converter. The part in use is what
    // getDescInfo reports as shadowOvlySize.
    UInt32 shadow[256];
    // 384 bytes, room for twelve 32-byte blocks. The scaled 4:2:0 channel uses five of them, 160
    // bytes.
    UInt32 nonShadow[96];
};

using vipcoretest::yuv420Params;

// Brings the core up before each test and wraps the calls that have to run in a task: open, close
// and control go through runInTask. The tests call the other operations, such as setParams,
// programDesc and updateDesc, directly. Handles are not closed by the fixture, so a test that
// checks for released resources closes its own.
class VipCoreTest : public ::testing::Test {
protected:
    // The models and the VPDMA have to be there before bringUp, whose HAL and core initialisation
    // work on them.
    void SetUp() override
    {
        vipcoretest::attachModels();
        proctest::startVpdma();
        // A start value that is not success: if the lambda never ran, the check for 0 below would
        // still fail. The wrappers use the same value.
        Int32 st = -99;
        ASSERT_TRUE(sim::runInTask([&] { st = vipcoretest::bringUp(); }));
        ASSERT_EQ(0, st);
        // Bring-up itself writes registers and may print. Clearing both logs here lets a test
        // count just what its own calls caused.
        sim::busClearLog();
        sim::clearSystemPrint();
    }

    // Returns NULL when the core refuses. The refusal tests rely on that, so the helper checks
    // that the task ran and leaves the handle to the caller.
    Jcore_Handle open(UInt32 inst, UInt32 numCh, UInt32 perCh = FALSE, Jcore_OpMode mode = JCORE_OPMODE_MEMORY)
    {
        Jcore_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = VipCoreOps.open(inst, mode, numCh, perCh); }));
        return h;
    }
    Int32 close(Jcore_Handle h)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = VipCoreOps.close(h); }));
        return st;
    }
    // Commands that need no argument, such as the path commands, are sent with the default NULL.
    Int32 control(Jcore_Handle h, UInt32 cmd, Ptr args = NULL)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = VipCoreOps.control(h, cmd, args); }));
        return st;
    }
    // The command takes the channel number by address; the local copy lives until runInTask has
    // returned. It does more than report a size: it configures the channel, and until it has
    // succeeded getDescInfo and programScCoeff refuse to work.
    Int32 memSize(Jcore_Handle h, UInt32 ch) { return control(h, JCORE_VIP_CMD_GET_MEM_SIZE, &ch); }

    /* Open, YUV420 parameters, path, channel 0 configured. */
    Jcore_Handle yuv420Handle(UInt32 numCh = 1u, UInt32 perCh = FALSE)
    {
        // The order below is required. The path is allocated from the parameters stored so far,
        // and the channel is then configured against that path. Channels other than 0 keep their
        // defaults, so a test with several channels sets and configures them itself.
        Jcore_Handle h = open(0u, numCh, perCh);
        EXPECT_NE(nullptr, h);
        const Jcore_VipParams p = yuv420Params();
        EXPECT_EQ(0, VipCoreOps.setParams(h, 0u, &p));
        EXPECT_EQ(0, control(h, JCORE_VIP_CMD_ALLOC_PATH));
        EXPECT_EQ(0, memSize(h, 0u));
        return h;
    }
    // The result points into m and copies nothing, so m has to outlive each call that gets the
    // descriptor memory. Fields not set here stay zero.
    static Jcore_DescMem descMem(SetMem &m)
    {
        Jcore_DescMem d = {};
        d.outDataDesc[0] = m.desc[0];
        d.outDataDesc[1] = m.desc[1];
        d.shadowOvlyMem = m.shadow;
        d.nonShadowOvlyMem = m.nonShadow;
        return d;
    }
    // With per-channel configuration each channel has its own object. Otherwise all channels of
    // the handle share handleContext and ch makes no difference.
    static Jcore_VipStreamObj &stream0(Jcore_Handle h, UInt32 ch = 0u)
    {
        Jcore_VipHandleObj *o = static_cast<Jcore_VipHandleObj *>(h);
        Jcore_VipChObj *c = (TRUE == o->perChCfg) ? o->chObjs[ch] : &o->handleContext;
        return c->streamObj[0];
    }
};

/* -------------------------------------------------- instances, handles */

TEST_F(VipCoreTest, PropertyAndHandleLimits)
{
    Jcore_Property prop = {};
    // The value 1 is no handle that open returned. The call succeeds all the same, so the property
    // does not depend on an open handle.
    ASSERT_EQ(0, VipCoreOps.getProperty(reinterpret_cast<Jcore_Handle>(1), &prop));
    EXPECT_EQ(2u, prop.numInstance);
    EXPECT_EQ(JCORE_TYPE_VIP, prop.name);
    EXPECT_EQ(JCORE_TYPE_OUTPUT, prop.type);

    // Instances are numbered 0 and 1, so 2 is the first number out of range.
    EXPECT_EQ(nullptr, open(2u, 1u));
    EXPECT_TRUE(printed("Handle allocation failed!!\n"));

    // An instance has four handle objects. This loop takes all of them on instance 1.
    Jcore_Handle h[4];
    for (UInt32 k = 0; k < 4; k++) {
        h[k] = open(1u, 2u);
        ASSERT_NE(nullptr, h[k]);
    }
    // The refused open of instance 2 printed the same text, so it is removed before the fifth open
    // is checked for it.
    sim::clearSystemPrint();
    EXPECT_EQ(nullptr, open(1u, 1u)) << "a fifth handle";
    EXPECT_TRUE(printed("Handle allocation failed!!\n"));
    // Exactly one of the four objects is now free, so the next open has to return this same
    // pointer.
    EXPECT_EQ(0, close(h[2]));
    EXPECT_EQ(h[2], open(1u, 1u)) << "the freed handle object, lowest first";

    /* The prepared request. */
    const Jcore_VipHandleObj *o = static_cast<Jcore_VipHandleObj *>(h[0]);
    // The allocation request is filled in by open, before any parameters are set. The instance
    // number 1 shows up both as drvId and as vipInstId.
    EXPECT_STREQ("trlx_jorv_vip_core_qv", o->resAllocParams.drvName);
    EXPECT_EQ(static_cast<UInt32>(JCORE_VIP_RES_ALLOC_SHARED), o->resAllocParams.openMode);
    EXPECT_EQ(1u, o->resAllocParams.drvId);
    EXPECT_EQ(1, o->resAllocParams.vipInstId);
    EXPECT_EQ(JCORE_VIP_IN_SRC_SEC_YUV422_16_BIT, o->resAllocParams.inSrc);
    EXPECT_EQ(1u, o->resAllocParams.numOutParams);

    // The instance count follows init and deinit: after deinit the property call still succeeds
    // but reports 0 instances.
    ASSERT_TRUE(sim::runInTask([] { (void)Jcore_vipDeInit(NULL); }));
    ASSERT_EQ(0, VipCoreOps.getProperty(reinterpret_cast<Jcore_Handle>(1), &prop));
    EXPECT_EQ(0u, prop.numInstance);
}

TEST_F(VipCoreTest, CaptureModeIsExclusive)
{
    // From here on prints made while switching is held off are recorded, so that the test can show
    // the clash message is not one of them.
    tarnos_host::recordHeldOffPrints(true);
    Jcore_Handle c = open(0u, 1u, FALSE, JCORE_OPMODE_CAPTURE);
    ASSERT_NE(nullptr, c);
    // Capture mode allows one handle, so even a second open in the same mode is refused, unlike
    // memory mode with its four handles.
    EXPECT_EQ(nullptr, open(0u, 1u, FALSE, JCORE_OPMODE_CAPTURE));
    EXPECT_EQ(nullptr, open(0u, 1u));
    // One message for each of the two refused opens above.
    EXPECT_EQ(2u, proctest::printCount("Already opened mode and requested mode not matching!!\n"));
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints()) << "a clash prints after the mask";
    EXPECT_EQ(0, close(c));
    // The close has cleared the instance's mode, so memory mode can be taken now. The clash is
    // then tried the other way round.
    Jcore_Handle m = open(0u, 1u);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, open(0u, 1u, FALSE, JCORE_OPMODE_CAPTURE));
    EXPECT_EQ(0, close(m));
    EXPECT_NE(nullptr, open(0u, 1u, FALSE, JCORE_OPMODE_CAPTURE)) << "after the last close either mode";
}

TEST_F(VipCoreTest, TheChannelPoolRunsOutAndTheOtherInstanceIsLeftAsBefore)
{
    // Four handles with 64 channels each take 4 x 64 = 256 channel objects, which empties the pool
    // that both instances share.
    for (UInt32 k = 0; k < 4; k++) {
        ASSERT_NE(nullptr, open(0u, 64u, TRUE));
    }
    sim::clearSystemPrint();
    // One channel without per-channel configuration is enough to fail: such a handle takes an
    // object from the pool too.
    EXPECT_EQ(nullptr, open(1u, 1u));
    EXPECT_TRUE(printed("Channel Object memory alloc failed!!\n"));
    EXPECT_TRUE(printed("Channel Object memory alloc failed for channel 0!!\n"));
    EXPECT_TRUE(printed("Channel allocation failed!!\n"));
    // The failed open has to undo its steps. If the mode stayed set, a later open in the other
    // mode would be refused although no handle is open.
    EXPECT_EQ(0u, VipInstObjects[1].openCnt);
    EXPECT_EQ(JCORE_OPMODE_INVALID, VipInstObjects[1].curMode);
    EXPECT_EQ(FALSE, VipInstObjects[1].hObjs[0].isUsed);
}

TEST_F(VipCoreTest, AFreshChannelReadsTheDefaults)
{
    Jcore_Handle h = open(0u, 3u, TRUE);
    ASSERT_NE(nullptr, h);
    Jcore_VipParams p;
    // The pattern makes an unwritten field visible: a default can match below only if getParams
    // stored it.
    memset(&p, 0x5A, sizeof(p));
    ASSERT_EQ(0, VipCoreOps.getParams(h, 2u, &p));
    // The channel number is that of the channel asked for, not a common default.
    EXPECT_EQ(2u, p.fmt.channelNum);
    EXPECT_EQ(720u, p.fmt.width);
    EXPECT_EQ(480u, p.fmt.height);
    // 720 pixels of 2 bytes each, the smallest pitch the format check accepts for this width.
    EXPECT_EQ(1440u, p.fmt.pitch[0]);
    EXPECT_EQ(static_cast<UInt32>(TRLX_DF_YUV422I_YUYV), p.fmt.dataFormat);
    EXPECT_EQ(static_cast<UInt32>(TRLX_SF_PROGRESSIVE), p.fmt.scanFormat);
    EXPECT_EQ(static_cast<UInt32>(TRLX_BPP_BITS16), p.fmt.bpp);
    EXPECT_EQ(TRUE, p.scCfg.bypass);
    EXPECT_EQ(720u, p.cropCfg.cropWidth);
    EXPECT_EQ(480u, p.cropCfg.cropHeight);
    EXPECT_EQ(FALSE, p.isScReq);
    // Three channels are numbered 0 to 2, so 3 is the first one refused, for reading and for
    // writing.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, VipCoreOps.getParams(h, 3u, &p));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, VipCoreOps.setParams(h, 3u, &p));
}

// One row of the format check: the fields put into the parameters, the status setParams has to
// return and the texts it has to print. A row that is accepted lists no texts.
struct CheckCase {
    // Also becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *what;
    UInt32 dataFormat, width, height, pitch0, pitch1;
    Int32 status;
    std::vector<std::string> messages;
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of its
// raw bytes.
void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.what; }

// The limits come from bytes per line. YUYV has 2 bytes per pixel, so 721 pixels need 1442 and do
// not fit in 1440; RGB24 has 3, so 720 need 2160; a 4:2:0 plane has 1. A pitch of 1448 is long
// enough but is 90 x 16 + 8, while 704 is 44 x 16 and fails for its length alone. The first row
// expects several messages, so the check goes on after the first error.
const CheckCase kChecks[] = {
    {"yuyv_721_in_1440", TRLX_DF_YUV422I_YUYV, 721u, 480u, 1440u, 0u, TRLX_EINVALID_PARAMS,
     {"Pitch (1440) less than Width (1442) in bytes!!\n", "Width(721) can't be odd!!\n", "Invalid Format!!\n"}},
    {"yuyv_minimum_pitch", TRLX_DF_YUV422I_YUYV, 720u, 480u, 1440u, 0u, 0, {}},
    {"yuv420_minimum_pitches", TRLX_DF_YUV420SP_UV, 720u, 480u, 720u, 720u, 0, {}},
    {"rgb24_minimum_pitch", TRLX_DF_RGB24_888, 720u, 480u, 2160u, 0u, 0, {}},
    {"yuv420_odd_height", TRLX_DF_YUV420SP_UV, 720u, 481u, 720u, 720u, TRLX_EINVALID_PARAMS,
     {"Height(481) can't be odd for YUV420 format!!\n"}},
    {"yuv420_small_chroma_pitch", TRLX_DF_YUV420SP_UV, 720u, 480u, 720u, 704u, TRLX_EINVALID_PARAMS,
     {"CbCr Pitch (704) less than Width (720) in bytes!!\n"}},
    {"uyvy", TRLX_DF_YUV422I_UYVY, 720u, 480u, 1440u, 0u, TRLX_EINVALID_PARAMS,
     {"Data format (0) not supported!!\n"}},
    {"pitch_not_a_stride", TRLX_DF_YUV422I_YUYV, 720u, 480u, 1448u, 0u, TRLX_EINVALID_PARAMS,
     {"not a multiple of 16 bytes!!\n"}},
};

// Takes the fixture from VipCoreTest and adds one table row as the parameter.
class VipCheckTest : public VipCoreTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(VipCheckTest, SetParamsChecksTheFormat)
{
    const CheckCase &c = GetParam();
    Jcore_Handle h = open(0u, 1u);
    ASSERT_NE(nullptr, h);
    // Starts from parameters that are valid as a whole, so that the five fields replaced below
    // decide the result.
    Jcore_VipParams p = yuv420Params();
    p.fmt.dataFormat = c.dataFormat;
    p.fmt.width = c.width;
    p.fmt.height = c.height;
    p.fmt.pitch[0] = c.pitch0;
    p.fmt.pitch[1] = c.pitch1;
    Jcore_VipParams before;
    // The channel is fresh, so this holds the defaults.
    ASSERT_EQ(0, VipCoreOps.getParams(h, 0u, &before));
    EXPECT_EQ(c.status, VipCoreOps.setParams(h, 0u, &p));
    for (const std::string &m : c.messages) {
        EXPECT_TRUE(printed(m)) << m << "\n" << sim::systemPrintText();
    }
    Jcore_VipParams after;
    ASSERT_EQ(0, VipCoreOps.getParams(h, 0u, &after));
    // Accepted parameters have to read back unchanged; after a refusal the stored ones must be
    // those from before the call, with no field taken over.
    EXPECT_EQ(0, memcmp((0 == c.status) ? &p : &before, &after, sizeof(after)));
}

// The generator names each instance after its row, so a failing format can be read from the test
// name.
INSTANTIATE_TEST_SUITE_P(Formats, VipCheckTest, ::testing::ValuesIn(kChecks),
                         [](const ::testing::TestParamInfo<CheckCase> &i) { return std::string(i.param.what); });

/* ------------------------------------------------------- YUV420 flow */

TEST_F(VipCoreTest, Yuv420ChannelConfigurationDescriptorsAndEvents)
{
    Jcore_Handle h = yuv420Handle();
    Jcore_DescInfo info = {};
    ASSERT_EQ(0, VipCoreOps.getDescInfo(h, 0u, 0u, &info));
    const Jcore_VipStreamObj &st = stream0(h);
    // One descriptor for luma and one for chroma, on two neighbouring write channels. There is no
    // input descriptor, since the picture comes from the capture port and not from memory.
    EXPECT_EQ(2u, st.numDesc);
    EXPECT_EQ(0u, info.numInDataDesc);
    EXPECT_EQ(2u, info.numOutDataDesc);
    EXPECT_EQ(2u, info.numChannels);
    EXPECT_EQ(102, info.socChNum[0]);
    EXPECT_EQ(103, info.socChNum[1]);
    EXPECT_EQ(2, st.vpdmaChDataType[0]);
    EXPECT_EQ(6, st.vpdmaChDataType[1]);
    // bufIndex tells which address of the frame a descriptor takes: 0 is the luma address, 1 the
    // chroma address. The frame updates below depend on it.
    EXPECT_EQ(0u, st.bufIndex[0]);
    EXPECT_EQ(1u, st.bufIndex[1]);
    // Index 0 stands for the scaler and index 1 for the converter, in the order of halHandle.
    EXPECT_EQ(TRUE, st.isModReq[0]);
    EXPECT_EQ(FALSE, st.isModReq[1]) << "the secondary path's 4:2:0 output needs no converter";
    EXPECT_EQ(0u, st.ovlyOffset[0]);
    // The scaler block starts at offset 0 and no converter block follows, so the shadow size is
    // that of the scaler alone.
    EXPECT_EQ(JorvHal_scGetConfigOvlySize(vipInitParams[0].halHandle[0]), info.shadowOvlySize);
    EXPECT_EQ(1024u, info.horzCoeffOvlySize);
    EXPECT_EQ(1024u, info.vertCoeffOvlySize);
    EXPECT_EQ(0u, info.vertBilinearCoeffOvlySize);
    EXPECT_EQ(JORVHAL_VPDMA_CONFIG_DEST_SC3, info.coeffConfigDest);
    /* scSrc, chrDsSrc[0], both bypasses, rgbOutHiSel */
    EXPECT_EQ(5u * 32u, info.nonShadowOvlySize);
    // The scaler works from the cropped width to the output width, here 720 to 360.
    EXPECT_EQ(360u, st.scHalCfg.tarWidth);
    EXPECT_EQ(720u, st.scHalCfg.cropWidth);
    EXPECT_EQ(static_cast<UInt32>(JORV_SC_SET_PHASE_INFO_DEFAULT), st.scHalCfg.phInfoMode);

    static SetMem m;
    // The pattern shows words that were skipped: the zeros expected in words 4 and 5 have to come
    // from programDesc.
    memset(&m, 0xCC, sizeof(m));
    const Jcore_DescMem dm = descMem(m);
    ASSERT_EQ(0, VipCoreOps.programDesc(h, 0u, 0u, &dm));
    const auto d = sim::VpdmaModel::decode(Jorv_ptrToAddr(m.desc), 64u);
    ASSERT_EQ(2u, d.size());
    for (UInt32 k = 0; k < 2; k++) {
        EXPECT_EQ(sim::VpdmaDesc::OutData, d[k].kind);
        EXPECT_EQ(0xAu, d[k].type);
        EXPECT_EQ(102u + k, d[k].channel);
        EXPECT_EQ(102u + k, d[k].nextChannel) << "next channel = own";
        EXPECT_EQ(368u, d[k].lineStride);
        EXPECT_EQ(0u, d[k].writeDesc);
        // The priority sits in bits 11 to 9 of word 3, and 7 is the highest value the three bits
        // can hold.
        EXPECT_EQ(7u, (m.desc[k][3] >> 9) & 7u) << "priority";
        EXPECT_EQ(0u, m.desc[k][4]);
        EXPECT_EQ(0u, m.desc[k][5]) << "unlimited width and height";
    }
    EXPECT_EQ(2u, d[0].dataType);
    EXPECT_EQ(6u, d[1].dataType);

    /* A frame; then one without chroma: only chroma is dropped. */
    alignas(16) static UInt8 luma[64];
    alignas(16) static UInt8 chroma[64];
    TRLX_Frame f = {};
    f.addr[0][0] = luma;
    f.addr[0][1] = chroma;
    // An update changes descriptors already built by programDesc: the buffer address goes into
    // word 2.
    ASSERT_EQ(0, VipCoreOps.updateDesc(h, &dm, &f, 0u));
    EXPECT_EQ(Jorv_ptrToAddr(luma), m.desc[0][2]);
    EXPECT_EQ(Jorv_ptrToAddr(chroma), m.desc[1][2]);
    f.addr[0][1] = NULL;
    ASSERT_EQ(0, VipCoreOps.updateDesc(h, &dm, &f, 0u));
    // Bit 1 of word 4 drops the data of a descriptor. A NULL plane address sets it for that plane
    // and leaves the other plane running.
    EXPECT_EQ(0u, (m.desc[0][4] >> 1) & 1u);
    EXPECT_EQ(1u, (m.desc[1][4] >> 1) & 1u);
    /* fid 1 reads row 1; any other fid row 0. */
    f.addr[1][0] = chroma;
    f.addr[1][1] = luma;
    ASSERT_EQ(0, VipCoreOps.updateDesc(h, &dm, &f, 1u));
    EXPECT_EQ(Jorv_ptrToAddr(chroma), m.desc[0][2]);
    // Row 1 has a chroma address again, so the drop bit set by the previous update has to be
    // cleared and not just left alone.
    EXPECT_EQ(0u, (m.desc[1][4] >> 1) & 1u);
    EXPECT_EQ(0u, (m.desc[0][0] >> 24) & 1u);
    // Row 0 still has no chroma address, so this update sets the chroma drop bit once more. The
    // snapshot that follows includes it.
    ASSERT_EQ(0, VipCoreOps.updateDesc(h, &dm, &f, 7u));
    EXPECT_EQ(Jorv_ptrToAddr(luma), m.desc[0][2]);
    /* A misaligned address is refused before anything is written. */
    SetMem copy = m;
    // The buffer is 16-byte aligned, so 4 bytes further on it is not. A partial update would clear
    // the chroma drop bit, which the comparison would catch.
    f.addr[0][1] = chroma + 4;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, VipCoreOps.updateDesc(h, &dm, &f, 0u));
    EXPECT_EQ(0, memcmp(&copy, &m, sizeof(m)));
    // The handle has one channel, so 1 is out of range. The bad address is still in the frame, yet
    // the channel error is returned: the channel is checked first.
    f.channelNum = 1u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, VipCoreOps.updateDesc(h, &dm, &f, 0u));

    /* Frame-start event on both write channels. */
    sim::busClearLog();
    // One call covers both channels of the descriptor set, with a single register write for each.
    ASSERT_EQ(0, VipCoreOps.setFsEvent(h, 0u, JORVHAL_VPDMA_FSEVENT_CHANNEL_ACTIVE, &dm));
    for (UInt32 ch : {102u, 103u}) {
        const UInt32 reg = JorvHal_vpdmaGetClientRegAddr(static_cast<JorvHal_VpdmaChannel>(ch));
        const auto w = sim::busWritesIn(reg, reg + 4u);
        ASSERT_EQ(1u, w.size()) << ch;
        EXPECT_EQ(0x1C00u, w[0].value);
    }
}

TEST_F(VipCoreTest, ProgramRegIntoMemoryAppliedByTheListEqualsProgramRegWithout)
{
    Jcore_Handle h = yuv420Handle();
    // Scaler 3 is the one bring-up opened for VIP 0, as 3 + 0.
    proctest::Block sc(sim::procModels().sc[3]);
    // The reset values are kept so that the second run can start from the same state as the first.
    const std::vector<UInt32> scReset = sc.snapshot();
    const UInt32 dpsReset = sim::jorvTop().dps(sim::JorvTopModel::CLKC_VIP0DPS);

    ASSERT_EQ(0, VipCoreOps.programReg(h, 0u, NULL));
    const std::vector<UInt32> scDirect = sc.snapshot();
    const UInt32 dpsDirect = sim::jorvTop().dps(sim::JorvTopModel::CLKC_VIP0DPS);
    EXPECT_NE(scReset, scDirect);
    // 4 << 3 is 32 and 1 << 9 is 512, so the register has to read 544, with nothing else set.
    EXPECT_EQ((4u << 3) | (1u << 9), dpsDirect) << "scaler from the secondary input, down-sampler 0 from the scaler";

    // Without going back to the reset values the final comparison would hold even if the overlays
    // changed nothing.
    sc.restore(scReset);
    sim::jorvTop().poke(sim::JorvTopModel::CLKC_VIP0DPS, dpsReset);
    static SetMem m;
    const Jcore_DescMem dm = descMem(m);
    Jcore_DescInfo info = {};
    ASSERT_EQ(0, VipCoreOps.getDescInfo(h, 0u, 0u, &info));
    sim::busClearLog();
    ASSERT_EQ(0, VipCoreOps.programReg(h, 0u, &dm));
    EXPECT_TRUE(sc.writes().empty()) << "into memory only";
    // Only the sizes reported by getDescInfo are applied. If they were too small, some registers
    // would keep their reset values and the comparison would fail.
    proctest::applyOverlay(m.shadow, info.shadowOvlySize);
    proctest::applyOverlay(m.nonShadow, info.nonShadowOvlySize);
    EXPECT_EQ(scDirect, sc.snapshot());
    EXPECT_EQ(dpsDirect, sim::jorvTop().dps(sim::JorvTopModel::CLKC_VIP0DPS));
}

/* ---------------------------------------------------- decision cases */

TEST_F(VipCoreTest, ChannelConfigurationNeedsAnAllocatedPath)
{
    Jcore_Handle h = open(0u, 1u);
    const Jcore_VipParams p = yuv420Params();
    ASSERT_EQ(0, VipCoreOps.setParams(h, 0u, &p));
    // Stored parameters are not enough: the channel is configured against an allocated path, and
    // there is none yet.
    EXPECT_EQ(TRLX_EFAIL, memSize(h, 0u)) << "before ALLOC_PATH";
    Jcore_DescInfo info;
    EXPECT_EQ(TRLX_EFAIL, VipCoreOps.getDescInfo(h, 0u, 0u, &info));
    EXPECT_TRUE(printed("Set the parameter before getting the descriptor info!!\n"));

    ASSERT_EQ(0, control(h, JCORE_VIP_CMD_ALLOC_PATH));
    EXPECT_EQ(TRLX_EFAIL, control(h, JCORE_VIP_CMD_ALLOC_PATH)) << "a second allocation";
    // The refused second allocation must not count the scaler again, or one FREE_PATH could not
    // release it.
    EXPECT_EQ(1, gJcore_vipResCommonObj.globalResTable[0][JCORE_VIP_RES_SC].allocCnt);
    EXPECT_EQ(0, memSize(h, 0u));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, memSize(h, 1u));
    ASSERT_EQ(0, control(h, JCORE_VIP_CMD_FREE_PATH));
    // Freeing the path brings the handle back to the state before ALLOC_PATH, although the
    // parameters are still stored.
    EXPECT_EQ(TRLX_EFAIL, memSize(h, 0u)) << "after FREE_PATH";
    // Goes through the whole resource table, so a resource left over by any part of the path shows
    // up.
    for (UInt32 id = 0; id < JRM_RESOURCE_MAX; id++) {
        EXPECT_EQ(0u, JrmInfo.resource[id]) << id;
    }
    EXPECT_EQ(0, close(h));
}

TEST_F(VipCoreTest, FreeWithoutAPathAndCloseWithAPathLeaveNothingTaken)
{
    Jcore_Handle h = open(1u, 1u);
    sim::busClearLog();
    // Freeing when nothing was allocated succeeds and must not touch a register.
    EXPECT_EQ(0, control(h, JCORE_VIP_CMD_FREE_PATH, NULL)) << "nothing to give back";
    EXPECT_TRUE(sim::busWriteLog().empty());
    const Jcore_VipParams p = yuv420Params();
    ASSERT_EQ(0, VipCoreOps.setParams(h, 0u, &p));
    ASSERT_EQ(0, control(h, JCORE_VIP_CMD_ALLOC_PATH, NULL));
    // Shows that the path really holds the scaler; otherwise the zeros after close would prove
    // nothing.
    EXPECT_EQ(1u, JrmInfo.resource[JRM_RESOURCE_VIP1_SC]);
    EXPECT_EQ(0, close(h)) << "closed without FREE_PATH";
    for (UInt32 id = 0; id < JRM_RESOURCE_MAX; id++) {
        EXPECT_EQ(0u, JrmInfo.resource[id]) << id;
    }
    /* The handle object's next user allocates again. */
    Jcore_Handle again = open(1u, 1u);
    // The same object comes back. If the old path state had survived close, the allocation below
    // would be refused as a second one.
    EXPECT_EQ(h, again);
    ASSERT_EQ(0, VipCoreOps.setParams(again, 0u, &p));
    EXPECT_EQ(0, control(again, JCORE_VIP_CMD_ALLOC_PATH, NULL));
}

/* Close gives every object back and answers the first failure: a channel
 * object that is not the pool's. */
TEST_F(VipCoreTest, CloseGivesEverythingBackAndAnswersTheFirstFailure)
{
    Jcore_Handle h = open(1u, 3u, TRUE);
    ASSERT_NE(nullptr, h);
    Jcore_VipHandleObj *hObj = static_cast<Jcore_VipHandleObj *>(h);
    // An object outside VipChMemPool, which the pool cannot take back.
    static Jcore_VipChObj stray;
    Jcore_VipChObj *taken = hObj->chObjs[1];
    // The middle channel is the bad one, so that there is still a good object to free after the
    // failure.
    hObj->chObjs[1] = &stray;
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EFAIL, close(h));
    EXPECT_TRUE(printed("Free memory failed!!\n"));
    // Three objects were taken and channels 0 and 2 went back, so one flag remains set.
    UInt32 held = 0u;
    for (UInt32 k = 0; k < JCORE_VIP_NUM_CH_OBJ; k++) {
        held += (TRUE == VipChMemFlag[k]) ? 1u : 0u;
    }
    EXPECT_EQ(1u, held) << "only the object the handle no longer named";
    EXPECT_EQ(0u, VipInstObjects[1].openCnt);
    EXPECT_EQ(FALSE, hObj->isUsed);
    // The handle no longer names this object, so close could not free it. The pointer difference
    // is its index in the pool, and the test clears the flag itself.
    VipChMemFlag[taken - VipChMemPool] = FALSE;
}

TEST_F(VipCoreTest, AChannelThatDoesNotMatchTheHandlesPathIsRefused)
{
    // The path is allocated from channel 0, so it is a scaled 4:2:0 path, and the other channels
    // have to fit it.
    Jcore_Handle h = yuv420Handle(3u, TRUE);
    Jcore_VipParams yuyv = yuv420Params();
    yuyv.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    // 360 pixels x 2 bytes. With this pitch the format check passes, and the refusal comes from
    // comparing the channel with the path.
    yuyv.fmt.pitch[0] = 720u;
    ASSERT_EQ(0, VipCoreOps.setParams(h, 1u, &yuyv));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, memSize(h, 1u)) << "4:2:2 on a 4:2:0 path";
    EXPECT_EQ(FALSE, static_cast<Jcore_VipHandleObj *>(h)->chObjs[1]->state.isParamsSet);

    Jcore_VipParams noSc = yuv420Params();
    // The parameters now contradict themselves, since bypass is still FALSE. setParams stores them
    // all the same; the channel configuration finds the conflict.
    noSc.isScReq = FALSE;
    ASSERT_EQ(0, VipCoreOps.setParams(h, 2u, &noSc));
    EXPECT_EQ(TRLX_EBADARGS, memSize(h, 2u)) << "no scaler but not bypassed";
    // Now the request is consistent in itself but asks for an unscaled output on a path that goes
    // through the scaler.
    noSc.scCfg.bypass = TRUE;
    ASSERT_EQ(0, VipCoreOps.setParams(h, 2u, &noSc));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, memSize(h, 2u)) << "the path's output is scaled";
}

TEST_F(VipCoreTest, ScalerAdvancedConfigurationCommands)
{
    Jcore_Handle h = yuv420Handle();
    static SetMem m;
    const Jcore_DescMem dm = descMem(m);
    // The commands below read and change the scaler block in the overlay memory, so it has to be
    // filled first.
    ASSERT_EQ(0, VipCoreOps.programReg(h, 0u, &dm));

    Jorv_ScAdvConfig adv = {};
    // Channel 1 does not exist on a handle with one channel. Both commands have to refuse it.
    Jcore_ScCfgParams prms = {1u, &adv, NULL, &dm};
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, control(h, JCORE_CMD_GET_SC_ADV_CFG, &prms));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, control(h, JCORE_CMD_SET_SC_ADV_CFG, &prms));

    prms.chNum = 0u;
    ASSERT_EQ(0, control(h, JCORE_CMD_GET_SC_ADV_CFG, &prms));
    EXPECT_EQ(360u, adv.tarWidth);
    EXPECT_EQ(720u, adv.srcWidth);

    /* The caller's phase values reach the overlay. */
    adv.rowAccInc = 0x123u;
    adv.rowAccOffset = 0x45u;
    adv.ravScFactor = 0x77u;
    ASSERT_EQ(0, control(h, JCORE_CMD_SET_SC_ADV_CFG, &prms));
    Jorv_ScAdvConfig back = {};
    // Reading into a second, empty record shows that the values come from the overlay and not from
    // the caller's own copy.
    Jcore_ScCfgParams get = {0u, &back, NULL, &dm};
    ASSERT_EQ(0, control(h, JCORE_CMD_GET_SC_ADV_CFG, &get));
    EXPECT_EQ(0x123u, back.rowAccInc);
    EXPECT_EQ(0x45u, back.rowAccOffset);

    sim::clearSystemPrint();
    // An unknown command is answered with its status alone, without an error message that names a
    // source line.
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, control(h, 0x103u));
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, control(h, 6u));
    EXPECT_EQ(std::string::npos, sim::systemPrintText().find("@ Line")) << sim::systemPrintText();
}

TEST_F(VipCoreTest, RunTimeUpdates)
{
    Jcore_Handle h = yuv420Handle();
    static SetMem m;
    const Jcore_DescMem dm = descMem(m);
    ASSERT_EQ(0, VipCoreOps.programDesc(h, 0u, 0u, &dm));
    ASSERT_EQ(0, VipCoreOps.programReg(h, 0u, &dm));

    /* A crop outside the source: refused, nothing stored or written. */
    Jcore_VipParams before;
    ASSERT_EQ(0, VipCoreOps.getParams(h, 0u, &before));
    SetMem copy = m;
    // 600 + 400 = 1000, which is beyond the source width of 720.
    const Jorv_CropConfig crop = {600u, 0u, 400u, 480u};
    Jcore_VipRtParams rt = {NULL, NULL, &crop, NULL, FALSE};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, VipCoreOps.updateRtMem(h, &dm, 0u, &rt, 0u));
    Jcore_VipParams after;
    ASSERT_EQ(0, VipCoreOps.getParams(h, 0u, &after));
    EXPECT_EQ(0, memcmp(&before, &after, sizeof(after)));
    EXPECT_EQ(0, memcmp(&copy, &m, sizeof(m)));

    /* A new input resets the crop; deinterlacing doubles its height; the new
     * output pitch reaches both descriptors. */
    const Jorv_FrameParams in = {704u, 240u, {0u, 0u, 0u}, 0u};
    // Both pitches are multiples of 16, 24 x 16 and 25 x 16, and differ from each other, so a
    // mix-up of the planes would show.
    const Jorv_FrameParams out = {352u, 240u, {384u, 400u, 0u}, 0u};
    rt = {&in, &out, NULL, NULL, TRUE};
    ASSERT_EQ(0, VipCoreOps.updateRtMem(h, &dm, 0u, &rt, 0u));
    ASSERT_EQ(0, VipCoreOps.getParams(h, 0u, &after));
    EXPECT_EQ(704u, after.srcWidth);
    // 240 input lines x 2 with the deinterlace flag set. The crop below follows this height, not
    // the 240 of the input record.
    EXPECT_EQ(480u, after.srcHeight);
    EXPECT_EQ(704u, after.cropCfg.cropWidth);
    EXPECT_EQ(480u, after.cropCfg.cropHeight);
    // The line stride is in the low 16 bits of word 0.
    EXPECT_EQ(384u, m.desc[0][0] & 0xFFFFu);
    EXPECT_EQ(400u, m.desc[1][0] & 0xFFFFu);
    EXPECT_EQ(352u, stream0(h).scHalCfg.tarWidth);

    /* A pitch that is no descriptor stride is refused. */
    const Jorv_FrameParams bad = {352u, 240u, {392u, 400u, 0u}, 0u};
    rt = {NULL, &bad, NULL, NULL, FALSE};
    EXPECT_EQ(TRLX_EINVALID_PARAMS, VipCoreOps.updateRtMem(h, &dm, 0u, &rt, 0u));
    EXPECT_EQ(384u, m.desc[0][0] & 0xFFFFu);
    // The channel number is checked before the parameters are used, so the NULL record does no
    // harm here.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, VipCoreOps.updateRtMem(h, &dm, 1u, NULL, 0u));
}

TEST_F(VipCoreTest, WithoutAScalerTheOutputPitchIsAppliedAndASizeChangeRefused)
{
    Jcore_Handle h = open(0u, 1u);
    Jcore_VipParams p = yuv420Params();
    p.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    p.fmt.width = 720u;
    p.fmt.height = 480u;
    p.fmt.pitch[0] = 1440u;
    // Both settings are needed: a channel that asks for no scaler without the bypass is refused
    // when it is configured.
    p.isScReq = FALSE;
    p.scCfg.bypass = TRUE;
    ASSERT_EQ(0, VipCoreOps.setParams(h, 0u, &p));
    ASSERT_EQ(0, control(h, JCORE_VIP_CMD_ALLOC_PATH));
    ASSERT_EQ(0, memSize(h, 0u));
    Jcore_DescInfo info = {};
    ASSERT_EQ(0, VipCoreOps.getDescInfo(h, 0u, 0u, &info));
    // Neither scaler nor converter is in the path, so there are no shadow registers to load.
    EXPECT_EQ(0u, info.shadowOvlySize);
    EXPECT_EQ(1u, info.numOutDataDesc);
    EXPECT_EQ(102, info.socChNum[0]);
    EXPECT_EQ(0u, info.horzCoeffOvlySize);

    static SetMem m;
    const Jcore_DescMem dm = descMem(m);
    ASSERT_EQ(0, VipCoreOps.programDesc(h, 0u, 0u, &dm));
    // 1536 is 96 x 16 and more than the 1440 bytes a line needs. The last field, 1, has to appear
    // in bit 26 of word 3.
    const Jorv_FrameParams out = {720u, 480u, {1536u, 0u, 0u}, 1u};
    Jcore_VipRtParams rt = {NULL, &out, NULL, NULL, FALSE};
    ASSERT_EQ(0, VipCoreOps.updateRtMem(h, &dm, 0u, &rt, 0u));
    EXPECT_EQ(1536u, m.desc[0][0] & 0xFFFFu);
    EXPECT_EQ(1u, (m.desc[0][3] >> 26) & 1u);
    // Without a scaler the output has the size of the input, so 640 instead of 720 cannot be
    // produced.
    const Jorv_FrameParams smaller = {640u, 480u, {1536u, 0u, 0u}, 1u};
    rt.outFrmPrms = &smaller;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, VipCoreOps.updateRtMem(h, &dm, 0u, &rt, 0u));

    Jcore_ScCoeffParams coeff = {};
    // The channel is configured, so the refusal is due to the absent scaler and not to a missing
    // setup step.
    EXPECT_EQ(TRLX_EFAIL, VipCoreOps.programScCoeff(h, 0u, &coeff));
    EXPECT_TRUE(printed("Scalar is not present to be programmed!!\n"));
    JorvHal_ScFactorConfig f = {};
    EXPECT_EQ(TRLX_EFAIL, VipCoreOps.getScFactorConfig(h, 0u, &f, &dm));
}

TEST_F(VipCoreTest, AnRgbChannelHasTheConverterBlockAtOffsetZero)
{
    Jcore_Handle h = open(1u, 1u);
    Jcore_VipParams p = yuv420Params();
    p.fmt.dataFormat = TRLX_DF_RGB24_888;
    p.fmt.width = 720u;
    p.fmt.height = 480u;
    // 720 pixels x 3 bytes.
    p.fmt.pitch[0] = 2160u;
    p.isScReq = FALSE;
    p.scCfg.bypass = TRUE;
    ASSERT_EQ(0, VipCoreOps.setParams(h, 0u, &p));
    ASSERT_EQ(0, control(h, JCORE_VIP_CMD_ALLOC_PATH));
    ASSERT_EQ(0, memSize(h, 0u));
    const Jcore_VipStreamObj &st = stream0(h);
    EXPECT_EQ(FALSE, st.isModReq[0]);
    EXPECT_EQ(TRUE, st.isModReq[1]);
    // The converter block normally has the scaler block to consider; with no scaler it begins at 0
    // and makes up the whole shadow size.
    EXPECT_EQ(0u, st.ovlyOffset[1]);
    EXPECT_EQ(JorvHal_cscGetConfigOvlySize(vipInitParams[1].halHandle[1]), st.descInfo.shadowOvlySize);
    EXPECT_EQ(1u, st.numDesc);
    EXPECT_EQ(176, st.vpdmaCh[0]);
    EXPECT_EQ(6, st.vpdmaChDataType[0]);
    EXPECT_EQ(0u, st.cscHalCfg.bypass);
    EXPECT_EQ(7u, st.cscHalCfg.mode) << "the path's YUV to RGB conversion";

    /* Directly: the converter's registers and the VIP1 selects. */
    proctest::Block csc(sim::procModels().csc[4]);
    sim::busClearLog();
    ASSERT_EQ(0, VipCoreOps.programReg(h, 0u, NULL));
    EXPECT_FALSE(csc.writes().empty());
    // The selects share one register, and each is written on its own, so the count of writes to
    // this address is the count of selects.
    const UInt32 dps = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_VIP1DPS_OFFSET;
    /* cscSrc, rgbSrc, chrDsSrc[0], both bypasses, rgbOutHiSel */
    EXPECT_EQ(6u, sim::busWritesIn(dps, dps + 4u).size());
}

TEST_F(VipCoreTest, CoefficientsAndScalingFactor)
{
    Jcore_Handle h = open(0u, 1u);
    Jcore_ScCoeffParams coeff = {};
    const Jcore_VipParams p = yuv420Params();
    ASSERT_EQ(0, VipCoreOps.setParams(h, 0u, &p));
    // The parameters are stored, but the channel is not configured yet, so the coefficients are
    // refused.
    EXPECT_EQ(TRLX_EFAIL, VipCoreOps.programScCoeff(h, 0u, &coeff));
    EXPECT_TRUE(printed("Set the parameter before programming the overlay memory!!\n"));
    ASSERT_EQ(0, control(h, JCORE_VIP_CMD_ALLOC_PATH));
    ASSERT_EQ(0, memSize(h, 0u));
    coeff.hScalingSet = JORV_SC_DS_SET_8_16;
    coeff.vScalingSet = JORV_SC_DS_SET_8_16;
    // The caller chooses the sets, and the call fills in the pointers to the coefficients.
    ASSERT_EQ(0, VipCoreOps.programScCoeff(h, 0u, &coeff));
    EXPECT_NE(nullptr, coeff.horzCoeffMemPtr);
    EXPECT_NE(nullptr, coeff.vertCoeffMemPtr);

    static SetMem m;
    const Jcore_DescMem dm = descMem(m);
    // getScFactorConfig is given the overlay memory, so the scaler block is written into it first.
    ASSERT_EQ(0, VipCoreOps.programReg(h, 0u, &dm));
    JorvHal_ScFactorConfig f = {};
    EXPECT_EQ(0, VipCoreOps.getScFactorConfig(h, 0u, &f, &dm));
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, VipCoreOps.getScFactorConfig(h, 1u, &f, &dm));
}

} // namespace
