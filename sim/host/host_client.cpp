/*
 * The host's side of the host command protocol (see host_client.h).
 */
#include "sim/host/host_client.h"

#include <stdio.h>
#include <string.h>

#include "common/src/jorv_hostMem.h"
#include "proxyServer/src/jorv_proxyServerFamilies.h"
#include "sim/core/sim.h"

namespace sim {

namespace {

// Runs the host's half of the command protocol against the simulated firmware. A command fills an
// argument block from newBlock, wraps it with simplex, and goes out through send as an address on
// an event. Most commands then pass through runBlock, which waits for the block's return value;
// version and create do their own waiting because they hand back more than that value. A create
// goes out on the control event and yields a Channel, whose handle and event number the later
// channel commands use.
void declareHostWindow()
{
    Jorv_hostMemSetPlatformWindow(sim::host::addrOf(sim::host::memBase()), sim::host::HOST_MEM_SIZE);
}

std::string hex(UInt32 v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(v));
    return buf;
}

} // namespace

void installHostMemHook()
{
    // The flag is shared by all clients, so the reset hook is added once however many are
    // constructed, while the window itself is declared on each call.
    static bool hookRegistered = false;
    declareHostWindow();
    if (!hookRegistered) {
        hookRegistered = true;
        /* Firmware data (the window) is reset with everything else. */
        sim::addResetHook(declareHostWindow);
    }
}

HostClient::HostClient(UInt32 ctrlEvent) : ctrlEvent_(ctrlEvent) { installHostMemHook(); }

void HostClient::note(const std::string &line) const
{
    if (out_) {
        out_(line);
    }
}

const char *HostClient::commandName(UInt32 code)
{
    // Bits outside the code mask are ignored, so a command word with extra bits set still gets its
    // name.
    switch (code & JORV_PSRV_CMD_CODE_MASK) {
    case JORV_TRLX_INIT: return "INIT";
    case JORV_TRLX_DE_INIT: return "DE_INIT";
    case JORV_TRLX_CREATE: return "CREATE";
    case JORV_TRLX_DELETE: return "DELETE";
    case JORV_TRLX_CONTROL: return "CONTROL";
    case JORV_TRLX_QUEUE: return "QUEUE";
    case JORV_TRLX_DEQUEUE: return "DEQUEUE";
    case JORV_TRLX_PROCESS_FRAMES: return "PROCESS_FRAMES";
    case JORV_TRLX_GET_PROCESSED_FRAMES: return "GET_PROCESSED_FRAMES";
    case JORV_TRLX_GET_FIRMWARE_VERSION: return "GET_FIRMWARE_VERSION";
    default: return "?";
    }
}

void HostClient::presetBlock(void *block, UInt32 size)
{
    // The command must already be in the block, which is why newBlock writes it first. The size is
    // checked too, so trlxHandle is written only in a block as big as a create block.
    if ((static_cast<JORV_PSrvTrlxCmdOverlay_t *>(block)->command & JORV_PSRV_CMD_CODE_MASK) == JORV_TRLX_CREATE &&
        size == sizeof(JORV_PSrvTrlxCreateParams)) {
        // A create is watched through its handle, so its returnValue gets no preset here and must
        // not be waited on.
        static_cast<JORV_PSrvTrlxCreateParams *>(block)->trlxHandle = Jorv_addrToPtr(kPendingHandle);
        return;
    }
    if (size >= sizeof(JORV_PSrvTrlxCmdOverlay_t)) {
        static_cast<JORV_PSrvTrlxCmdOverlay_t *>(block)->returnValue = kPending;
    }
}

JORV_PSrvCommandStruc *HostClient::simplex(void *block)
{
    auto *rec = sim::host::allocRecord<JORV_PSrvCommandStruc>();
    rec->cmdType = JORV_TRLX_CMDTYPE_SIMPLEX;
    // The record has a return value of its own, apart from the block's. runBlock prints it when
    // the block never ends.
    rec->returnValue = kPending;
    rec->simplexCmdArg = block;
    return rec;
}

