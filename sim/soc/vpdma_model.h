/*
 * Model of the VPDMA register block and its list manager, and of the
 * subsystem's top-level clock-control block (CLKC registers).
 *
 * VPDMA: list-manager ready after a microcode load, list posting and per
 * list busy bits, stop, sync-on-register release, list-complete status and
 * interrupts (through the interrupt wrapper model), the debug read-back of
 * consumed descriptors, client debug words, and a descriptor interpreter:
 * a posted list is walked; address-data configuration descriptors apply
 * their register overlay to the register models through the bus; control
 * descriptors act; data descriptors are logged; outbound descriptors with
 * write-back write their completion record.
 *
 * Top level: the data-path select registers apply tagged words to the
 * tagged field only (reads give the applied selects); setting the VPDMA
 * reset bit resets the engine.
 */
#ifndef SIM_VPDMA_MODEL_H
#define SIM_VPDMA_MODEL_H

#include <functional>
#include <map>
#include <vector>

#include "sim/core/bus.h"
#include "tarnos/tarnos_std.h"

namespace sim {

/* One descriptor of a posted list, decoded. */
struct VpdmaDesc {
    enum Kind { InData, OutData, Config, Dummy, Control, Unknown };
    Kind kind = Unknown;
    UInt32 offset = 0;        /* bytes from the start of the list */
    UInt32 words[8] = {};
    UInt32 size = 16;         /* bytes the descriptor (and a direct payload) take */
    UInt32 type = 0;          /* word 3 bits 31..27 */
    /* data descriptors */
    UInt32 channel = 0, nextChannel = 0, direction = 0, dataType = 0, address = 0, fieldId = 0;
    UInt32 transferWidth = 0, transferHeight = 0, frameWidth = 0, frameHeight = 0, startX = 0, startY = 0;
    UInt32 lineStride = 0, memType = 0, mosaicMode = 0, dropData = 0, writeDesc = 0, outDescAddress = 0;
    UInt32 priority = 0, notify = 0, oneD = 0, oddSkip = 0, evenSkip = 0;
    /* configuration descriptors */
    UInt32 destination = 0, cfgClass = 0, direct = 0, payloadAddress = 0, payloadBytes = 0, destAddr = 0;
    UInt32 dataLength = 0;
    /* control descriptors */
    UInt32 ctrlType = 0, source = 0, event = 0, reloadAddr = 0, reloadBytes = 0;
    /* graphics region data descriptors (inbound data; words 6 and 7 of any
     * other inbound descriptor read as 0): region size and start are
     * frameWidth/frameHeight and startX/startY */
    UInt32 regionPriority = 0, regionAttr = 0, bbAlpha = 0, blendAlpha = 0;
    UInt32 blendType = 0, transEnable = 0, transMask = 0, transColor = 0;
};

struct VpdmaPostedList {
    UInt32 listNum = 0;
    UInt32 listType = 0;
    UInt32 address = 0;
    UInt32 sizeBytes = 0;
    UInt32 tick = 0;
    std::vector<VpdmaDesc> descs;   /* the list as posted (reloads not followed) */
};

/* What one list did from one sync-on-register release (or its post) to
 * the next sync-on-register wait: one descriptor set of a display list. */
struct VpdmaScanOut {
    struct Fetch {
        UInt32 channel, address, fieldId;
    };
    UInt32 list = 0;
    UInt32 tick = 0;          /* of its send interrupt (else of its start) */
    Int32 siSource = -1;      /* the send interrupt it raised, -1 none */
    std::vector<Fetch> fetches;                         /* data descriptors */
    std::vector<std::pair<UInt32, UInt32>> regWrites;   /* configuration descriptors: address, value */
};

/* Something the interpreter did. */
struct VpdmaAction {
    enum Kind { RegWrite, SendInterrupt, Abort, ClientIntChange, LmFid, SyncWait, Reload, DataDesc, WriteBack, BlockSet, Sync };
    Kind kind;
    UInt32 list;
    UInt32 a;   /* address / source / channel / client (Sync: the control type) */
    UInt32 b;   /* value / event (Sync: the channel, list bits or cycles) */
};

/* A processing path behind the VPDMA (noise filter, scaler, deinterlacer):
 * sees every data, configuration and control descriptor a list runs, in order, and may
 * read and write memory. reg(addr) answers a register as it stands at this
 * point of the list (overlays the list applied so far included). */
class VpdmaPathModel {
public:
    virtual ~VpdmaPathModel() = default;
    virtual void onDescriptor(UInt32 list, const VpdmaDesc &d, const std::function<UInt32(UInt32)> &reg) = 0;
    /* A list starts running (its own state, if any, starts over). */
    virtual void onListStart(UInt32 list) { (void)list; }
    /* Virtual time the path takes for what list n moved in the run that
     * reached its end (asked once then): the list stays busy that long and
     * raises its send interrupts and list complete after it. 0: none. */
    virtual UInt32 takeBusyTicks(UInt32 list) { (void)list; return 0u; }
};

/* Where outbound data descriptors go when a video input is modelled: the
 * sink says whether the descriptor's channel took it (a bit of the post's
 * consumption mask) and writes the data and completion record itself. */
class VpdmaOutboundSink {
public:
    virtual ~VpdmaOutboundSink() = default;
    virtual bool offer(const VpdmaDesc &d) = 0;
    virtual void abort(UInt32 channel) = 0;
    virtual void beforeStatusRead() = 0;
    /* An interrupt-change control descriptor ran: the client interrupt of
     * the source's channel fires every lineCount lines. */
    virtual void clientIntChange(UInt32 channel, UInt32 lineCount)
    {
        (void)channel;
        (void)lineCount;
    }
};

class VpdmaModel : public RegModel {
public:
    static constexpr UInt32 BASE = 0x4810D000u;
    static constexpr UInt32 SIZE = 0x400u;
    static constexpr UInt32 NUM_LISTS = 8u;
    static constexpr UInt32 PID_VERSION = 0x00A20100u;

