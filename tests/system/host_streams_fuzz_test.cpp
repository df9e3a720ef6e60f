/*
 * A hostile host that streams, end to end, in every driver family: video
 * display, graphics, capture (the VIP input model's source on VIP0 port A),
 * scaler, noise filter and deinterlacer. For each family the host opens a
 * channel, sets it up and starts a stream honestly; then, for a fixed
 * number of steps drawn from a seeded generator, it feeds and takes frames
 * without waiting for the answers, lets a few ticks pass, and rewrites what
 * it handed over while the firmware holds it or while the commands that
 * carry it wait:
 *  - the command record and its argument block (command code, handle,
 *    frame or process list pointer, stream id), simplex and composite (its
 *    count, its array and the array's entries), of commands that wait in a
 *    command task's queue behind a call on the same task that really waits
 *    (a dequeue with a time-out on a capture channel that never starts, or,
 *    in the scaler and the deinterlacer, whose paths take time, a
 *    collection with a time-out while a request is outstanding), and of the
 *    blocking calls themselves;
 *  - frame lists (numFrames, frame pointers, per-list records), frames
 *    (plane addresses moved into firmware memory, past the end of host
 *    memory, onto other records or misaligned; channelNum 0xABCD, the
 *    capture drop-frame marker; fid; per-frame and sub-frame records),
 *    process lists (list pointers and counts) and sub-frame records, while
 *    the driver holds them queued, programmed or waiting for collection.
 *
 * After the run: every command answered within kAnswerBound ticks with a
 * defined status (a composite's block whose entry the host rewrote before
 * its turn is not run, and answers nothing); at least a third of the
 * rewrites made behind a blocking call hit a command that had not answered
 * yet; the firmware answers a version query; the channel closes (stop, take
 * back, delete), or is refused with an error status, never a
 * hang; no DMA model wrote the firmware memory the hostile addresses name
 * (a buffer outside host memory and an unused firmware coefficient block,
 * both patterned) nor host memory below the records; and the host-memory
 * guard, on for the whole run, saw no direct touch or double fetch (it
 * stops the process at once).
 *
 * The records the host rewrites lie in two arenas: the command records and
 * blocks below, the lists, frames and buffers above, followed by a gap. A
 * DMA model writes upward from an address the host gave, so a plane moved
 * onto another record can overwrite only that arena and the gap, never a
 * status word the test waits on.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/src/jorv_hostMem.h"
#include "drivers/capture/src/jorv_captPriv.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "firmware/jorv_startup.h"
#include "jorv_capture.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "jorv_grpx.h"
#include "jorv_m2mDei.h"
#include "jorv_m2mNsf.h"
#include "hal/src/jorvhal_sc.h"
#include "jorv_m2mSc.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"
#include "sim/host/dei_host.h"
#include "sim/host/grpx_host.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/host/m2msc_host.h"
#include "sim/host/nsf_host.h"
#include "sim/soc/dei_path_model.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/vpdma_model.h"

namespace {

constexpr UInt32 kSteps = 800u;
constexpr UInt32 kAnswerBound = 2000u; /* ticks from a send to its answer */
constexpr UInt32 kGuardBytes = 4096u;
constexpr UInt32 kCmdArenaBytes = 256u * 1024u;
constexpr UInt32 kDataArenaBytes = 2048u * 1024u;
constexpr UInt32 kGapBytes = 64u * 1024u;
constexpr UInt32 kBlockBytes = 32u; /* every block: the longest one, zero past its fields */
constexpr UInt32 kBufBytes = 4096u; /* the largest frame of any stream here */
constexpr UInt32 kNumBufs = 8u;
constexpr UInt32 kCanary = 0x5A17C0DEu;
constexpr Int32 kPending = sim::HostClient::kPending;

/* Frames of each stream. */
constexpr UInt32 kDispW = 64u, kDispH = 32u;
constexpr UInt32 kGrpxW = 32u, kGrpxH = 16u;
constexpr UInt32 kCaptPitch = 64u, kCaptLines = 8u, kCaptCh = 5u;
/* The blocker: a capture channel on VIP0's port B that never starts, so a
 * dequeue with a time-out waits the whole time-out. */
constexpr UInt32 kBlockerInst = 1u, kBlockerCh = 9u;
constexpr UInt32 kScInW = 64u, kScInH = 32u, kScOutW = 32u, kScOutH = 16u;
constexpr UInt32 kNsfW = 32u, kNsfH = 16u;
constexpr UInt32 kDeiW = 64u, kDeiLines = 16u;
/* The scaler's and the deinterlacer's paths take about ten ticks a request. */
constexpr UInt32 kPathPixelsPerTick = 256u;

/* Firmware memory for hostile addresses: outside host memory, patterned. */
UInt32 gBait[256];

/* A capture channel's create record: one stream of YUYV lines kCaptPitch
 * bytes long from an 8-bit embedded-sync input, channel ch. */
sim::HostClient::CreateOpts oneStreamCapture(bool callbacks, UInt32 ch = kCaptCh)
{
    auto *a = sim::host::allocRecord<Jorv_CaptCreateParams>();
    a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC;
    a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
    a->inDataFormat = TRLX_DF_YUV422P;
    a->numCh = 1u;
    a->numStream = 1u;
    a->channelNumMap[0][0] = ch;
    a->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
    a->outStreamInfo[0].pitch[0] = kCaptPitch;
    sim::HostClient::CreateOpts opts;
    opts.createArgs = a;
    opts.callbacks = callbacks;
    return opts;
}

enum class Family { Display, Graphics, Capture, Scaler, NoiseFilter, Deinterlacer };

struct StreamCase {
    const char *name;
    Family family;
    UInt32 seed;
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

struct Rng {
    UInt32 s;
    UInt32 next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    UInt32 below(UInt32 n) { return next() % n; }
    bool pct(UInt32 p) { return below(100u) < p; }
    template <typename T, size_t N>
    T pick(const T (&a)[N]) { return a[below(static_cast<UInt32>(N))]; }
};

bool isStatus(Int32 v) { return v <= TRLX_SOK && v >= TRLX_EDRIVER_INUSE; }

/* What the host handed over and may rewrite. */
enum class Kind { Record, Block, List, Frame, Process, SubFrame, Rt, Entries };

struct Hot {
    UInt8 *p;
    Kind kind;
    UInt32 bytes; /* Rt: the record's size; Entries: the array's */
    UInt32 cmd;   /* the command that carries it */
};

/* A command sent and not yet answered. */
struct Waiting {
    const Int32 *block; /* the block's returnValue */
    const Int32 *rec;   /* the record's returnValue (a dropped record is answered there) */
    UInt32 sent;
    const char *what;
    UInt32 cmd;
    /* A composite's block: its entry in the array, which the host may
     * rewrite before the block's turn (the block is not run then). */
    const UInt32 *entry;
    UInt32 blockAddr;
};

/* The guard on, every model of the subsystem, the firmware booted. */
void bootWithModels(sim::HostClient **host)
{
    sim::setHostMemGuard(true);
    sim::attachPlatformModels();
    (void)sim::vpdma();
    (void)sim::jorvTop();
    (void)sim::intc();
    (void)sim::vencModels();
    (void)sim::procModels();
    (void)sim::nfPath();
    (void)sim::scPath();
    (void)sim::deiPath();
    (void)sim::vipParsers();
    (void)sim::vipInput();
    for (UInt32 n = 4u; n < sim::VpdmaModel::NUM_LISTS; n++) {
        sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
    }
    *host = new sim::HostClient();
    sim::boot(Jorv_firmwareMain);
}

/* The firmware booted with every model, a channel of one family open with
 * the blocker beside it, and the host's arenas. */
class StreamHost : public SimTest {
protected:
    StreamHost(Family family, UInt32 seed) : family_(family), caseSeed_(seed) {}

    void SetUp() override
    {
        bootWithModels(&host_);
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
        ASSERT_EQ(TRLX_SOK, host_->init()) << sim::systemPrintText();
        sim::host::setAutoClear(true);
        /* STREAMS_SEED_XOR=n: another run of the same shape (exploration). */
        const char *x = getenv("STREAMS_SEED_XOR");
        seed_ = caseSeed_ ^ ((x != nullptr) ? static_cast<UInt32>(strtoul(x, nullptr, 0)) : 0u);
        rng_.s = (seed_ != 0u) ? seed_ : 1u;

        guard_ = static_cast<UInt32 *>(sim::host::alloc(kGuardBytes, 4096u));
        cmdArena_ = static_cast<UInt8 *>(sim::host::alloc(kCmdArenaBytes, 4096u));
        dataArena_ = static_cast<UInt8 *>(sim::host::alloc(kDataArenaBytes, 4096u));
        ASSERT_NE(nullptr, sim::host::alloc(kGapBytes, 4096u));
        fill(guard_, kGuardBytes);
        fill(gBait, sizeof(gBait));
        fwPool_ = Jorv_captGetScCoeffMem(1u); /* VIP1's scaler coefficients: no stream here uses them */
        memset(fwPool_, 0xC3, JORV_CAPT_SC_COEFF_BLOCK);
        for (UInt8 *&b : bufs_) {
            b = dataTake(kBufBytes, 16u);
        }
    }

    void TearDown() override { delete host_; }

    static void fill(UInt32 *p, UInt32 bytes)
    {
        for (UInt32 i = 0; i < bytes / 4u; i++) {
            p[i] = kCanary ^ i;
        }
    }
    static bool intact(const UInt32 *p, UInt32 bytes)
    {
        for (UInt32 i = 0; i < bytes / 4u; i++) {
            if (p[i] != (kCanary ^ i)) {
                ADD_FAILURE() << "word at 0x" << std::hex << Jorv_ptrToAddr(&p[i]) << " is 0x" << p[i];
                return false;
            }
        }
        return true;
    }
    bool fwPoolIntact() const
    {
        for (UInt32 i = 0; i < JORV_CAPT_SC_COEFF_BLOCK; i++) {
            if (fwPool_[i] != 0xC3u) {
                ADD_FAILURE() << "firmware coefficient byte " << i << " is 0x" << std::hex
                              << static_cast<unsigned>(fwPool_[i]);
                return false;
            }
        }
        return true;
    }

    /* ------------------------------------------------------ host memory */
    static UInt8 *take(UInt8 *arena, UInt32 *used, UInt32 size, UInt32 bytes, UInt32 align)
    {
        const UInt32 at = (*used + align - 1u) & ~(align - 1u);
        if (at + bytes > size) {
            return nullptr;
        }
        *used = at + bytes;
        memset(arena + at, 0, bytes);
        return arena + at;
    }
    UInt8 *cmdTake(UInt32 bytes) { return take(cmdArena_, &cmdUsed_, kCmdArenaBytes, bytes, 8u); }
    UInt8 *dataTake(UInt32 bytes, UInt32 align = 8u) { return take(dataArena_, &dataUsed_, kDataArenaBytes, bytes, align); }
    template <typename T> T *record(Kind kind)
    {
        T *p = reinterpret_cast<T *>(dataTake(sizeof(T)));
        if (p != nullptr) {
            hot(p, kind, static_cast<UInt32>(sizeof(T)));
        }
        return p;
    }
    /* Handed over with the command built next. */
    void hot(void *p, Kind kind, UInt32 bytes) { hot_.push_back({static_cast<UInt8 *>(p), kind, bytes, nextCmd_}); }
    bool roomLeft() const { return (cmdUsed_ + 4096u < kCmdArenaBytes) && (dataUsed_ + 16384u < kDataArenaBytes); }
    UInt8 *buf() { return bufs_[nextBuf_++ % kNumBufs]; }
    UInt32 hostEnd() const { return sim::host::addrOf(sim::host::memBase()) + sim::host::HOST_MEM_SIZE; }

