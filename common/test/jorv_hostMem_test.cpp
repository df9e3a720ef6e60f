/*
 * The check of addresses from the host: non-NULL, 4-byte aligned, wholly
 * inside an installed host-shared region or inside memory the platform hook
 * declares shared. (The image's own regions: firmware/test/jorv_memoryMap_test.)
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/src/jorv_hostMem.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

TEST(HostAddrHook, HostSharedMemoryPassesOnlyWithThePlatformsWindow)
{
    void *rec = sim::host::alloc(36, 8);
    const UInt32 addr = sim::host::addrOf(rec);
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    EXPECT_FALSE(Jorv_hostMemIsValid(addr, 36)) << "without the platform's window";
    sim::installHostMemHook();
    EXPECT_TRUE(Jorv_hostMemIsValid(addr, 36));
    EXPECT_FALSE(Jorv_hostMemIsValid(addr + 2u, 4)) << "unaligned";
    EXPECT_FALSE(Jorv_hostMemIsValid(addr, sim::host::HOST_MEM_SIZE + 4u)) << "runs past the region";
    int local = 0;
    EXPECT_FALSE(Jorv_hostPtrIsValid(&local, 4)) << "firmware-private memory";
    sim::powerOnReset();
    EXPECT_TRUE(Jorv_hostMemIsValid(addr, 36)) << "the window is declared again after a reset";
}

/* -------------------------------------------------- installed regions */

/* Host memory at 0x1000..0x2000 and 0x5000..0x6000 (given in two touching
 * halves), firmware memory at 0x2000..0x3000 and 0x4000..0x5000 (given as
 * two overlapping parts), out of order. */
const Jorv_HostMemRegion kRegions[] = {
    {0x5800u, 0x800u, 1u}, {0x4000u, 0xC00u, 0u}, {0x1000u, 0x1000u, 1u},
    {0x4800u, 0x800u, 0u}, {0x2000u, 0x1000u, 0u}, {0x5000u, 0x800u, 1u},
};

/* The platform claims 0x3000..0x8000 for the host, across a firmware region. */
constexpr UInt32 kWindowAddr = 0x3000u;
constexpr UInt32 kWindowSize = 0x5000u;

struct SpanCase {
    const char *what;
    UInt32 addr;
    UInt32 span;
};

const SpanCase kSpanCases[] = {
    {"host region start", 0x1000u, 0x1000u},
    {"host region last word", 0x1FFCu, 4u},
    {"firmware region", 0x2000u, 0u},
    {"firmware region end", 0x2FFCu, 0u},
    {"platform window up to the next firmware region", 0x3000u, 0x1000u},
    {"overlapping firmware parts, merged", 0x4BFCu, 0u},
    {"touching host halves and the window, merged", 0x5000u, 0x3000u},
    {"platform window above every region", 0x6000u, 0x2000u},
    {"outside everything", 0x9000u, 0u},
    {"unaligned", 0x1002u, 0u},
    {"NULL", 0u, 0u},
};

void PrintTo(const SpanCase &c, std::ostream *os) { *os << c.what; }

class HostMemSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(HostMemSpanTest, TheSpanEndsAtTheFirstByteTheHostMayNotUse)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(kWindowAddr, kWindowSize);
    const SpanCase &c = GetParam();
    EXPECT_EQ(c.span, Jorv_hostMemSpan(c.addr)) << c.what;
    if (c.span >= 4u) {
        EXPECT_TRUE(Jorv_hostMemIsValid(c.addr, c.span)) << c.what;
        EXPECT_FALSE(Jorv_hostMemIsValid(c.addr, c.span + 1u)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostMemSpanTest, ::testing::ValuesIn(kSpanCases));

TEST(HostMemRegions, WhereAHostRegionOverlapsAFirmwareOneTheFirmwareKeepsIt)
{
    const Jorv_HostMemRegion overlapping[] = {{0x1000u, 0x1000u, 1u}, {0x1800u, 0x1000u, 0u}};
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    ASSERT_EQ(0, Jorv_hostMemSetRegions(overlapping, 2u));
    EXPECT_EQ(0x800u, Jorv_hostMemSpan(0x1000u));
    EXPECT_FALSE(Jorv_hostMemIsValid(0x1800u, 4u));
    EXPECT_FALSE(Jorv_hostBufferIsValid(0x17FCu, 8u));
    /* Too many regions: none is installed. */
    Jorv_HostMemRegion many[JORV_HOSTMEM_MAX_REGIONS + 1u] = {};
    for (UInt32 i = 0; i <= JORV_HOSTMEM_MAX_REGIONS; i++) {
        many[i] = {0x10000u * (i + 1u), 0x100u, 0u};
    }
    EXPECT_EQ(-1, Jorv_hostMemSetRegions(many, JORV_HOSTMEM_MAX_REGIONS + 1u));
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x10000u, 4u));
    EXPECT_EQ(0, Jorv_hostMemSetRegions(NULL, 0u));
}