JORV_PSrvCommandStruc *HostClient::composite(const std::vector<void *> &blocks, UInt32 yieldAfterNCmds)
{
    auto *rec = sim::host::allocRecord<JORV_PSrvCommandStruc>();
    // One slot more than there are blocks: three blocks take four pointers, while noOfCommands
    // stays 3. Only the pointers are copied, so the blocks must stay in host memory.
    auto **arr = static_cast<Ptr *>(sim::host::alloc(static_cast<UInt32>((blocks.size() + 1u) * sizeof(Ptr)), 8));
    for (size_t i = 0; i < blocks.size(); i++) {
        arr[i] = blocks[i];
    }
    arr[blocks.size()] = nullptr; /* the trailing NULL entry */
    rec->cmdType = JORV_TRLX_CMDTYPE_COMPOSITE;
    rec->yieldAfterNCmds = yieldAfterNCmds;
    rec->returnValue = kPending;
    rec->noOfCommands = static_cast<UInt32>(blocks.size());
    rec->compositeCmdArgs = arr;
    return rec;
}

Int32 HostClient::send(UInt32 eventId, const JORV_PSrvCommandStruc *rec)
{
    const UInt32 addr = sim::host::addrOf(rec);
    const Int32 st = sim::host::sendEvent(eventId, addr);
    if (out_) {
        std::string what;
        // The command word is read only if the argument lies in host memory. A record with a null
        // or foreign argument can thus still be sent and noted without the host reading through
        // that pointer.
        if (rec != nullptr && rec->cmdType == JORV_TRLX_CMDTYPE_SIMPLEX && rec->simplexCmdArg != nullptr &&
            sim::host::owns(sim::host::addrOf(rec->simplexCmdArg), 4)) {
            what = std::string(" ") + commandName(*static_cast<const UInt32 *>(rec->simplexCmdArg));
        } else if (rec != nullptr && rec->cmdType == JORV_TRLX_CMDTYPE_COMPOSITE) {
            what = " composite of " + std::to_string(rec->noOfCommands) + " blocks";
        }
        note("host -> fw   event " + std::to_string(eventId) + "  record " + hex(addr) + what +
             (st != 0 ? "  (notify status " + std::to_string(st) + ")" : ""));
    }
    return st;
}

bool HostClient::waitWord(const Int32 *word, UInt32 maxTicks)
{
    // The firmware changes the word while the simulation runs, outside what the compiler can see
    // here; volatile forces a fresh read at each check.
    return sim::runUntil([word] { return *reinterpret_cast<const volatile Int32 *>(word) != kPending; }, maxTicks);
}

bool HostClient::waitHandle(const JORV_PSrvTrlxCreateParams *blk, UInt32 maxTicks)
{
    return sim::runUntil(
        [blk] {
            // Any other value ends the wait, a null handle included, so true means that the
            // firmware answered and not that the create succeeded.
            return Jorv_ptrToAddr(*reinterpret_cast<const volatile TRLX_Handle *>(&blk->trlxHandle)) != kPendingHandle;
        },
        maxTicks);
}

Int32 HostClient::runBlock(UInt32 eventId, JORV_PSrvTrlxCmdOverlay_t *block, const char *what)
{
    JORV_PSrvCommandStruc *rec = simplex(block);
    // A failed notify returns kPending without waiting, since no answer can be expected. The
    // caller sees the same value as for a command that ran out of time; the transcript tells them
    // apart.
    if (send(eventId, rec) != 0) {
        return kPending;
    }
    const bool done = waitWord(&block->returnValue);
    if (done) {
        note(std::string("fw  -> host  ") + what + " returnValue " + std::to_string(block->returnValue));
    } else {
        // The block's word is still the preset here, so the record's own value is shown as the
        // remaining hint of what became of the command.
        note(std::string("fw  -> host  ") + what + " did not end (record returnValue " +
             std::to_string(rec->returnValue) + ")");
    }
    return done ? block->returnValue : kPending;
}

HostClient::Version HostClient::version(UInt32 commandWord)
{
    auto *b = newBlock<JORV_PSrvGetStatusVerCmdParams>(commandWord);
    b->status = 0x5157A705u; /* the firmware leaves it */
    Version v;
    JORV_PSrvCommandStruc *rec = simplex(b);
    if (send(ctrlEvent_, rec) == 0) {
        v.done = waitWord(&b->returnValue);
    }
    // Copied even when the command was not sent or did not end; returnValue is then still
    // kPending, and done is what tells whether version can be used.
    v.returnValue = b->returnValue;
    v.version = b->version;
    v.status = b->status;
    if (v.done) {
        note("fw  -> host  version " + hex(v.version) + " returnValue " + std::to_string(v.returnValue));
    }
    return v;
}

