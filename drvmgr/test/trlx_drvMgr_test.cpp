/*
 * Driver manager: registration, channels, forwarded calls, relays, and the
 * subsystem's init / de-init rules, observed through what a driver receives,
 * what the opener gets back and the debug log.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "drvmgr/src/trlx_init.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/tarnos.h"
#include "tarnos/host/tarnos_host.h"
#include "trlx.h"

/* ------------------------------------------------------------------------
 * The subsystem initialisation as the driver manager sees it: counts calls
 * and answers what the test asks for. */
namespace {
// Tests script this record before calling TRLX_init or TRLX_deInit and read the counters
// afterwards. resetFakes zeroes it, so by default both functions return 0, which the fixtures
// expect to read back as TRLX_SOK, and no driver is registered.
struct FakeInit {
    int initCalls;
    int deInitCalls;
    Int32 initStatus;
    Int32 deInitStatus;
    const TRLX_DrvOps *registerAtInit; /* a driver the initialisation registers */
};
// Kept at namespace scope because the record's functions are plain function pointers and both
// ignore their arg, so nothing else could carry a test's settings to them.
FakeInit gInit;

Int32 fakeInit(Ptr arg)
{
    (void)arg;
    gInit.initCalls++;
    // Registering from inside the initialisation shows the order in the manager: the first
    // TRLX_init empties its tables before it runs the record, otherwise this driver would vanish
    // with the old entries.
    if (NULL != gInit.registerAtInit) {
        (void)TRLX_registerDriver(gInit.registerAtInit);
    }
    // The registration's own status is dropped above, so what TRLX_init sees is exactly the status
    // the test chose.
    return gInit.initStatus;
}

// Mirror of fakeInit: it takes out the driver that fakeInit put in, so that an init, de-init, init
// sequence can register the same record again without meeting its own id.
Int32 fakeDeInit(Ptr arg)
{
    (void)arg;
    gInit.deInitCalls++;
    if (NULL != gInit.registerAtInit) {
        (void)TRLX_unregisterDriver(gInit.registerAtInit);
    }
    return gInit.deInitStatus;
}

/* The program's subsystem sequence, installed at every power-on reset as the
 * firmware start-up installs its own. */
const Jorv_SubsystemOps kFakeSubsystem = {fakeInit, fakeDeInit};
// The lambda runs once, while this constant is initialised before the tests start, and that is
// what hooks the reset. The hook hands over the address of a namespace-scope record, because
// TRLX_setSubsystemOps keeps the pointer instead of copying.
const bool kFakeSubsystemInstalled = [] {
    sim::addResetHook([] { TRLX_setSubsystemOps(&kFakeSubsystem); });
    return true;
}();
} // namespace

namespace {

/* ------------------------------------------------------------------------
 * A driver that records every call it receives. */
enum Op { OP_CREATE, OP_DELETE, OP_CONTROL, OP_QUEUE, OP_DEQUEUE, OP_PROCESS, OP_GET_PROCESSED };

// One flat shape for all operations. The numbers go to a and b, the pointers to p and q, and op
// tells how to read them: for OP_CREATE a is the driver id and b the instance, for OP_DEQUEUE a is
// the stream and b the timeout, for OP_GET_PROCESSED a stays 0 and b is the timeout.
struct Call {
    Op op;
    Tdrv_Handle handle;
    UInt32 a;
    UInt32 b;
    Ptr p;
    Ptr q;
};

struct FakeDriver {
    std::vector<Call> calls;
    // Makes fakeCreate return NULL. The call is recorded all the same.
    bool refuseCreate;
    Int32 result;                 /* returned by every other operation */
    bool gotCbParams;             /* create received a callback record */
    // Overwritten by the next create that brings a record and left alone by one that brings none,
    // so it means something only together with gotCbParams. Tests that open twice take a local
    // copy first.
    TRLX_DrvCbParams cbParams;    /* a copy of it */
    UInt32 createDrvId;
    UInt32 createInstId;
    Ptr createArgs;
    Ptr createStatus;
};
FakeDriver gDrv;
// Only the addresses of these entries are used, as driver handles that can be told apart; the
// contents are never read. There is one more entry than there are channels, so a full channel
// table still has a different handle per channel.
UInt32 gDrvHandles[TRLX_MAX_CHANNELS + 1];
// Counts successful creates and is not lowered by a delete, so reopening a channel yields a new
// driver handle. resetFakes sets it back to 0, which is why tests can expect &gDrvHandles[0] for
// their first channel.
UInt32 gNextDrvHandle;

Tdrv_Handle fakeCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                       const TRLX_DrvCbParams *cb)
{
    // Recorded before the refusal is decided, so a test can tell "the driver was asked and said
    // no" from "the driver was never asked".
    gDrv.calls.push_back({OP_CREATE, NULL, drvId, instanceId, createArgs, createStatusArgs});
    gDrv.createDrvId = drvId;
    gDrv.createInstId = instanceId;
    gDrv.createArgs = createArgs;
    gDrv.createStatus = createStatusArgs;
    gDrv.gotCbParams = (NULL != cb);
    if (NULL != cb) {
        // Copied by value, so that a test can call the relays long after the create has returned
        // without relying on how long the manager's record lives.
        gDrv.cbParams = *cb;
    }
    if (gDrv.refuseCreate) {
        return NULL;
    }
    // The modulo keeps the index inside the array. The first create gets entry 0, create number
    // TRLX_MAX_CHANNELS + 1 gets the last entry, and the one after that starts again at 0.
    return &gDrvHandles[gNextDrvHandle++ % (TRLX_MAX_CHANNELS + 1)];
}

// Because it answers with gDrv.result, a test turns this into a driver that refuses to close by
// setting a failing status, and lets it close by setting TRLX_SOK again.
Int32 fakeDelete(Tdrv_Handle h, Ptr deleteArgs)
{
    gDrv.calls.push_back({OP_DELETE, h, 0, 0, deleteArgs, NULL});
    return gDrv.result;
}

Int32 fakeControl(Tdrv_Handle h, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    gDrv.calls.push_back({OP_CONTROL, h, cmd, 0, cmdArgs, cmdStatusArgs});
    return gDrv.result;
}

// The list is stored as an address and never looked into, which is why the tests may pass frame
// and process lists they have not filled in.
Int32 fakeQueue(Tdrv_Handle h, TRLX_FrameList *fl, UInt32 streamId)
{
    gDrv.calls.push_back({OP_QUEUE, h, streamId, 0, fl, NULL});
    return gDrv.result;
}

Int32 fakeDequeue(Tdrv_Handle h, TRLX_FrameList *fl, UInt32 streamId, UInt32 timeout)
{
    gDrv.calls.push_back({OP_DEQUEUE, h, streamId, timeout, fl, NULL});
    return gDrv.result;
}

Int32 fakeProcess(Tdrv_Handle h, TRLX_ProcessList *pl)
{
    gDrv.calls.push_back({OP_PROCESS, h, 0, 0, pl, NULL});
    return gDrv.result;
}

// Has no stream argument, so a is recorded as 0; the timeout goes into b, the same place as for a
// dequeue.
Int32 fakeGetProcessed(Tdrv_Handle h, TRLX_ProcessList *pl, UInt32 timeout)
{
    gDrv.calls.push_back({OP_GET_PROCESSED, h, 0, timeout, pl, NULL});
    return gDrv.result;
}

constexpr UInt32 FAKE_ID = 0x4711U;
constexpr UInt32 PLATFORM_LIKE_ID = JORV_DRVID_PLATFORM;

// The initialisers are positional: id, create, delete, control, queue, dequeue, process, get
// processed. The other records below follow the same order, with NULL for an operation the driver
// does not offer.
const TRLX_DrvOps kFullOps = {FAKE_ID,     fakeCreate,  fakeDelete,  fakeControl,
                              fakeQueue,   fakeDequeue, fakeProcess, fakeGetProcessed};
