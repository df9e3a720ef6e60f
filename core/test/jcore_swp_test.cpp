/*
 * Scaler write-back core: the output format, descriptor needs, the derived
 * scaler configuration, the scaler check on parameters, run-time changes,
 * the advanced-configuration commands and the outbound descriptor.
 */
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "core/src/jcore_swpPriv.h"
#include "core/test/jcore_testUtil.h"
#include "hal/test/jorvhal_procTestUtil.h"
#include "sim/core/debuglog.h"

namespace {

using jcoretest::count;
using jcoretest::log;

// Drives the write-back core through its operations table on a simulated VPDMA and scaler, and
// judges it by return codes, printed messages, the decoded descriptor, the shadow overlay and the
// core's own objects. The fixture starts the simulation and the core, a test opens a handle, sets
// format and then parameters, and programs descriptor and registers into a DescSet. The channel
// pool and the instance record are globals, so a handle left open would leak into the next test;
// TearDown closes those still listed in open_. The mem of a DescSet points into the object itself,
// so a copy still refers to the buffers of the original.
struct alignas(16) DescSet {
    alignas(16) UInt8 out[32];
    alignas(16) UInt32 shadow[256];
    Jcore_DescMem mem;
    DescSet()
    {
        // A recognisable non-zero fill, so that descriptor bytes left unwritten do not pass for
        // programmed zeros.
        memset(out, 0xA5, sizeof(out));
        memset(shadow, 0, sizeof(shadow));
        memset(&mem, 0, sizeof(mem));
        mem.outDataDesc[0] = out;
        mem.shadowOvlyMem = shadow;
    }
    sim::VpdmaDesc desc() const { return sim::VpdmaModel::decode(Jorv_ptrToAddr(const_cast<UInt8 *>(out)), 32u).at(0); }
};

// Builds a progressive picture that fills its frame from the origin. The pitch is two bytes per
// pixel, so 360 wide gives 720 = 45 * 16, on the 16-byte grid the core demands; a width that is
// not a multiple of 8 would be refused for its pitch.
Jcore_Format output(UInt32 w, UInt32 h)
{
    Jcore_Format f = {};
    f.frameWidth = w;
    f.frameHeight = h;
    f.secScanFmt = TRLX_SF_PROGRESSIVE;
    f.fmt.width = w;
    f.fmt.height = h;
    f.fmt.pitch[0] = 2u * w;
    f.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    f.fmt.scanFormat = TRLX_SF_PROGRESSIVE;
    return f;
}

// Builds parameters whose crop covers the whole source, with the scaler switched on. The strip
// size of 12 is deliberately non-zero: the programReg test expects it to come out as 0 in the
// derived configuration, as no non-linear scaling is asked for.
Jcore_SwpParams scaling(UInt32 srcW, UInt32 srcH)
{
    Jcore_SwpParams p = {};
    p.srcWidth = srcW;
    p.srcHeight = srcH;
    p.srcCropCfg.cropWidth = srcW;
    p.srcCropCfg.cropHeight = srcH;
    p.scCfg.bypass = FALSE;
    p.scCfg.stripSize = 12u;
    return p;
}

// Order matters in SetUp: the VPDMA model and the scaler HAL must be up before the scaler is
// opened, and its handle goes into the parameters of the core's init. Init, open and close run
// inside a simulated task.
class SwpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proctest::startVpdma();
        (void)sim::procModels();
        // A start value that is no success code, so that a call whose result never arrives cannot
        // pass as one.
        Int32 r = -99;
        ASSERT_TRUE(sim::runInTask([&] { r = JorvHal_scInit(NULL); }));
        ASSERT_EQ(0, r);
        const Jcore_SwpInitParams t = {0u, JORVHAL_VPDMA_CHANNEL_WB2, 4u, JorvHal_scOpen(4u)};
        ASSERT_NE(nullptr, t.scHandle);
        ASSERT_TRUE(sim::runInTask([&] { r = Jcore_swpInit(1u, &t); }));
        ASSERT_EQ(JORV_SOK, r);
        (void)sim::debugLogTake();
        // Start-up output is dropped here, so the message counts in the tests begin at zero.
        sim::debugLogClear();
    }
    void TearDown() override
    {
        // Uses EXPECT rather than ASSERT, so one failing close does not keep the remaining handles
        // from being closed. A test that closes a handle itself has to take it out of open_, or it
        // would be closed twice.
        for (Jcore_Handle h : open_) {
            Int32 r = 99;
            EXPECT_TRUE(sim::runInTask([&] { r = ops().close(h); }));
            EXPECT_EQ(JORV_SOK, r);
        }
    }
    static const Jcore_Ops &ops() { return SwpCoreOps; }
    // Opens on instance 0 inside a task. A refused open gives NULL and is not listed for TearDown,
    // so tests can call this for the refusals as well.
    Jcore_Handle open(UInt32 numCh = 1u, UInt32 perChCfg = FALSE, Jcore_OpMode mode = JCORE_OPMODE_MEMORY)
    {
        Jcore_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = ops().open(0u, mode, numCh, perChCfg); }));
        if (NULL != h) {
            open_.push_back(h);
        }
        return h;
    }
    /* A channel that scales 720 x 480 down to 360 x 240. */
    Jcore_Handle openScaling()
    {
        // Format first, then parameters: the scaler check needs both sizes. ASSERT cannot be used
        // in a function that returns a value, hence the recorded failure and the NULL, which
        // callers test.
        Jcore_Handle h = open();
        const Jcore_Format f = output(360, 240);
        const Jcore_SwpParams p = scaling(720, 480);
        if ((NULL == h) || (JORV_SOK != ops().setFormat(h, 0u, &f)) || (JORV_SOK != ops().setParams(h, 0u, &p))) {
            ADD_FAILURE() << "no scaling channel";
            return NULL;
        }
        return h;
    }
    // Reaches the channel state kept in the handle itself. The tests use it with handles opened
    // without per-channel configuration; with it, the state is looked up through chObjs instead.
    static Jcore_SwpChObj *ctx(Jcore_Handle h) { return &static_cast<Jcore_SwpHandleObj *>(h)->handleContext; }
    std::vector<Jcore_Handle> open_;
};