/* A check answered from the last region that answered is the same answer. */
TEST(HostMemRegions, TheRememberedRegionNeverWidensAnAnswer)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(kWindowAddr, kWindowSize);
    EXPECT_EQ(0x1000u, Jorv_hostMemSpan(0x1000u));
    EXPECT_EQ(0u, Jorv_hostMemSpan(0x2000u)) << "firmware region right after the remembered one";
    EXPECT_EQ(0x10u, Jorv_hostMemSpan(0x1FF0u));
    EXPECT_EQ(0u, Jorv_hostMemSpan(0x0FFCu)) << "just below the remembered one";
    EXPECT_EQ(0x2000u, Jorv_hostMemSpan(0x6000u));
    EXPECT_EQ(0u, Jorv_hostMemSpan(0x8000u)) << "just above";
    ASSERT_EQ(0, Jorv_hostMemSetRegions(NULL, 0u));
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    EXPECT_EQ(0u, Jorv_hostMemSpan(0x6000u)) << "nothing remembered across a new table";
}

TEST(HostMemRegions, BuffersMayCrossHostMemoryButNoByteOfTheFirmwares)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x1000u, 0x1000u));
    EXPECT_FALSE(Jorv_hostBufferIsValid(0x1000u, 0x1001u)) << "last byte in firmware memory";
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x3000u, 0x1000u)) << "between regions";
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x5000u, 0x1000u)) << "host memory";
    EXPECT_FALSE(Jorv_hostBufferIsValid(0x0F00u, 0x5000u)) << "spans a firmware region";
    EXPECT_TRUE(Jorv_hostBufferIsValid(0x5001u, 3u)) << "any alignment";
    EXPECT_FALSE(Jorv_hostBufferIsValid(0u, 16u));
    EXPECT_FALSE(Jorv_hostBufferIsValid(0xFFFFFFF0u, 0x20u)) << "wraps";
}

TEST(HostMemHelpers, OptionalRecordsAndByteArrays)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(0u, 0u);
    EXPECT_TRUE(Jorv_hostOptPtrIsValid(NULL, 64u));
    EXPECT_TRUE(Jorv_hostOptPtrIsValid(Jorv_addrToPtr(0x1000u), 64u));
    EXPECT_FALSE(Jorv_hostOptPtrIsValid(Jorv_addrToPtr(0x2000u), 4u));
    /* A byte array may start anywhere inside host memory. */
    EXPECT_TRUE(Jorv_hostArrayIsValid(Jorv_addrToPtr(0x1003u), 0xFFDu, 1u));
    EXPECT_FALSE(Jorv_hostArrayIsValid(Jorv_addrToPtr(0x1003u), 0xFFEu, 1u));
    EXPECT_FALSE(Jorv_hostArrayIsValid(Jorv_addrToPtr(0x1002u), 2u, 2u)) << "wider elements stay aligned";
    EXPECT_FALSE(Jorv_hostArrayIsValid(Jorv_addrToPtr(0x1000u), 0x40000000u, 8u)) << "size computed wide";
}

} // namespace

/* A plane is pitch x lines bytes from its start (half the lines for 4:2:0
 * chroma, and for one field of an interlaced picture). Host memory here
 * runs from 0x5000 to 0x8000 (the platform's window). */
