/*
 * Board side of the platform: board detection per board profile (probe
 * order, the drivers each board carries, the cached result), the VC board's
 * daughter card by its I/O expander, driver-chain failures, the probe
 * report, the decoder address table and the two video filters.
 */
#include <string.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "devices/test/jorv_deviceTestUtil.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "jorv_platform.h"
#include "platforms/src/jorv_platformCommon.h"
#include "platforms/test/jorv_platformTestUtil.h"
#include "platforms/zerb/src/jorv_platformZerbDevice.h"
#include "sim/board/board_profiles.h"

namespace {

using platformtest::inTask;
using platformtest::timesPrinted;

// Runs device initialisation against simulated boards and compares what it leaves behind: the
// board id, the driver table, the expander data, the printed report and the traffic on the board's
// I2C bus. SetUp puts the register models on the bus and completes the platform start-up, so a
// test begins with a platform whose board is still undetected. A test then selects a board, may
// break a device or a lock, and calls deviceInit. That order matters because the detection result
// is cached. The filter tests open the bus through a device test helper instead and call the
// filter functions directly.
class BoardTest : public SimTest {
protected:
    void SetUp() override
    {
        // The models go first, because the platform start-up already reads and writes registers.
        platformtest::attachModels();
        // A fatal failure in SetUp keeps googletest from running the test body, so no test works
        // on a half-initialised platform.
        ASSERT_EQ(inTask([] { return Jorv_platformInit(); }), TRLX_SOK);
    }

    // By default both I2C and probing are requested. The raw status is returned, so a test can
    // expect a failure as well as a success.
    static Int32 deviceInit(UInt32 i2c = 1u, UInt32 probing = 1u)
    {
        const Jorv_PlatformDeviceInitParams prms = {i2c, probing};
        // SetUp has already printed start-up messages. Clearing them here limits later
        // timesPrinted counts to this call.
        sim::clearSystemPrint();
        return inTask([&] { return Jorv_platformDeviceInit(&prms); });
    }

    // Reads the global driver table directly. Because the result is a set, comparing it with an
    // expected one shows surplus drivers as well as missing ones, but neither the slot order nor
    // an id held twice.
    static std::set<UInt32> registeredIds()
    {
        std::set<UInt32> ids;
        for (const Tdm_Driver &d : gTdmDriverObjects) {
            // The ops pointer is checked before the id is read through it on the next line.
            if ((d.isUsed != 0u) && (d.drvOps != nullptr)) {
                ids.insert(d.drvOps->drvId);
            }
        }
        return ids;
    }

    /* 7-bit addresses addressed on bus 2 since the log was cleared, in order. */
    static std::vector<UInt8> addressed()
    {
        std::vector<UInt8> out;
        for (const sim::I2cEvent &e : sim::i2cBus(sim::BOARD_I2C_BUS).log()) {
            // Address events are logged for absent devices too: ProbeOrder expects 0x58 first on a
            // board where nothing answers there. The list therefore shows attempts, not answers.
            if (e.kind == sim::I2cEvent::Kind::Address) {
                out.push_back(e.addr);
            }
        }
        return out;
    }
};

/* ------------------------------------------------------- the profiles */

struct ProfileCase {
    sim::Board board;
    Jorv_PlatformBoardId id;
    // The complete expected set, including the platform driver itself, which is registered
    // whichever board is found.
    std::set<UInt32> drivers;
    // Stays at the unknown revision for the boards that are not VC.
    Jorv_PlatformBoardRev vcCard;
    // 0x27 in each profile but revision B of the VC card, whose expander is found at 0x21.
    UInt32 vcIoExpAddr;
    std::vector<UInt8> answering; /* the probe report */
};

/* Test names show the case, not its bytes. */
void PrintTo(const ProfileCase &c, std::ostream *os)
{
    *os << sim::boardName(c.board);
}

class BoardProfileTest : public BoardTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(BoardProfileTest, DetectsTheBoardAndRegistersExactlyItsDrivers)
{
    const ProfileCase &c = GetParam();
    sim::selectBoard(c.board);
    EXPECT_EQ(deviceInit(), TRLX_SOK);
    EXPECT_EQ(gPlatformCommonObj.platBoardId, c.id);
    EXPECT_EQ(registeredIds(), c.drivers);
    EXPECT_EQ(gZerbBoardVer.vcCard, c.vcCard);
    EXPECT_EQ(gZerbBoardVer.vcIoExpAddr, c.vcIoExpAddr);
    // The same two values are expected for every profile, so they are constants here and not
    // fields of the case.
    EXPECT_EQ(gZerbBoardVer.caIoExpAddr, 0x21u);
    EXPECT_EQ(gZerbBoardVer.caCard, JORV_PLATFORM_BOARD_REV_UNKNOWN);

