/*
 * Deinterlacer path model.
 */
#include "sim/soc/dei_path_model.h"

#include <string.h>

#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"

namespace sim {

namespace {

inline UInt8 *mem8(UInt32 addr) { return static_cast<UInt8 *>(Jorv_addrToPtr(addr)); }

bool isVipOut(UInt32 ch)
{
    return (ch >= JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC0) && (ch != JORVHAL_VPDMA_CHANNEL_WB0) &&
           (ch != JORVHAL_VPDMA_CHANNEL_WB1);
}

} // namespace

void DeiPathModel::frameLine(const UInt8 *in, UInt32 inPitch, bool deinterlaced, UInt32 y, UInt32 width, UInt8 *out)
{
    /* The host may hand over buffers that overlap: the path reads and
     * writes them as they are. */
    memmove(out, in + (deinterlaced ? (y / 2u) : y) * inPitch, 2u * width);
}

void DeiPathModel::writeBack(const UInt8 *in, UInt32 inPitch, UInt32 inW, UInt32 inH, bool deinterlaced, UInt8 *out,
                             UInt32 outPitch, UInt32 outH)
{
    const UInt32 srcH = deinterlaced ? 2u * inH : inH;
    for (UInt32 y = 0; (y < srcH) && (y < outH); y++) {
        frameLine(in, inPitch, deinterlaced, y, inW, out + y * outPitch);
    }
}

void DeiPathModel::vipScale(const UInt8 *in, UInt32 inPitch, UInt32 inW, UInt32 inH, bool deinterlaced, UInt8 *out,
                            UInt32 outPitch, UInt32 tarW, UInt32 tarH)
{
    if ((0u == tarW) || (0u == tarH)) {
        return;
    }
    const UInt32 srcH = deinterlaced ? 2u * inH : inH;
    for (UInt32 y = 0; y < tarH; y++) {
        const UInt32 sy = y * srcH / tarH;
        const UInt8 *src = in + (deinterlaced ? (sy / 2u) : sy) * inPitch;
        UInt8 *dst = out + y * outPitch;
        for (UInt32 p = 0; p < tarW / 2u; p++) {
            const UInt32 q = (2u * p * inW / tarW) / 2u;
            memmove(dst + 4u * p, src + 4u * q, 4u);
        }
    }
}

void DeiPathModel::onListStart(UInt32 list) { pending_[list & 7u] = Pending(); }

void DeiPathModel::reset()
{
    for (Pending &p : pending_) {
        p = Pending();
    }
    frames_.clear();
    rate_ = 0;
    for (UInt32 n = 0; n < 8u; n++) {
        pixels_[n] = 0;
        carry_[n] = 0;
    }
}

UInt32 DeiPathModel::takeBusyTicks(UInt32 list)
{
    const UInt32 n = list & 7u;
    const UInt64 total = pixels_[n] + carry_[n];
    pixels_[n] = 0;
    if (0u == rate_) {
        return 0u;
    }
    carry_[n] = total % rate_;
    return static_cast<UInt32>(total / rate_);
}

void DeiPathModel::onDescriptor(UInt32 list, const VpdmaDesc &d, const std::function<UInt32(UInt32)> &reg)
{
    (void)reg;
    Pending &p = pending_[list & 7u];
    if (d.kind == VpdmaDesc::InData) {
        switch (d.channel) {
        case JORVHAL_VPDMA_CHANNEL_PRI_LUMA:
        case JORVHAL_VPDMA_CHANNEL_AUX_LUMA:
            p.in = d;
            p.haveIn = true;
            return;
        case JORVHAL_VPDMA_CHANNEL_PRI_FLD1_LUMA:
            p.prev[0] = d.address;
            return;
        case JORVHAL_VPDMA_CHANNEL_PRI_FLD2_LUMA:
            p.prev[1] = d.address;
            return;
        case JORVHAL_VPDMA_CHANNEL_PRI_MV0:
            p.mvIn = d.address;
            return;
        default:
            return;
        }
    }
    if (d.kind == VpdmaDesc::OutData) {
        if (d.channel == JORVHAL_VPDMA_CHANNEL_PRI_MV_OUT) {
            p.mvOut = d.address;
        } else if ((d.channel == JORVHAL_VPDMA_CHANNEL_WB0) || (d.channel == JORVHAL_VPDMA_CHANNEL_WB1)) {
            p.wb = d;
            p.haveWb = true;
        } else if (isVipOut(d.channel) && !p.haveVip) {
            p.vip = d;
            p.haveVip = true;
        }
        return;
    }
    if ((d.kind != VpdmaDesc::Control) || (d.ctrlType != JORVHAL_VPDMA_CDT_SOCH) || !p.haveIn ||
        (!p.haveWb && !p.haveVip)) {
        return;
    }
    Frame f = {};
    f.list = list;
    f.in = p.in.address;
    f.inPitch = p.in.lineStride;
    f.inW = p.in.transferWidth;
    f.inH = p.in.transferHeight;
    f.fid = p.in.fieldId;
    f.deinterlaced = (0u != p.prev[0]);
    f.prev[0] = p.prev[0];
    f.prev[1] = p.prev[1];
    f.mvIn = p.mvIn;
    f.mvOut = p.mvOut;
    if (p.haveWb) {
        f.wbOut = p.wb.address;
        f.wbPitch = p.wb.lineStride;
        /* Outbound descriptors carry no transfer size: the path's frame. */
        f.wbH = (0u != p.wb.transferHeight) ? p.wb.transferHeight : (f.deinterlaced ? 2u * f.inH : f.inH);
    }
    if (p.haveVip) {
        f.vipOut = p.vip.address;
        f.vipPitch = p.vip.lineStride;
        f.vipW = (0u != p.vip.transferWidth) ? p.vip.transferWidth : p.vip.frameWidth;
        f.vipH = (0u != p.vip.transferHeight) ? p.vip.transferHeight : p.vip.frameHeight;
    }
    frames_.push_back(f);
    const UInt32 inType = p.in.dataType;
    p = Pending();
    pixels_[list & 7u] += static_cast<UInt64>(f.inW) * (f.deinterlaced ? 2u * f.inH : f.inH);
    if ((0u == f.in) || (JORVHAL_VPDMA_CHANDT_YC422 != inType)) {
        return; /* the rule takes interleaved 4:2:2 */
    }
    /* The rule reads two bytes a pixel of the input's lines and writes as
     * many of each output line. */
    tarnos_host::dmaCheck("deinterlacer path input", false, f.in, f.inPitch, 2u * f.inW, f.inH);
    if (0u != f.wbOut) {
        const UInt32 srcH = f.deinterlaced ? 2u * f.inH : f.inH;
        tarnos_host::dmaCheck("deinterlacer path write-back output", true, f.wbOut, f.wbPitch, 2u * f.inW,
                              (srcH < f.wbH) ? srcH : f.wbH);
    }
    if ((0u != f.vipOut) && (0u != f.vipW)) {
        tarnos_host::dmaCheck("deinterlacer path VIP output", true, f.vipOut, f.vipPitch, 4u * (f.vipW / 2u), f.vipH);
    }
    if (0u != f.wbOut) {
        writeBack(mem8(f.in), f.inPitch, f.inW, f.inH, f.deinterlaced, mem8(f.wbOut), f.wbPitch, f.wbH);
    }
    if (0u != f.vipOut) {
        vipScale(mem8(f.in), f.inPitch, f.inW, f.inH, f.deinterlaced, mem8(f.vipOut), f.vipPitch, f.vipW, f.vipH);
    }
}

DeiPathModel &deiPath()
{
    static DeiPathModel *model = [] {
        DeiPathModel *m = new DeiPathModel();
        vpdma().addPathModel(m);
        addResetHook([m] { m->reset(); });
        snapshotByCopy(m);
        return m;
    }();
    return *model;
}

} // namespace sim
