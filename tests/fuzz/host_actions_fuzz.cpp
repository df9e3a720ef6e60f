/*
 * Coverage-guided fuzzing of the host interface (libFuzzer): each input is
 * decoded into a short script of host actions and played against the
 * firmware, which is power-on reset and booted again before every input.
 *
 * Actions: creates of every driver with its create record, deletes,
 * controls with each command's records, queue / dequeue / process-frames
 * blocks, composite records of several blocks, notify sends with arbitrary
 * payloads, host clears of completions, virtual time, the host rewriting
 * words of records it already sent, and deinterlacer sessions whose
 * records are well formed in their shape (creates with channel records,
 * lent motion-vector buffers, process lists of frames with buffers, slice
 * and run-time records) and whose values come from the input. Record contents come from the input;
 * the drivers, their record sizes and command codes from the table in
 * tests/fuzz/host_actions.h. A small driver of the target's own reports
 * completions (the firmware's drivers do not yet).
 *
 * What must always hold: no firmware assertion and no kernel usage error
 * (both abort at once); every completion sent goes to the channel that owns
 * its number at that moment, with that channel's callback record; after the
 * input the run becomes quiet, every channel object and event number is
 * free again once the host has deleted the channels it opened, and a
 * version query still answers. A failure is printed with the firmware's log
 * and aborts (libFuzzer keeps the input).
 *
 * Input layout (missing bytes read as 0): one byte of set-up (board
 * profile, automatic clears), then actions of one op byte and its operand
 * bytes each (see playAction). The same decoder, linked with a plain main()
 * in every host build, replays the seed corpus as a test
 * (host_actions_replay) and writes the seeds (--write-seeds DIR). */
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "drvmgr/src/trlx_drvMgr.h"
#include "common/src/jorv_hostMem.h"
#include "firmware/jorv_startup.h"
#include "drivers/m2m/dei/src/jorvdrv_m2mDei.h"
#include "jorv_capture.h"
#include "jorv_dctrl.h"
#include "jorv_disp.h"
#include "jorv_grpx.h"
#include "jorv_m2mDei.h"
#include "jorv_m2mNsf.h"
#include "jorv_m2mSc.h"
#include "jorv_platform.h"
#include "jorv_sii9022a.h"
#include "jorv_videoDecoder.h"
#include "jorv_videoEncoder.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"
#include "sim/board/board_profiles.h"
#include "sim/host/host_client.h"
#include "sim/host/m2msc_host.h"
#include "sim/host/nsf_host.h"
#include "sim/host/host_proc.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vip_input_model.h"
#include "sim/soc/vip_model.h"
#include "sim/soc/sc_path_model.h"
#include "sim/soc/dei_path_model.h"
#include "sim/soc/vpdma_model.h"
#include "sim/core/bus.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"
#include "tarnos/host/tarnos_host.h"
#include "tarnos/tarnos.h"
#include "tests/fuzz/host_actions.h"
#include "tests/fuzz/host_actions_coverage.h"
#include "tests/fuzz/host_actions_shadow.h"

namespace {

using namespace host_actions;

constexpr UInt32 kTickBound = 20000u;
constexpr UInt32 kMaxHostWait = 500u; /* ticks a frames block may ask to wait */
constexpr UInt32 kArenaBytes = 1024u * 1024u;
constexpr UInt32 kTailBytes = 256u;
constexpr UInt32 kMaxActions = 48u;
constexpr UInt32 kMaxRecordBytes = 4096u;
constexpr UInt32 kDeiBufBytes = 2u * 64u * 32u;
constexpr Int32 kPending = sim::HostClient::kPending;
constexpr UInt32 kPendingHandle = sim::HostClient::kPendingHandle;

/* --------------------------------------------------------------- input */
class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data), n_(size) {}
    bool empty() const { return at_ >= n_; }
    UInt8 byte() { return (at_ < n_) ? p_[at_++] : 0u; }
    UInt32 word()
    {
        UInt32 v = 0u;
        for (UInt32 i = 0; i < 4u; i++) {
            v |= static_cast<UInt32>(byte()) << (8u * i);
        }
        return v;
    }
    void bytes(UInt8 *dst, UInt32 len)
    {
        for (UInt32 i = 0; i < len; i++) {
            dst[i] = byte();
        }
    }

private:
    const uint8_t *p_;
    size_t n_;
    size_t at_ = 0;
};

/* --------------------------------------------------------------- failure */
[[noreturn]] void fail(const std::string &what)
{
    const std::string &log = sim::systemPrintText();
    const size_t keep = 6000u;
    fprintf(stderr, "host_actions_fuzz: %s\n%s\n--- firmware print (last %u bytes)\n%s\n", what.c_str(),
            sim::blockedReport().c_str(), static_cast<unsigned>(keep),
            log.size() > keep ? log.substr(log.size() - keep).c_str() : log.c_str());
    abort();
}

/* ------------------------------------------------- a completing driver */
/* None of the firmware's drivers reports completions yet: this small
 * driver, registered after boot, does, so that the relay, stale completions
 * of deleted channels and the host's clears are fuzzed too. Each queue call
 * and each kCompleterCmd control (argument: how many more) makes completions
 * pending; kOpComplete raises its interrupt, whose handler reports every
 * pending one, and as many more for one channel as the action says. */
namespace completer {

constexpr UInt32 kLine = 50u;
constexpr UInt32 kChannels = 8u;

struct Chan {
    bool used;
    bool haveCb;
    TRLX_DrvCbParams cb;
    UInt32 pending;
};
Chan gChans[kChannels];

Tdrv_Handle create(UInt32, UInt32, Ptr, Ptr createStatusArgs, const TRLX_DrvCbParams *cb)
{
    for (Chan &c : gChans) {
        if (!c.used) {
            c = Chan{true, cb != nullptr, (cb != nullptr) ? *cb : TRLX_DrvCbParams{}, 0u};
            if (createStatusArgs != nullptr) {
                *static_cast<Int32 *>(createStatusArgs) = TRLX_SOK;
            }
            return &c;
        }
    }
    if (createStatusArgs != nullptr) {
        *static_cast<Int32 *>(createStatusArgs) = TRLX_EALLOC;
    }
    return nullptr;
}

Int32 remove(Tdrv_Handle h, Ptr)
{
    Tarnos_MaskLock mask;
    static_cast<Chan *>(h)->used = false;
    return TRLX_SOK;
}

Int32 control(Tdrv_Handle h, UInt32 cmd, Ptr cmdArgs, Ptr)
{
    if (cmd != kCompleterCmd) {
        return TRLX_EUNSUPPORTED_CMD;
    }
    Tarnos_MaskLock mask;
    static_cast<Chan *>(h)->pending += 1u + ((cmdArgs != nullptr) ? (*static_cast<UInt32 *>(cmdArgs) % 4u) : 0u);
    return TRLX_SOK;
}

Int32 queue(Tdrv_Handle h, TRLX_FrameList *, UInt32)
{
    Tarnos_MaskLock mask;
    static_cast<Chan *>(h)->pending++;
    return TRLX_SOK;
}

const TRLX_DrvOps kOps = {kCompleterDrvId, create, remove, control, queue, nullptr, nullptr, nullptr};

UInt32 gExtraChan;
UInt32 gExtraCount;

void isr(UArg)
{
    for (UInt32 i = 0; i < kChannels; i++) {
        Chan &c = gChans[i];
        UInt32 n = c.pending + ((i == gExtraChan) ? gExtraCount : 0u);
        c.pending = 0u;
        while (c.used && c.haveCb && n-- > 0u) {
            c.cb.tdmCbFxn(c.cb.tdmData, nullptr);
        }
    }
    gExtraCount = 0u;
}

/* No channel (the driver's own state, outside the firmware's data). */
void clear()
{
    memset(gChans, 0, sizeof(gChans));
    gExtraCount = 0u;
}

/* After every boot: registered, its interrupt attached, no channel. */
void attach()
{
    clear();
    if (TRLX_registerDriver(&kOps) != TRLX_SOK) {
        fail("the completing driver cannot register");
    }
    Hwi_Params hp;
    Hwi_Params_init(&hp);
    if (Hwi_create(static_cast<Int32>(kLine), isr, &hp) == nullptr) {
        fail("the completing driver gets no interrupt");
    }
}

} // namespace completer

/* Every completion the firmware sends must go to the channel that owns
 * the number at that moment, with that channel's callback record. */
void checkCompletion(UInt32 event, UInt32 payload)
{
    for (UInt32 pool = 0; pool < JORV_PSRV_MAX_NO_OF_CORES; pool++) {
        const JORV_PSrvNtyNumsPerProcInst_t &p = gPSrvNtyNo4AllCores[pool];
        const UInt32 count = (p.ntyNumCountMax <= JORV_PSRV_MAX_NO_NOTIFY) ? p.ntyNumCountMax : 0u;
        for (UInt32 i = 0; i < count; i++) {
            const JORV_PSrvChannelObj_t &ch = gPSrvChannelObjs[pool][i];
            if (p.ntyNoInst[i].ntyNumber != event) {
                continue;
            }
            if ((ch.state != JORV_PSRV_CHAN_OPEN && ch.state != JORV_PSRV_CHAN_CLOSING) || ch.ioReqCbAddr != payload) {
                char what[160];
                snprintf(what, sizeof what,
                         "completion on event %u with payload 0x%08x, but the number's channel is in state %u with "
                         "record 0x%08x",
                         static_cast<unsigned>(event), static_cast<unsigned>(payload), static_cast<unsigned>(ch.state),
                         static_cast<unsigned>(ch.ioReqCbAddr));
                fail(what);
            }
            return;
        }
    }
    fail("the firmware sent event " + std::to_string(event) + " which is no channel's");
}

/* HOST_ACTIONS_VERBOSE set: each action and the firmware's print are
 * written to stderr (to see what an input does). */
bool gVerbose;
/* Inputs start from their board's snapshot after boot (HOST_ACTIONS_BOOT
 * set, or setSnapshots(false): every input boots). */
bool gSnapshots = true;
void (*gAfterBoot)();

void trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char *fmt, ...)
{
    if (!gVerbose) {
        return;
    }
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}

/* ------------------------------------------------------------- the host */
struct Known {
    TRLX_Handle handle;
    UInt32 event;
    const Driver *drv;
};

class Host {
public:
    /* The board profile an input's set-up byte selects (its index in
     * sim::allBoards()). */
    static UInt32 boardOf(UInt8 setup) { return (setup & 0x07u) % static_cast<UInt32>(sim::allBoards().size()); }

    /* Power-on reset and boot with the board profile, the completing
     * driver attached (and the after-boot hook run): the state every input
     * starts from. The first input of a board boots; the state then is a
     * snapshot that the board's later inputs start from instead (the same
     * state, without the reset and the boot). */
    void bootBoard(UInt32 board)
    {
        Boot &b = boots_[board];
        const bool clean = (clean_ == board);
        clean_ = kNoBoard;
        if (gSnapshots && b.snapshot != 0u && (clean || sim::restoreSnapshot(b.snapshot))) {
            completer::clear();
            board_ = sim::allBoards()[board];
            memcpy(liveAfterBoot_, b.live, sizeof liveAfterBoot_);
            return;
        }
        sim::powerOnReset();
        sim::installHostMemHook();
        sim::attachPlatformModels();
        /* The subsystem's models: its initialisation runs at boot. */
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
        /* The target reads none of the lists the model ran. */
        sim::vpdma().setRecording(false);
        board_ = sim::allBoards()[board];
        if (board_ != sim::Board::Empty) {
            sim::selectBoard(board_);
            gJorvStartupDevInitPrms.isI2cInitReq = 1u;
            gJorvStartupDevInitPrms.isI2cProbingReq = 0u;
        }
        sim::boot(Jorv_firmwareMain);
        if (gJorvStartupStage != JORV_STARTUP_PARKED) {
            fail("the firmware did not start");
        }
        completer::attach();
        if (gAfterBoot != nullptr) {
            gAfterBoot();
        }
        for (UInt32 r = 0; r < kNumCounted; r++) {
            liveAfterBoot_[r] = sim::liveCount(kCounted[r]);
        }
        memcpy(b.live, liveAfterBoot_, sizeof liveAfterBoot_);
        shadow_.keepBaseline(board);
        b.snapshot = gSnapshots ? sim::takeSnapshot() : 0u;
    }

    /* Every board boots again (its snapshot is gone). */
    void forgetSnapshots()
    {
        clean_ = kNoBoard;
        for (Boot &b : boots_) {
            b.snapshot = 0u;
        }
    }

    /* After an input: back to its board's snapshot at once, so that what
     * the input allocated is freed within it (libFuzzer suspects a leak
     * in an input that allocates more than it frees, and runs it again). */
    void rewind(UInt8 setup)
    {
        const UInt32 board = boardOf(setup);
        if (gSnapshots && boots_[board].snapshot != 0u && sim::restoreSnapshot(boots_[board].snapshot)) {
            clean_ = board;
        }
    }

    /* The host's side of an input after boot: automatic clears, its
     * memory. */
    void begin(UInt8 setup)
    {
        sim::host::setAutoClear((setup & 0x08u) != 0u);
        shadow_.begin(boardOf(setup));
        arena_ = static_cast<UInt8 *>(sim::host::alloc(kArenaBytes, 4096u));
        const UInt32 rest = sim::host::HOST_MEM_SIZE - sim::host::memUsed();
        gapBytes_ = rest - kTailBytes;
        gap_ = static_cast<UInt8 *>(sim::host::alloc(gapBytes_, 4u));
        tail_ = static_cast<UInt8 *>(sim::host::alloc(kTailBytes, 4u));
        if (arena_ == nullptr || gap_ == nullptr || tail_ == nullptr) {
            fail("no host memory");
        }
        used_ = 0u;
        gapUsed_ = 0u;
        deiBuf_ = nullptr;
        streams_.clear();
        hot_.clear();
        named_.clear();
        dc_ = Known{nullptr, 0u, nullptr};
        captureStarted_ = false;
        streaming_ = false;
        known_.clear();
        creates_.clear();
        sent_.clear();
    }

    /* Plays actions until the input or the arena ends. */
    void play(Input &in)
    {
        for (UInt32 n = 0; n < kMaxActions && !in.empty() && used_ + 4096u < kArenaBytes; n++) {
            playAction(in);
        }
    }

