/*
 * Descriptor memory, the checked memory utilities and fixed-element pools:
 * what a caller gets (addresses, alignment, NULL when full), the low-water
 * mark, the leak report at de-initialisation and the refusals.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "common/src/jorv_utils.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

// Checks three kinds of memory helper: the descriptor heap, the byte copy and compare functions,
// and pools of equal elements with a flag for each. The heap tests initialise the utilities first,
// call them inside simulated tasks and bring results out through captured variables. They also
// read the global gJorvUtilsObjects directly, because the low-water mark and the handles live
// there. The element pools need none of that global state: they work on arrays inside their
// fixture. Misuse is expected to park the task at an assertion, whose text is then compared.
const UInt32 kPoolStart = Jorv_ptrToAddr(gJorvUtilsDescMemPool);
// One past the last byte of the pool, so a block may end exactly here.
const UInt32 kPoolEnd = kPoolStart + JORVUTILS_DESC_MEM_SIZE;

class DescMemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts at a value that is not success, so a task that never reached the assignment
        // cannot pass as a good init.
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] { status = JorvUtils_init(NULL); }));
        ASSERT_EQ(0, status);
    }

    // NULL means that the pool had no room, unless the expectation on runInTask has failed too;
    // then the call did not finish.
    Ptr alloc(UInt32 size, UInt32 align)
    {
        Ptr p = NULL;
        EXPECT_TRUE(sim::runInTask([&] { p = JorvUtils_allocDescMem(size, align); }));
        return p;
    }

    // A free needs the size as well as the address, so a test has to keep the size it asked for.
    void freeBlock(Ptr p, UInt32 size)
    {
        Int32 status = 1;
        EXPECT_TRUE(sim::runInTask([&] { status = JorvUtils_freeDescMem(p, size); }));
        EXPECT_EQ(0, status);
    }

    void deInit()
    {
        ASSERT_TRUE(sim::runInTask([] { (void)JorvUtils_deInit(NULL); }));
    }

    static bool inPool(Ptr p, UInt32 size)
    {
        const UInt32 a = Jorv_ptrToAddr(p);
        return a >= kPoolStart && a + size <= kPoolEnd;
    }
};

TEST_F(DescMemTest, InitSetsUpThePool)
{
    EXPECT_EQ(static_cast<Ptr>(gJorvUtilsDescMemPool), gJorvUtilsObjects.descMemAddr);
    EXPECT_EQ(1484800u, gJorvUtilsObjects.descMemSize);
    // With nothing allocated the low-water mark equals the full size. It has to start there, since
    // later it can only fall.
    EXPECT_EQ(1484800u, gJorvUtilsObjects.minFreeDescMem);
    EXPECT_NE(nullptr, gJorvUtilsObjects.descMemHeap);
    EXPECT_EQ(0u, kPoolStart % 16u);
    for (UInt32 i = 0; i < JORVUTILS_NUM_LINK_LIST_OBJS; i++) {
        EXPECT_EQ(JORVUTILS_MEM_FLAG_FREE, gJorvUtilsObjects.linkListPool[i].used);
    }
}

/* Filled completely in 16-byte-aligned blocks (large ones, then 16-byte
 * ones for the rest), then emptied: de-init reports nothing. The low-water
 * mark only falls. */
