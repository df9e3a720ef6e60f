/*
 * Proxy server, end to end: the firmware boots (start-up task, platform,
 * driver subsystem, notify attach, proxy), and the simulated host talks to
 * it only through records in host shared memory and notify events.
 *
 * A small driver of the test (id 0x7E0), registered through
 * TRLX_registerDriver after start-up, gives controllable behaviour: refusing
 * creates, blocking, recording call order, raising completions from an
 * interrupt handler, failing deletes.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "firmware/jorv_startup.h"
#include "ipc/ipc.h"
#include "jorv_platform.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "proxyServer/src/jorv_proxyServerFamilies.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"
#include "sim/soc/ctrl_module_model.h"
#include "sim/core/debuglog.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/pll_model.h"
#include "sim/soc/prcm_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/host/tarnos_host.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

namespace {

using sim::HostClient;

// The value the tests put into an answer word before sending, so that finding it afterwards proves
// nobody wrote that word. It separates "not answered" from "answered with success", which a preset
// of zero could not do when success is zero.
constexpr Int32 kPending = HostClient::kPending;
// Creates and version queries go on this event. Commands to an open channel go on the channel's
// own event instead, and several tests below send a block on the wrong one of the two to see how
// it is turned down.
constexpr UInt32 kCtrl = JORV_PSRV_CTRL_EVENT;

/* ---------------------------------------------------------- test driver */
namespace testdrv {

constexpr UInt32 kDrvId = 0x7E0u;
// The argument and status records of these commands are one UInt32 each, so the tests can allocate
// them with 4 or 8 bytes. The trace notes a command by letter and argument: "c5" is this command
// with argument 5, "b41" is kCmdBlockEcho with argument 41.
constexpr UInt32 kCmdRecord = 0x100u; /* *cmdArgs appended to the trace; posts the helper */
constexpr UInt32 kCmdBlock = 0x101u;  /* waits on the block semaphore */
constexpr UInt32 kCmdEcho = 0x102u;   /* *cmdStatusArgs = *cmdArgs + 1 */
constexpr UInt32 kCmdBlockEcho = 0x103u; /* reads *cmdArgs, waits on the block semaphore, then echoes it */
constexpr UInt32 kCmdDouble = 0x104u;    /* answers in its argument record: *cmdArgs *= 2 */
constexpr UInt32 kCompletionLine = 50u;

// Everything the tests set and the driver reports. SetUp replaces it whole before each boot, so
// blockSem and the helper's handles start out null. blockSem exists only once bootFirmware has
// run, and the two block flags and the blocking commands need it. The flags are read when a call
// reaches the driver, so they have to be set before the host's record is sent.
struct State {
    bool refuseCreate = false;
    bool blockCreate = false; /* create waits on the block semaphore first */
    // OverlapTest takes a null here as proof that the driver was not called. That works because
    // the create before it passes no argument record and so leaves the pointer null. A test that
    // opens its channel with createArgs could not use this check.
    Ptr seenArgs = nullptr;   /* the records the last create or control was handed */
    Ptr seenStatus = nullptr;
    Int32 deleteStatus = TRLX_SOK;
    bool blockDelete = false; /* delete waits on the block semaphore first */
    int deletes = 0;
    Semaphore_Handle blockSem = nullptr;
    Semaphore_Handle helperSem = nullptr;
    Task_Handle helper = nullptr;
    std::vector<std::string> trace;
    TRLX_DrvCbParams cb{};
    bool haveCb = false;
    std::vector<TRLX_DrvCbParams> cbs; /* every create's callbacks, in create order */
    /* When set, completionIsr reports once for each of these creates, in
     * order; otherwise the last create's, completionsPerIrq times. */
    std::vector<size_t> fireOrder;
    bool sawNullCb = false;
    UInt32 completionsPerIrq = 1;
    int queueCalls = 0;
    int creates = 0;
    // Only the addresses matter, as distinct non-null handles. create takes them in turn modulo
    // 64, so the 65th successful create of one test would get the first address again; the largest
    // test here opens 16 channels.
    UInt32 handles[64] = {};
};

State &S()
{
    // The driver's operations are plain functions without a context argument, so they and the
    // tests share this one object. It outlives a single test, which is why SetUp has to assign a
    // fresh State to it.
    static State s;
    return s;
}

// The record addresses are noted first and the refusal is tested only after the wait, so a test
// can see what a held or refused create was handed. A refused create counts in neither creates nor
// cbs: creates is the number of channels the driver really opened, and create 0 in the tests below
// is the first successful one.
Tdrv_Handle create(UInt32, UInt32, Ptr createArgs, Ptr createStatusArgs, const TRLX_DrvCbParams *cb)
{
    State &s = S();
    s.seenArgs = createArgs;
    s.seenStatus = createStatusArgs;
    if (s.blockCreate) {
        (void)Semaphore_pend(s.blockSem, TARNOS_WAIT_FOREVER);
    }
    if (s.refuseCreate) {
        if (createStatusArgs != nullptr) {
            *static_cast<Int32 *>(createStatusArgs) = TRLX_EINVALID_PARAMS;
        }
        return nullptr;
    }
    if (cb != nullptr) {
        s.cb = *cb;
        s.haveCb = true;
        s.cbs.push_back(*cb);
    } else {
        // An empty entry keeps the index in cbs equal to the create's number even for a channel
        // without callbacks. Without it, fireOrder would name the wrong channel after such a
        // create.
        s.cbs.push_back(TRLX_DrvCbParams{});
        s.sawNullCb = true;
    }
    if (createStatusArgs != nullptr) {
        *static_cast<Int32 *>(createStatusArgs) = TRLX_SOK;
    }
    return &s.handles[(s.creates++) % 64];
}

// The call is counted before the wait and the status is read after it. A held delete therefore
// already shows in deletes, and a test may still change the outcome before it posts blockSem.
Int32 remove(Tdrv_Handle, Ptr)
{
    State &s = S();
    s.deletes++;
    if (s.blockDelete) {
        (void)Semaphore_pend(s.blockSem, TARNOS_WAIT_FOREVER);
    }
    return s.deleteStatus;
}

Int32 control(Tdrv_Handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    State &s = S();
    s.seenArgs = cmdArgs;
    s.seenStatus = cmdStatusArgs;
    switch (cmd) {
    case kCmdRecord:
        s.trace.push_back("c" + std::to_string(*static_cast<UInt32 *>(cmdArgs)));
        /* Ready the helper only while it waits: one run per yield. */
        if (s.helper != nullptr && Task_getMode(s.helper) == Task_Mode_BLOCKED) {
            Semaphore_post(s.helperSem);
        }
        return TRLX_SOK;
    case kCmdBlock:
        (void)Semaphore_pend(s.blockSem, TARNOS_WAIT_FOREVER);
        return TRLX_SOK;
    case kCmdEcho:
        *static_cast<UInt32 *>(cmdStatusArgs) = *static_cast<UInt32 *>(cmdArgs) + 1u;
        return TRLX_SOK;
    case kCmdBlockEcho: {
        // The argument is read once before the wait and again after it. If the host changes its
        // record from 41 to 99 meanwhile, an answer of 42 shows that the driver works on a copy,
        // while 100 would show that it reads the host's memory.
        const UInt32 arg = *static_cast<UInt32 *>(cmdArgs);
        s.trace.push_back("b" + std::to_string(arg));
        (void)Semaphore_pend(s.blockSem, TARNOS_WAIT_FOREVER);
        *static_cast<UInt32 *>(cmdStatusArgs) = *static_cast<UInt32 *>(cmdArgs) + 1u;
        return TRLX_SOK;
    }
    case kCmdDouble:
        *static_cast<UInt32 *>(cmdArgs) *= 2u;
        return TRLX_SOK;
    default:
        return TRLX_EUNSUPPORTED_CMD;
    }
}

Int32 queue(Tdrv_Handle, TRLX_FrameList *, UInt32)
{
    S().queueCalls++;
    return TRLX_SOK;
}

// TRLX_registerDriver is handed the address of this table, so it has static storage. The last
// three operations are left null; no test here uses them.
const TRLX_DrvOps kOps = {kDrvId, create, remove, control, queue, nullptr, nullptr, nullptr};

/* Completion(s) reported from interrupt context. */
void completionIsr(UArg)
{
    // The whole burst runs inside one interrupt, so the relay task cannot send anything between
    // two reports. That is what lets a test fill a channel's queue exactly up to its bound. The
    // branch without fireOrder uses the callbacks of the last create that had any, so a channel
    // with callbacks must have been opened first.
    State &s = S();
    if (!s.fireOrder.empty()) {
        for (size_t c : s.fireOrder) {
            s.cbs.at(c).tdmCbFxn(s.cbs.at(c).tdmData, nullptr);
        }
        return;
    }
    for (UInt32 i = 0; i < s.completionsPerIrq; i++) {
        s.cb.tdmCbFxn(s.cb.tdmData, nullptr);
    }
}

/* Same priority as generic task 1: runs only when that task yields or blocks. */
void helperTask(UArg, UArg)
{
    // Each turn takes one post and adds one "Y", so the place of a "Y" in the trace is the place
    // where generic task 1 yielded or blocked.
    for (;;) {
        (void)Semaphore_pend(S().helperSem, TARNOS_WAIT_FOREVER);
        S().trace.push_back("Y");
    }
}

} // namespace testdrv

/* ----------------------------------------------------------- fixture */

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This must come before the boot, because bootFirmware stores the new block semaphore in
        // the state. Assigning it later would lose that handle, and leftovers of the previous test
        // would show up in the trace and the counters.
        testdrv::S() = testdrv::State();
        sim::ctrlModule();
        sim::prcm();
        sim::dssPll();
        for (UInt32 i = 0; i < 3u; i++) {
            sim::videoPll(i);
        }
    }

    // Every test on the running firmware begins here, while the set-up tests call JORV_PSrvInit
    // themselves and skip it. The test driver is registered only after start-up has parked, so it
    // stands beside the drivers the firmware registered. A failed ASSERT leaves this helper only,
    // so the test body would still go on.
    void bootFirmware()
    {
        sim::boot(Jorv_firmwareMain);
        ASSERT_EQ(JORV_STARTUP_PARKED, gJorvStartupStage) << sim::systemPrintText();
        ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&testdrv::kOps));
        // The count starts at 0, so the first wait in the driver blocks until the test posts, and
        // one post lets exactly one waiting call go on.
        testdrv::S().blockSem = Semaphore_create(0, nullptr);
        ASSERT_NE(nullptr, testdrv::S().blockSem);
    }

    // Counts all occurrences since the print was last cleared, so a test that expects an exact
    // number calls clearSystemPrint just before the step it looks at. A needle that is the start
    // of several different messages counts all of them.
    size_t count(const std::string &needle) const
    {
        const std::string &all = sim::systemPrintText();
        size_t n = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) {
            n++;
        }
        return n;
    }

    /* The relay's entry of a channel event number (host processor 0's pool). */
    static const JORV_PSrvChannelObj_t &relayEntry(UInt32 event)
    {
        // The search goes by event number because the number is not the index: the pool begins at
        // event 10. The fallback return exists only because a reference has to be returned; the
        // test has already failed by then.
        for (const JORV_PSrvChannelObj_t &e : gPSrvChannelObjs[0]) {
            if (e.ntyNo == event) {
                return e;
            }
        }
        ADD_FAILURE() << "no entry for event " << event;
        return gPSrvChannelObjs[0][0];
    }

    static bool relayParked(UInt32 event) { return relayEntry(event).relayState == JORV_PSRV_RELAY_PARKED; }

    // By default the channel sits on generic task 1 and has no callbacks. Tests that raise
    // completions must pass true for callbacks, since otherwise the driver is handed none to call.
    HostClient::Channel openTestChannel(UInt32 taskInstance = 1, bool callbacks = false)
    {
        HostClient::CreateOpts o;
        o.taskInstance = taskInstance;
        o.callbacks = callbacks;
        return host.create(testdrv::kDrvId, 0, o);
    }

    /* A channel on generic task 2, whose task a blocking command holds
     * (a post of the block semaphore lets it go on). */
    HostClient::Channel openHeldChannel(JORV_PSrvTrlxControlParams **blocker)
    {
        // On return, generic task 2 is inside the driver's wait, so whatever is sent on this
        // channel afterwards stays in the task's queue. The caller gets the blocking block back to
        // check its answer later. The check on the send is an EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        HostClient::Channel ch = openTestChannel(2);
        *blocker = controlBlock(ch, testdrv::kCmdBlock, 0);
        EXPECT_EQ(0, host.send(ch.event, host.simplex(*blocker)));
        sim::runUntilQuiet();
        return ch;
    }

    /* Sends a composite record over the blocks (entries 0 .. blocks, the
     * last NULL) on ch, its array in one of eight entries (*arr), and runs
     * until quiet. */
    JORV_PSrvCommandStruc *sendComposite(const HostClient::Channel &ch, const std::vector<void *> &blocks, Ptr **arr)
    {
        // The pointers are moved into a larger array so that a test can later write entries past
        // the ones it sent and still stay in shared memory. The count names the last entry looked
        // at, so one pointer more than there are blocks is copied, the closing NULL: three blocks
        // give entries 0 to 3. Eight entries leave room for at most seven blocks.
        JORV_PSrvCommandStruc *rec = host.composite(blocks, 0);
        *arr = static_cast<Ptr *>(sim::host::alloc(8u * sizeof(Ptr), 8));
        memcpy(*arr, rec->compositeCmdArgs, (blocks.size() + 1u) * sizeof(Ptr));
        rec->compositeCmdArgs = *arr;
        EXPECT_EQ(0, host.send(ch.event, rec));
        sim::runUntilQuiet();
        return rec;
    }

    // The argument is stored in the first word of its own record in shared memory, and no status
    // record is named. The block is only built here; the caller wraps it in a simplex or composite
    // record and sends it, so several blocks can be prepared before the first one goes out.
    JORV_PSrvTrlxControlParams *controlBlock(const HostClient::Channel &ch, UInt32 cmd, UInt32 arg)
    {
        auto *b = host.newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
        auto *a = static_cast<UInt32 *>(sim::host::alloc(8, 8));
        *a = arg;
        b->trlxHandle = ch.handle;
        b->cmd = cmd;
        b->cmdArgs = a;
        return b;
    }

    HostClient host;
};

