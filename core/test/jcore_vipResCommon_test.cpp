/*
 * VIP resource allocator: single sub-blocks (exclusive, shared, resource
 * manager mirrors), the down-sampler choice, multi-channel paths, failed
 * requests leaving nothing behind, release and the multiplexer restore,
 * initialisation and de-initialisation.
 */
#include "core/test/jcore_vipResTestUtil.h"

#include <string>

#include "hal/src/jorvhal_jorv.h"
#include "hal/src/jorvhal_sc.h"
#include "hal/test/jorvhal_procTestUtil.h"
#include "sim/core/sim_test.h"
#include "sim/soc/vip_model.h"
#include "tarnos/tarnos.h"

namespace {

using namespace viprestest;

// Drives the allocator that hands out a VIP's sub-blocks and checks three records of the same fact
// against each other: the global table, the resource manager's mirrors and the object that holds
// the sub-blocks. A test builds a request, allocates from it, and compares the tables with a
// snapshot or with expected ids; release is then judged by what it gives back and by the words it
// writes to the select registers. Later tests feed hand-made objects straight to the multiplexer,
// reset, crop and coefficient functions, either as direct writes or as overlay slots in memory.
// The allocator's state is global, so a test that examines initialisation first has to
// de-initialise, and bus logs are cleared before the step whose writes are counted.
constexpr UInt32 kVip0Dps = 0x4810010Cu;
// The two select registers are neighbours: the four-byte window that dpsWrites puts on 0x4810010C
// ends where this one begins, so writes for one VIP do not show up in the other's list.
constexpr UInt32 kVip1Dps = 0x48100110u;

// Gives the values written to one register, in bus order, repeats included. Tests compare the
// whole list, so an extra write, a missing one or a changed order fails them; what the log held
// before the step under test counts too unless it was cleared.
std::vector<UInt32> dpsWrites(UInt32 reg)
{
    std::vector<UInt32> v;
    for (const auto &w : sim::busWritesIn(reg, reg + 4u)) {
        v.push_back(w.value);
    }
    return v;
}

// Adds nothing to the shared fixture; it gives the tests without parameters a suite name of their
// own.
class VipResCommonTest : public VipResTest {};

/* ------------------------------------------------------------ sub-blocks */

/* A sub-block held by `first`; then `second` asks for it. */
struct TakeCase {
    const char *what;
    // Modes are plain integers, so the table can also carry a value such as 5 that the allocator
    // has to refuse.
    UInt32 firstMode, firstDrv;
    UInt32 secondMode, secondDrv;
    Int32 status;
    // A refused request must leave this at 1, the first holder's own count; a joiner raises it to
    // 2.
    Int16 count;   /* global count afterwards */
};

// GoogleTest finds this overload through the namespace of TakeCase and prints the case name in a
// failure message instead of the raw bytes of the struct.
void PrintTo(const TakeCase &c, std::ostream *os) { *os << c.what; }

// Joining needs both sides shared and the same driver id. With driver 7 holding the block as
// shared, a shared request from 7 returns 0 and the count becomes 2, while the same request from 8
// returns -1 and the count stays 1. One exclusive side is enough to refuse, even for the same
// driver.
const TakeCase kTakes[] = {
    {"exclusive_on_exclusive_same_drv", JCORE_VIP_RES_ALLOC_EXCLUSIVE, 7u, JCORE_VIP_RES_ALLOC_EXCLUSIVE, 7u, -1, 1},
    {"exclusive_on_shared_same_drv", JCORE_VIP_RES_ALLOC_SHARED, 7u, JCORE_VIP_RES_ALLOC_EXCLUSIVE, 7u, -1, 1},
    {"shared_on_exclusive", JCORE_VIP_RES_ALLOC_EXCLUSIVE, 7u, JCORE_VIP_RES_ALLOC_SHARED, 7u, -1, 1},
    {"shared_other_drv", JCORE_VIP_RES_ALLOC_SHARED, 7u, JCORE_VIP_RES_ALLOC_SHARED, 8u, -1, 1},
    {"shared_same_drv_joins", JCORE_VIP_RES_ALLOC_SHARED, 7u, JCORE_VIP_RES_ALLOC_SHARED, 7u, 0, 2},
    {"invalid_mode", JCORE_VIP_RES_ALLOC_SHARED, 7u, 5u, 7u, -1, 1},
};

// TEST_P needs a fixture that also supplies the parameter, hence the second base beside the common
// one.
class TakeTest : public VipResTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeTest, ASecondRequestForAHeldSubBlock)
{
    const TakeCase &c = GetParam();
    Jcore_VipResObj a = prepared(request(0, 3, {}, c.firstMode, c.firstDrv));
    Jcore_VipResObj b = prepared(request(0, 3, {}, c.secondMode, c.secondDrv));
    ASSERT_EQ(JORV_SOK, inTask([&] { return Jcore_vipResAlloc(&a, JCORE_VIP_RES_SC); }));
    // Taken after the first holder is in place, so the later comparison shows what the second
    // request alone changed.
    const Snapshot before = Snapshot::take();
    EXPECT_EQ(1u, JrmInfo.resource[JRM_RESOURCE_VIP0_SC]);

    EXPECT_EQ(c.status, inTask([&] { return Jcore_vipResAlloc(&b, JCORE_VIP_RES_SC); }));
    // A reference into the live table, not a copy, so the checks below see the state after the
    // second request.
    const Jcore_VipResEntry &g = gJcore_vipResCommonObj.globalResTable[0][JCORE_VIP_RES_SC];
    EXPECT_EQ(c.count, g.allocCnt);
    EXPECT_EQ(1u, JrmInfo.resource[JRM_RESOURCE_VIP0_SC]) << "the mirror is taken once";
    if (c.status != 0) {
        EXPECT_TRUE(before == Snapshot::take());
        EXPECT_TRUE(held(b).empty());
    } else {
        EXPECT_EQ(std::vector<int>({JCORE_VIP_RES_SC}), held(b));
        // The joining object's own entry carries the shared total of 2, not a count of its own
        // single claim.
        EXPECT_EQ(2, b.resTable[JCORE_VIP_RES_SC].allocCnt);
        /* The joiner's name is not recorded; the first holder's stays. */
        EXPECT_STREQ("NONE", b.resTable[JCORE_VIP_RES_SC].drvName);
        EXPECT_STREQ("trlx_jorv_capt_vip_qv", g.drvName);
    }
}

// The generator turns the case name into the test name. GoogleTest accepts letters, digits and
// underscores there and requires the names to be unique, which binds new rows of the table.
INSTANTIATE_TEST_SUITE_P(Holders, TakeTest, ::testing::ValuesIn(kTakes),
                         [](const ::testing::TestParamInfo<TakeCase> &i) { return std::string(i.param.what); });

