/*
 * Capture list building: descriptor and write-back slot positions of both
 * builders, the first buffers of a frame-storage channel, and the posts
 * with their plane check.
 */
#include <string>

#include "drivers/capture/test/jorv_captTestUtil.h"

namespace {

using capttest::CaptTest;

// The tests call the list builders directly on a created instance, which lets them inspect
// descriptors and slots before any start has run.
class CaptBuild : public CaptTest {
protected:
    // Creates a 4:2:0 instance with two planes and sets by hand the list fields the builders work
    // from. The returned object belongs to the driver's global table.
    Jorv_CaptObj *twoPlane(UInt32 inst)
    {
        Jorv_CaptCreateParams *a = args();
        a->outStreamInfo[0].dataFormat = TRLX_DF_YUV420SP_UV;
        a->outStreamInfo[0].pitch[1] = 1440;
        Jorv_CaptCreateStatus *st = status();
        EXPECT_NE(nullptr, create(inst, a, st));
        EXPECT_EQ(TRLX_SOK, st->retVal);
        Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[inst];
        // Each instance has its own block of list memory, so instance 1 begins one
        // JORV_CAPT_LIST_BLOCK_SIZE after instance 0. The builder appends at listSize, hence the
        // zero.
        o->listAddr = gJorv_captListMem + inst * JORV_CAPT_LIST_BLOCK_SIZE;
        o->listSize = 0;
        o->strVChCnt[0] = 2;
        return o;
    }
};

// A write-back slot has the same offset within its bank as its descriptor has in the list. With
// 32-byte descriptors, plane 1 sits at offset 32 in each of the eight banks.
TEST_F(CaptBuild, FieldStorageSlotsSitInTheBanksAtTheDescriptorsPositions)
{
    Jorv_CaptObj *o = twoPlane(1);
    Jorv_CaptChObj *ch = &o->chObj[0][0];
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captAddToList(o, ch); }));
    // Two planes of 32 bytes each.
    EXPECT_EQ(64u, o->listSize);
    for (UInt32 k = 0; k < 8; k++) {
        UInt8 *bank = o->listAddr + JORV_CAPT_DESC_AREA_SIZE + JORV_CAPT_WB_BANK_SIZE * k;
        EXPECT_EQ(bank, ch->writeDescAddr[0][k]);
        EXPECT_EQ(bank + 32, ch->writeDescAddr[1][k]);
        EXPECT_EQ(JORV_CAPT_DROP_FRAME_CHANNEL, ch->dropFrame[k].channelNum);
    }
    EXPECT_EQ(&ch->dropFrame[0], ch->tmpFrame.buf);
    EXPECT_EQ(JORV_STREAM_OWN, ch->tmpFrame.state) << "the driver's own, not the host's";
    // For instance 1 the expected map entry is 64, and the second plane carries index 1 within its
    // channel.
    EXPECT_EQ(o->instanceId * 64u, gJorv_captLmObj.vChannelInfo[ch->vChannelId[1]].vChannel2lChannelMap);
    EXPECT_EQ(1u, gJorv_captLmObj.vChannelInfo[ch->vChannelId[1]].vChannel2vChannelIdxMap);
}

/* Create refuses the pitches the descriptor builder would; should one reach
 * it all the same, the builder's refusal ends the list and the start. */
TEST_F(CaptBuild, ADescriptorTheBuilderRefusesFailsTheStart)
{
    Jorv_CaptObj *o = twoPlane(2);
    Jorv_CaptChObj *ch = &o->chObj[0][0];
    // Changed after create so that create's own check is passed. Only plane 1 is affected, which
    // is why one descriptor is still built before the refusal.
    ch->pitch[1] = 1448;
    Int32 built = TRLX_SOK;
    ASSERT_TRUE(sim::runInTask([&] { built = Jorv_captAddToList(o, ch); }));
    EXPECT_EQ(TRLX_EBADARGS, built);
    EXPECT_EQ(32u, o->listSize) << "the luma descriptor only";
    EXPECT_TRUE(capttest::printed("descriptor refused"));

    const UInt32 list = gJorv_captLmObj.hwListNum;
    const size_t before = sim::vpdma().postsOf(list).size();
    // The bad pitch is still in place, so the list building done by start meets the same refusal.
    // The instance must stay in the created state for the delete below to succeed.
    EXPECT_EQ(TRLX_EFAIL, inTask([&] { return Jorv_captStart(o); }));
    EXPECT_EQ(JORV_CAPT_STATE_CREATED, o->state);
    EXPECT_EQ(before, sim::vpdma().postsOf(list).size()) << "nothing posted";
    EXPECT_EQ(TRLX_SOK, del(o));
}