TEST_F(DescMemTest, FilledAndEmptiedLeavesDeInitSilent)
{
    // Keeps the size beside the address because the free below needs both.
    struct Block {
        Ptr p;
        UInt32 size;
    };
    std::vector<Block> blocks;
    UInt32 lastMin = gJorvUtilsObjects.minFreeDescMem;
    ASSERT_TRUE(sim::runInTask([&] {
        // Large blocks go first, so the pool fills in a few hundred calls. 1484800 bytes hold at
        // most 362 blocks of 4096, which leaves 2048 bytes for the 16-byte ones.
        for (UInt32 size : {4096u, 16u}) {
            for (;;) {
                Ptr p = JorvUtils_allocDescMem(size, 16u);
                if (p == NULL) {
                    break;
                }
                blocks.push_back({p, size});
                EXPECT_LE(gJorvUtilsObjects.minFreeDescMem, lastMin);
                lastMin = gJorvUtilsObjects.minFreeDescMem;
            }
        }
    }));
    // The limit of 300 lies below the possible 362 large blocks, so it leaves room for heap
    // overhead but still catches a pool that gives up early.
    ASSERT_GT(blocks.size(), 300u);
    UInt32 bytes = 0;
    for (const Block &b : blocks) {
        EXPECT_EQ(0u, Jorv_ptrToAddr(b.p) % 16u);
        EXPECT_TRUE(inPool(b.p, b.size));
        bytes += b.size;
    }
    EXPECT_GT(bytes, JORVUTILS_DESC_MEM_SIZE * 9u / 10u);
    /* Nothing is left for even the smallest block. */
    EXPECT_EQ(nullptr, alloc(16u, 16u));
    const UInt32 lowWater = gJorvUtilsObjects.minFreeDescMem;
    // Once not even 16 bytes can be had, less than 64 bytes may count as free. More would mean
    // that the fill stopped too soon or that the mark was not updated.
    EXPECT_LT(lowWater, 16u * 4u);

    ASSERT_TRUE(sim::runInTask([&] {
        for (const Block &b : blocks) {
            EXPECT_EQ(0, JorvUtils_freeDescMem(b.p, b.size));
        }
    }));
    // Everything is free again, yet the mark keeps its lowest value, because it records the worst
    // moment and not the present one.
    EXPECT_EQ(lowWater, gJorvUtilsObjects.minFreeDescMem);
    /* The whole pool is one block again. */
    Ptr whole = alloc(1400000u, 16u);
    // No freed block was larger than 4096 bytes, so 1400000 can only be had if the heap has joined
    // neighbouring free blocks.
    EXPECT_NE(nullptr, whole);
    freeBlock(whole, 1400000u);

    (void)sim::debugLogTake();
    // Empties the log just before the de-init, so that the search below sees only what the de-init
    // wrote.
    sim::debugLogClear();
    deInit();
    EXPECT_FALSE(sim::debugLogContains("memory leak"));
    EXPECT_EQ(nullptr, gJorvUtilsObjects.descMemHeap);
}

TEST_F(DescMemTest, DeInitReportsALeakedBlock)
{
    // This block is left allocated on purpose; its address is not even kept.
    ASSERT_NE(nullptr, alloc(1024u, 16u));
    (void)sim::debugLogTake();
    sim::debugLogClear();
    deInit();
    (void)sim::debugLogTake();
    const std::string &log = sim::debugLogText();
    const std::string tail = " bytes memory leak in descriptor heap!!\n";
    const size_t at = log.find(tail);
    ASSERT_NE(std::string::npos, at) << log;
    EXPECT_NE(std::string::npos, log.find("common/src/jorv_utils"));
    size_t numStart = at;
    // Walks back from the fixed text over the digits before it, stopping at the start of the log
    // at the latest. The cast matters because isdigit is undefined for negative char values.
    while (numStart > 0 && isdigit(static_cast<unsigned char>(log[numStart - 1]))) {
        numStart--;
    }
    const long leaked = strtol(log.substr(numStart, at - numStart).c_str(), NULL, 10);
    // The heap may round a block up, so the reported leak can be from 1024 to 1087 bytes.
    EXPECT_GE(leaked, 1024);
    EXPECT_LT(leaked, 1024 + 64);
}