TEST_F(VipResCommonTest, AResourceManagerRefusalIsPassedOnWithNothingRecorded)
{
    // Claims the converter directly from the resource manager, so the allocator's own table still
    // shows it as free and the refusal can come from the manager alone. That is why the expected
    // status is TRLX_EALLOC and not the -1 of a table conflict.
    ASSERT_EQ(JORV_SOK, inTask([] { return Jrm_allocResource(JRM_RESOURCE_VIP1_CSC); }));
    Jcore_VipResObj o = prepared(request(1, 3, {}));
    const Snapshot before = Snapshot::take();
    EXPECT_EQ(TRLX_EALLOC, inTask([&] { return Jcore_vipResAlloc(&o, JCORE_VIP_RES_CSC); }));
    EXPECT_TRUE(before == Snapshot::take());
    EXPECT_TRUE(held(o).empty());
}

TEST_F(VipResCommonTest, TwoSharedHoldersReleaseInEitherOrderTheMirrorGoesWithTheLast)
{
    // The second round starts from whatever the first left behind, so a count or mirror not
    // returned in round 0 would also upset the allocations of round 1.
    for (int order = 0; order < 2; order++) {
        Jcore_VipResObj a = prepared(request(1, 3, {}, JCORE_VIP_RES_ALLOC_SHARED, 1u));
        Jcore_VipResObj b = prepared(request(1, 3, {}, JCORE_VIP_RES_ALLOC_SHARED, 1u));
        ASSERT_EQ(JORV_SOK, inTask([&] { return Jcore_vipResAlloc(&a, JCORE_VIP_RES_Y_UP); }));
        ASSERT_EQ(JORV_SOK, inTask([&] { return Jcore_vipResAlloc(&b, JCORE_VIP_RES_Y_UP); }));
        const Jcore_VipResEntry &g = gJcore_vipResCommonObj.globalResTable[1][JCORE_VIP_RES_Y_UP];
        EXPECT_EQ(2, g.allocCnt);
        // VIP0's mirrors start at index 26 and VIP1's at 40, with the sub-block id added. A claim
        // on VIP1 must therefore leave the entry for the same sub-block at 26 untouched.
        EXPECT_EQ(1u, JrmInfo.resource[40 + JCORE_VIP_RES_Y_UP]);
        EXPECT_EQ(0u, JrmInfo.resource[26 + JCORE_VIP_RES_Y_UP]);

        // Round 0 releases a and then b, round 1 the reverse. The holder that came first has no
        // special standing: the block stays allocated until the count falls to 0.
        Jcore_VipResObj &first = (0 == order) ? a : b;
        Jcore_VipResObj &second = (0 == order) ? b : a;
        (void)inTask([&] { return Jcore_vipResFree(&first, JCORE_VIP_RES_Y_UP); });
        EXPECT_EQ(1, g.allocCnt);
        EXPECT_EQ(1u, g.isAlloc);
        EXPECT_TRUE(held(first).empty());
        EXPECT_EQ(1u, JrmInfo.resource[40 + JCORE_VIP_RES_Y_UP]);
        /* Giving back what the object no longer holds changes nothing. */
        (void)inTask([&] { return Jcore_vipResFree(&first, JCORE_VIP_RES_Y_UP); });
        EXPECT_EQ(1, g.allocCnt);

        (void)inTask([&] { return Jcore_vipResFree(&second, JCORE_VIP_RES_Y_UP); });
        EXPECT_EQ(0u, g.isAlloc);
        EXPECT_EQ(0, g.allocCnt);
        // A free entry has the driver id with all bits set and the name NONE, so the last release
        // has to restore both along with the count.
        EXPECT_EQ(0xFFFFFFFFu, g.drvId);
        EXPECT_STREQ("NONE", g.drvName);
        EXPECT_EQ(0u, JrmInfo.resource[40 + JCORE_VIP_RES_Y_UP]);
    }
}

TEST_F(VipResCommonTest, TheTraceLinesAppearOnlyWhileTheSwitchIsOn)
{
    // Mode and driver id are left at the helper's defaults; the trace line checked below shows
    // that this holder's id is 0x10.
    Jcore_VipResObj o = prepared(request(0, 3, {}));
    ASSERT_EQ(JORV_SOK, inTask([&] { return Jcore_vipResAlloc(&o, JCORE_VIP_RES_SC); }));
    EXPECT_EQ(std::string::npos, sim::systemPrintText().find("RES:"));

    gJcore_vipResCommonObj.enableDebugLog = 1u;
    // Asks under id 0x22 so that the refusal line can be seen to name the holder, 0x10, and not
    // the driver that asked.
    Jcore_VipResObj other = prepared(request(0, 3, {}, JCORE_VIP_RES_ALLOC_EXCLUSIVE, 0x22u));
    EXPECT_EQ(-1, inTask([&] { return Jcore_vipResAlloc(&other, JCORE_VIP_RES_SC); }));
    (void)inTask([&] { return Jcore_vipResFree(&o, JCORE_VIP_RES_SC); });
    const std::string &text = sim::systemPrintText();
    // The sub-block name is padded to ten characters inside the brackets, so these searches depend
    // on the exact number of spaces.
    EXPECT_NE(std::string::npos,
              text.find(" VIP 0 RES: [SC        ] is ALREADY allocated (ALLOC COUNT = 1, DRV ID = 0x00000010)\n"));
    EXPECT_NE(std::string::npos, text.find(" VIP 0 RES: [SC        ] is FREE \n"));
}

/* ------------------------------------------------------ down-samplers */

