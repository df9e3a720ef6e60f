/*
 * I2C bus driver against the controller model: set-up values, handles,
 * transfers in interrupt and polled mode, every failure path and the probe.
 */
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "i2c/src/jorv_i2c.h"
#include "sim/core/bus.h"
#include "sim/soc/i2c_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

constexpr UInt32 kInst = 2u;
constexpr UInt32 kBase = 0x4819C000u;
constexpr UInt32 kLine = 42u;
constexpr UInt8 kDev = 0x50u;

// Runs fn inside a simulated task, waits for that task and passes its status back. EXPECT is used
// because the ASSERT macros only work in functions returning void; the blocked report says what
// was stuck when the task did not finish.
Int32 inTask(const std::function<Int32()> &fn)
{
    // This value is what the caller gets when the task never reached the assignment, so a
    // comparison with an expected status fails as well instead of matching 0 by accident.
    Int32 status = 0x7EADBEEF;
    EXPECT_TRUE(sim::runInTask([&] { status = fn(); })) << sim::blockedReport();
    return status;
}

// Counts how often text occurs in everything printed since the print log was last cleared. The
// search resumes one character after each hit, so overlapping hits count too: "aa" in "aaa" gives
// 2.
size_t timesPrinted(const std::string &text)
{
    const std::string &all = sim::systemPrintText();
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
        count++;
    }
    return count;
}

MAVO_I2cInitParams initParams(UInt32 opMode, UInt32 freq)
{
    MAVO_I2cInitParams p;
    // Fields not assigned below stay zero, so a field added to the structure later reaches the
    // driver as 0 and not as stack contents.
    memset(&p, 0, sizeof p);
    p.opMode = opMode;
    p.isMasterMode = 1u;
    p.i2cBusFreq = freq;
    p.i2cRegs = kBase;
    p.i2cIntNum = kLine;
    return p;
}

// Returns the value of the last logged write to one 32-bit register. It depends on the log being
// in write order, and it only sees writes made after the last busClearLog.
UInt32 lastWrite(UInt32 reg)
{
    // Returned when the register was not written at all. None of the expected values in these
    // tests equals it, so a missing write shows up as a mismatch.
    UInt32 v = 0xDEADu;
    for (const sim::BusWrite &w : sim::busWritesIn(kBase + reg, kBase + reg + 4u)) {
        v = w.value;
    }
    return v;
}

class I2cTest : public SimTest {
protected:
    // LostCompletionTimesOutAndReinitialises also calls this by hand after each power-on reset, so
    // it has to work more than once in the life of one fixture.
    void SetUp() override
    {
        sim::attachI2cModels();
        sim::i2cBus(kInst).attach(&dev_);
    }

    // Initialises the instance and opens it from a task. Tests that check the set-up writes
    // themselves cannot use this helper, because it clears the logs before it returns.
    MAVO_I2cHandle openInstance(UInt32 opMode = I2C_OPMODE_INTERRUPT, UInt32 freq = 400u)
    {
        const MAVO_I2cInitParams p = initParams(opMode, freq);
        EXPECT_EQ(MAVO_i2cInit(kInst, &p), 0);
        MAVO_I2cHandle h = nullptr;
        EXPECT_TRUE(sim::runInTask([&] { h = MAVO_i2cCreate(kInst); }));
        EXPECT_NE(h, nullptr);
        // From here on both logs hold only what the test does. A set-up register value found
        // later, such as I2C_IE, therefore proves that the controller was set up again.
        sim::busClearLog();
        sim::i2cBus(kInst).clearLog();
        return h;
    }

    // Fills in a complete request and runs it in a task of its own. The default time-out of 100
    // limits only the wait for completion: the waits for the controller lock and for a busy bus
    // last about 5000 ticks whatever is passed here.
    static Int32 xfer(MAVO_I2cHandle h, UInt8 addr, UInt8 *buf, UInt32 len, UInt32 flags, UInt32 timeout = 100u)
    {
        MAVO_I2cXferParams x;
        x.slaveAddr = addr;
        x.buffer = buf;
        x.bufLen = len;
        x.flags = flags;
        x.timeout = timeout;
        x.param = nullptr;
        return inTask([&] { return MAVO_i2cTransfer(h, &x); });
    }

    std::string transcript() const { return sim::i2cBus(kInst).transcript(); }