// Leaving overhead aside, the first block brings the mark to 1474800. After its free, 100 bytes
// leave 1484700 and do not touch the mark, but another 20000 leave 1464700, which is a new low.
TEST_F(DescMemTest, LowWaterMarkNeverRises)
{
    Ptr a = alloc(10000u, 16u);
    const UInt32 afterA = gJorvUtilsObjects.minFreeDescMem;
    EXPECT_LE(afterA, JORVUTILS_DESC_MEM_SIZE - 10000u);
    freeBlock(a, 10000u);
    EXPECT_EQ(afterA, gJorvUtilsObjects.minFreeDescMem);
    Ptr b = alloc(100u, 16u);
    EXPECT_EQ(afterA, gJorvUtilsObjects.minFreeDescMem);
    Ptr c = alloc(20000u, 16u);
    EXPECT_LT(gJorvUtilsObjects.minFreeDescMem, afterA);
    freeBlock(b, 100u);
    freeBlock(c, 20000u);
}

struct AlignCase {
    UInt32 size;
    UInt32 align;
};

std::string alignName(const AlignCase &c)
{
    // Gives names such as Size32Align16. GoogleTest wants test names of letters and digits, and
    // each must be different.
    return "Size" + std::to_string(c.size) + "Align" + std::to_string(c.align);
}
void PrintTo(const AlignCase &c, std::ostream *os) { *os << alignName(c); }

class DescMemAlignTest : public DescMemTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(DescMemAlignTest, BlocksAreAlignedAndInsideThePool)
{
    const AlignCase &c = GetParam();
    std::vector<Ptr> blocks;
    // Five blocks stay allocated together so that each new one can be compared with all before it;
    // freeing them at once could hand out the same address again.
    for (int i = 0; i < 5; i++) {
        Ptr p = alloc(c.size, c.align);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, Jorv_ptrToAddr(p) % c.align);
        EXPECT_TRUE(inPool(p, c.size));
        for (Ptr q : blocks) {
            const UInt32 a = Jorv_ptrToAddr(p), b = Jorv_ptrToAddr(q);
            // The ranges are half open, so blocks that touch do not overlap: 32 bytes at 0 and a
            // block at 32 pass.
            EXPECT_TRUE(a + c.size <= b || b + c.size <= a) << "blocks overlap";
        }
        blocks.push_back(p);
    }
    for (Ptr p : blocks) {
        freeBlock(p, c.size);
    }
}

// Includes sizes below their alignment (1 byte at 4096) and sizes that are no multiple of it (13
// at 32), where the next block cannot simply start at the end of the last.
INSTANTIATE_TEST_SUITE_P(Aligns, DescMemAlignTest,
                         ::testing::Values(AlignCase{32u, 16u}, AlignCase{12u, 16u}, AlignCase{13u, 32u},
                                           AlignCase{100u, 64u}, AlignCase{4000u, 256u}, AlignCase{1u, 4096u}),
                         [](const ::testing::TestParamInfo<AlignCase> &i) { return alignName(i.param); });

TEST_F(DescMemTest, FreeOfAForeignBlockIsRefused)
{
    static UInt8 notDescMem[64];
    Ptr mine = alloc(64u, 16u);
    Heap_Stats before;
    Heap_getStats(gJorvUtilsObjects.descMemHeap, &before);
    simtest::allowParks();
    struct Foreign {
        Ptr p;
        UInt32 size;
    };
    // The third address is the first byte behind the pool. The last case starts inside, 16 bytes
    // before the end, and runs 48 bytes past it, so a check of the start address alone would let
    // it through.
    const Foreign cases[] = {
        {notDescMem, 64u},
        {NULL, 16u},
        {gJorvUtilsDescMemPool + JORVUTILS_DESC_MEM_SIZE, 16u},
        {gJorvUtilsDescMemPool + JORVUTILS_DESC_MEM_SIZE - 16u, 64u},   /* runs past the end */
    };
    for (const Foreign &f : cases) {
        // Cleared in each round so that the count of one below belongs to this case alone.
        sim::clearParks();
        EXPECT_FALSE(sim::runInTask([&] { (void)JorvUtils_freeDescMem(f.p, f.size); }));
        ASSERT_EQ(1u, sim::parks().size());
        EXPECT_NE(std::string::npos, sim::parks()[0].text.find("inPool"));
    }
    Heap_Stats after;
    Heap_getStats(gJorvUtilsObjects.descMemHeap, &after);
    // The assertion must come before the heap is touched: both the total and the largest free size
    // have to be as they were.
    EXPECT_EQ(before.totalFreeSize, after.totalFreeSize);
    EXPECT_EQ(before.largestFreeSize, after.largestFreeSize);
    EXPECT_NE(nullptr, mine);
}

