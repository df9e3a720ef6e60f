/*
 * Event manager against the interrupt wrapper and VPDMA interrupt model:
 * which bits a registration enables, what the master handler clears and in
 * which order it calls clients, the EOI write, and the refusals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "tarnos/tarnos_regaccess.h"
#include "sim/core/bus.h"
#include "sim/core/debuglog.h"
#include "sim/soc/intc_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

using sim::IntcModel;

// One callback as the client saw it. The events are copied, so a test can check them after the
// callback has returned.
struct Call {
    UInt32 client;
    std::vector<UInt32> events;
};
// Filled in dispatch order, which is what the order tests compare. It outlives a single test, so
// SetUp empties it.
std::vector<Call> gCalls;

// The callback behind every client that reg() makes; arg carries the client's number, not a
// pointer to an object.
void recordCb(const UInt32 *event, UInt32 numEvents, Ptr arg)
{
    gCalls.push_back({static_cast<UInt32>(reinterpret_cast<UArg>(arg)), std::vector<UInt32>(event, event + numEvents)});
}

// Packs the number into the pointer value itself; recordCb casts it back, so it must never be
// dereferenced.
Ptr clientId(UInt32 id) { return reinterpret_cast<Ptr>(static_cast<UArg>(id)); }

// Gives each test a freshly reset simulator with the event manager initialised and empty logs. The
// helpers run the manager's calls inside a simulated task and hand the result back through
// captured locals.
class EvtMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::powerOnReset();
        gCalls.clear();
        model = &sim::intc();
        // Starts at 1, so a call that never ran cannot pass for success.
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] { status = Jem_init(NULL); }));
        ASSERT_EQ(0, status);
        // Drops what the initialisation wrote and printed; tests that expect an empty bus log
        // would otherwise fail on it.
        sim::busClearLog();
        (void)sim::debugLogTake();
        sim::debugLogClear();
    }

    // Returns NULL when the registration is refused, without failing the test itself, so each
    // caller states which outcome it expects. The EXPECT fails only when the task does not finish.
    Jem_Handle reg(Jem_EventGroup group, std::vector<UInt32> events, Jem_Priority pri, UInt32 id)
    {
        Jem_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] {
            h = Jem_register(group, events.data(), static_cast<UInt32>(events.size()), pri, recordCb, clientId(id));
        }));
        return h;
    }

    Int32 unreg(Jem_Handle h)
    {
        Int32 status = 1;
        EXPECT_TRUE(sim::runInTask([&] { status = Jem_unRegister(h); }));
        return status;
    }

    // Narrows the log to the one 32-bit register at addr, so that writes to its neighbours do not
    // count.
    std::vector<sim::BusWrite> writesTo(UInt32 addr)
    {
        return sim::busWritesIn(addr, addr + 4u);
    }

    IntcModel *model = nullptr;
};

/* ------------------------------------------------- event-to-bit mapping */
struct MapCase {
    // Becomes the test name's suffix, so it must be unique within the table and hold only letters,
    // digits and underscores.
    const char *what;
    Jem_EventGroup group;
    UInt32 event;
    // Row of the VPDMA mask and status words; the bit below is ignored when this is -1.
    Int32 vpdmaRow;     /* -1: a wrapper-only source */
    UInt32 vpdmaBit;
    // 0 or 1; the test finds the other set as 1 - wrapperSet.
    UInt32 wrapperSet;
    UInt32 wrapperBit;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MapCase &c, std::ostream *os) { *os << c.what; }

class EvtMgrMapTest : public EvtMgrTest, public ::testing::WithParamInterface<MapCase> {};

