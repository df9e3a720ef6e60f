/*
 * Shared set-up of the HDMI transmitter, HDMI receiver and digitizer tests:
 * a board profile on I2C bus 2, the bus opened through the device layer,
 * and helpers to run blocking driver calls and read what the devices got.
 */
#ifndef EXTDEV_TEST_UTIL_H
#define EXTDEV_TEST_UTIL_H

#include <string.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "devices/src/jorv_device.h"
#include "sim/board_profiles.h"
#include "sim/debuglog.h"
#include "sim/sim.h"
#include "sim/sim_test.h"

namespace extdevtest {

constexpr UInt32 kBus = 2u;

/* Runs a blocking firmware call in a task; its status (a failure when it
 * does not finish). */
inline Int32 inTask(const std::function<Int32()> &fn)
{
    Int32 status = 0x7EADBEEF;
    EXPECT_TRUE(sim::runInTask([&] { status = fn(); })) << sim::blockedReport();
    return status;
}

/* The board's devices on bus 2 and the bus opened at 400 kHz. */
inline void openBoardBus(sim::Board board)
{
    sim::selectBoard(board);
    Jorv_DeviceInitParams p;
    memset(&p, 0, sizeof p);
    const UInt32 regs[4] = {0x48028000u, 0x4802A000u, 0x4819C000u, 0x4819E000u};
    const UInt32 irq[4] = {41u, 42u, 42u, 0u};
    for (UInt32 i = 0u; i < 4u; i++) {
        p.i2cRegs[i] = regs[i];
        p.i2cIntNum[i] = irq[i];
        p.i2cClkKHz[i] = (i == kBus) ? 400u : JORV_DEVICE_I2C_NOT_OPENED;
    }
    p.isI2cInitReq = 1u;
    ASSERT_EQ(inTask([&] { return Jorv_deviceI2cInit(&p); }), 0);
    sim::i2cBus(kBus).clearLog();
}

using RegWrites = std::vector<std::pair<UInt8, UInt8>>;

inline RegWrites writesOf(const sim::I2cRegDevice &dev)
{
    RegWrites out;
    for (const sim::I2cRegDevice::RegWrite &w : dev.regWrites()) {
        out.emplace_back(w.reg, w.value);
    }
    return out;
}

/* The value last written to reg, or -1. */
inline int lastWrite(const sim::I2cRegDevice &dev, UInt8 reg)
{
    int v = -1;
    for (const sim::I2cRegDevice::RegWrite &w : dev.regWrites()) {
        if (w.reg == reg) {
            v = w.value;
        }
    }
    return v;
}

inline bool printed(const std::string &text)
{
    return sim::systemPrintText().find(text) != std::string::npos;
}

} // namespace extdevtest

#endif