    // A complete write with start and stop. Tests mask out MAVO_I2C_STOP to keep the bus held, so
    // that the next transfer begins with a repeated start.
    static constexpr UInt32 kWrite = MAVO_I2C_START | MAVO_I2C_STOP | MAVO_I2C_MASTER | MAVO_I2C_WRITE;
    static constexpr UInt32 kRead = MAVO_I2C_START | MAVO_I2C_STOP | MAVO_I2C_MASTER | MAVO_I2C_READ;

    // The first byte of a write selects a register and the following bytes go to successive
    // registers: 10 aa bb stores aa at 0x10 and bb at 0x11. A read starts at the register selected
    // last.
    sim::I2cRegDevice dev_{"dev", kDev};
};

/* ------------------------------------------------------------ set-up */

struct DividerCase {
    // Requested bus rate in kHz; the other three fields are the exact values expected in the
    // prescaler, low-time and high-time registers.
    UInt32 freq;
    UInt32 psc;
    UInt32 scll;
    UInt32 sclh;
};

/* Test names show the case, not its bytes. */
void PrintTo(const DividerCase &c, std::ostream *os)
{
    *os << c.freq << " kHz";
}

class I2cDividerTest : public I2cTest, public ::testing::WithParamInterface<DividerCase> {};

TEST_P(I2cDividerTest, FirstOpenProgramsTheClockDividers)
{
    const DividerCase c = GetParam();
    // Init and create are called directly here, since openInstance would clear the bus log that
    // the checks below read.
    const MAVO_I2cInitParams p = initParams(I2C_OPMODE_INTERRUPT, c.freq);
    ASSERT_EQ(MAVO_i2cInit(kInst, &p), 0);
    MAVO_I2cHandle h = nullptr;
    ASSERT_TRUE(sim::runInTask([&] { h = MAVO_i2cCreate(kInst); }));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lastWrite(I2C_PSC), c.psc);
    EXPECT_EQ(lastWrite(I2C_SCLL), c.scll);
    EXPECT_EQ(lastWrite(I2C_SCLH), c.sclh);
    // The controller's own address. ProbeAnswersWhetherTheAddressAcknowledges uses the same 0xCC
    // to show that probing it is refused.
    EXPECT_EQ(lastWrite(I2C_OA), 0xCCu);
    EXPECT_EQ(lastWrite(I2C_IE), 0x1Fu);
    EXPECT_EQ(lastWrite(I2C_STAT), 0xFFFFu);
    /* Soft reset first, then the running configuration. */
    const auto sysc = sim::busWritesIn(kBase + I2C_SYSC, kBase + I2C_SYSC + 4u);
    // ASSERT and not EXPECT, because the next two lines index into the result.
    ASSERT_EQ(sysc.size(), 3u); /* cleared, soft reset, running */
    EXPECT_EQ(sysc[1].value, 0x2u);
    EXPECT_EQ(sysc[2].value, 0x215u);
    EXPECT_EQ(gMavoI2cInstObj[kInst].state, I2C_OPENED);
}

// In all four rows (psc + 1) * (scll + sclh + 12) * freq comes to 48000. For 100 kHz that is 12 *
// 40 * 100, and for 400 kHz it is 4 * 30 * 400. The two lower rates share prescaler 11, the two
// higher ones prescaler 3.
INSTANTIATE_TEST_SUITE_P(Rates, I2cDividerTest,
                         ::testing::Values(DividerCase{100u, 11u, 13u, 15u}, DividerCase{400u, 3u, 8u, 10u},
                                           DividerCase{50u, 11u, 33u, 35u}, DividerCase{200u, 3u, 23u, 25u}));

// One bad argument per row, with the others acceptable, so that a refusal can be traced to a
// single check.
struct InitRefusal {
    const char *what;
    UInt32 inst;
    bool nullParams;
    UInt32 opMode;
    UInt32 freq;
};

void PrintTo(const InitRefusal &c, std::ostream *os)
{
    *os << c.what;
}

class I2cInitRefusalTest : public I2cTest, public ::testing::WithParamInterface<InitRefusal> {};

TEST_P(I2cInitRefusalTest, IsRefusedWithBadArgsAndCreatesNothing)
{
    const InitRefusal c = GetParam();
    const MAVO_I2cInitParams p = initParams(c.opMode, c.freq);
    // The count is taken before the call, so the comparison afterwards shows that the refusal came
    // before a semaphore was created or that none was kept.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    EXPECT_EQ(MAVO_i2cInit(c.inst, c.nullParams ? nullptr : &p), TRLX_EBADARGS) << c.what;
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);
    EXPECT_TRUE(sim::busWriteLog().empty());
}