// Carries the id of kFullOps at another address and without a delete. If it ever displaced the
// first record, the delete in the duplicate test would no longer arrive at fakeDelete.
const TRLX_DrvOps kSameIdOps = {FAKE_ID, fakeCreate, NULL, NULL, NULL, NULL, NULL, NULL};
/* Create only: every other slot empty. */
const TRLX_DrvOps kCreateOnlyOps = {0x4712U, fakeCreate, NULL, NULL, NULL, NULL, NULL, NULL};
// Offers delete and control but no create, so a failure to open it can come from nothing but the
// empty create slot.
const TRLX_DrvOps kNoCreateOps = {0x4713U, NULL, fakeDelete, fakeControl, NULL, NULL, NULL, NULL};
// Plays the driver that the start-up registers after TRLX_init. It has to survive a de-init and a
// further init, unlike kInitDrvOps.
const TRLX_DrvOps kPlatformLikeOps = {PLATFORM_LIKE_ID, fakeCreate, fakeDelete, fakeControl,
                                      NULL, NULL, NULL, NULL};
// Handed to fakeInit through registerAtInit, so it stands for the drivers that come and go with
// the subsystem.
const TRLX_DrvOps kInitDrvOps = {0x0001U, fakeCreate, fakeDelete, NULL, NULL, NULL, NULL, NULL};

/* ------------------------------------------------------------------------
 * The opener's callbacks. */
struct OpenerCalls {
    // The two counters are separate, but the pointers below are shared by both callbacks and hold
    // what the latest call passed. A test therefore checks the counters to know which callback
    // ran.
    int cbCalls;
    int errCbCalls;
    TRLX_Handle handle;
    Ptr appData;
    Ptr reserved;
    Ptr errList;
};
OpenerCalls gOpener;

Int32 openerCb(TRLX_Handle handle, Ptr appData, Ptr reserved)
{
    gOpener.cbCalls++;
    gOpener.handle = handle;
    gOpener.appData = appData;
    gOpener.reserved = reserved;
    // 77 here and 78 in openerErrCb are unlike each other and unlike 0, so a relay that returns
    // them has passed on the right callback's own answer.
    return 77;
}

Int32 openerErrCb(TRLX_Handle handle, Ptr errList, Ptr appData, Ptr reserved)
{
    gOpener.errCbCalls++;
    gOpener.handle = handle;
    gOpener.errList = errList;
    gOpener.appData = appData;
    gOpener.reserved = reserved;
    return 78;
}

/* Messages of the debug log taken so far that end with text (after the
 * location prefix). */
int countLog(const std::string &text)
{
    (void)sim::debugLogTake();
    // The count covers the messages since the last debugLogClear, not since the last call.
    // Expectations within one test therefore grow, for instance from 1 to 2 when the same refusal
    // happens again.
    int n = 0;
    for (const std::string &m : sim::debugLogMessages()) {
        // The length is tested first because the subtraction is unsigned: a 5-character message
        // against a 20-character text would wrap to a huge position and make compare throw.
        if ((m.size() >= text.size()) && (0 == m.compare(m.size() - text.size(), text.size(), text))) {
            n++;
        }
    }
    return n;
}

// Looser than countLog: it matches anywhere in a message, for tests that fix the error name but
// not the wording after it.
bool logHas(const std::string &needle)
{
    (void)sim::debugLogTake();
    return sim::debugLogContains(needle);
}

// Finds a registration by the address of its record, so two records with one id are told apart.
// NULL means not registered; the tests that read numOpens through the result first need the driver
// to be registered.
Tdm_Driver *slotOf(const TRLX_DrvOps *ops)
{
    for (Tdm_Driver &d : gTdmDriverObjects) {
        // isUsed is part of the test so that a free slot never counts as a registration, whatever
        // pointer it still holds.
        if ((0U != d.isUsed) && (d.drvOps == ops)) {
            return &d;
        }
    }
    return NULL;
}

// Reads the channel table directly, so it also sees an object that is marked used without
// belonging to a handle the test knows.
UInt32 usedChannels()
{
    UInt32 n = 0U;
    for (const Tdm_Channel &c : gTdmChannelObjects) {
        // Any non-zero mark counts as one channel, so the sum is a number of objects and not a sum
        // of marks.
        n += (0U != c.isUsed) ? 1U : 0U;
    }
    return n;
}

// Has to run before TRLX_init, because fakeInit reads gInit. The globals of the interrupt, create
// and delete tests further down are not covered here; those tests set their own.
void resetFakes()
{
    gInit = FakeInit{};
    gDrv = FakeDriver{};
    gNextDrvHandle = 0U;
    gOpener = OpenerCalls{};
}

/* A driver manager after the start-up's TRLX_init. */
class TrlxDrvMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because its hook installs the fake subsystem record. The log is
        // cleared after it so that exact message counts start from nothing.
        sim::powerOnReset();
        sim::debugLogClear();
        resetFakes();
        ASSERT_EQ(TRLX_SOK, TRLX_init(NULL));
        // Must follow TRLX_init: the first init after a reset empties the driver table, so a
        // driver registered earlier would be lost.
        ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&kFullOps));
    }

    // Opens a further channel at each call and may return NULL; the caller checks. Without an
    // argument the channel has no callbacks at all.
    TRLX_Handle open(const TRLX_CbParams *cb = NULL)
    {
        return TRLX_create(FAKE_ID, 0U, NULL, NULL, cb);
    }
};

/* ----------------------------------------------------------- registration */

TEST_F(TrlxDrvMgrTest, DuplicateIdIsRefusedAndFirstStaysIntact)
{
    // The record is new to the manager; its id alone causes the refusal.
    EXPECT_EQ(TRLX_EDRIVER_INUSE, TRLX_registerDriver(&kSameIdOps));
    EXPECT_EQ(1, countLog("Driver with same id already registered!!\n"));
    /* The same record twice is the same id too. */
    EXPECT_EQ(TRLX_EDRIVER_INUSE, TRLX_registerDriver(&kFullOps));

    ASSERT_NE(nullptr, slotOf(&kFullOps));
    EXPECT_EQ(nullptr, slotOf(&kSameIdOps));
    /* Creates still reach the first record, which has a delete. */
    TRLX_Handle h = open();
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
    // Exactly the create and the delete. The refused registrations did not call into a driver.
    ASSERT_EQ(2u, gDrv.calls.size());
    EXPECT_EQ(OP_DELETE, gDrv.calls[1].op);
}

TEST_F(TrlxDrvMgrTest, TwentyFirstDriverFindsNoSlot)
{
    // Static, because a driver slot holds the record's address rather than a copy, and these
    // records stay registered when the test body ends. The last entry is the one that must not
    // fit.
    static TRLX_DrvOps ops[TRLX_MAX_DRIVERS];
    /* One slot is taken by the fixture's driver. */
    for (UInt32 i = 0; i < TRLX_MAX_DRIVERS - 1U; i++) {
        // Ids run upwards from 0x100 and meet neither FAKE_ID nor the 0x900 used below, so a
        // refusal in this test can come from lack of room and not from a duplicate id.
        ops[i] = TRLX_DrvOps{0x100U + i, fakeCreate, NULL, NULL, NULL, NULL, NULL, NULL};
        ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&ops[i])) << i;
    }
    // The fixture's driver plus the TRLX_MAX_DRIVERS - 1 registered in the loop fill the table
    // exactly, so this record is one too many.
    ops[TRLX_MAX_DRIVERS - 1U] = TRLX_DrvOps{0x900U, fakeCreate, NULL, NULL, NULL, NULL, NULL, NULL};
    EXPECT_EQ(TRLX_EALLOC, TRLX_registerDriver(&ops[TRLX_MAX_DRIVERS - 1U]));
    EXPECT_EQ(1, countLog("Alloc driver object failed!!\n"));
    EXPECT_EQ(nullptr, slotOf(&ops[TRLX_MAX_DRIVERS - 1U]));

    /* A freed slot is taken again. */
    EXPECT_EQ(TRLX_SOK, TRLX_unregisterDriver(&ops[3]));
    // The same record that was refused above. That it is accepted now shows that the refusal left
    // no trace of its id in the table.
    EXPECT_EQ(TRLX_SOK, TRLX_registerDriver(&ops[TRLX_MAX_DRIVERS - 1U]));
}