Int32 HostClient::init()
{
    auto *b = newBlock<JORV_PSrvTrlxInitParams>(JORV_TRLX_INIT);
    // The cast relies on the block starting with the fields of the common overlay, command and
    // returnValue among them, as presetBlock also does.
    return runBlock(ctrlEvent_, reinterpret_cast<JORV_PSrvTrlxCmdOverlay_t *>(b), "INIT");
}

Int32 HostClient::deInit()
{
    auto *b = newBlock<JORV_PSrvTrlxDeInitParams>(JORV_TRLX_DE_INIT);
    return runBlock(ctrlEvent_, reinterpret_cast<JORV_PSrvTrlxCmdOverlay_t *>(b), "DE_INIT");
}

HostClient::Channel HostClient::create(UInt32 drvId, UInt32 instanceId, const CreateOpts &opts)
{
    Channel ch;
    auto *b = newBlock<JORV_PSrvTrlxCreateParams>(JORV_TRLX_CREATE);
    /* The client's own status record is as big as the driver's family
     * declares it (at least 16 bytes): a smaller one would overlap the next
     * record, which the proxy refuses. */
    const TRLX_CreateRecordSizes *sizes = JORV_PSrvCreateRecordSizes(drvId);
    // A family size of 40 gives 40 bytes; a size of 12, or a driver with no declared sizes, gives
    // 16.
    const UInt32 statusBytes = ((nullptr != sizes) && (sizes->createStatusSize > 16u)) ? sizes->createStatusSize : 16u;
    // A record from the caller is used as it is, and its first word is overwritten with the
    // pending value, so it must hold at least one Int32 and nothing needed there.
    auto *status = static_cast<Int32 *>((nullptr != opts.createStatusArgs) ? opts.createStatusArgs
                                                                            : sim::host::alloc(statusBytes, 8));
    *status = kPending;
    ch.createStatusArgs = status;
    b->hostTaskInstance = opts.taskInstance;
    b->drvId = drvId;
    b->instanceId = instanceId;
    b->createArgs = opts.createArgs;
    b->createStatusArgs = status;
    // Without callbacks the three pointers in the Channel stay null, so callers must not read
    // through them.
    if (opts.callbacks) {
        ch.cbParams = sim::host::allocRecord<TRLX_CbParams>();
        ch.ioReqCb = sim::host::allocRecord<JORV_PSrvCallback>();
        ch.errCb = sim::host::allocRecord<JORV_PSrvErrorCallback>();
        /* Host-side values the firmware must only copy, never call. */
        ch.cbParams->cbFxn = reinterpret_cast<TRLX_CbFxn>(Jorv_addrToPtr(0xC0DE0001u));
        ch.cbParams->errCbFxn = reinterpret_cast<TRLX_ErrCbFxn>(Jorv_addrToPtr(0xC0DE0002u));
        ch.cbParams->appData = Jorv_addrToPtr(0xA99DA7A0u);
        ch.cbParams->errList = Jorv_addrToPtr(0xE7715700u);
        b->cbParams = ch.cbParams;
        b->ioReqCb = ch.ioReqCb;
        b->errCb = ch.errCb;
    }
    ch.block = b;
    JORV_PSrvCommandStruc *rec = simplex(b);
    if (send(ctrlEvent_, rec) == 0) {
        ch.done = waitHandle(b);
    }
    // Null covers two cases: the create did not end, or it ended and the firmware wrote a null
    // handle. Check done to tell them apart.
    ch.handle = ch.done ? b->trlxHandle : nullptr;
    ch.event = b->tandrlNtyNo;
    // Still kPending if the firmware answered without writing a status, which the transcript shows
    // as not written.
    ch.createStatus = *status;
    if (ch.done) {
        note("fw  -> host  CREATE driver " + hex(drvId) + " handle " + hex(Jorv_ptrToAddr(ch.handle)) + " event " +
             std::to_string(ch.event) + " create status " +
             (ch.createStatus == kPending ? std::string("(not written)") : std::to_string(ch.createStatus)));
    } else {
        note("fw  -> host  CREATE driver " + hex(drvId) + " did not end");
    }
    return ch;
}

