/*
 * Memory-to-memory deinterlacer driver on the booted subsystem (the real
 * path cores, list manager and resource manager over the simulation's
 * register models): the create check, pools, shared resources and
 * rollback, channel parameters, cores, descriptor memory and programming,
 * churn with failures injected, delete; requests, their completion and
 * collection, the field FIFO and the context rotation, stop.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore_deiPriv.h"
#include "core/src/jcore_dwp.h"
#include "core/src/jcore_vip.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"
#include "init/src/jorv_init_zerb.h"
#include "drivers/m2m/common/test/rewriting_host.h"
#include "jorv_m2mSc.h"
#include "hal/src/jorvhal_dei.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/dei_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/vpdma_model.h"
#include "sim/soc/venc_model.h"
#include "tarnos/host/tarnos_host.h"
#include "trlx.h"

namespace {

// Takes zeroed storage for count objects from the simulated host memory, where the driver requires
// the records a host hands it. No constructor runs, so T has to be a plain record for which
// all-zero bytes are a valid start. Every pointer in a new record is therefore NULL, which the
// driver reads as "not given" until a test fills it in. Nothing here hands the storage back.
template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
    memset(static_cast<void *>(p), 0, sizeof(T) * count);
    return p;
}

// Builds a format with the tightest pitch for its width. YUYV packs two bytes per pixel into plane
// 0, so 720 pixels give a pitch of 1440; every other format passed in is taken as semi-planar,
// with one byte per pixel in each of two planes, so 720 gives 720 and 720. Tests that need a wider
// pitch overwrite it afterwards.
TRLX_Format fmtOf(UInt32 w, UInt32 h, UInt32 scan, UInt32 df = TRLX_DF_YUV422I_YUYV)
{
    TRLX_Format f = {};
    f.width = w;
    f.height = h;
    f.pitch[0] = 2u * w;
    if (TRLX_DF_YUV422I_YUYV != df) {
        f.pitch[0] = w;
        f.pitch[1] = w;
    }
    f.dataFormat = df;
    f.scanFormat = scan;
    f.bpp = TRLX_BPP_BITS16;
    return f;
}

// Reads the free bytes of the heap the descriptor and overlay blocks come from. A block that a
// failed create or a delete left allocated shows up as a smaller number in the next Holdings
// snapshot, whatever its size was.
UInt32 descFree()
{
    Heap_Stats st;
    Heap_getStats(gJorvUtilsObjects.descMemHeap, &st);
    return st.totalFreeSize;
}

/* What a create holds, for leak checks. */
struct Holdings {
    // Counts of what is in use at one moment, except heapFree, which counts what is left. The
    // resources member adds up reserved resources and VPDMA lists in one number.
    UInt32 handles, channels, qObjs, heapFree, semaphores, lists, clients, resources;
    // The second scaler id of each of the six instances. It is not a count: it is in the snapshot
    // so that a create that changes the instance's scaler table for its own VIP choice fails the
    // same comparison as a leak.
    UInt32 scalarCore1[6];
    // Compares raw bytes. That works because all the members are UInt32, which leaves no padding
    // between them, and because holdings() clears the object before it fills it. A member of
    // another size or type would need a comparison member by member.
    bool operator==(const Holdings &o) const { return 0 == memcmp(this, &o, sizeof(*this)); }
};

// Counts the link-list objects not marked free. Whatever other value the used flag holds counts as
// taken, so a list left half set up is noticed as well.
UInt32 listsUsed()
{
    UInt32 n = 0;
    for (const JorvUtilsLinkListObj &l : gJorvUtilsObjects.linkListPool) {
        n += (JORVUTILS_MEM_FLAG_FREE != l.used) ? 1u : 0u;
    }
    return n;
}

// Takes the snapshot that the leak checks compare. Pool use is the pool size less the free
// elements: with 8 handle objects and 6 free, handles is 2. Tests take one before a step and one
// after it, and expect them equal when the step was refused or undone. Because it sums counters,
// it shows that something is still held but not which object it is.
Holdings holdings()
{
    Holdings h;
    memset(&h, 0, sizeof(h));
    const JorvMdrv_DeiPoolObj &p = gJorvMdrvDeiPoolObj;
    h.handles = p.handlePoolPrm.numElem - p.handlePoolPrm.numFreeElem;
    h.channels = p.chPoolPrm.numElem - p.chPoolPrm.numFreeElem;
    h.qObjs = p.qObjPoolPrm.numElem - p.qObjPoolPrm.numFreeElem;
    h.heapFree = descFree();
    h.semaphores = sim::liveCount(sim::Resource::Semaphore);
    h.lists = listsUsed();
    for (const Mlm_InstInfo &c : MlmInstInfo) {
        h.clients += (0u != c.isRegistered) ? 1u : 0u;
    }
    // Entry 0 of the resource table is left out of the sum; the count starts at resource 1.
    for (UInt32 r = 1; r < JRM_RESOURCE_MAX; r++) {
        h.resources += JrmInfo.resource[r];
    }
    for (UInt32 l : JrmInfo.vpdmaList) {
        h.resources += l;
    }
    for (UInt32 i = 0; i < 6; i++) {
        h.scalarCore1[i] = JorvMdrvDeiInstObjects[i].scalarCoreId[1];
    }
    return h;
}

// The first member is the bypass flag, and it is the one difference between these two
// configurations: 0 runs the deinterlacer and 1 passes fields through. Tests use the bypassed one
// when they need requests to run without motion buffers or field history.
Jorv_DeiConfig deinterlace() { return {0u, JORV_DEI_EDIMODE_LUMA_CHROMA, 0u, 0u, 0u, 0u}; }
Jorv_DeiConfig bypassDei() { return {1u, JORV_DEI_EDIMODE_LUMA_CHROMA, 0u, 0u, 0u, 0u}; }

class DeiDrvTest : public ::testing::Test {
protected:
    // Brings the subsystem up in the order it needs: models attached, firmware marked as running
    // and each list set to memory-to-memory, and then Jorv_init inside a task. The configurations
    // and callbacks follow. The fresh_ snapshot is taken last, so that what the init itself holds
    // is part of the baseline and does not look like a leak of the first create.
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::procModels();
        sim::vpdma().setFirmwareRunning(true);
        for (UInt32 n = 0; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        sim::installHostMemHook();
        // The same start value is used for statuses throughout the tests: it is none of the codes
        // they expect, so a task body that did not get as far as the driver call cannot pass for a
        // success.
        Int32 st = -99;
        ASSERT_TRUE(sim::runInTask([&] { st = Jorv_init(NULL); }));
        ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
        deiCfg_ = hostNew<Jorv_DeiConfig>();
        *deiCfg_ = deinterlace();
        bypassCfg_ = hostNew<Jorv_DeiConfig>();
        *bypassCfg_ = bypassDei();
        // The driver gets the address of cb_, so a derived fixture can replace this callback after
        // the base set-up and before its first create. These defaults do nothing; DeiReqTest
        // installs one that counts completions.
        cb_.tdmCbFxn = [](Ptr, Ptr) -> Int32 { return 0; };
        cb_.tdmErrCbFxn = [](Ptr, Ptr, Ptr) -> Int32 { return 0; };
        cb_.errList = &errList_;
        fresh_ = holdings();
    }

    // Closes the handles a test left open. Delete answers TRLX_EAGAIN while requests are
    // outstanding or a channel holds context fields, so both marks are cleared by hand first; a
    // test that stopped half way can then still be cleaned up. Handles that went through
    // release(), or were created with keep false, are not in open_ and are not touched here.
    void TearDown() override
    {
        for (JorvMdrv_DeiHandleObj *h : open_) {
            h->reqs.numOutstanding = 0u;
            for (UInt32 ch = 0; ch < h->numCh; ch++) {
                h->chObjs[ch]->isCtxFieldInit = FALSE;
            }
            EXPECT_EQ(TRLX_SOK, del(h));
        }
    }

    /* A channel record: interlaced 720 x 240 fields into a 720 x 480 frame
     * (the auxiliary path: 720 x 480 frames). */
    Jorv_M2mDeiChParams chOf(UInt32 inst, Bool deint = TRUE)
    {
        // Starts from an all-zero record, so each optional pointer not set below stays NULL. One
        // output format record serves both output paths, which means every channel names the same
        // host record twice, and each call makes a new one. The deinterlacer configuration, by
        // contrast, is the fixture's and is shared by all the channels of a test. On instances 3
        // to 5 deiCfg has to stay NULL, because the driver refuses one there.
        Jorv_M2mDeiChParams c = {};
        c.inFmt = fmtOf(720, 240, TRLX_SF_INTERLACED);
        auto *out = hostNew<TRLX_Format>();
        *out = fmtOf(720, 480, TRLX_SF_PROGRESSIVE);
        c.outFmtDei = out;
        c.outFmtVip = out;
        if (inst < 3u) {
            c.deiCfg = deint ? deiCfg_ : bypassCfg_;
        } else {
            /* No deinterlacer on the auxiliary path: frames pass through. */
            c.inFmt = fmtOf(720, 480, TRLX_SF_PROGRESSIVE);
        }
        return c;
    }

    // Lays the channel records side by side in host memory, as chParams has to be one array. The
    // copy is shallow: nested format and configuration pointers still name the records chOf made,
    // so a test can change those through its own copy of the pointer until the create reads them.
    Jorv_M2mDeiChParams *records(const std::vector<Jorv_M2mDeiChParams> &chs)
    {
        auto *p = hostNew<Jorv_M2mDeiChParams>(static_cast<UInt32>(chs.size()));
        memcpy(static_cast<void *>(p), chs.data(), chs.size() * sizeof(chs[0]));
        return p;
    }

    // Fills the create record and passes it on. In per-handle mode (0) the driver takes the first
    // record for all the channels, so a test may pass one record with numCh 16; in per-channel
    // mode (1) chp needs numCh records. Pass keep as false when the test deletes the handle
    // itself, or TearDown would delete it a second time.
    JorvMdrv_DeiHandleObj *create(UInt32 inst, UInt32 mode, UInt32 numCh, const Jorv_M2mDeiChParams *chp,
                                  UInt32 vip = 0u, Int32 *retVal = nullptr, bool keep = true)
    {
        auto *args = hostNew<Jorv_M2mDeiCreateParams>();
        args->mode = mode;
        args->numCh = numCh;
        args->chParams = chp;
        args->isVipScReq = vip;
        return createWith(inst, args, retVal, keep);
    }

    // Runs the create in a task and keeps the handle for TearDown. The args record is passed as it
    // is, so a test can hand over NULL members or a record outside host memory. Each call starts
    // with a cleared status_, so the limits a create reports have to be checked before the next
    // create.
    JorvMdrv_DeiHandleObj *createWith(UInt32 inst, Jorv_M2mDeiCreateParams *args, Int32 *retVal = nullptr,
                                      bool keep = true)
    {
        status_ = *hostNew<Jorv_M2mDeiCreateStatus>();
        // A value no test expects. If a create returned without writing its status, retVal would
        // still hold this and the comparison would fail.
        status_.retVal = 0x5A5A;
        Tdrv_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = JorvMdrv_deiCreate(JORV_DRVID_M2M_DEI, inst, args, &status_, &cb_); }));
        if (nullptr != retVal) {
            *retVal = status_.retVal;
        }
        auto *hObj = static_cast<JorvMdrv_DeiHandleObj *>(h);
        if ((nullptr != hObj) && keep) {
            open_.push_back(hObj);
        }
        return hObj;
    }

    /* One channel on instance inst, per-handle mode. */
    JorvMdrv_DeiHandleObj *createSimple(UInt32 inst, UInt32 vip = 0u, Int32 *retVal = nullptr)
    {
        // Uses per-handle mode with a single record, so the coefficient slots and the shadow
        // configuration descriptor are in the handle's block and not in the channel's. Tests that
        // look into a channel's own block call create with mode 1.
        return create(inst, 0u, 1u, records({chOf(inst)}), vip, retVal);
    }

    // Passes back what the driver answers and leaves open_ alone. Use it for a delete that is
    // expected to be refused, where TearDown must still close the handle, or for a handle that was
    // not kept.
    Int32 del(JorvMdrv_DeiHandleObj *h)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiDelete(h, NULL); }));
        return st;
    }

    // Takes the handle out of open_ before the delete, since TearDown would otherwise close an
    // object that is already back in the pool. It is removed even if the delete is then refused,
    // so call this only where success is expected. A handle that is not in the list is simply
    // deleted.
    Int32 release(JorvMdrv_DeiHandleObj *h)
    {
        for (size_t i = 0; i < open_.size(); i++) {
            if (open_[i] == h) {
                open_.erase(open_.begin() + static_cast<long>(i));
                break;
            }
        }
        return del(h);
    }

    // Searches all the text printed since the last sim::clearSystemPrint(). A message from an
    // earlier step still matches, so tests clear the text first when the same refusal could have
    // been printed before. An empty string matches at once, which the check table uses for a case
    // without a message.
    bool printed(const std::string &s) const { return std::string::npos != sim::systemPrintText().find(s); }

    Jorv_DeiConfig *deiCfg_ = nullptr;
    Jorv_DeiConfig *bypassCfg_ = nullptr;
    TRLX_DrvCbParams cb_ = {};
    TRLX_ProcessList errList_ = {};
    Jorv_M2mDeiCreateStatus status_ = {};
    std::vector<JorvMdrv_DeiHandleObj *> open_;
    Holdings fresh_ = {};
};

/* ------------------------------------------------------------ init */

TEST_F(DeiDrvTest, InitSetsUpSixInstancesWithTheirCoresAndListCounts)
{
    // One output list per output path. Instances 0 and 3 have the write-back core alone, 1 and 4
    // have the VIP alone, and 2 and 5 have both and so need two lists. The two NULL patterns for
    // core slots 1 and 2 checked below are the same facts seen from the core table.
    const UInt32 outLists[6] = {1, 1, 2, 1, 1, 2};
    for (UInt32 i = 0; i < 6; i++) {
        const JorvMdrv_DeiInstObj &inst = JorvMdrvDeiInstObjects[i];
        EXPECT_EQ(TRUE, inst.initDone);
        EXPECT_EQ(0u, inst.openCnt);
        EXPECT_EQ(nullptr, inst.mlmHandle);
        EXPECT_EQ(0u, inst.scalarCoreId[0]);
        EXPECT_EQ(3u, inst.scalarCoreId[1]);
        EXPECT_EQ(1u, inst.numInListReq);
        EXPECT_EQ(outLists[i], inst.numOutListReq) << i;
        EXPECT_EQ(&DeiCoreOps, inst.coreOps[0]);
        EXPECT_EQ((1u == i || 4u == i) ? nullptr : &DwpCoreOps, inst.coreOps[1]) << i;
        EXPECT_EQ((0u == i || 3u == i) ? nullptr : &VipCoreOps, inst.coreOps[2]) << i;
        // The MAX type stands for "no known coefficient set in this scaler". The lazy loading
        // compares a channel's factors with this entry, so starting here makes the first lazy
        // request load both tables.
        EXPECT_EQ(JORV_SC_HST_MAX, inst.curScFactor[0].hsType);
    }
}

/* ------------------------------------------------------- check rules */

struct CheckCase {
    const char *what;
    // mode 0 is per handle and 1 is per channel. vip asks for the VIP scaler, which instance 0
    // does not have.
    UInt32 inst, mode, numCh, vip;
    // A positive number can differ from numCh only where the check refuses before it reads that
    // many records.
    int records;       /* 0 NULL, -1 outside host memory, n records */
    bool mix420;       /* channel 1's input in 4:2:0 */
    // When false, the records carry no deinterlacer configuration at all. The cases that are
    // refused on an earlier rule can leave it out, since that rule answers first.
    bool deiCfgGiven;
    Int32 status;
    const char *message;
};

// Several cases break more than one rule on purpose, and the expected message fixes which rule is
// checked first. The VIP case on instance 0 also passes no records, yet the answer is the VIP
// refusal. The mixed 4:2:2 and 4:2:0 records are refused per channel but accepted per handle,
// where the first record alone counts. That accepted case has an empty message, which always
// matches.
const CheckCase kChecks[] = {
    {"no channels", 0, 0, 0, 0, 1, false, false, TRLX_EINVALID_PARAMS, "Invalid number of channels(0)"},
    {"17 channels", 0, 1, 17, 0, 17, false, false, TRLX_EINVALID_PARAMS, "Invalid number of channels(17)"},
    {"4:2:2 and 4:2:0 per channel", 0, 1, 2, 0, 2, true, true, TRLX_EINVALID_PARAMS,
     "YUV422 and YUV420 input data format not supported"},
    {"4:2:2 and 4:2:0 per handle", 0, 0, 2, 0, 2, true, true, TRLX_SOK, ""},
    {"VIP scaler on instance 0, no records", 0, 0, 1, 1, 0, false, false, TRLX_EINVALID_PARAMS,
     "VIP scalar cannot be enabled for this instances"},
    {"no records", 2, 0, 1, 0, 0, false, false, TRLX_EBADARGS, "NULL pointer: Ch Params"},
    {"records outside host memory", 2, 0, 1, 0, -1, false, false, TRLX_EBADARGS, "not in shared memory"},
    {"DEI configuration on instance 4", 4, 0, 1, 0, 1, false, true, TRLX_EINVALID_PARAMS,
     "DEI config for this instances should be NULL"},
    {"mode 2", 0, 2, 1, 0, 1, false, true, TRLX_EINVALID_PARAMS, "Invalid mode 2"},
};

class DeiCheckTest : public DeiDrvTest, public ::testing::WithParamInterface<CheckCase> {};

// Calls the parameter check directly, not through a create, so no handle, core or heap block is
// involved and a refusal can come from the rules alone. The records are built for the case's
// instance, so that apart from the broken rule they are what a normal create would pass.
TEST_P(DeiCheckTest, RulesRefuseInOrder)
{
    const CheckCase &c = GetParam();
    std::vector<Jorv_M2mDeiChParams> chs;
    // At least one record is built even when the case passes none, which keeps the loop simple;
    // the vector is then just not handed over.
    for (int i = 0; i < ((c.records > 0) ? c.records : 1); i++) {
        Jorv_M2mDeiChParams r = chOf(c.inst);
        r.deiCfg = c.deiCfgGiven ? deiCfg_ : NULL;
        if (c.mix420 && (1 == i)) {
            r.inFmt = fmtOf(720, 240, TRLX_SF_INTERLACED, TRLX_DF_YUV420SP_UV);
        }
        chs.push_back(r);
    }
    Jorv_M2mDeiCreateParams prms = {c.mode, c.numCh, 0u, NULL, c.vip};
    if (c.records > 0) {
        prms.chParams = records(chs);
    } else if (c.records < 0) {
        // Static storage is the program's own memory and not the simulated host memory, so its
        // address is readable but must be refused. Other tests use the same device for frames,
        // formats and buffers.
        static Jorv_M2mDeiChParams firmwareOwn;
        prms.chParams = &firmwareOwn;
    }
    sim::clearSystemPrint();
    Int32 st = -99;
    // Receives the checked copies of the channel records, one place for each channel an instance
    // can have. The test looks at the status and the text and not at these copies.
    static JorvMdrv_DeiChRec recs[JORV_M2M_DEI_MAX_CH_PER_INST];
    ASSERT_TRUE(sim::runInTask([&] { st = jorvMdrvDeiCheckParams(&prms, c.inst, recs); }));
    EXPECT_EQ(c.status, st) << sim::systemPrintText();
    EXPECT_TRUE(printed(c.message)) << sim::systemPrintText();
}

