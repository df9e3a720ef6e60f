/*
 * The notify service and processor ids against the simulated host.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ipc/ipc.h"
#include "sim/host/host_proc.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/tarnos.h"

namespace {

// The index of "HOST" in the processor name table and the one remote id the simulated service
// attaches to; 0 and 1 get Notify_E_FAIL, and 2 is this processor itself.
constexpr UInt16 HOST = 3;
// The simulated service checks this address for null and 4-byte alignment but stores nothing
// there, so 256 bytes do although the real control blocks reach 0x200 + 272 = 0x310. The alignment
// makes gNotifyMem + 2 reliably misaligned.
UInt8 gNotifyMem[256] __attribute__((aligned(8)));

// One call of rxCb with everything it was given, kept so that a test can check it after the
// firmware has run.
struct Received {
    UInt16 procId;
    UInt16 lineId;
    UInt32 eventId;
    UArg arg;
    UInt32 payload;
    bool inIsr;
};
// Global because the callback is a plain function pointer and cannot capture a test's locals.
std::vector<Received> gRx;

void rxCb(UInt16 procId, UInt16 lineId, UInt32 eventId, UArg arg, UInt32 payload)
{
    // The context has to be sampled here: once the callback has returned, the test can no longer
    // tell where it ran.
    gRx.push_back(Received{procId, lineId, eventId, arg, payload, Hwi_inInterrupt() != FALSE});
}

class NotifyTest : public SimTest {
protected:
    // gRx outlives the single test, so entries of an earlier test would otherwise be counted in
    // the next one.
    void SetUp() override { gRx.clear(); }
    // The ASSERT ends attach() but not the calling test; after a failure the test goes on and its
    // next calls return Notify_E_NOTINITIALIZED.
    void attach() { ASSERT_EQ(Notify_S_SUCCESS, Notify_attach(HOST, gNotifyMem)); }
};

// Needs no fixture: the lookups read a constant table and work without an attach. The lower-case
// "host" row shows that the comparison is case sensitive.
TEST(MultiProc, NamesAndIds)
{
    const struct {
        const char *name;
        UInt16 id;
    } table[] = {{"DSP", 0}, {"VIDEO-M3", 1}, {"JORVSYS-M3", 2}, {"HOST", 3}, {"host", MULTIPROC_INVALIDID},
                 {"", MULTIPROC_INVALIDID}};
    for (const auto &e : table) {
        EXPECT_EQ(e.id, MultiProc_getId(e.name)) << e.name;
        // Unknown names all share MULTIPROC_INVALIDID, so the way back from id to name exists for
        // the real ids alone.
        if (e.id != MULTIPROC_INVALIDID) {
            EXPECT_STREQ(e.name, MultiProc_getName(e.id));
        }
    }
    EXPECT_EQ(MULTIPROC_INVALIDID, MultiProc_getId(nullptr));
    EXPECT_EQ(2, MultiProc_self());
    // 4 is the first id past the table.
    EXPECT_EQ(nullptr, MultiProc_getName(4));
}

TEST_F(NotifyTest, HostReadyAtOnceByDefault)
{
    EXPECT_FALSE(sim::host::attached());
    attach();
    EXPECT_TRUE(sim::host::attached());
    // With no failures configured, attempt 1 is already above the limit of 0 and attaches.
    EXPECT_EQ(1u, sim::host::attachAttempts());
}

TEST_F(NotifyTest, LateHostFailsTheFirstAttempts)
{
    // Attempts 1 to 3 are within the limit and fail, and the 4th attaches. The 5th call finds the
    // host attached and returns before the counter, so five calls count as 4 attempts.
    sim::host::setAttachAfter(3);
    std::vector<Int32> results;
    for (int i = 0; i < 5; i++) {
        results.push_back(Notify_attach(HOST, gNotifyMem));
    }
    EXPECT_EQ((std::vector<Int32>{Notify_E_FAIL, Notify_E_FAIL, Notify_E_FAIL, Notify_S_SUCCESS, Notify_S_SUCCESS}),
              results);
    EXPECT_EQ(4u, sim::host::attachAttempts());
}

TEST_F(NotifyTest, AttachToOtherProcessorsOrWithoutRegionFails)
{
    // 0 is a valid id whose processor is not simulated, hence the plain failure; 2 (this
    // processor) and 4 (out of range) are argument errors.
    EXPECT_EQ(Notify_E_FAIL, Notify_attach(0, gNotifyMem));
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_attach(2, gNotifyMem));
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_attach(4, gNotifyMem));
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_attach(HOST, nullptr));
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_attach(HOST, gNotifyMem + 2)); /* its flags are 32-bit words */
    // The counter moves after all argument checks, so refused calls do not use up the failures set
    // by setAttachAfter.
    EXPECT_EQ(0u, sim::host::attachAttempts());
    EXPECT_FALSE(sim::host::attached());
}

