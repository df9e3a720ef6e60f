/*
 * Memory-to-memory list manager against the VPDMA and interrupt models:
 * the control blocks and reloads it writes, what it posts, which handler
 * reports each request and in which order, its limits, registration
 * failures at every step, unregistration, and refused posts.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/soc/intc_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

using sim::VpdmaDesc;
using sim::VpdmaModel;

/* What happened, in order: "R<n>" a request reported, "SI" / "LC" the
 * send-interrupt / list-complete event reaching the event manager. */
std::vector<std::string> gLog;
/* Submitted from inside the callback of the request with this id (0: none). */
UInt32 gSubmitFromCbOf = 0;
// Submitted to MlmInstInfo[0], the slot the first registration takes, so a test that uses this
// must run its traffic on that client.
Mlm_SubmitReqInfo *gSubmitFromCb = NULL;
// 99 stands for "the callback never submitted": a test that expects 0 here also proves that the
// nested submission took place.
Int32 gSubmitFromCbStatus = 99;

/* A client request: one piece of 0x100 bytes, dummies ending in the
 * reload slot at +0xF0. */
struct alignas(16) Request {
    // Fifteen 16-byte descriptors at 0x00 to 0xE0 and the reload slot at 0xF0. As the first member
    // it shares the struct's 16-byte alignment, so each descriptor starts on a 16-byte boundary.
    UInt8 desc[0x100];
    Mlm_SubmitReqInfo info;
    // Counts from 1, which leaves 0 free to mean "no request" in gSubmitFromCbOf.
    UInt32 id;
};

// Finds the Request through cbArg, which makeRequest points at the enclosing struct. The report is
// logged before the nested submission, so whatever that submission causes can appear in the log
// after this entry only.
Int32 recordCb(Mlm_SubmitReqInfo *req)
{
    const Request *r = static_cast<const Request *>(req->cbArg);
    gLog.push_back("R" + std::to_string(r->id));
    if ((gSubmitFromCbOf == r->id) && (NULL != gSubmitFromCb)) {
        gSubmitFromCbStatus = Mlm_submit(&MlmInstInfo[0], gSubmitFromCb);
    }
    return 0;
}

/* Wrappers around the list manager's two hooks. */
void spySi(const UInt32 *e, UInt32 n, Ptr arg)
{
    // Logged before forwarding, so the event's entry precedes the "R" entries of the requests that
    // the handler then reports.
    gLog.push_back("SI");
    // The filler registrations in HoldsNothingAfterwards pass NULL, having no list manager client
    // behind them; there is nothing to forward for those.
    if (NULL != arg) {
        mlmSendIntrIsr(e, n, arg);
    }
}
void spyLc(const UInt32 *e, UInt32 n, Ptr arg)
{
    gLog.push_back("LC");
    mlmListCompleteIsr(e, n, arg);
}

UInt32 addrOf(const void *p) { return Jorv_ptrToAddr(p); }

// Decodes exactly one 16-byte descriptor; at(0) throws if the decoder returns none, so a bad
// address does not yield a made-up descriptor.
VpdmaDesc descAt(UInt32 addr) { return VpdmaModel::decode(addr, 16u).at(0); }

// Each registration slot owns ten consecutive blocks of 0x160 bytes. Slot 0, block 9 lies at 9 *
// 0x160 = 0xC60 and slot 1, block 0 at 10 * 0x160 = 0xDC0. The factors must match the list
// manager's own layout, or the address checks look into the wrong block.
UInt32 blockAddr(UInt32 slot, UInt32 k) { return addrOf(&MlmCtrlDescMem[(slot * 10u + k) * 0x160u]); }

/* Reload descriptor expected at addr: to target with bytes. */
void expectReload(UInt32 addr, UInt32 target, UInt32 bytes, const char *what)
{
    // Checks kind and control type as well as target and size, since a dummy or a sync descriptor
    // left in the slot would otherwise be read as a reload with odd values.
    const VpdmaDesc d = descAt(addr);
    EXPECT_EQ(VpdmaDesc::Control, d.kind) << what;
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_RL), d.ctrlType) << what;
    EXPECT_EQ(target, d.reloadAddr) << what;
    EXPECT_EQ(bytes, d.reloadBytes) << what;
}

// Counts by walking the event manager's own list, so a registration that was made but whose handle
// was lost still shows up. The tests compare counts before and after a step rather than rely on a
// fixed total.
UInt32 jemClients()
{
    UInt32 n = 0;
    for (const JorvUtils_Node *node = gJem_obj.headNode; NULL != node; node = node->next) {
        n++;
    }
    return n;
}

UInt32 listObjsTaken()
{
    UInt32 n = 0;
    for (const JorvUtilsLinkListObj &o : gJorvUtilsObjects.linkListPool) {
        n += (JORVUTILS_MEM_FLAG_FREE != o.used) ? 1u : 0u;
    }
    return n;
}