/* ---------------------------------------------------------- version */

class VersionTest : public ProxyTest, public ::testing::WithParamInterface<UInt32> {};

// The four command words have the low byte 0x0A in common and differ in everything above it, so
// equal answers show that only the low byte selects the command.
TEST_P(VersionTest, AnswersTheVersionWhateverTheUpperBytes)
{
    bootFirmware();
    HostClient::Version v = host.version(GetParam());
    ASSERT_TRUE(v.done);
    EXPECT_EQ(0x01000133u, v.version);
    EXPECT_EQ(0, v.returnValue);
    EXPECT_EQ(0x5157A705u, v.status) << "status is not written";
}

INSTANTIATE_TEST_SUITE_P(CommandWords, VersionTest,
                         ::testing::Values(0x0000000Au, 0x0000010Au, 0xFFFFFF0Au, 0x1234560Au));

/* ------------------------------------------------------ event numbers */

TEST_F(ProxyTest, CreatesTakeTenElevenTwelveAndADeletedElevenComesBack)
{
    bootFirmware();
    HostClient::Channel a = openTestChannel();
    HostClient::Channel b = openTestChannel();
    HostClient::Channel c = openTestChannel();
    ASSERT_TRUE(a.done && b.done && c.done);
    EXPECT_EQ(10u, a.event);
    EXPECT_EQ(11u, b.event);
    EXPECT_EQ(12u, c.event);
    EXPECT_NE(nullptr, b.handle);
    EXPECT_TRUE(sim::host::isRegistered(11));

    EXPECT_EQ(TRLX_SOK, host.remove(b));
    EXPECT_FALSE(sim::host::isRegistered(11)) << "the event is unregistered with the channel";
    HostClient::Channel d = openTestChannel();
    ASSERT_TRUE(d.done);
    EXPECT_EQ(11u, d.event);
    EXPECT_NE(nullptr, d.handle);
}

// The number is written into the host's block before the driver is asked, so event 10 is visible
// even though the create fails. Its value alone therefore does not mean that a channel exists; the
// null handle does. The second create getting 10 again shows that the number went back to the
// pool.
TEST_F(ProxyTest, ARefusedCreateFreesItsNumber)
{
    bootFirmware();
    testdrv::S().refuseCreate = true;
    HostClient::Channel refused = openTestChannel();
    ASSERT_TRUE(refused.done);
    EXPECT_EQ(nullptr, refused.handle);
    EXPECT_EQ(10u, refused.event) << "the number was written before the driver's create";
    EXPECT_EQ(TRLX_EINVALID_PARAMS, refused.createStatus) << "the driver's own status";
    EXPECT_FALSE(sim::host::isRegistered(10));

    testdrv::S().refuseCreate = false;
    HostClient::Channel next = openTestChannel();
    ASSERT_TRUE(next.done);
    EXPECT_EQ(10u, next.event);
    EXPECT_NE(nullptr, next.handle);
}

// The pool holds the sixteen numbers 10 to 25. The print is cleared after they are used up, so the
// two message counts belong to the last create only.
TEST_F(ProxyTest, TheSeventeenthCreateFindsNoNumber)
{
    bootFirmware();
    for (UInt32 i = 0; i < 16u; i++) {
        HostClient::Channel ch = openTestChannel();
        ASSERT_TRUE(ch.done);
        ASSERT_NE(nullptr, ch.handle) << i;
        EXPECT_EQ(10u + i, ch.event);
    }
    sim::clearSystemPrint();
    HostClient::Channel last = openTestChannel();
    ASSERT_TRUE(last.done) << "trlxHandle is written on this path too";
    EXPECT_EQ(nullptr, last.handle);
    EXPECT_EQ(TRLX_EALLOC, last.createStatus);
    EXPECT_EQ(1u, count("PS : No more notification numbers\n"));
    EXPECT_EQ(1u, count("PS : cmd from core\n"));
    EXPECT_EQ(16, testdrv::S().creates) << "the driver was not asked";
}

/* Refusals before any number is taken: NULL handle, EBADARGS status, a line. */
struct RefusalCase {
    const char *what;
    UInt32 taskInstance;
    // Set when the block names a cbParams record. In that case both callback records have to be
    // there as well; the next two fields say which of them the case supplies.
    bool cbParams;
    bool ioReqCb;
    bool errCb;
};

// The generic tasks are 1 to 4, so 0 and 5 are the nearest values outside on either side. The
// callback cases use the valid task 1, so nothing but the incomplete set of callback records can
// be the cause of the refusal. Leaving out all three records is legal and has its own test below.
const RefusalCase kRefusals[] = {
    {"task instance 0 (lower guard)", 0u, false, false, false},
    {"task instance 5 (upper guard)", 5u, false, false, false},
    {"task instance far out", 0xFFFFFFFFu, false, false, false},
    {"cbParams without callback records", 1u, true, false, false},
    {"cbParams without errCb", 1u, true, true, false},
    {"cbParams without ioReqCb", 1u, true, false, true},
};

// googletest finds this overload by the argument's type and prints the text for the parameter, so
// a failing case names itself instead of showing raw bytes. The other PrintTo functions here serve
// the same end.
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.what; }

class CreateRefusalTest : public ProxyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CreateRefusalTest, RefusedBeforeANumberIsTaken)
{
    const RefusalCase &c = GetParam();
    bootFirmware();
    auto *b = host.newBlock<JORV_PSrvTrlxCreateParams>(JORV_TRLX_CREATE);
    auto *status = static_cast<Int32 *>(sim::host::alloc(8, 8));
    *status = kPending;
    b->hostTaskInstance = c.taskInstance;
    b->drvId = testdrv::kDrvId;
    b->createStatusArgs = status;
    // A marker that is no number of the pool. An accepted create, and even one the driver refuses,
    // overwrites this word, so finding the marker shows that the refusal came before a number was
    // chosen.
    b->tandrlNtyNo = 0xEEEEu;
    if (c.cbParams) {
        b->cbParams = sim::host::allocRecord<TRLX_CbParams>();
        // A successful create replaces this function address in the host's own record. The check
        // further down that it is still there shows that a refused create leaves the record alone.
        b->cbParams->cbFxn = reinterpret_cast<TRLX_CbFxn>(Jorv_addrToPtr(0xC0DE0001u));
    }
    if (c.ioReqCb) {
        b->ioReqCb = sim::host::allocRecord<JORV_PSrvCallback>();
    }
    if (c.errCb) {
        b->errCb = sim::host::allocRecord<JORV_PSrvErrorCallback>();
    }
    sim::clearSystemPrint();
    ASSERT_EQ(0, host.send(kCtrl, host.simplex(b)));
    ASSERT_TRUE(host.waitHandle(b)) << c.what;
    EXPECT_EQ(nullptr, b->trlxHandle);
    EXPECT_EQ(TRLX_EBADARGS, *status);
    EXPECT_EQ(0xEEEEu, b->tandrlNtyNo) << "no number was taken";
    EXPECT_EQ(1u, count("PS : EBADARGS: ")) << sim::systemPrintText();
    EXPECT_EQ(0, testdrv::S().creates);
    if (c.cbParams) {
        EXPECT_EQ(0xC0DE0001u, Jorv_ptrToAddr(reinterpret_cast<Ptr>(b->cbParams->cbFxn))) << "host record untouched";
    }
    // Getting the first number of the pool confirms that the refusal did not use one up.
    HostClient::Channel next = openTestChannel();
    EXPECT_EQ(10u, next.event);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateRefusalTest, ::testing::ValuesIn(kRefusals));

// Does nothing but occupy a place on an event. The same function can be registered several times
// because each registration carries a different argument, and unregistering needs that same
// argument again.
void otherListener(UInt16, UInt16, UInt32, UArg, UInt32) {}

// This failure comes after a number has been chosen but before the driver is called, so there is
// no driver channel to close, only the number to give back. Once the four extra listeners are
// gone, the next create gets event 10 and succeeds.
TEST_F(ProxyTest, AChannelEventThatCannotBeRegisteredFailsTheCreateAndKeepsTheNumberFree)
{
    bootFirmware();
    /* Event 10 already has as many listeners as the notify service takes. */
    for (UArg i = 1; i <= 4u; i++) {
        ASSERT_EQ(0, Notify_registerEvent(3, 0, 10, otherListener, i));
    }
    sim::clearSystemPrint();
    HostClient::Channel refused = openTestChannel();
    ASSERT_TRUE(refused.done) << "trlxHandle is written on this path too";
    EXPECT_EQ(nullptr, refused.handle);
    EXPECT_EQ(TRLX_EALLOC, refused.createStatus);
    EXPECT_EQ(1u, count("PS : Error - Could not register\n"));
    EXPECT_EQ(0, testdrv::S().creates);
    for (UArg i = 1; i <= 4u; i++) {
        ASSERT_EQ(0, Notify_unregisterEvent(3, 0, 10, otherListener, i));
    }
    HostClient::Channel next = openTestChannel();
    EXPECT_EQ(10u, next.event);
    EXPECT_NE(nullptr, next.handle);
}

TEST_F(ProxyTest, NullCbParamsStaysLegalAndTheDriverGetsNoCallbacks)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel(4, false);
    ASSERT_TRUE(ch.done);
    EXPECT_NE(nullptr, ch.handle);
    EXPECT_TRUE(testdrv::S().sawNullCb);
    EXPECT_FALSE(testdrv::S().haveCb);
}

// The handle in the block decides which channel is deleted; the event only decides which task
// carries the command out. Channel a must therefore keep its registration and still answer (41
// becomes 42), while b's number is the one the next create receives.
TEST_F(ProxyTest, ADeleteOfAnotherChannelSentOnThisEventFreesTheOtherChannelsNumberOnly)
{
    bootFirmware();
    HostClient::Channel a = openTestChannel();
    HostClient::Channel b = openTestChannel();
    HostClient::Channel wrong = b;
    wrong.event = a.event; /* b's delete on a's event */
    EXPECT_EQ(TRLX_SOK, host.remove(wrong));
    EXPECT_TRUE(sim::host::isRegistered(a.event)) << "a is still open";
    EXPECT_FALSE(sim::host::isRegistered(b.event));
    auto *echo = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    auto *st = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    *echo = 41u;
    EXPECT_EQ(TRLX_SOK, host.control(a, testdrv::kCmdEcho, echo, st)) << "a still answers";
    EXPECT_EQ(42u, *st);
    HostClient::Channel c = openTestChannel();
    EXPECT_EQ(b.event, c.event);
}

// The next create is what proves the point: had the bad delete freed a's number, it would get
// event 10 again instead of 11.
TEST_F(ProxyTest, ADeleteWithABadHandleReleasesNothing)
{
    bootFirmware();
    HostClient::Channel a = openTestChannel();
    HostClient::Channel bad = a;
    bad.handle = Jorv_addrToPtr(0x1234u);
    EXPECT_EQ(TRLX_EBADARGS, host.remove(bad));
    EXPECT_TRUE(sim::host::isRegistered(a.event));
    HostClient::Channel b = openTestChannel();
    EXPECT_EQ(a.event + 1u, b.event);
}

/* ---------------------------------------------------- control event */