INSTANTIATE_TEST_SUITE_P(Rules, DeiCheckTest, ::testing::ValuesIn(kChecks),
                         [](const ::testing::TestParamInfo<CheckCase> &i) {
                             // Test names may hold letters, digits and underscores only, so each
                             // other character becomes an underscore: "mode 2" turns into
                             // "mode_2". Two descriptions that differ in punctuation alone would
                             // collide, so keep their words distinct.
                             std::string n = i.param.what;
                             for (char &ch : n) {
                                 if (!isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return n;
                         });

TEST_F(DeiDrvTest, RecordsOutsideHostMemoryAreRefusedBeforeTheyAreRead)
{
    // All zero, so its channel count is 0. A check that read the record would answer
    // TRLX_EINVALID_PARAMS for that count; TRLX_EBADARGS shows that the place of the record is
    // checked before its contents.
    static Jorv_M2mDeiCreateParams firmwareArgs;
    Int32 rv = 0;
    EXPECT_EQ(nullptr, createWith(2, &firmwareArgs, &rv));
    EXPECT_EQ(TRLX_EBADARGS, rv);

    static TRLX_Format firmwareFmt;
    static Jorv_ScConfig firmwareSc;
    // The same rule for records one level down: first an output format, then a scaler
    // configuration, each in static storage while the channel record itself is in host memory. The
    // final comparison with fresh_ shows that neither refusal left a handle or channel object
    // taken.
    for (int which = 0; which < 2; which++) {
        Jorv_M2mDeiChParams c = chOf(2);
        if (0 == which) {
            c.outFmtVip = &firmwareFmt;
        } else {
            c.vipScCfg = &firmwareSc;
        }
        sim::clearSystemPrint();
        EXPECT_EQ(nullptr, create(2, 0, 1, records({c}), 0, &rv));
        EXPECT_EQ(TRLX_EBADARGS, rv) << which;
        EXPECT_TRUE(printed("is not in shared memory")) << sim::systemPrintText();
    }
    EXPECT_EQ(fresh_, holdings());
}

/* Channels may share a record (one output format for both is read once);
 * a record laid over another channel's record would be read twice, as two
 * records: the create is refused and holds nothing. */
TEST_F(DeiDrvTest, ChannelsShareRecordsButARecordLaidOverAnotherChannelsRecordIsRefused)
{
    Int32 rv = 0;
    // Both channels name the fixture's one deinterlacer configuration, and each names its format
    // for two outputs. Identical addresses are a shared record and are accepted.
    JorvMdrv_DeiHandleObj *h = create(2, JORV_M2M_DEI_MODE_PER_CHANNEL, 2, records({chOf(2), chOf(2)}), 0, &rv);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    EXPECT_EQ(TRLX_SOK, rv);

    // The format is about to be laid at the start of channel 1's record. If it were larger than
    // that record it would run past the end of the array, and the case would no longer be a plain
    // overlap of two records.
    static_assert(sizeof(TRLX_Format) <= sizeof(Jorv_M2mDeiChParams), "the format fits in a channel record");
    Jorv_M2mDeiChParams *chp = records({chOf(2), chOf(2)});
    chp[0].outFmtVip = reinterpret_cast<TRLX_Format *>(&chp[1]);
    sim::clearSystemPrint();
    EXPECT_EQ(nullptr, create(2, JORV_M2M_DEI_MODE_PER_CHANNEL, 2, chp, 0, &rv));
    EXPECT_EQ(TRLX_EBADARGS, rv);
    EXPECT_TRUE(printed("overlaps record")) << sim::systemPrintText();
}

/* Sixteen channels, each with records of its own, the last two sharing
 * one: the shared record is read once (the host rewrites every record
 * right after it is read) however many records came before it. */
TEST_F(DeiDrvTest, ARecordTheLastTwoOfSixteenChannelsShareIsReadOnce)
{
    // Each channel gets a format and a crop record of its own, so many different records are read
    // before the shared one at the end. A driver that remembered just the last few records would
    // read the shared format again, find it rewritten by the host and store something other than
    // 720 x 480 for channel 15.
    std::vector<Jorv_M2mDeiChParams> chs;
    for (UInt32 ch = 0; ch < JORV_M2M_DEI_MAX_CH_PER_INST; ch++) {
        Jorv_M2mDeiChParams c = chOf(0, FALSE);
        auto *crop = hostNew<Jorv_CropConfig>();
        *crop = {0u, 0u, 720u, 240u};
        c.deiCropCfg = crop;
        chs.push_back(c);
    }
    chs[15].outFmtDei = chs[14].outFmtDei;
    chs[15].outFmtVip = chs[14].outFmtVip;
    Jorv_M2mDeiChParams *chp = records(chs);
    JorvMdrv_DeiHandleObj *h = nullptr;
    {
        // The host rewrites records only while this object lives. Its block ends before the
        // checks, so they run with the host quiet and look at what the driver stored during the
        // create.
        rewriting_host::Scope rewriting;
        h = create(0, JORV_M2M_DEI_MODE_PER_CHANNEL, JORV_M2M_DEI_MAX_CH_PER_INST, chp);
    }
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    for (UInt32 ch = 0; ch < JORV_M2M_DEI_MAX_CH_PER_INST; ch++) {
        EXPECT_EQ(720u, h->chObjs[ch]->outFmtDei.width) << ch;
        EXPECT_EQ(480u, h->chObjs[ch]->outFmtDei.height) << ch;
        EXPECT_EQ(720u, h->chObjs[ch]->chPrms.deiCropCfg->cropWidth) << ch;
    }
}

TEST_F(DeiDrvTest, ArgumentsAndInstanceIdAreCheckedFirst)
{
    // Starts as a value other than NULL, so the NULL found afterwards was returned by the create
    // and is not just the variable's first value.
    Tdrv_Handle h = reinterpret_cast<Tdrv_Handle>(1);
    Jorv_M2mDeiCreateStatus st = {};
    ASSERT_TRUE(sim::runInTask([&] { h = JorvMdrv_deiCreate(JORV_DRVID_M2M_DEI, 0, NULL, &st, &cb_); }));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(TRLX_EBADARGS, st.retVal);
    Int32 rv = 0;
    // The valid instances are 0 to 5, so 6 is the first id past the end of the instance table.
    EXPECT_EQ(nullptr, create(6, 0, 1, records({chOf(0)}), 0, &rv));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, rv);
    EXPECT_TRUE(printed("Invalid instance ID"));
}

/* Every entry refuses a value that is not an allocated handle object
 * (the host names handles): nothing of any object is touched. */
TEST_F(DeiDrvTest, EveryEntryRefusesAValueThatIsNotAnAllocatedHandle)
{
    JorvMdrv_DeiHandleObj *h = createSimple(0);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // Created without being kept and deleted at once, which gives a pointer that once was a valid
    // handle and still points at an object of the pool. The open handle h stays allocated beside
    // it, so a check for "some handle is open" would not be enough to refuse it.
    JorvMdrv_DeiHandleObj *gone = create(0, 0u, 1u, records({chOf(0)}), 0u, nullptr, false);
    ASSERT_NE(nullptr, gone);
    ASSERT_EQ(TRLX_SOK, del(gone));
    // Taken after the second handle is gone, so it describes one open handle. The refused calls
    // have to leave exactly this.
    const Holdings before = holdings();
    // The values come ever closer to a real handle: nothing, a freed pool object, an address four
    // bytes into an allocated one, other driver objects, and host memory of the right size. The
    // check therefore needs the address to be the start of an allocated handle object, not just to
    // lie in the pool.
    struct Case {
        const char *what;
        Tdrv_Handle handle;
    } cases[] = {
        {"no handle", nullptr},
        {"a freed handle object", gone},
        {"inside a handle object", reinterpret_cast<UInt8 *>(h) + 4},
        {"a channel object", h->chObjs[0]},
        {"the instance object", h->instObj},
        {"host memory", hostNew<JorvMdrv_DeiHandleObj>()},
    };
    auto *pl = hostNew<TRLX_ProcessList>();
    for (const Case &c : cases) {
        // One status per entry point, in the order control, process, collect and delete. All four
        // run in one task so that each value meets every entry before the results are checked.
        Int32 st[4] = {-99, -99, -99, -99};
        ASSERT_TRUE(sim::runInTask([&] {
            st[0] = JorvMdrv_deiControl(c.handle, TRLX_CMD_STOP, NULL, NULL);
            st[1] = JorvMdrv_deiProcessFrms(c.handle, pl);
            st[2] = JorvMdrv_deiGetProcessedFrms(c.handle, pl, 0u);
            st[3] = JorvMdrv_deiDelete(c.handle, NULL);
        }));
        for (UInt32 k = 0; k < 4u; k++) {
            EXPECT_EQ(TRLX_EBADARGS, st[k]) << c.what << ", entry " << k;
        }
    }
    EXPECT_TRUE(before == holdings());
    EXPECT_EQ(1u, h->instObj->openCnt);
}

// A second init must not set up the pools or the instance semaphore again, since the open handle
// lives in them. The refusal is TRLX_EDRIVER_INUSE, and both the open count and the semaphore are
// checked because a fresh set-up would have replaced them.
TEST_F(DeiDrvTest, ASecondInitChangesNothingAndTheOpenHandleStaysUsable)
{
    JorvMdrv_DeiHandleObj *h = createSimple(0);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    const Holdings before = holdings();
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiInit(&DeiCoreOps, &DwpCoreOps, &VipCoreOps); }));
    EXPECT_EQ(TRLX_EDRIVER_INUSE, st);
    EXPECT_TRUE(before == holdings());
    EXPECT_EQ(1u, h->instObj->openCnt);
    EXPECT_NE(nullptr, h->instObj->instSem);
}

/* ------------------------------------------------------------- pools */

TEST_F(DeiDrvTest, AFifthCreateIsRefusedAndTheFourHandlesStayUsable)
{
    // Four is the limit per instance, separate from the size of the handle pool, which holds
    // eight. The limits are read from the status of the fourth create, before the fifth one clears
    // it.
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(nullptr, createSimple(0)) << i << sim::systemPrintText();
    }
    EXPECT_EQ(4u, status_.maxHandles);
    EXPECT_EQ(16u, status_.maxChPerHandle);
    EXPECT_EQ(1u, status_.maxSameChPerRequest);
    EXPECT_EQ(10u, status_.maxReqInQueue);
    Int32 rv = 0;
    EXPECT_EQ(nullptr, createSimple(0, 0, &rv));
    EXPECT_EQ(TRLX_EALLOC, rv);
    EXPECT_TRUE(printed("Only 4 handles supported per instance!"));
    EXPECT_EQ(4u, JorvMdrvDeiInstObjects[0].openCnt);
    for (JorvMdrv_DeiHandleObj *h : open_) {
        EXPECT_EQ(&JorvMdrvDeiInstObjects[0], h->instObj);
        // A handle that is usable has a free descriptor set and all ten of its request objects in
        // its own group, so the refused fifth create did not take any from the others.
        EXPECT_EQ(0u, h->reqs.setBusy);
        EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&h->reqGroup));
    }
}

TEST_F(DeiDrvTest, FourHandlesOnInstanceZeroAndFourOnThreeUseEveryHandleObject)
{
    // Eight handles with ten request objects each account for the 80 queue objects. Instances 0
    // and 3 are on different paths, so both can hold their resources at the same time, which is
    // why these two can fill the pool.
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(nullptr, createSimple(0)) << sim::systemPrintText();
        ASSERT_NE(nullptr, createSimple(3)) << sim::systemPrintText();
    }
    EXPECT_EQ(8u, holdings().handles);
    EXPECT_EQ(80u, holdings().qObjs);
    JorvMdrvDeiInstObjects[1].openCnt = 0u;
    Int32 rv = 0;
    /* Instance 2 shares instance 0's path: the handle set-up fails first. */
    EXPECT_EQ(nullptr, createSimple(2, 0, &rv));
    EXPECT_EQ(TRLX_EALLOC, rv);
    EXPECT_TRUE(printed("Handle object memory alloc failed!!"));
    EXPECT_TRUE(printed("Handle allocation failed"));
}

TEST_F(DeiDrvTest, TwoSixteenChannelHandlesUseEveryChannelObject)
{
    // All sixteen records are copies of one, so they name the same format record, which is
    // allowed. The second handle uses per-handle mode and passes one record for its sixteen
    // channels. Together they take 32 channel objects, and the third create fails at its channel 0
    // after it already took a handle object, which it has to give back.
    std::vector<Jorv_M2mDeiChParams> chs(16, chOf(0, FALSE));
    ASSERT_NE(nullptr, create(0, 1, 16, records(chs))) << sim::systemPrintText();
    ASSERT_NE(nullptr, create(0, 0, 16, records({chOf(0, FALSE)}))) << sim::systemPrintText();
    EXPECT_EQ(32u, holdings().channels);
    const Holdings before = holdings();
    sim::clearSystemPrint();
    Int32 rv = 0;
    EXPECT_EQ(nullptr, create(0, 0, 1, records({chOf(0)}), 0, &rv));
    EXPECT_EQ(TRLX_EALLOC, rv);
    EXPECT_TRUE(printed("Channel memory alloc failed: 0!!")) << sim::systemPrintText();
    EXPECT_TRUE(printed("Channel object memory alloc failed!!"));
    EXPECT_EQ(before, holdings());
}

/* -------------------------------------------------- sharing and rollback */

TEST_F(DeiDrvTest, ASecondInstanceOfAPathFailsAtTheResourcesAndRollsBack)
{
    // Instance 0 holds the path that instance 1 needs as well. The second create gets through the
    // cores and fails at the resources, so its rollback has to close cores and free descriptor
    // memory, not just the pool objects. The snapshot taken with the first handle open is the
    // state it must return to.
    ASSERT_NE(nullptr, createSimple(0)) << sim::systemPrintText();
    const Holdings before = holdings();
    sim::clearSystemPrint();
    Int32 rv = 0;
    EXPECT_EQ(nullptr, createSimple(1, 1, &rv));
    EXPECT_EQ(TRLX_EALLOC, rv);
    EXPECT_TRUE(printed("Could not allocate resource 1!")) << sim::systemPrintText();
    EXPECT_TRUE(printed("Resource alloc failed"));
    /* The cores were opened and programmed before. */
    EXPECT_FALSE(printed("Opening of cores failed"));
    EXPECT_EQ(0u, JorvMdrvDeiInstObjects[1].openCnt);
    EXPECT_EQ(nullptr, JorvMdrvDeiInstObjects[1].mlmHandle);
    EXPECT_EQ(before, holdings());
}

TEST_F(DeiDrvTest, ALaterCreateFailingLeavesTheFirstHandleItsRegistrationAndResources)
{
    // On a failing create, the first and a later handle of an instance need different clean-up:
    // the list-manager registration and the resources belong to the instance and stay while
    // another handle is open. The test keeps the registration handle and compares it afterwards,
    // since a release followed by a new registration could leave the counts the same.
    JorvMdrv_DeiHandleObj *first = createSimple(2, 1);
    ASSERT_NE(nullptr, first) << sim::systemPrintText();
    const Mlm_Handle mlm = JorvMdrvDeiInstObjects[2].mlmHandle;
    ASSERT_NE(nullptr, mlm);
    const Holdings before = holdings();
    /* A write-back format the core refuses fails the second create in
     * the core configuration. */
    Jorv_M2mDeiChParams bad = chOf(2);
    auto *semi = hostNew<TRLX_Format>();
    *semi = fmtOf(720, 480, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422SP_UV);
    bad.outFmtDei = semi;
    Int32 rv = 0;
    EXPECT_EQ(nullptr, create(2, 0, 1, records({bad}), 0, &rv));
    EXPECT_NE(TRLX_SOK, rv);
    EXPECT_EQ(before, holdings());
    EXPECT_EQ(mlm, JorvMdrvDeiInstObjects[2].mlmHandle);
    EXPECT_EQ(1u, JorvMdrvDeiInstObjects[2].openCnt);
    // Exactly one client is registered over all the places of the list manager, which is the first
    // handle's instance.
    EXPECT_EQ(1u, MlmInstInfo[0].isRegistered + MlmInstInfo[1].isRegistered + MlmInstInfo[2].isRegistered +
                      MlmInstInfo[3].isRegistered + MlmInstInfo[4].isRegistered + MlmInstInfo[5].isRegistered);
}

/* -------------------------------------------------------- parameters */

