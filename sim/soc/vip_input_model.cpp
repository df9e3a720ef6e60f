/*
 * Video arriving at the VIP parser ports: field clocks, channel slots,
 * pattern data and completion records.
 */
#include "sim/soc/vip_input_model.h"

#include <stdio.h>
#include <string.h>

#include "hal/regs/jorvhal_jorvRegs.h"
#include "hal/regs/jorvhal_vpdmaRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"
#include "sim/soc/intc_model.h"
#include "sim/soc/vip_model.h"

namespace sim {

namespace {

constexpr UInt32 kPortEnable = 1u << 8;
constexpr UInt32 kPortReset = 1u << 23;
// First multiplexed channel of each VIP; the other channel groups are counted from it. Port B's
// multiplexed channels start 16 higher and the output-port channels 64 higher, so VIP 1 has 108 to
// 139 and 172 to 177.
constexpr UInt32 kVipChBase[2] = {38u, 108u};
/* The VIP's output-port channels (luma, chroma, RGB of ports A and B). */
constexpr UInt32 kOutPortFirst = 64u;
constexpr UInt32 kOutPortCount = 6u;

VipParserModel &parser(UInt32 vip) { return (0u == vip) ? vipParsers().vip0 : vipParsers().vip1; }

/* The descriptor's maximum-width and -height codes (word 5): what the
 * engine writes of a line and of a field at most; 0 without a limit. */
UInt32 widthLimit(UInt32 code)
{
    // Codes 0 to 3 give 0, which limited() takes as no limit. With code 5 a source line of 1920
    // pixels is cut to 768, while one of 720 stays whole.
    static constexpr UInt32 kPixels[8] = {0u, 0u, 0u, 0u, 352u, 768u, 1280u, 1920u};
    return kPixels[code & 7u];
}

UInt32 heightLimit(UInt32 code)
{
    static constexpr UInt32 kLines[8] = {0u, 0u, 0u, 0u, 288u, 576u, 720u, 1080u};
    return kLines[code & 7u];
}

UInt32 limited(UInt32 value, UInt32 limit) { return ((0u != limit) && (value > limit)) ? limit : value; }

// The 32 channels between the multiplexed and the output-port ones of each VIP: 70 to 101 and 140
// to 171.
bool isAncChannel(UInt32 v) { return ((v >= 70u) && (v <= 101u)) || ((v >= 140u) && (v <= 171u)); }

bool isRgbChannel(UInt32 v) { return (106u == v) || (107u == v) || (176u == v) || (177u == v); }

/* Bytes a pixel takes on a channel: the data type tells, except where its
 * codes are shared (the RGB and ancillary channels are known by number). */
UInt32 pixelBytes(UInt32 channel, UInt32 dataType)
{
    if (isRgbChannel(channel)) {
        return 3u;
    }
    if (isAncChannel(channel) || (JORVHAL_VPDMA_CHANDT_YC422 == dataType)) {
        return 2u;
    }
    return (JORVHAL_VPDMA_CHANDT_YC444 == dataType) ? 3u : 1u;
}

UInt32 portReg(UInt32 port) { return (0u == port) ? JORVHAL_VIP_PORT_A_OFFSET : JORVHAL_VIP_PORT_B_OFFSET; }

} // namespace

VipInputModel::VipInputModel() {}

void VipInputModel::reset()
{
    for (Port &p : ports_) {
        p = Port();
    }
    slots_.clear();
    subFrames_.clear(); /* the kernel drops model timers at reset */
    lastCatchUp_ = 0;
}

void VipInputModel::setSource(UInt32 portIndex, const Source &src)
{
    // The port's field count and its place in the field-id sequence carry on from the previous
    // source, so the patterns do not start again at 0. The first field of the new source ends one
    // full period from now.
    Port &p = ports_[portIndex & 3u];
    p.present = true;
    p.src = src;
    p.nextEnd = sim::ticks() + src.periodTicks;
    // The field clock has just moved, so timers set from the old field end would fire at the wrong
    // ticks.
    armAllSubFrames();
}

// Descriptors already taken stay in their slots, busy, until a source that feeds them ends a field
// or they are aborted. A timer still armed finds the port absent and raises nothing.
void VipInputModel::removeSource(UInt32 portIndex) { ports_[portIndex & 3u].present = false; }

// The second VIP repeats the first with channels 70 higher and clients 4 higher: channel 104 gives
// client 34, channel 174 gives 38. Ancillary channels give -1, and armSubFrame() then sets no
// timer for them.
Int32 VipInputModel::clientOf(UInt32 v)
{
    if (((v >= 38u) && (v <= 53u)) || (104u == v) || (107u == v)) {
        return 34;
    }
    if (((v >= 54u) && (v <= 69u)) || (105u == v)) {
        return 35;
    }
    if ((102u == v) || (106u == v)) {
        return 36;
    }
    if (103u == v) {
        return 37;
    }
    if (((v >= 108u) && (v <= 123u)) || (174u == v) || (177u == v)) {
        return 38;
    }
    if (((v >= 124u) && (v <= 139u)) || (175u == v)) {
        return 39;
    }
    if ((172u == v) || (176u == v)) {
        return 40;
    }
    if (173u == v) {
        return 41;
    }
    return -1;
}

void VipInputModel::clientIntChange(UInt32 channel, UInt32 lineCount)
{
    // A line count of 0 ends the interrupts: it is stored, the running timer is cancelled and
    // armSubFrame() returns without a new one. The cancel must come first, or the channel would
    // have two timers at once.
    SubFrame &sf = subFrames_[channel];
    sf.lines = lineCount;
    if (sf.armed) {
        cancelModelTimer(sf.timer);
        sf.armed = false;
    }
    armSubFrame(channel);
}

UInt32 VipInputModel::subFrameLines(UInt32 channel) const
{
    auto it = subFrames_.find(channel);
    return (it == subFrames_.end()) ? 0u : it->second.lines;
}

// The lowest port index that fits wins. feeds() accepts all six output-port channels for both
// ports of a VIP, so they are divided here: offsets 2, 3 and 5 belong to port B. With plain
// sources on ports 0 and 1, channel 104 (102 + 2) skips port 0 and yields 1. A source with its own
// channel list is not divided this way.
Int32 VipInputModel::subFramePort(UInt32 channel) const
{
    for (UInt32 i = 0; i < 4u; i++) {
        if (!ports_[i].present || !feeds(i, channel)) {
            continue;
        }
        /* The output-port channels of the other port of the same VIP are not its. */
        const UInt32 base = kVipChBase[i / 2u] + kOutPortFirst;
        const bool portB = ((channel == base + 2u) || (channel == base + 3u) || (channel == base + 5u));
        const bool out = (channel >= base) && (channel < base + kOutPortCount);
        if (ports_[i].src.channels.empty() && out && (portB != (1u == (i & 1u)))) {
            continue;
        }
        return static_cast<Int32>(i);
    }
    return -1;
}

void VipInputModel::armAllSubFrames()
{
    for (auto &entry : subFrames_) {
        if (entry.second.armed) {
            cancelModelTimer(entry.second.timer);
            entry.second.armed = false;
        }
        armSubFrame(entry.first);
    }
}

// Sets one timer, for the nearest block boundary of the current field or else for its end;
// subFrameEvent() calls back here for the next. The channel must not be armed on entry. A field of
// 240 lines and 17 ticks from tick 0, with 100 lines a block, gives events at ticks 7 (1700 /
// 240), 14 (3400 / 240) and 17, the end.
void VipInputModel::armSubFrame(UInt32 channel)
{
    SubFrame &sf = subFrames_[channel];
    const Int32 port = subFramePort(channel);
    if ((0u == sf.lines) || (port < 0) || (clientOf(channel) < 0)) {
        return;
    }
    const Port &p = ports_[port];
    const UInt64 now = sim::ticks();
    const UInt64 period = (0u == p.src.periodTicks) ? 1u : p.src.periodTicks;
    /* The field that ends next; its blocks still to come, then its end. */
    const UInt64 end = p.nextEnd;
    const UInt64 start = (end > period) ? (end - period) : 0u;
    UInt64 due = end;
    bool xLine = false;
    for (UInt64 k = 1; (k * sf.lines) < p.src.height; k++) {
        const UInt64 t = start + (k * sf.lines * period) / p.src.height;
        // Boundaries that fall on a tick already reached are passed over, so blocks that round to
        // the same tick share one event.
        if ((t > now) && (t > sf.lastTick) && (t < end)) {
            due = t;
            xLine = true;
            break;
        }
    }
    // Field ends are handled lazily, so nextEnd can lie behind the clock. The event then comes at
    // once, and its catchUp() moves the field end forward.
    if (due < now) {
        due = now;
    }
    const UInt32 portIndex = static_cast<UInt32>(port);
    sf.armed = true;
    sf.timer = addModelTimer(static_cast<UInt32>(due), [this, channel, portIndex, end, xLine] {
        subFrameEvent(channel, portIndex, end, xLine);
    });
}

void VipInputModel::subFrameEvent(UInt32 channel, UInt32 portIndex, UInt64 fieldEnd, bool xLine)
{
    SubFrame &sf = subFrames_[channel];
    // The timer has fired, so its handle must not be cancelled any more; armSubFrame() sets a new
    // one at the end.
    sf.armed = false;
    sf.lastTick = sim::ticks();
    catchUp(); /* at a field end: the field's data, completion and channel event */
    const Port &p = ports_[portIndex];
    // The field end stored with the timer must still be the port's next one. If the source was set
    // anew or the field has passed, the block belongs to no current field and is dropped. The
    // channel is armed again either way, so its events resume once the port runs.
    if (xLine && p.present && (p.nextEnd == fieldEnd) && !p.src.stopped && portRunning(portIndex)) {
        intc().raiseClientEvent(static_cast<UInt32>(clientOf(channel)));
    }
    armSubFrame(channel);
}

bool VipInputModel::slotBusy(UInt32 channel) const
{
    auto it = slots_.find(channel);
    return (it != slots_.end()) && it->second.busy;
}

bool VipInputModel::portRunning(UInt32 portIndex) const
{
    // Reads the register as it is now, so field ends handled late are judged by the port's present
    // state.
    const UInt32 reg = parser(portIndex / 2u).peek(portReg(portIndex & 1u));
    return (0u != (reg & kPortEnable)) && (0u == (reg & kPortReset));
}

// A source's own channel list replaces the numbering. Without one, port 3 with four channels feeds
// 124 to 127 (108 + 16 onwards) and, like port 2, the output-port channels 172 to 177.
bool VipInputModel::feeds(UInt32 portIndex, UInt32 channel) const
{
    const Source &s = ports_[portIndex].src;
    if (!s.channels.empty()) {
        for (UInt32 c : s.channels) {
            if (c == channel) {
                return true;
            }
        }
        return false;
    }
    const UInt32 base = kVipChBase[portIndex / 2u];
    const UInt32 mux = base + 16u * (portIndex & 1u);
    if ((channel >= mux) && (channel < mux + s.numCh)) {
        return true;
    }
    return (channel >= base + kOutPortFirst) && (channel < base + kOutPortFirst + kOutPortCount);
}

bool VipInputModel::offer(const VpdmaDesc &d)
{
    // Frees the slots whose field has ended by now; otherwise the list would find a channel busy
    // although its buffer is already filled.
    catchUp();
    Slot &s = slots_[d.channel];
    if (s.busy) {
        return false;
    }
    s.busy = true;
    s.d = d;
    // fieldEnd() compares this tick with the field's end, so a descriptor taken on the very tick
    // of an end waits for the following field.
    s.taken = sim::ticks();
    return true;
}

void VipInputModel::abort(UInt32 channel)
{
    auto it = slots_.find(channel);
    if (it != slots_.end()) {
        // The descriptor is dropped without data, completion record or event.
        it->second.busy = false;
    }
}

// Handles overdue field ends of the four ports in time order, whatever port they belong to; on
// equal ticks the lower port goes first.
void VipInputModel::catchUp()
{
    const UInt64 now = sim::ticks();
    for (;;) {
        /* The earliest pending field end of a present source. */
        Int32 first = -1;
        for (UInt32 i = 0; i < 4u; i++) {
            const Port &p = ports_[i];
            if (p.present && (p.nextEnd <= now) && ((first < 0) || (p.nextEnd < ports_[first].nextEnd))) {
                first = static_cast<Int32>(i);
            }
        }
        if (first < 0) {
            break;
        }
        Port &p = ports_[first];
        const UInt64 at = p.nextEnd;
        // Advanced even for a stopped source or port, whose time passes without a field being
        // counted. A period of 0 counts as 1, or this loop would not end.
        p.nextEnd += (0u == p.src.periodTicks) ? 1u : p.src.periodTicks;
        if (!p.src.stopped && portRunning(static_cast<UInt32>(first))) {
            fieldEnd(static_cast<UInt32>(first), at);
        }
    }
    for (UInt32 i = 0; i < 4u; i++) {
        if (!portRunning(i)) {
            // Raised again at every catch-up, so a status bit cleared while its port is stopped
            // comes back. Ports without a source are included.
            parser(i / 2u).raiseStatus((0u == (i & 1u)) ? VipParserModel::PORT_A_DONE : VipParserModel::PORT_B_DONE);
        }
    }
    lastCatchUp_ = now;
}

void VipInputModel::fieldEnd(UInt32 portIndex, UInt64 at)
{
    Port &p = ports_[portIndex];
    // With ids {0, 0, 1} the fields carry 0, 0, 1, 0, 0, 1; without a list the parity of the field
    // count is used.
    const UInt32 fid = p.src.fids.empty() ? (p.fields & 1u) : p.src.fids[p.seqIdx % p.src.fids.size()];
    p.seqIdx++;
    const UInt32 field = p.fields++;
    VipParserModel &vp = parser(portIndex / 2u);
    const bool portA = (0u == (portIndex & 1u));
    vp.poke(portA ? JORVHAL_VIP_OUTPUT_PORT_A_SRC_FID_OFFSET : JORVHAL_VIP_OUTPUT_PORT_B_SRC_FID_OFFSET, fid & 1u);
    vp.poke(portA ? JORVHAL_VIP_OUTPUT_PORT_A_SRC_SIZE_OFFSET : JORVHAL_VIP_OUTPUT_PORT_B_SRC_SIZE_OFFSET,
            (p.src.width << 16) | p.src.height);
    for (auto &entry : slots_) {
        Slot &s = entry.second;
        if (!s.busy || (s.taken >= at) || !feeds(portIndex, entry.first)) {
            continue;
        }
        const VpdmaDesc &d = s.d;
        // Lines left out between two written ones: a skip of 1 puts the lines two strides apart.
        const UInt32 skip = (d.words[0] >> 16) & 7u;
        /* The source's lines as wide as it sends them, cut at the
         * descriptor's limits; the pitch only spaces them. */
        const UInt32 width = limited(p.src.width, widthLimit(JorvHal_VpdmaOdMaxWidth::get(d.words[5])));
        const UInt32 height = limited(p.src.height, heightLimit(JorvHal_VpdmaOdMaxHeight::get(d.words[5])));
        // The RGB channels are ruled out because they share data type codes with others. A 4:2:0
        // chroma field of 240 lines is written as 120.
        const bool chroma420 = (JORVHAL_VPDMA_CHANDT_C420 == d.dataType) && !isRgbChannel(entry.first);
        const UInt32 lines = chroma420 ? (height / 2u) : height;
        const UInt32 lineBytes = width * pixelBytes(entry.first, d.dataType);
        // A dropped field or a zero address leaves memory alone, but the completion record below
        // is still written and the slot still freed.
        if ((0u == d.dropData) && (0u != d.address)) {
            char who[64];
            snprintf(who, sizeof who, "vip input, outbound channel %u", static_cast<unsigned>(entry.first));
            tarnos_host::dmaCheck(who, true, d.address, static_cast<UInt64>(skip + 1u) * d.lineStride, lineBytes,
                                  lines);
            UInt8 *buf = static_cast<UInt8 *>(Jorv_addrToPtr(d.address));
            for (UInt32 l = 0; l < lines; l++) {
                UInt8 *line = buf + static_cast<size_t>(l) * (skip + 1u) * d.lineStride;
                for (UInt32 b = 0; b < lineBytes; b++) {
                    line[b] = pattern(entry.first, field, l, b);
                }
            }
        }
        if (d.writeDesc && (0u != d.outDescAddress) && (kLostField != fid)) {
            vpdmaCheckWriteBack("vip input", entry.first, d.outDescAddress);
            UInt32 *rec = static_cast<UInt32 *>(Jorv_addrToPtr(d.outDescAddress));
            // The record starts as a copy of the descriptor's eight words; then the field id, the
            // channel and the written size are put in.
            memcpy(rec, d.words, 32);
            rec[0] = JorvHal_VpdmaDdFieldId::set(rec[0], fid & 1u);
            rec[3] = JorvHal_VpdmaDdChannel::set(rec[3], entry.first);
            rec[4] = JorvHal_VpdmaDdHigh16::put(width) | JorvHal_VpdmaDdLow16::put(lines);
        }
        s.busy = false;
        // Channel events go only to channels that have a sub-frame line count.
        if (0u != subFrameLines(entry.first)) {
            intc().raiseChannelEvent(entry.first);
        }
    }
}

Int32 VipInputModel::fieldOf(UInt32 channel, const UInt8 *buf, UInt32 pitch, UInt32 lines)
{
    // 256 tries cover all cases: the field adds 7 times its number to a byte, and as 7 is odd no
    // two numbers below 256 give the same pattern. Field 256 therefore reads as 0. An empty buffer
    // matches at once and gives 0.
    for (UInt32 k = 0; k < 256u; k++) {
        bool all = true;
        for (UInt32 l = 0; (l < lines) && all; l++) {
            for (UInt32 b = 0; (b < pitch) && all; b++) {
                all = pattern(channel, k, l, b) == buf[static_cast<size_t>(l) * pitch + b];
            }
        }
        if (all) {
            return static_cast<Int32>(k);
        }
    }
    return -1;
}

VipInputModel &vipInput()
{
    static VipInputModel *model = [] {
        VipInputModel *m = new VipInputModel();
        (void)vipParsers();
        // From here on the VPDMA model offers outbound descriptors to this model and leaves their
        // completion records to it. The model is never deleted, so the pointers handed out stay
        // valid.
        vpdma().setOutboundSink(m);
        addResetHook([m] { m->reset(); });
        snapshotByCopy(m);
        return m;
    }();
    return *model;
}

} // namespace sim
