/*
 * Device register access over I2C: bus set-up, register lists as bus
 * sequences, failures part-way, refusals, the bus lock and raw access; the
 * device addresses every device driver's create accepts.
 */
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "devices/digitor/src/jorvdrv_digitor.h"
#include "devices/quadec/src/jorv_quadecPriv.h"
#include "devices/sii9022a/src/jorvdrv_sii9022a.h"
#include "devices/sii9135/src/jorvdrv_sii9135.h"
#include "devices/src/jorv_device.h"
#include "common/src/jorv_hostMem.h"
#include "sim/core/bus.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/i2c_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

// Bus 2 is the one bus that boardBuses gives a clock, so the fixture attaches its three simulated
// devices there. The addresses differ, which lets a transcript show which device a transfer went
// to.
constexpr UInt32 kBus = 2u;
constexpr UInt8 kDevA = 0x50u;
constexpr UInt8 kDevB = 0x52u;
constexpr UInt8 kExpander = 0x27u;

// Runs fn inside a simulated task and hands back its status. If fn never finishes, the marker
// 0x7EADBEEF comes back, so a comparison with an expected code fails too, and the blocked-task
// report is printed. The default priority 1 lies below the 2 that the interleaving test gives its
// second task.
Int32 inTask(const std::function<Int32()> &fn, Int32 prio = 1)
{
    Int32 status = 0x7EADBEEF;
    EXPECT_TRUE(sim::runInTask([&] { status = fn(); }, prio)) << sim::blockedReport();
    return status;
}

/* The board's bus table: only bus 2 is opened, at 400 kHz. */
Jorv_DeviceInitParams boardBuses()
{
    Jorv_DeviceInitParams p;
    const UInt32 regs[4] = {0x48028000u, 0x4802A000u, 0x4819C000u, 0x4819E000u};
    const UInt32 ints[4] = {41u, 42u, 42u, 0u};
    for (UInt32 i = 0u; i < 4u; i++) {
        p.i2cRegs[i] = regs[i];
        p.i2cIntNum[i] = ints[i];
        // All four entries start as not opened, and the line after the loop gives only bus 2 a
        // clock. A test that wants another bus tried changes its own copy of the record.
        p.i2cClkKHz[i] = JORV_DEVICE_I2C_NOT_OPENED;
    }
    p.i2cClkKHz[kBus] = 400u;
    p.isI2cInitReq = 1u;
    return p;
}

/* A register device whose reads can run a hook (to interleave a second task). */
class HookedDevice : public sim::I2cRegDevice {
public:
    HookedDevice(const char *name, UInt8 addr) : I2cRegDevice(name, addr) {}
    std::function<void(UInt8)> onRead;

protected:
    UInt8 readReg(UInt8 reg) override
    {
        // The hook runs before the base class delivers the value, so a test can change memory or
        // wake a task while the transfer is still under way. An empty hook leaves a plain register
        // device.
        if (onRead) {
            onRead(reg);
        }
        return I2cRegDevice::readReg(reg);
    }
};

/* A 16-bit I/O expander: two port bytes, no register numbers. */
class Expander : public sim::I2cDevice {
public:
    explicit Expander(UInt8 addr) : I2cDevice("expander", addr) {}
    void reset() override
    {
        port[0] = 0xF0u;
        port[1] = 0x0Fu;
        at_ = 0u;
    }
    bool start(bool) override
    {
        // Each start condition goes back to the first port, so a transfer begins at port 0
        // whatever the transfer before it moved.
        at_ = 0u;
        return true;
    }
    bool write(UInt8 b) override
    {
        // The low bit of the counter picks the port: bytes 0 and 1 go to ports 0 and 1, and a
        // third byte would land on port 0 again.
        port[at_++ & 1u] = b;
        return true;
    }
    UInt8 read(bool) override { return port[at_++ & 1u]; }
    UInt8 port[2] = {};

private:
    UInt32 at_ = 0u;
};

class DeviceTest : public SimTest {
protected:
    // The models and devices are attached before the buses are initialised. The logs are cleared
    // afterwards, so that transcripts, write logs and printed text in a test hold only what that
    // test caused.
    void SetUp() override
    {
        sim::attachI2cModels();
        sim::i2cBus(kBus).attach(&a_);
        sim::i2cBus(kBus).attach(&b_);
        sim::i2cBus(kBus).attach(&exp_);
        const Jorv_DeviceInitParams p = boardBuses();
        ASSERT_EQ(inTask([&] { return Jorv_deviceI2cInit(&p); }), 0);
        sim::busClearLog();
        sim::i2cBus(kBus).clearLog();
        sim::clearSystemPrint();
    }

    // The bus traffic as text: S is a start, Sr a repeated start, P a stop, + an acknowledge and -
    // a refusal. "S 50W+ 01+ Sr 50R+ =11- P" addresses device 0x50 for writing, sends register
    // number 0x01, turns round to read, and gets 0x11, which the reader ends with a
    // not-acknowledge.
    std::string transcript() const { return sim::i2cBus(kBus).transcript(); }