// The rate limits are tested just outside the accepted range: 0 and 401 are refused here, while
// 400 is accepted by the divider test.
INSTANTIATE_TEST_SUITE_P(Cases, I2cInitRefusalTest,
                         ::testing::Values(InitRefusal{"instance 4", 4u, false, I2C_OPMODE_INTERRUPT, 400u},
                                           InitRefusal{"no record", 0u, true, I2C_OPMODE_INTERRUPT, 400u},
                                           InitRefusal{"0 kHz", 0u, false, I2C_OPMODE_INTERRUPT, 0u},
                                           InitRefusal{"401 kHz", 0u, false, I2C_OPMODE_INTERRUPT, 401u},
                                           InitRefusal{"DMA", 0u, false, I2C_OPMODE_DMA, 400u}));

TEST_F(I2cTest, SemaphoreFailuresAtInitLeaveNothingBehind)
{
    // The messages stand in the order in which the semaphores are created, so entry nth - 1
    // belongs to the failure of the nth creation.
    const char *const messages[] = {" I2C: devBusySem semaphore create failed !!!\n",
                                    " I2C: sem semaphore create failed !!!\n",
                                    " I2C: completionSem semaphore create failed !!!\n"};
    for (UInt32 nth = 1u; nth <= 3u; nth++) {
        // Without this the printed text of the earlier rounds would remain and the counts would no
        // longer describe this round alone.
        sim::clearSystemPrint();
        const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
        sim::failNth(sim::Resource::Semaphore, nth);
        const MAVO_I2cInitParams p = initParams(I2C_OPMODE_INTERRUPT, 400u);
        EXPECT_EQ(MAVO_i2cInit(kInst, &p), TRLX_EALLOC);
        EXPECT_EQ(timesPrinted(messages[nth - 1u]), 1u);
        // In round 3 two semaphores already exist when the third creation fails. The count returns
        // to its starting value only if the driver deletes both of them.
        EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);
    }
}

/* A second init replaces the locks of the first; one on an open instance is refused. */
TEST_F(I2cTest, ReinitialisationDoesNotLeakAndIsRefusedWhileOpen)
{
    const MAVO_I2cInitParams p = initParams(I2C_OPMODE_INTERRUPT, 400u);
    ASSERT_EQ(MAVO_i2cInit(kInst, &p), 0);
    // Taken after the first init, so it already includes that init's locks. A second init that did
    // not delete them would raise the count.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    ASSERT_EQ(MAVO_i2cInit(kInst, &p), 0);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);
    MAVO_I2cHandle h = nullptr;
    ASSERT_TRUE(sim::runInTask([&] { h = MAVO_i2cCreate(kInst); }));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MAVO_i2cInit(kInst, &p), TRLX_EDEVICE_INUSE);
    EXPECT_EQ(gMavoI2cInstObj[kInst].state, I2C_OPENED);
}

/* ----------------------------------------------------------- handles */

