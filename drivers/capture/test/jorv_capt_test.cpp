/*
 * Capture driver create and delete: the argument checks (a refused create
 * changes nothing), the channel objects and their VPDMA channels, the map of
 * application channel numbers, the VIP path and its release.
 */
#include <functional>

#include "drivers/capture/test/jorv_captTestUtil.h"

namespace {

using capttest::CaptTest;

// Exercises capture create and delete through the host's view and the driver's own state together.
// A test takes a valid argument record from the fixture, changes what it is about, runs the create
// in a task, and reads the result from the status record, which starts at 0x5A5A so that an
// unwritten status shows. It then looks straight into gJorv_captCommonObj for the instance state,
// the channel objects and the channel number map. Instances outlive a create call, so the loops
// delete each one before the next row uses the same instance number.
struct CreateCase {
    const char *name;
    // Runs on a fresh valid record after map entry [0][0] has been set to 7, so an edit may
    // overwrite that entry too.
    std::function<void(Jorv_CaptCreateParams *)> edit;
    // Also selects the extra check: a TRLX_EBADARGS row must leave the channel map untouched.
    Int32 expected;
};

class CaptCreate : public CaptTest {};

TEST_F(CaptCreate, GlobalHandleAndIdChecks)
{
    // Instance 0xFF yields the global handle, which is the number itself and no object; neither
    // arguments nor a status record are needed for it.
    EXPECT_EQ(reinterpret_cast<Tdrv_Handle>(0xFFu), create(0xFF, NULL, NULL));
    Jorv_CaptCreateStatus *st = status();
    EXPECT_EQ(nullptr, create(4, args(), st));
    EXPECT_EQ(TRLX_EBADARGS, st->retVal);
    // Put back to the marker so that the next TRLX_EBADARGS is known to come from the next call
    // and not from the previous one.
    st->retVal = 0x5A5A;
    EXPECT_EQ(nullptr, create(0, NULL, st));
    EXPECT_EQ(TRLX_EBADARGS, st->retVal);
    st->retVal = 0x5A5A;
    EXPECT_EQ(nullptr, create(0, args(), st, 0x101));
    EXPECT_EQ(TRLX_EBADARGS, st->retVal);
    // Without a status record there is nowhere to write an error, so the NULL handle is the only
    // answer.
    EXPECT_EQ(nullptr, create(0, args(), NULL));
    EXPECT_EQ(JORV_CAPT_STATE_FREE, gJorv_captCommonObj.captureObj[0].state);
}

TEST_F(CaptCreate, RefusedRecordsAsATable)
{
    // Each row breaks a record that is otherwise valid. TRLX_EBADARGS marks refusals by the
    // argument checks, TRLX_EFAIL those of later steps such as the allocator or the scaler set-up.
    const CreateCase cases[] = {
        {"numStream 0", [](Jorv_CaptCreateParams *a) { a->numStream = 0; }, TRLX_EBADARGS},
        {"numStream 5", [](Jorv_CaptCreateParams *a) { a->numStream = 5; }, TRLX_EBADARGS},
        {"numCh 0", [](Jorv_CaptCreateParams *a) { a->numCh = 0; }, TRLX_EBADARGS},
        {"numCh 17", [](Jorv_CaptCreateParams *a) { a->numCh = 17; }, TRLX_EBADARGS},
        {"map entry 256", [](Jorv_CaptCreateParams *a) { a->channelNumMap[0][0] = 256; }, TRLX_EBADARGS},
        {"9 line-multiplexed channels",
         [](Jorv_CaptCreateParams *a) {
             a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_EMBEDDED_SYNC;
             // Nine is within the general channel limit that the 17-channel row probes, so this
             // row reaches the tighter limit of line multiplexing.
             a->numCh = 9;
         },
         TRLX_EBADARGS},
        {"33 descriptors",
         [](Jorv_CaptCreateParams *a) {
             a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC;
             // Sixteen channels with two planes each already take 32 descriptors, and the second
             // stream adds more.
             a->numCh = 16;
             a->numStream = 2;
             a->outStreamInfo[0].dataFormat = TRLX_DF_YUV420SP_UV;
         },
         TRLX_EBADARGS},
        /* One DMA channel serves a single-channel mode: every further
         * channel would share it. */
        {"2 channels in single-channel mode 0", [](Jorv_CaptCreateParams *a) { a->numCh = 2; }, TRLX_EBADARGS},
        {"16 channels in discrete-sync mode 6",
         [](Jorv_CaptCreateParams *a) {
             a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_DISCRETE_SYNC_ACTVID_VSYNC;
             a->numCh = 16;
         },
         TRLX_EBADARGS},
        /* Pitches the DMA engine's line stride cannot hold. */
        {"pitch 1448, not a multiple of 16", [](Jorv_CaptCreateParams *a) { a->outStreamInfo[0].pitch[0] = 1448; },
         TRLX_EBADARGS},
        {"pitch 66976, beyond 16 bits (1440 in them)",
         [](Jorv_CaptCreateParams *a) { a->outStreamInfo[0].pitch[0] = 0x10000u + 1440u; }, TRLX_EBADARGS},
        {"4:2:0 chroma pitch 1441",
         [](Jorv_CaptCreateParams *a) {
             a->outStreamInfo[0].dataFormat = TRLX_DF_YUV420SP_UV;
             // The luma pitch stays at a valid 1440, so the refusal has to come from the check of
             // the second plane.
             a->outStreamInfo[0].pitch[1] = 1441;
         },
         TRLX_EBADARGS},
        {"second stream's pitch 8",
         [](Jorv_CaptCreateParams *a) {
             // The first stream stays valid, which shows that the pitch check runs over every
             // stream in use and not just the first.
             a->numStream = 2;
             a->outStreamInfo[1].dataFormat = TRLX_DF_RAW_VBI;
             a->outStreamInfo[1].pitch[0] = 8;
         },
         TRLX_EBADARGS},
        {"sub-frame without callback",
         [](Jorv_CaptCreateParams *a) {
             // The callback is still NULL from the clearing in args(), while the line count is
             // plausible.
             a->outStreamInfo[0].subFrameModeEnable = 1;
             a->outStreamInfo[0].numLinesInSubFrame = 64;
         },
         TRLX_EBADARGS},
        {"sub-frame 576 of 576 lines",
         [](Jorv_CaptCreateParams *a) {
             a->outStreamInfo[0].subFrameModeEnable = 1;
             a->outStreamInfo[0].subFrameCb = reinterpret_cast<TRLX_SubFrameCbFxn>(0x1000u);
             a->outStreamInfo[0].maxOutHeight = JORV_CAPT_MAX_OUT_HEIGHT_576_LINES;
             // A sub-frame has to be smaller than the frame: 576 lines of a 576-line frame would
             // leave nothing to divide.
             a->outStreamInfo[0].numLinesInSubFrame = 576;
         },
         TRLX_EBADARGS},
        {"sub-frame with 2 channels",
         [](Jorv_CaptCreateParams *a) {
             a->numCh = 2;
             a->outStreamInfo[0].subFrameModeEnable = 1;
             a->outStreamInfo[0].subFrameCb = reinterpret_cast<TRLX_SubFrameCbFxn>(0x1000u);
             a->outStreamInfo[0].numLinesInSubFrame = 64;
         },
         TRLX_EBADARGS},
        {"sub-frame in mode 1",
         [](Jorv_CaptCreateParams *a) {
             // One channel and a callback are given, so the multiplexed mode is the only thing
             // wrong with this sub-frame request.
             a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_EMBEDDED_SYNC;
             a->outStreamInfo[0].subFrameModeEnable = 1;
             a->outStreamInfo[0].subFrameCb = reinterpret_cast<TRLX_SubFrameCbFxn>(0x1000u);
             a->outStreamInfo[0].numLinesInSubFrame = 64;
         },
         TRLX_EBADARGS},
        {"parser port record outside host memory",
         [](Jorv_CaptCreateParams *a) { a->vipParserPortConfig = reinterpret_cast<Jorv_VipPortConfig *>(0x100u); },
         TRLX_EBADARGS},
        {"scaler coefficients outside host memory",
         [](Jorv_CaptCreateParams *a) {
             Jorv_CaptScCoeffParams *c = sim::host::allocRecord<Jorv_CaptScCoeffParams>();
             // The outer record lies in host memory and only the pointer inside it does not, so
             // this row needs the check to follow nested pointers.
             c->coeffPtr = reinterpret_cast<Ptr>(0x200u);
             a->scParams.scCoeffConfig = c;
         },
         TRLX_EBADARGS},
        /* Each host byte of a create is read once. */
        {"scaler record laid over the colour-space record",
         [](Jorv_CaptCreateParams *a) {
             // The block is large enough for both records in full. The scaler record starts 8
             // bytes in, so it stays inside host memory and overlap is the only ground for
             // refusal.
             auto *both = static_cast<UInt8 *>(sim::host::alloc(sizeof(Jorv_CscConfig) + sizeof(Jorv_ScConfig), 4u));
             memset(both, 0, sizeof(Jorv_CscConfig) + sizeof(Jorv_ScConfig));
             a->cscConfig = reinterpret_cast<Jorv_CscConfig *>(both);
             a->scParams.scConfig = reinterpret_cast<Jorv_ScConfig *>(both + 8u);
         },
         TRLX_EBADARGS},
        {"colour-space coefficients laid over the parser port record",
         [](Jorv_CaptCreateParams *a) {
             Jorv_VipPortConfig *port = sim::host::allocRecord<Jorv_VipPortConfig>();
             Jorv_CscConfig *csc = sim::host::allocRecord<Jorv_CscConfig>();
             // Two records of different types share one address, which may not be treated as the
             // same record named twice.
             csc->coeff = reinterpret_cast<Jorv_CscCoeff *>(port);
             a->vipParserPortConfig = port;
             a->cscConfig = csc;
         },
         TRLX_EBADARGS},
        {"UYVY output", [](Jorv_CaptCreateParams *a) { a->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_UYVY; },
         TRLX_EFAIL},
        {"24-bit YUV 4:4:4 (the allocator refuses)",
         [](Jorv_CaptCreateParams *a) {
             a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_24BIT;
             a->inDataFormat = TRLX_DF_YUV444I;
             a->outStreamInfo[0].dataFormat = TRLX_DF_YUV444I;
         },
         TRLX_EFAIL},
        {"scaling up",
         [](Jorv_CaptCreateParams *a) {
             // The crop is 720 pixels wide and the output 800. The scaler is enabled on the
             // stream, so its set-up runs during the create and refuses.
             a->outStreamInfo[0].scEnable = 1;
             a->scParams.inWidth = 720;
             a->scParams.inHeight = 240;
             a->scParams.inCropCfg = {0, 0, 720, 240};
             a->scParams.outWidth = 800;
             a->scParams.outHeight = 240;
         },
         TRLX_EFAIL},
    };
    for (const CreateCase &c : cases) {
        SCOPED_TRACE(c.name);
        Jorv_CaptCreateParams *a = args();
        a->channelNumMap[0][0] = 7;
        c.edit(a);
        // A marker in the map entry that a successful create would overwrite with the logical
        // channel number of instance 0.
        gJorv_captCommonObj.trlvChannelNum2lChannelNumMap[7] = 0x55;
        Jorv_CaptCreateStatus *st = status();
        EXPECT_EQ(nullptr, create(0, a, st));
        EXPECT_EQ(c.expected, st->retVal);
        EXPECT_EQ(JORV_CAPT_STATE_FREE, gJorv_captCommonObj.captureObj[0].state);
        // TRLX_EFAIL rows get past the argument checks, so nothing is claimed about the map for
        // them.
        if (TRLX_EBADARGS == c.expected) {
            EXPECT_EQ(0x55, gJorv_captCommonObj.trlvChannelNum2lChannelNumMap[7]) << "map unchanged";
        }
        /* The instance holds nothing: a valid create of it succeeds. */
        Jorv_CaptCreateStatus *ok = status();
        Tdrv_Handle h = create(0, args(), ok);
        ASSERT_EQ(TRLX_SOK, ok->retVal);
        EXPECT_EQ(TRLX_SOK, del(h));
    }
}

/* The width code and the widest line of a stream's descriptors: the
 * narrowest code whose lines are at least as wide as the pitch holds (a
 * source the pitch holds is never cut), none above the widest code; a line
 * then takes up to the code's pixels (2,047 without one). */
TEST_F(CaptCreate, TheWidthCodeIsTheNarrowestThatHoldsThePitch)
{
    // YUYV takes 2 bytes a pixel: pitch 1440 holds 720 pixels, the narrowest fitting code is 768,
    // and a line is 768 * 2 = 1536 bytes. Pitch 3856 holds 1928 pixels, more than the 1920 code,
    // so no code applies and a line is 2047 * 2 = 4094 bytes.
    struct Case {
        const char *name;
        UInt32 df;
        // The second pitch counts only for formats with a second plane: the first row's 7 is no
        // multiple of 16 and is still accepted, because YUYV has one plane.
        UInt32 pitch0, pitch1;
        UInt16 code;
        // The code's pixel count times the bytes per pixel, 2 for YUYV, 1 for a 4:2:0 plane and 3
        // for RGB. It can exceed the pitch, as 704 does for pitch 64.
        UInt32 lineBytes;
    } cases[] = {
        {"YUYV pitch 64", TRLX_DF_YUV422I_YUYV, 64, 7, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_352_PIXELS, 704},
        {"YUYV pitch 0", TRLX_DF_YUV422I_YUYV, 0, 0, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_352_PIXELS, 704},
        {"YUYV 352 pixels", TRLX_DF_YUV422I_YUYV, 704, 0, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_352_PIXELS, 704},
        {"YUYV 720 pixels", TRLX_DF_YUV422I_YUYV, 1440, 0, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_768_PIXELS, 1536},
        {"YUYV 1920 pixels", TRLX_DF_YUV422I_YUYV, 3840, 0, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1920_PIXELS, 3840},
        {"YUYV 1928 pixels", TRLX_DF_YUV422I_YUYV, 3856, 0, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_UNLIMITED, 4094},
        {"4:2:0, the narrower plane", TRLX_DF_YUV420SP_UV, 1920, 1280, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1280_PIXELS,
         1280},
        {"RGB 888, 1280 pixels", TRLX_DF_RGB24_888, 3840, 0, JORVHAL_VPDMA_OUTBOUND_MAX_WIDTH_1280_PIXELS, 3840},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Jorv_CaptCreateParams *a = args();
        a->outStreamInfo[0].dataFormat = c.df;
        a->outStreamInfo[0].pitch[0] = c.pitch0;
        a->outStreamInfo[0].pitch[1] = c.pitch1;
        // The source has to change with the output here; args() describes an 8-bit YUV input.
        if (TRLX_DF_RGB24_888 == c.df) {
            a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_24BIT;
            a->inDataFormat = TRLX_DF_RGB24_888;
        }
        Jorv_CaptCreateStatus *st = status();
        Tdrv_Handle h = create(0, a, st);
        ASSERT_EQ(TRLX_SOK, st->retVal);
        Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[0];
        Jorv_CaptChObj *ch = &o->chObj[0][0];
        EXPECT_EQ(c.code, ch->maxOutWidth);
        EXPECT_EQ(c.lineBytes, ch->maxLineBytes);
        // The list is pointed at the start of the list memory with size 0, so the descriptors
        // added next begin at listAddr, where the loop below reads them.
        o->listAddr = gJorv_captListMem;
        o->listSize = 0;
        ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captAddToList(o, ch); }));
        for (UInt32 i = 0; i < ch->vChannelNum; i++) {
            // A descriptor is 32 bytes, or eight words, and the width code occupies bits 4 to 6 of
            // word 5. With 4:2:0 both planes' descriptors must carry the same code.
            const UInt32 *w = reinterpret_cast<const UInt32 *>(o->listAddr + 32u * i);
            EXPECT_EQ(c.code, (w[5] >> 4) & 7u) << "the descriptor of plane " << i;
        }
        EXPECT_EQ(TRLX_SOK, del(h));
    }
}