TEST_F(NotifyTest, RegistrationChecksItsArguments)
{
    // The arguments are valid here, so the missing attach is what gets reported.
    EXPECT_EQ(Notify_E_NOTINITIALIZED, Notify_registerEvent(HOST, 0, 10, rxCb, 0));
    attach();
    // The rows run in order against one service state: the second row for event 31 fails because
    // the first one registered it. Processor 0 is in range and passes the argument check, so it
    // gets the "not attached" status where 7 gets "invalid".
    const struct {
        UInt16 proc;
        UInt16 line;
        UInt32 event;
        Notify_FnNotifyCbck fxn;
        Int32 expect;
    } table[] = {
        {HOST, 0, 4, rxCb, Notify_E_INVALIDARG},  /* reserved */
        {HOST, 0, 0, rxCb, Notify_E_INVALIDARG},  /* reserved */
        {HOST, 0, 32, rxCb, Notify_E_INVALIDARG}, /* out of range */
        {HOST, 1, 10, rxCb, Notify_E_INVALIDARG}, /* only line 0 */
        {HOST, 0, 10, nullptr, Notify_E_INVALIDARG},
        {7, 0, 10, rxCb, Notify_E_INVALIDARG},
        {0, 0, 10, rxCb, Notify_E_NOTINITIALIZED}, /* never attached */
        {HOST, 0, 5, rxCb, Notify_S_SUCCESS},
        {HOST, 0, 31, rxCb, Notify_S_SUCCESS},
        {HOST, 0, 31, rxCb, Notify_E_ALREADYEXISTS},
    };
    for (const auto &e : table) {
        EXPECT_EQ(e.expect, Notify_registerEvent(e.proc, e.line, e.event, e.fxn, 0))
            << "proc " << e.proc << " line " << e.line << " event " << e.event;
    }
    // A registration is identified by function and argument together; arg 1 does not match the one
    // made with arg 0 and must leave it in place.
    EXPECT_EQ(Notify_E_NOTFOUND, Notify_unregisterEvent(HOST, 0, 31, rxCb, 1)); /* other arg */
    EXPECT_EQ(Notify_S_SUCCESS, Notify_unregisterEvent(HOST, 0, 31, rxCb, 0));
    EXPECT_EQ(Notify_E_NOTFOUND, Notify_unregisterEvent(HOST, 0, 31, rxCb, 0));
}

TEST_F(NotifyTest, HostEventReachesTheCallbackInInterruptContext)
{
    // The attach is checked before the number and the registration, so this status comes first
    // even though nothing is registered on 9.
    EXPECT_EQ(Notify_E_NOTINITIALIZED, sim::host::sendEvent(9, 1));
    attach();
    ASSERT_EQ(Notify_S_SUCCESS, Notify_registerEvent(HOST, 0, 9, rxCb, 0x55));
    EXPECT_EQ(Notify_E_EVTNOTREGISTERED, sim::host::sendEvent(10, 1));
    EXPECT_EQ(Notify_E_INVALIDARG, sim::host::sendEvent(32, 1));
    // Unlike firmware-to-host events, these have no single slot per number: each send queues its
    // own interrupt with its own payload, so two sends in a row both arrive, in order.
    ASSERT_EQ(Notify_S_SUCCESS, sim::host::sendEvent(9, 0x8DB00040u));
    ASSERT_EQ(Notify_S_SUCCESS, sim::host::sendEvent(9, 0x8DB00080u));
    EXPECT_TRUE(gRx.empty()); /* delivered when the firmware runs */
    sim::runUntilQuiet();
    ASSERT_EQ(2u, gRx.size());
    EXPECT_EQ(HOST, gRx[0].procId);
    EXPECT_EQ(0, gRx[0].lineId);
    EXPECT_EQ(9u, gRx[0].eventId);
    EXPECT_EQ(0x55u, gRx[0].arg);
    EXPECT_EQ(0x8DB00040u, gRx[0].payload);
    EXPECT_TRUE(gRx[0].inIsr);
    EXPECT_EQ(0x8DB00080u, gRx[1].payload);
}

