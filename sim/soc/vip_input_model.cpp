/*
 * Video arriving at the VIP parser ports: field clocks, channel slots,
 * pattern data and completion records.
 */
#include "sim/soc/vip_input_model.h"

#include <string.h>

#include "hal/regs/jorvhal_jorvRegs.h"
#include "hal/regs/jorvhal_vpdmaRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/soc/vip_model.h"

namespace sim {

namespace {

constexpr UInt32 kPortEnable = 1u << 8;
constexpr UInt32 kPortReset = 1u << 23;
constexpr UInt32 kVipChBase[2] = {38u, 108u};
/* The VIP's output-port channels (luma, chroma, RGB of ports A and B). */
constexpr UInt32 kOutPortFirst = 64u;
constexpr UInt32 kOutPortCount = 6u;

VipParserModel &parser(UInt32 vip) { return (0u == vip) ? vipParsers().vip0 : vipParsers().vip1; }

UInt32 portReg(UInt32 port) { return (0u == port) ? JORVHAL_VIP_PORT_A_OFFSET : JORVHAL_VIP_PORT_B_OFFSET; }

} // namespace

VipInputModel::VipInputModel() {}

void VipInputModel::reset()
{
    for (Port &p : ports_) {
        p = Port();
    }
    slots_.clear();
    lastCatchUp_ = 0;
}

void VipInputModel::setSource(UInt32 portIndex, const Source &src)
{
    Port &p = ports_[portIndex & 3u];
    p.present = true;
    p.src = src;
    p.nextEnd = sim::ticks() + src.periodTicks;
}

void VipInputModel::removeSource(UInt32 portIndex) { ports_[portIndex & 3u].present = false; }

bool VipInputModel::slotBusy(UInt32 channel) const
{
    auto it = slots_.find(channel);
    return (it != slots_.end()) && it->second.busy;
}

bool VipInputModel::portRunning(UInt32 portIndex) const
{
    const UInt32 reg = parser(portIndex / 2u).peek(portReg(portIndex & 1u));
    return (0u != (reg & kPortEnable)) && (0u == (reg & kPortReset));
}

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
    catchUp();
    Slot &s = slots_[d.channel];
    if (s.busy) {
        return false;
    }
    s.busy = true;
    s.d = d;
    s.taken = sim::ticks();
    return true;
}

void VipInputModel::abort(UInt32 channel)
{
    auto it = slots_.find(channel);
    if (it != slots_.end()) {
        it->second.busy = false;
    }
}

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
        p.nextEnd += (0u == p.src.periodTicks) ? 1u : p.src.periodTicks;
        if (!p.src.stopped && portRunning(static_cast<UInt32>(first))) {
            fieldEnd(static_cast<UInt32>(first), at);
        }
    }
    for (UInt32 i = 0; i < 4u; i++) {
        if (!portRunning(i)) {
            parser(i / 2u).raiseStatus((0u == (i & 1u)) ? VipParserModel::PORT_A_DONE : VipParserModel::PORT_B_DONE);
        }
    }
    lastCatchUp_ = now;
}

void VipInputModel::fieldEnd(UInt32 portIndex, UInt64 at)
{
    Port &p = ports_[portIndex];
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
        const UInt32 skip = (d.words[0] >> 16) & 7u;
        const UInt32 lines = (JORVHAL_VPDMA_CHANDT_C420 == d.dataType) ? (p.src.height / 2u) : p.src.height;
        if ((0u == d.dropData) && (0u != d.address)) {
            UInt8 *buf = static_cast<UInt8 *>(Jorv_addrToPtr(d.address));
            for (UInt32 l = 0; l < lines; l++) {
                UInt8 *line = buf + static_cast<size_t>(l) * (skip + 1u) * d.lineStride;
                for (UInt32 b = 0; b < d.lineStride; b++) {
                    line[b] = pattern(entry.first, field, l, b);
                }
            }
        }
        if (d.writeDesc && (0u != d.outDescAddress) && (kLostField != fid)) {
            UInt32 *rec = static_cast<UInt32 *>(Jorv_addrToPtr(d.outDescAddress));
            memcpy(rec, d.words, 32);
            rec[0] = JorvHal_VpdmaDdFieldId::set(rec[0], fid & 1u);
            rec[3] = JorvHal_VpdmaDdChannel::set(rec[3], entry.first);
            rec[4] = JorvHal_VpdmaDdHigh16::put(p.src.width) | JorvHal_VpdmaDdLow16::put(lines);
        }
        s.busy = false;
    }
}

Int32 VipInputModel::fieldOf(UInt32 channel, const UInt8 *buf, UInt32 pitch, UInt32 lines)
{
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
        vpdma().setOutboundSink(m);
        addResetHook([m] { m->reset(); });
        return m;
    }();
    return *model;
}

} // namespace sim