TEST(HostMemHelpers, PlanesAreCheckedWholeForTheFormat)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(kWindowAddr, kWindowSize);
    TRLX_Format f = {};
    f.height = 0x30u;
    f.pitch[0] = 0x100u; /* 0x3000 bytes */
    f.pitch[1] = 0x100u;
    f.dataFormat = TRLX_DF_YUV420SP_UV;
    const struct {
        UInt32 addr, plane;
        Bool oneField, merged, ok;
        const char *what;
    } cases[] = {
        {0x5000u, 0u, FALSE, FALSE, TRUE, "the whole luma plane"},
        {0x5010u, 0u, FALSE, FALSE, FALSE, "one line past the end"},
        {0x5008u, 0u, FALSE, FALSE, FALSE, "not 16-byte aligned"},
        {0x6800u, 1u, FALSE, FALSE, TRUE, "4:2:0 chroma: half the lines"},
        {0x6810u, 1u, FALSE, FALSE, FALSE, "chroma one line past"},
        {0x6800u, 0u, TRUE, FALSE, TRUE, "a separate field: half the lines"},
        {0x5100u, 0u, TRUE, TRUE, TRUE, "field 1 of a merged frame: every other line from the second"},
        {0x5110u, 0u, TRUE, TRUE, FALSE, "merged field one line too far"},
        {0x0u, 0u, FALSE, FALSE, FALSE, "no buffer"},
    };
    for (const auto &c : cases) {
        f.fieldMerged[c.plane] = c.merged;
        EXPECT_EQ(c.ok, Jorv_hostPlaneIsValid(Jorv_addrToPtr(c.addr), &f, c.plane, c.oneField)) << c.what;
    }
    f.pitch[0] = 0x10000000u;
    EXPECT_FALSE(Jorv_hostPlaneIsValid(Jorv_addrToPtr(0x5000u), &f, 0u, FALSE)) << "pitch x lines past 4 GB";
    ASSERT_EQ(0, Jorv_hostMemSetRegions(NULL, 0u));
    Jorv_hostMemSetPlatformWindow(0u, 0u);
}

/* ------------------------------------------------------------- the door */

namespace {

class HostDoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::powerOnReset();
        sim::installHostMemHook();
    }
    void TearDown() override { sim::powerOnReset(); }

    /* The last `size` bytes of the simulated host's memory. */
    static UInt8 *atEnd(UInt32 size)
    {
        const UInt32 base = sim::host::addrOf(sim::host::memBase());
        return static_cast<UInt8 *>(Jorv_addrToPtr(base + sim::host::HOST_MEM_SIZE - size));
    }
};