TEST_F(I2cTest, FourOpensShareTheControllerAFifthIsRefused)
{
    const MAVO_I2cInitParams p = initParams(I2C_OPMODE_INTERRUPT, 400u);
    ASSERT_EQ(MAVO_i2cInit(kInst, &p), 0);
    // Taken after init and before the first open, because the interrupt is registered by the open.
    // Four opens must then add exactly one.
    const UInt32 hwis = sim::liveCount(sim::Resource::Hwi);
    MAVO_I2cHandle h[5] = {};
    ASSERT_TRUE(sim::runInTask([&] {
        for (auto &x : h) {
            x = MAVO_i2cCreate(kInst);
        }
    }));
    for (int i = 0; i < 4; i++) {
        EXPECT_NE(h[i], nullptr);
        EXPECT_EQ(h[i]->pi2cInstHandle, &gMavoI2cInstObj[kInst]);
    }
    EXPECT_EQ(h[4], nullptr);
    EXPECT_EQ(gMavoI2cInstObj[kInst].numOpens, 4u);
    EXPECT_EQ(sim::liveCount(sim::Resource::Hwi), hwis + 1u);
    /* Only the first open set the controller up. */
    EXPECT_EQ(sim::i2cController(kInst).softResets(), 1u);

    /* The first handle closes first: the others keep working (the interrupt
     * handler belongs to the instance, not to a handle). */
    ASSERT_TRUE(sim::runInTask([&] { EXPECT_EQ(MAVO_i2cDelete(h[0]), 0); }));
    // This transfer runs in interrupt mode after h[0] is closed, so it can only complete if the
    // interrupt registration outlived the handle that triggered it.
    UInt8 buf[2] = {0x01u, 0x02u};
    EXPECT_EQ(xfer(h[1], kDev, buf, 2u, kWrite), 0);

    ASSERT_TRUE(sim::runInTask([&] {
        for (int i = 1; i < 4; i++) {
            EXPECT_EQ(MAVO_i2cDelete(h[i]), 0);
        }
        // A stale handle and a null handle give different errors: TRLX_EBADARGS here,
        // TRLX_EINVALID_PARAMS for null below.
        EXPECT_EQ(MAVO_i2cDelete(h[1]), TRLX_EBADARGS); /* closed already */
    }));
    EXPECT_EQ(MAVO_i2cDelete(nullptr), TRLX_EINVALID_PARAMS);
    EXPECT_EQ(gMavoI2cInstObj[kInst].state, I2C_DELETED);
    EXPECT_EQ(gMavoI2cInstObj[kInst].numOpens, 0u);
    EXPECT_EQ(sim::liveCount(sim::Resource::Hwi), hwis);
    /* Reopening needs a new init. */
    MAVO_I2cHandle again = reinterpret_cast<MAVO_I2cHandle>(1);
    // The variable starts as a non-null value, so the null seen afterwards must have come from the
    // call.
    ASSERT_TRUE(sim::runInTask([&] { again = MAVO_i2cCreate(kInst); }));
    EXPECT_EQ(again, nullptr);
}

TEST_F(I2cTest, OpenFailuresReleaseTheHandle)
{
    const MAVO_I2cInitParams p = initParams(I2C_OPMODE_INTERRUPT, 400u);
    ASSERT_EQ(MAVO_i2cInit(kInst, &p), 0);
    // The model now never reports the end of a soft reset, which makes the controller set-up
    // inside the open fail after its bounded wait.
    sim::i2cController(kInst).resetNeverDone = true;
    MAVO_I2cHandle h = reinterpret_cast<MAVO_I2cHandle>(1);
    ASSERT_TRUE(sim::runInTask([&] { h = MAVO_i2cCreate(kInst); }, 1, 5000u));
    EXPECT_EQ(h, nullptr);
    EXPECT_GE(sim::ticks(), 999u); /* the reset wait ran to its bound */
    EXPECT_EQ(timesPrinted(" I2C: I2C Initialization failed !!!"), 1u);
    sim::i2cController(kInst).resetNeverDone = false;

    // The instance has not been initialised again after the failed open. Both this attempt and the
    // successful one below rely on a failed open leaving the instance ready to be opened, unlike
    // the last close, which requires a new init.
    sim::failNth(sim::Resource::Hwi, 1);
    ASSERT_TRUE(sim::runInTask([&] { h = MAVO_i2cCreate(kInst); }));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(timesPrinted(" I2C: Interrupt registration failed !!!"), 1u);
    // A failed open must give its driver object back. Otherwise each failure would use up one of
    // the slots that later opens need.
    for (const MAVO_I2cDriverObject &o : gMavoI2cDrvObj) {
        EXPECT_EQ(o.pi2cInstHandle, nullptr);
    }
    ASSERT_TRUE(sim::runInTask([&] { h = MAVO_i2cCreate(kInst); }));
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(MAVO_i2cCreate(4u), nullptr);
}

/* --------------------------------------------------------- transfers */