TEST_F(TrlxDrvMgrTest, UnregisterUnknownOpenAndClosedDriver)
{
    /* Found by the record's address, not by its id. */
    EXPECT_EQ(TRLX_EFAIL, TRLX_unregisterDriver(&kSameIdOps));
    // kSameIdOps has the id of a registered driver and is still not found, so the id plays no part
    // in this search.
    EXPECT_EQ(1, countLog("Driver ops not found!!\n"));

    TRLX_Handle h = open();
    ASSERT_NE(nullptr, h);
    // One open channel is enough to hold the driver. The lines below check that the refused call
    // left both the slot and its open count as they were.
    EXPECT_EQ(TRLX_EDEVICE_INUSE, TRLX_unregisterDriver(&kFullOps));
    EXPECT_EQ(1, countLog("Driver in use!!\n"));
    ASSERT_NE(nullptr, slotOf(&kFullOps));
    EXPECT_EQ(1u, slotOf(&kFullOps)->numOpens);

    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
    EXPECT_EQ(TRLX_SOK, TRLX_unregisterDriver(&kFullOps));
    EXPECT_EQ(nullptr, slotOf(&kFullOps));
    // With the slot gone the id no longer leads to a driver, so a create fails just as for an id
    // that was never registered.
    EXPECT_EQ(nullptr, open());
    /* Twice: no longer registered. */
    EXPECT_EQ(TRLX_EFAIL, TRLX_unregisterDriver(&kFullOps));
}

/* --------------------------------------------------------------- channels */

TEST_F(TrlxDrvMgrTest, SixtyFirstChannelAndUnknownIdGiveNull)
{
    std::vector<TRLX_Handle> handles;
    for (UInt32 i = 0; i < TRLX_MAX_CHANNELS; i++) {
        TRLX_Handle h = open();
        ASSERT_NE(nullptr, h) << i;
        /* Lowest free object first. */
        EXPECT_EQ(static_cast<void *>(&gTdmChannelObjects[i]), h);
        handles.push_back(h);
    }
    EXPECT_EQ(TRLX_MAX_CHANNELS, slotOf(&kFullOps)->numOpens);
    // Snapshot to show that the failing creates below stop in the manager, before the driver's
    // create.
    const size_t callsBefore = gDrv.calls.size();

    EXPECT_EQ(nullptr, open());
    EXPECT_EQ(1, countLog("EALLOC: Channel object allocation failed!!\n"));
    // An unknown id and a full table give the opener the same NULL and the same log line, so the
    // text alone does not tell the two apart.
    EXPECT_EQ(nullptr, TRLX_create(0xABCDU, 0U, NULL, NULL, NULL));
    EXPECT_EQ(2, countLog("EALLOC: Channel object allocation failed!!\n"));
    EXPECT_EQ(callsBefore, gDrv.calls.size()); /* the driver was not asked */
    EXPECT_EQ(TRLX_MAX_CHANNELS, slotOf(&kFullOps)->numOpens);

    EXPECT_EQ(TRLX_SOK, TRLX_delete(handles[17], NULL));
    // Object 17 is the single free one, so the next create must return that address. It follows
    // that an old handle becomes valid again once its object has been reused.
    EXPECT_EQ(handles[17], open());
}

TEST_F(TrlxDrvMgrTest, UnknownIdOnEmptyTableGivesNull)
{
    // All channel objects are free here and the fixture's driver is registered, so the allocation
    // message comes from the unknown id alone.
    EXPECT_EQ(nullptr, TRLX_create(0xABCDU, 0U, NULL, NULL, NULL));
    EXPECT_EQ(1, countLog("EALLOC: Channel object allocation failed!!\n"));
    EXPECT_EQ(0u, usedChannels());
}

TEST_F(TrlxDrvMgrTest, CreatePassesArgumentsAndReturnsChannel)
{
    UInt32 args = 1, status = 2;
    TRLX_Handle h = TRLX_create(FAKE_ID, 3U, &args, &status, NULL);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(FAKE_ID, gDrv.createDrvId);
    EXPECT_EQ(3u, gDrv.createInstId);
    // Compared by address: the create arguments and the status go to the driver as the pointers
    // the opener gave.
    EXPECT_EQ(&args, gDrv.createArgs);
    EXPECT_EQ(&status, gDrv.createStatus);
    const Tdm_Channel *ch = static_cast<const Tdm_Channel *>(h);
    EXPECT_EQ(1u, ch->isUsed);
    // The channel keeps the driver's own handle beside its reference to the driver slot; forwarded
    // calls need both, one to find the operation and one to pass along.
    EXPECT_EQ(&gDrvHandles[0], ch->drvHandle);
    EXPECT_EQ(slotOf(&kFullOps), ch->drv);
}

TEST_F(TrlxDrvMgrTest, RefusedCreateFreesItsChannel)
{
    gDrv.refuseCreate = true;
    EXPECT_EQ(nullptr, open());
    EXPECT_EQ(1, countLog("Driver create failed!!\n"));
    // The driver was asked and declined, so by then a channel object had been set aside and the
    // driver's open count raised. Both must be undone, or repeated failures would use up the
    // table.
    EXPECT_EQ(0u, usedChannels());
    EXPECT_EQ(0u, slotOf(&kFullOps)->numOpens);

    gDrv.refuseCreate = false;
    // The lowest object is handed out again, which it could not be if the failed create had kept
    // it.
    EXPECT_EQ(static_cast<void *>(&gTdmChannelObjects[0]), open());
}

TEST_F(TrlxDrvMgrTest, DriverWithoutCreateIsRefused)
{
    // Registration accepts a record without a create; the gap is noticed when somebody tries to
    // open the driver.
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&kNoCreateOps));
    EXPECT_EQ(nullptr, TRLX_create(kNoCreateOps.drvId, 0U, NULL, NULL, NULL));
    (void)sim::debugLogTake();
    const std::vector<std::string> &m = sim::debugLogMessages();
    // The messages are looked at by position, not just counted, because the cause has to come
    // before the general failure line.
    ASSERT_EQ(2u, m.size());
    EXPECT_NE(std::string::npos, m[0].find("Driver Ops not supported!!\n"));
    EXPECT_NE(std::string::npos, m[1].find("Driver create failed!!\n"));
    EXPECT_EQ(0u, usedChannels());
    EXPECT_EQ(0u, slotOf(&kNoCreateOps)->numOpens);
}

TEST_F(TrlxDrvMgrTest, RejectionCarriesLocationPrefix)
{
    EXPECT_EQ(TRLX_EBADARGS, TRLX_control(NULL, 0, NULL, NULL));
    (void)sim::debugLogTake();
    ASSERT_EQ(1u, sim::debugLogMessages().size());
    const std::string &m = sim::debugLogMessages()[0];
    // A find result of 0 means that the message begins with the file's path. The line number after
    // it is left unchecked, so moving code in the manager does not break this test.
    EXPECT_EQ(0u, m.find("drvmgr/src/trlx_drvMgr.cpp @ Line ")) << m;
    EXPECT_NE(std::string::npos, m.find(": EBADARGS: NULL pointer!!\n")) << m;
}

