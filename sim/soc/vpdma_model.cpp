/*
 * VPDMA and top-level register block models.
 */
#include "sim/soc/vpdma_model.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "hal/regs/jorvhal_vpdmaRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"
#include "sim/soc/frame_clock.h"
#include "sim/soc/intc_model.h"
#include "tarnos/host/tarnos_host.h"

namespace sim {

namespace {

constexpr UInt32 PID = JORVHAL_VPDMA_PID_OFFSET;
constexpr UInt32 LIST_ADDR = JORVHAL_VPDMA_LIST_ADDR_OFFSET;
constexpr UInt32 LIST_ATTR = JORVHAL_VPDMA_LIST_ATTR_OFFSET;
constexpr UInt32 LIST_STAT_SYNC = JORVHAL_VPDMA_LIST_STAT_SYNC_OFFSET;
constexpr UInt32 VPI_CTL_ADDRESS = JORVHAL_VPDMA_VPI_CTL_ADDRESS_OFFSET;
constexpr UInt32 VPI_CTL_DATA = JORVHAL_VPDMA_VPI_CTL_DATA_OFFSET;
constexpr UInt32 INT0_LIST0_STAT = JORVHAL_VPDMA_INT0_LIST0_INT_STAT_OFFSET;
constexpr UInt32 SUBSYSTEM_BASE = 0x48100000u;
// Also the most descriptors decode() returns for one list.
constexpr UInt32 MAX_DESCS_PER_RUN = 16384u;
/* Bounds one step of a list; a display list's set (up to 70 client blocks
 * and its control blocks) runs whole within it. */
constexpr UInt32 MAX_RELOADS_PER_RUN = 1024u;
// The first of three consecutive frame-start events: field id k of the list manager is reported as
// event 4 + k, so 4, 5 and 6.
constexpr UInt32 FS_EVENT_LM_FID0 = 4u;
// Upper half of a PID write that turns the following PID reads into a consumption query. The low
// three bits name the list: 0xDEAD0002 asks about list 2.
constexpr UInt32 DEAD_REQ = 0xDEAD0000u;

inline const UInt32 *mem(UInt32 addr) { return static_cast<const UInt32 *>(Jorv_addrToPtr(addr)); }


/* Words 2 and 3 of a freed block read as the heap's poison. */
bool isPoison(UInt32 addr)
{
    const UInt32 *w = mem(addr);
    // Both words must match, so live data that happens to hold the pattern in one word is not
    // reported.
    return w[2] == kFreedMemoryPoison && w[3] == kFreedMemoryPoison;
}

// Only reports; whether the list ends or goes on is up to the caller.
void detect(const char *what, UInt32 list, UInt32 addr)
{
    char msg[160];
    snprintf(msg, sizeof msg, "vpdma model: list %u %s (0x%08x)", list, what, addr);
    tarnos_host::reportError(msg);
}

/* Bits a pixel of one line of a data descriptor's buffer, by the kind of
 * its channel: graphics regions, stencils and palettes (the palette's
 * transfer width counts bytes), motion vectors, else video planes. */
UInt32 bitsPerPixel(UInt32 channel, UInt32 dataType)
{
    if ((channel >= JORVHAL_VPDMA_CHANNEL_GRPX0) && (channel <= JORVHAL_VPDMA_CHANNEL_GRPX2)) {
        // Type 50 becomes 34 and so counts 4 bits, like the type 16 below it. The tests then run
        // from the highest codes down, so their order matters: 40 and up 1 bit, 36 to 39 2 bits,
        // 34 and 35 4 bits, 32 8 bits. What is left is told by its low four bits.
        const UInt32 t = (dataType >= 48u) ? (dataType - 16u) : dataType; /* the BGRA32 palettes' bitmaps */
        if (t >= 40u) {
            return 1u;
        }
        if (t >= 36u) {
            return 2u;
        }
        if (t >= 34u) {
            return 4u;
        }
        if (t == 32u) {
            return 8u;
        }
        switch (t & 15u) {
        case JORVHAL_VPDMA_CHANDT_ARGB6666:
        case JORVHAL_VPDMA_CHANDT_RGB888:
        case JORVHAL_VPDMA_CHANDT_RGBA6666:
            return 24u;
        case JORVHAL_VPDMA_CHANDT_ARGB8888:
        case JORVHAL_VPDMA_CHANDT_RGBA8888:
            return 32u;
        default:
            return 16u;
        }
    }
    if ((channel >= JORVHAL_VPDMA_CHANNEL_STENCIL0) && (channel <= JORVHAL_VPDMA_CHANNEL_STENCIL2)) {
        return 1u;
    }
    if ((channel >= JORVHAL_VPDMA_CHANNEL_CLUT0) && (channel <= JORVHAL_VPDMA_CHANNEL_CLUT2)) {
        return 8u;
    }
    if ((channel >= JORVHAL_VPDMA_CHANNEL_PRI_MV0) && (channel <= JORVHAL_VPDMA_CHANNEL_PRI_MV0 + 4u)) {
        return 4u;
    }
    switch (dataType) {
    case JORVHAL_VPDMA_CHANDT_YC422:
    case JORVHAL_VPDMA_CHANDT_C444:
    case JORVHAL_VPDMA_CHANDT_YCb422:
    case JORVHAL_VPDMA_CHANDT_CY422:
    case JORVHAL_VPDMA_CHANDT_CbY422:
        return 16u;
    case JORVHAL_VPDMA_CHANDT_YC420:
        return 12u;
    case JORVHAL_VPDMA_CHANDT_YC444:
        return 24u;
    default:
        return 8u; /* one plane of luma, or chroma pairs of two pixels */
    }
}

// Turns one descriptor in memory into its fields and touches no model state, so decode() and run()
// share it. Fields that do not apply to the type keep the defaults of VpdmaDesc.
VpdmaDesc decodeOne(UInt32 addr, UInt32 offset)
{
    VpdmaDesc d;
    d.offset = offset;
    const UInt32 *w = mem(addr);
    // Four words are common to all types. The next four are read only for a data descriptor, since
    // a shorter one may be the last thing in its list.
    for (UInt32 i = 0; i < 4; i++) {
        d.words[i] = w[i];
    }
    d.type = JorvHal_VpdmaDescType::get(w[3]);
    if (JORVHAL_VPDMA_DESC_TYPE_DATA == d.type) {
        for (UInt32 i = 4; i < 8; i++) {
            d.words[i] = w[i];
        }
        d.size = 32;
        d.direction = JorvHal_VpdmaDdDirection::get(w[3]);
        d.kind = d.direction ? VpdmaDesc::OutData : VpdmaDesc::InData;
        d.channel = JorvHal_VpdmaDdChannel::get(w[3]);
        d.nextChannel = JorvHal_VpdmaDdNextChannel::get(w[3]);
        d.memType = JorvHal_VpdmaDdMemType::get(w[3]);
        d.mosaicMode = JorvHal_VpdmaDdMosaicMode::get(w[3]);
        d.dataType = JorvHal_VpdmaDdDataType::get(w[0]);
        d.lineStride = JorvHal_VpdmaDdLineStride::get(w[0]);
        d.fieldId = JorvHal_VpdmaDdFieldId::get(w[0]);
        d.priority = JorvHal_VpdmaDdPriority::get(w[3]);
        d.notify = JorvHal_VpdmaDdNotify::get(w[0]);
        d.oneD = JorvHal_VpdmaDdOneD::get(w[0]);
        d.oddSkip = JorvHal_VpdmaDdOddSkip::get(w[0]);
        d.evenSkip = JorvHal_VpdmaDdEvenSkip::get(w[0]);
        d.address = w[2];
        // From word 4 on, the two directions use the same bits for different things: an inbound
        // descriptor describes the frame and the region, an outbound one the completion record and
        // the size limits.
        if (d.kind == VpdmaDesc::InData) {
            d.transferWidth = JorvHal_VpdmaDdHigh16::get(w[1]);
            d.transferHeight = JorvHal_VpdmaDdLow16::get(w[1]);
            d.frameWidth = JorvHal_VpdmaDdHigh16::get(w[4]);
            d.frameHeight = JorvHal_VpdmaDdLow16::get(w[4]);
            d.startX = JorvHal_VpdmaDdHigh16::get(w[5]);
            d.startY = JorvHal_VpdmaDdLow16::get(w[5]);
            d.regionPriority = JorvHal_VpdmaRdRegionPriority::get(w[6]);
            d.regionAttr = JorvHal_VpdmaRdRegionAttr::get(w[6]);
            d.bbAlpha = JorvHal_VpdmaRdBbAlpha::get(w[6]);
            d.blendAlpha = JorvHal_VpdmaRdBlendAlpha::get(w[6]);
            d.blendType = JorvHal_VpdmaRdBlendType::get(w[7]);
            d.transEnable = JorvHal_VpdmaRdEnableTrans::get(w[7]);
            d.transMask = JorvHal_VpdmaRdTransMask::get(w[7]);
            d.transColor = JorvHal_VpdmaRdTransColor::get(w[7]);
        } else {
            d.dropData = JorvHal_VpdmaOdDropData::get(w[4]);
            d.writeDesc = JorvHal_VpdmaOdWriteDesc::get(w[4]);
            // The field holds the address without its low bits; shifting it back gives the byte
            // address.
            d.outDescAddress = JorvHal_VpdmaOdOutDescAddr::get(w[4]) << JorvHal_VpdmaOdOutDescAddr::SHIFT;
        }
    } else if (JORVHAL_VPDMA_DESC_TYPE_CONFIG == d.type) {
        d.destination = JorvHal_VpdmaCdDestination::get(w[3]);
        d.cfgClass = JorvHal_VpdmaCdClass::get(w[3]);
        d.direct = JorvHal_VpdmaCdDirect::get(w[3]);
        // Counted in units of 16 bytes: a length of 3 is 48 bytes. A direct payload follows the
        // 16-byte header inside the list, any other lies at the address in word 2.
        d.payloadBytes = JorvHal_VpdmaCdPayloadLength::get(w[3]) * 16u;
        d.payloadAddress = d.direct ? (addr + 16u) : w[2];
        d.destAddr = w[0];
        d.dataLength = JorvHal_VpdmaCdDataLength::get(w[1]);
        // An empty direct block of this form only fills space. As a Dummy it is counted by run()
        // as consumed but is not shown to the path models and has no effect.
        d.kind = (d.direct && d.payloadBytes == 0 && d.cfgClass == 1 && d.destination == 0 && w[0] == 0)
                     ? VpdmaDesc::Dummy
                     : VpdmaDesc::Config;
        // The step to the next descriptor: 64 bytes for a direct payload of 48, but 16 when the
        // payload lies elsewhere.
        d.size = 16u + (d.direct ? d.payloadBytes : 0u);
    } else if (JORVHAL_VPDMA_DESC_TYPE_CONTROL == d.type) {
        d.kind = VpdmaDesc::Control;
        d.ctrlType = JorvHal_VpdmaCtlType::get(w[3]);
        d.source = JorvHal_VpdmaCtlSource::get(w[3]);
        // Also kept as the channel, so that readers of d.channel can treat control and data
        // descriptors alike.
        d.channel = d.source;
        d.event = JorvHal_VpdmaCtlEvent::get(w[2]);
        d.reloadAddr = w[0];
        d.reloadBytes = JorvHal_VpdmaCtlListSize::get(w[1]) * 16u;
    }
    return d;
}

/* What the engine reads of an inbound data descriptor's buffer: its
 * transfer height in lines, each its transfer width of pixels, one line
 * every line stride times the line skip (a one-dimensional buffer: the
 * lines back to back). */
void checkInbound(UInt32 list, const VpdmaDesc &d)
{
    // Computed in 64 bits and rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, hence 3
    // bytes.
    const UInt64 bits = static_cast<UInt64>(d.transferWidth) * bitsPerPixel(d.channel, d.dataType);
    const UInt32 lineBytes = static_cast<UInt32>((bits + 7u) / 8u);
    const UInt64 stride = (0u != d.oneD) ? lineBytes : static_cast<UInt64>(d.lineStride) * (d.oddSkip + 1u);
    char who[96];
    snprintf(who, sizeof who, "vpdma list %u, inbound channel %u (data type %u)", static_cast<unsigned>(list),
             static_cast<unsigned>(d.channel), static_cast<unsigned>(d.dataType));
    tarnos_host::dmaCheck(who, false, d.address, stride, lineBytes, d.transferHeight);
}

/* A configuration descriptor's payload where it is not in the list. */
void checkPayload(UInt32 list, const VpdmaDesc &d)
{
    if ((0u != d.direct) || (0u == d.payloadBytes)) {
        return;
    }
    char who[96];
    snprintf(who, sizeof who, "vpdma list %u, configuration payload (destination %u)", static_cast<unsigned>(list),
             static_cast<unsigned>(d.destination));
    tarnos_host::dmaCheck(who, false, d.payloadAddress, d.payloadBytes, d.payloadBytes, 1u);
}

} // namespace

// Shared by this model and the video input model, which both call it before they write the 32-byte
// record, so a bad address is reported ahead of the access.
void vpdmaCheckWriteBack(const char *engine, UInt32 channel, UInt32 addr)
{
    char who[96];
    snprintf(who, sizeof who, "%s, completion record of channel %u", engine, static_cast<unsigned>(channel));
    tarnos_host::dmaCheck(who, true, addr, 32u, 32u, 1u);
}

VpdmaModel::VpdmaModel() : RegModel("vpdma", BASE, SIZE) {}

// Lists the descriptors of one block without executing them. Reloads are not followed, and address
// 0 gives an empty result.
std::vector<VpdmaDesc> VpdmaModel::decode(UInt32 addr, UInt32 bytes)
{
    std::vector<VpdmaDesc> out;
    if (addr == 0u) {
        return out;
    }
    UInt32 off = 0;
    while (off + 16u <= bytes && out.size() < MAX_DESCS_PER_RUN) {
        VpdmaDesc d = decodeOne(addr + off, off);
        // A descriptor cut off by the end of the list is left out. A configuration block is kept
        // even if its payload runs past the end; the offset is then beyond the size and the loop
        // stops.
        if (off + d.size > bytes && d.kind != VpdmaDesc::Config) {
            break;
        }
        out.push_back(d);
        off += d.size;
    }
    return out;
}

// Returns to the power-on state, including what tests have set: timing, forced answers, capture
// results. The outbound sink and the path models are not touched, so they stay registered.
void VpdmaModel::reset()
{
    RegModel::reset();
    timing_ = Timing::Immediate;
    pollsToComplete_ = 0;
    completionDelay_ = 0;
    fwRunning_ = false;
    fwLoading_ = false;
    fwLoadPolls_ = 2;
    fwLoadLeft_ = 0;
    fwNeverStarts_ = false;
    neverReady_ = false;
    loadedImage_ = 0;
    resets_ = 0;
    addrTakePolls_ = 0;
    addrTakeLeft_ = 0;
    pidRequest_ = 0;
    syncBits_ = 0;
    vpiClient_ = 0;
    vpiIndex_ = 0;
    running_ = false;
    for (ListState &l : lists_) {
        l = ListState();
    }
    consumedOverride_.clear();
    secondDeadRead_.clear();
    for (bool &b : deadAsked_) {
        b = false;
    }
    capture_.clear();
    clientDebug_.clear();
    posts_.clear();
    actions_.clear();
    scanOut_.clear();
    // The emptied logs get a new epoch; a later restore passes it to putBackLog() beside the saved
    // one, to tell these logs from those of the snapshot.
    logEpoch_ = newLogEpoch();
    recording_ = true;
    for (UInt32 &f : lmFid_) {
        f = 0;
    }
    pendingSources_.clear();
}

// The block's own reset, reached through the top-level reset register. The firmware has to be
// loaded again afterwards, while test settings and logs stay. Each list keeps its mode and loop
// count; its progress and completion count start anew.
void VpdmaModel::engineReset()
{
    resets_++;
    fwRunning_ = false;
    fwLoading_ = false;
    syncBits_ = 0;
    for (ListState &l : lists_) {
        bool forced = l.forced, ignore = l.ignoreStop;
        const ListMode mode = l.mode;
        const UInt32 loops = l.loops, seq = l.postSeq;
        l = ListState();
        l.mode = mode;
        l.loops = loops;
        // Moved on, not cleared: timers set before the reset compare this number and do nothing
        // when it differs. If it went back to 0, an old timer could finish a list posted later.
        l.postSeq = seq + 1u;
        /* A list forced busy models a hang the reset does not cure only when it ignores stops. */
        if (forced && ignore) {
            l.busy = l.forced = l.ignoreStop = true;
        }
    }
}

// A forced list ignores new posts, because it is busy, and is passed over by polls, completion
// timers and frame ticks. It ends by releaseBusy(), or by a stop or a reset unless ignoreStop is
// set.
void VpdmaModel::forceBusy(UInt32 n, bool ignoreStop)
{
    lists_[n].busy = true;
    lists_[n].forced = true;
    lists_[n].ignoreStop = ignoreStop;
    lists_[n].pc = lists_[n].end = 0;
}

// The list just becomes idle: no completion is counted, and no status bit or interrupt is raised.
void VpdmaModel::releaseBusy(UInt32 n)
{
    lists_[n].forced = false;
    lists_[n].ignoreStop = false;
    lists_[n].busy = false;
}

// Used by run() for the completion record when no outbound sink is registered; with a sink, the
// sink writes the size and field id.
void VpdmaModel::setCaptureResult(UInt32 channel, UInt32 width, UInt32 height, UInt32 fid)
{
    capture_[channel] = Capture{width, height, fid};
}

void VpdmaModel::setClientDebug(UInt32 client, const UInt32 words[4])
{
    clientDebug_[client] = std::vector<UInt32>(words, words + 4);
}

void VpdmaModel::addPathModel(VpdmaPathModel *m)
{
    // Registering twice has no effect, or the model would see every descriptor twice. The pointer
    // is kept, so the model must outlive this one.
    for (VpdmaPathModel *p : pathModels_) {
        if (p == m) {
            return;
        }
    }
    pathModels_.push_back(m);
}

// Covers the posts made while recording was on, as copies in the order of posting.
std::vector<VpdmaPostedList> VpdmaModel::postsOf(UInt32 list) const
{
    std::vector<VpdmaPostedList> out;
    for (const VpdmaPostedList &p : posts_) {
        if (p.listNum == list) {
            out.push_back(p);
        }
    }
    return out;
}

std::vector<VpdmaAction> VpdmaModel::actionsOf(VpdmaAction::Kind k) const
{
    std::vector<VpdmaAction> out;
    for (const VpdmaAction &a : actions_) {
        if (a.kind == k) {
            out.push_back(a);
        }
    }
    return out;
}

UInt32 VpdmaModel::read(UInt32 offset)
{
    switch (offset) {
    case PID: {
        // The sink first brings its time up to now. The answer carries only the first eight
        // descriptors of the mask, although 32 are kept, and a value set by a test takes
        // precedence.
        if ((pidRequest_ & 0xFFFF0000u) == DEAD_REQ) {
            UInt32 n = pidRequest_ & 7u;
            if (nullptr != sink_) {
                sink_->beforeStatusRead();
            }
            auto it = consumedOverride_.find(n);
            UInt32 mask = (it != consumedOverride_.end()) ? it->second : lists_[n].consumed;
            return DEAD_REQ | (mask & 0xFFu);
        }
        if ((pidRequest_ < NUM_LISTS) && deadAsked_[pidRequest_]) {
            /* The list number alone right after a consumption read: the
             * second status read. Bit 1 set keeps a 0xFE or 0xFF answer
             * as it was, unless a test set the read. */
            auto it = secondDeadRead_.find(pidRequest_);
            return (it != secondDeadRead_.end()) ? it->second : 0x02u;
        }
        UInt32 v = PID_VERSION | (fwRunning_ ? JorvHal_VpdmaPidFwRunning::MASK : 0u);
        // After an address write the busy bit shows for addrTakePolls_ reads: with 3, three reads
        // report it and the fourth does not.
        if (addrTakeLeft_ > 0u) {
            addrTakeLeft_--;
            v |= JorvHal_VpdmaPidListBusy::MASK;
        }
        return v;
    }
    case LIST_ATTR: {
        // Loading advances by reads of this register, not by time. With 2 polls the first read
        // still says not ready; the second starts the firmware and already reports ready.
        if (fwLoading_ && !fwNeverStarts_) {
            if (fwLoadLeft_ > 0u) {
                fwLoadLeft_--;
            }
            if (fwLoadLeft_ == 0u) {
                fwLoading_ = false;
                fwRunning_ = true;
            }
        }
        // The ready bit is worked out anew at each read, whatever was last written to it.
        UInt32 v = peek(LIST_ATTR) & ~JorvHal_VpdmaListAttrRdy::MASK;
        return v | ((fwRunning_ && !neverReady_) ? JorvHal_VpdmaListAttrRdy::MASK : 0u);
    }
    case LIST_STAT_SYNC: {
        // Collected before any list runs below, so the poll that completes a list still shows it
        // busy and the next one shows it idle.
        UInt32 v = 0;
        for (UInt32 n = 0; n < NUM_LISTS; n++) {
            if (lists_[n].busy) {
                v |= 1u << (16u + n);
            }
        }
        // Not while a list is being run: a status read made from inside a step must not start
        // another.
        if (timing_ == Timing::AfterPolls && !running_) {
            for (UInt32 n = 0; n < NUM_LISTS; n++) {
                ListState &l = lists_[n];
                // The countdown stands last in the condition, so polls count only for lists able
                // to go on. It stops at 0, which makes run() happen once per countdown.
                if (l.busy && !l.forced && !l.waitingSync && l.pollsLeft > 0u && --l.pollsLeft == 0u) {
                    run(n);
                }
            }
        }
        return v | syncBits_;
    }
    case VPI_CTL_DATA: {
        auto it = clientDebug_.find(vpiClient_);
        // Successive reads step through the client's four words and start over after the fourth. A
        // client without set words reads as 0.
        UInt32 v = (it != clientDebug_.end()) ? it->second[vpiIndex_ % 4u] : 0u;
        vpiIndex_++;
        return v;
    }
    default:
        return RegModel::read(offset);
    }
}

void VpdmaModel::write(UInt32 offset, UInt32 value)
{
    switch (offset) {
    case PID:
        for (UInt32 n = 0; n < NUM_LISTS; n++) {
            // Must come before the request is replaced, as it compares the old value with the new:
            // 0xDEAD0003 followed by 3 marks list 3. Any other sequence clears the marks.
            deadAsked_[n] = ((pidRequest_ & 0xFFFF0000u) == DEAD_REQ) && ((pidRequest_ & 7u) == n) && (value == n);
        }
        pidRequest_ = value;
        return;
    case LIST_ADDR:
        RegModel::write(offset, value);
        if (!fwRunning_) {
            /* With the list manager stopped, the address is a microcode image. */
            loadedImage_ = value;
            fwLoading_ = true;
            fwLoadLeft_ = fwLoadPolls_;
        } else {
            // The address is only stored here; the list starts with the later write to LIST_ATTR,
            // so the address has to come first.
            addrTakeLeft_ = addrTakePolls_;
        }
        return;
    case LIST_ATTR: {
        RegModel::write(offset, value);
        UInt32 n = JorvHal_VpdmaListAttrNum::get(value);
        if (JorvHal_VpdmaListAttrStop::get(value)) {
            // Counted even when the list ignores it, so tests can see the attempt.
            lists_[n].stops++;
            if (!lists_[n].ignoreStop) {
                lists_[n].busy = false;
                lists_[n].forced = false;
                lists_[n].waitingSync = false;
                lists_[n].waitingSoc = false;
                // The fetched descriptors are forgotten without a comparison: after a stop the
                // software may reuse their memory.
                lists_[n].fetchedAt.clear();
                lists_[n].fetchedWords.clear();
                lists_[n].scanIdx = -1;
                lists_[n].looped = false;
                /* A path's time still running ends with the list. */
                lists_[n].finishing = false;
                // Voids the completion timers of the stopped post. The stop itself raises no
                // completion.
                lists_[n].postSeq++;
            }
            return;
        }
        if (JorvHal_VpdmaListAttrDebug::get(value)) {
            return;   /* a debug list: the engine only reports */
        }
        if (!fwRunning_) {
            return;
        }
        // The type and size come from this write and the address from the last LIST_ADDR write.
        // The size counts units of 16 bytes.
        post(n, JorvHal_VpdmaListAttrType::get(value), peek(LIST_ADDR),
             JorvHal_VpdmaListAttrSize::get(value) * 16u);
        return;
    }
    case LIST_STAT_SYNC: {
        UInt32 bits = value & 0xFFu;
        // A bit that no list waits for stays set, and the next list to reach that sync passes
        // without stopping.
        syncBits_ |= bits;
        for (UInt32 n = 0; n < NUM_LISTS; n++) {
            ListState &l = lists_[n];
            if (l.busy && l.waitingSync && (syncBits_ & (1u << l.syncOn))) {
                // One release serves one list: with two waiting on the same bit, the lower number
                // takes it and the other waits on.
                syncBits_ &= ~(1u << l.syncOn);
                l.waitingSync = false;
                // The set that was on display is compared before run() fetches the next one, whose
                // descriptors would otherwise be mixed with it. The new scan record must be open
                // before run() for its fetches to land there.
                checkFetched(n);
                openScan(n);
                run(n);
            }
        }
        return;
    }
    case VPI_CTL_ADDRESS:
        RegModel::write(offset, value);
        vpiClient_ = JorvHal_VpdmaVpiCtlClient::get(value);
        vpiIndex_ = 0;
        return;
    case INT0_LIST0_STAT:
        // Writing a 1 clears the bit, a 0 leaves it.
        poke(offset, peek(offset) & ~value);
        return;
    default:
        RegModel::write(offset, value);
        return;
    }
}

void VpdmaModel::post(UInt32 n, UInt32 type, UInt32 addr, UInt32 bytes)
{
    ListState &l = lists_[n];
    if (l.busy) {
        return;   /* the hardware ignores a post to a busy list */
    }
    VpdmaPostedList p;
    p.listNum = n;
    p.listType = type;
    p.address = addr;
    p.sizeBytes = bytes;
    p.tick = sim::ticks();
    if (recording_) {
        // Decoded at the post, so the log shows the list as it was then, even if the software
        // rewrites the memory later.
        p.descs = decode(addr, bytes);
        posts_.push_back(p);
    }
    l.busy = true;
    l.pc = addr;
    l.end = addr + bytes;
    l.consumed = 0;
    l.descIndex = 0;
    l.waitingSync = false;
    l.waitingSoc = false;
    l.fetchedAt.clear();
    l.fetchedWords.clear();
    l.looped = false;
    l.finishing = false;
    // A new number for each accepted post lets a delayed timer recognise its own.
    l.postSeq++;
    openScan(n);
    if (timing_ == Timing::Immediate && completionDelay_ != 0u) {
        // The number is captured so that the timer acts only on this post. A list stopped, reset
        // or posted again in the meantime has another one.
        const UInt32 seq = l.postSeq;
        (void)tarnos_host::addModelTimer(sim::ticks() + completionDelay_, [this, n, seq] {
            if (lists_[n].busy && lists_[n].postSeq == seq && !lists_[n].forced && !lists_[n].waitingSync) {
                run(n);
            }
        });
    } else if (timing_ == Timing::Immediate) {
        run(n);
    } else if (timing_ == Timing::AfterPolls) {
        // 0 counts as 1, since a countdown that starts at 0 would never run the list. Under the
        // remaining timing nothing is scheduled here and the list waits for frameTick().
        l.pollsLeft = (pollsToComplete_ == 0u) ? 1u : pollsToComplete_;
    }
}

void VpdmaModel::frameTick()
{
    for (UInt32 n = 0; n < NUM_LISTS; n++) {
        ListState &l = lists_[n];
        // A memory-to-memory list found looping is left alone and stays busy, as the hang it
        // stands for.
        if (l.busy && !l.forced && !l.waitingSync && !l.looped) {
            run(n);
        }
    }
}

// The payload is a row of blocks, each a 16-byte header and its values padded to 16 bytes: 5
// values take 16 + 32 = 48 bytes. The register writes are only collected in order; run() puts them
// on the bus after the step. An empty block, or one that runs past the payload, ends the walk.
void VpdmaModel::applyOverlay(UInt32 n, UInt32 payload, UInt32 bytes,
                              std::vector<std::pair<UInt32, UInt32>> &writes)
{
    UInt32 off = 0;
    while (off + 16u <= bytes) {
        const UInt32 *h = mem(payload + off);
        UInt32 regOff = h[0];
        UInt32 count = JorvHal_VpdmaOvlyBlockLength::get(h[1]);
        if (count == 0u) {
            break;
        }
        UInt32 blockBytes = 16u + ((count + 3u) / 4u) * 16u;
        if (off + blockBytes > bytes) {
            break;
        }
        for (UInt32 k = 0; k < count; k++) {
            UInt32 addr = SUBSYSTEM_BASE + regOff + 4u * k;
            UInt32 value = h[4 + k];
            writes.push_back({addr, value});
            record({VpdmaAction::RegWrite, n, addr, value});
            if (lists_[n].scanIdx >= 0) {
                scanOut_[static_cast<UInt32>(lists_[n].scanIdx)].regWrites.push_back({addr, value});
            }
        }
        off += blockBytes;
    }
}

// Carries a list on from its current position until it ends or has to wait. The loop changes only
// the model and memory; register writes and interrupts are gathered and let out after it, when
// running_ is false again. A list that pauses stays busy, and its position is already past the
// descriptor that stopped it.
void VpdmaModel::run(UInt32 n)
{
    // Steps do not nest. A list whose path time is still running has no descriptors left and only
    // waits for its timer.
    if (running_ || lists_[n].finishing) {
        return;
    }
    running_ = true;
    ListState &l = lists_[n];
    std::vector<std::pair<UInt32, UInt32>> writes;
    std::vector<UInt32> sendInts;
    UInt32 descs = 0, reloads = 0;
    bool done = false, paused = false;
    std::vector<UInt32> visited(1, l.pc);   /* list starts run in this step */
    /* A register as the list has left it so far: its own overlay writes
     * leave the model only at the end of the step. */
    const std::function<UInt32(UInt32)> reg = [&writes](UInt32 addr) -> UInt32 {
        /* A data-path select takes each tagged write into its fields only. */
        const UInt32 off = addr - JorvTopModel::BASE;
        if ((addr >= JorvTopModel::BASE) && ((off == JorvTopModel::CLKC_DPS) || (off == JorvTopModel::CLKC_VIP0DPS) ||
                                             (off == JorvTopModel::CLKC_VIP1DPS))) {
            // Starts from the register as it is and replays the list's writes in order, because
            // each one changes only the fields of its tag. Taking the last write alone would lose
            // the others.
            UInt32 v = jorvTop().dps(off);
            for (const auto &w : writes) {
                if (w.first == addr) {
                    const UInt32 mask = JorvTopModel::tagMask(off != JorvTopModel::CLKC_DPS, w.second >> 28);
                    v = (v & ~mask) | (w.second & mask);
                }
            }
            return v;
        }
        // Searched backwards, so the latest write to an address counts.
        for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
            if (it->first == addr) {
                return it->second;
            }
        }
        RegModel *m = busFind(addr);
        // A peek, so looking at a register does not set off what a bus read might. An address no
        // model covers gives 0.
        return (m != nullptr) ? m->peek(addr - m->base()) : 0u;
    };
    for (VpdmaPathModel *pm : pathModels_) {
        // Called at every step, so also when a paused list continues.
        pm->onListStart(n);
    }
    while (!done && !paused) {
        // Fewer than 16 bytes left cannot hold a descriptor, so the list is complete. Address 0
        // gets here through a reload to nowhere.
        if (l.pc == 0u || l.pc + 16u > l.end) {
            done = true;
            break;
        }
        // At the limit the list pauses and stays busy, which keeps an endless list from hanging
        // the simulation.
        if (++descs > MAX_DESCS_PER_RUN) {
            paused = true;
            break;
        }
        if (isPoison(l.pc)) {
            detect("fetches from freed descriptor memory", n, l.pc);
            // The list ends here as if complete, with its completion interrupt, since nothing
            // sensible can be read further on.
            done = true;
            break;
        }
        VpdmaDesc d = decodeOne(l.pc, 0);
        if (d.kind == VpdmaDesc::InData) {
            checkInbound(n, d);
        } else if (d.kind == VpdmaDesc::Config) {
            checkPayload(n, d);
        }
        if (d.kind == VpdmaDesc::InData || d.kind == VpdmaDesc::OutData || d.kind == VpdmaDesc::Config) {
            // Keeps a copy of what the engine has read, for checkFetched() to compare at the
            // release. Control descriptors are not included.
            noteFetched(l, l.pc, d.size);
            if (d.kind == VpdmaDesc::Config && !d.direct && d.payloadAddress != 0u && d.payloadBytes != 0u) {
                if (d.payloadBytes >= 16u && isPoison(d.payloadAddress)) {
                    detect("fetches a payload from freed descriptor memory", n, d.payloadAddress);
                }
                noteFetched(l, d.payloadAddress, d.payloadBytes);
            }
        }
        if ((d.kind == VpdmaDesc::InData || d.kind == VpdmaDesc::OutData) && l.scanIdx >= 0) {
            scanOut_[static_cast<UInt32>(l.scanIdx)].fetches.push_back({d.channel, d.address, d.fieldId});
        }
        // Without a sink every descriptor counts as taken. One the sink refuses leaves its bit
        // clear and the list goes on: of five descriptors with the third refused, the mask is
        // 0x1B.
        const bool taken = (d.kind != VpdmaDesc::OutData) || (nullptr == sink_) || sink_->offer(d);
        if (taken && (l.descIndex < 32u)) {
            l.consumed |= 1u << l.descIndex;
        }
        // Runs on across reloads, so the mask covers the first 32 descriptors of the whole post.
        l.descIndex++;
        UInt32 next = l.pc + d.size;
        if (d.kind == VpdmaDesc::InData || d.kind == VpdmaDesc::OutData || d.kind == VpdmaDesc::Control ||
            d.kind == VpdmaDesc::Config) {
            // The path models see a descriptor before it takes effect: for an overlay, reg still
            // gives the values from before it.
            for (VpdmaPathModel *pm : pathModels_) {
                pm->onDescriptor(n, d, reg);
            }
        }
        switch (d.kind) {
        case VpdmaDesc::InData:
            record({VpdmaAction::DataDesc, n, d.channel, d.address});
            break;
        case VpdmaDesc::OutData:
            record({VpdmaAction::DataDesc, n, d.channel, d.address});
            // With a sink the record is left out here, because the sink writes it at the end of
            // the field.
            if ((nullptr == sink_) && d.writeDesc && d.outDescAddress != 0u) {
                vpdmaCheckWriteBack("vpdma", d.channel, d.outDescAddress);
                UInt32 *rec = static_cast<UInt32 *>(Jorv_addrToPtr(d.outDescAddress));
                Capture c = capture_.count(d.channel) ? capture_[d.channel] : Capture();
                memcpy(rec, d.words, 32);
                rec[0] = JorvHal_VpdmaDdFieldId::set(rec[0], c.fid & 1u);
                rec[3] = JorvHal_VpdmaDdChannel::set(rec[3], d.channel);
                rec[4] = JorvHal_VpdmaDdHigh16::put(c.width) | JorvHal_VpdmaDdLow16::put(c.height);
                record({VpdmaAction::WriteBack, n, d.outDescAddress, d.channel});
            }
            break;
        case VpdmaDesc::Config:
            // Class 0 to destination 0 carries register writes. Other blocks are only recorded,
            // with their destination and size.
            if (d.cfgClass == 0u && d.destination == 0u) {
                applyOverlay(n, d.payloadAddress, d.payloadBytes, writes);
            } else {
                record({VpdmaAction::BlockSet, n, d.destination, d.payloadBytes});
            }
            break;
        case VpdmaDesc::Control:
            switch (d.ctrlType) {
            case 2: /* sync on register */
                record({VpdmaAction::SyncWait, n, d.source, 0});
                if (syncBits_ & (1u << (d.source & 7u))) {
                    /* Released before the list got here: a release all the
                     * same, the end of the set as one that waited. */
                    syncBits_ &= ~(1u << (d.source & 7u));
                    checkFetched(n);
                    openScan(n);
                } else {
                    // The position still moves past this descriptor below, so the release
                    // continues with the one after it.
                    l.waitingSync = true;
                    l.syncOn = d.source & 7u;
                    paused = true;
                }
                break;
            case 5:
                record({VpdmaAction::ClientIntChange, n, d.source, d.event});
                if (nullptr != sink_) {
                    // The low half of word 1 is the line count the sink times its interrupts by.
                    sink_->clientIntChange(d.source, d.words[1] & 0xFFFFu);
                }
                break;
            case 6:
                record({VpdmaAction::SendInterrupt, n, d.source, 0});
                // Raised after the loop: a handler that posts or stops lists must not do so in the
                // middle of this step.
                sendInts.push_back(d.source & 0xFu);
                if (l.scanIdx >= 0) {
                    scanOut_[static_cast<UInt32>(l.scanIdx)].siSource = static_cast<Int32>(d.source & 0xFu);
                    scanOut_[static_cast<UInt32>(l.scanIdx)].tick = sim::ticks();
                }
                break;
            case 7:
                record({VpdmaAction::Reload, n, d.reloadAddr, d.reloadBytes});
                /* A chain back to a list already run in this step is the next frame
                 * of a display list: it continues at the next step (frameTick). A
                 * memory-to-memory list never comes back: that is a loop. */
                for (UInt32 v : visited) {
                    if (v == d.reloadAddr) {
                        paused = true;
                    }
                }
                if (paused && l.mode == ListMode::MemToMem) {
                    l.looped = true;
                    l.loops++;
                    char msg[128];
                    snprintf(msg, sizeof msg, "vpdma: memory-to-memory list %u loops: reload back to 0x%08X",
                             static_cast<unsigned>(n), static_cast<unsigned>(d.reloadAddr));
                    tarnos_host::reportError(msg);
                }
                visited.push_back(d.reloadAddr);
                // Memory-to-memory lists are not held to this limit; the descriptor limit above
                // bounds them.
                if (++reloads > MAX_RELOADS_PER_RUN && l.mode == ListMode::Display) {
                    paused = true;
                }
                l.end = d.reloadAddr + d.reloadBytes;
                next = d.reloadAddr;
                if (d.reloadAddr == 0u) {
                    detect("reloads to address 0", n, l.pc);
                }
                // A reload without address or size leads nowhere: position 0 makes the loop end
                // the list as complete.
                if (d.reloadAddr == 0u || d.reloadBytes == 0u) {
                    next = 0u;
                }
                break;
            case 8:
                record({VpdmaAction::Abort, n, d.source, 0});
                if (nullptr != sink_) {
                    sink_->abort(d.source);
                }
                break;
            case 9: {
                record({VpdmaAction::LmFid, n, d.words[2], 0});
                for (UInt32 k = 0; k < 3u; k++) {
                    // Two bits for each of the three field ids: 0 keeps it, 1 toggles, 2 clears, 3
                    // sets. The word 0x9 toggles the first, clears the second and keeps the third.
                    const UInt32 ctl = (d.words[2] >> (2u * k)) & 3u;
                    const UInt32 old = lmFid_[k];
                    if (ctl == 1u) {
                        lmFid_[k] ^= 1u;
                    } else if (ctl == 2u) {
                        lmFid_[k] = 0u;
                    } else if (ctl == 3u) {
                        lmFid_[k] = 1u;
                    }
                    // Only a real change is passed on: setting an id that is already 1 releases no
                    // list. It is queued, as other lists cannot run until this step is over.
                    if (lmFid_[k] != old) {
                        pendingSources_.push_back({FS_EVENT_LM_FID0 + k, lmFid_[k]});
                    }
                }
                break;
            }
            case 0:
                record({VpdmaAction::Sync, n, d.ctrlType, d.source});
                if (d.event == JORVHAL_VPDMA_SOC_FID_CHANGE01 || d.event == JORVHAL_VPDMA_SOC_FID_CHANGE10) {
                    /* Waits for the next change of the channel's frame-start
                     * source in that direction. */
                    l.waitingSoc = true;
                    l.socSource = sourceOf(d.source);
                    l.socFid = (d.event == JORVHAL_VPDMA_SOC_FID_CHANGE01) ? 1u : 0u;
                    // Stored here because the continue skips the assignment at the end of the
                    // loop; without it the list would wait at the same descriptor again.
                    l.pc = next;
                    paused = true;
                    continue;
                }
                break;
            default:
                /* Sync on client, list, timer or channel: the model's data is always there. */
                record({VpdmaAction::Sync, n, d.ctrlType, d.ctrlType == 3u ? d.words[0] : d.source});
                break;
            }
            break;
        default:
            break;
        }
        l.pc = next;
    }
    UInt32 busyTicks = 0;
    if (done) {
        checkFetched(n);
        for (VpdmaPathModel *pm : pathModels_) {
            // Added up over the path models, and asked for only when the list has ended. 0 lets it
            // complete at once.
            busyTicks += pm->takeBusyTicks(n);
        }
    }
    // May run now or from a timer, so it captures the list number and looks the list up again, not
    // a reference into this call.
    const auto finish = [this, n] {
        ListState &fl = lists_[n];
        fl.finishing = false;
        fl.scanIdx = -1;
        fl.waitingSoc = false;
        fl.busy = false;
        fl.completions++;
        poke(INT0_LIST0_STAT, peek(INT0_LIST0_STAT) | JORVHAL_VPDMA_LIST_COMPLETE_BIT(n));
    };
    if (done && (0u == busyTicks)) {
        finish();
    }
    // Cleared before the bus writes, because such a write can lead back into this model: an
    // overlay that reaches the reset or an encoder enable ends in engineReset() or
    // sourceChanged().
    running_ = false;
    /* Effects leave the model only once its own state is consistent. */
    for (const auto &w : writes) {
        busWrite(w.first, w.second);
    }
    if (done && (0u != busyTicks)) {
        /* The path still works on what the list moved: its interrupts come
         * when that time has passed (unless the list was reset meanwhile). */
        const UInt32 seq = l.postSeq;
        // Keeps the list busy and bars further steps while the path is at work.
        l.finishing = true;
        (void)tarnos_host::addModelTimer(sim::ticks() + busyTicks, [this, n, seq, sendInts, finish] {
            if (!lists_[n].busy || (lists_[n].postSeq != seq)) {
                return;
            }
            // The status bit comes before the interrupts, so a handler that reads it finds the
            // completion there.
            finish();
            for (UInt32 s : sendInts) {
                intc().raiseSendInterrupt(s);
            }
            intc().raiseListComplete(n);
        });
    } else {
        // Reached by paused lists too: a display list that stops at a sync still delivers the
        // interrupts it passed on the way.
        for (UInt32 s : sendInts) {
            intc().raiseSendInterrupt(s);
        }
        if (done) {
            intc().raiseListComplete(n);
        }
    }
    /* Field-id changes the list made itself reach the other lists now. */
    while (!pendingSources_.empty()) {
        const std::pair<UInt32, UInt32> src = pendingSources_.front();
        // Removed before it is handled, as the call below may run lists that queue and drain
        // changes of their own.
        pendingSources_.erase(pendingSources_.begin());
        sourceChanged(src.first, src.second);
    }
}