struct InitFailCase {
    const char *what;
    sim::Resource resource;
    const char *message;
};

void PrintTo(const InitFailCase &c, std::ostream *os) { *os << c.what; }

// Built on the plain test class and not on DescMemTest, whose SetUp would already have run a
// successful init.
class DescMemInitFailTest : public ::testing::Test, public ::testing::WithParamInterface<InitFailCase> {};

TEST_P(DescMemInitFailTest, TearsDownAndReportsAlloc)
{
    const InitFailCase &c = GetParam();
    // Set before the init, so the first creation of this kind of object fails.
    sim::failNth(c.resource, 1);
    Int32 status = 0;
    ASSERT_TRUE(sim::runInTask([&] { status = JorvUtils_init(NULL); }));
    EXPECT_EQ(-6, status);
    EXPECT_TRUE(sim::debugLogContains(c.message));
    EXPECT_TRUE(sim::debugLogContains("common/src/jorv_utils"));
    // Whichever object was created before the failing one must have been deleted again, and both
    // handles must be null so that nothing uses or deletes them later.
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Semaphore));
    EXPECT_EQ(0u, sim::liveCount(sim::Resource::Heap));
    EXPECT_EQ(nullptr, gJorvUtilsObjects.poolSem);
    EXPECT_EQ(nullptr, gJorvUtilsObjects.descMemHeap);
}

INSTANTIATE_TEST_SUITE_P(Kernel, DescMemInitFailTest,
                         ::testing::Values(InitFailCase{"Semaphore", sim::Resource::Semaphore,
                                                        "Pool semaphore create failed!!\n"},
                                           InitFailCase{"Heap", sim::Resource::Heap, "Desc heap create failed!!\n"}),
                         [](const ::testing::TestParamInfo<InitFailCase> &i) { return std::string(i.param.what); });

/* ------------------------------------------------------ memory utilities */
struct CmpCase {
    const char *what;
    std::vector<UInt8> a;
    std::vector<UInt8> b;
    // Must not be larger than either vector, since the compare may read that many bytes from both.
    UInt32 count;
    // The exact difference of the first unequal bytes, a minus b, and not just its sign.
    Int32 result;
};

void PrintTo(const CmpCase &c, std::ostream *os) { *os << c.what; }

class MemCmpTest : public ::testing::TestWithParam<CmpCase> {};

TEST_P(MemCmpTest, ComparesAsUnsignedBytes)
{
    const CmpCase &c = GetParam();
    EXPECT_EQ(c.result, JorvUtils_memcmp(c.a.data(), c.b.data(), c.count));
}

// 0x05 against 0x07 gives -2. 0xFF against 0x01 gives 254 (0xFE), where signed bytes would give
// -2. A count of zero gives 0 although the bytes differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemCmpTest,
    ::testing::Values(CmpCase{"ThirdByteSmaller", {1, 2, 0x05, 9}, {1, 2, 0x07, 0}, 4u, -2},
                      CmpCase{"ThirdByteLarger", {1, 2, 0x07}, {1, 2, 0x05}, 3u, 2},
                      CmpCase{"Equal", {1, 2, 3}, {1, 2, 3}, 3u, 0},
                      CmpCase{"CountZero", {1}, {2}, 0u, 0},
                      CmpCase{"Unsigned", {0xFF}, {0x01}, 1u, 0xFE},
                      CmpCase{"DifferenceBeyondCount", {1, 2, 3}, {1, 2, 4}, 2u, 0}),
    [](const ::testing::TestParamInfo<CmpCase> &i) { return std::string(i.param.what); });