// Frame storage needs buffers for two frames at start. With nothing queued, both the previous and
// the next frame must fall back to the first drop frame.
TEST_F(CaptBuild, FrameStorageWithAnEmptyQueueArmsDropFrameZeroTwice)
{
    Jorv_CaptObj *o = twoPlane(0);
    Jorv_CaptChObj *ch = &o->chObj[0][0];
    ch->frameCapture = TRLX_BUF_FMT_FRAME;
    UInt8 *b = o->listAddr + JORV_CAPT_DESC_AREA_SIZE;
    constexpr UInt32 kBank = JORV_CAPT_WB_BANK_SIZE;
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captAddFrmToList(o, ch, b); }));
    for (UInt32 k = 0; k < 8; k++) {
        EXPECT_EQ(b + kBank * k, ch->writeDescAddr[0][k]);
        EXPECT_EQ(b + 32 + kBank * k, ch->writeDescAddr[1][k]);
    }
    /* Three sets of two planes: field 0 and 1 of the first frame in bank 0,
     * field 0 of the second frame in bank 1. */
    const UInt8 *expectedWb[3][2] = {{b, b + 32}, {b + 64, b + 96}, {b + kBank, b + kBank + 32}};
    // Each pass stands for one field. For set 1 and plane 1 the expected slot is b + 96: 64 for
    // the second field and 32 for the second plane.
    for (UInt32 set = 0; set < 3; set++) {
        for (UInt32 i = 0; i < 2; i++) {
            Jorv_CaptLmDataDescParseInfo p = {};
            p.descAddr = o->listAddr + 32 * i;
            p.vChannel = ch->vChannelId[i];
            p.vChannelIdx = static_cast<UInt16>(i);
            // Imitates the planes arriving one by one: 1 after the first, 2 after the second. It
            // returns to 0 after each set so that the next field starts afresh.
            ch->vChannelRecv = static_cast<UInt16>(i + 1);
            ASSERT_TRUE(sim::runInTask([&] { Jorv_captProgInitialFrms(o, ch, &p); }));
            const UInt32 *w = reinterpret_cast<const UInt32 *>(p.descAddr);
            // Word 4 of the descriptor holds the slot address combined with two low bits, 4 and 2.
            // The slot's word 3 must be reset to all ones.
            EXPECT_EQ(Jorv_ptrToAddr(expectedWb[set][i]) | 4u | 2u, w[4]) << "set " << set << " plane " << i;
            EXPECT_EQ(0xFFFFFFFFu, reinterpret_cast<const UInt32 *>(expectedWb[set][i])[3]);
        }
        ch->vChannelRecv = 0;
    }
    EXPECT_EQ(3u, ch->frameCaptureState);
    EXPECT_EQ(&ch->dropFrame[0], ch->prevFrame.buf);
    EXPECT_EQ(&ch->dropFrame[0], ch->nxtFrame.buf);
}

// One plane consumed without the other counts as a mismatch. The list is then posted a second
// time, and a second mismatch is counted without a third post.
TEST_F(CaptBuild, AnUnbalancedTwoPlanePostIsPostedAgain)
{
    Jorv_CaptObj *o = twoPlane(0);
    Jorv_CaptChObj *ch = &o->chObj[0][0];
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captAddToList(o, ch); }));
    // Set by hand instead of starting, so that the posts counted below come from the two submit
    // calls alone.
    o->state = JORV_CAPT_STATE_RUNNING;
    const UInt32 list = gJorv_captLmObj.hwListNum;
    // The simulated list reports only bit 0 as consumed, that is, one of the two planes.
    sim::vpdma().setConsumedMask(list, 0x01u);
    const size_t before = sim::vpdma().postsOf(list).size();
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captTskSubmitFrameList(); }));
    EXPECT_EQ(before, sim::vpdma().postsOf(list).size()) << "a field-storage instance is not posted by the frame post";
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captTskSubmitFieldList(); }));
    EXPECT_EQ(before + 2u, sim::vpdma().postsOf(list).size());
    EXPECT_EQ(1u, o->firstDescMissMatch);
    EXPECT_EQ(1u, o->secDescMissMatch);
    EXPECT_EQ(0x01u, o->descMask);
    o->state = JORV_CAPT_STATE_CREATED;
}