// Finds the event that starts a channel's frames by reading its client's control register, so the
// answer follows what the software has programmed. A channel out of range gives 0.
UInt32 VpdmaModel::sourceOf(UInt32 channel)
{
    if (channel >= static_cast<UInt32>(JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS)) {
        return 0u;
    }
    const UInt32 reg = VpdmaChannelInfo[channel].clientCtrlReg;
    return JorvHal_VpdmaCstatFsEvent::get(peek(reg));
}

void VpdmaModel::sourceChanged(UInt32 fsEvent, UInt32 fid)
{
    // A change that arrives during a step is kept; run() delivers it when the step is over.
    if (running_) {
        pendingSources_.push_back({fsEvent, fid});
        return;
    }
    for (UInt32 n = 0; n < NUM_LISTS; n++) {
        ListState &l = lists_[n];
        // The new value must match the direction waited for: a list waiting for 0 to 1 lets a
        // change to 0 pass and waits on.
        if (l.busy && !l.forced && l.waitingSoc && l.socSource == fsEvent && l.socFid == fid) {
            l.waitingSoc = false;
            run(n);
        }
    }
}

// Starts the record of what one set fetches and writes. With recording off the index is -1, and
// run() and applyOverlay() then note nothing.
void VpdmaModel::openScan(UInt32 n)
{
    if (!recording_) {
        lists_[n].scanIdx = -1;
        return;
    }
    VpdmaScanOut rec;
    rec.list = n;
    rec.tick = sim::ticks();
    scanOut_.push_back(rec);
    // Kept as an index, since the log may move in memory when it grows.
    lists_[n].scanIdx = static_cast<Int32>(scanOut_.size() - 1u);
}

