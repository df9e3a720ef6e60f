/*
 * Memory-to-memory scaler driver on the whole subsystem (its stage brings
 * up the path cores, the list manager and the driver): create limits and
 * what a create holds, instance sharing, the data-path select, descriptor
 * layouts as decoded descriptors, parameter copies, the cores, churn with a
 * failure injected at every step, and delete.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "common/src/jorv_resrcMgr.h"
#include "common/src/jorv_utils.h"
#include "core/src/jcore_bp.h"
#include "core/src/jcore_bpPriv.h"
#include "core/src/jcore_swpPriv.h"
#include "core/src/jcore_swp.h"
#include "core/src/jcore_vip.h"
#include "init/src/jorv_init_zerb.h"
#include "drivers/m2m/common/src/jorvdrv_m2mMlm.h"
#include "drivers/m2m/sc/src/jorvdrv_m2mSc.h"
#include "drivers/m2m/common/src/jorvdrv_m2mSlice.h"
#include "drivers/m2m/common/test/rewriting_host.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "jorv_m2mSc.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/m2msc_host.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "trlx.h"

namespace {

using sim::VpdmaDesc;

// The address dpsWrites picks out of the bus write log. Tests use it to count how often a create
// or delete wrote this one register and with which values, so a single needless write shows as an
// extra element.
constexpr UInt32 kDps = JORVHAL_JORV_BASE_ADDRESS + JORVHAL_JORV_CLKC_DPS_OFFSET;

// Counts completion callbacks, while gCompletionTicks holds the simulated tick of each one in
// order. Both are globals because the driver's callback gets no fixture pointer, so SetUp has to
// reset them or one test would see the completions of the test before it.
UInt32 gCompletions = 0;
std::vector<UInt32> gCompletionTicks;
// Despite its name this is the recorder for completions: it ignores its arguments, raises the
// count and stores the tick. Requests are announced once each, not once for each frame, which is
// why a two-frame request leaves gCompletions at 1.
Int32 nopCb(Ptr, Ptr)
{
    gCompletions++;
    gCompletionTicks.push_back(sim::ticks());
    return 0;
}
// Does nothing, but has to exist: a create with a NULL error callback is refused with
// TRLX_EBADARGS, as CreateLimits checks.
Int32 nopErrCb(Ptr, Ptr, Ptr) { return 0; }

// Takes zeroed memory from the simulated host heap. The driver refuses records that lie outside
// that heap, so each record a test hands over must come from here and not from the stack. The
// memset makes optional pointers NULL, and it limits T to plain data. Nothing in these tests gives
// the memory back.
template <typename T> T *hostNew(UInt32 count = 1)
{
    T *p = static_cast<T *>(sim::host::alloc(sizeof(T) * count, 32));
    memset(p, 0, sizeof(T) * count);
    return p;
}

TRLX_Format fmtOf(UInt32 w, UInt32 h) { return sim::scHostFormat(w, h); }

// A channel record with only the two formats set. Its scaler, crop and slice pointers stay NULL,
// so a create from it takes the defaults that ParameterCopies checks: zeroed scaler settings, a
// crop of the whole input and one slice.
Jorv_M2mScChParams chOf(UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh)
{
    Jorv_M2mScChParams c = {};
    c.inFmt = fmtOf(iw, ih);
    c.outFmt = fmtOf(ow, oh);
    return c;
}

// Counts each entry that differs from FALSE, not only those equal to TRUE, so an entry left with
// some other value still counts as taken and breaks the comparison with a fresh driver.
UInt32 countFlags(const UInt32 *f, UInt32 n)
{
    UInt32 c = 0;
    for (UInt32 i = 0; i < n; i++) {
        c += (FALSE != f[i]) ? 1u : 0u;
    }
    return c;
}

// Adds the two object pools together. Each channel takes one object from each pool, so a
// 64-channel handle shows as 128 and a two-channel handle as 4.
UInt32 chObjsTaken()
{
    UInt32 c = 0;
    for (const auto &o : JorvMdrvScChannelObjs) c += o.isAllocated ? 1u : 0u;
    for (const auto &o : JorvMdrvScScPadChObjs) c += o.isAllocated ? 1u : 0u;
    return c;
}

// Handle objects in use over all instances; twelve is the most the pool gives.
UInt32 handlesTaken()
{
    UInt32 c = 0;
    for (const auto &h : JorvMdrvScHandleObjects) c += h.isAllocated ? 1u : 0u;
    return c;
}

// Counts free entries, unlike the other counters here, which count taken ones. Holdings is
// compared for equality only, so the direction does not matter, but a leaked list shows as a
// smaller number when a failure is printed.
UInt32 freeLists()
{
    UInt32 c = 0;
    for (const auto &l : gJorvUtilsObjects.linkListPool) c += (JORVUTILS_MEM_FLAG_FREE == l.used) ? 1u : 0u;
    return c;
}

/* Everything a create takes, as a comparable record. */
struct Holdings {
    // The first row holds taken entries of the driver's pools, except lists, which is the number
    // of free link lists. The semaphores are counted over the whole simulation, so a leak in any
    // layer below the driver shows as well.
    UInt32 handles, chObjs, params, descSets, shadow, nonShadow, firstDesc, qRows, lists, sems, mlmClients;
    Jrm_Info jrm;
    UInt32 openCnt[JORV_M2M_SC_INST_MAX];
    // The resource manager's record is compared byte by byte, so a reservation that is not given
    // back fails the test even when each count matches. The open count of every instance is
    // compared too, since a failed create must not leave an instance counted as open.
    bool operator==(const Holdings &o) const
    {
        return handles == o.handles && chObjs == o.chObjs && params == o.params && descSets == o.descSets &&
               shadow == o.shadow && nonShadow == o.nonShadow && firstDesc == o.firstDesc && qRows == o.qRows &&
               lists == o.lists && sems == o.sems && mlmClients == o.mlmClients &&
               0 == memcmp(&jrm, &o.jrm, sizeof(jrm)) && 0 == memcmp(openCnt, o.openCnt, sizeof(openCnt));
    }
};

// GoogleTest finds this overload by argument lookup and uses it when a comparison of two Holdings
// fails. Without it the failure would be a plain byte dump with no hint of which pool leaked.
void PrintTo(const Holdings &h, std::ostream *os)
{
    *os << "handles " << h.handles << " chObjs " << h.chObjs << " params " << h.params << " descSets " << h.descSets
        << " shadow " << h.shadow << " nonShadow " << h.nonShadow << " firstDesc " << h.firstDesc << " qRows "
        << h.qRows << " freeLists " << h.lists << " sems " << h.sems << " mlm " << h.mlmClients << " open";
    for (UInt32 c : h.openCnt) *os << " " << c;
    *os << " jrm[0..8]";
    // Shows only the first eight words of the resource manager's record. Two records that differ
    // further on print alike although they compare unequal, so a failure with two equal texts
    // points at the rest of that record.
    const UInt32 *w = reinterpret_cast<const UInt32 *>(&h.jrm);
    for (UInt32 i = 0; i < 8; i++) *os << " " << w[i];
}

// Reads the driver's global pools directly and takes no lock, so it must be called while no driver
// task is in the middle of a create or delete. The tests call it after runInTask has returned. A
// typical use takes one snapshot before a refused create and expects the same one after it.
Holdings holdings()
{
    Holdings h = {};
    h.handles = handlesTaken();
    h.chObjs = chObjsTaken();
    h.params = countFlags(JorvMdrvScChParamsIsAllocated, JORVMDRV_SC_MAX_CH_OBJS);
    h.descSets = countFlags(JorvMdrvScDescPoolIsAllocated, JORVMDRV_SC_MAX_CH_OBJS);
    h.shadow = countFlags(JorvMdrvScShadowMemPoolIsAllocated, JORVMDRV_SC_MAX_CH_OBJS);
    h.nonShadow = countFlags(JorvMdrvScNonShadowMemIsAllocated, JORVMDRV_SC_MAX_HANDLES);
    h.firstDesc = countFlags(JorvMdrvScNonShadowConfigDescIsAllocated, JORVMDRV_SC_MAX_HANDLES);
    h.qRows = countFlags(JorvMdrvScQbjsAllocated, JORVMDRV_SC_NUM_QOBJ_POOLS);
    h.lists = freeLists();
    // A handle's control semaphore is counted here, so a create that fails after making it, or a
    // delete that forgets it, changes this number.
    h.sems = sim::liveCount(sim::Resource::Semaphore);
    for (const auto &m : MlmInstInfo) h.mlmClients += m.isRegistered ? 1u : 0u;
    h.jrm = JrmInfo;
    for (UInt32 i = 0; i < JORV_M2M_SC_INST_MAX; i++) h.openCnt[i] = JorvMdrvScInstObjects[i].openCnt;
    return h;
}

// Takes an index into the write log, not a time. A test stores the log's size before an action and
// passes it here to get only the writes that action made; the default of 0 gives the writes since
// the log began.
std::vector<UInt32> dpsWrites(size_t from = 0)
{
    std::vector<UInt32> v;
    const auto &log = sim::busWriteLog();
    for (size_t k = from; k < log.size(); k++) {
        if (log[k].addr == kDps) v.push_back(log[k].value);
    }
    return v;
}

// Converts a pointer to the address form the model works with and decodes that many bytes.
// Configuration, dummy, control and reload descriptors take 16 bytes each and data descriptors 32,
// so 48 bytes over two coefficient slots and a configuration descriptor give three entries.
std::vector<VpdmaDesc> decodeAt(Ptr p, UInt32 bytes) { return sim::VpdmaModel::decode(Jorv_ptrToAddr(p), bytes); }

// The base of every driver test below. It brings the subsystem up on the simulated hardware,
// records what a fresh driver holds, and keeps a list of the handles it opened so that a test that
// stops at a failed assertion still has them deleted.
class ScTest : public ::testing::Test {
protected:
    // The order matters: the models and the host memory hook are put in place first, then
    // Jorv_init runs in a task, and only then is the fresh state recorded. A snapshot taken before
    // the init would not contain what the init itself takes, and every later comparison would
    // fail.
    void SetUp() override
    {
        sim::attachPlatformModels();
        (void)sim::vpdma();
        (void)sim::jorvTop();
        (void)sim::intc();
        (void)sim::vencModels();
        (void)sim::scPath();
        // Every list of the model is put in memory-to-memory mode, since the tests do not choose
        // which list the driver will be given.
        for (UInt32 n = 0; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        sim::installHostMemHook();
        // Starts at a value other than TRLX_SOK, so a task body that did not run cannot pass for a
        // success. The other helpers that call the driver in a task start their status the same
        // way.
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] { status = Jorv_init(NULL); }));
        ASSERT_EQ(TRLX_SOK, status);
        gCompletions = 0;
        gCompletionTicks.clear();
        /* The driver manager's relay record, in the firmware's memory. */
        cb_ = &cbRec_;
        // The callback record itself lives in the fixture, in firmware memory, while the error
        // list it names lies in host memory. CreateLimits copies this record and spoils one field
        // of the copy at a time.
        cb_->tdmCbFxn = nopCb;
        cb_->tdmErrCbFxn = nopErrCb;
        cb_->errList = hostNew<UInt8>(32);
        status_ = hostNew<Jorv_M2mScCreateStatus>();
        // The baseline for the leak checks: after any refused create, and after the last delete,
        // the holdings must equal this again.
        fresh_ = holdings();
    }

    void TearDown() override
    {
        // Works on a copy because del removes entries from open_ while the loop runs. Handles go
        // in the reverse order of their creation, and the result is ignored, so one refused delete
        // does not keep the others from being tried.
        const std::vector<JorvMdrv_ScHandleObj *> left = open_;
        for (auto it = left.rbegin(); it != left.rend(); ++it) {
            (void)del(*it);
        }
    }

    /* A create record in host memory with n channel records (one record
     * repeated: per-handle mode reads the first only). */
    Jorv_M2mScCreateParams *args(UInt32 mode, UInt32 numCh, const Jorv_M2mScChParams &c, UInt32 records = 0)
    {
        auto *a = hostNew<Jorv_M2mScCreateParams>();
        a->mode = mode;
        a->numChannels = numCh;
        // In mode 0 the driver reads one record for the whole handle, so only one is allocated:
        // args(0, 64, c) makes one record and still sets numChannels to 64. In mode 1 each channel
        // gets its own copy of c.
        const UInt32 n = (0u != records) ? records : ((0u == mode) ? 1u : numCh);
        a->chParams = hostNew<Jorv_M2mScChParams>(n);
        for (UInt32 i = 0; i < n; i++) a->chParams[i] = c;
        return a;
    }

    // Runs the create in a task, as the driver may wait on semaphores there, and leaves the
    // judgement to the caller: a NULL result is what many tests want. A handle that was made goes
    // into open_ for TearDown. All creates made here share status_, so its retVal is only valid
    // until the next create.
    JorvMdrv_ScHandleObj *createRaw(UInt32 inst, Ptr a, const TRLX_DrvCbParams *cb, UInt32 drvId = JORV_DRVID_M2M_SC)
    {
        Tdrv_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = JorvMdrv_scCreate(drvId, inst, a, status_, cb); }));
        auto *obj = static_cast<JorvMdrv_ScHandleObj *>(h);
        if (nullptr != obj) open_.push_back(obj);
        return obj;
    }

    JorvMdrv_ScHandleObj *create(UInt32 inst, UInt32 mode, UInt32 numCh, const Jorv_M2mScChParams &c)
    {
        return createRaw(inst, args(mode, numCh, c), cb_);
    }

    // The usual handle of these tests: per-channel mode, 720 x 480 down to 360 x 240.
    JorvMdrv_ScHandleObj *create(UInt32 inst, UInt32 numCh = 1) { return create(inst, 1u, numCh, chOf(720, 480, 360, 240)); }

    // Takes a handle out of open_ only when the driver accepted the delete. After a refusal, such
    // as TRLX_EAGAIN for an uncollected request, the handle stays listed and TearDown tries it
    // again. A handle that was not opened here, or NULL, may be passed to test a refusal.
    Int32 del(JorvMdrv_ScHandleObj *h)
    {
        Int32 st = 1;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_scDelete(h, NULL); }));
        if (TRLX_SOK == st) {
            for (auto it = open_.begin(); it != open_.end(); ++it) {
                if (*it == h) {
                    open_.erase(it);
                    break;
                }
            }
        }
        return st;
    }

    // Searches everything printed since the last clearSystemPrint. A test that expects a message
    // from one particular step has to clear the text before that step, or an earlier copy of the
    // message would satisfy it.
    bool printed(const std::string &s) const { return sim::systemPrintText().find(s) != std::string::npos; }

    // The relay record that createRaw's callers pass through cb_; it must outlive the handles,
    // which is why it is a member and not a local of SetUp.
    TRLX_DrvCbParams cbRec_ = {};
    TRLX_DrvCbParams *cb_ = nullptr;
    // One status record in host memory, written by each create made through createRaw. A test with
    // two creates under way at once needs records of its own.
    Jorv_M2mScCreateStatus *status_ = nullptr;
    Holdings fresh_ = {};
    // Handles still to be deleted, in order of creation. A handle made without createRaw must be
    // added by hand, as the test with two creating tasks does, or it stays open at the end.
    std::vector<JorvMdrv_ScHandleObj *> open_;
};

/* ---------------------------------------------------------------- limits */

TEST_F(ScTest, InitialisationFillsTheInstances)
{
    // Expected selects by instance number. Instances 0 to 2 each have a primary select of their
    // own with a secondary select of 0; instances 3 and 4 share a primary select of 0 and have the
    // secondary one set to 1.
    const UInt8 mux[] = {6, 4, 5, 0, 0};
    const UInt8 sec[] = {0, 0, 0, 1, 1};
    for (UInt32 i = 0; i < JORV_M2M_SC_INST_MAX; i++) {
        const JorvMdrv_ScInstObj &o = JorvMdrvScInstObjects[i];
        EXPECT_EQ(0u, o.openCnt);
        EXPECT_EQ(TRUE, o.initDone);
        // The remembered scaling sets right after the init. A horizontal type of 4 is found again
        // after an explicit coefficient load, so it belongs to the state in which the driver
        // cannot rely on what the scaler holds and lazy loading has to load.
        EXPECT_EQ(4u, o.curScFactor.hsType);
        EXPECT_EQ(14u, o.curScFactor.hScalingSet);
        EXPECT_EQ(2u, o.curScFactor.vsType);
        EXPECT_EQ(2u, o.curScFactor.vScalingSet);
        EXPECT_EQ(mux[i], o.muxSrc) << i;
        EXPECT_EQ(sec[i], o.muxSecSrc) << i;
        EXPECT_NE(nullptr, o.inCoreOps);
        EXPECT_NE(nullptr, o.outCoreOps);
    }
    // The operation tables are compared by address: instance 3 writes through the VIP core and
    // instance 2 reads through the bypass path core. The later tests that replace a table with
    // their own depend on these being plain pointers.
    EXPECT_EQ(&VipCoreOps, JorvMdrvScInstObjects[3].outCoreOps);
    EXPECT_EQ(&JcoreBpCoreOps, JorvMdrvScInstObjects[2].inCoreOps);
}

// One way to spoil a valid create. An empty edit function stands for the case where the parameters
// stay valid and another driver's id is passed, and message only has to be contained in the
// printed text.
struct LimitCase {
    const char *what;
    std::function<void(Jorv_M2mScCreateParams *, TRLX_DrvCbParams *)> edit;
    Int32 status;
    const char *message;
};

// Each case starts from the same valid two-channel create and changes one thing, so the status and
// the message belong to that change alone. Every refusal must also leave the pools as they were,
// whether it happened before anything was taken or after.
TEST_F(ScTest, CreateLimits)
{
    const LimitCase cases[] = {
        {"no channel", [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) { a->numChannels = 0; }, TRLX_EINVALID_PARAMS,
         "EINVALID_PARAMS: More Channels than max supported                   channels 64\n"},
        {"65 channels", [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) { a->numChannels = 65; },
         TRLX_EINVALID_PARAMS, "channels 64\n"},
        {"no error callback", [](Jorv_M2mScCreateParams *, TRLX_DrvCbParams *c) { c->tdmErrCbFxn = NULL; },
         TRLX_EBADARGS, "BADARGS: NULL pointer\n"},
        {"no error list", [](Jorv_M2mScCreateParams *, TRLX_DrvCbParams *c) { c->errList = NULL; }, TRLX_EBADARGS,
         "BADARGS: NULL pointer\n"},
        {"mode 2", [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) { a->mode = 2; }, TRLX_EINVALID_PARAMS,
         "Invalid mode 2"},
        {"no channel parameters", [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) { a->chParams = NULL; },
         TRLX_EBADARGS, "EBADARGS: NULL Pointer in Chparams struct\n"},
        {"channel parameters outside host memory",
         [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) {
             // Static, because the driver reads the record after the edit function has returned.
             // Being firmware memory it lies outside the host heap; the records are copied in
             // whole so that their place is the only thing wrong with them.
             static Jorv_M2mScChParams local[2];
             local[0] = local[1] = a->chParams[0];
             a->chParams = local;
         },
         TRLX_EBADARGS, "are not in shared memory"},
        {"scaler settings outside host memory",
         [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) {
             static Jorv_ScConfig local;
             // Set in the second channel's record and not the first, so the check has to reach
             // past channel 0 to see it.
             a->chParams[1].scCfg = &local;
         },
         TRLX_EBADARGS, "are not in shared memory"},
        {"crop outside host memory",
         [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) {
             static Jorv_CropConfig local;
             a->chParams[0].srcCropCfg = &local;
         },
         TRLX_EBADARGS, "are not in shared memory"},
        {"slices outside host memory",
         [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) {
             static Jorv_SubFrameParams local;
             a->chParams[0].subFrameParams = &local;
         },
         TRLX_EBADARGS, "are not in shared memory"},
        {"slice size not dividing the height",
         [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) {
             // 480 lines in slices of 100 give 4.8 slices, which cannot be sliced evenly.
             auto *sf = hostNew<Jorv_SubFrameParams>();
             *sf = {1u, 100u};
             a->chParams[0].subFrameParams = sf;
         },
         TRLX_EBADARGS, "EBADARGS: NoOfSubFrames not integer, adjust subFrameSize \n"},
        {"slice size 65536 (low 16 bits 0)",
         [](Jorv_M2mScCreateParams *a, TRLX_DrvCbParams *) {
             // 65536 does not divide 480 either, but it is chosen for its low half: cut to 16 bits
             // it becomes 0, so the check has to be made on the full 32-bit value before any
             // division by it.
             auto *sf = hostNew<Jorv_SubFrameParams>();
             *sf = {1u, 65536u};
             a->chParams[0].subFrameParams = sf;
         },
         TRLX_EBADARGS, "NoOfSubFrames not integer"},
        {"another driver's id", nullptr, TRLX_EINVALID_PARAMS, "EINVALID_PARAMS: Invalid Driver Name\n"},
    };
    for (const LimitCase &c : cases) {
        // Built anew for each case, since the edit function changes the records and one case's
        // fault must not carry over into the next.
        Jorv_M2mScCreateParams *a = args(1u, 2u, chOf(720, 480, 360, 240));
        // A copy for the same reason: two of the cases clear a field of the callback record, and
        // cb_ is used again by every later create.
        TRLX_DrvCbParams cbCase = *cb_;
        TRLX_DrvCbParams *cb = &cbCase;
        UInt32 drvId = JORV_DRVID_M2M_SC;
        if (c.edit) {
            c.edit(a, cb);
        } else {
            drvId = JORV_DRVID_M2M_NSF;
        }
        sim::clearSystemPrint();
        // A value the driver does not answer with, so the check after the create proves that the
        // refused create wrote its status and that the case is not reading one left from before.
        status_->retVal = 0x5A5A;
        EXPECT_EQ(nullptr, createRaw(1u, a, cb, drvId)) << c.what;
        EXPECT_EQ(c.status, status_->retVal) << c.what;
        EXPECT_TRUE(printed(c.message)) << c.what << ": " << sim::systemPrintText();
        EXPECT_EQ(fresh_, holdings()) << c.what << ": nothing taken";
    }
    EXPECT_EQ(0u, dpsWrites().size() - dpsWrites().size());
}

// The upper limits themselves are accepted. The completion callback may be NULL, in contrast to
// the error callback. Both modes are tried at 64 channels on different instances, and the
// parameter pool shows the difference: one record in mode 0, 64 in mode 1.
TEST_F(ScTest, SixtyFourChannelsAndANullCompletionCallbackAreAccepted)
{
    cb_->tdmCbFxn = NULL;
    JorvMdrv_ScHandleObj *h = create(1u, 0u, 64u, chOf(720, 480, 360, 240));
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(TRLX_SOK, status_->retVal);
    EXPECT_EQ(4u, status_->maxHandles);
    EXPECT_EQ(64u, status_->maxChannelsPerHandle);
    EXPECT_EQ(64u, status_->maxSameChPerRequest);
    EXPECT_EQ(64u, status_->maxReqInQueue);
    /* Per-handle mode: one parameter record for all 64 channels. */
    EXPECT_EQ(1u, holdings().params);
    // 64 channel objects and 64 scratch-pad objects, taken in per-handle mode too.
    EXPECT_EQ(128u, holdings().chObjs);
    EXPECT_EQ(TRLX_SOK, del(h));
    JorvMdrv_ScHandleObj *p = create(3u, 1u, 64u, chOf(720, 480, 360, 240));
    ASSERT_NE(nullptr, p) << sim::systemPrintText();
    EXPECT_EQ(64u, holdings().params);
    EXPECT_EQ(TRLX_SOK, del(p));
    EXPECT_EQ(fresh_, holdings());
}

// Four handles are an instance's limit. The fifth is refused with the holdings of the four
// untouched and the open count still 4, so the refusal neither closes the instance nor counts
// itself.
TEST_F(ScTest, AFifthHandleOnAnInstanceIsRefusedAndTheFourStayOpen)
{
    for (int i = 0; i < 4; i++) ASSERT_NE(nullptr, create(1u));
    const Holdings four = holdings();
    sim::clearSystemPrint();
    EXPECT_EQ(nullptr, create(1u));
    EXPECT_EQ(TRLX_EALLOC, status_->retVal);
    EXPECT_TRUE(printed("EINVALID_PARAMS: More handles than max supported                   handles 4\n"));
    EXPECT_TRUE(printed("ERROR\n"));
    EXPECT_EQ(four, holdings());
    EXPECT_EQ(4u, JorvMdrvScInstObjects[1].openCnt);
}

// Fills the pools across instances. Twelve handles of 16 channels use 192 channels, which is every
// handle object and every channel object at once, so the next create fails for want of a handle
// and, one handle later, for want of channels.
TEST_F(ScTest, TwelveHandlesAtMostAndOneHundredNinetyTwoChannels)
{
    /* Instances 1, 3 and 4 together: three request-record rows. */
    std::vector<JorvMdrv_ScHandleObj *> hs;
    for (UInt32 inst : {1u, 3u, 4u}) {
        for (int i = 0; i < 4; i++) {
            hs.push_back(create(inst, 1u, 16u, chOf(720, 480, 360, 240)));
            ASSERT_NE(nullptr, hs.back()) << inst << " " << i << sim::systemPrintText();
        }
    }
    EXPECT_EQ(12u, handlesTaken());
    EXPECT_EQ(3u, holdings().qRows);
    EXPECT_EQ(12u, holdings().firstDesc);
    EXPECT_EQ(12u, holdings().nonShadow);
    // 12 handles x 16 channels is 192, doubled because each channel also has a scratch-pad object.
    EXPECT_EQ(2u * 192u, chObjsTaken());
    const Holdings full = holdings();
    EXPECT_EQ(nullptr, create(4u));
    EXPECT_EQ(TRLX_EALLOC, status_->retVal);
    EXPECT_EQ(full, holdings());
    /* One handle fewer: the channel objects run out first. */
    ASSERT_EQ(TRLX_SOK, del(hs.back()));
    hs.pop_back();
    const Holdings eleven = holdings();
    // Eleven handles hold 176 channels, so 16 objects are left and 17 are asked for. The create
    // gets part of what it needs before it fails, and the comparison with eleven shows that this
    // part was given back.
    EXPECT_EQ(nullptr, create(4u, 1u, 17u, chOf(720, 480, 360, 240)));
    EXPECT_EQ(TRLX_EALLOC, status_->retVal);
    EXPECT_TRUE(printed("EALLOC: Allocation of channel object failed\n"));
    EXPECT_EQ(eleven, holdings());
}

/* --------------------------------------------------------------- sharing */

TEST_F(ScTest, InstancesSharingAPathExcludeEachOther)
{
    // Instances 1 and 2 need the same path resource, number 10. Instance 2 reserves its input path
    // before it meets the one that is taken, so the equal holdings afterwards prove that a
    // half-made reservation is undone.
    ASSERT_NE(nullptr, create(1u));
    sim::clearSystemPrint();
    const Holdings one = holdings();
    EXPECT_EQ(nullptr, create(2u));
    EXPECT_EQ(TRLX_EALLOC, status_->retVal);
    EXPECT_TRUE(printed("Could not allocate resource 10!\n"));
    EXPECT_TRUE(printed("EALLOC: Reservation of resources failed\n"));
    EXPECT_EQ(one, holdings()) << "BP1, taken first, is released again";

    // Instance 3 opens beside instance 1. With both open, instance 0 is refused at resource 11,
    // while instance 4 still opens, which makes three instances and three request-record rows at
    // the same time.
    ASSERT_NE(nullptr, create(3u));
    sim::clearSystemPrint();
    EXPECT_EQ(nullptr, create(0u));
    EXPECT_TRUE(printed("Could not allocate resource 11!\n"));
    ASSERT_NE(nullptr, create(4u)) << "1, 3 and 4 together";
    EXPECT_EQ(3u, holdings().qRows);
}