    /* --------------------------------------------------------- commands */
    /* A zeroed block with command set and returnValue preset. */
    UInt32 *block(UInt32 command, TRLX_Handle h)
    {
        auto *w = reinterpret_cast<UInt32 *>(cmdTake(kBlockBytes));
        if (w != nullptr) {
            w[0] = command;
            w[2] = static_cast<UInt32>(kPending);
            w[3] = Jorv_ptrToAddr(h);
            hot(w, Kind::Block, kBlockBytes);
        }
        return w;
    }

    /* Sends the block in a simplex record on event, without waiting. */
    void send(UInt32 event, UInt32 *b, const char *what)
    {
        auto *rec = reinterpret_cast<JORV_PSrvCommandStruc *>(cmdTake(sizeof(JORV_PSrvCommandStruc)));
        if ((b == nullptr) || (rec == nullptr)) {
            return;
        }
        rec->cmdType = JORV_TRLX_CMDTYPE_SIMPLEX;
        rec->returnValue = kPending;
        rec->simplexCmdArg = b;
        hot(rec, Kind::Record, static_cast<UInt32>(sizeof(*rec)));
        sent_++;
        if (sim::host::sendEvent(event, sim::host::addrOf(rec)) != 0) {
            notSent_++; /* the channel's event is gone */
            return;
        }
        waiting_.push_back({reinterpret_cast<const Int32 *>(&b[2]), &rec->returnValue, sim::ticks(), what, nextCmd_++,
                            nullptr, 0u});
    }

    /* Sends the blocks (NULL ones left out) in one composite record on
     * event, without waiting: each block is a command of its own. */
    void sendComposite(UInt32 event, const std::vector<UInt32 *> &blocks, const char *what)
    {
        std::vector<UInt32 *> bs;
        for (UInt32 *b : blocks) {
            if (b != nullptr) {
                bs.push_back(b);
            }
        }
        const UInt32 n = static_cast<UInt32>(bs.size());
        auto *rec = reinterpret_cast<JORV_PSrvCommandStruc *>(cmdTake(sizeof(JORV_PSrvCommandStruc)));
        auto *arr = reinterpret_cast<UInt32 *>(cmdTake(4u * (n + 1u)));
        if ((n == 0u) || (rec == nullptr) || (arr == nullptr)) {
            return;
        }
        for (UInt32 i = 0; i < n; i++) {
            arr[i] = Jorv_ptrToAddr(bs[i]);
        }
        arr[n] = 0u; /* entries 0 .. noOfCommands, the last one empty */
        rec->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
        rec->returnValue = kPending;
        rec->noOfCommands = n;
        rec->yieldAfterNCmds = rng_.below(3u);
        rec->compositeCmdArgs = reinterpret_cast<Ptr *>(arr);
        hot(rec, Kind::Record, static_cast<UInt32>(sizeof(*rec)));
        hot(arr, Kind::Entries, 4u * (n + 1u));
        sent_ += n;
        if (sim::host::sendEvent(event, sim::host::addrOf(rec)) != 0) {
            notSent_ += n;
            return;
        }
        /* The blocks and their records were built for one command; each
         * block answers on its own. */
        const UInt32 cmd = nextCmd_++;
        for (UInt32 i = 0; i < n; i++) {
            waiting_.push_back({reinterpret_cast<const Int32 *>(&bs[i][2]), &rec->returnValue, sim::ticks(), what, cmd,
                                &arr[i], arr[i]});
        }
    }

    /* Answered, or a composite's block the host took out of its array. */
    static bool answered(const Waiting &w)
    {
        return (*w.block != kPending) || (*w.rec != kPending) || ((w.entry != nullptr) && (*w.entry != w.blockAddr));
    }
    bool pending(UInt32 cmd) const
    {
        for (const Waiting &w : waiting_) {
            if ((w.cmd == cmd) && !answered(w)) {
                return true;
            }
        }
        return false;
    }
    bool allAnswered() const
    {
        for (const Waiting &w : waiting_) {
            if (!answered(w)) {
                return false;
            }
        }
        return true;
    }

    /* Takes the answers in; a command still waiting past the bound fails. */
    void reap()
    {
        for (size_t i = 0; i < waiting_.size();) {
            const Waiting &w = waiting_[i];
            if (answered(w)) {
                if ((*w.block == kPending) && (*w.rec == kPending)) {
                    takenOut_++; /* its entry rewritten before its turn: never run */
                    waiting_.erase(waiting_.begin() + static_cast<long>(i));
                    continue;
                }
                const Int32 v = (*w.block != kPending) ? *w.block : *w.rec;
                EXPECT_TRUE(isStatus(v)) << w.what << " answered " << v;
                okAnswers_ += (TRLX_SOK == v) ? 1u : 0u;
                waiting_.erase(waiting_.begin() + static_cast<long>(i));
                continue;
            }
            if (sim::ticks() - w.sent > kAnswerBound) {
                ADD_FAILURE() << w.what << " sent at tick " << w.sent << " has not answered at tick " << sim::ticks()
                              << "\n"
                              << sim::blockedReport();
                waiting_.erase(waiting_.begin() + static_cast<long>(i));
                continue;
            }
            i++;
        }
    }

    /* Sends and waits for the answer (bounded): the status, kPending if none. */
    Int32 call(UInt32 event, UInt32 *b, const char *what)
    {
        if (b == nullptr) {
            return kPending;
        }
        const size_t before = waiting_.size();
        send(event, b, what);
        if (waiting_.size() == before) {
            return TRLX_EBADARGS; /* not sent: the channel is gone */
        }
        const Waiting w = waiting_.back();
        (void)sim::runUntil([&w] { return answered(w); }, kAnswerBound);
        EXPECT_TRUE(answered(w)) << what << " did not answer\n" << sim::blockedReport();
        reap();
        return (*w.block != kPending) ? *w.block : *w.rec;
    }

    UInt32 *control(const sim::HostClient::Channel &ch, UInt32 cmd, void *args, void *status)
    {
        UInt32 *b = block(JORV_TRLX_CONTROL, ch.handle);
        if (b != nullptr) {
            b[4] = cmd;
            b[5] = sim::host::addrOf(args);
            b[6] = sim::host::addrOf(status);
        }
        return b;
    }
    UInt32 *frames(const sim::HostClient::Channel &ch, UInt32 code, const void *list, UInt32 w5 = 0u)
    {
        UInt32 *b = block(code, ch.handle);
        if (b != nullptr) {
            b[4] = sim::host::addrOf(list);
            b[5] = w5;
        }
        return b;
    }

    /* --------------------------------------------------------- records */
    TRLX_SubFrameInfo *subFrame()
    {
        auto *s = record<TRLX_SubFrameInfo>(Kind::SubFrame);
        if (s != nullptr) {
            s->subFrameNum = 0u;
        }
        return s;
    }
    TRLX_Frame *frame(UInt32 ch, UInt8 *plane0, UInt8 *plane1 = nullptr)
    {
        auto *f = record<TRLX_Frame>(Kind::Frame);
        if (f != nullptr) {
            f->channelNum = ch;
            f->addr[0][0] = plane0;
            f->addr[0][1] = plane1;
            f->addr[1][0] = plane0;
            f->addr[1][1] = plane1;
            if (rng_.pct(30)) {
                f->subFrameInfo = subFrame();
            }
        }
        return f;
    }
    TRLX_FrameList *list(const std::vector<TRLX_Frame *> &fs)
    {
        auto *l = record<TRLX_FrameList>(Kind::List);
        if (l != nullptr) {
            for (TRLX_Frame *f : fs) {
                l->frames[l->numFrames++] = f;
            }
        }
        return l;
    }
    TRLX_ProcessList *processList(const std::vector<TRLX_FrameList *> &in, const std::vector<TRLX_FrameList *> &out)
    {
        auto *pl = record<TRLX_ProcessList>(Kind::Process);
        if (pl != nullptr) {
            for (TRLX_FrameList *l : in) {
                pl->inFrameList[pl->numInLists++] = l;
            }
            for (TRLX_FrameList *l : out) {
                pl->outFrameList[pl->numOutLists++] = l;
            }
        }
        return pl;
    }

    /* ------------------------------------------------- the honest stream */
    bool startStops() const
    {
        const Family f = family_;
        return (f == Family::Display) || (f == Family::Graphics) || (f == Family::Capture);
    }
    bool isM2m() const { return !startStops(); }
    /* Paths whose requests take virtual time here (the noise filter's takes none). */
    bool pathTakesTime() const
    {
        return (family_ == Family::Scaler) || (family_ == Family::Deinterlacer);
    }