// Compares the remembered descriptors and payloads with memory as it is now. The words of all
// pieces lie in one row, so the offset advances by each piece's length. The first difference is
// reported and ends the search, and the memory is emptied for the next set.
void VpdmaModel::checkFetched(UInt32 n)
{
    ListState &l = lists_[n];
    size_t at = 0;
    for (const auto &f : l.fetchedAt) {
        const UInt32 *now = mem(f.first);
        if (!std::equal(now, now + f.second, l.fetchedWords.begin() + static_cast<std::ptrdiff_t>(at))) {
            detect("executing set's descriptor changed before its sync release", n, f.first);
            break;
        }
        at += f.second;
    }
    l.fetchedAt.clear();
    l.fetchedWords.clear();
}

void VpdmaModel::noteFetched(ListState &l, UInt32 addr, UInt32 bytes)
{
    const UInt32 *w = mem(addr);
    // The length is kept in words. A direct configuration block is covered whole, as its size
    // includes the payload.
    l.fetchedAt.push_back({addr, bytes / 4u});
    l.fetchedWords.insert(l.fetchedWords.end(), w, w + bytes / 4u);
}

std::vector<VpdmaScanOut> VpdmaModel::scanOutOf(UInt32 list) const
{
    std::vector<VpdmaScanOut> out;
    for (const VpdmaScanOut &r : scanOut_) {
        if (r.list == list) {
            out.push_back(r);
        }
    }
    return out;
}

