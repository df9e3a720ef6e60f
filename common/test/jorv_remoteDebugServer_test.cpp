/*
 * Debug print and the remote debug log: what the host tool finds in the log
 * object (bytes, indices), what the system print receives, and that no
 * index the host can write makes the firmware write outside the buffer.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/src/jorv_debug.h"
#include "common/src/jorv_remoteDebugServer.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "tarnos/tarnos.h"
#include "tarnos/host/tarnos_host.h"

namespace {

constexpr UInt32 kSize = REMOTEDEBUG_LOG_BUF_SIZE;
constexpr Char kFill = '#';
constexpr UInt32 kIsrLine = 30u;

RemoteDebug_CoreObj &ourLog() { return gRemoteDebug_coreObj[REMOTEDEBUG_THIS_CORE_ID]; }

/* Bytes of the whole log array, to prove that nothing outside the expected
 * bytes changed. */
std::vector<Char> snapshot()
{
    std::vector<Char> bytes(sizeof(gRemoteDebug_coreObj));
    memcpy(bytes.data(), const_cast<RemoteDebug_CoreObj *>(gRemoteDebug_coreObj), bytes.size());
    return bytes;
}

size_t bufByte(UInt32 core, UInt32 idx)
{
    return core * sizeof(RemoteDebug_CoreObj) + offsetof(RemoteDebug_CoreObj, serverLogBuf) + idx;
}

class RemoteDebugTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::powerOnReset();
        /* Fill every log byte, so that a stray write shows. */
        for (UInt32 c = 0; c < REMOTEDEBUG_NUM_CORES; ++c) {
            for (UInt32 i = 0; i < kSize; ++i) {
                gRemoteDebug_coreObj[c].serverLogBuf[i] = kFill;
            }
        }
    }
    void setIndices(UInt32 server, UInt32 client, UInt32 tag = 0u)
    {
        ourLog().serverIdx = server;
        ourLog().clientIdx = client;
        ourLog().headerTag = tag;
    }
};

/* -------------------------------------------------- storing one message */
struct StoreCase {
    const char *what;
    UInt32 headerTag;
    UInt32 serverIdx;
    UInt32 clientIdx;
    const char *text;
    Int32 result;
    UInt32 newServerIdx;               /* when stored */
    std::vector<UInt32> positions;     /* where the text's bytes and its NUL land */
};

void PrintTo(const StoreCase &c, std::ostream *os) { *os << c.what; }

class RemoteDebugStoreTest : public RemoteDebugTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(RemoteDebugStoreTest, StoresWholeOrNothing)
{
    const StoreCase &c = GetParam();
    setIndices(c.serverIdx, c.clientIdx, c.headerTag);
    std::vector<Char> expect = snapshot();
    if (c.result == 0) {
        ASSERT_EQ(c.positions.size(), strlen(c.text) + 1u);
        for (size_t i = 0; i < c.positions.size(); ++i) {
            expect[bufByte(REMOTEDEBUG_THIS_CORE_ID, c.positions[i])] = c.text[i];
        }
        memcpy(&expect[REMOTEDEBUG_THIS_CORE_ID * sizeof(RemoteDebug_CoreObj) + offsetof(RemoteDebug_CoreObj, serverIdx)],
               &c.newServerIdx, sizeof c.newServerIdx);
    }

    EXPECT_EQ(RemoteDebug_serverPutString(c.text, static_cast<UInt32>(strlen(c.text))), c.result);

    EXPECT_EQ(ourLog().serverIdx, (c.result == 0) ? c.newServerIdx : c.serverIdx);
    EXPECT_EQ(ourLog().clientIdx, c.clientIdx);
    EXPECT_EQ(ourLog().headerTag, c.headerTag);
    EXPECT_TRUE(snapshot() == expect) << "bytes changed outside the stored message";
}

