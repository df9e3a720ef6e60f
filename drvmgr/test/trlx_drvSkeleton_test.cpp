/*
 * Driver skeleton: initialisation and its undo, the create record's first
 * checks and copy, and the handle pool, observed through the driver
 * manager's table, the kernel's live objects and the objects themselves.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "drvmgr/src/trlx_drvSkeleton.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

namespace {

// Each record in these tests carries this id, so registeredOps() can pick them out of the
// manager's table. It is nonzero, which lets a check of drvId against 0 tell a cleared slot from a
// filled one.
constexpr UInt32 kDrvId = 0x7E0u;

// One pool element. The pool functions work on state, handleId and lock by name; createArgs stands
// for the driver's own part, which has to come back zeroed when an object is taken again.
struct HandleObj {
    UInt32 state;
    UInt32 handleId;
    Semaphore_Handle lock;
    UInt32 createArgs[3];
};

// The driver object that initialisation clears as a whole. The ops slot and the lock are inside
// it, so they can only be filled after the clearing.
struct DrvObj {
    TRLX_DrvOps ops;
    Semaphore_Handle lock;
    HandleObj pool[3];
    // A marker that initialisation has no use for: a nonzero value that survives shows the object
    // was not cleared, and a zero shows it was.
    UInt32 other;
};

DrvObj gDrv;

constexpr TRLX_DrvOps kOps = {kDrvId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Returns the record's address as the table holds it, not a copy, so a test can tell whether the
// slot, the constant record or another record with the same id was registered. Null means that no
// used entry has the id.
const TRLX_DrvOps *registeredOps()
{
    for (const Tdm_Driver &d : gTdmDriverObjects) {
        if ((d.isUsed != 0u) && (d.drvOps != nullptr) && (d.drvOps->drvId == kDrvId)) {
            return d.drvOps;
        }
    }
    return nullptr;
}

class DrvSkeletonTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // gDrv outlives each test, so a lock, slot or pool state left by an earlier one would
        // otherwise look like an initialised driver.
        memset(&gDrv, 0, sizeof gDrv);
    }

    // With intoSlot false the slot pointer is null, and kOps itself is what gets registered.
    Int32 init(Jorv_DrvInitStep *step, bool intoSlot = true)
    {
        return Jorv_drvInit(&gDrv, &gDrv.lock, intoSlot ? &gDrv.ops : nullptr, &kOps, step);
    }
};

TEST_F(DrvSkeletonTest, InitRegistersTheRecordInTheObjectAndASecondInitChangesNothing)
{
    gDrv.other = 7u; /* cleared by the first init */
    // The step starts at a value other than the expected one, so the check below proves that init
    // wrote it.
    Jorv_DrvInitStep step = JORV_DRV_INIT_AGAIN;
    ASSERT_EQ(init(&step), TRLX_SOK);
    EXPECT_EQ(step, JORV_DRV_INIT_DONE);
    EXPECT_EQ(gDrv.other, 0u);
    EXPECT_NE(gDrv.lock, nullptr);
    EXPECT_EQ(registeredOps(), &gDrv.ops);
    EXPECT_EQ(gDrv.ops.drvId, kDrvId);

    // An object in use gives the second init something to destroy: clearing gDrv again would reset
    // its state and lose its lock handle.
    HandleObj *h = Jorv_drvPoolAlloc(gDrv.lock, gDrv.pool);
    ASSERT_NE(h, nullptr);
    gDrv.other = 9u;
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    Semaphore_Handle lock = gDrv.lock;
    // The status is the same as when a different record holds the id; only the step tells the two
    // apart.
    EXPECT_EQ(init(&step), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(step, JORV_DRV_INIT_AGAIN);
    EXPECT_EQ(gDrv.lock, lock);
    EXPECT_EQ(gDrv.other, 9u);
    EXPECT_EQ(h->state, JORV_DRV_OBJ_CREATED);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);
}