// Follows one event through its whole life: registration enables exactly its bits, raising it
// calls the client once, the handler clears both levels and ends the interrupt, and unregistering
// disables the bits again.
TEST_P(EvtMgrMapTest, EnablesDispatchesClearsAndDisables)
{
    const MapCase &c = GetParam();
    Jem_Handle h = reg(c.group, {c.event}, JEM_PRIORITY2, 7u);
    ASSERT_NE(nullptr, h);

    if (c.vpdmaRow >= 0) {
        // Equality with the whole word also proves that no other bit of the row was enabled.
        EXPECT_EQ(1u << c.vpdmaBit, model->vpdmaMaskWord(static_cast<UInt32>(c.vpdmaRow)));
    }
    EXPECT_EQ(1u << c.wrapperBit, model->wrapperEnable(c.wrapperSet));
    EXPECT_EQ(0u, model->wrapperEnable(1u - c.wrapperSet));

    // A VPDMA event is raised at its source and has to reach the wrapper through the model; a
    // wrapper-only source has no such row and is raised directly.
    if (c.vpdmaRow >= 0) {
        model->raiseVpdmaEvent(static_cast<UInt32>(c.vpdmaRow), c.vpdmaBit);
    } else {
        model->raiseWrapperEvent(c.wrapperSet, c.wrapperBit);
    }
    // Checked before the handler runs; otherwise the low line expected later would prove nothing.
    EXPECT_TRUE(model->lineHigh());
    // Separates the handler's writes from those of the registration, so the counts below belong to
    // the one interrupt.
    sim::busClearLog();
    sim::runUntilQuiet();

    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(7u, gCalls[0].client);
    EXPECT_EQ(std::vector<UInt32>{c.event}, gCalls[0].events);
    EXPECT_FALSE(model->lineHigh());
    EXPECT_EQ(0u, model->wrapperRaw(c.wrapperSet));
    if (c.vpdmaRow >= 0) {
        EXPECT_EQ(0u, model->vpdmaStatus(static_cast<UInt32>(c.vpdmaRow)));
    }
    /* One interrupt, ended with this core's output number. */
    EXPECT_EQ(1u, model->eoiCount());
    auto eoi = writesTo(IntcModel::EOI);
    ASSERT_EQ(1u, eoi.size());
    EXPECT_EQ(3u, eoi[0].value);
    /* The wrapper clear names the wrapper bit. */
    auto clr = writesTo(c.wrapperSet == 0u ? IntcModel::STATUS_ENA0 : IntcModel::STATUS_ENA1);
    ASSERT_FALSE(clr.empty());
    // Only the first write is compared, as the handler may write this register more than once.
    EXPECT_EQ(1u << c.wrapperBit, clr[0].value);

    sim::busClearLog();
    EXPECT_EQ(0, unreg(h));
    // With its sole client gone the source must be switched off by one write that names only its
    // own bit.
    auto dis = writesTo(c.wrapperSet == 0u ? IntcModel::ENA_CLR0 : IntcModel::ENA_CLR1);
    ASSERT_EQ(1u, dis.size());
    EXPECT_EQ(1u << c.wrapperBit, dis[0].value);
    EXPECT_EQ(0u, model->wrapperEnable(c.wrapperSet));
    if (c.vpdmaRow >= 0) {
        EXPECT_EQ(0u, model->vpdmaMaskWord(static_cast<UInt32>(c.vpdmaRow)));
    }
}