const StoreCase kStoreCases[] = {
    {"EmptyLog", 0, 0, 0, "abc", 0, 4, {0, 1, 2, 3}},
    {"WrapsInsideText", 0, 18430, 100, "abcd", 0, 3, {18430, 18431, 0, 1, 2}},
    {"NulWrapsToByteZero", 0, 18431, 100, "x", 0, 1, {18431, 0}},
    {"NulInFinalByte", 0, 18430, 100, "x", 0, 18432, {18430, 18431}},
    {"EndIndexStandsForZero", 0, 18432, 100, "ab", 0, 3, {0, 1, 2}},
    {"FreeFiveRefusesFour", 0, 10, 15, "abcd", -1, 0, {}},
    {"FreeFiveTakesThree", 0, 10, 15, "abc", 0, 14, {10, 11, 12, 13}},
    {"ReaderBehindWriter", 0, 100, 50, "abc", 0, 104, {100, 101, 102, 103}},
    {"RingFull", 0, 10, 11, "a", -1, 0, {}},
    {"HeaderTagSet", 1, 0, 0, "abc", -1, 0, {}},
    {"EmptyText", 0, 0, 0, "", -1, 0, {}},
    /* A reader that wraps its own index to 0 while serverIdx is at the
     * end leaves an empty ring, not a full one. */
    {"ReaderWrappedToZero", 0, 18432, 0, "ab", 0, 3, {0, 1, 2}},
    {"ReaderAtEnd", 0, 0, 18432, "ab", 0, 3, {0, 1, 2}},
    /* Indices the host corrupted: nothing is written anywhere. */
    {"ServerIdxPastEnd", 0, 18433, 0, "abc", -1, 0, {}},
    {"ServerIdxHuge", 0, 0xFFFFFFFFu, 100, "abc", -1, 0, {}},
    {"ClientIdxPastEnd", 0, 0, 18433, "abc", -1, 0, {}},
    {"ClientIdxHuge", 0, 100, 0x80000000u, "abc", -1, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemoteDebugStoreTest, ::testing::ValuesIn(kStoreCases),
                         [](const ::testing::TestParamInfo<StoreCase> &info) { return std::string(info.param.what); });

TEST_F(RemoteDebugTest, CoreIdOutsideTheObjectsRefuses)
{
    std::vector<Char> before = snapshot();
    gRemoteDebug_serverObj.coreId = REMOTEDEBUG_NUM_CORES;
    EXPECT_EQ(RemoteDebug_serverPutString("abc", 3u), -1);
    EXPECT_TRUE(snapshot() == before);
}

/* ------------------------------------------------------------ Jorv_printf */
TEST_F(RemoteDebugTest, FormatsOnceIntoLogAndSystemPrint)
{
    sim::clearSystemPrint();
    Jorv_printf("%s @ Line %d: EBADARGS: %s\n", "x.c", 42, "50% of %d");
    const std::string text = "x.c @ Line 42: EBADARGS: 50% of %d\n";
    EXPECT_EQ(sim::systemPrintText(), text);
    EXPECT_EQ(ourLog().serverIdx, text.size() + 1u);
    EXPECT_EQ(sim::debugLogTake(), std::vector<std::string>{text});
    EXPECT_EQ(ourLog().clientIdx, ourLog().serverIdx);
    EXPECT_EQ(ourLog().serverLogBuf[text.size()], '\0');
}

TEST_F(RemoteDebugTest, LongMessageIsCutAt2047InBothOutputs)
{
    sim::clearSystemPrint();
    const std::string longText(3000, 'L');
    Jorv_printf("%s", longText.c_str());
    EXPECT_EQ(sim::systemPrintText(), std::string(2047, 'L'));
    EXPECT_EQ(ourLog().serverIdx, 2048u);
    EXPECT_EQ(ourLog().serverLogBuf[2046], 'L');
    EXPECT_EQ(ourLog().serverLogBuf[2047], '\0');
    EXPECT_EQ(ourLog().serverLogBuf[2048], kFill);
}

/* The system print receives every message, also those the log refuses. */
struct RefusedCase {
    const char *what;
    UInt32 headerTag;
    UInt32 serverIdx;
    UInt32 clientIdx;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.what; }

class RemoteDebugRefusedTest : public RemoteDebugTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RemoteDebugRefusedTest, SystemPrintStillReceivesTheText)
{
    const RefusedCase &c = GetParam();
    setIndices(c.serverIdx, c.clientIdx, c.headerTag);
    sim::clearSystemPrint();
    std::vector<Char> before = snapshot();
    Jorv_printf("refused %d\n", 7);
    EXPECT_EQ(sim::systemPrintText(), "refused 7\n");
    EXPECT_EQ(ourLog().serverIdx, c.serverIdx);
    EXPECT_TRUE(snapshot() == before);
}