/* ------------------------------------------------------- callback records */

TEST_F(TrlxDrvMgrTest, NoCallbackRecordGivesDriverNull)
{
    ASSERT_NE(nullptr, open(NULL));
    EXPECT_FALSE(gDrv.gotCbParams);
}

TEST_F(TrlxDrvMgrTest, DriverSeesOnlyTheRelaysOfCallbacksThatAreSet)
{
    int errList = 0, appData = 0, reserved = 0;
    // Fields in order: completion callback, error callback, errList, appData, reserved. With the
    // first one NULL, the driver must see NULL for the matching relay as well, so that it can tell
    // the opener wants no completions.
    const TRLX_CbParams errOnly = {NULL, openerErrCb, &errList, &appData, &reserved};
    TRLX_Handle h = open(&errOnly);
    ASSERT_NE(nullptr, h);
    ASSERT_TRUE(gDrv.gotCbParams);
    EXPECT_EQ(nullptr, gDrv.cbParams.tdmCbFxn);
    ASSERT_NE(nullptr, gDrv.cbParams.tdmErrCbFxn);
    /* The opener's address never reaches the driver. */
    EXPECT_NE(reinterpret_cast<void *>(openerErrCb), reinterpret_cast<void *>(gDrv.cbParams.tdmErrCbFxn));
    EXPECT_EQ(&errList, gDrv.cbParams.errList);
    EXPECT_EQ(&reserved, gDrv.cbParams.reserved);
    // tdmData is the channel handle. The driver gives it back with each relay call, and that is
    // how the relay finds the opener to call.
    EXPECT_EQ(h, gDrv.cbParams.tdmData);

    const TRLX_CbParams both = {openerCb, openerErrCb, NULL, &appData, NULL};
    TRLX_Handle h2 = open(&both);
    ASSERT_NE(nullptr, h2);
    // The second create has overwritten gDrv.cbParams, so these checks concern the second channel.
    ASSERT_NE(nullptr, gDrv.cbParams.tdmCbFxn);
    EXPECT_NE(reinterpret_cast<void *>(openerCb), reinterpret_cast<void *>(gDrv.cbParams.tdmCbFxn));
    EXPECT_EQ(h2, gDrv.cbParams.tdmData);
}

TEST_F(TrlxDrvMgrTest, CompletionRelayReachesOpener)
{
    int appData = 0, drvReserved = 0;
    const TRLX_CbParams cb = {openerCb, openerErrCb, NULL, &appData, NULL};
    TRLX_Handle h = open(&cb);
    ASSERT_NE(nullptr, h);
    // A local copy, used the way a driver would use the record it was given at create.
    const TRLX_DrvCbParams drvCb = gDrv.cbParams;

    EXPECT_EQ(77, drvCb.tdmCbFxn(drvCb.tdmData, &drvReserved));
    EXPECT_EQ(1, gOpener.cbCalls);
    EXPECT_EQ(h, gOpener.handle);
    // appData is not among the values the driver passes to the relay; it comes from the record
    // stored in the channel.
    EXPECT_EQ(&appData, gOpener.appData);
    EXPECT_EQ(nullptr, gOpener.reserved); /* the driver's reserved is not passed on */
    EXPECT_EQ(0, gOpener.errCbCalls);
}

TEST_F(TrlxDrvMgrTest, ErrorRelayReachesOpener)
{
    int appData = 0, errList = 0, drvReserved = 0;
    const TRLX_CbParams cb = {openerCb, openerErrCb, NULL, &appData, NULL};
    TRLX_Handle h = open(&cb);
    ASSERT_NE(nullptr, h);
    const TRLX_DrvCbParams drvCb = gDrv.cbParams;

    EXPECT_EQ(78, drvCb.tdmErrCbFxn(drvCb.tdmData, &errList, &drvReserved));
    EXPECT_EQ(1, gOpener.errCbCalls);
    EXPECT_EQ(h, gOpener.handle);
    // The opener's own record had NULL for errList, so this pointer can only have come from the
    // driver's call. appData travels the other way, from the channel.
    EXPECT_EQ(&errList, gOpener.errList);
    EXPECT_EQ(&appData, gOpener.appData);
    EXPECT_EQ(nullptr, gOpener.reserved);
    EXPECT_EQ(0, gOpener.cbCalls);
}

/* Only a faulty driver can relay for a channel without the opener's
 * callback or without its tdmData: a firmware assertion, and no call. */
TEST_F(TrlxDrvMgrTest, FaultyDriverRelayIsAnAssertion)
{
    // A parked assertion otherwise fails the test; here three of them are the expected result.
    simtest::allowParks();
    const TRLX_CbParams both = {openerCb, openerErrCb, NULL, NULL, NULL};
    ASSERT_NE(nullptr, open(&both));
    // Taken from the channel with both callbacks, because the bare channel gives its driver NULL
    // relays and there would be nothing to call. Both channels belong to one driver, so handing
    // over the other channel's handle imitates a driver that mixes them up.
    const TRLX_DrvCbParams relays = gDrv.cbParams;
    const TRLX_CbParams none = {NULL, NULL, NULL, NULL, NULL};
    TRLX_Handle bare = open(&none);
    ASSERT_NE(nullptr, bare);

    // The relay returns after the simulated assertion, with a non-zero value, so the driver does
    // not read success.
    EXPECT_NE(0, relays.tdmCbFxn(bare, NULL));
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find("(NULL != channel->cbParams.cbFxn) : failed !!!"))
        << sim::parks()[0].text;
    EXPECT_NE(0, relays.tdmErrCbFxn(bare, NULL, NULL));
    EXPECT_NE(0, relays.tdmCbFxn(NULL, NULL));
    ASSERT_EQ(3u, sim::parks().size());
    // The text of each park names the check that stopped the relay: first the missing completion
    // callback, then the missing error callback, then the NULL tdmData.
    EXPECT_NE(std::string::npos, sim::parks()[1].text.find("(NULL != channel->cbParams.errCbFxn)"));
    EXPECT_NE(std::string::npos, sim::parks()[2].text.find("(NULL != tdmData)"));
    EXPECT_EQ(0, gOpener.cbCalls);
    EXPECT_EQ(0, gOpener.errCbCalls);
}

/* A driver reports completions from its interrupt handler. */
TRLX_DrvCbParams gIsrCb;
// An interrupt handler has no return value, so the relay's answer is left here for the test to
// read.
int gIsrResult;
void completionIsr(UArg)
{
    gIsrResult = gIsrCb.tdmCbFxn(gIsrCb.tdmData, NULL);
}

TEST_F(TrlxDrvMgrTest, CompletionRelayRunsInInterruptContext)
{
    int appData = 0;
    const TRLX_CbParams cb = {openerCb, NULL, NULL, &appData, NULL};
    TRLX_Handle h = open(&cb);
    ASSERT_NE(nullptr, h);
    // Set before the interrupt is created and raised, since the handler reads it with no further
    // check.
    gIsrCb = gDrv.cbParams;
    gIsrResult = 0;
    // The number has to equal the one given to raiseInterrupt below.
    Hwi_Handle hwi = Hwi_create(40, completionIsr, NULL);
    ASSERT_NE(nullptr, hwi);
    sim::raiseInterrupt(40);
    (void)sim::runUntilQuiet();
    EXPECT_EQ(77, gIsrResult);
    EXPECT_EQ(1, gOpener.cbCalls);
    EXPECT_EQ(h, gOpener.handle);
    EXPECT_EQ(&appData, gOpener.appData);
    // Removes the handler, so that a later test using the same interrupt does not run it.
    Hwi_delete(&hwi);
}

/* ---------------------------------------------------------- forwarded calls */