TEST_F(HostDoorTest, ARecordIsCopiedWholeOrNotAtAll)
{
    UInt32 *rec = static_cast<UInt32 *>(sim::host::alloc(16, 4));
    for (UInt32 i = 0; i < 4; i++) {
        rec[i] = 0x11111111u * (i + 1u);
    }
    UInt32 copy[4] = {};
    ASSERT_EQ(TRLX_SOK, Jorv_hostRead(copy, rec, sizeof(copy)));
    EXPECT_EQ(0x44444444u, copy[3]);

    /* Refused: nothing of the destination changes. */
    UInt32 untouched[4] = {7u, 7u, 7u, 7u};
    UInt8 *last8 = atEnd(8);
    int firmwareLocal[4] = {};
    const struct {
        const void *host;
        const char *what;
    } refused[] = {
        {NULL, "NULL"},
        {reinterpret_cast<const UInt8 *>(rec) + 2, "misaligned"},
        {last8, "runs past the end of host memory"},
        {firmwareLocal, "firmware memory"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(TRLX_EBADARGS, Jorv_hostRead(untouched, c.host, sizeof(untouched))) << c.what;
        EXPECT_EQ(7u, untouched[0]) << c.what;
        EXPECT_EQ(7u, untouched[3]) << c.what;
    }
    EXPECT_EQ(TRLX_SOK, Jorv_hostRead(untouched, last8, 8u)) << "the last bytes themselves";
}

/* The read-once reader: the records after one just read are read without a
 * search, but only as far as host memory goes and never over a record read
 * before; a record named again is its first read's bytes. */
TEST_F(HostDoorTest, AReadOnceReaderReadsEachRecordOnceAndOnlyWithinHostMemory)
{
    static Jorv_HostReadOnceStore<16u, 64u> store;
    Jorv_HostReadOnce r;
    Jorv_hostReadOnceInit(&r, &store);
    UInt8 *end = atEnd(64) + 64;
    UInt32 *w = reinterpret_cast<UInt32 *>(end - 64);
    for (UInt32 i = 0; i < 16u; i++) {
        w[i] = 0x100u + i;
    }
    UInt32 got[4] = {};
    ASSERT_EQ(TRLX_SOK, Jorv_hostReadOnce(&r, got, &w[0], 8u));
    ASSERT_EQ(TRLX_SOK, Jorv_hostReadOnceKept(&r, got, &w[2], 8u)) << "just after it";
    EXPECT_EQ(0x103u, got[1]);
    struct {
        const void *host;
        UInt32 size;
        const void *over; /* the record it lies over (NULL: none) */
        const char *what;
    } refused[] = {
        {end - 4, 8u, NULL, "past the end of host memory, after the free bytes"},
        {reinterpret_cast<UInt8 *>(&w[4]) + 2, 4u, NULL, "misaligned, just after"},
        {&w[3], 8u, &w[2], "over the record just read"},
        {&w[1], 4u, &w[0], "inside the first record"},
    };
    for (const auto &c : refused) {
        UInt32 untouched[4] = {7u, 7u, 7u, 7u};
        EXPECT_EQ(TRLX_EBADARGS, Jorv_hostReadOnceKept(&r, untouched, c.host, c.size)) << c.what;
        EXPECT_EQ(7u, untouched[0]) << c.what;
        Bool full = TRUE;
        EXPECT_EQ(Jorv_ptrToAddr(c.over), Jorv_hostReadOnceRefusal(&r, Jorv_ptrToAddr(c.host), c.size, TRUE, &full))
            << c.what;
        EXPECT_FALSE(full) << c.what;
    }
    /* Just after the second record and whole, up to the last byte. */
    ASSERT_EQ(TRLX_SOK, Jorv_hostReadOnceKept(&r, got, &w[4], 16u));
    UInt32 tail[10] = {};
    EXPECT_EQ(TRLX_EBADARGS, Jorv_hostReadOnceKept(&r, tail, &w[8], 36u)) << "4 bytes past the end";
    ASSERT_EQ(TRLX_SOK, Jorv_hostReadOnceKept(&r, tail, &w[8], 32u)) << "to the last byte";
    EXPECT_EQ(0x10Fu, tail[7]);
    /* Named again: the first read's bytes, whatever the host wrote since. */
    w[0] = 0xBADu;
    w[5] = 0xBADu;
    UInt32 again[4] = {};
    ASSERT_EQ(TRLX_SOK, Jorv_hostReadOnce(&r, again, &w[0], 8u));
    EXPECT_EQ(0x100u, again[0]) << "from the reader's copy";
    ASSERT_EQ(TRLX_SOK, Jorv_hostReadOnceKept(&r, again, &w[4], 16u));
    EXPECT_EQ(0x105u, again[1]) << "from the caller's copy";
    int firmwareLocal[2] = {};
    EXPECT_EQ(TRLX_EBADARGS, Jorv_hostReadOnceKept(&r, again, firmwareLocal, 8u));
}

TEST_F(HostDoorTest, AnAnswerIsWrittenWholeOrNotAtAll)
{
    UInt8 *last8 = atEnd(8);
    memset(last8, 0x5A, 8);
    const UInt32 answer[4] = {1u, 2u, 3u, 4u};
    EXPECT_EQ(TRLX_EBADARGS, Jorv_hostWrite(last8, answer, sizeof(answer)));
    EXPECT_EQ(0x5Au, last8[0]) << "no byte written by a refused write";
    EXPECT_EQ(TRLX_SOK, Jorv_hostWrite(last8, answer, 8u));
    EXPECT_EQ(2u, reinterpret_cast<UInt32 *>(last8)[1]);

    /* One field of a record the host owns otherwise. */
    TRLX_SubFrameInfo *sfi = static_cast<TRLX_SubFrameInfo *>(sim::host::alloc(sizeof(TRLX_SubFrameInfo), 4));
    sfi->subFrameNum = 9u;
    EXPECT_EQ(TRLX_SOK, JORV_HOST_WRITE_FIELD(sfi, TRLX_SubFrameInfo, numOutLines, 200u));
    EXPECT_EQ(200u, sfi->numOutLines);
    EXPECT_EQ(9u, sfi->subFrameNum);
    EXPECT_EQ(TRLX_EBADARGS, JORV_HOST_WRITE_FIELD(static_cast<TRLX_SubFrameInfo *>(NULL), TRLX_SubFrameInfo,
                                                   numOutLines, 1u));
}

TEST_F(HostDoorTest, ByteArraysMayStartAnywhereWiderElementsMayNot)
{
    UInt8 *bytes = static_cast<UInt8 *>(sim::host::alloc(8, 4));
    for (UInt32 i = 0; i < 8; i++) {
        bytes[i] = static_cast<UInt8>(i);
    }
    UInt8 three[3] = {};
    ASSERT_EQ(TRLX_SOK, Jorv_hostReadArray(three, bytes + 1, 3u, 1u));
    EXPECT_EQ(3u, three[2]);
    const UInt8 back[3] = {0xA0u, 0xA1u, 0xA2u};
    ASSERT_EQ(TRLX_SOK, Jorv_hostWriteArray(bytes + 5, back, 3u, 1u));
    EXPECT_EQ(0xA2u, bytes[7]);
    UInt16 halves[2] = {};
    EXPECT_EQ(TRLX_EBADARGS, Jorv_hostReadArray(halves, bytes + 1, 2u, 2u));
    EXPECT_EQ(TRLX_EBADARGS, Jorv_hostReadArray(halves, bytes, 0x40000000u, 8u)) << "size computed wide";
}

TEST_F(HostDoorTest, ADequeueAnswerWritesTheFramesAndTheCountOnly)
{
    TRLX_FrameList *list = static_cast<TRLX_FrameList *>(sim::host::alloc(sizeof(TRLX_FrameList), 4));
    int hostsOwn = 0;
    list->appData = &hostsOwn;
    list->perListCfg = &hostsOwn;
    list->frames[2] = reinterpret_cast<TRLX_Frame *>(0x1234u);
    TRLX_Frame *frames[2] = {reinterpret_cast<TRLX_Frame *>(0x1000u), reinterpret_cast<TRLX_Frame *>(0x2000u)};
    ASSERT_EQ(TRLX_SOK, Jorv_hostWriteFrames(list, frames, 2u));
    EXPECT_EQ(2u, list->numFrames);
    EXPECT_EQ(frames[1], list->frames[1]);
    EXPECT_EQ(reinterpret_cast<TRLX_Frame *>(0x1234u), list->frames[2]) << "entries past the count are the host's";
    EXPECT_EQ(&hostsOwn, list->appData);
    EXPECT_EQ(&hostsOwn, list->perListCfg);
    EXPECT_EQ(TRLX_EBADARGS, Jorv_hostWriteFrames(list, frames, TRLX_MAX_TRLV_FRAME_PTR + 1u));
    EXPECT_EQ(2u, list->numFrames);
    EXPECT_EQ(TRLX_EBADARGS, Jorv_hostWriteFrames(reinterpret_cast<TRLX_FrameList *>(atEnd(200)), frames, 1u))
        << "the whole list record must lie in host memory";
}

} // namespace