    /* The checks after the script. */
    void settle()
    {
        runQuiet();
        /* Records the script sent may still wait in a command task's queue
         * behind a long one (a receiver's mode detection sleeps for many
         * ticks while a display streams); a delete among them changes what
         * is open, so the table is read once every record has run. */
        if (!sim::runUntil([] { return proxyIdle(); }, kTickBound)) {
            fail("records sent by the script were not run");
        }
        clearAll(false);
        /* The host deletes every channel it opened; one its driver refuses
         * (running, holding frames or fields, a display controller under
         * an open display) is stopped, emptied and deleted again, and what
         * is still open after a pass gets another (a display controller
         * closes once the displays on it have). */
        for (UInt32 pass = 0; pass < 2u; pass++) {
            for (UInt32 pool = 0; pool < JORV_PSRV_MAX_NO_OF_CORES; pool++) {
                for (UInt32 i = 0; i < JORV_PSRV_MAX_NO_NOTIFY; i++) {
                    const JORV_PSrvChannelObj_t &ch = gPSrvChannelObjs[pool][i];
                    if (ch.state == JORV_PSRV_CHAN_OPEN) {
                        const TRLX_Handle h = ch.handle;
                        const UInt32 event = ch.ntyNo;
                        collectAll(h, event);
                        if (honestDelete(h, event) != TRLX_SOK) {
                            (void)honestControl(h, event, TRLX_CMD_STOP, nullptr);
                            runQuiet();
                            collectAll(h, event);
                            dequeueAll(h, event);
                            (void)honestDelete(h, event);
                        }
                        clearAll(false);
                    }
                }
            }
        }
        clearAll();
        /* A script that de-initialised the subsystem: the host brings it up
         * again (an init while up changes nothing), so that the kernel
         * objects compare with those after boot. */
        honestInit();
        clearAll();
        /* Encoders that a display-controller command started keep running
         * after its channel is deleted, as on the board; their frame
         * boundaries are the hardware's time, not firmware work, so they
         * stop coming by themselves before the quiet check. */
        for (sim::Venc v : {sim::Venc::Hdmi, sim::Venc::Dvo2, sim::Venc::Sd}) {
            sim::frameClocks()[v].setManual(true);
        }
        /* After a capture start the capture list clock runs until the next
         * boot: such an input is not asked to become quiet. */
        const sim::RunResult r = sim::runUntilQuiet(captureStarted_ ? kStreamRunTicks : kTickBound);
        if (!r.quiet && !captureStarted_) {
            fail("the run does not become quiet");
        }
        drainEvents();
        if (!sim::host::pendingEvents().empty()) {
            fail("the firmware keeps sending completions after the clean-up");
        }
        for (UInt32 i = 0; i < TRLX_MAX_CHANNELS; i++) {
            if (gTdmChannelObjects[i].isUsed != 0u) {
                fail("channel object " + std::to_string(i) + " is not free after the clean-up");
            }
        }
        for (UInt32 i = 0; i < TRLX_MAX_DRIVERS; i++) {
            if (gTdmDriverObjects[i].numOpens != 0u) {
                fail("driver slot " + std::to_string(i) + " still counts open channels");
            }
        }
        for (UInt32 pool = 0; pool < JORV_PSRV_MAX_NO_OF_CORES; pool++) {
            const JORV_PSrvNtyNumsPerProcInst_t &p = gPSrvNtyNo4AllCores[pool];
            const UInt32 count = (p.ntyNumCountMax <= JORV_PSRV_MAX_NO_NOTIFY) ? p.ntyNumCountMax : 0u;
            for (UInt32 i = 0; i < count; i++) {
                const JORV_PSrvChannelObj_t &ch = gPSrvChannelObjs[pool][i];
                if (p.ntyNoInst[i].status == JORV_PSRV_NTY_TAKEN || ch.state != JORV_PSRV_CHAN_FREE) {
                    fail("event number " + std::to_string(p.ntyNoInst[i].ntyNumber) + " is not free after the clean-up");
                }
                if (ch.relayQueued != 0u || ch.relayStale != 0u) {
                    fail("completions of event " + std::to_string(p.ntyNoInst[i].ntyNumber) + " still counted");
                }
            }
        }
        for (UInt32 r = 0; r < kNumCounted; r++) {
            if (sim::liveCount(kCounted[r]) != liveAfterBoot_[r]) {
                fail(std::string(kCountedNames[r]) + ": " + std::to_string(sim::liveCount(kCounted[r])) +
                     " after the clean-up, " + std::to_string(liveAfterBoot_[r]) + " after boot");
            }
        }
        checkVersion();
    }

    /* Every host byte that changed lies in a record or buffer the input
     * offered. */
    void checkHostWrites()
    {
        if (!shadow_.tracking()) {
            trace("host: the firmware's writes to host memory are not checked (shapes of the input's)\n");
        }
        const std::string bad = shadow_.check();
        if (!bad.empty()) {
            fail("the firmware or the hardware it programmed wrote host memory outside what the host offered: " + bad);
        }
    }

private:
    /* Kernel objects the firmware holds: as many after the clean-up as
     * after boot (a channel's objects go with it). */
    static constexpr sim::Resource kCounted[] = {sim::Resource::Task, sim::Resource::Semaphore, sim::Resource::Hwi,
                                                 sim::Resource::Clock, sim::Resource::HeapAlloc};
    static constexpr const char *kCountedNames[] = {"tasks", "semaphores", "interrupts", "clocks", "heap blocks"};
    static constexpr UInt32 kNumCounted = 5u;
    UInt32 liveAfterBoot_[kNumCounted] = {};
    /* Per board profile: its snapshot after boot (0: none yet) and counts. */
    struct Boot {
        UInt32 snapshot = 0u;
        UInt32 live[kNumCounted] = {};
    };
    Boot boots_[8];
    static constexpr UInt32 kNoBoard = 8u;
    UInt32 clean_ = kNoBoard; /* the board whose snapshot the simulation holds untouched */

    /* ----------------------------------------------------- host memory */
    UInt8 *take(UInt32 bytes)
    {
        bytes = (bytes + 7u) & ~7u;
        if (used_ + bytes > kArenaBytes) {
            return nullptr;
        }
        UInt8 *p = arena_ + used_;
        used_ += bytes;
        memset(p, 0, bytes);
        offer(p, bytes);
        return p;
    }
    template <typename T>
    T *takeRecord() { return reinterpret_cast<T *>(take(sizeof(T))); }

    /* A record of size bytes filled from the input: in the arena, or cut by
     * the end of host memory (selected by mode). */
    UInt32 inputRecord(Input &in, UInt32 size, UInt8 mode)
    {
        size = (size > kMaxRecordBytes) ? kMaxRecordBytes : size;
        UInt8 *p;
        if ((mode & 0x0Fu) == 0x0Fu && size > 4u) {
            const UInt32 cut = 4u * (1u + in.byte() % (size / 4u));
            p = tail_ + kTailBytes - (cut < kTailBytes ? cut : kTailBytes);
            size = static_cast<UInt32>(tail_ + kTailBytes - p);
            offer(p, size);
        } else {
            p = take(size);
            if (p == nullptr) {
                return 0u;
            }
        }
        in.bytes(p, size);
        sanitize(p, size);
        return sim::host::addrOf(p);
    }

    /* Words of host records are arbitrary, except that none may point into
     * a region the memory map shares with the host but that this process
     * does not have (the firmware may follow such addresses by design). */
    UInt32 safeWord(UInt32 v)
    {
        for (int i = 0; i < 2; i++) {
            const UInt32 a = v & ~3u;
            if (sim::host::owns(a, 4u)) {
                /* A word of the host's that points into its memory may
                 * name a record or a buffer there, of a size the target
                 * does not know: the firmware may write anywhere above it. */
                shadow_.offerFrom(a);
                return v;
            }
            if (!Jorv_hostMemIsValid(a, 4u)) {
                return v;
            }
            v ^= 0x80000000u;
        }
        return 0u;
    }
    void sanitize(UInt8 *p, UInt32 size)
    {
        for (UInt32 off = 0; off + 4u <= size; off += 4u) {
            UInt32 w;
            memcpy(&w, p + off, 4u);
            w = safeWord(w);
            memcpy(p + off, &w, 4u);
        }
    }

    /* An address operand: a record of the input (mostly), NULL, or a raw
     * word. */
    UInt32 addressOperand(Input &in, UInt32 size)
    {
        const UInt8 mode = in.byte();
        UInt32 a = 0u;
        switch (mode >> 6) {
        case 0:
        case 1:
            a = inputRecord(in, size, mode);
            break;
        case 2:
            break;
        default:
            a = safeWord(in.word());
            break;
        }
        name(a, size);
        return a;
    }

    /* Host bytes the script handed over as a record of its own (the
     * firmware may write answers there: status and callback records, the
     * stamps on a command record), wherever they lie. */
    void name(UInt32 addr, UInt32 size)
    {
        if (addr != 0u) {
            named_.push_back({addr, size});
            shadow_.offer(addr, size);
        }
    }
    void offer(const void *p, UInt32 bytes) { shadow_.offer(sim::host::addrOf(p), bytes); }
    bool namedByScript(const void *p, UInt32 size) const
    {
        const UInt64 lo = sim::host::addrOf(p);
        for (const Named &n : named_) {
            if (lo < static_cast<UInt64>(n.addr) + n.bytes && n.addr < lo + size) {
                return true;
            }
        }
        return false;
    }

    /* ------------------------------------------------------ selectors */
    const Driver *driverOperand(Input &in)
    {
        const UInt8 d = in.byte();
        if (d < kCompleterOperand) {
            return &kDrivers[d % kNumDrivers];
        }
        return (d < 0xF0u) ? &kCompleterDriver : nullptr;
    }

    /* A channel: one the host opened, a channel object's address (open or
     * not), or a raw word. */
    Known channelOperand(Input &in)
    {
        const UInt8 s = in.byte();
        learnCreates();
        if (s < 0xE0u && !known_.empty()) {
            return known_[s % known_.size()];
        }
        if (s < 0xF0u) {
            return Known{&gTdmChannelObjects[s % TRLX_MAX_CHANNELS], JORV_PSRV_FIRST_CHANNEL_EVENT + s % 16u, nullptr};
        }
        return Known{Jorv_addrToPtr(safeWord(in.word())), JORV_PSRV_FIRST_CHANNEL_EVENT, nullptr};
    }

    /* The event a block goes on: usually the right one, sometimes any. */
    static UInt32 eventOperand(Input &in, UInt32 right)
    {
        const UInt8 e = in.byte();
        return (e < 0xC0u) ? right : static_cast<UInt32>(e % 40u);
    }

    void learnCreates()
    {
        for (const auto &c : creates_) {
            const UInt32 h = Jorv_ptrToAddr(c.block->trlxHandle);
            if (h == 0u || h == kPendingHandle) {
                continue;
            }
            bool have = false;
            for (const Known &k : known_) {
                have = have || (Jorv_ptrToAddr(k.handle) == h);
            }
            if (!have) {
                known_.push_back(Known{c.block->trlxHandle, c.block->tandrlNtyNo, c.drv});
            }
        }
    }

    /* ---------------------------------------------------------- blocks */
    struct Block {
        UInt32 addr;
        UInt32 event; /* where the block belongs */
    };

    static UInt32 commandWord(Input &in, UInt32 code)
    {
        const UInt8 b = in.byte();
        /* The upper bytes are ignored by the firmware, usually zero. */
        return (b >= 0xF0u) ? (code | (in.word() & 0xFFFFFF00u)) : code;
    }

    Block createBlock(Input &in)
    {
        auto *b = takeRecord<JORV_PSrvTrlxCreateParams>();
        if (b == nullptr) {
            return {0u, JORV_PSRV_CTRL_EVENT};
        }
        b->command = commandWord(in, JORV_TRLX_CREATE);
        const Driver *drv = driverOperand(in);
        b->drvId = (drv != nullptr) ? drv->drvId : safeWord(in.word());
        const UInt8 inst = in.byte();
        b->instanceId = (inst < 0xF0u) ? (inst % 4u) : in.word();
        const UInt8 task = in.byte();
        b->hostTaskInstance = (task < 0xF0u) ? (1u + task % 4u) : static_cast<UInt32>(task % 8u);
        b->tandrlNtyNo = 0u;
        b->trlxHandle = Jorv_addrToPtr(kPendingHandle);
        const UInt8 flags = in.byte();
        const UInt32 argsSize = (drv != nullptr) ? drv->createArgsSize : 4u * (1u + in.byte() % 32u);
        b->createArgs = Jorv_addrToPtr((flags & 0x01u) ? addressOperand(in, argsSize) : 0u);
        b->createStatusArgs = Jorv_addrToPtr((flags & 0x02u) ? 0u : addressOperand(in, drv ? drv->createStatusSize : 4u));
        if (flags & 0x04u) {
            b->cbParams = static_cast<TRLX_CbParams *>(Jorv_addrToPtr(addressOperand(in, sizeof(TRLX_CbParams))));
            b->ioReqCb = Jorv_addrToPtr(addressOperand(in, sizeof(JORV_PSrvCallback)));
            b->errCb = Jorv_addrToPtr(addressOperand(in, sizeof(JORV_PSrvErrorCallback)));
        }
        creates_.push_back({b, drv});
        return {sim::host::addrOf(b), JORV_PSRV_CTRL_EVENT};
    }

    Block deleteBlock(Input &in)
    {
        auto *b = takeRecord<JORV_PSrvTrlxDeleteParams>();
        if (b == nullptr) {
            return {0u, JORV_PSRV_CTRL_EVENT};
        }
        b->command = commandWord(in, JORV_TRLX_DELETE);
        const Known k = channelOperand(in);
        b->returnValue = kPending;
        b->trlxHandle = k.handle;
        b->deleteArgs = Jorv_addrToPtr((in.byte() & 1u) ? addressOperand(in, 16u) : 0u);
        return {sim::host::addrOf(b), k.event};
    }

    Block controlBlock(Input &in)
    {
        auto *b = takeRecord<JORV_PSrvTrlxControlParams>();
        if (b == nullptr) {
            return {0u, JORV_PSRV_CTRL_EVENT};
        }
        b->command = commandWord(in, JORV_TRLX_CONTROL);
        const Known k = channelOperand(in);
        b->returnValue = kPending;
        b->trlxHandle = k.handle;
        const UInt8 c = in.byte();
        const Command *cmd = nullptr;
        if (c < 0xC0u && k.drv != nullptr && k.drv->numCmds != 0u) {
            cmd = &k.drv->cmds[c % k.drv->numCmds];
        } else if (c < 0xF0u) {
            cmd = &anyCommand(c);
        }
        b->cmd = (cmd != nullptr) ? cmd->cmd : in.word();
        const UInt8 flags = in.byte();
        const UInt32 argsSize = ((cmd != nullptr) && (TRLX_CMD_ARGS_BY_VALUE != cmd->argsSize))
                                    ? JORV_PSrvCheckedSize(cmd->argsSize)
                                    : 16u;
        const UInt32 statusSize = (cmd != nullptr) ? JORV_PSrvCheckedSize(cmd->statusSize) : 16u;
        b->cmdArgs = Jorv_addrToPtr((flags & 0x01u) ? addressOperand(in, argsSize) : 0u);
        b->cmdStatusArgs = Jorv_addrToPtr((flags & 0x02u) ? addressOperand(in, statusSize) : 0u);
        /* A control of the input's may give a driver that writes frames a
         * new shape (pitches, sizes, a drop buffer): what its hardware
         * writes then is no longer what the target offered. */
        if ((k.drv == nullptr) || writesFrames(k.drv->drvId)) {
            shadow_.loseTrack();
        }
        return {sim::host::addrOf(b), k.event};
    }