TEST_F(DrvSkeletonTest, AConstantRecordIsRegisteredItself)
{
    Jorv_DrvInitStep step = JORV_DRV_INIT_AGAIN;
    ASSERT_EQ(init(&step, false), TRLX_SOK);
    EXPECT_EQ(registeredOps(), &kOps);
    // The slot was not passed, so it keeps the zero from SetUp instead of receiving 0x7E0.
    EXPECT_EQ(gDrv.ops.drvId, 0u);
}

TEST_F(DrvSkeletonTest, FailuresUndoTheLockAndLeaveTheObjectCleared)
{
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    gDrv.other = 7u;
    // Makes the next semaphore creation fail, which here is that of the driver lock.
    sim::failNth(sim::Resource::Semaphore, 1);
    EXPECT_EQ(init(&step), TRLX_EALLOC);
    EXPECT_EQ(step, JORV_DRV_INIT_NO_LOCK);
    EXPECT_EQ(gDrv.lock, nullptr);
    // The clearing comes before the lock is made, so even a failed init turns the 7 into 0.
    EXPECT_EQ(gDrv.other, 0u);
    EXPECT_EQ(registeredOps(), nullptr);

    /* The id is taken by another record: the lock goes again. */
    static const TRLX_DrvOps squatter = {kDrvId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(TRLX_registerDriver(&squatter), TRLX_SOK);
    // Counted before the refused init, so an equal count afterwards shows that the lock it made
    // was deleted and not merely forgotten.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    EXPECT_EQ(init(&step), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(step, JORV_DRV_INIT_NO_REGISTER);
    EXPECT_EQ(gDrv.lock, nullptr);
    EXPECT_EQ(gDrv.ops.drvId, 0u);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);
    EXPECT_EQ(registeredOps(), &squatter);
}

/* A driver's own set-up: what it made, and whether its undo ran. */
struct SetUpLog {
    UInt32 setUps;
    UInt32 undos;
    Int32 result;
    Semaphore_Handle made; /* a lock of the set-up's own */
};

SetUpLog gSetUp;

// Logs the call and returns the status preset in result. A lock is made only on success, so a
// failing set-up leaves nothing behind for an undo to release.
Int32 recordSetUp(const void *arg)
{
    // Writing through the cast is allowed because the object behind the argument, gSetUp, is not
    // itself const.
    SetUpLog *log = static_cast<SetUpLog *>(const_cast<void *>(arg));
    log->setUps++;
    if (TRLX_SOK == log->result) {
        log->made = Jorv_drvLockCreate();
    }
    return log->result;
}

// Takes no argument, so it reaches the log through gSetUp directly, the same object that kSetUp
// hands to recordSetUp.
Int32 recordUndo(void)
{
    gSetUp.undos++;
    Semaphore_delete(&gSetUp.made);
    gSetUp.made = nullptr;
    return TRLX_SOK;
}

const Jorv_DrvSetUp kSetUp = {recordSetUp, recordUndo, &gSetUp};

struct SetUpCase {
    const char *what;
    bool withLock;       /* the driver has a driver lock */
    Int32 setUpResult;
    bool squatted;       /* another record has the driver id */
    Int32 status;
    Jorv_DrvInitStep step;
    // Is 1 only where the set-up succeeded and the registration was then refused. A set-up that
    // fails is not undone, so it has to clean up after itself.
    UInt32 undos;
    // True also when another record holds the id, since registeredOps() then finds that one.
    bool registeredAfter;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const SetUpCase &c, std::ostream *os)
{
    *os << c.what;
}

class DrvSetUpTest : public SimTest, public ::testing::WithParamInterface<SetUpCase> {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        memset(&gDrv, 0, sizeof gDrv);
        memset(&gSetUp, 0, sizeof gSetUp);
    }
};