TEST_F(ProxyTest, ACompositeOnTheControlEventGetsMinusNineAndNoneOfItsBlocksRuns)
{
    bootFirmware();
    auto *v0 = host.newBlock<JORV_PSrvGetStatusVerCmdParams>(JORV_TRLX_GET_FIRMWARE_VERSION);
    auto *v1 = host.newBlock<JORV_PSrvGetStatusVerCmdParams>(JORV_TRLX_GET_FIRMWARE_VERSION);
    JORV_PSrvCommandStruc *rec = host.composite({v0, v1}, 1);
    ASSERT_EQ(0, host.send(kCtrl, rec));
    ASSERT_TRUE(host.waitWord(&rec->returnValue));
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, rec->returnValue);
    EXPECT_EQ(kPending, v0->returnValue);
    EXPECT_EQ(kPending, v1->returnValue);
    EXPECT_EQ(0u, v0->version);
}

// Nobody gets an answer here: neither the block nor the record is written and no event is sent
// back. A host waiting on either word would wait without end, so the test runs the simulation
// until it is quiet instead of waiting for an answer.
TEST_F(ProxyTest, AQueueBlockOnTheControlEventIsNotCarriedOutAndNothingIsWritten)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel();
    auto *q = host.newBlock<JORV_PSrvTrlxQueueParams>(JORV_TRLX_QUEUE);
    q->trlxHandle = ch.handle;
    JORV_PSrvCommandStruc *rec = host.simplex(q);
    ASSERT_EQ(0, host.send(kCtrl, rec));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    EXPECT_EQ(kPending, q->returnValue);
    EXPECT_EQ(kPending, rec->returnValue);
    EXPECT_EQ(0, testdrv::S().queueCalls);
    EXPECT_EQ(sim::host::eventLog().size(), 0u);
}

// With no block to answer in, the status goes into the return word of the record itself.
TEST_F(ProxyTest, ANullSimplexBlockOnTheControlEventGetsMinusTwo)
{
    bootFirmware();
    JORV_PSrvCommandStruc *rec = host.simplex(nullptr);
    ASSERT_EQ(0, host.send(kCtrl, rec));
    ASSERT_TRUE(host.waitWord(&rec->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, rec->returnValue);
}

// A create block answers through its handle and has no return word of its own. On a channel event
// the refusal lands in the word where other blocks keep their return value, which in this block is
// hostTaskInstance. The handle keeps its preset, so a host must not wait for it on this path.
TEST_F(ProxyTest, ACreateBlockOnAChannelEventGetsMinusNineInItsWordAtOffsetEight)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel();
    auto *b = host.newBlock<JORV_PSrvTrlxCreateParams>(JORV_TRLX_CREATE);
    b->hostTaskInstance = 1;
    b->drvId = testdrv::kDrvId;
    ASSERT_EQ(0, host.send(ch.event, host.simplex(b)));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    EXPECT_EQ(static_cast<UInt32>(TRLX_EUNSUPPORTED_CMD), b->hostTaskInstance);
    EXPECT_EQ(HostClient::kPendingHandle, Jorv_ptrToAddr(b->trlxHandle));
    EXPECT_EQ(1, testdrv::S().creates) << "no channel opened";
}

/* ------------------------------------------------ untrusted addresses */

TEST_F(ProxyTest, ARecordOutsideSharedMemoryIsIgnoredWithAMessage)
{
    bootFirmware();
    static JORV_PSrvCommandStruc notShared; /* firmware-side memory of this process */
    memset(&notShared, 0, sizeof(notShared));
    notShared.returnValue = kPending;
    sim::clearSystemPrint();
    ASSERT_EQ(0, sim::host::sendEvent(kCtrl, Jorv_ptrToAddr(&notShared)));
    // The second record starts inside shared memory but two bytes past an aligned address. It is
    // turned down with the same message, which is why two lines are expected below.
    ASSERT_EQ(0, sim::host::sendEvent(kCtrl, sim::host::addrOf(sim::host::alloc(64, 8)) + 2u));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    EXPECT_EQ(kPending, notShared.returnValue);
    EXPECT_EQ(0u, notShared.tandrlProcId) << "nothing written through it";
    EXPECT_EQ(2u, count("PS : EBADARGS: record 0x")) << sim::systemPrintText();
}

/* The sum of N over the lines "...prefix N suffix" of the system print. */
UInt32 sumOfCounts(const char *prefix)
{
    const std::string &all = sim::systemPrintText();
    UInt32 sum = 0;
    for (size_t at = all.find(prefix); at != std::string::npos; at = all.find(prefix, at + 1)) {
        // strtoul yields 0 when no digits follow the prefix. The prefix used below also begins the
        // lines that describe a single record, and those add nothing; only the line that carries a
        // total does. If, say, 16 records were told singly and 24 as a total, the sum is 24 and
        // the two together give 40.
        sum += static_cast<UInt32>(strtoul(all.c_str() + at + strlen(prefix), nullptr, 10));
    }
    return sum;
}

/* A host may notify records outside shared memory at will: the notify
 * callback prints nothing, its task tells each (16 at a wake-up, then how
 * many more), woken once for what was noted. */
TEST_F(ProxyTest, AFloodOfRecordsOutsideSharedMemoryIsToldByTheTaskNotInTheNotifyCallback)
{
    // Forty records are sent before the simulation runs, more than the 16 notes the ring holds, so
    // some are told one by one and the rest as a number. Whatever the split, the two must add up
    // to 40.
    bootFirmware();
    static JORV_PSrvCommandStruc notShared;
    memset(&notShared, 0, sizeof(notShared));
    sim::clearSystemPrint();
    tarnos_host::recordHeldOffPrints(true);
    for (UInt32 i = 0; i < 40u; i++) {
        ASSERT_EQ(0, sim::host::sendEvent(kCtrl, Jorv_ptrToAddr(&notShared)));
    }
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    const size_t told = count("is not in shared memory, ignored");
    EXPECT_EQ(40u, told + sumOfCounts("PS : EBADARGS: ")) << sim::systemPrintText();
    EXPECT_GT(told, 0u);
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints());
    // This line is what a task prints when it wakes and finds nothing to do. One post for every
    // bad record would leave wake-ups with nothing to take after the first had emptied the notes,
    // so a count of 0 shows that only the first note posts.
    EXPECT_EQ(0u, count("Some one woke us up")) << "one wake-up for what was noted";
    tarnos_host::recordHeldOffPrints(false);
}

// The place of the answer depends on which address is bad. If the block cannot be used, the record
// answers; if the block is good and only a record it names is bad, the block answers; a create
// answers through its null handle and its status record. The private word staying 0 shows that
// nothing was written through the bad addresses.
TEST_F(ProxyTest, BlocksAndArgumentRecordsOutsideSharedMemoryGetMinusTwo)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel();
    static UInt32 privateWord;

    /* A simplex block outside shared memory: the record answers. */
    JORV_PSrvCommandStruc *rec = host.simplex(&privateWord);
    ASSERT_EQ(0, host.send(kCtrl, rec));
    ASSERT_TRUE(host.waitWord(&rec->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, rec->returnValue);

    /* The same on a channel event. */
    JORV_PSrvCommandStruc *chRec = host.simplex(&privateWord);
    ASSERT_EQ(0, host.send(ch.event, chRec));
    ASSERT_TRUE(host.waitWord(&chRec->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, chRec->returnValue);
    EXPECT_EQ(0u, privateWord);

    /* A control block whose argument record is outside. */
    auto *b = host.newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
    b->trlxHandle = ch.handle;
    b->cmd = testdrv::kCmdEcho;
    b->cmdArgs = &privateWord;
    ASSERT_EQ(0, host.send(ch.event, host.simplex(b)));
    ASSERT_TRUE(host.waitWord(&b->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, b->returnValue);

    /* A composite array running past the end of host memory. */
    auto *bad = sim::host::allocRecord<JORV_PSrvCommandStruc>();
    bad->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
    bad->returnValue = kPending;
    // With four-byte entries, 0x40000000 plus the closing entry takes 0x100000004 bytes, which cut
    // to 32 bits is 4. A size worked out in 32 bits would thus seem to fit the small array
    // allocated here.
    bad->noOfCommands = 0x40000000u;
    bad->compositeCmdArgs = static_cast<Ptr *>(sim::host::alloc(8, 8));
    ASSERT_EQ(0, host.send(ch.event, bad));
    ASSERT_TRUE(host.waitWord(&bad->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, bad->returnValue);

    /* A create with a callback record outside. */
    auto *cb = host.newBlock<JORV_PSrvTrlxCreateParams>(JORV_TRLX_CREATE);
    auto *status = static_cast<Int32 *>(sim::host::alloc(4, 4));
    cb->hostTaskInstance = 1;
    cb->drvId = testdrv::kDrvId;
    cb->createStatusArgs = status;
    cb->cbParams = sim::host::allocRecord<TRLX_CbParams>();
    // A successful create fills this record, so an unchanged private word also shows that the
    // address was checked before any writing began.
    cb->ioReqCb = &privateWord;
    cb->errCb = sim::host::allocRecord<JORV_PSrvErrorCallback>();
    ASSERT_EQ(0, host.send(kCtrl, host.simplex(cb)));
    ASSERT_TRUE(host.waitHandle(cb));
    EXPECT_EQ(nullptr, cb->trlxHandle);
    EXPECT_EQ(TRLX_EBADARGS, *status);
    EXPECT_EQ(0u, privateWord);
}

/* ------------------------------------------------ queue of a task */

TEST_F(ProxyTest, WithTenRecordsWaitingTheEleventhGetsMinusTwelve)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel(2);
    JORV_PSrvTrlxControlParams *blocker = controlBlock(ch, testdrv::kCmdBlock, 0);
    ASSERT_EQ(0, host.send(ch.event, host.simplex(blocker)));
    sim::runUntilQuiet();
    ASSERT_EQ(kPending, blocker->returnValue) << "the driver holds the task";

    std::vector<JORV_PSrvTrlxControlParams *> waiting;
    for (UInt32 i = 0; i < 10u; i++) {
        waiting.push_back(controlBlock(ch, testdrv::kCmdRecord, i));
        ASSERT_EQ(0, host.send(ch.event, host.simplex(waiting.back())));
        sim::runUntilQuiet();
    }
    JORV_PSrvTrlxControlParams *eleventh = controlBlock(ch, testdrv::kCmdRecord, 99);
    JORV_PSrvCommandStruc *rec = host.simplex(eleventh);
    ASSERT_EQ(0, host.send(ch.event, rec));
    ASSERT_TRUE(host.waitWord(&rec->returnValue));
    EXPECT_EQ(TRLX_EDRIVER_INUSE, rec->returnValue);

    // A single post is enough: only the first command waits on the semaphore, and the ten behind
    // it then run in turn.
    Semaphore_post(testdrv::S().blockSem);
    ASSERT_TRUE(host.waitWord(&waiting.back()->returnValue));
    EXPECT_EQ(TRLX_SOK, blocker->returnValue);
    for (auto *w : waiting) {
        EXPECT_EQ(TRLX_SOK, w->returnValue);
    }
    EXPECT_EQ(kPending, eleventh->returnValue) << "the dropped record is not carried out";
    ASSERT_EQ(10u, testdrv::S().trace.size());
    EXPECT_EQ("c9", testdrv::S().trace.back()) << "arrival order";
}

/* ----------------------------------------------------- composites */

struct YieldCase {
    // A yield follows each block whose index is a multiple of this value, and index 0 always
    // counts. With 2 the yields come after c0, c2 and c4. With 0 only the one after c0 is left;
    // the last "Y" then appears because the task blocks when the composite is finished.
    UInt32 yieldAfter;
    std::vector<std::string> trace;
};

void PrintTo(const YieldCase &c, std::ostream *os) { *os << "yield after " << c.yieldAfter; }

class CompositeYieldTest : public ProxyTest, public ::testing::WithParamInterface<YieldCase> {};

TEST_P(CompositeYieldTest, YieldsAfterEveryBlockIndexMultiple)
{
    bootFirmware();
    Semaphore_Params sp;
    Semaphore_Params_init(&sp);
    // A binary semaphore holds at most one post, so the helper can never save up several runs and
    // put two "Y" in a row.
    sp.mode = Semaphore_Mode_BINARY;
    testdrv::S().helperSem = Semaphore_create(0, &sp);
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = 7; /* generic task 1's priority */
    testdrv::S().helper = Task_create(testdrv::helperTask, &tp);
    ASSERT_NE(nullptr, testdrv::S().helper);
    // The helper must have reached its wait before the first command. The driver posts only to a
    // blocked helper, so without this step c0 might not wake it and the first "Y" would not be
    // there.
    sim::runUntilQuiet();

    HostClient::Channel ch = openTestChannel(1);
    std::vector<void *> blocks;
    for (UInt32 i = 0; i < 5u; i++) {
        blocks.push_back(controlBlock(ch, testdrv::kCmdRecord, i));
    }
    JORV_PSrvCommandStruc *rec = host.composite(blocks, GetParam().yieldAfter);
    ASSERT_EQ(0, host.send(ch.event, rec));
    ASSERT_TRUE(host.waitWord(&static_cast<JORV_PSrvTrlxControlParams *>(blocks.back())->returnValue));
    sim::runUntilQuiet();
    EXPECT_EQ(GetParam().trace, testdrv::S().trace);
    // A composite that is carried out answers only in its blocks. The record's own return word is
    // used when the record itself is refused, so the host has to wait on the last block.
    EXPECT_EQ(kPending, rec->returnValue);
}

INSTANTIATE_TEST_SUITE_P(Yields, CompositeYieldTest,
                         ::testing::Values(YieldCase{2u, {"c0", "Y", "c1", "c2", "Y", "c3", "c4", "Y"}},
                                           YieldCase{0u, {"c0", "Y", "c1", "c2", "c3", "c4", "Y"}}));

// The count is the index of the last entry, so 2 covers entries 0, 1 and 2. The null entry in the
// middle is passed over without ending the run, and the valid block in entry 3 must stay
// untouched.
TEST_F(ProxyTest, CompositeRunsBlocksZeroThroughNoOfCommandsAndSkipsNullEntries)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel(3);
    JORV_PSrvTrlxControlParams *b0 = controlBlock(ch, testdrv::kCmdRecord, 0);
    JORV_PSrvTrlxControlParams *b2 = controlBlock(ch, testdrv::kCmdRecord, 2);
    JORV_PSrvTrlxControlParams *past = controlBlock(ch, testdrv::kCmdRecord, 7);
    auto **arr = static_cast<Ptr *>(sim::host::alloc(4 * sizeof(Ptr), 8));
    arr[0] = b0;
    arr[1] = nullptr;
    arr[2] = b2;
    arr[3] = past; /* beyond noOfCommands */
    auto *rec = sim::host::allocRecord<JORV_PSrvCommandStruc>();
    rec->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
    rec->returnValue = kPending;
    rec->noOfCommands = 2; /* index of the last block run */
    rec->compositeCmdArgs = arr;
    ASSERT_EQ(0, host.send(ch.event, rec));
    ASSERT_TRUE(host.waitWord(&b2->returnValue));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"c0", "c2"}), testdrv::S().trace);
    EXPECT_EQ(kPending, past->returnValue);
}