/* ------------------------------------------------------------ top level */

JorvTopModel::JorvTopModel() : RegModel("jorv_top", BASE, SIZE) {}

// Gives the bits one tagged write may change. Tag 0 takes all of bits 0 to 17, tags 1 to 10 one
// field each, and a higher tag nothing, so such a write has no effect.
UInt32 JorvTopModel::tagMask(bool vip, UInt32 tag)
{
    static constexpr UInt32 kMain[11] = {0x0003FFFFu, 0x3u, 0x4u, 0x38u, 0x1C0u, 0xE00u, 0x2000u, 0x4000u,
                                         0x8000u, 0x10000u, 0x20000u};
    static constexpr UInt32 kVip[11] = {0x0003FFFFu, 0x7u, 0x38u, 0x40u, 0x80u, 0x100u, 0xE00u, 0x7000u,
                                        0x8000u, 0x10000u, 0x20000u};
    if (tag > 10u) {
        return 0u;
    }
    return vip ? kVip[tag] : kMain[tag];
}

void JorvTopModel::reset() { RegModel::reset(); }

void JorvTopModel::write(UInt32 offset, UInt32 value)
{
    if (offset == CLKC_DPS || offset == CLKC_VIP0DPS || offset == CLKC_VIP1DPS) {
        // The tag sits in the top four bits and is not stored. Writing 0x30000010 to CLKC_DPS has
        // tag 3 and mask 0x38: bits 3 to 5 become 2 and the rest stays.
        UInt32 mask = tagMask(offset != CLKC_DPS, value >> 28);
        poke(offset, (peek(offset) & ~mask) | (value & mask));
        return;
    }
    UInt32 old = peek(offset);
    RegModel::write(offset, value);
    // Acts on the change from 0 to 1 only; writing the bit again while it is set does not reset
    // the engine twice.
    if (offset == CLKC_RST && !(old & 1u) && (value & 1u)) {
        vpdma().engineReset();
    }
    if (offset == CLKC_VENC_ENA) {
        // Called after the store, because the clocks read the enables back from this register.
        frameClocks().update();
    }
}