TEST_F(NotifyTest, HostEventIsHeldWhileTheFirmwareMasksInterrupts)
{
    attach();
    ASSERT_EQ(Notify_S_SUCCESS, Notify_registerEvent(HOST, 0, 9, rxCb, 0));
    // Starts at a value the test cannot produce, so that the 0 expected below proves the task got
    // as far as reading gRx.
    size_t seenWhileMasked = 99;
    ASSERT_TRUE(sim::runInTask([&]() {
        // The lock lasts until the lambda returns, so the yield and the reading of gRx both happen
        // with interrupts masked.
        Tarnos_MaskLock lock;
        sim::host::sendEvent(9, 1); /* as if the host sent it now */
        Task_yield();
        seenWhileMasked = gRx.size();
    }));
    EXPECT_EQ(0u, seenWhileMasked);
    // The event was held back, not lost: it is delivered once the lock is gone.
    EXPECT_EQ(1u, gRx.size());
}

TEST_F(NotifyTest, WaitClearSendBlocksUntilTheHostClears)
{
    attach();
    std::vector<std::string> trace;
    // The first send finds the number free and returns although waitClear is TRUE; the second
    // waits for the first event to be taken, so the task does not finish.
    bool done = sim::runInTask([&]() {
        trace.push_back("send 1: " + std::to_string(Notify_sendEvent(HOST, 0, 12, 0x100, TRUE)));
        trace.push_back("send 2: " + std::to_string(Notify_sendEvent(HOST, 0, 12, 0x200, TRUE)));
    }, 9);
    EXPECT_FALSE(done);
    EXPECT_EQ((std::vector<std::string>{"send 1: 0"}), trace);
    ASSERT_EQ(1u, sim::host::pendingEvents().size());
    EXPECT_EQ(0x100u, sim::host::pendingEvents()[0].payload);
    // The text is the label waitTaken gives the semaphore it creates for the number on the first
    // real wait.
    EXPECT_NE(std::string::npos, sim::blockedReport().find("notify event 12 (host has not cleared it)"));

    sim::advance(40); /* no limit on how long the sender waits */
    EXPECT_EQ(1u, trace.size());
    EXPECT_TRUE(sim::host::clearEvent(12));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"send 1: 0", "send 2: 0"}), trace);
    ASSERT_EQ(1u, sim::host::pendingEvents().size());
    EXPECT_EQ(0x200u, sim::host::pendingEvents()[0].payload);
    // The tick is taken when the event is really sent, after the wait, so it is 40 and not the
    // tick at which the sender called.
    EXPECT_EQ(40u, sim::host::pendingEvents()[0].tick);
    EXPECT_EQ(2u, sim::host::eventLog().size());
}