UInt32 listsTaken()
{
    UInt32 n = 0;
    // Adds the flags themselves, which is a count of taken lists as long as a taken entry holds 1.
    for (UInt32 f : JrmInfo.vpdmaList) {
        n += f;
    }
    return n;
}

// Fixture that gives each test fresh managers on the simulated hardware and twelve ready-made
// requests. A test registers a client, submits requests by id, moves the simulated clock and then
// compares gLog, the posts and the descriptor memory.
class MlmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log and the callback hooks are globals that outlive a fixture object, so entries of
        // an earlier test would otherwise show up in this one.
        gLog.clear();
        gSubmitFromCbOf = 0;
        gSubmitFromCb = NULL;
        gSubmitFromCbStatus = 99;
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        sim::vpdma().setFirmwareRunning(true);
        for (UInt32 n = 0; n < VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, VpdmaModel::ListMode::MemToMem);
        }
        // Starts non-zero so that a task body that never ran is not taken for success. The results
        // are then ORed together: one non-zero status cannot be cancelled by a later 0.
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] {
            status = JorvUtils_init(NULL);
            status |= Jrm_init(NULL);
            status |= Jem_init(NULL);
            status |= Mlm_init(NULL);
        }));
        ASSERT_EQ(0, status);
        for (UInt32 i = 0; i < kNumReq; i++) {
            makeRequest(i + 1u, MLM_SRT_NO_SOC);
        }
    }

    // Must stay at 11 or above: the limit test fills the ten control blocks and then submits an
    // eleventh request.
    static constexpr UInt32 kNumReq = 12;
    Request req_[kNumReq];

    // Ids run from 1 to kNumReq and are not checked; R(0) would index before the array.
    Request &R(UInt32 id) { return req_[id - 1u]; }

    // Rebuilds the request from zero, so it also discards the reload that an earlier submission
    // wrote. Calling it for a request that is still queued or running would wipe descriptors in
    // use.
    void makeRequest(UInt32 id, Mlm_SubmitReqType type)
    {
        Request &r = R(id);
        memset(&r, 0, sizeof(r));
        // Stops short of 0xF0: that slot stays zero until a submission writes the reload into it,
        // so a missing reload cannot pass for a valid one.
        for (UInt32 off = 0; off < 0xF0u; off += 16u) {
            JorvHal_vpdmaCreateDummyDesc(&r.desc[off]);
        }
        r.id = id;
        r.info.reqStartAddr = r.desc;
        r.info.lastRlDescAddr = &r.desc[0xF0];
        // Covers the reload slot too (0xF0 + 16 = 0x100); with a smaller size the list would end
        // before the jump to its control block.
        r.info.firstChannelSize = 0x100u;
        r.info.submitReqType = type;
        r.info.cbArg = &r;
    }

    Mlm_Handle reg(const Mlm_ClientInfo &ci)
    {
        Mlm_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = Mlm_register(&ci); }));
        return h;
    }

    Mlm_Handle regDynamic()
    {
        Mlm_ClientInfo ci = {};
        ci.reqCompleteCb = recordCb;
        ci.isChannelStatic = FALSE;
        return reg(ci);
    }

    Int32 unreg(Mlm_Handle h)
    {
        // Preset to a value the tests do not expect, so a call that never ran cannot look like a
        // success or a refusal.
        Int32 s = 99;
        EXPECT_TRUE(sim::runInTask([&] { s = Mlm_unRegister(h); }));
        return s;
    }

    Int32 submit(Mlm_Handle h, UInt32 id)
    {
        Int32 s = 99;
        EXPECT_TRUE(sim::runInTask([&] { s = Mlm_submit(h, &R(id).info); }, 1, 0));
        return s;
    }

    /* Logs each of the client's two events as it reaches the list manager. */
    void spyOn(Mlm_Handle h)
    {
        // An event handle is a list node whose data is the client record. Only the callback is
        // swapped: the registered argument stays, so the spy can hand the list manager's own
        // argument on. The client must be registered before this, as both handles are
        // dereferenced.
        static_cast<Jem_ClientInfo *>(static_cast<JorvUtils_Node *>(h->jemSendIntrHandle)->data)->clientCb = spySi;
        static_cast<Jem_ClientInfo *>(static_cast<JorvUtils_Node *>(h->jemListCmplHandle)->data)->clientCb = spyLc;
    }

    UInt32 freeBlocks(Mlm_Handle h) { return JorvUtils_getNumNodes(h->freeCtrlDesc); }
};

/* --------------------------------------------------------- registration */