TEST_F(CaptCreate, SixteenBitPortBFailsBeforeTheAllocator)
{
    Jorv_CaptCreateParams *a = args();
    a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_16BIT;
    Jorv_CaptCreateStatus *st = status();
    EXPECT_EQ(nullptr, create(1, a, st));
    EXPECT_EQ(TRLX_EFAIL, st->retVal);
    // The source is still invalid, so the create gave up before it filled in the allocator's
    // request.
    EXPECT_EQ(JCORE_VIP_IN_SRC_INVALID, gJorv_captCommonObj.captureObj[1].resAllocParams.inSrc);
}

TEST_F(CaptCreate, SecondCreateIsInUseAndDeleteFreesTheInstance)
{
    Jorv_CaptCreateStatus *st = status();
    Tdrv_Handle h = create(2, args(), st);
    ASSERT_EQ(TRLX_SOK, st->retVal);
    // The handle is the address of the instance object, which is why the fixture can delete
    // instances by address in TearDown.
    EXPECT_EQ(static_cast<Tdrv_Handle>(&gJorv_captCommonObj.captureObj[2]), h);
    EXPECT_EQ(JORV_CAPT_STATE_CREATED, gJorv_captCommonObj.captureObj[2].state);
    Jorv_CaptCreateStatus *st2 = status();
    EXPECT_EQ(nullptr, create(2, args(), st2));
    EXPECT_EQ(TRLX_EDEVICE_INUSE, st2->retVal);
    // The refused create must not reset the state of the instance that is already open.
    EXPECT_EQ(JORV_CAPT_STATE_CREATED, gJorv_captCommonObj.captureObj[2].state);
    EXPECT_EQ(TRLX_SOK, del(h));
    EXPECT_EQ(JORV_CAPT_STATE_FREE, gJorv_captCommonObj.captureObj[2].state);
    EXPECT_EQ(TRLX_EFAIL, del(h)) << "a free instance";
    // The global handle owns no instance, so deleting it succeeds with nothing to free.
    EXPECT_EQ(TRLX_SOK, del(reinterpret_cast<Tdrv_Handle>(0xFFu)));
}