    enum class Timing { Immediate, AfterPolls, Stepped };
    /* How a list runs. Display: it pauses after 64 reloads or at a reload back
     * to an address it already ran in this step (the next frame), and goes on
     * at frameTick(). MemToMem: it runs to its end in one step (up to the
     * descriptor bound); a reload back to an address already run in this step
     * is a loop: reported as an error (which fails a test), the list hangs. */
    enum class ListMode { Display, MemToMem };

    VpdmaModel();
    UInt32 read(UInt32 offset) override;
    void write(UInt32 offset, UInt32 value) override;
    void reset() override;

    /* --------------------------------------------------------- control */
    /* Completion of posted lists: at once, after n reads of LIST_STAT_SYNC, or at frameTick(). */
    void setTiming(Timing t, UInt32 polls = 0u) { timing_ = t; pollsToComplete_ = polls; }
    /* Mode of list n (Display at power-on). */
    void setListMode(UInt32 n, ListMode m) { lists_[n].mode = m; }
    ListMode listMode(UInt32 n) const { return lists_[n].mode; }
    /* With immediate timing: a posted list stays busy for this many ticks of
     * virtual time and then runs (0, the power-on value: at once), so that
     * requests can queue behind a running list. */
    void setCompletionDelay(UInt32 ticks) { completionDelay_ = ticks; }
    /* Runs every busy list one step (stepped timing and paused lists). */
    void frameTick();
    /* Microcode: running at power-on or not; reads of LIST_ATTR until ready after a load. */
    void setFirmwareRunning(bool on) { fwRunning_ = on; }
    void setFirmwareLoadPolls(UInt32 polls) { fwLoadPolls_ = polls; }
    /* Engine reset (the top level's VPDMA reset bit). */
    void engineReset();