TEST_F(MlmTest, RegistrationSetsUpTenBlocksWithTheirSendInterruptAndADummyReload)
{
    Mlm_Handle h = regDynamic();
    ASSERT_EQ(&MlmInstInfo[0], h);
    EXPECT_EQ(TRUE, h->isRegistered);
    EXPECT_EQ(TRUE, h->isListAllocated);
    EXPECT_EQ(4u, h->listNum) << "memory-to-memory lists start at 4";
    EXPECT_EQ(0u, h->siEventNum[0]);
    EXPECT_EQ(0x160u, h->ctrlDescSize);
    EXPECT_EQ(10u, freeBlocks(h));
    /* Block 9 heads the free queue: it is taken first. */
    EXPECT_EQ(&MlmQueueObj[0][9].qElem, JorvUtils_getHeadNode(h->freeCtrlDesc));
    // The top 0x20 bytes of a block are fixed: send interrupt at 0x140, reload at 0x150. The
    // reload slot starts as a dummy because a chain's last request jumps there with a 16-byte
    // reload and has to find something that ends the list harmlessly.
    for (UInt32 k = 0; k < 10; k++) {
        const Mlm_QueueObj &q = MlmQueueObj[0][k];
        EXPECT_EQ(blockAddr(0, k), addrOf(q.descPtr));
        EXPECT_EQ(blockAddr(0, k) + 0x140u, addrOf(q.siDescPtr));
        EXPECT_EQ(blockAddr(0, k) + 0x150u, addrOf(q.rlDescPtr));
        const VpdmaDesc si = descAt(blockAddr(0, k) + 0x140u);
        EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_SI), si.ctrlType);
        EXPECT_EQ(0u, si.source);
        EXPECT_EQ(VpdmaDesc::Dummy, descAt(blockAddr(0, k) + 0x150u).kind);
    }
}

TEST_F(MlmTest, AStaticClientGetsItsSyncDescriptorsInEveryBlockAndZeroOrTwentyOneChannelsAreRefused)
{
    Mlm_ClientInfo ci = {};
    ci.reqCompleteCb = recordCb;
    ci.isChannelStatic = TRUE;
    const JorvHal_VpdmaChannel chans[] = {JORVHAL_VPDMA_CHANNEL_NF_WR_LUMA, JORVHAL_VPDMA_CHANNEL_NF_WR_CHROMA,
                                          JORVHAL_VPDMA_CHANNEL_NF_PREV_LUMA, JORVHAL_VPDMA_CHANNEL_NF_PREV_CHROMA,
                                          JORVHAL_VPDMA_CHANNEL_NF_RD};
    // The space below the send interrupt is 0x140 bytes, or 20 sync descriptors of 16 bytes. So 20
    // channels is the most a block can hold, and 21 would start below the block, in its
    // neighbour's memory.
    for (UInt32 bad : {0u, 21u}) {
        ci.numChannels = bad;
        EXPECT_EQ(nullptr, reg(ci)) << bad;
        EXPECT_EQ(0u, listsTaken());
        EXPECT_EQ(16u, JrmInfo.cntFreeSi);
        EXPECT_EQ(FALSE, MlmInstInfo[0].isRegistered);
    }
    memcpy(ci.channelNum, chans, sizeof(chans));
    ci.numChannels = 5;
    Mlm_Handle h = reg(ci);
    ASSERT_NE(nullptr, h);
    for (UInt32 k = 0; k < 10; k++) {
        for (UInt32 i = 0; i < 5; i++) {
            // Channels are packed downwards from the send interrupt: channel 0 at 0x130, channel 4
            // at 0xF0. The syncs therefore always touch the send interrupt, whatever their number,
            // and one reload can fetch both.
            const VpdmaDesc d = descAt(blockAddr(0, k) + 0x140u - 16u * (i + 1u));
            EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CDT_SOCH), d.ctrlType);
            EXPECT_EQ(static_cast<UInt32>(chans[i]), d.channel);
        }
        // Five syncs take 5 * 16 = 0x50 bytes, so the span starts at 0x140 - 0x50 = 0xF0.
        EXPECT_EQ(blockAddr(0, k) + 0x140u - 0x50u, addrOf(MlmQueueObj[0][k].ctrlDescPtr));
        EXPECT_EQ(0x50u, MlmQueueObj[0][k].ctrlDescSize);
    }
    /* A USE_SOC request's own channels are ignored: the registered ones stay. */
    makeRequest(1, MLM_SRT_USE_SOC);
    R(1).info.numChannels = 1;
    R(1).info.channelNum[0] = JORVHAL_VPDMA_CHANNEL_WB0;
    ASSERT_EQ(0, submit(h, 1));
    // As the last of its chain the request fetches its 0x50 bytes of syncs and stops before the
    // send interrupt; the end of the list is reported by list-complete instead.
    expectReload(addrOf(&R(1).desc[0xF0]), blockAddr(0, 9) + 0x140u - 0x50u, 0x50u, "static span");
    EXPECT_EQ(static_cast<UInt32>(chans[0]), descAt(blockAddr(0, 9) + 0x130u).channel);
}