TEST_F(ProxyTest, ACompositeOfTooManyBlocksIsRefusedBeforeAnyBlockRuns)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel(3);
    const UInt32 kMax = JORV_PSRV_MAX_COMPOSITE_ENTRIES;
    // One entry beyond the bound is allocated so that the array of the oversized record lies
    // wholly in shared memory. Its refusal can then only come from the number of blocks, not from
    // the address check.
    auto **arr = static_cast<Ptr *>(sim::host::alloc((kMax + 1u) * sizeof(Ptr), 8));
    JORV_PSrvTrlxControlParams *first = controlBlock(ch, testdrv::kCmdRecord, 0);
    JORV_PSrvTrlxControlParams *last = controlBlock(ch, testdrv::kCmdRecord, kMax - 1u);
    arr[0] = first;
    arr[kMax - 1u] = last;

    /* One entry more than the bound, the whole array in shared memory. */
    auto *tooMany = sim::host::allocRecord<JORV_PSrvCommandStruc>();
    tooMany->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
    tooMany->returnValue = kPending;
    tooMany->noOfCommands = kMax;
    tooMany->compositeCmdArgs = arr;
    sim::clearSystemPrint();
    ASSERT_EQ(0, host.send(ch.event, tooMany));
    ASSERT_TRUE(host.waitWord(&tooMany->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, tooMany->returnValue);
    EXPECT_EQ(kPending, first->returnValue) << "no block ran";
    EXPECT_TRUE(testdrv::S().trace.empty());
    EXPECT_EQ(1u, count("PS : EBADARGS: composite record of 1024 blocks")) << sim::systemPrintText();

    /* The largest allowed record runs every block up to the last. */
    auto *atBound = sim::host::allocRecord<JORV_PSrvCommandStruc>();
    atBound->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
    atBound->returnValue = kPending;
    // The count is the last index, so 1023 means 1024 entries, the most that is accepted, and the
    // oversized record above means 1025. Only the first and the last entry hold a block, which is
    // why the trace jumps from c0 to c1023.
    atBound->noOfCommands = kMax - 1u;
    atBound->compositeCmdArgs = arr;
    ASSERT_EQ(0, host.send(ch.event, atBound));
    ASSERT_TRUE(host.waitWord(&last->returnValue));
    EXPECT_EQ(TRLX_SOK, first->returnValue);
    EXPECT_EQ((std::vector<std::string>{"c0", "c1023"}), testdrv::S().trace);
    EXPECT_EQ(kPending, atBound->returnValue);
}

/* ------------------------------------------- records the host rewrites */

/* The driver is handed firmware copies, never the host's records; after the
 * call a copy goes back only when the driver changed it. */
struct CopyCase {
    const char *what;
    UInt32 cmd;
    UInt32 arg;
    UInt32 wantArg;    /* the host's argument record afterwards */
    UInt32 wantStatus; /* the host's status record afterwards (preset 7) */
};

// The status record starts at 7 and the expected answers differ from it, so a write-back that
// should or should not happen is visible. In the second case the result 42 comes back in the
// argument record and the 7 must survive.
const CopyCase kCopyCases[] = {
    {"answer in the status record", testdrv::kCmdEcho, 41u, 41u, 42u},
    {"answer in the argument record", testdrv::kCmdDouble, 21u, 42u, 7u},
    {"no answer", testdrv::kCmdRecord, 5u, 5u, 7u},
};

void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.what; }

class RecordCopyTest : public ProxyTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(RecordCopyTest, TheDriverSeesCopiesAndWhatItChangedGoesBack)
{
    const CopyCase &c = GetParam();
    bootFirmware();
    HostClient::Channel ch = openTestChannel();
    auto *args = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    auto *status = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    *args = c.arg;
    *status = 7u;
    EXPECT_EQ(TRLX_SOK, host.control(ch, c.cmd, args, status));
    EXPECT_EQ(c.wantArg, *args);
    EXPECT_EQ(c.wantStatus, *status);
    // The driver only noted these addresses during the call. They are compared as numbers and not
    // read through, because the copies mean something only while the call runs.
    const UInt32 seenArgs = Jorv_ptrToAddr(testdrv::S().seenArgs);
    const UInt32 seenStatus = Jorv_ptrToAddr(testdrv::S().seenStatus);
    EXPECT_FALSE(sim::host::owns(seenArgs, 4u)) << "a firmware copy, not the host's record";
    EXPECT_FALSE(sim::host::owns(seenStatus, 4u));
    EXPECT_NE(0u, seenArgs);
    EXPECT_NE(0u, seenStatus);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordCopyTest, ::testing::ValuesIn(kCopyCases));

TEST_F(ProxyTest, ACreateHandsTheDriverCopiesOfItsRecords)
{
    bootFirmware();
    HostClient::CreateOpts o;
    o.createArgs = sim::host::alloc(4, 4);
    HostClient::Channel ch = host.create(testdrv::kDrvId, 0, o);
    ASSERT_NE(nullptr, ch.handle);
    EXPECT_EQ(TRLX_SOK, ch.createStatus) << "the driver's status, written back";
    EXPECT_FALSE(sim::host::owns(Jorv_ptrToAddr(testdrv::S().seenArgs), 4u));
    EXPECT_FALSE(sim::host::owns(Jorv_ptrToAddr(testdrv::S().seenStatus), 4u));
    EXPECT_NE(nullptr, testdrv::S().seenArgs);
}

/* The block is read once when its task runs it: what the host writes into
 * its block and records while the driver works changes nothing of the call,
 * and the answers go to the records the block named when it was read. */
TEST_F(ProxyTest, ABlockRewrittenWhileItsDriverWorksIsAnsweredAsItWasRead)
{
    // Every field rewritten here would show if it were read a second time: the handle is bad, the
    // command would double its argument, and the new records hold 500 and 600. The expected 42
    // comes from the 41 that was read first.
    bootFirmware();
    HostClient::Channel ch = openTestChannel(2);
    auto *args = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    auto *status = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    auto *otherArgs = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    auto *otherStatus = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    *args = 41u;
    *status = 7u;
    *otherArgs = 500u;
    *otherStatus = 600u;
    auto *b = host.newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
    b->trlxHandle = ch.handle;
    b->cmd = testdrv::kCmdBlockEcho;
    b->cmdArgs = args;
    b->cmdStatusArgs = status;
    ASSERT_EQ(0, host.send(ch.event, host.simplex(b)));
    sim::runUntilQuiet();
    ASSERT_EQ((std::vector<std::string>{"b41"}), testdrv::S().trace) << "the driver holds the task";

    /* The host rewrites everything it handed over. */
    *args = 99u;
    b->cmd = testdrv::kCmdDouble;
    b->cmdArgs = otherArgs;
    b->cmdStatusArgs = otherStatus;
    b->trlxHandle = Jorv_addrToPtr(0x1234u);
    Semaphore_post(testdrv::S().blockSem);
    ASSERT_TRUE(host.waitWord(&b->returnValue));
    EXPECT_EQ(TRLX_SOK, b->returnValue);
    EXPECT_EQ(42u, *status) << "the argument as first read, answered where the block first said";
    // The driver left its argument copy unchanged, so nothing goes back. Writing the copy back
    // regardless would put 41 over the host's newer 99.
    EXPECT_EQ(99u, *args) << "the unchanged argument record is not written back";
    EXPECT_EQ(500u, *otherArgs);
    EXPECT_EQ(600u, *otherStatus);
    EXPECT_EQ(1u, testdrv::S().trace.size()) << "one call";
}

/* A record is copied as it arrives: rewritten while it waits in the queue,
 * it runs as it was then. */
TEST_F(ProxyTest, ARecordRewrittenWhileItWaitsInTheQueueRunsAsItArrived)
{
    // The rewritten record names an impossible count and an array outside shared memory. Had the
    // task read it again after the wait, it would have refused it in the record's return word.
    // That word still being pending, together with the single "c5", shows that the copy taken on
    // arrival was run.
    bootFirmware();
    JORV_PSrvTrlxControlParams *blocker = nullptr;
    HostClient::Channel ch = openHeldChannel(&blocker);
    JORV_PSrvTrlxControlParams *first = controlBlock(ch, testdrv::kCmdRecord, 5);
    JORV_PSrvTrlxControlParams *second = controlBlock(ch, testdrv::kCmdRecord, 6);
    JORV_PSrvCommandStruc *rec = host.simplex(first);
    ASSERT_EQ(0, host.send(ch.event, rec));
    sim::runUntilQuiet();
    ASSERT_EQ(kPending, first->returnValue) << "waits behind the blocker";

    rec->simplexCmdArg = second;
    rec->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
    rec->noOfCommands = 0x40000000u;
    rec->compositeCmdArgs = reinterpret_cast<Ptr *>(Jorv_addrToPtr(0x00001000u));
    Semaphore_post(testdrv::S().blockSem);
    ASSERT_TRUE(host.waitWord(&first->returnValue));
    sim::runUntilQuiet();
    EXPECT_EQ(TRLX_SOK, first->returnValue);
    EXPECT_EQ(kPending, second->returnValue);
    EXPECT_EQ(kPending, rec->returnValue) << "nothing refused: the copy was a good simplex record";
    EXPECT_EQ((std::vector<std::string>{"c5"}), testdrv::S().trace);
}

/* A composite runs the count it arrived with, whatever the host writes into
 * the record's count while a block runs. */
TEST_F(ProxyTest, ACompositeCountRewrittenWhileABlockRunsKeepsTheCountItArrivedWith)
{
    // The record arrives with entries 0 to 3, the last one NULL. The new count would reach up to
    // entry 7 and so find the extra block in entry 5. Block 0 only waits and leaves no trace,
    // hence the expected trace begins with c1.
    bootFirmware();
    HostClient::Channel ch = openTestChannel(3);
    JORV_PSrvTrlxControlParams *b0 = controlBlock(ch, testdrv::kCmdBlock, 0);
    JORV_PSrvTrlxControlParams *b1 = controlBlock(ch, testdrv::kCmdRecord, 1);
    JORV_PSrvTrlxControlParams *b2 = controlBlock(ch, testdrv::kCmdRecord, 2);
    JORV_PSrvTrlxControlParams *past = controlBlock(ch, testdrv::kCmdRecord, 9);
    Ptr *arr = nullptr;
    JORV_PSrvCommandStruc *rec = sendComposite(ch, {b0, b1, b2}, &arr);
    ASSERT_EQ(kPending, b0->returnValue) << "block 0 holds the task";

    rec->noOfCommands = 7u; /* would run entries past the count it came with */
    arr[5] = past;
    Semaphore_post(testdrv::S().blockSem);
    ASSERT_TRUE(host.waitWord(&b2->returnValue));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"c1", "c2"}), testdrv::S().trace);
    EXPECT_EQ(kPending, past->returnValue);
}

/* A composite waiting in the queue behind a blocked command runs with the
 * count and array it arrived with, whatever the host writes into its record
 * meanwhile: a count that names a block the host never sent with it, or
 * one whose array size wraps past 4 GB. (The task reads nothing of the
 * record again: the host-memory guard, which keeps a command's reads from
 * its arrival to its answer, would stop it.) */