    static bool writesFrames(UInt32 drvId)
    {
        return (drvId == JORV_DRVID_CAPTURE) || (drvId == JORV_DRVID_M2M_SC) || (drvId == JORV_DRVID_M2M_NSF) ||
               (drvId == JORV_DRVID_M2M_DEI);
    }

    /* Queue, dequeue, process frames, get processed frames. */
    Block framesBlock(Input &in)
    {
        auto *w = reinterpret_cast<UInt32 *>(take(32u));
        if (w == nullptr) {
            return {0u, JORV_PSRV_CTRL_EVENT};
        }
        const UInt32 codes[] = {JORV_TRLX_QUEUE, JORV_TRLX_DEQUEUE, JORV_TRLX_PROCESS_FRAMES,
                                JORV_TRLX_GET_PROCESSED_FRAMES};
        const UInt32 code = codes[in.byte() % 4u];
        w[0] = commandWord(in, code);
        w[2] = static_cast<UInt32>(kPending);
        const Known k = channelOperand(in);
        w[3] = Jorv_ptrToAddr(k.handle);
        const bool frames = (code == JORV_TRLX_QUEUE || code == JORV_TRLX_DEQUEUE);
        w[4] = addressOperand(in, frames ? sizeof(TRLX_FrameList) : sizeof(TRLX_ProcessList));
        w[5] = safeWord(in.word());
        w[6] = safeWord(in.word());
        /* The wait a dequeue or a collection asks for holds its command
         * task that long: short ones, so that the clean-up's commands on
         * that task are served within the run's bound. */
        if (code == JORV_TRLX_DEQUEUE) {
            w[6] %= kMaxHostWait;
        } else if (code == JORV_TRLX_GET_PROCESSED_FRAMES) {
            w[5] %= kMaxHostWait;
        }
        return {sim::host::addrOf(w), k.event};
    }

    /* Init, de-init, version, or any code at all (with random fields). */
    Block otherBlock(Input &in)
    {
        auto *w = reinterpret_cast<UInt32 *>(take(32u));
        if (w == nullptr) {
            return {0u, JORV_PSRV_CTRL_EVENT};
        }
        const UInt8 c = in.byte();
        const UInt32 codes[] = {JORV_TRLX_INIT, JORV_TRLX_DE_INIT, JORV_TRLX_GET_FIRMWARE_VERSION};
        w[0] = (c < 0xC0u) ? commandWord(in, codes[c % 3u]) : in.word();
        w[2] = static_cast<UInt32>(kPending);
        for (UInt32 i = 3; i < 8u; i++) {
            w[i] = (c & 1u) ? safeWord(in.word()) : 0u;
        }
        if ((w[0] & JORV_PSRV_CMD_CODE_MASK) == JORV_TRLX_GET_FIRMWARE_VERSION) {
            w[3] = 0x5157A705u;
        }
        return {sim::host::addrOf(w), JORV_PSRV_CTRL_EVENT};
    }

    Block block(Input &in)
    {
        switch (in.byte() % 5u) {
        case 0:
            return createBlock(in);
        case 1:
            return deleteBlock(in);
        case 2:
            return controlBlock(in);
        case 3:
            return framesBlock(in);
        default:
            return otherBlock(in);
        }
    }

    /* ---------------------------------------------------------- records */
    JORV_PSrvCommandStruc *newRecord()
    {
        auto *rec = takeRecord<JORV_PSrvCommandStruc>();
        if (rec != nullptr) {
            rec->returnValue = kPending;
        }
        return rec;
    }

    /* A simplex record over one block, or a composite one over several. */
    void recordAction(Input &in, bool composite, bool runAfter)
    {
        JORV_PSrvCommandStruc *rec = newRecord();
        if (rec == nullptr) {
            return;
        }
        UInt32 event = JORV_PSRV_CTRL_EVENT;
        if (!composite) {
            rec->cmdType = JORV_TRLX_CMDTYPE_SIMPLEX;
            const Block b = block(in);
            rec->simplexCmdArg = Jorv_addrToPtr(b.addr);
            event = b.event;
        } else {
            rec->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
            const UInt8 shape = in.byte();
            const UInt32 blocks = 1u + shape % 8u;
            rec->yieldAfterNCmds = (shape & 0x08u) ? safeWord(in.word()) : (shape >> 4) % 4u;
            auto *arr = reinterpret_cast<UInt32 *>(take(4u * (blocks + 1u)));
            if (arr == nullptr) {
                return;
            }
            for (UInt32 i = 0; i < blocks; i++) {
                const Block b = (in.byte() & 0x80u) ? Block{0u, event} : block(in);
                arr[i] = b.addr;
                if (i == 0u) {
                    event = b.event;
                }
            }
            /* noOfCommands is the last index run: usually the blocks the
             * array has, sometimes more. */
            rec->noOfCommands = (shape & 0x80u) ? safeWord(in.word()) : blocks - 1u;
            rec->compositeCmdArgs = reinterpret_cast<Ptr *>(arr);
        }
        const UInt32 ev = eventOperand(in, event);
        sent_.push_back(sim::host::addrOf(rec));
        const Int32 st = sim::host::sendEvent(ev, sim::host::addrOf(rec));
        trace("host: %s record 0x%08x on event %u (%d)\n", composite ? "composite" : "simplex",
              static_cast<unsigned>(sim::host::addrOf(rec)), static_cast<unsigned>(ev), static_cast<int>(st));
        if (runAfter) {
            runQuiet();
            traceBlocks(rec);
        }
    }

    void traceBlocks(const JORV_PSrvCommandStruc *rec)
    {
        if (!gVerbose) {
            return;
        }
        trace("  record returnValue %d\n", static_cast<int>(rec->returnValue));
        auto one = [](UInt32 a) {
            if (a == 0u || !sim::host::owns(a, 24u)) {
                return;
            }
            const UInt32 *w = static_cast<const UInt32 *>(Jorv_addrToPtr(a));
            if ((w[0] & JORV_PSRV_CMD_CODE_MASK) == JORV_TRLX_CREATE) {
                trace("  create of 0x%x: handle 0x%08x event %u\n", static_cast<unsigned>(w[5]),
                      static_cast<unsigned>(w[4]), static_cast<unsigned>(w[3]));
            } else {
                trace("  block code %u: returnValue %d\n", static_cast<unsigned>(w[0] & 0xFFu), static_cast<int>(w[2]));
            }
        };
        if (rec->cmdType == JORV_TRLX_CMDTYPE_SIMPLEX) {
            one(Jorv_ptrToAddr(rec->simplexCmdArg));
        } else if (sim::host::owns(Jorv_ptrToAddr(rec->compositeCmdArgs), 4u)) {
            const UInt32 *arr = reinterpret_cast<const UInt32 *>(rec->compositeCmdArgs);
            for (UInt32 i = 0; i < 8u && sim::host::owns(Jorv_ptrToAddr(&arr[i]), 4u) && arr[i] != 0u; i++) {
                one(arr[i]);
            }
        }
    }

    /* ----------------------------------------------------------- actions */
    void playAction(Input &in)
    {
        const UInt8 op = in.byte();
        const bool runAfter = (op & 0x80u) == 0u; /* else a burst: the next action comes first */
        switch (op & 0x7Fu) {
        case kOpRecord:
            recordAction(in, false, runAfter);
            break;
        case kOpComposite:
            recordAction(in, true, runAfter);
            break;
        case kOpNotify: { /* any payload on any event */
            const UInt32 ev = in.byte() % 40u;
            const UInt8 kind = in.byte();
            UInt32 payload = 0u;
            if (kind < 0x40u && !sent_.empty()) {
                payload = sent_[kind % sent_.size()]; /* a record sent before */
            } else if (kind < 0x80u) {
                payload = inputRecord(in, sizeof(JORV_PSrvCommandStruc), 0u);
            } else if (kind < 0xC0u) {
                payload = sim::host::addrOf(arena_) + (in.word() % kArenaBytes);
                /* Whatever lies there runs as a record: its words name
                 * places the target never offered as records. */
                shadow_.loseTrack();
            } else {
                payload = safeWord(in.word());
            }
            name(payload, sizeof(JORV_PSrvCommandStruc));
            (void)sim::host::sendEvent(ev, payload);
            if (runAfter) {
                runQuiet();
            }
            break;
        }
        case kOpClear: {
            const UInt8 ev = in.byte();
            if (ev == 0xFFu) {
                clearAll(false);
            } else {
                (void)sim::host::clearEvent(ev % 40u);
                runQuiet();
            }
            break;
        }
        case kOpRun: {
            const UInt8 t = in.byte();
            if (t == 0u) {
                runQuiet();
            } else {
                sim::advance(10u * t);
            }
            break;
        }
        case kOpComplete: {
            const UInt8 c = in.byte();
            completer::gExtraChan = c % completer::kChannels;
            completer::gExtraCount = (c >> 3) % 8u;
            sim::raiseInterrupt(completer::kLine);
            if (runAfter) {
                runQuiet();
            }
            break;
        }
        case kOpDei:
            deiAction(in, runAfter);
            break;
        case kOpStream:
            streamAction(in, runAfter);
            break;
        case kOpRewrite:
            rewriteAction(in);
            break;
        case kOpAim:
            aimAction(in, runAfter);
            break;
        case kOpPoke: { /* the host rewrites a word of its memory (a record it sent) */
            const UInt32 off = in.word() % (used_ + 4u);
            const UInt32 v = safeWord(in.word());
            memcpy(arena_ + (off & ~3u), &v, 4u);
            offer(arena_ + (off & ~3u), 4u);
            if (runAfter) {
                runQuiet();
            }
            break;
        }
        default:
            break;
        }
    }

    /* ------------------------------------------------------- streams */
    /* Well-formed sessions of the streaming families, their values from
     * the input: the video display and the graphics plane (on HDMI through
     * the display controller), capture from the VIP input model, the
     * scaler, the noise filter and the deinterlacer (added last, so that the
     * family numbers of the existing seeds keep their meaning). Their frame
     * lists, frames and process
     * lists are remembered (hot_) so that kOpRewrite can change them while
     * the firmware holds or waits on them. */
    enum : UInt8 { kFamDisplay, kFamGraphics, kFamCapture, kFamScaler, kFamNsf, kFamDei, kNumFamilies };
    /* The shape of a stream's frames as the host gave it to the driver:
     * width, height, data format and pitches, from which the target works
     * out where a plane's lines lie. */
    struct Geom {
        UInt32 w;
        UInt32 h;
        UInt32 df;
        UInt32 pitch[2];
    };
    struct Stream {
        Known k;
        UInt8 family;
        UInt32 requests; /* memory-to-memory: accepted and not yet collected */
        Geom in;         /* what the hardware reads (display, graphics, the memory-to-memory inputs) */
        Geom out;        /* what it writes (capture, the memory-to-memory outputs) */
        bool aimed;      /* opened with a shape of the input's */
    };
    enum : UInt8 { kHotList, kHotFrame, kHotProcess, kHotRecord };
    struct Hot {
        UInt32 addr;
        UInt8 kind;
        UInt32 bytes; /* kHotRecord */
    };
    struct Named {
        UInt32 addr;
        UInt32 bytes;
    };

    template <typename T> T *put(const T &v)
    {
        T *p = takeRecord<T>();
        if (p != nullptr) {
            memcpy(static_cast<void *>(p), &v, sizeof(T));
        }
        return p;
    }
    void *buffer(UInt32 bytes)
    {
        UInt8 *p = take(bytes + 16u);
        return (p != nullptr) ? Jorv_addrToPtr((sim::host::addrOf(p) + 15u) & ~15u) : nullptr;
    }
    void hot(const void *p, UInt8 kind, UInt32 bytes = 0u)
    {
        if (p != nullptr) {
            hot_.push_back({sim::host::addrOf(p), kind, bytes});
        }
    }

    /* A create on the control task, well formed, with callbacks. */
    Known open(UInt32 drvId, UInt32 inst, void *args, void *status)
    {
        auto *b = takeRecord<JORV_PSrvTrlxCreateParams>();
        auto *cb = takeRecord<TRLX_CbParams>();
        void *io = take(sizeof(JORV_PSrvCallback));
        void *err = take(sizeof(JORV_PSrvErrorCallback));
        if ((b == nullptr) || (cb == nullptr) || (io == nullptr) || (err == nullptr)) {
            return Known{nullptr, 0u, nullptr};
        }
        b->command = JORV_TRLX_CREATE;
        b->hostTaskInstance = 1u;
        b->trlxHandle = Jorv_addrToPtr(kPendingHandle);
        b->drvId = drvId;
        b->instanceId = inst;
        b->createArgs = args;
        b->createStatusArgs = status;
        b->cbParams = cb;
        b->ioReqCb = io;
        b->errCb = err;
        hot(args, kHotRecord, 16u);
        const UInt32 d = driverIndex(drvId);
        creates_.push_back({b, (d < kNumDrivers) ? &kDrivers[d] : nullptr});
        if (!runOne(JORV_PSRV_CTRL_EVENT, b, &b->trlxHandle, kPendingHandle)) {
            fail("a create of driver " + std::to_string(drvId) + " did not end");
        }
        trace("host: create of driver 0x%x instance %u: handle 0x%08x\n", static_cast<unsigned>(drvId),
              static_cast<unsigned>(inst), static_cast<unsigned>(Jorv_ptrToAddr(b->trlxHandle)));
        return Known{(Jorv_ptrToAddr(b->trlxHandle) == kPendingHandle) ? nullptr : b->trlxHandle, b->tandrlNtyNo,
                     creates_.back().drv};
    }

    /* Queue, dequeue, process or collect: one block of the dequeue's shape
     * (the longest), timeout 0. */
    Int32 frames(const Known &k, UInt32 code, void *list, UInt32 streamId)
    {
        auto *b = reinterpret_cast<JORV_PSrvTrlxDequeueParams *>(checkMemory(sizeof(JORV_PSrvTrlxDequeueParams)));
        b->command = code;
        b->returnValue = kPending;
        b->trlxHandle = k.handle;
        b->frameList = static_cast<TRLX_FrameList *>(list);
        b->streamId = streamId;
        b->timeout = 0u;
        if (!runOne(k.event, b, &b->returnValue, static_cast<UInt32>(kPending))) {
            fail("a frames block (code " + std::to_string(code) + ") on event " + std::to_string(k.event) +
                 " did not end");
        }
        trace("host: frames block code %u: %d\n", static_cast<unsigned>(code), static_cast<int>(b->returnValue));
        return b->returnValue;
    }

    /* The display controller connects bypass path 0 and graphics plane 0
     * to HDMI at 1080P60 (once an input). */
    void ensureDisplayPath()
    {
        if (dc_.handle != nullptr && proxyOpen(dc_)) {
            return;
        }
        dc_ = open(JORV_DRVID_DCTRL, 0u, nullptr, take(16u));
        auto *cfg = takeRecord<Jorv_DcConfig>();
        if ((dc_.handle == nullptr) || (cfg == nullptr)) {
            return;
        }
        cfg->useCase = JORV_DC_USERSETTINGS;
        const UInt32 edges[][2] = {{5u, 1u}, {1u, 14u}, {17u, 22u}, {19u, 22u}};
        for (const auto &e : edges) {
            cfg->edgeInfo[cfg->numEdges++] = {e[0], e[1]};
        }
        cfg->vencInfo.numVencs = 1u;
        cfg->vencInfo.modeInfo[0].vencId = JORV_DC_VENC_HDMI;
        cfg->vencInfo.modeInfo[0].mInfo.standard = TRLX_STD_1080P_60;
        trace("host: display path set: %d\n",
              static_cast<int>(honestControl(dc_.handle, dc_.event, JORV_DCTRL_CMD_SET_CONFIG, cfg)));
    }