TEST_F(DeiDrvTest, PerHandleModeGivesEveryChannelItsOwnIdenticalCopy)
{
    // Asks for two features the driver does not take over and leaves out the VIP format. The
    // checks below expect both flags cleared and the missing format filled with the default, in
    // each of the four channels made from this one record.
    Jorv_M2mDeiChParams c = chOf(0);
    c.drnEnable = 1u;
    c.comprEnable = 1u;
    c.outFmtVip = NULL;
    JorvMdrv_DeiHandleObj *h = create(0, 0, 4, records({c}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    for (UInt32 ch = 0; ch < 4; ch++) {
        const JorvMdrv_DeiChObj *o = h->chObjs[ch];
        EXPECT_EQ(ch, o->chNum);
        EXPECT_EQ(0, memcmp(&o->chPrms.inFmt, &h->chObjs[0]->chPrms.inFmt, sizeof(TRLX_Format)));
        // The nested pointers of a channel's parameters lead to the channel's own storage and not
        // to the host's records. After the create the host can reuse or change its records without
        // any effect on the handle, and no channel can change another one's settings. Records the
        // driver does not support, such as the high-quality configuration, are NULL.
        EXPECT_EQ(&o->outFmtDei, o->chPrms.outFmtDei);
        EXPECT_EQ(&o->outFmtVip, o->chPrms.outFmtVip);
        EXPECT_EQ(&o->deiCfg, o->chPrms.deiCfg);
        EXPECT_EQ(&o->scCfg, o->chPrms.scCfg);
        EXPECT_EQ(&o->vipScCfg, o->chPrms.vipScCfg);
        EXPECT_EQ(&o->deiCropCfg, o->chPrms.deiCropCfg);
        EXPECT_EQ(&o->vipCropCfg, o->chPrms.vipCropCfg);
        EXPECT_EQ(&o->subFrameInitPrms, o->chPrms.subFrameParams);
        EXPECT_EQ(nullptr, o->chPrms.inFmtFldN_1);
        EXPECT_EQ(nullptr, o->chPrms.deiHqCfg);
        EXPECT_EQ(0u, o->chPrms.drnEnable);
        EXPECT_EQ(0u, o->chPrms.comprEnable);
        /* Defaults: 720 x 480 YUYV progressive, pitch 1440; scalers in
         * bypass; the whole 720 x 480 as crop; one slice. */
        EXPECT_EQ(720u, o->outFmtVip.width);
        EXPECT_EQ(480u, o->outFmtVip.height);
        EXPECT_EQ(1440u, o->outFmtVip.pitch[0]);
        EXPECT_EQ(static_cast<UInt32>(TRLX_DF_YUV422I_YUYV), o->outFmtVip.dataFormat);
        EXPECT_EQ(static_cast<UInt32>(TRLX_SF_PROGRESSIVE), o->outFmtVip.scanFormat);
        EXPECT_EQ(1u, o->scCfg.bypass);
        EXPECT_EQ(720u, o->vipCropCfg.cropWidth);
        EXPECT_EQ(480u, o->vipCropCfg.cropHeight);
        // Without a slice record the whole picture is one slice: the slice size is the input
        // height of 240 lines and the count is 1, while the target is the 720 x 480 output.
        EXPECT_EQ(0u, o->slcChObj.subFrameMdEnable);
        EXPECT_EQ(240u, o->slcChObj.slcSz);
        EXPECT_EQ(1u, o->slcChObj.noOfSlcs);
        EXPECT_EQ(720u, o->slcChObj.tarFrmW);
        EXPECT_EQ(480u, o->slcChObj.tarFrmH);
    }
}

TEST_F(DeiDrvTest, TheAuxiliaryPathRunsTheDefaultBypassConfiguration)
{
    // The auxiliary path may not be given a deinterlacer configuration, but the core still needs
    // one. The driver therefore points the channel at its own copy, filled with a default that
    // bypasses the deinterlacer. The DEI output format is left out as well, so the slice target
    // has to come from the default format.
    Jorv_M2mDeiChParams c = chOf(4);
    c.outFmtDei = NULL;
    JorvMdrv_DeiHandleObj *h = create(4, 0, 1, records({c}), 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    const JorvMdrv_DeiChObj *o = h->chObjs[0];
    ASSERT_EQ(&o->deiCfg, o->chPrms.deiCfg);
    EXPECT_EQ(1u, o->deiCfg.bypass);
    EXPECT_EQ(3u, o->deiCfg.inpMode);
    /* No outFmtDei: the slice target is the default 720 x 480. */
    EXPECT_EQ(720u, o->slcChObj.tarFrmW);
    EXPECT_EQ(480u, o->slcChObj.tarFrmH);
}

struct SliceCase {
    UInt32 enable, lines;
    Int32 status;
    UInt16 slices;
};

TEST_F(DeiDrvTest, SubFrameRecordsMustDivideTheInputHeight)
{
    // The height used here is 480. Slices of 120 lines divide it into 4; 500 lines do not divide
    // it and are refused although the enable flag is 0, so the size is checked as soon as a record
    // is given; and 0 lines are refused as a size too. Each case opens and closes its own handle
    // so that the next one starts from nothing.
    const SliceCase cases[] = {{1, 120, TRLX_SOK, 4}, {0, 500, TRLX_EBADARGS, 0}, {1, 0, TRLX_EBADARGS, 0}};
    for (const SliceCase &s : cases) {
        Jorv_M2mDeiChParams c = chOf(0);
        c.inFmt = fmtOf(720, 480, TRLX_SF_INTERLACED);
        auto *sf = hostNew<Jorv_SubFrameParams>();
        *sf = {s.enable, s.lines};
        c.subFrameParams = sf;
        sim::clearSystemPrint();
        Int32 rv = 0;
        JorvMdrv_DeiHandleObj *h = create(0, 0, 1, records({c}), 0, &rv);
        EXPECT_EQ(s.status, rv) << s.lines << sim::systemPrintText();
        if (TRLX_SOK == s.status) {
            ASSERT_NE(nullptr, h);
            EXPECT_EQ(s.slices, h->chObjs[0]->slcChObj.noOfSlcs);
            EXPECT_EQ(s.lines, h->chObjs[0]->slcChObj.slcSz);
            EXPECT_EQ(1u, h->chObjs[0]->slcChObj.subFrameMdEnable);
            EXPECT_EQ(TRLX_SOK, release(h));
        } else {
            EXPECT_EQ(nullptr, h);
            EXPECT_TRUE(printed("EBADARGS: NoOfSubFrames not integer, adjust sliceSize"));
        }
    }
    EXPECT_EQ(fresh_, holdings());
}

/* ------------------------------------------------------------- cores */

TEST_F(DeiDrvTest, InstanceZeroOpensTheDeinterlacerAndWriteBackCoresOnly)
{
    // Core slot 2 stays NULL because instance 0 has no VIP. The position of the write-back channel
    // in socChNum follows from the order in which the cores add their channels, so slot 1 comes
    // last here.
    JorvMdrv_DeiHandleObj *h = createSimple(0);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    EXPECT_NE(nullptr, h->coreHandle[0]);
    EXPECT_NE(nullptr, h->coreHandle[1]);
    EXPECT_EQ(nullptr, h->coreHandle[2]);
    /* The deinterlacer core's channels first, then the write-back core's. */
    ASSERT_GT(h->numVpdmaChannels, 1u);
    EXPECT_EQ(0u, h->sochIdx);
    EXPECT_EQ(static_cast<JorvHal_VpdmaChannel>(JORVHAL_VPDMA_CHANNEL_WB0), h->socChNum[h->numVpdmaChannels - 1]);
}

TEST_F(DeiDrvTest, TheVipSourceHeightDoublesForADeinterlacedChannel)
{
    // Both channels take 240-line fields. The deinterlacer turns the fields of channel 0 into
    // 480-line frames before they reach the VIP, while the bypassed channel 1 passes its 240 lines
    // on. The height given to the VIP core therefore has to be worked out per channel, after the
    // deinterlacer core has decided whether the channel is deinterlaced.
    JorvMdrv_DeiHandleObj *h = create(1, 1, 2, records({chOf(1, TRUE), chOf(1, FALSE)}), 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    EXPECT_EQ(nullptr, h->coreHandle[1]);
    auto *vip = static_cast<Jcore_VipHandleObj *>(h->coreHandle[2]);
    ASSERT_NE(nullptr, vip);
    EXPECT_EQ(TRUE, h->chObjs[0]->deiCoreCtxInfo.isDeinterlacing);
    EXPECT_EQ(480u, vip->chObjs[0]->streamObj[0].corePrms.srcHeight);
    EXPECT_EQ(FALSE, h->chObjs[1]->deiCoreCtxInfo.isDeinterlacing);
    EXPECT_EQ(240u, vip->chObjs[1]->streamObj[0].corePrms.srcHeight);
}

TEST_F(DeiDrvTest, AWriteBackRefusalOfChannelThreeClosesEveryCore)
{
    // Channels 0 to 2 configure without trouble and channel 3 has a format the write-back core
    // does not take. The failure therefore comes when the cores are open and partly configured,
    // and all of them have to be closed again. The core's own open count is checked too, as the
    // driver's snapshot does not include it.
    std::vector<Jorv_M2mDeiChParams> chs(4, chOf(0));
    auto *semi = hostNew<TRLX_Format>();
    *semi = fmtOf(720, 480, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422SP_UV);
    chs[3].outFmtDei = semi;
    Int32 rv = 0;
    EXPECT_EQ(nullptr, create(0, 1, 4, records(chs), 0, &rv));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, rv);
    EXPECT_TRUE(printed("Set format for DEI WRBK core failed!"));
    EXPECT_TRUE(printed("Config of core 1 for channel 3 failed."));
    EXPECT_TRUE(printed("Opening of cores failed"));
    EXPECT_EQ(fresh_, holdings());
    EXPECT_EQ(0u, DeiInstObjects[0].openCnt);
}

TEST_F(DeiDrvTest, AChannelWithoutADeinterlacerConfigurationIsRefusedByTheCoreStep)
{
    // Only instances 3 to 5 get a default deinterlacer configuration. On instance 0 a missing one
    // gets past the general parameter rules and is refused when core 0 is configured for channel
    // 0, which is what the message names.
    Jorv_M2mDeiChParams c = chOf(0);
    c.deiCfg = NULL;
    Int32 rv = 0;
    EXPECT_EQ(nullptr, create(0, 0, 1, records({c}), 0, &rv));
    EXPECT_EQ(TRLX_EBADARGS, rv);
    EXPECT_TRUE(printed("Config of core 0 for channel 0 failed."));
    EXPECT_EQ(fresh_, holdings());
}

/* ------------------------------------------------ memory and programming */

TEST_F(DeiDrvTest, HandleBlocksFollowTheModeAndTheHandlesOwnVipScalerChoice)
{
    // A descriptor is 16 bytes. With the VIP scaler the handle block has four coefficient slots,
    // 64 of its 112 bytes; without it there are two, 32 of 80. The other 48 bytes are the same in
    // both. In per-channel mode the slots and the shadow configuration are in the channel's block,
    // which leaves 32 bytes in the handle's.
    JorvMdrv_DeiHandleObj *vip = createSimple(2, 1);
    ASSERT_NE(nullptr, vip) << sim::systemPrintText();
    EXPECT_EQ(112u, vip->totalDescMem);
    EXPECT_EQ(4u, vip->numCoeffDesc);
    JorvMdrv_DeiHandleObj *plain = createSimple(2, 0);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(80u, plain->totalDescMem);
    EXPECT_EQ(2u, plain->numCoeffDesc);
    JorvMdrv_DeiHandleObj *perCh = create(2, 1, 1, records({chOf(2)}), 1);
    ASSERT_NE(nullptr, perCh);
    EXPECT_EQ(32u, perCh->totalDescMem);
    EXPECT_EQ(4u, perCh->chObjs[0]->numCoeffDesc);
    EXPECT_EQ(64u, perCh->chObjs[0]->totalCoeffDescMem);
    // The chain starts 64 bytes into the block, behind the four coefficient slots, because lazy
    // loading is off. Switching it on moves the first descriptor back to the slots.
    EXPECT_EQ(static_cast<UInt8 *>(perCh->chObjs[0]->descMem) + 64, perCh->chObjs[0]->firstDesc[0]);
    EXPECT_EQ(perCh->chObjs[0]->firstDesc[0], static_cast<Ptr>(perCh->chObjs[0]->shwCfgDesc[0]));
    /* The instance's scaler table is not changed by a handle's choice. */
    EXPECT_EQ(3u, JorvMdrvDeiInstObjects[2].scalarCoreId[1]);
    JorvMdrv_DeiHandleObj *after = createSimple(2, 0);
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(80u, after->totalDescMem);
}

TEST_F(DeiDrvTest, ContextNeedsOfProgressiveInterlacedAndBypassedChannels)
{
    // Four channels that differ in what decides the context: a progressive input, the usual
    // interlaced one, a narrower one with the same pitch, and a bypassed one. The first three get
    // the same sizes: 345600 is 1440 x 240 and 88320 is 368 x 240. The 240 lines are those of one
    // field, for the 480-line progressive frame too, and the width of 710 rounds up to what 720
    // needs.
    Jorv_M2mDeiChParams prog = chOf(0);
    prog.inFmt = fmtOf(720, 480, TRLX_SF_PROGRESSIVE);
    Jorv_M2mDeiChParams narrow = chOf(0);
    narrow.inFmt = fmtOf(710, 240, TRLX_SF_INTERLACED);
    narrow.inFmt.pitch[0] = 1440u;
    Jorv_M2mDeiChParams byp = chOf(0, FALSE);
    JorvMdrv_DeiHandleObj *h = create(0, 1, 4, records({prog, chOf(0), narrow, byp}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    for (UInt32 ch = 0; ch < 3; ch++) {
        const Jorv_DeiCtxInfo &i = h->chObjs[ch]->deiCtxInfo;
        EXPECT_EQ(345600u, i.fldBufSize) << ch;
        EXPECT_EQ(88320u, i.mvBufSize) << ch;
        EXPECT_EQ(88320u, i.mvstmBufSize) << ch;
    }
    // The field index starts at 0 for a progressive input and at 1 for an interlaced one.
    EXPECT_EQ(0u, h->chObjs[0]->fldIdx);
    EXPECT_EQ(1u, h->chObjs[1]->fldIdx);
    const Jorv_DeiCtxInfo &d = h->chObjs[1]->deiCtxInfo;
    EXPECT_EQ(2u, d.numFld);
    EXPECT_EQ(2u, d.numMv);
    EXPECT_EQ(0u, d.numMvstm);
    const Jorv_DeiCtxInfo &b = h->chObjs[3]->deiCtxInfo;
    EXPECT_EQ(0u, b.numFld);
    EXPECT_EQ(0u, b.numMv);
    EXPECT_EQ(0u, b.numMvstm);
    EXPECT_EQ(1u, h->chObjs[1]->mvIdx);
    EXPECT_EQ(0u, h->chObjs[1]->prevFldState);
    EXPECT_EQ(nullptr, h->chObjs[1]->wrDescMem);
    EXPECT_EQ(JORV_SC_HST_MAX, h->chObjs[1]->scFactor[0].hsType);
}

TEST_F(DeiDrvTest, TheSyncListIsTheUnionOfEveryChannelsVpdmaChannels)
{
    /* Channel 0 bypassed, channel 1 deinterlaced: channel 1's previous-field
     * and motion channels must be waited for too. */
    JorvMdrv_DeiHandleObj *h = create(0, 1, 2, records({chOf(0, FALSE), chOf(0, TRUE)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Jcore_DescInfo info = {};
    ASSERT_TRUE(sim::runInTask([&] { (void)DeiCoreOps.getDescInfo(h->coreHandle[0], 1u, 0u, &info); }));
    for (UInt32 i = 0; i < info.numChannels; i++) {
        bool found = false;
        for (UInt32 k = 0; k < h->numVpdmaChannels; k++) {
            found = found || (h->socChNum[k] == info.socChNum[i]);
        }
        EXPECT_TRUE(found) << info.socChNum[i];
    }
    /* Each channel block ends with one sync descriptor per channel, then the reload. */
    for (UInt32 ch = 0; ch < 2; ch++) {
        const JorvMdrv_DeiChObj *o = h->chObjs[ch];
        // Reads the block back through the model's decoder and not through the driver's
        // structures, so the layout is checked as the hardware would see it. The descriptors lie
        // one after the other, 16 bytes each, and the reload takes the last 16 bytes of the block.
        for (UInt32 k = 0; k < h->numVpdmaChannels; k++) {
            const sim::VpdmaDesc d = sim::VpdmaModel::decode(Jorv_ptrToAddr(&o->sochDesc[0][k]), 16u)[0];
            EXPECT_EQ(sim::VpdmaDesc::Control, d.kind);
            EXPECT_EQ(4u, d.ctrlType);
            EXPECT_EQ(static_cast<UInt32>(h->socChNum[k]), d.channel);
        }
        EXPECT_EQ(reinterpret_cast<UInt8 *>(o->sochDesc[0]) + 16 * h->numVpdmaChannels,
                  reinterpret_cast<UInt8 *>(o->rldDesc[0]));
        EXPECT_EQ(static_cast<UInt8 *>(o->descMem) + o->totalDescMem - 16, reinterpret_cast<UInt8 *>(o->rldDesc[0]));
    }
}

TEST_F(DeiDrvTest, ConfigurationDescriptorsCodeTheirOverlaysInSixteenByteUnits)
{
    // The two overlays are loaded by one configuration descriptor each, and the lengths are
    // compared with the sizes the handle reports. In per-handle mode the channel uses the handle's
    // shadow descriptor, so both pointers have to be equal.
    JorvMdrv_DeiHandleObj *h = createSimple(2, 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    const JorvHal_VpdmaConfigDesc *ns = h->nshwCfgDesc[0];
    EXPECT_EQ(0xBu, ns->descType);
    EXPECT_EQ(0u, ns->direct);
    EXPECT_EQ(0u, ns->class_);
    EXPECT_EQ(0u, ns->destination);
    EXPECT_EQ(Jorv_ptrToAddr(h->nshwOvlyMem), ns->payloadAddress);
    EXPECT_EQ(h->totalNshwOvlyMem / 16u, ns->payloadLength);
    const JorvHal_VpdmaConfigDesc *sh = h->chObjs[0]->shwCfgDesc[0];
    EXPECT_EQ(sh, h->shwCfgDesc[0]);
    EXPECT_EQ(Jorv_ptrToAddr(h->shwOvlyMem), sh->payloadAddress);
    EXPECT_EQ(h->chObjs[0]->totalShwOvlyMem / 16u, sh->payloadLength);
    /* The full areas code as 54 and 26. */
    alignas(16) UInt8 d[16];
    JorvHal_vpdmaCreateConfigDesc(d, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, 864u, h->shwOvlyMem, NULL, 0u);
    EXPECT_EQ(54u, reinterpret_cast<JorvHal_VpdmaConfigDesc *>(d)->payloadLength);
    JorvHal_vpdmaCreateConfigDesc(d, JORVHAL_VPDMA_CONFIG_DEST_MMR, JORVHAL_VPDMA_CPT_ADDR_DATA_SET,
                                  JORVHAL_VPDMA_CCT_INDIRECT, 416u, h->nshwOvlyMem, NULL, 0u);
    EXPECT_EQ(26u, reinterpret_cast<JorvHal_VpdmaConfigDesc *>(d)->payloadLength);
    /* The coefficient slots start as dummies. */
    for (UInt32 i = 0; i < h->numCoeffDesc; i++) {
        EXPECT_EQ(sim::VpdmaDesc::Dummy, sim::VpdmaModel::decode(Jorv_ptrToAddr(h->coeffDescPtr[0][i]), 16u)[0].kind);
    }
    EXPECT_FALSE(jorvMdrvDeiIsDirty(h, h->chObjs[0]));
}

TEST_F(DeiDrvTest, AHeapFailureOnTheSecondOfThreeChannelsFreesEverything)
{
    std::vector<Jorv_M2mDeiChParams> chs(3, chOf(0));
    /* Handle block, non-shadow overlay, shadow overlay, then channel 0's
     * block and channel 1's. */
    sim::failNth(sim::Resource::HeapAlloc, 5);
    Int32 rv = 0;
    EXPECT_EQ(nullptr, create(0, 0, 3, records(chs), 0, &rv));
    EXPECT_EQ(TRLX_EALLOC, rv);
    EXPECT_TRUE(printed("Could not allocate channel descrioptor!")) << sim::systemPrintText();
    EXPECT_TRUE(printed("Could not allocate descrioptor for channel: 1!"));
    EXPECT_TRUE(printed("Core memory alloc failed"));
    EXPECT_EQ(fresh_, holdings());
}

/* -------------------------------------------------------------- churn */

TEST_F(DeiDrvTest, CreateFailuresAtEveryStepLeaveNothingBehind)
{
    /* Every kernel object and heap block a create takes, failed in turn. */
    const sim::Resource kinds[] = {sim::Resource::Semaphore, sim::Resource::HeapAlloc};
    for (const sim::Resource kind : kinds) {
        // The range goes past the number of objects a create takes, so for the higher values
        // nothing fails and the create succeeds. Both outcomes are accepted, but each has to end
        // with the fresh state: through the rollback, or through the delete. The snapshot is
        // compared on every turn, so the message gives the step that leaked.
        for (UInt32 nth = 1; nth <= 12; nth++) {
            sim::failNth(kind, nth);
            Int32 rv = 0;
            JorvMdrv_DeiHandleObj *h = create(2, 1, 3, records({chOf(2), chOf(2, FALSE), chOf(2)}), 1, &rv, false);
            // Disarms the failure before the delete. When the create took fewer than nth objects
            // the count is still running and would strike in a later, unrelated allocation.
            sim::failNth(kind, 0);
            if (nullptr != h) {
                EXPECT_EQ(TRLX_SOK, rv);
                EXPECT_EQ(TRLX_SOK, del(h));
            } else {
                EXPECT_NE(TRLX_SOK, rv);
            }
            EXPECT_EQ(fresh_, holdings()) << static_cast<int>(kind) << " " << nth;
            EXPECT_EQ(0u, JorvMdrvDeiInstObjects[2].openCnt);
            EXPECT_EQ(nullptr, JorvMdrvDeiInstObjects[2].mlmHandle);
        }
    }
    /* The resource step and the list-manager registration. */
    JorvMdrv_DeiHandleObj *other = createSimple(0);
    ASSERT_NE(nullptr, other);
    Int32 rv = 0;
    EXPECT_EQ(nullptr, createSimple(2, 1, &rv));
    EXPECT_EQ(TRLX_SOK, release(other));
    EXPECT_EQ(fresh_, holdings());
    // Fills the free client places with a mark of 2, so the registration finds none. The real
    // clients keep their own value, and afterwards just the places marked 2 are set back to 0.
    // That has to happen before the snapshot, which counts each place that is not 0.
    for (UInt32 i = 0; i < MLM_MAX_CLIENTS; i++) {
        MlmInstInfo[i].isRegistered = (0u == MlmInstInfo[i].isRegistered) ? 2u : MlmInstInfo[i].isRegistered;
    }
    EXPECT_EQ(nullptr, createSimple(2, 1, &rv));
    EXPECT_EQ(TRLX_EALLOC, rv);
    EXPECT_TRUE(printed("Registration with MLM failed!"));
    for (Mlm_InstInfo &c : MlmInstInfo) {
        c.isRegistered = (2u == c.isRegistered) ? 0u : c.isRegistered;
    }
    EXPECT_EQ(fresh_, holdings());
    /* And a create after all of it works. */
    EXPECT_NE(nullptr, createSimple(2, 1)) << sim::systemPrintText();
}

/* ------------------------------------------------------------- delete */

TEST_F(DeiDrvTest, DeleteRefusesWhileRequestsOrFieldsAreHeldAndTheLastCloseReleasesAll)
{
    // Two handles on one instance separate what belongs to the handle from what belongs to the
    // instance. Handle a gets both reasons for a refusal at once, and both messages have to
    // appear, so the delete does not stop at the first. When the request count is cleared the held
    // fields alone still refuse it. The registration outlives a and goes with b, the last one.
    JorvMdrv_DeiHandleObj *a = createSimple(0);
    JorvMdrv_DeiHandleObj *b = createSimple(0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    a->reqs.numOutstanding = 2u;
    a->chObjs[0]->isCtxFieldInit = TRUE;
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EAGAIN, del(a));
    EXPECT_TRUE(printed("Still 2 request pending. Dequeue all before closing!!"));
    // The long run of blanks is part of the text as the driver prints it, so it has to be kept for
    // the search to match.
    EXPECT_TRUE(printed("Context fields are not retrived back. Try TRLX_stop ()                  before closing!!"));
    EXPECT_EQ(2u, JorvMdrvDeiInstObjects[0].openCnt);
    a->reqs.numOutstanding = 0u;
    EXPECT_EQ(TRLX_EAGAIN, del(a));
    a->chObjs[0]->isCtxFieldInit = FALSE;
    EXPECT_EQ(TRLX_SOK, release(a));
    EXPECT_NE(nullptr, JorvMdrvDeiInstObjects[0].mlmHandle);
    EXPECT_EQ(TRLX_SOK, release(b));
    EXPECT_EQ(nullptr, JorvMdrvDeiInstObjects[0].mlmHandle);
    EXPECT_EQ(fresh_, holdings());
}

TEST_F(DeiDrvTest, DeInitRefusesWhileAHandleIsOpen)
{
    // The instances are shut down one after another, and the first with an open handle ends the
    // work. With a handle on instance 4, instance 3 is already down while 4 and 5 are still up.
    // The handle has to remain usable enough to be deleted normally.
    JorvMdrv_DeiHandleObj *h = createSimple(4, 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Int32 st = 0;
    ASSERT_TRUE(sim::runInTask([&] { st = jorvMdrvDeiDeInit(); }));
    EXPECT_EQ(TRLX_EDRIVER_INUSE, st);
    EXPECT_TRUE(printed("1 handles of driver inst 4 not closed!"));
    EXPECT_EQ(FALSE, JorvMdrvDeiInstObjects[3].initDone);
    EXPECT_EQ(TRUE, JorvMdrvDeiInstObjects[4].initDone);
    EXPECT_EQ(TRUE, JorvMdrvDeiInstObjects[5].initDone);
    EXPECT_EQ(TRLX_SOK, release(h));
}


/* ------------------------------------------- the cores seen from the driver */

/* Forwards each core slot of an instance to the real core and logs the
 * calls the driver makes of open, close, control and setFsEvent (slot,
 * operation); open of a slot and programDesc can be made to fail. */
struct CoreSpy {
    // Everything the wrappers need is static, because an operations table holds plain function
    // pointers that carry no object. The slot is a template argument for the same reason. It
    // follows that one spy can exist at a time.
    static std::vector<std::string> log;
    static const Jcore_Ops *real[3];
    static Jcore_Ops ops[3];
    static bool failOpen[3];
    static UInt32 failProgramDesc; /* slot + 1, 0: none */

    // A failing open is logged and returns NULL without calling the real core, so the core has
    // nothing open and must not see a close for it. Otherwise the real core's handle is returned
    // unchanged, which lets the driver go on using it after the spy is gone.
    template <UInt32 S> static Jcore_Handle open(UInt32 i, Jcore_OpMode m, UInt32 n, UInt32 p)
    {
        log.push_back("open " + std::to_string(S));
        return failOpen[S] ? nullptr : real[S]->open(i, m, n, p);
    }
    template <UInt32 S> static Int32 close(Jcore_Handle h)
    {
        log.push_back("close " + std::to_string(S));
        return real[S]->close(h);
    }
    // Passes each command on, but logs only the one that frees the VIP path. The other control
    // calls would fill the log with entries the order checks do not care about.
    template <UInt32 S> static Int32 control(Jcore_Handle h, UInt32 cmd, Ptr a)
    {
        if (JCORE_VIP_CMD_FREE_PATH == cmd) {
            log.push_back("free path " + std::to_string(S));
        }
        return real[S]->control(h, cmd, a);
    }
    template <UInt32 S>
    static Int32 setFsEvent(Jcore_Handle h, UInt32 ch, JorvHal_VpdmaFSEvent e, const Jcore_DescMem *m)
    {
        // A call without descriptor memory sets the frame start events in the registers; one with
        // it writes them into the overlay for that memory. The suffix in the log tells these two
        // apart.
        log.push_back("fs " + std::to_string(S) + ((nullptr == m) ? " registers" : " overlay"));
        return real[S]->setFsEvent(h, ch, e, m);
    }
    template <UInt32 S> static Int32 programDesc(Jcore_Handle h, UInt32 ch, UInt32 l, const Jcore_DescMem *m)
    {
        return (S + 1u == failProgramDesc) ? TRLX_EFAIL : real[S]->programDesc(h, ch, l, m);
    }
    // Replaces five entries of one slot's table. It has to run after the constructor copied the
    // real table, so that the entries it does not replace still lead to the real core.
    template <UInt32 S> static void wrap()
    {
        ops[S].open = open<S>;
        ops[S].close = close<S>;
        ops[S].control = control<S>;
        ops[S].setFsEvent = setFsEvent<S>;
        ops[S].programDesc = programDesc<S>;
    }

    /* Installed on instance inst for the guard's life. */
    explicit CoreSpy(UInt32 inst) : inst_(inst)
    {
        // The log and the failure switches are static and would otherwise keep their values from
        // an earlier test.
        log.clear();
        failProgramDesc = 0u;
        for (UInt32 s = 0; s < 3; s++) {
            failOpen[s] = false;
            real[s] = JorvMdrvDeiInstObjects[inst].coreOps[s];
            // A slot without a core keeps its NULL entry. Installing a table there would make the
            // driver open a core that the instance does not have.
            if (nullptr != real[s]) {
                ops[s] = *real[s];
                JorvMdrvDeiInstObjects[inst].coreOps[s] = &ops[s];
            }
        }
        wrap<0>();
        wrap<1>();
        wrap<2>();
    }
    // Puts the real tables back, including the NULL ones. The spy is a local of the test body, so
    // this happens before TearDown, and handles still open then are closed through the real cores.
    ~CoreSpy()
    {
        for (UInt32 s = 0; s < 3; s++) {
            JorvMdrvDeiInstObjects[inst_].coreOps[s] = real[s];
        }
    }
    UInt32 inst_;
};
std::vector<std::string> CoreSpy::log;
const Jcore_Ops *CoreSpy::real[3];
Jcore_Ops CoreSpy::ops[3];
bool CoreSpy::failOpen[3];
UInt32 CoreSpy::failProgramDesc;

using Calls = std::vector<std::string>;

TEST_F(DeiDrvTest, AVipOpenFailureOnInstanceFiveClosesTheOthersAndLeavesNoCoreHandle)
{
    // Instance 5 has all three cores, and the VIP is the last to open, so two are open when it
    // fails. The log shows that just these two are closed and that the path is not freed.
    CoreSpy spy(5);
    CoreSpy::failOpen[2] = true;
    Int32 rv = 0;
    EXPECT_EQ(nullptr, create(5, 0, 1, records({chOf(5)}), 1, &rv));
    EXPECT_EQ(TRLX_EALLOC, rv);
    EXPECT_TRUE(printed("Could not open core 2!"));
    /* The VIP path was never reserved, so never freed; the two opened
     * cores are closed in slot order. */
    EXPECT_EQ((Calls{"open 0", "open 1", "open 2", "close 0", "close 1"}), CoreSpy::log);
    // The first handle object of the pool, read after the create gave it back. Its core handles
    // have to be NULL so that a later create that fails early does not close cores of this one.
    const JorvMdrv_DeiHandleObj &freed = gJorvMdrvDeiPoolObj.handleMemPool[0];
    for (UInt32 s = 0; s < 3; s++) {
        EXPECT_EQ(nullptr, freed.coreHandle[s]) << s;
    }
    EXPECT_EQ(fresh_, holdings());
}

TEST_F(DeiDrvTest, InstanceTwoClosesByFreeingThePathThenTheCoresInSlotOrder)
{
    CoreSpy spy(2);
    JorvMdrv_DeiHandleObj *h = createSimple(2, 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // Drops the opens and frame start calls of the create, so the comparison covers the delete
    // alone. Freeing the path is a command to the VIP core and therefore has to come while that
    // core is still open.
    CoreSpy::log.clear();
    EXPECT_EQ(TRLX_SOK, release(h));
    EXPECT_EQ((Calls{"free path 2", "close 0", "close 1", "close 2"}), CoreSpy::log);
    for (UInt32 s = 0; s < 3; s++) {
        EXPECT_EQ(nullptr, h->coreHandle[s]) << s;
    }
    EXPECT_EQ(fresh_, holdings());
}

TEST_F(DeiDrvTest, TheFirstHandleWritesTheFrameStartRegistersAndEveryHandleItsOverlay)
{
    CoreSpy spy(2);
    JorvMdrv_DeiHandleObj *first = createSimple(2, 1);
    ASSERT_NE(nullptr, first) << sim::systemPrintText();
    // Picks the frame start entries out of the log. Calling rfind with position 0 matches at the
    // start of the string only, so it is a test for the prefix.
    auto fsCalls = [] {
        Calls fs;
        for (const std::string &c : CoreSpy::log) {
            if (0 == c.rfind("fs ", 0)) {
                fs.push_back(c);
            }
        }
        return fs;
    };
    // The registers are shared by the handles of an instance, so they are written once, for all
    // three cores, when the first one opens. The overlay belongs to the handle, so the second
    // create writes its own and leaves the registers alone.
    EXPECT_EQ((Calls{"fs 0 registers", "fs 1 registers", "fs 2 registers", "fs 0 overlay"}), fsCalls());
    CoreSpy::log.clear();
    JorvMdrv_DeiHandleObj *second = createSimple(2, 1);
    ASSERT_NE(nullptr, second) << sim::systemPrintText();
    EXPECT_EQ((Calls{"fs 0 overlay"}), fsCalls());
}

namespace {
/* Runs one request of channel 0 through a bypassed handle and collects it. */
Int32 runOneRequest(JorvMdrv_DeiHandleObj *h, UInt32 numOut, TRLX_ProcessList *collected)
{
    // Works on any open handle whose channel 0 is bypassed and whose instance has numOut outputs.
    // A refused request returns its status at once, since there would be nothing to collect. The
    // simulation runs until it is quiet before the collection, which therefore finds the request
    // complete.
    sim::DeiHostRequest r = sim::deiHostRequest(numOut, {0u}, 16u, 2u, 4u, 0u, 0u);
    Int32 st = -99;
    EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiProcessFrms(h, r.pl); }));
    if (TRLX_SOK != st) {
        return st;
    }
    sim::runUntilQuiet();
    EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiGetProcessedFrms(h, collected, 0u); }));
    EXPECT_EQ(r.outs[0], collected->outFrameList[0]);
    return st;
}
} // namespace

TEST_F(DeiDrvTest, ASecondCreateFailingInProgrammingLeavesTheFirstHandleWorking)
{
    // The failure is set for the write-back core's slot, and the switch holds the slot plus one
    // because 0 means none. By then the second handle has opened its cores, so the rollback
    // touches cores that the first handle shares. Running a request on the first handle afterwards
    // shows that it still works and not only that the counters agree.
    CoreSpy spy(2);
    JorvMdrv_DeiHandleObj *first = create(2, 1, 1, records({chOf(2, FALSE)}), 1);
    ASSERT_NE(nullptr, first) << sim::systemPrintText();
    const Holdings before = holdings();
    const Mlm_Handle mlm = JorvMdrvDeiInstObjects[2].mlmHandle;
    CoreSpy::failProgramDesc = 1u + JORVMDRV_DEI_WB_CORE_IDX;
    Int32 rv = 0;
    EXPECT_EQ(nullptr, create(2, 1, 1, records({chOf(2, FALSE)}), 1, &rv));
    EXPECT_EQ(TRLX_EFAIL, rv);
    EXPECT_TRUE(printed("Could not program desc set 0 of channel 0 for core 1!"));
    CoreSpy::failProgramDesc = 0u;
    EXPECT_EQ(before, holdings());
    EXPECT_EQ(mlm, JorvMdrvDeiInstObjects[2].mlmHandle);
    EXPECT_EQ(1u, JorvMdrvDeiInstObjects[2].openCnt);
    auto *collected = hostNew<TRLX_ProcessList>();
    EXPECT_EQ(TRLX_SOK, runOneRequest(first, 2u, collected)) << sim::systemPrintText();
}

TEST_F(DeiDrvTest, AFirstCreateFailingInTheLazyReapplyGivesBackTheRegistrationAndResources)
{
    /* Lazy loading of the VIP scaler on instance 2, then a first open
     * without it: its factors cannot be computed. */
    JorvMdrv_DeiHandleObj *h = createSimple(2, 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    auto *p = hostNew<Jorv_ScLazyLoadingParams>();
    *p = {1u, 1u, 1u};
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiControl(h, JORV_CMD_SET_SC_LAZY_LOADING, p, NULL); }));
    ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
    ASSERT_EQ(TRLX_SOK, release(h));
    const Holdings empty = holdings();
    Int32 rv = 0;
    EXPECT_EQ(nullptr, createSimple(2, 0, &rv));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, rv);
    EXPECT_TRUE(printed("Failed to modify lazy loading config!"));
    EXPECT_EQ(empty, holdings());
    EXPECT_EQ(nullptr, JorvMdrvDeiInstObjects[2].mlmHandle);
    EXPECT_EQ(0u, JorvMdrvDeiInstObjects[2].openCnt);
    /* The next first open runs the first-open steps again. */
    JorvMdrvDeiInstObjects[2].enableLazyLoading[1] = FALSE;
    JorvMdrv_DeiHandleObj *again = createSimple(2, 1);
    ASSERT_NE(nullptr, again) << sim::systemPrintText();
    EXPECT_NE(nullptr, JorvMdrvDeiInstObjects[2].mlmHandle);
}

} // namespace

namespace {

// Reads a whole register model as 32-bit words, so index i stands for the byte offset 4 * i. The
// comparison below and the messages use this index.
std::vector<UInt32> regsOf(const sim::RegModel &m)
{
    std::vector<UInt32> v;
    for (UInt32 off = 0; off < m.size(); off += 4) {
        v.push_back(m.peek(off));
    }
    return v;
}

void clearRegs(sim::RegModel &m)
{
    for (UInt32 off = 0; off < m.size(); off += 4) {
        m.poke(off, 0u);
    }
}

/* The handle block run as a list by the VPDMA model applies the shadow and
 * non-shadow overlays: the deinterlacer and VIP scaler registers in them
 * read what the cores write directly. */
TEST_F(DeiDrvTest, TheHandleBlockProgramsTheModulesWhenTheVpdmaRunsIt)
{
    // Compares two ways to the same registers. First the handle block is run as a list on cleared
    // registers; then the old contents are put back and the cores write directly. Where the list
    // wrote something, both have to agree, or a handle would behave differently after its block
    // ran in front of a request.
    JorvMdrv_DeiHandleObj *h = createSimple(2, 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    sim::RegModel &dei = sim::procModels().dei;
    // Index 3 is the scaler core id that the instance table gives for its second scaler, the
    // VIP's.
    sim::RegModel &vipSc = sim::procModels().sc[3];
    const std::vector<UInt32> start = regsOf(dei);
    const std::vector<UInt32> scStart = regsOf(vipSc);
    // The registers are cleared so that a value other than 0 afterwards must have come from the
    // list. A register the list sets to 0 cannot be told from one it did not touch and is left out
    // of the comparison.
    clearRegs(dei);
    clearRegs(vipSc);
    /* The list ends with the handle block (no chain to the channels). */
    JorvHal_vpdmaCreateDummyDesc(h->rldDesc[0]);
    // The distance from the first descriptor to the former reload gives the bytes ahead of it, and
    // the 16 added include that descriptor itself.
    const UInt32 bytes = static_cast<UInt32>(reinterpret_cast<UInt8 *>(h->rldDesc[0]) + 16 -
                                             static_cast<UInt8 *>(h->firstDesc[0]));
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] {
        st = JorvHal_vpdmaPostList(3u, JORVHAL_VPDMA_LT_NORMAL, h->firstDesc[0], bytes, 1u);
    }));
    ASSERT_EQ(TRLX_SOK, st);
    const std::vector<UInt32> viaList = regsOf(dei);
    const std::vector<UInt32> scViaList = regsOf(vipSc);
    // Puts back what the create had left before the cores program directly. The direct calls do
    // not write all the registers, so without this the second picture would start from the list's
    // results and would agree with them by itself.
    for (UInt32 i = 0; i < start.size(); i++) {
        dei.poke(4 * i, start[i]);
    }
    for (UInt32 i = 0; i < scStart.size(); i++) {
        vipSc.poke(4 * i, scStart[i]);
    }
    ASSERT_TRUE(sim::runInTask([&] {
        st = DeiCoreOps.programReg(h->coreHandle[0], 0u, NULL);
        // The statuses are joined with a bitwise or, so an error of the first call is not hidden
        // by a success of the second.
        st |= VipCoreOps.programReg(h->coreHandle[2], 0u, NULL);
    }));
    ASSERT_EQ(TRLX_SOK, st);
    /* Every register the list wrote holds what the cores write directly
     * (the rest they write at configuration, outside the overlays). */
    const std::vector<UInt32> direct = regsOf(dei);
    const std::vector<UInt32> scDirect = regsOf(vipSc);
    UInt32 written = 0;
    for (UInt32 i = 0; i < viaList.size(); i++) {
        if (0u != viaList[i]) {
            written++;
            EXPECT_EQ(direct[i], viaList[i]) << "deinterlacer register " << i;
        }
    }
    for (UInt32 i = 0; i < scViaList.size(); i++) {
        if (0u != scViaList[i]) {
            written++;
            EXPECT_EQ(scDirect[i], scViaList[i]) << "VIP scaler register " << i;
        }
    }
    // Makes sure that the list wrote something. If it did nothing, the two loops would compare
    // nothing and pass.
    EXPECT_GE(written, 6u);
}

} // namespace