TEST_F(TrlxDrvMgrTest, ForwardedCallsReachDriverWithItsHandle)
{
    TRLX_Handle h = open();
    ASSERT_NE(nullptr, h);
    Tdrv_Handle drvHandle = &gDrvHandles[0];
    // Left unfilled on purpose: the manager forwards the address and the fake driver just stores
    // it.
    TRLX_FrameList fl;
    TRLX_ProcessList pl;
    int args = 0, stat = 0;
    // Drops the create made by open(), so that the five forwarded calls sit at indexes 0 to 4.
    gDrv.calls.clear();
    // A failing status, so that a manager which answered TRLX_SOK by itself would be noticed. All
    // five calls must hand it back unchanged.
    gDrv.result = -8;

    EXPECT_EQ(-8, TRLX_control(h, 0x10020005U, &args, &stat));
    EXPECT_EQ(-8, TRLX_queue(h, &fl, 3U));
    EXPECT_EQ(-8, TRLX_dequeue(h, &fl, 2U, 500U));
    EXPECT_EQ(-8, TRLX_processFrames(h, &pl));
    EXPECT_EQ(-8, TRLX_getProcessedFrames(h, &pl, 9U));

    ASSERT_EQ(5u, gDrv.calls.size());
    for (const Call &c : gDrv.calls) {
        // The opener passes the channel's handle and the driver receives its own; no channel
        // address gets through to the driver.
        EXPECT_EQ(drvHandle, c.handle);
    }
    EXPECT_EQ(OP_CONTROL, gDrv.calls[0].op);
    EXPECT_EQ(0x10020005U, gDrv.calls[0].a);
    EXPECT_EQ(&args, gDrv.calls[0].p);
    EXPECT_EQ(&stat, gDrv.calls[0].q);
    EXPECT_EQ(OP_QUEUE, gDrv.calls[1].op);
    EXPECT_EQ(&fl, gDrv.calls[1].p);
    EXPECT_EQ(3u, gDrv.calls[1].a);
    EXPECT_EQ(OP_DEQUEUE, gDrv.calls[2].op);
    EXPECT_EQ(2u, gDrv.calls[2].a);
    EXPECT_EQ(500u, gDrv.calls[2].b);
    EXPECT_EQ(OP_PROCESS, gDrv.calls[3].op);
    EXPECT_EQ(&pl, gDrv.calls[3].p);
    EXPECT_EQ(OP_GET_PROCESSED, gDrv.calls[4].op);
    EXPECT_EQ(9u, gDrv.calls[4].b);
}

TEST_F(TrlxDrvMgrTest, MissingOperationsGiveUnsupported)
{
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&kCreateOnlyOps));
    TRLX_Handle h = TRLX_create(kCreateOnlyOps.drvId, 0U, NULL, NULL, NULL);
    ASSERT_NE(nullptr, h);
    // Forgets the create, so the emptiness check at the end covers everything after it.
    gDrv.calls.clear();
    TRLX_FrameList fl;
    TRLX_ProcessList pl;

    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, TRLX_control(h, 5U, NULL, NULL));
    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, TRLX_queue(h, &fl, 0U));
    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, TRLX_dequeue(h, &fl, 0U, 0U));
    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, TRLX_processFrames(h, &pl));
    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, TRLX_getProcessedFrames(h, &pl, 0U));
    EXPECT_EQ(5, countLog("Driver Ops not supported!!\n"));

    /* A delete without the slot still frees the channel and succeeds. */
    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
    // The sixth line comes from the delete. It reports the missing operation like the other five,
    // yet returns TRLX_SOK, because otherwise such a channel could never be given back.
    EXPECT_EQ(6, countLog("Driver Ops not supported!!\n"));
    EXPECT_EQ(0u, slotOf(&kCreateOnlyOps)->numOpens);
    EXPECT_EQ(0u, usedChannels());
    EXPECT_TRUE(gDrv.calls.empty());
}

/* A driver that refuses a delete (requests outstanding, fields held) still
 * owns its handle and may still complete: the channel stays as it was until
 * a delete succeeds. */
TEST_F(TrlxDrvMgrTest, RefusedDriverDeleteKeepsTheChannelUntilADeleteSucceeds)
{
    int appData = 0;
    const TRLX_CbParams cb = {openerCb, openerErrCb, NULL, &appData, NULL};
    TRLX_Handle h = open(&cb);
    ASSERT_NE(nullptr, h);
    // Saved to act later as a driver that completes a request after its delete was refused.
    const TRLX_DrvCbParams relay = gDrv.cbParams;
    const Tdm_Channel *ch = static_cast<const Tdm_Channel *>(h);
    int delArgs = 0;
    // fakeDelete now answers "not yet". The checks that follow go through the channel field by
    // field, since a partly cleared channel would break the late completion.
    gDrv.result = TRLX_EAGAIN;
    EXPECT_EQ(TRLX_EAGAIN, TRLX_delete(h, &delArgs)) << "the driver's status is reported";
    EXPECT_EQ(OP_DELETE, gDrv.calls.back().op);
    EXPECT_EQ(&delArgs, gDrv.calls.back().p);
    EXPECT_EQ(&gDrvHandles[0], gDrv.calls.back().handle);
    // The -8 in the text is the driver's status, TRLX_EAGAIN, as a number.
    EXPECT_EQ(1, countLog("Driver delete failed (-8), channel stays open!!\n"));
    EXPECT_EQ(1u, slotOf(&kFullOps)->numOpens);
    EXPECT_EQ(1u, ch->isUsed);
    EXPECT_EQ(slotOf(&kFullOps), ch->drv);
    EXPECT_EQ(&gDrvHandles[0], ch->drvHandle);
    EXPECT_EQ(&appData, ch->cbParams.appData);

    /* The driver's late completion still reaches this channel's opener. */
    EXPECT_EQ(77, relay.tdmCbFxn(relay.tdmData, NULL));
    EXPECT_EQ(1, gOpener.cbCalls);
    EXPECT_EQ(h, gOpener.handle);
    EXPECT_EQ(&appData, gOpener.appData);
    /* The handle still reaches the driver. */
    gDrv.result = TRLX_SOK;
    // A refused delete does not leave the channel half closed: calls are still looked up and
    // forwarded.
    EXPECT_EQ(TRLX_SOK, TRLX_control(h, 5U, NULL, NULL));
    EXPECT_EQ(OP_CONTROL, gDrv.calls.back().op);
    EXPECT_EQ(&gDrvHandles[0], gDrv.calls.back().handle);
    /* Its channel object is not given to the next opener. */
    TRLX_Handle other = open();
    ASSERT_NE(nullptr, other);
    EXPECT_NE(h, other);
    // The channel whose delete failed still counts as open, beside the new one.
    EXPECT_EQ(2u, slotOf(&kFullOps)->numOpens);
    EXPECT_EQ(TRLX_SOK, TRLX_delete(other, NULL));
    /* The driver cannot go, nor the subsystem. */
    EXPECT_EQ(TRLX_EDEVICE_INUSE, TRLX_unregisterDriver(&kFullOps));
    // The same open channel blocks both, with different statuses: TRLX_EDEVICE_INUSE from the
    // unregister and TRLX_EDRIVER_INUSE from the de-init, which stops before the record's deInit
    // runs.
    EXPECT_EQ(TRLX_EDRIVER_INUSE, TRLX_deInit());
    EXPECT_EQ(0, gInit.deInitCalls);

    /* Collected: the second delete closes it. */
    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
    // The second delete reaches the driver with the same handle as the first, so the driver can
    // finish what it had put off.
    EXPECT_EQ(&gDrvHandles[0], gDrv.calls.back().handle);
    EXPECT_EQ(0u, slotOf(&kFullOps)->numOpens);
    EXPECT_EQ(0u, ch->isUsed);
    EXPECT_EQ(nullptr, ch->drv);
    EXPECT_EQ(nullptr, ch->drvHandle);
    EXPECT_EQ(nullptr, ch->cbParams.cbFxn);
    EXPECT_EQ(0u, usedChannels());
    // From here on the handle is stale. The unchanged count shows that neither the control nor
    // another delete gets as far as the driver.
    const size_t calls = gDrv.calls.size();
    EXPECT_EQ(TRLX_EBADARGS, TRLX_control(h, 5U, NULL, NULL));
    EXPECT_EQ(TRLX_EBADARGS, TRLX_delete(h, NULL));
    EXPECT_EQ(calls, gDrv.calls.size());
    EXPECT_EQ(TRLX_SOK, TRLX_unregisterDriver(&kFullOps));
}