struct WaitingCompositeCase {
    const char *what;
    UInt32 noOfCommands;
    // Whether the record is also pointed at a second array. Its first two entries name a block
    // that was never sent, so reading the array address again would run that block.
    bool moveArray;
};

void PrintTo(const WaitingCompositeCase &c, std::ostream *os) { *os << c.what; }

// The records arrive with a count of 2. A count of 3 would take in the extra block placed in entry
// 3. For the second case, 0x3FFFFFFF plus one entries of four bytes are exactly 4 GB, which cut to
// 32 bits is 0. The last case leaves the count alone, so only the array address differs.
const WaitingCompositeCase kWaitingComposites[] = {
    {"one block more", 3u, false},
    {"a count whose array wraps past 4 GB", 0x3FFFFFFFu, false},
    {"the bound", JORV_PSRV_MAX_COMPOSITE_ENTRIES, false},
    {"an array of other blocks", 2u, true},
};

class WaitingCompositeTest : public ProxyTest, public ::testing::WithParamInterface<WaitingCompositeCase> {};

TEST_P(WaitingCompositeTest, ACompositeRewrittenWhileItWaitsBehindABlockedCommandRunsAsItArrived)
{
    const WaitingCompositeCase &c = GetParam();
    bootFirmware();
    JORV_PSrvTrlxControlParams *blocker = nullptr;
    HostClient::Channel ch = openHeldChannel(&blocker);
    JORV_PSrvTrlxControlParams *b0 = controlBlock(ch, testdrv::kCmdRecord, 0);
    JORV_PSrvTrlxControlParams *b1 = controlBlock(ch, testdrv::kCmdRecord, 1);
    JORV_PSrvTrlxControlParams *never = controlBlock(ch, testdrv::kCmdRecord, 9);
    Ptr *arr = nullptr;
    JORV_PSrvCommandStruc *rec = sendComposite(ch, {b0, b1}, &arr); /* entries 0 .. 2 */
    ASSERT_EQ(kPending, b0->returnValue) << "waits behind the blocker";

    rec->noOfCommands = c.noOfCommands;
    arr[3] = never;
    if (c.moveArray) {
        auto **other = static_cast<Ptr *>(sim::host::alloc(3u * sizeof(Ptr), 8));
        other[0] = never;
        other[1] = never;
        rec->compositeCmdArgs = other;
    }
    sim::clearSystemPrint();
    Semaphore_post(testdrv::S().blockSem);
    ASSERT_TRUE(host.waitWord(&b1->returnValue)) << sim::blockedReport();
    sim::runUntilQuiet();
    EXPECT_EQ(TRLX_SOK, blocker->returnValue);
    EXPECT_EQ(TRLX_SOK, b0->returnValue);
    EXPECT_EQ((std::vector<std::string>{"c0", "c1"}), testdrv::S().trace) << "the blocks it arrived with";
    EXPECT_EQ(kPending, never->returnValue);
    EXPECT_EQ(kPending, rec->returnValue) << "nothing refused: the copy was a good composite record";
    EXPECT_EQ(0u, count("EBADARGS")) << sim::systemPrintText();
    // The guard is what would catch the task reading the record again. It is checked here because
    // a run with the guard off could pass without showing that.
    EXPECT_TRUE(sim::hostMemGuard());
}

INSTANTIATE_TEST_SUITE_P(Rewrites, WaitingCompositeTest, ::testing::ValuesIn(kWaitingComposites));

/* A create block and its records rewritten while the driver creates: the
 * callback records, the status record and the event number are answered
 * where the block first said. */
TEST_F(ProxyTest, ACreateBlockRewrittenWhileTheDriverCreatesIsAnsweredAsItWasRead)
{
    // The control task, not a generic one, is held in this test, since creates run there. The
    // rewritten task number 0 and the unknown driver id would each fail the create if they were
    // read again, so a valid handle already shows that the first reading counted.
    bootFirmware();
    testdrv::S().blockCreate = true;
    auto *b = host.newBlock<JORV_PSrvTrlxCreateParams>(JORV_TRLX_CREATE);
    auto *status = static_cast<Int32 *>(sim::host::alloc(4, 4));
    auto *otherStatus = static_cast<Int32 *>(sim::host::alloc(4, 4));
    *status = kPending;
    *otherStatus = kPending;
    b->hostTaskInstance = 1;
    b->drvId = testdrv::kDrvId;
    b->createStatusArgs = status;
    b->cbParams = sim::host::allocRecord<TRLX_CbParams>();
    b->ioReqCb = sim::host::allocRecord<JORV_PSrvCallback>();
    b->errCb = sim::host::allocRecord<JORV_PSrvErrorCallback>();
    auto *ioReqCb = static_cast<JORV_PSrvCallback *>(b->ioReqCb);
    auto *otherIoReqCb = sim::host::allocRecord<JORV_PSrvCallback>();
    ASSERT_EQ(0, host.send(kCtrl, host.simplex(b)));
    sim::runUntilQuiet();
    ASSERT_EQ(HostClient::kPendingHandle, Jorv_ptrToAddr(b->trlxHandle)) << "the driver holds the create";

    b->createStatusArgs = otherStatus;
    b->ioReqCb = otherIoReqCb;
    b->hostTaskInstance = 0u;
    b->drvId = 0x12345u;
    Semaphore_post(testdrv::S().blockSem);
    ASSERT_TRUE(host.waitHandle(b));
    ASSERT_NE(nullptr, b->trlxHandle);
    EXPECT_EQ(TRLX_SOK, *status);
    EXPECT_EQ(kPending, *otherStatus);
    EXPECT_EQ(b->trlxHandle, ioReqCb->trlxHandle);
    EXPECT_EQ(nullptr, otherIoReqCb->trlxHandle);
    EXPECT_EQ(1, testdrv::S().creates);

    /* Its completions go to the record the create filled. */
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    ASSERT_NE(nullptr, Hwi_create(testdrv::kCompletionLine, testdrv::completionIsr, &hp));
    sim::raiseInterrupt(testdrv::kCompletionLine);
    sim::runUntilQuiet();
    ASSERT_EQ(1u, sim::host::eventLog().size());
    // The event's payload is the address of the callback record, and it must be the one first
    // named. The relay takes it from the firmware's own channel entry, so the pointer the host
    // changed in its block has no influence on later completions.
    EXPECT_EQ(sim::host::addrOf(ioReqCb), sim::host::eventLog()[0].payload);
    EXPECT_EQ(b->tandrlNtyNo, sim::host::eventLog()[0].eventId);
}

/* Records laid over each other or over their block would have the firmware
 * read the same bytes as two records: refused before anything is read, and
 * the driver never called. */
enum class Overlap { ArgsOnBlock, StatusOnBlock, ArgsOnStatus, DeleteArgsOnBlock };

class OverlapTest : public ProxyTest, public ::testing::WithParamInterface<Overlap> {};

// Each layout creates exactly one overlap. The separate record is two words long: normally the
// arguments take the first and the status the second, side by side but not shared, and only
// ArgsOnStatus points both at the first. The refusal can therefore be traced to the pair the case
// names.
TEST_P(OverlapTest, ARecordOverTheBlockOrAnotherIsRefused)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel();
    sim::clearSystemPrint();
    Int32 *answer = nullptr;
    if (GetParam() == Overlap::DeleteArgsOnBlock) {
        auto *b = host.newBlock<JORV_PSrvTrlxDeleteParams>(JORV_TRLX_DELETE);
        b->trlxHandle = ch.handle;
        b->deleteArgs = &b->reserved;
        // Delete and control blocks are different types with their own return word, so the address
        // is kept here to let both share the checks below.
        answer = &b->returnValue;
        ASSERT_EQ(0, host.send(ch.event, host.simplex(b)));
    } else {
        auto *b = host.newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
        auto *rec = static_cast<UInt32 *>(sim::host::alloc(8, 8));
        b->trlxHandle = ch.handle;
        b->cmd = testdrv::kCmdEcho;
        b->cmdArgs = (GetParam() == Overlap::ArgsOnBlock) ? static_cast<Ptr>(&b->cmd) : rec;
        b->cmdStatusArgs = (GetParam() == Overlap::StatusOnBlock) ? static_cast<Ptr>(&b->cmdStatusArgs)
                           : (GetParam() == Overlap::ArgsOnStatus) ? static_cast<Ptr>(rec)
                                                                   : static_cast<Ptr>(rec + 1);
        answer = &b->returnValue;
        ASSERT_EQ(0, host.send(ch.event, host.simplex(b)));
    }
    ASSERT_TRUE(host.waitWord(answer));
    EXPECT_EQ(TRLX_EBADARGS, *answer);
    EXPECT_EQ(nullptr, testdrv::S().seenArgs) << "the driver was not called";
    EXPECT_EQ(0, testdrv::S().deletes);
    EXPECT_EQ(1u, count("PS : EBADARGS: ")) << sim::systemPrintText();
}

INSTANTIATE_TEST_SUITE_P(Layouts, OverlapTest,
                         ::testing::Values(Overlap::ArgsOnBlock, Overlap::StatusOnBlock, Overlap::ArgsOnStatus,
                                           Overlap::DeleteArgsOnBlock));

// The first layout puts the argument record on a field of the create block, the second on a field
// of the callback parameters. The second matters because a create rewrites cbParams, which would
// change the driver's arguments under it.
TEST_F(ProxyTest, CreateRecordsOverTheBlockOrEachOtherAreRefused)
{
    bootFirmware();
    for (int layout = 0; layout < 2; layout++) {
        auto *b = host.newBlock<JORV_PSrvTrlxCreateParams>(JORV_TRLX_CREATE);
        auto *status = static_cast<Int32 *>(sim::host::alloc(8, 8));
        *status = kPending;
        b->hostTaskInstance = 1;
        b->drvId = testdrv::kDrvId;
        b->createStatusArgs = status;
        b->cbParams = sim::host::allocRecord<TRLX_CbParams>();
        b->ioReqCb = sim::host::allocRecord<JORV_PSrvCallback>();
        b->errCb = sim::host::allocRecord<JORV_PSrvErrorCallback>();
        b->createArgs = (0 == layout) ? static_cast<Ptr>(&b->instanceId) : static_cast<Ptr>(&b->cbParams->appData);
        sim::clearSystemPrint();
        ASSERT_EQ(0, host.send(kCtrl, host.simplex(b)));
        ASSERT_TRUE(host.waitHandle(b));
        EXPECT_EQ(nullptr, b->trlxHandle) << layout;
        EXPECT_EQ(TRLX_EBADARGS, *status) << layout;
        EXPECT_EQ(1u, count("PS : EBADARGS: create records overlap")) << sim::systemPrintText();
    }
    EXPECT_EQ(0, testdrv::S().creates);
}

// The block in entry 0 would cover entries 4 to 10 of the array that is being walked, so writing
// its answer would change entries still to come. The refusal goes into the record, and unlike an
// oversized count it stops only this block: the good one in entry 1 still runs.
TEST_F(ProxyTest, ACompositeBlockInsideItsOwnArrayIsRefused)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel(3);
    JORV_PSrvTrlxControlParams *good = controlBlock(ch, testdrv::kCmdRecord, 1);
    auto **arr = static_cast<Ptr *>(sim::host::alloc(12u * sizeof(Ptr), 8));
    arr[0] = &arr[4]; /* entries 4 .. 10 would be the block */
    arr[1] = good;
    auto *rec = sim::host::allocRecord<JORV_PSrvCommandStruc>();
    rec->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
    rec->returnValue = kPending;
    rec->noOfCommands = 11u;
    rec->compositeCmdArgs = arr;
    sim::clearSystemPrint();
    ASSERT_EQ(0, host.send(ch.event, rec));
    ASSERT_TRUE(host.waitWord(&rec->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, rec->returnValue) << "the block could not be answered in itself";
    EXPECT_EQ(TRLX_SOK, good->returnValue) << "the other blocks run";
    EXPECT_EQ(1u, count("lies in its composite array")) << sim::systemPrintText();
}

/* The records a command's driver takes come from that driver's family: one
 * code may mean other records to another family's driver. */