TEST_F(VipResCommonTest, ChromaDownSamplerChoice)
{
    // The second argument of Jcore_vipResAllocChrDs picks the down-sampler, with -1 for either
    // one, trying 0 first. The third asks for a pair of write ports as well: the upper pair goes
    // with down-sampler 0 and the lower with 1. The result is the index taken, or -1. Both objects
    // serve several steps, so each step frees what it took before the next begins.
    Jcore_VipResObj other = prepared(request(0, 3, {}, JCORE_VIP_RES_ALLOC_EXCLUSIVE, 0x99u));
    Jcore_VipResObj o = prepared(request(0, 3, {}));

    /* -1 with down-sampler 0 held elsewhere: 1. */
    ASSERT_EQ(0, inTask([&] { return Jcore_vipResAlloc(&other, JCORE_VIP_RES_CHR_DS_0); }));
    EXPECT_EQ(1, inTask([&] { return Jcore_vipResAllocChrDs(&o, -1, 0u); }));
    EXPECT_EQ(std::vector<int>({JCORE_VIP_RES_CHR_DS_1}), held(o));
    (void)inTask([&] { return Jcore_vipResFreeAll(&o); });

    /* 0 with down-sampler 0 held: -1 without trying 1. */
    Snapshot before = Snapshot::take();
    // Down-sampler 1 is free at this point, so -1 shows that a fixed choice does not fall back to
    // the other one.
    EXPECT_EQ(-1, inTask([&] { return Jcore_vipResAllocChrDs(&o, 0, 0u); }));
    EXPECT_TRUE(before == Snapshot::take());
    (void)inTask([&] { return Jcore_vipResFreeAll(&other); });

    /* The upper pair held elsewhere, with the pair: down-sampler 0 given
     * back, 1 with the lower pair. */
    ASSERT_EQ(0, inTask([&] { return Jcore_vipResAlloc(&other, JCORE_VIP_RES_UV_UP); }));
    EXPECT_EQ(1, inTask([&] { return Jcore_vipResAllocChrDs(&o, -1, 1u); }));
    EXPECT_EQ(std::vector<int>({JCORE_VIP_RES_CHR_DS_1, JCORE_VIP_RES_Y_LOW, JCORE_VIP_RES_UV_LOW}), held(o));
    // Down-sampler 0 itself was free; it was the busy UV_UP that ruled it out. Table and mirror
    // are both checked, because a half-finished attempt that kept the down-sampler or Y_UP would
    // block later paths.
    EXPECT_EQ(0u, gJcore_vipResCommonObj.globalResTable[0][JCORE_VIP_RES_CHR_DS_0].isAlloc);
    EXPECT_EQ(0u, gJcore_vipResCommonObj.globalResTable[0][JCORE_VIP_RES_Y_UP].isAlloc);
    EXPECT_EQ(0u, JrmInfo.resource[26 + JCORE_VIP_RES_Y_UP]);
    (void)inTask([&] { return Jcore_vipResFreeAll(&o); });

    /* 2: -1, nothing taken. */
    before = Snapshot::take();
    EXPECT_EQ(-1, inTask([&] { return Jcore_vipResAllocChrDs(&o, 2, 1u); }));
    EXPECT_TRUE(before == Snapshot::take());
}

/* ------------------------------------------------------- multi-channel */

TEST_F(VipResCommonTest, MultiChannelPaths)
{
    /* Source 5 holds both ports and uses port A's channels. */
    Jcore_VipResObj a = {};
    ASSERT_EQ(JORV_SOK, allocPath(a, request(1, 5, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}, {JCORE_VIP_OUT_FORMAT_ANC, 0}})));
    // Ancillary data needs a parser sub-block of its own but no write port, so two outputs add
    // just Y_LOW and the ANC entry to the two ports.
    EXPECT_EQ(std::vector<int>({JCORE_VIP_RES_PARSER_PORT_A, JCORE_VIP_RES_PARSER_PORT_A_ANC,
                                JCORE_VIP_RES_PARSER_PORT_B, JCORE_VIP_RES_Y_LOW}),
              held(a));
    // The pair is channel and type. Ancillary channels lie 32 above the video ones, 140 against
    // 108 here, and port B's lie 16 above port A's, as 124 against 108.
    EXPECT_EQ(std::vector<int>({108, 7}), chans(a, 0));
    EXPECT_EQ(std::vector<int>({140, 8}), chans(a, 1));
    EXPECT_EQ(1u, a.vpdmaInfo[0].isMultiCh);
    EXPECT_EQ(gJcore_vipResCommonObj.vipHandle[1][0], a.resInfo.vipHalHandle);
    // Eight selects stay at -1, meaning not part of this path, and two are set to 0 and 1. The
    // test that releases an exclusive multi-channel path correspondingly sees two words written.
    EXPECT_EQ(std::vector<int>({-1, -1, -1, -1, -1, -1, -1, -1, 0, 1}), mux(a));
    freePath(a);

    /* VIP1 port B: channels 124 and 156, types 7 and 8. */
    Jcore_VipResObj b = {};
    ASSERT_EQ(JORV_SOK, allocPath(b, request(1, 6, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}, {JCORE_VIP_OUT_FORMAT_ANC, 0}})));
    // On port B the video output goes to UV_LOW, where port A used Y_LOW, so multi-channel paths
    // on the two ports do not compete for a write port.
    EXPECT_EQ(std::vector<int>({JCORE_VIP_RES_PARSER_PORT_B, JCORE_VIP_RES_PARSER_PORT_B_ANC, JCORE_VIP_RES_UV_LOW}),
              held(b));
    EXPECT_EQ(std::vector<int>({124, 7}), chans(b, 0));
    EXPECT_EQ(std::vector<int>({156, 8}), chans(b, 1));
    EXPECT_EQ(gJcore_vipResCommonObj.vipHandle[1][1], b.resInfo.vipHalHandle);
    freePath(b);

    /* No outputs: only the port. */
    Jcore_VipResObj c = {};
    ASSERT_EQ(JORV_SOK, allocPath(c, request(0, 4, {})));
    EXPECT_EQ(std::vector<int>({JCORE_VIP_RES_PARSER_PORT_A}), held(c));
    freePath(c);

    /* RGB888, or a scaler on any output, fails and holds nothing. */
    const Snapshot before = Snapshot::take();
    Jcore_VipResObj d = {};
    // The YUV422 output is acceptable by itself and the RGB888 one behind it is not, so the whole
    // request has to fail rather than deliver its first output.
    EXPECT_EQ(TRLX_EFAIL, allocPath(d, request(0, 4, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}, {JCORE_VIP_OUT_FORMAT_RGB888, 0}})));
    EXPECT_TRUE(isReset(d));
    EXPECT_EQ(TRLX_EFAIL, allocPath(d, request(0, 4, {{JCORE_VIP_OUT_FORMAT_YUV422, 1}})));
    EXPECT_EQ(TRLX_EFAIL, allocPath(d, request(0, 6, {{JCORE_VIP_OUT_FORMAT_ANC, 1}})));
    EXPECT_TRUE(before == Snapshot::take());
    EXPECT_TRUE(isReset(d));
}

/* ------------------------------------------------------- failed paths */