// Places the drop buffer at the very end of host memory, so the channel's span either fits exactly
// or runs 16 bytes past the end. The driver must refuse the buffer in the second case.
TEST_F(CaptBuild, TheDropBufferIsUsedOnlyWhereItHoldsWhatTheChannelWrites)
{
    // A field spans 287 pitches plus the last line: 64 * 287 + 704 = 19072 bytes. Merged fields
    // double the line step: 128 * 287 + 704 = 37440 bytes.
    constexpr UInt32 kPitch = 64;
    /* The last line: up to 352 YUYV pixels, the narrowest width code. */
    constexpr UInt32 kLine = 352u * 2u;
    UInt8 *end = static_cast<UInt8 *>(const_cast<void *>(sim::host::memBase())) + sim::host::HOST_MEM_SIZE;
    struct Case {
        const char *name;
        bool frame;
        UInt32 bytes; /* a field's span from the buffer's start */
    } cases[] = {
        {"field storage", false, kPitch * 287u + kLine},
        {"merged frame storage", true, kPitch * 2u * 287u + kLine},
    };
    for (const Case &c : cases) {
        for (UInt32 shorter = 0; shorter <= 16u; shorter += 16u) {
            SCOPED_TRACE(std::string(c.name) + (shorter ? ", 16 bytes short" : ""));
            Jorv_CaptCreateParams *a = args();
            a->outStreamInfo[0].pitch[0] = kPitch;
            a->outStreamInfo[0].maxOutHeight = JORV_CAPT_MAX_OUT_HEIGHT_288_LINES;
            Jorv_CaptCreateStatus *st = status();
            ASSERT_NE(nullptr, create(0, a, st));
            Jorv_CaptObj *o = &gJorv_captCommonObj.captureObj[0];
            o->listAddr = gJorv_captListMem;
            o->listSize = 0;
            Jorv_CaptChObj *ch = &o->chObj[0][0];
            ch->frameCapture = c.frame ? TRLX_BUF_FMT_FRAME : TRLX_BUF_FMT_FIELD;
            ch->fieldsMerged = c.frame ? TRUE : FALSE;
            // Moving the start up by 16 bytes leaves the buffer that much too short.
            UInt8 *drop = end - c.bytes + shorter;
            gJorv_captCommonObj.dropDataAddr = drop;
            // Cleared on each pass, otherwise the message of an earlier short case would satisfy
            // the check below.
            sim::clearSystemPrint();
            ASSERT_TRUE(sim::runInTask([&] {
                if (c.frame) {
                    (void)Jorv_captAddFrmToList(o, ch, o->listAddr + JORV_CAPT_DESC_AREA_SIZE);
                } else {
                    (void)Jorv_captAddToList(o, ch);
                }
            }));
            for (UInt32 k = 0; k < JORV_CAPT_DROP_FRAMES; k++) {
                EXPECT_EQ(shorter ? nullptr : drop, ch->dropFrame[k].addr[0][0]);
                // Only merged frame storage uses a second field address, and both fields may share
                // the buffer since its contents are discarded.
                EXPECT_EQ((c.frame && !shorter) ? drop : nullptr, ch->dropFrame[k].addr[1][0]);
            }
            EXPECT_EQ(0 != shorter, capttest::printed("too small for channel")) << "fields are discarded instead";
            // The address is global and would carry over into the next pass, which creates
            // instance 0 again.
            gJorv_captCommonObj.dropDataAddr = NULL;
            EXPECT_EQ(TRLX_SOK, del(o));
        }
    }
}

} // namespace