const RefusedCase kRefusedCases[] = {
    {"HeaderTag", 0xC0FFEEu, 0, 0},
    {"NoRoom", 0, 100, 105},
    {"CorruptServerIdx", 0, 20000, 0},
    {"CorruptClientIdx", 0, 0, 20000},
};

INSTANTIATE_TEST_SUITE_P(Cases, RemoteDebugRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.what); });

TEST_F(RemoteDebugTest, HeaderTagStopsStoringUntilCleared)
{
    Jorv_printf("one");
    ourLog().headerTag = 1u;
    Jorv_printf("two");
    ourLog().headerTag = 0u;
    Jorv_printf("three");
    EXPECT_EQ(sim::debugLogTake(), (std::vector<std::string>{"one", "three"}));
}

/* A long run: the log fills, refuses while full, and goes on after the
 * host tool takes; messages wrap around the end of the buffer intact. */
TEST_F(RemoteDebugTest, RingFillsRefusesAndWrapsWithTheReader)
{
    const std::string body(499, 'm');
    /* 500 bytes a message: 36 fit (18,000), the 37th (18,500) does not. */
    for (int i = 0; i < 40; ++i) {
        Jorv_printf("%s", body.c_str());
    }
    EXPECT_EQ(ourLog().serverIdx, 36u * 500u);
    std::vector<std::string> taken = sim::debugLogTake();
    EXPECT_EQ(taken.size(), 36u);

    /* Numbered messages across the wrap, the reader taking now and then. */
    std::vector<std::string> expected;
    std::vector<std::string> got;
    for (int i = 0; i < 100; ++i) {
        char head[16];
        snprintf(head, sizeof head, "%03d", i);
        const std::string msg = std::string(head) + std::string(static_cast<size_t>(i * 7 % 300), 'x');
        Jorv_printf("%s", msg.c_str());
        expected.push_back(msg);
        if (i % 10 == 9) {
            for (const std::string &m : sim::debugLogTake()) {
                got.push_back(m);
            }
        }
    }
    EXPECT_EQ(got, expected);
    EXPECT_LE(ourLog().serverIdx, kSize);
}

/* --------------------------------------------------- interrupt context */
void isrPrint(UArg)
{
    Jorv_printf("isr %s", "message");
}

TEST_F(RemoteDebugTest, PrintFromInterruptHandlerLandsInTheLog)
{
    Hwi_Handle hwi = Hwi_create(static_cast<Int32>(kIsrLine), isrPrint, nullptr);
    ASSERT_NE(hwi, nullptr);
    sim::raiseInterrupt(kIsrLine);
    sim::runUntilQuiet();
    EXPECT_EQ(sim::debugLogTake(), std::vector<std::string>{"isr message"});
    Hwi_delete(&hwi);
}

/* An interrupt that becomes due while a task is printing runs only after
 * the task's message is complete in both outputs, and its message follows
 * whole. */