TEST_F(VipResCommonTest, AFailedRequestLeavesTableCountsAndMirrorsAsBefore)
{
    /* Another path holds the lower chroma write port. */
    Jcore_VipResObj other = {};
    // Leaves port B and UV_LOW held on VIP0 under driver 3. The requests below use other driver
    // ids, so they cannot join this path.
    ASSERT_EQ(JORV_SOK, allocPath(other, request(0, 6, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}}, JCORE_VIP_RES_ALLOC_SHARED, 3u)));
    const Snapshot before = Snapshot::take();

    // The entries fail in different ways. Source 17 asks for no output, so its refusal has to come
    // from the source itself, while the case with YUV420 before YUV422SP_UV fails at its second
    // output and has to return what the first had claimed.
    const Jcore_VipResAllocParams failing[] = {
        request(0, 9, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}}),
        request(0, -1, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}}),
        request(0, 17, {}),
        /* the second output needs UV_LOW */
        request(0, 0, {{JCORE_VIP_OUT_FORMAT_YUV420, 0}, {JCORE_VIP_OUT_FORMAT_YUV422SP_UV, 0}}),
        request(0, 3, {{JCORE_VIP_OUT_FORMAT_YUV422, 1}, {JCORE_VIP_OUT_FORMAT_YUV422SP_UV, 1}},
                JCORE_VIP_RES_ALLOC_SHARED, 4u),
        request(0, 7, {{JCORE_VIP_OUT_FORMAT_YUV420, 1}, {JCORE_VIP_OUT_FORMAT_RGB888, 0}}),
    };
    for (const Jcore_VipResAllocParams &p : failing) {
        // A fresh object per request, so one case cannot inherit claims or fields from the one
        // before.
        Jcore_VipResObj o = {};
        // Requires a failure without fixing the code, because the requests break different rules.
        EXPECT_NE(JORV_SOK, allocPath(o, p)) << static_cast<int>(p.inSrc);
        EXPECT_TRUE(before == Snapshot::take()) << static_cast<int>(p.inSrc);
        EXPECT_TRUE(isReset(o)) << static_cast<int>(p.inSrc);
        EXPECT_EQ(p.inSrc, o.resParams.inSrc) << "the request is kept";
        /* Releasing the empty object again changes nothing. */
        freePath(o);
        EXPECT_TRUE(before == Snapshot::take());
    }
}

TEST_F(VipResCommonTest, ASecondAllocationIntoAHeldObjectIsRefusedAndChangesNothing)
{
    Jcore_VipResObj o = {};
    // Shared mode with an unchanged driver id would be allowed to join at the level of the table.
    // The refusal below must therefore come from the object already holding a path.
    ASSERT_EQ(JORV_SOK, allocPath(o, request(0, 3, {{JCORE_VIP_OUT_FORMAT_YUV420, 1}}, JCORE_VIP_RES_ALLOC_SHARED, 0u)));
    const Snapshot before = Snapshot::take();
    // Kept for a byte comparison after the refused call, which covers all fields of the object,
    // including those no other check here reads.
    Jcore_VipResObj copy = o;
    EXPECT_EQ(TRLX_EFAIL, allocPath(o, request(0, 3, {{JCORE_VIP_OUT_FORMAT_YUV420, 1}}, JCORE_VIP_RES_ALLOC_SHARED, 0u)));
    EXPECT_TRUE(before == Snapshot::take());
    EXPECT_EQ(0, memcmp(&copy, &o, sizeof(o)));
    freePath(o);
    // One release has to empty all the mirrors. Had the refused call still raised a count to 2,
    // this single freePath would leave the count at 1 and the mirror taken.
    for (UInt32 id = 0; id < JRM_RESOURCE_MAX; id++) {
        EXPECT_EQ(0u, JrmInfo.resource[id]) << id;
    }
    /* Released, it may be allocated again. */
    EXPECT_EQ(JORV_SOK, allocPath(o, request(0, 3, {{JCORE_VIP_OUT_FORMAT_YUV420, 1}}, JCORE_VIP_RES_ALLOC_SHARED, 0u)));
}

TEST_F(VipResCommonTest, AVipOrOutputCountBeyondTheTablesIsRefusedBeforeAnythingIsTaken)
{
    const Snapshot before = Snapshot::take();
    Jcore_VipResObj o = {};
    // Index 2 lies just past the two VIPs and -1 just before them; either would read outside the
    // global table if the check came after the first lookup.
    EXPECT_EQ(TRLX_EFAIL, allocPath(o, request(2, 3, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}})));
    EXPECT_EQ(TRLX_EFAIL, allocPath(o, request(-1, 3, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}})));
    Jcore_VipResAllocParams five = request(0, 4, {});
    // The count is raised by hand while the request was built with no outputs, so the refusal has
    // to rest on the count and not on the contents of the entries.
    five.numOutParams = 5u;
    EXPECT_EQ(TRLX_EFAIL, allocPath(o, five));
    EXPECT_TRUE(before == Snapshot::take());
    EXPECT_TRUE(held(o).empty());
}

/* -------------------------------------------------- release, restore */

TEST_F(VipResCommonTest, ASharedPathKeepsTheConverterSourceWhileAnotherHoldsIt)
{
    // Both objects use the same request, so the second joins the first on each sub-block and the
    // counts become 2.
    const Jcore_VipResAllocParams p = request(0, 3, {{JCORE_VIP_OUT_FORMAT_RGB888, 0}}, JCORE_VIP_RES_ALLOC_SHARED, 1u);
    Jcore_VipResObj a = {}, b = {};
    ASSERT_EQ(JORV_SOK, allocPath(a, p));
    ASSERT_EQ(JORV_SOK, allocPath(b, p));
    EXPECT_EQ(2, gJcore_vipResCommonObj.globalResTable[0][JCORE_VIP_RES_CSC].allocCnt);
    // Cleared after both allocations, so the lists below hold what the releases write and nothing
    // else.
    sim::busClearLog();
    gJcore_vipResCommonObj.enableDebugLog = 1u;
    freePath(a);
    /* Converter count 2: no write; shared: no RGB selects; the down-sampler
     * 0 fields stay while the other path holds it. */
    EXPECT_TRUE(dpsWrites(kVip0Dps).empty());
    // The trace names the zero values even though this release writes no word, so a trace line is
    // no proof of a register write.
    EXPECT_NE(std::string::npos, sim::systemPrintText().find(" VIP 0 MUX: CSC SRC = DISABLED (0)\n"));
    EXPECT_NE(std::string::npos, sim::systemPrintText().find(" VIP 0 MUX: RGB SRC = COMP (0)\n"));

    freePath(b);
    /* The last user returns the converter source and down-sampler 0's fields. */
    EXPECT_EQ(std::vector<UInt32>({0x10000000u, 0x60000000u, 0x90000000u}), dpsWrites(kVip0Dps));
}

TEST_F(VipResCommonTest, AnExclusivePathReturnsItsSelectsToZero)
{
    // Starts with all eighteen select bits set, so a field that release should leave alone shows
    // up if it is cleared.
    sim::jorvTop().poke(sim::JorvTopModel::CLKC_VIP1DPS, 0x3FFFFu);
    Jcore_VipResObj rgb = {};
    // The log is not cleared between allocation and release. A list of two words therefore also
    // shows that allocating the path writes nothing to the select register.
    ASSERT_EQ(JORV_SOK, allocPath(rgb, request(1, 7, {{JCORE_VIP_OUT_FORMAT_RGB888, 0}})));
    freePath(rgb);
    /* rgbOutLoSel and multiChSel only. */
    EXPECT_EQ(std::vector<UInt32>({0x80000000u, 0x40000000u}), dpsWrites(kVip1Dps));

    sim::busClearLog();
    Jcore_VipResObj mc = {};
    ASSERT_EQ(JORV_SOK, allocPath(mc, request(1, 4, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}})));
    freePath(mc);
    EXPECT_EQ(std::vector<UInt32>({0x80000000u, 0x40000000u}), dpsWrites(kVip1Dps));
    // Bit 15 belongs to multiChSel and bit 7 to rgbOutLoSel. Clearing these two turns 0x3FFFF into
    // 0x37F7F and leaves the other sixteen bits as they were.
    EXPECT_EQ(0x3FFFFu & ~0x8080u, sim::jorvTop().dps(sim::JorvTopModel::CLKC_VIP1DPS));
}