TEST(ProxyFamilies, ACommandsRecordsAreTheChannelDriversFamilys)
{
    struct Case {
        UInt32 drvId;
        UInt32 cmd;
        UInt32 argsSize;
        UInt32 statusSize;
    };
    const Case cases[] = {
        /* The scaler's advanced-configuration write shares its code with the
         * HDMI transmitter's set-mode command. */
        {JORV_DRVID_M2M_SC, JORV_M2M_CMD_WRITE_SC_ADV_CFG, sizeof(Jorv_ScRdWrAdvCfg), 0u},
        {JORV_DRVID_SII9022A, JORV_VIDENC_CMD_SET_MODE, sizeof(Jorv_SiI9022aModeParams), 0u},
        /* The deinterlacer lists neither: the larger record. */
        {JORV_DRVID_M2M_DEI, JORV_M2M_CMD_WRITE_SC_ADV_CFG, sizeof(Jorv_ScRdWrAdvCfg), 0u},
        {JORV_DRVID_M2M_DEI, JORV_M2M_CMD_READ_SC_ADV_CFG, sizeof(Jorv_ScRdWrAdvCfg), 0u},
        /* A generic code one family declares, on another family's driver. */
        {JORV_DRVID_GRPX_DISPLAY, TRLX_CMD_SET_FORMAT, sizeof(TRLX_Format), 0u},
        {JORV_DRVID_PLATFORM, JORV_PLATFORM_CMD_GET_VIDEO_PLL, sizeof(Jorv_SystemVPllClk), 0u},
        /* No family lists it: one-word checks. */
        {JORV_DRVID_QUADEC, 0x7E0u, 0u, 0u},
        {0xFFFFFFFFu, JORV_VIDDEC_CMD_GET_CHIP_ID, 4u, sizeof(Jorv_VideoDecoderChipIdStatus)},
    };
    for (const Case &c : cases) {
        const TRLX_CmdRecordSizes e = JORV_PSrvCmdRecordSizes(c.drvId, c.cmd);
        EXPECT_EQ(c.argsSize, e.argsSize) << std::hex << c.drvId << " / " << c.cmd;
        EXPECT_EQ(c.statusSize, e.statusSize) << std::hex << c.drvId << " / " << c.cmd;
    }
    // Merging keeps the by-value mark only when all families listing the code pass a value. Taking
    // the mark for a size would make the proxy treat the value as an address of a record.
    EXPECT_EQ(TRLX_CMD_ARGS_BY_VALUE, JORV_PSrvCmdRecordSizes(JORV_DRVID_DISPLAY, JORV_CAPT_CMD_BASE + 5u).argsSize)
        << "a code passed by value stays a value on another driver";
    static_assert(JORV_PSrvMaxArgsSize() >= sizeof(Jorv_DcConfig), "the controller's configuration fits");
}

/* ----------------------------------------------------- completions */

TEST_F(ProxyTest, ACompletionFromAnInterruptReachesTheHostAndTheRelayWaitsForTheClear)
{
    // The first part checks what the create wrote into the host's records, the second follows two
    // completions. The first is sent at once. The second finds the first not yet taken, so its
    // channel entry is parked, and the clear wakes the relay through the watch to send it.
    bootFirmware();
    HostClient::Channel ch = openTestChannel(1, true);
    ASSERT_TRUE(ch.done);
    ASSERT_NE(nullptr, ch.handle);
    /* The callback records as the firmware filled them. */
    EXPECT_EQ(JORV_TRLX_IO_CALLBACK, ch.ioReqCb->cbType);
    EXPECT_EQ(ch.event, ch.ioReqCb->tandrlNtyNo);
    EXPECT_EQ(3u, ch.ioReqCb->tandrlProcId);
    EXPECT_EQ(ch.handle, ch.ioReqCb->trlxHandle);
    EXPECT_EQ(0xC0DE0001u, Jorv_ptrToAddr(ch.ioReqCb->appCallBack));
    EXPECT_EQ(0xA99DA7A0u, Jorv_ptrToAddr(ch.ioReqCb->appData));
    EXPECT_EQ(JORV_TRLX_ERR_CALLBACK, ch.errCb->cbType);
    EXPECT_EQ(0xC0DE0002u, Jorv_ptrToAddr(ch.errCb->appCallBack));
    EXPECT_EQ(0xE7715700u, Jorv_ptrToAddr(ch.errCb->errList));
    EXPECT_EQ(ch.handle, ch.errCb->trlxHandle);
    /* The host's cbParams changed in place; the driver never saw a host function. */
    EXPECT_EQ(sim::host::addrOf(ch.ioReqCb), Jorv_ptrToAddr(ch.cbParams->appData));
    EXPECT_EQ(sim::host::addrOf(ch.errCb), Jorv_ptrToAddr(ch.cbParams->errList));
    EXPECT_NE(0xC0DE0001u, Jorv_ptrToAddr(reinterpret_cast<Ptr>(ch.cbParams->cbFxn)));
    ASSERT_TRUE(testdrv::S().haveCb);
    EXPECT_NE(nullptr, testdrv::S().cb.tdmCbFxn);

    Hwi_Params hp;
    Hwi_Params_init(&hp);
    ASSERT_NE(nullptr, Hwi_create(testdrv::kCompletionLine, testdrv::completionIsr, &hp));
    sim::raiseInterrupt(testdrv::kCompletionLine);
    sim::runUntilQuiet();
    std::vector<sim::host::Event> got = host.completions(ch.event);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(sim::host::addrOf(ch.ioReqCb), got[0].payload);

    sim::raiseInterrupt(testdrv::kCompletionLine);
    sim::runUntilQuiet();
    EXPECT_EQ(1u, host.completions(ch.event).size()) << "the second waits until the host clears the first";
    EXPECT_TRUE(relayParked(ch.event)) << "it waits parked on its number";
    EXPECT_EQ(std::string::npos, sim::blockedReport().find("has not cleared"))
        << "the relay itself never waits for a host\n"
        << sim::blockedReport();

    ASSERT_TRUE(host.clearCompletion(ch.event));
    sim::runUntilQuiet();
    EXPECT_EQ(1u, host.completions(ch.event).size());
    // The log keeps all events ever sent, while completions lists those the host has not yet
    // cleared, so two were sent and one is still waiting.
    EXPECT_EQ(2u, sim::host::eventLog().size());
}

/* A deleted channel's completions, queued or already in the relay's hands
 * while it waits for the host's clear, are never sent: not to the channel
 * that gets the number next, not after the number went back to the pool. */
class StaleCompletionTest : public ProxyTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the driver's state first, then the firmware boots, then the
        // interrupt handler is connected. Tests on this fixture therefore must not call
        // bootFirmware again.
        ProxyTest::SetUp();
        bootFirmware();
        Hwi_Params hp;
        Hwi_Params_init(&hp);
        ASSERT_NE(nullptr, Hwi_create(testdrv::kCompletionLine, testdrv::completionIsr, &hp));
    }

    /* The test driver reports completions of these creates (create order)
     * from one interrupt. */
    void complete(const std::vector<size_t> &creates)
    {
        testdrv::S().fireOrder = creates;
        sim::raiseInterrupt(testdrv::kCompletionLine);
        sim::runUntilQuiet();
    }

    static std::vector<UInt32> sentPayloads()
    {
        std::vector<UInt32> out;
        for (const sim::host::Event &e : sim::host::eventLog()) {
            out.push_back(e.payload);
        }
        return out;
    }

    static std::vector<UInt32> sentEvents()
    {
        std::vector<UInt32> out;
        for (const sim::host::Event &e : sim::host::eventLog()) {
            out.push_back(e.eventId);
        }
        return out;
    }

    /* No entry of any number still counted in the relay. */
    static void expectRelayIdle()
    {
        // Stale completions are part of the queued count, so both have to come down to 0. A
        // remainder here would be charged to the next channel that gets the number.
        for (UInt32 i = 0; i < JORV_PSRV_MAX_NO_NOTIFY; i++) {
            EXPECT_EQ(0u, gPSrvChannelObjs[0][i].relayQueued) << i;
            EXPECT_EQ(0u, gPSrvChannelObjs[0][i].relayStale) << i;
        }
    }

    // Every channel has its own callback record, so this address tells whose completion was sent
    // even when two channels had the same event number one after the other.
    static UInt32 rec(const HostClient::Channel &ch) { return sim::host::addrOf(ch.ioReqCb); }
};

/* When the host clears the deleted channel's last sent completion. */
enum class ClearAt { BeforeNextCreate, AfterNextCreate, AfterNextChannelsCompletion };

class StaleCompletionClearTest : public StaleCompletionTest, public ::testing::WithParamInterface<ClearAt> {};

// Three completions are reported, one is sent and two are queued when the channel is deleted.
// These two are dropped when the relay next looks at the entry, which happens at a different
// moment in each case, but the outcome must be the same: two messages, and the new channel's
// completion directly after the old channel's first.
TEST_P(StaleCompletionClearTest, ThreeCompletionsOfADeletedChannelSendOnlyTheFirst)
{
    const ClearAt at = GetParam();
    HostClient::Channel a = openTestChannel(1, true);
    ASSERT_NE(nullptr, a.handle);
    /* The relay sends the first; the second and third wait, parked on the
     * number until the host clears the first. */
    complete({0, 0, 0});
    ASSERT_EQ((std::vector<UInt32>{rec(a)}), sentPayloads());
    EXPECT_TRUE(relayParked(a.event));
    EXPECT_EQ(2u, relayEntry(a.event).relayQueued);

    EXPECT_EQ(TRLX_SOK, host.remove(a));
    sim::clearSystemPrint();
    if (at == ClearAt::BeforeNextCreate) {
        ASSERT_TRUE(host.clearCompletion(a.event));
        sim::runUntilQuiet();
        EXPECT_TRUE(sim::host::pendingEvents().empty()) << "nothing sent on the free number";
    }
    HostClient::Channel b = openTestChannel(1, true);
    ASSERT_NE(nullptr, b.handle);
    ASSERT_EQ(a.event, b.event) << "the number is given again";
    ASSERT_NE(rec(a), rec(b));
    if (at == ClearAt::AfterNextCreate) {
        ASSERT_TRUE(host.clearCompletion(a.event));
        sim::runUntilQuiet();
        EXPECT_TRUE(sim::host::pendingEvents().empty()) << "nothing of the old channel reaches the new one";
    }
    complete({1});
    if (at == ClearAt::AfterNextChannelsCompletion) {
        // The old channel's event is still uncleared, so the new completion waits behind the two
        // stale ones on the same number. The long pause shows that time alone sends nothing; after
        // the clear the relay drops two and sends the third in one go.
        sim::advance(5000); /* the host takes its time */
        EXPECT_EQ(1u, sim::host::eventLog().size());
        ASSERT_TRUE(host.clearCompletion(a.event));
        sim::runUntilQuiet();
    }

    EXPECT_EQ((std::vector<UInt32>{rec(a), rec(b)}), sentPayloads()) << "the new channel gets only its own";
    EXPECT_EQ(2u, count("PS : completion of a deleted channel on event 10 dropped\n")) << sim::systemPrintText();
    ASSERT_TRUE(host.clearCompletion(b.event));
    complete({1});
    EXPECT_EQ((std::vector<UInt32>{rec(a), rec(b), rec(b)}), sentPayloads());
    ASSERT_TRUE(host.clearCompletion(b.event));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    expectRelayIdle();
}

INSTANTIATE_TEST_SUITE_P(HostClears, StaleCompletionClearTest,
                         ::testing::Values(ClearAt::BeforeNextCreate, ClearAt::AfterNextCreate,
                                           ClearAt::AfterNextChannelsCompletion));

TEST_F(StaleCompletionTest, WithSeveralChannelsOnlyTheDeletedOnesCompletionsAreDropped)
{
    HostClient::Channel a = openTestChannel(1, true); /* create 0, event 10 */
    HostClient::Channel c = openTestChannel(2, true); /* create 1, event 11 */
    HostClient::Channel e = openTestChannel(3, true); /* create 2, event 12 */
    ASSERT_EQ((std::vector<UInt32>{10, 11, 12}), (std::vector<UInt32>{a.event, c.event, e.event}));
    /* Each sends its first; the seconds wait, each parked on its own
     * number until its host clears. */
    complete({0, 1, 2, 0, 1, 2});
    ASSERT_EQ((std::vector<UInt32>{rec(a), rec(c), rec(e)}), sentPayloads());

    EXPECT_EQ(TRLX_SOK, host.remove(e));
    EXPECT_EQ(TRLX_SOK, host.remove(a));
    HostClient::Channel b = openTestChannel(1, true); /* create 3 */
    HostClient::Channel f = openTestChannel(3, true); /* create 4 */
    ASSERT_EQ(10u, b.event);
    ASSERT_EQ(12u, f.event);
    sim::clearSystemPrint();
    // The clears come in the reverse of the order in which the entries were parked. Each one must
    // wake the relay for its own number, whichever entry stands first in the parked list.
    for (UInt32 ev : {12u, 11u, 10u}) {
        ASSERT_TRUE(host.clearCompletion(ev)) << ev;
        sim::runUntilQuiet();
    }
    /* c is still open: its second goes out; a's and e's are dropped. */
    EXPECT_EQ((std::vector<UInt32>{rec(a), rec(c), rec(e), rec(c)}), sentPayloads());
    EXPECT_EQ((std::vector<UInt32>{10, 11, 12, 11}), sentEvents());
    EXPECT_EQ(1u, count("PS : completion of a deleted channel on event 10 dropped\n")) << sim::systemPrintText();
    EXPECT_EQ(1u, count("PS : completion of a deleted channel on event 12 dropped\n")) << sim::systemPrintText();

    complete({3, 4});
    EXPECT_EQ((std::vector<UInt32>{rec(a), rec(c), rec(e), rec(c), rec(b), rec(f)}), sentPayloads());
    EXPECT_EQ((std::vector<UInt32>{10, 11, 12, 11, 10, 12}), sentEvents());
    for (UInt32 ev : {10u, 11u, 12u}) {
        ASSERT_TRUE(host.clearCompletion(ev)) << ev;
    }
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    expectRelayIdle();
}