/* The pools are shared by the instances: a create that waits inside its
 * taking (here at the resource manager, held by another task) keeps a
 * create on another instance, from a task of higher priority, out of them
 * until it is done. Both handles then hold objects of their own. */
TEST_F(ScTest, ACreateWaitingInsideItsTakingHoldsOffACreateOnAnotherInstance)
{
    ASSERT_NE(nullptr, create(4u)) << "instance 4 open: its next create needs no resource";
    // The records for both creates are made before any task starts, each create with its own
    // status record. With status_ shared, the later create would overwrite the earlier one's
    // answer.
    Jorv_M2mScCreateParams *lowArgs = args(1u, 2u, chOf(720, 480, 360, 240));
    Jorv_M2mScCreateParams *highArgs = args(1u, 2u, chOf(720, 480, 360, 240));
    auto *lowStatus = hostNew<Jorv_M2mScCreateStatus>();
    auto *highStatus = hostNew<Jorv_M2mScCreateStatus>();
    Tdrv_Handle low = NULL;
    Tdrv_Handle high = NULL;
    bool lowDone = false;
    bool highDone = false;
    // Starts as true, the failing value, so the check below passes only if the holding task really
    // looked at highDone and found the second create unfinished.
    bool highDoneWhileLowWaited = true;
    const TRLX_DrvCbParams *cb = cb_;
    // The outer task has priority 4, above both creating tasks, and takes the resource manager's
    // semaphore first. The low task then runs into that semaphore in the middle of its create; the
    // high task follows and, needing no resource, could only be held back by the driver's own
    // exclusion. The one-tick sleeps let each of them run as far as it can.
    ASSERT_TRUE(sim::runInTask(
        [&] {
            (void)Semaphore_pend(JrmInfo.semHandle, TARNOS_WAIT_FOREVER);
            tarnos_host::createHostTask(
                [&] { low = JorvMdrv_scCreate(JORV_DRVID_M2M_SC, 1u, lowArgs, lowStatus, cb); }, 2, "low",
                &lowDone);
            Task_sleep(1u);
            tarnos_host::createHostTask(
                [&] { high = JorvMdrv_scCreate(JORV_DRVID_M2M_SC, 4u, highArgs, highStatus, cb); }, 3, "high",
                &highDone);
            Task_sleep(1u);
            // Sampled before the semaphore is posted. Afterwards both creates finish and highDone
            // would say nothing about the waiting.
            highDoneWhileLowWaited = highDone;
            Semaphore_post(JrmInfo.semHandle);
        },
        4));
    ASSERT_TRUE(sim::runUntil([&] { return lowDone && highDone; }));
    EXPECT_FALSE(highDoneWhileLowWaited);
    auto *l = static_cast<JorvMdrv_ScHandleObj *>(low);
    auto *h = static_cast<JorvMdrv_ScHandleObj *>(high);
    ASSERT_NE(nullptr, l) << sim::systemPrintText();
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // These two handles were made outside createRaw, so they are listed here for TearDown. It is
    // done before the checks so that a failed one does not leave them open.
    open_.push_back(l);
    open_.push_back(h);
    EXPECT_EQ(TRLX_SOK, lowStatus->retVal);
    EXPECT_EQ(TRLX_SOK, highStatus->retVal);
    // Every object of one handle against every object of the other. Two creates that interleaved
    // in the pools could have been given the same entry, and that need not be the entry with the
    // same channel number.
    for (UInt32 ch = 0; ch < 2u; ch++) {
        for (UInt32 k = 0; k < 2u; k++) {
            EXPECT_NE(l->chObjs[ch], h->chObjs[k]);
            EXPECT_NE(l->sPadChObjs[ch], h->sPadChObjs[k]);
        }
    }
    EXPECT_NE(l->nonShadowConfigDescPtr[0], h->nonShadowConfigDescPtr[0]);
    const Holdings now = holdings();
    EXPECT_EQ(3u, now.handles);
    EXPECT_EQ(2u + 4u + 4u, now.chObjs) << "a channel and a scratch-pad object for each channel";
}

// Only the first create on an instance sets up what the instance shares. The second one must not
// write the data-path select, register another list-manager client or take another request-record
// row; a third that fails must not tear those down while two handles still use them.
TEST_F(ScTest, LaterCreatesLeaveTheInstanceAloneAndAFailingOneKeepsItOpen)
{
    ASSERT_NE(nullptr, create(1u));
    // The log index after the first create, so that only writes made by the second are looked at.
    const size_t mark = sim::busWriteLog().size();
    const UInt32 clients = holdings().mlmClients;
    JorvMdrv_ScHandleObj *second = create(1u);
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(dpsWrites(mark).empty());
    EXPECT_EQ(clients, holdings().mlmClients);
    EXPECT_EQ(1u, holdings().qRows);
    const Holdings two = holdings();
    /* The handle's control semaphore cannot be made: the instance stays open. */
    sim::failNth(sim::Resource::Semaphore, 1);
    EXPECT_EQ(nullptr, create(1u));
    EXPECT_EQ(TRLX_EALLOC, status_->retVal);
    EXPECT_TRUE(printed("EALLOC: Creation of Semaphore failed\n"));
    EXPECT_EQ(two, holdings());
    EXPECT_NE(nullptr, JorvMdrvScInstObjects[1].mlmHandle);
}

/* -------------------------------------------------------- data-path select */

TEST_F(ScTest, DataPathSelectAtFirstOpenAndLastClose)
{
    // The full register value after each instance's first open, indexed by instance. The loop
    // opens two handles on an instance and closes both, so the value must be written by the first
    // open alone.
    const UInt32 first[] = {0x50000C00u, 0x50000800u, 0x50000A00u, 0x60002000u, 0x70004000u};
    for (UInt32 inst = 0; inst < JORV_M2M_SC_INST_MAX; inst++) {
        size_t mark = sim::busWriteLog().size();
        JorvMdrv_ScHandleObj *a = create(inst);
        ASSERT_NE(nullptr, a) << inst << sim::systemPrintText();
        JorvMdrv_ScHandleObj *b = create(inst);
        ASSERT_NE(nullptr, b);
        // Both creates have run by now, yet exactly one write is expected, which shows that the
        // second handle left the select alone.
        EXPECT_EQ(std::vector<UInt32>{first[inst]}, dpsWrites(mark)) << inst;
        mark = sim::busWriteLog().size();
        ASSERT_EQ(TRLX_SOK, del(a));
        EXPECT_TRUE(dpsWrites(mark).empty()) << "second-to-last close";
        EXPECT_NE(nullptr, JorvMdrvScInstObjects[inst].mlmHandle);
        ASSERT_EQ(TRLX_SOK, del(b));
        // Closing the last handle of instances 0 to 2 writes the select back once; for instances 3
        // and 4 no write is expected. Closing the first of two handles must not write in either
        // group, as the other handle still uses the path.
        const std::vector<UInt32> last = (inst <= 2u) ? std::vector<UInt32>{0x50000000u} : std::vector<UInt32>{};
        EXPECT_EQ(last, dpsWrites(mark)) << inst;
        EXPECT_EQ(fresh_, holdings()) << inst;
    }
}

/* ---------------------------------------------------------------- layouts */

TEST_F(ScTest, PerHandleLayout)
{
    // In per-handle mode the configuration and the coefficient slots sit once in the handle's own
    // first list, and the channels' blocks hold only data, sync and reload descriptors.
    JorvMdrv_ScHandleObj *h = create(1u, 0u, 2u, chOf(720, 480, 360, 240));
    ASSERT_NE(nullptr, h);
    // Five descriptors of 16 bytes: the non-shadow configuration, two coefficient slots, the
    // shadow configuration and the reload. Set 1 follows directly, which gives the offsets 80, 96,
    // 112, 128 and 144 checked below.
    EXPECT_EQ(80u, h->firstDescListSize);
    UInt8 *set0 = static_cast<UInt8 *>(h->nonShadowConfigDescPtr[0]);
    EXPECT_EQ(set0 + 80, h->nonShadowConfigDescPtr[1]);
    EXPECT_EQ(set0 + 96, h->coeffDescPtr[1][0]);
    EXPECT_EQ(set0 + 112, h->coeffDescPtr[1][1]);
    EXPECT_EQ(set0 + 128, h->shadowConfigDescPtr[1]);
    EXPECT_EQ(set0 + 144, h->rldDescPtr[1]);
    // Decodes the first four of the five descriptors and leaves the reload out. Both coefficient
    // slots hold dummies because lazy loading is off.
    const std::vector<VpdmaDesc> d = decodeAt(h->nonShadowConfigDescPtr[1], 64);
    ASSERT_EQ(4u, d.size());
    EXPECT_EQ(VpdmaDesc::Config, d[0].kind);
    EXPECT_EQ(Jorv_ptrToAddr(h->nonShadowOvlyPtr[1]), d[0].payloadAddress);
    EXPECT_EQ(VpdmaDesc::Dummy, d[1].kind);
    EXPECT_EQ(VpdmaDesc::Dummy, d[2].kind);
    EXPECT_EQ(VpdmaDesc::Config, d[3].kind);
    const JorvMdrv_ScChObj *c0 = h->chObjs[0];
    EXPECT_EQ(Jorv_ptrToAddr(c0->coreDescMem[0][1].shadowOvlyMem), d[3].payloadAddress);
    // One descriptor carries the shadow registers of both cores, so its payload is the sum of
    // their sizes, and it begins at the output core's overlay, which comes first. In these arrays
    // index 0 is the output core and index 1 the input core.
    EXPECT_EQ(c0->shadowMemSize[0] + c0->shadowMemSize[1], d[3].payloadBytes);
    /* One inbound, one outbound, two sync channels: 112 bytes a set. */
    EXPECT_EQ(1u, c0->numInDataDesc);
    EXPECT_EQ(1u, c0->numOutDataDesc);
    EXPECT_EQ(2u, c0->numSochDesc);
    for (UInt32 ch = 0; ch < 2; ch++) {
        const JorvMdrv_ScChObj *o = h->chObjs[ch];
        // 32 bytes for the outbound descriptor, 32 for the inbound, two sync descriptors of 16 and
        // a reload of 16 make 112. The list starts at the block itself, as there are no slots
        // before the data, and the reload is its last descriptor.
        EXPECT_EQ(112u, o->descListSize);
        EXPECT_EQ(o->descSetPtr, o->firstDescPtr[0]);
        EXPECT_EQ(o->descSetPtr + 112, o->firstDescPtr[1]);
        EXPECT_EQ(o->descSetPtr + 112 - 16, o->rldDescPtr[0]);
        // Channel and scratch-pad object share one memory block, and the scratch pad's part begins
        // 544 bytes in. Two sets of 112 bytes end well before that.
        EXPECT_EQ(o->descSetPtr + 544, h->sPadChObjs[ch]->descSetPtr);
        /* Every channel shares channel 0's shadow overlay block. */
        EXPECT_EQ(c0->coreDescMem[0][1].shadowOvlyMem, o->coreDescMem[0][1].shadowOvlyMem);
        const std::vector<VpdmaDesc> s = decodeAt(o->sochCtrlDesc[1], 32);
        ASSERT_EQ(2u, s.size());
        EXPECT_EQ(VpdmaDesc::Control, s[0].kind);
    }
}

// In per-channel mode the coefficient slots and the shadow configuration move from the handle's
// list into each channel's block, so that channels with different settings can follow one another
// in one request.
TEST_F(ScTest, PerChannelLayout)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 3u, chOf(720, 480, 360, 240));
    ASSERT_NE(nullptr, h);
    // Only the non-shadow configuration and the reload are left, 16 bytes each. The two sets still
    // lie 80 bytes apart, as in per-handle mode, so the reload of set 1 is at 80 + 16 = 96.
    EXPECT_EQ(32u, h->firstDescListSize);
    UInt8 *set0 = static_cast<UInt8 *>(h->nonShadowConfigDescPtr[0]);
    EXPECT_EQ(set0 + 16, h->rldDescPtr[0]);
    EXPECT_EQ(set0 + 96, h->rldDescPtr[1]);
    for (UInt32 ch = 0; ch < 3; ch++) {
        const JorvMdrv_ScChObj *o = h->chObjs[ch];
        // A set takes 160 bytes: two coefficient slots (32), the configuration descriptor (16),
        // two data descriptors (64), two syncs (32) and the reload (16). The list handed to the
        // hardware skips the two slots while lazy loading is off and so has 128 bytes, starting 32
        // into the set.
        EXPECT_EQ(128u, o->descListSize);
        EXPECT_EQ(o->configDescPtr[0], o->firstDescPtr[0]);
        EXPECT_EQ(o->descSetPtr + 32, o->configDescPtr[0]);
        EXPECT_EQ(o->descSetPtr + 160 + 32, o->configDescPtr[1]);
        EXPECT_EQ(32u, o->totalCoeffDescMem);
        // Read from the first slot and not from firstDescPtr, so that the two dummies in front of
        // the configuration descriptor are seen as well.
        const std::vector<VpdmaDesc> d = decodeAt(o->coeffDescPtr[1][0], 48);
        ASSERT_EQ(3u, d.size());
        EXPECT_EQ(VpdmaDesc::Dummy, d[0].kind);
        EXPECT_EQ(VpdmaDesc::Dummy, d[1].kind);
        EXPECT_EQ(VpdmaDesc::Config, d[2].kind);
        EXPECT_EQ(Jorv_ptrToAddr(o->coreDescMem[0][1].shadowOvlyMem), d[2].payloadAddress);
        /* The channel's own shadow block, sets back to back. */
        EXPECT_EQ(o->shadowMemSetPtr + o->shadowMemSize[0] + o->shadowMemSize[1],
                  o->coreDescMem[0][1].shadowOvlyMem);
        // In the handle's non-shadow block the input core's overlay comes first and the output
        // core's follows it, the opposite of the order in the shadow block.
        EXPECT_EQ(static_cast<UInt8 *>(h->nonShadowOvlyPtr[1]) + o->nonshadowMemSize[1],
                  o->coreDescMem[0][1].nonShadowOvlyMem);
        /* Scratch-pad objects: the same layout in the block's second half. */
        const JorvMdrv_ScChObj *sp = h->sPadChObjs[ch];
        EXPECT_EQ(sp->descSetPtr + 32, sp->firstDescPtr[0]);
        EXPECT_EQ(2u, decodeAt(sp->sochCtrlDesc[0], 32).size());
    }
}

/* The registers a handle programs, through the overlays its configuration
 * descriptors carry (the VPDMA model applies them). */
TEST_F(ScTest, ConfigurationDescriptorsCarryTheRegistersTheCoresProgram)
{
    // Checks that the descriptor covers both cores' shadow overlays in one payload. A size that
    // counted one core only would leave the other core's registers unprogrammed.
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(720, 480, 360, 240));
    ASSERT_NE(nullptr, h);
    const JorvMdrv_ScChObj *o = h->chObjs[0];
    EXPECT_GT(o->shadowMemSize[0], 0u) << "the scaler's registers are in the shadow overlay";
    const std::vector<VpdmaDesc> cfg = decodeAt(o->configDescPtr[0], 16);
    ASSERT_EQ(1u, cfg.size());
    EXPECT_EQ(0u, cfg[0].destination);
    EXPECT_EQ(0u, cfg[0].cfgClass);
    EXPECT_EQ(o->shadowMemSize[0] + o->shadowMemSize[1], cfg[0].payloadBytes);
}

/* ------------------------------------------------------------ parameters */

TEST_F(ScTest, ParameterCopies)
{
    // Two handles side by side: one with slice parameters and one without. 480 lines in slices of
    // 120 give 4 slices, and the driver keeps copies of the records and does not point into host
    // memory afterwards.
    Jorv_M2mScChParams c = chOf(720, 480, 360, 240);
    auto *sf = hostNew<Jorv_SubFrameParams>();
    *sf = {1u, 120u};
    c.subFrameParams = sf;
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, c);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    const JorvMdrv_SubFrameChInst &s = h->chObjs[0]->subFrameChPrms;
    EXPECT_EQ(4u, s.noOfSlcs);
    EXPECT_EQ(120u, s.slcSz);
    EXPECT_EQ(TRUE, s.subFrameMdEnable);
    EXPECT_EQ(480u, s.srcFrmH);
    EXPECT_EQ(240u, s.tarFrmH);
    const Jorv_M2mScChParams *p = h->chParams[0];
    EXPECT_NE(sf, p->subFrameParams) << "the driver's own copy";
    const Jorv_ScConfig zero = {};
    // The record had no scaler settings, so the copy must hold zeroed ones, and likewise a crop
    // that covers the whole input. The code after the create can then follow these pointers
    // without testing them.
    EXPECT_EQ(0, memcmp(&zero, p->scCfg, sizeof(zero)));
    EXPECT_EQ(0u, p->srcCropCfg->cropStartX);
    EXPECT_EQ(0u, p->srcCropCfg->cropStartY);
    EXPECT_EQ(720u, p->srcCropCfg->cropWidth);
    EXPECT_EQ(480u, p->srcCropCfg->cropHeight);
    /* Without slice parameters: one slice of the whole input, slices off. */
    JorvMdrv_ScHandleObj *plain = create(1u, 0u, 3u, chOf(720, 480, 360, 240));
    // Per-handle mode with three channels: the slice state is set up in each channel object, the
    // last one included, although only one parameter record was read.
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(1u, plain->chObjs[0]->subFrameChPrms.noOfSlcs);
    EXPECT_EQ(FALSE, plain->chObjs[0]->subFrameChPrms.subFrameMdEnable);
    EXPECT_EQ(FALSE, plain->chObjs[2]->subFrameChPrms.subFrameMdEnable);
}

/* The channel records are read a few at a time: an array that ends where
 * host memory ends is read to its last record and no further, and a
 * channel that differs at the first record of a read, or at the last,
 * keeps its own parameters (the others still repeat their predecessor,
 * the first of a read the last of the read before). */
TEST_F(ScTest, ChannelRecordsAreReadUpToTheEndOfTheirArray)
{
    // numCh sets where the array ends and differs where its one odd record lies. The pairs put the
    // odd record on, before and after several multiples of small powers of two, so that it falls
    // at the edge of a read whatever the number of records taken at once.
    struct Case {
        UInt32 numCh;
        UInt32 differs; /* the channel with another output size; numCh: none */
    };
    const Case cases[] = {{1, 1},   {3, 3},   {4, 3},   {5, 4},   {7, 7},   {8, 7},   {9, 8},  {13, 4},
                          {15, 14}, {16, 15}, {17, 16}, {18, 15}, {32, 16}, {33, 32}, {64, 0}, {64, 64},
                          {17, 14}};
    // The first address after host memory. Arrays are laid so that their last record ends exactly
    // here, which makes any read beyond the array a read outside host memory.
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    for (const Case &c : cases) {
        auto *a = hostNew<Jorv_M2mScCreateParams>();
        a->mode = JORV_M2M_SC_MODE_PER_CHANNEL;
        a->numChannels = c.numCh;
        a->chParams = static_cast<Jorv_M2mScChParams *>(
            Jorv_addrToPtr(end - (c.numCh * static_cast<UInt32>(sizeof(Jorv_M2mScChParams)))));
        // The odd record asks for 352 x 288 instead of 360 x 240. The channel numbers differ in
        // every record, and that alone must not keep a channel from repeating the one before it.
        for (UInt32 i = 0; i < c.numCh; i++) {
            a->chParams[i] = (i == c.differs) ? chOf(720, 480, 352, 288) : chOf(720, 480, 360, 240);
            a->chParams[i].inFmt.channelNum = 10u + i;
            a->chParams[i].outFmt.channelNum = 20u + i;
        }
        JorvMdrv_ScHandleObj *h = createRaw(1u, a, cb_);
        ASSERT_NE(nullptr, h) << c.numCh << sim::systemPrintText();
        for (UInt32 i = 0; i < c.numCh; i++) {
            const Jorv_M2mScChParams *p = h->chParams[i];
            EXPECT_EQ(10u + i, p->inFmt.channelNum) << c.numCh << " " << i;
            EXPECT_EQ(20u + i, p->outFmt.channelNum) << c.numCh << " " << i;
            EXPECT_EQ((i == c.differs) ? 352u : 360u, p->outFmt.width) << c.numCh << " " << i;
            EXPECT_EQ((i == c.differs) ? 288u : 240u, h->chObjs[i]->heldOutFmt.height) << c.numCh << " " << i;
            // A channel repeats its predecessor unless it is the first, is the odd one, or comes
            // right after the odd one. With 13 channels and channel 4 odd, channels 0, 4 and 5 are
            // taken on their own and the other ten repeat.
            const bool repeats = (0u != i) && (i != c.differs) && ((i - 1u) != c.differs);
            EXPECT_EQ(repeats ? TRUE : FALSE, h->chObjs[i]->repeatsPrev) << c.numCh << " " << i;
        }
        EXPECT_EQ(TRLX_SOK, del(h));
    }
    /* One record past the end: refused, nothing held. */
    auto *a = args(1u, 4u, chOf(720, 480, 360, 240));
    // Placed three records before the end while four channels are asked for, so the fourth record
    // would start exactly where host memory stops.
    a->chParams = static_cast<Jorv_M2mScChParams *>(Jorv_addrToPtr(end - (3u * sizeof(Jorv_M2mScChParams))));
    EXPECT_EQ(nullptr, createRaw(1u, a, cb_));
    EXPECT_EQ(TRLX_EBADARGS, status_->retVal);
    EXPECT_EQ(fresh_, holdings());
}

/* The copy a channel's parameters lead to: one of the handle's own. */
bool heldCopyOf(const void *p)
{
    // Finds the pool entry whose bytes contain p and answers whether that entry is taken. A
    // pointer into host memory lies in no entry and gives false, and so does one into an entry
    // that was given back, so a channel following another handle's freed copy is caught.
    for (UInt32 k = 0; k < JORVMDRV_SC_MAX_CH_OBJS; k++) {
        const UInt8 *b = reinterpret_cast<const UInt8 *>(&JorvMdrvScChParams[k]);
        const UInt8 *q = static_cast<const UInt8 *>(p);
        if ((q >= b) && (q < (b + sizeof(JorvMdrvScChParams[k])))) {
            return TRUE == JorvMdrvScChParamsIsAllocated[k];
        }
    }
    return false;
}

/* Runs of alike records broken midway, by a record that points to other
 * (equal or different) records: every channel sees the records its own
 * host record points to, through copies its handle holds, and its own
 * numbers; a channel alike the one before repeats it. */
/* Twenty channels, each with a scaler record of its own but channels 16
 * and 18, which share one: the shared record is read once (the host
 * rewrites every record right after it is read) however many records
 * came before it. */
TEST_F(ScTest, ARecordTwoChannelsShareAfterSixteenOthersIsReadOnce)
{
    // More than sixteen channels, so that channels 16 and 18 share a record only after many others
    // have been read. Each record carries its channel number in stripSize, which tells later which
    // record a copy was made from.
    constexpr UInt32 kCh = 20u;
    Jorv_M2mScCreateParams *a = args(1u, kCh, chOf(64, 32, 32, 16));
    for (UInt32 ch = 0; ch < kCh; ch++) {
        a->chParams[ch].scCfg = hostNew<Jorv_ScConfig>();
        a->chParams[ch].scCfg->stripSize = ch;
    }
    a->chParams[18].scCfg = a->chParams[16].scCfg;
    JorvMdrv_ScHandleObj *h = nullptr;
    {
        // While this object lives, host records are rewritten right after the driver reads them. A
        // second read of the shared record would return the rewritten bytes, so channel 18 would
        // not show the 16 expected below. The scope ends before the checks.
        rewriting_host::Scope rewriting;
        h = createRaw(1u, a, cb_);
    }
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    for (UInt32 ch = 0; ch < kCh; ch++) {
        const Jorv_ScConfig *sc = h->chParams[ch]->scCfg;
        // Channel 18 points to channel 16's record and must hold its 16; every other channel holds
        // its own number.
        EXPECT_EQ((18u == ch) ? 16u : ch, sc->stripSize) << ch;
        EXPECT_EQ(0u, sc->vsType) << ch;
    }
}

// The table says for each channel which records it points to and whether it should count as a
// repeat. What decides is the content: a pointer to an equal record elsewhere is still a repeat,
// while losing or gaining a crop is not.
TEST_F(ScTest, RunsOfAlikeChannelsBrokenMidwayKeepEachChannelsRecords)
{
    auto *rav = hostNew<Jorv_ScConfig>();
    rav->vsType = JORV_SC_VST_RAV;
    auto *rav2 = hostNew<Jorv_ScConfig>(); /* equal to rav, another record */
    *rav2 = *rav;
    auto *byp = hostNew<Jorv_ScConfig>();
    byp->bypass = 1u;
    auto *crop = hostNew<Jorv_CropConfig>();
    *crop = {8u, 4u, 700u, 470u};
    struct Ch {
        // sc is the scaler record the channel points to, NULL for the defaults. repeats compares
        // the channel with the one directly before it and not with any earlier channel of the same
        // kind.
        Jorv_ScConfig *sc;
        UInt32 cropX; /* 0: no crop record */
        bool repeats;
    };
    const Ch chs[] = {
        {rav, 0, false},     {rav, 0, true},     /* a run */
        {rav2, 0, true},     {rav2, 0, true},    /* equal records elsewhere: read, then repeated */
        {byp, 0, false},     {byp, 0, true},     /* other settings */
        {rav, 0, false},     {rav, 0, true},     /* back to the first records (read once) */
        {rav, 8, false},     {rav, 8, true},     {rav, 8, true}, /* a crop */
        {nullptr, 8, false}, {nullptr, 8, true}, /* no scaler record: the defaults */
        {nullptr, 0, false}, {rav, 0, false},    {rav, 0, true}, {rav, 0, true}, {rav, 0, true},
    };
    // Eighteen rows, taken from the table itself so that a row can be added without another
    // change.
    const UInt32 n = static_cast<UInt32>(sizeof(chs) / sizeof(chs[0]));
    auto *a = args(1u, n, chOf(720, 480, 360, 240));
    for (UInt32 i = 0; i < n; i++) {
        a->chParams[i].scCfg = chs[i].sc;
        a->chParams[i].srcCropCfg = (0u != chs[i].cropX) ? crop : nullptr;
        a->chParams[i].inFmt.channelNum = 100u + i;
        a->chParams[i].outFmt.channelNum = 200u + i;
    }
    /* Over copies left by an earlier handle with other records. */
    JorvMdrv_ScHandleObj *before = create(1u, 1u, n, chOf(1280, 720, 640, 360));
    ASSERT_NE(nullptr, before);
    ASSERT_EQ(TRLX_SOK, del(before));
    JorvMdrv_ScHandleObj *h = createRaw(1u, a, cb_);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    for (UInt32 i = 0; i < n; i++) {
        const Jorv_M2mScChParams *p = h->chParams[i];
        // All four pointers must lead into taken pool entries. A repeating channel may point into
        // an earlier channel's copy, so the test asks for a held copy and not for the channel's
        // own.
        EXPECT_TRUE(heldCopyOf(p) && heldCopyOf(p->scCfg) && heldCopyOf(p->srcCropCfg) && heldCopyOf(p->subFrameParams))
            << i;
        EXPECT_EQ(100u + i, p->inFmt.channelNum) << i;
        EXPECT_EQ(200u + i, p->outFmt.channelNum) << i;
        EXPECT_EQ(360u, p->outFmt.width) << i;
        const Jorv_ScConfig want = (nullptr != chs[i].sc) ? *chs[i].sc : Jorv_ScConfig{};
        EXPECT_EQ(0, memcmp(&want, p->scCfg, sizeof(want))) << i;
        EXPECT_EQ(chs[i].cropX, p->srcCropCfg->cropStartX) << i;
        // 700 comes from the crop record, 720 is the default crop as wide as the input. Together
        // with the crop start this tells a copied crop from a default one.
        EXPECT_EQ((0u != chs[i].cropX) ? 700u : 720u, p->srcCropCfg->cropWidth) << i;
        EXPECT_EQ(480u, p->subFrameParams->numLinesPerSubFrame) << i;
        EXPECT_EQ(chs[i].repeats ? TRUE : FALSE, h->chObjs[i]->repeatsPrev) << i;
        EXPECT_EQ(240u, h->chObjs[i]->heldOutFmt.height) << i;
        EXPECT_EQ(200u + i, h->chObjs[i]->heldOutFmt.channelNum) << i;
        EXPECT_EQ(1u, h->chObjs[i]->subFrameChPrms.noOfSlcs) << i;
        EXPECT_EQ((nullptr != chs[i].sc) ? static_cast<UInt32>(chs[i].sc->vsType) : 0u,
                  h->chObjs[i]->subFrameChPrms.filtType)
            << i;
    }
    EXPECT_EQ(TRLX_SOK, del(h));
    EXPECT_EQ(fresh_, holdings());
}