// The rows show the mapping. List n completes on bit 2n of row 9 (2 gives 4, 7 gives 14) and
// notifies on 2n + 1 (5 gives 11). Send interrupt n uses bit 16 + n there, but all share wrapper
// bit 16. Channel n sits in row n / 32, bit n % 32, and the row number is its bit in wrapper set
// 1: 40 gives row 1, bit 8. Client n starts at row 7 and shares wrapper bit 7: 34 gives row 8, bit
// 2.
INSTANTIATE_TEST_SUITE_P(
    Groups, EvtMgrMapTest,
    ::testing::Values(
        MapCase{"ListComplete2", JEM_EG_LISTCOMPLETE, 2u, 9, 4u, 0u, 4u},
        MapCase{"ListComplete7", JEM_EG_LISTCOMPLETE, 7u, 9, 14u, 0u, 14u},
        MapCase{"ListNotify5", JEM_EG_LISTNOTIFY, 5u, 9, 11u, 0u, 11u},
        MapCase{"SendIntr3", JEM_EG_SI, 3u, 9, 19u, 0u, 16u},
        MapCase{"SendIntr15", JEM_EG_SI, 15u, 9, 31u, 0u, 16u},
        MapCase{"Channel40", JEM_EG_CHANNEL, 40u, 1, 8u, 1u, 1u},
        MapCase{"Channel191", JEM_EG_CHANNEL, 191u, 5, 31u, 1u, 5u},
        MapCase{"Client34", JEM_EG_CLIENT, 34u, 8, 2u, 1u, 7u},
        MapCase{"Client0", JEM_EG_CLIENT, 0u, 7, 0u, 1u, 7u},
        MapCase{"ErrorGrpx1", JEM_EG_ERROR, JEM_EE_GRPX1, -1, 0u, 1u, 18u},
        MapCase{"ErrorVip1Ds1", JEM_EG_ERROR, JEM_EE_VIP1_CHR_DS1_CHROMA, -1, 0u, 1u, 25u},
        MapCase{"OtherVip0", JEM_EG_OTHERS, JEM_OE_VIP0, -1, 0u, 0u, 23u},
        MapCase{"OtherHdmiFrameStart", JEM_EG_OTHERS, JEM_OE_HDMI_FRAME_START, -1, 0u, 0u, 31u}),
    [](const ::testing::TestParamInfo<MapCase> &i) { return std::string(i.param.what); });

/* --------------------------------------------------------- dispatch order */
TEST_F(EvtMgrTest, ServesByPriorityThenNewestFirst)
{
    // Clients 1 and 2 have equal priority, so only their order of registration can separate them.
    // Client 3 registers later but has the lowest priority number.
    ASSERT_NE(nullptr, reg(JEM_EG_LISTCOMPLETE, {0u}, JEM_PRIORITY1, 1u));
    ASSERT_NE(nullptr, reg(JEM_EG_LISTCOMPLETE, {1u}, JEM_PRIORITY1, 2u));
    ASSERT_NE(nullptr, reg(JEM_EG_SI, {4u}, JEM_PRIORITY0, 3u));
    ASSERT_NE(nullptr, reg(JEM_EG_CHANNEL, {70u}, JEM_PRIORITY4, 4u));

    // Raised in an order that differs from the expected one, and all before the handler runs, so a
    // single interrupt has to serve the four clients as 3, 2, 1, 4.
    model->raiseChannelEvent(70u);
    model->raiseListComplete(0u);
    model->raiseListComplete(1u);
    model->raiseSendInterrupt(4u);
    sim::runUntilQuiet();

    ASSERT_EQ(4u, gCalls.size());
    EXPECT_EQ(3u, gCalls[0].client);
    EXPECT_EQ(2u, gCalls[1].client);
    EXPECT_EQ(1u, gCalls[2].client);
    EXPECT_EQ(4u, gCalls[3].client);
    EXPECT_EQ(1u, model->eoiCount());
    EXPECT_EQ(1u, gJem_obj.numIntr);
}

// An event is delivered to one client only. Client 2 has the better priority and is served first;
// the status is then cleared, so client 1, registered for the same list, is not called.
TEST_F(EvtMgrTest, SecondClientOfTheSameEventFindsItCleared)
{
    ASSERT_NE(nullptr, reg(JEM_EG_LISTCOMPLETE, {6u}, JEM_PRIORITY3, 1u));
    ASSERT_NE(nullptr, reg(JEM_EG_LISTCOMPLETE, {6u}, JEM_PRIORITY1, 2u));
    model->raiseListComplete(6u);
    sim::runUntilQuiet();
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(2u, gCalls[0].client);
    EXPECT_FALSE(model->lineHigh());
}

// The client gets the events in the order of its own array. Registered as 5, 2, 9 and raised as 2,
// then 5, they arrive as 5, 2; neither numeric order nor order of arrival would give that, and 9
// did not fire.
TEST_F(EvtMgrTest, ReportsTheFiredEventsInRegistrationOrder)
{
    ASSERT_NE(nullptr, reg(JEM_EG_SI, {5u, 2u, 9u}, JEM_PRIORITY0, 1u));
    model->raiseSendInterrupt(2u);
    model->raiseSendInterrupt(5u);
    sim::runUntilQuiet();
    ASSERT_EQ(1u, gCalls.size());
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    EXPECT_EQ((std::vector<UInt32>{5u, 2u}), gCalls[0].events);
    EXPECT_EQ(0u, model->vpdmaStatus(IntcModel::ROW_LIST));
}

