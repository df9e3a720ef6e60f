/*
 * The memory-to-memory drivers' host records: the create and control
 * records (the proxy's firmware copy, or a host record through the door),
 * optional nested records, the answers a request writes into the host's
 * process list and sub-frame records (only what they name), and the pool
 * of per-position frame copies.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "drivers/m2m/src/jorvdrv_m2mHostRec.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"

namespace {

class HostRecTest : public ::testing::Test {
protected:
    void SetUp() override { sim::installHostMemHook(); }

    template <typename T> static T *hostNew()
    {
        T *p = sim::host::allocRecord<T>();
        memset(p, 0, sizeof(T));
        return p;
    }
    /* A record of size bytes ending at the last byte of host memory. */
    static void *atHostEnd(UInt32 size)
    {
        return const_cast<UInt8 *>(static_cast<const UInt8 *>(sim::host::memBase())) + sim::host::HOST_MEM_SIZE - size;
    }
};

/* ------------------------------------------- create and control records */

struct ArgsCase {
    const char *what;
    int where;          /* 0 the proxy's copy (firmware memory), 1 host memory, 2 cut by the end of host memory, 3 NULL */
    Int32 status;
};

const ArgsCase kArgs[] = {
    {"the proxy's copy in firmware memory", 0, TRLX_SOK},
    {"a host record", 1, TRLX_SOK},
    {"a host record cut by the end of host memory", 2, TRLX_EBADARGS},
    {"no record", 3, TRLX_EBADARGS},
};

class ArgsTest : public HostRecTest, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(ArgsTest, ARecordIsReadAndWrittenWholeOrNotAtAll)
{
    const ArgsCase &c = GetParam();
    UInt32 own[4] = {1u, 2u, 3u, 4u};
    UInt32 *rec = own;
    if (1 == c.where) {
        rec = static_cast<UInt32 *>(sim::host::alloc(sizeof(own), 16));
    } else if (2 == c.where) {
        rec = static_cast<UInt32 *>(atHostEnd(8u));
    } else if (3 == c.where) {
        rec = nullptr;
    }
    if ((1 == c.where) || (2 == c.where)) {
        memcpy(rec, own, (2 == c.where) ? 8u : sizeof(own));
    }
    UInt32 got[4] = {};
    EXPECT_EQ(c.status, JorvMdrv_readArgs(got, rec, sizeof(got))) << c.what;
    const UInt32 zero[4] = {};
    EXPECT_EQ(0, memcmp((TRLX_SOK == c.status) ? own : zero, got, sizeof(got))) << c.what << ": all or nothing";
    const UInt32 answer[4] = {9u, 8u, 7u, 6u};
    EXPECT_EQ(c.status, JorvMdrv_writeArgs(rec, answer, sizeof(answer))) << c.what;
    if ((TRLX_SOK == c.status) && (nullptr != rec)) {
        EXPECT_EQ(0, memcmp(answer, rec, sizeof(answer))) << c.what;
    } else if (nullptr != rec) {
        EXPECT_EQ(1u, rec[0]) << c.what << ": nothing written";
    }
}