TEST_F(I2cTest, WriteAndReadInInterruptMode)
{
    MAVO_I2cHandle h = openInstance();
    UInt8 out[3] = {0x10u, 0xAAu, 0xBBu};
    EXPECT_EQ(xfer(h, kDev, out, 3u, kWrite), 0);
    EXPECT_EQ(dev_.peekReg(0x10u), 0xAAu);
    EXPECT_EQ(dev_.peekReg(0x11u), 0xBBu);
    dev_.pokeReg(0x00u, 0x5Au);
    dev_.pokeReg(0x01u, 0xA5u);
    UInt8 reg = 0x00u;
    // Without the stop this write leaves the bus held. The read that follows therefore needs
    // MAVO_I2C_IGNORE_BUS_BUSY, and the transcript shows it starting with Sr instead of S.
    EXPECT_EQ(xfer(h, kDev, &reg, 1u, kWrite & ~MAVO_I2C_STOP), 0);
    UInt8 in[2] = {0u, 0u};
    EXPECT_EQ(xfer(h, kDev, in, 2u, kRead | MAVO_I2C_IGNORE_BUS_BUSY), 0);
    EXPECT_EQ(in[0], 0x5Au);
    EXPECT_EQ(in[1], 0xA5u);
    // In the transcript S is a start, Sr a repeated start and P a stop. W or R follows the
    // address, = marks a byte read, and + or - tells whether it was acknowledged. The master
    // refuses the last byte it reads, hence =a5-.
    EXPECT_EQ(transcript(), "S 50W+ 10+ aa+ bb+ P S 50W+ 00+ Sr 50R+ =5a+ =a5- P");
    /* Slave address, count, control word of the last transfer. */
    EXPECT_EQ(lastWrite(I2C_SA), kDev);
    EXPECT_EQ(lastWrite(I2C_CNT), 2u);
    EXPECT_EQ(lastWrite(I2C_CON), 0x8403u); /* enabled master receiver, start and stop */
    EXPECT_FALSE(sim::i2cController(kInst).lineHigh());
}

// One defect per row, with the status it must give. The zero time-out is the odd one out: it
// reports TRLX_ETIMEOUT and not TRLX_EBADARGS.
struct RefusedXfer {
    const char *what;
    bool nullHandle;
    bool nullRequest;
    bool nullBuffer;
    UInt32 len;
    UInt32 timeout;
    Int32 expected;
};

void PrintTo(const RefusedXfer &c, std::ostream *os)
{
    *os << c.what;
}

class I2cRefusedXferTest : public I2cTest, public ::testing::WithParamInterface<RefusedXfer> {};

