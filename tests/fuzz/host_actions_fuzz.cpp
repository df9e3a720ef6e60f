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

#include <string>
#include <vector>

#include "drivers/src/trlx_drvMgr.h"
#include "common/src/jorv_hostMem.h"
#include "firmware/jorv_startup.h"
#include "drivers/m2m/src/jorvdrv_m2mDei.h"
#include "jorv_m2mDei.h"
#include "jorv_platform.h"
#include "jorv_sii9022a.h"
#include "jorv_videoDecoder.h"
#include "jorv_videoEncoder.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "proxyServer/src/jorv_proxyServerPriv.h"
#include "sim/board/board_profiles.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/nf_path_model.h"
#include "sim/soc/platform_models.h"
#include "sim/soc/proc_models.h"
#include "sim/soc/venc_model.h"
#include "sim/soc/vpdma_model.h"
#include "sim/core/sim.h"
#include "tarnos/tarnos.h"
#include "tests/fuzz/host_actions.h"

namespace {

using namespace host_actions;

constexpr UInt32 kTickBound = 20000u;
constexpr UInt32 kArenaBytes = 256u * 1024u;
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

/* After every boot: registered, its interrupt attached, no channel. */
void attach()
{
    memset(gChans, 0, sizeof(gChans));
    gExtraCount = 0u;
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
    void boot(Input &in)
    {
        const UInt8 setup = in.byte();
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
        for (UInt32 n = 4u; n < sim::VpdmaModel::NUM_LISTS; n++) {
            sim::vpdma().setListMode(n, sim::VpdmaModel::ListMode::MemToMem);
        }
        const std::vector<sim::Board> boards = sim::allBoards();
        board_ = boards[(setup & 0x07u) % boards.size()];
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
        for (UInt32 r = 0; r < kNumCounted; r++) {
            liveAfterBoot_[r] = sim::liveCount(kCounted[r]);
        }
        sim::host::setAutoClear((setup & 0x08u) != 0u);
        arena_ = static_cast<UInt8 *>(sim::host::alloc(kArenaBytes, 4096u));
        const UInt32 rest = sim::host::HOST_MEM_SIZE - sim::host::memUsed();
        (void)sim::host::alloc(rest - kTailBytes, 4u);
        tail_ = static_cast<UInt8 *>(sim::host::alloc(kTailBytes, 4u));
        if (arena_ == nullptr || tail_ == nullptr) {
            fail("no host memory");
        }
        used_ = 0u;
        deiBuf_ = nullptr;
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
        (void)sim::runUntilQuiet(kTickBound);
        clearAll();
        /* The host deletes every channel it opened. */
        for (UInt32 pool = 0; pool < JORV_PSRV_MAX_NO_OF_CORES; pool++) {
            for (UInt32 i = 0; i < JORV_PSRV_MAX_NO_NOTIFY; i++) {
                const JORV_PSrvChannelObj_t &ch = gPSrvChannelObjs[pool][i];
                if (ch.state == JORV_PSRV_CHAN_OPEN) {
                    collectAll(ch.handle, ch.ntyNo);
                    /* The deinterlacer holds fields until a stop hands
                     * them back (its delete refuses before). */
                    const Tdm_Channel *tc = static_cast<const Tdm_Channel *>(ch.handle);
                    if (isOpenDei(tc)) {
                        (void)honestControl(ch.handle, ch.ntyNo, TRLX_CMD_STOP, nullptr);
                        collectAll(ch.handle, ch.ntyNo);
                    }
                    honestDelete(ch.handle, ch.ntyNo);
                    clearAll();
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
        const sim::RunResult r = sim::runUntilQuiet(kTickBound);
        if (!r.quiet) {
            fail("the run does not become quiet");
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

private:
    /* Kernel objects the firmware holds: as many after the clean-up as
     * after boot (a channel's objects go with it). */
    static constexpr sim::Resource kCounted[] = {sim::Resource::Task, sim::Resource::Semaphore, sim::Resource::Hwi,
                                                 sim::Resource::Clock, sim::Resource::HeapAlloc};
    static constexpr const char *kCountedNames[] = {"tasks", "semaphores", "interrupts", "clocks", "heap blocks"};
    static constexpr UInt32 kNumCounted = 5u;
    UInt32 liveAfterBoot_[kNumCounted] = {};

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
    static UInt32 safeWord(UInt32 v)
    {
        for (int i = 0; i < 2; i++) {
            const UInt32 a = v & ~3u;
            if (sim::host::owns(a, 4u) || !Jorv_hostMemIsValid(a, 4u)) {
                return v;
            }
            v ^= 0x80000000u;
        }
        return 0u;
    }
    static void sanitize(UInt8 *p, UInt32 size)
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
        switch (mode >> 6) {
        case 0:
        case 1:
            return inputRecord(in, size, mode);
        case 2:
            return 0u;
        default:
            return safeWord(in.word());
        }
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
        return {sim::host::addrOf(b), k.event};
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
            (void)sim::runUntilQuiet(kTickBound);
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
            } else {
                payload = safeWord(in.word());
            }
            (void)sim::host::sendEvent(ev, payload);
            if (runAfter) {
                (void)sim::runUntilQuiet(kTickBound);
            }
            break;
        }
        case kOpClear: {
            const UInt8 ev = in.byte();
            if (ev == 0xFFu) {
                clearAll();
            } else {
                (void)sim::host::clearEvent(ev % 40u);
                (void)sim::runUntilQuiet(kTickBound);
            }
            break;
        }
        case kOpRun: {
            const UInt8 t = in.byte();
            if (t == 0u) {
                (void)sim::runUntilQuiet(kTickBound);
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
                (void)sim::runUntilQuiet(kTickBound);
            }
            break;
        }
        case kOpDei:
            deiAction(in, runAfter);
            break;
        case kOpPoke: { /* the host rewrites a word of its memory (a record it sent) */
            const UInt32 off = in.word() % (used_ + 4u);
            const UInt32 v = safeWord(in.word());
            memcpy(arena_ + (off & ~3u), &v, 4u);
            if (runAfter) {
                (void)sim::runUntilQuiet(kTickBound);
            }
            break;
        }
        default:
            break;
        }
    }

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
            (void)sim::runUntilQuiet(kTickBound);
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
    void clearAll()
    {
        for (int round = 0; round < 64 && !sim::host::pendingEvents().empty(); round++) {
            while (sim::host::takeEvent(nullptr)) {
            }
            (void)sim::runUntilQuiet(kTickBound);
        }
        if (!sim::host::pendingEvents().empty()) {
            fail("the firmware keeps sending completions");
        }
    }

    /* One block in a simplex record; runs until its status word changes. */
    bool runOne(UInt32 event, void *block, const void *word, UInt32 pendingValue)
    {
        JORV_PSrvCommandStruc *rec = newRecord();
        if (rec == nullptr) {
            /* The script used up the arena: the checks use the tail. */
            rec = reinterpret_cast<JORV_PSrvCommandStruc *>(tail_);
            memset(rec, 0, sizeof(*rec));
            rec->returnValue = kPending;
        }
        rec->cmdType = JORV_TRLX_CMDTYPE_SIMPLEX;
        rec->simplexCmdArg = block;
        if (sim::host::sendEvent(event, sim::host::addrOf(rec)) != 0) {
            return false;
        }
        return sim::runUntil([word, pendingValue] { return *static_cast<const volatile UInt32 *>(word) != pendingValue; },
                             kTickBound);
    }

    UInt8 *checkMemory(UInt32 bytes)
    {
        UInt8 *p = take(bytes);
        if (p == nullptr) {
            p = tail_ + 64u; /* the arena is used up: the tail is enough for one block */
            memset(p, 0, bytes);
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

    void honestDelete(TRLX_Handle handle, UInt32 event)
    {
        auto *b = reinterpret_cast<JORV_PSrvTrlxDeleteParams *>(checkMemory(sizeof(JORV_PSrvTrlxDeleteParams)));
        b->command = JORV_TRLX_DELETE;
        b->returnValue = kPending;
        b->trlxHandle = handle;
        if (!runOne(event, b, &b->returnValue, static_cast<UInt32>(kPending))) {
            fail("the delete of an open channel on event " + std::to_string(event) + " did not end");
        }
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
    std::vector<Known> known_;
    std::vector<Create> creates_;
    std::vector<UInt32> sent_;
    UInt8 *deiBuf_ = nullptr; /* every deinterlacer frame's buffer (64 x 32 at 2 bytes a pixel) */
};

Host gHost;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    gVerbose = getenv("HOST_ACTIONS_VERBOSE") != nullptr;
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
    gHost.boot(in);
    gHost.play(in);
    gHost.settle();
    if (gVerbose) {
        /* What the input did: the firmware's print and the events it sent. */
        fprintf(stderr, "%s--- %u events to the host\n", sim::systemPrintText().c_str(),
                static_cast<unsigned>(sim::host::eventLog().size()));
    }
    return 0;
}
