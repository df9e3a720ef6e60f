/*
 * The host-memory guard: firmware code reaches the simulated host's memory
 * only through the door; the world (test body, hardware models reached
 * through the bus, model timers) touches it freely; a second door read of
 * the same host bytes by one host command (from its arrival in the notify
 * callback to its answer, across every wait), or in one activation of code
 * that serves no command, is stopped.
 */
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "common/src/jorv_hostMem.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/core/test/host_dma_model.h"
#include "sim/host/host_proc.h"
#include "tarnos/tarnos_regaccess.h"
#include "tarnos/tarnos.h"

namespace {

// Runs small pieces of firmware in simulated tasks, interrupt handlers and clock functions, and
// checks which touches of host memory the guard stops and which it lets through. The fixture
// allocates one four-word record that the pieces share: readWords() reaches it through the door,
// the touch and write functions go around it. The cases are kept in tables; one that must be
// stopped runs in a death test's child, the others in the test process itself. The last table
// places reads between the calls that mark a command's arrival, queueing, run, parts and answer,
// because a repeated read is then judged over the whole command.
struct Rec {
    UInt32 words[4];
};

constexpr Int32 kLine = 7;
using simtest::HostDmaModel;
constexpr UInt32 kDmaBase = simtest::kHostDmaBase;

// Kept at file scope because the table entries are plain function pointers and cannot capture it.
// SetUp() allocates a new record for each test.
Rec *gRec;
// Volatile, so that the direct reads are really made; the survey test also checks the last value
// stored here.
volatile UInt32 gSink;

/* Firmware that forgets the door. */
__attribute__((noinline)) void touchHostDirectly(UArg)
{
    // The volatile access forces a real load. The function is kept out of line so that its name
    // shows in the stack the death test looks for.
    gSink = static_cast<volatile UInt32 *>(static_cast<void *>(gRec))[1];
}

// A second place in the code that reads host memory directly: the survey reports a place once, so
// a repeat of touchHostDirectly() would show nothing new. It reads word 2, which tells its value
// from word 1's.
__attribute__((noinline)) void touchHostAgain()
{
    gSink = static_cast<volatile UInt32 *>(static_cast<void *>(gRec))[2];
}

__attribute__((noinline)) void writeHostDirectly(UArg)
{
    static_cast<volatile UInt32 *>(static_cast<void *>(gRec))[1] = 5u;
}

class HostMemGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        /* The door follows only addresses in host memory: the simulated host's. */
        Jorv_hostMemSetPlatformWindow(sim::host::addrOf(sim::host::memBase()), sim::host::HOST_MEM_SIZE);
        gRec = sim::host::allocRecord<Rec>();
        for (UInt32 i = 0; i < 4u; i++) {
            // The words become 0x100 to 0x103, all different, so a test can tell which one it
            // read.
            gRec->words[i] = 0x100u + i;
        }
        // Set by hand, so that these tests do not depend on the default that JORVEX_HOSTMEM_GUARD
        // gives.
        sim::setHostMemGuard(true);
    }
};

// Reads count words from index first through the door and returns its status, TRLX_SOK on success.
// Taking the element's address touches no host memory. The caller keeps first + count within 4 for
// the record and gives out enough room.
Int32 readWords(UInt32 first, UInt32 count, UInt32 *out)
{
    return Jorv_hostReadArray(out, &gRec->words[first], count, sizeof(UInt32));
}

/* ----------------------------------------------------------- direct access */
struct DirectCase {
    const char *name;
    void (*run)();
    const char *report; /* regular expression */
};