TEST_F(MlmTest, ASeventhRegistrationGivesNullAndChangesNoneOfTheSix)
{
    for (UInt32 i = 0; i < 6; i++) {
        ASSERT_EQ(&MlmInstInfo[i], regDynamic());
    }
    Mlm_InstInfo before[6];
    // Takes the six slots byte for byte, so the later memcmp also catches a change in a field that
    // this test does not name.
    memcpy(before, MlmInstInfo, sizeof(before));
    const UInt32 lists = listsTaken(), si = JrmInfo.cntFreeSi, jem = jemClients(), objs = listObjsTaken();
    EXPECT_EQ(nullptr, regDynamic());
    EXPECT_EQ(0, memcmp(before, MlmInstInfo, sizeof(before)));
    EXPECT_EQ(lists, listsTaken());
    EXPECT_EQ(si, JrmInfo.cntFreeSi);
    EXPECT_EQ(jem, jemClients());
    EXPECT_EQ(objs, listObjsTaken());
}

TEST_F(MlmTest, WithEveryListTakenRegistrationHoldsNoSendInterruptAndTheSlotCanBeTakenLater)
{
    UInt8 lists[8];
    ASSERT_TRUE(sim::runInTask([&] {
        for (UInt8 &l : lists) {
            // Display type is asked for here because all eight lists can be had that way, which
            // leaves none for the registration under test.
            ASSERT_EQ(0, Jrm_allocList(&l, JRM_LIST_TYPE_DISPLAY));
        }
    }));
    EXPECT_EQ(nullptr, regDynamic());
    EXPECT_EQ(16u, JrmInfo.cntFreeSi);
    EXPECT_EQ(FALSE, MlmInstInfo[0].isListAllocated);
    EXPECT_EQ(0u, jemClients());
    // Exactly one list is free now, so the registration has to return that number whatever order
    // the lists were handed out in.
    ASSERT_TRUE(sim::runInTask([&] { ASSERT_EQ(0, Jrm_releaseList(lists[5])); }));
    Mlm_Handle h = regDynamic();
    ASSERT_EQ(&MlmInstInfo[0], h);
    EXPECT_EQ(static_cast<UInt32>(lists[5]), h->listNum);
}

/* A failure at each step of a registration holds nothing afterwards. */
struct RegFailCase {
    // Also becomes the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *what;
    UInt32 jemFree;       /* event-manager records left free (50: all) */
    UInt32 listObjsFree;  /* list objects left free (150: all) */
    bool noList;
    bool noSendIntr;
};

// Lets the test framework print a failing case by name rather than as raw bytes; it is found by
// its argument's namespace, so it has to stay beside RegFailCase.
void PrintTo(const RegFailCase &c, std::ostream *os) { *os << c.what; }

class MlmRegFailTest : public MlmTest, public ::testing::WithParamInterface<RegFailCase> {};

TEST_P(MlmRegFailTest, HoldsNothingAfterwards)
{
    const RegFailCase &c = GetParam();
    std::vector<Jem_Handle> jem;
    std::vector<JorvUtils_Handle> objs;
    std::vector<UInt8> lists;
    UInt32 si[16];
    ASSERT_TRUE(sim::runInTask([&] {
        const UInt32 ev = 15;
        // Fills the event manager until jemFree records are left. With 1 left, the send-interrupt
        // hook takes the last record and the list-complete hook fails, so the first hook has to be
        // undone.
        for (UInt32 i = jemClients(); i < JEM_MAX_CLIENTS - c.jemFree; i++) {
            jem.push_back(Jem_register(JEM_EG_SI, &ev, 1u, JEM_PRIORITY4, spySi, NULL));
            EXPECT_NE(nullptr, jem.back());
        }
        // The count is read after the event registrations above, so objects they may have taken
        // are included. With 1 left, the free queue gets it and the request queue fails.
        for (UInt32 i = listObjsTaken(); i < JORVUTILS_NUM_LINK_LIST_OBJS - c.listObjsFree; i++) {
            objs.push_back(JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM));
        }
        for (UInt32 i = 0; c.noList && i < 8u; i++) {
            UInt8 l;
            ASSERT_EQ(0, Jrm_allocList(&l, JRM_LIST_TYPE_DISPLAY));
            lists.push_back(l);
        }
        if (c.noSendIntr) {
            ASSERT_EQ(0, Jrm_allocSendIntr(si, 16u));
        }
    }));
    // The baselines are taken after the resources are used up, so the comparison below covers the
    // failed registration alone and not the fillers.
    const UInt32 jemBefore = jemClients(), objsBefore = listObjsTaken(), listsBefore = listsTaken();
    const UInt32 siBefore = JrmInfo.cntFreeSi;

    EXPECT_EQ(nullptr, regDynamic());

    EXPECT_EQ(jemBefore, jemClients());
    EXPECT_EQ(objsBefore, listObjsTaken());
    EXPECT_EQ(listsBefore, listsTaken());
    EXPECT_EQ(siBefore, JrmInfo.cntFreeSi);
    const Mlm_InstInfo &s = MlmInstInfo[0];
    EXPECT_EQ(FALSE, s.isRegistered);
    EXPECT_EQ(FALSE, s.isListAllocated);
    // Cleared pointers matter as much as the counts: a stale handle left in the slot would refer
    // to an object that its pool can already have given to another user.
    EXPECT_EQ(nullptr, s.jemSendIntrHandle);
    EXPECT_EQ(nullptr, s.jemListCmplHandle);
    EXPECT_EQ(nullptr, s.freeCtrlDesc);
    EXPECT_EQ(nullptr, s.requestQueue);
    EXPECT_EQ(nullptr, s.activeQueue);

    /* Given the resources back, the same slot registers. */
    ASSERT_TRUE(sim::runInTask([&] {
        for (Jem_Handle j : jem) {
            (void)Jem_unRegister(j);
        }
        for (JorvUtils_Handle o : objs) {
            (void)JorvUtils_deleteLinkList(o);
        }
        for (UInt8 l : lists) {
            (void)Jrm_releaseList(l);
        }
        if (c.noSendIntr) {
            (void)Jrm_releaseSendIntr(si, 16u);
        }
    }));
    EXPECT_EQ(&MlmInstInfo[0], regDynamic());
}