TEST_F(RemoteDebugTest, InterruptDuringTaskPrintFollowsIt)
{
    sim::clearSystemPrint();
    Hwi_Handle hwi = Hwi_create(static_cast<Int32>(kIsrLine), isrPrint, nullptr);
    ASSERT_NE(hwi, nullptr);
    ASSERT_TRUE(sim::runInTask([] {
        const UInt32 key = Hwi_raiseMask();
        sim::raiseInterrupt(kIsrLine);
        Jorv_printf("task %s", "message");
        Hwi_restoreMask(key);
    }));
    EXPECT_EQ(sim::debugLogTake(), (std::vector<std::string>{"task message", "isr message"}));
    EXPECT_EQ(sim::systemPrintText(), "task messageisr message");
    Hwi_delete(&hwi);
}

/* Messages format with interrupts on, each context into a buffer of its
 * own: a handler that runs when a task's message is formatted but not yet
 * stored (the task's mask point), and a higher task it wakes that prints
 * too, leave every message whole in both outputs. */
Semaphore_Handle gWake;
const std::string kLow(1500, 'l');
const std::string kHigh(1200, 'h');
const std::string kIsrText(900, 'i');

void isrPrintLong(UArg)
{
    Jorv_printf("%s\n", kIsrText.c_str());
    Semaphore_post(gWake);
}

TEST_F(RemoteDebugTest, ContextsPrintingInterleavedKeepWholeLines)
{
    sim::clearSystemPrint();
    gWake = Semaphore_create(0, nullptr);
    Hwi_Handle hwi = Hwi_create(static_cast<Int32>(kIsrLine), isrPrintLong, nullptr);
    ASSERT_NE(hwi, nullptr);
    bool highDone = false;
    ASSERT_TRUE(sim::runInTask([&highDone] {
        Task_Params p;
        Task_Params_init(&p);
        p.priority = 5;
        p.arg0 = reinterpret_cast<UArg>(&highDone);
        ASSERT_NE(nullptr, Task_create([](UArg done, UArg) {
            (void)Semaphore_pend(gWake, TARNOS_WAIT_FOREVER);
            Jorv_printf("%s\n", kHigh.c_str());
            *reinterpret_cast<bool *>(done) = true;
        }, &p));
        /* Due at the task's next kernel call: the mask its print takes
         * once the message is formatted. */
        sim::raiseInterrupt(kIsrLine);
        Jorv_printf("%s\n", kLow.c_str());
    }, 2));
    EXPECT_TRUE(highDone);
    const std::vector<std::string> want = {kIsrText + "\n", kHigh + "\n", kLow + "\n"};
    EXPECT_EQ(sim::debugLogTake(), want);
    EXPECT_EQ(sim::systemPrintText(), want[0] + want[1] + want[2]);
    Hwi_delete(&hwi);
    Semaphore_delete(&gWake);
}

/* The formatting runs with interrupts on: the mask comes only once the
 * message is formatted, so a handler due at the call runs between the two
 * (here it changes the text the task formats from, and the task's line is
 * the text as it was when formatted), and its own line is stored first;
 * the mask is held only for the copy into the log. */
Char gSource[16];
void isrRewritesSource(UArg)
{
    strcpy(gSource, "changed");
    Jorv_printf("isr");
}

TEST_F(RemoteDebugTest, FormatsBeforeTheMaskIsTaken)
{
    Hwi_Handle hwi = Hwi_create(static_cast<Int32>(kIsrLine), isrRewritesSource, nullptr);
    ASSERT_NE(hwi, nullptr);
    strcpy(gSource, "as given");
    tarnos_host::recordHeldOffPrints(true);
    ASSERT_TRUE(sim::runInTask([] {
        sim::raiseInterrupt(kIsrLine);
        Jorv_printf("task %s", gSource);
    }));
    EXPECT_EQ(sim::debugLogTake(), (std::vector<std::string>{"isr", "task as given"}));
    /* The task's text reaches the system print with interrupts on too; the
     * handler's, inside its handler. */
    EXPECT_EQ(tarnos_host::heldOffPrints(), std::vector<std::string>{"isr"});
    Hwi_delete(&hwi);
}