    void open()
    {
        switch (family_) {
        case Family::Display: {
            dc_ = host_->create(JORV_DRVID_DCTRL, 0u);
            ASSERT_NE(nullptr, dc_.handle);
            ASSERT_EQ(TRLX_SOK, host_->control(dc_, JORV_DCTRL_CMD_SET_CONFIG, sim::bp0ToHdmiConfig(), nullptr));
            sim::HostClient::CreateOpts opts;
            opts.createArgs = sim::host::allocRecord<Jorv_DispCreateParams>();
            opts.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
            opts.callbacks = true;
            ch_ = host_->create(JORV_DRVID_DISPLAY, 0u, opts);
            ASSERT_NE(nullptr, ch_.handle) << sim::systemPrintText();
            ASSERT_EQ(TRLX_SOK, sim::grpxHostVideoFormat(*host_, ch_, kDispW, kDispH));
            break;
        }
        case Family::Graphics: {
            dc_ = host_->create(JORV_DRVID_DCTRL, 0u);
            ASSERT_NE(nullptr, dc_.handle);
            ASSERT_EQ(TRLX_SOK, host_->control(dc_, JORV_DCTRL_CMD_SET_CONFIG, sim::grpxHdmiConfig(), nullptr));
            ch_ = sim::grpxHostOpen(*host_, 0u, 0u, 0u);
            ASSERT_NE(nullptr, ch_.handle) << sim::systemPrintText();
            Jorv_GrpxParamsList *p = sim::grpxHostParams(1u, kGrpxW, kGrpxH);
            region_ = p->gParams[0];
            ASSERT_EQ(TRLX_SOK, host_->control(ch_, JORV_CMD_SET_GRPX_PARAMS, p, nullptr)) << sim::systemPrintText();
            break;
        }
        case Family::Capture: {
            sim::VipInputModel::Source src;
            src.periodTicks = 17u;
            src.width = kCaptPitch / 2u;
            src.height = kCaptLines;
            sim::vipInput().setSource(0, src);
            ch_ = host_->create(JORV_DRVID_CAPTURE, 0u, oneStreamCapture(true));
            ASSERT_NE(nullptr, ch_.handle) << sim::systemPrintText();
            ASSERT_EQ(TRLX_SOK, ch_.createStatus);
            break;
        }
        case Family::Scaler:
            sim::scPath().setPixelRate(kPathPixelsPerTick);
            ch_ = sim::scHostOpen(*host_, 0u, 0u, 1u, kScInW, kScInH, kScOutW, kScOutH);
            ASSERT_NE(nullptr, ch_.handle) << sim::systemPrintText();
            break;
        case Family::NoiseFilter:
            ch_ = sim::nsfHostOpen(*host_, {sim::nsfHostFormat(0u, kNsfW, kNsfH)}, {sim::nsfHostConfig(0u, 0u)});
            ASSERT_NE(nullptr, ch_.handle) << sim::systemPrintText();
            break;
        case Family::Deinterlacer: {
            sim::deiPath().setPixelRate(kPathPixelsPerTick);
            ch_ = sim::deiHostOpen(*host_, 0u, 1u, {sim::deiHostChannel(0u, kDeiW, kDeiLines, true)}, 0u);
            ASSERT_NE(nullptr, ch_.handle) << sim::systemPrintText();
            Int32 st = kPending;
            (void)sim::deiHostLend(*host_, ch_, 0u, &st);
            ASSERT_EQ(TRLX_SOK, st) << sim::systemPrintText();
            break;
        }
        }
        /* The blocker, on the same command task: its dequeues with a
         * time-out hold the task while the stream's commands wait behind. */
        blocker_ = host_->create(JORV_DRVID_CAPTURE, kBlockerInst, oneStreamCapture(false, kBlockerCh));
        ASSERT_NE(nullptr, blocker_.handle) << sim::systemPrintText();
    }

    /* A queue (display, graphics, capture) or a request (the
     * memory-to-memory drivers) of fresh records over the buffer pool. */
    UInt32 *feed() { return feed(ch_); }
    UInt32 *feed(const sim::HostClient::Channel &on)
    {
        switch (family_) {
        case Family::Display:
            return frames(on, JORV_TRLX_QUEUE, list({frame(0u, buf())}));
        case Family::Graphics: {
            TRLX_Frame *f = frame(0u, buf());
            if ((f != nullptr) && rng_.pct(40)) {
                auto *r = record<Jorv_GrpxRtParams>(Kind::Rt);
                if (r != nullptr) {
                    *r = region_;
                    r->regParams.regionPosX = rng_.below(64u);
                }
                f->perFrameCfg = r;
            }
            return frames(on, JORV_TRLX_QUEUE, list({f}));
        }
        case Family::Capture: {
            std::vector<TRLX_Frame *> fs;
            for (UInt32 i = 0, n = 1u + rng_.below(3u); i < n; i++) {
                TRLX_Frame *f = frame(kCaptCh, buf());
                if (f != nullptr) {
                    f->perFrameCfg = record<Jorv_CaptRtParams>(Kind::Rt);
                }
                fs.push_back(f);
            }
            return frames(on, JORV_TRLX_QUEUE, list(fs), 0u);
        }
        case Family::Scaler:
            return frames(on, JORV_TRLX_PROCESS_FRAMES,
                          processList({list({frame(0u, buf())})}, {list({frame(0u, buf())})}));
        case Family::NoiseFilter: {
            /* Current input, previous output (the reference), output. */
            UInt8 *y = buf();
            UInt8 *c = y + 2048u;
            return frames(on, JORV_TRLX_PROCESS_FRAMES,
                          processList({list({frame(0u, buf())}), list({frame(0u, y, c)})}, {list({frame(0u, y, c)})}));
        }
        case Family::Deinterlacer: {
            UInt8 *in = buf();
            TRLX_Frame *field = frame(0u, in, in);
            if (field != nullptr) {
                field->fid = fid_++ & 1u;
            }
            UInt8 *out = buf();
            return frames(on, JORV_TRLX_PROCESS_FRAMES, processList({list({field})}, {list({frame(0u, out, out)})}));
        }
        }
        return nullptr;
    }

    /* A dequeue or a collection into fresh records; capture's and the
     * noise filter's wait up to a few ticks for a frame. */
    UInt32 *takeBack(UInt32 timeout)
    {
        if (isM2m()) {
            UInt32 *b = frames(ch_, JORV_TRLX_GET_PROCESSED_FRAMES, record<TRLX_ProcessList>(Kind::Process), timeout);
            return b;
        }
        UInt32 *b = frames(ch_, JORV_TRLX_DEQUEUE, record<TRLX_FrameList>(Kind::List), 0u);
        if (b != nullptr) {
            b[6] = timeout;
        }
        return b;
    }

    /* A control of the family that reads or writes an argument record
     * (and capture's a status record): records the host rewrites too. */
    template <typename T> T *rt(const T &v)
    {
        T *p = record<T>(Kind::Rt);
        if (p != nullptr) {
            *p = v;
        }
        return p;
    }
    UInt32 *query()
    {
        switch (family_) {
        case Family::Display:
            return rng_.pct(50) ? control(ch_, JORV_DISP_CMD_GET_STATUS, rt(Jorv_DispStatus{}), nullptr)
                                : control(ch_, TRLX_CMD_GET_FORMAT, rt(TRLX_Format{}), nullptr);
        case Family::Graphics: {
            Jorv_GrpxParamsList l = {1u, rt(Jorv_GrpxRtParams{}), rt(Jorv_GrpxScParams{}), nullptr};
            return control(ch_, JORV_CMD_GET_GRPX_PARAMS, rt(l), nullptr);
        }
        case Family::Capture:
            return control(ch_, JORV_CAPT_CMD_GET_CH_STATUS, rt(Jorv_CaptChGetStatusArgs{kCaptCh, 17u}),
                           rt(Jorv_CaptChStatus{}));
        case Family::Scaler:
            return control(ch_, JORV_M2M_CMD_READ_SC_ADV_CFG, rt(Jorv_ScRdWrAdvCfg{}), nullptr);
        case Family::NoiseFilter:
            return control(ch_, JORV_NSF_CMD_GET_ADV_CONFIG, rt(Jorv_NsfAdvConfig{}), nullptr);
        case Family::Deinterlacer:
            return control(ch_, JORV_CMD_GET_DEI_CTX_INFO, rt(Jorv_DeiCtxInfo{}), nullptr);
        }
        return nullptr;
    }

    /* ----------------------------------------------------- the hostility */
    /* A value for a field the host rewrites. */
    UInt32 hostileValue(bool pointerField)
    {
        const UInt32 r = rng_.below(pointerField ? 9u : 11u);
        switch (r) {
        case 0:
            return 0u;
        case 1: /* firmware memory */
            return Jorv_ptrToAddr(&gBait[4u * rng_.below(32u)]);
        case 2:
            return Jorv_ptrToAddr(fwPool_) + 16u * rng_.below(8u);
        case 3: /* the last bytes of host memory */
            return hostEnd() - 4u * (1u + rng_.below(8u));
        case 4: { /* another list, frame or record the host handed over */
            for (UInt32 tries = 0; tries < 8u; tries++) {
                const Hot &h = hot_[rng_.below(static_cast<UInt32>(hot_.size()))];
                if ((h.kind != Kind::Block) && (h.kind != Kind::Record)) {
                    return sim::host::addrOf(h.p);
                }
            }
            return 0u;
        }
        case 5: /* misaligned, in the records' arena */
            return sim::host::addrOf(dataArena_) + 1u + 4u * rng_.below(64u);
        case 6: /* a pool buffer the stream does not own */
            return sim::host::addrOf(bufs_[rng_.below(kNumBufs)]) + 4u * rng_.below(64u);
        case 7:
            return JORV_CAPT_DROP_FRAME_CHANNEL;
        case 8:
            return rng_.pick({13u, 64u, 65u, 0x7FFFFFFFu, 0xFFFFFFFFu});
        default:
            return rng_.below(4u); /* fid, counts, channel numbers */
        }
    }