    void streamOpen(UInt8 family, Input &in)
    {
        const UInt8 v = in.byte();
        Known k{nullptr, 0u, nullptr};
        switch (family) {
        case kFamDisplay: {
            ensureDisplayPath();
            k = open(JORV_DRVID_DISPLAY, 0u, put(Jorv_DispCreateParams{0u, v & 1u}), takeRecord<Jorv_DispCreateStatus>());
            auto *fmt = takeRecord<TRLX_Format>();
            if ((k.handle == nullptr) || (fmt == nullptr) ||
                honestControl(k.handle, k.event, TRLX_CMD_GET_FORMAT, fmt) != TRLX_SOK) {
                break;
            }
            fmt->width = kDispW;
            fmt->height = kDispH;
            fmt->pitch[0] = 2u * kDispW;
            hot(fmt, kHotRecord, sizeof(*fmt));
            (void)honestControl(k.handle, k.event, TRLX_CMD_SET_FORMAT, fmt);
            break;
        }
        case kFamGraphics: {
            ensureDisplayPath();
            k = open(JORV_DRVID_GRPX_DISPLAY, 0u, put(Jorv_GrpxCreateParams{0u, 0u, v & 1u}),
                     takeRecord<Jorv_GrpxCreateStatus>());
            auto *r = takeRecord<Jorv_GrpxRtParams>();
            auto *l = takeRecord<Jorv_GrpxParamsList>();
            if ((k.handle == nullptr) || (r == nullptr) || (l == nullptr)) {
                break;
            }
            r->format = TRLX_DF_ARGB32_8888;
            r->pitch[0] = 4u * kGrpxW;
            r->regParams.regionWidth = kGrpxW;
            r->regParams.regionHeight = kGrpxH;
            r->regParams.regionPosX = (v >> 1) & 0x3Fu;
            r->regParams.firstRegion = TRUE;
            r->regParams.lastRegion = TRUE;
            *l = {1u, r, nullptr, nullptr};
            hot(r, kHotRecord, sizeof(*r));
            (void)honestControl(k.handle, k.event, JORV_CMD_SET_GRPX_PARAMS, l);
            break;
        }
        case kFamCapture: {
            auto *a = captureCreate(0u, kCaptW, kCaptLines);
            if (a == nullptr) {
                break;
            }
            a->outStreamInfo[0].dataFormat = TRLX_DF_YUV422I_YUYV;
            a->outStreamInfo[0].pitch[0] = 2u * kCaptW;
            a->channelNumMap[0][0] = v % 4u;
            k = open(JORV_DRVID_CAPTURE, 0u, a, takeRecord<Jorv_CaptCreateStatus>());
            break;
        }
        case kFamScaler: {
            auto *a = takeRecord<Jorv_M2mScCreateParams>();
            auto *ch = takeRecord<Jorv_M2mScChParams>();
            if ((a == nullptr) || (ch == nullptr)) {
                break;
            }
            a->mode = 0u;
            a->numChannels = 1u;
            a->chParams = ch;
            ch->inFmt = sim::scHostFormat(kScInW, kScInH);
            ch->outFmt = sim::scHostFormat(kScOutW, kScOutH);
            hot(ch, kHotRecord, sizeof(*ch));
            k = open(JORV_DRVID_M2M_SC, 0u, a, takeRecord<Jorv_M2mScCreateStatus>());
            break;
        }
        case kFamDei:
            k = streamOpenDei();
            break;
        default: {
            auto *a = takeRecord<Jorv_NsfCreateParams>();
            if (a == nullptr) {
                break;
            }
            a->numCh = 1u;
            a->dataFormat = put(sim::nsfHostFormat(0u, kNsfW, kNsfH));
            a->processingCfg = put(sim::nsfHostConfig(0u, v % 3u));
            hot(a->dataFormat, kHotRecord, sizeof(Jorv_NsfDataFormat));
            k = open(JORV_DRVID_M2M_NSF, 0u, a, takeRecord<Jorv_NsfCreateStatus>());
            break;
        }
        }
        if (k.handle != nullptr) {
            Stream s{k, family, 0u, {}, {}, false};
            usualGeoms(&s);
            streams_.push_back(s);
        }
    }

    /* The shapes the plain stream steps set up. */
    static void usualGeoms(Stream *s)
    {
        const Jorv_NsfDataFormat f = sim::nsfHostFormat(0u, kNsfW, kNsfH);
        switch (s->family) {
        case kFamDisplay:
            s->in = {kDispW, kDispH, TRLX_DF_YUV422I_YUYV, {2u * kDispW, 0u}};
            break;
        case kFamGraphics:
            s->in = {kGrpxW, kGrpxH, TRLX_DF_ARGB32_8888, {4u * kGrpxW, 0u}};
            break;
        case kFamCapture:
            s->out = {kCaptW, kCaptLines, TRLX_DF_YUV422I_YUYV, {2u * kCaptW, 0u}};
            break;
        case kFamScaler:
            s->in = {kScInW, kScInH, TRLX_DF_YUV422I_YUYV, {2u * kScInW, 0u}};
            s->out = {kScOutW, kScOutH, TRLX_DF_YUV422I_YUYV, {2u * kScOutW, 0u}};
            break;
        case kFamDei:
            s->in = {kDeiW, kDeiLines, TRLX_DF_YUV422I_YUYV, {2u * kDeiW, 0u}};
            s->out = {kDeiW, 2u * kDeiLines, TRLX_DF_YUV422I_YUYV, {2u * kDeiW, 0u}};
            break;
        default:
            s->in = {kNsfW, kNsfH, TRLX_DF_YUV422I_YUYV, {f.inPitch, 0u}};
            s->out = {kNsfW, kNsfH, TRLX_DF_YUV420SP_UV, {f.outPitch[0], f.outPitch[1]}};
            break;
        }
    }

    /* A one-channel capture create record of one stream, its source on
     * the VIP input port a field of lines lines of width pixels every 17
     * ticks (the stream's format, pitches and channel are the caller's). */
    Jorv_CaptCreateParams *captureCreate(UInt32 port, UInt32 width, UInt32 lines)
    {
        sim::VipInputModel::Source src;
        src.periodTicks = 17u;
        src.width = width;
        src.height = lines;
        src.numCh = 1u;
        sim::vipInput().setSource(port, src);
        auto *a = takeRecord<Jorv_CaptCreateParams>();
        if (a != nullptr) {
            a->videoCaptureMode = JORV_CAPT_VIDEO_CAPTURE_MODE_SINGLE_CH_NON_MUX_EMBEDDED_SYNC;
            a->videoIfMode = JORV_CAPT_VIDEO_IF_MODE_8BIT;
            a->inDataFormat = TRLX_DF_YUV422P;
            a->numCh = 1u;
            a->numStream = 1u;
        }
        return a;
    }

    /* A one-channel deinterlacer on instance 0 (per-channel mode, no VIP
     * scaler): 64 x 16 YUYV fields into 64 x 32 frames, then the
     * motion-vector buffers its context information asks for lent. */
    Known streamOpenDei()
    {
        Stream s{};
        s.family = kFamDei;
        usualGeoms(&s);
        return streamOpenDei(s.in, s.out);
    }
    Known streamOpenDei(const Geom &gi, const Geom &go)
    {
        auto *a = takeRecord<Jorv_M2mDeiCreateParams>();
        auto *ch = takeRecord<Jorv_M2mDeiChParams>();
        auto *out = takeRecord<TRLX_Format>();
        auto *dei = takeRecord<Jorv_DeiConfig>();
        auto *info = takeRecord<Jorv_DeiCtxInfo>();
        auto *mv = takeRecord<Jorv_DeiCtxBuf>();
        if ((a == nullptr) || (ch == nullptr) || (out == nullptr) || (dei == nullptr) || (info == nullptr) ||
            (mv == nullptr)) {
            return Known{nullptr, 0u, nullptr};
        }
        a->mode = JORV_M2M_DEI_MODE_PER_CHANNEL;
        a->numCh = 1u;
        a->chParams = ch;
        ch->inFmt = formatOf(gi, TRLX_SF_INTERLACED);
        *out = formatOf(go, TRLX_SF_PROGRESSIVE);
        ch->outFmtDei = out;
        ch->outFmtVip = out;
        dei->inpMode = JORV_DEI_EDIMODE_LUMA_CHROMA;
        ch->deiCfg = dei;
        hot(ch, kHotRecord, sizeof(*ch));
        const Known k = open(JORV_DRVID_M2M_DEI, 0u, a, takeRecord<Jorv_M2mDeiCreateStatus>());
        if ((k.handle == nullptr) || (honestControl(k.handle, k.event, JORV_CMD_GET_DEI_CTX_INFO, info) != TRLX_SOK)) {
            return k;
        }
        for (UInt32 i = 0; (i < info->numMv) && (i < JORV_DEI_MAX_CTX_MV_BUF) && (info->mvBufSize < 4096u); i++) {
            mv->mvBuf[i] = buffer(info->mvBufSize);
        }
        trace("host: deinterlacer buffers lent: %d\n",
              static_cast<int>(honestControl(k.handle, k.event, JORV_CMD_SET_DEI_CTX_BUF, mv)));
        return k;
    }

    TRLX_Frame *streamFrame(UInt32 bytes, UInt32 ch)
    {
        auto *f = takeRecord<TRLX_Frame>();
        if (f != nullptr) {
            f->addr[0][0] = buffer(bytes);
            f->addr[1][0] = f->addr[0][0];
            f->channelNum = ch;
            hot(f, kHotFrame);
        }
        return f;
    }

    TRLX_FrameList *streamList(UInt32 n, UInt32 bytes, UInt32 ch)
    {
        auto *l = takeRecord<TRLX_FrameList>();
        if (l == nullptr) {
            return nullptr;
        }
        for (UInt32 i = 0; i < n; i++) {
            l->frames[i] = streamFrame(bytes, ch);
        }
        l->numFrames = n;
        hot(l, kHotList);
        return l;
    }

    /* A memory-to-memory request of one frame in and one out (channel 0). */
    TRLX_ProcessList *streamRequest(UInt32 inBytes, UInt32 outBytes)
    {
        auto *pl = takeRecord<TRLX_ProcessList>();
        if (pl == nullptr) {
            return nullptr;
        }
        pl->inFrameList[0] = streamList(1u, inBytes, 0u);
        pl->outFrameList[0] = streamList(1u, outBytes, 0u);
        pl->numInLists = 1u;
        pl->numOutLists = 1u;
        hot(pl, kHotProcess);
        return pl;
    }

    /* Frames for a stream: a queue, or a request of the memory-to-memory
     * drivers. */
    void streamFrames(Stream &s, Input &in)
    {
        const UInt8 v = in.byte();
        /* A noise-filter handle takes four requests; a fifth waits for a
         * collection that the same command task would have to serve: the
         * host collects first (and sends none while four are unfinished). */
        if (s.family == kFamNsf && s.requests >= 4u) {
            streamTake(s);
            if (s.requests >= 4u) {
                return;
            }
        }
        if (s.aimed) {
            /* Buffers of the stream's own shape (the plain ones below are
             * for the usual one). */
            const UInt8 shape = static_cast<UInt8>((((v >> 2) % 4u) << 1) | (((v & 0x10u) != 0u) ? 1u : 0u));
            sendShaped(s, in, false, (s.family == kFamCapture) ? 1u + v % 4u : 1u,
                       (s.family == kFamDei) ? static_cast<UInt8>((v & 1u) << 1) : shape);
            return;
        }
        switch (s.family) {
        case kFamDisplay:
            (void)frames(s.k, JORV_TRLX_QUEUE, streamList(1u, 2u * kDispW * kDispH, 0u), 0u);
            break;
        case kFamGraphics:
            (void)frames(s.k, JORV_TRLX_QUEUE, streamList(1u, 4u * kGrpxW * kGrpxH, 0u), 0u);
            break;
        case kFamCapture: {
            TRLX_FrameList *l = streamList(1u + v % 4u, 2u * kCaptW * kCaptLines, (v >> 2) % 4u);
            for (UInt32 i = 0; (l != nullptr) && (i < l->numFrames); i++) {
                if (l->frames[i] != nullptr) {
                    l->frames[i]->perFrameCfg = takeRecord<Jorv_CaptRtParams>();
                }
            }
            (void)frames(s.k, JORV_TRLX_QUEUE, l, (v & 0x10u) ? JORV_CAPT_STREAM_ID_ANY : 0u);
            break;
        }
        case kFamScaler: {
            auto *pl = streamRequest(2u * kScInW * kScInH, 2u * kScOutW * kScOutH);
            if (pl == nullptr) {
                return;
            }
            s.requests += (frames(s.k, JORV_TRLX_PROCESS_FRAMES, pl, 0u) == TRLX_SOK) ? 1u : 0u;
            break;
        }
        case kFamDei: {
            /* A field (top or bottom by the input) into a frame. */
            auto *pl = streamRequest(2u * kDeiW * kDeiLines, 4u * kDeiW * kDeiLines);
            if (pl == nullptr) {
                return;
            }
            if ((pl->inFrameList[0] != nullptr) && (pl->inFrameList[0]->frames[0] != nullptr)) {
                pl->inFrameList[0]->frames[0]->fid = v & 1u;
            }
            s.requests += (frames(s.k, JORV_TRLX_PROCESS_FRAMES, pl, 0u) == TRLX_SOK) ? 1u : 0u;
            break;
        }
        default: {
            /* Current input, previous output (the reference), output. */
            const Jorv_NsfDataFormat f = sim::nsfHostFormat(0u, kNsfW, kNsfH);
            auto *pl = takeRecord<TRLX_ProcessList>();
            if (pl == nullptr) {
                return;
            }
            pl->inFrameList[0] = streamList(1u, f.inPitch * f.inFrameHeight, 0u);
            pl->inFrameList[1] = streamList(1u, f.outPitch[0] * f.inFrameHeight, 0u);
            pl->outFrameList[0] = streamList(1u, f.outPitch[0] * f.inFrameHeight, 0u);
            for (TRLX_FrameList *l : {pl->inFrameList[1], pl->outFrameList[0]}) {
                if ((l != nullptr) && (l->frames[0] != nullptr)) {
                    l->frames[0]->addr[0][1] = buffer(f.outPitch[1] * f.inFrameHeight / 2u);
                }
            }
            pl->numInLists = 2u;
            pl->numOutLists = 1u;
            hot(pl, kHotProcess);
            s.requests += (frames(s.k, JORV_TRLX_PROCESS_FRAMES, pl, 0u) == TRLX_SOK) ? 1u : 0u;
            break;
        }
        }
    }