    // The bus is given the addresses of these objects, so they are members that live as long as
    // the fixture and not locals of SetUp.
    HookedDevice a_{"a", kDevA};
    HookedDevice b_{"b", kDevB};
    Expander exp_{kExpander};
};

TEST_F(DeviceTest, InitOpensOnlyTheBusWithAClock)
{
    for (UInt32 i = 0u; i < 4u; i++) {
        // Buses without a clock still reach the created state in the bus driver, but get neither a
        // handle nor a bus lock in the device layer.
        EXPECT_EQ(gMavoI2cInstObj[i].state, (i == kBus) ? I2C_OPENED : I2C_CREATED) << i;
        EXPECT_EQ(gJorv_deviceObj.i2cHndl[i] != nullptr, i == kBus) << i;
        EXPECT_EQ(gJorv_deviceObj.i2cHndlLock[i] != nullptr, i == kBus) << i;
        // The frequency is 400 for all four instances, the three that were not opened included.
        EXPECT_EQ(gMavoI2cInstObj[i].i2cBusFreq, 400u);
    }
    EXPECT_EQ(gJorv_deviceObj.i2cDebugEnable, 0u);
}

TEST_F(DeviceTest, InitFailuresOpenNothingOrCloseAgain)
{
    // SetUp has already initialised the buses, so the state is reset and the models attached again
    // before an initialisation that is meant to fail.
    sim::powerOnReset();
    sim::attachI2cModels();
    Jorv_DeviceInitParams p = boardBuses();
    // Bus 2 keeps its valid 400 kHz, so the check on its handle below shows that a refusal on one
    // bus leaves no other bus open.
    p.i2cClkKHz[1] = 401u; /* refused by the bus driver */
    EXPECT_EQ(inTask([&] { return Jorv_deviceI2cInit(&p); }), TRLX_EBADARGS);
    EXPECT_EQ(gJorv_deviceObj.i2cHndl[kBus], nullptr);
    /* Two failures: the first one's code, not an OR of both. */
    sim::failNth(sim::Resource::Semaphore, 7); /* a later bus fails too; bus 1 still refused */
    EXPECT_EQ(inTask([&] { return Jorv_deviceI2cInit(&p); }), TRLX_EBADARGS);
    // With bus 1 no longer asked for, the same semaphore failure is the only one left and its own
    // code comes through. That shows the TRLX_EBADARGS just before came from bus 1 and did not
    // hide a missing second failure.
    p.i2cClkKHz[1] = JORV_DEVICE_I2C_NOT_OPENED;
    sim::failNth(sim::Resource::Semaphore, 7);
    EXPECT_EQ(inTask([&] { return Jorv_deviceI2cInit(&p); }), TRLX_EALLOC);
    EXPECT_EQ(gJorv_deviceObj.i2cHndl[kBus], nullptr);
    // None of the failed attempts so far has written a bus register.
    EXPECT_TRUE(sim::busWriteLog().empty());

    // A new reset makes the driver create its twelve locks again. Without it the count to the
    // thirteenth semaphore would not end at the device layer's bus lock.
    sim::powerOnReset();
    sim::attachI2cModels();
    p = boardBuses();
    sim::failNth(sim::Resource::Semaphore, 13); /* 4 x 3 bus driver locks, then the bus lock */
    EXPECT_EQ(inTask([&] { return Jorv_deviceI2cInit(&p); }), TRLX_EFAIL);
    EXPECT_EQ(gJorv_deviceObj.i2cHndl[kBus], nullptr);
    EXPECT_EQ(gMavoI2cInstObj[kBus].state, I2C_DELETED); /* the handle was closed again */
}

/* One register = two transfers: register number, then the value after a repeated start. */
TEST_F(DeviceTest, ReadingThreeRegistersGivesTheExactBusSequence)
{
    a_.pokeReg(0x01u, 0x11u);
    a_.pokeReg(0x02u, 0x22u);
    a_.pokeReg(0x03u, 0x33u);
    const UInt8 regs[3] = {0x01u, 0x02u, 0x03u};
    UInt8 vals[3] = {};
    EXPECT_EQ(inTask([&] { return Jorv_deviceRead8(kBus, kDevA, regs, vals, 3u); }), 0);
    EXPECT_EQ(vals[0], 0x11u);
    EXPECT_EQ(vals[1], 0x22u);
    EXPECT_EQ(vals[2], 0x33u);
    EXPECT_EQ(transcript(), "S 50W+ 01+ Sr 50R+ =11- P "
                            "S 50W+ 02+ Sr 50R+ =22- P "
                            "S 50W+ 03+ Sr 50R+ =33- P");
    // A count of 1 means that the bus lock is free again after the call.
    EXPECT_EQ(Semaphore_getCount(gJorv_deviceObj.i2cHndlLock[kBus]), 1);
}