/* --------------------------------------------------------------- bad handles
 * Every per-handle call with a handle that is not an open channel answers
 * TRLX_EBADARGS with an "EBADARGS: " line, never reaches the driver and
 * never asserts (jx_testmain fails a test that parks). */
enum class BadHandle { Null, Stale, Misaligned, PastTable, Foreign, Wild };

// The name serves twice, as the suffix of the test's name and as the text printed for the
// parameter on failure.
struct BadHandleCase {
    const char *name;
    BadHandle kind;
};

// GoogleTest finds this through the argument's namespace. Without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const BadHandleCase &c, std::ostream *os) { *os << c.name; }

class TrlxBadHandleTest : public TrlxDrvMgrTest, public ::testing::WithParamInterface<BadHandleCase> {
protected:
    // Runs inside the test body, after SetUp, because most kinds need the initialised manager. The
    // checks in it are EXPECT, as ASSERT needs a function that returns void.
    TRLX_Handle makeHandle()
    {
        switch (GetParam().kind) {
        case BadHandle::Null:
            return NULL;
        case BadHandle::Stale: {
            // The object goes back to the table, so the address is a proper table entry and just
            // the closed state can give it away.
            TRLX_Handle h = open();
            EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
            return h;
        }
        case BadHandle::Misaligned:
            // Points inside a channel object that really is open, but not at its start. That
            // channel stays open, so this is the kind for which the table checks at the end expect
            // 1 instead of 0.
            return reinterpret_cast<UInt8 *>(open()) + 4;
        case BadHandle::PastTable:
            // One past the last object: correctly spaced from the start of the table, so it is the
            // upper bound that has to catch it.
            return &gTdmChannelObjects[TRLX_MAX_CHANNELS];
        case BadHandle::Foreign:
            // Just the address is taken here; the test fills the object in afterwards.
            return &foreign_;
        case BadHandle::Wild:
            // An address that no channel has. It must be turned down by its value, without being
            // read.
            return Jorv_addrToPtr(0xDEADBEEFU);
        }
        return NULL;
    }
    // A member, so it lives until the test is over and starts out zeroed.
    Tdm_Channel foreign_{};
};

TEST_P(TrlxBadHandleTest, EveryCallAnswersBadArgs)
{
    TRLX_Handle h = makeHandle();
    /* The foreign object looks like an open channel of the fake driver. */
    foreign_.drv = slotOf(&kFullOps);
    // With a registered driver, a driver handle and the used mark, its contents pass for an open
    // channel. What remains to refuse it is that it does not lie in the table; a check that
    // trusted the fields would call the driver.
    foreign_.drvHandle = &gDrvHandles[5];
    foreign_.isUsed = 1U;
    // Making the handle may have opened and closed a channel. Those calls and messages are
    // dropped, so the counts below belong to the six calls under test.
    gDrv.calls.clear();
    (void)sim::debugLogTake();
    sim::debugLogClear();
    tarnos_host::recordHeldOffPrints(true);
    TRLX_FrameList fl;
    TRLX_ProcessList pl;

    EXPECT_EQ(TRLX_EBADARGS, TRLX_control(h, 5U, NULL, NULL));
    EXPECT_EQ(TRLX_EBADARGS, TRLX_queue(h, &fl, 0U));
    EXPECT_EQ(TRLX_EBADARGS, TRLX_dequeue(h, &fl, 0U, 0U));
    EXPECT_EQ(TRLX_EBADARGS, TRLX_processFrames(h, &pl));
    EXPECT_EQ(TRLX_EBADARGS, TRLX_getProcessedFrames(h, &pl, 0U));
    EXPECT_EQ(TRLX_EBADARGS, TRLX_delete(h, NULL));

    EXPECT_TRUE(gDrv.calls.empty());
    (void)sim::debugLogTake();
    const std::vector<std::string> &m = sim::debugLogMessages();
    // Six calls and six lines, so each refusal is reported once.
    ASSERT_EQ(6u, m.size());
    for (const std::string &line : m) {
        EXPECT_NE(std::string::npos, line.find(": EBADARGS: ")) << line;
    }
    if (BadHandle::Null == GetParam().kind) {
        EXPECT_NE(std::string::npos, m[0].find("EBADARGS: NULL pointer!!\n"));
    }
    /* A host can send bad handles at will: the refusal prints with
     * interrupts on, never inside the table's masked check. */
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints());
    EXPECT_TRUE(sim::parks().empty());
    /* Nothing changed in the tables. */
    const UInt32 expectOpen = (BadHandle::Misaligned == GetParam().kind) ? 1U : 0U;
    // Compares both records of an open channel, the driver's count and the used objects, which
    // have to agree.
    EXPECT_EQ(expectOpen, slotOf(&kFullOps)->numOpens);
    EXPECT_EQ(expectOpen, usedChannels());
}

INSTANTIATE_TEST_SUITE_P(Handles, TrlxBadHandleTest,
                         ::testing::Values(BadHandleCase{"Null", BadHandle::Null},
                                           BadHandleCase{"Stale", BadHandle::Stale},
                                           BadHandleCase{"Misaligned", BadHandle::Misaligned},
                                           BadHandleCase{"PastTable", BadHandle::PastTable},
                                           BadHandleCase{"Foreign", BadHandle::Foreign},
                                           BadHandleCase{"Wild", BadHandle::Wild}),
                         [](const ::testing::TestParamInfo<BadHandleCase> &i) { return i.param.name; });

/* A host command on another task may name a channel whose create has not
 * returned yet (its address is easy to guess): it has neither a driver
 * reference nor a driver handle, so every call must be refused without an
 * assertion, and the create must still end with a sound channel. */
struct DuringCreate {
    // Answers to the three calls made from inside a create, kept for the test to check after the
    // create has returned. Value-initialised to 0 beforehand.
    Int32 control;
    Int32 del;
    Int32 queue;
};
DuringCreate gDuringCreate;

// Calls back into the manager in the middle of its own create, which reaches the same half-made
// channel as a second task would, but at the same point in every run.
Tdrv_Handle createThatCallsItsOwnHandle(UInt32 drvId, UInt32 instanceId, Ptr createArgs,
                                        Ptr createStatusArgs, const TRLX_DrvCbParams *cb)
{
    // The fixture has opened nothing, so the create in progress must hold object 0; the test
    // confirms this guess against the returned handle.
    TRLX_Handle opening = &gTdmChannelObjects[0]; /* the lowest free channel */
    TRLX_FrameList fl;
    gDuringCreate.control = TRLX_control(opening, 5U, NULL, NULL);
    gDuringCreate.del = TRLX_delete(opening, NULL);
    gDuringCreate.queue = TRLX_queue(opening, &fl, 0U);
    // Ends as an ordinary successful create, so the test can check that the refused calls did no
    // damage to the channel.
    return fakeCreate(drvId, instanceId, createArgs, createStatusArgs, cb);
}