// The rows follow the steps of a registration. Each leaves the earlier steps enough to succeed, so
// each row makes a longer undo path run than the one before; 50 and 150 leave those two pools
// unfilled.
const RegFailCase kRegFail[] = {
    {"no_VPDMA_list", 50, 150, true, false},
    {"no_send_interrupt", 50, 150, false, true},
    {"send_interrupt_hook", 0, 150, false, false},
    {"list_complete_hook", 1, 150, false, false},
    {"free_queue", 50, 0, false, false},
    {"request_queue", 50, 1, false, false},
    {"active_queue", 50, 2, false, false},
};

INSTANTIATE_TEST_SUITE_P(Steps, MlmRegFailTest, ::testing::ValuesIn(kRegFail),
                         [](const ::testing::TestParamInfo<RegFailCase> &info) { return info.param.what; });

/* ----------------------------------------------------------- submission */

TEST_F(MlmTest, ThreeRequestsChainAsInTheWorkedExample)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    spyOn(h);
    // Keeps R1 running while R2 and R3 are submitted; if it finished earlier, R2 would be posted
    // alone and no chain would form.
    sim::vpdma().setCompletionDelay(10);

    ASSERT_EQ(0, submit(h, 1));
    expectReload(addrOf(&R(1).desc[0xF0]), blockAddr(0, 9) + 0x150u, 16u, "R1 ends at its dummy");
    auto posts = sim::vpdma().postsOf(4);
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(addrOf(R(1).desc), posts[0].address);
    EXPECT_EQ(0x100u, posts[0].sizeBytes);

    // Copies of what the hardware is executing. A request that arrives during the run must not
    // alter these bytes, since the list could already have fetched them or be fetching them.
    UInt8 r1[0x100], b9[0x160];
    memcpy(r1, R(1).desc, sizeof(r1));
    memcpy(b9, &MlmCtrlDescMem[9u * 0x160u], sizeof(b9));
    ASSERT_EQ(0, submit(h, 2));
    EXPECT_EQ(0, memcmp(r1, R(1).desc, sizeof(r1))) << "R2 waits: the running list is untouched";
    EXPECT_EQ(0, memcmp(b9, &MlmCtrlDescMem[9u * 0x160u], sizeof(b9)));
    expectReload(addrOf(&R(2).desc[0xF0]), blockAddr(0, 8) + 0x150u, 16u, "R2 alone ends at its dummy");
    EXPECT_EQ(VpdmaDesc::Dummy, descAt(blockAddr(0, 8) + 0x150u).kind);

    ASSERT_EQ(0, submit(h, 3));
    // R3's arrival rewrites R2's ending: from 16 bytes at 0x150 (the dummy) to 0x20 bytes at
    // 0x140, which is the send interrupt followed by the reload. That reload now leads to R3. This
    // is allowed because R2 has not been posted yet.
    expectReload(addrOf(&R(2).desc[0xF0]), blockAddr(0, 8) + 0x140u, 0x20u, "R2 now runs its send interrupt");
    expectReload(blockAddr(0, 8) + 0x150u, addrOf(R(3).desc), 0x100u, "R2's block leads to R3");
    expectReload(addrOf(&R(3).desc[0xF0]), blockAddr(0, 7) + 0x150u, 16u, "R3 ends the chain");
    EXPECT_EQ(7u, freeBlocks(h));

    sim::runUntilQuiet();
    // R1 ran alone and is reported by list-complete. R2 and R3 then run as one list: the send
    // interrupt between them reports R2, and the end of the list reports R3. Three requests thus
    // need two posts.
    EXPECT_EQ((std::vector<std::string>{"LC", "R1", "SI", "R2", "LC", "R3"}), gLog);
    posts = sim::vpdma().postsOf(4);
    ASSERT_EQ(2u, posts.size());
    EXPECT_EQ(addrOf(R(2).desc), posts[1].address);
    EXPECT_EQ(0x100u, posts[1].sizeBytes);
    EXPECT_EQ(FALSE, h->isListActive);
    EXPECT_EQ(10u, freeBlocks(h));
    EXPECT_EQ(0u, sim::vpdma().loops(4));
    /* The blocks freed last are taken first. */
    EXPECT_EQ(&MlmQueueObj[0][7].qElem, JorvUtils_getHeadNode(h->freeCtrlDesc));
}

