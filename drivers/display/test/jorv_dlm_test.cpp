/*
 * Display list manager: list objects and the chain, clients and descriptor
 * memory, the interrupt handlers, start and stop requests on a list paced
 * by the HDMI encoder's frame clock; the simulation's detectors.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/src/jorv_evtMgr.h"
#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "drivers/display/src/jorv_dlm.h"
#include "drivers/display/src/jorv_dlmPriv.h"
#include "hal/src/jorvhal_hdvenc.h"
#include "hal/src/jorvhal_jorv.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/bus.h"
#include "sim/core/debuglog.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/intc_model.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_proc.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

// Used by request() for its list number and by allocList() as the default. In the sync status
// register this list is bit 1, so its release is a write of the value 2.
constexpr UInt8 LIST = 1u;
constexpr UInt32 LMFID = 0u;
// The data descriptor takes the first 32 bytes and the 16-byte reload starts at offset 32, which
// is where descInfo() points rldDescAddr.
constexpr UInt32 BLOCK = 48u;   /* one inbound data descriptor and the reload */

/* A stub display client: blocks with one inbound data descriptor each,
 * then the reload slot; counts its callbacks. */
struct StubClient {
    JorvDlm_Handle h = nullptr;
    Ptr mem = nullptr;
    // Bit k stands for block k in both sets: 0x9 means blocks 0 and 3. Only descInfo() reads it;
    // build() writes the data descriptors of all ten blocks whatever the mask says.
    UInt32 blocks = 0;          /* mask of block indexes used */
    UInt32 channel = 0;
    UInt32 buffers = 0;         /* host memory the blocks fetch */
    std::vector<std::pair<UInt32, UInt32>> calls;   /* curSet, tick */

    // Set 0's five blocks come first, then set 1's, without gaps. Block 3 of set 1 is index 1 * 5
    // + 3 = 8, so it starts at byte 384 of the 480.
    Ptr blockAddr(UInt32 s, UInt32 k) const { return static_cast<UInt8 *>(mem) + (s * 5u + k) * BLOCK; }
    // Gives each block its own start address, so a recorded fetch can be traced to one set and
    // block: set 1, block 3 fetches from buffers + 0x130. The 256-byte fetches overlap between
    // neighbouring blocks, so only the start address tells them apart. The highest one, 0x140,
    // still ends inside the 1024 bytes.
    UInt32 bufferOf(UInt32 s, UInt32 k) const { return buffers + (s << 8) + (k << 4); }

    // Static so that it fits the manager's plain function pointer; the object comes back through
    // arg, which registerAndSet() set to this. The tick is stored so tests can tell when the call
    // came, not just that it did.
    static Int32 callback(UInt32 curSet, UInt32, Ptr arg)
    {
        StubClient *c = static_cast<StubClient *>(arg);
        c->calls.push_back({curSet, sim::ticks()});
        return 0;
    }

    // Prepares memory only, nothing is registered here. The reload slots are left unwritten
    // because the manager fills them when it links the blocks. The ASSERT macros return from
    // build() alone, so a caller carries on after a failure in here.
    void build(UInt32 blockMask, UInt32 ch)
    {
        blocks = blockMask;
        channel = ch;
        mem = JorvUtils_allocDescMem(2u * 5u * BLOCK, 16u);
        ASSERT_NE(mem, nullptr);
        /* Each block fetches 8 lines of 32 bytes from its own address. */
        buffers = sim::host::addrOf(sim::host::alloc(1024u, 16u));
        ASSERT_NE(buffers, 0u);
        for (UInt32 s = 0; s < 2u; s++) {
            for (UInt32 k = 0; k < 5u; k++) {
                JorvHal_VpdmaInDescParams p = {};
                p.channel = static_cast<JorvHal_VpdmaChannel>(ch);
                p.nextChannel = static_cast<JorvHal_VpdmaChannel>(ch);
                p.dataType = JORVHAL_VPDMA_CHANDT_YC422;
                p.transWidth = 16;
                p.transHeight = 8;
                p.frameWidth = 16;
                p.frameHeight = 8;
                p.lineStride = 32;
                p.memType = JORVHAL_VPDMA_MT_NONTILEDMEM;
                ASSERT_EQ(0, JorvHal_vpdmaCreateInBoundDataDesc(blockAddr(s, k), &p));
                JorvHal_vpdmaSetDescAddress(blockAddr(s, k), 0u, Jorv_addrToPtr(bufferOf(s, k)));
            }
        }
    }

    // Blocks outside the mask keep a null address and size 0 from the value initialisation, which
    // is how the manager is told that a block is absent.
    JorvDlm_DescInfo descInfo() const
    {
        JorvDlm_DescInfo d = {};
        for (UInt32 s = 0; s < 2u; s++) {
            for (UInt32 k = 0; k < 5u; k++) {
                if (blocks & (1u << k)) {
                    d.descAddr[s][k] = blockAddr(s, k);
                    d.descSize[s][k] = BLOCK;
                    d.rldDescAddr[s][k] = static_cast<UInt8 *>(blockAddr(s, k)) + 32u;
                }
            }
        }
        return d;
    }

    // Needs build() first, since the descriptor info is made from its memory. The manager is given
    // this as the callback argument, so the stub must stay at the same address for as long as the
    // client can be called. The client is not started until request() names it.
    void registerAndSet(bool withCallback = true, UInt32 fb = FALSE)
    {
        h = JorvDlm_register(DLM_CT_BP0, fb, withCallback ? callback : nullptr, this);
        ASSERT_NE(h, nullptr);
        const JorvDlm_DescInfo d = descInfo();
        ASSERT_EQ(TRLX_SOK, JorvDlm_setDescMem(h, &d));
    }
};

// A snapshot of what the managers have handed out. Tests take one before and one after an
// operation and compare them, so a resource that was taken and not given back shows up as a
// difference in one of the counts.
struct Holdings {
    UInt32 freeSi;
    UInt32 jemClients;
    UInt32 usedLinkLists;
    UInt32 liveSems;
    UInt32 freeClients;
    bool operator==(const Holdings &o) const
    {
        return freeSi == o.freeSi && jemClients == o.jemClients && usedLinkLists == o.usedLinkLists &&
               liveSems == o.liveSems && freeClients == o.freeClients;
    }
};

Holdings holdings()
{
    Holdings h = {};
    h.freeSi = JrmInfo.cntFreeSi;
    // The event manager's clients are counted by walking its list, which ends in null, unlike the
    // descriptor chain that chain() walks as a ring.
    for (JorvUtils_Node *n = gJem_obj.headNode; n != nullptr; n = n->next) {
        h.jemClients++;
    }
    for (const JorvUtilsLinkListObj &l : gJorvUtilsObjects.linkListPool) {
        h.usedLinkLists += (l.used != JORVUTILS_MEM_FLAG_FREE) ? 1u : 0u;
    }
    h.liveSems = sim::liveCount(sim::Resource::Semaphore);
    h.freeClients = JorvDlmPoolObj.clientPoolPrm.numFreeElem;
    return h;
}