/* A message longer than the limit is cut at 2,047 characters in both
 * outputs, from a task, a handler and code outside any task alike. */
enum class PrintFrom { Task, Handler, World };
struct CutCase {
    const char *what;
    PrintFrom from;
};

void PrintTo(const CutCase &c, std::ostream *os) { *os << c.what; }

class RemoteDebugCutTest : public RemoteDebugTest, public ::testing::WithParamInterface<CutCase> {};

const std::string kTooLong(2500, 'L');
void isrPrintTooLong(UArg) { Jorv_printf("%s", kTooLong.c_str()); }

TEST_P(RemoteDebugCutTest, LongMessageIsCutAt2047)
{
    sim::clearSystemPrint();
    Hwi_Handle hwi = Hwi_create(static_cast<Int32>(kIsrLine), isrPrintTooLong, nullptr);
    ASSERT_NE(hwi, nullptr);
    switch (GetParam().from) {
    case PrintFrom::Task:
        ASSERT_TRUE(sim::runInTask([] { Jorv_printf("%s", kTooLong.c_str()); }));
        break;
    case PrintFrom::Handler:
        sim::raiseInterrupt(kIsrLine);
        sim::runUntilQuiet();
        break;
    case PrintFrom::World:
        Jorv_printf("%s", kTooLong.c_str());
        break;
    }
    EXPECT_EQ(sim::systemPrintText(), std::string(2047, 'L'));
    EXPECT_EQ(sim::debugLogTake(), std::vector<std::string>{std::string(2047, 'L')});
    EXPECT_EQ(ourLog().serverIdx, 2048u);
    Hwi_delete(&hwi);
}

INSTANTIATE_TEST_SUITE_P(Contexts, RemoteDebugCutTest,
                         ::testing::Values(CutCase{"Task", PrintFrom::Task}, CutCase{"Handler", PrintFrom::Handler},
                                           CutCase{"World", PrintFrom::World}),
                         [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.what); });

/* ------------------------------------------------------------ assertion */
TEST_F(RemoteDebugTest, AssertionPrintsTheIdiomAndParksTheTask)
{
    simtest::allowParks();
    sim::advance(7);
    int line = 0;
    bool returned = sim::runInTask([&line] {
        line = __LINE__ + 1;
        JORV_assert(1 + 1 == 3);
        ADD_FAILURE() << "the task went on after the assertion";
    });
    EXPECT_FALSE(returned);
    const std::string text = " 7: Assertion @ Line: " + std::to_string(line) +
                             " in " + std::string(__FILE__) +
                             ": 1 + 1 == 3 : failed !!!\n";
    EXPECT_EQ(sim::debugLogTake(), std::vector<std::string>{text});
    ASSERT_EQ(sim::parks().size(), 1u);
    EXPECT_NE(sim::parks()[0].text.find("Assertion @ Line"), std::string::npos);
}

/* JORV_assertOr: in a task the assertion parks it and the action never
 * runs; where the assertion returns (code called from outside a task, or
 * from an interrupt handler) the action runs, and break and continue act on
 * the caller's loop. A condition that holds does nothing. */
enum class OrAction { Return, Continue, Break };

/* The indexes a loop over 0..3 visits when index 1 breaks the invariant. */
std::vector<int> visitsPastAssertOr(OrAction action)
{
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        if (OrAction::Continue == action) {
            JORV_assertOr(i != 1, continue);
        } else if (OrAction::Break == action) {
            JORV_assertOr(i != 1, break);
        } else {
            JORV_assertOr(i != 1, return seen);
        }
        seen.push_back(i);
    }
    seen.push_back(99); /* the loop ran to its end */
    return seen;
}

struct AssertOrCase {
    const char *what;
    OrAction action;
    std::vector<int> seen;
};

void PrintTo(const AssertOrCase &c, std::ostream *os) { *os << c.what; }