    /* The host rewrites one field of one of its records: mostly of the
     * latest ones (those the firmware holds or is about to read). True when
     * it hit what a command not yet answered carries. */
    bool rewrite(size_t from = 0u)
    {
        if (hot_.size() <= from) {
            return false;
        }
        const UInt32 span = static_cast<UInt32>(hot_.size() - from);
        const Hot &h = rng_.pct(70) ? hot_[hot_.size() - 1u - rng_.below(span < 24u ? span : 24u)]
                                    : hot_[from + rng_.below(span)];
        const bool hit = pending(h.cmd);
        pendingHits_ += hit ? 1u : 0u;
        UInt32 off = 0u;
        bool ptr = true;
        switch (h.kind) {
        case Kind::Record: {
            const UInt32 offs[] = {offsetof(JORV_PSrvCommandStruc, cmdType), offsetof(JORV_PSrvCommandStruc, noOfCommands),
                                   offsetof(JORV_PSrvCommandStruc, simplexCmdArg),
                                   offsetof(JORV_PSrvCommandStruc, compositeCmdArgs)};
            off = rng_.pick(offs);
            break;
        }
        case Kind::Block: {
            /* Never returnValue (the answer) nor a time-out (a host may ask
             * to wait for ever); the command code, the handle, the list or
             * control code, the stream id or control record. */
            const UInt32 words[] = {0u, 3u, 4u, 4u, 5u};
            const UInt32 w = rng_.pick(words);
            off = 4u * w;
            if (w == 0u) {
                const UInt32 codes[] = {JORV_TRLX_QUEUE, JORV_TRLX_DEQUEUE, JORV_TRLX_PROCESS_FRAMES,
                                        JORV_TRLX_GET_PROCESSED_FRAMES, JORV_TRLX_CONTROL, 0x7Fu};
                UInt32 v = rng_.pick(codes);
                /* A code whose time-out word then holds an address or a
                 * large count would ask to wait for ever: not that one. */
                UInt32 timeout = 0u;
                memcpy(&timeout, h.p + ((v == JORV_TRLX_DEQUEUE) ? 24u : 20u), 4u);
                if (((v == JORV_TRLX_DEQUEUE) || (v == JORV_TRLX_GET_PROCESSED_FRAMES)) && (timeout > 64u)) {
                    v = JORV_TRLX_CONTROL;
                }
                memcpy(h.p, &v, 4u);
                rewrites_++;
                return hit;
            }
            if (w == 3u) {
                const UInt32 handles[] = {Jorv_ptrToAddr(blocker_.handle), Jorv_ptrToAddr(ch_.handle) + 4u,
                                          Jorv_ptrToAddr(&gTdmChannelObjects[rng_.below(TRLX_MAX_CHANNELS)]),
                                          Jorv_ptrToAddr(gBait), 0u};
                const UInt32 v = rng_.pick(handles);
                memcpy(h.p + off, &v, 4u);
                rewrites_++;
                return hit;
            }
            /* A GET_PROCESSED_FRAMES block's word 5 is its time-out. */
            UInt32 code = 0u;
            memcpy(&code, h.p, 4u);
            if ((w == 5u) && ((code & 0xFFu) == JORV_TRLX_GET_PROCESSED_FRAMES)) {
                off = 16u;
            }
            break;
        }
        case Kind::List: {
            const UInt32 offs[] = {offsetof(TRLX_FrameList, numFrames), offsetof(TRLX_FrameList, numFrames),
                                   offsetof(TRLX_FrameList, frames[0]), offsetof(TRLX_FrameList, frames[1]),
                                   offsetof(TRLX_FrameList, frames[2]), offsetof(TRLX_FrameList, perListCfg),
                                   offsetof(TRLX_FrameList, drvData)};
            off = rng_.pick(offs);
            ptr = off != offsetof(TRLX_FrameList, numFrames);
            break;
        }
        case Kind::Frame: {
            const UInt32 offs[] = {offsetof(TRLX_Frame, addr[0][0]), offsetof(TRLX_Frame, addr[0][0]),
                                   offsetof(TRLX_Frame, addr[0][1]), offsetof(TRLX_Frame, addr[1][0]),
                                   offsetof(TRLX_Frame, addr[1][1]), offsetof(TRLX_Frame, fid),
                                   offsetof(TRLX_Frame, channelNum), offsetof(TRLX_Frame, channelNum),
                                   offsetof(TRLX_Frame, perFrameCfg), offsetof(TRLX_Frame, drvData),
                                   offsetof(TRLX_Frame, subFrameInfo)};
            off = rng_.pick(offs);
            ptr = (off != offsetof(TRLX_Frame, fid)) && (off != offsetof(TRLX_Frame, channelNum));
            break;
        }
        case Kind::Process: {
            const UInt32 offs[] = {offsetof(TRLX_ProcessList, inFrameList[0]), offsetof(TRLX_ProcessList, inFrameList[1]),
                                   offsetof(TRLX_ProcessList, outFrameList[0]),
                                   offsetof(TRLX_ProcessList, outFrameList[1]), offsetof(TRLX_ProcessList, numInLists),
                                   offsetof(TRLX_ProcessList, numOutLists), offsetof(TRLX_ProcessList, drvData)};
            off = rng_.pick(offs);
            ptr = (off != offsetof(TRLX_ProcessList, numInLists)) && (off != offsetof(TRLX_ProcessList, numOutLists));
            break;
        }
        case Kind::SubFrame:
            off = 4u * rng_.below(3u);
            ptr = false;
            break;
        case Kind::Rt:
            off = 4u * rng_.below(h.bytes / 4u);
            ptr = rng_.pct(50);
            break;
        case Kind::Entries: {
            /* An entry: another block of the host's, none, or an address
             * that is no block (not another record: read as a block, its
             * words could ask to wait for ever). */
            off = 4u * rng_.below(h.bytes / 4u);
            UInt32 v = 0u;
            for (UInt32 tries = 0; (tries < 8u) && rng_.pct(50); tries++) {
                const Hot &b = hot_[rng_.below(static_cast<UInt32>(hot_.size()))];
                if (b.kind == Kind::Block) {
                    v = sim::host::addrOf(b.p);
                    break;
                }
            }
            if ((v == 0u) && rng_.pct(70)) {
                const UInt32 others[] = {Jorv_ptrToAddr(&gBait[4u * rng_.below(32u)]), Jorv_ptrToAddr(fwPool_),
                                         hostEnd() - 4u * (1u + rng_.below(8u)),
                                         sim::host::addrOf(cmdArena_) + 2u + 4u * rng_.below(64u)};
                v = rng_.pick(others);
            }
            memcpy(h.p + off, &v, 4u);
            rewrites_++;
            return hit;
        }
        }
        const UInt32 v = hostileValue(ptr);
        memcpy(h.p + off, &v, 4u);
        rewrites_++;
        return hit;
    }

    /* A call that really waits: a dequeue with a time-out on the blocker
     * (never started), or in the scaler and the deinterlacer a collection
     * with a time-out on the stream's channel behind a request of its own. */
    void block(UInt32 t)
    {
        if (pathTakesTime() && rng_.pct(40)) {
            send(ch_.event, feed(), "request before a blocking collection");
            send(ch_.event, takeBack(t), "blocking collection");
            return;
        }
        UInt32 *b = frames(blocker_, JORV_TRLX_DEQUEUE, record<TRLX_FrameList>(Kind::List), 0u);
        if (b != nullptr) {
            b[6] = t;
        }
        send(blocker_.event, b, "blocking dequeue");
    }

    /* A blocking call, then stream commands queued behind it on the same
     * task (simplex records or one composite record); between the ticks of
     * the wait the host rewrites their records, lists and frames. */
    void waitBehind()
    {
        const UInt32 t = 10u + rng_.below(30u);
        block(t);
        const size_t mark = hot_.size();
        const bool composite = rng_.pct(40);
        std::vector<UInt32 *> blocks;
        for (UInt32 i = 0, n = 1u + rng_.below(3u); i < n; i++) {
            const UInt32 r = rng_.below(100u);
            UInt32 *b = (r < 55u) ? feed() : (r < 75u) ? query() : takeBack(rng_.below(8u));
            const char *what = (r < 55u) ? "queued feed" : (r < 75u) ? "queued control" : "queued take";
            if (composite) {
                blocks.push_back(b);
            } else {
                send(ch_.event, b, what);
            }
        }
        if (composite) {
            sendComposite(ch_.event, blocks, "queued composite block");
        }
        for (UInt32 k = 0; k < t; k += 3u) {
            sim::advance(1u + rng_.below(3u));
            if (rng_.pct(60)) {
                behindRewrites_++;
                behindHits_ += rewrite(mark) ? 1u : 0u;
            }
        }
    }

    void toggle()
    {
        running_ = !running_;
        send(ch_.event, control(ch_, running_ ? TRLX_CMD_START : TRLX_CMD_STOP, nullptr, nullptr),
             running_ ? "start" : "stop");
    }

    /* ------------------------------------------------------ the closing */
    /* Stop, take everything back, delete: each answers within the bound. */
    void close()
    {
        if (startStops()) {
            const Int32 st = call(ch_.event, control(ch_, TRLX_CMD_STOP, nullptr, nullptr), "closing stop");
            EXPECT_TRUE(isStatus(st)) << "closing stop " << st;
        }
        if (family_ == Family::Deinterlacer) {
            (void)call(ch_.event, takeBack(0u), "closing collection");
            (void)call(ch_.event, control(ch_, TRLX_CMD_STOP, nullptr, nullptr), "closing stop");
        }
        for (UInt32 k = 0; k < 200u; k++) {
            const Int32 st = call(ch_.event, takeBack(0u), "closing take");
            if (getenv("STREAMS_DEBUG") != nullptr) {
                printf("closing take %d\n", static_cast<int>(st));
            }
            if (st != TRLX_SOK) {
                break;
            }
        }
        if (family_ == Family::Capture) {
            (void)call(ch_.event, control(ch_, JORV_CAPT_CMD_FLUSH, nullptr, record<TRLX_FrameList>(Kind::List)),
                       "closing flush");
        }
        deleteStatus_ = call(ch_.event, block(JORV_TRLX_DELETE, ch_.handle), "closing delete");
        if (deleteStatus_ != TRLX_SOK) {
            /* A change still on its way to the hardware: give it time. */
            sim::advance(300u);
            deleteStatus_ = call(ch_.event, block(JORV_TRLX_DELETE, ch_.handle), "closing delete again");
        }
        EXPECT_TRUE(isStatus(deleteStatus_)) << "closing delete " << deleteStatus_;
        /* A start the host redirected to the blocker may have started it. */
        (void)call(blocker_.event, control(blocker_, TRLX_CMD_STOP, nullptr, nullptr), "blocker stop");
        EXPECT_EQ(TRLX_SOK, call(blocker_.event, block(JORV_TRLX_DELETE, blocker_.handle), "blocker delete"));
        if (dc_.handle != nullptr) {
            EXPECT_TRUE(isStatus(call(dc_.event, block(JORV_TRLX_DELETE, dc_.handle), "controller delete")));
        }
    }

