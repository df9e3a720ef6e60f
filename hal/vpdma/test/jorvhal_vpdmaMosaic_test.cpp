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
    // Value-initialising clears every field before the five below are set, so the splitter sees
    // zeros in the rest of the window format.
    Jorv_WinFormat f = {};
    f.winStartX = x;
    f.winStartY = y;
    f.winWidth = w;
    f.winHeight = h;
    f.priority = prio;
    return f;
}

// One expected piece in the order the splitter must emit it. The first four fields place it in the
// output frame, while bufX and bufY say where its pixels start inside its own window: a background
// at 0,0 that is cut at x 600, y 300 gives a piece with offsets 600, 300.
struct Piece {
    UInt32 x, y, w, h;
    UInt32 actual;
    UInt32 freeChan;   /* checked when actual is 0 */
    UInt32 frameIndex;
    UInt32 bufX, bufY;
};

class MosaicTest : public ::testing::Test {
protected:
    // The utilities must be up before the splitter is initialised. An assertion inside the lambda
    // only leaves the lambda, and the outer one checks that the task itself came back.
    void SetUp() override
    {
        ASSERT_EQ(0, JorvUtils_init(NULL));
        ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(0, JorvHal_vpdmaInitMosaic()); }));
    }
    Int32 split(std::vector<Jorv_WinFormat> windows, UInt32 maxPieces = 16u, UInt32 frameW = 1920u,
                UInt32 frameH = 1080u)
    {
        // The windows are copied into the fixture because the pieces point back at them:
        // expectPieces compares ipWindowFmt with addresses inside wins_, so the array has to
        // outlive this call.
        wins_ = windows;
        Jorv_MultiWinParams mw = {0u, (UInt32)wins_.size(), wins_.data()};
        // At least 16 entries are allocated even for a smaller limit. With maxPieces 3, only
        // maxNumSplitWindows tells the splitter to stop, and a fourth piece would land in owned
        // memory instead of corrupting the heap.
        pieces_.assign(maxPieces < 16u ? 16u : maxPieces, JorvHal_VpdmaMosaicWinFmt());
        // The value -7 is no possible count, so a row the splitter never filled cannot pass for a
        // real result.
        perRow_.assign(JORV_CFG_MAX_MULTI_WIN, -7);
        // Starting from a fresh structure keeps the results of an earlier split in the same test
        // from being read as the results of this one.
        p_ = JorvHal_VpdmaMosaicSplitWinParam();
        p_.splitWindows = pieces_.data();
        p_.frameWidth = frameW;
        p_.frameHeight = frameH;
        p_.maxNumSplitWindows = maxPieces;
        p_.getNoWinsPerRow = 1u;
        p_.numWindowsPerRow = perRow_.data();
        // This value stays if the task ends before the call returns, and it matches none of the
        // codes the tests expect.
        Int32 r = -99;
        EXPECT_TRUE(sim::runInTask([&] { r = JorvHal_vpdmaSetupMosaicCfg(&mw, &p_); }));
        return r;
    }
    void expectPieces(const std::vector<Piece> &want)
    {
        // The count is asserted first because the loop indexes pieces_ by the expected list; on a
        // mismatch the helper returns before reading entries that were not produced.
        ASSERT_EQ(p_.numSplitWindows, (Int32)want.size());
        for (size_t i = 0; i < want.size(); i++) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const JorvHal_VpdmaMosaicWinFmt &g = pieces_[i];
            EXPECT_EQ(g.startX, want[i].x);
            EXPECT_EQ(g.startY, want[i].y);
            EXPECT_EQ(g.width, want[i].w);
            EXPECT_EQ(g.height, want[i].h);
            EXPECT_EQ(g.isActualChanReq, want[i].actual);
            // A piece that takes its window's actual channel has no meaningful free channel
            // number, so that field is compared for the other pieces only.
            if (!want[i].actual) {
                EXPECT_EQ(g.freeChanIndex, want[i].freeChan);
            }
            EXPECT_EQ(g.frameIndex, want[i].frameIndex);
            // The index and the pointer must name the same input window, in the order the caller
            // passed them and not in piece order.
            EXPECT_EQ(g.ipWindowFmt, &wins_[want[i].frameIndex]);
            EXPECT_EQ(g.bufferOffsetX, want[i].bufX);
            EXPECT_EQ(g.bufferOffsetY, want[i].bufY);
        }
    }
    std::vector<UInt32> lastWin() const
    {
        std::vector<UInt32> v;
        // Only the first numSplitWindows entries are read, since pieces_ is allocated larger than
        // the result.
        for (Int32 i = 0; i < p_.numSplitWindows; i++) v.push_back(pieces_[i].isLastWin);
        return v;
    }
    static bool printed(const char *t) { return sim::systemPrintText().find(t) != std::string::npos; }

    std::vector<Jorv_WinFormat> wins_;
    std::vector<JorvHal_VpdmaMosaicWinFmt> pieces_;
    std::vector<Int32> perRow_;
    // Holds raw pointers into pieces_ and perRow_. The next split reassigns both vectors, so
    // results have to be checked before splitting again.
    JorvHal_VpdmaMosaicSplitWinParam p_;
};