/* A delete the driver refuses (requests outstanding) leaves the channel as
 * it was: its number, its event and its callback record stay, its
 * completions still reach it, and the host deletes again later. */
TEST_F(StaleCompletionTest, ADeleteTheDriverRefusesKeepsTheChannelItsNumberAndItsCompletions)
{
    // The driver's delete count goes from 1 to 2 and stays there while the second delete is
    // refused, since the proxy turns that one away itself. While one delete runs, the channel
    // counts as closing and its handle is not accepted for another.
    HostClient::Channel a = openTestChannel(1, true); /* create 0, event 10 */
    ASSERT_NE(nullptr, a.handle);
    testdrv::S().deleteStatus = TRLX_EAGAIN;
    EXPECT_EQ(TRLX_EAGAIN, host.remove(a)) << "the driver's status is reported";
    EXPECT_EQ(1, testdrv::S().deletes);
    EXPECT_TRUE(sim::host::isRegistered(a.event)) << "the channel keeps its event";
    complete({0});
    EXPECT_EQ((std::vector<UInt32>{rec(a)}), sentPayloads()) << "the late completion reaches its own channel";
    EXPECT_EQ((std::vector<UInt32>{a.event}), sentEvents());
    ASSERT_TRUE(host.clearCompletion(a.event));
    auto *echo = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    auto *st = static_cast<UInt32 *>(sim::host::alloc(4, 4));
    *echo = 41u;
    EXPECT_EQ(TRLX_SOK, host.control(a, testdrv::kCmdEcho, echo, st)) << "the channel still answers";
    EXPECT_EQ(42u, *st);
    HostClient::Channel b = openTestChannel(2, true); /* create 1 */
    ASSERT_NE(nullptr, b.handle);
    // The pool gives out the lowest free number, so a number wrongly freed by the refused delete
    // would be handed to this channel.
    EXPECT_NE(a.event, b.event) << "the kept number is not given again";
    EXPECT_NE(a.handle, b.handle);

    /* A second delete of the handle while the driver still works on the
     * first (sent on b's event, to another task) never reaches the driver:
     * the first may yet be refused. */
    testdrv::S().blockDelete = true;
    // The block is built by hand because host.remove returns the driver's status and so has to
    // wait for it, which is not possible while the driver is being held.
    auto *first = host.newBlock<JORV_PSrvTrlxDeleteParams>(JORV_TRLX_DELETE);
    first->trlxHandle = a.handle;
    ASSERT_EQ(0, host.send(a.event, host.simplex(first)));
    sim::runUntilQuiet();
    ASSERT_EQ(kPending, first->returnValue) << "the driver holds the first delete";
    sim::clearSystemPrint();
    auto *second = host.newBlock<JORV_PSrvTrlxDeleteParams>(JORV_TRLX_DELETE);
    second->trlxHandle = a.handle;
    ASSERT_EQ(0, host.send(b.event, host.simplex(second)));
    ASSERT_TRUE(host.waitWord(&second->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, second->returnValue);
    EXPECT_EQ(1u, count("PS : EBADARGS: handle 0x")) << sim::systemPrintText();
    EXPECT_EQ(2, testdrv::S().deletes);
    Semaphore_post(testdrv::S().blockSem);
    ASSERT_TRUE(host.waitWord(&first->returnValue));
    EXPECT_EQ(TRLX_EAGAIN, first->returnValue);
    EXPECT_TRUE(sim::host::isRegistered(a.event));
    // Must be switched off before the next delete: host.remove waits for the answer, and nobody
    // would be left to post the semaphore.
    testdrv::S().blockDelete = false;

    /* Collected: the delete closes the channel and its number comes back. */
    testdrv::S().deleteStatus = TRLX_SOK;
    EXPECT_EQ(TRLX_SOK, host.remove(a));
    EXPECT_FALSE(sim::host::isRegistered(a.event));
    EXPECT_EQ(TRLX_SOK, host.remove(b));
    HostClient::Channel c = openTestChannel(1, true);
    EXPECT_EQ(a.event, c.event) << "no number is lost";
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    expectRelayIdle();
}

/* A channel's completion waits only behind its own number's event: a host
 * that never clears one channel's events holds back no other channel. */
class RelayIndependenceTest : public StaleCompletionTest, public ::testing::WithParamInterface<UInt32> {};

// The stuck channel starts with one completion sent and two waiting. Each of the five rounds adds
// two more, which gives the 12 expected below, while the other channel gets one per round and
// sends it at once. With parameter 4 both channels share a generic task and must still not affect
// each other.
TEST_P(RelayIndependenceTest, AChannelWhoseHostNeverClearsHoldsBackNoOther)
{
    const UInt32 stuckTask = GetParam();
    HostClient::Channel stuck = openTestChannel(stuckTask, true); /* create 0 */
    HostClient::Channel other = openTestChannel(4, true);         /* create 1 */
    ASSERT_NE(nullptr, stuck.handle);
    ASSERT_NE(nullptr, other.handle);
    complete({0, 0, 0});
    ASSERT_EQ(1u, host.completions(stuck.event).size());
    ASSERT_TRUE(relayParked(stuck.event));
    for (UInt32 i = 0; i < 5u; i++) {
        complete({0, 1, 0});
        ASSERT_EQ(1u, host.completions(other.event).size()) << "completion " << i << " of the other channel";
        ASSERT_TRUE(host.clearCompletion(other.event));
        sim::runUntilQuiet();
    }
    EXPECT_EQ(1u, host.completions(stuck.event).size()) << "still the first, never cleared";
    EXPECT_EQ(12u, relayEntry(stuck.event).relayQueued);
    EXPECT_EQ(0u, relayEntry(other.event).relayQueued);
    EXPECT_EQ(0u, gPSrvLostCompletions);

    /* The stuck host clears at last: its completions follow one per clear. */
    for (UInt32 i = 0; i < 12u; i++) {
        ASSERT_TRUE(host.clearCompletion(stuck.event)) << i;
        sim::runUntilQuiet();
        ASSERT_EQ(1u, host.completions(stuck.event).size()) << i;
    }
    ASSERT_TRUE(host.clearCompletion(stuck.event));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    // One first completion and twelve later ones of the stuck channel, plus five of the other,
    // make 18. Nothing was sent twice and nothing was lost.
    EXPECT_EQ(18u, sim::host::eventLog().size());
    expectRelayIdle();
}

/* The stuck channel on each generic task (its channel event goes to that
 * task; the relay is one for all). */
INSTANTIATE_TEST_SUITE_P(Tasks, RelayIndependenceTest, ::testing::Values(1u, 2u, 3u, 4u));

/* Each number has its own bound: a host that lets its channel's completions
 * pile up loses its own beyond the bound, never another channel's. */
TEST_F(StaleCompletionTest, TheBoundOfOneChannelIsReachedWithoutLossOnAnother)
{
    HostClient::Channel stuck = openTestChannel(1, true); /* create 0 */
    HostClient::Channel other = openTestChannel(2, true); /* create 1 */
    std::vector<size_t> burst;
    // The other channel's reports are mixed in at i = 0, 10, 20, 30, 40 and 50, which makes six.
    // The last of them comes when the stuck channel's queue is already full, so it would be lost
    // if the two shared a bound.
    for (UInt32 i = 0; i < JORV_PSRV_CB_Q_DEPTH + 5u; i++) {
        burst.push_back(0); /* in one interrupt: the bound, then five more */
        if (0u == (i % 10u)) {
            burst.push_back(1);
        }
    }
    sim::clearSystemPrint();
    complete(burst);
    EXPECT_EQ(5u, gPSrvLostCompletions);
    EXPECT_EQ(JORV_PSRV_CB_Q_DEPTH - 1u, relayEntry(stuck.event).relayQueued) << "the first sent";
    EXPECT_EQ(5u, count("PS : Error - completion queue full, completion on event 10 lost")) << sim::systemPrintText();
    EXPECT_EQ(0u, count("on event 11 lost"));
    /* The other channel's six: its first sent, five waiting on its own host. */
    EXPECT_EQ(5u, relayEntry(other.event).relayQueued);
    for (UInt32 i = 0; i < 5u; i++) {
        ASSERT_TRUE(host.clearCompletion(other.event));
        sim::runUntilQuiet();
    }
    ASSERT_TRUE(host.clearCompletion(other.event));
    sim::runUntilQuiet();
    UInt32 sentOther = 0;
    for (const sim::host::Event &e : sim::host::eventLog()) {
        sentOther += (e.eventId == other.event) ? 1u : 0u;
    }
    EXPECT_EQ(6u, sentOther) << "none of the other channel's lost";

    /* The stuck channel's waiting ones still go out as its host clears. */
    for (UInt32 i = 0; i < JORV_PSRV_CB_Q_DEPTH - 1u; i++) {
        ASSERT_TRUE(host.clearCompletion(stuck.event)) << i;
        sim::runUntilQuiet();
    }
    ASSERT_TRUE(host.clearCompletion(stuck.event));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    // The five completions beyond the bound were dropped when they were reported and do not appear
    // later: the log ends with the bound for the stuck channel and six for the other.
    EXPECT_EQ(6u + JORV_PSRV_CB_Q_DEPTH, sim::host::eventLog().size());
    EXPECT_EQ(5u, gPSrvLostCompletions);
    expectRelayIdle();
}

TEST_F(ProxyTest, CompletionsFindingTheRelayQueueFullAreCountedAndPrinted)
{
    bootFirmware();
    ASSERT_TRUE(openTestChannel(1, true).done);
    // The host takes each event by itself, so the relay can empty the whole queue in one test
    // step. The loss then comes only from the burst being longer than the queue, not from a host
    // that does not clear.
    sim::host::setAutoClear(true);
    testdrv::S().completionsPerIrq = 51;
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    ASSERT_NE(nullptr, Hwi_create(testdrv::kCompletionLine, testdrv::completionIsr, &hp));
    sim::clearSystemPrint();
    sim::raiseInterrupt(testdrv::kCompletionLine);
    sim::runUntilQuiet();
    EXPECT_EQ(50u, sim::host::eventLog().size()) << "the 51st is not sent";
    EXPECT_EQ(1u, gPSrvLostCompletions);
    EXPECT_EQ(1u, count("PS : Error - completion queue full")) << sim::systemPrintText();
}

/* Completions lost in one handler run are told by the relay task, one line
 * each up to 16 with the count of losses then, and the rest as a count. */
TEST_F(ProxyTest, CompletionsLostInAHandlerAreToldByTheRelayTask)
{
    bootFirmware();
    ASSERT_TRUE(openTestChannel(1, true).done);
    sim::host::setAutoClear(true);
    // Twenty reports find the queue full. The note ring keeps the first 16, with the running loss
    // counts 1 to 16, and the last four are only counted. The relay cannot empty the ring in
    // between, because all of them come from one interrupt.
    testdrv::S().completionsPerIrq = JORV_PSRV_CB_Q_DEPTH + 20u;
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    ASSERT_NE(nullptr, Hwi_create(testdrv::kCompletionLine, testdrv::completionIsr, &hp));
    sim::clearSystemPrint();
    tarnos_host::recordHeldOffPrints(true);
    sim::raiseInterrupt(testdrv::kCompletionLine);
    sim::runUntilQuiet();
    EXPECT_EQ(20u, gPSrvLostCompletions);
    EXPECT_EQ(16u, count("PS : Error - completion queue full, completion on event 10 lost")) << sim::systemPrintText();
    EXPECT_EQ(1u, count("completion on event 10 lost (1 lost)"));
    EXPECT_EQ(1u, count("completion on event 10 lost (16 lost)"));
    EXPECT_EQ(1u, count("PS : Error - completion queue full, 4 more completions lost"));
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints());
    tarnos_host::recordHeldOffPrints(false);
    EXPECT_EQ(static_cast<size_t>(JORV_PSRV_CB_Q_DEPTH), sim::host::eventLog().size());
}

/* -------------------------------------------------- start-up and PLL */