TEST(MemUtilsTest, CopyAndFillBehaveAsTheStandardOnes)
{
    UInt8 src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    UInt8 dst[8] = {};
    EXPECT_EQ(static_cast<Ptr>(dst), JorvUtils_memcpy(dst, src, 5u));
    EXPECT_EQ(0, JorvUtils_memcmp(dst, src, 5u));
    // Five bytes fill indexes 0 to 4, so index 5 must still be zero. In the same way the fill of
    // three bytes must leave the copied 4 at index 3.
    EXPECT_EQ(0u, dst[5]);
    EXPECT_EQ(static_cast<Ptr>(dst), JorvUtils_memset(dst, 0xA5u, 3u));
    EXPECT_EQ(0xA5u, dst[2]);
    EXPECT_EQ(4u, dst[3]);
}

TEST(MemUtilsTest, NullPointerIsAFirmwareFault)
{
    UInt8 buf[4] = {};
    simtest::allowParks();
    EXPECT_FALSE(sim::runInTask([&] { (void)JorvUtils_memcpy(NULL, buf, 4u); }));
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find("(NULL != dest)"));
}

/* ------------------------------------------------------------------ pools */
struct Elem {
    // Six words make 24 bytes, which leaves addresses inside an element for the test of a wrong
    // free.
    UInt32 words[6];
};

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flags are filled with junk first, so a test that finds them FALSE knows that the
        // pool init has written them.
        memset(flags, 0xAA, sizeof(flags));
        JorvUtils_initPool(&params, elems, 4u, sizeof(Elem), flags);
    }
    Elem elems[4];
    UInt32 flags[4];
    JorvUtils_PoolParams params;
};

TEST_F(PoolTest, HandsOutLowestFreeElementFirst)
{
    EXPECT_EQ(4u, params.numFreeElem);
    for (UInt32 f : flags) {
        EXPECT_EQ(static_cast<UInt32>(FALSE), f);
    }
    for (UInt32 i = 0; i < 4; i++) {
        EXPECT_EQ(static_cast<Ptr>(&elems[i]), JorvUtils_alloc(&params, sizeof(Elem)));
    }
    // Even a request smaller than an element fails once no element is free; elements are not
    // divided.
    EXPECT_EQ(nullptr, JorvUtils_alloc(&params, 4u));
    EXPECT_EQ(0u, params.numFreeElem);

    EXPECT_EQ(0, JorvUtils_free(&params, &elems[1]));
    EXPECT_EQ(1u, params.numFreeElem);
    // The size only has to fit. One byte gets a whole element, and the hole at index 1 is the
    // lowest free one.
    EXPECT_EQ(static_cast<Ptr>(&elems[1]), JorvUtils_alloc(&params, 1u));
}

TEST_F(PoolTest, AddressInsideAnElementIsNotAnElement)
{
    ASSERT_NE(nullptr, JorvUtils_alloc(&params, sizeof(Elem)));
    // This address lies 8 bytes into a taken element. The free must match element starts exactly,
    // or it would release element 0 through a wrong pointer.
    EXPECT_EQ(-1, JorvUtils_free(&params, &elems[0].words[2]));
    UInt32 outside = 0;
    EXPECT_EQ(-1, JorvUtils_free(&params, &outside));
    EXPECT_EQ(3u, params.numFreeElem);
    EXPECT_EQ(static_cast<UInt32>(TRUE), flags[0]);
}

/* A run of elements in one walk: the lowest free ones, or none at all
 * when the pool has fewer (their count told), whatever holes lie between. */