// Breaks one property of a valid format at a time and restores it before the next, so that each
// refusal has a single cause to test. The descriptor needs are asked for once before a format is
// stored, which fails, and again after.
TEST_F(SwpTest, OutputFormatChecks)
{
    Jcore_Handle h = open();
    ASSERT_NE(nullptr, h);
    Jcore_Format f = output(720, 480);
    Jcore_DescInfo info;
    EXPECT_EQ(TRLX_EFAIL, ops().getDescInfo(h, 0u, 0u, &info));
    EXPECT_EQ(1u, count(log(), "Set the format before getting the descriptor info!!\n"));
    // One byte short of a line: 720 pixels at two bytes each need 1440.
    f.fmt.pitch[0] = 1439u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().setFormat(h, 0u, &f));
    EXPECT_EQ(1u, count(log(), "Pitch (1439) less than Width (1440) in bytes!!\n"));
    f.fmt.dataFormat = TRLX_DF_YUV422I_UYVY;
    f.fmt.pitch[0] = 1440u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().setFormat(h, 0u, &f));
    EXPECT_EQ(1u, count(log(), "Buffer format (0) not supported!!\n"));
    f.fmt.dataFormat = TRLX_DF_YUV422I_YUYV;
    // Wide enough for the line, but 1448 = 90 * 16 + 8 is off the grid; 1440 = 90 * 16 below is
    // accepted.
    f.fmt.pitch[0] = 1448u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().setFormat(h, 0u, &f));
    EXPECT_EQ(1u, count(log(), "Pitch (1448) not a multiple of 16 bytes!!\n"));
    f.fmt.pitch[0] = 1440u;
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    ASSERT_EQ(JORV_SOK, ops().getDescInfo(h, 0u, 0u, &info));
    EXPECT_EQ(1u, info.numOutDataDesc);
    EXPECT_EQ(0u, info.numInDataDesc);
    EXPECT_EQ(1u, info.numChannels);
    EXPECT_EQ(185, info.socChNum[0]);
    EXPECT_NE(0u, info.shadowOvlySize);
    EXPECT_EQ(1024u, info.horzCoeffOvlySize);
    EXPECT_EQ(JORVHAL_VPDMA_CONFIG_DEST_SC5, info.coeffConfigDest);
    // The handle has one channel, so index 1 is the first outside it.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, ops().setFormat(h, 1u, &f));
}

// Shows that the scaler check runs from both sides: setParams is tested against the stored format,
// and a later setFormat against the stored parameters. Either refusal leaves the earlier state in
// place.
TEST_F(SwpTest, ProgramRegDerivesTheScalerConfigurationAndRefusesNothingAccepted)
{
    Jcore_Handle h = open();
    ASSERT_NE(nullptr, h);
    Jcore_Format f = output(360, 240);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    Jcore_SwpParams p = scaling(720, 480);
    /* A crop beyond the source: refused, nothing stored. */
    p.srcCropCfg.cropStartX = 8u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().setParams(h, 0u, &p));
    EXPECT_EQ(FALSE, ctx(h)->state.isParamsSet);
    p.srcCropCfg.cropStartX = 0u;
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    // A reference to the live configuration in the handle, which programReg fills from format and
    // parameters.
    const JorvHal_ScConfig &sc = ctx(h)->scHalCfg;
    EXPECT_EQ(360u, sc.tarWidth);
    EXPECT_EQ(720u, sc.srcWidth);
    // 720 to 360 is exactly 2:1, for which the horizontal polyphase filter is expected to be
    // bypassed.
    EXPECT_EQ(TRUE, sc.hPolyBypass);
    EXPECT_EQ(1u, sc.biLinIntpType);
    EXPECT_EQ(0u, sc.stripSize) << "strip size only when non-linear";
    // Programming without a descriptor memory is accepted as well.
    EXPECT_EQ(JORV_SOK, ops().programReg(h, 0u, NULL));
    /* A smaller output that the scaler cannot reach is refused at setFormat. */
    Jcore_Format tiny = output(32, 240);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().setFormat(h, 0u, &tiny));
    Jcore_Format back;
    ASSERT_EQ(JORV_SOK, ops().getFormat(h, 0u, &back));
    EXPECT_EQ(360u, back.fmt.width);
}