class DlmTest : public SimTest {
protected:
    // Brings up the four managers in dependency order: a list object takes link lists, send
    // interrupts and event registrations from the first three, so the display list manager comes
    // last.
    void SetUp() override
    {
        sim::vpdma();
        sim::jorvTop();
        sim::intc();
        sim::vencModels();
        sim::frameClocks();
        sim::vpdma().setFirmwareRunning(true);
        // Starts at -1 so that an init call that never ran is reported as a failure by the loop
        // below rather than passing as 0.
        Int32 st[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(sim::runInTask([&] {
            st[0] = JorvUtils_init(NULL);
            st[1] = Jrm_init(NULL);
            st[2] = Jem_init(NULL);
            st[3] = JorvDlm_init();
        }));
        for (Int32 s : st) {
            ASSERT_EQ(0, s);
        }
        // Created with count 0, so its count later equals the number of list completions nobody
        // has waited for. The stop test relies on this to see exactly one wake-up.
        waitSem = Semaphore_create(0, NULL);
        JorvDlm_setIsrWaitSem(waitSem);
        // Drops the messages of the init calls, so logged() finds only what the test itself
        // caused.
        sim::debugLogClear();
    }

    /* HDMI at 1080P60 from tick 0, channel 17 synchronised to it. */
    void startHdmi()
    {
        static constexpr JorvHal_HdVencInstParams hd[1] = {
            {DC_HDVENC_HDMI_HANDLE_IDX, JORVHAL_HDVENC_HDMI_BASE_ADDRESS, 0u, {0u}}};
        ASSERT_TRUE(sim::runInTask([&] {
            // Inside this lambda a failed ASSERT leaves only the lambda, not the test. The check
            // on the running clock after it catches a setup that stopped halfway.
            ASSERT_EQ(0, JorvHal_jorvInit(NULL));
            JorvHal_hdvencInit(1u, hd);
            hdmi = JorvHal_hdvencOpen(DC_HDVENC_HDMI_HANDLE_IDX);
            ASSERT_NE(hdmi, nullptr);
            Jorv_DcModeInfo m = {};
            m.vencId = JORV_DC_VENC_HDMI;
            m.mInfo.standard = TRLX_STD_1080P_60;
            ASSERT_EQ(0, JorvHal_hdVencSetMode(hdmi, &m));
            ASSERT_EQ(0, JorvHal_hdvencStartVenc(hdmi));
            JorvHal_vpdmaSetFrameStartEvent(JORVHAL_VPDMA_CHANNEL_WB0, JORVHAL_VPDMA_FSEVENT_HDMI_FID,
                                            JORVHAL_VPDMA_LM_0, NULL, 0u);
            ASSERT_EQ(0, JorvHal_jorvClkcVencEnable(1u, TRUE));
        }));
        ASSERT_TRUE(sim::frameClocks().hdmi().running());
    }

    // Starts and stops clients in one call, made from a task. The handles are read here, so the
    // stubs must be registered already. Either vector may be empty, and the order of the start
    // vector is the order in which the manager sees the clients.
    Int32 request(std::vector<StubClient *> start, std::vector<StubClient *> stop)
    {
        JorvDlm_Request r = {};
        r.numStart = static_cast<UInt32>(start.size());
        r.numStop = static_cast<UInt32>(stop.size());
        for (UInt32 i = 0; i < start.size(); i++) {
            r.startClients[i] = start[i]->h;
        }
        for (UInt32 i = 0; i < stop.size(); i++) {
            r.stopClients[i] = stop[i]->h;
        }
        r.listNum = LIST;
        r.lmfid = LMFID;
        r.socChNum = JORVHAL_VPDMA_CHANNEL_WB0;
        // Stays -99 if the call never gets to run, which a caller cannot mistake for a status from
        // the manager.
        Int32 status = -99;
        EXPECT_TRUE(sim::runInTask([&] { status = JorvDlm_startStopClients(&r); }));
        return status;
    }

    // Calls the internal allocator directly, without a client. Each successful call counts as one
    // user of the list, so a list obtained here is busy until jorvDlmFreeListObject() drops that
    // user again.
    JorvDlm_List *allocList(UInt8 n = LIST)
    {
        JorvDlm_List *l = nullptr;
        EXPECT_TRUE(sim::runInTask([&] { l = jorvDlmAllocListObject(n, LMFID, JORVHAL_VPDMA_CHANNEL_WB0); }));
        return l;
    }

    /* The chain from its head, as block addresses. */
    static std::vector<Ptr> chain(const JorvDlm_List *l)
    {
        std::vector<Ptr> out;
        const JorvUtils_Node *head = JorvUtils_getHeadNode(l->descListHandle);
        const JorvUtils_Node *n = head;
        // The chain is circular, so the head is both the first node and the end mark, and the test
        // has to come after the step. The limit of 200 ends the walk if a damaged ring never leads
        // back to the head.
        do {
            out.push_back(static_cast<const JorvDlm_Node *>(n->data)->nodeAddr);
            n = n->next;
        } while (n != head && out.size() < 200u);
        return out;
    }

    // Decodes the 16-byte reload as the simulated hardware would read it, so tests compare what is
    // in descriptor memory and not the manager's own bookkeeping.
    static sim::VpdmaDesc reloadAt(Ptr rld) { return sim::VpdmaModel::decode(Jorv_ptrToAddr(rld), 16u).at(0); }

    /* Runs until the list has raised this many more send interrupts. */
    void runSendInterrupts(UInt32 n)
    {
        // The target is relative to the interrupts already raised, so calls can follow one another
        // in a test. The count covers the send interrupts of every list, which is enough here
        // because the tests run one list at a time.
        const size_t target = sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size() + n;
        ASSERT_TRUE(sim::runUntil(
            [&] { return sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size() >= target; }, 2000u));
        // Lets work that is already due finish, so the period task has made its callbacks for the
        // last interrupt before the test looks at them.
        sim::runUntilQuiet(0u);
    }

    static std::vector<sim::VpdmaScanOut> siRecords(UInt32 list)
    {
        std::vector<sim::VpdmaScanOut> out;
        // Keeps only the passes that raised a send interrupt. Records with a negative source,
        // which have none, would upset the counts and the set order the tests check.
        for (const sim::VpdmaScanOut &r : sim::vpdma().scanOutOf(list)) {
            if (r.siSource >= 0) {
                out.push_back(r);
            }
        }
        return out;
    }

    static bool logged(const char *text) { return sim::debugLogContains(text); }

    Semaphore_Handle waitSem = nullptr;
    JorvHal_Handle hdmi = nullptr;
};

/* ------------------------------------------------------------ list objects */

TEST_F(DlmTest, AllocationBuildsTheControlChainOnceAndCountsUsers)
{
    JorvDlm_List *l = allocList();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->numClients, 1u);
    const std::vector<Ptr> expected = {
        l->listCtrlNode[0][0].nodeAddr, l->listCtrlNode[0][1].nodeAddr, l->listCtrlNode[0][2].nodeAddr,
        l->listCtrlNode[1][0].nodeAddr, l->listCtrlNode[1][1].nodeAddr, l->listCtrlNode[1][2].nodeAddr};
    EXPECT_EQ(chain(l), expected);
    /* Set 1's control block 2 closes the circle: 48 bytes at offset 48 of set 0. */
    const sim::VpdmaDesc close = reloadAt(l->listCtrlNode[1][2].nodeRldDesc);
    // The loop returns to offset 48 and not to 0 because the first three 16-byte descriptors, with
    // the wait for the 0->1 field change among them, serve only to start the list. Going back to 0
    // would repeat that wait on every round.
    EXPECT_EQ(close.reloadAddr, Jorv_ptrToAddr(l->descMem[0]) + 48u);
    EXPECT_EQ(close.reloadBytes, 48u);
    /* The control descriptors as the hardware reads them. */
    const auto set0 = sim::VpdmaModel::decode(Jorv_ptrToAddr(l->descMem[0]), DLM_CTRL_DESC_MEM_SIZE);
    // Eleven descriptors of 16 bytes make 176 bytes, the length compared further down. Index times
    // 16 gives the offset: descriptor 9 sits at 144 and reloads offset 160, which is descriptor
    // 10.
    ASSERT_EQ(set0.size(), 11u);
    EXPECT_EQ(set0[1].ctrlType, (UInt32)JORVHAL_VPDMA_CDT_SOC);
    EXPECT_EQ(set0[1].channel, 17u);
    EXPECT_EQ(set0[1].event, (UInt32)JORVHAL_VPDMA_SOC_FID_CHANGE01);
    EXPECT_EQ(set0[3].event, (UInt32)JORVHAL_VPDMA_SOC_FID_CHANGE10);
    EXPECT_EQ(set0[4].ctrlType, (UInt32)JORVHAL_VPDMA_CDT_SI);
    EXPECT_EQ(set0[4].source, l->siEventNum[0]);
    EXPECT_EQ(set0[8].ctrlType, (UInt32)JORVHAL_VPDMA_CDT_SOR);
    EXPECT_EQ(set0[8].source, (UInt32)LIST);
    EXPECT_EQ(set0[9].reloadAddr, Jorv_ptrToAddr(l->descMem[0]) + 160u);