TEST_F(MlmTest, UseSocPacksTheChannelsDownwardsAndBadChannelCountsTakeNoBlock)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    makeRequest(1, MLM_SRT_USE_SOC);
    for (UInt32 bad : {0u, 21u}) {
        // The count is checked before a block is taken, which the unchanged ten free blocks
        // confirm; a refused request leaves no post either.
        R(1).info.numChannels = bad;
        EXPECT_EQ(-1, submit(h, 1)) << bad;
        EXPECT_EQ(10u, freeBlocks(h));
        EXPECT_TRUE(sim::vpdma().posts().empty());
    }
    sim::vpdma().setCompletionDelay(5);
    R(1).info.numChannels = 3;
    R(1).info.channelNum[0] = JORVHAL_VPDMA_CHANNEL_WB0;
    R(1).info.channelNum[1] = JORVHAL_VPDMA_CHANNEL_WB1;
    R(1).info.channelNum[2] = JORVHAL_VPDMA_CHANNEL_WB2;
    ASSERT_EQ(0, submit(h, 1));
    const UInt32 b = blockAddr(0, 9);
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CHANNEL_WB0), descAt(b + 0x130u).channel);
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CHANNEL_WB1), descAt(b + 0x120u).channel);
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CHANNEL_WB2), descAt(b + 0x110u).channel);
    // Three syncs fill 0x110 to 0x13F, that is 0x30 bytes, and stop just before the send
    // interrupt.
    expectReload(addrOf(&R(1).desc[0xF0]), b + 0x110u, 0x30u, "the syncs alone end the list");

    /* Two more: the second extends the first waiting one by 0x20 from its syncs. */
    makeRequest(2, MLM_SRT_USE_SOC);
    R(2).info.numChannels = 1;
    R(2).info.channelNum[0] = JORVHAL_VPDMA_CHANNEL_WB0;
    ASSERT_EQ(0, submit(h, 2));
    ASSERT_EQ(0, submit(h, 3));
    // The same 0x30 bytes by another sum: one sync at 0x130, the send interrupt at 0x140 and the
    // reload at 0x150, because R3 now follows R2.
    expectReload(addrOf(&R(2).desc[0xF0]), blockAddr(0, 8) + 0x130u, 0x30u, "syncs, send interrupt, reload");
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"R1", "R2", "R3"}), gLog);
}

TEST_F(MlmTest, TheEleventhSubmissionIsRefusedUntilOneIsReported)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    sim::vpdma().setCompletionDelay(10);
    // The first request is posted at once and the other nine wait, each holding a control block,
    // so the free queue is empty after the tenth.
    for (UInt32 id = 1; id <= 10; id++) {
        ASSERT_EQ(0, submit(h, id)) << id;
    }
    EXPECT_EQ(0u, freeBlocks(h));
    EXPECT_EQ(-1, submit(h, 11));
    EXPECT_EQ(9u, JorvUtils_getNumNodes(h->requestQueue)) << "refused: not queued";
    // Reaches R1's list-complete and no further: R1's block is freed and the nine waiting requests
    // go out as one list.
    sim::advance(10);
    EXPECT_EQ((std::vector<std::string>{"R1"}), gLog);
    EXPECT_EQ(0, submit(h, 11));
    sim::runUntilQuiet();
    ASSERT_EQ(11u, gLog.size());
    for (UInt32 i = 0; i < 11; i++) {
        EXPECT_EQ("R" + std::to_string(i + 1), gLog[i]);
    }
    // One post for R1, one for the chain R2 to R10, and one for R11, which arrived while that
    // chain was running and could not be joined to it.
    EXPECT_EQ(3u, sim::vpdma().postsOf(4).size());
    EXPECT_EQ(0u, sim::vpdma().loops(4));
}