namespace {

/* ------------------------------------------------------------ control */

Int32 control(JorvMdrv_DeiHandleObj *h, UInt32 cmd, void *args)
{
    // Sends one command from a task and returns the driver's answer. The args pointer goes through
    // untouched, so tests can pass NULL or records of any kind.
    Int32 st = -99;
    EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiControl(h, cmd, args, NULL); }));
    return st;
}

/* Refusals print with interrupts on: a host can make them at will. */
TEST_F(DeiDrvTest, TheAuxiliaryInstancesRefuseEveryDeinterlacerCommandEvenWithoutARecord)
{
    // Starts recording prints made while interrupts are held off; the list has to be empty at the
    // end. The commands come without a record, and the answer is still "unsupported" and not "bad
    // arguments", so the instance is checked before the argument.
    tarnos_host::recordHeldOffPrints(true);
    const UInt32 cmds[] = {JORV_CMD_GET_DEI_CTX_INFO, JORV_CMD_SET_DEI_CTX_BUF, JORV_CMD_GET_DEI_CTX_BUF,
                           JORV_M2M_CMD_READ_DEI_ADV_CFG, JORV_M2M_CMD_WRITE_DEI_ADV_CFG,
                           JORV_M2M_CMD_READ_DEIHQ_ADV_CFG};
    for (UInt32 inst = 3; inst <= 5; inst++) {
        JorvMdrv_DeiHandleObj *h = createSimple(inst, (3u == inst) ? 0u : 1u);
        ASSERT_NE(nullptr, h) << inst << sim::systemPrintText();
        for (UInt32 cmd : cmds) {
            EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, control(h, cmd, nullptr)) << inst << " 0x" << std::hex << cmd;
        }
        EXPECT_TRUE(printed("IOCTL not supported for this instance"));
        EXPECT_EQ(TRLX_SOK, release(h));
    }
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints());
}

/* The context commands' refusals print with interrupts on; only taking the
 * buffers over and back is masked. */
TEST_F(DeiDrvTest, ContextInformationAndBuffers)
{
    JorvMdrv_DeiHandleObj *h = createSimple(0);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    tarnos_host::recordHeldOffPrints(true);
    Jorv_DeiCtxInfo info = {};
    // The host needs to lend two motion buffers of 368 x 240 = 88320 bytes and no field buffers,
    // although the channel's own record lists two fields. The previous fields are the host's
    // earlier input fields, which the driver holds back for the purpose.
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
    EXPECT_EQ(0u, info.numFld);
    EXPECT_EQ(0u, info.fldBufSize);
    EXPECT_EQ(2u, info.numMv);
    EXPECT_EQ(368u * 240u, info.mvBufSize);
    info.channelNum = 1u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, control(h, JORV_CMD_GET_DEI_CTX_INFO, &info));
    EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_CMD_GET_DEI_CTX_INFO, nullptr));

    auto *buf = hostNew<Jorv_DeiCtxBuf>();
    // The buffer record is made right one step at a time, and each step leaves one thing wrong:
    // the second buffer missing, then in the program's own memory, then misaligned, then a request
    // pending. The firmware array is aligned, so only its place can be refused. The misaligned
    // buffer gets 16 spare bytes, so that moving it by 8 keeps it inside its allocation.
    buf->mvBuf[0] = sim::host::alloc(info.mvBufSize, 16);
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf));
    EXPECT_TRUE(printed("MV buffer NULL pointer"));
    static UInt8 firmwareOwn[368 * 240] __attribute__((aligned(16)));
    buf->mvBuf[1] = firmwareOwn;
    EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf)) << "a buffer outside host memory";
    buf->mvBuf[1] = static_cast<UInt8 *>(sim::host::alloc(info.mvBufSize + 16, 16)) + 8;
    EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf)) << "a misaligned buffer";
    buf->mvBuf[1] = sim::host::alloc(info.mvBufSize, 16);
    // Pretends that a request is waiting. Taking buffers over then could change the context under
    // a request that is still to be built, so the driver answers TRLX_EAGAIN.
    h->reqs.numWaiting = 1u;
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EAGAIN, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf));
    EXPECT_TRUE(printed("Can't set context buffers when 1 request are pending!!"));
    h->reqs.numWaiting = 0u;
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, buf));
    EXPECT_EQ(TRUE, h->chObjs[0]->isDeiCtxBufSet);
    EXPECT_EQ(buf->mvBuf[1], h->chObjs[0]->deiCtxBuf.mvBuf[1]);

    auto *back = hostNew<Jorv_DeiCtxBuf>();
    // Getting the buffers back returns the same two pointers and clears the driver's own copy, so
    // the channel counts as having none. Later requests of a deinterlaced channel are refused
    // until buffers are lent again.
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, back));
    EXPECT_EQ(buf->mvBuf[0], back->mvBuf[0]);
    EXPECT_EQ(buf->mvBuf[1], back->mvBuf[1]);
    EXPECT_EQ(FALSE, h->chObjs[0]->isDeiCtxBufSet);
    EXPECT_EQ(nullptr, h->chObjs[0]->deiCtxBuf.mvBuf[0]);
    info.channelNum = 1u;
    back->channelNum = 1u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, control(h, JORV_CMD_GET_DEI_CTX_BUF, back));
    EXPECT_EQ(std::vector<std::string>{}, tarnos_host::heldOffPrints());
}

TEST_F(DeiDrvTest, OtherCodesAndTheHighQualityCommandsAreNotSupported)
{
    JorvMdrv_DeiHandleObj *h = createSimple(0);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    sim::clearSystemPrint();
    // The driver prints the code in decimal: 0x10000001 is 268435457.
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, control(h, 0x10000001u, nullptr));
    EXPECT_TRUE(printed("UNSUPPORTED_CMD: IOCTL (268435457) not supported"));
    UInt32 hq[4] = {0u, 0u, 0u, 0u};
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, control(h, JORV_M2M_CMD_READ_DEIHQ_ADV_CFG, hq));
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, control(h, JORV_M2M_CMD_WRITE_DEIHQ_ADV_CFG, hq));
    EXPECT_EQ(TRLX_EUNSUPPORTED_CMD, control(h, TRLX_CMD_START, nullptr));
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiControl(NULL, TRLX_CMD_STOP, NULL, NULL); }));
    EXPECT_EQ(TRLX_EBADARGS, st);
}

TEST_F(DeiDrvTest, TheAdvancedDeinterlacerSettingsAreReadAndWrittenThroughTheCore)
{
    JorvMdrv_DeiHandleObj *h = createSimple(0);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    auto *adv = hostNew<Jorv_DeiRdWrAdvCfg>();
    ASSERT_EQ(TRLX_SOK, control(h, JORV_M2M_CMD_READ_DEI_ADV_CFG, adv)) << sim::systemPrintText();
    EXPECT_EQ(720u, adv->width);
    EXPECT_EQ(TRLX_SOK, control(h, JORV_M2M_CMD_WRITE_DEI_ADV_CFG, adv)) << sim::systemPrintText();
    adv->chNum = 1u;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, control(h, JORV_M2M_CMD_READ_DEI_ADV_CFG, adv));
}

/* An advanced write the core refuses changes nothing: the host hears the
 * refusal, a read gives the settings as they were, the channel's
 * descriptors and overlays are untouched and the host's record stays as
 * it wrote it. */
TEST_F(DeiDrvTest, ARefusedAdvancedWriteChangesNothingThroughTheDriver)
{
    // Per-channel mode, so the descriptors and the shadow overlay compared below belong to this
    // channel and not to the handle. The byte copies are taken after the first read and before any
    // write.
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    auto *adv = hostNew<Jorv_DeiRdWrAdvCfg>();
    ASSERT_EQ(TRLX_SOK, control(h, JORV_M2M_CMD_READ_DEI_ADV_CFG, adv)) << sim::systemPrintText();
    const Jorv_DeiRdWrAdvCfg before = *adv;
    const JorvMdrv_DeiChObj *c = h->chObjs[0];
    auto bytes = [](const void *p, UInt32 n) {
        const auto *b = static_cast<const UInt8 *>(p);
        return std::vector<UInt8>(b, b + n);
    };
    const std::vector<UInt8> desc = bytes(c->descMem, c->totalDescMem);
    const std::vector<UInt8> ovly = bytes(c->shwOvlyMem, c->totalShwOvlyMem);
    const struct {
        const char *what;
        void (*bad)(Jorv_DeiRdWrAdvCfg *);
    } cases[] = {
        {"a width the deinterlacer cannot take", [](Jorv_DeiRdWrAdvCfg *a) { a->width = 4096u; }},
        {"a film-mode window outside the frame", [](Jorv_DeiRdWrAdvCfg *a) { a->fmdCfg.windowMaxx = a->width + 8u; }},
        {"temporal chroma without temporal interpolation",
         [](Jorv_DeiRdWrAdvCfg *a) {
             a->ediCfg.tempInpEnable = FALSE;
             a->ediCfg.tempInpChromaEnable = TRUE;
         }},
    };
    for (const auto &k : cases) {
        *adv = before;
        k.bad(adv);
        // A refused record also holds one harmless change. If the core took over the settings
        // member by member before it found the bad one, this flipped bit would show in the next
        // read.
        adv->fieldFlush = before.fieldFlush ^ 1u; /* a valid change riding along */
        const Jorv_DeiRdWrAdvCfg sent = *adv;
        EXPECT_EQ(TRLX_EINVALID_PARAMS, control(h, JORV_M2M_CMD_WRITE_DEI_ADV_CFG, adv)) << k.what;
        EXPECT_EQ(0, memcmp(&sent, adv, sizeof(sent))) << k.what << ": the host's record as written";
        EXPECT_TRUE(desc == bytes(c->descMem, c->totalDescMem)) << k.what;
        EXPECT_TRUE(ovly == bytes(c->shwOvlyMem, c->totalShwOvlyMem)) << k.what;
        ASSERT_EQ(TRLX_SOK, control(h, JORV_M2M_CMD_READ_DEI_ADV_CFG, adv)) << k.what;
        EXPECT_EQ(0, memcmp(&before, adv, sizeof(before))) << k.what << ": the settings as they were";
    }
}

TEST_F(DeiDrvTest, TheScalerSettingsFollowOnlyPeakingAndEdgeRecordsInHostMemory)
{
    JorvMdrv_DeiHandleObj *h = createSimple(2, 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    static Jorv_ScPeakingConfig firmwareOwn;
    // Scaler 0 is on the deinterlacer path and scaler 1 is the VIP's, and the two are handled by
    // different cores. The rule about the nested records has to hold for both, for the read and
    // for the write.
    for (UInt32 scaler = 0; scaler < 2; scaler++) {
        auto *rec = hostNew<Jorv_ScRdWrAdvCfg>();
        rec->scalarId = scaler;
        rec->scAdvCfg.peakingCfg = &firmwareOwn;
        EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_M2M_CMD_READ_SC_ADV_CFG, rec)) << scaler;
        EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_M2M_CMD_WRITE_SC_ADV_CFG, rec)) << scaler;
        rec->scAdvCfg.peakingCfg = nullptr;
        rec->scAdvCfg.edgeDetectCfg = reinterpret_cast<Jorv_ScEdgeDetectConfig *>(0x48000000u);
        EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_M2M_CMD_READ_SC_ADV_CFG, rec)) << scaler;
        EXPECT_TRUE(printed("EBADARGS: peaking or edge-detection record not in shared memory"));
        /* Host records: read through the driver's copies, the host's
         * pointers kept. */
        auto *peak = hostNew<Jorv_ScPeakingConfig>();
        auto *edge = hostNew<Jorv_ScEdgeDetectConfig>();
        // Fills the record with a pattern, so that a read that did not reach the host's record can
        // be noticed. A zeroed record would not do, since zeros might be a real setting.
        memset(static_cast<void *>(peak), 0xA5, sizeof(*peak));
        rec->scAdvCfg.peakingCfg = peak;
        rec->scAdvCfg.edgeDetectCfg = edge;
        EXPECT_EQ(TRLX_SOK, control(h, JORV_M2M_CMD_READ_SC_ADV_CFG, rec)) << scaler << sim::systemPrintText();
        EXPECT_EQ(peak, rec->scAdvCfg.peakingCfg);
        EXPECT_EQ(edge, rec->scAdvCfg.edgeDetectCfg);
        Jorv_ScPeakingConfig untouched;
        memset(static_cast<void *>(&untouched), 0xA5, sizeof(untouched));
        EXPECT_NE(0, memcmp(&untouched, peak, sizeof(untouched))) << scaler << ": filled by the read";
    }
}

TEST_F(DeiDrvTest, StopHandsBackTheHeldFieldsNewestFirstInOneList)
{
    // Channel 1 is bypassed and holds no fields, so the stop list has to skip it. The first stop
    // finds nothing held and creates no list, which the collection confirms with
    // TRLX_ENO_MORE_BUFFERS.
    JorvMdrv_DeiHandleObj *h = create(0, 1, 2, records({chOf(0), chOf(0, FALSE)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    /* Nothing held: nothing to collect, the queue object goes back. */
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&h->reqGroup));
    auto *back = hostNew<TRLX_ProcessList>();
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, JorvMdrv_deiGetProcessedFrms(h, back, 0u)) << "nothing to collect";
    /* Channel 0 holding f3 (newest), f2, f1 after the aging of f1. */
    TRLX_Frame f[3] = {};
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    // The field FIFO is filled by hand, newest first, each entry with its frame and its count. The
    // third entry stands for a field already handed back; it must not come out again, so the stop
    // list has 2 frames and not 3.
    c->ctxFieldFifo[0] = {&f[2], 2u, {}};
    c->ctxFieldFifo[1] = {&f[1], 1u, {}};
    c->ctxFieldFifo[2] = {&f[0], 0xFFFFFFEu, {}};
    c->isCtxFieldInit = TRUE;
    // Adds an invented request to the count, so that the stop list can be seen as one more: 1 + 1
    // = 2. The count is set back to 0 at the end because no completion will ever do it.
    h->reqs.numOutstanding = 1u;
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRUE, h->reqs.held);
    EXPECT_EQ(FALSE, c->isCtxFieldInit);
    EXPECT_EQ(2u, JorvMdrv_reqOutstanding(&h->reqs)) << "the stop list waits for collection";
    ASSERT_EQ(TRLX_SOK, JorvMdrv_deiGetProcessedFrms(h, back, 0u));
    ASSERT_EQ(&h->tempFrameList, back->inFrameList[0]);
    EXPECT_EQ(1u, back->numInLists);
    EXPECT_EQ(0u, back->numOutLists);
    ASSERT_EQ(2u, h->tempFrameList.numFrames);
    EXPECT_EQ(&f[2], h->tempFrameList.frames[0]);
    EXPECT_EQ(&f[1], h->tempFrameList.frames[1]);
    EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&h->reqGroup));
    h->reqs.numOutstanding = 0u;
}