    std::vector<UInt8> before(static_cast<UInt8 *>(l->descMem[0]), static_cast<UInt8 *>(l->descMem[0]) + 176u);
    const Holdings h = holdings();
    // A second allocation of the same list number must hand out the same object and only raise the
    // user count. The control block must stay byte for byte the same, since a running list would
    // be reading it.
    EXPECT_EQ(allocList(), l);
    EXPECT_EQ(l->numClients, 2u);
    EXPECT_EQ(0, memcmp(before.data(), l->descMem[0], 176u));
    EXPECT_EQ(holdings(), h);
}

// One way to make list allocation fail. plant uses up a resource beforehand and notes what it took
// in taken; message is the log line that names the step expected to fail. plant is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct AllocFailCase {
    const char *name;
    void (*plant)(std::vector<UInt32> &taken);
    const char *message;
};

const AllocFailCase kAllocFails[] = {
    {"FourthListNumber",
     [](std::vector<UInt32> &) {
         // Lists 2, 3 and 4 use up the three list objects, so list 1 finds none. No inner step has
         // failed then, and the only message is the general one.
         for (UInt8 n = 2; n < 5; n++) {
             ASSERT_NE(jorvDlmAllocListObject(n, 0u, JORVHAL_VPDMA_CHANNEL_WB0), nullptr);
         }
     },
     "List object alloc failed for List: 1!!\n"},
    {"NoTwoSendInterrupts",
     [](std::vector<UInt32> &taken) {
         // With 15 send interrupts gone, fewer than the two that a list needs, one per set, are
         // left.
         taken.resize(15);
         ASSERT_EQ(0, Jrm_allocSendIntr(taken.data(), 15u));
     },
     "Alloc SI failed!!\n"},
    {"NodeListCreation",
     [](std::vector<UInt32> &taken) {
         // Creates link lists until none is left, then returns one. The failure therefore comes at
         // the second list the allocator asks for, and the first has to be given back.
         while (JorvUtils_Handle h = JorvUtils_createLinkList(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM)) {
             taken.push_back(Jorv_ptrToAddr(h));
         }
         /* One list left: the chain gets it, the callback list does not. */
         JorvUtils_deleteLinkList(Jorv_addrToPtr(taken.back()));
         taken.pop_back();
     },
     "Create link list failed!!\n"},
    {"SendInterruptRegistration",
     [](std::vector<UInt32> &) {
         const UInt32 ev = 15u;
         // Fills the event manager with registrations that do nothing until it returns null, so
         // the allocator's first registration is the one that fails.
         while (Jem_register(JEM_EG_SI, &ev, 1u, JEM_PRIORITY1, [](const UInt32 *, UInt32, Ptr) {}, nullptr)) {
         }
     },
     "JEM registeration failed!!\n"},
    {"ListCompleteRegistration",
     [](std::vector<UInt32> &) {
         const UInt32 ev = 15u;
         while (Jem_register(JEM_EG_SI, &ev, 1u, JEM_PRIORITY1, [](const UInt32 *, UInt32, Ptr) {}, nullptr)) {
         }
         /* Room for one registration: the send interrupts get it. */
         Jem_unRegister(gJem_obj.headNode);
     },
     "JEM registeration failed!!\n"},
};

class DlmAllocFail : public DlmTest, public ::testing::WithParamInterface<AllocFailCase> {};

TEST_P(DlmAllocFail, ReturnsNullAndTakesNothing)
{
    std::vector<UInt32> taken;
    ASSERT_TRUE(sim::runInTask([&] { GetParam().plant(taken); }));
    // Taken after the plant, so the planted resources are part of the baseline and only what the
    // failed allocation kept would make a difference.
    const Holdings h = holdings();
    sim::debugLogClear();
    EXPECT_EQ(allocList(), nullptr);
    EXPECT_TRUE(logged(GetParam().message)) << sim::debugLogText();
    EXPECT_TRUE(logged("List object alloc failed for List: 1!!\n"));
    EXPECT_EQ(holdings(), h);
    // A failed allocation must also leave no object behind under the list number, or a later
    // request would find a half-built list.
    EXPECT_EQ(jorvDlmGetListObject(LIST), nullptr);
}

// The generator names each case after its table entry. gtest needs these names to be unique and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, DlmAllocFail, ::testing::ValuesIn(kAllocFails),
                         [](const ::testing::TestParamInfo<AllocFailCase> &i) { return std::string(i.param.name); });