    /* ---------------------------------------------------------- faults */
    void setNeverReady(bool on) { neverReady_ = on; }          /* list manager never ready */
    void setFirmwareNeverStarts(bool on) { fwNeverStarts_ = on; }
    /* Keeps list n busy: it never completes; with ignoreStop also stop requests fail. */
    void forceBusy(UInt32 n, bool ignoreStop);
    void releaseBusy(UInt32 n);
    /* PID bit 15 stays set for this many reads after each LIST_ADDR write. */
    void setListAddrTakePolls(UInt32 polls) { addrTakePolls_ = polls; }
    /* Consumed-descriptor answer for list n (e.g. 0xFE, 0xFF); overrides the walk's own. */
    void setConsumedMask(UInt32 n, UInt32 mask) { consumedOverride_[n] = mask; }
    /* What PID reads after the list number alone is written to it (the
     * second status read after a 0xFE or 0xFF answer). */
    void setSecondDeadRead(UInt32 n, UInt32 value) { secondDeadRead_[n] = value; }
    /* Completion record contents per channel for outbound write-back. */
    void setCaptureResult(UInt32 channel, UInt32 width, UInt32 height, UInt32 fid);
    /* Outbound descriptors go to the sink (NULL: taken at once, completion
     * record written at post time). */
    void setOutboundSink(VpdmaOutboundSink *sink) { sink_ = sink; }
    /* Four debug words a client answers through VPI_CTL_DATA. */
    void setClientDebug(UInt32 client, const UInt32 words[4]);

    /* ------------------------------------------------------- observation */
    const std::vector<VpdmaPostedList> &posts() const { return posts_; }
    std::vector<VpdmaPostedList> postsOf(UInt32 list) const;
    const std::vector<VpdmaAction> &actions() const { return actions_; }
    std::vector<VpdmaAction> actionsOf(VpdmaAction::Kind k) const;
    bool firmwareRunning() const { return fwRunning_; }
    UInt32 loadedImage() const { return loadedImage_; }
    UInt32 engineResets() const { return resets_; }
    bool listBusy(UInt32 n) const { return lists_[n].busy; }
    UInt32 completions(UInt32 n) const { return lists_[n].completions; }
    UInt32 stopRequests(UInt32 n) const { return lists_[n].stops; }
    /* Memory-to-memory lists that looped (and hang). */
    UInt32 loops(UInt32 n) const { return lists_[n].loops; }

    /* Display lists: one record per list and set run, in order. */
    const std::vector<VpdmaScanOut> &scanOut() const { return scanOut_; }
    std::vector<VpdmaScanOut> scanOutOf(UInt32 list) const;
    /* List-manager field ids 0 to 2. */
    UInt32 lmFid(UInt32 k) const { return lmFid_[k % 3u]; }
    /* A frame-start source changed its field id (frame clocks: the
     * encoder's event 0 to 3): sync-on-client waits on it go on. */
    void sourceChanged(UInt32 fsEvent, UInt32 fid);
    /* True while list n waits at a sync-on-client or sync-on-register descriptor. */
    bool waitingOnClient(UInt32 n) const { return lists_[n].waitingSoc; }
    bool waitingOnRegister(UInt32 n) const { return lists_[n].waitingSync; }
    /* Path models (not owned; they stay across resets). */
    void addPathModel(VpdmaPathModel *m);
    /* Off: posts, actions and scan-outs are not recorded (what the model
     * does is the same; the fuzz target reads none of them). On at power-on. */
    void setRecording(bool on) { recording_ = on; }

    /* Decodes the descriptors in [addr, addr + bytes) of host memory. */
    static std::vector<VpdmaDesc> decode(UInt32 addr, UInt32 bytes);

    /* The model's state for a snapshot of the simulation (sim/core/snapshot.h):
     * its logs are cut back, not copied. */
    std::function<void()> saveState();

private:
    struct ListState {
        bool busy = false;
        bool forced = false;
        bool ignoreStop = false;
        bool waitingSync = false;
        UInt32 syncOn = 0;         /* list number whose sync bit it waits for */
        UInt32 pc = 0;             /* next descriptor address */
        UInt32 end = 0;
        UInt32 pollsLeft = 0;
        UInt32 consumed = 0;
        UInt32 descIndex = 0;
        UInt32 completions = 0;
        UInt32 stops = 0;
        /* sync on client: the frame-start source and the field id it waits for */
        bool waitingSoc = false;
        UInt32 socSource = 0;
        UInt32 socFid = 0;
        /* descriptors (and payloads) fetched since the last sync release:
         * address and word count of each, their words one after another
         * (one store: a walk allocates nothing once it has grown) */
        std::vector<std::pair<UInt32, UInt32>> fetchedAt;
        std::vector<UInt32> fetchedWords;
        Int32 scanIdx = -1;        /* the open scan-out record */
        ListMode mode = ListMode::Display;
        bool looped = false;       /* hangs until stopped or reset */
        UInt32 loops = 0;
        UInt32 postSeq = 0;        /* tells a delayed run which post it belongs to */
        bool finishing = false;    /* walked to its end; the path's time still runs */
    };
    struct Capture {
        UInt32 width = 720, height = 480, fid = 0;
    };