INSTANTIATE_TEST_SUITE_P(Records, ArgsTest, ::testing::ValuesIn(kArgs),
                         [](const ::testing::TestParamInfo<ArgsCase> &i) {
                             std::string n = i.param.what;
                             for (char &ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return n;
                         });

TEST_F(HostRecTest, ANestedRecordIsReadWholeOrRefusedWithTheViewUnchanged)
{
    auto *crop = hostNew<Jorv_CropConfig>();
    *crop = {1u, 2u, 3u, 4u};
    Jorv_CropConfig own = {};
    const Jorv_CropConfig *view = reinterpret_cast<const Jorv_CropConfig *>(0x1);
    EXPECT_TRUE(JorvMdrv_readOptRec(static_cast<const Jorv_CropConfig *>(nullptr), &own, &view));
    EXPECT_EQ(nullptr, view) << "absent stays absent";
    EXPECT_TRUE(JorvMdrv_readOptRec(static_cast<const Jorv_CropConfig *>(crop), &own, &view));
    EXPECT_EQ(&own, view) << "the copy, never the host's record";
    EXPECT_EQ(3u, own.cropWidth);
    static Jorv_CropConfig firmwareOwn;
    const auto *cut = static_cast<const Jorv_CropConfig *>(atHostEnd(8u));
    for (const Jorv_CropConfig *bad : {static_cast<const Jorv_CropConfig *>(&firmwareOwn), cut}) {
        Jorv_CropConfig untouched = {7u, 7u, 7u, 7u};
        const Jorv_CropConfig *v = &own;
        EXPECT_FALSE(JorvMdrv_readOptRec(bad, &untouched, &v));
        EXPECT_EQ(&own, v);
        EXPECT_EQ(7u, untouched.cropStartX);
    }
}

/* A reader of 24 records and 96 bytes of copies. */
typedef JorvMdrv_ReadOnceStore<24u, 96u> SmallReads;

TEST_F(HostRecTest, ARecordNamedAgainIsNotReadAgain)
{
    auto *fmt = hostNew<Jorv_FrameParams>();
    *fmt = {64u, 32u, {128u, 0u, 0u}, 0u};
    SmallReads reads;
    JorvMdrv_ReadOnce ro;
    JorvMdrv_readOnceInit(&ro, &reads);
    Jorv_FrameParams a = {}, b = {};
    ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, &a, fmt, sizeof(a)));
    fmt->width = 999u; /* the host rewrites it between the two names */
    ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, &b, fmt, sizeof(b)));
    EXPECT_EQ(64u, b.width) << "the first read's bytes";
    UInt32 word = 0u;
    EXPECT_EQ(TRLX_EBADARGS, JorvMdrv_readOnce(&ro, &word, fmt, sizeof(word)))
        << "another record at the same address: part of the one read";
    EXPECT_EQ(0u, word) << "nothing read";
    ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(nullptr, &b, fmt, sizeof(b)));
    EXPECT_EQ(999u, b.width) << "no reader: read as named";
    static UInt32 firmwareOwn;
    EXPECT_EQ(TRLX_EBADARGS, JorvMdrv_readOnce(&ro, &word, &firmwareOwn, sizeof(word)));
}

/* However many records were read in between, a record named again gets
 * its first read's bytes, kept by the reader or (a frame, a list) by its
 * caller; past the reader's storage a record is refused, never read
 * twice. */
TEST_F(HostRecTest, EveryRecordNamedAgainGetsItsFirstBytesUpToTheReadersStorage)
{
    auto *words = static_cast<UInt32 *>(sim::host::alloc(4u * 32u, 16));
    for (UInt32 i = 0; i < 32u; i++) {
        words[i] = i;
    }
    auto *frame = hostNew<TRLX_Frame>();
    frame->channelNum = 7u;
    JorvMdrv_ReadOnceStore<32u, 96u> reads;
    JorvMdrv_ReadOnce ro;
    JorvMdrv_readOnceInit(&ro, &reads);
    TRLX_Frame kept = {};
    ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnceKept(&ro, &kept, frame, sizeof(kept)));
    /* 22 words: 88 of the 96 bytes of copies, 23 of the 24 records. */
    UInt32 word = 0u;
    for (UInt32 i = 0; i < 22u; i++) {
        ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, &word, &words[i], sizeof(word))) << i;
    }
    for (UInt32 i = 0; i < 32u; i++) {
        words[i] = 100u + i;
    }
    frame->channelNum = 9u;
    for (UInt32 i = 0; i < 22u; i++) {
        ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, &word, &words[i], sizeof(word))) << i;
        EXPECT_EQ(i, word) << "word " << i << " as first read";
    }
    TRLX_Frame again = {};
    ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, &again, frame, sizeof(again)));
    EXPECT_EQ(7u, again.channelNum) << "from the caller's copy";
    /* Two more words fill the copies; a third finds no room. */
    ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, &word, &words[22], sizeof(word)));
    EXPECT_EQ(122u, word);
    ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, &word, &words[23], sizeof(word)));
    sim::clearSystemPrint();
    word = 0u;
    EXPECT_EQ(TRLX_EBADARGS, JorvMdrv_readOnce(&ro, &word, &words[24], sizeof(word)));
    EXPECT_EQ(0u, word) << "nothing read";
    EXPECT_NE(std::string::npos, sim::systemPrintText().find("more host records than the driver reads"))
        << sim::systemPrintText();
    EXPECT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, &word, &words[3], sizeof(word))) << "a record read before still is";
    EXPECT_EQ(3u, word);
    /* A caller's copy needs no room in the reader's copies, only one of
     * its 32 records: 25 are taken, 7 are left. */
    UInt32 more = 0u;
    while ((more < 10u) && (TRLX_SOK == JorvMdrv_readOnceKept(&ro, &kept, hostNew<TRLX_Frame>(), sizeof(kept)))) {
        more++;
    }
    EXPECT_EQ(7u, more);
}