TEST_F(DlmTest, LinkingQueuesPredecessorRewritesAndKeepsLinkOrderAmongEquals)
{
    JorvDlm_List *l = allocList();
    ASSERT_NE(l, nullptr);
    StubClient a, b;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x9u, 1u);   /* blocks 0 and 3 */
        b.build(0x9u, 2u);
        a.registerAndSet();
        b.registerAndSet();
    }));
    // The link functions are called directly here, bypassing the request that would normally set
    // the client's list, so the test sets it by hand.
    a.h->listObj = l;
    // Two blocks in two sets make four rewrites, and 4 is the total over both sets. They are
    // queued as entries 0 and 1 of each set, and the second argument is the first free index per
    // set. That is why b starts at 2 and the unlink at 4.
    EXPECT_EQ(jorvDlmLinkClientDesc(a.h, 0u), 4u);
    /* Set 0: block 0 follows set 1's closing reload, block 3 set 0's control block 0. */
    EXPECT_EQ(l->updateRldDesc[0][0], l->listCtrlNode[1][2].nodeRldDesc);
    EXPECT_EQ(l->updateRldAddr[0][0], a.blockAddr(0, 0));
    EXPECT_EQ(l->updateRldDesc[0][1], l->listCtrlNode[0][0].nodeRldDesc);
    EXPECT_EQ(l->updateRldAddr[0][1], a.blockAddr(0, 3));
    EXPECT_EQ(l->updateRldDesc[1][0], l->listCtrlNode[0][2].nodeRldDesc);
    EXPECT_EQ(l->updateRldDesc[1][1], l->listCtrlNode[1][0].nodeRldDesc);
    EXPECT_EQ(l->updateRldSize[1][1], BLOCK);
    /* The new blocks' own reloads already lead on. */
    EXPECT_EQ(reloadAt(a.descInfo().rldDescAddr[0][0]).reloadAddr, Jorv_ptrToAddr(l->listCtrlNode[0][0].nodeAddr));

    b.h->listObj = l;
    EXPECT_EQ(jorvDlmLinkClientDesc(b.h, 2u), 4u);
    const std::vector<Ptr> c = chain(l);
    // Six control blocks and four blocks from each of the two clients. Blocks of equal priority
    // keep the order in which they were linked, so a stays ahead of b at every position.
    ASSERT_EQ(c.size(), 14u);
    EXPECT_EQ(c[0], a.blockAddr(0, 0));
    EXPECT_EQ(c[1], b.blockAddr(0, 0));
    EXPECT_EQ(c[3], a.blockAddr(0, 3));
    EXPECT_EQ(c[4], b.blockAddr(0, 3));
    // b's block 0 now follows a's, so the reload to rewrite is in a's block. The queue is worked
    // out from the chain as already changed, not from what the hardware still runs, so the entries
    // have to be applied in order.
    EXPECT_EQ(l->updateRldDesc[0][2], a.descInfo().rldDescAddr[0][0]);

    /* Unlinking the first bridges its predecessor to the second. */
    EXPECT_EQ(jorvDlmUnlinkClientDesc(a.h, 4u), 4u);
    EXPECT_EQ(l->updateRldDesc[0][4], l->listCtrlNode[1][2].nodeRldDesc);
    EXPECT_EQ(l->updateRldAddr[0][4], b.blockAddr(0, 0));
    EXPECT_EQ(l->updateRldDesc[0][5], l->listCtrlNode[0][0].nodeRldDesc);
    EXPECT_EQ(l->updateRldAddr[0][5], b.blockAddr(0, 3));
    EXPECT_EQ(chain(l).size(), 10u);
}

/* ---------------------------------------------------------------- clients */

TEST_F(DlmTest, FifteenthRegistrationFailsAndFrameBufferBlockOneRunsAfterTheSendInterrupt)
{
    std::vector<JorvDlm_Handle> hs;
    // Takes every client object in the pool. The first is registered as a frame buffer client, the
    // others with flag 2, which is neither TRUE nor FALSE.
    for (UInt32 i = 0; i < DLM_NUM_CLIENTS; i++) {
        hs.push_back(JorvDlm_register(DLM_CT_GRPX0, (i == 0u) ? TRUE : 2u, nullptr, nullptr));
        ASSERT_NE(hs.back(), nullptr);
    }
    EXPECT_EQ(JorvDlm_register(DLM_CT_GRPX0, FALSE, nullptr, nullptr), nullptr);
    EXPECT_TRUE(logged("Alloc client object failed!!\n"));
    // Blocks are chained by rising priority. The frame buffer flag changes block 1 from 20 to 41,
    // which moves it from before block 0 (30) to behind it. Set 1 uses the same values plus 65536,
    // so all of set 1 sorts after all of set 0.
    const UInt32 fb[2][5] = {{30, 41, 10, 50, 70}, {65566, 65577, 65546, 65586, 65606}};
    for (UInt32 s = 0; s < 2u; s++) {
        for (UInt32 k = 0; k < 5u; k++) {
            EXPECT_EQ(hs[0]->descNode[s][k].priority, fb[s][k]);
        }
    }
    EXPECT_EQ(hs[1]->descNode[1][1].priority, 65556u);   /* any other flag keeps 20 */
    EXPECT_EQ(hs[0]->state.isLocalClient, (UInt32)FALSE);
    EXPECT_EQ(TRLX_SOK, JorvDlm_unRegister(hs[5]));
    // The pool was empty, so the object just given back is the only one available and the new
    // registration must get the same address.
    EXPECT_EQ(JorvDlm_register(DLM_CT_GRPX1, FALSE, nullptr, nullptr), hs[5]);
    EXPECT_EQ(TRLX_SOK, JorvDlm_unRegister(hs[5]));
    EXPECT_EQ(TRLX_EFAIL, JorvDlm_unRegister(hs[5]));
    EXPECT_TRUE(logged("Client not registered!!\n"));
}