    const Family family_;
    const UInt32 caseSeed_;
    sim::HostClient *host_ = nullptr;
    Rng rng_{1u};
    UInt32 seed_ = 0u;
    sim::HostClient::Channel ch_;
    sim::HostClient::Channel blocker_;
    sim::HostClient::Channel dc_;
    Jorv_GrpxRtParams region_ = {};
    UInt32 *guard_ = nullptr;
    UInt8 *fwPool_ = nullptr;
    UInt8 *cmdArena_ = nullptr;
    UInt8 *dataArena_ = nullptr;
    UInt32 cmdUsed_ = 0u;
    UInt32 dataUsed_ = 0u;
    UInt8 *bufs_[kNumBufs] = {};
    UInt32 nextBuf_ = 0u;
    UInt32 fid_ = 0u;
    bool running_ = false;
    std::vector<Hot> hot_;
    std::vector<Waiting> waiting_;
    Int32 deleteStatus_ = kPending;
    /* What the run did (printed at the end). */
    UInt32 sent_ = 0u;
    UInt32 notSent_ = 0u;
    UInt32 okAnswers_ = 0u;
    UInt32 rewrites_ = 0u;
    UInt32 pendingHits_ = 0u; /* rewrites of what a command not yet answered carries */
    UInt32 behindRewrites_ = 0u; /* rewrites of what the commands behind a blocking call carry */
    UInt32 behindHits_ = 0u;     /* of these, while the command had not answered */
    UInt32 takenOut_ = 0u;    /* composite blocks whose entry the host rewrote before their turn */
    UInt32 nextCmd_ = 0u;
};

class HostileStreams : public StreamHost, public ::testing::WithParamInterface<StreamCase> {
protected:
    HostileStreams() : StreamHost(GetParam().family, GetParam().seed) {}
};

TEST_P(HostileStreams, RewritesWhileCommandsWaitNeverHurtTheFirmware)
{
    open();
    if (HasFatalFailure()) {
        return;
    }
    /* The honest start: frames first, then the stream runs. */
    for (UInt32 i = 0; i < 3u; i++) {
        EXPECT_EQ(TRLX_SOK, call(ch_.event, feed(), "first feed")) << sim::systemPrintText();
    }
    if (startStops()) {
        running_ = true;
        EXPECT_EQ(TRLX_SOK, call(ch_.event, control(ch_, TRLX_CMD_START, nullptr, nullptr), "start"))
            << sim::systemPrintText();
    }
    const UInt32 okAtStart = okAnswers_;
    for (UInt32 step = 0; (step < kSteps) && roomLeft(); step++) {
        const UInt32 r = rng_.below(100u);
        if (r < 22u) {
            send(ch_.event, feed(), "feed");
        } else if (r < 34u) {
            send(ch_.event, takeBack(rng_.pct(50) ? 0u : rng_.below(25u)), "take");
        } else if (r < 52u) {
            waitBehind();
        } else if (r < 57u) {
            send(ch_.event, query(), "control");
        } else if (r < 85u) {
            rewrite();
        } else if ((r < 88u) && startStops()) {
            toggle();
        }
        sim::advance(1u + rng_.below(12u));
        reap();
        if (HasFailure()) {
            ADD_FAILURE() << "stopped at step " << step << " (seed 0x" << std::hex << seed_ << ")\n"
                          << sim::systemPrintText().substr(0, 4000);
            return;
        }
    }
    (void)sim::runUntil([this] { return allAnswered(); }, kAnswerBound);
    reap();
    EXPECT_TRUE(waiting_.empty()) << waiting_.size() << " commands never answered\n" << sim::blockedReport();
    EXPECT_GT(okAnswers_, okAtStart) << "the stream took nothing";

    const sim::HostClient::Version v = host_->version();
    EXPECT_TRUE(v.done) << sim::blockedReport();
    EXPECT_EQ(TRLX_SOK, v.returnValue);
    EXPECT_EQ(TRLX_VERSION_NUMBER, v.version);

    close();
    EXPECT_TRUE(intact(gBait, sizeof(gBait))) << "a DMA model wrote firmware memory";
    EXPECT_TRUE(fwPoolIntact()) << "a DMA model wrote firmware memory";
    EXPECT_TRUE(intact(guard_, kGuardBytes)) << "host memory below the records was written";
    EXPECT_TRUE(sim::hostMemGuard());
    /* The blocking calls held what waited behind them: most rewrites made
     * meanwhile hit commands that had not answered yet (a collection blocks
     * only until its request is done, a dequeue for its whole time-out). */
    EXPECT_GE(behindHits_, 100u);
    EXPECT_GE(3u * behindHits_, behindRewrites_) << behindHits_ << " of " << behindRewrites_;
    printf("[ streams  ] %u commands sent (%u after their channel closed, %u taken out of their composite), %u "
           "answered 0, %u rewrites (%u of what a command not yet answered carries; behind a blocking call %u of "
           "%u); delete %d\n",
           static_cast<unsigned>(sent_), static_cast<unsigned>(notSent_), static_cast<unsigned>(takenOut_),
           static_cast<unsigned>(okAnswers_), static_cast<unsigned>(rewrites_), static_cast<unsigned>(pendingHits_),
           static_cast<unsigned>(behindHits_), static_cast<unsigned>(behindRewrites_), static_cast<int>(deleteStatus_));
}

/* Every list of a request at a count past its bound (a queue's frame
 * list; a process list's counts of lists, each of its frame lists and all
 * of them at once): the request is refused whole, nothing of it is taken or
 * processed, nothing is written into its records or buffers, and the
 * stream goes on. A frame list past its bound holds a frame in each of its
 * 64 entries and in the word after them (its perListCfg), so a count read
 * past the bound would take 65 well-formed frames. */
enum class ListAt { Frames, NumInLists, NumOutLists, In0, In1, Out0, AllLists };

struct CountCase {
    std::string name;
    Family family;
    ListAt at;
    UInt32 count;
};

void PrintTo(const CountCase &c, std::ostream *os) { *os << c.name; }

std::vector<CountCase> countCases()
{
    struct Lists {
        const char *family;
        Family f;
        std::vector<std::pair<const char *, ListAt>> lists;
    };
    const Lists all[] = {
        {"display", Family::Display, {{"frames", ListAt::Frames}}},
        {"graphics", Family::Graphics, {{"frames", ListAt::Frames}}},
        {"capture", Family::Capture, {{"frames", ListAt::Frames}}},
        {"scaler", Family::Scaler,
         {{"in_lists", ListAt::NumInLists}, {"out_lists", ListAt::NumOutLists}, {"in0", ListAt::In0},
          {"out0", ListAt::Out0}, {"all", ListAt::AllLists}}},
        {"noise_filter", Family::NoiseFilter,
         {{"in_lists", ListAt::NumInLists}, {"out_lists", ListAt::NumOutLists}, {"in0", ListAt::In0},
          {"in1", ListAt::In1}, {"out0", ListAt::Out0}, {"all", ListAt::AllLists}}},
        {"deinterlacer", Family::Deinterlacer,
         {{"in_lists", ListAt::NumInLists}, {"out_lists", ListAt::NumOutLists}, {"in0", ListAt::In0},
          {"out0", ListAt::Out0}, {"all", ListAt::AllLists}}},
    };
    std::vector<CountCase> cases;
    for (const Lists &l : all) {
        for (const auto &at : l.lists) {
            for (const UInt32 count : {65u, 0xFFFFFFFFu}) {
                cases.push_back({std::string(l.family) + "_" + at.first + ((count == 65u) ? "_65" : "_ffffffff"), l.f,
                                 at.second, count});
            }
        }
    }
    return cases;
}

class HostileCounts : public StreamHost, public ::testing::WithParamInterface<CountCase> {
protected:
    HostileCounts() : StreamHost(GetParam().family, 0xC0C0u) {}

    /* A frame list past its bound: a copy of its first frame in every
     * entry it leaves empty and in the word after them. */
    void fillEveryEntry(TRLX_FrameList *l)
    {
        const TRLX_Frame first = *l->frames[0];
        for (UInt32 i = l->numFrames; i <= TRLX_MAX_TRLV_FRAME_PTR; i++) {
            auto *f = record<TRLX_Frame>(Kind::Frame);
            ASSERT_NE(nullptr, f);
            *f = first;
            if (i < TRLX_MAX_TRLV_FRAME_PTR) {
                l->frames[i] = f;
            } else {
                l->perListCfg = f;
            }
        }
        l->numFrames = GetParam().count;
    }

    /* The request's lists the case names at the case's count. */
    void setCounts(const UInt32 *b)
    {
        if (GetParam().at == ListAt::Frames) {
            fillEveryEntry(static_cast<TRLX_FrameList *>(Jorv_addrToPtr(b[4])));
            return;
        }
        auto *pl = static_cast<TRLX_ProcessList *>(Jorv_addrToPtr(b[4]));
        switch (GetParam().at) {
        case ListAt::NumInLists:
            pl->numInLists = GetParam().count;
            break;
        case ListAt::NumOutLists:
            pl->numOutLists = GetParam().count;
            break;
        case ListAt::In0:
            fillEveryEntry(pl->inFrameList[0]);
            break;
        case ListAt::In1:
            fillEveryEntry(pl->inFrameList[1]);
            break;
        case ListAt::Out0:
            fillEveryEntry(pl->outFrameList[0]);
            break;
        default:
            for (UInt32 i = 0; i < pl->numInLists; i++) {
                fillEveryEntry(pl->inFrameList[i]);
            }
            for (UInt32 i = 0; i < pl->numOutLists; i++) {
                fillEveryEntry(pl->outFrameList[i]);
            }
            break;
        }
    }

    /* The host's bytes of what the firmware may write: the records handed
     * over from mark to end (not the block and its record, where the answer
     * goes), and the buffer pool. */
    std::vector<UInt8> hostBytes(size_t mark, size_t end) const
    {
        std::vector<UInt8> all;
        for (size_t i = mark; i < end; i++) {
            if ((hot_[i].kind != Kind::Block) && (hot_[i].kind != Kind::Record)) {
                all.insert(all.end(), hot_[i].p, hot_[i].p + hot_[i].bytes);
            }
        }
        for (UInt8 *b : bufs_) {
            all.insert(all.end(), b, b + kBufBytes);
        }
        return all;
    }