// Works on channel 1 of a two-channel handle while channel 0 gets no format, so a mix-up of
// channel indices shows. Descriptor and registers are programmed first; buffer addresses and
// run-time changes are then applied to that same set.
TEST_F(SwpTest, DescriptorAddressAndRunTimeChanges)
{
    Jcore_Handle h = open(2u, TRUE);
    ASSERT_NE(nullptr, h);
    Jcore_Format f = output(360, 240);
    f.fmt.scanFormat = TRLX_SF_INTERLACED;
    f.fmt.fieldMerged[0] = TRUE;
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 1u, &f));
    const Jcore_SwpParams p = scaling(720, 480);
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 1u, &p));
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programDesc(h, 1u, 0u, &set.mem));
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 1u, &set.mem));
    auto d = set.desc();
    EXPECT_EQ(sim::VpdmaDesc::OutData, d.kind);
    EXPECT_EQ(185u, d.channel);
    // The stride is the pitch, 2 * 360 bytes; the odd skip is set because the interlaced picture
    // has its fields merged in one buffer.
    EXPECT_EQ(720u, d.lineStride);
    EXPECT_EQ(1u, d.oddSkip);
    EXPECT_EQ(7u, d.priority);
    alignas(16) static UInt8 buf[2][16];
    TRLX_Frame frame = {};
    frame.channelNum = 1u;
    // The other address entries are null, so the descriptor can only get this address if the core
    // picks entry [1][0].
    frame.addr[1][0] = buf[1];
    ASSERT_EQ(JORV_SOK, ops().updateDesc(h, &set.mem, &frame, 1u));
    EXPECT_EQ(Jorv_ptrToAddr(buf[1]), set.desc().address);
    // Four bytes past a 16-byte boundary. The refusal must leave the previous address in the
    // descriptor.
    frame.addr[1][0] = &buf[1][4];
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateDesc(h, &set.mem, &frame, 1u));
    EXPECT_EQ(Jorv_ptrToAddr(buf[1]), set.desc().address);
    // The address is still misaligned here, yet the expected code is TRLX_EBADARGS and not the
    // parameter error: the frame's channel is judged before its address.
    frame.channelNum = 0u;
    EXPECT_EQ(TRLX_EBADARGS, ops().updateDesc(h, &set.mem, &frame, 1u));

    /* A new source without a crop: the crop is the whole new source; the address stays. */
    Jorv_FrameParams in = {704u, 480u, {0u, 0u, 0u}, 0u};
    // The output keeps the 2:1 ratio, and its pitch of 704 = 2 * 352 = 44 * 16 passes both pitch
    // checks.
    Jorv_FrameParams out = {352u, 240u, {704u, 0u, 0u}, 0u};
    // The record holds pointers, so the later edits to out and crop reach the core without
    // rebuilding it.
    Jcore_SwpRtParams rt = {&in, &out, NULL, NULL};
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 1u, &rt, 0u));
    Jcore_SwpParams back;
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 1u, &back));
    EXPECT_EQ(704u, back.srcCropCfg.cropWidth);
    EXPECT_EQ(480u, back.srcCropCfg.cropHeight);
    d = set.desc();
    EXPECT_EQ(704u, d.lineStride);
    EXPECT_EQ(Jorv_ptrToAddr(buf[1]), d.address);
    /* Refused: an output pitch off the grid, or a crop beyond the source. */
    out.pitch[0] = 712u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 1u, &rt, 0u));
    out.pitch[0] = 704u;
    // 100 + 700 = 800 passes the source width of 704.
    Jorv_CropConfig crop = {100u, 0u, 700u, 480u};
    rt.srcCropCfg = &crop;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().updateRtMem(h, &set.mem, 1u, &rt, 0u));
    EXPECT_EQ(2u, count(log(), "Update RT params failed for channel 1!!\n"));
    ASSERT_EQ(JORV_SOK, ops().getParams(h, 1u, &back));
    EXPECT_EQ(0u, back.srcCropCfg.cropStartX);
    // No run-time record is valid and rewrites the set from the stored state.
    EXPECT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 1u, NULL, 0u));
}