/* A record laid over one read before (not the same record) is refused, as
 * its bytes would be read twice; records side by side are taken. */
TEST_F(HostRecTest, ARecordLaidOverOneReadBeforeIsRefused)
{
    auto *block = static_cast<UInt8 *>(sim::host::alloc(64u, 16));
    struct Case {
        const char *name;
        UInt32 offset; /* of the second 16-byte record, the first at 16 */
        UInt32 size;
        Int32 status;
    };
    const Case cases[] = {
        {"just before", 0u, 16u, TRLX_SOK},   {"just after", 32u, 16u, TRLX_SOK},
        {"its last byte", 31u, 16u, TRLX_EBADARGS}, {"its first byte", 1u, 16u, TRLX_EBADARGS},
        {"inside it", 20u, 4u, TRLX_EBADARGS},  {"around it", 12u, 24u, TRLX_EBADARGS},
        {"the same record", 16u, 16u, TRLX_SOK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallReads reads;
        JorvMdrv_ReadOnce ro;
        JorvMdrv_readOnceInit(&ro, &reads);
        UInt8 first[16], second[24];
        ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnce(&ro, first, block + 16, sizeof(first)));
        EXPECT_EQ(c.status, JorvMdrv_readOnce(&ro, second, block + c.offset, c.size));
    }
    /* A record the caller keeps (larger than the reader's copies) is
     * checked against every later read too. */
    SmallReads reads;
    JorvMdrv_ReadOnce ro;
    JorvMdrv_readOnceInit(&ro, &reads);
    auto *list = hostNew<TRLX_FrameList>();
    static TRLX_FrameList copy;
    ASSERT_EQ(TRLX_SOK, JorvMdrv_readOnceKept(&ro, &copy, list, sizeof(copy)));
    UInt32 word = 0u;
    EXPECT_EQ(TRLX_EBADARGS, JorvMdrv_readOnce(&ro, &word, &list->numFrames, sizeof(word)));
}

/* ------------------------------------------------------------- answers */

TEST_F(HostRecTest, TakingAndGivingListsWritesOnlyTheEntriesTheRequestNamed)
{
    auto *host = hostNew<TRLX_ProcessList>();
    TRLX_FrameList *lists[8];
    for (TRLX_FrameList *&l : lists) {
        l = hostNew<TRLX_FrameList>();
    }
    for (UInt32 k = 0; k < 4u; k++) {
        host->inFrameList[k] = lists[k];
        host->outFrameList[k] = lists[4u + k];
    }
    host->numInLists = 2u;
    host->numOutLists = 1u;
    host->drvData = lists[7];
    const TRLX_ProcessList taken = *host;
    ASSERT_EQ(TRLX_SOK, JorvMdrv_takeHostLists(host, &taken));
    EXPECT_EQ(nullptr, host->inFrameList[0]);
    EXPECT_EQ(nullptr, host->inFrameList[1]);
    EXPECT_EQ(lists[2], host->inFrameList[2]) << "not the request's";
    EXPECT_EQ(nullptr, host->outFrameList[0]);
    EXPECT_EQ(lists[5], host->outFrameList[1]);
    EXPECT_EQ(2u, host->numInLists) << "the counts stay the host's";

    /* The host reuses the record meanwhile; collection answers in it. */
    auto *back = hostNew<TRLX_ProcessList>();
    back->inFrameList[3] = lists[3];
    back->reserved = lists[6];
    TRLX_ProcessList kept = taken;
    kept.numInLists = 1u;
    ASSERT_EQ(TRLX_SOK, JorvMdrv_giveHostLists(back, &kept));
    EXPECT_EQ(lists[0], back->inFrameList[0]);
    EXPECT_EQ(nullptr, back->inFrameList[1]) << "one input list goes back";
    EXPECT_EQ(lists[3], back->inFrameList[3]);
    EXPECT_EQ(lists[4], back->outFrameList[0]);
    EXPECT_EQ(1u, back->numInLists);
    EXPECT_EQ(1u, back->numOutLists);
    EXPECT_EQ(lists[7], back->drvData);
    EXPECT_EQ(nullptr, back->reserved) << "the request's own";

    /* A record cut by the end of host memory gets nothing. */
    auto *cut = static_cast<TRLX_ProcessList *>(atHostEnd(40u));
    memset(cut, 0x5A, 40u);
    EXPECT_EQ(TRLX_EBADARGS, JorvMdrv_takeHostLists(cut, &taken));
    EXPECT_EQ(TRLX_EBADARGS, JorvMdrv_giveHostLists(cut, &kept));
    EXPECT_EQ(0x5A5A5A5Au, Jorv_ptrToAddr(cut->inFrameList[0])) << "nothing written";
    kept.numOutLists = 5u;
    EXPECT_EQ(TRLX_EBADARGS, JorvMdrv_giveHostLists(back, &kept)) << "more lists than the record has";
}