TEST_F(DeviceTest, NackOnTheSecondRegisterStopsTheList)
{
    a_.pokeReg(0x01u, 0x11u);
    a_.pokeReg(0x03u, 0x33u);
    // The device acknowledges its address but refuses this register number, so the failure falls
    // in the middle of the list, with one register before it and one after.
    a_.nackRegs.insert(0x02u);
    const UInt8 regs[3] = {0x01u, 0x02u, 0x03u};
    // The fill value 0xEE tells an element the call never wrote from one it set, even if it had
    // been set to 0.
    UInt8 vals[3] = {0xEEu, 0xEEu, 0xEEu};
    EXPECT_EQ(inTask([&] { return Jorv_deviceRead8(kBus, kDevA, regs, vals, 3u); }), TRLX_EFAIL);
    EXPECT_EQ(vals[0], 0x11u);
    EXPECT_EQ(vals[1], 0xEEu);
    EXPECT_EQ(vals[2], 0xEEu);
    // The second transfer ends with a stop right after the refused register number: no repeated
    // start follows, and register 0x03 never appears on the bus.
    EXPECT_EQ(transcript(), "S 50W+ 01+ Sr 50R+ =11- P S 50W+ 02- P");
    EXPECT_EQ(Semaphore_getCount(gJorv_deviceObj.i2cHndlLock[kBus]), 1);
}

/* A register list in host memory is copied once: what the host writes into
 * its arrays during the transfers changes nothing, and the values go back
 * after the last transfer, 0 for registers a failed transfer did not reach. */
TEST_F(DeviceTest, AHostRegisterListIsReadOnceAndItsValuesGoBackAfterTheTransfers)
{
    sim::installHostMemHook();
    a_.pokeReg(0x01u, 0x11u);
    a_.pokeReg(0x02u, 0x22u);
    a_.pokeReg(0x03u, 0x33u);
    auto *regs = static_cast<UInt8 *>(sim::host::alloc(3u, 1u));
    auto *vals = static_cast<UInt8 *>(sim::host::alloc(3u, 1u));
    const UInt8 list[3] = {0x01u, 0x02u, 0x03u};
    memcpy(regs, list, 3u);
    memset(vals, 0xEE, 3u);
    std::string seen;
    a_.onRead = [&](UInt8 reg) {
        // The hook acts in the first transfer, when two registers are still to come. If the list
        // were read from host memory again, 7f and 7e would appear in the transcript instead of 02
        // and 03.
        if (0x01u == reg) {
            regs[1] = 0x7Fu; /* the host rewrites its list under the transfers */
            regs[2] = 0x7Eu;
            seen = (0xEEu == vals[0]) ? "nothing written yet" : "written early";
        }
    };
    EXPECT_EQ(inTask([&] { return Jorv_deviceHostRead8(kBus, kDevA, regs, vals, 3u); }), 0);
    EXPECT_EQ(seen, "nothing written yet");
    EXPECT_EQ(transcript(), "S 50W+ 01+ Sr 50R+ =11- P "
                            "S 50W+ 02+ Sr 50R+ =22- P "
                            "S 50W+ 03+ Sr 50R+ =33- P");
    EXPECT_EQ(vals[0], 0x11u);
    EXPECT_EQ(vals[1], 0x22u);
    EXPECT_EQ(vals[2], 0x33u);

    a_.onRead = nullptr;
    // The hook overwrote two list entries in the first half, so the hook is removed and the list
    // restored before the failing run.
    memcpy(regs, list, 3u);
    memset(vals, 0xEE, 3u);
    a_.nackRegs.insert(0x02u);
    EXPECT_EQ(inTask([&] { return Jorv_deviceHostRead8(kBus, kDevA, regs, vals, 3u); }), TRLX_EFAIL);
    EXPECT_EQ(vals[0], 0x11u);
    // The host variant writes back its whole value array, so the 0xEE fill is gone here.
    // Jorv_deviceRead8 on a local array leaves the elements after a failure as they were.
    EXPECT_EQ(vals[1], 0x00u) << "not read";
    EXPECT_EQ(vals[2], 0x00u);
    EXPECT_EQ(Semaphore_getCount(gJorv_deviceObj.i2cHndlLock[kBus]), 1);

    // The transcript gathers traffic until it is cleared, so the reads are dropped here and the
    // write sequence can be compared exactly.
    sim::i2cBus(kBus).clearLog();
    const UInt8 wvals[2] = {0xA1u, 0xB2u};
    memcpy(vals, wvals, 2u);
    regs[0] = 0x10u;
    regs[1] = 0x20u;
    EXPECT_EQ(inTask([&] { return Jorv_deviceHostWrite8(kBus, kDevA, regs, vals, 2u); }), 0);
    EXPECT_EQ(transcript(), "S 50W+ 10+ a1+ P S 50W+ 20+ b2+ P");
}

/* A host list outside host memory, or longer than any device, sends nothing
 * and writes nothing. */