// GET reads from the overlay passed in prms and SET writes to it, so programReg has to fill the
// overlay first; a fresh DescSet holds zeros.
TEST_F(SwpTest, AdvancedConfigurationRoundTripsThroughAnOverlay)
{
    Jcore_Handle h = openScaling();
    ASSERT_NE(nullptr, h);
    DescSet set;
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    Jorv_ScAdvConfig adv = {};
    Jcore_ScCfgParams prms = {0u, &adv, set.shadow, NULL};
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_GET_SC_ADV_CFG, &prms));
    EXPECT_EQ(360u, adv.tarWidth);
    EXPECT_EQ(720u, adv.srcWidth);
    adv.rowAccInc = 0x2000u;
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_SET_SC_ADV_CFG, &prms));
    // Read back into a new structure, so the values must come from the overlay and not from the
    // one just written.
    Jorv_ScAdvConfig again = {};
    prms.scAdvCfg = &again;
    ASSERT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_GET_SC_ADV_CFG, &prms));
    EXPECT_EQ(0x2000u, again.rowAccInc);
    EXPECT_EQ(360u, again.tarWidth);
    // The log is compared before and after, as these commands are to be refused without a message.
    const std::string before = log();
    for (UInt32 cmd : {0u, 1u, 2u, 3u, 6u}) {
        EXPECT_EQ(TRLX_EINVALID_PARAMS, ops().control(h, cmd, &prms)) << cmd;
    }
    EXPECT_EQ(before, log());
    JorvHal_ScFactorConfig fc = {};
    EXPECT_EQ(JORV_SOK, ops().getScFactorConfig(h, 0u, &fc, &set.mem));
    // The coefficient sets come from the factor query before it; the null pointers are outputs,
    // and programScCoeff fills in the horizontal one.
    Jcore_ScCoeffParams cp = {fc.hScalingSet, fc.vScalingSet, NULL, NULL, NULL, NULL};
    EXPECT_EQ(JORV_SOK, ops().programScCoeff(h, 0u, &cp));
    EXPECT_NE(nullptr, cp.horzCoeffMemPtr);
}

TEST_F(SwpTest, OpensModesAndPools)
{
    EXPECT_EQ(nullptr, open(1u, TRUE, JCORE_OPMODE_DISPLAY));
    EXPECT_EQ(1u, count(log(), "Per channel format not supported for display!!\n"));
    // One handle of 64 channels uses up the whole pool, so a second open fails for want of a
    // channel object, not of a handle. The failed open must not stay counted in openCnt.
    Jcore_Handle a = open(64u, FALSE);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(nullptr, open(1u, FALSE));
    EXPECT_EQ(1u, count(log(), "Channel Object memory alloc failed for channel 0!!\n"));
    EXPECT_EQ(1u, SwpInstObjects[0].openCnt);
    Jcore_Property prop;
    ASSERT_EQ(JORV_SOK, ops().getProperty(a, &prop));
    EXPECT_EQ(JCORE_TYPE_SC_WB2, prop.name);
    EXPECT_EQ(JCORE_TYPE_OUTPUT, prop.type);
}

// Separates the limit on handles from the limit on channels: four handles of two channels take 8
// of the 64 objects, so the fifth open fails with 56 still free.
TEST_F(SwpTest, AFifthOpenAndAnotherModeAreRefusedUntilTheLastClose)
{
    std::vector<Jcore_Handle> four;
    for (UInt32 k = 0; k < 4u; k++) {
        four.push_back(open(2u));
        ASSERT_NE(nullptr, four.back());
    }
    const UInt32 freeObjs = [] {
        UInt32 n = 0u;
        for (const Jcore_SwpChObj &o : SwpChannelMemPool) {
            n += (TRUE != o.isAllocated) ? 1u : 0u;
        }
        return n;
    }();
    EXPECT_EQ(56u, freeObjs);
    EXPECT_EQ(nullptr, open(1u));
    EXPECT_EQ(1u, count(log(), "Handle allocation failed!!\n"));
    // From here on, prints made while the core holds off interruption are recorded; the mode clash
    // is expected to add none.
    tarnos_host::recordHeldOffPrints(true);
    EXPECT_EQ(nullptr, open(1u, FALSE, JCORE_OPMODE_DISPLAY));
    EXPECT_EQ(1u, count(log(), "Already opened mode and requested mode not matching!!\n"));
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints()) << "a clash prints after the mask";
    EXPECT_EQ(4u, SwpInstObjects[0].openCnt);
    for (Jcore_Handle h : four) {
        Int32 r = 99;
        EXPECT_TRUE(sim::runInTask([&] { r = ops().close(h); }));
        EXPECT_EQ(JORV_SOK, r);
    }
    // These four are closed already; TearDown must not close them again.
    open_.clear();
    // The last close releases the mode, which is what lets the display open below succeed.
    EXPECT_EQ(JCORE_OPMODE_INVALID, SwpInstObjects[0].curMode);

    /* A display-mode instance takes no further open, in either mode. */
    ASSERT_NE(nullptr, open(1u, FALSE, JCORE_OPMODE_DISPLAY));
    EXPECT_EQ(nullptr, open(1u, FALSE, JCORE_OPMODE_DISPLAY));
    EXPECT_EQ(nullptr, open(1u));
    // One clash from the memory-mode part above and two from here.
    EXPECT_EQ(3u, count(log(), "Already opened mode and requested mode not matching!!\n"));
    EXPECT_EQ(1u, SwpInstObjects[0].openCnt);
}