TEST_P(I2cRefusedXferTest, TouchesNoLockAndNoRegister)
{
    const RefusedXfer c = GetParam();
    MAVO_I2cHandle h = openInstance();
    /* The controller lock is held elsewhere: a refusal must not wait for it. */
    ASSERT_TRUE(Semaphore_pend(gMavoI2cInstObj[kInst].devBusySem, TARNOS_NO_WAIT));
    UInt8 buf[4] = {};
    MAVO_I2cXferParams x = {kDev, c.nullBuffer ? nullptr : buf, c.len, kWrite, c.timeout, nullptr};
    Int32 status = 0;
    ASSERT_TRUE(sim::runInTask([&] { status = MAVO_i2cTransfer(c.nullHandle ? nullptr : h, c.nullRequest ? nullptr : &x); }));
    EXPECT_EQ(status, c.expected) << c.what;
    // Zero ticks shows that the refusal did not wait for the lock. A valid request in the same
    // situation waits 5000 ticks, as ControllerHeldByAnotherTransferIsLeftAlone shows.
    EXPECT_EQ(sim::ticks(), 0u);
    EXPECT_TRUE(sim::busWriteLog().empty());
    // The count must still be 0. A refusal path that posted the lock without having taken it would
    // make it 1 and let two transfers onto the controller.
    EXPECT_EQ(Semaphore_getCount(gMavoI2cInstObj[kInst].devBusySem), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, I2cRefusedXferTest,
                         ::testing::Values(RefusedXfer{"no handle", true, false, false, 1u, 10u, TRLX_EBADARGS},
                                           RefusedXfer{"no request", false, true, false, 1u, 10u, TRLX_EBADARGS},
                                           RefusedXfer{"no buffer", false, false, true, 1u, 10u, TRLX_EBADARGS},
                                           RefusedXfer{"length 0", false, false, false, 0u, 10u, TRLX_EBADARGS},
                                           RefusedXfer{"length 65537", false, false, false, 65537u, 10u,
                                                       TRLX_EBADARGS},
                                           RefusedXfer{"time-out 0", false, false, false, 1u, 0u, TRLX_ETIMEOUT}));

TEST_F(I2cTest, HandleWithoutInstanceIsRefused)
{
    MAVO_I2cHandle h = openInstance();
    ASSERT_TRUE(sim::runInTask([&] { EXPECT_EQ(MAVO_i2cDelete(h), 0); }));
    UInt8 b = 0u;
    EXPECT_EQ(xfer(h, kDev, &b, 1u, kWrite), TRLX_EBADARGS);
    // This object was built by hand and is not an element of gMavoI2cDrvObj, although its instance
    // pointer is a real one.
    MAVO_I2cDriverObject foreign = {nullptr, nullptr, &gMavoI2cInstObj[kInst]};
    EXPECT_EQ(xfer(&foreign, kDev, &b, 1u, kWrite), TRLX_EBADARGS);
}

/* A write to an absent device: NACK, stop, controller re-initialised. */
TEST_F(I2cTest, AbsentDeviceWithAndWithoutIgnoreNack)
{
    MAVO_I2cHandle h = openInstance();
    dev_.absent = true;
    // The open has already caused one soft reset, so re-initialisations are counted from this
    // baseline.
    const UInt32 resets = sim::i2cController(kInst).softResets();
    UInt8 buf[2] = {0x01u, 0x02u};
    EXPECT_EQ(xfer(h, kDev, buf, 2u, kWrite), TRLX_EFAIL);
    EXPECT_EQ(transcript(), "S 50W- P");
    EXPECT_EQ(sim::i2cController(kInst).softResets(), resets + 1u);
    EXPECT_EQ(lastWrite(I2C_IE), 0x1Fu); /* set up again */

    sim::i2cBus(kInst).clearLog();
    // MAVO_I2C_IGNORE_NACK changes only the returned status. The bus traffic is the same and the
    // controller is still re-initialised, so the count reaches resets + 2.
    EXPECT_EQ(xfer(h, kDev, buf, 2u, kWrite | MAVO_I2C_IGNORE_NACK), 0);
    EXPECT_EQ(transcript(), "S 50W- P");
    EXPECT_EQ(sim::i2cController(kInst).softResets(), resets + 2u);

    /* The device is back: the bus works as before. */
    dev_.absent = false;
    EXPECT_EQ(xfer(h, kDev, buf, 2u, kWrite), 0);
    EXPECT_EQ(dev_.peekReg(0x01u), 0x02u);
}

TEST_F(I2cTest, NackOfADataByteWithoutStopStillEndsTheBusUse)
{
    MAVO_I2cHandle h = openInstance();
    // The device acknowledges its address but refuses the byte 0x07, so the failure comes in the
    // data phase and not at the address.
    dev_.nackRegs.insert(0x07u);
    UInt8 reg = 0x07u;
    // The request carries no stop flag, yet the transcript ends in P: after a NACK the driver
    // sends the stop itself, or the bus would stay held.
    EXPECT_EQ(xfer(h, kDev, &reg, 1u, kWrite & ~MAVO_I2C_STOP), TRLX_EFAIL);
    EXPECT_EQ(transcript(), "S 50W+ 07- P");
    EXPECT_FALSE(sim::i2cBus(kInst).held());
}

TEST_F(I2cTest, ArbitrationLostGivesBusError)
{
    MAVO_I2cHandle h = openInstance();
    sim::i2cController(kInst).arbitrationLoss = true;
    const UInt32 resets = sim::i2cController(kInst).softResets();
    UInt8 b = 0x01u;
    // Lost arbitration has its own status, different from the TRLX_EFAIL of a NACK, but it leads
    // to the same re-initialisation.
    EXPECT_EQ(xfer(h, kDev, &b, 1u, kWrite), I2C_ERR_BUS);
    EXPECT_EQ(timesPrinted(" I2C: Arbitration lost !!!\n"), 1u);
    EXPECT_EQ(transcript(), "AL");
    EXPECT_EQ(sim::i2cController(kInst).softResets(), resets + 1u);
}

TEST_F(I2cTest, StuckBusBusyTimesOutAfterItsBound)
{
    MAVO_I2cHandle h = openInstance();
    sim::i2cController(kInst).stuckBusy = true;
    UInt8 b = 0x01u;
    Int32 status = 0;
    ASSERT_TRUE(sim::runInTask(
        [&] {
            MAVO_I2cXferParams x = {kDev, &b, 1u, kWrite, 100u, nullptr};
            status = MAVO_i2cTransfer(h, &x);
        },
        1, 10000u));
    EXPECT_EQ(status, I2C_ERR_TIMEOUT);
    // The request's time-out is 100, but the wait for a free bus follows its own bound of 5000
    // ticks. The upper limit below leaves a few ticks of slack.
    EXPECT_GE(sim::ticks(), 5000u);
    EXPECT_LT(sim::ticks(), 5010u);
    EXPECT_EQ(timesPrinted(" I2C: timed out in wait_for_bb: I2C_STAT=1000 !!!\n"), 1u);
    EXPECT_EQ(transcript(), ""); /* nothing went on the bus */
    // The lock was taken before the wait for the bus, so the failure path has to give it back; a
    // count of 0 would block every later transfer.
    EXPECT_EQ(Semaphore_getCount(gMavoI2cInstObj[kInst].devBusySem), 1);
}

/* No endless wait: a completion that never comes ends the transfer. */
TEST_F(I2cTest, LostCompletionTimesOutAndReinitialises)
{
    struct Fault {
        const char *what;
        std::function<void(sim::I2cControllerModel &)> set;
    };
    const Fault faults[] = {
        {"lost interrupt", [](sim::I2cControllerModel &m) { m.loseInterrupts(true); }},
        {"transfer never ends", [](sim::I2cControllerModel &m) { m.lostCompletion = true; }},
    };
    for (const Fault &f : faults) {
        // Each fault starts from a fresh simulation. The models and the device are attached again
        // by SetUp, and the print log must hold a single message for the count below.
        sim::powerOnReset();
        SetUp();
        MAVO_I2cHandle h = openInstance();
        f.set(sim::i2cController(kInst));
        const UInt32 resets = sim::i2cController(kInst).softResets();
        const UInt32 start = sim::ticks();
        UInt8 b = 0x01u;
        /* An endless wait is bounded too. */
        EXPECT_EQ(xfer(h, kDev, &b, 1u, kWrite, TARNOS_WAIT_FOREVER), I2C_ERR_TIMEOUT) << f.what;
        // TARNOS_WAIT_FOREVER is cut to I2C_XFER_MAX_WAIT_TICKS, and the wait must last exactly
        // that long, neither shorter nor longer.
        EXPECT_EQ(sim::ticks() - start, I2C_XFER_MAX_WAIT_TICKS) << f.what;
        EXPECT_EQ(timesPrinted(" I2C: Either timeout or some error !!!\n"), 1u) << f.what;
        EXPECT_EQ(sim::i2cController(kInst).softResets(), resets + 1u) << f.what;
        EXPECT_EQ(Semaphore_getCount(gMavoI2cInstObj[kInst].devBusySem), 1) << f.what;
        // The abandoned transfer must leave no remaining length behind, because its buffer b goes
        // out of scope at the end of this round.
        EXPECT_EQ(gMavoI2cInstObj[kInst].currBufferLen, 0u) << f.what;

        /* Healed hardware: the next transfer works and sees no stale completion. */
        sim::i2cController(kInst).loseInterrupts(false);
        sim::i2cController(kInst).lostCompletion = false;
        UInt8 out[2] = {0x20u, 0x33u};
        EXPECT_EQ(xfer(h, kDev, out, 2u, kWrite), 0) << f.what;
        EXPECT_EQ(dev_.peekReg(0x20u), 0x33u) << f.what;
    }
}

/* An event that keeps firing: one interrupt gives up after its bound of
 * rounds, and a stray receive event never touches the transmit buffer. */
TEST_F(I2cTest, InterruptRoundsAreBoundedAndBytesMoveOneWay)
{
    MAVO_I2cHandle h = openInstance();
    UInt8 out[3] = {0x40u, 0x0Au, 0x0Bu};
    // Starts at 1 so that the 0 checked below must come from the transfer.
    Int32 status = 1;
    ASSERT_TRUE(sim::runInTask([&] {
        MAVO_I2cXferParams x = {kDev, out, 3u, kWrite, 100u, nullptr};
        // The false event is a receive event during a write. Handling it as real would store bytes
        // into out, which is why the buffer is compared after the transfer.
        sim::i2cController(kInst).babble(I2C_STAT_RRDY, 3000u); /* 1,500 rounds */
        status = MAVO_i2cTransfer(h, &x);
    }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(timesPrinted(" I2C: too much time in one irq !!!\n"), 1u);
    EXPECT_EQ(out[1], 0x0Au);
    EXPECT_EQ(out[2], 0x0Bu);
    EXPECT_EQ(dev_.peekReg(0x40u), 0x0Au);
    EXPECT_EQ(dev_.peekReg(0x41u), 0x0Bu);
    EXPECT_EQ(transcript(), "S 50W+ 40+ 0a+ 0b+ P");
}

TEST_F(I2cTest, ControllerHeldByAnotherTransferIsLeftAlone)
{
    MAVO_I2cHandle h = openInstance();
    ASSERT_TRUE(Semaphore_pend(gMavoI2cInstObj[kInst].devBusySem, TARNOS_NO_WAIT));
    UInt8 b = 0x01u;
    Int32 status = 0;
    ASSERT_TRUE(sim::runInTask(
        [&] {
            MAVO_I2cXferParams x = {kDev, &b, 1u, kWrite, 100u, nullptr};
            status = MAVO_i2cTransfer(h, &x);
        },
        1, 10000u));
    EXPECT_EQ(status, I2C_ERR_TIMEOUT);
    // The full wait for the lock is 5000 ticks, although the request asked for 100. The empty
    // write log then shows that the controller was left untouched.
    EXPECT_EQ(sim::ticks(), 5000u);
    EXPECT_TRUE(sim::busWriteLog().empty());
    Semaphore_post(gMavoI2cInstObj[kInst].devBusySem);
}

/* ------------------------------------------------------------ polled */

TEST_F(I2cTest, PolledModeMovesBytesAndReportsFailuresAsOne)
{
    MAVO_I2cHandle h = openInstance(I2C_OPMODE_POLLED, 100u);
    // Polled mode registers no interrupt, so the transfers below complete without a handler.
    EXPECT_EQ(gMavoI2cInstObj[kInst].hwiHandle, nullptr);
    UInt8 out[3] = {0x30u, 0x11u, 0x22u};
    EXPECT_EQ(xfer(h, kDev, out, 3u, kWrite), 0);
    EXPECT_EQ(dev_.peekReg(0x30u), 0x11u);
    EXPECT_EQ(dev_.peekReg(0x31u), 0x22u);
    UInt8 reg = 0x30u;
    EXPECT_EQ(xfer(h, kDev, &reg, 1u, kWrite & ~MAVO_I2C_STOP), 0);
    UInt8 in[2] = {};
    EXPECT_EQ(xfer(h, kDev, in, 2u, kRead | MAVO_I2C_IGNORE_BUS_BUSY), 0);
    EXPECT_EQ(in[0], 0x11u);
    EXPECT_EQ(in[1], 0x22u);
    EXPECT_EQ(transcript(), "S 50W+ 30+ 11+ 22+ P S 50W+ 30+ Sr 50R+ =11+ =22- P");

    dev_.absent = true;
    sim::i2cBus(kInst).clearLog();
    const UInt32 resets = sim::i2cController(kInst).softResets();
    // Polled mode returns a plain 1 for the missing device, where interrupt mode returns
    // TRLX_EFAIL for the same fault.
    EXPECT_EQ(xfer(h, kDev, out, 3u, kWrite), 1);
    EXPECT_EQ(sim::i2cController(kInst).softResets(), resets + 1u);
    // No P appears here, unlike in interrupt mode. The bus is freed by the soft reset and not by a
    // stop condition.
    EXPECT_EQ(transcript(), "S 50W-");
    EXPECT_FALSE(sim::i2cBus(kInst).held()); /* the re-initialisation let go of the bus */
}

/* ------------------------------------------------------------- probe */

TEST_F(I2cTest, ProbeAnswersWhetherTheAddressAcknowledges)
{
    MAVO_I2cHandle h = openInstance();
    (void)h;
    dev_.pokeReg(0x00u, 0x77u);
    // -1 is neither of the two answers 0 and 1, so a probe that did not run cannot pass for a
    // result.
    Int32 present = -1, absent = -1, own = -1;
    ASSERT_TRUE(sim::runInTask([&] {
        present = MAVO_i2cProbe(kInst, kDev);
        absent = MAVO_i2cProbe(kInst, 0x51u);
        own = MAVO_i2cProbe(kInst, 0xCCu);
    }));
    EXPECT_EQ(present, 0);
    EXPECT_EQ(absent, 1);
    EXPECT_EQ(own, 1);
    // A probe reads one byte and refuses it before the stop. Only two probes appear because the
    // one for the controller's own address 0xCC is answered without bus traffic.
    EXPECT_EQ(transcript(), "S 50R+ =77- P S 51R- P");
    /* The interrupt enables are back as they were. */
    EXPECT_EQ(lastWrite(I2C_IE), 0x1Fu);
    EXPECT_FALSE(sim::i2cBus(kInst).held());
    Int32 closed = -1;
    ASSERT_TRUE(sim::runInTask([&] { closed = MAVO_i2cProbe(1u, kDev); }));
    EXPECT_EQ(closed, 1); /* instance not open: no register touched */
}

} // namespace