TEST_P(DrvSetUpTest, RunsBetweenLockAndRegistrationAndIsUndoneWhenRefused)
{
    const SetUpCase &c = GetParam();
    static const TRLX_DrvOps squatter = {kDrvId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (c.squatted) {
        ASSERT_EQ(TRLX_registerDriver(&squatter), TRLX_SOK);
    }
    // Must follow the fixture's clearing of gSetUp and precede the init, which runs recordSetUp
    // and so reads it.
    gSetUp.result = c.setUpResult;
    gDrv.other = 7u;
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    Jorv_DrvInitStep step = JORV_DRV_INIT_AGAIN;
    EXPECT_EQ(Jorv_drvInitWith(&gDrv, c.withLock ? &gDrv.lock : nullptr, &gDrv.ops, &kOps, &kSetUp, &step),
              c.status);
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(gSetUp.setUps, 1u);
    EXPECT_EQ(gSetUp.undos, c.undos);
    EXPECT_EQ(gDrv.other, 0u);
    const bool ok = (TRLX_SOK == c.status);
    // Two separate checks: in the refused cases an entry with the id exists, yet it is the
    // squatter's and not the slot.
    EXPECT_EQ(registeredOps() == &gDrv.ops, ok);
    EXPECT_EQ(registeredOps() != nullptr, c.registeredAfter);
    /* Done: the lock (if any) and the set-up's own; else nothing is held. */
    const UInt32 held = ok ? (c.withLock ? 2u : 1u) : 0u;
    // For example, "done" holds two semaphores, the driver lock and the one in made, while
    // "refused" made both and must be back at the starting count.
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems + held);
    EXPECT_EQ(gDrv.lock != nullptr, ok && c.withLock);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrvSetUpTest,
    ::testing::Values(
        SetUpCase{"done", true, TRLX_SOK, false, TRLX_SOK, JORV_DRV_INIT_DONE, 0u, true},
        SetUpCase{"done, no driver lock", false, TRLX_SOK, false, TRLX_SOK, JORV_DRV_INIT_DONE, 0u, true},
        SetUpCase{"set-up fails", true, TRLX_EALLOC, false, TRLX_EALLOC, JORV_DRV_INIT_NO_SETUP, 0u, false},
        SetUpCase{"set-up fails, no driver lock", false, TRLX_EFAIL, false, TRLX_EFAIL, JORV_DRV_INIT_NO_SETUP, 0u,
                  false},
        SetUpCase{"refused", true, TRLX_SOK, true, TRLX_EDRIVER_INUSE, JORV_DRV_INIT_NO_REGISTER, 1u, true},
        SetUpCase{"refused, no driver lock", false, TRLX_SOK, true, TRLX_EDRIVER_INUSE, JORV_DRV_INIT_NO_REGISTER, 1u,
                  true}));

TEST_F(DrvSkeletonTest, WithoutADriverLockTheRegistrationTellsASecondInit)
{
    // This fixture clears only gDrv, so the log is reset here; the zeroed result is also the
    // status recordSetUp will return.
    memset(&gSetUp, 0, sizeof gSetUp);
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    ASSERT_EQ(Jorv_drvInitWith(&gDrv, nullptr, &gDrv.ops, &kOps, &kSetUp, &step), TRLX_SOK);
    gDrv.other = 9u;
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    // No lock pointer is passed, so the earlier registration is what reveals the repeat. It has to
    // be noticed before the set-up and the clearing: setUps stays 1 and the 9 survives.
    EXPECT_EQ(Jorv_drvInitWith(&gDrv, nullptr, &gDrv.ops, &kOps, &kSetUp, &step), TRLX_EDRIVER_INUSE);
    EXPECT_EQ(step, JORV_DRV_INIT_AGAIN);
    EXPECT_EQ(gSetUp.setUps, 1u);
    EXPECT_EQ(gDrv.other, 9u);
    EXPECT_EQ(gDrv.ops.drvId, kDrvId);
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);

    /* Unregistered, it initialises again. */
    ASSERT_EQ(TRLX_unregisterDriver(&gDrv.ops), TRLX_SOK);
    (void)recordUndo();
    // The set-up's lock had to be deleted by hand first, because recordSetUp overwrites made and
    // the old handle would be lost.
    EXPECT_EQ(Jorv_drvInitWith(&gDrv, nullptr, &gDrv.ops, &kOps, &kSetUp, &step), TRLX_SOK);
    EXPECT_EQ(gSetUp.setUps, 2u);
    EXPECT_EQ(gDrv.other, 0u);
}