    /* The lists a started and stopped display channel hands back. */
    UInt32 listsBackAfterARun()
    {
        EXPECT_EQ(TRLX_SOK, call(ch_.event, control(ch_, TRLX_CMD_START, nullptr, nullptr), "start"));
        sim::advance(100u);
        EXPECT_EQ(TRLX_SOK, call(ch_.event, control(ch_, TRLX_CMD_STOP, nullptr, nullptr), "stop"));
        UInt32 back = 0u;
        while (TRLX_SOK == call(ch_.event, takeBack(0u), "take back")) {
            back++;
        }
        return back;
    }
};

TEST_P(HostileCounts, ARequestWithAListCountPastItsBoundIsRefusedWhole)
{
    open();
    if (HasFatalFailure()) {
        return;
    }
    sim::host::setAutoClear(true);
    for (UInt8 *b : bufs_) {
        memset(b, 0x5A, kBufBytes);
    }
    const size_t mark = hot_.size();
    UInt32 *b = feed();
    ASSERT_NE(nullptr, b);
    ASSERT_NO_FATAL_FAILURE(setCounts(b));
    const size_t end = hot_.size();
    const std::vector<UInt8> before = hostBytes(mark, end);
    sim::clearSystemPrint();
    const Int32 st = call(ch_.event, b, "request past a bound");
    EXPECT_NE(TRLX_SOK, st);
    EXPECT_TRUE(isStatus(st)) << st;
    sim::advance(50u);
    EXPECT_TRUE(before == hostBytes(mark, end)) << "the firmware wrote into a refused request's records or buffers\n"
                                          << sim::systemPrintText();
    switch (family_) {
    case Family::Capture: {
        auto *flushed = record<TRLX_FrameList>(Kind::List);
        EXPECT_EQ(TRLX_SOK, call(ch_.event, control(ch_, JORV_CAPT_CMD_FLUSH, nullptr, flushed), "flush"));
        EXPECT_EQ(0u, flushed->numFrames) << "frames of the refused list were taken";
        EXPECT_EQ(TRLX_SOK, call(ch_.event, feed(), "honest queue")) << "the stream goes on";
        break;
    }
    case Family::Display:
    case Family::Graphics:
        EXPECT_EQ(TRLX_SOK, call(ch_.event, feed(), "honest queue")) << "the stream goes on";
        EXPECT_EQ(1u, listsBackAfterARun()) << "only the honest list was taken";
        break;
    default:
        EXPECT_NE(TRLX_SOK, call(ch_.event, takeBack(0u), "collection")) << "nothing of it was processed";
        EXPECT_EQ(TRLX_SOK, call(ch_.event, feed(), "honest request")) << "the stream goes on";
        sim::advance(50u);
        EXPECT_EQ(TRLX_SOK, call(ch_.event, takeBack(0u), "collection"));
        break;
    }
    EXPECT_TRUE(sim::hostMemGuard());
    close();
}

INSTANTIATE_TEST_SUITE_P(Lists, HostileCounts, ::testing::ValuesIn(countCases()),
                         [](const ::testing::TestParamInfo<CountCase> &info) { return info.param.name; });

/* A control whose driver works for a while (a display, graphics or capture
 * start that waits for the hardware; a scaler or deinterlacer coefficient
 * load that runs behind the requests sent before it) with an argument and a
 * status record the driver does not change: the host rewrites both while
 * the driver works, and neither is written back (the firmware writes back
 * only a copy its driver changed). The noise filter has no control that
 * waits. */
struct UnchangedCase {
    const char *name;
    Family family;
    UInt32 cmd;
};

void PrintTo(const UnchangedCase &c, std::ostream *os) { *os << c.name; }

const UnchangedCase kUnchanged[] = {
    {"display_start", Family::Display, TRLX_CMD_START},
    {"graphics_start", Family::Graphics, TRLX_CMD_START},
    {"capture_start", Family::Capture, TRLX_CMD_START},
    {"scaler_coefficients", Family::Scaler, JORV_CMD_SET_SC_COEFF},
    {"deinterlacer_coefficients", Family::Deinterlacer, JORV_CMD_SET_SC_COEFF},
};

class UnchangedRecords : public StreamHost, public ::testing::WithParamInterface<UnchangedCase> {
protected:
    UnchangedRecords() : StreamHost(GetParam().family, 0x0C0Fu) {}
};

TEST_P(UnchangedRecords, AnUnchangedRecordRewrittenWhileItsDriverWorksIsNotWrittenBack)
{
    open();
    if (HasFatalFailure()) {
        return;
    }
    sim::host::setAutoClear(true);
    /* Frames queued, or requests for the coefficient load to run behind (the
     * scaler's on another handle of the instance: it refuses a load while
     * requests of its own handle are outstanding). */
    sim::HostClient::Channel other;
    if (family_ == Family::Scaler) {
        other = sim::scHostOpen(*host_, 0u, 0u, 1u, kScInW, kScInH, kScOutW, kScOutH);
        ASSERT_NE(nullptr, other.handle) << sim::systemPrintText();
    }
    const sim::HostClient::Channel &requests = (other.handle != nullptr) ? other : ch_;
    for (UInt32 i = 0; i < 3u; i++) {
        if (isM2m()) {
            send(requests.event, feed(requests), "request");
        } else {
            ASSERT_EQ(TRLX_SOK, call(ch_.event, feed(), "feed")) << sim::systemPrintText();
        }
    }
    constexpr UInt32 kWords = JORV_SC_COEFF_PARAMS_SIZE / 4u;
    auto *args = reinterpret_cast<UInt32 *>(dataTake(4u * kWords));
    auto *status = reinterpret_cast<UInt32 *>(dataTake(4u));
    ASSERT_NE(nullptr, args);
    ASSERT_NE(nullptr, status);
    /* Built-in coefficient sets (no host block); the start reads nothing. */
    const UInt32 asSent[kWords] = {0u, JORV_SC_DS_SET_8_16, JORV_SC_DS_SET_8_16, 0u};
    memcpy(args, asSent, sizeof(asSent));
    *status = 0x57A7u;
    UInt32 *b = control(ch_, GetParam().cmd, args, status);
    send(ch_.event, b, GetParam().name);
    sim::advance(1u);
    ASSERT_EQ(kPending, static_cast<Int32>(b[2])) << "the driver still works\n" << sim::systemPrintText();

    /* The host's own use of its records meanwhile. */
    const UInt32 rewritten[kWords] = {0xA1u, 0xA2u, 0xA3u, 0xA4u};
    memcpy(args, rewritten, sizeof(rewritten));
    *status = 0x5EC0u;
    (void)sim::runUntil([this] { return allAnswered(); }, kAnswerBound);
    reap();
    EXPECT_EQ(TRLX_SOK, static_cast<Int32>(b[2])) << sim::systemPrintText();
    EXPECT_EQ(0, memcmp(args, rewritten, sizeof(rewritten))) << "the argument record was written back";
    EXPECT_EQ(0x5EC0u, *status) << "the status record was written back";
    EXPECT_TRUE(sim::hostMemGuard());
    if (other.handle != nullptr) {
        sim::advance(100u);
        while (TRLX_SOK == call(other.event, frames(other, JORV_TRLX_GET_PROCESSED_FRAMES,
                                                    record<TRLX_ProcessList>(Kind::Process), 0u),
                                "collection")) {
        }
        EXPECT_EQ(TRLX_SOK, call(other.event, block(JORV_TRLX_DELETE, other.handle), "delete"));
    }
    close();
}

INSTANTIATE_TEST_SUITE_P(Controls, UnchangedRecords, ::testing::ValuesIn(kUnchanged),
                         [](const ::testing::TestParamInfo<UnchangedCase> &info) { return std::string(info.param.name); });

/* Frames a queue reads together: a frame laid over another or over its
 * list is refused whole (each host byte is read once), in the capture and
 * the display drivers; a list of frames apart is taken. */
class LaidOverFrames : public SimTest {
protected:
    void SetUp() override
    {
        bootWithModels(&host_);
        ASSERT_EQ(gJorvStartupStage, JORV_STARTUP_PARKED) << sim::systemPrintText();
        ASSERT_EQ(TRLX_SOK, host_->init());
    }
    void TearDown() override { delete host_; }

