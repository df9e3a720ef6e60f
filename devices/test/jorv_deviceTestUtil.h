/*
 * Shared set-up of the HDMI transmitter, HDMI receiver and digitizer tests:
 * a board profile on I2C bus 2, the bus opened through the device layer,
 * and helpers to run blocking driver calls and read what the devices got.
 * The decoder tests (these and the four-channel decoder's) also share the
 * register lists in host memory and the refused host register lists.
 */
#ifndef JORV_DEVICE_TEST_UTIL_H
#define JORV_DEVICE_TEST_UTIL_H

#include <string.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "devices/src/jorv_device.h"
#include "jorv_videoDecoder.h"
#include "sim/board/board_profiles.h"
#include "sim/core/debuglog.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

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

/* ------------------------------------------- register lists from the host */

/* Bytes in host shared memory, as the host hands register lists over; the
 * firmware follows only such addresses (the platform hook is installed). */
inline UInt8 *hostBytes(std::initializer_list<UInt8> bytes)
{
    sim::installHostMemHook();
    UInt8 *p = static_cast<UInt8 *>(sim::host::alloc(static_cast<UInt32>(bytes.size()), 4u));
    EXPECT_NE(p, nullptr) << "host memory exhausted";
    if (p != nullptr) {
        UInt32 i = 0u;
        for (UInt8 b : bytes) {
            p[i++] = b;
        }
    }
    return p;
}

/* A register record whose register numbers or values lie outside host memory. */
enum class BadList { RegAddr, RegValue };
enum class Where {
    FirmwareGlobal,  /* the device layer's own state */
    FirmwareLocal,   /* firmware-private stack memory */
    Registers,       /* a peripheral's register block */
    Null,
    PastHostMemEnd,  /* starts in host memory, ends past it */
    WrapsPast4G,
};
struct BadRegListCase {
    const char *what;
    BadList bad;
    Where where;
    UInt32 numRegs;
};

constexpr BadRegListCase kBadRegListCases[] = {
    {"values in a firmware global", BadList::RegValue, Where::FirmwareGlobal, 4u},
    {"register numbers in a firmware global", BadList::RegAddr, Where::FirmwareGlobal, 4u},
    {"values in firmware-private memory", BadList::RegValue, Where::FirmwareLocal, 4u},
    {"values at peripheral registers", BadList::RegValue, Where::Registers, 4u},
    {"register numbers at peripheral registers", BadList::RegAddr, Where::Registers, 4u},
    {"NULL values", BadList::RegValue, Where::Null, 4u},
    {"NULL register numbers", BadList::RegAddr, Where::Null, 4u},
    {"values running past the end of host memory", BadList::RegValue, Where::PastHostMemEnd, 8u},
    {"unaligned values running past the end of host memory", BadList::RegValue, Where::PastHostMemEnd, 5u},
    {"register numbers wrapping past 4 GB", BadList::RegAddr, Where::WrapsPast4G, 256u},
};

inline void PrintTo(const BadRegListCase &c, std::ostream *os) { *os << c.what; }

/* The driver under test as the refusal check needs it. */
struct RegListTarget {
    std::function<Int32(UInt32 cmd, Jorv_VideoDecoderRegRdWrParams *rec)> control; /* runs in a task */
    Semaphore_Handle handleLock;
    UInt32 deviceNum;
};

/* The register write and read of the case are refused before any lock or
 * bus access: both commands run while the handle and bus locks are held
 * elsewhere (a driver taking either would block), nothing is written
 * through either array, no transfer reaches the bus, and the refusal is in
 * the debug log. */