TEST_F(DlmTest, UpdateDescMemAddsRemovesAndMovesBlocks)
{
    startHdmi();
    StubClient a, spare;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x1u, 1u);
        // Never registered. It only supplies ready-made descriptors at other addresses for the
        // blocks that are added or moved.
        spare.build(0x1Fu, 9u);
        a.registerAndSet();
    }));
    ASSERT_EQ(TRLX_SOK, request({&a}, {}));
    JorvDlm_List *l = a.h->listObj;
    ASSERT_NE(l, nullptr);

    struct Step {
        const char *what;
        UInt32 k;        /* block changed in set 1 */
        bool present;    /* new size not 0 */
        UInt32 chainLen; /* blocks in the chain afterwards */
    };
    // The steps build on one another. The started client has one block per set, so the chain
    // begins at 6 + 2 = 8 nodes; adding makes 9, moving keeps 9, removing returns to 8, and
    // clearing a block that was never there changes nothing.
    const Step steps[] = {
        {"block 3 added", 3u, true, 9u},
        {"block 0 moved", 0u, true, 9u},
        {"block 3 removed", 3u, false, 8u},
        {"block 4 stays absent", 4u, false, 8u},
    };
    // Describes all five blocks of the set and is kept between steps, because the update call
    // compares the whole set with what is linked. A block left at null here would be taken out of
    // the chain.
    JorvDlm_UpdateDescInfo u = {};
    u.descAddr[0] = a.blockAddr(1, 0);
    u.descSize[0] = BLOCK;
    u.rldDescAddr[0] = static_cast<UInt8 *>(a.blockAddr(1, 0)) + 32u;
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        u.descAddr[st.k] = st.present ? spare.blockAddr(1, st.k) : nullptr;
        u.descSize[st.k] = st.present ? BLOCK : 0u;
        u.rldDescAddr[st.k] = st.present ? static_cast<UInt8 *>(spare.blockAddr(1, st.k)) + 32u : nullptr;
        ASSERT_EQ(TRLX_SOK, JorvDlm_updateDescMem(a.h, 1u, &u));
        EXPECT_EQ(chain(l).size(), st.chainLen);
        const JorvDlm_Node &node = a.h->descNode[1][st.k];
        if (st.present) {
            /* Predecessor reloads the new block, the new block its successor. */
            EXPECT_EQ(reloadAt(jorvDlmPrevNode(&node)->nodeRldDesc).reloadAddr, Jorv_ptrToAddr(u.descAddr[st.k]));
            EXPECT_EQ(reloadAt(u.rldDescAddr[st.k]).reloadAddr, Jorv_ptrToAddr(jorvDlmNextNode(&node)->nodeAddr));
        }
    }
    /* Block 3 gone: set 1's control block 0 reloads control block 1 again. */
    EXPECT_EQ(reloadAt(l->listCtrlNode[1][0].nodeRldDesc).reloadAddr, Jorv_ptrToAddr(l->listCtrlNode[1][1].nodeAddr));
}

TEST_F(DlmTest, StartedClientCannotBeClearedOrUnregistered)
{
    startHdmi();
    StubClient a;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x1u, 1u);
        a.registerAndSet();
    }));
    ASSERT_EQ(TRLX_SOK, request({&a}, {}));
    // Both calls are refused because the list still runs through the client's descriptors. The
    // checks that follow make sure the refusal came before anything was changed: the state flags
    // and the node address are as they were.
    ASSERT_TRUE(sim::runInTask([&] {
        EXPECT_EQ(TRLX_EFAIL, JorvDlm_clrDescMem(a.h));
        EXPECT_EQ(TRLX_EFAIL, JorvDlm_unRegister(a.h));
    }));
    EXPECT_TRUE(logged("Client is started!!\n"));
    EXPECT_EQ(a.h->state.isStarted, (UInt32)TRUE);
    EXPECT_EQ(a.h->state.isDescMemSet, (UInt32)TRUE);
    EXPECT_EQ(a.h->descNode[0][0].nodeAddr, a.blockAddr(0, 0));
}

/* A client handle the display controller no longer holds (cleared after
 * unregistering) is refused with a status, never asserted. */
TEST_F(DlmTest, NoClientIsRefusedWithAStatus)
{
    ASSERT_TRUE(sim::runInTask([] {
        EXPECT_EQ(TRLX_EFAIL, JorvDlm_clrDescMem(NULL));
        EXPECT_EQ(TRLX_EFAIL, JorvDlm_unRegister(NULL));
        EXPECT_EQ(TRLX_EFAIL, JorvDlm_unLinkDctrlClient(NULL));
    }));
}

/* ----------------------------------------------------- running the list */

TEST_F(DlmTest, FirstRequestAppliesTheQueueAndPostsTheStartBlockOnce)
{
    startHdmi();
    StubClient a, b;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x1u, 1u);
        b.build(0x8u, 2u);
        a.registerAndSet();
        b.registerAndSet();
    }));
    ASSERT_EQ(TRLX_SOK, request({&a, &b}, {}));
    JorvDlm_List *l = a.h->listObj;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->numClients, 2u);
    // The list was not running yet, so the queued rewrites could be applied immediately, before
    // the post. On a running list they would have to wait for send interrupts.
    EXPECT_EQ(l->totalUpdates, 0u);
    EXPECT_EQ(l->isListRunning, (UInt32)TRUE);
    const auto posts = sim::vpdma().postsOf(LIST);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].address, Jorv_ptrToAddr(l->startLmfidDesc[0]));
    // Only the three descriptors of the start block are posted. The hardware gets to everything
    // else through reloads, so the list needs no second post.
    EXPECT_EQ(posts[0].sizeBytes, 48u);
    EXPECT_EQ(sim::vpdma().lmFid(LMFID), 1u);
    EXPECT_TRUE(sim::vpdma().waitingOnClient(LIST));

    runSendInterrupts(1u);
    ASSERT_FALSE(b.calls.empty());
    ASSERT_FALSE(a.calls.empty());
    /* The later client of the request is called first. */
    EXPECT_LE(b.calls.size(), a.calls.size());
    const auto recs = siRecords(LIST);
    ASSERT_EQ(recs.size(), 1u);
    /* The start block passes the first 0->1 change of the HDMI field id,
     * set 0 the 1->0 change after it. */
    EXPECT_EQ(recs[0].tick, sim::frameClocks().hdmi().startTick() + 34u);
    EXPECT_EQ(recs[0].siSource, static_cast<Int32>(l->siEventNum[0]));
    ASSERT_EQ(recs[0].fetches.size(), 2u);
    EXPECT_EQ(recs[0].fetches[0].address, a.bufferOf(0, 0));
    EXPECT_EQ(recs[0].fetches[1].address, b.bufferOf(0, 3));
}