TEST_F(TrlxDrvMgrTest, ChannelBeingCreatedIsNotAValidHandleYet)
{
    // A local record, which works because the test unregisters it before it goes out of scope; the
    // driver table holds its address.
    const TRLX_DrvOps racingOps = {0x4714U, createThatCallsItsOwnHandle, fakeDelete, fakeControl,
                                   fakeQueue, NULL, NULL, NULL};
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&racingOps));
    gDuringCreate = DuringCreate{};
    TRLX_Handle h = TRLX_create(racingOps.drvId, 0U, NULL, NULL, NULL);

    EXPECT_EQ(static_cast<void *>(&gTdmChannelObjects[0]), h);
    EXPECT_EQ(TRLX_EBADARGS, gDuringCreate.control);
    EXPECT_EQ(TRLX_EBADARGS, gDuringCreate.del);
    EXPECT_EQ(TRLX_EBADARGS, gDuringCreate.queue);
    char notOpen[64];
    // The message contains the channel's address, so the expected text is built at run time. It
    // must appear three times: for the control, the delete and the queue.
    snprintf(notOpen, sizeof(notOpen), "EBADARGS: Channel not open 0x%08x!!\n",
             static_cast<unsigned>(Jorv_ptrToAddr(&gTdmChannelObjects[0])));
    EXPECT_EQ(3, countLog(notOpen));
    EXPECT_TRUE(sim::parks().empty());
    /* Only the create reached the driver, and the channel it made is sound. */
    ASSERT_EQ(1u, gDrv.calls.size());
    // fakeDelete, fakeControl and fakeQueue are all present in the record, so a call that slipped
    // through during the create would show up here.
    EXPECT_EQ(OP_CREATE, gDrv.calls[0].op);
    EXPECT_EQ(1u, slotOf(&racingOps)->numOpens);
    EXPECT_EQ(1u, usedChannels());
    EXPECT_EQ(TRLX_SOK, TRLX_control(h, 5U, NULL, NULL));
    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
    EXPECT_EQ(TRLX_SOK, TRLX_unregisterDriver(&racingOps));
}

/* The host's de-init runs on another command task than its creates: a
 * driver whose create is running must not be unregistered under it (its
 * slot would be freed and then counted as open). */
Int32 gUnregisterDuringCreate;
// A create is not told which record it belongs to, so the test leaves the address here.
const TRLX_DrvOps *gUnregisterOps;

Tdrv_Handle createThatIsUnregistered(UInt32 drvId, UInt32 instanceId, Ptr createArgs,
                                     Ptr createStatusArgs, const TRLX_DrvCbParams *cb)
{
    // For this to be refused, the driver's open count must already be raised when its create is
    // called, and not after the create has returned.
    gUnregisterDuringCreate = TRLX_unregisterDriver(gUnregisterOps);
    return fakeCreate(drvId, instanceId, createArgs, createStatusArgs, cb);
}

TEST_F(TrlxDrvMgrTest, DriverStaysRegisteredWhileItsCreateRuns)
{
    const TRLX_DrvOps ops = {0x4715U, createThatIsUnregistered, fakeDelete, fakeControl,
                             NULL, NULL, NULL, NULL};
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&ops));
    gUnregisterOps = &ops;
    // Preset to the unwanted answer, so that the check below fails if the attempt is never made.
    gUnregisterDuringCreate = TRLX_SOK;

    TRLX_Handle h = TRLX_create(ops.drvId, 0U, NULL, NULL, NULL);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(TRLX_EDEVICE_INUSE, gUnregisterDuringCreate);
    EXPECT_EQ(1, countLog("Driver in use!!\n"));
    ASSERT_NE(nullptr, slotOf(&ops));
    // The count is 1 and not 2: what was taken before the create becomes the open channel's own
    // count.
    EXPECT_EQ(1u, slotOf(&ops)->numOpens);
    EXPECT_EQ(TRLX_SOK, TRLX_control(h, 5U, NULL, NULL));

    /* A refused create gives its count back: the driver can go. */
    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
    gDrv.refuseCreate = true;
    // This time the create fails after the count was raised. If it were not lowered again, the
    // driver could never be unregistered.
    EXPECT_EQ(nullptr, TRLX_create(ops.drvId, 0U, NULL, NULL, NULL));
    EXPECT_EQ(0u, slotOf(&ops)->numOpens);
    EXPECT_EQ(TRLX_EDEVICE_INUSE, gUnregisterDuringCreate); /* refused during that create too */
    EXPECT_EQ(TRLX_SOK, TRLX_unregisterDriver(&ops));
    EXPECT_TRUE(sim::parks().empty());
}

/* A delete from a task that preempts a call running in the driver on the
 * same channel (a device command that sleeps, a wait for completions): the
 * driver's handle is still in use, so the delete is refused with
 * TRLX_EAGAIN and changes nothing; once the call has returned it goes
 * through. */
TRLX_Handle gCallingHandle;
// One entry per attempted delete, in the order of the calls.
std::vector<Int32> gDeletesDuringCalls;

// The delete is tried while the manager's forwarded call is still on the stack, which stands in
// for the preempting task. Afterwards the control ends normally, so its caller must still see
// TRLX_SOK.
Int32 controlThatIsDeleted(Tdrv_Handle h, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    gDeletesDuringCalls.push_back(TRLX_delete(gCallingHandle, NULL));
    return fakeControl(h, cmd, cmdArgs, cmdStatusArgs);
}

Int32 queueThatIsDeleted(Tdrv_Handle h, TRLX_FrameList *fl, UInt32 streamId)
{
    gDeletesDuringCalls.push_back(TRLX_delete(gCallingHandle, NULL));
    return fakeQueue(h, fl, streamId);
}

TEST_F(TrlxDrvMgrTest, ADeleteWhileACallRunsOnTheChannelIsRefused)
{
    const TRLX_DrvOps ops = {0x4716U, fakeCreate, fakeDelete, controlThatIsDeleted,
                             queueThatIsDeleted, NULL, NULL, NULL};
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&ops));
    gCallingHandle = TRLX_create(ops.drvId, 0U, NULL, NULL, NULL);
    ASSERT_NE(nullptr, gCallingHandle);
    gDeletesDuringCalls.clear();
    tarnos_host::recordHeldOffPrints(true);
    TRLX_FrameList fl = {};
    EXPECT_EQ(TRLX_SOK, TRLX_control(gCallingHandle, 5U, NULL, NULL));
    EXPECT_EQ(TRLX_SOK, TRLX_queue(gCallingHandle, &fl, 0U));
    // The first entry comes from inside the control, the second from inside the queue. That the
    // queue was accepted at all shows the first refused delete left the channel open.
    EXPECT_EQ((std::vector<Int32>{TRLX_EAGAIN, TRLX_EAGAIN}), gDeletesDuringCalls);
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints()) << "the refusal prints with interrupts on";
    char busy[64];
    snprintf(busy, sizeof(busy), "EAGAIN: a call on channel 0x%08x still runs!!\n",
             static_cast<unsigned>(Jorv_ptrToAddr(gCallingHandle)));
    EXPECT_EQ(2, countLog(busy));
    /* The driver saw no delete, and an operation it does not offer counts
     * as no call. */
    for (const Call &c : gDrv.calls) {
        EXPECT_NE(OP_DELETE, c.op);
    }
    // The record has no dequeue. Should this path mark a call as running and not take the mark
    // back, the delete two lines below would be refused for good.
    EXPECT_EQ(TRLX_EUNSUPPORTED_OPS, TRLX_dequeue(gCallingHandle, &fl, 0U, 0U));
    EXPECT_EQ(1u, slotOf(&ops)->numOpens);
    // Goes through because the control and the queue have both returned.
    EXPECT_EQ(TRLX_SOK, TRLX_delete(gCallingHandle, NULL));
    EXPECT_EQ(0u, usedChannels());
    EXPECT_EQ(TRLX_SOK, TRLX_unregisterDriver(&ops));
}

