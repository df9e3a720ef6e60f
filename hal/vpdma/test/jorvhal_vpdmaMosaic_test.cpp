/*
 * Mosaic window splitter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/src/jorv_utils.h"
#include "hal/vpdma/jorvhal_vpdmaMosaic.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "trlx.h"

namespace {

Jorv_WinFormat win(UInt32 x, UInt32 y, UInt32 w, UInt32 h, UInt32 prio)
{
    Jorv_WinFormat f = {};
    f.winStartX = x;
    f.winStartY = y;
    f.winWidth = w;
    f.winHeight = h;
    f.priority = prio;
    return f;
}

struct Piece {
    UInt32 x, y, w, h;
    UInt32 actual;
    UInt32 freeChan;   /* checked when actual is 0 */
    UInt32 frameIndex;
    UInt32 bufX, bufY;
};

class MosaicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, JorvUtils_init(NULL));
        ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(0, JorvHal_vpdmaInitMosaic()); }));
    }
    Int32 split(std::vector<Jorv_WinFormat> windows, UInt32 maxPieces = 16u, UInt32 frameW = 1920u,
                UInt32 frameH = 1080u)
    {
        wins_ = windows;
        Jorv_MultiWinParams mw = {0u, (UInt32)wins_.size(), wins_.data()};
        pieces_.assign(maxPieces < 16u ? 16u : maxPieces, JorvHal_VpdmaMosaicWinFmt());
        perRow_.assign(JORV_CFG_MAX_MULTI_WIN, -7);
        p_ = JorvHal_VpdmaMosaicSplitWinParam();
        p_.splitWindows = pieces_.data();
        p_.frameWidth = frameW;
        p_.frameHeight = frameH;
        p_.maxNumSplitWindows = maxPieces;
        p_.getNoWinsPerRow = 1u;
        p_.numWindowsPerRow = perRow_.data();
        Int32 r = -99;
        EXPECT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaSetupMosaicCfg(&mw, &p_); }));
        return r;
    }
    void expectPieces(const std::vector<Piece> &want)
    {
        ASSERT_EQ(p_.numSplitWindows, (Int32)want.size());
        for (size_t i = 0; i < want.size(); i++) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const JorvHal_VpdmaMosaicWinFmt &g = pieces_[i];
            EXPECT_EQ(g.startX, want[i].x);
            EXPECT_EQ(g.startY, want[i].y);
            EXPECT_EQ(g.width, want[i].w);
            EXPECT_EQ(g.height, want[i].h);
            EXPECT_EQ(g.isActualChanReq, want[i].actual);
            if (!want[i].actual) {
                EXPECT_EQ(g.freeChanIndex, want[i].freeChan);
            }
            EXPECT_EQ(g.frameIndex, want[i].frameIndex);
            EXPECT_EQ(g.ipWindowFmt, &wins_[want[i].frameIndex]);
            EXPECT_EQ(g.bufferOffsetX, want[i].bufX);
            EXPECT_EQ(g.bufferOffsetY, want[i].bufY);
        }
    }
    std::vector<UInt32> lastWin() const
    {
        std::vector<UInt32> v;
        for (Int32 i = 0; i < p_.numSplitWindows; i++) v.push_back(pieces_[i].isLastWin);
        return v;
    }
    static bool printed(const char *t) { return sim::systemPrintText().find(t) != std::string::npos; }

    std::vector<Jorv_WinFormat> wins_;
    std::vector<JorvHal_VpdmaMosaicWinFmt> pieces_;
    std::vector<Int32> perRow_;
    JorvHal_VpdmaMosaicSplitWinParam p_;
};

TEST_F(MosaicTest, OneWindowIsOnePiece)
{
    EXPECT_EQ(0, split({win(0, 0, 720, 480, 0)}));
    expectPieces({{0, 0, 720, 480, 1, 0, 0, 0, 0}});
    EXPECT_EQ(lastWin(), std::vector<UInt32>({1}));
    EXPECT_EQ(p_.isDummyNeeded, 1u);
    EXPECT_EQ(p_.numFreeChans, 0);
    EXPECT_EQ(p_.numRows, 1);
    EXPECT_EQ(perRow_[0], 1);
}

TEST_F(MosaicTest, OddStartIsRefused)
{
    EXPECT_EQ(TRLX_EINVALID_PARAMS, split({win(101, 0, 720, 480, 0)}));
    EXPECT_TRUE(printed("Window 0 should start at even offset\n"));
}

TEST_F(MosaicTest, WindowOutsideTheFrameIsRefusedWithoutWrapping)
{
    EXPECT_EQ(TRLX_EINVALID_PARAMS, split({win(0, 0, 960, 540, 0), win(0xFFFFFF00u, 0, 0x200, 540, 0)}));
    EXPECT_TRUE(printed("Window 1 size > frame size"));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, split({win(0, 0xFFFFFFF0u, 64, 0x20, 0)}));
    /* The lists were emptied: the next split works. */
    EXPECT_EQ(0, split({win(0, 0, 64, 64, 0)}));
}