    /* What a stream gives back: a dequeue, or a collection. */
    void streamTake(Stream &s)
    {
        if (s.family == kFamScaler || s.family == kFamNsf || s.family == kFamDei) {
            auto *pl = takeRecord<TRLX_ProcessList>();
            if ((frames(s.k, JORV_TRLX_GET_PROCESSED_FRAMES, pl, 0u) == TRLX_SOK) && (s.requests > 0u)) {
                s.requests--;
            }
            return;
        }
        (void)frames(s.k, JORV_TRLX_DEQUEUE, takeRecord<TRLX_FrameList>(), 0u);
    }

    /* One of the family's streams the proxy still serves, chosen by the
     * next byte (NULL: none). */
    Stream *openStream(UInt8 family, Input &in)
    {
        std::vector<Stream *> mine;
        for (Stream &s : streams_) {
            if (s.family == family && proxyOpen(s.k)) {
                mine.push_back(&s);
            }
        }
        const UInt8 which = in.byte();
        return mine.empty() ? nullptr : mine[which % mine.size()];
    }

    /* Operand byte: family (low 3 bits), step (the next 3: 0 open, 1
     * frames, 2 start, 3 dequeue or collect, 4 stop, 5 delete, 6 and 7
     * frames and time); the stream of the family by the next byte. */
    void streamAction(Input &in, bool runAfter)
    {
        const UInt8 op = in.byte();
        const UInt8 family = static_cast<UInt8>((op & 7u) % kNumFamilies);
        const UInt8 step = (op >> 3) & 7u;
        if (step == 0u) {
            streamOpen(family, in);
        } else {
            Stream *const sp = openStream(family, in);
            if (sp == nullptr) {
                return;
            }
            Stream &s = *sp;
            switch (step) {
            case 2:
                captureStarted_ = captureStarted_ || (s.family == kFamCapture);
                streaming_ = true;
                trace("host: start: %d\n", static_cast<int>(honestControl(s.k.handle, s.k.event, TRLX_CMD_START, nullptr)));
                break;
            case 3:
                streamTake(s);
                break;
            case 4:
                trace("host: stop: %d\n", static_cast<int>(honestControl(s.k.handle, s.k.event, TRLX_CMD_STOP, nullptr)));
                break;
            case 5:
                honestDelete(s.k.handle, s.k.event);
                break;
            default:
                streamFrames(s, in);
                if (step == 7u) {
                    sim::advance(10u * (1u + in.byte() % 16u));
                }
                break;
            }
        }
        if (runAfter) {
            runQuiet();
        }
    }

    /* ------------------------------------------------- aimed buffers */
    /* Streams whose geometry, buffers and counts come from the input: the
     * host chooses widths, heights, formats and pitches (the usual ones,
     * small and odd ones, the largest a driver takes and one past it, 0,
     * any word), places every plane (a buffer of its own, ending at the end
     * of host memory or some bytes before or past it, with only its first
     * lines in host memory at either end, over a record it handed over, in
     * the firmware's memory, any word) and gives lists, frame and slice
     * counts at and past their limits. The DMA check stops any transfer
     * outside host memory; the shadow, any write outside what was offered.
     *
     * Operand byte: family (low 3 bits, as for streams), then bit 3: 0 a
     * stream opened with a geometry of the input, 1 frames or a request on
     * one of the family's streams (by the next byte). */
    void aimAction(Input &in, bool runAfter)
    {
        const UInt8 op = in.byte();
        const UInt8 family = static_cast<UInt8>((op & 7u) % kNumFamilies);
        if ((op & 0x08u) == 0u) {
            aimOpen(family, in);
        } else if (Stream *const s = openStream(family, in)) {
            aimFrames(*s, in);
        }
        if (runAfter) {
            runQuiet();
        }
    }

    static bool semiPlanar(UInt32 df)
    {
        return (df == TRLX_DF_YUV420SP_UV) || (df == TRLX_DF_YUV420SP_VU) || (df == TRLX_DF_YUV422SP_UV) ||
               (df == TRLX_DF_YUV422SP_VU);
    }
    static UInt32 planesOf(const Geom &g) { return semiPlanar(g.df) ? 2u : 1u; }
    static UInt64 lineBytesOf(const Geom &g)
    {
        if (g.df == TRLX_DF_ARGB32_8888) {
            return 4ull * g.w;
        }
        return semiPlanar(g.df) ? static_cast<UInt64>(g.w) : 2ull * g.w;
    }
    static UInt64 linesOf(const Geom &g, UInt32 plane)
    {
        const bool half = (plane == 1u) && ((g.df == TRLX_DF_YUV420SP_UV) || (g.df == TRLX_DF_YUV420SP_VU));
        return half ? (static_cast<UInt64>(g.h) + 1u) / 2u : g.h;
    }
    /* A plane's lines one pitch apart, the last as wide as a line. */
    static UInt64 spanOf(const Geom &g, UInt32 plane)
    {
        const UInt64 lines = linesOf(g, plane);
        return (lines == 0u) ? lineBytesOf(g) : static_cast<UInt64>(g.pitch[plane]) * (lines - 1u) + lineBytesOf(g);
    }
    /* What a host sets aside for the plane: at least one line, each a
     * whole pitch; for capture, room for its source's lines of both fields
     * one pitch apart (the host cannot tell whether the driver stores them
     * merged), the last as wide as the source sends; for a deinterlacer's
     * output, room for the frame its bypassed scaler writes (the field's
     * width, twice its lines). */
    UInt64 allocOf(const Stream &s, const Geom &g, UInt32 plane) const
    {
        UInt64 lines = (linesOf(g, plane) == 0u) ? 1u : linesOf(g, plane);
        UInt64 last = 0u;
        if (s.family == kFamCapture) {
            lines = 2u * std::max<UInt64>(lines, s.aimed ? kAimCaptLines : kCaptLines);
            last = 2u * (s.aimed ? kAimCaptW : kCaptW);
        }
        if ((s.family == kFamDei) && (&g == &s.out)) {
            lines = std::max<UInt64>(lines, 2ull * s.in.h);
            last = 2ull * s.in.w;
        }
        return std::max(spanOf(g, plane), static_cast<UInt64>(g.pitch[plane]) * lines + last);
    }

    UInt64 hostBase() const { return sim::host::addrOf(sim::host::memBase()); }
    UInt64 hostEnd() const { return hostBase() + sim::host::HOST_MEM_SIZE; }

    /* A 16-byte aligned buffer in the gap, with bytes nobody offered after
     * it (0 when the gap is used up). */
    UInt32 gapBuffer(UInt64 bytes)
    {
        constexpr UInt64 kGuard = 64u;
        const UInt64 base = sim::host::addrOf(gap_);
        const UInt64 at = (base + gapUsed_ + 15u) & ~static_cast<UInt64>(15u);
        if (bytes > gapBytes_ || at + bytes + kGuard > base + gapBytes_) {
            return 0u;
        }
        gapUsed_ = static_cast<UInt32>(at + bytes + kGuard - base);
        shadow_.offer(at, bytes);
        trace("host: buffer at 0x%08x, %llu bytes\n", static_cast<unsigned>(at), static_cast<unsigned long long>(bytes));
        return static_cast<UInt32>(at);
    }

    /* Where the host puts a plane of span bytes (alloc as it sets them
     * aside) whose lines are pitch apart. */
    UInt32 aimPlane(Input &in, UInt64 span, UInt64 alloc, UInt32 pitch)
    {
        const UInt8 m = in.byte();
        UInt64 a = 0u;
        switch (m & 7u) {
        case 0:
        case 1:
            return gapBuffer(alloc);
        case 2: /* its last byte at the end of host memory, moved by a signed byte (0: exactly; 1: one byte past) */
            a = hostEnd() - span + static_cast<UInt64>(static_cast<Int64>(static_cast<Int8>(in.byte())));
            break;
        case 3: /* only its first lines in host memory, at the end */
            a = hostEnd() - static_cast<UInt64>(pitch) * (1u + in.byte() % 8u);
            break;
        case 4: /* its first lines below host memory */
            a = hostBase() - static_cast<UInt64>(pitch) * (1u + in.byte() % 8u);
            break;
        case 5: { /* over a record the host handed over */
            const UInt8 r = in.byte();
            a = hot_.empty() ? hostBase() : (hot_[r % hot_.size()].addr & ~15u);
            break;
        }
        case 6: /* firmware memory */
            return (Jorv_ptrToAddr(&gTdmChannelObjects[in.byte() % TRLX_MAX_CHANNELS]) + 15u) & ~15u;
        default:
            a = ((m & 0x80u) != 0u) ? 0u : safeWord(in.word());
            break;
        }
        a &= 0xFFFFFFFFu;
        shadow_.offer(a, std::min<UInt64>(alloc, sim::host::HOST_MEM_SIZE));
        trace("host: plane placed (%u) at 0x%08x, %llu bytes\n", static_cast<unsigned>(m & 7u),
              static_cast<unsigned>(a), static_cast<unsigned long long>(alloc));
        return static_cast<UInt32>(a);
    }

    /* A record a frame names (run-time parameters, slice progress): one of
     * the host's, cut by the end of host memory, over another record, in
     * firmware memory, or NULL. */
    void *aimRecord(Input &in, UInt32 bytes)
    {
        const UInt8 m = in.byte();
        switch (m & 7u) {
        case 0:
        case 1:
        case 2:
            return take(bytes);
        case 3: {
            const UInt64 a = hostEnd() - bytes + 4u * (m >> 6);
            shadow_.offer(a, bytes);
            return Jorv_addrToPtr(static_cast<UInt32>(a));
        }
        case 4:
            if (!hot_.empty()) {
                shadow_.offer(hot_[(m >> 3) % hot_.size()].addr, bytes);
                return Jorv_addrToPtr(hot_[(m >> 3) % hot_.size()].addr);
            }
            return nullptr;
        case 5:
            return &gTdmChannelObjects[(m >> 3) % TRLX_MAX_CHANNELS];
        default:
            return nullptr;
        }
    }

    /* A dimension: the usual, a small or odd one, a few times 16, the
     * largest the driver takes, one past it, 0, one below the usual, any word. */
    static UInt32 aimDim(Input &in, UInt32 usual, UInt32 largest)
    {
        const UInt8 b = in.byte();
        switch (b >> 5) {
        case 0:
        case 1:
            return usual;
        case 2:
            return 1u + (b & 31u);
        case 3:
            return 16u * (1u + (b & 7u));
        case 4:
            return largest;
        case 5:
            return largest + 1u;
        case 6:
            return ((b & 1u) != 0u) ? 0u : usual - 1u;
        default:
            return in.word();
        }
    }

    /* A pitch for lines of line bytes: the usual (rounded up to 16), one
     * below the line, the line exactly, wider, 0, one that takes the span
     * past 4 GB, any word. */
    static UInt32 aimPitch(Input &in, UInt64 line)
    {
        const UInt8 b = in.byte();
        const UInt32 l = static_cast<UInt32>(line);
        switch (b & 7u) {
        case 0:
        case 1:
            return (l + 15u) & ~15u;
        case 2:
            return l - 1u;
        case 3:
            return l;
        case 4:
            return ((l + 15u) & ~15u) + 16u * (1u + (b >> 3));
        case 5:
            return 0u;
        case 6:
            return 0xFFFFFFF0u - 16u * (b >> 3);
        default:
            return in.word();
        }
    }

    /* A shape: width, height, data format (usual one, or semi-planar
     * 4:2:0 or 4:2:2 where formats is set), pitches. */
    static Geom aimGeom(Input &in, UInt32 w, UInt32 h, UInt32 maxW, UInt32 maxH, UInt32 df, bool formats)
    {
        Geom g{};
        g.w = aimDim(in, w, maxW);
        g.h = aimDim(in, h, maxH);
        const UInt32 dfs[] = {df, df, TRLX_DF_YUV420SP_UV, TRLX_DF_YUV422SP_UV};
        g.df = formats ? dfs[in.byte() % 4u] : df;
        g.pitch[0] = aimPitch(in, lineBytesOf(g));
        g.pitch[1] = semiPlanar(g.df) ? aimPitch(in, lineBytesOf(g)) : 0u;
        return g;
    }

    /* A list's count: a few, none, at and past the lists' limit, any word. */
    static UInt32 aimCount(Input &in)
    {
        const UInt8 b = in.byte();
        const UInt32 edges[] = {0u, 63u, 64u, 65u, 0xFFFFFFFFu};
        switch (b & 7u) {
        case 0:
        case 1:
            return 1u + (b >> 3) % 4u;
        case 7:
            return in.word();
        default:
            return edges[(b & 7u) - 2u];
        }
    }

    /* A process list's count of lists: the usual, or 0, past it, at and
     * past the limit, any. */
    static UInt32 aimLists(Input &in, UInt32 usual)
    {
        const UInt8 b = in.byte();
        const UInt32 edges[] = {0u, usual + 1u, TRLX_MAX_IN_OUT_PROCESS_LISTS, TRLX_MAX_IN_OUT_PROCESS_LISTS + 1u,
                                0xFFFFFFFFu};
        return (b < 0xA0u) ? usual : edges[b % 5u];
    }

    /* A frame list that says count frames: as many as a list holds are
     * made (a count past the limit names a full list), the planes of the
     * first kAimedFrames placed by the input, the others in buffers of
     * their own. */
    static constexpr UInt32 kAimedFrames = 4u;
    TRLX_FrameList *aimList(Input &in, bool placed, const Stream &s, UInt32 count, const Geom &g, UInt32 ch)
    {
        auto *l = takeRecord<TRLX_FrameList>();
        if (l == nullptr) {
            return nullptr;
        }
        const UInt32 made = std::min<UInt32>(count, TRLX_MAX_TRLV_FRAME_PTR);
        for (UInt32 i = 0; i < made; i++) {
            auto *f = takeRecord<TRLX_Frame>();
            if (f == nullptr) {
                break;
            }
            for (UInt32 p = 0; p < planesOf(g); p++) {
                const UInt32 a = (placed && (i < kAimedFrames))
                                     ? aimPlane(in, spanOf(g, p), allocOf(s, g, p), g.pitch[p])
                                     : gapBuffer(allocOf(s, g, p));
                f->addr[0][p] = Jorv_addrToPtr(a);
                f->addr[1][p] = f->addr[0][p];
            }
            f->channelNum = ch;
            hot(f, kHotFrame);
            l->frames[i] = f;
        }
        l->numFrames = count;
        hot(l, kHotList);
        return l;
    }