TEST_F(TrlxDrvMgrTest, SecondDeleteOfOneHandleIsRefused)
{
    TRLX_Handle h = open();
    TRLX_Handle other = open();
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
    EXPECT_EQ(TRLX_EBADARGS, TRLX_delete(h, NULL));
    // Had the repeated delete lowered the count as well, it would be 0 here and the driver could
    // be unregistered under the other channel.
    EXPECT_EQ(1u, slotOf(&kFullOps)->numOpens); /* the other channel still counts */
    // The refusal happens at the handle check, before the manager tries to free the object a
    // second time.
    EXPECT_EQ(0, countLog("Freeing a channel object not in use!!\n"));
}

/* ------------------------------------------------------------ init, de-init */

class TrlxInitTest : public ::testing::Test {
protected:
    // Like the other fixture but without TRLX_init and without a registered driver, because here
    // the first init is itself under test.
    void SetUp() override
    {
        sim::powerOnReset();
        sim::debugLogClear();
        resetFakes();
    }
};

TEST_F(TrlxInitTest, FirstInitEmptiesTablesThenRunsInitialisation)
{
    /* Anything in the tables before the first init goes. */
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&kFullOps));
    // Marks an object as used by hand, with no driver behind it, to act as content left from
    // before the init.
    gTdmChannelObjects[4].isUsed = 1U;
    gInit.registerAtInit = &kInitDrvOps;

    EXPECT_EQ(TRLX_SOK, TRLX_init(NULL));
    EXPECT_EQ(1, gInit.initCalls);
    EXPECT_EQ(nullptr, slotOf(&kFullOps));
    // Both halves of the order show here: the old driver is gone and the one registered by the
    // initialisation is present, so the emptying came first.
    EXPECT_NE(nullptr, slotOf(&kInitDrvOps));
    EXPECT_EQ(0u, usedChannels());
}

TEST_F(TrlxInitTest, InitStatusIsReturned)
{
    gInit.initStatus = TRLX_EALLOC;
    EXPECT_EQ(TRLX_EALLOC, TRLX_init(NULL));
    /* Not up: the next init runs the initialisation again. */
    gInit.initStatus = TRLX_SOK;
    // A failed init does not count as done. If it did, this call would return at once and
    // initCalls would stay at 1.
    EXPECT_EQ(TRLX_SOK, TRLX_init(NULL));
    EXPECT_EQ(2, gInit.initCalls);
}

TEST_F(TrlxInitTest, SecondInitIsHarmless)
{
    gInit.registerAtInit = &kInitDrvOps;
    ASSERT_EQ(TRLX_SOK, TRLX_init(NULL));
    /* The start-up registers the platform's driver after the init. */
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&kPlatformLikeOps));
    // An open channel makes the test stricter: a second init that emptied the tables again would
    // take this channel away from its opener.
    TRLX_Handle h = TRLX_create(PLATFORM_LIKE_ID, 0U, NULL, NULL, NULL);
    ASSERT_NE(nullptr, h);

    /* The host's init command. */
    EXPECT_EQ(TRLX_SOK, TRLX_init(NULL));
    // The second init succeeds without running the record again.
    EXPECT_EQ(1, gInit.initCalls);
    EXPECT_NE(nullptr, slotOf(&kPlatformLikeOps));
    EXPECT_NE(nullptr, slotOf(&kInitDrvOps));
    EXPECT_EQ(TRLX_SOK, TRLX_control(h, 5U, NULL, NULL)); /* the channel still works */
    EXPECT_EQ(1u, slotOf(&kPlatformLikeOps)->numOpens);
}

TEST_F(TrlxInitTest, DeInitWithOpenChannelIsRefused)
{
    gInit.registerAtInit = &kInitDrvOps;
    ASSERT_EQ(TRLX_SOK, TRLX_init(NULL));
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&kPlatformLikeOps));
    TRLX_Handle h = TRLX_create(PLATFORM_LIKE_ID, 0U, NULL, NULL, NULL);
    ASSERT_NE(nullptr, h);

    EXPECT_EQ(TRLX_EDRIVER_INUSE, TRLX_deInit());
    // The open channel is checked before anything is taken down, so a refusal leaves no partly
    // stopped subsystem.
    EXPECT_EQ(0, gInit.deInitCalls);
    EXPECT_TRUE(logHas("EDRIVER_INUSE: "));
    /* Nothing torn down: the subsystem keeps serving. */
    EXPECT_NE(nullptr, slotOf(&kInitDrvOps));
    EXPECT_EQ(TRLX_SOK, TRLX_control(h, 5U, NULL, NULL));
    EXPECT_EQ(TRLX_SOK, TRLX_init(NULL));
    // Still 1: the refused de-init left the subsystem marked as up, so the init above had nothing
    // to do.
    EXPECT_EQ(1, gInit.initCalls);

    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
    gInit.deInitStatus = TRLX_EDEVICE_INUSE | TRLX_EFAIL;
    // The record's combined status is returned as it is, with the bits of both errors, and not
    // reduced to a single one.
    EXPECT_EQ(TRLX_EDEVICE_INUSE | TRLX_EFAIL, TRLX_deInit());
    EXPECT_EQ(1, gInit.deInitCalls);
}

TEST_F(TrlxInitTest, InitAfterDeInitKeepsPlatformDrivers)
{
    gInit.registerAtInit = &kInitDrvOps;
    ASSERT_EQ(TRLX_SOK, TRLX_init(NULL));
    ASSERT_EQ(TRLX_SOK, TRLX_registerDriver(&kPlatformLikeOps));

    EXPECT_EQ(TRLX_SOK, TRLX_deInit());
    EXPECT_EQ(1, gInit.deInitCalls);
    // fakeDeInit removed this driver itself. The manager does not clear its driver table on a
    // de-init, which is why the platform's driver is still there.
    EXPECT_EQ(nullptr, slotOf(&kInitDrvOps)); /* the subsystem's own drivers left */
    EXPECT_NE(nullptr, slotOf(&kPlatformLikeOps));

    EXPECT_EQ(TRLX_SOK, TRLX_init(NULL));
    // After a de-init the initialisation runs again, but this time the tables are not emptied
    // first. That is reserved for the first init after a reset, as the platform's driver is not
    // registered a second time.
    EXPECT_EQ(2, gInit.initCalls);
    EXPECT_NE(nullptr, slotOf(&kInitDrvOps));
    EXPECT_NE(nullptr, slotOf(&kPlatformLikeOps));
    /* The host can open the platform's driver afterwards. */
    TRLX_Handle h = TRLX_create(PLATFORM_LIKE_ID, 0U, NULL, NULL, NULL);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(TRLX_SOK, TRLX_delete(h, NULL));
}

TEST_F(TrlxInitTest, DeInitWithoutInitDoesNothing)
{
    // With nothing brought up there is nothing to take down, so this is a success and the record's
    // deInit is not called.
    EXPECT_EQ(TRLX_SOK, TRLX_deInit());
    EXPECT_EQ(0, gInit.deInitCalls);
    ASSERT_EQ(TRLX_SOK, TRLX_init(NULL));
    ASSERT_EQ(TRLX_SOK, TRLX_deInit());
    // The first de-init cleared the "up" state, so the second one behaves like the call before any
    // init and the counter stays at 1.
    EXPECT_EQ(TRLX_SOK, TRLX_deInit());
    EXPECT_EQ(1, gInit.deInitCalls);
}

// Needs no fixture, since it reads constants and does not touch the manager's state.
TEST(TrlxVersionTest, NumberAndText)
{
    // Number and text have to be changed together: the hexadecimal digits 01 00 01 33 are the same
    // four groups that end the string.
    EXPECT_EQ(0x01000133u, gTdmVersionNumber);
    EXPECT_STREQ("JORVEX_01_00_01_33", gTdmVersionString);
}

} // namespace