/* ----------------------------------------------------------- completion */

TEST_F(MlmTest, EventsOnAnIdleListChangeNothing)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    Mlm_InstInfo before = *h;
    // Both events are raised by hand with nothing posted, so the handlers meet an idle list and
    // empty queues and must leave without reporting or posting.
    sim::intc().raiseSendInterrupt(h->siEventNum[0]);
    sim::intc().raiseListComplete(h->listNum);
    sim::runUntilQuiet();
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(0, memcmp(&before, h, sizeof(before)));
    EXPECT_EQ(10u, freeBlocks(h));
    EXPECT_TRUE(sim::vpdma().posts().empty());
}

TEST_F(MlmTest, ASingleRequestIsReportedByListCompleteOnly)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    spyOn(h);
    ASSERT_EQ(0, submit(h, 1));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"LC", "R1"}), gLog);
    // A lone request ends at its block's dummy and skips the send interrupt; running both would
    // bring two events for one request.
    EXPECT_TRUE(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).empty());
    EXPECT_EQ(FALSE, h->isListActive);
    EXPECT_EQ(10u, freeBlocks(h));
}

TEST_F(MlmTest, ARequestSubmittedFromACallbackDuringTheDrainIsPostedByTheSameHandler)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    spyOn(h);
    gSubmitFromCbOf = 1;
    gSubmitFromCb = &R(2).info;
    sim::vpdma().setCompletionDelay(5);
    ASSERT_EQ(0, submit(h, 1));
    EXPECT_EQ(1u, sim::vpdma().posts().size());
    // Stops at R1's completion. A second post found now cannot come from a later event, since R2
    // would need another 5 ticks to finish.
    sim::advance(5);
    EXPECT_EQ(0, gSubmitFromCbStatus);
    EXPECT_EQ((std::vector<std::string>{"LC", "R1"}), gLog);
    auto posts = sim::vpdma().postsOf(4);
    ASSERT_EQ(2u, posts.size()) << "posted by that same handler run";
    EXPECT_EQ(addrOf(R(2).desc), posts[1].address);
    EXPECT_EQ(addrOf(R(2).desc), posts[1].address);
    EXPECT_EQ(5u, posts[1].tick) << "at R1's list-complete";
    EXPECT_EQ(TRUE, h->isListActive);
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"LC", "R1", "LC", "R2"}), gLog);
}

TEST_F(MlmTest, WithSendInterruptAndListCompletePendingTogetherTheSendInterruptIsServedFirst)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    spyOn(h);
    sim::vpdma().setCompletionDelay(4);
    ASSERT_EQ(0, submit(h, 1));
    ASSERT_EQ(0, submit(h, 2));
    ASSERT_EQ(0, submit(h, 3));
    sim::advance(4);
    EXPECT_EQ((std::vector<std::string>{"LC", "R1"}), gLog);
    /* R2 and R3 run as one list; its send interrupt and its list-complete
     * are both pending when the interrupt is taken. */
    sim::intc().holdDelivery(true);
    // With delivery held, the chain runs to its end while both of its events stay pending. Served
    // the other way round, the list-complete would come before R2 had been reported by its send
    // interrupt.
    sim::advance(4);
    EXPECT_EQ(2u, sim::vpdma().completions(4));
    EXPECT_EQ(1u, sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size());
    sim::intc().holdDelivery(false);
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"LC", "R1", "SI", "R2", "LC", "R3"}), gLog);
}

/* ------------------------------------------------------------ lifecycle */