/* Run-time phase values reach the set's overlay and stay for a later
 * rewrite; programReg goes back to the derived phases. */
TEST_F(SwpTest, RunTimePhaseValuesReachTheOverlay)
{
    Jcore_Handle h = openScaling();
    ASSERT_NE(nullptr, h);
    DescSet set;
    DescSet other;
    // Both sets start with the derived phases, so that a change made to one can be told from a
    // change to the other.
    for (DescSet *d : {&set, &other}) {
        ASSERT_EQ(JORV_SOK, ops().programDesc(h, 0u, 0u, &d->mem));
        ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &d->mem));
    }
    // Reads a set's phases out of its overlay, not from the stored state, which may already differ
    // from it.
    auto readBack = [&](DescSet &d) {
        Jorv_ScAdvConfig adv = {};
        Jcore_ScCfgParams prms = {0u, &adv, d.shadow, NULL};
        EXPECT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_GET_SC_ADV_CFG, &prms));
        return adv;
    };
    const Jorv_ScAdvConfig derived = readBack(set);
    Jorv_ScRtConfig ph = {};
    ph.scBypass = FALSE;
    ph.scSetPhInfo = TRUE;
    ph.rowAccInc = 0x1234u;
    ph.rowAccOffset = 0x56u;
    ph.rowAccOffsetB = 0x78u;
    // No sizes and no crop, just the scaler record, so the stored sizes have to survive.
    Jcore_SwpRtParams rt = {NULL, NULL, NULL, &ph};
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    const Jorv_ScAdvConfig now = readBack(set);
    EXPECT_EQ(0x1234u, now.rowAccInc);
    EXPECT_EQ(0x56u, now.rowAccOffset);
    EXPECT_EQ(0x78u, now.rowAccOffsetB);
    EXPECT_EQ(360u, now.tarWidth) << "the sizes as they were";
    EXPECT_EQ(static_cast<UInt32>(JORV_SC_SET_PHASE_INFO_FROM_APP), ctx(h)->scHalCfg.phInfoMode);

    /* The other set, rewritten from the stored state, gets them too. */
    EXPECT_EQ(derived.rowAccInc, readBack(other).rowAccInc);
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &other.mem, 0u, NULL, 0u));
    EXPECT_EQ(0x1234u, readBack(other).rowAccInc);

    /* Without the phase flag the stored values stay; programReg derives
     * them again. */
    ph.scSetPhInfo = FALSE;
    // A value that must not show up anywhere, since the flag that makes the phases count is off.
    ph.rowAccInc = 0x9999u;
    ASSERT_EQ(JORV_SOK, ops().updateRtMem(h, &set.mem, 0u, &rt, 0u));
    EXPECT_EQ(0x1234u, readBack(set).rowAccInc);
    ASSERT_EQ(JORV_SOK, ops().programReg(h, 0u, &set.mem));
    EXPECT_EQ(derived.rowAccInc, readBack(set).rowAccInc);
}

/* Channels repeating the channel before them (JCORE_CMD_REPEAT_CH) come
 * out byte for byte as the calls build them: the channel objects of the
 * pool and both sets of every channel. Each build starts from the same
 * stale bytes in the free pool objects and in the sets, different for
 * every object and set, so that a byte a repeat writes and the calls
 * leave alone shows. Runs of alike channels broken by others; a run whose
 * programming is refused midway (a set without its overlay) is then built
 * by the calls. */