    /* Two frames (the second where layout puts it) in a list; each frame's
     * plane a buffer of bytes. */
    static TRLX_FrameList *layout(UInt32 which, UInt32 ch, UInt32 bytes)
    {
        auto *l = static_cast<TRLX_FrameList *>(sim::host::alloc(sizeof(TRLX_FrameList) + 2u * sizeof(TRLX_Frame), 8u));
        auto *f0 = reinterpret_cast<TRLX_Frame *>(reinterpret_cast<UInt8 *>(l) + sizeof(TRLX_FrameList));
        UInt8 *base = reinterpret_cast<UInt8 *>(f0);
        TRLX_Frame *f1 = (0u == which)   ? reinterpret_cast<TRLX_Frame *>(base + sizeof(TRLX_Frame))
                         : (1u == which) ? reinterpret_cast<TRLX_Frame *>(base + 8u)
                                         : reinterpret_cast<TRLX_Frame *>(reinterpret_cast<UInt8 *>(l) + 16u);
        for (TRLX_Frame *f : {f0, f1}) {
            f->addr[0][0] = sim::host::alloc(bytes, 16u);
        }
        /* Written last: a frame over the list or another frame keeps these. */
        f0->channelNum = ch;
        f1->channelNum = ch;
        l->frames[0] = f0;
        l->frames[1] = f1;
        l->numFrames = 2u;
        return l;
    }
    /* A capture channel of one stream (channel kCaptCh) and a video display
     * on bypass 0 to HDMI with a 64 x 32 picture. */
    void openCaptureAndDisplay()
    {
        capt_ = host_->create(JORV_DRVID_CAPTURE, 0u, oneStreamCapture(false));
        ASSERT_NE(nullptr, capt_.handle);
        dc_ = host_->create(JORV_DRVID_DCTRL, 0u);
        ASSERT_EQ(TRLX_SOK, host_->control(dc_, JORV_DCTRL_CMD_SET_CONFIG, sim::bp0ToHdmiConfig(), nullptr));
        sim::HostClient::CreateOpts dopts;
        dopts.createArgs = sim::host::allocRecord<Jorv_DispCreateParams>();
        dopts.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
        dopts.callbacks = true;
        disp_ = host_->create(JORV_DRVID_DISPLAY, 0u, dopts);
        ASSERT_NE(nullptr, disp_.handle) << sim::systemPrintText();
        ASSERT_EQ(TRLX_SOK, sim::grpxHostVideoFormat(*host_, disp_, kDispW, kDispH));
    }
    /* The frames the (unstarted) capture channel holds, flushed. */
    UInt32 flushCapture()
    {
        auto *flushed = sim::host::allocRecord<TRLX_FrameList>();
        EXPECT_EQ(TRLX_SOK, host_->control(capt_, JORV_CAPT_CMD_FLUSH, nullptr, flushed));
        return flushed->numFrames;
    }
    void closeCaptureAndDisplay()
    {
        EXPECT_EQ(TRLX_SOK, host_->remove(capt_));
        EXPECT_EQ(TRLX_SOK, host_->remove(disp_));
        EXPECT_EQ(TRLX_SOK, host_->remove(dc_));
    }
    sim::HostClient *host_ = nullptr;
    sim::HostClient::Channel capt_, dc_, disp_;
};

TEST_F(LaidOverFrames, AQueueOfFramesLaidOverEachOtherOrTheirListIsRefused)
{
    const char *names[] = {"apart", "the second frame 8 bytes into the first", "the second frame inside the list"};
    ASSERT_NO_FATAL_FAILURE(openCaptureAndDisplay());
    for (UInt32 which = 0u; which < 3u; which++) {
        SCOPED_TRACE(names[which]);
        const Int32 expected = (0u == which) ? TRLX_SOK : TRLX_EBADARGS;
        EXPECT_EQ(expected, host_->queue(capt_, layout(which, kCaptCh, kCaptPitch * kCaptLines), 0u));
        EXPECT_EQ(expected, host_->queue(disp_, layout(which, 0u, 2u * kDispW * kDispH), 0u));
    }
    auto *out = sim::host::allocRecord<TRLX_FrameList>();
    EXPECT_EQ(TRLX_SOK, host_->dequeue(capt_, out, 0u, 0u));
    EXPECT_EQ(0u, out->numFrames) << "not started: nothing captured";
    EXPECT_EQ(2u, flushCapture()) << "only the list of frames apart was taken";
    closeCaptureAndDisplay();
}

/* The proxy copies a command's block (and a composite entry) before the
 * driver runs and only writes the answer into it afterwards: a record the
 * driver reads may lie over its own command's block or composite array.
 * Each is served: a list whose unused entries hold its queue block, a
 * composite whose array lies there, a capture create whose parser port
 * record is its create block, a scaler request whose input list holds its
 * block. */
class LaidOverBlock : public LaidOverFrames {
protected:
    /* A one-frame list of a frame on channel ch with a buffer of bytes. */
    static TRLX_FrameList *oneFrameList(UInt32 ch, UInt32 bytes)
    {
        auto *l = static_cast<TRLX_FrameList *>(sim::host::alloc(sizeof(TRLX_FrameList), 8u));
        memset(l, 0, sizeof(*l));
        auto *f = sim::host::allocRecord<TRLX_Frame>();
        f->addr[0][0] = sim::host::alloc(bytes, 16u);
        f->channelNum = ch;
        l->frames[0] = f;
        l->numFrames = 1u;
        return l;
    }
    /* The list's unused entries, as room for a record. */
    template <typename T> static T *inTail(TRLX_FrameList *l) { return reinterpret_cast<T *>(&l->frames[16]); }
    static JORV_PSrvTrlxQueueParams *queueBlock(void *at, const sim::HostClient::Channel &ch, TRLX_FrameList *l)
    {
        auto *b = static_cast<JORV_PSrvTrlxQueueParams *>(at);
        memset(b, 0, sizeof(*b));
        b->command = JORV_TRLX_QUEUE;
        b->returnValue = sim::HostClient::kPending;
        b->trlxHandle = ch.handle;
        b->frameList = l;
        return b;
    }
    /* Sends a simplex record of the block and waits for its answer. */
    Int32 run(UInt32 event, void *block, Int32 *word)
    {
        EXPECT_EQ(0, host_->send(event, host_->simplex(block)));
        EXPECT_TRUE(host_->waitWord(word)) << sim::blockedReport();
        return *word;
    }
    TRLX_FrameList *captList() const { return oneFrameList(kCaptCh, kCaptPitch * kCaptLines); }
    TRLX_FrameList *dispList() const { return oneFrameList(0u, 2u * kDispW * kDispH); }
};

TEST_F(LaidOverBlock, RecordsLaidOverTheirOwnCommandBlockAreServed)
{
    ASSERT_NO_FATAL_FAILURE(openCaptureAndDisplay());
    /* Queues. */
    for (const sim::HostClient::Channel *ch : {&capt_, &disp_}) {
        TRLX_FrameList *l = (ch == &capt_) ? captList() : dispList();
        JORV_PSrvTrlxQueueParams *b = queueBlock(inTail<JORV_PSrvTrlxQueueParams>(l), *ch, l);
        EXPECT_EQ(TRLX_SOK, run(ch->event, b, &b->returnValue)) << sim::systemPrintText();
    }
    EXPECT_EQ(1u, flushCapture());

    /* A composite of two queues whose array lies in the first one's list. */
    {
        TRLX_FrameList *first = captList();
        TRLX_FrameList *second = captList();
        JORV_PSrvTrlxQueueParams *b0 = queueBlock(sim::host::allocRecord<JORV_PSrvTrlxQueueParams>(), capt_, first);
        JORV_PSrvTrlxQueueParams *b1 = queueBlock(sim::host::allocRecord<JORV_PSrvTrlxQueueParams>(), capt_, second);
        Ptr *arr = inTail<Ptr>(first);
        arr[0] = b0;
        arr[1] = b1;
        auto *rec = sim::host::allocRecord<JORV_PSrvCommandStruc>();
        rec->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
        rec->returnValue = sim::HostClient::kPending;
        rec->noOfCommands = 1u;
        rec->compositeCmdArgs = arr;
        ASSERT_EQ(0, host_->send(capt_.event, rec));
        ASSERT_TRUE(host_->waitWord(&b1->returnValue)) << sim::blockedReport();
        EXPECT_EQ(TRLX_SOK, b0->returnValue) << sim::systemPrintText();
        EXPECT_EQ(TRLX_SOK, b1->returnValue);
        EXPECT_EQ(sim::HostClient::kPending, rec->returnValue);
        EXPECT_EQ(2u, flushCapture());
    }

    /* A capture create whose parser port record is its create block. */
    {
        sim::HostClient::CreateOpts opts = oneStreamCapture(false);
        auto *b = static_cast<JORV_PSrvTrlxCreateParams *>(
            sim::host::alloc(sizeof(JORV_PSrvTrlxCreateParams) + sizeof(Jorv_VipPortConfig), 8u));
        memset(b, 0, sizeof(*b));
        b->command = JORV_TRLX_CREATE;
        b->hostTaskInstance = JORV_TRLX_TASK_TYPE_1;
        b->trlxHandle = Jorv_addrToPtr(sim::HostClient::kPendingHandle);
        b->drvId = JORV_DRVID_CAPTURE;
        b->instanceId = 1u;
        b->createArgs = opts.createArgs;
        b->createStatusArgs = sim::host::allocRecord<Jorv_CaptCreateStatus>();
        static_cast<Jorv_CaptCreateParams *>(opts.createArgs)->vipParserPortConfig =
            reinterpret_cast<Jorv_VipPortConfig *>(b);
        ASSERT_EQ(0, host_->send(host_->ctrlEvent(), host_->simplex(b)));
        ASSERT_TRUE(host_->waitHandle(b)) << sim::blockedReport();
        ASSERT_NE(nullptr, b->trlxHandle) << sim::systemPrintText();
        sim::HostClient::Channel second;
        second.handle = b->trlxHandle;
        second.event = b->tandrlNtyNo;
        EXPECT_EQ(TRLX_SOK, host_->remove(second));
    }

    /* A scaler request whose input list holds its block. */
    {
        const sim::HostClient::Channel sc = sim::scHostOpen(*host_, 0u, 0u, 1u, kScInW, kScInH, kScOutW, kScOutH);
        ASSERT_NE(nullptr, sc.handle) << sim::systemPrintText();
        sim::ScHostPair pair = sim::scHostPair(0u, kScInW, kScInH, kScOutW, kScOutH, 3u);
        TRLX_ProcessList *pl = sim::scHostList({&pair});
        auto *b = inTail<JORV_PSrvTrlxProcessFramesParams>(pl->inFrameList[0]);
        memset(b, 0, sizeof(*b));
        b->command = JORV_TRLX_PROCESS_FRAMES;
        b->returnValue = sim::HostClient::kPending;
        b->trlxHandle = sc.handle;
        b->processList = pl;
        EXPECT_EQ(TRLX_SOK, run(sc.event, b, &b->returnValue)) << sim::systemPrintText();
        sim::runUntilQuiet();
        EXPECT_EQ(TRLX_SOK, host_->getProcessedFrames(sc, sim::host::allocRecord<TRLX_ProcessList>(), 0u));
        EXPECT_EQ(0u, sim::scHostMismatches(pair));
        EXPECT_EQ(TRLX_SOK, host_->remove(sc));
    }
    EXPECT_TRUE(sim::hostMemGuard());
    closeCaptureAndDisplay();
}

/* Run-time records a queue reads with the list and its frames: in the
 * video display a list's run-time record and the records it names, in
 * graphics a frame's region record, a list's run-time record and their
 * scaler records. One laid over the list, over the frame or over the
 * record that names it is refused whole before it is read (each host byte
 * of a queue is read once); the same records apart are taken. Offsets are
 * into one arena holding the list at 0 and the frame at kFrameAt. */
constexpr UInt32 kNone = 0xFFFFFFFFu;
constexpr UInt32 kFrameAt = 320u;

struct GrpxLaid {
    const char *name;
    UInt32 regionAt, regionScAt, rtListAt, rtListScAt;
    Int32 expected;
};

struct DispLaid {
    const char *name;
    UInt32 rtAt, inFrmAt;
    Int32 expected;
};

/* The frame's own bytes, the list's, and others apart from both. */
const GrpxLaid kGrpxLaid[] = {
    {"region and scaler records apart", 512u, 640u, 704u, 768u, TRLX_SOK},
    {"region record over the frame", kFrameAt + 8u, kNone, kNone, kNone, TRLX_EBADARGS},
    {"region record over the list", 16u, kNone, kNone, kNone, TRLX_EBADARGS},
    {"region's scaler record over the frame", 512u, kFrameAt + 4u, kNone, kNone, TRLX_EBADARGS},
    {"region's scaler record over the list", 512u, 100u, kNone, kNone, TRLX_EBADARGS},
    {"region's scaler record over its region record", 512u, 512u + 40u, kNone, kNone, TRLX_EBADARGS},
    {"list's run-time record over the list", kNone, kNone, 200u, kNone, TRLX_EBADARGS},
    {"list's run-time record over the frame", kNone, kNone, kFrameAt + 36u, kNone, TRLX_EBADARGS},
    {"list's scaler record over the list", kNone, kNone, 704u, 240u, TRLX_EBADARGS},
    {"list's scaler record over the frame", kNone, kNone, 704u, kFrameAt + 12u, TRLX_EBADARGS},
    {"list's scaler record over the region record", 512u, kNone, 704u, 512u + 60u, TRLX_EBADARGS},
};

const DispLaid kDispLaid[] = {
    {"run-time records apart", 832u, 896u, TRLX_SOK},
    {"run-time record over the list", 200u, kNone, TRLX_EBADARGS},
    {"run-time record over the frame", kFrameAt + 16u, kNone, TRLX_EBADARGS},
    {"frame parameters over the list", 832u, 120u, TRLX_EBADARGS},
    {"frame parameters over the frame", 832u, kFrameAt + 20u, TRLX_EBADARGS},
    {"frame parameters over their run-time record", 832u, 832u + 12u, TRLX_EBADARGS},
};

class LaidOverList : public LaidOverFrames {
protected:
    static constexpr UInt32 kArenaBytes = 1024u;

    /* The list at 0 and its one frame at kFrameAt, in a fresh arena. */
    static UInt8 *arena(TRLX_FrameList **l, TRLX_Frame **f)
    {
        auto *a = static_cast<UInt8 *>(sim::host::alloc(kArenaBytes, 16u));
        memset(a, 0, kArenaBytes);
        *l = reinterpret_cast<TRLX_FrameList *>(a);
        *f = reinterpret_cast<TRLX_Frame *>(a + kFrameAt);
        return a;
    }
    template <typename T> static T *at(UInt8 *a, UInt32 offset)
    {
        return (kNone == offset) ? nullptr : reinterpret_cast<T *>(a + offset);
    }
    /* The list's and the frame's own fields written last: a record laid
     * over them keeps these. */
    static TRLX_FrameList *finish(TRLX_FrameList *l, TRLX_Frame *f, UInt32 bufBytes, Ptr perFrame, Ptr perList)
    {
        f->addr[0][0] = sim::host::alloc(bufBytes, 16u);
        f->perFrameCfg = perFrame;
        f->subFrameInfo = nullptr;
        l->numFrames = 1u;
        l->frames[0] = f;
        l->perListCfg = perList;
        return l;
    }
};

TEST_F(LaidOverList, RunTimeRecordsLaidOverTheirListOrFrameAreRefused)
{
    /* One controller carrying a video and a graphics plane. */
    const sim::HostClient::Channel dc = host_->create(JORV_DRVID_DCTRL, 0u);
    ASSERT_NE(nullptr, dc.handle);
    Jorv_DcConfig *cfg = sim::grpxHdmiConfig();
    ASSERT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr));
    const sim::HostClient::Channel gfx = sim::grpxHostOpen(*host_, 0u, 0u, 0u);
    ASSERT_NE(nullptr, gfx.handle) << sim::systemPrintText();
    Jorv_GrpxParamsList *p = sim::grpxHostParams(1u, kGrpxW, kGrpxH);
    const Jorv_GrpxRtParams region = p->gParams[0];
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, JORV_CMD_SET_GRPX_PARAMS, p, nullptr)) << sim::systemPrintText();
    sim::HostClient::CreateOpts dopts;
    dopts.createArgs = sim::host::allocRecord<Jorv_DispCreateParams>();
    dopts.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
    dopts.callbacks = true;
    const sim::HostClient::Channel disp = host_->create(JORV_DRVID_DISPLAY, 0u, dopts);
    ASSERT_NE(nullptr, disp.handle) << sim::systemPrintText();
    ASSERT_EQ(TRLX_SOK, sim::grpxHostVideoFormat(*host_, disp, kDispW, kDispH));

    UInt32 taken = 0u;
    for (const GrpxLaid &c : kGrpxLaid) {
        SCOPED_TRACE(c.name);
        TRLX_FrameList *l = nullptr;
        TRLX_Frame *f = nullptr;
        UInt8 *a = arena(&l, &f);
        auto *r = at<Jorv_GrpxRtParams>(a, c.regionAt);
        auto *rs = at<Jorv_GrpxScParams>(a, c.regionScAt);
        auto *rl = at<Jorv_GrpxRtList>(a, c.rtListAt);
        auto *ls = at<Jorv_GrpxScParams>(a, c.rtListScAt);
        if (r != nullptr) {
            *r = region;
        }
        if (rl != nullptr) {
            *rl = {nullptr, nullptr};
        }
        for (Jorv_GrpxScParams *sc : {rs, ls}) {
            if (sc != nullptr) {
                *sc = {kGrpxW, kGrpxH, kGrpxW, kGrpxH, 0u, 0u, nullptr};
            }
        }
        if (r != nullptr) {
            r->scParams = rs;
        }
        if (rl != nullptr) {
            rl->scParams = ls;
        }
        finish(l, f, kBufBytes, r, rl);
        EXPECT_EQ(c.expected, host_->queue(gfx, l, 0u)) << sim::systemPrintText();
        taken += (TRLX_SOK == c.expected) ? 1u : 0u;
    }
    for (const DispLaid &c : kDispLaid) {
        SCOPED_TRACE(c.name);
        TRLX_FrameList *l = nullptr;
        TRLX_Frame *f = nullptr;
        UInt8 *a = arena(&l, &f);
        auto *rt = at<Jorv_DispRtParams>(a, c.rtAt);
        auto *in = at<Jorv_FrameParams>(a, c.inFrmAt);
        if (rt != nullptr) {
            memset(rt, 0, sizeof(*rt));
        }
        if (in != nullptr) {
            memset(in, 0, sizeof(*in));
            in->width = kDispW;
            in->height = kDispH;
            in->pitch[0] = 2u * kDispW;
        }
        if (rt != nullptr) {
            rt->inFrmPrms = in;
        }
        EXPECT_EQ(c.expected, host_->queue(disp, finish(l, f, 2u * kDispW * kDispH, nullptr, rt), 0u))
            << sim::systemPrintText();
    }
    EXPECT_EQ(1u, taken);
    EXPECT_TRUE(sim::hostMemGuard());
    EXPECT_EQ(TRLX_SOK, host_->remove(gfx));
    EXPECT_EQ(TRLX_SOK, host_->remove(disp));
    EXPECT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr));
    EXPECT_EQ(TRLX_SOK, host_->remove(dc));
}