TEST_F(MlmTest, UnregisteringAnIdleClientFreesEverythingAndTheNextRegistrationReusesIt)
{
    Mlm_Handle a = regDynamic();
    Mlm_Handle b = regDynamic();
    ASSERT_EQ(&MlmInstInfo[0], a);
    ASSERT_EQ(&MlmInstInfo[1], b);
    const UInt32 listA = a->listNum, siA = a->siEventNum[0];
    // One request is run first, so the slot being released has used its queues and a block and is
    // not merely freshly set up.
    ASSERT_EQ(0, submit(a, 1));
    sim::runUntilQuiet();
    const UInt32 jem = jemClients(), objs = listObjsTaken();

    EXPECT_EQ(0, unreg(a));
    EXPECT_EQ(FALSE, a->isRegistered);
    EXPECT_EQ(FALSE, a->isListAllocated);
    EXPECT_EQ(nullptr, a->jemSendIntrHandle);
    EXPECT_EQ(nullptr, a->jemListCmplHandle);
    EXPECT_EQ(nullptr, a->freeCtrlDesc);
    EXPECT_EQ(nullptr, a->clientInfo.reqCompleteCb);
    // The differences are per client: two event hooks and three queues. Client b stays registered,
    // so the totals must not fall further than that.
    EXPECT_EQ(jem - 2u, jemClients());
    EXPECT_EQ(objs - 3u, listObjsTaken());
    EXPECT_EQ(FALSE, JrmInfo.vpdmaList[listA]);
    EXPECT_EQ(FALSE, JrmInfo.vpdmaFreeSiFlag[siA]);
    for (const Mlm_QueueObj &q : MlmQueueObj[0]) {
        EXPECT_EQ(nullptr, q.ctrlDescPtr);
        EXPECT_EQ(nullptr, q.siDescPtr);
        EXPECT_EQ(nullptr, q.rlDescPtr);
        EXPECT_EQ(0u, q.ctrlDescSize);
        EXPECT_EQ(nullptr, q.submitReqInfo);
        EXPECT_EQ(nullptr, q.qElem.data);
    }

    Mlm_Handle c = regDynamic();
    ASSERT_EQ(&MlmInstInfo[0], c) << "the lowest free slot";
    EXPECT_EQ(listA, c->listNum);
    EXPECT_EQ(siA, c->siEventNum[0]);
    ASSERT_EQ(0, submit(c, 2));
    sim::runUntilQuiet();
    // The log is not cleared in between: R1 comes from the first registration and R2 from the new
    // one on the same slot.
    EXPECT_EQ((std::vector<std::string>{"R1", "R2"}), gLog);
}

TEST_F(MlmTest, AFailedPostOnAnIdleListGivesTheRequestBack)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    sim::vpdma().setNeverReady(true);
    EXPECT_EQ(-1, submit(h, 1));
    EXPECT_EQ(10u, freeBlocks(h));
    // The block returns to the head of the free queue, so the retry below takes block 9 again.
    EXPECT_EQ(&MlmQueueObj[0][9].qElem, JorvUtils_getHeadNode(h->freeCtrlDesc));
    EXPECT_EQ(nullptr, MlmQueueObj[0][9].submitReqInfo);
    EXPECT_EQ(FALSE, h->isListActive);
    EXPECT_TRUE(JorvUtils_isListEmpty(h->activeQueue) != 0u);
    sim::vpdma().setNeverReady(false);
    ASSERT_EQ(0, submit(h, 1));
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"R1"}), gLog);
}

TEST_F(MlmTest, ARefusedPostOfTheWaitingChainIsAHardwareFaultAndNothingIsReportedForIt)
{
    Mlm_Handle h = regDynamic();
    ASSERT_NE(nullptr, h);
    sim::vpdma().setCompletionDelay(3);
    ASSERT_EQ(0, submit(h, 1));
    ASSERT_EQ(0, submit(h, 2));
    // Set after both submissions: R1 is already in the hardware and completes normally, so the
    // post that fails is the one list-complete makes for R2.
    sim::vpdma().setNeverReady(true);
    simtest::allowParks();
    simtest::allowErrors();
    sim::runUntilQuiet();
    EXPECT_EQ((std::vector<std::string>{"R1"}), gLog);
    EXPECT_EQ(1u, MlmDiag.listCmplPostFailures);
    EXPECT_NE(std::string::npos, sim::systemPrintText().find("EFAIL: list 4 refused the waiting requests"));
    EXPECT_FALSE(sim::parks().empty());
    // R2 stays in the active queue and the list stays marked active, because the failure is raised
    // as a fault and not given back to the client as in the idle case.
    EXPECT_EQ(TRUE, h->isListActive);
    EXPECT_EQ(1u, JorvUtils_getNumNodes(h->activeQueue));
}

TEST_F(MlmTest, InitFailsWithoutItsLockAndDeInitDeletesIt)
{
    Int32 s = 99;
    ASSERT_TRUE(sim::runInTask([&] { s = Mlm_deInit(NULL); }));
    EXPECT_EQ(0, s);
    EXPECT_EQ(nullptr, MlmObj.semHandle);
    EXPECT_EQ(nullptr, regDynamic()) << "no lock, no registration";
    // Makes the next semaphore creation fail. The init then returns -1 but still leaves all six
    // slots numbered and unregistered, and a later init succeeds without further cleanup.
    sim::failNth(sim::Resource::Semaphore, 1);
    ASSERT_TRUE(sim::runInTask([&] { s = Mlm_init(NULL); }));
    EXPECT_EQ(-1, s);
    for (UInt32 i = 0; i < 6; i++) {
        EXPECT_EQ(i, MlmInstInfo[i].instNum);
        EXPECT_EQ(FALSE, MlmInstInfo[i].isRegistered);
    }
    ASSERT_TRUE(sim::runInTask([&] { s = Mlm_init(NULL); }));
    EXPECT_EQ(0, s);
    EXPECT_NE(nullptr, regDynamic());
}

} // namespace