// The line is raised with no status bit set. The handler finds no client to call, yet must still
// write the end of interrupt.
TEST_F(EvtMgrTest, InterruptWithoutRegisteredEventStillEndsWithEoi)
{
    ASSERT_NE(nullptr, reg(JEM_EG_LISTCOMPLETE, {2u}, JEM_PRIORITY0, 1u));
    sim::raiseInterrupt(IntcModel::INTERRUPT_LINE);
    sim::runUntilQuiet();
    EXPECT_TRUE(gCalls.empty());
    auto eoi = writesTo(IntcModel::EOI);
    ASSERT_EQ(1u, eoi.size());
    EXPECT_EQ(3u, eoi[0].value);
}

/* --------------------------------------------- shared wrapper bits go last */
TEST_F(EvtMgrTest, SendInterruptWrapperBitGoesWithTheLastClient)
{
    // Events 0 and 3 have their own VPDMA bits, 16 and 19, but share wrapper bit 16.
    Jem_Handle a = reg(JEM_EG_SI, {0u}, JEM_PRIORITY0, 1u);
    Jem_Handle b = reg(JEM_EG_SI, {3u}, JEM_PRIORITY0, 2u);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    /* The shared bit is enabled once. */
    EXPECT_EQ(1u, writesTo(IntcModel::ENA_SET0).size());

    sim::busClearLog();
    EXPECT_EQ(0, unreg(a));
    // Clearing the shared bit here would silence client 2, so only the VPDMA bit of event 0 may go
    // and bit 19 stays.
    EXPECT_TRUE(writesTo(IntcModel::ENA_CLR0).empty());
    EXPECT_EQ(1u << 16, model->wrapperEnable(0));
    EXPECT_EQ(1u << 19, model->vpdmaMaskWord(IntcModel::ROW_LIST));

    /* The remaining client still gets its events. */
    model->raiseSendInterrupt(3u);
    sim::runUntilQuiet();
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(2u, gCalls[0].client);

    sim::busClearLog();
    EXPECT_EQ(0, unreg(b));
    // The last user is gone, so now the shared bit is cleared, once.
    auto dis = writesTo(IntcModel::ENA_CLR0);
    ASSERT_EQ(1u, dis.size());
    EXPECT_EQ(1u << 16, dis[0].value);
    EXPECT_EQ(0u, model->wrapperEnable(0));
}

// Client events 3 and 40 lie in different VPDMA rows, bit 3 of the first and bit 40 - 32 = 8 of
// the second, yet both feed wrapper bit 7 of set 1. Emptying one row must not drop that bit while
// the other row is in use.
TEST_F(EvtMgrTest, ClientWrapperBitStaysWhileEitherClientRegisterIsUsed)
{
    Jem_Handle low = reg(JEM_EG_CLIENT, {3u}, JEM_PRIORITY0, 1u);    /* register 0 */
    Jem_Handle high = reg(JEM_EG_CLIENT, {40u}, JEM_PRIORITY0, 2u);  /* register 1 */
    ASSERT_NE(nullptr, low);
    ASSERT_NE(nullptr, high);
    EXPECT_EQ(0, unreg(low));
    EXPECT_EQ(1u << 7, model->wrapperEnable(1));
    EXPECT_EQ(0u, model->vpdmaMaskWord(IntcModel::ROW_CLIENT0));
    EXPECT_EQ(1u << 8, model->vpdmaMaskWord(IntcModel::ROW_CLIENT0 + 1u));
    EXPECT_EQ(0, unreg(high));
    EXPECT_EQ(0u, model->wrapperEnable(1));
}