/* The stop list is the handle's one list: a second stop before the host
 * collected the first is refused and the fields stay held; after the
 * collection the next stop hands them back. */
TEST_F(DeiDrvTest, AStopBeforeTheLastStopListIsCollectedIsRefused)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    TRLX_Frame f[2] = {};
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    // Lays the FIFO out as it is after a channel's first field: all three entries name the same
    // frame, but only the newest still owes it to the host. The stop list therefore has one frame
    // and not three.
    auto hold = [&](TRLX_Frame *fr) {
        c->ctxFieldFifo[0] = {fr, 2u, {}};
        c->ctxFieldFifo[1] = {fr, 0xFFFFFFFu, {}};
        c->ctxFieldFifo[2] = {fr, 0xFFFFFFFu, {}};
        c->isCtxFieldInit = TRUE;
    };
    hold(&f[0]);
    ASSERT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    // New fields are held while the first stop list is still waiting. The handle has one list for
    // them, so filling it again would overwrite frames the host has not seen yet.
    hold(&f[1]);
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EAGAIN, control(h, TRLX_CMD_STOP, nullptr));
    EXPECT_TRUE(printed("Stop list not collected yet"));
    EXPECT_EQ(TRUE, c->isCtxFieldInit) << "the fields stay held";
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, JorvMdrv_deiGetProcessedFrms(h, back, 0u));
    ASSERT_EQ(1u, h->tempFrameList.numFrames);
    EXPECT_EQ(&f[0], h->tempFrameList.frames[0]);
    ASSERT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(FALSE, c->isCtxFieldInit);
    ASSERT_EQ(TRLX_SOK, JorvMdrv_deiGetProcessedFrms(h, back, 0u));
    ASSERT_EQ(1u, h->tempFrameList.numFrames);
    EXPECT_EQ(&f[1], h->tempFrameList.frames[0]);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, JorvMdrv_deiGetProcessedFrms(h, back, 0u));
}

} // namespace

namespace {

/* ------------------------------------------------------------ requests */

UInt32 gDone = 0;

/* A request of one frame per channel, in the order given: input fields
 * (fid per frame) and one output list per output path. */
using Request = sim::DeiHostRequest;

// The usual request of the tests: one frame for each channel in chs, in that order, with numOut
// output lists. Only the channel order, the number of outputs and the field id vary between them.
Request requestOf(UInt32 numOut, const std::vector<UInt32> &chs, UInt32 fid = 0u)
{
    return sim::deiHostRequest(numOut, chs, 16u, 2u, 4u, fid, 0u);
}

class DeiReqTest : public DeiDrvTest {
protected:
    // The base set-up comes first because it installs the callbacks that do nothing, and this one
    // then replaces the completion callback. The counter is a global because the callback is a
    // plain function pointer without captures, and it is cleared here as it outlives the single
    // test.
    void SetUp() override
    {
        DeiDrvTest::SetUp();
        gDone = 0;
        cb_.tdmCbFxn = [](Ptr, Ptr) -> Int32 {
            gDone++;
            return 0;
        };
        collected_ = hostNew<TRLX_ProcessList>();
    }

    Int32 process(JorvMdrv_DeiHandleObj *h, TRLX_ProcessList *pl)
    {
        Int32 st = -99;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiProcessFrms(h, pl); }));
        return st;
    }

    // Clears the result record first, so a collection that returns success without filling it
    // cannot pass on the values of the one before.
    Int32 collect(JorvMdrv_DeiHandleObj *h)
    {
        Int32 st = -99;
        memset(collected_, 0, sizeof(*collected_));
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiGetProcessedFrms(h, collected_, 0u); }));
        return st;
    }

    /* Lends two motion-vector buffers to channel ch. */
    Jorv_DeiCtxBuf *lend(JorvMdrv_DeiHandleObj *h, UInt32 ch)
    {
        // Sizes the buffers from the channel's own context information, so the handle has to exist
        // already. A deinterlaced channel refuses each request until this was done. The returned
        // record can be used again to take the buffers back.
        auto *b = hostNew<Jorv_DeiCtxBuf>();
        b->channelNum = ch;
        for (UInt32 i = 0; i < 2; i++) {
            b->mvBuf[i] = sim::host::alloc(h->chObjs[ch]->deiCtxInfo.mvBufSize, 16);
        }
        EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_DEI_CTX_BUF, b));
        return b;
    }

    /* A bypassed deinterlacer whose path scaler (polyphase) takes the crop
     * to outW x outH; in: another input format, or none. */
    Jorv_M2mDeiChParams scaledChannel(const TRLX_Format *in, UInt32 outW, UInt32 outH, UInt32 cropW, UInt32 cropH)
    {
        // Builds on a bypassed channel, so the scaler sees the input picture itself. The scaler
        // has to be taken out of bypass, and the crop has to match the picture given. Only the DEI
        // output gets the new size; the VIP format stays the 720 x 480 one of chOf.
        Jorv_M2mDeiChParams c = chOf(0, FALSE);
        if (nullptr != in) {
            c.inFmt = *in;
        }
        auto *out = hostNew<TRLX_Format>();
        *out = fmtOf(outW, outH, TRLX_SF_PROGRESSIVE);
        c.outFmtDei = out;
        auto *sc = hostNew<Jorv_ScConfig>();
        sc->bypass = 0u;
        sc->vsType = JORV_SC_VST_POLYPHASE;
        c.scCfg = sc;
        auto *crop = hostNew<Jorv_CropConfig>();
        *crop = {0u, 0u, cropW, cropH};
        c.deiCropCfg = crop;
        return c;
    }

    /* A handle of n channels alike (chOf(inst, FALSE)) on instance inst, and
     * the channels 0 to n - 1 in *all. */
    JorvMdrv_DeiHandleObj *createAlike(UInt32 inst, UInt32 n, std::vector<UInt32> *all, UInt32 vip = 0u)
    {
        // All n records are copies of one, so the channels share a single output format record.
        // Per-channel mode is used, which gives each channel its own descriptor block.
        std::vector<Jorv_M2mDeiChParams> chs(n, chOf(inst, FALSE));
        all->clear();
        for (UInt32 ch = 0; ch < n; ch++) {
            all->push_back(ch);
        }
        return create(inst, 1, n, records(chs), vip);
    }

    /* Runs requests to their completion and collects them all. */
    void drain(JorvMdrv_DeiHandleObj *h)
    {
        // Ends at the first collection that is not a success, which also discards the results. Use
        // it where a test does not care about the lists, and not where a request is meant to stay
        // outstanding.
        sim::runUntilQuiet();
        while (TRLX_SOK == collect(h)) {
        }
    }

    TRLX_ProcessList *collected_ = nullptr;
};

TEST_F(DeiReqTest, TheFieldFifoHoldsEachFieldForThreeRequestsAndTheContextRotates)
{
    // Follows one deinterlaced channel through five requests. The first has no history, so its own
    // field stands in for both previous ones. From then on N-1 and N-2 move along, and the two
    // motion buffers change places as input and output each time. The state counts the fields seen
    // and stays at 3.
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Jorv_DeiCtxBuf *mv = lend(h, 0);
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    std::vector<Request> reqs;
    struct Expect {
        UInt32 n1, n2;   /* previous fields N-1, N-2 (request index) */
        // Field 0 is needed as N-2 for request 2, so it can go back at the completion of request 3
        // at the earliest. The table has it there, and field 1 at request 4.
        Int32 aged;      /* field handed back at this completion, -1 none */
        UInt32 mvIn, mvOut, state;
    };
    const Expect table[] = {
        {0, 0, -1, 0, 1, 1}, {0, 0, -1, 1, 0, 2}, {1, 0, -1, 0, 1, 3}, {2, 1, 0, 1, 0, 3}, {3, 2, 1, 0, 1, 3},
    };
    for (UInt32 k = 0; k < 5; k++) {
        reqs.push_back(requestOf(1, {0}, k % 2u));
        ASSERT_EQ(TRLX_SOK, process(h, reqs[k].pl)) << k << sim::systemPrintText();
        EXPECT_EQ(nullptr, reqs[k].pl->inFrameList[0]) << "the lists are the driver's now";
        const Expect &e = table[k];
        EXPECT_EQ(reqs[e.n1].fields[0]->addr[0][0], c->deiCoreCtxBuf.prevInBuf[0][0]) << k;
        EXPECT_EQ(reqs[e.n2].fields[0]->addr[0][0], c->deiCoreCtxBuf.prevInBuf[1][0]) << k;
        EXPECT_EQ(reqs[e.n1].fields[0]->addr[0][1], c->deiCoreCtxBuf.prevInBuf[0][1]) << k;
        /* The previous fields alternate from the parity opposite to the current one. */
        EXPECT_EQ((k % 2u) ? 0u : 1u, c->deiCoreCtxBuf.prevInFid[0]) << k;
        EXPECT_EQ(mv->mvBuf[e.mvIn], c->deiCoreCtxBuf.mvInBuf[0]) << k;
        EXPECT_EQ(mv->mvBuf[e.mvOut], c->deiCoreCtxBuf.mvOutBuf) << k;
        EXPECT_EQ(e.state, c->prevFldState) << k;
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h)) << k;
        ASSERT_EQ(reqs[k].in, collected_->inFrameList[0]);
        EXPECT_EQ(reqs[k].outs[0], collected_->outFrameList[0]);
        EXPECT_EQ(1u, collected_->numInLists);
        EXPECT_EQ(1u, reqs[k].in->numFrames);
        // The host gets its input list back, but the frame in it is the one that aged out, not the
        // one it sent. During the first three requests nothing has aged and the entry is NULL,
        // though the count is still 1.
        EXPECT_EQ((e.aged < 0) ? nullptr : reqs[static_cast<UInt32>(e.aged)].fields[0], reqs[k].in->frames[0]) << k;
    }
    EXPECT_EQ(5u, gDone);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
    /* Delete waits for the held fields; stop hands back the three newest. */
    EXPECT_EQ(TRLX_EAGAIN, del(h));
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_EAGAIN, del(h)) << "the stop list is not collected yet";
    ASSERT_EQ(TRLX_SOK, collect(h));
    const TRLX_FrameList *stopList = collected_->inFrameList[0];
    ASSERT_EQ(3u, stopList->numFrames);
    for (UInt32 i = 0; i < 3; i++) {
        // Five fields went in, and 0 and 1 came back at completions. The stop list has the
        // remaining three from the newest to the oldest: 4, 3 and 2.
        EXPECT_EQ(reqs[4 - i].fields[0], stopList->frames[i]) << i;
    }
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
    EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, mv));
    EXPECT_EQ(TRLX_SOK, release(h));
}

/* A two-channel request refused at its second channel (no context buffers
 * there yet), when it comes or when it waits and is built at a completion,
 * leaves nothing of its first: the rotation stands where it stood, and the
 * fields handed back, at the completions and at the stop, are exactly those
 * of the requests taken, each once (the one that came back unprocessed
 * brings its own). */
TEST_F(DeiReqTest, ARequestRefusedAtItsSecondChannelLeavesNothingInTheFieldFifo)
{
    // The two rounds reach the same refusal by different ways: at once in the call, or later when
    // a completion builds the waiting request. In both, channel 0 has been handled by the time
    // channel 1 fails, so its steps have to be undone.
    for (const bool waiting : {false, true}) {
        SCOPED_TRACE(waiting ? "built at a completion" : "built when it came");
        JorvMdrv_DeiHandleObj *h = create(0, 1, 2, records({chOf(0), chOf(1)}));
        ASSERT_NE(nullptr, h) << sim::systemPrintText();
        Jorv_DeiCtxBuf *mv0 = lend(h, 0);
        JorvMdrv_DeiChObj *c0 = h->chObjs[0];
        std::vector<TRLX_Frame *> taken, back;
        // Collects the fields that really came back. Input lists may have NULL entries for
        // channels where nothing aged, and these are not counted.
        auto gather = [&]() {
            const TRLX_FrameList *l = collected_->inFrameList[0];
            for (UInt32 i = 0; (nullptr != l) && (i < l->numFrames); i++) {
                if (nullptr != l->frames[i]) {
                    back.push_back(l->frames[i]);
                }
            }
        };
        // The delay keeps the first request in the hardware, so the next one is accepted into the
        // queue unchecked and meets its missing buffers only when it is built.
        if (waiting) {
            sim::vpdma().setCompletionDelay(10);
            Request first = requestOf(1, {0});
            ASSERT_EQ(TRLX_SOK, process(h, first.pl));
            taken.push_back(first.fields[0]);
        }
        // The channel's position before the refused request: field index, motion buffer index,
        // history state and whether fields are held. The same four are compared after the refusal.
        const UInt32 fld = c0->fldIdx, mvIdx = c0->mvIdx, state = c0->prevFldState, init = c0->isCtxFieldInit;
        Request refused = requestOf(1, {0, 1});
        if (waiting) {
            ASSERT_EQ(TRLX_SOK, process(h, refused.pl)) << "it waits for the descriptor set";
            // An accepted request gives its fields to the driver, even if it cannot run later, so
            // both have to come back. In the other round the host kept its lists, and nothing is
            // added.
            taken.push_back(refused.fields[0]);
            taken.push_back(refused.fields[1]);
            sim::runUntilQuiet();
            ASSERT_EQ(TRLX_SOK, collect(h));
            gather();
            ASSERT_EQ(TRLX_SOK, collect(h));
            EXPECT_EQ(refused.in, collected_->inFrameList[0]) << "back unprocessed";
            gather();
        } else {
            EXPECT_EQ(TRLX_EFAIL, process(h, refused.pl));
            EXPECT_EQ(refused.in, refused.pl->inFrameList[0]) << "the host keeps its lists";
        }
        EXPECT_TRUE(printed("DEI context buffers are not set for channel 1!"));
        EXPECT_EQ(fld, c0->fldIdx);
        EXPECT_EQ(mvIdx, c0->mvIdx);
        EXPECT_EQ(state, c0->prevFldState);
        EXPECT_EQ(init, c0->isCtxFieldInit);
        Jorv_DeiCtxBuf *mv1 = lend(h, 1);
        for (UInt32 k = 0; k < 5; k++) {
            Request r = requestOf(1, {0, 1}, k % 2u);
            ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << k << sim::systemPrintText();
            taken.push_back(r.fields[0]);
            taken.push_back(r.fields[1]);
            sim::runUntilQuiet();
            ASSERT_EQ(TRLX_SOK, collect(h)) << k;
            gather();
        }
        EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
        ASSERT_EQ(TRLX_SOK, collect(h));
        gather();
        EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
        // The order in which fields return is not the point here, so both lists are sorted and
        // compared as a whole. A field lost, returned twice or returned by the refused request
        // makes them differ.
        std::sort(taken.begin(), taken.end());
        std::sort(back.begin(), back.end());
        EXPECT_EQ(taken, back);
        EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, mv0));
        EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, mv1));
        EXPECT_EQ(TRLX_SOK, release(h));
        sim::vpdma().setCompletionDelay(0);
    }
}

TEST_F(DeiReqTest, RepeatsHoldTheRotationAndAResetRestartsTheFieldHistory)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    lend(h, 0);
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    auto *rt = hostNew<Jorv_M2mDeiRtParams>();
    auto *dei = hostNew<Jorv_DeiRtConfig>();
    rt->deiRtCfg = dei;
    // Three requests bring the history state up to 3, its steady value. Only from there can a
    // repeat be seen to keep it and a reset to lower it.
    for (UInt32 k = 0; k < 3; k++) {
        ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}, k % 2u).pl));
        drain(h);
    }
    ASSERT_EQ(3u, c->prevFldState);
    const UInt32 mvIdx = c->mvIdx;
    Request r = requestOf(1, {0}, 1u);
    r.fields[0]->perFrameCfg = rt;
    // A repeated field must not turn the motion buffers, as it adds no new motion. The driver's
    // flag for this holds for one request and is clear again after the call.
    dei->fldRepeat = 1u;
    ASSERT_EQ(TRLX_SOK, process(h, r.pl));
    EXPECT_EQ(mvIdx, c->mvIdx);
    EXPECT_EQ(3u, c->prevFldState);
    EXPECT_EQ(FALSE, c->dontRotateCtxBuf);
    drain(h);
    Request r2 = requestOf(1, {0}, 0u);
    r2.fields[0]->perFrameCfg = rt;
    // The run-time records are used again, so the repeat flag is cleared before the reset is set;
    // otherwise the request would ask for both.
    dei->fldRepeat = 0u;
    dei->resetDei = 1u;
    ASSERT_EQ(TRLX_SOK, process(h, r2.pl));
    EXPECT_EQ(1u, c->prevFldState) << "the request already ran with 0";
    EXPECT_NE(mvIdx, c->mvIdx);
    drain(h);
    /* A run-time record outside host memory is refused, the lists go back. */
    Request r3 = requestOf(1, {0}, 0u);
    r3.fields[0]->perFrameCfg = reinterpret_cast<void *>(0x8F000000u);
    EXPECT_EQ(TRLX_EBADARGS, process(h, r3.pl));
    EXPECT_EQ(r3.in, r3.pl->inFrameList[0]);
    EXPECT_EQ(0u, h->reqs.setBusy);
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    drain(h);
}

TEST_F(DeiReqTest, ABypassedChannelGetsItsOwnFieldBackAtTheNextCompletion)
{
    // Uses channel 1 of two and not channel 0, because the returned input list is indexed by
    // channel number and not by position in the request. One frame went in, and the list comes
    // back with two entries.
    JorvMdrv_DeiHandleObj *h = create(0, 1, 2, records({chOf(0, FALSE), chOf(0, FALSE)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Request r = requestOf(1, {1}, 1u);
    ASSERT_EQ(TRLX_SOK, process(h, r.pl));
    EXPECT_TRUE(printed("FID should be 0 for DEI bypass mode!!"));
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(h));
    /* Indexed by channel: nothing for channel 0, its own field for 1. */
    ASSERT_EQ(2u, r.in->numFrames);
    EXPECT_EQ(nullptr, r.in->frames[0]);
    EXPECT_EQ(r.fields[0], r.in->frames[1]);
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiReqTest, RequestsWaitForTheDescriptorSetAndStartInArrivalOrder)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0, FALSE)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // Holds the first request in the hardware while the others arrive. One goes into the single
    // descriptor set and nine wait, which uses all ten request objects of the handle.
    sim::vpdma().setCompletionDelay(10);
    std::vector<Request> reqs;
    for (UInt32 k = 0; k < 10; k++) {
        reqs.push_back(requestOf(1, {0}));
        ASSERT_EQ(TRLX_SOK, process(h, reqs[k].pl)) << k;
    }
    EXPECT_EQ(9u, h->reqs.numWaiting);
    EXPECT_NE(0u, h->reqs.setBusy);
    // TRLX_EAGAIN means that requests are outstanding but none has completed;
    // TRLX_ENO_MORE_BUFFERS, further below, means that nothing is outstanding at all. A host can
    // use the difference to decide whether to wait.
    EXPECT_EQ(TRLX_EAGAIN, collect(h));
    /* All ten request objects out: the next is refused, its list untouched. */
    Request extra = requestOf(1, {0});
    EXPECT_EQ(TRLX_EAGAIN, process(h, extra.pl));
    EXPECT_EQ(extra.in, extra.pl->inFrameList[0]);
    sim::runUntilQuiet();
    EXPECT_EQ(10u, gDone);
    for (UInt32 k = 0; k < 10; k++) {
        ASSERT_EQ(TRLX_SOK, collect(h)) << k;
        EXPECT_EQ(reqs[k].in, collected_->inFrameList[0]) << k;
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
    EXPECT_EQ(TRLX_SOK, process(h, extra.pl));
    drain(h);
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiReqTest, AWaitingRequestThatCannotStartComesBackUnprocessedAndCounted)
{
    // The handle has channel 0 alone, so the second request names a channel that does not exist.
    // Since it waits behind the first, its call succeeds and the fault shows at the completion.
    // The request then has to be reported and counted like any other, or the host would wait for
    // it for ever.
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0, FALSE)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    sim::vpdma().setCompletionDelay(10);
    Request good = requestOf(1, {0});
    Request bad = requestOf(1, {1});   /* its channel is checked when it is built */
    ASSERT_EQ(TRLX_SOK, process(h, good.pl));
    ASSERT_EQ(TRLX_SOK, process(h, bad.pl));
    sim::runUntilQuiet();
    EXPECT_EQ(2u, gDone) << "both reported to the host";
    EXPECT_EQ(0u, jorvMdrvDeiUnprocessed(h));
    EXPECT_EQ(2u, JorvMdrv_reqOutstanding(&h->reqs));
    EXPECT_EQ(0u, h->reqs.setBusy);
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(good.in, collected_->inFrameList[0]);
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(bad.in, collected_->inFrameList[0]);
    EXPECT_EQ(bad.fields[0], bad.in->frames[0]) << "the list as the host gave it";
    EXPECT_EQ(1u, bad.in->numFrames);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
    EXPECT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl)) << "the set is free: the next starts at once";
    drain(h);
    EXPECT_EQ(TRLX_SOK, release(h));
}

/* The status a collected request carries in its process list's drvData. */
Int32 collectedStatus(const TRLX_ProcessList *pl)
{
    // The pointer member carries a signed status. It goes through an unsigned integer of pointer
    // size and is cut to 32 bits before it is read as signed, so a negative code comes out right
    // whatever the width of a pointer is.
    return static_cast<Int32>(static_cast<UInt32>(reinterpret_cast<uintptr_t>(pl->drvData)));
}

/* A stop refused while the first request runs leaves the second waiting;
 * the host's next request runs behind it, not ahead: completions and the
 * previous fields follow the order the host sent them in. */
TEST_F(DeiReqTest, ARequestAfterARefusedStopRunsBehindTheWaitingOnes)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Jorv_DeiCtxBuf *mv = lend(h, 0);
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    sim::vpdma().setCompletionDelay(10);
    // The fields of a, b and cc go through one deinterlaced channel, so their order can be read
    // from the previous fields as well as from the collection. The refused stop holds the queue:
    // when a completes, b is not started. The next call lifts the hold, and it has to build b
    // before cc.
    Request a = requestOf(1, {0});
    Request b = requestOf(1, {0}, 1u);
    Request cc = requestOf(1, {0});
    ASSERT_EQ(TRLX_SOK, process(h, a.pl));
    ASSERT_EQ(TRLX_SOK, process(h, b.pl));
    EXPECT_EQ(TRLX_EAGAIN, control(h, TRLX_CMD_STOP, nullptr));
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gDone);
    ASSERT_EQ(TRLX_SOK, process(h, cc.pl));
    EXPECT_EQ(b.fields[0]->addr[0][0], c->ctxFieldFifo[0].addr[0]) << "the waiting request is built first";
    EXPECT_EQ(a.fields[0]->addr[0][0], c->deiCoreCtxBuf.prevInBuf[0][0]) << "its previous field is the one before it";
    sim::runUntilQuiet();
    EXPECT_EQ(3u, gDone);
    for (const Request *r : {&a, &b, &cc}) {
        ASSERT_EQ(TRLX_SOK, collect(h));
        EXPECT_EQ(r->in, collected_->inFrameList[0]) << "in the order sent";
        EXPECT_EQ(TRLX_SOK, collectedStatus(collected_));
    }
    EXPECT_EQ(b.fields[0]->addr[0][0], c->deiCoreCtxBuf.prevInBuf[0][0]) << "the last one's previous field";
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    ASSERT_EQ(TRLX_SOK, collect(h));
    ASSERT_EQ(3u, collected_->inFrameList[0]->numFrames);
    EXPECT_EQ(cc.fields[0], collected_->inFrameList[0]->frames[0]);
    EXPECT_EQ(b.fields[0], collected_->inFrameList[0]->frames[1]);
    EXPECT_EQ(a.fields[0], collected_->inFrameList[0]->frames[2]);
    EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, mv));
    EXPECT_EQ(TRLX_SOK, release(h));
}