    /* Slice progress records on the first frames of the request's first
     * input and output lists: slice numbers and line counts from the input
     * (past the picture too). The frames are taken first: a slice record
     * laid over a list rewrites it. */
    void aimSlices(Input &in, const TRLX_FrameList *inList, const TRLX_FrameList *outList)
    {
        TRLX_Frame *frames[2u * kAimedFrames] = {};
        UInt32 n = 0u;
        for (const TRLX_FrameList *l : {inList, outList}) {
            for (UInt32 i = 0; (l != nullptr) && (i < kAimedFrames) && (i < l->numFrames) &&
                               (i < TRLX_MAX_TRLV_FRAME_PTR);
                 i++) {
                frames[n++] = l->frames[i];
            }
        }
        for (UInt32 k = 0; k < n; k++) {
            if (frames[k] == nullptr) {
                continue;
            }
            auto *sub = static_cast<TRLX_SubFrameInfo *>(aimRecord(in, sizeof(TRLX_SubFrameInfo)));
            const UInt8 num = in.byte();
            const UInt8 lines = in.byte();
            frames[k]->subFrameInfo = sub;
            if ((sub != nullptr) && sim::host::owns(sim::host::addrOf(sub), sizeof(*sub))) {
                sub->subFrameNum = (num < 0xF0u) ? num % 8u : 0xFFFFFFF0u + (num & 15u);
                sub->numInLines = lines;
                sub->numOutLines = 0u;
            }
        }
    }

    /* A stream opened with a shape of the input. */
    void aimOpen(UInt8 family, Input &in)
    {
        const UInt8 v = in.byte();
        Stream s{Known{nullptr, 0u, nullptr}, family, 0u, {}, {}, true};
        usualGeoms(&s);
        switch (family) {
        case kFamDisplay: {
            ensureDisplayPath();
            s.k = open(JORV_DRVID_DISPLAY, 0u, put(Jorv_DispCreateParams{0u, v & 1u}),
                       takeRecord<Jorv_DispCreateStatus>());
            auto *fmt = takeRecord<TRLX_Format>();
            s.in = aimGeom(in, kDispW, kDispH, 1920u, 1080u, TRLX_DF_YUV422I_YUYV, true);
            if ((s.k.handle == nullptr) || (fmt == nullptr) ||
                honestControl(s.k.handle, s.k.event, TRLX_CMD_GET_FORMAT, fmt) != TRLX_SOK) {
                break;
            }
            fmt->width = s.in.w;
            fmt->height = s.in.h;
            fmt->dataFormat = s.in.df;
            fmt->pitch[0] = s.in.pitch[0];
            fmt->pitch[1] = s.in.pitch[1];
            hot(fmt, kHotRecord, sizeof(*fmt));
            trace("host: display format: %d\n",
                  static_cast<int>(honestControl(s.k.handle, s.k.event, TRLX_CMD_SET_FORMAT, fmt)));
            break;
        }
        case kFamGraphics: {
            ensureDisplayPath();
            s.k = open(JORV_DRVID_GRPX_DISPLAY, 0u, put(Jorv_GrpxCreateParams{0u, 0u, v & 1u}),
                       takeRecord<Jorv_GrpxCreateStatus>());
            auto *r = takeRecord<Jorv_GrpxRtParams>();
            auto *l = takeRecord<Jorv_GrpxParamsList>();
            s.in = aimGeom(in, kGrpxW, kGrpxH, 1920u, 1080u, TRLX_DF_ARGB32_8888, false);
            if ((s.k.handle == nullptr) || (r == nullptr) || (l == nullptr)) {
                break;
            }
            r->format = s.in.df;
            r->pitch[0] = s.in.pitch[0];
            r->regParams.regionWidth = s.in.w;
            r->regParams.regionHeight = s.in.h;
            r->regParams.regionPosX = (v >> 1) & 0x3Fu;
            r->regParams.firstRegion = TRUE;
            r->regParams.lastRegion = TRUE;
            *l = {1u, r, nullptr, nullptr};
            hot(r, kHotRecord, sizeof(*r));
            trace("host: graphics region: %d\n",
                  static_cast<int>(honestControl(s.k.handle, s.k.event, JORV_CMD_SET_GRPX_PARAMS, l)));
            break;
        }
        case kFamCapture: {
            s.out = aimGeom(in, kCaptW, kCaptLines, 1920u, 1080u, TRLX_DF_YUV422I_YUYV, true);
            const UInt8 height = in.byte();
            const UInt32 codes[] = {JORV_CAPT_MAX_OUT_HEIGHT_UNLIMITED, JORV_CAPT_MAX_OUT_HEIGHT_288_LINES,
                                    JORV_CAPT_MAX_OUT_HEIGHT_576_LINES, JORV_CAPT_MAX_OUT_HEIGHT_720_LINES,
                                    JORV_CAPT_MAX_OUT_HEIGHT_1080_LINES, height};
            /* Instance 2 on VIP1 port A, whose source is the aimed
             * streams' own (the plain ones capture from port 0): the
             * host's frames are for its pictures, whatever the shape it
             * told the driver. Its lines are wider than many pitches and
             * more than one line of the widest. */
            auto *a = captureCreate(kAimCaptPort, kAimCaptW, kAimCaptLines);
            if (a == nullptr) {
                break;
            }
            a->outStreamInfo[0].dataFormat = s.out.df;
            a->outStreamInfo[0].pitch[0] = s.out.pitch[0];
            a->outStreamInfo[0].pitch[1] = s.out.pitch[1];
            a->outStreamInfo[0].maxOutHeight = codes[height % 6u];
            a->channelNumMap[0][0] = kAimCaptChannel + v % 4u;
            hot(a, kHotRecord, 64u);
            s.k = open(JORV_DRVID_CAPTURE, kAimCaptPort, a, takeRecord<Jorv_CaptCreateStatus>());
            break;
        }
        case kFamScaler: {
            auto *a = takeRecord<Jorv_M2mScCreateParams>();
            auto *ch = takeRecord<Jorv_M2mScChParams>();
            auto *sf = takeRecord<Jorv_SubFrameParams>();
            s.in = aimGeom(in, kScInW, kScInH, 1920u, 1080u, TRLX_DF_YUV422I_YUYV, true);
            s.out = aimGeom(in, kScOutW, kScOutH, 1920u, 1080u, TRLX_DF_YUV422I_YUYV, true);
            const UInt8 slice = in.byte();
            if ((a == nullptr) || (ch == nullptr) || (sf == nullptr)) {
                break;
            }
            a->mode = 0u;
            a->numChannels = 1u;
            a->chParams = ch;
            for (auto [fmt, g] : {std::pair<TRLX_Format *, const Geom *>{&ch->inFmt, &s.in}, {&ch->outFmt, &s.out}}) {
                *fmt = sim::scHostFormat(g->w, g->h);
                fmt->dataFormat = g->df;
                fmt->pitch[0] = g->pitch[0];
                fmt->pitch[1] = g->pitch[1];
            }
            *sf = {1u, (slice < 0xF0u) ? 1u + slice % 32u : in.word()};
            ch->subFrameParams = ((v & 1u) != 0u) ? sf : nullptr;
            hot(ch, kHotRecord, sizeof(*ch));
            s.k = open(JORV_DRVID_M2M_SC, 0u, a, takeRecord<Jorv_M2mScCreateStatus>());
            break;
        }
        case kFamDei:
            s.in = aimGeom(in, kDeiW, kDeiLines, 1920u, 540u, TRLX_DF_YUV422I_YUYV, true);
            s.out = aimGeom(in, kDeiW, 2u * kDeiLines, 1920u, 1080u, TRLX_DF_YUV422I_YUYV, true);
            s.k = streamOpenDei(s.in, s.out);
            break;
        default: {
            auto *a = takeRecord<Jorv_NsfCreateParams>();
            Jorv_NsfDataFormat f = sim::nsfHostFormat(0u, aimDim(in, kNsfW, 2047u), aimDim(in, kNsfH, 2047u));
            f.inPitch = aimPitch(in, 2ull * f.inFrameWidth);
            f.outPitch[0] = aimPitch(in, f.inFrameWidth);
            f.outPitch[1] = aimPitch(in, f.inFrameWidth);
            const UInt8 slice = in.byte();
            s.in = {f.inFrameWidth, f.inFrameHeight, TRLX_DF_YUV422I_YUYV, {f.inPitch, 0u}};
            s.out = {f.inFrameWidth, f.inFrameHeight, TRLX_DF_YUV420SP_UV, {f.outPitch[0], f.outPitch[1]}};
            if (a == nullptr) {
                break;
            }
            a->numCh = 1u;
            a->dataFormat = put(f);
            a->processingCfg = put(sim::nsfHostConfig(0u, v % 3u, ((v & 4u) != 0u) ? 1u + slice : 0u));
            hot(a->dataFormat, kHotRecord, sizeof(Jorv_NsfDataFormat));
            s.k = open(JORV_DRVID_M2M_NSF, 0u, a, takeRecord<Jorv_NsfCreateStatus>());
            break;
        }
        }
        trace("host: aimed stream of family %u: in %u x %u format %u pitches %u %u, out %u x %u format %u pitches %u %u\n",
              static_cast<unsigned>(family), static_cast<unsigned>(s.in.w), static_cast<unsigned>(s.in.h),
              static_cast<unsigned>(s.in.df), static_cast<unsigned>(s.in.pitch[0]), static_cast<unsigned>(s.in.pitch[1]),
              static_cast<unsigned>(s.out.w), static_cast<unsigned>(s.out.h), static_cast<unsigned>(s.out.df),
              static_cast<unsigned>(s.out.pitch[0]), static_cast<unsigned>(s.out.pitch[1]));
        if (s.k.handle != nullptr) {
            streams_.push_back(s);
        }
    }

    /* Frames or a request of the input's shape on a stream. */
    void aimFrames(Stream &s, Input &in)
    {
        const UInt32 count = aimCount(in);
        const UInt8 shape = in.byte();
        sendShaped(s, in, true, count, shape);
    }

    /* Frames or a request in the stream's shape, count frames a list:
     * placed, each plane where the input puts it, with list counts, frame
     * records and slices of the input's; else (the plain frames step on an
     * aimed stream, which reads nothing more) in buffers of their own.
     * Shape bit 0: capture to any stream, slice records; bits 1 and 2:
     * capture's channel, the deinterlacer's field. */
    void sendShaped(Stream &s, Input &in, bool placed, UInt32 count, UInt8 shape)
    {
        switch (s.family) {
        case kFamDisplay:
        case kFamGraphics:
            (void)frames(s.k, JORV_TRLX_QUEUE, aimList(in, placed, s, count, s.in, 0u), 0u);
            return;
        case kFamCapture: {
            TRLX_FrameList *l = aimList(in, placed, s, count, s.out, kAimCaptChannel + (shape >> 1) % 4u);
            for (UInt32 i = 0; (l != nullptr) && (i < kAimedFrames) && (i < count) && (i < TRLX_MAX_TRLV_FRAME_PTR);
                 i++) {
                if (l->frames[i] == nullptr) {
                    continue;
                }
                if (placed) {
                    l->frames[i]->perFrameCfg = aimRecord(in, sizeof(Jorv_CaptRtParams));
                    l->frames[i]->subFrameInfo = static_cast<TRLX_SubFrameInfo *>(aimRecord(in, sizeof(TRLX_SubFrameInfo)));
                } else {
                    l->frames[i]->perFrameCfg = takeRecord<Jorv_CaptRtParams>();
                }
            }
            (void)frames(s.k, JORV_TRLX_QUEUE, l, ((shape & 1u) != 0u) ? JORV_CAPT_STREAM_ID_ANY : 0u);
            return;
        }
        default:
            break;
        }
        /* The noise filter takes four requests before a collection (see
         * streamFrames). */
        if (s.family == kFamNsf && s.requests >= 4u) {
            streamTake(s);
            if (s.requests >= 4u) {
                return;
            }
        }
        auto *pl = takeRecord<TRLX_ProcessList>();
        if (pl == nullptr) {
            return;
        }
        const bool nsf = (s.family == kFamNsf);
        pl->inFrameList[0] = aimList(in, placed, s, count, s.in, 0u);
        if (nsf) {
            pl->inFrameList[1] = aimList(in, placed, s, count, s.out, 0u); /* the previous output */
        }
        pl->outFrameList[0] = aimList(in, placed, s, count, s.out, 0u);
        pl->numInLists = placed ? aimLists(in, nsf ? 2u : 1u) : (nsf ? 2u : 1u);
        pl->numOutLists = placed ? aimLists(in, 1u) : 1u;
        if ((s.family == kFamDei) && (pl->inFrameList[0] != nullptr) && (pl->inFrameList[0]->frames[0] != nullptr)) {
            pl->inFrameList[0]->frames[0]->fid = (shape >> 1) & 1u;
        }
        /* Last: a slice record may lie over the lists. */
        if (placed && ((shape & 1u) != 0u)) {
            aimSlices(in, pl->inFrameList[0], pl->outFrameList[0]);
        }
        hot(pl, kHotProcess);
        s.requests += (frames(s.k, JORV_TRLX_PROCESS_FRAMES, pl, 0u) == TRLX_SOK) ? 1u : 0u;
    }

    /* The host rewrites a field of a frame list, frame, process list or
     * record it handed over (count, frame or list pointer, plane address,
     * channel number, record pointer), then lets time pass: the firmware
     * holds or waits on it meanwhile. */
    void rewriteAction(Input &in)
    {
        const UInt8 sel = in.byte();
        const UInt8 field = in.byte();
        const UInt8 kind = in.byte();
        const UInt8 ticks = in.byte();
        if (hot_.empty()) {
            return;
        }
        const Hot &h = hot_[sel % hot_.size()];
        UInt32 off = 0u;
        switch (h.kind) {
        case kHotList: {
            const UInt32 offs[] = {offsetof(TRLX_FrameList, numFrames), offsetof(TRLX_FrameList, frames[0]),
                                   offsetof(TRLX_FrameList, frames[1]), offsetof(TRLX_FrameList, perListCfg)};
            off = offs[field % 4u];
            break;
        }
        case kHotFrame: {
            const UInt32 offs[] = {offsetof(TRLX_Frame, addr[0][0]),  offsetof(TRLX_Frame, addr[0][1]),
                                   offsetof(TRLX_Frame, addr[1][0]),  offsetof(TRLX_Frame, channelNum),
                                   offsetof(TRLX_Frame, fid),         offsetof(TRLX_Frame, perFrameCfg),
                                   offsetof(TRLX_Frame, subFrameInfo)};
            off = offs[field % 7u];
            break;
        }
        case kHotProcess: {
            const UInt32 offs[] = {offsetof(TRLX_ProcessList, inFrameList[0]), offsetof(TRLX_ProcessList, inFrameList[1]),
                                   offsetof(TRLX_ProcessList, outFrameList[0]), offsetof(TRLX_ProcessList, numInLists),
                                   offsetof(TRLX_ProcessList, numOutLists)};
            off = offs[field % 5u];
            break;
        }
        default:
            off = 4u * (field % ((h.bytes + 3u) / 4u));
            break;
        }
        UInt32 v = 0u;
        switch (kind % 8u) {
        case 0:
            v = in.byte();
            break;
        case 1: {
            const UInt32 big[] = {0u, 65u, 0x7FFFFFFFu, 0xFFFFFFFFu};
            v = big[in.byte() % 4u];
            break;
        }
        case 2: /* firmware memory */
            v = Jorv_ptrToAddr(&gTdmChannelObjects[in.byte() % TRLX_MAX_CHANNELS]);
            break;
        case 3: /* another record the host handed over */
            v = hot_[in.byte() % hot_.size()].addr;
            break;
        case 4: /* the last bytes of host memory */
            v = sim::host::addrOf(tail_) + kTailBytes - 4u * (1u + in.byte() % 8u);
            break;
        case 5:
            v = safeWord(in.word());
            break;
        case 6: /* a channel number out of range */
            v = 16u + in.byte();
            break;
        default:
            v = 0u;
            break;
        }
        name(v, kMaxRecordBytes);
        shadow_.offerFrom(v); /* a plane may now lie there, of any of the streams' shapes */
        memcpy(static_cast<UInt8 *>(Jorv_addrToPtr(h.addr)) + off, &v, 4u);
        shadow_.offer(h.addr + off, 4u);
        trace("host: rewrote 0x%08x + %u with 0x%08x\n", static_cast<unsigned>(h.addr), static_cast<unsigned>(off),
              static_cast<unsigned>(v));
        if (ticks != 0u) {
            sim::advance(ticks);
        }
    }