TEST_F(DeviceTest, AHostRegisterListOutsideHostMemoryIsRefusedWhole)
{
    sim::installHostMemHook();
    // The buffer is one byte longer than the limit, so the last case lies wholly in host memory
    // and is refused for its count alone.
    auto *host = static_cast<UInt8 *>(sim::host::alloc(JORV_DEVICE_MAX_HOST_REGS + 1u, 4u));
    memset(host, 0xEE, JORV_DEVICE_MAX_HOST_REGS + 1u);
    UInt8 local[4] = {0x01u, 0x02u, 0x03u, 0x04u};
    // One past the last host byte. The third case starts two bytes before it and asks for four
    // values, so two of them would fall outside.
    const UInt8 *hostEnd = static_cast<const UInt8 *>(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    struct Case {
        const char *what;
        const UInt8 *regs;
        UInt8 *vals;
        UInt32 n;
    };
    const Case cases[] = {
        {"numbers in firmware memory", local, host, 4u},
        {"values in firmware memory", host, local, 4u},
        {"values past the end of host memory", host, const_cast<UInt8 *>(hostEnd - 2u), 4u},
        {"more registers than a device has", host, host, JORV_DEVICE_MAX_HOST_REGS + 1u},
    };
    for (const Case &c : cases) {
        // Each case runs in both directions, because the list is refused for a write just as for a
        // read.
        for (Bool isRead : {TRUE, FALSE}) {
            const Int32 st = inTask([&] {
                return isRead ? Jorv_deviceHostRead8(kBus, kDevA, c.regs, c.vals, c.n)
                              : Jorv_deviceHostWrite8(kBus, kDevA, c.regs, c.vals, c.n);
            });
            EXPECT_EQ(st, TRLX_EBADARGS) << c.what << (isRead ? " (read)" : " (write)");
        }
    }
    EXPECT_EQ(transcript(), "");
    // Neither side was touched: the firmware array keeps its first number and the host buffer its
    // fill value.
    EXPECT_EQ(local[0], 0x01u);
    EXPECT_EQ(host[0], 0xEEu);
    EXPECT_NE(std::string::npos, sim::systemPrintText().find("EBADARGS: register list"));
}

TEST_F(DeviceTest, WriteSendsOneTransferPerRegister)
{
    const UInt8 regs[2] = {0x10u, 0x20u};
    const UInt8 vals[2] = {0xA1u, 0xB2u};
    EXPECT_EQ(inTask([&] { return Jorv_deviceWrite8(kBus, kDevA, regs, vals, 2u); }), 0);
    EXPECT_EQ(transcript(), "S 50W+ 10+ a1+ P S 50W+ 20+ b2+ P");
    // The register contents are checked as well as the bus text, so each value must have reached
    // the register it was paired with.
    EXPECT_EQ(a_.peekReg(0x10u), 0xA1u);
    EXPECT_EQ(a_.peekReg(0x20u), 0xB2u);

    /* An absent device: the first register fails, nothing else is sent. */
    sim::i2cBus(kBus).clearLog();
    // An absent device does not acknowledge even its address, so the transfer stops before any
    // register number is sent.
    a_.absent = true;
    EXPECT_EQ(inTask([&] { return Jorv_deviceWrite8(kBus, kDevA, regs, vals, 2u); }), TRLX_EFAIL);
    EXPECT_EQ(transcript(), "S 50W- P");
}

/* Refused arguments never touch a lock or a register: even with the bus lock
 * held elsewhere, each call returns at once. */
TEST_F(DeviceTest, RefusalsTouchNoLockAndNoRegister)
{
    // The test holds the bus lock itself, so a call that tried to take it before checking its
    // arguments would block and fail in inTask instead of returning TRLX_EFAIL.
    ASSERT_TRUE(Semaphore_pend(gJorv_deviceObj.i2cHndlLock[kBus], TARNOS_NO_WAIT));
    const UInt8 regs[1] = {0x01u};
    UInt8 vals[2] = {};
    struct Case {
        const char *what;
        std::function<Int32()> call;
    };
    // The cases cover a zero count, null arrays, the buses left unopened (0, 1 and 3) and bus
    // number 4, which is just past the four-entry table. The lock call is tried for taking and for
    // releasing.
    const Case cases[] = {
        {"read, no count", [&] { return Jorv_deviceRead8(kBus, kDevA, regs, vals, 0u); }},
        {"read, no registers", [&] { return Jorv_deviceRead8(kBus, kDevA, nullptr, vals, 1u); }},
        {"read, no values", [&] { return Jorv_deviceRead8(kBus, kDevA, regs, nullptr, 1u); }},
        {"write, no count", [&] { return Jorv_deviceWrite8(kBus, kDevA, regs, vals, 0u); }},
        {"write, no values", [&] { return Jorv_deviceWrite8(kBus, kDevA, regs, nullptr, 1u); }},
        {"raw read, no buffer", [&] { return Jorv_deviceRawRead8(kBus, kExpander, nullptr); }},
        {"raw write, no buffer", [&] { return Jorv_deviceRawWrite8(kBus, kExpander, nullptr); }},
        {"bus 0", [&] { return Jorv_deviceRead8(0u, kDevA, regs, vals, 1u); }},
        {"bus 1", [&] { return Jorv_deviceWrite8(1u, kDevA, regs, vals, 1u); }},
        {"bus 3", [&] { return Jorv_deviceRawRead8(3u, kExpander, vals); }},
        {"bus 4", [&] { return Jorv_deviceRawWrite8(4u, kExpander, vals); }},
        {"lock bus 4", [&] { return Jorv_deviceI2cLock(4u, TRUE); }},
        {"lock bus 0", [&] { return Jorv_deviceI2cLock(0u, FALSE); }},
        {"probe bus 0", [&] { return Jorv_deviceI2cProbeDevice(0u, kDevA); }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(inTask(c.call), TRLX_EFAIL) << c.what;
    }
    // No time passed, so no call waited. The count of 0 below shows in addition that no call
    // released the lock the test is holding.
    EXPECT_EQ(sim::ticks(), 0u);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_EQ(Semaphore_getCount(gJorv_deviceObj.i2cHndlLock[kBus]), 0);
    // The lock is given back so that the fixture ends with the bus free.
    Semaphore_post(gJorv_deviceObj.i2cHndlLock[kBus]);
}

TEST_F(DeviceTest, RawAccessMovesTheExpandersTwoPorts)
{
    UInt8 ports[2] = {};
    EXPECT_EQ(inTask([&] { return Jorv_deviceRawRead8(kBus, kExpander, ports); }), 0);
    EXPECT_EQ(ports[0], 0xF0u);
    EXPECT_EQ(ports[1], 0x0Fu);
    const UInt8 out[2] = {0x12u, 0x34u};
    EXPECT_EQ(inTask([&] { return Jorv_deviceRawWrite8(kBus, kExpander, out); }), 0);
    EXPECT_EQ(exp_.port[0], 0x12u);
    EXPECT_EQ(exp_.port[1], 0x34u);
    // Both port bytes travel in one transfer with no register number. The expander has none, and a
    // number sent to it would be stored as port data.
    EXPECT_EQ(transcript(), "S 27R+ =f0+ =0f- P S 27W+ 12+ 34+ P");
}

/* Two tasks on one bus: the second task's list never splits the first's. */
TEST_F(DeviceTest, TwoTasksOnOneBusNeverInterleaveTheirLists)
{
    // The semaphore starts at 0, so task B blocks on it until the hook posts it in the middle of
    // A's list.
    Semaphore_Handle go = Semaphore_create(0, nullptr);
    ASSERT_NE(go, nullptr);
    bool posted = false;
    /* In the middle of A's list, wake the higher-priority task B. */
    a_.onRead = [&](UInt8 reg) {
        // The flag limits the hook to one post and lets the test confirm later that B was in fact
        // woken during A's transfers.
        if (reg == 0x02u && !posted) {
            posted = true;
            Semaphore_post(go);
        }
    };
    // The start value is not a success code, so a task B that never got through its read cannot
    // pass the check below.
    Int32 statusB = 1;
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = 2;
    tp.name = "taskB";
    // The task entry is a plain function, so its lambda can capture nothing. The result address
    // and the semaphore travel through the two task arguments.
    tp.arg0 = reinterpret_cast<UArg>(&statusB);
    tp.arg1 = reinterpret_cast<UArg>(go);
    ASSERT_NE(Task_create(
                  [](UArg st, UArg sem) {
                      Semaphore_pend(reinterpret_cast<Semaphore_Handle>(sem), TARNOS_WAIT_FOREVER);
                      const UInt8 regs[2] = {0x05u, 0x06u};
                      UInt8 vals[2] = {};
                      *reinterpret_cast<Int32 *>(st) = Jorv_deviceRead8(kBus, kDevB, regs, vals, 2u);
                  },
                  &tp),
              nullptr);
    const UInt8 regs[3] = {0x01u, 0x02u, 0x03u};
    UInt8 vals[3] = {};
    EXPECT_EQ(inTask([&] { return Jorv_deviceRead8(kBus, kDevA, regs, vals, 3u); }), 0);
    EXPECT_TRUE(posted);
    EXPECT_EQ(statusB, 0);
    // B becomes ready during A's second register and has the higher priority, yet both its
    // transfers follow A's third. The bus lock is held for the whole list and not for one register
    // at a time.
    EXPECT_EQ(transcript(), "S 50W+ 01+ Sr 50R+ =00- P "
                            "S 50W+ 02+ Sr 50R+ =00- P "
                            "S 50W+ 03+ Sr 50R+ =00- P "
                            "S 52W+ 05+ Sr 52R+ =00- P "
                            "S 52W+ 06+ Sr 52R+ =00- P");
    Semaphore_delete(&go);
}

/* A completion that never comes: bounded, the bus lock released, the next call works. */
TEST_F(DeviceTest, LostCompletionReleasesTheBusLock)
{
    // The transfer starts, but its completion interrupt never arrives, so only the timeout can end
    // the wait.
    sim::i2cController(kBus).loseInterrupts(true);
    const UInt8 regs[2] = {0x01u, 0x02u};
    UInt8 vals[2] = {};
    EXPECT_EQ(inTask([&] { return Jorv_deviceRead8(kBus, kDevA, regs, vals, 2u); }), I2C_ERR_TIMEOUT);
    // Exactly one timeout passes although the list has two registers: the first failure ends the
    // list.
    EXPECT_EQ(sim::ticks(), JORV_DEVICE_I2C_XFER_TIMEOUT);
    EXPECT_EQ(Semaphore_getCount(gJorv_deviceObj.i2cHndlLock[kBus]), 1);
    // The bus driver's own busy semaphore must be free as well, otherwise the next transfer would
    // wait even with the device layer's lock released.
    EXPECT_EQ(Semaphore_getCount(gMavoI2cInstObj[kBus].devBusySem), 1);
    sim::i2cController(kBus).loseInterrupts(false);
    // The register is loaded with a value other than 0, so the follow-up read shows that real data
    // moved and not just that the call returned.
    a_.pokeReg(0x02u, 0x42u);
    EXPECT_EQ(inTask([&] { return Jorv_deviceRead8(kBus, kDevA, &regs[1], vals, 1u); }), 0);
    EXPECT_EQ(vals[0], 0x42u);
}

TEST_F(DeviceTest, DiagnosticLinesWhenEnabled)
{
    // The diagnostic lines are off after initialisation, as the first test checks, so the flag is
    // set by hand here.
    gJorv_deviceObj.i2cDebugEnable = 1u;
    a_.pokeReg(0x04u, 0x99u);
    const UInt8 reg = 0x04u;
    UInt8 v = 0u;
    const UInt8 w = 0x5Au;
    EXPECT_EQ(inTask([&] { return Jorv_deviceRead8(kBus, kDevA, &reg, &v, 1u); }), 0);
    EXPECT_EQ(inTask([&] { return Jorv_deviceWrite8(kBus, kDevA, &reg, &w, 1u); }), 0);
    UInt8 ports[2] = {};
    EXPECT_EQ(inTask([&] { return Jorv_deviceRawRead8(kBus, kExpander, ports); }), 0);
    EXPECT_EQ(inTask([&] { return Jorv_deviceRead8(0u, kDevA, &reg, &v, 1u); }), TRLX_EFAIL);
    EXPECT_EQ(inTask([&] { return Jorv_deviceRead8(kBus, kDevA, &reg, &v, 0u); }), TRLX_EFAIL);
    a_.absent = true;
    EXPECT_EQ(inTask([&] { return Jorv_deviceWrite8(kBus, kDevA, &reg, &w, 1u); }), TRLX_EFAIL);
    // The raw read prints its two ports under register numbers 0x08 and 0x09, though no number
    // goes over the bus. A refused bus is reported without a device address, and a failed write
    // repeats its normal line with an error ending.
    EXPECT_EQ(sim::systemPrintText(), " I2C2: DEV 0x50: RD 0x04 = 0x99 \n"
                                      " I2C2: DEV 0x50: WR 0x04 = 0x5a \n"
                                      " I2C2: DEV 0x27: RD 0x08 = 0xf0 \n"
                                      " I2C2: DEV 0x27: RD 0x09 = 0x0f \n"
                                      " I2C0: Instance NOT enabled during init ... ERROR !!! \n"
                                      " I2C2: DEV 0x50: Illegal Params ... ERROR !!!\n"
                                      " I2C2: DEV 0x50: WR 0x04 = 0x5a ... ERROR !!! \n");
}

TEST_F(DeviceTest, ProbeTellsPresentFromAbsent)
{
    // Each variable starts with a value its check would reject, so a probe that never ran cannot
    // look like a correct answer.
    Int32 present = 1, absent = 0;
    ASSERT_TRUE(sim::runInTask([&] {
        present = Jorv_deviceI2cProbeDevice(kBus, kDevA);
        absent = Jorv_deviceI2cProbeDevice(kBus, 0x60u);
    }));
    EXPECT_EQ(present, 0);
    EXPECT_EQ(absent, TRLX_EFAIL);
}

/* ------------------------------------------- register lists from the host */

/* Where a host register list may lie: wholly inside host memory, at any
 * byte address (the arrays are bytes). Offsets are from the end of host
 * memory. */
struct HostListCase {
    // One placement of the two arrays. With regsFromEnd -8, valsFromEnd -4 and four registers, the
    // numbers fill the bytes end-8 to end-5 and the values end-4 to end-1, which just fits.
    const char *what;
    Int32 regsFromEnd;
    Int32 valsFromEnd;
    UInt32 numRegs;
    Int32 status;
};

// The accepted and refused cases differ by one byte: four values from -4 end at the last byte,
// while from -3 the fourth value lies at the end address itself. An offset of 0 is outside even
// for a single register.
const HostListCase kHostListCases[] = {
    {"both arrays end at the end of host memory", -8, -4, 4u, TRLX_SOK},
    {"odd addresses ending at the end", -7, -3, 3u, TRLX_SOK},
    {"256 registers ending at the end", -512, -256, 256u, TRLX_SOK},
    {"values one byte past the end", -8, -3, 4u, TRLX_EBADARGS},
    {"register numbers one byte past the end", -3, -8, 4u, TRLX_EBADARGS},
    {"values starting at the end", -8, 0, 1u, TRLX_EBADARGS},
};

// The test framework finds this function by its argument type and prints the case's text instead
// of the raw bytes of the record.
void PrintTo(const HostListCase &c, std::ostream *os) { *os << c.what; }

class HostListTest : public ::testing::TestWithParam<HostListCase> {};

TEST_P(HostListTest, OnlyArraysWhollyInHostMemoryPass)
{
    const HostListCase &c = GetParam();
    sim::installHostMemHook();
    // Taking all the memory that is left, with an alignment of 1, puts the end of this block at
    // the end of host memory, which the case offsets count from.
    const UInt32 rest = sim::host::HOST_MEM_SIZE - sim::host::memUsed();
    UInt8 *end = static_cast<UInt8 *>(sim::host::alloc(rest, 1u)) + rest;
    sim::clearSystemPrint();
    EXPECT_EQ(Jorv_deviceCheckHostRegList(end + c.regsFromEnd, end + c.valsFromEnd, c.numRegs), c.status);
    // The message must appear for a refused list and must stay away for an accepted one.
    EXPECT_EQ(sim::systemPrintText().find("EBADARGS: register list") != std::string::npos,
              c.status == TRLX_EBADARGS);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostListTest, ::testing::ValuesIn(kHostListCases));

TEST(HostListOutside, FirmwareMemoryAndWrapsAreRefused)
{
    sim::installHostMemHook();
    UInt8 *host = static_cast<UInt8 *>(sim::host::alloc(256u, 4u));
    UInt8 local[4] = {};
    // The same array may serve for numbers and values: the check looks at where each range lies
    // and not at whether they overlap.
    EXPECT_EQ(Jorv_deviceCheckHostRegList(host, host, 256u), TRLX_SOK);
    EXPECT_EQ(Jorv_deviceCheckHostRegList(host, local, 4u), TRLX_EBADARGS);
    EXPECT_EQ(Jorv_deviceCheckHostRegList(reinterpret_cast<UInt8 *>(&gJorv_deviceObj), host, 4u), TRLX_EBADARGS);
    EXPECT_EQ(Jorv_deviceCheckHostRegList(nullptr, host, 1u), TRLX_EBADARGS);
    EXPECT_EQ(Jorv_deviceCheckHostRegList(host, reinterpret_cast<UInt8 *>(static_cast<uintptr_t>(3u)), 1u),
              TRLX_EBADARGS);
    // Adding 256 to 0xFFFFFF81 passes the top of the 32-bit range and comes out at 0x81, so
    // comparing only the end address with a limit could be misled.
    EXPECT_EQ(Jorv_deviceCheckHostRegList(reinterpret_cast<UInt8 *>(static_cast<uintptr_t>(0xFFFFFF81u)), host, 256u),
              TRLX_EBADARGS);
    /* Without the platform's window the simulated host's memory is not shared. */
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    // These are the arrays that can pass with the window in place. The window is installed again
    // afterwards so that later tests find it as usual.
    EXPECT_EQ(Jorv_deviceCheckHostRegList(host, host, 4u), TRLX_EBADARGS);
    sim::installHostMemHook();
}

/* ------------------------------------------- device addresses at create */

/* Every device driver takes the whole 32-bit address the host gives: 0x01
 * to 0x7F (0 is the general call), never its low byte only. A refused
 * create gives no handle and touches no bus. */
struct AddrCase {
    // One create attempt. addr1 reaches only the decoder-type record and counts only when
    // numDevices is 2; the transmitter's record takes addr0 alone.
    const char *what;
    UInt32 drvId;
    UInt32 addr0;
    UInt32 addr1;
    UInt32 numDevices;
    Int32 retVal;
};

void PrintTo(const AddrCase &c, std::ostream *os) { *os << c.what; }

// Addresses such as 0x139 and 0x158 have a valid low byte (0x39, 0x58), so a driver that cut them
// to 8 bits would accept them. The receiver also uses a second page 4 above its address: 0x7B + 4
// = 0x7F still fits, while 0x7C + 4 = 0x80 does not.
const AddrCase kAddrCases[] = {
    {"transmitter at 0x39", JORV_DRVID_SII9022A, 0x39u, 0u, 1u, TRLX_SOK},
    {"transmitter at 0x7F", JORV_DRVID_SII9022A, 0x7Fu, 0u, 1u, TRLX_SOK},
    {"transmitter at address 0", JORV_DRVID_SII9022A, 0u, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"transmitter at 0x80", JORV_DRVID_SII9022A, 0x80u, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"transmitter at 0x139", JORV_DRVID_SII9022A, 0x139u, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"digitizer at 0x58", JORV_DRVID_DIGITOR, 0x58u, 0u, 1u, TRLX_SOK},
    {"digitizer at 0x158", JORV_DRVID_DIGITOR, 0x158u, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"digitizer at address 0", JORV_DRVID_DIGITOR, 0u, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"digitizer at 0xFFFFFF58", JORV_DRVID_DIGITOR, 0xFFFFFF58u, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"receiver at 0x58", JORV_DRVID_SII9135, 0x58u, 0u, 1u, TRLX_SOK},
    {"receiver at 0x7B, second page 0x7F", JORV_DRVID_SII9135, 0x7Bu, 0u, 1u, TRLX_SOK},
    {"receiver at 0x158", JORV_DRVID_SII9135, 0x158u, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"receiver at address 0", JORV_DRVID_SII9135, 0u, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"receiver at 0x7C, second page 0x80", JORV_DRVID_SII9135, 0x7Cu, 0u, 1u, TRLX_EINVALID_PARAMS},
    {"receiver device 1 at 0x15A", JORV_DRVID_SII9135, 0x58u, 0x15Au, 2u, TRLX_EINVALID_PARAMS},
    {"receiver device 1 unused", JORV_DRVID_SII9135, 0x58u, 0x15Au, 1u, TRLX_SOK},
    {"decoder at 0x58 and 0x5A", JORV_DRVID_QUADEC, 0x58u, 0x5Au, 2u, TRLX_SOK},
    {"decoder at 0x158", JORV_DRVID_QUADEC, 0x158u, 0x5Au, 2u, TRLX_EINVALID_PARAMS},
    {"decoder device 1 at 0x15A", JORV_DRVID_QUADEC, 0x58u, 0x15Au, 2u, TRLX_EINVALID_PARAMS},
    {"decoder at address 0", JORV_DRVID_QUADEC, 0u, 0x5Au, 2u, TRLX_EINVALID_PARAMS},
};

// DeviceTest supplies the opened bus 2 and already is a test class, so only the parameter
// interface is added to it.
class DeviceAddrTest : public DeviceTest, public ::testing::WithParamInterface<AddrCase> {};

TEST_P(DeviceAddrTest, CreateTakesOnlyWhole7BitAddresses)
{
    const AddrCase &c = GetParam();
    // Both records are filled for each case, and the switch passes on the one its driver takes.
    // Zeroing them first leaves the fields not set here at 0.
    Jorv_VideoDecoderCreateParams dec;
    memset(&dec, 0, sizeof dec);
    dec.deviceI2cInstId = kBus;
    dec.numDevicesAtPort = c.numDevices;
    dec.deviceI2cAddr[0] = c.addr0;
    dec.deviceI2cAddr[1] = c.addr1;
    Jorv_VideoEncoderCreateParams enc;
    memset(&enc, 0, sizeof enc);
    enc.deviceI2cInstId = kBus;
    enc.deviceI2cAddr = c.addr0;
    // Neither start value is a possible pass for a refused create: the status must be replaced by
    // the expected code and the non-null handle by NULL.
    Int32 retVal = 0x55;
    Tdrv_Handle h = reinterpret_cast<Tdrv_Handle>(1);
    ASSERT_EQ(inTask([&] {
                  switch (c.drvId) {
                  case JORV_DRVID_SII9022A:
                      EXPECT_EQ(Jorv_hdmi9022aInit(), TRLX_SOK);
                      h = Jorv_hdmi9022aCreate(c.drvId, 0u, &enc, &retVal, nullptr);
                      break;
                  case JORV_DRVID_DIGITOR:
                      EXPECT_EQ(Jorv_digitorInit(nullptr), TRLX_SOK);
                      h = Jorv_digitorCreate(c.drvId, 0u, &dec, &retVal, nullptr);
                      break;
                  case JORV_DRVID_SII9135:
                      EXPECT_EQ(Jorv_sii9135Init(), TRLX_SOK);
                      h = Jorv_sii9135Create(c.drvId, 0u, &dec, &retVal, nullptr);
                      break;
                  default:
                      EXPECT_EQ(Jorv_quadecInit(), TRLX_SOK);
                      h = Jorv_quadecCreate(c.drvId, 0u, &dec, &retVal, nullptr);
                      break;
                  }
                  return 0;
              }),
              0);
    EXPECT_EQ(retVal, c.retVal);
    EXPECT_EQ(h != nullptr, c.retVal == TRLX_SOK);
    // A refusal must leave the bus silent, because the address has to be checked before the chip
    // is first accessed.
    if (c.retVal != TRLX_SOK) {
        EXPECT_EQ(transcript(), "");
    } else if (c.drvId == JORV_DRVID_SII9022A) {
        EXPECT_NE(transcript(), ""); /* the transmitter's create sets the chip up */
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DeviceAddrTest, ::testing::ValuesIn(kAddrCases));

} // namespace