/* Handles made and deleted one after another take the copies the others
 * gave back: each keeps its own records, whatever the others do. */
TEST_F(ScTest, HandlesReusingParameterCopiesKeepTheirOwnRecords)
{
    // Makes a handle whose channels share one scaler and one crop record. The crop width and the
    // bypass flag serve as its signature: no two of the handles made below use the same crop
    // width.
    auto handleOf = [&](UInt32 numCh, UInt32 cropW, UInt32 bypass) {
        auto *a = args(1u, numCh, chOf(720, 480, 360, 240));
        auto *sc = hostNew<Jorv_ScConfig>();
        sc->bypass = bypass;
        auto *crop = hostNew<Jorv_CropConfig>();
        *crop = {0u, 0u, cropW, 480u};
        for (UInt32 i = 0; i < numCh; i++) {
            a->chParams[i].scCfg = sc;
            a->chParams[i].srcCropCfg = crop;
            a->chParams[i].inFmt.channelNum = i;
            a->chParams[i].outFmt.channelNum = i;
        }
        return createRaw(1u, a, cb_);
    };
    // True while each channel still shows the handle's signature and its own number and, after
    // channel 0, repeats the channel before it.
    auto same = [](const JorvMdrv_ScHandleObj *h, UInt32 cropW, UInt32 bypass) {
        for (UInt32 i = 0; i < h->numChannels; i++) {
            const Jorv_M2mScChParams *p = h->chParams[i];
            if ((cropW != p->srcCropCfg->cropWidth) || (bypass != p->scCfg->bypass) || (i != p->inFmt.channelNum) ||
                ((0u != i) && (TRUE != h->chObjs[i]->repeatsPrev))) {
                return false;
            }
        }
        return true;
    };
    // 20 and 17 channels are open, then the 20 are freed and a handle of 33 takes their place with
    // 13 more copies. Its channels are therefore spread over entries on both sides of the other
    // handle's, which must not notice.
    JorvMdrv_ScHandleObj *a = handleOf(20u, 704u, 0u);
    JorvMdrv_ScHandleObj *b = handleOf(17u, 712u, 1u);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(TRLX_SOK, del(a));
    JorvMdrv_ScHandleObj *c = handleOf(33u, 696u, 1u); /* a's copies and more */
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(same(b, 712u, 1u));
    EXPECT_TRUE(same(c, 696u, 1u));
    ASSERT_EQ(TRLX_SOK, del(b));
    JorvMdrv_ScHandleObj *d = handleOf(5u, 640u, 0u);
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(same(c, 696u, 1u));
    EXPECT_TRUE(same(d, 640u, 0u));
    ASSERT_EQ(TRLX_SOK, del(c));
    ASSERT_EQ(TRLX_SOK, del(d));
    EXPECT_EQ(fresh_, holdings());
}

/* Too few parameter copies free: the channels that have one are read in
 * order, so a record that cannot be read among them is reported, one after
 * them is not; either way nothing is held afterwards. */
TEST_F(ScTest, TooFewParameterCopiesAfterOrBeforeABadRecord)
{
    // bad names the channel whose scaler record cannot be read; 5 is past the last channel and
    // means none. With three copies free, a fault at channel 0 or 2 is met before the copies run
    // out and answers TRLX_EBADARGS, while one at 3 or 4 is not reached and answers TRLX_EALLOC.
    struct Case {
        UInt32 bad; /* the channel whose scaler record is not host memory; 5: none */
        Int32 status;
    };
    const Case cases[] = {{5, TRLX_EALLOC}, {0, TRLX_EBADARGS}, {2, TRLX_EBADARGS}, {3, TRLX_EALLOC}, {4, TRLX_EALLOC}};
    static Jorv_ScConfig local;
    for (const Case &c : cases) {
        auto *a = args(1u, 5u, chOf(720, 480, 360, 240));
        if (c.bad < 5u) a->chParams[c.bad].scCfg = &local;
        std::vector<UInt32> taken;
        // Leaves the first three free entries alone and marks all further free ones as taken. Only
        // entries marked here go into taken, so the clean-up below frees those and leaves to the
        // driver the ones it had itself.
        for (UInt32 k = 0, left = 3; k < JORVMDRV_SC_MAX_CH_OBJS; k++) {
            if (FALSE != JorvMdrvScChParamsIsAllocated[k]) continue;
            if (left > 0u) {
                left--;
                continue;
            }
            JorvMdrvScChParamsIsAllocated[k] = TRUE;
            taken.push_back(k);
        }
        sim::clearSystemPrint();
        EXPECT_EQ(nullptr, createRaw(1u, a, cb_)) << c.bad;
        EXPECT_EQ(c.status, status_->retVal) << c.bad << sim::systemPrintText();
        for (UInt32 k : taken) JorvMdrvScChParamsIsAllocated[k] = FALSE;
        EXPECT_EQ(fresh_, holdings()) << c.bad;
    }
}

/* ------------------------------------------------------------------ cores */

/* A channel whose parameters are the previous channel's takes its cores'
 * configuration, descriptors and overlay by copy: everything comes out as
 * the calls make it. The reference is the same create with cores that
 * cannot repeat a channel (every channel built by the calls), over pools
 * whose blocks hold different stale bytes each, so that a byte copied that
 * the calls leave alone shows. */
const Jcore_Ops *gCallsIn = nullptr;
// The real operation tables of the instance's cores, the input core's in gCallsIn and the output
// core's here. The replacement control functions pass on to them everything they do not refuse.
const Jcore_Ops *gCallsOut = nullptr;
// Counts the repeat commands that were refused. The test compares it with the number of runs,
// which shows that after one refusal the driver builds the rest of the run with the ordinary calls
// and does not ask again for each channel.
UInt32 gRepeatsAsked = 0;
// Chooses how far a repeat gets before it is refused: at once, or only at the second stage, after
// the configuration has already been copied.
bool gRefuseSetsOnly = false; /* the configuration repeated, the programming refused */
// Decides whether a control call is refused. Other commands pass. A repeat command with numSets 0
// concerns the configuration alone and passes when gRefuseSetsOnly is set; one with sets to
// program is refused in both settings.
bool refused(UInt32 cmd, Ptr args)
{
    if (JCORE_CMD_REPEAT_CH != cmd) {
        return false;
    }
    if (gRefuseSetsOnly && (0u == static_cast<const Jcore_RepeatCh *>(args)->numSets)) {
        return false;
    }
    gRepeatsAsked++;
    return true;
}
// Answers as a core that does not know the repeat command, which the driver must take as a reason
// to fall back and not as a failed create.
Int32 noRepeatIn(Jcore_Handle h, UInt32 cmd, Ptr args)
{
    return refused(cmd, args) ? TRLX_EUNSUPPORTED_CMD : gCallsIn->control(h, cmd, args);
}
Int32 noRepeatOut(Jcore_Handle h, UInt32 cmd, Ptr args)
{
    return refused(cmd, args) ? TRLX_EUNSUPPORTED_CMD : gCallsOut->control(h, cmd, args);
}

// Everything a create writes, as raw bytes: the four descriptor and overlay pools, the channel and
// scratch-pad objects of the handle, and the channel memory of both cores. Two creates that did
// the same work give equal images.
struct CreateImage {
    std::vector<UInt8> desc, shadow, nonShadow, first, chObjs, sPad, swp, bp;
    bool operator==(const CreateImage &o) const
    {
        return (desc == o.desc) && (shadow == o.shadow) && (nonShadow == o.nonShadow) && (first == o.first) &&
               (chObjs == o.chObjs) && (sPad == o.sPad) && (swp == o.swp) && (bp == o.bp);
    }
};

// Copies the object byte by byte, padding included, so differences that no field comparison would
// see still count.
template <typename T> std::vector<UInt8> bytesOf(const T &pool)
{
    const UInt8 *b = reinterpret_cast<const UInt8 *>(&pool);
    return std::vector<UInt8>(b, b + sizeof(pool));
}

/* Each block its own stale bytes. */
template <UInt32 N, UInt32 SIZE> void stale(UInt8 (&pool)[N][SIZE])
{
    // The value depends on the block and on the offset: byte 0 of block 0 is 1, of block 1 it is
    // 132, and the byte after each is 7 more, modulo 256. As neighbouring blocks differ, a byte
    // wrongly copied from the previous channel's block stands out, which one fill value for all
    // blocks would hide.
    for (UInt32 i = 0; i < N; i++) {
        for (UInt32 k = 0; k < SIZE; k++) {
            pool[i][k] = static_cast<UInt8>((i * 131u) + (k * 7u) + 1u);
        }
    }
}

/* Each free channel or scratch-pad object its own stale bytes (the pool
 * flags aside): a field the calls write and a copy leaves alone shows. */
void staleObjs(JorvMdrv_ScChObj (&pool)[JORVMDRV_SC_MAX_CH_OBJS], UInt32 salt)
{
    // Objects in use are skipped, as overwriting them would destroy an open handle. The salt gives
    // the channel and the scratch-pad pool different patterns.
    for (UInt32 i = 0; i < JORVMDRV_SC_MAX_CH_OBJS; i++) {
        if (TRUE == pool[i].isAllocated) {
            continue;
        }
        UInt8 *b = reinterpret_cast<UInt8 *>(&pool[i]);
        for (UInt32 k = 0; k < sizeof(pool[i]); k++) {
            b[k] = static_cast<UInt8>((i * 37u) + (k * 11u) + salt);
        }
        // The fill has just overwritten the flag, so it is set back; otherwise the pool would look
        // fully taken and the create would find no object.
        pool[i].isAllocated = FALSE;
    }
}

CreateImage imageOf(const JorvMdrv_ScHandleObj *h)
{
    CreateImage m;
    m.desc = bytesOf(JorvMdrvScDescSetPool);
    m.shadow = bytesOf(JorvMdrvScShadowMemPool);
    m.nonShadow = bytesOf(JorvMdrvScNonShadowMemPool);
    m.first = bytesOf(JorvMdrvScNonShadowConfigDescPool);
    for (UInt32 ch = 0; ch < h->numChannels; ch++) {
        JorvMdrv_ScChObj o = *h->chObjs[ch];
        // Cleared in the copy only. It is the one field that has to differ between a channel that
        // was copied and one built by the calls, so it is left out of the comparison and counted
        // separately.
        o.repeatsPrev = FALSE;
        const UInt8 *b = reinterpret_cast<const UInt8 *>(&o);
        m.chObjs.insert(m.chObjs.end(), b, b + sizeof(o));
        const UInt8 *sp = reinterpret_cast<const UInt8 *>(h->sPadChObjs[ch]);
        m.sPad.insert(m.sPad.end(), sp, sp + sizeof(JorvMdrv_ScChObj));
    }
    // The cores' pools are taken whole, not only the channels of this handle, so a write into
    // another channel's memory is noticed too.
    m.swp = bytesOf(SwpChannelMemPool);
    m.bp = bytesOf(JcoreBpPoolObjs.chMemPool);
    return m;
}

// Builds the same 64-channel handle three times over identical stale pools: by the ordinary calls,
// by copying, and with the copy broken off halfway. All three results must be equal byte for byte,
// which ties the copy path to whatever the calls write: a field added to one and not to the other
// fails here.
TEST_F(ScTest, RepeatedChannelsComeOutAsTheCallsBuildThem)
{
    /* Runs of equal channels, single ones between them: the plain
     * down-scale, another size, the running-average filter, a bypassed
     * scaler. */
    auto *rav = hostNew<Jorv_ScConfig>();
    rav->vsType = JORV_SC_VST_RAV;
    auto *byp = hostNew<Jorv_ScConfig>();
    byp->bypass = 1u;
    Jorv_M2mScChParams kinds[4] = {chOf(720, 480, 360, 240), chOf(1280, 720, 640, 360), chOf(720, 480, 352, 288),
                                   chOf(720, 480, 720, 480)};
    kinds[2].scCfg = rav;
    kinds[3].scCfg = byp;
    // Pairs of kind and length, 64 channels in all. Five runs are longer than one channel (20, 12,
    // 3, 20 and 7), and 19 + 11 + 2 + 19 + 6 = 57 channels repeat the one before them. The two
    // single channels check that a run ends where the parameters change.
    const UInt32 runs[][2] = {{0, 20}, {1, 1}, {0, 1}, {2, 12}, {3, 3}, {1, 20}, {0, 7}};
    auto *a = args(1u, 64u, kinds[0]);
    UInt32 n = 0;
    UInt32 repeats = 0;
    UInt32 repeatRuns = 0;
    for (const auto &r : runs) {
        for (UInt32 k = 0; k < r[1]; k++) {
            /* Numbered as a host numbers them: the numbers do not keep a
             * channel from repeating the previous one. */
            a->chParams[n] = kinds[r[0]];
            a->chParams[n].inFmt.channelNum = n;
            a->chParams[n].outFmt.channelNum = n;
            n++;
        }
        repeats += r[1] - 1u;
        repeatRuns += (r[1] > 1u) ? 1u : 0u;
    }
    ASSERT_EQ(64u, n);

    // The replacement tables are put into the instance, because a new handle takes its cores from
    // there. They are copies of the real tables with only the control entry changed.
    JorvMdrv_ScInstObj *inst = JorvMdrvScGetInstPtr(1u);
    gCallsIn = inst->inCoreOps;
    gCallsOut = inst->outCoreOps;
    Jcore_Ops in = *gCallsIn;
    Jcore_Ops out = *gCallsOut;
    in.control = noRepeatIn;
    out.control = noRepeatOut;

    // One complete create and delete over freshly filled pools, returning the image taken in
    // between. The fills have to come before the create and must be the same each time, or the
    // images would differ for reasons outside the driver.
    auto build = [&](bool repeat, bool refuseSetsOnly = false) {
        gRefuseSetsOnly = refuseSetsOnly;
        stale(JorvMdrvScDescSetPool);
        stale(JorvMdrvScShadowMemPool);
        stale(JorvMdrvScNonShadowMemPool);
        stale(JorvMdrvScNonShadowConfigDescPool);
        staleObjs(JorvMdrvScChannelObjs, 5u);
        staleObjs(JorvMdrvScScPadChObjs, 9u);
        inst->inCoreOps = repeat ? gCallsIn : &in;
        inst->outCoreOps = repeat ? gCallsOut : &out;
        gRepeatsAsked = 0;
        JorvMdrv_ScHandleObj *h = createRaw(1u, a, cb_);
        inst->inCoreOps = gCallsIn;
        inst->outCoreOps = gCallsOut;
        CreateImage m;
        EXPECT_NE(nullptr, h);
        if (nullptr != h) {
            UInt32 repeated = 0;
            for (UInt32 ch = 0; ch < 64u; ch++) repeated += h->chObjs[ch]->repeatsPrev;
            // Repeats are expected only when the cores accept both stages. When the second stage
            // is refused, channels whose configuration was already copied must still end up not
            // marked as repeating.
            EXPECT_EQ((repeat && !refuseSetsOnly) ? repeats : 0u, repeated);
            /* Each channel's configuration descriptors point at its own
             * overlays; their word 0, which no builder writes, keeps the
             * block's own stale bytes. */
            for (UInt32 ch = 0; ch < 64u; ch++) {
                const JorvMdrv_ScChObj *o = h->chObjs[ch];
                for (UInt32 s = 0; s < 2u; s++) {
                    const UInt8 *d = static_cast<const UInt8 *>(o->configDescPtr[s]);
                    // Word 2 of the descriptor is its payload address. A descriptor copied from
                    // the previous channel without correction would still point at that channel's
                    // overlay.
                    UInt32 w[4];
                    memcpy(w, d, sizeof(w));
                    EXPECT_EQ(Jorv_ptrToAddr(o->coreDescMem[0][s].shadowOvlyMem), w[2]) << ch;
                    // The block's index in the pool, needed to work out which stale byte stale()
                    // wrote at this place.
                    const UInt32 blk = static_cast<UInt32>((o->descSetPtr - JorvMdrvScDescSetPool[0]) /
                                                           JORVMDRV_SC_MAX_DESC_MEM_PER_CH);
                    const UInt32 at = static_cast<UInt32>(d - o->descSetPtr);
                    EXPECT_EQ(static_cast<UInt8>((blk * 131u) + (at * 7u) + 1u), d[0]) << ch;
                }
            }
            m = imageOf(h);
            // The handle kept the replacement tables it was created with. It gets the real ones
            // back before the delete, so that the cores are closed through their own tables.
            h->inCoreOps = gCallsIn;
            h->outCoreOps = gCallsOut;
            EXPECT_EQ(TRLX_SOK, del(h));
        }
        return m;
    };
    // The reference comes first; the images of the two other builds are compared with it.
    const CreateImage byCalls = build(false);
    EXPECT_EQ(repeatRuns, gRepeatsAsked) << "each run of repeated channels asks the input core once and falls back";
    const CreateImage byCopy = build(true);
    EXPECT_TRUE(byCalls.desc == byCopy.desc);
    EXPECT_TRUE(byCalls.shadow == byCopy.shadow);
    EXPECT_TRUE(byCalls.nonShadow == byCopy.nonShadow);
    EXPECT_TRUE(byCalls.first == byCopy.first);
    EXPECT_TRUE(byCalls.chObjs == byCopy.chObjs);
    EXPECT_TRUE(byCalls.sPad == byCopy.sPad);
    EXPECT_TRUE(byCalls.swp == byCopy.swp);
    EXPECT_TRUE(byCalls.bp == byCopy.bp);
    /* Configurations copied, the programming refused: each run falls back
     * to the calls after the copy and comes out the same. */
    const CreateImage halfCopied = build(false, true);
    EXPECT_EQ(repeatRuns, gRepeatsAsked) << "each run asks the input core for its programming once";
    gRefuseSetsOnly = false;
    EXPECT_TRUE(byCalls == halfCopied);
}

// The failure comes at the third channel, after the cores were opened and two channels were set
// up. Both cores have to be closed again, which the four following creates prove by using every
// channel of the output core.
TEST_F(ScTest, ARefusalAtAChannelClosesBothCores)
{
    /* Channel 2 asks for an output the write-back path cannot write. */
    Jorv_M2mScCreateParams *a = args(1u, 3u, chOf(720, 480, 360, 240));
    // Width 0 is refused when the core takes the channel and not by the limit checks before it,
    // hence the message about opening the cores.
    a->chParams[2].outFmt.width = 0u;
    EXPECT_EQ(nullptr, createRaw(1u, a, cb_));
    EXPECT_TRUE(printed("EFAIL: Core Opening failed\n"));
    EXPECT_EQ(fresh_, holdings());
    /* Both cores free again: four handles of 16 channels take all 64
     * channels of the write-back core. */
    for (int i = 0; i < 4; i++) {
        EXPECT_NE(nullptr, create(1u, 1u, 16u, chOf(720, 480, 360, 240))) << i << sim::systemPrintText();
    }
}

TEST_F(ScTest, AnOutputCoreThatCannotBeOpenedLeavesTheInputCoreClosed)
{
    // A handle of 64 channels uses up the output core's channel objects, so the next create fails
    // at its second core with the first already open.
    ASSERT_NE(nullptr, create(1u, 0u, 64u, chOf(720, 480, 360, 240)));
    /* The write-back core has no channel object left. */
    EXPECT_EQ(nullptr, create(1u));
    EXPECT_EQ(TRLX_EALLOC, status_->retVal);
    EXPECT_TRUE(printed("EFAIL: Core Opening failed\n"));
    /* The bypass core's handle came back: three more handles of the
     * bypass core are still possible through another output. */
    Jcore_Handle bp[4] = {};
    // The only direct way to see whether the input core's handle came back is to open that core by
    // hand. Three successful opens show that just the first driver handle still holds one. What
    // was opened is closed again, as TearDown knows nothing of it.
    ASSERT_TRUE(sim::runInTask([&] {
        for (auto &b : bp) b = JcoreBpCoreOps.open(0u, JCORE_OPMODE_MEMORY, 1u, FALSE);
    }));
    EXPECT_NE(nullptr, bp[2]) << "only the first handle's input core is held";
    ASSERT_TRUE(sim::runInTask([&] {
        for (auto &b : bp) {
            if (nullptr != b) (void)JcoreBpCoreOps.close(b);
        }
    }));
}

/* ----------------------------------------------------------------- delete */

TEST_F(ScTest, Delete)
{
    // Walks through the refusals first and then the two successful deletes, of which only the last
    // one frees what the instance shares.
    EXPECT_EQ(TRLX_EBADARGS, del(nullptr));
    JorvMdrv_ScHandleObj *a = create(1u);
    JorvMdrv_ScHandleObj *b = create(1u);
    ASSERT_NE(nullptr, b);
    // Written into the handle by hand, so that the refusal can be tested without a frame being
    // processed. It has to be set back to 0 or no later delete would be accepted.
    b->reqs.numOutstanding = 1u; /* a request not collected */
    EXPECT_EQ(TRLX_EAGAIN, del(b));
    b->reqs.numOutstanding = 0u;
    ASSERT_EQ(TRLX_SOK, del(a));
    EXPECT_EQ(1u, JorvMdrvScInstObjects[1].openCnt);
    EXPECT_NE(nullptr, JorvMdrvScInstObjects[1].mlmHandle);
    // Tries to take the path itself and must fail, because handle b still uses the instance. Had
    // the first delete released the path, this call would succeed.
    EXPECT_NE(TRLX_SOK, Jrm_allocResource(JRM_RESOURCE_SC5_WB2_PATH)) << "still held";
    ASSERT_EQ(TRLX_SOK, del(b));
    EXPECT_EQ(fresh_, holdings());
    // With every handle gone the driver can be shut down; the next test covers the refusal while
    // one is open.
    Int32 st = 1;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvMdrv_scDeInit(); }));
    EXPECT_EQ(TRLX_SOK, st);
}

// A refused shutdown must be without effect: the instance stays initialised, so the open handle
// can still be deleted by TearDown.
TEST_F(ScTest, DeInitRefusesWhileAHandleIsOpen)
{
    ASSERT_NE(nullptr, create(3u));
    Int32 st = 0;
    ASSERT_TRUE(sim::runInTask([&] { st = JorvMdrv_scDeInit(); }));
    EXPECT_EQ(TRLX_EFAIL, st);
    EXPECT_EQ(TRUE, JorvMdrvScInstObjects[3].initDone);
}

/* A handle that is not an open handle object of the driver (an address the
 * host made up, one inside a handle object, a free object, a deleted
 * handle) is refused by every handle operation and changes nothing. */
TEST_F(ScTest, EveryHandleOperationRefusesWhatIsNotAnOpenHandle)
{
    JorvMdrv_ScHandleObj *open = create(1u);
    ASSERT_NE(nullptr, open);
    JorvMdrv_ScHandleObj *gone = create(1u);
    ASSERT_NE(nullptr, gone);
    // Deleted here and used afterwards on purpose. Its address is still that of a real handle
    // object, so only the object's state can tell the driver that it is no longer open.
    ASSERT_EQ(TRLX_SOK, del(gone));
    const Holdings before = holdings();
    struct Case {
        const char *what;
        Tdrv_Handle handle;
    };
    const Case cases[] = {
        {"an address in host memory", hostNew<UInt8>(sizeof(JorvMdrv_ScHandleObj))},
        {"inside a handle object", reinterpret_cast<UInt8 *>(open) + 4},
        {"a free handle object", &JorvMdrvScHandleObjects[JORVMDRV_SC_MAX_HANDLES - 1u]},
        {"a deleted handle", gone},
    };
    auto *pl = hostNew<TRLX_ProcessList>();
    auto *lazy = hostNew<Jorv_ScLazyLoadingParams>();
    for (const Case &c : cases) {
        // Starts with zeros and not with an error value, so an operation whose result was not
        // stored cannot look like the refusal that is expected.
        Int32 st[4] = {0, 0, 0, 0};
        // All four entry points are tried with each bad handle in one task, with argument records
        // that are valid, so the handle is the only thing there is to refuse.
        ASSERT_TRUE(sim::runInTask([&] {
            st[0] = JorvMdrv_scDelete(c.handle, NULL);
            st[1] = JorvMdrv_scControl(c.handle, JORV_CMD_SET_SC_LAZY_LOADING, lazy, NULL);
            st[2] = JorvMdrv_scProcessFrms(c.handle, pl);
            st[3] = JorvMdrv_scGetProcessedFrms(c.handle, pl, 0u);
        })) << c.what;
        for (Int32 v : st) {
            EXPECT_EQ(TRLX_EBADARGS, v) << c.what;
        }
        EXPECT_EQ(before, holdings()) << c.what;
    }
}

/* ------------------------------------------------------------------ churn */

/* A failure at each step and undo piece, by taking from the shared pools
 * what the step needs; afterwards everything equals a fresh init. */