    /* Runs until quiet; once a clock that never stops by itself runs, a
     * bounded stretch instead: a started encoder's frame clock runs until
     * it is stopped (a stream's, or one a display-controller record
     * started), and after a capture start the capture list clock until the
     * next boot. */
    void runQuiet()
    {
        const UInt32 start = sim::ticks();
        (void)tarnos_host::run([this, start] { return endless() && sim::ticks() - start >= kStreamRunTicks; },
                               kTickBound);
    }
    bool endless() const
    {
        if (streaming_) {
            return true;
        }
        for (sim::Venc v : {sim::Venc::Hdmi, sim::Venc::Dvo2, sim::Venc::Sd}) {
            if (sim::frameClocks()[v].running()) {
                return true;
            }
        }
        return false;
    }

    static constexpr UInt32 kDispW = 64u;
    static constexpr UInt32 kDispH = 32u;
    static constexpr UInt32 kGrpxW = 32u;
    static constexpr UInt32 kGrpxH = 16u;
    static constexpr UInt32 kCaptW = 32u;
    static constexpr UInt32 kCaptLines = 8u;
    static constexpr UInt32 kAimCaptPort = 2u; /* the aimed capture streams' instance and VIP input port */
    static constexpr UInt32 kAimCaptW = 64u;
    static constexpr UInt32 kAimCaptLines = 16u;
    static constexpr UInt32 kAimCaptChannel = 16u;
    static constexpr UInt32 kScInW = 64u;
    static constexpr UInt32 kScInH = 32u;
    static constexpr UInt32 kScOutW = 32u;
    static constexpr UInt32 kScOutH = 16u;
    static constexpr UInt32 kNsfW = 32u;
    static constexpr UInt32 kNsfH = 16u;
    static constexpr UInt32 kDeiW = 64u;
    static constexpr UInt32 kDeiLines = 16u;
    static constexpr UInt32 kStreamRunTicks = 64u;

    /* ---------------------------------------------------- deinterlacer */
    /* Operand byte: low 2 bits the step (0 open, 1 request, 2 collect,
     * 3 stop); the rest and the following bytes its values. */
    void deiAction(Input &in, bool runAfter)
    {
        const UInt8 op = in.byte();
        switch (op & 3u) {
        case 0:
            deiOpen(in);
            break;
        case 1:
            deiProcess(in);
            break;
        default: {
            const Known *k = deiChannel(in);
            if (k == nullptr) {
                break;
            }
            if ((op & 3u) == 2u) {
                collectAll(k->handle, k->event);
            } else {
                (void)honestControl(k->handle, k->event, TRLX_CMD_STOP, nullptr);
            }
            break;
        }
        }
        if (runAfter) {
            runQuiet();
        }
    }

    /* A deinterlacer channel the host opened (selected by a byte). */
    const Known *deiChannel(Input &in)
    {
        learnCreates();
        std::vector<const Known *> dei;
        for (const Known &k : known_) {
            /* Only channels still open: the proxy answers nothing on the
             * event of a channel the script has deleted. */
            if ((k.drv != nullptr) && (k.drv->drvId == JORV_DRVID_M2M_DEI) &&
                isOpenDei(static_cast<const Tdm_Channel *>(k.handle)) && proxyOpen(k)) {
                dei.push_back(&k);
            }
        }
        const UInt8 b = in.byte();
        return dei.empty() ? nullptr : dei[b % dei.size()];
    }

    /* The deinterlacer's format of a shape. */
    static TRLX_Format formatOf(const Geom &g, UInt32 scan)
    {
        TRLX_Format f = deiFormat(g.w, g.h, scan, g.df);
        f.pitch[0] = g.pitch[0];
        f.pitch[1] = g.pitch[1];
        return f;
    }

    static TRLX_Format deiFormat(UInt32 w, UInt32 h, UInt32 scan, UInt32 df)
    {
        TRLX_Format f = {};
        f.width = w;
        f.height = h;
        const bool semi = (df == TRLX_DF_YUV420SP_UV) || (df == TRLX_DF_YUV422SP_UV);
        f.pitch[0] = semi ? w : 2u * w;
        f.pitch[1] = semi ? w : 0u;
        f.dataFormat = df;
        f.scanFormat = scan;
        f.bpp = TRLX_BPP_BITS16;
        return f;
    }

    /* A create of instance, mode and channels from the input: fields of
     * 64 x 16 (YUYV or semi-planar) into 64 x 32 frames, deinterlaced or
     * not, scaled or not, sliced or not; then motion-vector buffers lent. */
    void deiOpen(Input &in)
    {
        auto *b = takeRecord<JORV_PSrvTrlxCreateParams>();
        auto *args = takeRecord<Jorv_M2mDeiCreateParams>();
        auto *st = takeRecord<Jorv_M2mDeiCreateStatus>();
        auto *ch = reinterpret_cast<Jorv_M2mDeiChParams *>(take(3u * sizeof(Jorv_M2mDeiChParams)));
        auto *out = takeRecord<TRLX_Format>();
        auto *dei = reinterpret_cast<Jorv_DeiConfig *>(take(3u * sizeof(Jorv_DeiConfig)));
        auto *sc = reinterpret_cast<Jorv_ScConfig *>(take(3u * sizeof(Jorv_ScConfig)));
        auto *crop = reinterpret_cast<Jorv_CropConfig *>(take(3u * sizeof(Jorv_CropConfig)));
        auto *sf = takeRecord<Jorv_SubFrameParams>();
        auto *cb = takeRecord<TRLX_CbParams>();
        void *io = take(sizeof(JORV_PSrvCallback));
        void *err = take(sizeof(JORV_PSrvErrorCallback));
        if ((b == nullptr) || (args == nullptr) || (st == nullptr) || (ch == nullptr) || (out == nullptr) ||
            (dei == nullptr) || (sc == nullptr) || (crop == nullptr) || (sf == nullptr) || (cb == nullptr) || (io == nullptr) ||
            (err == nullptr)) {
            return;
        }
        const UInt8 shape = in.byte();
        const UInt32 inst = (shape & 7u) % 6u;
        args->mode = (shape >> 3) & 1u;
        args->numCh = 1u + ((shape >> 4) % 3u);
        args->isVipScReq = (shape >> 6) & 1u;
        args->chParams = ch;
        *out = deiFormat(64u, 32u, TRLX_SF_PROGRESSIVE, TRLX_DF_YUV422I_YUYV);
        *sf = {1u, 4u};
        for (UInt32 c = 0; c < args->numCh; c++) {
            const UInt8 f = in.byte();
            const UInt32 dfs[] = {TRLX_DF_YUV422I_YUYV, TRLX_DF_YUV420SP_UV, TRLX_DF_YUV422SP_UV,
                                  TRLX_DF_YUV422I_YUYV};
            ch[c].inFmt = deiFormat(64u, 16u, (f & 1u) ? TRLX_SF_INTERLACED : TRLX_SF_PROGRESSIVE, dfs[(f >> 1) & 3u]);
            ch[c].outFmtDei = out;
            ch[c].outFmtVip = out;
            /* A deinterlacer record on the primary path only (bit 3 off:
             * none, which instances 0 to 2 refuse). */
            dei[c] = {(f >> 4) & 1u, 3u, 0u, 0u, 0u, 0u};
            ch[c].deiCfg = ((f & 0x08u) && inst < 3u) ? &dei[c] : nullptr;
            sc[c] = {((f >> 5) & 1u) ? 0u : 1u, 0u, 0u, JORV_SC_VST_POLYPHASE, 0u, 0u};
            ch[c].scCfg = &sc[c];
            /* The scalers take the whole picture: the field, or the frame
             * the deinterlacer makes of it. */
            crop[c] = {0u, 0u, 64u, (ch[c].deiCfg != nullptr && dei[c].bypass == 0u) ? 32u : 16u};
            ch[c].deiCropCfg = &crop[c];
            ch[c].vipCropCfg = &crop[c];
            ch[c].subFrameParams = (f & 0x40u) ? sf : nullptr;
        }
        b->command = JORV_TRLX_CREATE;
        b->hostTaskInstance = 1u + (in.byte() % 4u);
        b->trlxHandle = Jorv_addrToPtr(kPendingHandle);
        b->drvId = JORV_DRVID_M2M_DEI;
        b->instanceId = inst;
        b->createArgs = args;
        b->createStatusArgs = st;
        b->cbParams = cb;
        b->ioReqCb = io;
        b->errCb = err;
        creates_.push_back({b, &kDrivers[driverIndex(JORV_DRVID_M2M_DEI)]});
        if (!runOne(JORV_PSRV_CTRL_EVENT, b, &b->trlxHandle, kPendingHandle)) {
            fail("a deinterlacer create did not end");
        }
        trace("host: deinterlacer create of instance %u: handle 0x%08x\n", static_cast<unsigned>(inst),
              static_cast<unsigned>(Jorv_ptrToAddr(b->trlxHandle)));
        if ((b->trlxHandle == nullptr) || ((in.byte() & 3u) == 0u)) {
            return;
        }
        /* Lend every channel the buffers its context information asks for. */
        for (UInt32 c = 0; c < args->numCh; c++) {
            auto *info = takeRecord<Jorv_DeiCtxInfo>();
            auto *buf = takeRecord<Jorv_DeiCtxBuf>();
            if ((info == nullptr) || (buf == nullptr)) {
                return;
            }
            info->channelNum = c;
            if (honestControl(b->trlxHandle, b->tandrlNtyNo, JORV_CMD_GET_DEI_CTX_INFO, info) != TRLX_SOK) {
                continue;
            }
            buf->channelNum = c;
            for (UInt32 i = 0; (i < info->numMv) && (i < JORV_DEI_MAX_CTX_MV_BUF) && (info->mvBufSize < 4096u); i++) {
                UInt8 *p = take(info->mvBufSize + 16u);
                buf->mvBuf[i] = (p != nullptr) ? Jorv_addrToPtr((sim::host::addrOf(p) + 15u) & ~15u) : nullptr;
            }
            (void)honestControl(b->trlxHandle, b->tandrlNtyNo, JORV_CMD_SET_DEI_CTX_BUF, buf);
        }
    }

    /* A process list of the shape the handle takes (or another, by the
     * input): one frame per channel named, in the order the input gives,
     * buffers in one arena buffer, slice and run-time records sometimes. */
    void deiProcess(Input &in)
    {
        const Known *k = deiChannel(in);
        if (k == nullptr) {
            return;
        }
        UInt32 outs = 1u;
        UInt32 numCh = 1u;
        for (const Tdm_Channel &tc : gTdmChannelObjects) {
            if ((&tc == k->handle) && (tc.isUsed == 1u) && (tc.drvHandle != nullptr)) {
                const auto *h = static_cast<const JorvMdrv_DeiHandleObj *>(tc.drvHandle);
                outs = h->instObj->numOutListReq;
                numCh = h->numCh;
            }
        }
        if (deiBuf_ == nullptr) {
            UInt8 *p = take(kDeiBufBytes + 16u);
            deiBuf_ = (p != nullptr) ? static_cast<UInt8 *>(Jorv_addrToPtr((sim::host::addrOf(p) + 15u) & ~15u))
                                     : nullptr;
        }
        auto *pl = takeRecord<TRLX_ProcessList>();
        auto *blk = takeRecord<JORV_PSrvTrlxProcessFramesParams>();
        if ((pl == nullptr) || (blk == nullptr) || (deiBuf_ == nullptr)) {
            return;
        }
        const UInt8 shape = in.byte();
        const UInt32 n = 1u + (shape % 4u);
        pl->numInLists = 1u;
        pl->numOutLists = (shape & 0x80u) ? (1u + ((shape >> 2) & 1u)) : outs;
        auto *rt = (shape & 0x10u) ? takeRecord<Jorv_M2mDeiRtParams>() : nullptr;
        if (rt != nullptr) {
            /* Each record present by a bit, its words from the input. */
            const UInt8 which = in.byte();
            const UInt32 sizes[] = {sizeof(Jorv_FrameParams), sizeof(Jorv_FrameParams), sizeof(Jorv_FrameParams),
                                    sizeof(Jorv_CropConfig),  sizeof(Jorv_CropConfig),  sizeof(Jorv_ScRtConfig),
                                    sizeof(Jorv_ScRtConfig),  sizeof(Jorv_DeiRtConfig)};
            auto *w = reinterpret_cast<UInt32 *>(rt);
            for (UInt32 r = 0; r < 8u; r++) {
                w[r] = (which & (1u << r)) ? inputRecord(in, sizes[r], 0u) : 0u;
            }
            /* Frame shapes of the input's: the outputs are written as they say. */
            shadow_.loseTrack();
        }
        for (UInt32 l = 0; l < 1u + pl->numOutLists && l < 3u; l++) {
            auto *list = takeRecord<TRLX_FrameList>();
            if (list == nullptr) {
                return;
            }
            list->numFrames = n;
            for (UInt32 i = 0; i < n; i++) {
                auto *f = takeRecord<TRLX_Frame>();
                auto *sub = takeRecord<TRLX_SubFrameInfo>();
                if ((f == nullptr) || (sub == nullptr)) {
                    return;
                }
                const UInt8 fb = (l == 0u) ? in.byte() : 0u;
                f->channelNum = (l == 0u) ? ((fb & 0x80u) ? fb % 20u : (i + (fb & 1u)) % numCh) : i;
                f->fid = (fb >> 1) & 1u;
                f->addr[0][0] = deiBuf_;
                f->addr[0][1] = deiBuf_;
                sub->subFrameNum = (fb >> 2) % 6u;
                sub->numInLines = 8u;
                f->subFrameInfo = (fb & 0x40u) ? nullptr : sub;
                if ((l == 0u) && (rt != nullptr) && (fb & 0x20u)) {
                    f->perFrameCfg = rt;
                }
                list->frames[i] = f;
            }
            if ((l == 0u) && (rt != nullptr)) {
                list->perListCfg = rt;
            }
            if (l == 0u) {
                pl->inFrameList[0] = list;
            } else {
                pl->outFrameList[l - 1u] = list;
            }
        }
        blk->command = JORV_TRLX_PROCESS_FRAMES;
        blk->returnValue = kPending;
        blk->trlxHandle = k->handle;
        blk->processList = pl;
        if (!runOne(k->event, blk, &blk->returnValue, static_cast<UInt32>(kPending))) {
            fail("a deinterlacer request did not end");
        }
        trace("host: deinterlacer request of %u frames: %d\n", static_cast<unsigned>(n),
              static_cast<int>(blk->returnValue));
        /* The channel is left as the request left it: a delete while
         * requests are outstanding or fields are held is refused and the
         * channel serves on, so later actions may collect, stop or delete. */
    }