/* Requests that never ran come back with their reason in drvData; one
 * that cannot start does not strand those behind it. */
TEST_F(DeiReqTest, RequestsThatNeverRanCarryTheirStatusAndTheNextWaitingOneStillStarts)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0, FALSE)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    sim::vpdma().setCompletionDelay(10);
    Request good = requestOf(1, {0});
    Request bad = requestOf(1, {1});
    Request next = requestOf(1, {0});
    // A value of the host's own in the same member. The driver replaces it with the status, so a
    // host cannot keep data there across a request.
    good.pl->drvData = reinterpret_cast<Ptr>(0x1234u);
    ASSERT_EQ(TRLX_SOK, process(h, good.pl));
    ASSERT_EQ(TRLX_SOK, process(h, bad.pl));
    ASSERT_EQ(TRLX_SOK, process(h, next.pl));
    sim::runUntilQuiet();
    EXPECT_EQ(3u, gDone) << "the third ran without another call";
    EXPECT_EQ(0u, jorvMdrvDeiUnprocessed(h));
    // The middle request fails when it is built, and its status is the one a direct call would
    // have returned. The one behind it has to start in the same completion, because no later event
    // would come to start it.
    const struct {
        const Request *r;
        Int32 status;
    } order[] = {{&good, TRLX_SOK}, {&bad, TRLX_EOUT_OF_RANGE}, {&next, TRLX_SOK}};
    for (const auto &o : order) {
        ASSERT_EQ(TRLX_SOK, collect(h));
        EXPECT_EQ(o.r->in, collected_->inFrameList[0]);
        EXPECT_EQ(o.status, collectedStatus(collected_));
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
    /* Handed back by a stop before they ran: send again. */
    Request running = requestOf(1, {0});
    Request waiting = requestOf(1, {0});
    ASSERT_EQ(TRLX_SOK, process(h, running.pl));
    ASSERT_EQ(TRLX_SOK, process(h, waiting.pl));
    EXPECT_EQ(TRLX_EAGAIN, control(h, TRLX_CMD_STOP, nullptr));
    sim::runUntilQuiet();
    // The second stop comes when the hardware is idle. The request that ran carries success; the
    // waiting one carries TRLX_EAGAIN, which tells the host that nothing was wrong with it.
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(running.in, collected_->inFrameList[0]);
    EXPECT_EQ(TRLX_SOK, collectedStatus(collected_));
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(waiting.in, collected_->inFrameList[0]);
    EXPECT_EQ(TRLX_EAGAIN, collectedStatus(collected_));
    drain(h);
    EXPECT_EQ(TRLX_SOK, release(h));
}

/* A deinterlaced picture sent in slices is one field: every slice of a
 * frame has the same previous fields, the FIFO ages once per frame, and
 * each field comes back once (at a completion or in the stop list). */
TEST_F(DeiReqTest, SlicesOfADeinterlacedFieldShareItsPreviousFieldsAndAgeOnce)
{
    // Fields of 240 lines in slices of 60 make 4 requests per field, so five fields take 20
    // requests. The history must move on once for each field and not once for each request.
    Jorv_M2mDeiChParams ch = chOf(0);
    auto *sf = hostNew<Jorv_SubFrameParams>();
    *sf = {1u, 60u};
    ch.subFrameParams = sf;
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({ch}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    ASSERT_EQ(TRUE, c->slcChObj.subFrameMdEnable);
    ASSERT_EQ(4u, c->slcChObj.noOfSlcs);
    Jorv_DeiCtxBuf *mv = lend(h, 0);
    constexpr UInt32 kFrames = 5;
    std::vector<TRLX_Frame *> fields;
    std::vector<UInt32> returned(kFrames, 0u);
    // Counts how often each field comes back. NULL entries and frames that are not among the
    // fields match nothing and are passed over.
    auto count = [&](const TRLX_Frame *f) {
        for (UInt32 k = 0; k < fields.size(); k++) {
            if (fields[k] == f) {
                returned[k]++;
            }
        }
    };
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    /* Previous fields N-1, N-2 of each frame (frame index). */
    const UInt32 prev[kFrames][2] = {{0, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}};
    for (UInt32 k = 0; k < kFrames; k++) {
        Request first = requestOf(1, {0}, k % 2u);
        TRLX_Frame *field = first.fields[0];
        auto *inSub = hostNew<TRLX_SubFrameInfo>();
        field->subFrameInfo = inSub;
        fields.push_back(field);
        for (UInt32 s = 0; s < 4; s++) {
            // The first slice uses the request that made the field. The others are new requests
            // with lists of their own, whose input entry is pointed at the same frame, since the
            // driver knows the field by its frame and the slice by its record.
            Request r = (0u == s) ? first : requestOf(1, {0}, k % 2u);
            r.in->frames[0] = field;   /* the same field, slice by slice */
            *inSub = {s, 60u, 0u};
            r.outs[0]->frames[0]->subFrameInfo = outSub;
            ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << k << "/" << s << sim::systemPrintText();
            EXPECT_EQ(fields[prev[k][0]]->addr[0][0], c->deiCoreCtxBuf.prevInBuf[0][0]) << k << "/" << s;
            EXPECT_EQ(fields[prev[k][1]]->addr[0][0], c->deiCoreCtxBuf.prevInBuf[1][0]) << k << "/" << s;
            // The state after frame k is k + 1, up to 3, and it is the same for all four slices.
            // The motion buffers follow k % 2 in the same way.
            EXPECT_EQ(std::min(k + 1u, 3u), c->prevFldState) << k << "/" << s;
            EXPECT_EQ(mv->mvBuf[k % 2u], c->deiCoreCtxBuf.mvInBuf[0]) << k << "/" << s << ": rotated once a frame";
            sim::runUntilQuiet();
            ASSERT_EQ(TRLX_SOK, collect(h));
            count(r.in->frames[0]);
        }
    }
    EXPECT_EQ(1u, returned[0]);
    EXPECT_EQ(1u, returned[1]);
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    ASSERT_EQ(TRLX_SOK, collect(h));
    const TRLX_FrameList *stopList = collected_->inFrameList[0];
    for (UInt32 i = 0; i < stopList->numFrames; i++) {
        count(stopList->frames[i]);
    }
    for (UInt32 k = 0; k < kFrames; k++) {
        EXPECT_EQ(1u, returned[k]) << "field " << k << " comes back once";
    }
    EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, mv));
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiReqTest, BadRequestsAreRefusedAndTheSetIsFreeAgain)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 2, records({chOf(0), chOf(0, FALSE)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // Each request breaks one rule, and they go to one handle in a row. A refusal that kept the
    // descriptor set, a request object or a channel mark would spoil the next one, so the valid
    // request at the end has to start at once. Channel 1 is bypassed and serves for the cases that
    // must not fail on missing motion buffers.
    Request outOfRange = requestOf(1, {2});
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, process(h, outOfRange.pl));
    EXPECT_TRUE(printed("Invalid channel number"));
    EXPECT_EQ(0u, h->reqs.setBusy);
    EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&h->reqGroup));
    EXPECT_EQ(outOfRange.in, outOfRange.pl->inFrameList[0]) << "the host keeps its lists";
    // The same channel twice in one request. A channel has one descriptor block, so it can take
    // part in a request once only, as the limit of one reported at the create says.
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(h, requestOf(1, {1, 1}).pl));
    EXPECT_EQ(TRLX_EFAIL, process(h, requestOf(1, {0}).pl));
    EXPECT_TRUE(printed("DEI context buffers are not set for channel 0!"));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(h, requestOf(2, {1}).pl)) << "instance 0 has one output";
    EXPECT_EQ(TRLX_EBADARGS, process(h, nullptr));
    Request badFrame = requestOf(1, {1});
    badFrame.in->frames[0] = reinterpret_cast<TRLX_Frame *>(0x8F000000u);
    EXPECT_EQ(TRLX_EBADARGS, process(h, badFrame.pl));
    Request noFrames = requestOf(1, {1});
    noFrames.in->numFrames = 0;
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, process(h, noFrames.pl));
    EXPECT_EQ(0u, JorvMdrv_reqOutstanding(&h->reqs));
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
    EXPECT_EQ(TRLX_SOK, process(h, requestOf(1, {1}).pl));
    drain(h);
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiReqTest, FramesAreChainedInTheirOrderAndTheLastChannelsReloadEndsTheRequest)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 3, records({chOf(0, FALSE), chOf(0, FALSE), chOf(0, FALSE)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // Keeps the request in flight, so the chain is read as the hardware got it. The frames come in
    // the order 2, 0, 1, and the expected chain is the handle's block, then the blocks of channels
    // 2, 0 and 1. Following the channel numbers instead would process them in the wrong order.
    sim::vpdma().setCompletionDelay(10);
    Request r = requestOf(1, {2, 0, 1});
    ASSERT_EQ(TRLX_SOK, process(h, r.pl));
    auto target = [](const void *rl) {
        return sim::VpdmaModel::decode(Jorv_ptrToAddr(rl), 16u)[0].reloadAddr;
    };
    EXPECT_EQ(Jorv_ptrToAddr(h->chObjs[2]->firstDesc[0]), target(h->rldDesc[0]));
    EXPECT_EQ(Jorv_ptrToAddr(h->chObjs[0]->firstDesc[0]), target(h->chObjs[2]->rldDesc[0]));
    EXPECT_EQ(Jorv_ptrToAddr(h->chObjs[1]->firstDesc[0]), target(h->chObjs[0]->rldDesc[0]));
    drain(h);
    EXPECT_EQ(3u, r.in->numFrames);
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiReqTest, FrameBuffersOutsideHostMemoryOrMisalignedAreRefusedBeforeAnythingMoves)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    (void)lend(h, 0);
    struct Case {
        const char *what;
        bool output;
        UInt32 addr;
    } cases[] = {
        {"output in the descriptor pool", true, 0x8DC00000u},
        {"input at address 0", false, 0u},
        {"output misaligned", true, 0x8u},
    };
    for (const Case &c : cases) {
        Request r = requestOf(1, {0});
        TRLX_Frame *f = c.output ? r.outs[0]->frames[0] : r.fields[0];
        Ptr kept = f->addr[0][0];
        // The misaligned case adds its 8 bytes to a good buffer, so that only the alignment is
        // wrong. The other two cases put their address in as it is.
        f->addr[0][0] = c.output && (0x8u == c.addr) ? static_cast<UInt8 *>(kept) + c.addr
                                                     : reinterpret_cast<Ptr>(static_cast<uintptr_t>(c.addr));
        EXPECT_EQ(TRLX_EBADARGS, process(h, r.pl)) << c.what;
        EXPECT_EQ(1u, r.in->numFrames) << c.what << ": the host's list is left as given";
        EXPECT_EQ(0u, jorvMdrvDeiUnprocessed(h)) << c.what;
    }
    EXPECT_TRUE(sim::parks().empty());
}

TEST_F(DeiReqTest, StopReturnsWaitingRequestsUnprocessedAndWaitsForTheHardware)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Jorv_DeiCtxBuf *mv = lend(h, 0);
    // With the delay, request a is in the hardware and b waits when the stop comes. The stop is
    // refused, yet it leaves its mark: b is not started when a completes. The host therefore stops
    // in two steps, collecting in between, and can rely on no new work starting.
    sim::vpdma().setCompletionDelay(10);
    Request a = requestOf(1, {0});
    Request b = requestOf(1, {0}, 1u);
    ASSERT_EQ(TRLX_SOK, process(h, a.pl));
    ASSERT_EQ(TRLX_SOK, process(h, b.pl));
    /* The first is in the hardware: nothing comes back yet. */
    EXPECT_EQ(TRLX_EAGAIN, control(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRUE, h->reqs.held);
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gDone) << "a stopped handle starts no waiting request";
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(a.in, collected_->inFrameList[0]);
    EXPECT_EQ(1u, a.in->numFrames) << "stopped: no aged field, the count as given";
    /* Now the waiting request comes back unprocessed, then the held field. */
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(b.in, collected_->inFrameList[0]);
    EXPECT_EQ(b.fields[0], b.in->frames[0]) << "unprocessed: the list as the host gave it";
    ASSERT_EQ(TRLX_SOK, collect(h));
    ASSERT_EQ(1u, collected_->inFrameList[0]->numFrames);
    // The field of a was still held as history for b. As b never ran, it comes back in the stop
    // list, behind the unprocessed request.
    EXPECT_EQ(a.fields[0], collected_->inFrameList[0]->frames[0]);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
    EXPECT_EQ(0u, jorvMdrvDeiUnprocessed(h));
    EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, mv));
    EXPECT_EQ(TRLX_SOK, release(h));
}


TEST_F(DeiReqTest, StopWithEveryRequestObjectOutIsRefusedAndMarksTheHandle)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Jorv_DeiCtxBuf *mv = lend(h, 0);
    sim::vpdma().setCompletionDelay(10);
    std::vector<Request> reqs;
    // Takes all ten request objects. The stop needs one of its own to carry the list of held
    // fields, so it is refused, but it still stops the queue. After one collection an object is
    // free, and the second stop gives ten results: nine waiting requests and the list.
    for (UInt32 k = 0; k < 10; k++) {
        reqs.push_back(requestOf(1, {0}, k % 2u));
        ASSERT_EQ(TRLX_SOK, process(h, reqs[k].pl)) << k;
    }
    EXPECT_EQ(TRLX_EAGAIN, control(h, TRLX_CMD_STOP, nullptr));
    EXPECT_EQ(TRUE, h->reqs.held);
    EXPECT_EQ(10u, JorvMdrv_reqOutstanding(&h->reqs));
    EXPECT_EQ(TRUE, h->chObjs[0]->isCtxFieldInit) << "the held fields stay held";
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gDone);
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(reqs[0].in, collected_->inFrameList[0]);
    /* A request object is free again: the nine waiting come back
     * unprocessed, then the held field. */
    EXPECT_EQ(TRLX_SOK, control(h, TRLX_CMD_STOP, nullptr));
    for (UInt32 k = 1; k < 10; k++) {
        ASSERT_EQ(TRLX_SOK, collect(h)) << k;
        EXPECT_EQ(reqs[k].in, collected_->inFrameList[0]) << k;
    }
    ASSERT_EQ(TRLX_SOK, collect(h));
    ASSERT_EQ(1u, collected_->inFrameList[0]->numFrames);
    EXPECT_EQ(reqs[0].fields[0], collected_->inFrameList[0]->frames[0]);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h));
    EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, mv));
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiReqTest, ADeinterlacedChannelWhoseBuffersWereTakenBackFailsItsRequests)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // Buffers that were lent and taken back must count the same as buffers never lent. The answer
    // and the message are the same, and neither the descriptor set nor a request object stays
    // taken.
    Jorv_DeiCtxBuf *mv = lend(h, 0);
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_GET_DEI_CTX_BUF, mv));
    Request r = requestOf(1, {0});
    EXPECT_EQ(TRLX_EFAIL, process(h, r.pl));
    EXPECT_TRUE(printed("DEI context buffers are not set for channel 0!"));
    EXPECT_EQ(r.in, r.pl->inFrameList[0]);
    EXPECT_EQ(0u, h->reqs.setBusy);
    EXPECT_EQ(0u, JorvMdrv_reqOutstanding(&h->reqs));
}