    void post(UInt32 n, UInt32 type, UInt32 addr, UInt32 bytes);
    /* Runs list n until it ends, waits, or hits the reload bound; then completes it when done. */
    void run(UInt32 n);
    void complete(UInt32 n);
    /* The executing set's fetched descriptors must not have changed. */
    void checkFetched(UInt32 n);
    void openScan(UInt32 n);
    UInt32 sourceOf(UInt32 channel);
    void applyOverlay(UInt32 n, UInt32 payload, UInt32 bytes, std::vector<std::pair<UInt32, UInt32>> &writes);
    void noteFetched(ListState &l, UInt32 addr, UInt32 bytes);
    void record(const VpdmaAction &a)
    {
        if (recording_) {
            actions_.push_back(a);
        }
    }

    Timing timing_ = Timing::Immediate;
    UInt32 pollsToComplete_ = 0;
    UInt32 completionDelay_ = 0;
    bool fwRunning_ = false;
    bool fwLoading_ = false;
    UInt32 fwLoadPolls_ = 2;
    UInt32 fwLoadLeft_ = 0;
    bool fwNeverStarts_ = false;
    bool neverReady_ = false;
    UInt32 loadedImage_ = 0;
    UInt32 resets_ = 0;
    UInt32 addrTakePolls_ = 0;
    UInt32 addrTakeLeft_ = 0;
    UInt32 pidRequest_ = 0;
    UInt32 syncBits_ = 0;
    UInt32 vpiClient_ = 0;
    UInt32 vpiIndex_ = 0;
    bool running_ = false;       /* inside run(): no nested walks */
    ListState lists_[NUM_LISTS];
    std::map<UInt32, UInt32> consumedOverride_;
    std::map<UInt32, UInt32> secondDeadRead_;
    VpdmaOutboundSink *sink_ = nullptr;
    bool deadAsked_[NUM_LISTS] = {};
    std::map<UInt32, Capture> capture_;
    std::map<UInt32, std::vector<UInt32>> clientDebug_;
    std::vector<VpdmaPostedList> posts_;
    std::vector<VpdmaAction> actions_;
    std::vector<VpdmaScanOut> scanOut_;
    UInt32 logEpoch_ = 0u; /* the three logs only grow until a reset */
    bool recording_ = true;
    UInt32 lmFid_[3] = {0, 0, 0};
    std::vector<std::pair<UInt32, UInt32>> pendingSources_;   /* LM-FID changes made inside a run */
    std::vector<VpdmaPathModel *> pathModels_;
};

class JorvTopModel : public RegModel {
public:
    static constexpr UInt32 BASE = 0x48100000u;
    static constexpr UInt32 SIZE = 0x300u;
    static constexpr UInt32 CLKC_RST = 0x104u;
    static constexpr UInt32 CLKC_DPS = 0x108u;
    static constexpr UInt32 CLKC_VIP0DPS = 0x10Cu;
    static constexpr UInt32 CLKC_VIP1DPS = 0x110u;
    static constexpr UInt32 CLKC_VENC_ENA = 0x118u;

    JorvTopModel();
    void write(UInt32 offset, UInt32 value) override;
    void reset() override;

    /* The applied selects of a data-path select register (no tag bits). */
    UInt32 dps(UInt32 offset) const { return peek(offset); }
    /* Field mask that tag t updates in CLKC_DPS (vip false) or a VIP select (vip true); 0 for all fields. */
    static UInt32 tagMask(bool vip, UInt32 tag);
};

/* The DMA check (tarnos_host::dmaCheck) of the 32-byte completion record
 * an outbound descriptor has written at addr. */
void vpdmaCheckWriteBack(const char *engine, UInt32 channel, UInt32 addr);

/* The models, created and attached to the bus on first use; reset at power-on reset. */
VpdmaModel &vpdma();
JorvTopModel &jorvTop();

} // namespace sim

#endif