Int32 HostClient::control(const Channel &ch, UInt32 cmd, void *cmdArgs, void *cmdStatusArgs)
{
    auto *b = newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
    b->trlxHandle = ch.handle;
    b->cmd = cmd;
    b->cmdArgs = cmdArgs;
    b->cmdStatusArgs = cmdStatusArgs;
    // Sent on the event the create returned, not on the control event, so ch must come from a
    // create that ended.
    return runBlock(ch.event, reinterpret_cast<JORV_PSrvTrlxCmdOverlay_t *>(b), "CONTROL");
}

Int32 HostClient::remove(const Channel &ch)
{
    auto *b = newBlock<JORV_PSrvTrlxDeleteParams>(JORV_TRLX_DELETE);
    b->trlxHandle = ch.handle;
    // The Channel is left unchanged and still holds the old handle; its records stay allocated in
    // host memory until a reset.
    return runBlock(ch.event, reinterpret_cast<JORV_PSrvTrlxCmdOverlay_t *>(b), "DELETE");
}

Int32 HostClient::queue(const Channel &ch, TRLX_FrameList *frameList, UInt32 streamId)
{
    auto *b = newBlock<JORV_PSrvTrlxQueueParams>(JORV_TRLX_QUEUE);
    b->trlxHandle = ch.handle;
    b->frameList = frameList;
    b->streamId = streamId;
    return runBlock(ch.event, reinterpret_cast<JORV_PSrvTrlxCmdOverlay_t *>(b), "QUEUE");
}

Int32 HostClient::processFrames(const Channel &ch, TRLX_ProcessList *processList)
{
    auto *b = newBlock<JORV_PSrvTrlxProcessFramesParams>(JORV_TRLX_PROCESS_FRAMES);
    b->trlxHandle = ch.handle;
    b->processList = processList;
    return runBlock(ch.event, reinterpret_cast<JORV_PSrvTrlxCmdOverlay_t *>(b), "PROCESS_FRAMES");
}

Int32 HostClient::getProcessedFrames(const Channel &ch, TRLX_ProcessList *processList, UInt32 timeout)
{
    auto *b = newBlock<JORV_PSrvTrlxGetProcessedFramesParams>(JORV_TRLX_GET_PROCESSED_FRAMES);
    b->trlxHandle = ch.handle;
    b->processList = processList;
    // This timeout travels to the firmware in the block. The host's own wait is separate and stays
    // at kDefaultMaxTicks, after which the result is kPending.
    b->timeout = timeout;
    return runBlock(ch.event, reinterpret_cast<JORV_PSrvTrlxCmdOverlay_t *>(b), "GET_PROCESSED_FRAMES");
}

Int32 HostClient::dequeue(const Channel &ch, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeout)
{
    auto *b = newBlock<JORV_PSrvTrlxDequeueParams>(JORV_TRLX_DEQUEUE);
    b->trlxHandle = ch.handle;
    b->frameList = frameList;
    b->streamId = streamId;
    b->timeout = timeout;
    return runBlock(ch.event, reinterpret_cast<JORV_PSrvTrlxCmdOverlay_t *>(b), "DEQUEUE");
}

std::vector<sim::host::Event> HostClient::completions(UInt32 eventId) const
{
    // A copy, in the order of the pending list, so the caller can clear events while walking it.
    std::vector<sim::host::Event> out;
    for (const auto &e : sim::host::pendingEvents()) {
        if (e.eventId == eventId) {
            out.push_back(e);
        }
    }
    return out;
}

bool HostClient::clearCompletion(UInt32 eventId) { return sim::host::clearEvent(eventId); }

Jorv_DcConfig *bp0ToHdmiConfig()
{
    auto *cfg = sim::host::allocRecord<Jorv_DcConfig>();
    cfg->useCase = JORV_DC_USERSETTINGS;
    const UInt32 edges[][2] = {{5u, 1u}, {1u, 14u}, {17u, 22u}};
    for (const auto &e : edges) {
        // Counts up from zero in the new record and ends at 3. grpxHdmiConfig has the same path
        // plus an edge from 19 to 22 for graphics.
        cfg->edgeInfo[cfg->numEdges++] = {e[0], e[1]};
    }
    cfg->vencInfo.numVencs = 1u;
    cfg->vencInfo.modeInfo[0].vencId = JORV_DC_VENC_HDMI;
    cfg->vencInfo.modeInfo[0].mInfo.standard = TRLX_STD_1080P_60;
    return cfg;
}

} // namespace sim