inline void expectBadRegListRefused(const BadRegListCase &c, const RegListTarget &t)
{
    constexpr UInt8 kFill = 0xEEu;
    constexpr UInt32 kMaxRegs = 256u;
    sim::installHostMemHook();
    UInt8 *goodRegs = static_cast<UInt8 *>(sim::host::alloc(kMaxRegs, 4u));
    UInt8 *goodVals = static_cast<UInt8 *>(sim::host::alloc(kMaxRegs, 4u));
    ASSERT_NE(goodRegs, nullptr);
    ASSERT_NE(goodVals, nullptr);
    memset(goodRegs, 0x10, kMaxRegs);
    memset(goodVals, kFill, kMaxRegs);

    UInt8 local[16];
    memset(local, kFill, sizeof local);
    UInt8 *bad = nullptr;
    UInt8 *watched = nullptr; /* readable bytes a write through bad would change */
    UInt32 watchedLen = 0u;
    switch (c.where) {
    case Where::FirmwareGlobal:
        bad = reinterpret_cast<UInt8 *>(&gJorv_deviceObj);
        watched = bad;
        watchedLen = sizeof(gJorv_deviceObj);
        break;
    case Where::FirmwareLocal:
        bad = local;
        watched = local;
        watchedLen = sizeof local;
        break;
    case Where::Registers:
        bad = reinterpret_cast<UInt8 *>(static_cast<uintptr_t>(0x48100000u));
        break;
    case Where::Null:
        break;
    case Where::PastHostMemEnd: {
        /* The rest of host memory; the array starts in its last word (at an
         * odd address for an odd count) and runs past its end. */
        const UInt32 rest = sim::host::HOST_MEM_SIZE - sim::host::memUsed();
        UInt8 *tail = static_cast<UInt8 *>(sim::host::alloc(rest, 1u));
        ASSERT_NE(tail, nullptr);
        bad = tail + rest - 4u + (c.numRegs & 1u);
        watched = tail + rest - 4u;
        watchedLen = 4u;
        memset(watched, kFill, watchedLen);
        break;
    }
    case Where::WrapsPast4G:
        bad = reinterpret_cast<UInt8 *>(static_cast<uintptr_t>(0xFFFFFF80u));
        break;
    }
    const std::vector<UInt8> before(watched, watched + watchedLen);

    Semaphore_Handle busLock = gJorv_deviceObj.i2cHndlLock[kBus];
    ASSERT_NE(busLock, nullptr);
    for (UInt32 cmd : {JORV_VIDDEC_CMD_REG_WRITE, JORV_VIDDEC_CMD_REG_READ}) {
        SCOPED_TRACE((cmd == JORV_VIDDEC_CMD_REG_READ) ? "register read" : "register write");
        Jorv_VideoDecoderRegRdWrParams rec = {t.deviceNum, c.numRegs, goodRegs, goodVals};
        if (c.bad == BadList::RegAddr) {
            rec.regAddr = bad;
        } else {
            rec.regValue8 = bad;
        }
        sim::i2cBus(kBus).clearLog();
        sim::clearSystemPrint();
        ASSERT_TRUE(Semaphore_pend(t.handleLock, TARNOS_NO_WAIT));
        ASSERT_TRUE(Semaphore_pend(busLock, TARNOS_NO_WAIT));
        const Int32 status = t.control(cmd, &rec);
        Semaphore_post(busLock);
        Semaphore_post(t.handleLock);

        EXPECT_EQ(status, TRLX_EBADARGS);
        EXPECT_TRUE(sim::i2cBus(kBus).log().empty()) << "a transfer reached the bus";
        EXPECT_EQ(std::vector<UInt8>(watched, watched + watchedLen), before) << "written through the bad array";
        EXPECT_EQ(std::vector<UInt8>(goodVals, goodVals + kMaxRegs), std::vector<UInt8>(kMaxRegs, kFill))
            << "the good values array was written";
        if (c.where != Where::Null) {
            EXPECT_TRUE(printed("EBADARGS: register list")) << sim::systemPrintText();
        }
    }
}

/* Records whose list is not one a register command can run: every decoder
 * answers TRLX_EBADARGS to both commands, prints the refusal and sends
 * nothing. regs and vals are valid host arrays of two bytes or more. */
inline void expectMalformedRegRecordsRefused(const RegListTarget &t, UInt8 *regs, UInt8 *vals)
{
    struct Bad {
        const char *what;
        UInt32 numRegs;
        UInt8 *regAddr;
        UInt8 *regValue8;
    };
    const Bad bad[] = {
        {"empty list", 0u, regs, vals},
        {"empty list without arrays", 0u, nullptr, nullptr},
        {"NULL register numbers", 2u, nullptr, vals},
        {"NULL values", 2u, regs, nullptr},
        {"one register more than a device has", JORV_DEVICE_MAX_HOST_REGS + 1u, regs, vals},
        {"a count near 4 G", 0xFFFFFFFFu, regs, vals},
    };
    sim::i2cBus(kBus).clearLog();
    for (const Bad &b : bad) {
        for (UInt32 cmd : {JORV_VIDDEC_CMD_REG_WRITE, JORV_VIDDEC_CMD_REG_READ}) {
            SCOPED_TRACE(std::string(b.what) + ((cmd == JORV_VIDDEC_CMD_REG_READ) ? ", read" : ", write"));
            Jorv_VideoDecoderRegRdWrParams rec = {t.deviceNum, b.numRegs, b.regAddr, b.regValue8};
            sim::clearSystemPrint();
            EXPECT_EQ(t.control(cmd, &rec), TRLX_EBADARGS);
            EXPECT_TRUE(printed("EBADARGS: register command")) << sim::systemPrintText();
        }
    }
    EXPECT_TRUE(sim::i2cBus(kBus).log().empty()) << "a transfer reached the bus";
}

} // namespace extdevtest

#endif