const AssertOrCase kAssertOrCases[] = {
    {"return leaves the function", OrAction::Return, {0}},
    {"continue goes on with the caller's next round", OrAction::Continue, {0, 2, 3, 99}},
    {"break leaves the caller's loop", OrAction::Break, {0, 99}},
};

class AssertOrTest : public RemoteDebugTest, public ::testing::WithParamInterface<AssertOrCase> {};

TEST_P(AssertOrTest, OutsideATaskTheParkIsRecordedAndTheActionRuns)
{
    simtest::allowParks();
    EXPECT_EQ(visitsPastAssertOr(GetParam().action), GetParam().seen);
    ASSERT_EQ(sim::parks().size(), 1u);
    const std::vector<std::string> log = sim::debugLogTake();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(": i != 1 : failed !!!"), std::string::npos) << log[0];
}

INSTANTIATE_TEST_SUITE_P(Actions, AssertOrTest, ::testing::ValuesIn(kAssertOrCases),
                         [](const ::testing::TestParamInfo<AssertOrCase> &info) {
                             return simtest::caseName(info.param.what);
                         });

TEST_F(RemoteDebugTest, AssertOrParksTheTaskBeforeItsAction)
{
    simtest::allowParks();
    bool acted = false;
    const bool returned = sim::runInTask([&acted] {
        JORV_assertOr(1 + 1 == 3, acted = true);
        ADD_FAILURE() << "the task went on after the assertion";
    });
    EXPECT_FALSE(returned);
    EXPECT_FALSE(acted);
    ASSERT_EQ(sim::parks().size(), 1u);
    EXPECT_EQ(sim::debugLogTake().size(), 1u);
}

bool gIsrActed;
void isrAssertOr(UArg)
{
    JORV_assertOr(1 + 1 == 3, gIsrActed = true; return);
    ADD_FAILURE() << "the handler went on after the assertion";
}

TEST_F(RemoteDebugTest, AssertOrInAHandlerRunsTheAction)
{
    simtest::allowParks();
    simtest::allowErrors();
    gIsrActed = false;
    Hwi_Handle hwi = Hwi_create(static_cast<Int32>(kIsrLine), isrAssertOr, nullptr);
    ASSERT_NE(hwi, nullptr);
    sim::raiseInterrupt(kIsrLine);
    sim::runUntilQuiet();
    EXPECT_TRUE(gIsrActed);
    EXPECT_EQ(sim::parks().size(), 1u);
    EXPECT_EQ(sim::debugLogTake().size(), 1u);
    Hwi_delete(&hwi);
}

TEST_F(RemoteDebugTest, AssertOrThatHoldsDoesNothing)
{
    for (OrAction a : {OrAction::Return, OrAction::Continue, OrAction::Break}) {
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            if (OrAction::Continue == a) {
                JORV_assertOr(i < 4, continue);
            } else if (OrAction::Break == a) {
                JORV_assertOr(i < 4, break);
            } else {
                JORV_assertOr(i < 4, return);
            }
            seen.push_back(i);
        }
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    }
    EXPECT_TRUE(sim::parks().empty());
    EXPECT_TRUE(sim::debugLogTake().empty());
}

/* --------------------------------------------------------- power-on reset */
TEST_F(RemoteDebugTest, PowerOnResetRestoresThePrintState)
{
    gRemoteDebug_serverObj.coreId = 0u;
    Jorv_printf("to core 0");
    EXPECT_NE(gRemoteDebug_coreObj[0].serverIdx, 0u);
    sim::powerOnReset();
    EXPECT_EQ(gRemoteDebug_serverObj.coreId, 2u);
    for (UInt32 c = 0; c < REMOTEDEBUG_NUM_CORES; ++c) {
        EXPECT_EQ(gRemoteDebug_coreObj[c].serverIdx, 0u);
        EXPECT_EQ(gRemoteDebug_coreObj[c].serverLogBuf[0], '\0');
    }
    EXPECT_TRUE(sim::debugLogTake().empty());
}

} // namespace