// Saves the model and returns the function that puts it back. The logs are held apart from the
// rest, so a restore can hand them to putBackLog() together with the current ones. Both parts are
// shared and only copied from, which allows one snapshot to be restored repeatedly.
std::function<void()> VpdmaModel::saveState()
{
    struct Logs {
        std::vector<VpdmaPostedList> posts;
        std::vector<VpdmaAction> actions;
        std::vector<VpdmaScanOut> scanOut;
    };
    auto logs = std::make_shared<const Logs>(Logs{posts_, actions_, scanOut_});
    auto state = std::make_shared<VpdmaModel>(*this);
    state->posts_.clear();
    state->actions_.clear();
    state->scanOut_.clear();
    return [this, state, logs] {
        // Moved out first: the assignment below would overwrite the current logs with the empty
        // ones of the saved state.
        std::vector<VpdmaPostedList> posts = std::move(posts_);
        std::vector<VpdmaAction> actions = std::move(actions_);
        std::vector<VpdmaScanOut> scanOut = std::move(scanOut_);
        const UInt32 epoch = logEpoch_; /* the logs' epoch now; the assignment puts back the saved one */
        *this = *state;
        UInt32 e = epoch;
        putBackLog(&posts, &e, logs->posts, logEpoch_);
        // Set again before each log, as putBackLog() receives a pointer to it and may change it.
        e = epoch;
        putBackLog(&actions, &e, logs->actions, logEpoch_);
        e = epoch;
        putBackLog(&scanOut, &e, logs->scanOut, logEpoch_);
        /* A scan record open at the snapshot may have grown since. */
        for (const ListState &l : lists_) {
            if (l.scanIdx >= 0 && static_cast<size_t>(l.scanIdx) < scanOut.size()) {
                scanOut[static_cast<size_t>(l.scanIdx)] = logs->scanOut[static_cast<size_t>(l.scanIdx)];
            }
        }
        posts_ = std::move(posts);
        actions_ = std::move(actions);
        scanOut_ = std::move(scanOut);
    };
}

VpdmaModel &vpdma()
{
    static VpdmaModel *model = [] {
        VpdmaModel *m = new VpdmaModel();
        busAttach(m);
        // Saved through saveState() and not as a plain copy, because of the logs.
        addSnapshotState([m] { return m->saveState(); });
        (void)intc();
        return m;
    }();
    return *model;
}

JorvTopModel &jorvTop()
{
    static JorvTopModel *model = [] {
        JorvTopModel *m = new JorvTopModel();
        busAttach(m);
        snapshotByCopy(m);
        /* The encoder clocks' enables, and the frame-start sources their
         * boundaries change. */
        frameClockSources().vencEna = [] { return jorvTop().peek(JorvTopModel::CLKC_VENC_ENA); };
        frameClockSources().frameStart = [](UInt32 fsEvent, UInt32 fid) { vpdma().sourceChanged(fsEvent, fid); };
        return m;
    }();
    return *model;
}

} // namespace sim