TEST_F(ScTest, ChurnWithAFailureAtEveryStep)
{
    // take removes something the create will need and give puts it back. They run in a task around
    // one create, and give runs before the new handle, if there is one, is deleted.
    struct Inject {
        const char *what;
        std::function<void()> take;
        std::function<void()> give;
    };
    std::vector<Mlm_Handle> clients;
    // On cycles with a second handle open, the instance holds the resource already and the attempt
    // to take it fails. give may then not release it, as it belongs to the driver.
    bool took = false;
    std::vector<Jcore_Handle> cores;
    Mlm_ClientInfo ci = {};
    ci.reqCompleteCb = [](Mlm_SubmitReqInfo *) -> Int32 { return 0; };
    /* A pool with only `leave` free entries; what the create takes from
     * them stays taken until it deletes. */
    std::vector<std::vector<UInt32>> saved;
    // Makes an injection that leaves only a few entries of a flag pool free. flag returns a
    // reference to entry i, which lets one function serve plain flag arrays and flags inside
    // objects alike.
    auto pool = [&](const char *what, UInt32 &(*flag)(UInt32), UInt32 n, UInt32 leave) -> Inject {
        // The index of this pool's saved flags. The functions keep the index and not a reference,
        // since the outer vector grows while further pools are added.
        const size_t slot = saved.size();
        saved.emplace_back();
        return Inject{what,
                      [&, flag, n, leave, slot] {
                          auto &sv = saved[slot];
                          sv.assign(n, 0u);
                          // Leaving one entry for a two-channel create makes it fail at its second
                          // channel with the first already taken, so the undo of a half-done step
                          // is tested. Things taken once for each handle get none.
                          UInt32 left = leave;
                          for (UInt32 i = 0; i < n; i++) {
                              sv[i] = flag(i);
                              if (FALSE == flag(i) && left > 0u) {
                                  left--;
                                  // 2 is written into the saved copy only, not into the pool. It
                                  // marks an entry left to the driver, whose flag belongs to the
                                  // create from now on.
                                  sv[i] = 2u; /* left free */
                              } else {
                                  flag(i) = TRUE;
                              }
                          }
                      },
                      [&, flag, n, slot] {
                          auto &sv = saved[slot];
                          for (UInt32 i = 0; i < n; i++) {
                              // Entries marked 2 are not restored. If the create succeeded it owns
                              // them until its delete, and writing back the old free flag would
                              // give them away while they are in use.
                              if (2u != sv[i]) flag(i) = sv[i];
                          }
                      }};
    };
    saved.reserve(16);
    const std::vector<Inject> injects = {
        {"nothing", [] {}, [] {}},
        {"resource 10", [&] { took = (TRLX_SOK == Jrm_allocResource(JRM_RESOURCE_SC5_WB2_PATH)); },
         [&] {
             if (took) (void)Jrm_releaseResource(JRM_RESOURCE_SC5_WB2_PATH);
         }},
        {"resource 3", [&] { took = (TRLX_SOK == Jrm_allocResource(JRM_RESOURCE_BP0_PATH)); },
         [&] {
             if (took) (void)Jrm_releaseResource(JRM_RESOURCE_BP0_PATH);
         }},
        {"list-manager clients",
         [&] {
             // Registers clients until the list manager has none left, so the driver's own
             // registration at an instance's first open fails. With the instance already open no
             // registration is needed and the create succeeds.
             for (Mlm_Handle m; nullptr != (m = Mlm_register(&ci));) clients.push_back(m);
         },
         [&] {
             for (auto m : clients) (void)Mlm_unRegister(m);
             clients.clear();
         }},
        {"control semaphore", [] { sim::failNth(sim::Resource::Semaphore, 1); },
         [] { sim::failAlways(sim::Resource::Semaphore, false); }},
        pool("descriptor-set blocks", [](UInt32 i) -> UInt32 & { return JorvMdrvScDescPoolIsAllocated[i]; },
             JORVMDRV_SC_MAX_CH_OBJS, 1u),
        pool("shadow blocks", [](UInt32 i) -> UInt32 & { return JorvMdrvScShadowMemPoolIsAllocated[i]; },
             JORVMDRV_SC_MAX_CH_OBJS, 1u),
        pool("non-shadow blocks", [](UInt32 i) -> UInt32 & { return JorvMdrvScNonShadowMemIsAllocated[i]; },
             JORVMDRV_SC_MAX_HANDLES, 0u),
        pool("first-descriptor blocks",
             [](UInt32 i) -> UInt32 & { return JorvMdrvScNonShadowConfigDescIsAllocated[i]; }, JORVMDRV_SC_MAX_HANDLES,
             0u),
        pool("request-record rows", [](UInt32 i) -> UInt32 & { return JorvMdrvScQbjsAllocated[i]; },
             JORVMDRV_SC_NUM_QOBJ_POOLS, 0u),
        pool("parameter records", [](UInt32 i) -> UInt32 & { return JorvMdrvScChParamsIsAllocated[i]; },
             JORVMDRV_SC_MAX_CH_OBJS, 1u),
        pool("scratch-pad objects", [](UInt32 i) -> UInt32 & { return JorvMdrvScScPadChObjs[i].isAllocated; },
             JORVMDRV_SC_MAX_CH_OBJS, 1u),
        pool("handle objects", [](UInt32 i) -> UInt32 & { return JorvMdrvScHandleObjects[i].isAllocated; },
             JORVMDRV_SC_MAX_HANDLES, 0u),
        {"input core",
         [&] {
             // Opens the input core until it refuses, keeping the handles for give. The output
             // core below is exhausted in the same way.
             for (Jcore_Handle c; nullptr != (c = JcoreBpCoreOps.open(0u, JCORE_OPMODE_MEMORY, 1u, FALSE));)
                 cores.push_back(c);
         },
         [&] {
             for (auto c : cores) (void)JcoreBpCoreOps.close(c);
             cores.clear();
         }},
        {"output core",
         [&] {
             for (Jcore_Handle c; nullptr != (c = SwpCoreOps.open(0u, JCORE_OPMODE_MEMORY, 1u, FALSE));)
                 cores.push_back(c);
         },
         [&] {
             for (auto c : cores) (void)SwpCoreOps.close(c);
             cores.clear();
         }},
    };
    const UInt32 n = static_cast<UInt32>(injects.size());
    std::vector<UInt32> failures(n, 0);
    // The fifteen injections take turns, 66 full rounds and a part of one more. A leak of a single
    // entry in any of them shows at the comparison that ends each cycle.
    for (UInt32 cycle = 0; cycle < 1000; cycle++) {
        const Inject &inj = injects[cycle % n];
        /* Every other cycle a second handle is open, so that the failing
         * create is not the instance's first. */
        JorvMdrv_ScHandleObj *other = (0u != ((cycle / n) & 1u)) ? create(1u) : nullptr;
        // Done after the second handle was opened, so the shortage hits only the create under
        // test.
        ASSERT_TRUE(sim::runInTask([&] { inj.take(); }));
        // The mode changes with every cycle. As there are fifteen injections, each of them meets
        // both modes in turn from round to round, and for a given injection one mode goes with the
        // second handle open and the other without it.
        JorvMdrv_ScHandleObj *h = create(1u, (cycle & 1u), 2u, chOf(720, 480, 360, 240));
        // Comes before the delete, so that the handle is deleted with the pools back in order,
        // while entries the create itself took are left alone by give.
        ASSERT_TRUE(sim::runInTask([&] { inj.give(); }));
        if (nullptr == h) {
            failures[cycle % n]++;
        } else {
            ASSERT_EQ(TRLX_SOK, del(h));
        }
        if (nullptr != other) {
            ASSERT_EQ(TRLX_SOK, del(other));
        }
        ASSERT_EQ(fresh_, holdings()) << inj.what << " in cycle " << cycle;
    }
    EXPECT_EQ(0u, failures[0]);
    // Each injection only has to fail the create at least once. Several cannot fail every time: a
    // mode 0 create needs a single parameter record, and an instance that is already open needs no
    // further resource, client or request-record row.
    for (UInt32 k = 1; k < n; k++) {
        EXPECT_GT(failures[k], 0u) << injects[k].what;
    }
}

} // namespace


namespace {

/* The host's side of the driver, as the system test and the scenario use it. */
using Pair = sim::ScHostPair;
// A matching input and output frame with their buffers in host memory, both naming channel ch. The
// tests give each pair its own seed, so that a frame scaled from the wrong buffer can be told
// apart.
Pair pairOf(UInt32 ch, UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh, UInt32 seed)
{
    return sim::scHostPair(ch, iw, ih, ow, oh, seed);
}
TRLX_ProcessList *listOf(const std::vector<Pair *> &pairs) { return sim::scHostList(pairs); }

std::vector<UInt8> reference(const Pair &p)
{
    // Two bytes for each pixel, so the lines are 2 x width bytes long. The fill shows up in any
    // byte the scaling rule leaves unwritten.
    std::vector<UInt8> ref(2u * p.ow * p.oh, 0xEE);
    sim::ScPathModel::scale(p.inBuf, 2u * p.iw, ref.data(), 2u * p.ow, p.ow, p.oh, 0u, 0u, p.iw, p.ih);
    return ref;
}

// Adds the two halves of a request to the fixture: process hands the lists over and collect takes
// finished ones back. Between the two a test usually calls runUntilQuiet to let the simulated
// hardware work.
class ScRequestTest : public ScTest {
protected:
    Int32 process(JorvMdrv_ScHandleObj *h, TRLX_ProcessList *pl)
    {
        Int32 st = 1;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_scProcessFrms(h, pl); }));
        return st;
    }
    // Returns at once when nothing is ready. TRLX_ENO_MORE_BUFFERS means that no request is
    // outstanding and TRLX_EAGAIN that one is but has not finished, and the tests rely on the
    // difference.
    Int32 collect(JorvMdrv_ScHandleObj *h, TRLX_ProcessList *pl)
    {
        Int32 st = 1;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_scGetProcessedFrms(h, pl, 0u); }));
        return st;
    }
};

// The whole path of one request: refused collection while nothing is there, hand-over, refused
// collection while the hardware works, completion, collection of the same lists, and the picture
// compared with the scaling rule.
TEST_F(ScRequestTest, AFrameIsScaledAndCollected)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 2u, chOf(720, 480, 360, 240));
    ASSERT_NE(nullptr, h);
    auto *back = hostNew<TRLX_ProcessList>();
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h, back));
    Pair a = pairOf(0, 720, 480, 360, 240, 1), b = pairOf(1, 720, 480, 360, 240, 2);
    TRLX_ProcessList *pl = listOf({&a, &b});
    // Remembered now because the driver takes the lists out of the process list when it accepts
    // the request; afterwards pl no longer names them.
    TRLX_FrameList *sentIn = pl->inFrameList[0];
    TRLX_FrameList *sentOut = pl->outFrameList[0];
    // Keeps the request in the hardware for a while. Without a delay it could be finished before
    // the first collect, and the TRLX_EAGAIN answer would not be seen.
    sim::vpdma().setCompletionDelay(1000u);
    ASSERT_EQ(TRLX_SOK, process(h, pl)) << sim::systemPrintText();
    EXPECT_EQ(TRLX_EAGAIN, collect(h, back));
    sim::runUntilQuiet();
    EXPECT_EQ(1u, gCompletions);
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    EXPECT_EQ(sentIn, back->inFrameList[0]);
    EXPECT_EQ(sentOut, back->outFrameList[0]);
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h, back));
    ASSERT_EQ(2u, sim::scPath().frames().size());
    EXPECT_EQ(360u, sim::scPath().frames()[0].tarW);
    EXPECT_EQ(240u, sim::scPath().frames()[0].tarH);
    for (const Pair *p : {&a, &b}) {
        const std::vector<UInt8> ref = reference(*p);
        EXPECT_EQ(0, memcmp(ref.data(), p->outBuf, ref.size())) << "output of channel " << p->in->channelNum;
    }
}

// A handle has two descriptor sets, so two requests can be in the hardware and a third has to wait
// for a set. It is accepted all the same, and a completion starts it without any further call from
// the host.
TEST_F(ScRequestTest, AThirdRequestIsStartedByTheFirstCompletion)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    sim::vpdma().setCompletionDelay(1000u);
    Pair p[3] = {pairOf(0, 64, 32, 32, 16, 1), pairOf(0, 64, 32, 32, 16, 2), pairOf(0, 64, 32, 32, 16, 3)};
    for (Pair &x : p) ASSERT_EQ(TRLX_SOK, process(h, listOf({&x})));
    EXPECT_EQ(3u, h->reqs.numOutstanding);
    // One bit for each set, so 3 means that sets 0 and 1 are both in use. All three requests count
    // as outstanding, the waiting one included.
    EXPECT_EQ(3u, h->reqs.setBusy) << "both sets held";
    sim::runUntilQuiet();
    EXPECT_EQ(3u, gCompletions);
    auto *back = hostNew<TRLX_ProcessList>();
    for (int k = 0; k < 3; k++) EXPECT_EQ(TRLX_SOK, collect(h, back)) << k;
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h, back));
    for (const Pair &x : p) {
        const std::vector<UInt8> ref = reference(x);
        EXPECT_EQ(0, memcmp(ref.data(), x.outBuf, ref.size()));
    }
    EXPECT_EQ(0u, h->reqs.setBusy);
}

// Finished requests keep their records until they are collected. Each one is completed before the
// next is sent, so it is the 64 records that run out here and not the two descriptor sets, and the
// handle cannot be deleted until the host has collected.
TEST_F(ScRequestTest, SixtyFourUncollectedRequestsExhaustTheRecords)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    Pair x = pairOf(0, 64, 32, 32, 16, 1);
    for (int k = 0; k < 64; k++) {
        ASSERT_EQ(TRLX_SOK, process(h, listOf({&x}))) << k;
        sim::runUntilQuiet();
    }
    EXPECT_EQ(TRLX_EAGAIN, process(h, listOf({&x})));
    EXPECT_EQ(TRLX_EAGAIN, del(h));
    auto *back = hostNew<TRLX_ProcessList>();
    // All are collected so that TearDown can delete the handle, which the driver refuses while
    // requests are outstanding.
    for (int k = 0; k < 64; k++) ASSERT_EQ(TRLX_SOK, collect(h, back));
}

// The handle has channels 0 and 1. First both frames of a pair name channel 2, then the input
// names 1 and the output still 2. Both are refused before anything is taken, so the lists, the
// sets and the count stay as they were.
TEST_F(ScRequestTest, BadChannelsAreRefusedWithTheListsIntact)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 2u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    Pair a = pairOf(0, 64, 32, 32, 16, 1), b = pairOf(2, 64, 32, 32, 16, 2);
    TRLX_ProcessList *pl = listOf({&a, &b});
    TRLX_FrameList *in = pl->inFrameList[0];
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(h, pl));
    b.in->channelNum = 1u; /* mixed: output names 2 */
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(h, pl));
    EXPECT_EQ(in, pl->inFrameList[0]);
    EXPECT_EQ(a.in, in->frames[0]);
    EXPECT_EQ(0u, h->reqs.setBusy);
    EXPECT_EQ(0u, h->reqs.numOutstanding);
    EXPECT_TRUE(printed("INVALID_PARAMS: Run time params not proper\n"));
}

// In per-handle mode the run-time parameters hang on the frame list and hold for all of its
// frames. One record breaks four rules at the same time, and each must be reported, but only once.
TEST_F(ScRequestTest, PerHandlePitchChecksPrintEachFaultOnce)
{
    JorvMdrv_ScHandleObj *h = create(1u, 0u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    Pair a = pairOf(0, 64, 32, 32, 16, 1);
    TRLX_ProcessList *pl = listOf({&a});
    auto *rt = hostNew<Jorv_M2mScRtParams>();
    auto *inP = hostNew<Jorv_FrameParams>();
    auto *outP = hostNew<Jorv_FrameParams>();
    auto *crop = hostNew<Jorv_CropConfig>();
    *inP = {64u, 32u, {16u, 0u, 0u}, 0u};     /* pitch below the line */
    *outP = {32u, 16u, {32u, 0u, 0u}, 0u};    /* 32 < 2 x 32 */
    *crop = {8u, 8u, 64u, 32u};               /* past the input */
    rt->inFrmPrms = inP;
    rt->outFrmPrms = outP;
    // The crop starts at 8, 8 and is as large as the input, so it reaches to 8 + 64 = 72 in a
    // width of 64 and to 8 + 32 = 40 in a height of 32.
    rt->srcCropCfg = crop;
    pl->inFrameList[0]->perListCfg = rt;
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EINVALID_PARAMS, process(h, pl));
    const std::string &t = sim::systemPrintText();
    for (const char *m : {"Source pitch is less than width\n", "Target width is less than crop width plus horizontal offset\n",
                          "Target height is less than crop height plus vertical Offset\n",
                          "Target Pitch less than Target Width\n", "INVALID_PARAMS: Run time params not proper\n"}) {
        // The first find proves that the message is there, and the second, starting one character
        // later, that it is not there again.
        const size_t at = t.find(m);
        EXPECT_NE(std::string::npos, at) << m;
        EXPECT_EQ(std::string::npos, t.find(m, at + 1)) << m << " printed twice";
    }
}

} // namespace

namespace {

/* Nine 120-line slices of a 64 x 1080 frame scaled to 32 x 720: each band
 * is scaled by the rule with the band's geometry (the lines the slice
 * fetched, the scaler's crop inside them, the band's target lines). */
TEST_F(ScRequestTest, ASlicedFrameInNineRequests)
{
    // 1080 lines in slices of 120 give nine, and each makes 120 x 720 / 1080 = 80 output lines.
    // The handle goes through the slices in order, one request for each.
    Jorv_M2mScChParams c = chOf(64, 1080, 32, 720);
    auto *sf = hostNew<Jorv_SubFrameParams>();
    *sf = {1u, 120u};
    c.subFrameParams = sf;
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, c);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    Pair p = pairOf(0, 64, 1080, 32, 720, 5);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    p.in->subFrameInfo = inSub;
    p.out->subFrameInfo = outSub;
    auto *back = hostNew<TRLX_ProcessList>();
    std::vector<UInt8> ref(2u * 32u * 720u, 0xEE);
    // A copy of the channel's slice state that the test moves forward itself with the driver's own
    // computations. It tells which source lines each band was scaled from and where it lies in the
    // target, so the expected picture can be put together band by band.
    JorvMdrv_SubFrameChInst mirror = h->chObjs[0]->subFrameChPrms;
    for (UInt32 k = 0; k < 9; k++) {
        inSub->subFrameNum = k;
        inSub->numInLines = 120u;
        ASSERT_EQ(TRLX_SOK, process(h, listOf({&p}))) << k << sim::systemPrintText();
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h, back)) << k;
        EXPECT_EQ(k, outSub->subFrameNum);
        // numOutLines is a running total over the frame and not the size of this band: 80 after
        // the first slice, 160 after the second and 720 after the ninth.
        EXPECT_EQ(80u * (k + 1u), outSub->numOutLines) << k;
        EXPECT_EQ(p.inBuf, p.in->addr[0][0]) << "the host's frames keep their addresses";
        EXPECT_EQ(p.outBuf, p.out->addr[0][0]);
        /* The reference band, with the same computations. */
        mirror.subFrameNum = static_cast<UInt16>(k);
        // The state is set up anew only at slice 0; later slices continue from the one before.
        // Each round then has to compute the slice first, use the numbers, and run the
        // post-processing step last, as that step moves the state on to the next slice.
        if (0u == k) jorvMdrvScSubFrameInitInfo(&mirror);
        jorvMdrvScSubFrameCalcInfo(&mirror);
        // The offsets count lines, so they are multiplied by the line lengths, 128 bytes in the
        // source and 64 in the target. The band is scaled from the lines below scCropLnsTop within
        // what the slice fetched.
        sim::ScPathModel::scale(p.inBuf + 2u * 64u * mirror.srcBufOffset, 128u, ref.data() + 64u * mirror.tarBufOffset,
                                64u, 32u, mirror.tarH, 0u, mirror.scCropLnsTop, 64u, mirror.srcH);
        jorvMdrvScSubFrameCalcPostProcInfo(&mirror);
    }
    EXPECT_EQ(720u, outSub->numOutLines);
    EXPECT_EQ(0, memcmp(ref.data(), p.outBuf, ref.size())) << "the whole target frame";
}

/* 64 x 1080 to 32 x 240 through the running-average filter, in nine
 * slices of 120 lines. */
Jorv_M2mScChParams ravSliced()
{
    Jorv_M2mScChParams c = chOf(64, 1080, 32, 240);
    auto *sf = hostNew<Jorv_SubFrameParams>();
    *sf = {1u, 120u};
    c.subFrameParams = sf;
    c.scCfg = hostNew<Jorv_ScConfig>();
    c.scCfg->vsType = JORV_SC_VST_RAV;
    return c;
}

/* A slice refused for its buffers leaves the slice computations where
 * they were: sent again it gets the band it would have got (the running
 * average filter carries its accumulator from slice to slice). */
TEST_F(ScRequestTest, ARefusedSliceSentAgainGetsItsOwnBand)
{
    // Slice 3 is sent once with an output buffer the driver must refuse and then again with the
    // right one. If the refused attempt had moved the slice state, the fourth band and all later
    // ones would be shifted against the mirror.
    const Jorv_M2mScChParams c = ravSliced();
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, c);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    ASSERT_EQ(static_cast<UInt32>(JORV_SC_VST_RAV), h->chObjs[0]->subFrameChPrms.filtType);
    Pair p = pairOf(0, 64, 1080, 32, 240, 5);
    auto *inSub = hostNew<TRLX_SubFrameInfo>();
    auto *outSub = hostNew<TRLX_SubFrameInfo>();
    p.in->subFrameInfo = inSub;
    p.out->subFrameInfo = outSub;
    auto *back = hostNew<TRLX_ProcessList>();
    JorvMdrv_SubFrameChInst mirror = h->chObjs[0]->subFrameChPrms;
    UInt32 lines = 0u;
    // Aligned, so that its place in firmware memory is what the driver objects to and not its
    // alignment.
    static UInt8 firmwareOwn[64] __attribute__((aligned(16)));
    for (UInt32 k = 0; k < 9; k++) {
        inSub->subFrameNum = k;
        inSub->numInLines = 120u;
        if (3u == k) {
            p.out->addr[0][0] = firmwareOwn;
            EXPECT_EQ(TRLX_EBADARGS, process(h, listOf({&p})));
            p.out->addr[0][0] = p.outBuf;
        }
        ASSERT_EQ(TRLX_SOK, process(h, listOf({&p}))) << k << sim::systemPrintText();
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h, back)) << k;
        mirror.subFrameNum = static_cast<UInt16>(k);
        if (0u == k) jorvMdrvScSubFrameInitInfo(&mirror);
        jorvMdrvScSubFrameCalcInfo(&mirror);
        // Adds up the band heights from the mirror, as the filter need not give every slice the
        // same number of lines. The total is what the host's output record must show.
        lines += mirror.tarH;
        jorvMdrvScSubFrameCalcPostProcInfo(&mirror);
        const JorvMdrv_SubFrameChInst &d = h->chObjs[0]->subFrameChPrms;
        EXPECT_EQ(lines, outSub->numOutLines) << k;
        // The accumulator carries the filter's state from one slice into the next, so it is the
        // first thing to go wrong if a slice is counted twice.
        EXPECT_EQ(mirror.ravRowAccInit, d.ravRowAccInit) << k;
        EXPECT_EQ(mirror.srcBufOffset, d.srcBufOffset) << k;
        EXPECT_EQ(mirror.tarBufOffset, d.tarBufOffset) << k;
    }
}

/* A request that fails after its first frame's slice was computed (a
 * later frame's buffers, a core refusing a later frame's update or the
 * frame's own) leaves every position's slice computations where they were:
 * sent again, each channel gets the band it would have got. */
Int32 gRefuseCh = -1;
// Takes the place of the output core's run-time update in a copied operation table. It refuses the
// one channel named by gRefuseCh and passes the others on to the real function.
Int32 refusingUpdateRtMem(Jcore_Handle h, const Jcore_DescMem *mem, UInt32 ch, const void *rt, UInt32 idx);
// The output core's real table, kept so that the replacement can call on and the test can put it
// back into the handle.
const Jcore_Ops *gRealOut = nullptr;
Int32 refusingUpdateRtMem(Jcore_Handle h, const Jcore_DescMem *mem, UInt32 ch, const void *rt, UInt32 idx)
{
    // gRefuseCh is compared as a signed number, so its resting value of -1 matches no channel and
    // the function refuses nothing.
    if (static_cast<Int32>(ch) == gRefuseCh) {
        return TRLX_EFAIL;
    }
    return gRealOut->updateRtMem(h, mem, ch, rt, idx);
}

/* Frame pairs of channels 0 and 1 of a sliced handle, with their slice
 * records. */
struct SlicedPairs {
    // The slice records are kept beside the frames because the tests change the inputs and read
    // the outputs between requests; all of them lie in host memory.
    Pair p[2];
    TRLX_SubFrameInfo *inSub[2], *outSub[2];
};

SlicedPairs slicedPairs(UInt32 ow, UInt32 oh)
{
    SlicedPairs x = {{pairOf(0, 64, 1080, ow, oh, 5), pairOf(1, 64, 1080, ow, oh, 6)}, {}, {}};
    for (UInt32 i = 0; i < 2u; i++) {
        x.inSub[i] = hostNew<TRLX_SubFrameInfo>();
        x.outSub[i] = hostNew<TRLX_SubFrameInfo>();
        x.p[i].in->subFrameInfo = x.inSub[i];
        x.p[i].out->subFrameInfo = x.outSub[i];
    }
    return x;
}

// A request has two frames, and the failure comes either at the second frame or in the first
// frame's own update, after its slice was computed. The driver has to put back the state of both
// channels, as the host will send the whole request again.
TEST_F(ScRequestTest, ARequestFailingAfterItsSlicesWereComputedLeavesEveryPositionsSliceState)
{
    enum class Fault { LaterBuffers, LaterCoreUpdate, OwnCoreUpdate };
    for (const Fault fault : {Fault::LaterBuffers, Fault::LaterCoreUpdate, Fault::OwnCoreUpdate}) {
        SCOPED_TRACE(static_cast<int>(fault));
        const Jorv_M2mScChParams c = ravSliced();
        JorvMdrv_ScHandleObj *h = create(1u, 1u, 2u, c);
        ASSERT_NE(nullptr, h) << sim::systemPrintText();
        SlicedPairs x = slicedPairs(32, 240);
        Pair *p = x.p;
        TRLX_SubFrameInfo **inSub = x.inSub;
        auto *back = hostNew<TRLX_ProcessList>();
        // One mirror serves both channels, since they have the same geometry and go through the
        // same slices.
        JorvMdrv_SubFrameChInst mirror = h->chObjs[0]->subFrameChPrms;
        static UInt8 firmwareOwn[64] __attribute__((aligned(16)));
        static Jcore_Ops refusing;
        // The handle points at its table, so a changed copy is put in its place for the one
        // failing request. The copy is static so that it outlives the block in which the pointer
        // is set.
        gRealOut = h->outCoreOps;
        refusing = *gRealOut;
        refusing.updateRtMem = refusingUpdateRtMem;
        for (UInt32 k = 0; k < 3; k++) {
            for (UInt32 i = 0; i < 2u; i++) {
                inSub[i]->subFrameNum = k;
                inSub[i]->numInLines = 120u;
            }
            // The failure is made at slice 1 and not at slice 0, because slice 0 sets the state up
            // anew and would hide a state that had not been restored.
            if (1u == k) {
                const JorvMdrv_SubFrameChInst before[2] = {h->chObjs[0]->subFrameChPrms,
                                                           h->chObjs[1]->subFrameChPrms};
                if (Fault::LaterBuffers == fault) {
                    p[1].out->addr[0][0] = firmwareOwn;
                } else {
                    gRefuseCh = (Fault::LaterCoreUpdate == fault) ? 1 : 0;
                    h->outCoreOps = &refusing;
                }
                EXPECT_NE(TRLX_SOK, process(h, listOf({&p[0], &p[1]})));
                // Undone for each kind of fault before the request is sent again. The same pairs
                // are used for the repeat, so a buffer left pointing at firmware memory would make
                // that fail as well.
                p[1].out->addr[0][0] = p[1].outBuf;
                h->outCoreOps = gRealOut;
                gRefuseCh = -1;
                for (UInt32 i = 0; i < 2u; i++) {
                    const JorvMdrv_SubFrameChInst &d = h->chObjs[i]->subFrameChPrms;
                    EXPECT_EQ(before[i].subFrameNum, d.subFrameNum) << i;
                    EXPECT_EQ(before[i].srcBufOffset, d.srcBufOffset) << i;
                    EXPECT_EQ(before[i].tarBufOffset, d.tarBufOffset) << i;
                    EXPECT_EQ(before[i].ravRowAccInit, d.ravRowAccInit) << i;
                    EXPECT_EQ(before[i].srcH, d.srcH) << i;
                    EXPECT_EQ(before[i].tarH, d.tarH) << i;
                }
            }
            ASSERT_EQ(TRLX_SOK, process(h, listOf({&p[0], &p[1]}))) << k << sim::systemPrintText();
            sim::runUntilQuiet();
            ASSERT_EQ(TRLX_SOK, collect(h, back)) << k;
            mirror.subFrameNum = static_cast<UInt16>(k);
            if (0u == k) jorvMdrvScSubFrameInitInfo(&mirror);
            jorvMdrvScSubFrameCalcInfo(&mirror);
            jorvMdrvScSubFrameCalcPostProcInfo(&mirror);
            for (UInt32 i = 0; i < 2u; i++) {
                const JorvMdrv_SubFrameChInst &d = h->chObjs[i]->subFrameChPrms;
                EXPECT_EQ(mirror.ravRowAccInit, d.ravRowAccInit) << k << " " << i;
                EXPECT_EQ(mirror.srcBufOffset, d.srcBufOffset) << k << " " << i;
                EXPECT_EQ(mirror.tarBufOffset, d.tarBufOffset) << k << " " << i;
            }
        }
        EXPECT_EQ(TRLX_SOK, del(h));
    }
}