TEST_F(DlmTest, StartOnARunningListTakesEffectAtFrameBoundaries)
{
    startHdmi();
    StubClient a, b;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x1u, 1u);
        b.build(0x1u, 2u);
        a.registerAndSet();
        b.registerAndSet();
    }));
    ASSERT_EQ(TRLX_SOK, request({&a}, {}));
    JorvDlm_List *l = a.h->listObj;
    // Past the first round, so the next request meets a list in steady operation and is published
    // right after SI(0).
    runSendInterrupts(2u);   /* SI(0), SI(1) */
    runSendInterrupts(1u);   /* SI(0) */
    const std::vector<UInt8> set0Before(static_cast<UInt8 *>(l->descMem[0]), static_cast<UInt8 *>(l->descMem[0]) + 176u);
    ASSERT_EQ(TRLX_SOK, request({&b}, {}));
    /* Published after SI(0): nothing the hardware can reach changed. */
    EXPECT_EQ(0, memcmp(set0Before.data(), l->descMem[0], 176u));
    // One block in each of the two sets. Each send interrupt applies one set's share, so the count
    // goes 2, 1, 0 over the next two interrupts.
    EXPECT_EQ(l->totalUpdates, 2u);
    runSendInterrupts(1u);   /* SI(1): set 0's entries */
    EXPECT_EQ(l->totalUpdates, 1u);
    // Set while only one of the two sets has been rewritten. Until both are done b is not part of
    // every frame, so its callback is held back.
    EXPECT_EQ(l->startUpdates, (UInt32)TRUE);
    EXPECT_TRUE(b.calls.empty());
    runSendInterrupts(1u);   /* SI(0): set 1's entries, then b's first callback */
    EXPECT_EQ(l->totalUpdates, 0u);
    EXPECT_EQ(l->startUpdates, (UInt32)FALSE);
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0].first, 0u);
    /* b's descriptor is fetched first in the set 0 that ran before this SI(0). */
    const auto recs = siRecords(LIST);
    const sim::VpdmaScanOut &last = recs.back();
    EXPECT_EQ(last.siSource, static_cast<Int32>(l->siEventNum[0]));
    ASSERT_EQ(last.fetches.size(), 2u);
    EXPECT_EQ(last.fetches[0].address, a.bufferOf(0, 0));
    EXPECT_EQ(last.fetches[1].address, b.bufferOf(0, 0));
    /* The record before it (set 1) did not fetch b yet. */
    const sim::VpdmaScanOut &prev = recs[recs.size() - 2u];
    // Set 1 ran before its own rewrite was applied, so it fetched a's buffer only. b therefore
    // appears first in set 0 and its first callback carries set index 0.
    EXPECT_EQ(prev.fetches.size(), 1u);
}

/* The send interrupt only hands its period over: the clients' callbacks run
 * in the period task, with interrupts on, at the tick of their send
 * interrupt and with its time stamp, and the list is released after them. */
struct PeriodProbe {
    JorvDlm_Handle h = nullptr;
    struct Call {
        UInt32 set, tick, timeStamp;
        bool inHandler, releasePending;
        Int32 priority;
    };
    std::vector<Call> calls;
    // Samples the conditions at the moment of the call, since none of them can be read back later:
    // handler or task context, the task's priority, and whether the list's release has already
    // been written.
    static Int32 callback(UInt32 curSet, UInt32 timeStamp, Ptr arg)
    {
        PeriodProbe *p = static_cast<PeriodProbe *>(arg);
        p->calls.push_back({curSet, sim::ticks(), timeStamp, TRUE == Hwi_inInterrupt(),
                            0u != JorvHal_vpdmaIsSyncListPending(LIST), Task_getPri(Task_self())});
        return 0;
    }
};

TEST_F(DlmTest, CallbacksRunInThePeriodTaskWithInterruptsOnBeforeTheRelease)
{
    startHdmi();
    StubClient a;
    PeriodProbe probe;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x1u, 1u);
        // Registered by hand and not through registerAndSet(), because the callback argument has
        // to be the probe and not the stub client.
        a.h = JorvDlm_register(DLM_CT_BP0, FALSE, PeriodProbe::callback, &probe);
        ASSERT_NE(a.h, nullptr);
        const JorvDlm_DescInfo d = a.descInfo();
        ASSERT_EQ(TRLX_SOK, JorvDlm_setDescMem(a.h, &d));
    }));
    ASSERT_EQ(TRLX_SOK, request({&a}, {}));
    runSendInterrupts(6u);
    const auto recs = siRecords(LIST);
    ASSERT_GE(probe.calls.size(), 5u);
    for (size_t i = 0; i < probe.calls.size(); i++) {
        const PeriodProbe::Call &c = probe.calls[i];
        EXPECT_FALSE(c.inHandler) << i;
        EXPECT_EQ(DLM_PERIOD_TASK_PRI, c.priority) << i;
        EXPECT_FALSE(c.releasePending) << i << ": the list still waits for this period's release";
        // The sets alternate starting with 0, so an even call belongs to set 0 and an odd one to
        // set 1. A skipped or doubled callback would break the pattern from there on.
        EXPECT_EQ(i % 2u, c.set) << i;
        if (i > 0u) {
            EXPECT_GT(c.timeStamp, probe.calls[i - 1u].timeStamp) << i << ": the send interrupt's own time";
            // Field changes lie 16 or 17 ticks apart because a frame of 16666 us is rounded to
            // whole ticks, so 16 is the smallest distance that is still a full frame.
            EXPECT_GE(c.tick - probe.calls[i - 1u].tick, 16u) << i << ": a frame period apart";
        }
    }
    EXPECT_EQ(probe.calls.size(), recs.size()) << "one callback a send interrupt";
    // Between periods the task must be blocked waiting for the next hand-over, not polling.
    EXPECT_EQ(Task_Mode_BLOCKED, Task_getMode(JorvDlmPoolObj.periodTask));
}

TEST_F(DlmTest, StoppingTheLastClientEndsTheListAfterOneMorePassOfEachSet)
{
    startHdmi();
    StubClient a;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x1u, 1u);
        a.registerAndSet();
    }));
    ASSERT_EQ(TRLX_SOK, request({&a}, {}));
    JorvDlm_List *l = a.h->listObj;
    runSendInterrupts(1u);   /* SI(0) */
    const size_t callsBefore = a.calls.size();
    ASSERT_EQ(TRLX_SOK, request({}, {&a}));
    // The unlink and the end of the list go through the same queue, so nothing is cut off at once:
    // the user count drops to 0 here while the hardware still needs SI(1) and SI(0) to pick up the
    // rewrites.
    EXPECT_EQ(l->totalUpdates, 6u);   /* 2 unlink + 4 end-of-list entries */
    EXPECT_EQ(l->numClients, 0u);
    EXPECT_EQ(a.h->listObj, nullptr);
    ASSERT_TRUE(sim::runUntil([&] { return sim::vpdma().completions(LIST) == 1u; }, 2000u));
    const UInt32 endTick = sim::ticks();
    // Once the stop request has returned, the client is not called again, even though the list
    // raises further send interrupts before it ends.
    EXPECT_EQ(a.calls.size(), callsBefore);
    const auto recs = siRecords(LIST);
    ASSERT_GE(recs.size(), 3u);
    EXPECT_EQ(recs[recs.size() - 2u].siSource, static_cast<Int32>(l->siEventNum[1]));
    EXPECT_EQ(recs.back().siSource, static_cast<Int32>(l->siEventNum[0]));
    /* The completion woke the waiter once. */
    sim::runUntilQuiet(200u);
    EXPECT_EQ(Semaphore_getCount(waitSem), 1);
    EXPECT_EQ(sim::vpdma().postsOf(LIST).size(), 1u);
    const size_t sis = sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size();
    // Runs on for several frame periods to show that the list has really ended: the field clock
    // continues, but no send interrupt follows.
    sim::advance(100u);
    EXPECT_EQ(sim::vpdma().actionsOf(sim::VpdmaAction::SendInterrupt).size(), sis);
    EXPECT_LE(endTick, 100u);
    EXPECT_EQ(l->totalUpdates, 0u);
    Int32 st = -1;
    // Freeing is possible now because both conditions hold: no users are left and the list has run
    // to its end.
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_freeListResource(LIST); }));
    EXPECT_EQ(st, TRLX_SOK);
}