// The first row must stay the reading task: the stack check below runs kDirect[0] and expects
// touchHostDirectly in the output.
const DirectCase kDirect[] = {
    {"a task reads", [] { sim::runInTask([] { touchHostDirectly(0); }); },
     "direct access to host memory: read of 0x[0-9a-f]+ \\(host memory \\+0x[0-9a-f]+\\) by firmware code in task \"runInTask\""},
    {"a task writes", [] { sim::runInTask([] { writeHostDirectly(0); }); },
     "direct access to host memory: write of 0x[0-9a-f]+ .* in task \"runInTask\""},
    {"an interrupt handler reads",
     [] {
         Hwi_create(kLine, touchHostDirectly, nullptr);
         sim::raiseInterrupt(kLine);
         sim::runUntilQuiet();
     },
     "direct access to host memory: read .* in an interrupt handler"},
    {"a clock function reads",
     [] {
         // The report counts a clock function as an interrupt handler, so this row expects the
         // same text as the one above.
         Clock_Params p;
         Clock_Params_init(&p);
         p.startFlag = TRUE;
         Clock_create(touchHostDirectly, 3u, &p);
         sim::runUntilQuiet();
     },
     "direct access to host memory: read .* in an interrupt handler"},
    {"a task reads after a model wrote host memory for it",
     [] {
         // The two register writes make the model store 9 in word 0, which it may do as part of
         // the world. The direct read after them must still be stopped: a bus access must not
         // leave the view open for the firmware.
         static HostDmaModel dma;
         sim::busAttach(&dma);
         sim::runInTask([] {
             Jorv_regWrite32(kDmaBase, Jorv_ptrToAddr(gRec));
             Jorv_regWrite32(kDmaBase + 4u, 9u);
             touchHostDirectly(0);
         });
     },
     "direct access to host memory: read .* in task \"runInTask\""},
};

using HostMemGuardDeathTest = HostMemGuardTest;

/* For a death test whose child starts afresh (re-runs the program) with
 * JORVEX_HOSTMEM_GUARD set; puts both back after. */
class GuardEnvForChild {
public:
    // The threadsafe style makes the child run the program from its start, with the variable
    // already set. The old value is copied into a string, because the pointer from getenv() may
    // not survive setenv().
    explicit GuardEnvForChild(const char *value)
    {
        const char *before = getenv(kVar);
        // Tells an unset variable from one set to an empty string; the destructor unsets the first
        // and restores the second.
        had_ = before != nullptr;
        saved_ = had_ ? before : "";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv(kVar, value, 1);
    }
    ~GuardEnvForChild()
    {
        if (had_) {
            setenv(kVar, saved_.c_str(), 1);
        } else {
            unsetenv(kVar);
        }
        GTEST_FLAG_SET(death_test_style, "fast");
    }

private:
    static constexpr const char *kVar = "JORVEX_HOSTMEM_GUARD";
    bool had_;
    std::string saved_;
};


TEST_F(HostMemGuardDeathTest, FirmwareThatTouchesHostMemoryDiesWithTheAddressAndItsStack)
{
    // Each row runs in a child of its own, so the handlers, clocks and models it creates do not
    // reach the next row.
    for (const DirectCase &c : kDirect) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.report);
    }
#if JX_ASAN
    /* The stack names the firmware function. */
    EXPECT_DEATH(kDirect[0].run(), "touchHostDirectly");
#endif
}

TEST_F(HostMemGuardDeathTest, GuardOffFirmwareMayTouchHostMemory)
{
    sim::setHostMemGuard(false);
    ASSERT_TRUE(sim::runInTask([] { writeHostDirectly(0); }));
    EXPECT_EQ(5u, gRec->words[1]);
}

TEST_F(HostMemGuardDeathTest, TheEnvironmentSetsTheDefaultAndResetReturnsToIt)
{
    {
        // The guard lives only to the end of this block, so the variable is back to its old state
        // before the default is read below.
        GuardEnvForChild on("1");
        EXPECT_DEATH(
            {
                sim::powerOnReset();
                if (!sim::hostMemGuard()) {
                    // SetUp() has turned the guard on, so the child resets first to get the
                    // default. If that is off, the child leaves with code 0, which a death test
                    // counts as a failure.
                    _exit(0);
                }
                sim::runInTask([] { touchHostDirectly(0); });
            },
            "direct access to host memory");
    }

    const bool byDefault = []() {
        sim::powerOnReset();
        return sim::hostMemGuard();
    }();
    // The opposite of the default is set first; otherwise a reset that changed nothing would pass
    // too.
    sim::setHostMemGuard(!byDefault);
    sim::powerOnReset();
    EXPECT_EQ(byDefault, sim::hostMemGuard());
}