/* A second initialisation while the driver is registered changes nothing:
 * the open instance keeps its lock, state and queues (before, the common
 * object was cleared under it and the new locks deleted again). */
TEST_F(CaptCreate, ASecondInitialisationKeepsTheOpenInstance)
{
    Jorv_CaptCreateStatus *st = status();
    Tdrv_Handle h = create(3, args(), st);
    ASSERT_EQ(TRLX_SOK, st->retVal);
    const Jorv_CaptObj &o = gJorv_captCommonObj.captureObj[3];
    const Semaphore_Handle lock = o.lock;
    // The live counts catch a lock or task that was created and left behind, which comparing the
    // handle alone would miss.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    const UInt32 tasks = sim::liveCount(sim::Resource::Task);
    EXPECT_EQ(TRLX_EDRIVER_INUSE, inTask([] { return Jorv_captInit(); }));
    EXPECT_EQ(lock, o.lock);
    EXPECT_EQ(JORV_CAPT_STATE_CREATED, o.state);
    EXPECT_EQ(sems, sim::liveCount(sim::Resource::Semaphore));
    EXPECT_EQ(tasks, sim::liveCount(sim::Resource::Task));
    EXPECT_EQ(TRLX_SOK, del(h));
}

TEST_F(CaptCreate, ChannelMapsFollowTheMultiplexing)
{
    struct MapCase {
        UInt32 mode;
        // Distance between the VPDMA channel numbers of neighbouring capture channels.
        UInt32 step;
    } cases[] = {
        {JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_LINE_MUX_EMBEDDED_SYNC, 2},
        {JORV_CAPT_VIDEO_CAPTURE_MODE_MULTI_CH_PIXEL_MUX_EMBEDDED_SYNC, 1},
    };
    for (const MapCase &c : cases) {
        Jorv_CaptCreateParams *a = args();
        a->videoCaptureMode = c.mode;
        a->numCh = 4;
        for (UInt32 ch = 0; ch < 4; ch++) {
            a->channelNumMap[0][ch] = 10 + ch;
        }
        Jorv_CaptCreateStatus *st = status();
        Tdrv_Handle h = create(3, a, st);
        ASSERT_EQ(TRLX_SOK, st->retVal);
        const Jorv_CaptObj &o = gJorv_captCommonObj.captureObj[3];
        // The first channel's number is the base, so the test depends on the spacing and not on
        // which port the instance uses.
        const UInt32 v = o.chObj[0][0].vChannelId[0];
        for (UInt32 ch = 0; ch < 4; ch++) {
            EXPECT_EQ(v + c.step * ch, static_cast<UInt32>(o.chObj[0][ch].vChannelId[0]));
            // Logical numbers are the instance times 64 plus the channel, so instance 3 gives 192
            // to 195. Application number 12 then maps to 194, whose VPDMA channel is v + 4 when
            // line multiplexed and v + 2 when pixel multiplexed.
            EXPECT_EQ(3u * 64u + ch, o.chObj[0][ch].lChannelNum);
            EXPECT_EQ(3u * 64u + ch, gJorv_captCommonObj.trlvChannelNum2lChannelNumMap[10 + ch]);
        }
        EXPECT_EQ(TRLX_SOK, del(h));
    }
}