// Two send interrupts handled together mean that a period was missed and the current set is
// unknown. The handler then applies no updates and calls no client, but it still has to release
// the list, or the hardware would wait for good.
TEST_F(DlmTest, BothSendInterruptsInOneDispatchOnlyReleaseTheList)
{
    startHdmi();
    StubClient a;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x1u, 1u);
        a.registerAndSet();
    }));
    ASSERT_EQ(TRLX_SOK, request({&a}, {}));
    JorvDlm_List *l = a.h->listObj;
    runSendInterrupts(1u);
    const size_t calls = a.calls.size();
    // Stops the field changes, so the two interrupts raised by hand are the only ones. Clearing
    // the bus log next leaves just the handler's own writes for the count further down.
    sim::frameClocks().hdmi().setManual(true);
    sim::busClearLog();
    sim::debugLogClear();
    // Both are raised before the simulation runs on, so the dispatcher finds them pending together
    // and reports them in one call.
    sim::intc().raiseSendInterrupt(l->siEventNum[0]);
    sim::intc().raiseSendInterrupt(l->siEventNum[1]);
    sim::runUntilQuiet(10u);
    char msg[80];
    snprintf(msg, sizeof msg, "SI occurred for more than one event: (%u, %u)\n", (unsigned)l->siEventNum[0],
             (unsigned)l->siEventNum[1]);
    EXPECT_TRUE(logged(msg)) << sim::debugLogText();
    EXPECT_EQ(a.calls.size(), calls);
    const auto sync = sim::busWritesIn(sim::VpdmaModel::BASE + JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET,
                                       sim::VpdmaModel::BASE + JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET + 4u);
    // Exactly one write with only bit 1 set, although two events came in: a second write would
    // release the list once too often.
    ASSERT_EQ(sync.size(), 1u);
    EXPECT_EQ(sync[0].value, 1u << LIST);
    EXPECT_EQ(l->isListRunning, (UInt32)TRUE);
}

TEST_F(DlmTest, FailedPostUndoesTheRequest)
{
    startHdmi();
    // Two baselines are taken, one before and one after registration. The first must be reached
    // again after unregistering, the second as soon as the list resource is freed.
    const Holdings fresh = holdings();
    StubClient a;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x9u, 1u);
        a.registerAndSet();
    }));
    const Holdings registered = holdings();
    sim::vpdma().setNeverReady(true);
    EXPECT_EQ(TRLX_EFAIL, request({&a}, {}));
    // The list object survives a failed request with no users, so it still holds its interrupts
    // and link lists until JorvDlm_freeListResource() is called. The request itself undoes only
    // the client's part.
    JorvDlm_List *l = jorvDlmGetListObject(LIST);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->isListRunning, (UInt32)FALSE);
    EXPECT_EQ(l->numClients, 0u);
    EXPECT_EQ(l->totalUpdates, 0u);
    EXPECT_EQ(JorvUtils_getNumNodes(l->cbListHandle), 0u);
    // Only the control blocks are left; the client's four blocks, two per set, have been unlinked
    // again and the queued rewrites dropped.
    EXPECT_EQ(chain(l).size(), 6u);
    EXPECT_EQ(a.h->state.isStarted, (UInt32)FALSE);
    EXPECT_EQ(a.h->listObj, nullptr);
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_freeListResource(LIST); }));
    EXPECT_EQ(st, TRLX_SOK);
    EXPECT_EQ(holdings(), registered);
    ASSERT_TRUE(sim::runInTask([&] { EXPECT_EQ(TRLX_SOK, JorvDlm_unRegister(a.h)); }));
    EXPECT_EQ(holdings(), fresh);
}

TEST_F(DlmTest, FreeListResourceRefusesUnknownAndBusyLists)
{
    Int32 st = -1;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_freeListResource(5u); }));
    EXPECT_EQ(st, TRLX_EFAIL);
    EXPECT_TRUE(logged("Invalid list number\n"));
    EXPECT_EQ(JorvDlm_getNumClients(5u), 0u);
    // The allocation counts as one user, which alone makes the list busy, with no client or post
    // involved.
    JorvDlm_List *l = allocList();
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_freeListResource(LIST); }));
    EXPECT_EQ(st, TRLX_EFAIL);
    EXPECT_TRUE(logged("Still clients active in the list!!\n"));
    EXPECT_EQ(l->listNum, LIST);
    ASSERT_TRUE(sim::runInTask([&] {
        (void)jorvDlmFreeListObject(l);
        // Freeing takes two steps: dropping the last user leaves the list allocated, and only this
        // call gives its resources back.
        st = JorvDlm_freeListResource(LIST);
    }));
    EXPECT_EQ(st, TRLX_SOK);
    /* Allocated again, in the same descriptor memory. */
    Ptr mem = l->descMem[0];
    EXPECT_EQ(allocList(), l);
    EXPECT_EQ(l->descMem[0], mem);
    EXPECT_EQ(chain(l).size(), 6u);
}

/* ------------------------------------------------------------ init */

struct InitFailCase {
    const char *name;
    sim::Resource res;
    // Counts from 1, beginning at the failNth() call, so it names a position in the order in which
    // init takes that kind of resource.
    UInt32 nth;
    const char *message;
};

/* Each semaphore (three list semaphores, the pool lock, then the period
 * task's wake-up), each of the six control blocks, in the order they are
 * taken, and the period task. */
const InitFailCase kInitFails[] = {
    {"ListSemaphore1", sim::Resource::Semaphore, 1u, "List semaphore create failed!!\n"},
    {"ListSemaphore2", sim::Resource::Semaphore, 2u, "List semaphore create failed!!\n"},
    {"ListSemaphore3", sim::Resource::Semaphore, 3u, "List semaphore create failed!!\n"},
    {"PoolLock", sim::Resource::Semaphore, 4u, "Semaphore create failed!!\n"},
    {"Block1", sim::Resource::HeapAlloc, 1u, "Desc memory alloc failed!!\n"},
    {"Block2", sim::Resource::HeapAlloc, 2u, "Desc memory alloc failed!!\n"},
    {"Block3", sim::Resource::HeapAlloc, 3u, "Desc memory alloc failed!!\n"},
    {"Block4", sim::Resource::HeapAlloc, 4u, "Desc memory alloc failed!!\n"},
    {"Block5", sim::Resource::HeapAlloc, 5u, "Desc memory alloc failed!!\n"},
    {"Block6", sim::Resource::HeapAlloc, 6u, "Desc memory alloc failed!!\n"},
    {"PeriodSemaphore", sim::Resource::Semaphore, 5u, "Period task create failed!!\n"},
    {"PeriodTask", sim::Resource::Task, 1u, "Period task create failed!!\n"},
};

class DlmInitFail : public DlmTest, public ::testing::WithParamInterface<InitFailCase> {};