/* JORVEX_HOSTMEM_GUARD=survey: every place is reported once and the access
 * goes through, so one run lists every offender. */
TEST_F(HostMemGuardDeathTest, TheSurveyReportsEachPlaceOnceAndLetsTheAccessThrough)
{
    GuardEnvForChild survey("survey");
    // The child has to reach its own _exit(): code 0 needs 0x102 in gSink, from the last direct
    // read, and 5 in word 1, from the direct write. The expected text lists the reports in the
    // order in which the places are first reached.
    EXPECT_EXIT(
        {
            sim::powerOnReset();
            Jorv_hostMemSetPlatformWindow(sim::host::addrOf(sim::host::memBase()), sim::host::HOST_MEM_SIZE);
            gRec->words[2] = 0x102u;
            const bool keyed = tarnos_host::hostMemKeyed();
            bool ok = sim::runInTask([] {
                // From the second round on, the door read of word 0 is a repeat in the same
                // activation, which adds the double fetch report after the write and the read.
                for (UInt32 i = 0; i < 3u; i++) {
                    writeHostDirectly(0);
                    touchHostDirectly(0);
                    UInt32 w;
                    (void)readWords(0, 1u, &w);
                }
            });
            /* Another place after the survey's: the view closed again. */
            ok = ok && sim::runInTask([] { touchHostAgain(); });
            /* The single steps opened and closed the view by its key. */
            ok = ok && tarnos_host::hostMemKeyed() == keyed;
            _exit(ok && gSink == 0x102u && gRec->words[1] == 5u ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "direct access to host memory: write of .*survey.*direct access to host memory: read of .*survey.*"
        "double fetch of host bytes .*survey.*direct access to host memory: read of .*survey");
}

TEST_F(HostMemGuardDeathTest, ADeathTestsChildWritesItsOwnCopy)
{
    EXPECT_DEATH(
        {
            gRec->words[0] = 99u;
            abort();
        },
        "");
    // The child's 99 does not come back, so rows that die in a child cannot change the record the
    // parent goes on using.
    EXPECT_EQ(0x100u, gRec->words[0]);
}

/* ------------------------------------------------------- what is allowed */
TEST_F(HostMemGuardTest, TheDoorReadsAndWritesWhileTheFirmwaresViewIsClosed)
{
    UInt32 got[4] = {};
    ASSERT_TRUE(sim::runInTask([&got] {
        EXPECT_EQ(TRLX_SOK, readWords(0, 4u, got));
        const UInt32 answer = 0xABCDu;
        EXPECT_EQ(TRLX_SOK, Jorv_hostWrite(&gRec->words[2], &answer, sizeof answer));
    }));
    // 0x100 + 3, as the fixture filled it. Word 2 was copied out before the door write, so the
    // answer has to be checked in the record itself.
    EXPECT_EQ(0x103u, got[3]);
    /* The door's view and the host's addresses are one memory. */
    EXPECT_EQ(0xABCDu, gRec->words[2]);
}

TEST_F(HostMemGuardTest, TheWorldTouchesHostMemoryBetweenAndAroundFirmwareRuns)
{
    for (UInt32 round = 0; round < 3u; round++) {
        gRec->words[0] = round; /* the test body plays the host */
        // Starts at a value no round uses, so a read that stored nothing fails. Each round runs a
        // new task, so reading word 0 again is not a double fetch.
        UInt32 got = ~0u;
        ASSERT_TRUE(sim::runInTask([&got] { EXPECT_EQ(TRLX_SOK, readWords(0, 1u, &got)); }));
        EXPECT_EQ(round, got);
    }
    /* Code inside a task that plays the host says so. */
    ASSERT_TRUE(sim::runInTask([] {
        // Marks the code as the host's for as long as the object lives; without it the direct
        // write would be the firmware's and would be stopped.
        sim::HostWorld host;
        gRec->words[3] = 7u;
    }));
    EXPECT_EQ(7u, gRec->words[3]);
}

/* A world touch inside firmware code opens the view in the saved state the
 * fault handler returns to: the view keeps its protection key (a handler
 * that could not change the rights would fall back to the pages'
 * protection, for the rest of the process). Without keys (or with
 * JORVEX_HOSTMEM_KEYS=0) the view has none. */
TEST_F(HostMemGuardTest, TheWorldsTouchInsideFirmwareKeepsTheViewsKey)
{
    if (!tarnos_host::hostMemKeysOffered()) {
        EXPECT_FALSE(tarnos_host::hostMemKeyed());
        return;
    }
    EXPECT_TRUE(tarnos_host::hostMemKeyed());
    // Repeated, because a key lost at the first touch would stay lost: the later rounds show that
    // the view is still keyed and still opens.
    for (UInt32 round = 0; round < 3u; round++) {
        ASSERT_TRUE(sim::runInTask([round] {
            sim::HostWorld host;
            gRec->words[3] = round;
        }));
        EXPECT_EQ(round, gRec->words[3]);
        EXPECT_TRUE(tarnos_host::hostMemKeyed());
    }
}

TEST_F(HostMemGuardTest, AModelReachedThroughTheBusActsOnHostMemory)
{
    HostDmaModel dma;
    sim::busAttach(&dma);
    UInt32 readBack = 0;
    ASSERT_TRUE(sim::runInTask([&readBack] {
        // Register +0 takes the address of word 1, the write to +4 stores 0x5150 there, and the
        // read of +8 fetches it again. The model makes both host accesses, so the firmware needs
        // no door.
        Jorv_regWrite32(kDmaBase, Jorv_ptrToAddr(&gRec->words[1]));
        Jorv_regWrite32(kDmaBase + 4u, 0x5150u);
        readBack = Jorv_regRead32(kDmaBase + 8u);
    }));
    EXPECT_EQ(0x5150u, readBack);
    EXPECT_EQ(0x5150u, gRec->words[1]);
}

TEST_F(HostMemGuardTest, AModelTimerActsOnHostMemory)
{
    // The world writes at tick 5 and the interrupt is raised at tick 6, so the handler finds 0x77.
    sim::addModelTimer(5u, [] { gRec->words[2] = 0x77u; });
    Hwi_create(kLine, [](UArg) {
        UInt32 w = 0;
        EXPECT_EQ(TRLX_SOK, readWords(2, 1u, &w));
        EXPECT_EQ(0x77u, w);
    }, nullptr);
    sim::addModelTimer(6u, [] { sim::raiseInterrupt(kLine); });
    sim::runUntilQuiet();
    // Checks inside a handler fail silently if nothing runs it; ending at tick 6 shows that the
    // later timer fired.
    EXPECT_EQ(6u, sim::ticks());
}

TEST_F(HostMemGuardTest, AResetWithATaskStoppedInFirmwareLeavesTheWorldItsMemory)
{
    // The count is 0 and nobody posts, so the task stays blocked in the middle of firmware code.
    // runInTask() cannot see it finish, and its result is left unused.
    Semaphore_Handle never = Semaphore_create(0, nullptr);
    sim::runInTask([never] { Semaphore_pend(never, TARNOS_WAIT_FOREVER); });
    sim::powerOnReset();
    // The reset put the guard back to its default, so it is turned on again; the test's own touch
    // below must pass with it on.
    sim::setHostMemGuard(true);
    gRec->words[0] = 1u;
    EXPECT_EQ(1u, gRec->words[0]);
}

/* ----------------------------------------------------------- double fetch */
struct FetchCase {
    const char *name;
    void (*firmware)();
    bool reported;
};

// Two door reads in one activation, each given as first word and count. The buffer holds four
// words, so neither count may be larger; the values do not matter, only whether the ranges
// overlap.
void readTwice(UInt32 firstA, UInt32 countA, UInt32 firstB, UInt32 countB)
{
    UInt32 buf[4];
    (void)readWords(firstA, countA, buf);
    (void)readWords(firstB, countB, buf);
}

// The first row must stay one that is reported: the last test runs it with the guard off to show
// that it then passes.
const FetchCase kFetch[] = {
    {"the same record twice", [] { readTwice(0, 4u, 0, 4u); }, true},
    {"overlapping words", [] { readTwice(0, 2u, 1u, 2u); }, true},
    {"one word of a record read before", [] { readTwice(0, 4u, 3u, 1u); }, true},
    {"twice within a write of other bytes",
     [] {
         UInt32 w[2] = {};
         (void)readWords(0, 2u, w);
         (void)Jorv_hostWrite(&gRec->words[0], w, sizeof w[0]);
         // Word 0 is now the firmware's own, but word 1 is still the host's and is read a second
         // time, so the whole read is reported.
         UInt32 two[2];
         (void)readWords(0, 2u, two); /* word 1: the host's again */
     },
     true},
    {"with other kernel calls between (no wait, no switch)",
     [] {
         UInt32 w;
         (void)readWords(0, 1u, &w);
         Semaphore_Handle s = Semaphore_create(1, nullptr);
         Semaphore_post(s);
         Semaphore_delete(&s);
         (void)readWords(0, 1u, &w);
     },
     true},
    {"disjoint words", [] { readTwice(0, 2u, 2u, 2u); }, false},
    {"bytes the firmware wrote itself",
     [] {
         UInt32 w = 1u;
         (void)readWords(1u, 1u, &w);
         (void)Jorv_hostWrite(&gRec->words[1], &w, sizeof w);
         (void)readWords(1u, 1u, &w);
     },
     false},
    {"the middle of a record the firmware wrote after reading it",
     [] {
         // Words 0 to 3 are read and 1 to 2 written, which cuts a hole in the middle of the range
         // read before; the second read falls exactly into it.
         UInt32 w[4] = {};
         (void)readWords(0, 4u, w);
         (void)Jorv_hostWrite(&gRec->words[1], w, 2u * sizeof(UInt32));
         (void)readWords(1u, 2u, w);
     },
     false},
    {"across a task switch",
     [] {
         UInt32 w;
         (void)readWords(0, 1u, &w);
         Task_sleep(1u);
         (void)readWords(0, 1u, &w);
     },
     false},
    {"across a semaphore wait",
     [] {
         UInt32 w;
         // The count of 1 lets the pend succeed at once. It still begins a new activation,
         // although the task neither blocks nor switches.
         Semaphore_Handle s = Semaphore_create(1, nullptr);
         (void)readWords(0, 1u, &w);
         (void)Semaphore_pend(s, TARNOS_NO_WAIT); /* the wait for the next command */
         (void)readWords(0, 1u, &w);
         Semaphore_delete(&s);
     },
     false},
    {"the first of many reads, after hundreds of others",
     [] {
         // Three hundred separate reads make a long record, and the repeat hits its oldest entry;
         // a record that forgot old reads would miss it. The next row repeats the newest one.
         UInt32 *arr = static_cast<UInt32 *>(sim::host::alloc(300u * sizeof(UInt32)));
         UInt32 w;
         for (UInt32 i = 0; i < 300u; i++) {
             (void)Jorv_hostRead(&w, &arr[i], sizeof w);
         }
         (void)Jorv_hostRead(&w, &arr[0], sizeof w);
     },
     true},
    {"the last of many reads",
     [] {
         UInt32 *arr = static_cast<UInt32 *>(sim::host::alloc(300u * sizeof(UInt32)));
         UInt32 w;
         for (UInt32 i = 0; i < 300u; i++) {
             (void)Jorv_hostRead(&w, &arr[i], sizeof w);
         }
         (void)Jorv_hostRead(&w, &arr[299], sizeof w);
     },
     true},
};

TEST_F(HostMemGuardDeathTest, ASecondReadOfHostBytesInOneActivationIsReported)
{
    for (const FetchCase &c : kFetch) {
        SCOPED_TRACE(c.name);
        if (c.reported) {
            EXPECT_DEATH(sim::runInTask(c.firmware), "double fetch of host bytes 0x[0-9a-f]+\\.\\.0x[0-9a-f]+ by "
                                                     "firmware code in task \"runInTask\"");
        } else {
            // Runs in the test process, so a wrong report here would end the whole program and not
            // just this row.
            EXPECT_TRUE(sim::runInTask(c.firmware));
        }
    }
}

TEST_F(HostMemGuardDeathTest, ReadsInTwoInterruptHandlersAreTwoActivations)
{
    Hwi_create(kLine, [](UArg) {
        UInt32 w;
        EXPECT_EQ(TRLX_SOK, readWords(0, 1u, &w));
    }, nullptr);
    ASSERT_TRUE(sim::runInTask([] {
        UInt32 w;
        (void)readWords(0, 1u, &w);
        // Each raise has its own yield, so the handler runs twice. Word 0 is read three times in
        // all, once by the task and once in each run, and none of these counts as a repeat.
        sim::raiseInterrupt(kLine);
        Task_yield(); /* an interrupt point: the handler runs here */
        sim::raiseInterrupt(kLine);
        Task_yield();
    }));
}

/* ------------------------------------------ a host command's whole life */
/* The notify callback copies a command's record and queues it; its task
 * runs it later, across waits and interrupt handlers: one record of reads.
 * The parts of their own (a composite's block, the driver's call, a take)
 * read afresh. */
int gSlot;      /* the queue entry the command waits in */
// Only the addresses of the two variables are used here: they name the queue entries.
int gOtherSlot; /* another's */

void read1(UInt32 word)
{
    UInt32 w;
    (void)readWords(word, 1u, &w);
}

/* The arrival: the record's first two words read in the callback, the
 * command queued in entry slot. */
void arrive(const int *slot)
{
    // Comes before the read, so that words 0 and 1 count as read by the command. Queueing then
    // ties that record to the entry's address, where the task picks it up later.
    Jorv_hostCommandArrives();
    UInt32 w[2];
    (void)readWords(0, 2u, w);
    Jorv_hostCommandQueued(slot);
}
void arriveInSlot(UArg) { arrive(&gSlot); }
void arriveInOtherSlot(UArg) { arrive(&gOtherSlot); }

// Set only around one row's interrupt; otherwise the handler runs without touching host memory.
bool gHandlerReads;
void otherHandler(UArg)
{
    if (gHandlerReads) {
        read1(0);
    }
}

constexpr Int32 kArrivalLine = 8;
constexpr Int32 kOtherLine = 9;

/* A command arrives in entry slot (in an interrupt handler) and the task
 * takes it. */
void arriveAndRun(const int *slot)
{
    sim::raiseInterrupt(slot == &gSlot ? kArrivalLine : kArrivalLine + 2);
    Task_yield();
    Jorv_hostCommandRuns(slot);
}

// Takes a command that had no arrival, so words 0 and 1 are still unread and a row may read them
// once itself.
void runCommand() { Jorv_hostCommandRuns(&gSlot); }

const FetchCase kCommand[] = {
    {"the task reads a word its arrival read", [] {
         arriveAndRun(&gSlot);
         read1(1u);
     }, true},
    {"the command's read again after a task switch", [] {
         runCommand();
         read1(0);
         // In the table of single activations a sleep makes the second read legal; within a
         // command it does not.
         Task_sleep(1u);
         read1(0);
     }, true},
    {"the command's read again after a semaphore wait", [] {
         runCommand();
         Semaphore_Handle s = Semaphore_create(1, nullptr);
         read1(2u);
         (void)Semaphore_pend(s, TARNOS_WAIT_FOREVER);
         read1(2u);
         Semaphore_delete(&s);
     }, true},
    {"the command's read again after an interrupt handler ran", [] {
         runCommand();
         read1(3u);
         sim::raiseInterrupt(kOtherLine);
         Task_yield();
         read1(3u);
     }, true},
    {"the command's own read after a part of its own ended", [] {
         runCommand();
         read1(0);
         // The part reads nothing. The row shows that its end brings back the command's earlier
         // reads instead of starting an empty record.
         Jorv_hostPartBegins();
         Jorv_hostPartEnds();
         read1(0);
     }, true},
    {"a part's own read again across a wait", [] {
         runCommand();
         // The object opens a part that lasts to the end of the row, so both reads of word 1
         // belong to it, with the sleep between them.
         const Jorv_HostDriverCall call;
         read1(1u);
         Task_sleep(1u);
         read1(1u);
     }, true},
    {"an interrupt handler reads on its own during a command", [] {
         runCommand();
         read1(0);
         gHandlerReads = true;
         sim::raiseInterrupt(kOtherLine);
         Task_yield();
         gHandlerReads = false;
     }, false},
    {"a part of its own reads what the command read", [] {
         arriveAndRun(&gSlot);
         // Word 0 is read three times, by the arrival, by this part and by the driver call nested
         // in it, each under a record of its own.
         Jorv_hostPartBegins();
         read1(0);
         {
             const Jorv_HostDriverCall call;
             read1(0);
         }
         Jorv_hostPartEnds();
     }, false},
    {"a part's reads end with it", [] {
         runCommand();
         {
             const Jorv_HostPart block;
             read1(2u);
         }
         read1(2u);
     }, false},
    {"a take of its own", [] {
         runCommand();
         const Jorv_HostPart part;
         read1(2u);
         // The part has already read word 2; the take starts afresh inside it, so the same word
         // may be read again.
         Jorv_hostTakeBegins();
         read1(2u);
     }, false},
    {"the next command reads what the one before read", [] {
         arriveAndRun(&gSlot);
         read1(3u);
         // The answer closes the first command's record, so the second may read words 0, 1 and 3
         // again.
         Jorv_hostCommandAnswered();
         arriveAndRun(&gOtherSlot);
         read1(3u);
     }, false},
    {"two commands queued in two entries", [] {
         // Both commands arrive at the one yield below, and the one queued second is run and
         // answered first. That must leave the first one's record alone: its arrival read word 1,
         // so the read at the end is reported.
         sim::raiseInterrupt(kArrivalLine);
         sim::raiseInterrupt(kArrivalLine + 2);
         Task_yield();
         Jorv_hostCommandRuns(&gOtherSlot);
         Jorv_hostCommandAnswered();
         Jorv_hostCommandRuns(&gSlot);
         read1(1u);
     }, true},
    {"bytes the command wrote itself, across a wait", [] {
         runCommand();
         read1(1u);
         const UInt32 answer = 5u;
         (void)Jorv_hostWrite(&gRec->words[1], &answer, sizeof answer);
         Task_sleep(1u);
         read1(1u);
     }, false},
};

TEST_F(HostMemGuardDeathTest, ACommandReadsEachHostByteOnceFromItsArrivalToItsAnswer)
{
    // Created before the loop, so that each child inherits the handlers. A missing one would leave
    // commands without their arrival and rows without their meaning, hence the asserts.
    ASSERT_NE(nullptr, Hwi_create(kArrivalLine, arriveInSlot, nullptr));
    ASSERT_NE(nullptr, Hwi_create(kArrivalLine + 2, arriveInOtherSlot, nullptr));
    ASSERT_NE(nullptr, Hwi_create(kOtherLine, otherHandler, nullptr));
    for (const FetchCase &c : kCommand) {
        SCOPED_TRACE(c.name);
        auto firmware = [&c] {
            c.firmware();
            // Rows that are not reported share the test process, so each command is answered here
            // and its reads do not count against the next row.
            Jorv_hostCommandAnswered();
        };
        if (c.reported) {
            // The text must end in the words about one host command, which tells these reports
            // from those for a single activation.
            EXPECT_DEATH(sim::runInTask(firmware), "double fetch of host bytes 0x[0-9a-f]+\\.\\.0x[0-9a-f]+ by "
                                                   "firmware code in task \"runInTask\": read again by one host "
                                                   "command");
        } else {
            EXPECT_TRUE(sim::runInTask(firmware));
        }
    }
}

TEST_F(HostMemGuardDeathTest, GuardOffASecondReadIsFine)
{
    sim::setHostMemGuard(false);
    EXPECT_TRUE(sim::runInTask(kFetch[0].firmware));
}

} // namespace