TEST_F(VipResCommonTest, DownSamplerFieldsReturnOnlyWithTheirOwnDownSampler)
{
    /* Y_LOW and Y_UP taken by others: an unscaled port A capture gets UV_UP
     * with down-sampler 1, which also sets chrDsBypass[0]. */
    Jcore_VipResObj o1 = {}, o2 = {}, o3 = {};
    // The order of these claims decides the outcome: the first capture takes Y_LOW, the second
    // Y_UP with down-sampler 0, and the extra hold on UV_LOW leaves UV_UP as the port for the
    // third.
    ASSERT_EQ(JORV_SOK, allocPath(o1, request(0, 0, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}})));
    ASSERT_EQ(JORV_SOK, allocPath(o2, request(0, 3, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}})));
    Jcore_VipResAllocParams p3 = request(0, 2, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}});
    /* port B's own lower port held as well */
    Jcore_VipResObj hold = prepared(request(0, 3, {}, JCORE_VIP_RES_ALLOC_EXCLUSIVE, 0x77u));
    ASSERT_EQ(0, inTask([&] { return Jcore_vipResAlloc(&hold, JCORE_VIP_RES_UV_LOW); }));
    ASSERT_EQ(JORV_SOK, allocPath(o3, p3));
    EXPECT_EQ(std::vector<int>({JCORE_VIP_RES_PARSER_PORT_B, JCORE_VIP_RES_CHR_DS_1, JCORE_VIP_RES_UV_UP}), held(o3));
    // The object records a bypass value for down-sampler 0 although it holds down-sampler 1. A
    // release that simply zeroed each recorded field would disturb the path that owns down-sampler
    // 0.
    EXPECT_EQ(1, o3.muxInfo.chrDsBypass[0]);
    // In the list that follows, tags 7 and A are the two fields of down-sampler 1 and tag 5 is
    // rgbOutHiSel, which this path set for itself. Tag 9, the bypass of down-sampler 0, must not
    // appear.
    sim::busClearLog();
    freePath(o3);
    /* chrDsSrc[1] and chrDsBypass[1] only; chrDsBypass[0] belongs to
     * down-sampler 0, which o2 holds. */
    EXPECT_EQ(std::vector<UInt32>({0x70000000u, 0xA0000000u, 0x50000000u}), dpsWrites(kVip0Dps));
}

/* ---------------------------------------------------- init, de-init */

TEST_F(VipResCommonTest, InitReturnsEveryMultiplexerFieldToZeroAndOpensTheFourPorts)
{
    // The fixture has already initialised the allocator and opened the ports, so they must be
    // closed before a second init can open them.
    ASSERT_TRUE(sim::runInTask([] { Jcore_vipResDeInit(); }));
    sim::busClearLog();
    // A value the allocator does not return here, so a task body that never ran cannot pass for
    // success.
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = Jcore_vipResInit(&initPrms_); }));
    ASSERT_EQ(JORV_SOK, st);
    // A word's top hex digit is the tag of its field and the rest is the value, here 0. Init goes
    // through scSrc before cscSrc, whereas Jcore_vipSetMux writes cscSrc first, so the two orders
    // are not interchangeable in expectations.
    const std::vector<UInt32> words = {0x20000000u, 0x10000000u, 0x30000000u, 0x60000000u, 0x70000000u,
                                       0x90000000u, 0xA0000000u, 0x80000000u, 0x50000000u, 0x40000000u};
    EXPECT_EQ(words, dpsWrites(kVip0Dps));
    EXPECT_EQ(words, dpsWrites(kVip1Dps));
    for (UInt32 vip = 0; vip < 2; vip++) {
        for (UInt32 port = 0; port < 2; port++) {
            ASSERT_NE(nullptr, gJcore_vipResCommonObj.vipHandle[vip][port]);
            EXPECT_EQ(port, gJcore_vipResCommonObj.vipHandle[vip][port]->portId);
            /* open: nobody else gets it */
            EXPECT_EQ(nullptr, JorvHal_vipOpen(static_cast<JorvHal_VipInst>(vip), static_cast<JorvHal_VipPort>(port)));
        }
        for (UInt32 id = 0; id < JCORE_VIP_RES_MAX; id++) {
            EXPECT_EQ(id, gJcore_vipResCommonObj.globalResTable[vip][id].resId);
            EXPECT_EQ(0xFFFFFFFFu, gJcore_vipResCommonObj.globalResTable[vip][id].drvId);
        }
    }
    EXPECT_EQ(0u, gJcore_vipResCommonObj.enableDebugLog);
    EXPECT_EQ(initPrms_.scHandle[1], gJcore_vipResCommonObj.scHandle[1]);
    EXPECT_EQ(initPrms_.cscHandle[0], gJcore_vipResCommonObj.cscHandle[0]);
}

TEST_F(VipResCommonTest, ALockThatCannotBeCreatedFailsInitWithNothingLeftOpen)
{
    ASSERT_TRUE(sim::runInTask([] { Jcore_vipResDeInit(); }));
    // Counted after the de-init, so the allocator's own lock is not in the baseline and a failed
    // init has to come back to this number.
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    // Makes the next semaphore creation fail, and just that one, which lets the retry at the end
    // succeed.
    sim::failNth(sim::Resource::Semaphore, 1);
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = Jcore_vipResInit(&initPrms_); }));
    EXPECT_EQ(TRLX_EALLOC, st);
    // The message is searched for in two halves, leaving the text between them unchecked.
    EXPECT_NE(std::string::npos, sim::systemPrintText().find(" VIPRES:Jcore_vipResInit:"));
    EXPECT_NE(std::string::npos, sim::systemPrintText().find(": Semaphore_create() failed !!!\n"));
    EXPECT_EQ(sems, sim::liveCount(sim::Resource::Semaphore));
    /* No port is held: the retry opens them all. */
    ASSERT_TRUE(sim::runInTask([&] { st = Jcore_vipResInit(&initPrms_); }));
    EXPECT_EQ(JORV_SOK, st);
}