TEST_F(DrvSkeletonTest, WithoutAnObjectNothingIsCleared)
{
    gDrv.other = 7u;
    Jorv_DrvInitStep step = JORV_DRV_INIT_AGAIN;
    // A null object of size 0 skips the clearing, but the lock and the slot are passed separately
    // and are still filled.
    ASSERT_EQ(Jorv_drvInitObj(nullptr, 0u, &gDrv.lock, &gDrv.ops, &kOps, nullptr, &step), TRLX_SOK);
    EXPECT_EQ(step, JORV_DRV_INIT_DONE);
    EXPECT_EQ(gDrv.other, 7u);
    EXPECT_EQ(registeredOps(), &gDrv.ops);
}

struct CreateArgsCase {
    const char *what;
    UInt32 drvId;
    UInt32 instanceId;
    bool record;
    Int32 status;
};

void PrintTo(const CreateArgsCase &c, std::ostream *os)
{
    *os << c.what;
}

class DrvCreateArgsTest : public ::testing::TestWithParam<CreateArgsCase> {};

TEST_P(DrvCreateArgsTest, ChecksTheIdsAndCopiesTheRecordOnce)
{
    const CreateArgsCase c = GetParam();
    UInt32 host[3] = {1u, 2u, 3u};
    // The filler differs from both the host values and zero, so a refused call that copied or
    // cleared anything would show.
    UInt32 copy[3] = {0xEEu, 0xEEu, 0xEEu};
    EXPECT_EQ(Jorv_drvCreateArgs(kDrvId, c.drvId, c.instanceId, c.record ? host : nullptr, &copy), c.status);
    const UInt32 expected[3] = {c.status == TRLX_SOK ? 1u : 0xEEu, c.status == TRLX_SOK ? 2u : 0xEEu,
                                c.status == TRLX_SOK ? 3u : 0xEEu};
    EXPECT_EQ(memcmp(copy, expected, sizeof copy), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrvCreateArgsTest,
                         ::testing::Values(CreateArgsCase{"valid", kDrvId, 0u, true, TRLX_SOK},
                                           CreateArgsCase{"another driver", kDrvId + 1u, 0u, true, TRLX_EBADARGS},
                                           CreateArgsCase{"instance 1", kDrvId, 1u, true, TRLX_EBADARGS},
                                           CreateArgsCase{"no record", kDrvId, 0u, false, TRLX_EBADARGS}));

TEST(DrvLookupTest, InstanceAndSharedObjectsAreFoundOnlyByTheirOwnAddress)
{
    HandleObj table[3] = {};
    for (UInt32 i = 0u; i < 3u; i++) {
        table[i].handleId = 10u + i;
    }
    // The ids are 10, 11 and 12, so 11 matches the second element and 13 matches none.
    EXPECT_EQ(Jorv_drvPoolFindIf(table, [](const HandleObj &o) { return o.handleId == 11u; }), &table[1]);
    EXPECT_EQ(Jorv_drvPoolFindIf(table, [](const HandleObj &o) { return o.handleId == 13u; }), nullptr);
    EXPECT_EQ(Jorv_drvPoolFind(table, &table[2]), &table[2]);
    // This address lies inside the table but is not the start of an element, so a plain range
    // check would wrongly accept it.
    EXPECT_EQ(Jorv_drvPoolFind(table, &table[2].lock), nullptr);

    DrvObj shared = {};
    EXPECT_EQ(Jorv_drvSharedFind(&shared, &shared), &shared);
    // The lock is used because ops, as the first member, has the same address as the object itself
    // and would be found.
    EXPECT_EQ(Jorv_drvSharedFind(&shared, &shared.lock), nullptr);
    EXPECT_EQ(Jorv_drvSharedFind(&shared, nullptr), nullptr);

    UInt32 host[2] = {4u, 5u};
    UInt32 copy[2] = {0u, 0u};
    EXPECT_EQ(Jorv_drvCopyArgs(nullptr, &copy), TRLX_EBADARGS);
    EXPECT_EQ(copy[0], 0u);
    EXPECT_EQ(Jorv_drvCopyArgs(host, &copy), TRLX_SOK);
    EXPECT_EQ(copy[1], 5u);
}

TEST_F(DrvSkeletonTest, PoolTakesFreeObjectsAndKnowsOnlyItsOwn)
{
    /* Not initialised: nothing is taken. */
    EXPECT_EQ((Jorv_drvPoolAlloc<HandleObj, 3>(nullptr, gDrv.pool)), nullptr);
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    ASSERT_EQ(init(&step), TRLX_SOK);

    HandleObj *h[3];
    for (UInt32 i = 0u; i < 3u; i++) {
        gDrv.pool[i].createArgs[0] = 0x55u; /* cleared when taken */
        // Objects are taken in index order, and handleId is set to the index.
        h[i] = Jorv_drvPoolAlloc(gDrv.lock, gDrv.pool);
        ASSERT_EQ(h[i], &gDrv.pool[i]);
        EXPECT_EQ(h[i]->handleId, i);
        EXPECT_EQ(h[i]->createArgs[0], 0u);
        EXPECT_NE(h[i]->lock, nullptr);
    }
    // Preset to TRUE so the check shows that a full pool writes FALSE; the flag separates a full
    // pool from a lock that could not be made, as both return null.
    Bool lockFailed = TRUE;
    EXPECT_EQ(Jorv_drvPoolAlloc(gDrv.lock, gDrv.pool, &lockFailed), nullptr); /* full */
    EXPECT_FALSE(lockFailed);

    /* Only an object's own address names it. */
    UInt32 outside = 0u;
    EXPECT_EQ(Jorv_drvPoolCreated(gDrv.pool, &outside), nullptr);
    EXPECT_EQ(Jorv_drvPoolCreated(gDrv.pool, &h[1]->lock), nullptr);
    EXPECT_EQ(Jorv_drvPoolDelete(gDrv.lock, gDrv.pool, &h[1]->lock), TRLX_EBADARGS);
    EXPECT_EQ(Jorv_drvPoolDelete(gDrv.lock, gDrv.pool, nullptr), TRLX_EBADARGS);
    EXPECT_EQ(Jorv_drvPoolCreated(gDrv.pool, h[1]), h[1]);

    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    EXPECT_EQ(Jorv_drvPoolDelete(gDrv.lock, gDrv.pool, h[1]), TRLX_SOK);
    // Deleting a free object succeeds without releasing anything, so the two calls together lower
    // the semaphore count by one.
    EXPECT_EQ(Jorv_drvPoolDelete(gDrv.lock, gDrv.pool, h[1]), TRLX_SOK); /* again: nothing changes */
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems - 1u);
    EXPECT_EQ(h[1]->lock, nullptr);
    // The address is still valid, so it is the object's state that makes the lookup fail.
    EXPECT_EQ(Jorv_drvPoolCreated(gDrv.pool, h[1]), nullptr);

    /* The handle lock cannot be made: the object stays free. */
    sim::failNth(sim::Resource::Semaphore, 1);
    EXPECT_EQ(Jorv_drvPoolAlloc(gDrv.lock, gDrv.pool, &lockFailed), nullptr);
    EXPECT_TRUE(lockFailed);
    EXPECT_EQ(gDrv.pool[1].state, JORV_DRV_OBJ_FREE);
    // Object 1 is the only free one, so getting it back proves the failed attempt did not use it
    // up.
    EXPECT_EQ(Jorv_drvPoolAlloc(gDrv.lock, gDrv.pool), h[1]);
}

} // namespace