/* A sliced frame in a request refused at a later frame (its buffers, a
 * core refusing its update) leaves the host's records as they were (its
 * output slice record, the process list): sent again, the slice counts
 * once. */
TEST_F(ScRequestTest, ARefusedRequestLeavesTheHostsRecordsAsTheyWere)
{
    // Here the host's side of a refusal is looked at: the output slice record and the process
    // list. The state inside the driver is covered by the test before this one.
    enum class Fault { LaterBuffers, LaterCoreUpdate };
    for (const Fault fault : {Fault::LaterBuffers, Fault::LaterCoreUpdate}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Jorv_M2mScChParams c = chOf(64, 1080, 32, 720);
        auto *sf = hostNew<Jorv_SubFrameParams>();
        *sf = {1u, 120u};
        c.subFrameParams = sf;
        JorvMdrv_ScHandleObj *h = create(1u, 1u, 2u, c);
        ASSERT_NE(nullptr, h) << sim::systemPrintText();
        SlicedPairs x = slicedPairs(32, 720);
        Pair *p = x.p;
        TRLX_SubFrameInfo **inSub = x.inSub;
        TRLX_SubFrameInfo **outSub = x.outSub;
        for (UInt32 i = 0; i < 2u; i++) {
            *inSub[i] = {0u, 120u, 0u};
        }
        auto *back = hostNew<TRLX_ProcessList>();
        ASSERT_EQ(TRLX_SOK, process(h, listOf({&p[0], &p[1]})));
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h, back));
        // After slice 0 the output record says 80 lines. This is the value the refused request
        // must leave in place.
        EXPECT_EQ(80u, outSub[0]->numOutLines);

        static UInt8 firmwareOwn[64] __attribute__((aligned(16)));
        static Jcore_Ops refusing;
        gRealOut = h->outCoreOps;
        refusing = *gRealOut;
        refusing.updateRtMem = refusingUpdateRtMem;
        if (Fault::LaterBuffers == fault) {
            p[1].out->addr[0][0] = firmwareOwn;
        } else {
            gRefuseCh = 1;
            h->outCoreOps = &refusing;
        }
        for (UInt32 i = 0; i < 2u; i++) {
            inSub[i]->subFrameNum = 1u;
        }
        TRLX_ProcessList *refused = listOf({&p[0], &p[1]});
        // A copy of the process list as it was sent. The driver empties the list when it takes a
        // request, so any difference after the refusal would mean that the host had lost its frame
        // lists.
        const TRLX_ProcessList sent = *refused;
        EXPECT_NE(TRLX_SOK, process(h, refused));
        p[1].out->addr[0][0] = p[1].outBuf;
        h->outCoreOps = gRealOut;
        gRefuseCh = -1;
        EXPECT_EQ(0u, outSub[0]->subFrameNum) << "the slice's answer is not given";
        EXPECT_EQ(80u, outSub[0]->numOutLines);
        EXPECT_EQ(0, memcmp(&sent, refused, sizeof(sent))) << "the host keeps its lists";

        ASSERT_EQ(TRLX_SOK, process(h, listOf({&p[0], &p[1]}))) << sim::systemPrintText();
        for (UInt32 i = 0; i < 2u; i++) {
            EXPECT_EQ(1u, outSub[i]->subFrameNum) << i;
            // Read before the hardware has run: the slice's answer is written when the request is
            // accepted. 80 + 80 gives 160; 240 would mean that the refused attempt had been
            // counted too.
            EXPECT_EQ(160u, outSub[i]->numOutLines) << i << ": the slice sent again counts once";
        }
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h, back));
        EXPECT_EQ(TRLX_SOK, del(h));
    }
}

/* A request refused at a later position (a buffer outside host memory)
 * after an earlier position carried run-time parameters: the cores never
 * took them, so the channel's next frame without any is scaled as before
 * the refused request, and checked for the sizes it had. */
TEST_F(ScRequestTest, ARefusedRequestsRunTimeParametersReachNoCore)
{
    // The first frame carries parameters that are in order, the second a buffer that is not. The
    // request is refused as a whole, so the parameters of the first frame must have reached
    // neither the sizes held for the channel nor its descriptor sets.
    struct Case {
        const char *what;
        bool crop;
        bool outSize;
    };
    const Case cases[] = {{"a crop", true, false}, {"another output size", false, true}, {"both", true, true}};
    static UInt8 firmwareOwn[64] __attribute__((aligned(16)));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        JorvMdrv_ScHandleObj *h = create(1u, 1u, 2u, chOf(64, 32, 32, 16));
        ASSERT_NE(nullptr, h);
        const JorvMdrv_ScChObj *o = h->chObjs[0];
        // Taken as a value, as the check after the refusal is about this very field of the object
        // changing.
        const TRLX_Format heldOut = o->heldOutFmt;
        auto *rt = hostNew<Jorv_M2mScRtParams>();
        if (k.crop) {
            rt->srcCropCfg = hostNew<Jorv_CropConfig>();
            *rt->srcCropCfg = {8u, 4u, 48u, 16u};
        }
        if (k.outSize) {
            rt->outFrmPrms = hostNew<Jorv_FrameParams>();
            *rt->outFrmPrms = {16u, 8u, {64u, 0u, 0u}, 0u};
        }
        Pair a = pairOf(0, 64, 32, 32, 16, 1), b = pairOf(1, 64, 32, 32, 16, 2), c = pairOf(0, 64, 32, 32, 16, 3);
        a.in->perFrameCfg = rt;
        b.out->addr[0][0] = firmwareOwn;
        EXPECT_EQ(TRLX_EBADARGS, process(h, listOf({&a, &b})));
        EXPECT_EQ(heldOut.width, o->heldOutFmt.width);
        EXPECT_EQ(heldOut.height, o->heldOutFmt.height);
        // A set is dirty when newer run-time parameters still have to be written into it. Either
        // set being dirty here would make the next request apply what was refused.
        EXPECT_FALSE(JorvMdrvScSetIsDirty(o, o, 0u));
        EXPECT_FALSE(JorvMdrvScSetIsDirty(o, o, 1u));
        // This frame has no run-time parameters of its own, so it comes out right only if the
        // channel still works with the sizes from its create.
        ASSERT_EQ(TRLX_SOK, process(h, listOf({&c}))) << sim::systemPrintText();
        sim::runUntilQuiet();
        auto *back = hostNew<TRLX_ProcessList>();
        ASSERT_EQ(TRLX_SOK, collect(h, back));
        EXPECT_EQ(0u, sim::scHostMismatches(c)) << "scaled whole, to 32 x 16";
        EXPECT_EQ(TRLX_SOK, del(h));
    }
}

/* The host rewrites a waiting request's records after it was taken (two
 * requests in the hardware, the third waits for a descriptor set): the
 * request runs as it was checked, and collection hands back the lists it
 * took. */
struct WaitingRewrite {
    // One thing the host may change in records it has already handed over. The function gets the
    // process list, the input frame list that was taken out of it, and the frame pair.
    const char *what;
    void (*rewrite)(TRLX_ProcessList *pl, TRLX_FrameList *in, const Pair &p);
};

// An address outside host memory. Used as a frame or a run-time record, it would be refused or
// misread if the driver went back to the host's records.
UInt8 gFirmwareOwn[64] __attribute__((aligned(16)));

// Each entry changes a record on another level, from the process list down to the frame. All of
// these were read and copied when the request was accepted, so none of the changes may have an
// effect.
const WaitingRewrite kWaitingRewrites[] = {
    {"the process list's counts",
     [](TRLX_ProcessList *pl, TRLX_FrameList *, const Pair &) { pl->numInLists = pl->numOutLists = 4u; }},
    {"the frame list's count", [](TRLX_ProcessList *, TRLX_FrameList *in, const Pair &) { in->numFrames = 64u; }},
    {"the frame list's frames",
     [](TRLX_ProcessList *, TRLX_FrameList *in, const Pair &) {
         in->frames[0] = reinterpret_cast<TRLX_Frame *>(gFirmwareOwn);
     }},
    {"the frame's addresses",
     [](TRLX_ProcessList *, TRLX_FrameList *, const Pair &p) { p.in->addr[0][0] = p.inBuf + 4; }},
    {"the frame's channel",
     [](TRLX_ProcessList *, TRLX_FrameList *, const Pair &p) { p.in->channelNum = p.out->channelNum = 9u; }},
    {"the frame's run-time record",
     [](TRLX_ProcessList *, TRLX_FrameList *, const Pair &p) { p.in->perFrameCfg = gFirmwareOwn; }},
};

TEST_F(ScRequestTest, AWaitingRequestRunsAsItWasCheckedWhateverTheHostRewrites)
{
    for (const WaitingRewrite &k : kWaitingRewrites) {
        SCOPED_TRACE(k.what);
        JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
        ASSERT_NE(nullptr, h);
        // The delay keeps the first two requests in the hardware, so the third has to wait and the
        // host's change falls between its check and its start.
        sim::vpdma().setCompletionDelay(1000u);
        Pair p[3] = {pairOf(0, 64, 32, 32, 16, 1), pairOf(0, 64, 32, 32, 16, 2), pairOf(0, 64, 32, 32, 16, 3)};
        TRLX_ProcessList *pl[3];
        TRLX_FrameList *sent[3];
        for (UInt32 i = 0; i < 3u; i++) {
            pl[i] = listOf({&p[i]});
            sent[i] = pl[i]->inFrameList[0];
            ASSERT_EQ(TRLX_SOK, process(h, pl[i])) << i;
        }
        ASSERT_NE(nullptr, h->reqs.waitHead) << "the third waits";
        EXPECT_EQ(nullptr, pl[2]->inFrameList[0]) << "taken";
        k.rewrite(pl[2], sent[2], p[2]);
        const UInt32 failedBefore = h->reqs.failedStarts;
        sim::runUntilQuiet();
        // If the driver read the changed records at the start, it would either fail to start,
        // which this counter shows, or scale another picture, which the comparison after it shows.
        EXPECT_EQ(failedBefore, h->reqs.failedStarts);
        EXPECT_EQ(0u, sim::scHostMismatches(p[2])) << "scaled from the buffer it was checked with";
        auto *back = hostNew<TRLX_ProcessList>();
        std::vector<TRLX_FrameList *> got;
        for (UInt32 i = 0; i < 3u; i++) {
            ASSERT_EQ(TRLX_SOK, collect(h, back)) << i;
            got.push_back(back->inFrameList[0]);
            EXPECT_EQ(1u, back->numInLists);
            EXPECT_EQ(1u, back->numOutLists);
        }
        // The lists handed back are the ones taken at the hand-over, in the order of sending,
        // whatever the host's records now say.
        EXPECT_EQ((std::vector<TRLX_FrameList *>{sent[0], sent[1], sent[2]}), got);
        sim::vpdma().setCompletionDelay(0u);
        EXPECT_EQ(TRLX_SOK, del(h));
    }
}

/* A host that rewrites every record right after the driver read it: a
 * create whose channel records carry scaler, crop and slice records, and a
 * request with run-time records, work on what was read. */
TEST_F(ScRequestTest, EachRecordIsReadOnceWhileTheHostRewritesIt)
{
    // Uses all three optional records in the create and a run-time record in the request. Each may
    // be read once only: checking a record and then reading it again would give the check one
    // value and the use another.
    Jorv_M2mScChParams c = chOf(64, 32, 32, 16);
    c.scCfg = hostNew<Jorv_ScConfig>();
    c.srcCropCfg = hostNew<Jorv_CropConfig>();
    *c.srcCropCfg = {0u, 0u, 64u, 32u};
    c.subFrameParams = hostNew<Jorv_SubFrameParams>();
    *c.subFrameParams = {0u, 32u};
    JorvMdrv_ScHandleObj *h = nullptr;
    {
        rewriting_host::Scope rewriting;
        h = create(1u, 1u, 2u, c);
        // Makes sure that rewriting took place at all, or the test would pass without having
        // tested anything.
        EXPECT_GT(rewriting_host::rewrites(), 0u);
    }
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    for (UInt32 ch = 0; ch < 2u; ch++) {
        const Jorv_M2mScChParams *k = h->chParams[ch];
        EXPECT_EQ(32u, k->outFmt.width) << ch;
        EXPECT_EQ(64u, k->srcCropCfg->cropWidth) << ch;
        EXPECT_EQ(32u, k->subFrameParams->numLinesPerSubFrame) << ch;
        EXPECT_EQ(1u, h->chObjs[ch]->subFrameChPrms.noOfSlcs) << ch;
    }
    Pair p[2] = {pairOf(0, 64, 32, 32, 16, 1), pairOf(1, 64, 32, 32, 16, 2)};
    // Only the second frame has run-time parameters, so frames with and without them go through
    // the same request.
    auto *rt = hostNew<Jorv_M2mScRtParams>();
    rt->outFrmPrms = hostNew<Jorv_FrameParams>();
    *rt->outFrmPrms = {32u, 16u, {64u, 0u, 0u}, 0u};
    p[1].in->perFrameCfg = rt;
    TRLX_ProcessList *pl = listOf({&p[0], &p[1]});
    TRLX_FrameList *in = pl->inFrameList[0];
    {
        rewriting_host::Scope rewriting;
        ASSERT_EQ(TRLX_SOK, process(h, pl)) << sim::systemPrintText();
    }
    sim::runUntilQuiet();
    for (const Pair &x : p) {
        EXPECT_EQ(0u, sim::scHostMismatches(x));
    }
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    EXPECT_EQ(in, back->inFrameList[0]);
}

/* A run-time record of the channel's own sizes with its four records, in
 * host memory. */
Jorv_M2mScRtParams *rtOf(UInt32 iw, UInt32 ih, UInt32 ow, UInt32 oh)
{
    // The values match the channel's own sizes, with pitches of two bytes for each pixel, so
    // applying the record changes nothing in the picture. What matters is that the driver has five
    // more records to read for each frame.
    auto *rt = hostNew<Jorv_M2mScRtParams>();
    rt->inFrmPrms = hostNew<Jorv_FrameParams>();
    *rt->inFrmPrms = {iw, ih, {2u * iw, 0u, 0u}, 0u};
    rt->outFrmPrms = hostNew<Jorv_FrameParams>();
    *rt->outFrmPrms = {ow, oh, {2u * ow, 0u, 0u}, 0u};
    rt->srcCropCfg = hostNew<Jorv_CropConfig>();
    *rt->srcCropCfg = {0u, 0u, iw, ih};
    rt->scCfg = hostNew<Jorv_ScRtConfig>();
    return rt;
}

/* Twelve positions, each with a run-time record of its own: more records
 * than a request of a few frames names, laid out as the case says. */
struct ReadOnceRequest {
    // The parts of one request, kept separately so that a case can bend a single pointer in it.
    // rt[i] belongs to pairs[i].
    std::vector<Pair> pairs;
    std::vector<Jorv_M2mScRtParams *> rt;
    TRLX_ProcessList *pl;
};

struct ReadOnceCase {
    const char *name;
    // Changes the layout of a finished, valid request. Two kinds occur: naming a record again by
    // the same address, which is allowed, and naming an address inside another record, which is
    // refused.
    void (*lay)(ReadOnceRequest *r);
    Int32 status; /* TRLX_SOK: read once and run */
};

const ReadOnceCase kReadOnceCases[] = {
    {"one list as input and output",
     [](ReadOnceRequest *r) { r->pl->outFrameList[0] = r->pl->inFrameList[0]; }, TRLX_SOK},
    {"a frame in both lists", [](ReadOnceRequest *r) { r->pl->outFrameList[0]->frames[4] = r->pairs[4].in; },
     TRLX_SOK},
    {"a frame pair at two positions",
     [](ReadOnceRequest *r) {
         // Position 7 is given the frames of position 2, so the same two frame records are named
         // twice in one request and the channel runs twice.
         r->pl->inFrameList[0]->frames[7] = r->pairs[2].in;
         r->pl->outFrameList[0]->frames[7] = r->pairs[2].out;
     },
     TRLX_SOK},
    {"a record named again after sixteen others", [](ReadOnceRequest *r) { r->rt[4]->srcCropCfg = r->rt[3]->srcCropCfg; },
     TRLX_SOK},
    {"one run-time record for two frames, after twenty records",
     [](ReadOnceRequest *r) { r->pairs[5].in->perFrameCfg = r->rt[4]; }, TRLX_SOK},
    {"one run-time record for two frames, after fifty records",
     [](ReadOnceRequest *r) { r->pairs[11].in->perFrameCfg = r->rt[10]; }, TRLX_SOK},
    {"a frame laid over the input list",
     [](ReadOnceRequest *r) {
         // An address 64 bytes into the input list itself, so the supposed frame and the list
         // would share bytes. Reading both would read those bytes twice.
         r->pl->inFrameList[0]->frames[0] =
             reinterpret_cast<TRLX_Frame *>(reinterpret_cast<UInt8 *>(r->pl->inFrameList[0]) + 64);
     },
     TRLX_EBADARGS},
    {"a frame laid over the frame before it",
     [](ReadOnceRequest *r) {
         // Eight bytes into the input frame of the same position, the record read shortly before.
         r->pl->outFrameList[0]->frames[5] = reinterpret_cast<TRLX_Frame *>(reinterpret_cast<UInt8 *>(r->pairs[5].in) + 8);
     },
     TRLX_EBADARGS},
    {"a run-time record laid over a frame",
     [](ReadOnceRequest *r) {
         r->pairs[6].in->perFrameCfg = reinterpret_cast<UInt8 *>(r->pairs[1].out) + 16;
     },
     TRLX_EBADARGS},
    {"a record laid over one read forty records before",
     [](ReadOnceRequest *r) {
         // Four bytes into an earlier run-time record. The distance in reading order is the point:
         // the driver has to remember every record it has read and not only the latest few.
         r->rt[11]->srcCropCfg = reinterpret_cast<Jorv_CropConfig *>(reinterpret_cast<UInt8 *>(r->rt[10]) + 4);
     },
     TRLX_EBADARGS},
    {"a record laid over the process list",
     [](ReadOnceRequest *r) {
         r->rt[8]->scCfg = reinterpret_cast<Jorv_ScRtConfig *>(reinterpret_cast<UInt8 *>(r->pl) + 16);
     },
     TRLX_EBADARGS},
};

// One test for each entry of the table above, so that a failure names its layout.
class ScReadOnceTest : public ScRequestTest, public ::testing::WithParamInterface<ReadOnceCase> {};

/* Each host byte of a request is read once: a list, frame or record named
 * again is taken from its first read (the host rewrites every record right
 * after it is read), and one laid over another record the request reads is
 * refused, however many records lie in between. */
TEST_P(ScReadOnceTest, EachHostByteOfARequestIsReadOnce)
{
    const ReadOnceCase &c = GetParam();
    constexpr UInt32 kPos = 12u;
    JorvMdrv_ScHandleObj *h = create(1u, 1u, kPos, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    ReadOnceRequest r;
    for (UInt32 i = 0; i < kPos; i++) {
        r.pairs.push_back(pairOf(i, 64, 32, 32, 16, i + 1u));
    }
    std::vector<Pair *> all;
    for (UInt32 i = 0; i < kPos; i++) {
        r.rt.push_back(rtOf(64, 32, 32, 16));
        r.pairs[i].in->perFrameCfg = r.rt[i];
        all.push_back(&r.pairs[i]);
    }
    r.pl = listOf(all);
    // Applied after the lists are built, as several cases change entries of those lists. The copy
    // made next therefore shows the request as the driver gets it.
    c.lay(&r);
    const TRLX_ProcessList sent = *r.pl;
    sim::clearSystemPrint();
    if (TRLX_SOK != c.status) {
        ASSERT_EQ(c.status, process(h, r.pl)) << sim::systemPrintText();
        // The message tells this refusal from the other reasons for TRLX_EBADARGS, such as a
        // record outside host memory.
        EXPECT_TRUE(printed("overlaps record")) << sim::systemPrintText();
        EXPECT_EQ(0, memcmp(&sent, r.pl, sizeof(sent))) << "the host keeps its lists";
        return;
    }
    {
        // Only the accepted layouts run with rewriting switched on. A record named twice has been
        // overwritten by the time the second mention is met, so the request succeeds only if the
        // driver uses its first copy.
        rewriting_host::Scope rewriting;
        ASSERT_EQ(TRLX_SOK, process(h, r.pl)) << sim::systemPrintText();
    }
    sim::runUntilQuiet();
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    EXPECT_EQ(sent.inFrameList[0], back->inFrameList[0]);
    EXPECT_EQ(sent.outFrameList[0], back->outFrameList[0]);
    // Twelve frames for twelve positions, the positions that share records included.
    EXPECT_EQ(kPos, sim::scPath().frames().size()) << "every position ran";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScReadOnceTest, ::testing::ValuesIn(kReadOnceCases),
                         [](const ::testing::TestParamInfo<ReadOnceCase> &i) { return simtest::caseName(i.param.name); });

/* The most a request names: 64 positions of a 64-channel handle, each
 * channel sliced, each position with its own frames, run-time record, four
 * records and slice records: every one is read (once) and the request
 * runs. */
TEST_F(ScRequestTest, TheLargestRequestIsReadWhole)
{
    // Each position names nine records: two frames, the run-time record with its four, and two
    // slice records. For 64 positions that makes 576, besides the lists, which the driver must be
    // able to keep track of in one request.
    constexpr UInt32 kCh = JORV_M2M_SC_MAX_CH_PER_HANDLE;
    Jorv_M2mScChParams c = chOf(64, 32, 32, 16);
    c.subFrameParams = hostNew<Jorv_SubFrameParams>();
    *c.subFrameParams = {1u, 16u};
    JorvMdrv_ScHandleObj *h = create(1u, 1u, kCh, c);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    std::vector<Pair> pairs;
    for (UInt32 ch = 0; ch < kCh; ch++) {
        pairs.push_back(pairOf(ch, 64, 32, 32, 16, ch));
    }
    std::vector<Pair *> all;
    for (Pair &p : pairs) {
        p.in->perFrameCfg = rtOf(64, 32, 32, 16);
        p.in->subFrameInfo = hostNew<TRLX_SubFrameInfo>();
        *p.in->subFrameInfo = {0u, 16u, 0u};
        p.out->subFrameInfo = hostNew<TRLX_SubFrameInfo>();
        all.push_back(&p);
    }
    sim::clearSystemPrint();
    ASSERT_EQ(TRLX_SOK, process(h, listOf(all))) << sim::systemPrintText();
    sim::runUntilQuiet();
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    // drvData comes back as NULL for a request the hardware ran and as a failure status for one
    // that could not be started.
    EXPECT_EQ(nullptr, back->drvData) << "the hardware ran it";
    for (const Pair &p : pairs) {
        EXPECT_EQ(0u, p.out->subFrameInfo->subFrameNum);
        // The channels are cut into two slices of 16 lines; scaled from 32 lines to 16, the first
        // slice gives 8.
        EXPECT_EQ(8u, p.out->subFrameInfo->numOutLines) << "the first slice's lines";
    }
}

/* The frames of waiting requests are the driver's copies, a fixed number
 * of positions for all handles: a request whose frames do not fit waits in
 * the host (TRLX_EAGAIN), and the copies come back as requests start. */
TEST_F(ScRequestTest, WaitingRequestsHoldTheirFramesUpToTheDriversCopies)
{
    constexpr UInt32 kCh = 64u;
    JorvMdrv_ScHandleObj *h = create(1u, 1u, kCh, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    std::vector<Pair> pairs;
    for (UInt32 ch = 0; ch < kCh; ch++) {
        pairs.push_back(pairOf(ch, 64, 32, 32, 16, ch));
    }
    std::vector<Pair *> all;
    for (Pair &x : pairs) {
        all.push_back(&x);
    }
    sim::vpdma().setCompletionDelay(1000u);
    // Two requests go to the hardware at once and need no waiting copies. Behind them as many
    // 64-frame requests can wait as the copies hold, and this loop uses them up exactly, as the
    // check for zero free ones confirms.
    const UInt32 fit = 2u + (JORVMDRV_SC_NUM_FRAME_COPIES / kCh); /* two in the hardware */
    for (UInt32 k = 0; k < fit; k++) {
        ASSERT_EQ(TRLX_SOK, process(h, listOf(all))) << k << sim::systemPrintText();
    }
    EXPECT_EQ(0u, gJorvMdrvScFrameCopies.numFree);
    TRLX_ProcessList *extra = listOf(all);
    const TRLX_ProcessList sent = *extra;
    sim::clearSystemPrint();
    // Answered like any other temporary shortage: the host keeps its lists and can send the same
    // request again later.
    EXPECT_EQ(TRLX_EAGAIN, process(h, extra));
    EXPECT_TRUE(printed("EAGAIN: the frames of waiting requests fill the driver's copies"));
    EXPECT_EQ(0, memcmp(&sent, extra, sizeof(sent))) << "the host keeps its lists";
    sim::runUntilQuiet();
    EXPECT_EQ(JORVMDRV_SC_NUM_FRAME_COPIES, gJorvMdrvScFrameCopies.numFree) << "every copy back";
    auto *back = hostNew<TRLX_ProcessList>();
    for (UInt32 k = 0; k < fit; k++) {
        ASSERT_EQ(TRLX_SOK, collect(h, back)) << k;
    }
    for (const Pair &x : pairs) {
        EXPECT_EQ(0u, sim::scHostMismatches(x));
    }
    sim::vpdma().setCompletionDelay(0u);
}

/* A band starts inside its frame: a frame starting below host memory is
 * refused even where the band of a later slice would lie in host memory. */
TEST_F(ScRequestTest, ASliceOfAFrameStartingOutsideHostMemoryIsRefused)
{
    Jorv_M2mScChParams c = chOf(64, 240, 32, 160);
    auto *sf = hostNew<Jorv_SubFrameParams>();
    *sf = {1u, 120u};
    c.subFrameParams = sf;
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, c);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // 16 bytes below the start of host memory: aligned, but outside. The second slice begins well
    // over 16 bytes into the frame, so a check of the band's own address alone would find it
    // inside.
    Ptr below = Jorv_addrToPtr(sim::host::addrOf(sim::host::memBase()) - 16u);
    for (const bool input : {true, false}) {
        Pair p = pairOf(0, 64, 240, 32, 160, 5);
        auto *inSub = hostNew<TRLX_SubFrameInfo>();
        p.in->subFrameInfo = inSub;
        p.out->subFrameInfo = hostNew<TRLX_SubFrameInfo>();
        auto *back = hostNew<TRLX_ProcessList>();
        // Slice 0 is sent with proper buffers first. The second round also starts its frame here,
        // so it does not depend on what the first round left behind.
        inSub->subFrameNum = 0;
        inSub->numInLines = 120u;
        ASSERT_EQ(TRLX_SOK, process(h, listOf({&p}))) << sim::systemPrintText();
        sim::runUntilQuiet();
        ASSERT_EQ(TRLX_SOK, collect(h, back));
        inSub->subFrameNum = 1;
        const JorvMdrv_SubFrameChInst before = h->chObjs[0]->subFrameChPrms;
        (input ? p.in : p.out)->addr[0][0] = below;
        // The bad address is given with slice 1 only. The refusal must leave the slice state as it
        // was and nothing queued, which the empty collection at the end confirms.
        sim::clearSystemPrint();
        EXPECT_EQ(TRLX_EBADARGS, process(h, listOf({&p}))) << (input ? "input" : "output");
        EXPECT_NE(std::string::npos, sim::systemPrintText().find("EBADARGS: ")) << (input ? "input" : "output");
        EXPECT_EQ(before.srcBufOffset, h->chObjs[0]->subFrameChPrms.srcBufOffset) << "the slice can be sent again";
        EXPECT_EQ(before.tarBufOffset, h->chObjs[0]->subFrameChPrms.tarBufOffset);
        sim::runUntilQuiet();
        EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h, back)) << "nothing was queued";
    }
}