TEST_F(MosaicTest, FourQuadrantsRightToLeftPerRow)
{
    EXPECT_EQ(0, split({win(0, 0, 960, 540, 0), win(960, 0, 960, 540, 0), win(0, 540, 960, 540, 0),
                        win(960, 540, 960, 540, 0)}));
    expectPieces({{960, 0, 960, 540, 0, 0, 1, 0, 0},
                  {0, 0, 960, 540, 1, 0, 0, 0, 0},
                  {960, 540, 960, 540, 0, 1, 3, 0, 0},
                  {0, 540, 960, 540, 1, 0, 2, 0, 0}});
    EXPECT_EQ(p_.numFreeChans, 2);
    EXPECT_EQ(p_.numWindowsFirstRow, 2);
    EXPECT_EQ(p_.numRows, 2);
    EXPECT_EQ(perRow_[0], 2);
    EXPECT_EQ(perRow_[1], 2);
    EXPECT_EQ(lastWin(), std::vector<UInt32>({0, 0, 1, 0}));
    EXPECT_EQ(p_.isDummyNeeded, 0u);
}

TEST_F(MosaicTest, FrontWindowCutsTheBackgroundAndHidesItsPart)
{
    EXPECT_EQ(0, split({win(0, 0, 1920, 1080, 1), win(400, 300, 200, 200, 0)}));
    expectPieces({{0, 0, 1920, 300, 1, 0, 0, 0, 0},
                  {600, 300, 1320, 200, 0, 0, 0, 600, 300},
                  {400, 300, 200, 200, 0, 1, 1, 0, 0},
                  {0, 300, 400, 200, 1, 0, 0, 0, 300},
                  {0, 500, 1920, 580, 1, 0, 0, 0, 500}});
    EXPECT_EQ(p_.numFreeChans, 2);
    EXPECT_EQ(p_.numRows, 3);
    EXPECT_EQ(lastWin(), std::vector<UInt32>({0, 0, 0, 0, 1}));
    EXPECT_EQ(p_.isDummyNeeded, 0u);
    EXPECT_EQ(perRow_[0], 1);
    EXPECT_EQ(perRow_[1], 3);
    EXPECT_EQ(perRow_[2], 1);
}

TEST_F(MosaicTest, SamePriorityOverlapIsNotCut)
{
    EXPECT_EQ(0, split({win(0, 0, 800, 400, 0), win(400, 0, 800, 400, 0)}));
    expectPieces({{400, 0, 800, 400, 0, 0, 1, 0, 0}, {0, 0, 800, 400, 1, 0, 0, 0, 0}});
    EXPECT_EQ(p_.isDummyNeeded, 1u);
}

TEST_F(MosaicTest, TooManyPiecesForTheCallersArray)
{
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, split({win(0, 0, 960, 540, 0), win(960, 0, 960, 540, 0),
                                            win(0, 540, 960, 540, 0), win(960, 540, 960, 540, 0)},
                                           3u));
    EXPECT_EQ(0, split({win(0, 0, 64, 64, 0)}));
}

TEST_F(MosaicTest, MoreRowsThanTheSplitterHoldsIsAnError)
{
    std::vector<Jorv_WinFormat> w;
    for (UInt32 i = 0; i < 70u; i++) w.push_back(win(0, i * 8u, 64, 8, 0));
    pieces_.clear();
    EXPECT_EQ(TRLX_EINVALID_PARAMS, split(w, 128u));
    EXPECT_TRUE(sim::parks().empty());
}

TEST_F(MosaicTest, EmptyLayoutAndNotInitialised)
{
    EXPECT_EQ(TRLX_EINVALID_PARAMS, split({}));
    EXPECT_TRUE(printed("Could not make splitter list"));
    ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(0, JorvHal_mosaicDeInit()); }));
    EXPECT_EQ(-9, split({win(0, 0, 64, 64, 0)}));
    EXPECT_TRUE(printed("Not Initialized "));
    ASSERT_TRUE(sim::runInTask([] { EXPECT_EQ(-9, JorvHal_mosaicDeInit()); }));
}

TEST(MosaicInit, FailedStartUpLeavesNoListBehind)
{
    ASSERT_EQ(0, JorvUtils_init(NULL));
    sim::failNth(sim::Resource::Semaphore, 1u);
    ASSERT_TRUE(sim::runInTask([] { EXPECT_EQ(TRLX_EALLOC, JorvHal_vpdmaInitMosaic()); }));
    EXPECT_NE(sim::systemPrintText().find("Could not create semaphore"), std::string::npos);
    /* The four lists went back to the pool: a second start-up succeeds and all 150 lists remain. */
    ASSERT_TRUE(sim::runInTask([] {
        ASSERT_EQ(0, JorvHal_vpdmaInitMosaic());
        std::vector<JorvUtils_Handle> h;
        for (UInt32 i = 0; i < 146u; i++) {
            h.push_back(JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM));
            EXPECT_NE(h.back(), nullptr) << i;
        }
        EXPECT_EQ(JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM), nullptr);
        for (JorvUtils_Handle x : h) {
            if (x != NULL) JorvUtils_deleteLinkList(x);
        }
    }));
}

TEST_F(MosaicTest, SecondInitIsRefused)
{
    ASSERT_TRUE(sim::runInTask([] { EXPECT_EQ(-9, JorvHal_vpdmaInitMosaic()); }));
}

} // namespace