// The single piece is the only one of its row, so it takes the actual channel and no free channel
// is counted. The window ends at 720, 480, short of the 1920 x 1080 frame, and a dummy is
// expected; the quadrants below reach the frame's corner and need none.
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
    // The sum of start and width must not be taken in 32 bits: 0xFFFFFF00 + 0x200 wraps to 0x100,
    // which would look well inside a 1920 wide frame. The first window is valid, so the message
    // has to name window 1.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, split({win(0, 0, 960, 540, 0), win(0xFFFFFF00u, 0, 0x200, 540, 0)}));
    EXPECT_TRUE(printed("Window 1 size > frame size"));
    // The same wrap in the vertical direction: 0xFFFFFFF0 + 0x20 becomes 0x10.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, split({win(0, 0xFFFFFFF0u, 64, 0x20, 0)}));
    /* The lists were emptied: the next split works. */
    EXPECT_EQ(0, split({win(0, 0, 64, 64, 0)}));
}

TEST_F(MosaicTest, FourQuadrantsRightToLeftPerRow)
{
    EXPECT_EQ(0, split({win(0, 0, 960, 540, 0), win(960, 0, 960, 540, 0), win(0, 540, 960, 540, 0),
                        win(960, 540, 960, 540, 0)}));
    // Within a row the rightmost piece comes first and the leftmost one takes the actual channel.
    // Free channels are numbered on across rows, 0 in the top row and 1 in the bottom one, which
    // gives the count of 2.
    expectPieces({{960, 0, 960, 540, 0, 0, 1, 0, 0},
                  {0, 0, 960, 540, 1, 0, 0, 0, 0},
                  {960, 540, 960, 540, 0, 1, 3, 0, 0},
                  {0, 540, 960, 540, 1, 0, 2, 0, 0}});
    EXPECT_EQ(p_.numFreeChans, 2);
    EXPECT_EQ(p_.numWindowsFirstRow, 2);
    EXPECT_EQ(p_.numRows, 2);
    EXPECT_EQ(perRow_[0], 2);
    EXPECT_EQ(perRow_[1], 2);
    // The flag marks the piece that reaches the frame's bottom right corner, here the third in the
    // list and not the final entry.
    EXPECT_EQ(lastWin(), std::vector<UInt32>({0, 0, 1, 0}));
    EXPECT_EQ(p_.isDummyNeeded, 0u);
}

TEST_F(MosaicTest, FrontWindowCutsTheBackgroundAndHidesItsPart)
{
    EXPECT_EQ(0, split({win(0, 0, 1920, 1080, 1), win(400, 300, 200, 200, 0)}));
    // The lower priority number lies in front. The front window's edges at y 300 and 500 make
    // three rows of 300, 200 and 580 lines, and its edges at x 400 and 600 cut the middle row into
    // three. The background under the front window yields no piece. The front window itself is not
    // leftmost in its row, so it gets a free channel.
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
    // Both windows cover x 400 to 800, yet each stays one piece of its full 800 pixels, because
    // neither priority is in front of the other.
    expectPieces({{400, 0, 800, 400, 0, 0, 1, 0, 0}, {0, 0, 800, 400, 1, 0, 0, 0, 0}});
    EXPECT_EQ(p_.isDummyNeeded, 1u);
}

/* The pieces follow from where the windows are, not from the order they
 * come in: a 9 x 7 grid (and a 4 x 3 grid with a background behind it and a
 * window in front) in row order, reversed, by columns and shuffled gives
 * the same pieces, top row first, right to left, each from the same window. */