// Channels 64, 65 and 66 are bits 0, 1 and 2 of row 2, so the mask is 7. Removing 66 leaves 3 and
// the row's wrapper bit; only an empty row gives that bit up.
TEST_F(EvtMgrTest, ChannelRowBitGoesWithItsLastEvent)
{
    Jem_Handle a = reg(JEM_EG_CHANNEL, {64u, 65u}, JEM_PRIORITY0, 1u);
    Jem_Handle b = reg(JEM_EG_CHANNEL, {66u}, JEM_PRIORITY0, 2u);
    EXPECT_EQ(7u, model->vpdmaMaskWord(2u));
    EXPECT_EQ(1u << 2, model->wrapperEnable(1));
    EXPECT_EQ(0, unreg(b));
    EXPECT_EQ(1u << 2, model->wrapperEnable(1));
    EXPECT_EQ(3u, model->vpdmaMaskWord(2u));
    EXPECT_EQ(0, unreg(a));
    EXPECT_EQ(0u, model->wrapperEnable(1));
    EXPECT_EQ(0u, model->vpdmaMaskWord(2u));
}

/* ------------------------------------------------------ the 51st client */
TEST_F(EvtMgrTest, FiftyFirstRegistrationReturnsNullAndTouchesNoRegister)
{
    // Takes every client record, each with its own channel.
    for (UInt32 i = 0; i < JEM_MAX_CLIENTS; i++) {
        ASSERT_NE(nullptr, reg(JEM_EG_CHANNEL, {i}, JEM_PRIORITY3, i)) << i;
    }
    sim::busClearLog();
    // Channel 100 would be bit 4 of row 3, which channels 0 to 49 do not touch, so a zero mask
    // there shows that nothing was enabled before the refusal.
    EXPECT_EQ(nullptr, reg(JEM_EG_CHANNEL, {100u}, JEM_PRIORITY3, 99u));
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_EQ(0u, model->vpdmaMaskWord(3u));
}

// With all records taken and one given back, the next registration can only get that record, hence
// the equal handle. The event then has to reach the new client and not the one that held the
// record before.
TEST_F(EvtMgrTest, FreedRecordIsTakenAgain)
{
    std::vector<Jem_Handle> h;
    for (UInt32 i = 0; i < JEM_MAX_CLIENTS; i++) {
        h.push_back(reg(JEM_EG_CHANNEL, {i}, JEM_PRIORITY3, i));
    }
    EXPECT_EQ(0, unreg(h[10]));
    EXPECT_EQ(h[10], reg(JEM_EG_LISTCOMPLETE, {1u}, JEM_PRIORITY0, 100u));
    model->raiseListComplete(1u);
    sim::runUntilQuiet();
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(100u, gCalls[0].client);
}

/* --------------------------------------------- events around registration */
TEST_F(EvtMgrTest, EventBeforeRegistrationIsNotDelivered)
{
    model->raiseListComplete(2u);      /* masked: no interrupt, a stale status */
    sim::runUntilQuiet();
    // Registration has to clear the stale status before it enables the source; otherwise the old
    // event would fire at once.
    ASSERT_NE(nullptr, reg(JEM_EG_LISTCOMPLETE, {2u}, JEM_PRIORITY0, 1u));
    sim::runUntilQuiet();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(0u, model->vpdmaStatus(IntcModel::ROW_LIST));

    // Shows that clearing the old status did not cost the client its next event.
    model->raiseListComplete(2u);
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gCalls.size());
}

// A point inside the registration, named by the register whose write marks it.
struct DuringCase {
    const char *what;
    UInt32 triggerAddr;   /* the event is raised right after this write */
};

void PrintTo(const DuringCase &c, std::ostream *os) { *os << c.what; }

class EvtMgrDuringTest : public EvtMgrTest, public ::testing::WithParamInterface<DuringCase> {};