TEST_F(NotifyTest, WaitClearBlocksUntilTheHostClearsAndSendsNothing)
{
    attach();
    std::vector<std::string> trace;
    bool done = sim::runInTask([&]() {
        // Nothing has been sent on 12 yet, so this wait returns at once.
        trace.push_back("wait free: " + std::to_string(Notify_waitClear(HOST, 0, 12)));
        (void)Notify_sendEvent(HOST, 0, 12, 0x100, FALSE);
        trace.push_back("wait taken: " + std::to_string(Notify_waitClear(HOST, 0, 12)));
    }, 9);
    EXPECT_FALSE(done);
    EXPECT_EQ((std::vector<std::string>{"wait free: 0"}), trace);
    EXPECT_NE(std::string::npos, sim::blockedReport().find("notify event 12 (host has not cleared it)"));
    EXPECT_TRUE(sim::host::clearEvent(12));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"wait free: 0", "wait taken: 0"}), trace);
    EXPECT_TRUE(sim::host::pendingEvents().empty());
    // One entry, from the send itself: neither wait put an event in the log.
    EXPECT_EQ(1u, sim::host::eventLog().size());

    /* An interrupt handler cannot wait: refused while untaken. */
    static Int32 isrResult[2];
    // Leaves 13 untaken while 14 stays free, so that the handler below meets both cases.
    ASSERT_TRUE(sim::runInTask([]() { (void)Notify_sendEvent(HOST, 0, 13, 1, FALSE); }));
    // The handler captures nothing so that it converts to a function pointer; that is why
    // isrResult is static.
    ASSERT_NE(nullptr, Hwi_create(30, [](UArg) {
        isrResult[0] = Notify_waitClear(HOST, 0, 13);
        isrResult[1] = Notify_waitClear(HOST, 0, 14);
    }, nullptr));
    sim::raiseInterrupt(30);
    sim::runUntilQuiet();
    EXPECT_EQ(Notify_E_FAIL, isrResult[0]);
    EXPECT_EQ(Notify_S_SUCCESS, isrResult[1]);
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_waitClear(HOST, 0, 32));
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_waitClear(HOST, 1, 12));
}

TEST_F(NotifyTest, SendWithoutWaitClearNeverBlocksNorOverwritesAndOtherNumbersAreIndependent)
{
    attach();
    ASSERT_TRUE(sim::runInTask([]() {
        EXPECT_EQ(Notify_S_SUCCESS, Notify_sendEvent(HOST, 0, 12, 1, TRUE));
        EXPECT_EQ(Notify_S_SUCCESS, Notify_sendEvent(HOST, 0, 13, 2, TRUE));
        /* One slot per number, as on the target: refused while the host has not taken 12. */
        EXPECT_EQ(Notify_E_FAIL, Notify_sendEvent(HOST, 0, 12, 3, FALSE));
        EXPECT_EQ(Notify_S_SUCCESS, Notify_sendEvent(HOST, 0, 14, 4, FALSE));
    }));
    sim::host::Event ev;
    std::vector<UInt32> order;
    while (sim::host::takeEvent(&ev)) {
        // Packs number and payload into one value, 12 * 100 + 1 = 1201, so a wrongly accepted
        // second send on 12 would show up as 1203.
        order.push_back(ev.eventId * 100 + ev.payload);
    }
    EXPECT_EQ((std::vector<UInt32>{1201, 1302, 1404}), order);
    // takeEvent has already cleared 12, so there is nothing left to clear.
    EXPECT_FALSE(sim::host::clearEvent(12));
    // The refused send returned before it reached the log.
    EXPECT_EQ(3u, sim::host::eventLog().size());
    ASSERT_TRUE(sim::runInTask([]() { EXPECT_EQ(Notify_S_SUCCESS, Notify_sendEvent(HOST, 0, 12, 5, FALSE)); }));
}

/* A sender with events for several numbers waits for none of them: a watch
 * on each untaken number posts the sender's semaphore when the host takes
 * that number's event, and only then. */