TEST_F(MosaicTest, ThePiecesDoNotDependOnTheOrderOfTheWindows)
{
    struct Geometry {
        UInt32 x, y, w, h, actual, freeChan, bufX, bufY;
        /* The window's place in the row-order layout. */
        UInt32 window;
        // Leaves the free channel out of the comparison when the actual channel is used, as
        // expectPieces does.
        bool operator==(const Geometry &o) const
        {
            return x == o.x && y == o.y && w == o.w && h == o.h && actual == o.actual &&
                   (actual != 0u || freeChan == o.freeChan) && bufX == o.bufX && bufY == o.bufY && window == o.window;
        }
    };
    for (const bool layered : {false, true}) {
        const UInt32 cols = layered ? 4u : 9u;
        const UInt32 rows = layered ? 3u : 7u;
        std::vector<Jorv_WinFormat> grid;
        for (UInt32 k = 0; k < cols * rows; k++) {
            // Window k sits in column k % cols and row k / cols, so in the nine-column grid window
            // 10 starts at 212, 154. The grid spans at most 1908 x 1078 and fits the default
            // frame.
            grid.push_back(win((k % cols) * 212u, (k / cols) * 154u, 212u, 154u, layered ? 1u : 0u));
        }
        // Priorities 2, 1 and 0 put the background behind the grid and the last window before it.
        // That window starts at 300, 100 and so crosses cell borders in both directions.
        if (layered) {
            grid.push_back(win(0, 0, 1920u, 1080u, 2u));
            grid.push_back(win(300u, 100u, 400u, 300u, 0u));
        }
        const UInt32 n = static_cast<UInt32>(grid.size());
        std::vector<std::vector<UInt32>> orders(4);
        for (UInt32 k = 0; k < n; k++) {
            orders[0].push_back(k);
            orders[1].push_back(n - 1u - k);
            orders[3].push_back((k * 5u) % n); /* 5 is prime to 63 and 14 */
        }
        for (UInt32 c = 0; c < cols; c++) {
            for (UInt32 r = 0; r < rows; r++) orders[2].push_back(r * cols + c);
        }
        // The column loops reach only the grid cells. Adding the background and the front window
        // here makes this order a full permutation too.
        for (UInt32 k = cols * rows; k < n; k++) orders[2].push_back(k);
        std::vector<Geometry> first;
        for (size_t o = 0; o < orders.size(); o++) {
            SCOPED_TRACE((layered ? "layered, order " : "grid, order ") + std::to_string(o));
            std::vector<Jorv_WinFormat> w;
            for (UInt32 k : orders[o]) w.push_back(grid[k]);
            // The plain grid alone gives 63 pieces, so the default limit of 16 would refuse it.
            ASSERT_EQ(0, split(w, 128u));
            std::vector<Geometry> got;
            for (Int32 i = 0; i < p_.numSplitWindows; i++) {
                const JorvHal_VpdmaMosaicWinFmt &g = pieces_[i];
                // The frameIndex counts in the shuffled input, so it is mapped back through the
                // order in use. In the reversed grid, input 0 is window 62. Without this step
                // equal layouts would compare as different.
                got.push_back({g.startX, g.startY, g.width, g.height, g.isActualChanReq, g.freeChanIndex,
                               g.bufferOffsetX, g.bufferOffsetY, orders[o][g.frameIndex]});
                EXPECT_EQ(g.ipWindowFmt, &wins_[g.frameIndex]);
            }
            if (0u == o) {
                first = got;
                if (!layered) {
                    /* Row by row from the top, right to left within a row. */
                    ASSERT_EQ(63u, got.size());
                    for (UInt32 i = 0; i < 63u; i++) {
                        // Piece 0 must come from window 8, the right end of the top row, and piece
                        // 9 from window 17, the right end of the next row.
                        EXPECT_EQ((i / 9u) * 9u + (8u - i % 9u), got[i].window) << i;
                    }
                    EXPECT_EQ(7, p_.numRows);
                    EXPECT_EQ(56, p_.numFreeChans); /* eight a row, numbered on */
                }
            } else {
                EXPECT_TRUE(first == got);
            }
        }
    }
}

TEST_F(MosaicTest, TooManyPiecesForTheCallersArray)
{
    // The quadrants need four pieces and the limit is three. The following split must succeed, so
    // the failed one may not leave its working lists filled.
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
    // The splitter is shut down in the middle of the test: afterwards both a split and a second
    // shutdown must answer -9.
    ASSERT_TRUE(sim::runInTask([] { ASSERT_EQ(0, JorvHal_mosaicDeInit()); }));
    EXPECT_EQ(-9, split({win(0, 0, 64, 64, 0)}));
    EXPECT_TRUE(printed("Not Initialized "));
    ASSERT_TRUE(sim::runInTask([] { EXPECT_EQ(-9, JorvHal_mosaicDeInit()); }));
}

// Uses no fixture, because its SetUp would already have initialised the splitter before the
// semaphore failure could be armed.
TEST(MosaicInit, FailedStartUpLeavesNoListBehind)
{
    ASSERT_EQ(0, JorvUtils_init(NULL));
    sim::failNth(sim::Resource::Semaphore, 1u);
    ASSERT_TRUE(sim::runInTask([] { EXPECT_EQ(TRLX_EALLOC, JorvHal_vpdmaInitMosaic()); }));
    EXPECT_NE(sim::systemPrintText().find("Could not create semaphore"), std::string::npos);
    /* A second start-up succeeds, and the splitter takes none of the 150 lists. */
    ASSERT_TRUE(sim::runInTask([] {
        ASSERT_EQ(0, JorvHal_vpdmaInitMosaic());
        std::vector<JorvUtils_Handle> h;
        // All 150 lists can be created only if neither the failed start-up nor the successful one
        // holds one. The refusal of one more below proves that 150 is the real limit, so a single
        // leaked list would show.
        for (UInt32 i = 0; i < 150u; i++) {
            h.push_back(JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM));
            EXPECT_NE(h.back(), nullptr) << i;
        }
        EXPECT_EQ(JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM), nullptr);
        for (JorvUtils_Handle x : h) {
            // The creation check above does not stop the test, so a failed handle can be in the
            // vector and is skipped.
            if (x != NULL) JorvUtils_deleteLinkList(x);
        }
    }));
}

TEST_F(MosaicTest, SecondInitIsRefused)
{
    ASSERT_TRUE(sim::runInTask([] { EXPECT_EQ(-9, JorvHal_vpdmaInitMosaic()); }));
}

} // namespace