TEST_F(SwpTest, RepeatedChannelsComeOutAsTheCallsBuildThem)
{
    struct Kind {
        UInt32 outW, outH, srcW, srcH, bypass, vsType;
    };
    const Kind kinds[] = {{360u, 240u, 720u, 480u, FALSE, JORV_SC_VST_POLYPHASE},
                          {640u, 360u, 1280u, 720u, FALSE, JORV_SC_VST_POLYPHASE},
                          {352u, 288u, 720u, 480u, FALSE, JORV_SC_VST_RAV},
                          {720u, 480u, 720u, 480u, TRUE, JORV_SC_VST_POLYPHASE}};
    /* {kind, channels}: the first channel of a run by the calls. */
    const UInt32 runs[][2] = {{0u, 5u}, {1u, 1u}, {0u, 1u}, {2u, 4u}, {3u, 3u}, {1u, 6u}, {0u, 20u}};
    // Flattens the runs to one kind per channel: 40 channels, with runs starting at 0, 5, 6, 7,
    // 11, 14 and 20.
    std::vector<UInt32> kindOf;
    std::vector<UInt32> runStart;
    for (const auto &r : runs) {
        runStart.push_back(static_cast<UInt32>(kindOf.size()));
        kindOf.insert(kindOf.end(), r[1], r[0]);
    }
    const UInt32 n = static_cast<UInt32>(kindOf.size());
    // Calls builds the reference image. Repeat copies the runs, and SetsRefused has the copying of
    // descriptor sets fail midway and falls back on the calls.
    enum Mode { Calls, Repeat, SetsRefused };
    struct Image {
        std::vector<UInt8> pool, sets;
    };
    // Builds all 40 channels in one mode and returns the bytes of pool and sets. It overwrites the
    // pool directly, so no handle may be open when it starts; it closes its own at the end for the
    // next build.
    auto build = [&](Mode mode) {
        for (UInt32 i = 0; i < JCORE_SWP_NUM_CH_OBJS; i++) {
            UInt8 *b = reinterpret_cast<UInt8 *>(&SwpChannelMemPool[i]);
            for (UInt32 k = 0; k < sizeof(Jcore_SwpChObj); k++) {
                // The factor 37 is odd, so byte k differs between any two of the 64 objects modulo
                // 256; byte 0 is 5 in object 0 and 42 in object 1. The factors 131 and 29 below do
                // the same for the 80 sets.
                b[k] = static_cast<UInt8>((i * 37u) + (k * 11u) + 5u);
            }
            // The stale fill also covered the allocation flag, which has to say free for the open
            // to work.
            SwpChannelMemPool[i].isAllocated = FALSE;
            /* Only a run-time change writes these and a close clears them:
             * a free object holds none, and a repeat takes the repeated
             * channel's with the rest of its scaler configuration. */
            JorvHal_ScConfig &sc = SwpChannelMemPool[i].scHalCfg;
            sc.rowAccInc = sc.rowAccOffset = sc.rowAccOffsetB = 0u;
            sc.ravScFactor = sc.ravRowAccInit = sc.ravRowAccInitB = 0u;
            sc.peakingCfg = NULL;
            sc.edgeDetectCfg = NULL;
            /* The padding after the byte-wide fields: the calls write the
             * fields, a copy the whole configuration. */
            UInt8 *scb = reinterpret_cast<UInt8 *>(&sc);
            // Offset of the first byte after the field. The memset runs from there up to the next
            // named field, so a field added in between would be cleared with the padding.
            const size_t pad1 = offsetof(JorvHal_ScConfig, outFrameMode) + sizeof(sc.outFrameMode);
            const size_t pad2 = offsetof(JorvHal_ScConfig, selfGenFid) + sizeof(sc.selfGenFid);
            memset(scb + pad1, 0, offsetof(JorvHal_ScConfig, hsType) - pad1);
            memset(scb + pad2, 0, offsetof(JorvHal_ScConfig, defConfFactor) - pad2);
        }
        // Sized once and not grown: moving the elements would leave each mem pointing at the old
        // buffers.
        std::vector<DescSet> sets(2u * n);
        for (UInt32 i = 0; i < sets.size(); i++) {
            for (UInt32 k = 0; k < sizeof(sets[i].out); k++) {
                sets[i].out[k] = static_cast<UInt8>((i * 131u) + (k * 7u) + 1u);
            }
            UInt8 *sh = reinterpret_cast<UInt8 *>(sets[i].shadow);
            for (UInt32 k = 0; k < sizeof(sets[i].shadow); k++) {
                sh[k] = static_cast<UInt8>((i * 29u) + (k * 3u) + 2u);
            }
        }
        /* A channel's two sets side by side, as a repeat takes them. */
        std::vector<Jcore_DescMem> mem(2u * n);
        // Channel ch has its sets at 2 * ch and 2 * ch + 1. The entries are copies, but their
        // pointers still lead to the buffers in sets.
        for (UInt32 i = 0; i < mem.size(); i++) {
            mem[i] = sets[i].mem;
        }
        Image m;
        Jcore_Handle h = open(n, TRUE);
        EXPECT_NE(nullptr, h);
        if (nullptr == h) {
            return m;
        }
        for (size_t r = 0; r < runStart.size(); r++) {
            const UInt32 first = runStart[r];
            const UInt32 end = (r + 1u < runStart.size()) ? runStart[r + 1u] : n;
            const Kind &k = kinds[kindOf[first]];
            Jcore_Format f = output(k.outW, k.outH);
            Jcore_SwpParams p = scaling(k.srcW, k.srcH);
            p.scCfg.bypass = k.bypass;
            p.scCfg.vsType = k.vsType;
            // A run of one channel has nothing to repeat and is built by the calls in every mode.
            const bool copy = (Calls != mode) && (end > first + 1u);
            for (UInt32 ch = first; ch < end; ch++) {
                if (copy && (ch > first)) {
                    break;
                }
                // The one setting that differs within a run. A repeat has to take it from nums;
                // copying it from the first channel would show in the pool image.
                f.fmt.channelNum = 100u + ch;
                EXPECT_EQ(JORV_SOK, ops().setFormat(h, ch, &f)) << ch;
                EXPECT_EQ(JORV_SOK, ops().setParams(h, ch, &p)) << ch;
            }
            std::vector<UInt32> nums;
            std::vector<const Jcore_DescMem *> mems;
            for (UInt32 ch = first + 1u; ch < end; ch++) {
                nums.push_back(100u + ch);
                mems.push_back(&mem[2u * ch]);
            }
            if (copy) {
                // No sets yet: this first repeat carries over format and parameters alone. For the
                // first run it reads from channel 0, to channel 1, 4 channels.
                Jcore_RepeatCh rc = {first, first + 1u, end - first - 1u, nums.data(), 0u, NULL, NULL};
                EXPECT_EQ(JORV_SOK, ops().control(h, JCORE_CMD_REPEAT_CH, &rc)) << first;
            }
            auto program = [&](UInt32 ch) {
                for (UInt32 s = 0; s < 2u; s++) {
                    EXPECT_EQ(JORV_SOK, ops().programDesc(h, ch, 0u, &mem[(2u * ch) + s])) << ch;
                    EXPECT_EQ(JORV_SOK, ops().programReg(h, ch, &mem[(2u * ch) + s])) << ch;
                }
            };
            // The first channel's sets are programmed by the calls in every mode, as they are the
            // source of the second repeat.
            program(first);
            if (!copy) {
                for (UInt32 ch = first + 1u; ch < end; ch++) {
                    program(ch);
                }
                continue;
            }
            Ptr hidden = NULL;
            // The middle of the repeated channels: for the run 0 to 4 it is 0 + 1 + 4 / 2 = 3.
            // Hiding the overlay of that channel's second set puts good sets before the refused
            // one and after it.
            const UInt32 refusedAt = first + 1u + ((end - first - 1u) / 2u);
            if (SetsRefused == mode) {
                hidden = mem[(2u * refusedAt) + 1u].shadowOvlyMem;
                mem[(2u * refusedAt) + 1u].shadowOvlyMem = NULL;
            }
            Jcore_RepeatCh rs = {first, first + 1u, end - first - 1u, nums.data(), 2u, &mem[2u * first],
                                 mems.data()};
            const Int32 st = ops().control(h, JCORE_CMD_REPEAT_CH, &rs);
            if (SetsRefused == mode) {
                EXPECT_EQ(TRLX_EBADARGS, st) << first;
                // The overlay is put back before the calls program the whole rest of the run;
                // whatever the refused repeat left behind must be overwritten to match the
                // reference.
                mem[(2u * refusedAt) + 1u].shadowOvlyMem = hidden;
                for (UInt32 ch = first + 1u; ch < end; ch++) {
                    program(ch);
                }
            } else {
                EXPECT_EQ(JORV_SOK, st) << first;
            }
        }
        // Taken before the close, which changes the objects. The image spans the whole pool, so a
        // write into an object outside the handle shows too.
        const UInt8 *pb = reinterpret_cast<const UInt8 *>(SwpChannelMemPool);
        m.pool.assign(pb, pb + sizeof(SwpChannelMemPool));
        for (const DescSet &d : sets) {
            const UInt8 *sh = reinterpret_cast<const UInt8 *>(d.shadow);
            m.sets.insert(m.sets.end(), d.out, d.out + sizeof(d.out));
            m.sets.insert(m.sets.end(), sh, sh + sizeof(d.shadow));
        }
        Int32 r = 99;
        EXPECT_TRUE(sim::runInTask([&] { r = ops().close(h); }));
        EXPECT_EQ(JORV_SOK, r);
        open_.clear();
        return m;
    };
    const Image byCalls = build(Calls);
    for (Mode mode : {Repeat, SetsRefused}) {
        const Image byCopy = build(mode);
        EXPECT_TRUE(byCalls.pool == byCopy.pool) << mode;
        EXPECT_TRUE(byCalls.sets == byCopy.sets) << mode;
    }
}