// Raises the event in the middle of Jem_register, from a hook on the bus write. Whichever step it
// follows, the client must be called exactly once: the event may be neither lost nor reported
// twice.
TEST_P(EvtMgrDuringTest, EventRaisedDuringRegistrationIsDeliveredOnce)
{
    const UInt32 trigger = GetParam().triggerAddr;
    // Limits the hook to one event. The handler also writes the status register to clear it, which
    // in the first case would raise the event again.
    bool raised = false;
    model->setWriteHook([&](UInt32 addr, UInt32) {
        if (!raised && addr == trigger) {
            raised = true;
            model->raiseListComplete(3u);
        }
    });
    ASSERT_NE(nullptr, reg(JEM_EG_LISTCOMPLETE, {3u}, JEM_PRIORITY0, 5u));
    sim::runUntilQuiet();
    // The hook refers to locals of this test, so it must be gone before they are.
    model->setWriteHook(nullptr);

    EXPECT_TRUE(raised);
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(5u, gCalls[0].client);
    EXPECT_FALSE(model->lineHigh());
    EXPECT_EQ(0u, model->vpdmaStatus(IntcModel::ROW_LIST));
    // List 3 completes on bit 2 * 3 = 6, which must still be enabled after the delivery.
    EXPECT_EQ(1u << 6, model->wrapperEnable(0));
}

// After the stale clear the source is still masked, so the event waits in the status until it is
// enabled; after the VPDMA enable it waits for the wrapper; after the wrapper enable it can
// interrupt at once.
INSTANTIATE_TEST_SUITE_P(
    Points, EvtMgrDuringTest,
    ::testing::Values(DuringCase{"AfterStaleClear", IntcModel::vpdmaStat(IntcModel::ROW_LIST)},
                      DuringCase{"AfterVpdmaEnable", IntcModel::vpdmaMask(IntcModel::ROW_LIST)},
                      DuringCase{"AfterWrapperEnable", IntcModel::ENA_SET0}),
    [](const ::testing::TestParamInfo<DuringCase> &i) { return std::string(i.param.what); });

/* ------------------------------------------------------------- refusals */
struct RefuseCase {
    const char *what;
    // A plain integer, so that a case can pass a number for which the table uses no enumerator,
    // such as 3.
    UInt32 group;
    std::vector<UInt32> events;
};

void PrintTo(const RefuseCase &c, std::ostream *os) { *os << c.what; }

class EvtMgrRefuseTest : public EvtMgrTest, public ::testing::WithParamInterface<RefuseCase> {};

// Bad arguments of this kind are the caller's to handle: registration returns NULL and prints a
// message, but does not park. The empty bus log shows that the checks come before the first
// register write.
TEST_P(EvtMgrRefuseTest, RefusedWithoutTouchingHardware)
{
    const RefuseCase &c = GetParam();
    Jem_Handle h = reg(static_cast<Jem_EventGroup>(c.group), c.events, JEM_PRIORITY0, 1u);
    EXPECT_EQ(nullptr, h);
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_TRUE(sim::debugLogContains("EBADARGS: "));
    EXPECT_TRUE(sim::parks().empty());
}

// Covers a list that is too long, two groups that clients may not use and two events of a
// permitted group that cannot be registered.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvtMgrRefuseTest,
    ::testing::Values(RefuseCase{"ElevenEvents", JEM_EG_CHANNEL, {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}},
                      RefuseCase{"GroupBeyondTable", JEM_EG_MAX, {0u}},
                      RefuseCase{"InternalChannelRow", 3u, {0u}},
                      RefuseCase{"OtherEventPastBit31", JEM_EG_OTHERS, {JEM_OE_HDCOMP_VBI_START}},
                      RefuseCase{"LastOtherEvent", JEM_EG_OTHERS, {JEM_OE_SDVENC_VSYNC}}),
    [](const ::testing::TestParamInfo<RefuseCase> &i) { return std::string(i.param.what); });

// Unlike the refusals above, an event number outside its group fails an assertion: the task parks
// inside Jem_register and never returns, which is why runInTask reports FALSE.
TEST_F(EvtMgrTest, EventOutOfGroupRangeIsAFirmwareFault)
{
    Jem_Handle h = reinterpret_cast<Jem_Handle>(1);
    const UInt32 ev = 8u;   /* lists are 0..7 */
    simtest::allowParks();
    EXPECT_FALSE(sim::runInTask([&] { h = Jem_register(JEM_EG_LISTCOMPLETE, &ev, 1u, JEM_PRIORITY0, recordCb, NULL); }));
    ASSERT_EQ(1u, sim::parks().size());
    // Matches the text of the asserted expression, so rewording that condition in the event
    // manager breaks this test.
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find("(event[cnt] < egInfo[eventGroup].maxEvents)"));
    EXPECT_TRUE(sim::busWriteLog().empty());
    sim::clearParks();
}