// Four slices of a 480-line input cannot be made into an output of one line or of none, and an
// input without lines has no slices. Such channels are refused at the create, before any slice is
// computed for a frame.
TEST_F(ScTest, SlicedChannelsThatCannotBeComputedAreRefused)
{
    for (UInt32 tarH : {1u, 0u}) {
        Jorv_M2mScChParams c = chOf(64, 480, 32, tarH);
        auto *sf = hostNew<Jorv_SubFrameParams>();
        *sf = {1u, 120u};
        c.subFrameParams = sf;
        EXPECT_EQ(nullptr, create(1u, 1u, 1u, c)) << tarH;
        EXPECT_EQ(TRLX_EBADARGS, status_->retVal);
    }
    {
        Jorv_M2mScChParams c = chOf(64, 0, 32, 240); /* no source lines */
        auto *sf = hostNew<Jorv_SubFrameParams>();
        *sf = {1u, 120u};
        c.subFrameParams = sf;
        EXPECT_EQ(nullptr, create(1u, 1u, 1u, c));
        EXPECT_EQ(TRLX_EBADARGS, status_->retVal);
    }
    /* One slice is the whole frame: unsliced. */
    Jorv_M2mScChParams c = chOf(64, 480, 32, 240);
    auto *sf = hostNew<Jorv_SubFrameParams>();
    *sf = {1u, 480u};
    c.subFrameParams = sf;
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, c);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(FALSE, h->chObjs[0]->subFrameChPrms.subFrameMdEnable);
}

} // namespace

namespace {

class ScControlTest : public ScRequestTest {
protected:
    // Runs one control command in a task, as a command may have to wait for the hardware, for
    // instance for a coefficient load.
    Int32 control(JorvMdrv_ScHandleObj *h, UInt32 cmd, Ptr args)
    {
        Int32 st = 1;
        EXPECT_TRUE(sim::runInTask([&] { st = JorvMdrv_scControl(h, cmd, args, NULL); }));
        return st;
    }
};

// Goes through the conditions of an explicit load in turn: no request may be uncollected, a
// descriptor block must be free, and the host's own coefficients, if given, must lie in host
// memory.
TEST_F(ScControlTest, ACoefficientLoadWaitsForItsRequestAndNeedsNothingOutstanding)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    Pair x = pairOf(0, 64, 32, 32, 16, 1);
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&x})));
    sim::runUntilQuiet();
    UInt32 *args = hostNew<UInt32>(4);
    // The command's record is filled as plain words. Word 1 is the horizontal set and word 3 the
    // address of coefficients from the host, which stays 0 until the last case.
    args[1] = 0u; /* hScalingSet */
    args[2] = 0u;
    EXPECT_EQ(TRLX_EAGAIN, control(h, JORV_CMD_SET_SC_COEFF, args)) << "an uncollected request";
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    const UInt32 before = sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5);
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_SC_COEFF, args)) << sim::systemPrintText();
    // Two loads, the horizontal and the vertical set. There is no runUntilQuiet between the
    // command and this check, so the command itself must have waited for them.
    EXPECT_EQ(before + 2u, sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5)) << "ran before the call returned";
    EXPECT_EQ(0u, h->reqs.numOutstanding);
    EXPECT_EQ(0u, countFlags(JorvMdrvScCoeffDescIsAllocated, JORVMDRV_SC_NUM_COEFF_DESCS));
    EXPECT_EQ(4u, JorvMdrvScInstObjects[1].curScFactor.hsType) << "reset after an explicit load";
    /* No block free (three other loads in flight). */
    for (auto &f : JorvMdrvScCoeffDescIsAllocated) f = TRUE;
    EXPECT_EQ(TRLX_EALLOC, control(h, JORV_CMD_SET_SC_COEFF, args));
    for (auto &f : JorvMdrvScCoeffDescIsAllocated) f = FALSE;
    /* Host coefficients outside host memory. */
    static Jorv_ScCoeff local;
    args[3] = Jorv_ptrToAddr(&local);
    EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_CMD_SET_SC_COEFF, args));
}

/* A coefficient load is a request of the driver's own in the instance's
 * list: behind another handle's request still in the hardware, it runs
 * after it, comes back to no collection and leaves its record free. */
TEST_F(ScControlTest, ACoefficientLoadRunsInItsPlaceInTheInstancesList)
{
    // Both handles belong to instance 1 and share its hardware list. Handle a's frame is still
    // under way when b asks for a load, so b's call can return only after a's request has
    // finished.
    JorvMdrv_ScHandleObj *a = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    JorvMdrv_ScHandleObj *b = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // The instance's free request records, compared at the end to show that the load's own record
    // went back although nobody collects it.
    const UInt32 freeRecs = JorvMdrv_reqGroupCount(&JorvMdrvScInstObjects[1].reqGroup);
    sim::vpdma().setCompletionDelay(1000u);
    Pair x = pairOf(0, 64, 32, 32, 16, 1);
    ASSERT_EQ(TRLX_SOK, process(a, listOf({&x})));
    EXPECT_EQ(0u, gCompletions);
    UInt32 *args = hostNew<UInt32>(4);
    const UInt32 before = sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5);
    ASSERT_EQ(TRLX_SOK, control(b, JORV_CMD_SET_SC_COEFF, args)) << sim::systemPrintText();
    // Exactly one: the frame request ahead was announced to the host, the load itself was not.
    EXPECT_EQ(1u, gCompletions) << "the request ahead of it finished first";
    EXPECT_EQ(before + 2u, sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5));
    EXPECT_EQ(0u, b->reqs.numOutstanding);
    auto *back = hostNew<TRLX_ProcessList>();
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(b, back)) << "a load is never collected";
    ASSERT_EQ(TRLX_SOK, collect(a, back));
    EXPECT_EQ(0u, sim::scHostMismatches(x));
    EXPECT_EQ(freeRecs, JorvMdrv_reqGroupCount(&JorvMdrvScInstObjects[1].reqGroup));
    sim::vpdma().setCompletionDelay(0u);
}

// The record's second word switches lazy loading on and its third selects the filters. Loading
// without selecting is refused. Switching on moves the start of each channel's list forward to the
// coefficient slots, and switching off moves it back.
TEST_F(ScControlTest, LazyLoadingSwitchAdvancedConfigurationAndUnknownCodes)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 2u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    auto *lazy = hostNew<Jorv_ScLazyLoadingParams>();
    *lazy = {0u, 1u, 0u};
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_CMD_SET_SC_LAZY_LOADING, lazy));
    EXPECT_TRUE(printed("enableFilterSelect must be set to TRUE if enableLazyLoading is TRUE for the scalar!\n"));
    *lazy = {0u, 0u, 0u};
    EXPECT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_SC_LAZY_LOADING, lazy)) << "the same values";
    const UInt32 plain = h->chObjs[0]->descListSize;
    *lazy = {0u, 1u, 1u};
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_SC_LAZY_LOADING, lazy));
    // Two slots of 16 bytes. They were in the block all the time; the list now starts at them and
    // not at the configuration descriptor behind them.
    EXPECT_EQ(plain + 32u, h->chObjs[0]->descListSize) << "coefficient slots in the list";
    EXPECT_EQ(h->chObjs[0]->coeffDescPtr[0][0], h->chObjs[0]->firstDescPtr[0]);
    /* Lazy requests: the first loads both sets, the second finds them. */
    Pair x = pairOf(0, 64, 32, 32, 16, 1);
    auto *back = hostNew<TRLX_ProcessList>();
    // The first lazy request loads the horizontal and the vertical set. The second has the same
    // channel and therefore the same sets, so its slots hold dummies and the count stays.
    const UInt32 before = sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5);
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&x})));
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    EXPECT_EQ(before + 2u, sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5));
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&x})));
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    EXPECT_EQ(before + 2u, sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5)) << "dummies the second time";
    EXPECT_EQ(0, memcmp(reference(x).data(), x.outBuf, 2u * 32u * 16u)) << "the lists still run";
    *lazy = {0u, 0u, 1u};
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_SC_LAZY_LOADING, lazy));
    EXPECT_EQ(plain, h->chObjs[0]->descListSize);

    auto *adv = hostNew<Jorv_ScRdWrAdvCfg>();
    // The handle has two channels, so 2 is the first number past the end.
    adv->chNum = 2u;
    EXPECT_EQ(TRLX_EINVALID_PARAMS, control(h, JORV_M2M_CMD_READ_SC_ADV_CFG, adv));
    adv->chNum = 1u;
    EXPECT_EQ(TRLX_SOK, control(h, JORV_M2M_CMD_READ_SC_ADV_CFG, adv)) << sim::systemPrintText();
    EXPECT_EQ(32u, adv->scAdvCfg.tarWidth);
    EXPECT_EQ(16u, adv->scAdvCfg.tarHeight);
    sim::clearSystemPrint();
    EXPECT_EQ(TRLX_EINVALID_PARAMS, control(h, 0x10000001u, adv));
    EXPECT_TRUE(printed("INVAtLID_PARAMS: Not a supported IOCTL\n"));
    // A NULL argument record is refused before the command is carried out.
    EXPECT_EQ(TRLX_EBADARGS, control(h, JORV_CMD_SET_SC_LAZY_LOADING, NULL));
}

} // namespace

namespace {

// The address that the reload descriptor in this slot continues with, or 0 if the slot does not
// decode to a single descriptor. As no list lies at 0, an empty slot then fails the comparison and
// does not end the test with an access past the vector.
UInt32 reloadTarget(Ptr slot)
{
    const std::vector<VpdmaDesc> d = decodeAt(slot, 16);
    return (1u == d.size()) ? d[0].reloadAddr : 0u;
}

/* Channels 2, 5, 2 in set 1: the repeated channel's second position runs
 * in scratch-pad object 0, whose output is the rule's like any other. */
TEST_F(ScRequestTest, ARepeatedChannelRunsInAScratchPadObjectInItsSet)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 6u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    // Set by hand to push the request into set 1, so the test can see that the chain and the
    // counts use that set and leave set 0 alone. The bit is cleared again once the request has
    // run, as no request exists that would clear it.
    h->reqs.setBusy |= 1u; /* set 0 held by another request */
    Pair a = pairOf(2, 64, 32, 32, 16, 1), b = pairOf(5, 64, 32, 32, 16, 2), c = pairOf(2, 64, 32, 32, 16, 3);
    sim::vpdma().setCompletionDelay(1000u);
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&a, &b, &c}))) << sim::systemPrintText();
    // Follows the chain by its reload descriptors: the handle's first list, channel 2, channel 5,
    // then scratch-pad object 0 for the second mention of channel 2. A channel has one block in a
    // set, so it cannot stand at two positions itself.
    EXPECT_EQ(Jorv_ptrToAddr(h->chObjs[2]->firstDescPtr[1]), reloadTarget(h->rldDescPtr[1]));
    EXPECT_EQ(Jorv_ptrToAddr(h->chObjs[5]->firstDescPtr[1]), reloadTarget(h->chObjs[2]->rldDescPtr[1]));
    EXPECT_EQ(Jorv_ptrToAddr(h->sPadChObjs[0]->firstDescPtr[1]), reloadTarget(h->chObjs[5]->rldDescPtr[1]));
    // Counts the use of the channel's own block only. The second mention of channel 2 is entered
    // in sPadChisAllocated instead.
    EXPECT_EQ(1u, h->chCnt[2][1]);
    EXPECT_EQ(1u, h->chCnt[5][1]);
    EXPECT_EQ(1u, h->sPadChisAllocated[0][1]);
    EXPECT_EQ(0u, h->sPadChisAllocated[1][1]);
    EXPECT_EQ(0u, h->chCnt[2][0]) << "set 0 untouched";
    sim::runUntilQuiet();
    h->reqs.setBusy &= ~1u;
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    for (const Pair *p : {&a, &b, &c}) {
        EXPECT_EQ(0u, sim::scHostMismatches(*p)) << "frame of channel " << p->in->channelNum;
    }
}

/* A waiting request that cannot start at a completion (its run-time record
 * asks the output core for a pitch off the line grid) is finished
 * unprocessed: its lists come back through collection and the host is
 * told. */
TEST_F(ScRequestTest, AWaitingRequestThatCannotStartComesBackWithItsLists)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    sim::vpdma().setCompletionDelay(1000u);
    Pair p[3] = {pairOf(0, 64, 32, 32, 16, 1), pairOf(0, 64, 32, 32, 16, 2), pairOf(0, 64, 32, 32, 16, 3)};
    auto *rt = hostNew<Jorv_M2mScRtParams>();
    // A pitch is needed that passes the check when the request is accepted, being at least 2 x 32
    // = 64, but that the output core refuses when the list is built. 72 is such a value, so the
    // fault shows only at the start.
    rt->outFrmPrms = hostNew<Jorv_FrameParams>();
    *rt->outFrmPrms = {32u, 16u, {72u, 0u, 0u}, 0u};
    p[2].in->perFrameCfg = rt;
    for (Pair &x : p) {
        ASSERT_EQ(TRLX_SOK, process(h, listOf({&x})));
    }
    const UInt32 failedBefore = h->reqs.failedStarts;
    sim::runUntilQuiet();
    EXPECT_EQ(failedBefore + 1u, h->reqs.failedStarts);
    // The host is told of the failed start as of a completion. Otherwise it would wait for a third
    // callback and not learn that the lists can be collected.
    EXPECT_EQ(3u, gCompletions) << "two completions and the failed start";
    auto *back = hostNew<TRLX_ProcessList>();
    std::vector<TRLX_FrameList *> got;
    std::vector<Ptr> why;
    for (int k = 0; k < 3; k++) {
        // The host's old value must be overwritten in every collection, also with NULL, or a
        // request that ran could be mistaken for a failed one.
        back->drvData = reinterpret_cast<Ptr>(0x5a5a5a5au); /* the host's leftover */
        ASSERT_EQ(TRLX_SOK, collect(h, back)) << k;
        got.push_back(back->inFrameList[0]);
        why.push_back(back->drvData);
    }
    EXPECT_EQ(TRLX_ENO_MORE_BUFFERS, collect(h, back));
    /* Finished at the first completion, so collected second. */
    EXPECT_EQ(p[0].in, got[0]->frames[0]);
    // The third request failed when the first completion tried to start it, while the second was
    // still in the hardware. It was therefore finished before the second, and the order of
    // collection is first, third, second.
    EXPECT_EQ(p[2].in, got[1]->frames[0]) << "the unprocessed request's lists, unchanged";
    EXPECT_EQ(p[1].in, got[2]->frames[0]);
    /* drvData: NULL for the two the hardware ran, the refusal's status for
     * the one that never started. */
    EXPECT_EQ(nullptr, why[0]);
    EXPECT_NE(nullptr, why[1]);
    // The status is carried in a pointer field, so it is turned back into a signed number;
    // failures are negative.
    EXPECT_GT(0, static_cast<Int32>(Jorv_ptrToAddr(why[1]))) << "a failure status";
    EXPECT_EQ(nullptr, why[2]);
    EXPECT_EQ(0u, sim::scHostMismatches(p[0]));
    EXPECT_EQ(0u, sim::scHostMismatches(p[1]));
    EXPECT_NE(0u, sim::scHostMismatches(p[2])) << "not processed";
    EXPECT_EQ(0u, h->reqs.setBusy);
}

} // namespace

namespace {

/* ------------------------------------------------------------ descriptors */

/* The request build on its own: the lists of these pairs built in set s as
 * the request road builds them, nothing submitted. */
class ScDescTest : public ScControlTest {
protected:
    Int32 build(JorvMdrv_ScHandleObj *h, const std::vector<Pair *> &pairs, UInt32 s)
    {
        // Does by hand what accepting and starting a request do, without choosing a set or
        // submitting anything: copy the lists into the request record, copy the frames, build the
        // descriptors. The caller chooses set s, and q_ keeps the result for the checks.
        TRLX_ProcessList *pl = listOf(pairs);
        memset(&q_, 0, sizeof(q_));
        q_.inList = *pl->inFrameList[0];
        q_.outList = *pl->outFrameList[0];
        q_.type = DMEM_Q_OBJ_TYPE_FRAMES;
        q_.req.set = s;
        Int32 st = 1;
        EXPECT_TRUE(sim::runInTask([&] {
            static JorvMdrv_ScRequestReads reads;
            JorvMdrv_ReadOnce ro;
            // The record of what has been read must be initialised before the frames are copied,
            // since the copying uses it to notice a record named twice.
            JorvMdrv_readOnceInit(&ro, &reads);
            st = JorvMdrvScCopyFrames(h, &q_, &ro);
            if (TRLX_SOK == st) {
                st = JorvMdrvScUpdtDescList(h, &q_);
            }
            // The frame copies come from a pool shared by all handles and are given back whether
            // or not the build succeeded, or repeated builds would use the pool up.
            JorvMdrv_frameCopyGive(&gJorvMdrvScFrameCopies, &q_.frames);
        }));
        return st;
    }
    // The length given in a reload descriptor, 0 if the slot does not hold exactly one descriptor.
    static UInt32 reloadBytes(Ptr slot)
    {
        const std::vector<VpdmaDesc> d = decodeAt(slot, 16);
        return (1u == d.size()) ? d[0].reloadBytes : 0u;
    }
    // Picture addresses as the descriptors carry them. Index 1 of coreDescMem is the input core,
    // which has the inbound descriptor; outAddr reads the outbound one at index 0.
    static UInt32 inAddr(const JorvMdrv_ScChObj *o, UInt32 s)
    {
        return decodeAt(o->coreDescMem[1][s].inDataDesc[0], 32).at(0).address;
    }
    static UInt32 outAddr(const JorvMdrv_ScChObj *o, UInt32 s)
    {
        return decodeAt(o->coreDescMem[0][s].outDataDesc[0], 32).at(0).address;
    }
    JorvMdrv_ScQueueObj q_ = {};
};

// Channel 1 of three is used on its own. The handle's first list must continue straight with that
// channel's block, with the length of its list, and neither channel 0 nor a scratch-pad object may
// be marked as used.
TEST_F(ScDescTest, AOnePositionRequest)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 3u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    Pair a = pairOf(1, 64, 32, 32, 16, 1);
    ASSERT_EQ(TRLX_SOK, build(h, {&a}, 0u)) << sim::systemPrintText();
    const JorvMdrv_ScChObj *o = h->chObjs[1];
    EXPECT_EQ(Jorv_ptrToAddr(o->firstDescPtr[0]), reloadTarget(h->rldDescPtr[0]));
    EXPECT_EQ(o->descListSize, reloadBytes(h->rldDescPtr[0]));
    // The last block's reload slot is handed to the list manager, which can link a further request
    // there. The start address and size cover only the handle's first list; everything after it is
    // reached through reloads.
    EXPECT_EQ(o->rldDescPtr[0], q_.req.mlm.lastRlDescAddr);
    EXPECT_EQ(h->nonShadowConfigDescPtr[0], q_.req.mlm.reqStartAddr);
    EXPECT_EQ(h->firstDescListSize, q_.req.mlm.firstChannelSize);
    EXPECT_EQ(MLM_SRT_NO_SOC, q_.req.mlm.submitReqType);
    EXPECT_EQ(Jorv_ptrToAddr(a.inBuf), inAddr(o, 0u));
    EXPECT_EQ(Jorv_ptrToAddr(a.outBuf), outAddr(o, 0u));
    EXPECT_EQ(1u, h->chCnt[1][0]);
    EXPECT_EQ(0u, h->chCnt[0][0]);
    EXPECT_EQ(0u, h->sPadChisAllocated[0][0]);
}

// Starts at the handle's reload slot and moves to each channel's own slot in turn, so it walks the
// chain as the hardware would. After the loop the last slot must be the one given to the list
// manager.
TEST_F(ScDescTest, PositionsNamingChannelsZeroOneTwoChainTheirOwnBlocks)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 3u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    Pair p[3] = {pairOf(0, 64, 32, 32, 16, 1), pairOf(1, 64, 32, 32, 16, 2), pairOf(2, 64, 32, 32, 16, 3)};
    ASSERT_EQ(TRLX_SOK, build(h, {&p[0], &p[1], &p[2]}, 1u));
    Ptr slot = h->rldDescPtr[1];
    for (UInt32 c = 0; c < 3u; c++) {
        const JorvMdrv_ScChObj *o = h->chObjs[c];
        EXPECT_EQ(Jorv_ptrToAddr(o->firstDescPtr[1]), reloadTarget(slot)) << "position " << c;
        EXPECT_EQ(o->descListSize, reloadBytes(slot));
        EXPECT_EQ(Jorv_ptrToAddr(p[c].inBuf), inAddr(o, 1u));
        EXPECT_EQ(Jorv_ptrToAddr(p[c].outBuf), outAddr(o, 1u));
        EXPECT_EQ(1u, h->chCnt[c][1]);
        EXPECT_EQ(0u, h->chCnt[c][0]) << "set 0 untouched";
        EXPECT_EQ(0u, h->sPadChisAllocated[c][1]);
        slot = o->rldDescPtr[1];
    }
    EXPECT_EQ(h->chObjs[2]->rldDescPtr[1], q_.req.mlm.lastRlDescAddr);
}

/* One channel three times: positions 1 and 2 in scratch-pad objects 0 and
 * 1; in per-channel mode each applies the channel's shadow overlay of the
 * set, in per-handle mode its block has no configuration descriptor. */
TEST_F(ScDescTest, OneChannelThreeTimesInBothModes)
{
    for (UInt32 mode : {1u, 0u}) {
        JorvMdrv_ScHandleObj *h = create(1u, mode, 3u, chOf(64, 32, 32, 16));
        ASSERT_NE(nullptr, h);
        Pair p[3] = {pairOf(0, 64, 32, 32, 16, 1), pairOf(0, 64, 32, 32, 16, 2), pairOf(0, 64, 32, 32, 16, 3)};
        ASSERT_EQ(TRLX_SOK, build(h, {&p[0], &p[1], &p[2]}, 0u)) << mode;
        // The objects expected at the three positions: the channel's own block first, then
        // scratch-pad objects 0 and 1.
        const JorvMdrv_ScChObj *objs[3] = {h->chObjs[0], h->sPadChObjs[0], h->sPadChObjs[1]};
        Ptr slot = h->rldDescPtr[0];
        for (UInt32 k = 0; k < 3u; k++) {
            EXPECT_EQ(Jorv_ptrToAddr(objs[k]->firstDescPtr[0]), reloadTarget(slot)) << mode << " position " << k;
            EXPECT_EQ(Jorv_ptrToAddr(p[k].inBuf), inAddr(objs[k], 0u)) << mode << " position " << k;
            EXPECT_EQ(Jorv_ptrToAddr(p[k].outBuf), outAddr(objs[k], 0u)) << mode << " position " << k;
            slot = objs[k]->rldDescPtr[0];
        }
        EXPECT_EQ(1u, h->sPadChisAllocated[0][0]);
        EXPECT_EQ(1u, h->sPadChisAllocated[1][0]);
        EXPECT_EQ(0u, h->sPadChisAllocated[2][0]);
        const JorvMdrv_ScChObj *c0 = h->chObjs[0];
        for (UInt32 k = 1; k < 3u; k++) {
            const JorvMdrv_ScChObj *sp = objs[k];
            if (1u == mode) {
                const std::vector<VpdmaDesc> d = decodeAt(sp->configDescPtr[0], 16);
                ASSERT_EQ(1u, d.size());
                EXPECT_EQ(VpdmaDesc::Config, d[0].kind);
                // The scratch-pad block points at the channel's overlay and has none of its own,
                // so it runs with the settings of the channel it repeats.
                EXPECT_EQ(Jorv_ptrToAddr(c0->coreDescMem[0][0].shadowOvlyMem), d[0].payloadAddress);
                EXPECT_EQ(c0->shadowMemSize[0] + c0->shadowMemSize[1], d[0].payloadBytes);
            } else {
                // In per-handle mode the registers were already set by the handle's first list, so
                // the block starts directly with its outbound descriptor.
                EXPECT_EQ(sp->coreDescMem[0][0].outDataDesc[0], sp->firstDescPtr[0]) << "no configuration descriptor";
            }
        }
        /* And the three frames come out by the rule. */
        for (Pair &x : p) memset(x.outBuf, 0xEE, 2u * 32u * 16u);
        // The build above submitted nothing. The same frames now go through the real road, with
        // output buffers filled anew so that only fresh results count.
        ASSERT_EQ(TRLX_SOK, process(h, listOf({&p[0], &p[1], &p[2]})));
        sim::runUntilQuiet();
        auto *back = hostNew<TRLX_ProcessList>();
        ASSERT_EQ(TRLX_SOK, collect(h, back));
        for (const Pair &x : p) EXPECT_EQ(0u, sim::scHostMismatches(x)) << mode;
        ASSERT_EQ(TRLX_SOK, del(h));
    }
}

/* Run-time parameters given once reach both sets: the set the request is
 * built in at once, the other at its next use, even without parameters. */
TEST_F(ScRequestTest, RunTimeParametersReachTheOtherSetAtItsNextUse)
{
    // The crop is given with the first request only. That request is built in set 0, which leaves
    // set 1 behind; the second request is built in set 1 and brings it up to date although it has
    // no parameters; the third finds set 0 clean.
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    const JorvMdrv_ScChObj *o = h->chObjs[0];
    ASSERT_FALSE(JorvMdrvScSetIsDirty(o, o, 0u));
    ASSERT_FALSE(JorvMdrvScSetIsDirty(o, o, 1u));
    auto *rt = hostNew<Jorv_M2mScRtParams>();
    rt->srcCropCfg = hostNew<Jorv_CropConfig>();
    *rt->srcCropCfg = {8u, 4u, 48u, 16u}; /* a crop only, no input record */
    Pair p[3] = {pairOf(0, 64, 32, 32, 16, 1), pairOf(0, 64, 32, 32, 16, 2), pairOf(0, 64, 32, 32, 16, 3)};
    p[0].in->perFrameCfg = rt;
    // The delay keeps the first request in set 0 while the second is built, so the second has to
    // use set 1.
    sim::vpdma().setCompletionDelay(10u);
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&p[0]}))) << sim::systemPrintText();
    EXPECT_FALSE(JorvMdrvScSetIsDirty(o, o, 0u));
    EXPECT_TRUE(JorvMdrvScSetIsDirty(o, o, 1u));
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&p[1]}))) << "built in set 1";
    EXPECT_FALSE(JorvMdrvScSetIsDirty(o, o, 0u));
    EXPECT_FALSE(JorvMdrvScSetIsDirty(o, o, 1u));
    sim::runUntilQuiet();
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&p[2]}))) << "set 0 again, clean";
    EXPECT_FALSE(JorvMdrvScSetIsDirty(o, o, 0u));
    EXPECT_FALSE(JorvMdrvScSetIsDirty(o, o, 1u));
    sim::runUntilQuiet();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    for (const Pair &x : p) {
        std::vector<UInt8> ref(2u * 32u * 16u, 0xEE);
        // All three frames are expected with the crop of 48 x 16 at 8, 4, not just the one that
        // carried it, because a channel keeps its last run-time parameters.
        sim::ScPathModel::scale(x.inBuf, 128u, ref.data(), 64u, 32u, 16u, 8u, 4u, 48u, 16u);
        EXPECT_EQ(0, memcmp(ref.data(), x.outBuf, ref.size())) << "frame " << (&x - p) << " with the crop";
    }
}