TEST_F(NotifyTest, AClearWatchPostsOnceWhenItsNumberIsTakenAndWaitsForNoOther)
{
    attach();
    Semaphore_Handle sem = nullptr;
    std::vector<std::string> trace;
    ASSERT_TRUE(sim::runInTask([&]() {
        sem = Semaphore_create(0, nullptr);
        EXPECT_EQ(Notify_S_SUCCESS, Notify_sendEvent(HOST, 0, 12, 0x100, FALSE));
        EXPECT_EQ(Notify_S_SUCCESS, Notify_sendEvent(HOST, 0, 13, 0x200, FALSE));
        // Both watches share one semaphore: the sender learns that some number became free, not
        // which one.
        EXPECT_EQ(Notify_S_SUCCESS, Notify_watchClear(HOST, 0, 12, sem));
        EXPECT_EQ(Notify_S_SUCCESS, Notify_watchClear(HOST, 0, 13, sem));
    }, 9));
    ASSERT_NE(nullptr, sem);
    EXPECT_EQ(0, Semaphore_getCount(sem)) << "both numbers untaken";
    EXPECT_FALSE(sim::runInTask([&]() {
        // Each entry is written before the pend, so the first "woken at 0" marks the start of the
        // loop and no wake. One clear therefore makes two entries, and both clears make three.
        for (int i = 0; i < 2; i++) {
            trace.push_back("woken at " + std::to_string(Clock_getTicks()));
            (void)Semaphore_pend(sem, TARNOS_WAIT_FOREVER);
        }
        trace.push_back("woken at " + std::to_string(Clock_getTicks()));
    }, 9));
    EXPECT_TRUE(sim::runUntilQuiet().quiet) << "a watch is no clock: nothing is due meanwhile";
    EXPECT_EQ((std::vector<std::string>{"woken at 0"}), trace);

    sim::advance(30);
    // Cleared in the opposite order to the sends, to show that 13's watch does not wait for 12.
    EXPECT_TRUE(sim::host::clearEvent(13));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"woken at 0", "woken at 30"}), trace) << "13's watch, 12 still untaken";
    EXPECT_TRUE(sim::host::clearEvent(12));
    sim::runUntilQuiet();
    EXPECT_EQ(3u, trace.size());

    /* Used up: a later event and clear post nothing. */
    ASSERT_TRUE(sim::runInTask([]() { EXPECT_EQ(Notify_S_SUCCESS, Notify_sendEvent(HOST, 0, 12, 1, FALSE)); }));
    // The watch was removed before it posted, so this clear finds none. The two earlier posts were
    // consumed by the two pends, which leaves the count at 0.
    EXPECT_TRUE(sim::host::clearEvent(12));
    sim::runUntilQuiet();
    EXPECT_EQ(0, Semaphore_getCount(sem));
}

TEST_F(NotifyTest, AClearWatchOnATakenNumberPostsAtOnceAndNullRemovesAWatch)
{
    attach();
    Semaphore_Handle sem = nullptr;
    ASSERT_TRUE(sim::runInTask([&]() {
        sem = Semaphore_create(0, nullptr);
        // With nothing untaken the semaphore is posted at once and no watch is kept.
        EXPECT_EQ(Notify_S_SUCCESS, Notify_watchClear(HOST, 0, 14, sem));
        EXPECT_EQ(1, Semaphore_getCount(sem)) << "nothing untaken on 14";
        EXPECT_EQ(Notify_S_SUCCESS, Notify_sendEvent(HOST, 0, 14, 7, FALSE));
        // This time the event is untaken, so the watch is stored; the next call replaces it with
        // null before the host clears.
        EXPECT_EQ(Notify_S_SUCCESS, Notify_watchClear(HOST, 0, 14, sem));
        EXPECT_EQ(Notify_S_SUCCESS, Notify_watchClear(HOST, 0, 14, nullptr));
    }));
    EXPECT_TRUE(sim::host::clearEvent(14));
    sim::runUntilQuiet();
    EXPECT_EQ(1, Semaphore_getCount(sem)) << "the removed watch posts nothing";
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_watchClear(HOST, 0, 32, sem));
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_watchClear(HOST, 1, 14, sem));
}

/* On the target waiting senders poll the slot, so the highest priority one
 * gets it first, whoever waited longer; the host simulation does the same. */
TEST_F(NotifyTest, SendersWaitingOnOneNumberGoOnePerClearHighestPriorityFirst)
{
    attach();
    std::vector<std::string> trace;
    // The task function cannot capture, so it reaches the local trace through this static pointer.
    static std::vector<std::string> *out;
    out = &trace;
    // Payload 0 occupies the number, so both senders created below have to wait.
    ASSERT_TRUE(sim::runInTask([]() { Notify_sendEvent(HOST, 0, 20, 0, TRUE); }));
    // The low priority starts first and waits longer; going by waiting time would give 0, 4, 7
    // instead of 0, 7, 4.
    for (UArg pri : {4u, 7u}) {
        Task_Params tp;
        Task_Params_init(&tp);
        tp.priority = static_cast<Int32>(pri);
        tp.arg0 = pri;
        ASSERT_NE(nullptr, Task_create([](UArg p, UArg) {
            Int32 st = Notify_sendEvent(HOST, 0, 20, static_cast<UInt32>(p), TRUE);
            out->push_back("pri " + std::to_string(p) + " sent: " + std::to_string(st));
        }, &tp));
        sim::runUntilQuiet(); /* it waits now: the lower one waits longer */
    }
    EXPECT_TRUE(trace.empty());
    std::vector<UInt32> payloads;
    // Each clear wakes all waiting senders. After the first, priority 7 runs first and fills the
    // slot, and priority 4 finds it taken and waits again; the second clear lets 4 through, and
    // the third leaves nothing pending.
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(1u, sim::host::pendingEvents().size()) << i; /* never two untaken on one number */
        payloads.push_back(sim::host::pendingEvents()[0].payload);
        EXPECT_TRUE(sim::host::clearEvent(20));
        sim::runUntilQuiet();
    }
    EXPECT_EQ((std::vector<UInt32>{0, 7, 4}), payloads);
    EXPECT_EQ((std::vector<std::string>{"pri 7 sent: 0", "pri 4 sent: 0"}), trace);
    EXPECT_TRUE(sim::host::pendingEvents().empty());
}