TEST_F(ProxyTest, AControlRecordCutByTheEndOfHostMemoryIsRefusedWholeNotReadPastTheEnd)
{
    bootFirmware();
    HostClient::Channel pll = host.create(JORV_DRVID_PLATFORM, 0);
    ASSERT_NE(nullptr, pll.handle);
    auto *b = host.newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
    JORV_PSrvCommandStruc *rec = host.simplex(b);
    /* The rate record's first word is the last word of host memory: its
     * second word would lie past the end. */
    (void)sim::host::alloc(sim::host::HOST_MEM_SIZE - sim::host::memUsed() - 4u, 4);
    auto *last = static_cast<UInt32 *>(sim::host::alloc(4u, 4));
    ASSERT_NE(nullptr, last);
    *last = JORV_SYSTEM_VPLL_OUTPUT_VENC_D;
    b->trlxHandle = pll.handle;
    b->cmd = JORV_PLATFORM_CMD_SET_VIDEO_PLL;
    b->cmdArgs = last;
    sim::clearSystemPrint();
    ASSERT_EQ(0, host.send(pll.event, rec));
    ASSERT_TRUE(host.waitWord(&b->returnValue));
    EXPECT_EQ(TRLX_EBADARGS, b->returnValue);
    EXPECT_EQ(1u, count("PS : EBADARGS: control records"));
    EXPECT_EQ(0u, count("video PLL")); /* the driver never saw it */
}

/* A device driver's create argument record cut by the end of host memory:
 * refused before the driver is looked up, nothing read past the end. */
class CutCreateArgsTest : public ProxyTest, public ::testing::WithParamInterface<UInt32> {};

TEST_P(CutCreateArgsTest, IsRefusedWithMinusTwo)
{
    bootFirmware();
    auto *b = host.newBlock<JORV_PSrvTrlxCreateParams>(JORV_TRLX_CREATE);
    auto *status = static_cast<Int32 *>(sim::host::alloc(4, 4));
    JORV_PSrvCommandStruc *rec = host.simplex(b);
    (void)sim::host::alloc(sim::host::HOST_MEM_SIZE - sim::host::memUsed() - 8u, 4);
    auto *tail = static_cast<UInt32 *>(sim::host::alloc(8u, 4));
    ASSERT_NE(nullptr, tail);
    tail[0] = 2u; /* the bus */
    tail[1] = 1u;
    *status = kPending;
    b->hostTaskInstance = 1;
    b->drvId = GetParam();
    b->createArgs = tail;
    b->createStatusArgs = status;
    sim::clearSystemPrint();
    ASSERT_EQ(0, host.send(kCtrl, rec));
    ASSERT_TRUE(host.waitHandle(b));
    EXPECT_EQ(nullptr, b->trlxHandle);
    EXPECT_EQ(TRLX_EBADARGS, *status);
    EXPECT_EQ(1u, count("PS : EBADARGS: create argument record"));
}

INSTANTIATE_TEST_SUITE_P(Devices, CutCreateArgsTest,
                         ::testing::Values(JORV_DRVID_QUADEC, JORV_DRVID_DIGITOR, JORV_DRVID_SII9135,
                                           JORV_DRVID_SII9022A));

TEST_F(ProxyTest, AfterStartUpTheHostSetsAndReadsBackAVideoPllRate)
{
    bootFirmware();
    HostClient::Channel pll = host.create(JORV_DRVID_PLATFORM, 0);
    ASSERT_TRUE(pll.done);
    ASSERT_NE(nullptr, pll.handle);
    EXPECT_EQ(10u, pll.event);

    auto *set = sim::host::allocRecord<Jorv_SystemVPllClk>();
    set->outputVenc = JORV_SYSTEM_VPLL_OUTPUT_VENC_D;
    set->outputClk = 148500u;
    EXPECT_EQ(TRLX_SOK, host.control(pll, JORV_PLATFORM_CMD_SET_VIDEO_PLL, set, nullptr));
    EXPECT_EQ(594u, sim::videoPll(1).programmed().m);

    // A separate record that names only the output. The rate found in it afterwards must come from
    // the driver, whose answer reaches the host because a changed argument copy is written back;
    // no status record is passed.
    auto *get = sim::host::allocRecord<Jorv_SystemVPllClk>();
    get->outputVenc = JORV_SYSTEM_VPLL_OUTPUT_VENC_D;
    EXPECT_EQ(TRLX_SOK, host.control(pll, JORV_PLATFORM_CMD_GET_VIDEO_PLL, get, nullptr));
    EXPECT_EQ(148500u, get->outputClk);
    EXPECT_EQ(TRLX_SOK, host.remove(pll));
}

TEST_F(ProxyTest, TheHostsInitAfterStartUpIsHarmless)
{
    bootFirmware();
    EXPECT_EQ(TRLX_SOK, host.init());
    HostClient::Channel pll = host.create(JORV_DRVID_PLATFORM, 0);
    EXPECT_NE(nullptr, pll.handle) << "the platform's driver is still registered";
}

/* -------------------------------------------------------- set-up */

JORV_PSrvInitParams goodParams()
{
    // A set-up record that passes all checks; each invalid case changes a single thing in it. The
    // channel events are 10 to 25 with the control event 9 outside that range. The relay runs at
    // priority 9, above the five command tasks at 8 down to 4, and its handling of deleted
    // channels depends on outranking them.
    JORV_PSrvInitParams p;
    memset(&p, 0, sizeof(p));
    p.tandrlNoOfCores = 1;
    p.tandrlCoreNames[0] = "HOST";
    p.tandrlNoOfNtyEvt[0] = 16;
    for (UInt32 i = 0; i < 16u; i++) {
        p.tandrlNtyEvtNo[0][i] = 10 + i;
    }
    p.resTandrlNtyNo[0] = 9;
    const UInt32 pri[5] = {8, 7, 6, 5, 4};
    memcpy(p.taskPriority, pri, sizeof(pri));
    p.completionCbTaskPri = 9;
    return p;
}

struct SetupCase {
    const char *what;
    void (*mutate)(JORV_PSrvInitParams *);
    const char *line;
    // One failure can print several lines. The text above is expected once, while this number
    // counts the location prefix, so an extra or a lost line fails the test even when the text
    // itself is right.
    size_t lines; /* lines of the message, each with the location prefix */
};

// Each entry breaks one rule of the good record. In the fourth, the channel event that would be 13
// becomes 9, the control event's number. In the last, a command task is raised to the relay's
// priority, which is refused because the relay must be strictly higher.
const SetupCase kBadSetups[] = {
    {"12 cores", [](JORV_PSrvInitParams *p) { p->tandrlNoOfCores = 12; }, "PS : Error -Incorrect number of cores\n", 1},
    {"0 cores", [](JORV_PSrvInitParams *p) { p->tandrlNoOfCores = 0; }, "PS : Error -Incorrect number of cores\n", 1},
    {"32 events", [](JORV_PSrvInitParams *p) { p->tandrlNoOfNtyEvt[0] = 32; }, "PS : for core 0\n", 4},
    {"channel event equal to the control event", [](JORV_PSrvInitParams *p) { p->tandrlNtyEvtNo[0][3] = 9; },
     "PS : from core 0\n", 4},
    {"task priority equal to the relay's", [](JORV_PSrvInitParams *p) { p->taskPriority[2] = 9; },
     "that process TLRV commands\n", 3},
};

void PrintTo(const SetupCase &c, std::ostream *os) { *os << c.what; }

class SetupTest : public ProxyTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupTest, AnInvalidSetUpRecordFailsWithMinusTwoAndItsLines)
{
    JORV_PSrvInitParams p = goodParams();
    GetParam().mutate(&p);
    Int32 st = 0;
    // The set-up has to run in a task and with the host attached, so that the only thing wrong is
    // the changed field. The live task count of 0 afterwards shows that a rejected record leaves
    // no server task behind.
    sim::host::setAttachAfter(0);
    ASSERT_TRUE(sim::runInTask([&] {
        (void)Notify_attach(3, hostNotifyMem);
        st = JORV_PSrvInit(&p);
    }, 7));
    EXPECT_EQ(TRLX_EBADARGS, st);
    EXPECT_EQ(1u, count(GetParam().line)) << sim::systemPrintText();
    EXPECT_EQ(GetParam().lines, count("proxyServer/src/jorv_proxyServer.cpp @ Line ")) << "each line with the location prefix";
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Task));
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupTest, ::testing::ValuesIn(kBadSetups));

// The second call reports success although it prints an error, so callers cannot tell it from a
// first set-up by the status. The preset of -99 makes sure the 0 really came from the call.
TEST_F(ProxyTest, ASecondSetUpPrintsAndChangesNothing)
{
    bootFirmware();
    const UInt32 tasks = sim::liveCount(sim::Resource::Task);
    JORV_PSrvInitParams p = goodParams();
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = JORV_PSrvInit(&p); }, 7));
    EXPECT_EQ(0, st);
    EXPECT_EQ(1u, count("PS :Error - PS is already initialized\n"));
    EXPECT_EQ(tasks, sim::liveCount(sim::Resource::Task));
}

struct FailCase {
    const char *what;
    sim::Resource res;
    // Counts objects of this kind from the moment the failure is armed, so the numbers follow the
    // order in which the set-up creates things and have to be adapted when that order changes.
    UInt32 nth;
    const char *line;
};

// The control task and the four generic ones come first, each with a semaphore. Generic task 3 is
// thus the fourth task, the guard semaphore the sixth semaphore, the relay's semaphore the seventh
// and the relay itself the sixth task. A later failure means more to take down again.
const FailCase kFailures[] = {
    {"control task semaphore", sim::Resource::Semaphore, 1, "PS : counting semaphore\n"},
    {"generic task 3", sim::Resource::Task, 4, "PS : Error -Create Task for 3\n"},
    {"guard semaphore", sim::Resource::Semaphore, 6, "PS : Error -Could not acquire sem\n"},
    {"relay semaphore", sim::Resource::Semaphore, 7, "PS : counting semaphore\n"},
    {"relay task", sim::Resource::Task, 6, "PS : Error -Create Task for completion task\n"},
};

void PrintTo(const FailCase &c, std::ostream *os) { *os << c.what; }

class SetupFailureTest : public ProxyTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SetupFailureTest, AKernelObjectFailureIsMinusSixAndEverythingIsUndone)
{
    JORV_PSrvInitParams p = goodParams();
    Int32 st = 0;
    Heap_Stats before;
    Heap_getStats(NULL, &before);
    ASSERT_TRUE(sim::runInTask([&] {
        (void)Notify_attach(3, hostNotifyMem);
        // Armed only after the attach, so that nothing the attach might create is counted as one
        // of the set-up's objects.
        sim::failNth(GetParam().res, GetParam().nth);
        st = JORV_PSrvInit(&p);
    }, 7));
    sim::runUntilQuiet();
    EXPECT_EQ(TRLX_EALLOC, st) << GetParam().what;
    EXPECT_EQ(1u, count(GetParam().line)) << sim::systemPrintText();
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Task));
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
    Heap_Stats after;
    Heap_getStats(NULL, &after);
    EXPECT_EQ(before.totalFreeSize, after.totalFreeSize);
    EXPECT_FALSE(sim::host::isRegistered(9));
    /* A later set-up succeeds. */
    ASSERT_TRUE(sim::runInTask([&] { st = JORV_PSrvInit(&p); }, 7));
    EXPECT_EQ(0, st);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupFailureTest, ::testing::ValuesIn(kFailures));

} // namespace

namespace {

// A null address is passed on to the task as a wake-up without a command, unlike an address
// outside shared memory, which is noted and told. One null goes to the control task and one to
// generic task 2, hence each line twice. The two calls at the end go through the same two tasks
// again.
TEST_F(ProxyTest, ANullRecordWakesTheTaskWhichReportsAndIgnoresIt)
{
    bootFirmware();
    HostClient::Channel ch = openTestChannel(2);
    sim::clearSystemPrint();
    ASSERT_EQ(0, sim::host::sendEvent(kCtrl, 0u));
    ASSERT_EQ(0, sim::host::sendEvent(ch.event, 0u));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    EXPECT_EQ(2u, count("PS : Some one woke us up \n"));
    EXPECT_EQ(2u, count("PS : no command available\n"));
    EXPECT_EQ(2u, count("PS : Ignoring\n"));
    /* Both tasks still serve. */
    EXPECT_TRUE(host.version().done);
    EXPECT_EQ(TRLX_SOK, host.remove(ch));
}

// The registration of the control event is what fails here, and the counts of 0 show that no task
// or semaphore outlives it. The messages name event 9, the reserved number from goodParams, not
// one of the channel events.
TEST_F(ProxyTest, AControlEventThatCannotBeRegisteredFailsTheSetUpAndUndoesIt)
{
    JORV_PSrvInitParams p = goodParams();
    Int32 st = 0;
    /* Not attached to the host: the registration fails. */
    ASSERT_TRUE(sim::runInTask([&] { st = JORV_PSrvInit(&p); }, 7));
    sim::runUntilQuiet();
    EXPECT_EQ(TRLX_EALLOC, st);
    EXPECT_EQ(1u, count("PS : Error - Could not attach\n"));
    EXPECT_EQ(1u, count("PS : handler event 9 for core 0\n"));
    EXPECT_EQ(1u, count("PS : Error - Could not register a cb\n"));
    EXPECT_EQ(1u, count("PS : rsvd event no for core 0\n"));
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Task));
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
}

} // namespace