/* The arguments a repeat refuses before it writes anything. */
TEST_F(SwpTest, ARepeatOutsideTheHandleOrOverItsSourceIsRefused)
{
    Jcore_Handle h = open(4u, TRUE);
    ASSERT_NE(nullptr, h);
    const Jcore_Format f = output(360, 240);
    const Jcore_SwpParams p = scaling(720, 480);
    ASSERT_EQ(JORV_SOK, ops().setFormat(h, 0u, &f));
    ASSERT_EQ(JORV_SOK, ops().setParams(h, 0u, &p));
    const UInt32 nums[4] = {1u, 2u, 3u, 4u};
    DescSet sets[2];
    const Jcore_DescMem pair[2] = {sets[0].mem, sets[1].mem};
    const Jcore_DescMem *mems[4] = {pair, pair, pair, pair};
    const Jcore_SwpChObj before = *static_cast<Jcore_SwpHandleObj *>(h)->chObjs[1];
    struct Case {
        UInt32 fromCh, toCh, numCh, numSets;
    };
    // In order: targets 1 to 4 run past the last channel 3; source 4 is outside; source 1 is its
    // own target; no channels at all; source 2 lies within targets 1 to 3. The last has its
    // indices in range, but its source, channel 1, was given neither format nor parameters.
    const Case cases[] = {{0u, 1u, 4u, 0u}, {4u, 1u, 1u, 0u}, {1u, 1u, 2u, 0u}, {0u, 1u, 0u, 0u},
                          {2u, 1u, 3u, 0u}, {1u, 0u, 1u, 2u}};
    for (const Case &c : cases) {
        Jcore_RepeatCh r = {c.fromCh, c.toCh, c.numCh, nums, c.numSets, pair, mems};
        EXPECT_EQ(TRLX_EBADARGS, ops().control(h, JCORE_CMD_REPEAT_CH, &r)) << c.fromCh << " " << c.toCh;
    }
    EXPECT_EQ(0, memcmp(&before, static_cast<Jcore_SwpHandleObj *>(h)->chObjs[1], sizeof(before)));
    /* Not per channel: refused. */
    Jcore_Handle one = open(2u, FALSE);
    ASSERT_NE(nullptr, one);
    Jcore_RepeatCh r = {0u, 1u, 1u, nums, 0u, NULL, NULL};
    EXPECT_EQ(TRLX_EBADARGS, ops().control(one, JCORE_CMD_REPEAT_CH, &r));
}

