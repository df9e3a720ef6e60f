/*
 * Capture statistics: the reset at start and the exact lines of the
 * advanced statistics print.
 */
#include <string>

#include "drivers/capture/test/jorv_captTestUtil.h"

namespace {

using capttest::CaptTest;
using capttest::printed;

class CaptStats : public CaptTest {
protected:
    // The results are checked with EXPECT because the ASSERT macros return without a value and
    // cannot be used in a function that returns a pointer.
    Jorv_CaptObj *twoStreams()
    {
        Jorv_CaptCreateParams *a = args();
        Jorv_CaptCreateStatus *st = status();
        EXPECT_NE(nullptr, create(0, a, st));
        EXPECT_EQ(TRLX_SOK, st->retVal);
        return &gJorv_captCommonObj.captureObj[0];
    }
    static void print(UInt32 ms)
    {
        // Clearing the text first means that a match, or a missing line, can only come from this
        // print.
        sim::clearSystemPrint();
        ASSERT_TRUE(sim::runInTask([ms] { Jorv_captPrintAdvancedStatistics(ms); }));
    }
};

// Column 0112 reads as instance 0, stream 1, channel 12. Over 10 seconds 250 gives a rate of 25,
// and 125 fields give 12.5, printed as 12 because the division drops the fraction.
TEST_F(CaptStats, RatesAndTheChannelColumn)
{
    Jorv_CaptObj *o = twoStreams();
    /* The print walks the create record's streams and channels. */
    o->createArgs.numCh = 16;
    o->createArgs.numStream = 2;
    Jorv_CaptChObj *ch = &o->chObj[1][12];
    ch->captureFrameCount = 240;
    ch->droppedFrameCount = 10;
    ch->fieldCount[0] = 125;
    ch->fieldCount[1] = 125;
    ch->minRecvFrameWidth = 720;
    ch->maxRecvFrameWidth = 720;
    ch->minRecvFrameHeight = 240;
    ch->maxRecvFrameHeight = 244;
    print(10000);
    EXPECT_TRUE(printed(" 0112 |     250     125     125     25    12    12  720 /  720  240 /  244      10          0 0/0 (0/0)\r\n"))
        << sim::systemPrintText();
    EXPECT_TRUE(printed(" *** Capture Driver Advanced Statistics *** \r\n"));
    EXPECT_TRUE(printed(" VIP Capture Port 0 | DescMissMatch1 = 0, DescMissMatch2 = 0 , DescMissMatch3 = 0 \n"));
    EXPECT_FALSE(printed(" VIP Capture Port 1 |")) << "a free instance";
    EXPECT_FALSE(printed(" 0000 |")) << "a channel that saw nothing";
    // 999 ms is less than one whole second, so the rates print as 0 while the counts stay as they
    // were.
    print(999);
    EXPECT_TRUE(printed(" 0112 |     250     125     125      0     0     0"));
    // The counts were raised for the print alone and go back to one, so that later walks of the
    // record do not take in 16 channels on two streams.
    o->createArgs.numCh = 1;
    o->createArgs.numStream = 1;
}

// The counters may pass the size of the logs. The print shows the full count of 600 but has to
// stop at entry 499, the last one stored.
TEST_F(CaptStats, ErrorDescriptorsAndStallsAreListedUpTo500)
{
    Jorv_CaptLmObj *lm = &gJorv_captLmObj;
    lm->errorDescCount = 600;
    for (UInt32 k = 0; k < 500; k++) {
        lm->errorDescInfo[k].vChannel = 150;
        lm->errorDescInfo[k].timestamp = k;
    }
    lm->listStallCount = 600;
    for (UInt32 k = 0; k < 500; k++) {
        // The offset of 1000 keeps the stall lines apart from the error lines: entry 499 reads
        // 1499 ms here and 499 ms there.
        lm->listStallTimestamp[k] = 1000 + k;
    }
    print(1000);
    EXPECT_TRUE(printed(" List Stall Count       : 600 \r\n"));
    EXPECT_TRUE(printed(" 499:      499 ms: VPDMA CH 150   0x  0 @ 0x00000000 descAddr:0x00000000\r\n"));
    EXPECT_FALSE(printed(" 500:      500 ms"));
    EXPECT_TRUE(printed(" 499:     1499 ms\r\n"));
    EXPECT_FALSE(printed(" 500:     1500 ms"));
    EXPECT_TRUE(printed(" VPDMA: LIST_BUSY   : 0x4810d00c = "));
}

TEST_F(CaptStats, AStartResetsTheCountersWhileResetStatisticsIsSet)
{
    Jorv_CaptObj *o = twoStreams();
    Jorv_CaptChObj *ch = &o->chObj[0][0];
    ch->captureFrameCount = 5;
    o->firstDescMissMatch = 3;
    // No start has run, so the list position is set by hand. The size returns to 0 before the
    // second call as well, so that both build their descriptors from the beginning of the list.
    o->listAddr = gJorv_captListMem;
    o->listSize = 0;
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captAddToList(o, ch); }));
    EXPECT_EQ(0u, ch->captureFrameCount);
    // The minimum width is reset to 0xFFFF, not 0, so that the next received frame can lower it.
    EXPECT_EQ(0xFFFFu, ch->minRecvFrameWidth);
    EXPECT_EQ(0u, o->firstDescMissMatch);
    o->resetStatistics = FALSE;
    ch->captureFrameCount = 5;
    o->listSize = 0;
    ASSERT_TRUE(sim::runInTask([&] { (void)Jorv_captAddToList(o, ch); }));
    EXPECT_EQ(5u, ch->captureFrameCount);
}

} // namespace
