/*
 * The host's side of the host command protocol, for tests and the simulator:
 * writes command records and argument blocks into host shared memory, sends
 * them on the control or a channel event, runs the simulation until the
 * firmware has answered, and takes completion events.
 *
 * End of a command: the client presets the word the firmware writes last
 * (a block's returnValue, a create block's trlxHandle) to a value that no
 * call returns, and runs the simulation until it changes. A command that
 * does not end within the limit is reported as not done (never an endless
 * wait).
 *
 * Constructing a client also declares the simulated host's shared-memory
 * region the platform's window of host memory (common/src/jorv_hostMem.h);
 * it is declared again after every power-on reset.
 */
#ifndef SIM_HOST_CLIENT_H
#define SIM_HOST_CLIENT_H

#include <functional>
#include <string>
#include <vector>

#include "jorv_dctrl.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "sim/host/host_proc.h"

namespace sim {

class HostClient {
public:
    /* Presets no call returns. */
    static constexpr Int32 kPending = static_cast<Int32>(0xA5A5A5A5u);
    static constexpr UInt32 kPendingHandle = 0xA5A5A5A4u;
    static constexpr UInt32 kDefaultMaxTicks = 100000u;

    explicit HostClient(UInt32 ctrlEvent = JORV_PSRV_CTRL_EVENT);

    /* Every line of the host's transcript goes here (none by default). */
    void setTranscript(const std::function<void(const std::string &)> &out) { out_ = out; }
    void note(const std::string &line) const;

    /* ------------------------------------------------ records and blocks */
    /* A block of type T in host memory with command set and returnValue
     * (or trlxHandle for a create block) preset. */
    template <typename T>
    T *newBlock(UInt32 command)
    {
        T *b = sim::host::allocRecord<T>();
        b->command = command;
        presetBlock(b, sizeof(T));
        return b;
    }
    JORV_PSrvCommandStruc *simplex(void *block);
    /* A composite record over the blocks (NULL entries allowed); the array
     * gets a trailing NULL entry and noOfCommands = blocks.size(). */
    JORV_PSrvCommandStruc *composite(const std::vector<void *> &blocks, UInt32 yieldAfterNCmds);

    /* Sends the record's address on eventId (the notify status). */
    Int32 send(UInt32 eventId, const JORV_PSrvCommandStruc *rec);
    /* Runs the simulation until *word != kPending (true) or the limit. */
    bool waitWord(const Int32 *word, UInt32 maxTicks = kDefaultMaxTicks);
    bool waitHandle(const JORV_PSrvTrlxCreateParams *blk, UInt32 maxTicks = kDefaultMaxTicks);

    /* ------------------------------------------------------ commands */
    struct Version {
        bool done = false;
        Int32 returnValue = kPending;
        UInt32 version = 0;
        UInt32 status = 0; /* as the firmware left it */
    };
    Version version(UInt32 commandWord = JORV_TRLX_GET_FIRMWARE_VERSION);

    Int32 init();
    Int32 deInit();

    struct CreateOpts {
        UInt32 taskInstance = JORV_TRLX_TASK_TYPE_1;
        bool callbacks = false; /* cbParams with both callback records */
        void *createArgs = nullptr;
        void *createStatusArgs = nullptr; /* NULL: the client's own, as big as the family declares (16 bytes at least) */
    };
    struct Channel {
        bool done = false;
        TRLX_Handle handle = nullptr;
        UInt32 event = 0;       /* tandrlNtyNo written by the firmware */
        Int32 createStatus = 0; /* first word of createStatusArgs */
        void *createStatusArgs = nullptr; /* the whole record, as the firmware left it */
        JORV_PSrvTrlxCreateParams *block = nullptr;
        TRLX_CbParams *cbParams = nullptr;
        JORV_PSrvCallback *ioReqCb = nullptr;
        JORV_PSrvErrorCallback *errCb = nullptr;
    };
    Channel create(UInt32 drvId, UInt32 instanceId, const CreateOpts &opts);
    Channel create(UInt32 drvId, UInt32 instanceId) { return create(drvId, instanceId, CreateOpts()); }

    /* Channel commands: the block's returnValue, kPending when not done. */
    Int32 control(const Channel &ch, UInt32 cmd, void *cmdArgs, void *cmdStatusArgs);
    Int32 remove(const Channel &ch);
    Int32 queue(const Channel &ch, TRLX_FrameList *frameList, UInt32 streamId);
    Int32 processFrames(const Channel &ch, TRLX_ProcessList *processList);
    Int32 getProcessedFrames(const Channel &ch, TRLX_ProcessList *processList, UInt32 timeout);
    Int32 dequeue(const Channel &ch, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeout = 0u);

    /* ---------------------------------------------------- completions */
    /* Completions (firmware -> host) on eventId not yet cleared. */
    std::vector<sim::host::Event> completions(UInt32 eventId) const;
    /* Clears the oldest completion on eventId (lets the relay send the next). */
    bool clearCompletion(UInt32 eventId);

    UInt32 ctrlEvent() const { return ctrlEvent_; }

    /* A readable name of a command code. */
    static const char *commandName(UInt32 code);

private:
    void presetBlock(void *block, UInt32 size);
    Int32 runBlock(UInt32 eventId, JORV_PSrvTrlxCmdOverlay_t *block, const char *what);

    UInt32 ctrlEvent_;
    std::function<void(const std::string &)> out_;
};

/* A display-controller configuration in host memory: bypass path 0
 * through the video compositor to HDMI at 1080P60 (user edges 5->1, 1->14,
 * 17->22). */
Jorv_DcConfig *bp0ToHdmiConfig();

/* Declares (again) the host's shared memory the platform's window. */
void installHostMemHook();

} // namespace sim

#endif