/* A record the list's run-time record names is read again when the list
 * is programmed: moved by the host onto the list or the frame while the
 * list waits, it is refused at its turn (the list comes back), and the
 * stream goes on. */
TEST_F(LaidOverList, ARunTimeRecordMovedOverItsListOrFrameWhileQueuedIsRefusedAtItsTurn)
{
    const sim::HostClient::Channel dc = host_->create(JORV_DRVID_DCTRL, 0u);
    ASSERT_NE(nullptr, dc.handle);
    Jorv_DcConfig *cfg = sim::bp0ToHdmiConfig();
    ASSERT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr));
    sim::HostClient::CreateOpts dopts;
    dopts.createArgs = sim::host::allocRecord<Jorv_DispCreateParams>();
    dopts.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
    dopts.callbacks = true;
    const sim::HostClient::Channel disp = host_->create(JORV_DRVID_DISPLAY, 0u, dopts);
    ASSERT_NE(nullptr, disp.handle) << sim::systemPrintText();
    ASSERT_EQ(TRLX_SOK, sim::grpxHostVideoFormat(*host_, disp, kDispW, kDispH));
    /* Where each list's frame parameters go once it is queued: nowhere
     * (two lists), over the list, over the frame. */
    const UInt32 movedTo[] = {kNone, kNone, 120u, kFrameAt + 20u, kNone};
    constexpr UInt32 kN = sizeof(movedTo) / sizeof(movedTo[0]);
    Jorv_DispRtParams *rts[kN] = {};
    UInt8 *arenas[kN] = {};
    for (UInt32 i = 0u; i < kN; i++) {
        TRLX_FrameList *l = nullptr;
        TRLX_Frame *f = nullptr;
        arenas[i] = arena(&l, &f);
        rts[i] = at<Jorv_DispRtParams>(arenas[i], 832u);
        memset(rts[i], 0, sizeof(*rts[i]));
        ASSERT_EQ(TRLX_SOK, host_->queue(disp, finish(l, f, 2u * kDispW * kDispH, nullptr, rts[i]), 0u)) << i;
    }
    for (UInt32 i = 0u; i < kN; i++) {
        rts[i]->inFrmPrms = at<Jorv_FrameParams>(arenas[i], movedTo[i]);
    }
    ASSERT_EQ(TRLX_SOK, host_->control(disp, TRLX_CMD_START, nullptr, nullptr));
    sim::host::setAutoClear(true);
    sim::advance(300u);
    sim::host::setAutoClear(false);
    EXPECT_TRUE(sim::hostMemGuard());
    ASSERT_EQ(TRLX_SOK, host_->control(disp, TRLX_CMD_STOP, nullptr, nullptr));
    UInt32 back = 0u;
    for (UInt32 i = 0u; i < kN; i++) {
        auto *out = sim::host::allocRecord<TRLX_FrameList>();
        back += (TRLX_SOK == host_->dequeue(disp, out, 0u)) ? 1u : 0u;
    }
    EXPECT_EQ(kN, back) << "every list comes back, the refused ones too";
    EXPECT_EQ(TRLX_SOK, host_->remove(disp));
    EXPECT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr));
    EXPECT_EQ(TRLX_SOK, host_->remove(dc));
}

/* A list refused at its turn whose run-time record the host moved onto
 * the frame of the list still shown: the period takes the shown list
 * again, a take of its own, and the stream goes on (the video display and
 * graphics alike); every list comes back. */
TEST_F(LaidOverList, AListRefusedOverTheShownListsFrameLeavesTheShownListShown)
{
    const sim::HostClient::Channel dc = host_->create(JORV_DRVID_DCTRL, 0u);
    ASSERT_NE(nullptr, dc.handle);
    Jorv_DcConfig *cfg = sim::grpxHdmiConfig();
    ASSERT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_SET_CONFIG, cfg, nullptr));
    const sim::HostClient::Channel gfx = sim::grpxHostOpen(*host_, 0u, 0u, 0u);
    ASSERT_NE(nullptr, gfx.handle) << sim::systemPrintText();
    ASSERT_EQ(TRLX_SOK, host_->control(gfx, JORV_CMD_SET_GRPX_PARAMS, sim::grpxHostParams(1u, kGrpxW, kGrpxH),
                                       nullptr));
    sim::HostClient::CreateOpts dopts;
    dopts.createArgs = sim::host::allocRecord<Jorv_DispCreateParams>();
    dopts.createStatusArgs = sim::host::allocRecord<Jorv_DispCreateStatus>();
    dopts.callbacks = true;
    const sim::HostClient::Channel disp = host_->create(JORV_DRVID_DISPLAY, 0u, dopts);
    ASSERT_NE(nullptr, disp.handle) << sim::systemPrintText();
    ASSERT_EQ(TRLX_SOK, sim::grpxHostVideoFormat(*host_, disp, kDispW, kDispH));
    struct Plane {
        const sim::HostClient::Channel *ch;
        UInt32 bufBytes;
    };
    const Plane planes[] = {{&disp, 2u * kDispW * kDispH}, {&gfx, kBufBytes}};
    constexpr UInt32 kLists = 3u;
    for (const Plane &p : planes) {
        TRLX_Frame *frames[kLists] = {};
        Jorv_DispRtParams *rts[kLists] = {};
        for (UInt32 i = 0u; i < kLists; i++) {
            TRLX_FrameList *l = nullptr;
            UInt8 *a = arena(&l, &frames[i]);
            rts[i] = at<Jorv_DispRtParams>(a, 832u);
            memset(rts[i], 0, sizeof(*rts[i]));
            const bool video = (p.ch == &disp);
            ASSERT_EQ(TRLX_SOK, host_->queue(*p.ch, finish(l, frames[i], p.bufBytes, nullptr, video ? rts[i] : nullptr),
                                             0u));
        }
        /* The second list's record moved onto the first list's frame. */
        if (p.ch == &disp) {
            rts[1]->inFrmPrms = reinterpret_cast<Jorv_FrameParams *>(frames[0]);
        } else {
            /* Its buffer moved off the grid: refused at its turn. */
            frames[1]->perFrameCfg = frames[0];
            frames[1]->addr[0][0] = static_cast<UInt8 *>(frames[1]->addr[0][0]) + 4u;
        }
    }
    for (const Plane &p : planes) {
        ASSERT_EQ(TRLX_SOK, host_->control(*p.ch, TRLX_CMD_START, nullptr, nullptr)) << sim::systemPrintText();
    }
    sim::host::setAutoClear(true);
    sim::advance(300u);
    sim::host::setAutoClear(false);
    EXPECT_TRUE(sim::hostMemGuard());
    for (const Plane &p : planes) {
        ASSERT_EQ(TRLX_SOK, host_->control(*p.ch, TRLX_CMD_STOP, nullptr, nullptr));
        UInt32 back = 0u;
        for (UInt32 i = 0u; i < kLists; i++) {
            auto *out = sim::host::allocRecord<TRLX_FrameList>();
            back += (TRLX_SOK == host_->dequeue(*p.ch, out, 0u)) ? 1u : 0u;
        }
        EXPECT_EQ(kLists, back) << "every list comes back, the refused one too";
        EXPECT_EQ(TRLX_SOK, host_->remove(*p.ch));
    }
    EXPECT_EQ(TRLX_SOK, host_->control(dc, JORV_DCTRL_CMD_CLEAR_CONFIG, cfg, nullptr));
    EXPECT_EQ(TRLX_SOK, host_->remove(dc));
}

INSTANTIATE_TEST_SUITE_P(
    Families, HostileStreams,
    ::testing::Values(StreamCase{"display_a", Family::Display, 0xD15A0001u},
                      StreamCase{"display_b", Family::Display, 0x0BADD15Au},
                      StreamCase{"graphics_a", Family::Graphics, 0x62A70001u},
                      StreamCase{"graphics_b", Family::Graphics, 0x62A7BEEFu},
                      StreamCase{"capture_a", Family::Capture, 0xCA970001u},
                      StreamCase{"capture_b", Family::Capture, 0xCA97F00Du},
                      StreamCase{"scaler_a", Family::Scaler, 0x5CA10001u},
                      StreamCase{"scaler_b", Family::Scaler, 0x5CA1AB1Eu},
                      StreamCase{"noise_filter_a", Family::NoiseFilter, 0x25F00001u},
                      StreamCase{"noise_filter_b", Family::NoiseFilter, 0x25F0C0DEu},
                      StreamCase{"deinterlacer_a", Family::Deinterlacer, 0xDE100001u},
                      StreamCase{"deinterlacer_b", Family::Deinterlacer, 0xDE10FACEu}),
    [](const ::testing::TestParamInfo<StreamCase> &info) { return std::string(info.param.name); });

} // namespace
