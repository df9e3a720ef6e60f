/*
 * End to end on every board profile: the firmware boots with device
 * initialisation, I2C and the probe report on, detects the board, registers
 * the drivers of exactly the devices it carries, and the host opens each of
 * them through the proxy server and reads its identification; a driver the
 * board does not carry cannot be opened.
 */
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "jorv_platform.h"
#include "sim/core/sim.h"
#include "sim/host/board_session.h"
#include "sim/host/host_client.h"
#include "tests/system/support/booted_firmware.h"
#include "tests/system/support/firmware_probes.h"

namespace {

struct BoardCase {
    sim::Board board;
    Jorv_PlatformBoardId id;
    Jorv_PlatformBoardRev vcCard;
};

/* Test names show the case, not its bytes. */
void PrintTo(const BoardCase &c, std::ostream *os)
{
    *os << sim::boardName(c.board);
}

/* Device initialisation with I2C and the probe report on the case's board. */
class BoardSystemTest : public simtest::BootedFirmware, public ::testing::WithParamInterface<BoardCase> {
protected:
    BoardSystemTest() : BootedFirmware(simtest::FirmwareModels().withDevices(true).onBoard(GetParam().board)) {}
};

UInt32 expectedChipId(UInt32 drvId)
{
    switch (drvId) {
    case JORV_DRVID_QUADEC:
        return 0x5158u;
    case JORV_DRVID_DIGITOR:
        return 0x6A19u;
    case JORV_DRVID_SII9135:
        return 0x9135u;
    default:
        return 0xB0u; /* the transmitter's device id */
    }
}

TEST_P(BoardSystemTest, BootsDetectsAndServesEachDevice)
{
    const BoardCase &c = GetParam();
    EXPECT_EQ(Jorv_platformGetBoardId(), c.id);
    EXPECT_EQ(simtest::boardVcCard(), c.vcCard);
    /* The probe report lists what answers on bus 2. */
    const bool reported = sim::systemPrintText().find(" I2C2: Passed for address") != std::string::npos;
    EXPECT_EQ(reported, c.board != sim::Board::Empty);

    const std::vector<UInt32> carried = sim::boardDrivers(c.board);
    std::set<UInt32> registered;
    for (UInt32 drvId : simtest::registeredDrivers()) {
        if (drvId != JORV_DRVID_PLATFORM) {
            registered.insert(drvId);
        }
    }
    EXPECT_EQ(registered, std::set<UInt32>(carried.begin(), carried.end()));

    for (UInt32 drvId : carried) {
        const sim::DeviceSession s = sim::openAndIdentify(*host_, drvId);
        EXPECT_TRUE(s.opened) << s.text;
        EXPECT_EQ(s.createStatus, TRLX_SOK) << s.text;
        EXPECT_EQ(s.idStatus, TRLX_SOK) << s.text;
        EXPECT_EQ(s.chipId, expectedChipId(drvId)) << s.text;
        EXPECT_EQ(s.closeStatus, TRLX_SOK) << s.text;
    }
    for (UInt32 drvId : {JORV_DRVID_QUADEC, JORV_DRVID_DIGITOR, JORV_DRVID_SII9135, JORV_DRVID_SII9022A}) {
        if (std::find(carried.begin(), carried.end(), drvId) == carried.end()) {
            const sim::DeviceSession s = sim::openAndIdentify(*host_, drvId);
            EXPECT_FALSE(s.opened) << s.text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardSystemTest,
    ::testing::Values(BoardCase{sim::Board::Empty, JORV_PLATFORM_BOARD_UNKNOWN, JORV_PLATFORM_BOARD_REV_UNKNOWN},
                      BoardCase{sim::Board::Vs, JORV_PLATFORM_BOARD_VS, JORV_PLATFORM_BOARD_REV_UNKNOWN},
                      BoardCase{sim::Board::VcRevA, JORV_PLATFORM_BOARD_VC, JORV_PLATFORM_BOARD_REV_A},
                      BoardCase{sim::Board::VcRevB, JORV_PLATFORM_BOARD_VC, JORV_PLATFORM_BOARD_REV_B},
                      BoardCase{sim::Board::Catalog, JORV_PLATFORM_BOARD_CATALOG, JORV_PLATFORM_BOARD_REV_UNKNOWN}),
    [](const ::testing::TestParamInfo<BoardCase> &info) {
        std::string n = sim::boardName(info.param.board);
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

} // namespace