TEST_F(CaptCreate, TiledIgnoredOnYuyvAndASharedNumberMapsToTheLaterInstance)
{
    Jorv_CaptCreateParams *a = args();
    a->outStreamInfo[0].memType = 1;
    a->outStreamInfo[0].maxOutHeight = 9;
    a->channelNumMap[0][0] = 42;
    Jorv_CaptCreateStatus *st = status();
    Tdrv_Handle h0 = create(0, a, st);
    ASSERT_EQ(TRLX_SOK, st->retVal);
    // Tiled memory is dropped for YUYV without an error, and the height given with it is dropped
    // too.
    EXPECT_EQ(0u, gJorv_captCommonObj.captureObj[0].chObj[0][0].memType);
    EXPECT_EQ(0u, gJorv_captCommonObj.captureObj[0].chObj[0][0].maxOutHeight);
    EXPECT_EQ(0u, gJorv_captCommonObj.trlvChannelNum2lChannelNumMap[42]);
    Jorv_CaptCreateParams *b = args();
    b->outStreamInfo[0].dataFormat = TRLX_DF_YUV420SP_UV;
    b->outStreamInfo[0].memType = 1;
    b->channelNumMap[0][0] = 42;
    Tdrv_Handle h2 = create(2, b, st);
    ASSERT_EQ(TRLX_SOK, st->retVal);
    EXPECT_EQ(1u, gJorv_captCommonObj.captureObj[2].chObj[0][0].memType);
    EXPECT_EQ(2u, gJorv_captCommonObj.captureObj[2].chObj[0][0].vChannelNum);
    // Instance 2, channel 0 is 2 * 64 = 128, which replaces the 0 that instance 0 had stored under
    // the same application number.
    EXPECT_EQ(128u, gJorv_captCommonObj.trlvChannelNum2lChannelNumMap[42]);
    EXPECT_EQ(TRLX_SOK, del(h0));
    EXPECT_EQ(TRLX_SOK, del(h2));
}

TEST_F(CaptCreate, HostRecordsAreReadOnceIntoTheInstance)
{
    Jorv_CaptCreateParams *a = args();
    Jorv_VipPortConfig *port = sim::host::allocRecord<Jorv_VipPortConfig>();
    // All ones leaves every field at the driver's default except the one set next.
    memset(port, 0xFF, sizeof(*port));
    port->disConfig.hsyncPol = 1;
    a->vipParserPortConfig = port;
    Jorv_CaptCreateStatus *st = status();
    Tdrv_Handle h = create(0, a, st);
    ASSERT_EQ(TRLX_SOK, st->retVal);
    const Jorv_CaptObj &o = gJorv_captCommonObj.captureObj[0];
    EXPECT_EQ(&o.hostCfg.vipPort, o.createArgs.vipParserPortConfig) << "the instance follows its own copy";
    // Changing the host's record after the create must not reach the driver; the copy still holds
    // 1.
    port->disConfig.hsyncPol = 0;
    EXPECT_EQ(1u, o.hostCfg.vipPort.disConfig.hsyncPol);
    EXPECT_EQ(TRLX_SOK, del(h));
}

} // namespace