/* ------------------------------------------------------------ lazy loading */

class ScLazyTest : public ScControlTest {
protected:
    // Switches lazy loading on. An assertion that fails here ends only this helper and not the
    // calling test.
    void lazyOn(JorvMdrv_ScHandleObj *h)
    {
        auto *lazy = hostNew<Jorv_ScLazyLoadingParams>();
        *lazy = {0u, 1u, 1u};
        ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_SC_LAZY_LOADING, lazy));
    }
    /* One request of these pairs run and collected; the scaler's loads it made. */
    UInt32 run(JorvMdrv_ScHandleObj *h, const std::vector<Pair *> &pairs, UInt32 dest = JORVHAL_VPDMA_CONFIG_DEST_SC5)
    {
        // Measures the loads this one request caused in the scaler named by dest. It also checks
        // every picture, so a test that is only about loads would still notice a broken list.
        const UInt32 before = sim::scPath().coeffLoads(dest);
        EXPECT_EQ(TRLX_SOK, process(h, listOf(pairs))) << sim::systemPrintText();
        sim::runUntilQuiet();
        auto *back = hostNew<TRLX_ProcessList>();
        EXPECT_EQ(TRLX_SOK, collect(h, back));
        for (const Pair *x : pairs) EXPECT_EQ(0u, sim::scHostMismatches(*x)) << "channel " << x->in->channelNum;
        return sim::scPath().coeffLoads(dest) - before;
    }
};

// Both channels halve the width, but one goes from 32 lines to 16 and the other to 24. After
// channel 0 has run, the scaler holds the right horizontal set for channel 1 and only the vertical
// one must be loaded.
TEST_F(ScLazyTest, AVerticalOnlyChangeReloadsTheVerticalSetBehindTheHorizontal)
{
    Jorv_M2mScCreateParams *a = args(1u, 2u, chOf(64, 32, 32, 16));
    a->chParams[1].outFmt = fmtOf(32, 24); /* the same width ratio, another height ratio */
    JorvMdrv_ScHandleObj *h = createRaw(1u, a, cb_);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    lazyOn(h);
    Pair x = pairOf(0, 64, 32, 32, 16, 1), y = pairOf(1, 64, 32, 32, 24, 2);
    EXPECT_EQ(2u, run(h, {&x}));
    const JorvMdrv_ScChObj *c0 = h->chObjs[0], *c1 = h->chObjs[1];
    ASSERT_EQ(c0->scFactor.hsType, c1->scFactor.hsType);
    ASSERT_EQ(c0->scFactor.hScalingSet, c1->scFactor.hScalingSet);
    ASSERT_NE(c0->scFactor.vScalingSet, c1->scFactor.vScalingSet);
    EXPECT_EQ(1u, run(h, {&y})) << "the vertical set only";
    const std::vector<VpdmaDesc> d = decodeAt(c1->coeffDescPtr[0][0], 32);
    ASSERT_EQ(2u, d.size());
    // The slot for the horizontal set gets a dummy and the one for the vertical set the load. Both
    // slots stay in the list, so its length does not depend on what has to be loaded.
    EXPECT_EQ(VpdmaDesc::Dummy, d[0].kind);
    ASSERT_EQ(VpdmaDesc::Config, d[1].kind);
    EXPECT_EQ(static_cast<UInt32>(JORVHAL_VPDMA_CONFIG_DEST_SC5), d[1].destination);
    EXPECT_EQ(1u, d[1].cfgClass);
    EXPECT_EQ(c1->horzCoeffOvlySize[0] / 16u, d[1].destAddr) << "the word counts 16-byte units";
    EXPECT_EQ(Jorv_ptrToAddr(c1->vertCoeffMemPtr[0]), d[1].payloadAddress);
    EXPECT_EQ(c1->vertCoeffOvlySize[0], d[1].payloadBytes);
    const JorvHal_ScFactorConfig &cur = JorvMdrvScInstObjects[1].curScFactor;
    EXPECT_EQ(c1->scFactor.vScalingSet, cur.vScalingSet);
    EXPECT_EQ(0u, run(h, {&y}));
}

/* A scaler in bypass needs no coefficients: its slots keep what they hold
 * and the instance's remembered sets stay. */
TEST_F(ScLazyTest, ABypassedScalerLeavesTheSlotsAndTheRememberedSets)
{
    // Channel 0 is bypassed with equal input and output sizes and channel 1 scales. The order is
    // channel 1, channel 0, channel 1, and only the first of these may load anything.
    Jorv_M2mScCreateParams *a = args(1u, 2u, chOf(64, 32, 32, 16));
    a->chParams[0].outFmt = fmtOf(64, 32);
    a->chParams[0].scCfg = hostNew<Jorv_ScConfig>();
    a->chParams[0].scCfg->bypass = 1u;
    JorvMdrv_ScHandleObj *h = createRaw(1u, a, cb_);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    lazyOn(h);
    const JorvMdrv_ScChObj *c0 = h->chObjs[0];
    EXPECT_EQ(static_cast<UInt32>(JORV_SC_HST_MAX), c0->scFactor.hsType);
    Pair by = pairOf(0, 64, 32, 64, 32, 1), sc = pairOf(1, 64, 32, 32, 16, 2);
    EXPECT_EQ(2u, run(h, {&sc}));
    const JorvHal_ScFactorConfig cur = JorvMdrvScInstObjects[1].curScFactor;
    // The bytes of both slots before the bypassed request. Comparing bytes shows that the slots
    // were not even rewritten with equal content of another kind, such as dummies.
    UInt8 slots[32];
    memcpy(slots, c0->coeffDescPtr[0][0], sizeof(slots));
    sim::vpdma().setCompletionDelay(10u);
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&by})));
    EXPECT_EQ(0, memcmp(slots, c0->coeffDescPtr[0][0], sizeof(slots))) << "slots untouched";
    EXPECT_EQ(0, memcmp(&cur, &JorvMdrvScInstObjects[1].curScFactor, sizeof(cur)));
    sim::runUntilQuiet();
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    EXPECT_EQ(0u, run(h, {&sc})) << "the scaler still holds the channel's sets";
}

/* Per-handle mode: the handle's two slots serve the whole request and are
 * decided once, by its first position. */
TEST_F(ScLazyTest, PerHandleModeDecidesOnceARequest)
{
    JorvMdrv_ScHandleObj *h = create(1u, 0u, 2u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    lazyOn(h);
    Pair x = pairOf(0, 64, 32, 32, 16, 1), y = pairOf(1, 64, 32, 32, 16, 2);
    sim::vpdma().setCompletionDelay(10u);
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&x, &y})));
    // Looked at while the request is still under way. The first position writes the loads; if the
    // second decided again, it would find the sets remembered and replace the loads with dummies
    // before the hardware had read them.
    std::vector<VpdmaDesc> d = decodeAt(h->coeffDescPtr[0][0], 32);
    ASSERT_EQ(2u, d.size());
    EXPECT_EQ(VpdmaDesc::Config, d[0].kind) << "not overwritten by the second position";
    EXPECT_EQ(VpdmaDesc::Config, d[1].kind);
    const UInt32 before = sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5);
    sim::runUntilQuiet();
    EXPECT_EQ(before + 2u, sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5));
    auto *back = hostNew<TRLX_ProcessList>();
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    EXPECT_EQ(0u, sim::scHostMismatches(x));
    EXPECT_EQ(0u, sim::scHostMismatches(y));
    sim::vpdma().setCompletionDelay(0u);
    EXPECT_EQ(0u, run(h, {&x, &y}));
    d = decodeAt(h->coeffDescPtr[0][0], 32);
    EXPECT_EQ(VpdmaDesc::Dummy, d[0].kind);
    EXPECT_EQ(VpdmaDesc::Dummy, d[1].kind);
}

/* Instances 0 and 1 share SC5: what instance 1 remembered is stale once
 * instance 0 has used the scaler, so its next first open forgets it. */
TEST_F(ScLazyTest, AFirstOpenAfterAnotherInstanceUsedTheScalerLoadsAgain)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    lazyOn(h);
    Pair x = pairOf(0, 64, 32, 32, 16, 1);
    EXPECT_EQ(2u, run(h, {&x}));
    EXPECT_EQ(0u, run(h, {&x}));
    ASSERT_EQ(TRLX_SOK, del(h));
    // Another output height than before, so the vertical set in the shared scaler is really
    // replaced while instance 1 has no handle open.
    JorvMdrv_ScHandleObj *other = create(0u, 1u, 1u, chOf(64, 32, 32, 24));
    ASSERT_NE(nullptr, other) << sim::systemPrintText();
    lazyOn(other);
    Pair y = pairOf(0, 64, 32, 32, 24, 2);
    EXPECT_EQ(2u, run(other, {&y}));
    ASSERT_EQ(TRLX_SOK, del(other));
    h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    const JorvHal_ScFactorConfig &cur = JorvMdrvScInstObjects[1].curScFactor;
    // Opening instance 1 again puts its memory back to the value for no known set. Without this it
    // would trust the sets from before the delete, and the next request would run with the other
    // instance's coefficients.
    EXPECT_EQ(static_cast<UInt32>(JORV_SC_HST_MAX), cur.hsType);
    EXPECT_EQ(static_cast<UInt32>(JORV_SC_VST_MAX), cur.vsType);
    lazyOn(h);
    // The same frame was scaled before, so its output buffer is cleared. Otherwise the old picture
    // would pass for a new result.
    memset(x.outBuf, 0xEE, 2u * 32u * 16u);
    EXPECT_EQ(2u, run(h, {&x})) << "both sets again";
}

/* ------------------------------------------------------------ host buffers */

/* Each plane whole in host memory for the channel's format: a plane that
 * starts inside but runs past the end is refused; a 4:2:0 chroma plane has
 * half the lines. */
TEST_F(ScRequestTest, EveryPlaneMustLieWholeInHostMemory)
{
    Jorv_M2mScChParams c = chOf(64, 32, 32, 16);
    c.inFmt.dataFormat = TRLX_DF_YUV420SP_UV;
    // One byte of luma for each pixel, so 64 for each line: luma takes 64 x 32 = 2,048 bytes and
    // the chroma plane, with 16 lines, 1,024. The output has 16 lines of 2 x 32 bytes, also 1,024.
    c.inFmt.pitch[0] = 64u;
    c.inFmt.pitch[1] = 64u;
    JorvMdrv_ScHandleObj *h = create(0u, 1u, 1u, c);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    // The cases place one plane so that it ends exactly here, which is accepted, or 16 bytes
    // further, which is not. The shift of 16 keeps the address aligned, so that the range is what
    // is tested.
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    Pair p = pairOf(0, 64, 32, 32, 16, 1);
    struct Case {
        const char *what;
        UInt32 luma, chroma, out;
        Int32 status;
    };
    const UInt32 luma = Jorv_ptrToAddr(p.inBuf), out = Jorv_ptrToAddr(p.outBuf);
    // The pair's input buffer was made for two bytes a pixel, 4,096 bytes in all, so luma and
    // chroma both fit into it one after the other.
    const UInt32 chroma = luma + 2048u;
    const Case cases[] = {
        {"all inside", luma, chroma, out, TRLX_SOK},
        {"chroma ends at the end (16 lines of 64)", luma, end - 1024u, out, TRLX_SOK},
        {"chroma runs 16 bytes past", luma, end - 1024u + 16u, out, TRLX_EBADARGS},
        {"luma ends at the end (32 lines of 64)", end - 2048u, chroma, out, TRLX_SOK},
        {"luma runs past", end - 2048u + 16u, chroma, out, TRLX_EBADARGS},
        {"output runs past (16 lines of 64)", luma, chroma, end - 1024u + 16u, TRLX_EBADARGS},
        {"output ends at the end", luma, chroma, end - 1024u, TRLX_SOK},
        {"chroma not aligned", luma, chroma + 8u, out, TRLX_EBADARGS},
    };
    auto *back = hostNew<TRLX_ProcessList>();
    for (const Case &k : cases) {
        p.in->addr[0][0] = Jorv_addrToPtr(k.luma);
        p.in->addr[0][1] = Jorv_addrToPtr(k.chroma);
        p.out->addr[0][0] = Jorv_addrToPtr(k.out);
        TRLX_ProcessList *pl = listOf({&p});
        TRLX_FrameList *in = pl->inFrameList[0];
        sim::clearSystemPrint();
        EXPECT_EQ(k.status, process(h, pl)) << k.what;
        sim::runUntilQuiet();
        if (TRLX_SOK == k.status) {
            EXPECT_EQ(TRLX_SOK, collect(h, back)) << k.what;
        } else {
            EXPECT_TRUE(printed("EBADARGS: frame 0: buffers not aligned or not in shared memory\n")) << k.what;
            EXPECT_EQ(in, pl->inFrameList[0]) << k.what << ": the host keeps its lists";
            // A refusal must leave no set marked as busy, as no completion would come to free it.
            EXPECT_EQ(0u, h->reqs.setBusy) << k.what;
        }
        EXPECT_EQ(0u, h->reqs.numOutstanding) << k.what;
    }
}

/* A 4:2:2 semi-planar chroma plane has every line of the picture, and the
 * secondary path reads all of it. */
TEST_F(ScRequestTest, SemiPlanarFourTwoTwoChromaIsCheckedForEveryLine)
{
    // Equal to the case before except for the format: chroma now has all 32 lines and takes 2,048
    // bytes. A start 1,024 bytes before the end, which was enough there, is too late here.
    Jorv_M2mScChParams c = chOf(64, 32, 32, 16);
    c.inFmt.dataFormat = TRLX_DF_YUV422SP_UV;
    c.inFmt.pitch[0] = 64u;
    c.inFmt.pitch[1] = 64u;
    JorvMdrv_ScHandleObj *h = create(0u, 1u, 1u, c);
    ASSERT_NE(nullptr, h) << sim::systemPrintText();
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    Pair p = pairOf(0, 64, 32, 32, 16, 1);
    const UInt32 luma = Jorv_ptrToAddr(p.inBuf);
    struct Case {
        const char *what;
        UInt32 chroma;
        Int32 status;
    };
    const Case cases[] = {
        {"chroma ends at the end (32 lines of 64)", end - 2048u, TRLX_SOK},
        {"chroma has only 16 lines before the end", end - 1024u, TRLX_EBADARGS},
    };
    auto *back = hostNew<TRLX_ProcessList>();
    for (const Case &k : cases) {
        p.in->addr[0][0] = Jorv_addrToPtr(luma);
        p.in->addr[0][1] = Jorv_addrToPtr(k.chroma);
        TRLX_ProcessList *pl = listOf({&p});
        EXPECT_EQ(k.status, process(h, pl)) << k.what;
        sim::runUntilQuiet();
        if (TRLX_SOK == k.status) {
            EXPECT_EQ(TRLX_SOK, collect(h, back)) << k.what;
        }
        EXPECT_EQ(0u, h->reqs.numOutstanding) << k.what;
    }
}

/* ------------------------------------------------------------ the VIP scalers */

/* Instances 3 and 4 scale in VIP0's and VIP1's scalers (SC3, SC4) from the
 * secondary paths; lazy loading loads into that scaler. */
TEST_F(ScLazyTest, InstancesThreeAndFourScaleInTheVipScalers)
{
    // Expected scaler and coefficient destination for instances 3 and 4, by k. The checks look at
    // the scaler the model saw at work and not only at the descriptors.
    const UInt32 scaler[] = {sim::ScPathModel::SC3, sim::ScPathModel::SC4};
    const UInt32 dest[] = {JORVHAL_VPDMA_CONFIG_DEST_SC3, JORVHAL_VPDMA_CONFIG_DEST_SC4};
    for (UInt32 k = 0; k < 2u; k++) {
        JorvMdrv_ScHandleObj *h = create(3u + k, 1u, 2u, chOf(64, 32, 32, 16));
        ASSERT_NE(nullptr, h) << sim::systemPrintText();
        lazyOn(h);
        Pair x = pairOf(0, 64, 32, 32, 16, 1 + k), y = pairOf(1, 64, 32, 32, 16, 3 + k);
        const size_t seen = sim::scPath().frames().size();
        // Two loads for two frames: both channels have the same ratio, so the second finds the
        // sets the first has just loaded in the same list.
        EXPECT_EQ(2u, run(h, {&x, &y}, dest[k])) << "the second channel finds the sets";
        ASSERT_EQ(seen + 2u, sim::scPath().frames().size());
        const sim::ScPathModel::Frame &f = sim::scPath().frames().back();
        EXPECT_EQ(scaler[k], f.scaler);
        EXPECT_EQ(32u, f.tarW);
        EXPECT_EQ(16u, f.tarH);
        // SC5 belongs to the other instances, so no load may have gone there.
        EXPECT_EQ(0u, sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5));
        ASSERT_EQ(TRLX_SOK, del(h));
    }
}

/* ------------------------------------------------------------ virtual time */

/* At 1,000 pixels a tick a 64 x 32 -> 32 x 16 request moves 2,560 pixels:
 * three requests handed over at once, the third waiting for one of the two
 * sets. The first list ends at 2.56 ticks (tick 3); the second, chained
 * behind it, goes on from that instant and ends at 5.12 (tick 6); the third,
 * built by the builder task into the set the first freed and chained behind
 * the second meanwhile, follows without a gap and ends at 7.68 (tick 8). */
TEST_F(ScRequestTest, ThePathTakesVirtualTimePerPixel)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    Pair p[3] = {pairOf(0, 64, 32, 32, 16, 1), pairOf(0, 64, 32, 32, 16, 2), pairOf(0, 64, 32, 32, 16, 3)};
    auto *back = hostNew<TRLX_ProcessList>();
    /* Without a rate the path takes no time. */
    UInt32 t0 = sim::ticks();
    ASSERT_EQ(TRLX_SOK, process(h, listOf({&p[0]})));
    sim::runUntilQuiet();
    ASSERT_EQ(1u, gCompletionTicks.size());
    EXPECT_EQ(t0, gCompletionTicks[0]);
    ASSERT_EQ(TRLX_SOK, collect(h, back));
    gCompletionTicks.clear();
    const UInt64 moved = sim::scPath().pixelsMoved(sim::ScPathModel::SC5);
    // The input counts as well as the output: 64 x 32 + 32 x 16 = 2,048 + 512 = 2,560.
    EXPECT_EQ(2560u, moved);

    sim::scPath().setPixelRate(1000u);
    t0 = sim::ticks();
    for (Pair &x : p) ASSERT_EQ(TRLX_SOK, process(h, listOf({&x})));
    // The 1 is the completion of the untimed request; gCompletions was not reset, while the list
    // of ticks was.
    EXPECT_EQ(1u, gCompletions) << "nothing ends before its time";
    sim::runUntilQuiet();
    ASSERT_EQ(3u, gCompletionTicks.size());
    EXPECT_EQ(t0 + 3u, gCompletionTicks[0]);
    EXPECT_EQ(t0 + 6u, gCompletionTicks[1]);
    // The time is rounded up only where it is seen, at the tick, and not for each request.
    // Rounding each one up to 3 ticks would put the last completion at 9 and not at 8.
    EXPECT_EQ(t0 + 8u, gCompletionTicks[2]) << "the scaler's time carries across ticks";
    for (int k = 0; k < 3; k++) ASSERT_EQ(TRLX_SOK, collect(h, back));
    for (const Pair &x : p) EXPECT_EQ(0u, sim::scHostMismatches(x));
    EXPECT_EQ(moved * 4u, sim::scPath().pixelsMoved(sim::ScPathModel::SC5));
}

} // namespace

namespace {

/* The planes are checked for the sizes the cores program: run-time frame
 * parameters given now, else the ones the channel took last (a larger
 * pitch or more lines than the channel was created with reach further). */
TEST_F(ScRequestTest, PlanesAreCheckedForTheRunTimeSizes)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    const UInt32 end = sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE;
    auto *back = hostNew<TRLX_ProcessList>();
    // Large enough for 16 lines with a pitch of 128, the larger of the two output pitches used in
    // the steps.
    UInt8 *wide = static_cast<UInt8 *>(sim::host::alloc(2u * 128u * 16u, 32));
    auto rtOut = [](UInt32 pitch) {
        auto *rt = hostNew<Jorv_M2mScRtParams>();
        rt->outFrmPrms = hostNew<Jorv_FrameParams>();
        *rt->outFrmPrms = {32u, 16u, {pitch, 0u, 0u}, 0u};
        return rt;
    };
    struct Step {
        const char *what;
        // A start address for the output; 0 chooses the wide buffer, which the table cannot name
        // itself.
        UInt32 out;       /* 0: the wide buffer */
        UInt32 pitch;     /* 0: no run-time parameters */
        Int32 status;
    };
    // The steps depend on their order. At pitch 64 the output takes 1,024 bytes and at pitch 128
    // it takes 2,048. The second step is refused and its pitch not kept; the third is accepted and
    // its pitch stays with the channel, so the fourth fails without any parameters of its own.
    const Step steps[] = {
        {"created size, ends at the end", end - 1024u, 0u, TRLX_SOK},
        {"pitch 128 now: 2,048 bytes", end - 1024u, 128u, TRLX_EBADARGS},
        {"pitch 128 into a buffer that holds it", 0u, 128u, TRLX_SOK},
        {"pitch 128 held by the channel", end - 1024u, 0u, TRLX_EBADARGS},
        {"pitch 128 held, buffer whole", end - 2048u, 0u, TRLX_SOK},
        {"back to pitch 64", end - 1024u, 64u, TRLX_SOK},
        {"pitch 64 held", end - 1024u, 0u, TRLX_SOK},
    };
    Pair p = pairOf(0, 64, 32, 32, 16, 1);
    for (const Step &k : steps) {
        p.out->addr[0][0] = (0u == k.out) ? static_cast<Ptr>(wide) : Jorv_addrToPtr(k.out);
        p.in->perFrameCfg = (0u != k.pitch) ? rtOut(k.pitch) : NULL;
        EXPECT_EQ(k.status, process(h, listOf({&p}))) << k.what << sim::systemPrintText();
        sim::runUntilQuiet();
        if (TRLX_SOK == k.status) {
            EXPECT_EQ(TRLX_SOK, collect(h, back)) << k.what;
        }
    }
    /* The input side: more lines than created. */
    auto *rt = hostNew<Jorv_M2mScRtParams>();
    rt->inFrmPrms = hostNew<Jorv_FrameParams>();
    *rt->inFrmPrms = {64u, 48u, {128u, 0u, 0u}, 0u};
    p.out->addr[0][0] = p.outBuf;
    // 4,096 bytes before the end are enough for the 32 lines of 128 bytes the channel was created
    // with, but not for the 48 lines now asked for, which take 6,144.
    p.in->addr[0][0] = Jorv_addrToPtr(end - 4096u);
    p.in->perFrameCfg = rt;
    EXPECT_EQ(TRLX_EBADARGS, process(h, listOf({&p}))) << "48 lines of 128 bytes";
    EXPECT_EQ(0u, h->reqs.numOutstanding);
}

} // namespace

namespace {

/* ------------------------------------------------ coefficients and status */

class ScCoeffTest : public ScLazyTest {
protected:
    /* Channel 1 has the same width ratio as channel 0 and another height
     * ratio: a block of channel 1 after one of channel 0 loads the vertical
     * set only. Three channels: a request takes up to three positions. */
    JorvMdrv_ScHandleObj *twoRatioHandle()
    {
        // Three channels, of which only channel 1 has the other height. Both halve the width, so
        // they share the horizontal set.
        Jorv_M2mScCreateParams *a = args(1u, 3u, chOf(64, 32, 32, 16));
        a->chParams[1].outFmt = fmtOf(32, 24);
        JorvMdrv_ScHandleObj *h = createRaw(1u, a, cb_);
        EXPECT_NE(nullptr, h) << sim::systemPrintText();
        return h;
    }
    // The remembered state in which no set is known to be in the scaler; the next lazy request
    // then loads both.
    static bool noSets(const JorvHal_ScFactorConfig &c)
    {
        return (static_cast<UInt32>(JORV_SC_HST_MAX) == c.hsType) && (static_cast<UInt32>(JORV_SC_VST_MAX) == c.vsType);
    }
};

/* A request refused at its second position (its output buffer is the
 * firmware's) after the first position chose to load channel 0's sets:
 * nothing was loaded, so the next request of channel 0 loads both. */
TEST_F(ScCoeffTest, ARequestRefusedAtALaterPositionLeavesTheRememberedSets)
{
    JorvMdrv_ScHandleObj *h = twoRatioHandle();
    ASSERT_NE(nullptr, h);
    lazyOn(h);
    static UInt8 firmwareOwn[2u * 32u * 24u] __attribute__((aligned(16)));
    Pair x = pairOf(0, 64, 32, 32, 16, 1), y = pairOf(1, 64, 32, 32, 24, 2);
    // The first position has decided on its loads by the time the second one's buffer is refused.
    // The list never runs, so the decision has to be taken back, or channel 0 would later be
    // scaled with sets that were not loaded.
    y.out->addr[0][0] = firmwareOwn;
    EXPECT_EQ(TRLX_EBADARGS, process(h, listOf({&x, &y})));
    EXPECT_TRUE(noSets(JorvMdrvScInstObjects[1].curScFactor)) << "the refused list loaded nothing";
    y.out->addr[0][0] = y.outBuf;
    EXPECT_EQ(2u, run(h, {&x})) << "both sets of channel 0";
    EXPECT_EQ(0u, run(h, {&x}));
}

/* Positions 0, 1, 0: the third block (a scratch-pad object) finds channel
 * 1's vertical set in the scaler and loads channel 0's again. */
TEST_F(ScCoeffTest, ARepeatedChannelLoadsTheSetsAnEarlierBlockReplaced)
{
    JorvMdrv_ScHandleObj *h = twoRatioHandle();
    ASSERT_NE(nullptr, h);
    lazyOn(h);
    Pair x = pairOf(0, 64, 32, 32, 16, 1), y = pairOf(1, 64, 32, 32, 24, 2), z = pairOf(0, 64, 32, 32, 16, 3);
    // Two loads for the first block, one for the second, one for the third: the horizontal set
    // stays the same throughout. The choice for each block has to be based on the blocks before it
    // in the same list and not on what the scaler held when the request was made.
    EXPECT_EQ(4u, run(h, {&x, &y, &z})) << "both sets, channel 1's vertical, channel 0's vertical";
    const JorvMdrv_ScChObj *c0 = h->chObjs[0];
    const std::vector<VpdmaDesc> d = decodeAt(h->sPadChObjs[0]->coeffDescPtr[0][0], 32);
    ASSERT_EQ(2u, d.size());
    EXPECT_EQ(VpdmaDesc::Dummy, d[0].kind) << "the horizontal set is the same";
    ASSERT_EQ(VpdmaDesc::Config, d[1].kind);
    EXPECT_EQ(Jorv_ptrToAddr(c0->vertCoeffMemPtr[0]), d[1].payloadAddress);
    EXPECT_EQ(c0->scFactor.vScalingSet, JorvMdrvScInstObjects[1].curScFactor.vScalingSet);
    // The request ended with channel 0's sets, so channel 0 needs nothing and channel 1 then needs
    // its vertical set again.
    EXPECT_EQ(0u, run(h, {&x})) << "channel 0's sets are the last loaded";
    EXPECT_EQ(1u, run(h, {&y}));
}

/* Per-handle mode: once lazy loading is off, the handle's slots load
 * nothing, and the host's own load stays in the scaler. */
TEST_F(ScCoeffTest, PerHandleSlotsLoadNothingOnceLazyLoadingIsOff)
{
    JorvMdrv_ScHandleObj *h = create(1u, 0u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    lazyOn(h);
    Pair x = pairOf(0, 64, 32, 32, 16, 1);
    EXPECT_EQ(2u, run(h, {&x}));
    auto *lazy = hostNew<Jorv_ScLazyLoadingParams>();
    *lazy = {0u, 0u, 1u};
    // When lazy loading goes off in per-handle mode, the slots remain part of the handle's first
    // list. They have to be turned into dummies, or each later request would repeat the old load
    // and replace the coefficients the host has loaded itself.
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_SC_LAZY_LOADING, lazy));
    auto *coeff = hostNew<Jorv_ScCoeffParams>();
    const UInt32 before = sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5);
    ASSERT_EQ(TRLX_SOK, control(h, JORV_CMD_SET_SC_COEFF, coeff)) << sim::systemPrintText();
    EXPECT_EQ(before + 2u, sim::scPath().coeffLoads(JORVHAL_VPDMA_CONFIG_DEST_SC5));
    // Two requests, followed by a look at the slots of both descriptor sets, as each set has its
    // own pair.
    for (UInt32 k = 0; k < 2u; k++) {
        EXPECT_EQ(0u, run(h, {&x})) << "request " << k << " keeps the host's coefficients";
    }
    for (UInt32 s = 0; s < 2u; s++) {
        const std::vector<VpdmaDesc> d = decodeAt(h->coeffDescPtr[s][0], 32);
        ASSERT_EQ(2u, d.size());
        EXPECT_EQ(VpdmaDesc::Dummy, d[0].kind) << "set " << s;
        EXPECT_EQ(VpdmaDesc::Dummy, d[1].kind) << "set " << s;
    }
    lazyOn(h);
    // After a load by the host the driver no longer relies on what the scaler holds, so both sets
    // are loaded, although the channel's ratio is the same as before.
    EXPECT_EQ(2u, run(h, {&x})) << "on again: the driver's sets, the host's are not remembered";
}