TEST_F(HostRecTest, ASlicesAnswerLeavesTheHostsInputLinesAlone)
{
    auto *sub = hostNew<TRLX_SubFrameInfo>();
    *sub = {9u, 64u, 9u};
    ASSERT_EQ(TRLX_SOK, JorvMdrv_writeSubFrame(sub, 2u, 300u));
    EXPECT_EQ(2u, sub->subFrameNum);
    EXPECT_EQ(64u, sub->numInLines);
    EXPECT_EQ(300u, sub->numOutLines);
    static TRLX_SubFrameInfo firmwareOwn;
    EXPECT_EQ(TRLX_EBADARGS, JorvMdrv_writeSubFrame(&firmwareOwn, 1u, 1u));
    EXPECT_EQ(0u, firmwareOwn.numOutLines);
}

/* --------------------------------------------------------- frame copies */

TEST(FrameCopyPool, ChainsAreTakenWholeOrNotAndComeBack)
{
    static JorvMdrv_FrameCopyPool<UInt32, 5> pool;
    JorvMdrv_frameCopyPoolInit(&pool);
    EXPECT_EQ(5u, pool.numFree);
    EXPECT_EQ(JORVMDRV_NO_FRAME_COPY, JorvMdrv_frameCopyTake(&pool, 0u)) << "a request has a position";
    EXPECT_EQ(JORVMDRV_NO_FRAME_COPY, JorvMdrv_frameCopyTake(&pool, 6u));
    EXPECT_EQ(5u, pool.numFree) << "nothing taken";
    UInt16 a = JorvMdrv_frameCopyTake(&pool, 3u);
    UInt16 b = JorvMdrv_frameCopyTake(&pool, 2u);
    ASSERT_NE(JORVMDRV_NO_FRAME_COPY, a);
    ASSERT_NE(JORVMDRV_NO_FRAME_COPY, b);
    EXPECT_EQ(0u, pool.numFree);
    EXPECT_EQ(JORVMDRV_NO_FRAME_COPY, JorvMdrv_frameCopyTake(&pool, 1u));
    /* Each chain runs its own copies to its end. */
    UInt32 seen = 0u;
    for (UInt16 head : {a, b}) {
        UInt32 n = 0u;
        for (UInt16 k = head; JORVMDRV_NO_FRAME_COPY != k; k = pool.link[k]) {
            EXPECT_EQ(0u, seen & (1u << k)) << "a copy in two chains";
            seen |= 1u << k;
            n++;
        }
        EXPECT_EQ((head == a) ? 3u : 2u, n);
    }
    JorvMdrv_frameCopyGive(&pool, &a);
    EXPECT_EQ(JORVMDRV_NO_FRAME_COPY, a);
    JorvMdrv_frameCopyGive(&pool, &a) /* given twice: nothing */;
    EXPECT_EQ(3u, pool.numFree);
    JorvMdrv_frameCopyGive(&pool, &b);
    EXPECT_EQ(5u, pool.numFree);
    EXPECT_NE(JORVMDRV_NO_FRAME_COPY, JorvMdrv_frameCopyTake(&pool, 5u));
}

} // namespace