TEST_F(EvtMgrTest, UnregisteringAForeignHandleIsAFirmwareFault)
{
    // One real client makes sure there is a list to search before the foreign node is found
    // missing.
    ASSERT_NE(nullptr, reg(JEM_EG_SI, {1u}, JEM_PRIORITY0, 1u));
    JorvUtils_Node foreign = {};
    simtest::allowParks();
    // Removes the writes of the valid registration, so the empty log below speaks for the failed
    // call alone.
    sim::busClearLog();
    EXPECT_FALSE(sim::runInTask([&] { (void)Jem_unRegister(&foreign); }));
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find("(0 != found)"));
    EXPECT_TRUE(sim::busWriteLog().empty());
    sim::clearParks();
}

/* A driver whose second registration failed unregisters both handles on
 * its way out: the empty one is refused, nothing is written. */
TEST_F(EvtMgrTest, UnregisteringAnEmptyHandleIsRefusedWithoutAFault)
{
    ASSERT_NE(nullptr, reg(JEM_EG_SI, {1u}, JEM_PRIORITY0, 1u));
    sim::busClearLog();
    // Starts at 0, so the -1 below must come from the call.
    Int32 status = 0;
    EXPECT_TRUE(sim::runInTask([&] { status = Jem_unRegister(NULL); }));
    EXPECT_EQ(-1, status);
    EXPECT_TRUE(sim::parks().empty());
    EXPECT_TRUE(sim::busWriteLog().empty());
}

/* ---------------------------------------------------------- no storms */
TEST_F(EvtMgrTest, UnownedEnabledStatusIsClearedNotStormed)
{
    /* Someone else enabled a wrapper source that no client serves. */
    Jorv_regWrite32(IntcModel::ENA_SET1, 1u << 20);
    // No client owns bit 20, but its status must be cleared all the same. Left set, it would hold
    // the line high and the handler would be entered again and again; the count of 1 rules that
    // out.
    model->raiseWrapperEvent(1u, 20u);
    sim::runUntilQuiet();
    EXPECT_FALSE(model->lineHigh());
    EXPECT_EQ(1u, gJem_obj.numIntr);
    EXPECT_TRUE(gCalls.empty());
}

// The status has to be cleared each time, or the second and third event would bring no new
// interrupt. Error event n is bit 16 + n of wrapper set 1.
TEST_F(EvtMgrTest, RepeatedErrorEventsEachInterruptOnce)
{
    ASSERT_NE(nullptr, reg(JEM_EG_ERROR, {JEM_EE_COMP}, JEM_PRIORITY0, 1u));
    for (int i = 0; i < 3; i++) {
        model->raiseWrapperEvent(1u, 16u + JEM_EE_COMP);
        sim::runUntilQuiet();
    }
    EXPECT_EQ(3u, gCalls.size());
    EXPECT_EQ(3u, gJem_obj.numIntr);
    EXPECT_FALSE(model->lineHigh());
}