TEST_F(NotifyTest, DeletingAWaitingSenderLeavesTheOtherWaiting)
{
    attach();
    ASSERT_TRUE(sim::runInTask([]() { Notify_sendEvent(HOST, 0, 21, 1, TRUE); }));
    Task_Handle senders[2];
    for (UInt32 i = 0; i < 2; i++) {
        Task_Params tp;
        Task_Params_init(&tp);
        tp.priority = 5;
        tp.arg0 = 2 + i;
        senders[i] = Task_create([](UArg p, UArg) { Notify_sendEvent(HOST, 0, 21, static_cast<UInt32>(p), TRUE); }, &tp);
        ASSERT_NE(nullptr, senders[i]);
    }
    sim::runUntilQuiet();
    // Deletes a sender while it waits. The clear posts once per task still waiting, so its single
    // post reaches the other sender.
    Task_delete(&senders[0]);
    EXPECT_TRUE(sim::host::clearEvent(21));
    sim::runUntilQuiet();
    ASSERT_EQ(1u, sim::host::pendingEvents().size());
    // The survivor is senders[1], whose payload is 2 + 1 = 3.
    EXPECT_EQ(3u, sim::host::pendingEvents()[0].payload);
    EXPECT_EQ(Task_Mode_TERMINATED, Task_getMode(senders[1]));
    EXPECT_TRUE(sim::host::clearEvent(21));
    EXPECT_TRUE(sim::runUntilQuiet().quiet);
    // Payloads 1 and 3; the deleted sender's 2 was never sent.
    EXPECT_EQ(2u, sim::host::eventLog().size());
}

TEST_F(NotifyTest, HostEventForANumberUnregisteredBeforeDeliveryIsDropped)
{
    attach();
    ASSERT_EQ(Notify_S_SUCCESS, Notify_registerEvent(HOST, 0, 9, rxCb, 1));
    ASSERT_EQ(Notify_S_SUCCESS, sim::host::sendEvent(9, 0x11));
    // Callbacks are looked up at delivery, not at the send, so the queued event finds an empty
    // list.
    ASSERT_EQ(Notify_S_SUCCESS, Notify_unregisterEvent(HOST, 0, 9, rxCb, 1)); /* while the send is in flight */
    EXPECT_EQ(Notify_E_EVTNOTREGISTERED, sim::host::sendEvent(9, 0x22));
    sim::runUntilQuiet();
    EXPECT_TRUE(gRx.empty());
    // Registered with a different arg, so that the check below can tell this registration from the
    // removed one.
    ASSERT_EQ(Notify_S_SUCCESS, Notify_registerEvent(HOST, 0, 9, rxCb, 2));
    ASSERT_EQ(Notify_S_SUCCESS, sim::host::sendEvent(9, 0x33));
    sim::runUntilQuiet();
    ASSERT_EQ(1u, gRx.size()); /* the dropped one is not replayed */
    EXPECT_EQ(0x33u, gRx[0].payload);
    EXPECT_EQ(2u, gRx[0].arg);
}