/* The bytes the hardware moves of a plane: lines one pitch x line skip
 * apart, the last one lineBytes long. */
TEST(HostMemSizeRules, APlaneSpansItsLinesAndLineSkips)
{
    const struct {
        UInt32 pitch, lineBytes, lines, skip;
        UInt64 span;
        const char *what;
    } cases[] = {
        {1920u, 1920u, 1080u, 1u, 1920ull * 1080u, "a progressive plane"},
        {1440u, 1440u, 240u, 2u, 1440ull * 479u, "a field of a merged frame spans every other line"},
        {2048u, 1440u, 2u, 1u, 2048u + 1440u, "the last line only as wide as the hardware moves"},
        {1920u, 1920u, 1u, 2u, 1920u, "one line"},
        {1920u, 1920u, 0u, 1u, 1u, "no lines: one byte"},
        {0x10000u, 0x10000u, 0x10001u, 1u, JORV_HOSTMEM_SPAN_TOO_BIG, "past 4 GB"},
        {0x80000000u, 16u, 2u, 2u, JORV_HOSTMEM_SPAN_TOO_BIG, "pitch x skip past 4 GB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.span, Jorv_hostPlaneSpan(c.pitch, c.lineBytes, c.lines, c.skip)) << c.what;
    }
    EXPECT_EQ(540u, Jorv_hostPlaneLines(TRLX_DF_YUV420SP_UV, 1u, 1080u));
    EXPECT_EQ(241u, Jorv_hostPlaneLines(TRLX_DF_YUV420SP_VU, 1u, 481u)) << "rounded up";
    EXPECT_EQ(1080u, Jorv_hostPlaneLines(TRLX_DF_YUV420SP_UV, 0u, 1080u)) << "luma";
    EXPECT_EQ(1080u, Jorv_hostPlaneLines(TRLX_DF_YUV422SP_UV, 1u, 1080u)) << "4:2:2 chroma: every line";
    UInt32 lines = 0;
    UInt32 skip = 0;
    Jorv_hostFieldLines(480u, TRUE, &lines, &skip);
    EXPECT_EQ(240u, lines);
    EXPECT_EQ(2u, skip);
    Jorv_hostFieldLines(481u, FALSE, &lines, &skip);
    EXPECT_EQ(240u, lines);
    EXPECT_EQ(1u, skip);
}

TEST(HostMemSizeRules, APlaneIsAlignedAndWholeInHostMemory)
{
    ASSERT_EQ(0, Jorv_hostMemSetRegions(kRegions, 6u));
    Jorv_hostMemSetPlatformWindow(kWindowAddr, kWindowSize);
    /* Host memory from 0x5000 to 0x8000. */
    EXPECT_TRUE(Jorv_hostPlaneSpanIsValid(0x5000u, 0x100u, 0x100u, 0x30u, 1u));
    EXPECT_FALSE(Jorv_hostPlaneSpanIsValid(0x5010u, 0x100u, 0x100u, 0x30u, 1u));
    EXPECT_TRUE(Jorv_hostPlaneSpanIsValid(0x5000u, 0x100u, 0x100u, 0x18u, 2u)) << "47 lines of a merged field";
    EXPECT_TRUE(Jorv_hostPlaneSpanIsValid(0x5100u, 0x100u, 0x100u, 0x18u, 2u)) << "ends at the last byte";
    EXPECT_FALSE(Jorv_hostPlaneSpanIsValid(0x5110u, 0x100u, 0x100u, 0x18u, 2u));
    EXPECT_FALSE(Jorv_hostPlaneSpanIsValid(0x5008u, 0x100u, 0x100u, 1u, 1u)) << "not 16-byte aligned";
    EXPECT_FALSE(Jorv_hostPlaneSpanIsValid(0x5000u, 0x80000000u, 16u, 3u, 1u)) << "past 4 GB";
    ASSERT_EQ(0, Jorv_hostMemSetRegions(NULL, 0u));
    Jorv_hostMemSetPlatformWindow(0u, 0u);
}

/* Records a command reads together: apart, or one laid over another (or
 * over the list that names them), or named twice. */
TEST(HostRecordsApart, ATableOfLayouts)
{
    struct Case {
        const char *name;
        UInt32 a, b;      /* two records of 16 bytes (0: NULL) */
        UInt32 other;     /* a record of 32 bytes (0: none) */
        Bool twiceOk;
        Bool apart;
    } cases[] = {
        {"side by side", 0x1000u, 0x1010u, 0x2000u, FALSE, TRUE},
        {"one byte over the next", 0x1000u, 0x100Fu, 0u, FALSE, FALSE},
        {"inside the list", 0x1000u, 0x2010u, 0x2000u, FALSE, FALSE},
        {"ending where the list starts", 0x1FF0u, 0x3000u, 0x2000u, FALSE, TRUE},
        {"the list's last byte", 0x201Fu, 0x3000u, 0x2000u, FALSE, FALSE},
        {"named twice", 0x1000u, 0x1000u, 0u, FALSE, FALSE},
        {"named twice, the caller's to refuse", 0x1000u, 0x1000u, 0u, TRUE, TRUE},
        {"NULL entries", 0u, 0u, 0x2000u, FALSE, TRUE},
        {"at the top of the address space", 0xFFFFFFF0u, 0xFFFFFFE8u, 0u, FALSE, FALSE},
    };
    for (const Case &c : cases) {
        const void *recs[2] = {Jorv_addrToPtr(c.a), Jorv_addrToPtr(c.b)};
        EXPECT_EQ(c.apart, Jorv_hostRecordsApart(recs, 2u, 16u, Jorv_addrToPtr(c.other), 32u, c.twiceOk)) << c.name;
    }
}

/* ------------------------------------------------------------ span sets */

namespace {

/* The check the span set answers, pair by pair over every span kept (in
 * 64 bits): the addresses of the spans the size bytes at addr share a byte
 * with, the same span left out when sameOk. */
struct PairwiseSpans {
    std::vector<std::pair<UInt32, UInt32>> kept;
    std::vector<UInt32> laidOver(UInt32 addr, UInt32 size, Bool sameOk) const
    {
        std::vector<UInt32> over;
        const UInt64 lo = addr;
        const UInt64 hi = lo + size;
        for (const auto &k : kept) {
            const UInt64 slo = k.first;
            const UInt64 shi = slo + k.second;
            const bool same = (slo == lo) && (shi == hi);
            if ((!same || (TRUE != sameOk)) && (lo < shi) && (slo < hi)) {
                over.push_back(k.first);
            }
        }
        return over;
    }
    bool holds(UInt32 addr, UInt32 size) const
    {
        for (const auto &k : kept) {
            if ((k.first == addr) && (k.second == size)) {
                return true;
            }
        }
        return false;
    }
};

struct SpanStep {
    UInt32 addr;
    UInt32 size;
};

/* A layout: records read in this order, each checked and (when apart)
 * kept, as a command reads them; sameOk as the memory-to-memory reader
 * (a record named again is its first read) or not (capture). */
struct SpanLayout {
    const char *name;
    std::vector<SpanStep> (*steps)();
    Bool sameOk;
};

std::vector<SpanStep> touchingAndInside()
{
    return {{0x1000u, 16u}, {0x0FF0u, 16u}, {0x1010u, 16u}, {0x0FF1u, 16u}, {0x101Fu, 4u}, {0x1004u, 4u},
            {0x0FE0u, 0x60u}, {0x1000u, 16u}, {0x1000u, 8u}, {0x1008u, 8u}, {0x1030u, 16u}, {0x1020u, 16u},
            {0x1040u, 1u}, {0x1041u, 1u}, {0x1040u, 2u}, {0x0F00u, 0xF0u}, {0x0EFFu, 2u}};
}

/* Empty records: apart from everything but the inside of a span. */
std::vector<SpanStep> emptyRecords()
{
    return {{0x2000u, 16u}, {0x2000u, 0u}, {0x2010u, 0u}, {0x2008u, 0u}, {0x2010u, 0u}, {0x1FFFu, 2u},
            {0x2010u, 4u}, {0x200Fu, 0u}, {0x3000u, 0u}, {0x2FFCu, 8u}, {0x3000u, 4u}, {0x1u, 0u}};
}

/* Near 4 GB: a span that ends at 4 GB, records whose end wraps past it. */
std::vector<SpanStep> atTheTop()
{
    return {{0xFFFFFFF0u, 16u}, {0xFFFFFFE0u, 16u}, {0xFFFFFFF8u, 0x100u}, {0xFFFFFFFFu, 1u}, {0xFFFFFFD0u, 0x40u},
            {0xFFFFFF00u, 0xE0u}, {0xFFFFFEF0u, 0x20000000u}, {0x10u, 0xFFFFFFF0u}, {0xFFFFFFF0u, 16u},
            {0x80000000u, 0x80000000u}, {0x7FFFFFF0u, 16u}};
}

/* 600 records of 8 to 64 bytes laid out by a fixed pseudo-random order in
 * 16 KB: many overlap, many are kept, the searches jump about. */
std::vector<SpanStep> scattered()
{
    std::vector<SpanStep> v;
    UInt32 x = 12345u;
    for (UInt32 i = 0; i < 600u; i++) {
        x = x * 1103515245u + 12345u;
        const UInt32 addr = 0x40000u + (((x >> 8) % 0x4000u) & ~3u);
        x = x * 1103515245u + 12345u;
        v.push_back({addr, 8u + (((x >> 16) % 57u) & ~3u)});
    }
    return v;
}

/* Records of a request as hosts lay them out: 64 positions, each a frame
 * pair and a run-time record with four records, read frames first, then
 * records, with a record laid over another at some positions; and the same
 * kinds in arrays of their own (each kind in a region). */
std::vector<SpanStep> interleaved(bool arrays)
{
    std::vector<SpanStep> v;
    auto at = [arrays](UInt32 pos, UInt32 kind) {
        return arrays ? (0x100000u + (kind * 0x2000u) + (pos * 64u)) : (0x100000u + (pos * 0x200u) + (kind * 64u));
    };
    for (UInt32 p = 0; p < 64u; p++) {
        v.push_back({at(p, 0u), 60u});
        v.push_back({at(p, 1u), 60u});
    }
    for (UInt32 p = 0; p < 64u; p++) {
        v.push_back({at(p, 2u), 16u});
        for (UInt32 m = 3u; m < 7u; m++) {
            v.push_back({at(p, m), 24u});
        }
        if (0u == (p % 9u)) {
            v.push_back({at(p / 2u, 1u) + 56u, 8u}); /* over a frame's last word */
            v.push_back({at(p, 2u), 16u});           /* the same record again */
        }
    }
    return v;
}
std::vector<SpanStep> positionsTogether() { return interleaved(false); }
std::vector<SpanStep> kindsInArrays() { return interleaved(true); }

/* Descending, then ascending between them, then far jumps back and forth. */
std::vector<SpanStep> orders()
{
    std::vector<SpanStep> v;
    for (UInt32 i = 0; i < 200u; i++) {
        v.push_back({0x200000u + ((199u - i) * 32u), 16u});
    }
    for (UInt32 i = 0; i < 200u; i++) {
        v.push_back({0x200000u + (i * 32u) + 16u, 16u});
    }
    for (UInt32 i = 0; i < 100u; i++) {
        v.push_back({((0u == (i & 1u)) ? 0x300000u : 0x100u) + (i * 8u), 8u});
        v.push_back({0x200000u + (((i * 37u) % 400u) * 16u) + 4u, 4u});
    }
    return v;
}

const SpanLayout kSpanLayouts[] = {
    {"touching and inside", touchingAndInside, TRUE},
    {"touching and inside, the same record refused", touchingAndInside, FALSE},
    {"empty records", emptyRecords, TRUE},
    {"empty records, the same record refused", emptyRecords, FALSE},
    {"at the top of the address space", atTheTop, TRUE},
    {"at the top of the address space, the same record refused", atTheTop, FALSE},
    {"scattered", scattered, TRUE},
    {"scattered, the same record refused", scattered, FALSE},
    {"a request's positions together", positionsTogether, TRUE},
    {"a request's kinds of records in arrays", kindsInArrays, TRUE},
    {"descending, ascending between, jumping", orders, FALSE},
};

class SpanSetTest : public ::testing::TestWithParam<SpanLayout> {};

TEST_P(SpanSetTest, RefusesWhatThePairwiseCheckRefuses)
{
    const SpanLayout &c = GetParam();
    static Jorv_HostSpanPool<1024u> pool;
    Jorv_HostSpans set;
    Jorv_hostSpansInit(&set, &pool);
    PairwiseSpans ref;
    UInt32 k = 0;
    for (const SpanStep &s : c.steps()) {
        SCOPED_TRACE(::testing::Message() << "record " << k++ << " at 0x" << std::hex << s.addr << " of " << std::dec
                                          << s.size << " bytes");
        const std::vector<UInt32> over = ref.laidOver(s.addr, s.size, c.sameOk);
        const UInt32 got = Jorv_hostSpansLaidOver(&set, s.addr, s.size, c.sameOk);
        if (over.empty()) {
            EXPECT_EQ(0u, got);
        } else {
            EXPECT_NE(over.end(), std::find(over.begin(), over.end(), got)) << "answered 0x" << std::hex << got;
        }
        /* Meet answers the same with the same record counted. */
        const bool meets = !ref.laidOver(s.addr, s.size, FALSE).empty();
        EXPECT_EQ(meets, JORV_HOST_SPAN_NONE != Jorv_hostSpansMeet(&set, s.addr, s.size));
        if (!over.empty() || ((TRUE == c.sameOk) && meets)) {
            continue; /* refused, or the same record: read once already */
        }
        ASSERT_NE(static_cast<UInt32>(JORV_HOST_SPAN_NONE), Jorv_hostSpansAdd(&set, s.addr, s.size));
        ref.kept.push_back({s.addr, s.size});
        EXPECT_EQ(0u, Jorv_hostSpansLaidOver(&set, s.addr, s.size, TRUE)) << "kept as itself";
    }
    EXPECT_EQ(ref.kept.size(), set.n);
    /* The list holds every span once, in address order. */
    UInt32 count = 0;
    UInt64 lastEnd = 0;
    for (UInt32 i = set.lowest; JORV_HOST_SPAN_NONE != i; i = set.span[i].next) {
        ASSERT_LT(count, set.n);
        EXPECT_GE(static_cast<UInt64>(set.span[i].addr), lastEnd);
        EXPECT_TRUE(ref.holds(set.span[i].addr, set.span[i].size));
        lastEnd = static_cast<UInt64>(set.span[i].addr) + set.span[i].size;
        count++;
    }
    EXPECT_EQ(set.n, count);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpanSetTest, ::testing::ValuesIn(kSpanLayouts),
                         [](const ::testing::TestParamInfo<SpanLayout> &i) { return simtest::caseName(i.param.name); });

/* A set keeps as many spans as its storage holds; past that nothing is
 * kept and the spans kept still refuse what lies over them. */
TEST(SpanSet, AFullSetKeepsNoMoreAndStillRefuses)
{
    Jorv_HostSpanPool<4u> pool;
    Jorv_HostSpans set;
    Jorv_hostSpansInit(&set, &pool);
    for (UInt32 i = 0; i < 4u; i++) {
        ASSERT_EQ(i, Jorv_hostSpansAdd(&set, 0x1000u + (i * 16u), 16u));
    }
    EXPECT_EQ(static_cast<UInt32>(JORV_HOST_SPAN_NONE), Jorv_hostSpansAdd(&set, 0x2000u, 16u));
    EXPECT_EQ(0x1010u, Jorv_hostSpansLaidOver(&set, 0x1014u, 8u, TRUE));
    EXPECT_EQ(0u, Jorv_hostSpansLaidOver(&set, 0x2000u, 16u, FALSE)) << "not kept";
    EXPECT_EQ(static_cast<UInt32>(JORV_HOST_SPAN_NONE), Jorv_hostSpansAdd(&set, 0x1008u, 4u)) << "laid over one";
}

} // namespace