TEST_F(PoolTest, ManyAtOnceTakeTheLowestFreeOrNone)
{
    struct Case {
        std::vector<UInt32> takenBefore;
        UInt32 n;
        // Equals n when the run was granted, and otherwise the smaller number of elements that
        // were free.
        UInt32 answer;
        std::vector<UInt32> got;
    };
    // With 0 and 2 taken, a run of two gets 1 and 3. A run of three answers 2 and takes nothing,
    // so the caller has no partial run to undo.
    const std::vector<Case> cases = {
        {{}, 4u, 4u, {0u, 1u, 2u, 3u}},
        {{}, 1u, 1u, {0u}},
        {{1u}, 2u, 2u, {0u, 2u}},
        {{0u, 2u}, 2u, 2u, {1u, 3u}},
        {{0u, 2u}, 3u, 2u, {}},
        {{0u, 1u, 2u, 3u}, 1u, 0u, {}},
        {{3u}, 4u, 3u, {}},
    };
    for (size_t c = 0; c < cases.size(); c++) {
        JorvUtils_initPool(&params, elems, 4u, sizeof(Elem), flags);
        for (UInt32 i : cases[c].takenBefore) {
            // Holes are made by hand, so the flag and the free count must change together or the
            // pool would contradict itself.
            flags[i] = TRUE;
            params.numFreeElem--;
        }
        std::vector<UInt32> before(flags, flags + 4);
        Elem *got[4] = {nullptr, nullptr, nullptr, nullptr};
        // No case answers 99, so a call that did not run shows up.
        UInt32 answer = 99u;
        ASSERT_TRUE(sim::runInTask([&] { answer = JorvUtils_allocMany(&params, cases[c].n, got); })) << c;
        EXPECT_EQ(cases[c].answer, answer) << c;
        if (cases[c].got.empty()) {
            EXPECT_EQ(before, std::vector<UInt32>(flags, flags + 4)) << c;
            EXPECT_EQ(4u - cases[c].takenBefore.size(), params.numFreeElem) << c;
            for (Elem *e : got) {
                EXPECT_EQ(nullptr, e) << c;
            }
            continue;
        }
        EXPECT_EQ(4u - cases[c].takenBefore.size() - cases[c].n, params.numFreeElem) << c;
        for (UInt32 k = 0; k < 4u; k++) {
            // Entries behind the granted run must still be null: the call may write only n
            // pointers.
            EXPECT_EQ((k < cases[c].got.size()) ? &elems[cases[c].got[k]] : nullptr, got[k]) << c << " " << k;
        }
        for (UInt32 i : cases[c].got) {
            EXPECT_EQ(static_cast<UInt32>(TRUE), flags[i]) << c;
        }
    }
}

struct PoolFaultCase {
    const char *what;
    const char *expr;
};

void PrintTo(const PoolFaultCase &c, std::ostream *os) { *os << c.what; }

class PoolFaultTest : public PoolTest, public ::testing::WithParamInterface<PoolFaultCase> {};

TEST_P(PoolFaultTest, MisuseTripsTheAssertion)
{
    const std::string what = GetParam().what;
    simtest::allowParks();
    EXPECT_FALSE(sim::runInTask([&] {
        if (what == "DoubleFree") {
            // The first free is valid and brings the count back to 4. The second must park before
            // it counts the element again, or the pool would claim five free of four.
            Ptr p = JorvUtils_alloc(&params, 4u);
            (void)JorvUtils_free(&params, p);
            (void)JorvUtils_free(&params, p);
        } else {
            (void)JorvUtils_alloc(&params, sizeof(Elem) + 1u);
        }
    }));
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find(GetParam().expr));
    // Holds for both cases: the oversized request of 25 bytes parks before it takes an element.
    EXPECT_EQ(4u, params.numFreeElem);
}

INSTANTIATE_TEST_SUITE_P(Cases, PoolFaultTest,
                         ::testing::Values(PoolFaultCase{"DoubleFree", "TRUE == params->flag[cnt]"},
                                           PoolFaultCase{"Oversized", "size <= params->elemSize"}),
                         [](const ::testing::TestParamInfo<PoolFaultCase> &i) { return std::string(i.param.what); });

} // namespace