TEST_P(DlmInitFail, GivesBackWhatItTookAndRetries)
{
    Int32 st = -1;
    // SetUp has already initialised the manager. It is torn down first so that the counts below
    // describe a state in which it holds nothing.
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_deInit(); }));
    const UInt32 sems = sim::liveCount(sim::Resource::Semaphore);
    const UInt32 allocs = sim::liveCount(sim::Resource::HeapAlloc);
    const UInt32 tasks = sim::liveCount(sim::Resource::Task);
    sim::debugLogClear();
    sim::failNth(GetParam().res, GetParam().nth);
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_init(); }));
    EXPECT_EQ(st, TRLX_EALLOC);
    EXPECT_TRUE(logged(GetParam().message)) << sim::debugLogText();
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems);
    EXPECT_EQ(sim::liveCount(sim::Resource::HeapAlloc), allocs);
    EXPECT_EQ(sim::liveCount(sim::Resource::Task), tasks);
    // Init is repeated without a deInit in between, since a failed init must leave nothing to tear
    // down. The planted failure hits one allocation only, so this attempt goes through.
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_init(); }));
    EXPECT_EQ(st, TRLX_SOK);
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_deInit(); }));
    ASSERT_TRUE(sim::runInTask([&] { st = JorvDlm_init(); }));
    EXPECT_EQ(st, TRLX_SOK);
    // Three list semaphores, the pool lock and the period task's wake-up make five. After a
    // failure, two inits and a deInit, anything lost on the way would push the count higher.
    EXPECT_EQ(sim::liveCount(sim::Resource::Semaphore), sems + 5u);
    EXPECT_EQ(sim::liveCount(sim::Resource::Task), tasks + 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DlmInitFail, ::testing::ValuesIn(kInitFails),
                         [](const ::testing::TestParamInfo<InitFailCase> &i) { return std::string(i.param.name); });

/* ------------------------------------------------------------ detectors */

bool errorSays(const char *text)
{
    // Looks for part of the text in any recorded error, because a fault may be reported together
    // with others and the messages carry more detail than the test gives.
    for (const std::string &e : sim::errors()) {
        if (e.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(DlmTest, DetectorsFireOnPlantedFaults)
{
    startHdmi();
    StubClient a;
    ASSERT_TRUE(sim::runInTask([&] {
        a.build(0x1u, 1u);
        a.registerAndSet();
    }));
    ASSERT_EQ(TRLX_SOK, request({&a}, {}));
    runSendInterrupts(1u);   /* SI(0): the hardware waits in set 0's sync */
    // Has to come before errors are allowed: it shows that normal operation sets off no detector,
    // so what is found later comes from the planted faults.
    EXPECT_TRUE(sim::errors().empty());
    simtest::allowErrors();

    /* Set 0 is released: the hardware has fetched set 1's block and runs set
     * 1 until its own release. Changing set 1's descriptor now is the fault. */
    JorvHal_vpdmaSetDescAddress(a.blockAddr(1, 0), 0u, Jorv_addrToPtr(0x90000000u));
    runSendInterrupts(1u);
    EXPECT_TRUE(errorSays("executing set's descriptor changed")) << (sim::errors().empty() ? "" : sim::errors()[0]);

    /* Freed descriptor memory fetched. */
    sim::clearErrors();
    // Frees the whole 480-byte block while the list is running and its reloads still lead into it,
    // so the next pass fetches from memory that has been given back.
    ASSERT_TRUE(sim::runInTask([&] { JorvUtils_freeDescMem(a.mem, 2u * 5u * BLOCK); }));
    runSendInterrupts(1u);
    EXPECT_TRUE(errorSays("fetches from freed descriptor memory"));
}

TEST_F(DlmTest, ReloadToAddressZeroIsDetected)
{
    simtest::allowErrors();
    // Eight words hold two 16-byte descriptors, a dummy and the reload at word 4, and the post
    // gives their full length of 32 bytes. Static storage keeps the memory valid for the simulated
    // hardware after the test returns.
    alignas(16) static UInt32 list[8];
    JorvHal_vpdmaCreateDummyDesc(list);
    JorvHal_vpdmaCreateRLCtrlDesc(&list[4], nullptr, 16u);
    // Posted straight through the hardware layer, without the list manager. The status is ignored
    // because the detector's report is what counts.
    ASSERT_TRUE(sim::runInTask([&] { (void)JorvHal_vpdmaPostList(2u, JORVHAL_VPDMA_LT_NORMAL, list, 32u, 1u); }));
    EXPECT_TRUE(errorSays("reloads to address 0"));
}

TEST_F(DlmTest, FrameClockBoundariesRepeatExactly)
{
    startHdmi();
    const UInt32 t0 = sim::frameClocks().hdmi().startTick();
    sim::advance(t0 + 60u - sim::ticks());
    // Each boundary is computed from the start and rounded up to a tick: 16.666 gives 17, 33.332
    // gives 34 and 49.998 gives 50. Adding up rounded periods would give 51 for the third and
    // drift further from there.
    const std::vector<UInt32> expected = {t0 + 17u, t0 + 34u, t0 + 50u};
    EXPECT_EQ(sim::frameClocks().hdmi().toggleTicks(), expected);
    EXPECT_EQ(sim::frameClocks().hdmi().periodUs(), 16666u);
    // A running clock has its next boundary pending at all times, so the simulation does not
    // become quiet while it runs.
    EXPECT_FALSE(sim::runUntilQuiet(0u).quiet);
    /* Boundary 4 (67) dropped, boundary 5 (84) three ticks late, 6 on time. */
    sim::frameClocks().hdmi().dropNext();
    // Stops at tick 70, after boundary 67 and before 84, so the delay set next applies to boundary
    // 5 and not to the dropped one.
    sim::advance(t0 + 70u - sim::ticks());
    sim::frameClocks().hdmi().delayNext(3u);
    sim::advance(t0 + 101u - sim::ticks());
    // The late boundary moves from 84 to 87, but the next one stays at 100. A delay shifts a
    // single boundary and leaves the later schedule alone.
    const std::vector<UInt32> later = {t0 + 17u, t0 + 34u, t0 + 50u, t0 + 87u, t0 + 100u};
    EXPECT_EQ(sim::frameClocks().hdmi().toggleTicks(), later);
    /* Stepped by hand: one boundary per step, none by itself. */
    sim::frameClocks().hdmi().setManual(true);
    sim::advance(50u);
    EXPECT_EQ(sim::frameClocks().hdmi().toggleTicks().size(), 5u);
    sim::frameClocks().hdmi().step();
    EXPECT_EQ(sim::frameClocks().hdmi().toggleTicks().size(), 6u);
    // Six changes starting from 0 bring the field id back to 0. The dropped boundary is not among
    // the six, so it did not flip the id either.
    EXPECT_EQ(sim::frameClocks().hdmi().fieldId(), 0u);
}

} // namespace