TEST_F(NotifyTest, WaitClearSendFromAnInterruptFailsInsteadOfBlocking)
{
    attach();
    static Int32 results[2];
    ASSERT_NE(nullptr, Hwi_create(30, [](UArg) {
        // Counts the handler's runs across both interrupts, so the first result lands in
        // results[0] and the second in results[1].
        static int n;
        results[n++ % 2] = Notify_sendEvent(HOST, 0, 14, 7, TRUE);
    }, nullptr));
    sim::raiseInterrupt(30);
    sim::runUntilQuiet();
    sim::raiseInterrupt(30);
    sim::runUntilQuiet();
    // waitClear alone does not make the call fail in an interrupt: the first send finds 14 free.
    // The second would have to wait, which a handler cannot do.
    EXPECT_EQ(Notify_S_SUCCESS, results[0]);
    EXPECT_EQ(Notify_E_FAIL, results[1]);
    EXPECT_EQ(1u, sim::host::pendingEvents().size());
}

TEST_F(NotifyTest, SendChecksItsArguments)
{
    EXPECT_EQ(Notify_E_NOTINITIALIZED, Notify_sendEvent(HOST, 0, 12, 0, FALSE));
    attach();
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_sendEvent(HOST, 0, 32, 0, FALSE));
    EXPECT_EQ(Notify_E_INVALIDARG, Notify_sendEvent(HOST, 1, 12, 0, FALSE));
    // Processor 1 is a valid id, but the attach was to the host, so it still counts as not
    // attached.
    EXPECT_EQ(Notify_E_NOTINITIALIZED, Notify_sendEvent(1, 0, 12, 0, FALSE));
    EXPECT_TRUE(sim::host::eventLog().empty());
}

TEST_F(NotifyTest, AutoClearNeverMakesTheSenderWait)
{
    attach();
    // Each event is cleared inside the send that made it, so the number is free again before the
    // next pass and the task runs to its end; the log still keeps all three.
    sim::host::setAutoClear(true);
    ASSERT_TRUE(sim::runInTask([]() {
        for (UInt32 i = 0; i < 3; i++) {
            Notify_sendEvent(HOST, 0, 12, i, TRUE);
        }
    }));
    EXPECT_TRUE(sim::host::pendingEvents().empty());
    EXPECT_EQ(3u, sim::host::eventLog().size());
}

TEST_F(NotifyTest, PowerOnResetDetachesTheHostAndDropsABlockedSender)
{
    attach();
    ASSERT_EQ(Notify_S_SUCCESS, Notify_registerEvent(HOST, 0, 9, rxCb, 0));
    // The second send blocks on the first event, so the reset meets a task that is still waiting.
    EXPECT_FALSE(sim::runInTask([]() {
        Notify_sendEvent(HOST, 0, 12, 1, TRUE);
        Notify_sendEvent(HOST, 0, 12, 2, TRUE);
    }));
    // Gives the reset some host memory to release; memUsed must be back at 0 afterwards.
    void *rec = sim::host::alloc(64);
    ASSERT_NE(nullptr, rec);
    sim::powerOnReset();
    EXPECT_FALSE(sim::host::attached());
    EXPECT_FALSE(sim::host::isRegistered(9));
    EXPECT_TRUE(sim::host::pendingEvents().empty());
    EXPECT_EQ(0u, sim::host::memUsed());
    EXPECT_EQ("no tasks\n", sim::blockedReport());
}

TEST_F(NotifyTest, HostMemoryIsZeroedAlignedAndBounded)
{
    struct Rec {
        UInt32 a[5];
    };
    Rec *r = sim::host::allocRecord<Rec>();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0u, r->a[4]);
    void *p = sim::host::alloc(3, 64);
    // The odd size of 3 bytes shows that the address follows the requested alignment and not the
    // size.
    EXPECT_EQ(0u, sim::host::addrOf(p) % 64);
    EXPECT_TRUE(sim::host::owns(sim::host::addrOf(p), 3));
    EXPECT_FALSE(sim::host::owns(0x1000, 4));
    // Earlier allocations have already used part of the region, so a request for its full size
    // cannot fit.
    EXPECT_EQ(nullptr, sim::host::alloc(sim::host::HOST_MEM_SIZE, 8));
    // An alignment of 3 is no power of two and is refused, small as the request is.
    EXPECT_EQ(nullptr, sim::host::alloc(8, 3));
    void *big = sim::host::alloc(16, 8192); /* above the region's own alignment */
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(0u, sim::host::addrOf(big) % 8192);
}

} // namespace