/* Handles opened one after another take the lowest free objects in one
 * walk, with their defaults; an open the pool cannot serve takes none. */
TEST_F(SwpTest, OpensTakeTheLowestFreeObjectsOrNone)
{
    // The handles take objects 0 to 9, 10 to 29 and 30 to 59, which leaves 60 to 63 free.
    Jcore_Handle a = open(10u, TRUE);
    Jcore_Handle b = open(20u, TRUE);
    Jcore_Handle c = open(30u, TRUE);
    ASSERT_TRUE((nullptr != a) && (nullptr != b) && (nullptr != c));
    Int32 r = 99;
    EXPECT_TRUE(sim::runInTask([&] { r = ops().close(b); }));
    EXPECT_EQ(JORV_SOK, r);
    // Drops b, the second entry, which is already closed.
    open_.erase(open_.begin() + 1);
    /* 24 free: 20 where b was, 4 at the end. */
    std::vector<UInt32> flags;
    for (const Jcore_SwpChObj &o : SwpChannelMemPool) {
        flags.push_back(o.isAllocated);
    }
    // One more than the 24 free. The message names channel 24, the first left without an object,
    // and the flags must then be as before the attempt.
    EXPECT_EQ(nullptr, open(25u, TRUE));
    EXPECT_EQ(1u, count(log(), "Channel Object memory alloc failed for channel 24!!\n"));
    for (UInt32 i = 0; i < JCORE_SWP_NUM_CH_OBJS; i++) {
        EXPECT_EQ(flags[i], SwpChannelMemPool[i].isAllocated) << i;
    }
    EXPECT_EQ(2u, SwpInstObjects[0].openCnt);
    Jcore_Handle d = open(22u, TRUE);
    ASSERT_NE(nullptr, d);
    const Jcore_SwpHandleObj *hd = static_cast<Jcore_SwpHandleObj *>(d);
    for (UInt32 ch = 0; ch < 22u; ch++) {
        // Channels 0 to 19 fill the gap left by b at 10 to 29; channels 20 and 21 go on at 60 and
        // 61.
        const UInt32 at = (ch < 20u) ? (10u + ch) : (60u + ch - 20u);
        ASSERT_EQ(&SwpChannelMemPool[at], hd->chObjs[ch]) << ch;
        EXPECT_EQ(ch, hd->chObjs[ch]->coreFmt.fmt.channelNum);
        EXPECT_EQ(720u, hd->chObjs[ch]->coreFmt.fmt.width);
        EXPECT_EQ(FALSE, hd->chObjs[ch]->state.isFormatSet);
    }
    // The entry after the last channel stays null.
    EXPECT_EQ(nullptr, hd->chObjs[22]);
}

} // namespace