TEST_F(VipResCommonTest, APortAlreadyOpenOrAMissingHandleFailsInitAndClosesWhatItOpened)
{
    ASSERT_TRUE(sim::runInTask([] { Jcore_vipResDeInit(); }));
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    // Holds a port of the second VIP, so init gets through the ports of VIP0 before it meets the
    // conflict and has something to close again.
    JorvHal_VipHandle taken = JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_A);
    ASSERT_NE(nullptr, taken);
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = Jcore_vipResInit(&initPrms_); }));
    EXPECT_EQ(TRLX_EFAIL, st);
    EXPECT_EQ(sems, sim::liveCount(sim::Resource::Semaphore));
    for (UInt32 k = 0; k < 2; k++) {
        JorvHal_VipHandle h = JorvHal_vipOpen(JORVHAL_VIP_INST_0, static_cast<JorvHal_VipPort>(k));
        // Opening succeeds only on a closed port, so a handle here proves that the failed init
        // gave it up. It is closed at once to leave the ports free for the next attempt.
        EXPECT_NE(nullptr, h) << "VIP0 port " << k << " was closed again";
        JorvHal_vipClose(h);
    }
    // Released before the next case, so that the missing scaler handle is the one remaining reason
    // for init to fail.
    JorvHal_vipClose(taken);

    Jcore_VipResInitParams noSc = initPrms_;
    noSc.scHandle[1] = NULL;
    ASSERT_TRUE(sim::runInTask([&] { st = Jcore_vipResInit(&noSc); }));
    EXPECT_EQ(TRLX_EBADARGS, st);
    EXPECT_EQ(sems, sim::liveCount(sim::Resource::Semaphore));
}

TEST_F(VipResCommonTest, DeInitDumpsTheTableWhenTracingAndClosesThePorts)
{
    Jcore_VipResObj o = {};
    ASSERT_EQ(JORV_SOK, allocPath(o, request(0, 0, {{JCORE_VIP_OUT_FORMAT_YUV422, 0}})));
    gJcore_vipResCommonObj.enableDebugLog = 1u;
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    // The path is still held on purpose: the dump has to show a table with an allocated entry, and
    // de-init must close the ports even so.
    ASSERT_TRUE(sim::runInTask([] { Jcore_vipResDeInit(); }));
    EXPECT_EQ(sems - 1u, sim::liveCount(sim::Resource::Semaphore));
    // One line for each of the 14 sub-blocks of both VIPs, free ones included, hence 28.
    EXPECT_EQ(28u, proctest::printCount(" RES "));
    EXPECT_NE(std::string::npos,
              sim::systemPrintText().find(" VIP 0 RES  0: NAME = [PORT_A    ], ALLOC = 1, DRV = [trlx_jorv_capt_vip_qv, "
                                          "0x00000010], SHARED = 0, ALLOC COUNT = 1 \n"));
    JorvHal_VipHandle h = JorvHal_vipOpen(JORVHAL_VIP_INST_1, JORVHAL_VIP_PORT_B);
    EXPECT_NE(nullptr, h);
}

/* ------------------------------------------------ multiplexers, overlays */

/* A path object with the given fields set (record order, -1 untouched). */
Jcore_VipResObj withMux(Int16 vip, std::vector<int> f)
{
    // Starts from a reset object, so no handle or sub-block is held. The list must have ten
    // entries, since they are read by index without a check.
    Jcore_VipResObj o = {};
    (void)Jcore_vipResResetObj(&o);
    // The VIP index chosen here decides which select register is addressed: 0 for 0x4810010C, 1
    // for 0x48100110.
    o.resParams = request(vip, 3, {});
    Jcore_VipMuxInfo &m = o.muxInfo;
    // The list follows the order of the record, which is not the order of writing: chrDsSrc comes
    // before rgbSrc here but is written after it, and multiChSel is last here but is written
    // before the two output selects.
    m.cscSrc = static_cast<Int16>(f[0]);
    m.scSrc = static_cast<Int16>(f[1]);
    m.chrDsSrc[0] = static_cast<Int16>(f[2]);
    m.chrDsSrc[1] = static_cast<Int16>(f[3]);
    m.rgbSrc = static_cast<Int16>(f[4]);
    m.chrDsBypass[0] = static_cast<Int16>(f[5]);
    m.chrDsBypass[1] = static_cast<Int16>(f[6]);
    m.rgbOutHiSel = static_cast<Int16>(f[7]);
    m.rgbOutLoSel = static_cast<Int16>(f[8]);
    m.multiChSel = static_cast<Int16>(f[9]);
    return o;
}

TEST_F(VipResCommonTest, SetMuxWritesEachFieldSetAsOneTaggedWordInTheFixedOrder)
{
    Jcore_VipResObj none = withMux(0, std::vector<int>(10, -1));
    gJcore_vipResCommonObj.enableDebugLog = 1u;
    // A null overlay pointer selects direct register writes. With all fields at -1 the call still
    // returns 0, but it writes and traces nothing.
    EXPECT_EQ(0, Jcore_vipSetMux(&none, NULL));
    EXPECT_TRUE(sim::busWriteLog().empty());
    EXPECT_EQ(std::string::npos, sim::systemPrintText().find("MUX"));

    /* cscSrc 5, scSrc 4, chrDsSrc 1 / 2, rgbSrc 1, byp0 5, byp1 0, hi 1, lo 1, multi 0 */
    Jcore_VipResObj all = withMux(1, {5, 4, 1, 2, 1, 5, 0, 1, 1, 0});
    EXPECT_EQ(0, Jcore_vipSetMux(&all, NULL));
    EXPECT_TRUE(dpsWrites(kVip0Dps).empty());
    // Each value is shifted to its field and joined with its tag: scSrc 4 at bit 3 gives 32,
    // chrDsSrc[1] 2 at bit 12 gives 0x2000. A bypass is one bit wide, so the value 5 arrives as a
    // single 1 at bit 16.
    EXPECT_EQ(std::vector<UInt32>({0x10000005u, 0x20000000u | 32u, 0x30000040u, 0x60000200u, 0x70002000u,
                                   0x90010000u, 0xA0000000u, 0x80000000u, 0x50000100u, 0x40000080u}),
              dpsWrites(kVip1Dps));
    EXPECT_NE(std::string::npos, sim::systemPrintText().find(" VIP 1 MUX: SC SRC = SECONDARY (4)\n"));
    // The trace prints the value as it stands in the object, 5, and not the single bit that
    // reached the register.
    EXPECT_NE(std::string::npos, sim::systemPrintText().find(" VIP 1 MUX: CHR DS 0 BYPASS = 5\n"));
}