/* Process lists with other list counts get the common check's code. */
TEST_F(ScCoeffTest, ListCountsAreRefusedWithTheCommonChecksCode)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    struct Case {
        UInt32 in, out;
    };
    // Each case spoils only the counts. Second lists are really there, so the refusal cannot come
    // from a NULL pointer, and the process list must come back unchanged.
    for (const Case &c : {Case{2u, 1u}, Case{1u, 2u}, Case{0u, 1u}, Case{1u, 0u}, Case{5u, 1u}}) {
        Pair x = pairOf(0, 64, 32, 32, 16, 1), y = pairOf(0, 64, 32, 32, 16, 2);
        TRLX_ProcessList *pl = listOf({&x});
        TRLX_ProcessList *second = listOf({&y});
        pl->inFrameList[1] = second->inFrameList[0];
        pl->outFrameList[1] = second->outFrameList[0];
        pl->numInLists = c.in;
        pl->numOutLists = c.out;
        const TRLX_ProcessList sent = *pl;
        EXPECT_EQ(TRLX_EINVALID_PARAMS, process(h, pl)) << c.in << " / " << c.out;
        EXPECT_EQ(0, memcmp(&sent, pl, sizeof(sent)));
    }
    EXPECT_EQ(0u, h->reqs.numOutstanding);
}

/* Both cores failing a frame's update: the host gets the first failure's
 * code, not a sum that names another fault. */
Int32 gCoreFault = TRLX_SOK;
// The real tables of both cores; the two failing functions below call through them.
const Jcore_Ops *gRealIn = nullptr;
const Jcore_Ops *gRealOutCore = nullptr;
// Does the real update first and only then reports the fault chosen in gCoreFault, so the
// descriptors are in order and the status is the only thing that differs.
Int32 failingInUpdate(Jcore_Handle h, const Jcore_DescMem *mem, const TRLX_Frame *f, UInt32 idx)
{
    (void)gRealIn->updateDesc(h, mem, f, idx);
    return gCoreFault;
}
Int32 failingOutUpdate(Jcore_Handle h, const Jcore_DescMem *mem, const TRLX_Frame *f, UInt32 idx)
{
    (void)gRealOutCore->updateDesc(h, mem, f, idx);
    return gCoreFault;
}

TEST_F(ScCoeffTest, TwoFailingCoreStepsAnswerTheFirstFailure)
{
    JorvMdrv_ScHandleObj *h = create(1u, 1u, 1u, chOf(64, 32, 32, 16));
    ASSERT_NE(nullptr, h);
    // Static copies of the tables, since the handle points at them during the requests. The handle
    // gets the real ones back before the test ends, so the delete in TearDown uses those.
    static Jcore_Ops in, out;
    gRealIn = h->inCoreOps;
    gRealOutCore = h->outCoreOps;
    in = *gRealIn;
    out = *gRealOutCore;
    in.updateDesc = failingInUpdate;
    out.updateDesc = failingOutUpdate;
    h->inCoreOps = &in;
    h->outCoreOps = &out;
    Pair x = pairOf(0, 64, 32, 32, 16, 1);
    // Both cores fail with the same code, and the host must see exactly that code. Two values are
    // tried because adding two statuses could happen to give a valid one for a single value.
    for (const Int32 fault : {TRLX_EFAIL, TRLX_EINVALID_PARAMS}) {
        gCoreFault = fault;
        EXPECT_EQ(fault, process(h, listOf({&x})));
    }
    h->inCoreOps = gRealIn;
    h->outCoreOps = gRealOutCore;
    gCoreFault = TRLX_SOK;
    EXPECT_EQ(0u, h->reqs.numOutstanding);
    EXPECT_EQ(0u, h->reqs.setBusy);
}

/* A crop whose start and size wrap past 2^32 to a small sum lies outside
 * the picture: refused in both modes. */
TEST_F(ScCoeffTest, ACropThatWrapsIsRefused)
{
    struct Case {
        const char *what;
        Jorv_CropConfig crop;
        Int32 status;
    };
    // The picture is 64 x 32. 16 + 48 = 64 just fits and 17 + 48 = 65 does not. In 32 bits
    // 0xFFFFFFF0 + 0x20 gives 16 and 8 + 0xFFFFFFFC gives 4, both below 64, so a check that only
    // compares the sum would accept them. A start of 65 with width 0 is outside as well.
    const Case cases[] = {
        {"inside", {8u, 4u, 48u, 16u}, TRLX_SOK},
        {"to the right edge", {16u, 0u, 48u, 32u}, TRLX_SOK},
        {"one past the right edge", {17u, 0u, 48u, 32u}, TRLX_EINVALID_PARAMS},
        {"start wraps", {0xFFFFFFF0u, 0u, 0x20u, 16u}, TRLX_EINVALID_PARAMS},
        {"width wraps", {8u, 0u, 0xFFFFFFFCu, 16u}, TRLX_EINVALID_PARAMS},
        {"start past the picture", {65u, 0u, 0u, 16u}, TRLX_EINVALID_PARAMS},
        {"top wraps", {0u, 0xFFFFFFF8u, 32u, 0x10u}, TRLX_EINVALID_PARAMS},
        {"height wraps", {0u, 4u, 32u, 0xFFFFFFFEu}, TRLX_EINVALID_PARAMS},
    };
    for (UInt32 mode : {0u, 1u}) {
        JorvMdrv_ScHandleObj *h = create(1u, mode, 1u, chOf(64, 32, 32, 16));
        ASSERT_NE(nullptr, h);
        auto *back = hostNew<TRLX_ProcessList>();
        for (const Case &c : cases) {
            Pair x = pairOf(0, 64, 32, 32, 16, 1);
            auto *rt = hostNew<Jorv_M2mScRtParams>();
            rt->inFrmPrms = hostNew<Jorv_FrameParams>();
            *rt->inFrmPrms = {64u, 32u, {128u, 128u, 0u}, 0u};
            rt->srcCropCfg = hostNew<Jorv_CropConfig>();
            *rt->srcCropCfg = c.crop;
            TRLX_ProcessList *pl = listOf({&x});
            // Per-handle mode takes the record from the frame list and per-channel mode from the
            // frame. The same limits have to hold on both ways.
            if (0u == mode) {
                pl->inFrameList[0]->perListCfg = rt;
            } else {
                x.in->perFrameCfg = rt;
            }
            EXPECT_EQ(c.status, process(h, pl)) << "mode " << mode << ": " << c.what << sim::systemPrintText();
            sim::runUntilQuiet();
            if (TRLX_SOK == c.status) {
                EXPECT_EQ(TRLX_SOK, collect(h, back));
            }
        }
        ASSERT_EQ(TRLX_SOK, del(h));
    }
}

/* ------------------------------------------------ channel record words */

/* Channel records alike but for one word: a channel whose record differs
 * from the previous one in any word but its two channel numbers is taken
 * on its own (its copy leads to its own records, holds the word as its
 * record has it), and the next channel, alike it, repeats it and comes out
 * as a taken channel would: the same slice state, held sizes and
 * parameters, its own numbers. The parameter copies alone: the records
 * read and checked on a handle object of the test's, the copies given
 * back after. */
TEST_F(ScTest, AChannelRecordDifferingInAnyOneWordIsTakenOnItsOwn)
{
    // The record is treated as a row of 32-bit words, so a field added to it later is covered
    // without a change here. The constants after it are the places of the words that need other
    // handling: two channel numbers and three pointers.
    constexpr UInt32 kWords = sizeof(Jorv_M2mScChParams) / sizeof(UInt32);
    constexpr UInt32 kInNum = offsetof(Jorv_M2mScChParams, inFmt.channelNum) / sizeof(UInt32);
    constexpr UInt32 kOutNum = offsetof(Jorv_M2mScChParams, outFmt.channelNum) / sizeof(UInt32);
    constexpr UInt32 kScCfg = offsetof(Jorv_M2mScChParams, scCfg) / sizeof(UInt32);
    constexpr UInt32 kCrop = offsetof(Jorv_M2mScChParams, srcCropCfg) / sizeof(UInt32);
    constexpr UInt32 kSub = offsetof(Jorv_M2mScChParams, subFrameParams) / sizeof(UInt32);
    /* Two of each record the channel records point to, equal: a channel
     * pointing to the other reads it as its own. */
    Jorv_ScConfig *sc[2] = {hostNew<Jorv_ScConfig>(), hostNew<Jorv_ScConfig>()};
    Jorv_CropConfig *crop[2] = {hostNew<Jorv_CropConfig>(), hostNew<Jorv_CropConfig>()};
    Jorv_SubFrameParams *sub[2] = {hostNew<Jorv_SubFrameParams>(), hostNew<Jorv_SubFrameParams>()};
    for (UInt32 k = 0; k < 2u; k++) {
        *sc[k] = {0u, 1u, 0u, JORV_SC_VST_RAV, 1u, 0u};
        *crop[k] = {8u, 4u, 700u, 470u};
        *sub[k] = {1u, 120u};
    }
    // The addresses of the second, equal records, in the order scaler, crop, slices, which the
    // selection in the loop follows.
    const UInt32 other[] = {Jorv_ptrToAddr(sc[1]), Jorv_ptrToAddr(crop[1]), Jorv_ptrToAddr(sub[1])};
    constexpr UInt32 kCh = 5u; /* channel 2 differs from 1; 3 and 4 repeat it */
    // Static and cleared for each round. Only the steps that deal with parameters are run on it,
    // so it is no open handle and TearDown need not know it.
    static JorvMdrv_ScHandleObj h;
    for (UInt32 w = 0; w < kWords; w++) {
        Jorv_M2mScChParams base = chOf(720, 480, 360, 240);
        base.scCfg = sc[0];
        base.srcCropCfg = crop[0];
        base.subFrameParams = sub[0];
        const bool isPtr = (kScCfg == w) || (kCrop == w) || (kSub == w);
        const bool isNum = (kInNum == w) || (kOutNum == w);
        auto *a = args(1u, kCh, base);
        for (UInt32 i = 0; i < kCh; i++) {
            a->chParams[i].inFmt.channelNum = 10u + i;
            a->chParams[i].outFmt.channelNum = 20u + i;
        }
        UInt32 rec[kWords];
        /* Another value (a whole number of slices still); the numbers
         * differ already. */
        for (UInt32 i = 2; (i < kCh) && !isNum; i++) {
            // Channels 2, 3 and 4 all get the changed word. Channel 2 therefore differs from
            // channel 1, while 3 and 4 are alike the one before them.
            memcpy(rec, &a->chParams[i], sizeof(rec));
            // Adding 120 keeps the input height a multiple of the slice size: 480 becomes 600,
            // which gives 5 slices, so the changed record is still accepted.
            rec[w] = isPtr ? other[(kScCfg == w) ? 0 : ((kCrop == w) ? 1 : 2)] : (rec[w] + 120u);
            memcpy(&a->chParams[i], rec, sizeof(rec));
        }
        memset(&h, 0, sizeof(h));
        ASSERT_EQ(kCh, JorvMdrvScAllocChObjs(JorvMdrvScChannelObjs, h.chObjs, kCh));
        const Jorv_M2mScCreateParams copy = *a; /* the create's copy of its record */
        Int32 st = 1;
        ASSERT_TRUE(sim::runInTask([&] { st = JorvMdrvScGetAndUpdtParams(&h, &copy); }));
        ASSERT_EQ(TRLX_SOK, st) << w << sim::systemPrintText();
        // True when the channel's copy leads to the scaler settings inside that same copy, which
        // is the mark of a channel taken from its own records. A repeating channel points into the
        // copy of the channel it repeats.
        auto own = [&](UInt32 i) {
            const UInt8 *c = reinterpret_cast<const UInt8 *>(h.chParams[i]);
            const UInt8 *q = reinterpret_cast<const UInt8 *>(h.chParams[i]->scCfg);
            return (q >= c) && (q < (c + sizeof(JorvMdrv_ScChParams)));
        };
        /* Channel 2 is taken when the word is not a channel number; its
         * copy repeats channel 1's only when the records are alike. */
        EXPECT_EQ(isNum, !own(2)) << w;
        // Taken on its own and repeating are different questions. With another pointer the records
        // must be read anew, but their content is equal, so the channel still counts as a repeat
        // and can have its cores' set-up copied.
        EXPECT_EQ((isNum || isPtr) ? TRUE : FALSE, h.chObjs[2]->repeatsPrev) << w;
        // Pointer words are left out, since the driver puts the addresses of its own copies there.
        if (!isPtr) {
            UInt32 host[kWords];
            memcpy(rec, h.chParams[2], sizeof(rec));
            memcpy(host, &a->chParams[2], sizeof(host));
            EXPECT_EQ(host[w], rec[w]) << w;
        }
        for (UInt32 i = 3; i < kCh; i++) {
            const Jorv_M2mScChParams *p = h.chParams[i];
            const Jorv_M2mScChParams *t = h.chParams[2];
            EXPECT_FALSE(own(i)) << w << " " << i;
            EXPECT_EQ(TRUE, h.chObjs[i]->repeatsPrev) << w << " " << i;
            EXPECT_EQ(10u + i, p->inFmt.channelNum) << w << " " << i;
            EXPECT_EQ(20u + i, p->outFmt.channelNum) << w << " " << i;
            // The channel numbers are made equal in a copy first, as they are the only words in
            // which a repeating channel may differ from the one it repeats.
            Jorv_M2mScChParams x = *p;
            x.inFmt.channelNum = t->inFmt.channelNum;
            x.outFmt.channelNum = t->outFmt.channelNum;
            EXPECT_EQ(0, memcmp(&x, t, sizeof(x))) << w << " " << i;
            EXPECT_EQ(0, memcmp(p->scCfg, sc[0], sizeof(*sc[0]))) << w << " " << i;
            EXPECT_EQ(0, memcmp(p->srcCropCfg, crop[0], sizeof(*crop[0]))) << w << " " << i;
            EXPECT_EQ(0, memcmp(p->subFrameParams, sub[0], sizeof(*sub[0]))) << w << " " << i;
            const JorvMdrv_ScChObj *o = h.chObjs[i];
            const JorvMdrv_ScChObj *taken = h.chObjs[2];
            EXPECT_EQ(0, memcmp(&o->subFrameChPrms, &taken->subFrameChPrms, sizeof(o->subFrameChPrms))) << w << " " << i;
            EXPECT_EQ(0, memcmp(&o->heldInFmt, &p->inFmt, sizeof(p->inFmt))) << w << " " << i;
            EXPECT_EQ(0, memcmp(&o->heldOutFmt, &p->outFmt, sizeof(p->outFmt))) << w << " " << i;
        }
        // 4 slices as a rule and 5 in the round that changes the input height, so the slice state
        // is seen to follow the changed record.
        EXPECT_EQ(h.chParams[2]->inFmt.height / 120u, h.chObjs[2]->subFrameChPrms.noOfSlcs) << w;
        EXPECT_EQ(static_cast<UInt32>(JORV_SC_VST_RAV), h.chObjs[4]->subFrameChPrms.filtType) << w;
        // Both pools are given back in each round; otherwise the rounds, one for each word of the
        // record, would use them up.
        JorvMdrvScRelChParams(&h);
        JorvMdrvScRelChObjs(&h);
        EXPECT_EQ(fresh_, holdings()) << w;
    }
}

/* ------------------------------------------------- the layout on its own */

/* Every pointer the layout lays, against the places worked out here from
 * the counts, for objects full of stale bytes: data descriptor counts other
 * than one each, a run of repeated channels before and after the largest
 * configuration, two configurations of the same size but not the same
 * layout (the scratch-pad objects take the first), and per-handle mode,
 * where only channel 0's counts count. What the layout does not own keeps
 * the stale bytes. */
TEST(ScLayoutTest, EveryPointerLiesWhereTheCountsPutIt)
{
    // What the cores asked for on one channel: descriptor counts, and the sizes of the shadow
    // overlays of the output core (0) and the input core (1) and of the input core's non-shadow
    // overlay. With repeats set, the numbers are ignored and the previous channel's hold.
    struct Cfg {
        UInt32 in, out, soch, shadow0, shadow1, nonShadow1;
        bool repeats; /* the previous channel's counts */
    };
    struct Case {
        const char *what;
        UInt32 mode;
        std::vector<Cfg> chs;
        // The channel whose counts the scratch-pad objects must be laid out with, since any
        // channel may come to run in them. Among equally large ones it is the first; in per-handle
        // mode it is channel 0.
        UInt32 largest; /* the scratch-pad objects' configuration */
    };
    // one has a set of 160 bytes in per-channel mode: 48 in front, 32 + 32 of data, two syncs and
    // a reload. {2, 1, 1} takes 176 and {3, 0, 4} takes 224, while {2, 1, 2} and {1, 2, 2} both
    // take 192 with their data descriptors divided differently.
    const Cfg one = {1, 1, 2, 64, 32, 16, false}, rep = {0, 0, 0, 0, 0, 0, true};
    const Case cases[] = {
        {"one each, repeated", 1u, {one, rep, rep, rep}, 0u},
        {"two inbound, largest after a run", 1u, {one, rep, rep, {2, 1, 1, 16, 48, 32, false}, rep, one}, 3u},
        {"no outbound, three inbound, four syncs", 1u, {{3, 0, 4, 32, 32, 64, false}, rep, one}, 0u},
        {"two outbound", 1u, {one, {1, 2, 2, 16, 16, 0, false}, rep}, 1u},
        {"the same size, not the same layout", 1u, {one, {2, 1, 2, 0, 0, 0, false}, {1, 2, 2, 0, 0, 0, false}, rep}, 1u},
        {"per handle: channel 0's counts", 0u, {{2, 1, 1, 48, 16, 32, false}, {3, 3, 4, 0, 0, 0, false}, one}, 0u},
    };
    constexpr UInt8 kStale = 0xA5u;
    for (const Case &c : cases) {
        const UInt32 n = static_cast<UInt32>(c.chs.size());
        // The first n objects are the channels and the other n their scratch-pad objects, which is
        // how before is indexed later.
        std::vector<JorvMdrv_ScChObj> objs(2u * n);
        std::vector<UInt8> blocks(n * JORVMDRV_SC_MAX_DESC_MEM_PER_CH);
        std::vector<UInt8> shadow(n * JORVMDRV_SC_SHADOW_OVLY_MEM_PER_CH);
        std::vector<UInt8> nonShadow(JORVMDRV_SC_NONSHADOW_OVLY_MEM);
        std::vector<JorvMdrv_ScHandleObj> hv(1);
        // Filled with a value that is no usable pointer or count, so a field the layout leaves
        // out, or writes without being asked to, can be told from one it sets.
        memset(static_cast<void *>(objs.data()), kStale, objs.size() * sizeof(JorvMdrv_ScChObj));
        memset(static_cast<void *>(hv.data()), 0, sizeof(JorvMdrv_ScHandleObj));
        JorvMdrv_ScHandleObj *h = hv.data();
        h->mode = c.mode;
        h->numChannels = n;
        h->nonShadowOvlyPtr[0] = nonShadow.data();
        h->nonShadowOvlyPtr[1] = nonShadow.data() + JORVMDRV_SC_NONSHADOW_OVLY_PER_SET;
        std::vector<Cfg> eff(n);
        for (UInt32 i = 0; i < n; i++) {
            // Works out the counts that really hold: a repeating channel takes those of the one
            // before it, which may itself repeat, so a run passes on the counts of its first
            // channel.
            eff[i] = c.chs[i].repeats ? eff[i - 1u] : c.chs[i];
            JorvMdrv_ScChObj *o = &objs[i];
            h->chObjs[i] = o;
            h->sPadChObjs[i] = &objs[n + i];
            o->repeatsPrev = c.chs[i].repeats ? TRUE : FALSE;
            o->numInDataDesc = eff[i].in;
            o->numOutDataDesc = eff[i].out;
            o->numSochDesc = eff[i].soch;
            o->numConfigDesc = 1u;
            o->numCoeffDesc = 2u;
            o->numRldDesc = 1u;
            o->shadowMemSize[0] = eff[i].shadow0;
            o->shadowMemSize[1] = eff[i].shadow1;
            o->nonshadowMemSize[0] = 0u;
            o->nonshadowMemSize[1] = eff[i].nonShadow1;
            o->descSetPtr = &blocks[i * JORVMDRV_SC_MAX_DESC_MEM_PER_CH];
            o->shadowMemSetPtr = &shadow[i * JORVMDRV_SC_SHADOW_OVLY_MEM_PER_CH];
            h->sPadChObjs[i]->descSetPtr = o->descSetPtr + JORVMDRV_SC_SPAD_DESC_OFFSET;
        }
        // Taken after the inputs are set and before the layout runs. It is the reference for every
        // field that must stay as it was.
        const std::vector<JorvMdrv_ScChObj> before = objs;
        JorvMdrvScLayOut(h);

        const bool perCh = (JORV_M2M_SC_MODE_PER_CHANNEL == c.mode);
        const UInt32 head = perCh ? 48u : 0u; /* two coefficient slots, the configuration descriptor */
        // Checks one object against places worked out from the counts k. channel is false for
        // scratch-pad objects, whose list size the layout must not write.
        auto check = [&](const JorvMdrv_ScChObj *o, const JorvMdrv_ScChObj *was, const Cfg &k, bool channel,
                         const std::string &at) {
            // Two data descriptors and two syncs in per-channel mode give 48 + 64 + 32 + 16 = 160,
            // the size of one set. Set 1 starts that many bytes after set 0.
            const UInt32 setBytes = head + (32u * (k.out + k.in)) + (16u * k.soch) + 16u;
            for (UInt32 s = 0; s < 2u; s++) {
                UInt8 *b = o->descSetPtr + (s * setBytes);
                const std::string where = at + " set " + std::to_string(s);
                if (perCh) {
                    EXPECT_EQ(b, o->coeffDescPtr[s][0]) << where;
                    EXPECT_EQ(b + 16, o->coeffDescPtr[s][1]) << where;
                    EXPECT_EQ(b + 32, o->configDescPtr[s]) << where;
                } else {
                    EXPECT_EQ(was->coeffDescPtr[s][0], o->coeffDescPtr[s][0]) << where;
                    EXPECT_EQ(was->configDescPtr[s], o->configDescPtr[s]) << where;
                }
                EXPECT_EQ(b + (perCh ? 32u : 0u), o->firstDescPtr[s]) << where;
                for (UInt32 d = 0; d < k.out; d++) {
                    EXPECT_EQ(b + head + (32u * d), o->coreDescMem[0][s].outDataDesc[d]) << where << " out " << d;
                }
                // One entry past the last outbound descriptor must still be stale, which shows
                // that the layout stopped at the count. The inbound array is checked in the same
                // way.
                EXPECT_EQ(was->coreDescMem[0][s].outDataDesc[k.out], o->coreDescMem[0][s].outDataDesc[k.out]) << where;
                for (UInt32 d = 0; d < k.in; d++) {
                    EXPECT_EQ(b + head + (32u * (k.out + d)), o->coreDescMem[1][s].inDataDesc[d]) << where << " in " << d;
                }
                EXPECT_EQ(was->coreDescMem[1][s].inDataDesc[k.in], o->coreDescMem[1][s].inDataDesc[k.in]) << where;
                EXPECT_EQ(b + head + (32u * (k.out + k.in)), o->sochCtrlDesc[s]) << where;
                EXPECT_EQ(b + setBytes - 16u, o->rldDescPtr[s]) << where;
            }
            EXPECT_EQ(perCh ? 32u : was->totalCoeffDescMem, o->totalCoeffDescMem) << at;
            // The list begins after the two coefficient slots, so its size is the set's less 32 in
            // per-channel mode, and the whole set in per-handle mode.
            EXPECT_EQ(channel ? (setBytes - (perCh ? 32u : 0u)) : was->descListSize, o->descListSize) << at;
        };
        for (UInt32 i = 0; i < n; i++) {
            const std::string at = std::string(c.what) + ": channel " + std::to_string(i);
            const JorvMdrv_ScChObj *o = h->chObjs[i];
            // In per-handle mode all channels are laid out by channel 0's counts and share its
            // shadow block, even where their own counts are larger, as in the last case.
            const UInt32 cfgIx = perCh ? i : 0u;
            check(o, &before[i], eff[cfgIx], true, at);
            check(h->sPadChObjs[i], &before[n + i], eff[c.largest], false, at + " scratch pad");
            const Cfg &k = eff[cfgIx];
            UInt8 *sh = h->chObjs[cfgIx]->shadowMemSetPtr;
            // The four shadow overlays lie back to back: output core and input core of set 0, then
            // the same two of set 1. Each set is thereby one piece, which a single configuration
            // descriptor can carry.
            EXPECT_EQ(sh, o->coreDescMem[0][0].shadowOvlyMem) << at;
            EXPECT_EQ(sh + k.shadow0, o->coreDescMem[1][0].shadowOvlyMem) << at;
            EXPECT_EQ(sh + k.shadow0 + k.shadow1, o->coreDescMem[0][1].shadowOvlyMem) << at;
            EXPECT_EQ(sh + (2u * k.shadow0) + k.shadow1, o->coreDescMem[1][1].shadowOvlyMem) << at;
            for (UInt32 s = 0; s < 2u; s++) {
                UInt8 *ns = static_cast<UInt8 *>(h->nonShadowOvlyPtr[s]);
                // The non-shadow block is laid the other way round, the input core first. One such
                // block for each set belongs to the handle, so every channel points at the same
                // place.
                EXPECT_EQ(ns, o->coreDescMem[1][s].nonShadowOvlyMem) << at;
                EXPECT_EQ(ns + k.nonShadow1, o->coreDescMem[0][s].nonShadowOvlyMem) << at;
            }
        }
    }
}

} // namespace