TEST_F(DeiReqTest, AnOutputFrameIsItsInputsChannelWhateverChannelItNames)
{
    JorvMdrv_DeiHandleObj *h = create(2, 1, 2, records({chOf(2, FALSE), chOf(2, FALSE)}), 1);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Request r = requestOf(2, {1});
    // The channel numbers in the output frames are wrong on purpose: 7 does not exist, and 0 is
    // another channel. An output belongs to the input at the same position, so channel 1's
    // write-back descriptor has to point to this buffer.
    r.outs[0]->frames[0]->channelNum = 7u;
    r.outs[1]->frames[0]->channelNum = 0u;
    ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << sim::systemPrintText();
    const auto wb = sim::VpdmaModel::decode(Jorv_ptrToAddr(h->chObjs[1]->coreDescMem[0][1].outDataDesc[0]), 32u)[0];
    EXPECT_EQ(Jorv_ptrToAddr(r.outs[0]->frames[0]->addr[0][0]), wb.address);
    EXPECT_EQ(7u, r.outs[0]->frames[0]->channelNum) << "the host's frame is not written";
    drain(h);
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiReqTest, EachPlaneMustLieWholeInHostMemoryForItsPathsFormat)
{
    /* 4:2:0 semi-planar input of 64 x 16 (chroma: 8 lines) into 64 x 16
     * YUYV frames, bypassed. */
    Jorv_M2mDeiChParams c = chOf(0, FALSE);
    c.inFmt = fmtOf(64, 16, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV420SP_UV);
    auto *out = hostNew<TRLX_Format>();
    *out = fmtOf(64, 16, TRLX_SF_PROGRESSIVE);
    c.outFmtDei = out;
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({c}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // The first address past the host memory. Placing a plane a set number of bytes before it
    // makes the size check exact: a start address that is inside is not enough.
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    struct Case {
        const char *what;
        UInt32 plane;      /* 0 luma, 1 chroma of the input; 2 the output */
        // The sizes follow from the format: luma has 16 lines of 64 bytes, 4:2:0 chroma has 8
        // lines of 64, and the YUYV output has 16 lines of 128. Chroma with exactly 8 lines left
        // ends at the last byte and is accepted; with 7 it is refused. Checking chroma for 16
        // lines would refuse the good case.
        UInt32 fromEnd;    /* the plane starts this many bytes before the end */
        Int32 status;
    } cases[] = {
        {"luma one line short", 0u, 64u * 15u, TRLX_EBADARGS},
        {"chroma: half the lines fit", 1u, 64u * 8u, TRLX_SOK},
        {"chroma one line short", 1u, 64u * 7u, TRLX_EBADARGS},
        {"output one line short", 2u, 128u * 15u, TRLX_EBADARGS},
    };
    for (const Case &k : cases) {
        Request r = requestOf(1, {0});
        TRLX_Frame *f = (2u == k.plane) ? r.outs[0]->frames[0] : r.fields[0];
        const UInt32 p = (2u == k.plane) ? 0u : k.plane;
        f->addr[0][p] = Jorv_addrToPtr(end - k.fromEnd);
        // The other input plane gets a fresh buffer of its full size, so the plane under test is
        // the only one that can be refused.
        if (0u == k.plane) {
            f->addr[0][1] = sim::host::alloc(64u * 8u, 16);
        }
        if (1u == k.plane) {
            f->addr[0][0] = sim::host::alloc(64u * 16u, 16);
        }
        sim::clearSystemPrint();
        EXPECT_EQ(k.status, process(h, r.pl)) << k.what << sim::systemPrintText();
        if (TRLX_SOK == k.status) {
            drain(h);
        } else {
            EXPECT_TRUE(printed("buffers not aligned or not in shared memory for the format")) << k.what;
            EXPECT_EQ(r.in, r.pl->inFrameList[0]) << k.what;
        }
    }
    EXPECT_EQ(0u, JorvMdrv_reqOutstanding(&h->reqs));
    EXPECT_TRUE(sim::parks().empty());
}

TEST_F(DeiReqTest, BuffersAreCheckedForTheRunTimeSizesGivenNowOrThoseTheCoresHold)
{
    /* Deinterlaced: the bypassed scaler writes the 480-line frame, as many
     * lines as the write-back format has. */
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    (void)lend(h, 0);
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    // A frame with a pitch of 1440 and 480 lines takes 691200 bytes and ends exactly at the end of
    // host memory. With a pitch of 1600 it takes 768000 and no longer fits, so the same address
    // tells which pitch the check used.
    const UInt32 exact = end - 1440u * 480u; /* a write-back frame of the channel's format, to the end */
    auto *rt = hostNew<Jorv_M2mDeiRtParams>();
    auto *wide = hostNew<Jorv_FrameParams>();
    *wide = {720u, 480u, {1600u, 0u, 0u}, 0u};
    rt->deiOutFrmPrms = wide;
    // Sends one request with this output address and, when it is taken, runs it to its end, so
    // that the sizes it brought are then those the cores hold.
    auto run = [&](UInt32 outAddr, Jorv_M2mDeiRtParams *r) {
        Request q = requestOf(1, {0});
        q.outs[0]->frames[0]->addr[0][0] = Jorv_addrToPtr(outAddr);
        q.fields[0]->perFrameCfg = r;
        const Int32 st = process(h, q.pl);
        if (TRLX_SOK == st) {
            drain(h);
        }
        return st;
    };
    EXPECT_EQ(TRLX_SOK, run(exact, nullptr)) << sim::systemPrintText();
    EXPECT_EQ(TRLX_EBADARGS, run(exact, rt)) << "a wider pitch given now";
    EXPECT_EQ(1440u, h->chObjs[0]->heldOutDei.pitch[0]) << "nothing taken";
    UInt8 *big = static_cast<UInt8 *>(sim::host::alloc(1600u * 480u, 16));
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(TRLX_SOK, run(sim::host::addrOf(big), rt)) << sim::systemPrintText();
    // Run-time sizes stay in force after their request. The next request without a record is
    // therefore checked with 1600 and refused at the tight address, until a record brings 1440
    // back. A refused request, as above, does not change what is held.
    EXPECT_EQ(1600u, h->chObjs[0]->heldOutDei.pitch[0]);
    EXPECT_EQ(TRLX_EBADARGS, run(exact, nullptr)) << "the write-back core holds the wider pitch";
    wide->pitch[0] = 1440u;
    EXPECT_EQ(TRLX_SOK, run(exact, rt)) << sim::systemPrintText();
    EXPECT_EQ(TRLX_SOK, run(exact, nullptr));
}

/* ------------------------------------------------------------- slices */

TEST(DeiSliceBands, TheFramesMoveToTheBandAndTheRecordsDescribeIt)
{
    // Calls the address calculation by itself, without a handle. The band starts 22 source lines
    // and 10 target lines down. For YUYV the luma moves by 22 x 128 = 2816 bytes; for 4:2:0 the
    // luma moves by 22 x 64 = 1408 and the chroma by 11 x 64 = 704.
    struct Case {
        UInt32 dataFmt;
        UInt32 lumaStep;     /* bytes per source line of the offset */
        UInt32 chromaMove;   /* bytes the chroma plane moves for 22 lines */
        UInt32 pitch0, pitch1;
    } cases[] = {
        {TRLX_DF_YUV422I_YUYV, 2u * 64u, 0u, 128u, 7u},
        {TRLX_DF_YUV420SP_UV, 64u, 11u * 64u, 64u, 64u},
        /* 4:2:2 chroma has every line: it moves as far as the luma. */
        {TRLX_DF_YUV422SP_UV, 64u, 22u * 64u, 64u, 64u},
    };
    for (const Case &c : cases) {
        JorvMdrv_SubFrameChInst s = {};
        s.dataFmt = c.dataFmt;
        s.srcFrmW = 64u;
        s.tarFrmW = 32u;
        s.srcBufOffset = 22u;
        s.tarBufOffset = 10u;
        s.srcH = 12u;
        s.tarH = 6u;
        s.chrUsLnMemSlcTop = 2u;
        s.chrUsLnMemSlcBtm = 4u;
        s.scCropLnsTop = 2u;
        s.filtType = 0u;
        s.rowAccIncr = 0x1234;
        s.rowAccOffset = 0x20000;
        TRLX_Frame in = {};
        TRLX_Frame out = {};
        in.addr[0][0] = Jorv_addrToPtr(0x10000u);
        in.addr[0][1] = Jorv_addrToPtr(0x20000u);
        out.addr[0][0] = Jorv_addrToPtr(0x30000u);
        // The second pitch starts as 7, so the test can see whether it was written. A format with
        // one plane has to leave it alone.
        Jorv_FrameParams ip = {0u, 0u, {0u, 7u, 0u}, 0u};
        Jorv_FrameParams op = {};
        Jorv_CropConfig crop = {};
        Jorv_ScRtConfig sc = {};
        sc.ravScFactor = 99u;
        jorvMdrvDeiSubFrameUpdtBufAddrAndRtPrms(&s, &in, &out, &ip, &op, &crop, &sc);
        EXPECT_EQ(0x10000u + 22u * c.lumaStep, Jorv_ptrToAddr(in.addr[0][0])) << c.dataFmt;
        EXPECT_EQ(0x20000u + c.chromaMove, Jorv_ptrToAddr(in.addr[0][1])) << c.dataFmt;
        EXPECT_EQ(0x30000u + 2u * 32u * 10u, Jorv_ptrToAddr(out.addr[0][0]));
        EXPECT_EQ(c.pitch0, ip.pitch[0]) << c.dataFmt;
        EXPECT_EQ(c.pitch1, ip.pitch[1]) << c.dataFmt;
        EXPECT_EQ(64u, ip.width);
        // The lines read are the band's 12 and the extra lines for the chroma up-sampler, 2 above
        // and 4 below: 12 + 2 + 4 = 18. The scaler's crop then starts 2 lines down and takes 12.
        EXPECT_EQ(18u, ip.height);
        EXPECT_EQ(32u, op.width);
        EXPECT_EQ(6u, op.height);
        EXPECT_EQ(64u, op.pitch[0]);
        EXPECT_EQ(0u, sc.scBypass);
        EXPECT_EQ(1u, sc.scSetPhInfo);
        EXPECT_EQ(0x1234u, sc.rowAccInc);
        EXPECT_EQ(0x20000u, sc.rowAccOffset);
        EXPECT_EQ(99u, sc.ravScFactor) << "the other group is left as it was";
        EXPECT_EQ(0u, crop.cropStartX);
        EXPECT_EQ(2u, crop.cropStartY);
        EXPECT_EQ(64u, crop.cropWidth);
        EXPECT_EQ(12u, crop.cropHeight);
    }
}

class DeiSliceTest : public DeiReqTest {
protected:
    /* A bypassed deinterlacer whose scaler halves 64 x 32 frames, in slices
     * of 8 lines. */
    JorvMdrv_DeiHandleObj *openSliced(UInt32 mode = 1u)
    {
        // 32 source lines in slices of 8 make 4 slices, which together give 16 target lines. The
        // width stays at 64, so the scaler changes the number of lines only.
        const TRLX_Format in = fmtOf(64, 32, TRLX_SF_PROGRESSIVE);
        Jorv_M2mDeiChParams c = scaledChannel(&in, 64u, 16u, 64u, 32u);
        auto *sf = hostNew<Jorv_SubFrameParams>();
        *sf = {1u, 8u};
        c.subFrameParams = sf;
        return create(0, mode, 1, records({c}));
    }

    /* One slice of frame buffers in and out (64 x 32 in, 64 x 16 out). */
    Request slice(UInt32 num, UInt8 *in, UInt8 *out)
    {
        // Each slice is a request of its own on the whole frame's buffers: the host does not move
        // the addresses, the driver does. The output record is shared by all slices. Its slice
        // number is set to a value no slice has, so an answer can be seen, while the line count is
        // left as it is because it adds up over the frame.
        Request r = sim::deiHostRequest(1u, {0u}, 16u, 2u, 4u, 0u, 0u);
        r.fields[0]->addr[0][0] = in;
        r.fields[0]->addr[0][1] = in;
        r.outs[0]->frames[0]->addr[0][0] = out;
        r.outs[0]->frames[0]->addr[0][1] = out;
        auto *inSub = hostNew<TRLX_SubFrameInfo>();
        *inSub = {num, 8u, 0u};
        r.fields[0]->subFrameInfo = inSub;
        outSub_->subFrameNum = 0xFFu;
        r.outs[0]->frames[0]->subFrameInfo = outSub_;
        return r;
    }

    void SetUp() override
    {
        DeiReqTest::SetUp();
        outSub_ = hostNew<TRLX_SubFrameInfo>();
        // Exactly one YUYV frame each: 64 pixels are 128 bytes a line, with 32 lines in and 16
        // lines out.
        in_ = static_cast<UInt8 *>(sim::host::alloc(128u * 32u, 16));
        out_ = static_cast<UInt8 *>(sim::host::alloc(128u * 16u, 16));
    }

    TRLX_SubFrameInfo *outSub_ = nullptr;
    UInt8 *in_ = nullptr;
    UInt8 *out_ = nullptr;
};

TEST_F(DeiSliceTest, EachSliceProgramsItsBandAndTheFramesKeepTheHostsAddresses)
{
    JorvMdrv_DeiHandleObj *h = openSliced();
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    ASSERT_EQ(TRUE, c->slcChObj.subFrameMdEnable);
    ASSERT_EQ(4u, c->slcChObj.noOfSlcs);
    UInt32 lines = 0;
    for (UInt32 k = 0; k < 4; k++) {
        // Read before the call, because the offset of the next band is what the previous slice
        // left there, and the call moves it on. Slice 0 starts a frame and ignores what is left
        // from the last one, so its offset is taken as 0.
        const UInt32 tarOff = c->slcChObj.tarBufOffset;
        Request r = slice(k, in_, out_);
        ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << k << sim::systemPrintText();
        /* The write-back output and the current field point at the band. */
        const auto wb = sim::VpdmaModel::decode(Jorv_ptrToAddr(c->coreDescMem[0][1].outDataDesc[0]), 32u)[0];
        EXPECT_EQ(Jorv_ptrToAddr(out_) + 128u * ((0u == k) ? 0u : tarOff), wb.address) << k;
        /* The host's frames are as it gave them. */
        EXPECT_EQ(in_, r.fields[0]->addr[0][0]) << k;
        EXPECT_EQ(out_, r.outs[0]->frames[0]->addr[0][0]) << k;
        lines += c->slcChObj.tarH;
        EXPECT_EQ(k, outSub_->subFrameNum) << k;
        // The count the host gets is the sum of the target lines so far and not the lines of this
        // slice. The slices may be of different heights, so the test adds up the heights the
        // driver used and checks the total of 16 at the end.
        EXPECT_EQ(lines, outSub_->numOutLines) << k;
        drain(h);
    }
    EXPECT_EQ(16u, outSub_->numOutLines) << "the frame's target lines, each once";
    /* Slice 0 restarts the frame. */
    Request again = slice(0u, in_, out_);
    ASSERT_EQ(TRLX_SOK, process(h, again.pl));
    // Sending slice 0 again starts a new frame, and the count begins again with this slice's own
    // lines.
    EXPECT_EQ(c->slcChObj.tarH, outSub_->numOutLines);
    drain(h);
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiSliceTest, ASliceWithoutItsRecordsOrOutsideTheFrameIsRefused)
{
    JorvMdrv_DeiHandleObj *h = openSliced();
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Request noIn = slice(0u, in_, out_);
    noIn.fields[0]->subFrameInfo = nullptr;
    EXPECT_EQ(TRLX_EBADARGS, process(h, noIn.pl));
    EXPECT_TRUE(printed("EBADARGS: a sliced frame needs slice records in shared memory"));
    Request noOut = slice(0u, in_, out_);
    noOut.outs[0]->frames[0]->subFrameInfo = reinterpret_cast<TRLX_SubFrameInfo *>(0x8F000000u);
    EXPECT_EQ(TRLX_EBADARGS, process(h, noOut.pl));
    /* A run-time record must carry all four records of the path. */
    Request three = slice(0u, in_, out_);
    // Holds the input and output sizes and the crop but not the scaler record. The driver has to
    // write the band's geometry into all four, so a partly filled record cannot be used. With the
    // fourth added, the same record is accepted further down.
    auto *rt = hostNew<Jorv_M2mDeiRtParams>();
    rt->deiInFrmPrms = hostNew<Jorv_FrameParams>();
    rt->deiOutFrmPrms = hostNew<Jorv_FrameParams>();
    rt->deiScCropCfg = hostNew<Jorv_CropConfig>();
    three.fields[0]->perFrameCfg = rt;
    EXPECT_EQ(TRLX_EBADARGS, process(h, three.pl));
    EXPECT_TRUE(printed("EBADARGS: a slice needs all four deinterlacer run-time records"));
    // The frame has slices 0 to 3, so 4 is the first number outside it.
    Request beyond = slice(4u, in_, out_);
    EXPECT_EQ(TRLX_EBADARGS, process(h, beyond.pl));
    EXPECT_TRUE(printed("EBADARGS: slice 4 of 4"));
    EXPECT_EQ(0u, h->reqs.setBusy);
    EXPECT_EQ(0u, JorvMdrv_reqOutstanding(&h->reqs));
    EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&h->reqGroup));
    /* With all four records, the slice's geometry goes into the driver's
     * copies: the host's records are not written. */
    Request four = slice(0u, in_, out_);
    auto *scRt = hostNew<Jorv_ScRtConfig>();
    rt->deiScRtCfg = scRt;
    four.fields[0]->perFrameCfg = rt;
    ASSERT_EQ(TRLX_SOK, process(h, four.pl)) << sim::systemPrintText();
    EXPECT_EQ(0u, scRt->scSetPhInfo);
    EXPECT_EQ(0u, rt->deiInFrmPrms->height);
    drain(h);
    EXPECT_EQ(TRLX_SOK, release(h));
}

} // namespace

namespace {

/* ------------------------------------------------- lazy loading, coefficients */

sim::VpdmaDesc::Kind slotKind(const void *slot)
{
    // Tells what a coefficient slot does when the list reaches it: a configuration descriptor
    // loads a table, and a dummy is passed over. The lazy-loading tests read the slots after each
    // request to see what it will load.
    return sim::VpdmaModel::decode(Jorv_ptrToAddr(slot), 16u)[0].kind;
}

class DeiCoeffTest : public DeiReqTest {
protected:
    /* A bypassed deinterlacer whose path scaler halves the frame. */
    Jorv_M2mDeiChParams scaledCh(UInt32 outW, UInt32 outH)
    {
        // Uses a 720 x 240 crop, as a bypassed deinterlacer passes the 240-line field on
        // unchanged. 360 x 120 is then half in both directions.
        return scaledChannel(nullptr, outW, outH, 720u, 240u); /* the bypassed deinterlacer's field */
    }

    // The three values are the scaler, on or off, and whether the filter is chosen from the ratio.
    // Sending values that are already set does nothing, so a test that wants the work done again
    // has to switch off in between.
    Int32 lazy(JorvMdrv_DeiHandleObj *h, UInt32 s, UInt32 on, UInt32 filt)
    {
        auto *p = hostNew<Jorv_ScLazyLoadingParams>();
        *p = {s, on, filt};
        return control(h, JORV_CMD_SET_SC_LAZY_LOADING, p);
    }
};

TEST_F(DeiCoeffTest, LazyLoadingLoadsOnlyWhatTheScalerDoesNotHold)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({scaledCh(360, 120)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    EXPECT_EQ(c->shwCfgDesc[0], c->firstDesc[0]) << "off: the chain skips the slots";
    /* Refused values are checked before anything is stored. */
    EXPECT_EQ(TRLX_EBADARGS, lazy(h, 0, 1, 0));
    EXPECT_TRUE(printed("enableFilterSelect must be set to TRUE if enableLazyLoading is TRUE for the scalar!"));
    EXPECT_EQ(FALSE, h->instObj->enableLazyLoading[0]);
    EXPECT_EQ(TRLX_EINVALID_PARAMS, lazy(h, 2, 1, 1));
    EXPECT_EQ(TRLX_EINVALID_PARAMS, lazy(h, 0, 2, 1));
    EXPECT_EQ(FALSE, h->instObj->enableFilterSelect[0]);
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 1, 1));
    EXPECT_EQ(c->coeffDescPtr[0][0], c->firstDesc[0]) << "on: the chain runs through scaler 0's slots";
    ASSERT_NE(JORV_SC_HST_MAX, c->scFactor[0].hsType);
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl)) << sim::systemPrintText();
    // Slot 0 is for the horizontal table and slot 1 for the vertical one. Nothing is known about
    // the scaler yet, so the first request loads both; the second has the same ratio and turns
    // both into dummies.
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][0]));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][1]));
    drain(h);
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl));
    EXPECT_EQ(sim::VpdmaDesc::Dummy, slotKind(c->coeffDescPtr[0][0])) << "the same ratio loads nothing";
    EXPECT_EQ(sim::VpdmaDesc::Dummy, slotKind(c->coeffDescPtr[0][1]));
    drain(h);
    /* The same values again: nothing to do. Off: the slots become dummies. */
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 1, 1));
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 0, 0));
    EXPECT_EQ(c->shwCfgDesc[0], c->firstDesc[0]);
    /* An explicit load: scaler 1 is not there; scaler 0 returns once loaded,
     * and the next lazy request loads again. */
    auto *cp = hostNew<Jorv_ScCoeffParams>();
    cp->scalarId = 1u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, control(h, JORV_CMD_SET_SC_COEFF, cp));
    EXPECT_TRUE(printed("Invalid Scalar ID"));
    cp->scalarId = 0u;
    // The explicit load uses memory and a request object for the time of the call. As it returns
    // after the load has run, both have to be back at once.
    const UInt32 heap = descFree();
    EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_SC_COEFF, cp)) << sim::systemPrintText();
    EXPECT_EQ(0u, JorvMdrv_reqOutstanding(&h->reqs));
    EXPECT_EQ(heap, descFree());
    EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&h->reqGroup));
    // After the host's own coefficients the driver no longer knows a set by its ratio, so the
    // entry goes back to "unknown". Keeping the old one would let the next lazy request skip a
    // load it needs.
    EXPECT_EQ(JORV_SC_HST_MAX, h->instObj->curScFactor[0].hsType);
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 1, 1));
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][0]));
    drain(h);
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 0, 0));
    EXPECT_EQ(TRLX_SOK, release(h));
}

TEST_F(DeiCoeffTest, TwoHandlesAtDifferentRatiosReloadEveryRequestAndABypassedScalerNeverLoads)
{
    JorvMdrv_DeiHandleObj *a = create(0, 1, 1, records({scaledCh(360, 120)}));
    // Three handles on one scaler: two with different ratios and one that bypasses it. The record
    // of what the scaler holds belongs to the instance, so a request of b makes the tables of a
    // out of date and the other way round. The bypassed one needs no tables and must not cause a
    // load.
    JorvMdrv_DeiHandleObj *b = create(0, 1, 1, records({scaledCh(176, 60)}));
    JorvMdrv_DeiHandleObj *byp = create(0, 1, 1, records({chOf(0, FALSE)}));
    ASSERT_TRUE((nullptr != a) && (nullptr != b) && (nullptr != byp)) << sim::systemPrintText();
    EXPECT_EQ(TRLX_SOK, lazy(a, 0, 1, 1));
    /* The flags are the instance's: a later create re-applies them. */
    JorvMdrv_DeiHandleObj *late = create(0, 1, 1, records({scaledCh(360, 120)}));
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(late->chObjs[0]->coeffDescPtr[0][0], late->chObjs[0]->firstDesc[0]);
    // The flag is already on for the instance, so it is switched off and on again to have a real
    // change made through handle b.
    EXPECT_EQ(TRLX_SOK, lazy(b, 0, 0, 0));
    EXPECT_EQ(TRLX_SOK, lazy(b, 0, 1, 1));
    for (UInt32 k = 0; k < 4; k++) {
        JorvMdrv_DeiHandleObj *h = (0u == (k % 2u)) ? a : b;
        ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl)) << k;
        EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(h->chObjs[0]->coeffDescPtr[0][0])) << k;
        drain(h);
    }
    ASSERT_EQ(TRLX_SOK, process(byp, requestOf(1, {0}).pl));
    EXPECT_EQ(sim::VpdmaDesc::Dummy, slotKind(byp->chObjs[0]->coeffDescPtr[0][0]));
    EXPECT_EQ(byp->chObjs[0]->shwCfgDesc[0], byp->chObjs[0]->firstDesc[0]);
    drain(byp);
    EXPECT_EQ(TRLX_SOK, lazy(a, 0, 0, 0));
}


/* A request refused after its first channel wrote a load leaves the
 * scaler's sets as they were: the next request loads them. */
TEST_F(DeiCoeffTest, ARequestRefusedAfterItsFirstChannelLoadedLeavesTheScalersSetsUnloaded)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 2, records({scaledCh(360, 120), scaledCh(360, 120)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    ASSERT_EQ(TRLX_SOK, lazy(h, 0, 1, 1));
    const JorvHal_ScFactorConfig before = h->instObj->curScFactor[0];
    // Channel 0 is built first and writes its loads, then channel 5 is found not to exist. The
    // loads will not run, so the record of the held sets must not say that they did, or the next
    // request would skip them and scale with whatever the scaler has.
    EXPECT_EQ(TRLX_EOUT_OF_RANGE, process(h, requestOf(1, {0, 5}).pl));
    EXPECT_EQ(0, memcmp(&before, &h->instObj->curScFactor[0], sizeof(before)));
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl)) << sim::systemPrintText();
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(h->chObjs[0]->coeffDescPtr[0][0]));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(h->chObjs[0]->coeffDescPtr[0][1]));
    drain(h);
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 0, 0));
}

/* The handles of an instance build one at a time (the scalers' sets are
 * the instance's), each from its own records. */
TEST_F(DeiCoeffTest, TheHandlesOfAnInstanceShareTheBuildTokenButNotTheirRecords)
{
    JorvMdrv_DeiHandleObj *a = create(0, 1, 1, records({scaledCh(360, 120)}));
    JorvMdrv_DeiHandleObj *b = create(0, 1, 1, records({scaledCh(176, 60)}));
    ASSERT_TRUE((nullptr != a) && (nullptr != b)) << sim::systemPrintText();
    // The token for building is the instance's, since two handles that build at once could both
    // change the record of the held sets. The request objects are each handle's own: a request on
    // a takes one of its ten and leaves b's at ten.
    EXPECT_EQ(&a->instObj->buildGroup, a->reqs.group);
    EXPECT_EQ(a->reqs.group, b->reqs.group);
    EXPECT_EQ(&a->reqGroup, a->reqs.recs);
    EXPECT_EQ(&b->reqGroup, b->reqs.recs);
    ASSERT_EQ(TRLX_SOK, process(a, requestOf(1, {0}).pl));
    EXPECT_EQ(9u, JorvMdrv_reqGroupCount(&a->reqGroup));
    EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&b->reqGroup));
    drain(a);
    EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&a->reqGroup));
}

TEST_F(DeiCoeffTest, AChangeOfTheVerticalRatioAloneReloadsOnlyTheVerticalTable)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({scaledCh(360, 120)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    ASSERT_EQ(TRLX_SOK, lazy(h, 0, 1, 1));
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][0]));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][1]));
    drain(h);
    // Kept to show afterwards which half of the factors changed. The run-time output has the same
    // width of 360 but 30 lines in place of 120, so the horizontal set stays and slot 0 becomes a
    // dummy while slot 1 loads.
    const JorvHal_ScFactorConfig before = c->scFactor[0];
    /* The same width, a quarter of the lines. */
    auto *rt = hostNew<Jorv_M2mDeiRtParams>();
    auto *outPrms = hostNew<Jorv_FrameParams>();
    *outPrms = {360u, 30u, {720u, 0u, 0u}, 0u};
    rt->deiOutFrmPrms = outPrms;
    Request r = requestOf(1, {0});
    r.fields[0]->perFrameCfg = rt;
    ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << sim::systemPrintText();
    ASSERT_EQ(before.hScalingSet, c->scFactor[0].hScalingSet);
    ASSERT_NE(before.vScalingSet, c->scFactor[0].vScalingSet) << "the vertical ratio changed";
    EXPECT_EQ(sim::VpdmaDesc::Dummy, slotKind(c->coeffDescPtr[0][0]));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][1]));
    drain(h);
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 0, 0));
}

TEST_F(DeiCoeffTest, PerHandleSlotsAreWrittenOnceARequestFromChannelZero)
{
    std::vector<Jorv_M2mDeiChParams> chs(3, scaledCh(360, 120));
    JorvMdrv_DeiHandleObj *h = create(0, 0, 3, records(chs));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    ASSERT_EQ(TRLX_SOK, lazy(h, 0, 1, 1));
    /* The channels share the handle's slots; only channel 0 has factors. */
    Ptr slots[2] = {h->coeffDescPtr[0][0], h->coeffDescPtr[0][1]};
    for (UInt32 ch = 0; ch < 3; ch++) {
        EXPECT_EQ(slots[0], h->chObjs[ch]->coeffDescPtr[0][0]) << ch;
    }
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {2, 0}).pl)) << sim::systemPrintText();
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(slots[0]));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(slots[1]));
    EXPECT_EQ(h->chObjs[0]->scFactor[0].hScalingSet, h->instObj->curScFactor[0].hScalingSet);
    EXPECT_EQ(h->chObjs[0]->scFactor[0].vScalingSet, h->instObj->curScFactor[0].vScalingSet);
    drain(h);
    /* Channel 0 first, then another: the slots keep channel 0's loads
     * (a second write would have turned them into dummies). */
    h->instObj->curScFactor[0].hsType = JORV_SC_HST_MAX;
    h->instObj->curScFactor[0].vsType = JORV_SC_VST_MAX;
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0, 1}).pl));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(slots[0]));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(slots[1]));
    drain(h);
    /* Without a frame of channel 0 the slots are left as they were. */
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {1, 2}).pl));
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(slots[0]));
    drain(h);
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 0, 0));
}