TEST_F(VipResCommonTest, TheMuxOverlayHasOneSlotPerFieldSetInTheFixedOrder)
{
    proctest::Ovly mem;
    // A pattern that no expected word contains, so untouched words can be told from words written
    // as 0.
    memset(mem.w, 0xEE, sizeof(mem.w));
    /* scSrc, chrDsSrc[1], rgbOutLoSel on VIP1 */
    Jcore_VipResObj o = withMux(1, {-1, 4, -1, 5, -1, -1, -1, -1, 1, -1});
    // A slot is 32 bytes for each field that is not -1, so three fields give 96.
    EXPECT_EQ(96u, Jcore_vipGetConfigOvlySize(&o));
    EXPECT_EQ(0, Jcore_vipCreateConfigOvly(&o, mem.w));
    EXPECT_EQ(0, Jcore_vipSetMux(&o, mem.w));
    for (UInt32 slot = 0; slot < 3; slot++) {
        const UInt32 *w = &mem.w[8 * slot];
        // The register offset, equal to the low part of 0x48100110. A slot for VIP0 carries 0x10C
        // instead.
        EXPECT_EQ(0x110u, w[0]) << slot;
        EXPECT_EQ(1u, w[1]) << slot;
        EXPECT_EQ(0u, w[2]) << slot;
        EXPECT_EQ(0u, w[3]) << slot;
        for (UInt32 k = 5; k < 8; k++) {
            EXPECT_EQ(0xEEEEEEEEu, w[k]) << "bytes 20..31 of slot " << slot << " are fill";
        }
    }
    // The tagged value is word 4 of its slot, and slots are eight words apart, hence indexes 4, 12
    // and 20. The values are those of a direct write: scSrc 4 gives 4 << 3 = 0x20 under tag 2.
    EXPECT_EQ(0x20000020u, mem.w[4]);
    EXPECT_EQ(0x70005000u, mem.w[12]);
    EXPECT_EQ(0x40000080u, mem.w[20]);
    EXPECT_EQ(0xEEEEEEEEu, mem.w[24]) << "nothing past the last slot";
    EXPECT_TRUE(sim::busWriteLog().empty()) << "an overlay write touches no register";

    /* The visit order, not the record order: rgbSrc before chrDsSrc[0],
     * multiChSel before rgbOutHiSel. */
    Jcore_VipResObj a = withMux(0, {-1, -1, 3, -1, 1, -1, -1, -1, -1, -1});
    // There is no create call for this object; the slots laid out earlier are reused, and only
    // their value words are checked. rgbSrc 1 becomes 0x40 in the first slot and chrDsSrc[0] 3
    // becomes 3 << 9 = 0x600 in the second.
    EXPECT_EQ(0, Jcore_vipSetMux(&a, mem.w));
    EXPECT_EQ(0x30000040u, mem.w[4]);
    EXPECT_EQ(0x60000600u, mem.w[12]);
    Jcore_VipResObj b = withMux(0, {-1, -1, -1, -1, -1, -1, -1, 1, -1, 1});
    EXPECT_EQ(0, Jcore_vipSetMux(&b, mem.w));
    EXPECT_EQ(0x80008000u, mem.w[4]);
    EXPECT_EQ(0x50000100u, mem.w[12]);

    /* No field: size 0, nothing written. */
    Jcore_VipResObj none = withMux(0, std::vector<int>(10, -1));
    // Filled again, because the earlier steps left real slots here that would hide a stray write.
    memset(mem.w, 0xEE, sizeof(mem.w));
    EXPECT_EQ(0u, Jcore_vipGetConfigOvlySize(&none));
    EXPECT_EQ(0, Jcore_vipCreateConfigOvly(&none, mem.w));
    EXPECT_EQ(0xEEEEEEEEu, mem.w[0]);
}

TEST_F(VipResCommonTest, AnOverlayAppliedByTheListLeavesTheSelectsAsDirectWritesDo)
{
    proctest::startVpdma();
    Jcore_VipResObj all = withMux(0, {3, 4, 1, 5, 1, 1, 1, 0, 1, 0});
    static proctest::Ovly mem;
    // All ten fields are set, so this is the largest overlay: 10 times 32 bytes.
    EXPECT_EQ(320u, Jcore_vipGetConfigOvlySize(&all));
    ASSERT_EQ(0, Jcore_vipCreateConfigOvly(&all, mem.w));
    ASSERT_EQ(0, Jcore_vipSetMux(&all, mem.w));
    for (UInt32 slot = 0; slot < 10; slot++) {
        EXPECT_EQ(0x10Cu, mem.w[8 * slot]);
    }
    // Alternating bits put ones where some fields must become 0, such as multiChSel at bit 15, so
    // a value merely ORed in would be noticed.
    sim::jorvTop().poke(sim::JorvTopModel::CLKC_VIP0DPS, 0x2AAAAu);
    proctest::applyOverlay(mem.w, 320u);
    const UInt32 viaList = sim::jorvTop().dps(sim::JorvTopModel::CLKC_VIP0DPS);

    // Direct writes get the same starting value as the list did, otherwise the two results could
    // differ for a reason unrelated to the path taken.
    sim::jorvTop().poke(sim::JorvTopModel::CLKC_VIP0DPS, 0x2AAAAu);
    ASSERT_EQ(0, Jcore_vipSetMux(&all, NULL));
    EXPECT_EQ(sim::jorvTop().dps(sim::JorvTopModel::CLKC_VIP0DPS), viaList);
    // The sum is 0x352E3. Bits 8 and 15 are absent because rgbOutHiSel and multiChSel were given
    // as 0.
    EXPECT_EQ(0x3u | (4u << 3) | (1u << 6) | (1u << 7) | (1u << 9) | (5u << 12) | (1u << 16) | (1u << 17), viaList);
}

/* --------------------------------------------------- ports and modules */

TEST_F(VipResCommonTest, ModuleResetsTouchOnlyThePathsOwnBits)
{
    Jcore_VipResObj o = withMux(1, {-1, -1, -1, 2, -1, -1, -1, -1, -1, -1});
    UInt32 csc = 0;
    // The address of a local word stands in for an open converter; the path then owns two modules,
    // the converter and down-sampler 1.
    o.resInfo.cscHalHandle = &csc;
    const UInt32 rst = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_RST_OFFSET;
    // Bits 4 and 22 are already set on behalf of others. Both writes must carry them along, so the
    // reset has to be a read, a change of its own two bits and a write.
    sim::jorvTop().poke(sim::JorvTopModel::CLKC_RST, 0x00400010u);
    Jcore_vipResetModules(&o, 1u);
    Jcore_vipResetModules(&o, 0u);
    const auto w = sim::busWritesIn(rst, rst + 4u);
    ASSERT_EQ(2u, w.size());
    EXPECT_EQ(0x00400010u | (1u << 21) | (1u << 28), w[0].value);
    EXPECT_EQ(0x00400010u, w[1].value);

    Jcore_VipResObj none = withMux(0, std::vector<int>(10, -1));
    sim::busClearLog();
    Jcore_vipResetModules(&none, 1u);
    // A path that owns no such module must not even rewrite the old value.
    EXPECT_TRUE(sim::busWritesIn(rst, rst + 4u).empty());
}