    // The expected report is rebuilt from the address list, which must therefore be in the order
    // of the scan, lowest address first.
    std::string report;
    for (UInt8 a : c.answering) {
        char line[64];
        // %x prints lower-case digits, so 0x5A becomes "0x5a" in the expected line.
        snprintf(line, sizeof line, " I2C2: Passed for address 0x%x !!! \r\n", a);
        report += line;
    }
    const std::string &all = sim::systemPrintText();
    const size_t first = all.find(" I2C2: Passed");
    // Cutting the text at the first hit, to the length of the expected report, requires the lines
    // to follow each other without anything in between. On the empty board there is no hit, and
    // substr with npos would throw, so an empty string is compared instead.
    EXPECT_EQ(first == std::string::npos ? std::string() : all.substr(first, report.size()), report);
    // The comparison above stops at the expected length. The count finds surplus lines printed
    // after it.
    EXPECT_EQ(timesPrinted(" I2C2: Passed"), c.answering.size());
    EXPECT_EQ(timesPrinted("Daughter card not detected"), (c.id == JORV_PLATFORM_BOARD_UNKNOWN) ? 1u : 0u);

    /* Detection ran once: asking again touches no bus. */
    sim::i2cBus(sim::BOARD_I2C_BUS).clearLog();
    EXPECT_EQ(Jorv_platformGetBoardId(), c.id);
    EXPECT_EQ(Jorv_platformGetBoardId(), c.id);
    EXPECT_TRUE(sim::i2cBus(sim::BOARD_I2C_BUS).log().empty());
}

// The Catalog row has a device answering at 0x21, the same address as the VC revision B expander,
// yet expects the card revision unknown and the expander address still 0x27. An answer at 0x21
// alone must not be taken for a VC card.
INSTANTIATE_TEST_SUITE_P(
    Profiles, BoardProfileTest,
    ::testing::Values(
        ProfileCase{sim::Board::Empty, JORV_PLATFORM_BOARD_UNKNOWN, {JORV_DRVID_PLATFORM},
                    JORV_PLATFORM_BOARD_REV_UNKNOWN, 0x27u, {}},
        ProfileCase{sim::Board::Vs, JORV_PLATFORM_BOARD_VS,
                    {JORV_DRVID_PLATFORM, JORV_DRVID_QUADEC, JORV_DRVID_SII9022A}, JORV_PLATFORM_BOARD_REV_UNKNOWN,
                    0x27u, {0x39u, 0x58u, 0x5Au, 0x5Cu, 0x5Eu}},
        ProfileCase{sim::Board::VcRevA, JORV_PLATFORM_BOARD_VC,
                    {JORV_DRVID_PLATFORM, JORV_DRVID_DIGITOR, JORV_DRVID_SII9135, JORV_DRVID_SII9022A},
                    JORV_PLATFORM_BOARD_REV_A, 0x27u, {0x27u, 0x2Cu, 0x30u, 0x34u, 0x39u, 0x5Du}},
        ProfileCase{sim::Board::VcRevB, JORV_PLATFORM_BOARD_VC,
                    {JORV_DRVID_PLATFORM, JORV_DRVID_DIGITOR, JORV_DRVID_SII9135, JORV_DRVID_SII9022A},
                    JORV_PLATFORM_BOARD_REV_B, 0x21u, {0x21u, 0x30u, 0x34u, 0x39u, 0x5Du}},
        ProfileCase{sim::Board::Catalog, JORV_PLATFORM_BOARD_CATALOG, {JORV_DRVID_PLATFORM, JORV_DRVID_DIGITOR},
                    JORV_PLATFORM_BOARD_REV_UNKNOWN, 0x27u, {0x21u, 0x5Du}}),
    [](const ::testing::TestParamInfo<ProfileCase> &info) {
        // googletest accepts only letters, digits and underscores in these names, so the dashes in
        // a board name are replaced.
        std::string n = sim::boardName(info.param.board);
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

/* Decoder, then receiver, then (no digitizer at port 2) the digitizer at
 * port 0; an empty table entry is never probed (address 0 is the general
 * call). */
TEST_F(BoardTest, ProbeOrder)
{
    // Catalog suits this test because nothing answers at 0x58 or 0x30, so detection has to go on
    // to its third candidate, 0x5D.
    sim::selectBoard(sim::Board::Catalog);
    // Probing is off, so the log holds the detection's own accesses and not those of an address
    // scan.
    EXPECT_EQ(deviceInit(1u, 0u), TRLX_SOK);
    const std::vector<UInt8> a = addressed();
    // Fatal, because begin() + 3 below would run past the end of a shorter list.
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(std::vector<UInt8>(a.begin(), a.begin() + 3), (std::vector<UInt8>{0x58u, 0x30u, 0x5Du}));
    EXPECT_EQ(std::count(a.begin(), a.end(), UInt8{0u}), 0);
    EXPECT_EQ(timesPrinted(" I2C2: Passed"), 0u); /* probing not asked for */
}

TEST_F(BoardTest, DecoderAndReceiverBothAnsweringIsAVsBoard)
{
    sim::selectBoard(sim::Board::Vs);
    // Adds the receiver to a board that already has the decoder, so that both detection steps
    // would succeed. The decoder's must win.
    sim::boardHdmiRx().attach(sim::i2cBus(sim::BOARD_I2C_BUS));
    EXPECT_EQ(deviceInit(1u, 0u), TRLX_SOK);
    EXPECT_EQ(gPlatformCommonObj.platBoardId, JORV_PLATFORM_BOARD_VS);
    EXPECT_EQ(registeredIds().count(JORV_DRVID_SII9135), 0u);
    // Undoes the attach above. The checks before it are EXPECTs, which do not leave the function,
    // so this line is reached even when one of them fails.
    sim::boardHdmiRx().detach(sim::i2cBus(sim::BOARD_I2C_BUS));
}

TEST_F(BoardTest, WithoutI2cNoBusAndUnknownBoard)
{
    sim::selectBoard(sim::Board::Vs);
    // Probing is requested but I2C is not. The empty log shows that the probing request alone
    // causes no bus traffic.
    EXPECT_EQ(deviceInit(0u, 1u), TRLX_SOK);
    EXPECT_TRUE(sim::i2cBus(sim::BOARD_I2C_BUS).log().empty());
    EXPECT_EQ(registeredIds(), (std::set<UInt32>{JORV_DRVID_PLATFORM}));
    // The selected board is a VS, yet the answer is unknown: without an open bus the board cannot
    // be told, and asking does not open one.
    EXPECT_EQ(Jorv_platformGetBoardId(), JORV_PLATFORM_BOARD_UNKNOWN);
    EXPECT_TRUE(sim::i2cBus(sim::BOARD_I2C_BUS).log().empty());
}

/* ------------------------------------------------ the VC daughter card */

TEST_F(BoardTest, VcCardAnsweringAtNeitherExpanderFailsTheInitialisation)
{
    sim::selectBoard(sim::Board::VcRevA);
    // Only the expander goes silent. The devices that identify the board still answer, so the id
    // is VC while the card's revision stays unknown.
    sim::boardVcExpanderA().absent = true;
    EXPECT_EQ(deviceInit(1u, 0u), TRLX_EFAIL);
    EXPECT_EQ(gPlatformCommonObj.platBoardId, JORV_PLATFORM_BOARD_VC);
    EXPECT_EQ(gZerbBoardVer.vcCard, JORV_PLATFORM_BOARD_REV_UNKNOWN);
    /* Both expander addresses were tried, each a two-byte read. */
    const std::vector<UInt8> a = addressed();
    ASSERT_GE(a.size(), 2u);
    // The card detection comes last, so its two attempts are the final entries of the log: 0x27
    // first, then 0x21.
    EXPECT_EQ(std::vector<UInt8>(a.end() - 2, a.end()), (std::vector<UInt8>{0x27u, 0x21u}));
    /* The drivers are registered all the same. */
    EXPECT_EQ(registeredIds().count(JORV_DRVID_DIGITOR), 1u);
}

TEST_F(BoardTest, VcCardIsDetectedOnce)
{
    // Revision B leaves the expander address at 0x21 rather than 0x27, so the last check also
    // shows that the repeated call does not put the address back.
    sim::selectBoard(sim::Board::VcRevB);
    ASSERT_EQ(deviceInit(1u, 0u), TRLX_SOK);
    ASSERT_EQ(gZerbBoardVer.vcCard, JORV_PLATFORM_BOARD_REV_B);
    sim::i2cBus(sim::BOARD_I2C_BUS).clearLog();
    EXPECT_EQ(inTask([] { return Jorv_platformZERBDetectVcCard(); }), TRLX_SOK);
    EXPECT_TRUE(sim::i2cBus(sim::BOARD_I2C_BUS).log().empty());
    EXPECT_EQ(gZerbBoardVer.vcIoExpAddr, 0x21u);
}

/* ------------------------------------------------- driver-chain failures */

TEST_F(BoardTest, FailedDriverStopsTheBoardsChain)
{
    sim::selectBoard(sim::Board::Vs);
    // Occupies the decoder driver's id, so that the real registration is refused as in use. The
    // record is static because the driver table keeps a pointer to it, which registeredIds
    // follows.
    static const TRLX_DrvOps squatter = {JORV_DRVID_QUADEC, nullptr, nullptr, nullptr,
                                         nullptr,           nullptr, nullptr, nullptr};
    ASSERT_EQ(TRLX_registerDriver(&squatter), TRLX_SOK);
    EXPECT_EQ(deviceInit(1u, 0u), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(timesPrinted(" ERROR src/jorv_platformZerbDevice:Jorv_quadecInit failed:"), 1u);
    // The transmitter comes after the decoder in the VS chain, so its absence shows that the chain
    // ended at the failure.
    EXPECT_EQ(registeredIds().count(JORV_DRVID_SII9022A), 0u);
}

TEST_F(BoardTest, CatalogGetsTheTransmitterOnlyOnTheOtherSoc)
{
    sim::selectBoard(sim::Board::Catalog);
    // Must follow SetUp, where the platform start-up stores the ZERB id. With that id the Catalog
    // profile registers no transmitter.
    gPlatformCommonObj.platformId = JORV_PLATFORM_ID_EVM_ZERA;
    EXPECT_EQ(deviceInit(1u, 0u), TRLX_SOK);
    EXPECT_EQ(registeredIds(), (std::set<UInt32>{JORV_DRVID_PLATFORM, JORV_DRVID_DIGITOR, JORV_DRVID_SII9022A}));
    EXPECT_NE(JorvPcfPortLock, nullptr); /* the filter driver's init runs on that SoC */
}

/* The digitizer's failure stays the result: the transmitter's success after
 * it does not overwrite it (nor does the transmitter init run). */
TEST_F(BoardTest, CatalogDigitizerFailureIsNotOverwritten)
{
    sim::selectBoard(sim::Board::Catalog);
    // On this SoC the Catalog chain has a transmitter step after the digitizer, which is the step
    // that could hide the failure.
    gPlatformCommonObj.platformId = JORV_PLATFORM_ID_EVM_ZERA;
    static const TRLX_DrvOps squatter = {JORV_DRVID_DIGITOR, nullptr, nullptr, nullptr,
                                         nullptr,            nullptr, nullptr, nullptr};
    ASSERT_EQ(TRLX_registerDriver(&squatter), TRLX_SOK);
    EXPECT_EQ(deviceInit(1u, 0u), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(timesPrinted(" ERROR src/jorv_platformZerbDevice:Jorv_digitorInit failed:"), 1u);
    EXPECT_EQ(registeredIds().count(JORV_DRVID_SII9022A), 0u);
}

TEST_F(BoardTest, LockFailureEndsAtOnce)
{
    sim::selectBoard(sim::Board::Vs);
    platformtest::attachModels();
    /* The platform lock, then the expander lock. */
    sim::failNth(sim::Resource::Semaphore, 2);
    EXPECT_EQ(deviceInit(), TRLX_EALLOC);
    EXPECT_TRUE(sim::i2cBus(sim::BOARD_I2C_BUS).log().empty());
    // The first semaphore was created normally, so the platform driver is registered. The second
    // failure ends the board part before it opens the bus.
    EXPECT_EQ(registeredIds(), (std::set<UInt32>{JORV_DRVID_PLATFORM}));
}

/* ------------------------------------------------------- address table */

TEST_F(BoardTest, DecoderAddressTable)
{
    // One row per decoder driver, indexed by port; 0 means no device at that port. The first row
    // is not ascending: port 1 is 0x5C and port 2 is 0x5A.
    const struct {
        UInt32 drvId;
        UInt8 addr[4];
    } rows[] = {{JORV_DRVID_QUADEC, {0x58u, 0x5Cu, 0x5Au, 0x5Eu}},
                {JORV_DRVID_DIGITOR, {0x5Du, 0u, 0u, 0u}},
                {JORV_DRVID_SII9135, {0u, 0u, 0x30u, 0u}}};
    for (const auto &r : rows) {
        for (UInt32 port = 0u; port < 4u; port++) {
            EXPECT_EQ(Jorv_platformZERBGetVidDecI2cAddr(r.drvId, port), r.addr[port]);
        }
        // Port 4 is the first one past the table and must give 0 instead of reading beyond the
        // row.
        EXPECT_EQ(Jorv_platformZERBGetVidDecI2cAddr(r.drvId, 4u), 0u);
    }
    // The transmitter is no decoder, so its id gives address 0 together with the debug message
    // checked next.
    EXPECT_EQ(Jorv_platformZERBGetVidDecI2cAddr(JORV_DRVID_SII9022A, 0u), 0u);
    EXPECT_TRUE(sim::debugLogContains("Invalid decoder ID\n"));
}

/* ------------------------------------------------------------- filters */

struct FilterCase {
    TRLX_Standard standard;
    // The one value expected in registers 1, 2 and 3 of the first filter.
    UInt8 filtra;
    UInt8 filtrbMode; /* bits 7:6 of port 0 */
};

void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << "standard " << c.standard;
}

class FilterTest : public BoardTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, StandardClassSetsBothFilters)
{
    const FilterCase &c = GetParam();
    // Takes the place of deviceInit: the filter calls need an open bus 2 but no detected board.
    extdevtest::openBoardBus(sim::Board::VcRevA);
    ASSERT_EQ(inTask([&] { return Jorv_platformEnableFiltra(c.standard, 2u); }), TRLX_SOK);
    EXPECT_EQ(extdevtest::writesOf(sim::boardFiltra()),
              (extdevtest::RegWrites{{1u, c.filtra}, {2u, c.filtra}, {3u, c.filtra}}));

    sim::IoExpanderModel &exp = sim::boardVcExpanderA();
    // Start values that show which bits survive. Of 0x35 the low four bits stay, bits 5:4 are
    // cleared and bits 7:6 take the mode, so 480P gives 0x05 | 0x80 = 0x85. The second port must
    // be written back unchanged as 0x99.
    exp.setPorts(0x35u, 0x99u);
    const UInt32 t0 = sim::ticks();
    ASSERT_EQ(inTask([&] { return Jorv_platformZerbEnableFiltrb(c.standard, 2u, 0x27u); }), TRLX_SOK);
    // A successful switch takes at least 500 ticks, while FilterFailures expects a failed one to
    // return sooner.
    EXPECT_GE(sim::ticks() - t0, 500u);
    ASSERT_EQ(exp.portWrites().size(), 1u);
    EXPECT_EQ(exp.portWrites()[0][0], static_cast<UInt8>(0x05u | c.filtrbMode));
    EXPECT_EQ(exp.portWrites()[0][1], 0x99u);
}

// Four classes, each with one pair of values: 0x04 with 0x00, 0x4C with 0x80, 0x94 with 0x40 and
// 0x9C with 0xC0. CIF shares the class of 720P and 1080I rather than that of NTSC.
INSTANTIATE_TEST_SUITE_P(Classes, FilterTest,
                         ::testing::Values(FilterCase{TRLX_STD_NTSC, 0x04u, 0x00u},
                                           FilterCase{TRLX_STD_D1, 0x04u, 0x00u},
                                           FilterCase{TRLX_STD_480P, 0x4Cu, 0x80u},
                                           FilterCase{TRLX_STD_VGA_85, 0x4Cu, 0x80u},
                                           FilterCase{TRLX_STD_1080I_60, 0x94u, 0x40u},
                                           FilterCase{TRLX_STD_720P_60, 0x94u, 0x40u},
                                           FilterCase{TRLX_STD_CIF, 0x94u, 0x40u},
                                           FilterCase{TRLX_STD_SXGA_85, 0x94u, 0x40u},
                                           FilterCase{TRLX_STD_1080P_50, 0x9Cu, 0xC0u},
                                           FilterCase{TRLX_STD_SXGAP_75, 0x9Cu, 0xC0u},
                                           FilterCase{TRLX_STD_UXGA_60, 0x9Cu, 0xC0u}));

TEST_F(BoardTest, FilterFailures)
{
    extdevtest::openBoardBus(sim::Board::VcRevA);
    // Register 2 is the middle one of the three, so the test sees both that the error is kept and
    // that the last write still happens.
    sim::boardFiltra().nackRegs.insert(2u);
    EXPECT_EQ(inTask([] { return Jorv_platformEnableFiltra(TRLX_STD_NTSC, 2u); }), TRLX_EFAIL);
    /* Register 3 is still written after register 2 failed. */
    EXPECT_EQ(extdevtest::writesOf(sim::boardFiltra()), (extdevtest::RegWrites{{1u, 0x04u}, {3u, 0x04u}}));

    // With no expander to answer, the call must fail without a port write and without the long
    // wait of the successful case.
    sim::boardVcExpanderA().absent = true;
    const UInt32 t0 = sim::ticks();
    EXPECT_EQ(inTask([] { return Jorv_platformZerbEnableFiltrb(TRLX_STD_NTSC, 2u, 0x27u); }), TRLX_EFAIL);
    EXPECT_LT(sim::ticks() - t0, 500u);
    EXPECT_TRUE(sim::boardVcExpanderA().portWrites().empty());
    /* A bus that is not open. */
    EXPECT_EQ(inTask([] { return Jorv_platformZerbEnableFiltrb(TRLX_STD_NTSC, 1u, 0x27u); }), TRLX_EFAIL);
}

TEST_F(BoardTest, FilterDriverInit)
{
    ASSERT_EQ(Jorv_filtrFiltersInit(), TRLX_SOK);
    EXPECT_NE(JorvPcfPortLock, nullptr);
    // A count of 1 means that the lock is created free, so the first user does not block.
    EXPECT_EQ(Semaphore_getCount(JorvPcfPortLock), 1);
    const UInt32 live = sim::liveCount(sim::Resource::Semaphore);
    EXPECT_EQ(Jorv_filtrFiltersInit(), TRLX_SOK);
    // The second call succeeds without creating another semaphore, so repeating the initialisation
    // leaks nothing.
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), live);
}

} // namespace