TEST_F(DeiCoeffTest, TheExplicitLoadReturnsOnceTheRequestsAheadOfItHaveRun)
{
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({scaledCh(360, 120)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    sim::vpdma().setCompletionDelay(10);
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl));
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl));
    EXPECT_EQ(0u, gDone);
    auto *cp = hostNew<Jorv_ScCoeffParams>();
    cp->scalarId = 0u;
    // The counters are read inside the task, right after the control call returns. Read after
    // runInTask they could already include completions that came later. Both start at 99, a value
    // neither can reach.
    Int32 st = -99;
    UInt32 doneAtReturn = 99u;
    UInt32 pendAtReturn = 99u;
    ASSERT_TRUE(sim::runInTask([&] {
        st = JorvMdrv_deiControl(h, JORV_CMD_SET_SC_COEFF, cp, NULL);
        doneAtReturn = gDone;
        pendAtReturn = JorvMdrv_reqOutstanding(&h->reqs);
    }));
    EXPECT_EQ(TRLX_SOK, st) << sim::systemPrintText();
    /* The running request ran first (the waiting one is chained after the
     * load by its completion; the model raises a list's send interrupts
     * together, so it may have completed too). */
    EXPECT_LE(1u, doneAtReturn);
    EXPECT_EQ(2u, pendAtReturn) << "the load is no longer counted, the requests are";
    drain(h);
    EXPECT_EQ(2u, gDone);
    EXPECT_EQ(0u, JorvMdrv_reqOutstanding(&h->reqs));
    EXPECT_EQ(10u, JorvMdrv_reqGroupCount(&h->reqGroup));
}

/* A lazy request that waited behind a running one is built by the builder
 * task when that one completes, while an explicit load sent meanwhile still
 * waits for the hardware (its call holds the instance's lock): in the list
 * it runs after the host's coefficients, so it loads its own sets, and the
 * next request at its ratio finds them held. */
TEST_F(DeiCoeffTest, ALazyRequestBuiltBehindAnExplicitLoadLoadsItsOwnSets)
{
    // The order in the hardware is: first request, explicit load, second request. The second is
    // built while the load is still pending, so it may not trust the sets the first one loaded.
    // Its two slots are therefore checked for a load, although its ratio has not changed.
    JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({scaledCh(360, 120)}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    JorvMdrv_DeiChObj *c = h->chObjs[0];
    ASSERT_EQ(TRLX_SOK, lazy(h, 0, 1, 1));
    sim::vpdma().setCompletionDelay(10);
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl)) << sim::systemPrintText();
    ASSERT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][0])) << "the first request loads its sets";
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl));
    ASSERT_EQ(1u, h->reqs.numWaiting) << "one descriptor set: the second waits";
    auto *cp = hostNew<Jorv_ScCoeffParams>();
    cp->scalarId = 0u;
    Int32 st = -99;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvMdrv_deiControl(h, JORV_CMD_SET_SC_COEFF, cp, NULL); }));
    ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
    EXPECT_EQ(0u, h->reqs.numWaiting) << "built while the load ran";
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][0])) << "built behind the host's load";
    EXPECT_EQ(sim::VpdmaDesc::Config, slotKind(c->coeffDescPtr[0][1]));
    drain(h);
    ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, {0}).pl));
    EXPECT_EQ(sim::VpdmaDesc::Dummy, slotKind(c->coeffDescPtr[0][0])) << "the scaler holds the sets loaded last";
    EXPECT_EQ(sim::VpdmaDesc::Dummy, slotKind(c->coeffDescPtr[0][1]));
    drain(h);
    EXPECT_EQ(TRLX_SOK, lazy(h, 0, 0, 0));
    EXPECT_EQ(TRLX_SOK, release(h));
}

/* ------------------------------------------------ the host's records, once */

/* Two sliced channels in one request, the second refused when it is built
 * (its output lies past the end of host memory for its format): the
 * first's output slice record and the process list stay as they were, and
 * the slice sent again counts once. */
TEST_F(DeiSliceTest, ARefusedRequestLeavesTheHostsRecordsAsTheyWere)
{
    const TRLX_Format in = fmtOf(64, 32, TRLX_SF_PROGRESSIVE);
    Jorv_M2mDeiChParams c = scaledChannel(&in, 64u, 16u, 64u, 32u);
    auto *sf = hostNew<Jorv_SubFrameParams>();
    *sf = {1u, 8u};
    c.subFrameParams = sf;
    JorvMdrv_DeiHandleObj *h = create(0, 1, 2, records({c, c}));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    UInt8 *ins[2] = {in_, static_cast<UInt8 *>(sim::host::alloc(128u * 32u, 16))};
    UInt8 *outs[2] = {out_, static_cast<UInt8 *>(sim::host::alloc(128u * 16u, 16))};
    TRLX_SubFrameInfo *outSub[2] = {hostNew<TRLX_SubFrameInfo>(), hostNew<TRLX_SubFrameInfo>()};
    // Builds one slice for both channels with fresh request records but the same buffers and the
    // same two output records, so the line counts run on from one request to the next. The second
    // output address is a parameter because the refused request differs in that alone.
    auto twoSlices = [&](UInt32 num, UInt8 *secondOut) {
        Request r = sim::deiHostRequest(1u, {0u, 1u}, 16u, 2u, 4u, 0u, 0u);
        for (UInt32 i = 0; i < 2u; i++) {
            r.fields[i]->addr[0][0] = r.fields[i]->addr[0][1] = ins[i];
            TRLX_Frame *o = r.outs[0]->frames[i];
            o->addr[0][0] = o->addr[0][1] = (1u == i) ? secondOut : outs[i];
            auto *inSub = hostNew<TRLX_SubFrameInfo>();
            *inSub = {num, 8u, 0u};
            r.fields[i]->subFrameInfo = inSub;
            o->subFrameInfo = outSub[i];
        }
        return r;
    };
    Request first = twoSlices(0u, outs[1]);
    ASSERT_EQ(TRLX_SOK, process(h, first.pl)) << sim::systemPrintText();
    drain(h);
    EXPECT_EQ(4u, outSub[0]->numOutLines);
    // Starts 64 bytes before the end of host memory. The start is inside, but the lines to be
    // written do not fit, so the request passes the address checks of channel 0 and fails at
    // channel 1.
    UInt8 *pastEnd = const_cast<UInt8 *>(static_cast<const UInt8 *>(sim::host::memBase())) + sim::host::HOST_MEM_SIZE - 64u;
    Request refused = twoSlices(1u, pastEnd);
    const TRLX_ProcessList sent = *refused.pl;
    EXPECT_EQ(TRLX_EBADARGS, process(h, refused.pl));
    EXPECT_EQ(0u, outSub[0]->subFrameNum) << "the slice's answer is not given";
    // Slice 0 gave 4 lines. The refused slice 1 must not add its own, or the host would see 12
    // after sending it again in place of 4 + 4 = 8.
    EXPECT_EQ(4u, outSub[0]->numOutLines);
    EXPECT_EQ(0, memcmp(&sent, refused.pl, sizeof(sent))) << "the host keeps its lists";
    Request again = twoSlices(1u, outs[1]);
    ASSERT_EQ(TRLX_SOK, process(h, again.pl)) << sim::systemPrintText();
    for (UInt32 i = 0; i < 2u; i++) {
        EXPECT_EQ(1u, outSub[i]->subFrameNum) << i;
        EXPECT_EQ(8u, outSub[i]->numOutLines) << i << ": the slice sent again counts once";
    }
    drain(h);
    EXPECT_EQ(TRLX_SOK, release(h));
}

/* The host rewrites a waiting request's records after it was taken (the
 * first request holds the descriptor set): the request runs as it was
 * checked, and the completion and collection answer in the lists it took. */
struct WaitingRewrite {
    const char *what;
    void (*rewrite)(const Request &r);
};

// Memory that is not the host's, aligned to 16 bytes so that its place is the only thing wrong
// with it. If the driver read a waiting request's records a second time, it would follow a pointer
// to this.
UInt8 gFirmwareOwn[64] __attribute__((aligned(16)));

// Each entry changes one level of the request: the process list, the frame list, or the frame with
// its address, channel and run-time record. Building the request from the host's memory again
// would fail or go to the wrong place in a different way for each of them.
const WaitingRewrite kWaitingRewrites[] = {
    {"the process list's counts", [](const Request &r) { r.pl->numInLists = r.pl->numOutLists = 4u; }},
    {"the frame list's count", [](const Request &r) { r.in->numFrames = 64u; }},
    {"the frame list's frames", [](const Request &r) { r.in->frames[0] = reinterpret_cast<TRLX_Frame *>(gFirmwareOwn); }},
    {"the frame's addresses", [](const Request &r) { r.fields[0]->addr[0][0] = gFirmwareOwn; }},
    {"the frame's channel", [](const Request &r) { r.fields[0]->channelNum = 1u; }},
    {"the frame's run-time record", [](const Request &r) { r.fields[0]->perFrameCfg = gFirmwareOwn; }},
};

/* The input the channel's descriptors read last. */
UInt32 lastInput(const JorvMdrv_DeiChObj *c)
{
    // Decodes the first input descriptor of the deinterlacer core, which is 32 bytes long as a
    // data descriptor, and gives its address. This is what the hardware reads, so it shows which
    // copy of the frame the driver built from.
    return sim::VpdmaModel::decode(Jorv_ptrToAddr(c->coreDescMem[0][JORVMDRV_DEI_DEI_CORE_IDX].inDataDesc[0]), 32u)[0]
        .address;
}

TEST_F(DeiReqTest, AWaitingRequestRunsAsItWasCheckedWhateverTheHostRewrites)
{
    for (const WaitingRewrite &k : kWaitingRewrites) {
        SCOPED_TRACE(k.what);
        gDone = 0;
        JorvMdrv_DeiHandleObj *h = create(0, 1, 1, records({chOf(0, FALSE)}));
        ASSERT_NE(nullptr, h) << sim::systemPrintText();
        // Puts the first request into the hardware and leaves the second waiting, which opens the
        // time in which the host can rewrite it. The delay is taken back at the end of the turn
        // because the model is shared with the next one.
        sim::vpdma().setCompletionDelay(10);
        Request a = requestOf(1, {0});
        Request b = requestOf(1, {0});
        // Kept before the rewrite, since one of the cases changes this very member.
        const UInt32 checkedIn = Jorv_ptrToAddr(b.fields[0]->addr[0][0]);
        ASSERT_EQ(TRLX_SOK, process(h, a.pl));
        ASSERT_EQ(TRLX_SOK, process(h, b.pl));
        ASSERT_EQ(1u, h->reqs.numWaiting) << "the second waits";
        EXPECT_EQ(nullptr, b.pl->inFrameList[0]) << "taken";
        k.rewrite(b);
        sim::runUntilQuiet();
        EXPECT_EQ(2u, gDone);
        EXPECT_EQ(checkedIn, lastInput(h->chObjs[0])) << "built from the field it was checked with";
        EXPECT_EQ(0u, jorvMdrvDeiUnprocessed(h));
        ASSERT_EQ(TRLX_SOK, collect(h));
        ASSERT_EQ(TRLX_SOK, collect(h));
        EXPECT_EQ(b.in, collected_->inFrameList[0]);
        EXPECT_EQ(1u, collected_->numInLists);
        EXPECT_EQ(1u, collected_->numOutLists);
        EXPECT_EQ(b.outs[0], collected_->outFrameList[0]);
        EXPECT_EQ(1u, b.in->numFrames) << "the completion's answer: one channel";
        EXPECT_EQ(b.fields[0], b.in->frames[0]) << "its own field back (a bypassed channel)";
        sim::vpdma().setCompletionDelay(0);
        EXPECT_EQ(TRLX_SOK, release(h));
    }
}

/* A host that rewrites every record right after the driver read it: a
 * create of two channels sharing their records and a request with a
 * run-time record work on what was read. */
TEST_F(DeiReqTest, EachRecordIsReadOnceWhileTheHostRewritesIt)
{
    JorvMdrv_DeiHandleObj *h = nullptr;
    {
        Jorv_M2mDeiChParams c = chOf(0, FALSE);
        Jorv_M2mDeiChParams *recs = records({c, c});
        rewriting_host::Scope rewriting;
        h = create(0, 1, 2, recs);
        // Makes sure that the host did rewrite something. Without it the test would pass even if
        // the hook never ran.
        EXPECT_GT(rewriting_host::rewrites(), 0u);
    }
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    for (UInt32 ch = 0; ch < 2u; ch++) {
        EXPECT_EQ(720u, h->chObjs[ch]->outFmtDei.width) << ch;
        EXPECT_EQ(1u, h->chObjs[ch]->deiCfg.bypass) << ch;
        EXPECT_EQ(240u, h->chObjs[ch]->chPrms.inFmt.height) << ch;
    }
    Request r = requestOf(1, {0, 1});
    auto *rt = hostNew<Jorv_M2mDeiRtParams>();
    auto *dei = hostNew<Jorv_DeiRtConfig>();
    dei->resetDei = 1u;
    rt->deiRtCfg = dei;
    // Both fields name the same run-time record. When the second field is handled the host has
    // already changed it, so the driver has to use what it read for the first.
    r.fields[0]->perFrameCfg = rt;
    r.fields[1]->perFrameCfg = rt;
    const UInt32 in1 = Jorv_ptrToAddr(r.fields[1]->addr[0][0]);
    {
        rewriting_host::Scope rewriting;
        ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << sim::systemPrintText();
    }
    EXPECT_EQ(in1, lastInput(h->chObjs[1]));
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gDone);
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(r.in, collected_->inFrameList[0]);
    EXPECT_EQ(TRLX_SOK, release(h));
}

/* Sixteen positions, each with a run-time record naming three records of
 * its own (a field reset and the VIP's crop and scaler changes, which the
 * path without a VIP takes as given): more records than a request of a few
 * fields names, laid out as the case says. */
struct DeiReadOnceRequest {
    Request req;
    // The run-time records by position, kept so that a case can point one position at another's
    // record or lay a record over it.
    std::vector<Jorv_M2mDeiRtParams *> rt;
};

struct DeiReadOnceCase {
    const char *name;
    // Changes a complete, valid request into the layout of the case. It runs before the host
    // starts rewriting and before the copy used for the comparison is taken.
    void (*lay)(DeiReadOnceRequest *r);
    Int32 status; /* TRLX_SOK: read once and run */
};

// The first three cases name a whole record twice, at the same address, which is sharing and is
// accepted. The last three place a record at an offset of 100, 12 or 8 bytes into another one, so
// that some bytes would belong to two records of different meaning. These are refused, also when
// the two are far apart in reading order.
const DeiReadOnceCase kDeiReadOnceCases[] = {
    {"one list as input and output", [](DeiReadOnceRequest *r) { r->req.pl->outFrameList[0] = r->req.in; }, TRLX_SOK},
    {"a field as input and output", [](DeiReadOnceRequest *r) { r->req.outs[0]->frames[4] = r->req.in->frames[4]; },
     TRLX_SOK},
    {"one run-time record for two fields, after twenty records",
     [](DeiReadOnceRequest *r) { r->req.fields[7]->perFrameCfg = r->rt[6]; }, TRLX_SOK},
    {"an output frame laid over the input list",
     [](DeiReadOnceRequest *r) {
         r->req.outs[0]->frames[3] = reinterpret_cast<TRLX_Frame *>(reinterpret_cast<UInt8 *>(r->req.in) + 100);
     },
     TRLX_EBADARGS},
    {"a run-time record laid over a frame",
     [](DeiReadOnceRequest *r) {
         r->req.fields[10]->perFrameCfg = reinterpret_cast<UInt8 *>(r->req.outs[0]->frames[2]) + 12;
     },
     TRLX_EBADARGS},
    {"a record laid over one read forty records before",
     [](DeiReadOnceRequest *r) {
         r->rt[15]->vipScCropCfg = reinterpret_cast<Jorv_CropConfig *>(reinterpret_cast<UInt8 *>(r->rt[12]) + 8);
     },
     TRLX_EBADARGS},
};

class DeiReadOnceTest : public DeiReqTest, public ::testing::WithParamInterface<DeiReadOnceCase> {};

/* Each host byte of a request is read once: a list, field or record named
 * again is taken from its first read (the host rewrites every record right
 * after it is read), and one laid over another record the request reads is
 * refused, however many records lie in between. */
TEST_P(DeiReadOnceTest, EachHostByteOfARequestIsReadOnce)
{
    const DeiReadOnceCase &c = GetParam();
    constexpr UInt32 kCh = JORV_M2M_DEI_MAX_CH_PER_INST;
    std::vector<UInt32> all;
    // Bypassed channels, so no motion buffers are needed, on an instance without a VIP.
    JorvMdrv_DeiHandleObj *h = createAlike(0, kCh, &all);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    DeiReadOnceRequest r;
    r.req = requestOf(1, all);
    // Each position names a field, an output frame, a run-time record and three records below it.
    // That is six per position and 96 for the request, besides the two frame lists.
    for (UInt32 ch = 0; ch < kCh; ch++) {
        auto *rt = hostNew<Jorv_M2mDeiRtParams>();
        rt->deiRtCfg = hostNew<Jorv_DeiRtConfig>();
        auto *crop = hostNew<Jorv_CropConfig>();
        *crop = {0u, 0u, 720u, 480u};
        rt->vipScCropCfg = crop;
        rt->vipScRtCfg = hostNew<Jorv_ScRtConfig>();
        r.req.fields[ch]->perFrameCfg = rt;
        r.rt.push_back(rt);
    }
    c.lay(&r);
    const TRLX_ProcessList sent = *r.req.pl;
    sim::clearSystemPrint();
    // The refused layouts are sent with a quiet host, so the refusal comes from the overlap and
    // not from rewritten contents. The handle has to be deletable at once, which shows that the
    // request left nothing outstanding.
    if (TRLX_SOK != c.status) {
        ASSERT_EQ(c.status, process(h, r.req.pl)) << sim::systemPrintText();
        EXPECT_TRUE(printed("overlaps record")) << sim::systemPrintText();
        EXPECT_EQ(0, memcmp(&sent, r.req.pl, sizeof(sent))) << "the host keeps its lists";
        EXPECT_EQ(TRLX_SOK, release(h));
        return;
    }
    {
        rewriting_host::Scope rewriting;
        ASSERT_EQ(TRLX_SOK, process(h, r.req.pl)) << sim::systemPrintText();
    }
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gDone);
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(sent.inFrameList[0], collected_->inFrameList[0]);
    EXPECT_EQ(sent.outFrameList[0], collected_->outFrameList[0]);
    EXPECT_EQ(nullptr, collected_->drvData) << "the hardware ran it";
    EXPECT_EQ(TRLX_SOK, release(h));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DeiReadOnceTest, ::testing::ValuesIn(kDeiReadOnceCases),
                         [](const ::testing::TestParamInfo<DeiReadOnceCase> &i) { return simtest::caseName(i.param.name); });

/* The most a request names on a path with two outputs: sixteen channels,
 * each position with its own field, two output frames and a run-time
 * record naming all eight of its records (the sizes the channel has):
 * every one is read (once) and the request runs. */
TEST_F(DeiReqTest, TheLargestRequestIsReadWhole)
{
    constexpr UInt32 kCh = JORV_M2M_DEI_MAX_CH_PER_INST;
    std::vector<UInt32> all;
    JorvMdrv_DeiHandleObj *h = createAlike(2, kCh, &all, 1u);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Request r = requestOf(2, all);
    // Each position names a field, two output frames, a run-time record and its eight records: 12
    // for each of 16 channels, 192 in all, with three frame lists on top. Any table in the driver
    // that remembers the records it has read has to be large enough for this.
    for (UInt32 ch = 0; ch < kCh; ch++) {
        const JorvMdrv_DeiChObj *o = h->chObjs[ch];
        auto *rt = hostNew<Jorv_M2mDeiRtParams>();
        auto params = [](const TRLX_Format &f) {
            auto *p = hostNew<Jorv_FrameParams>();
            *p = {f.width, f.height, {f.pitch[0], f.pitch[1], f.pitch[2]}, 0u};
            return p;
        };
        // The sizes are those the channel holds already, so the records ask for no change and the
        // request cannot fail for its values. The VIP crop uses the input size, because the
        // bypassed deinterlacer passes the picture on as it is.
        rt->deiInFrmPrms = params(o->heldIn);
        rt->deiOutFrmPrms = params(o->heldOutDei);
        rt->vipOutFrmPrms = params(o->heldOutVip);
        auto *deiCrop = hostNew<Jorv_CropConfig>();
        *deiCrop = {0u, 0u, o->heldIn.width, o->heldIn.height};
        rt->deiScCropCfg = deiCrop;
        auto *vipCrop = hostNew<Jorv_CropConfig>();
        *vipCrop = {0u, 0u, o->heldIn.width, o->heldIn.height};
        rt->vipScCropCfg = vipCrop;
        rt->deiScRtCfg = hostNew<Jorv_ScRtConfig>();
        rt->vipScRtCfg = hostNew<Jorv_ScRtConfig>();
        rt->deiRtCfg = hostNew<Jorv_DeiRtConfig>();
        r.fields[ch]->perFrameCfg = rt;
    }
    sim::clearSystemPrint();
    ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << sim::systemPrintText();
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gDone);
    ASSERT_EQ(TRLX_SOK, collect(h));
    EXPECT_EQ(nullptr, collected_->drvData) << "the hardware ran it";
    EXPECT_EQ(TRLX_SOK, release(h));
}

/* The frames of waiting requests are the driver's copies, a fixed number
 * of positions for all handles: a request whose frames do not fit waits in
 * the host (TRLX_EAGAIN), and the copies come back as requests start. */
TEST_F(DeiReqTest, WaitingRequestsHoldTheirFramesUpToTheDriversCopies)
{
    constexpr UInt32 kCh = JORV_M2M_DEI_MAX_CH_PER_INST;
    std::vector<UInt32> all;
    JorvMdrv_DeiHandleObj *h = createAlike(0, kCh, &all);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    sim::vpdma().setCompletionDelay(10);
    // The first request starts at once and needs no lasting copies. Each waiting one takes 16, so
    // the copies are enough for their number divided by 16. The check after it makes sure that
    // this limit is met before the ten request objects run out, as both would answer TRLX_EAGAIN.
    const UInt32 fit = 1u + (JORVMDRV_DEI_NUM_FRAME_COPIES / kCh); /* one in the hardware */
    ASSERT_LT(fit, JORV_M2M_DEI_MAX_REQ_IN_QUEUE) << "the copies run out first";
    for (UInt32 k = 0; k < fit; k++) {
        ASSERT_EQ(TRLX_SOK, process(h, requestOf(1, all).pl)) << k << sim::systemPrintText();
    }
    EXPECT_EQ(0u, gJorvMdrvDeiFrameCopies.numFree);
    Request extra = requestOf(1, all);
    const TRLX_ProcessList sent = *extra.pl;
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EAGAIN, process(h, extra.pl));
    EXPECT_TRUE(printed("EAGAIN: the frames of waiting requests fill the driver's copies"));
    EXPECT_EQ(0, memcmp(&sent, extra.pl, sizeof(sent))) << "the host keeps its lists";
    sim::runUntilQuiet();
    // Each waiting request gives its copies back when it starts, so after the last start all are
    // free, even though none of the requests has been collected yet.
    EXPECT_EQ(JORVMDRV_DEI_NUM_FRAME_COPIES, gJorvMdrvDeiFrameCopies.numFree) << "every copy back";
    EXPECT_EQ(fit, gDone);
    drain(h);
    sim::vpdma().setCompletionDelay(0);
    EXPECT_EQ(TRLX_SOK, release(h));
}

} // namespace