TEST_F(VipResCommonTest, PortEnableResetCropAndCompletion)
{
    sim::VipParserModel &vip0 = sim::vipParsers().vip0;
    Jcore_VipResObj o = prepared(request(0, 2, {}));
    o.resInfo.vipHalHandle = gJcore_vipResCommonObj.vipHandle[0][1];   /* port B */
    // Ports have separate registers, 0x0C for B and 0x04 for A. The preset 0x5 has to survive, as
    // enabling adds bit 8 and reset adds bit 23.
    vip0.poke(0x0C, 0x5u);
    Jcore_vipEnablePort(&o, 1u);
    EXPECT_EQ(0x105u, vip0.peek(0x0C));
    // Any nonzero argument should count as set: 7 still gives the single bit 23.
    Jcore_vipResetPort(&o, 7u);
    EXPECT_EQ(0x800105u, vip0.peek(0x0C));
    Jcore_vipResetPort(&o, 0u);
    Jcore_vipEnablePort(&o, 0u);
    EXPECT_EQ(0x5u, vip0.peek(0x0C));
    EXPECT_EQ(0u, vip0.peek(0x04)) << "port A untouched";

    /* Crop: 2047 accepted; 2048 or channel 16 refused without a write. */
    JorvHal_VipCropConfig c = {3u, 1u, {2047u, 5u, 2047u, 7u}};
    EXPECT_EQ(0, Jcore_vipSetCropCfg(&o, &c));
    // The channel occupies the top four bits, so 15 is the largest that fits, and 2047 is the
    // largest value of eleven bits. These widths explain the limits tested below.
    EXPECT_EQ((3u << 28) | (2047u << 16) | (1u << 15) | 2047u, vip0.peek(0xD0));
    EXPECT_EQ((7u << 16) | 5u, vip0.peek(0xD4));
    JorvHal_VipCropConfig back = {};
    EXPECT_EQ(0, Jcore_vipGetCropCfg(&o, &back));
    EXPECT_EQ(0, memcmp(&c, &back, sizeof(c)));
    sim::busClearLog();
    JorvHal_VipCropConfig wide = c;
    wide.vipCropCfg.cropWidth = 2048u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, Jcore_vipSetCropCfg(&o, &wide));
    JorvHal_VipCropConfig ch16 = c;
    ch16.channelNum = 16u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, Jcore_vipSetCropCfg(&o, &ch16));
    EXPECT_TRUE(sim::busWriteLog().empty());
    JorvHal_VipCropConfig two = c;
    // Unlike the port reset, a crop enable of 2 does not count as on: bit 15 stays clear, and
    // reading back gives 0, so the round trip is exact just for 0 and 1.
    two.vipCropEnable = 2u;
    EXPECT_EQ(0, Jcore_vipSetCropCfg(&o, &two));
    EXPECT_EQ(0u, vip0.peek(0xD0) & (1u << 15));
    EXPECT_EQ(0, Jcore_vipGetCropCfg(&o, &back));
    EXPECT_EQ(0u, back.vipCropEnable);

    /* Without a parser: no access at all. */
    Jcore_VipResObj none = prepared(request(0, 3, {}));
    sim::busClearLog();
    Jcore_vipEnablePort(&none, 1u);
    Jcore_vipResetPort(&none, 1u);
    EXPECT_EQ(0, Jcore_vipSetCropCfg(&none, &c));
    // Emptied first, because it still holds channel 3 from the earlier read. A 0 afterwards shows
    // that the call returned success without filling it in.
    back = {};
    EXPECT_EQ(0, Jcore_vipGetCropCfg(&none, &back));
    EXPECT_EQ(0u, back.channelNum);
    EXPECT_TRUE(sim::busWriteLog().empty());
}

TEST_F(VipResCommonTest, ScalerCoefficientsAreCopiedTwoTimesTenTwentyFourBytes)
{
    proctest::startVpdma();
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvHal_scInit(NULL); }));
    ASSERT_EQ(0, st);
    Jcore_VipResObj o = prepared(request(1, 3, {}));
    o.resInfo.scHalHandle = JorvHal_scOpen(4u);
    ASSERT_NE(nullptr, o.resInfo.scHalHandle);

    static Jorv_ScCoeff user;
    UInt16 *words = reinterpret_cast<UInt16 *>(&user);
    // Rising values make the positions distinguishable, so a table copied to the wrong place or
    // from the wrong half does not match.
    for (UInt32 k = 0; k < sizeof(user) / 2u; k++) {
        words[k] = static_cast<UInt16>(k);
    }
    // Sixteen bytes more than the coefficient memory needs, so that the check at its end can
    // detect a copy running past it.
    static UInt8 mem[JCORE_VIP_SC_COEFF_MEM_SIZE + 16];
    memset(mem, 0xEE, sizeof(mem));
    const Jorv_ScCoeffParams prms = {4u, 0u, 0u, &user};
    EXPECT_EQ(0, Jcore_vipSetScCoeff(&o, mem, &prms));
    EXPECT_TRUE(sim::parks().empty());
    /* The scaler layer's horizontal memory at 0, its vertical one at 1,024. */
    Ptr h = NULL, v = NULL, bl = NULL;
    // Called for the addresses of the scaler layer's own coefficient memories, which serve as the
    // reference for the copy.
    ASSERT_EQ(0, JorvHal_scCreateUserCoeffOvly(o.resInfo.scHalHandle, NULL, &h, &v, &bl));
    EXPECT_EQ(0, memcmp(mem, h, 1024u));
    EXPECT_EQ(0, memcmp(mem + 1024, v, 1024u));
    // Guards the two comparisons above: if both halves were equal, swapping horizontal and
    // vertical would go unnoticed.
    EXPECT_NE(0, memcmp(mem, mem + 1024, 1024u));
    EXPECT_EQ(0xEEu, mem[JCORE_VIP_SC_COEFF_MEM_SIZE]);

    /* Without a scaler nothing is copied. */
    Jcore_VipResObj none = prepared(request(1, 3, {}));
    memset(mem, 0xEE, sizeof(mem));
    // Returns 0 as in the successful case, so a caller cannot tell from the status whether
    // coefficients were copied.
    EXPECT_EQ(0, Jcore_vipSetScCoeff(&none, mem, &prms));
    EXPECT_EQ(0xEEu, mem[0]);
    const JorvHal_ScConfig cfg = {};
    sim::busClearLog();
    EXPECT_EQ(0, Jcore_vipSetScParams(&none, &cfg));
    EXPECT_TRUE(sim::busWriteLog().empty());
}

} // namespace