/* --------------------------------------------------- init and de-init */
TEST_F(EvtMgrTest, InitDisablesAndClearsEverySource)
{
    // The fixture has already initialised the manager, so it is shut down first to let the second
    // initialisation meet hardware left in a bad state.
    ASSERT_TRUE(sim::runInTask([] { (void)Jem_deInit(NULL); }));
    model->loseInterrupts(true);   /* no handler is installed meanwhile */
    // Enables both wrapper sets and all VPDMA rows and leaves an event pending in each row, as an
    // earlier user of the hardware might.
    Jorv_regWrite32(IntcModel::ENA_SET0, 0xFFFFFFFFu);
    Jorv_regWrite32(IntcModel::ENA_SET1, 0xFFFFFFFFu);
    for (UInt32 row = 0; row < IntcModel::NUM_VPDMA_ROWS; row++) {
        Jorv_regWrite32(IntcModel::vpdmaMask(row), 0xFFFFFFFFu);
        model->raiseVpdmaEvent(row, 3u);
    }
    model->raiseWrapperEvent(1u, 17u);
    Int32 status = 1;
    ASSERT_TRUE(sim::runInTask([&] { status = Jem_init(NULL); }));
    EXPECT_EQ(0, status);
    // Both halves matter: a mask left on lets a source interrupt without a client, and a status
    // left set would fire as soon as its source is enabled.
    for (UInt32 row = 0; row < IntcModel::NUM_VPDMA_ROWS; row++) {
        EXPECT_EQ(0u, model->vpdmaMaskWord(row)) << row;
        EXPECT_EQ(0u, model->vpdmaStatus(row)) << row;
    }
    EXPECT_EQ(0u, model->wrapperEnable(0));
    EXPECT_EQ(0u, model->wrapperEnable(1));
    EXPECT_EQ(0u, model->wrapperRaw(1));
    model->loseInterrupts(false);
    EXPECT_FALSE(model->lineHigh());
}

struct InitFailCase {
    const char *what;
    sim::Resource resource;
    // The text is looked up only when one is given; a NULL does not check that the log is silent.
    const char *message;   /* NULL: none */
};

void PrintTo(const InitFailCase &c, std::ostream *os) { *os << c.what; }

class EvtMgrInitFailTest : public EvtMgrTest, public ::testing::WithParamInterface<InitFailCase> {};

// A kernel object that cannot be created must make Jem_init return -1 without parking the task.
TEST_P(EvtMgrInitFailTest, ReportsMinusOne)
{
    const InitFailCase &c = GetParam();
    // Shut down before the failure is armed, so that the first creation counted is one made by
    // Jem_init below.
    ASSERT_TRUE(sim::runInTask([] { (void)Jem_deInit(NULL); }));
    sim::failNth(c.resource, 1);
    Int32 status = 0;
    ASSERT_TRUE(sim::runInTask([&] { status = Jem_init(NULL); }));
    EXPECT_EQ(-1, status);
    if (c.message != nullptr) {
        EXPECT_TRUE(sim::debugLogContains(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, EvtMgrInitFailTest,
    ::testing::Values(InitFailCase{"Semaphore", sim::Resource::Semaphore, nullptr},
                      InitFailCase{"Interrupt", sim::Resource::Hwi, "Cannot Register IRQ"}),
    [](const ::testing::TestParamInfo<InitFailCase> &i) { return std::string(i.param.what); });

// De-initialises with five clients still registered: the list must be emptied and the kernel
// objects given back without unregistering each client.
TEST_F(EvtMgrTest, DeInitForgetsClientsAndTheInterrupt)
{
    for (UInt32 i = 0; i < 5; i++) {
        ASSERT_NE(nullptr, reg(JEM_EG_SI, {i}, JEM_PRIORITY0, i));
    }
    // Counted just before the call, so the differences below are exactly what the
    // de-initialisation released: one semaphore and one interrupt.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    const UInt32 hwis = sim::liveCount(sim::Resource::Hwi);
    Int32 status = 1;
    ASSERT_TRUE(sim::runInTask([&] { status = Jem_deInit(NULL); }));
    EXPECT_EQ(0, status);
    EXPECT_EQ(nullptr, gJem_obj.headNode);
    EXPECT_EQ(sems - 1u, sim::liveCount(sim::Resource::Semaphore));
    EXPECT_EQ(hwis - 1u, sim::liveCount(sim::Resource::Hwi));

    /* A fresh start has all 50 records again. */
    ASSERT_TRUE(sim::runInTask([&] { status = Jem_init(NULL); }));
    // All 50 succeed only if the five records held at the de-initialisation are free again.
    for (UInt32 i = 0; i < JEM_MAX_CLIENTS; i++) {
        ASSERT_NE(nullptr, reg(JEM_EG_CHANNEL, {i}, JEM_PRIORITY0, i));
    }
}

} // namespace