    Int32 honestControl(TRLX_Handle handle, UInt32 event, UInt32 cmd, void *args)
    {
        auto *b = reinterpret_cast<JORV_PSrvTrlxControlParams *>(checkMemory(sizeof(JORV_PSrvTrlxControlParams)));
        b->command = JORV_TRLX_CONTROL;
        b->returnValue = kPending;
        b->trlxHandle = handle;
        b->cmd = cmd;
        b->cmdArgs = args;
        if (!runOne(event, b, &b->returnValue, static_cast<UInt32>(kPending))) {
            fail("a control on event " + std::to_string(event) + " did not end");
        }
        return b->returnValue;
    }

    /* ------------------------------------------------------ honest host */
    /* While a stream still runs its completions keep coming: only a clear
     * after every channel was closed must end with none pending. */
    void clearAll(bool mustEnd = true)
    {
        /* While a clock that never stops runs, a clear that need not end
         * answers what is queued in a few rounds instead of taking the
         * stream's completions for 64 rounds (4096 ticks). */
        drainEvents((mustEnd || !endless()) ? kDrainRounds : kStreamDrainRounds);
        if (mustEnd && !sim::host::pendingEvents().empty()) {
            fail("the firmware keeps sending completions");
        }
    }
    static constexpr UInt32 kDrainRounds = 64u;
    static constexpr UInt32 kStreamDrainRounds = 4u;
    void drainEvents(UInt32 rounds = kDrainRounds)
    {
        for (UInt32 round = 0; round < rounds && !sim::host::pendingEvents().empty(); round++) {
            while (sim::host::takeEvent(nullptr)) {
            }
            runQuiet();
        }
    }

    /* One block in a simplex record; runs until its status word changes.
     * A record the proxy drops (its task's queue full after a burst: the
     * record answers TRLX_EDRIVER_INUSE and its block never runs) is
     * answered too: the host sends it again once the firmware has run, as
     * often as kResends, and then gives up with the block unanswered. A
     * channel's event that is no longer registered is a channel a record of
     * the script's own deleted (a stale delete it sent again names a handle
     * the driver manager gave out anew): the block stays unanswered too, and
     * the end-of-run checks find any channel left behind (an event the
     * proxy still serves an open channel on is a failure). So does a record
     * the firmware rewrote, once the firmware is idle, when the script had
     * named its bytes as a record of its own (a callback or status record,
     * a command record it sent) before the arena gave them out: what the
     * proxy found there is not this block. A rewrite of bytes no script
     * record named is a failure. */
    static constexpr UInt32 kResends = 8u;
    bool runOne(UInt32 event, void *block, const void *word, UInt32 pendingValue)
    {
        JORV_PSrvCommandStruc *rec = newRecord();
        if (rec == nullptr) {
            /* The script used up the arena: the checks use the tail. */
            rec = reinterpret_cast<JORV_PSrvCommandStruc *>(tail_);
            memset(rec, 0, sizeof(*rec));
            offer(rec, sizeof(*rec));
        }
        /* Read through the door's view: the condition is asked after every
         * firmware run, and a touch of the firmware's (closed) view would
         * cost a fault and two protection changes each time. */
        const volatile Int32 *recStatus = doorView(&rec->returnValue);
        const volatile UInt32 *answer = doorView(static_cast<const UInt32 *>(word));
        const volatile UInt32 *recType = doorView(&rec->cmdType);
        const volatile Ptr *recArg = doorView(&rec->simplexCmdArg);
        for (UInt32 k = 0; k <= kResends; k++) {
            rec->cmdType = JORV_TRLX_CMDTYPE_SIMPLEX;
            rec->simplexCmdArg = block;
            rec->returnValue = kPending;
            const Int32 sent = sim::host::sendEvent(event, sim::host::addrOf(rec));
            if ((sent == Notify_E_EVTNOTREGISTERED) && (event != JORV_PSRV_CTRL_EVENT)) {
                if (servedOpen(event)) {
                    fail("event " + std::to_string(event) + " of an open channel is not registered");
                }
                return true;
            }
            if (sent != Notify_S_SUCCESS) {
                return false;
            }
            const bool answered = sim::runUntil(
                [=] {
                    return *answer != pendingValue || *recStatus == TRLX_EDRIVER_INUSE ||
                           *recType != JORV_TRLX_CMDTYPE_SIMPLEX || *recArg != block;
                },
                kTickBound);
            const bool rewritten = (*recType != JORV_TRLX_CMDTYPE_SIMPLEX) || (*recArg != block);
            if (answered && rewritten && (*answer == pendingValue) && !namedByScript(rec, sizeof(*rec))) {
                fail("the firmware rewrote a command record of the host's that no record named");
            }
            if (!answered || *recStatus != TRLX_EDRIVER_INUSE || *answer != pendingValue) {
                return answered;
            }
            trace("host: record 0x%08x dropped (queue full), sent again\n",
                  static_cast<unsigned>(sim::host::addrOf(rec)));
            runQuiet();
        }
        return true;
    }

    /* A word of host memory as the door's view shows it (the same bytes). */
    template <typename T>
    static const volatile T *doorView(const T *p)
    {
        const UInt8 *v = tarnos_host::hostMemDoorView(p, sizeof(T));
        return reinterpret_cast<const volatile T *>(v != nullptr ? v : reinterpret_cast<const UInt8 *>(p));
    }

    UInt8 *checkMemory(UInt32 bytes)
    {
        UInt8 *p = take(bytes);
        if (p == nullptr) {
            p = tail_ + 64u; /* the arena is used up: the tail is enough for one block */
            memset(p, 0, bytes);
            offer(p, bytes);
        }
        return p;
    }

    /* What a memory-to-memory channel finished is collected before its
     * delete (which refuses while requests are outstanding); other drivers
     * answer the first collection with an error. */
    void collectAll(TRLX_Handle handle, UInt32 event)
    {
        for (UInt32 k = 0; k < 16u; k++) {
            /* One piece of memory for both (the tail, once the arena is used up). */
            UInt8 *mem = checkMemory(sizeof(TRLX_ProcessList) + sizeof(JORV_PSrvTrlxGetProcessedFramesParams));
            auto *pl = reinterpret_cast<TRLX_ProcessList *>(mem);
            auto *b = reinterpret_cast<JORV_PSrvTrlxGetProcessedFramesParams *>(mem + sizeof(TRLX_ProcessList));
            b->command = JORV_TRLX_GET_PROCESSED_FRAMES;
            b->returnValue = kPending;
            b->trlxHandle = handle;
            b->processList = pl;
            b->timeout = 0u;
            if (!runOne(event, b, &b->returnValue, static_cast<UInt32>(kPending))) {
                fail("a collection on event " + std::to_string(event) + " did not end");
            }
            if (b->returnValue != TRLX_SOK) {
                return;
            }
        }
    }

    void honestInit()
    {
        auto *b = reinterpret_cast<JORV_PSrvTrlxInitParams *>(checkMemory(sizeof(JORV_PSrvTrlxInitParams)));
        b->command = JORV_TRLX_INIT;
        b->returnValue = kPending;
        if (!runOne(JORV_PSRV_CTRL_EVENT, b, &b->returnValue, static_cast<UInt32>(kPending))) {
            fail("the host's init did not end");
        }
    }

    /* Dequeues what a streaming channel holds (other drivers answer the
     * first with an error). */
    void dequeueAll(TRLX_Handle handle, UInt32 event)
    {
        for (UInt32 k = 0; k < 16u; k++) {
            if (frames(Known{handle, event, nullptr}, JORV_TRLX_DEQUEUE,
                       checkMemory(sizeof(TRLX_FrameList)), JORV_CAPT_STREAM_ID_ANY) != TRLX_SOK) {
                return;
            }
        }
    }

    Int32 honestDelete(TRLX_Handle handle, UInt32 event)
    {
        auto *b = reinterpret_cast<JORV_PSrvTrlxDeleteParams *>(checkMemory(sizeof(JORV_PSrvTrlxDeleteParams)));
        b->command = JORV_TRLX_DELETE;
        b->returnValue = kPending;
        b->trlxHandle = handle;
        if (!runOne(event, b, &b->returnValue, static_cast<UInt32>(kPending))) {
            fail("the delete of an open channel on event " + std::to_string(event) + " did not end");
        }
        return b->returnValue;
    }

    void checkVersion()
    {
        auto *v = reinterpret_cast<JORV_PSrvGetStatusVerCmdParams *>(checkMemory(sizeof(JORV_PSrvGetStatusVerCmdParams)));
        v->command = JORV_TRLX_GET_FIRMWARE_VERSION;
        v->returnValue = kPending;
        v->status = 0x5157A705u;
        if (!runOne(JORV_PSRV_CTRL_EVENT, v, &v->returnValue, static_cast<UInt32>(kPending))) {
            fail("no answer to a version query");
        }
        if (v->returnValue != TRLX_SOK || v->version != TRLX_VERSION_NUMBER || v->status != 0x5157A705u) {
            fail("a wrong answer to a version query");
        }
    }

    /* The proxy serves an open channel on the event. */
    static bool servedOpen(UInt32 event)
    {
        for (const auto &pool : gPSrvChannelObjs) {
            for (const JORV_PSrvChannelObj_t &ch : pool) {
                if ((ch.state == JORV_PSRV_CHAN_OPEN) && (ch.ntyNo == event)) {
                    return true;
                }
            }
        }
        return false;
    }

    /* No record waits in a command task's queue or runs. */
    static bool proxyIdle()
    {
        for (const auto &task : gPSrvCmdSlots) {
            for (const JORV_PSrvQueuedCmd_t &slot : task) {
                if (slot.inUse != 0u) {
                    return false;
                }
            }
        }
        return true;
    }

    /* The proxy serves the channel on its event. */
    static bool proxyOpen(const Known &k)
    {
        for (UInt32 pool = 0; pool < JORV_PSRV_MAX_NO_OF_CORES; pool++) {
            for (UInt32 i = 0; i < JORV_PSRV_MAX_NO_NOTIFY; i++) {
                const JORV_PSrvChannelObj_t &ch = gPSrvChannelObjs[pool][i];
                if ((ch.state == JORV_PSRV_CHAN_OPEN) && (ch.handle == k.handle) && (ch.ntyNo == k.event)) {
                    return true;
                }
            }
        }
        return false;
    }

    /* A channel object of the driver manager that is an open deinterlacer. */
    static bool isOpenDei(const Tdm_Channel *tc)
    {
        for (const Tdm_Channel &c : gTdmChannelObjects) {
            if ((&c == tc) && (c.isUsed == 1u) && (c.drv != nullptr) && (c.drv->drvOps != nullptr)) {
                return c.drv->drvOps->drvId == JORV_DRVID_M2M_DEI;
            }
        }
        return false;
    }

    struct Create {
        JORV_PSrvTrlxCreateParams *block;
        const Driver *drv;
    };

    sim::Board board_ = sim::Board::Empty;
    UInt8 *arena_ = nullptr;
    UInt8 *tail_ = nullptr;
    UInt32 used_ = 0u;
    /* The host memory between the arena and the tail: buffers the input
     * places, each followed by bytes nobody offered. */
    UInt8 *gap_ = nullptr;
    UInt32 gapBytes_ = 0u;
    UInt32 gapUsed_ = 0u;
    HostShadow shadow_;
    std::vector<Known> known_;
    std::vector<Create> creates_;
    std::vector<UInt32> sent_;
    UInt8 *deiBuf_ = nullptr; /* every deinterlacer frame's buffer (64 x 32 at 2 bytes a pixel) */
    std::vector<Stream> streams_;
    std::vector<Hot> hot_;
    std::vector<Named> named_;
    Known dc_{nullptr, 0u, nullptr}; /* the display controller channel of the display path */
    bool captureStarted_ = false;
    bool streaming_ = false; /* a stream was started */
};

Host gHost;

} // namespace

void host_actions::setAfterBoot(void (*fn)()) { gAfterBoot = fn; }

namespace {
bool gDigestOn;
UInt64 gDigest;

void mix(const void *p, size_t n)
{
    const UInt8 *b = static_cast<const UInt8 *>(p);
    for (size_t i = 0; i < n; i++) {
        gDigest = (gDigest ^ b[i]) * 0x100000001B3ull;
    }
}

/* What the host and the hardware saw of the input: the firmware's print,
 * the events it sent, the register writes, the host's memory, the time. */
void digestRun()
{
    gDigest = 0xCBF29CE484222325ull;
    const UInt32 t = sim::ticks();
    mix(&t, sizeof t);
    mix(sim::systemPrintText().data(), sim::systemPrintText().size());
    for (const sim::host::Event &e : sim::host::eventLog()) {
        mix(&e, sizeof e);
    }
    for (const sim::BusWrite &w : sim::busWriteLog()) {
        mix(&w, sizeof w);
    }
    mix(sim::host::memBase(), sim::host::HOST_MEM_SIZE);
}
} // namespace

void host_actions::setDigest(bool on) { gDigestOn = on; }
UInt64 host_actions::lastDigest() { return gDigest; }

void host_actions::setSnapshots(bool on)
{
    gSnapshots = on;
    gHost.forgetSnapshots();
    sim::dropSnapshots();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    gVerbose = getenv("HOST_ACTIONS_VERBOSE") != nullptr;
    gSnapshots = getenv("HOST_ACTIONS_BOOT") == nullptr;
    /* The first reset snapshots the firmware's data before any firmware code runs. */
    sim::powerOnReset();
    sim::setParkHook([](const sim::Park &p) {
        fail("firmware assertion: task \"" + p.task + "\" parked after: " + p.text);
    });
    sim::setErrorHook([](const std::string &what) { fail("kernel usage error: " + what); });
    sim::host::setObserver([](bool toFirmware, UInt32 event, UInt32 payload) {
        if (!toFirmware) {
            checkCompletion(event, payload);
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const UInt8 setup = in.byte();
    gHost.bootBoard(Host::boardOf(setup));
    host_actions::forgetCoverage();
    gHost.begin(setup);
    gHost.play(in);
    gHost.settle();
    gHost.checkHostWrites();
    if (gDigestOn) {
        digestRun();
    }
    if (gVerbose) {
        /* What the input did: the firmware's print and the events it sent. */
        fprintf(stderr, "%s--- %u events to the host\n", sim::systemPrintText().c_str(),
                static_cast<unsigned>(sim::host::eventLog().size()));
    }
    gHost.rewind(setup);
    return 0;
}
