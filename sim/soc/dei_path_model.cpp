/*
 * Deinterlacer path model.
 */
#include "sim/soc/dei_path_model.h"

#include <string.h>

#include "hal/regs/jorvhal_deiRegs.h"
#include "hal/regs/jorvhal_jorvRegs.h"
#include "hal/regs/jorvhal_scRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"
#include "sim/soc/sc_path_model.h"

namespace sim {

namespace {

inline UInt8 *mem8(UInt32 addr) { return static_cast<UInt8 *>(Jorv_addrToPtr(addr)); }

// An inclusive range test: it counts on every channel number from MULT_PORTA_SRC0 to PORTB_RGB
// belonging to VIP0. onDescriptor() uses it both to accept an output and to pick the scaler.
bool isVip0(UInt32 ch)
{
    return (ch >= JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC0) && (ch <= JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_RGB);
}

bool isVip1(UInt32 ch)
{
    return (ch >= JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC0) && (ch <= JORVHAL_VPDMA_CHANNEL_VIP1_PORTB_RGB);
}

bool isRgb(UInt32 ch)
{
    return (ch == JORVHAL_VPDMA_CHANNEL_VIP0_PORTA_RGB) || (ch == JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_RGB) ||
           (ch == JORVHAL_VPDMA_CHANNEL_VIP1_PORTA_RGB) || (ch == JORVHAL_VPDMA_CHANNEL_VIP1_PORTB_RGB);
}

/* The bytes of a line and the lines a VIP output plane of a w x h picture
 * takes (the channel tells RGB apart: its data type shares values). */
void vipPlane(const VpdmaDesc &d, UInt32 w, UInt32 h, UInt32 *lineBytes, UInt32 *lines)
{
    *lines = h;
    if (isRgb(d.channel)) {
        *lineBytes = 3u * w;
    } else if (JORVHAL_VPDMA_CHANDT_YC422 == d.dataType) {
        *lineBytes = 2u * w;
    } else {
        *lineBytes = w;
        // A 4:2:0 chroma plane has one line for two of the picture, rounded up: 5 picture lines
        // take 3. Its lines stay w bytes long.
        if (JORVHAL_VPDMA_CHANDT_C420 == d.dataType) {
            *lines = (h + 1u) / 2u;
        }
    }
}

/* An output's size through its scaler: the frame whole, or the target. */
void through(const ScPathModel::Regs &sc, bool inTheWay, UInt32 srcW, UInt32 srcH, UInt32 *w, UInt32 *h,
             bool *scaledOut)
{
    *scaledOut = inTheWay && !sc.bypassed;
    *w = *scaledOut ? sc.tarW : srcW;
    *h = *scaledOut ? sc.tarH : srcH;
}

/* The frame of the path into frame (2 x srcW bytes a line). */
std::vector<UInt8> pathFrame(const UInt8 *in, UInt32 inPitch, UInt32 inW, UInt32 inH, bool deinterlaced)
{
    // Deinterlacing doubles the lines: a 240-line field gives a 480-line frame. The frame is
    // packed at 2 x inW bytes a line whatever the input pitch, and the callers index it with that
    // stride.
    const UInt32 srcH = deinterlaced ? 2u * inH : inH;
    std::vector<UInt8> frame(static_cast<size_t>(2u) * inW * srcH);
    for (UInt32 y = 0; y < srcH; y++) {
        DeiPathModel::frameLine(in, inPitch, deinterlaced, y, inW, frame.data() + static_cast<size_t>(2u) * inW * y);
    }
    return frame;
}

/* The frame, whole or scaled, into an output (the crop window inside the
 * frame: else the rule reads nothing). */
void writeOut(const std::vector<UInt8> &frame, UInt32 srcW, UInt32 srcH, const ScPathModel::Regs &sc, bool scaledOut,
              UInt8 *out, UInt32 outPitch)
{
    if (!scaledOut) {
        for (UInt32 y = 0; y < srcH; y++) {
            // Just 2 x srcW bytes of a line are written; the padding up to outPitch keeps its
            // content.
            memmove(out + y * outPitch, frame.data() + static_cast<size_t>(2u) * srcW * y, 2u * srcW);
        }
        return;
    }
    // For a 720-wide frame, cropX 360 with cropW 360 just fits; cropW 361 leaves the output
    // untouched.
    if ((sc.cropX + sc.cropW <= srcW) && (sc.cropY + sc.cropH <= srcH)) {
        ScPathModel::scale(frame.data(), 2u * srcW, out, outPitch, sc.tarW, sc.tarH, sc.cropX, sc.cropY, sc.cropW,
                           sc.cropH);
    }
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
    // The shorter of frame and outH ends the copy, so output lines past the frame keep their
    // content.
    for (UInt32 y = 0; (y < srcH) && (y < outH); y++) {
        frameLine(in, inPitch, deinterlaced, y, inW, out + y * outPitch);
    }
}

void DeiPathModel::scaled(const UInt8 *in, UInt32 inPitch, UInt32 inW, UInt32 inH, bool deinterlaced, UInt8 *out,
                          UInt32 outPitch, UInt32 tarW, UInt32 tarH, UInt32 cropX, UInt32 cropY, UInt32 cropW,
                          UInt32 cropH)
{
    // The crop window counts lines of the path's frame, not of the field, so the field is expanded
    // before scaling. The caller keeps the window inside that frame.
    const std::vector<UInt8> frame = pathFrame(in, inPitch, inW, inH, deinterlaced);
    ScPathModel::scale(frame.data(), 2u * inW, out, outPitch, tarW, tarH, cropX, cropY, cropW, cropH);
}

// A block that an earlier run left without its sync point is forgotten, so its buffers cannot mix
// with the new run's. carry_ is left alone: it spans runs.
void DeiPathModel::onListStart(UInt32 list) { pending_[list & 7u] = Pending(); }

// The pixel rate returns to 0 as well, so a test that wants timed lists sets it again after a
// power-on reset.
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
    // At 1000 pixels a tick, a run of 2500 pixels gives 2 ticks and carries 500; a second such run
    // makes 3000, so 3 ticks and no carry.
    const UInt64 total = pixels_[n] + carry_[n];
    // Cleared before the rate is tested: pixels moved while no rate is set are dropped, not
    // charged once one is.
    pixels_[n] = 0;
    if (0u == rate_) {
        return 0u;
    }
    carry_[n] = total % rate_;
    return static_cast<UInt32>(total / rate_);
}

// Data descriptors just fill in the list's pending block; the sync-on-channel descriptor turns
// what was gathered into a Frame, a pixel count and the output writes.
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
        } else if ((isVip0(d.channel) || isVip1(d.channel)) && (p.numVip < 2u)) {
            // Planes keep their descriptor order, and a third VIP output in a block is ignored.
            // The first one matters most: it names the VIP and is the one that can get pixels.
            p.vip[p.numVip++] = d;
        }
        return;
    }
    // A sync point that finds no input luma or no output returns with the pending block intact, so
    // later descriptors can still complete it.
    if ((d.kind != VpdmaDesc::Control) || (d.ctrlType != JORVHAL_VPDMA_CDT_SOCH) || !p.haveIn ||
        (!p.haveWb && (0u == p.numVip))) {
        return;
    }
    // The input luma channel decides the path, and with it the write-back scaler; which write-back
    // channel the block names plays no part.
    const bool primary = (JORVHAL_VPDMA_CHANNEL_PRI_LUMA == p.in.channel);
    Frame f = {};
    f.list = list;
    f.in = p.in.address;
    f.inPitch = p.in.lineStride;
    f.inW = p.in.transferWidth;
    f.inH = p.in.transferHeight;
    f.fid = p.in.fieldId;
    /* The deinterlacer module makes a frame of the field only when it is
     * set to interlaced input; the auxiliary path has none. */
    f.deinterlaced =
        primary && (0u == JorvHal_DeiReg0Progressive::get(reg(JORVHAL_DEI_BASE_ADDRESS + JORVHAL_DEI_REG_OFFSET(0))));
    f.prev[0] = p.prev[0];
    f.prev[1] = p.prev[1];
    f.mvIn = p.mvIn;
    f.mvOut = p.mvOut;
    const UInt32 srcW = f.inW;
    const UInt32 srcH = f.deinterlaced ? 2u * f.inH : f.inH;
    ScPathModel::Regs wbSc = {};
    if (p.haveWb) {
        wbSc = ScPathModel::regsAt(primary ? JORVHAL_SC0_BASE_ADDRESS : JORVHAL_SC1_BASE_ADDRESS, reg);
        f.wbOut = p.wb.address;
        f.wbPitch = p.wb.lineStride;
        through(wbSc, true, srcW, srcH, &f.wbW, &f.wbH, &f.wbScaled);
    }
    ScPathModel::Regs vipSc = {};
    if (0u != p.numVip) {
        const bool vip0 = isVip0(p.vip[0].channel);
        vipSc = ScPathModel::regsAt(vip0 ? JORVHAL_SC3_BASE_ADDRESS : JORVHAL_SC4_BASE_ADDRESS, reg);
        const UInt32 dps = reg(JORVHAL_JORV_BASE_ADDRESS +
                               (vip0 ? JORVHAL_JORV_CLKC_VIP0DPS_OFFSET : JORVHAL_JORV_CLKC_VIP1DPS_OFFSET));
        f.vipOut = p.vip[0].address;
        f.vipPitch = p.vip[0].lineStride;
        through(vipSc, 0u != JorvHal_JorvVipDpsScSrc::get(dps), srcW, srcH, &f.vipW, &f.vipH, &f.vipScaled);
    }
    frames_.push_back(f);
    // p refers to the list's slot in pending_, which is cleared so that the next block starts
    // empty. The copy keeps the plane descriptors for the checks and writes below.
    const Pending blk = p;
    p = Pending();
    // Added up because one list may run several blocks, and widened first so that the product is
    // 64 bits. A block with input address 0 counts too.
    pixels_[list & 7u] += static_cast<UInt64>(srcW) * srcH;
    if (0u == f.in) {
        return;
    }
    /* What the hardware writes, whatever the rule below makes of it. */
    if (0u != f.wbOut) {
        // A scaled line counts whole pixel pairs: a target width of 721 gives 4 x 360 = 1440
        // bytes, where an unscaled line gives 1442.
        tarnos_host::dmaCheck("deinterlacer path write-back output", true, f.wbOut, f.wbPitch,
                              f.wbScaled ? 4u * (f.wbW / 2u) : 2u * f.wbW, f.wbH);
    }
    for (UInt32 k = 0; k < blk.numVip; k++) {
        UInt32 lineBytes = 0u;
        UInt32 lines = 0u;
        vipPlane(blk.vip[k], f.vipW, f.vipH, &lineBytes, &lines);
        if (0u != blk.vip[k].address) {
            tarnos_host::dmaCheck("deinterlacer path VIP output", true, blk.vip[k].address, blk.vip[k].lineStride,
                                  lineBytes, lines);
        }
    }
    if (JORVHAL_VPDMA_CHANDT_YC422 != blk.in.dataType) {
        return; /* the rule takes interleaved 4:2:2 */
    }
    /* The rule reads two bytes a pixel of the input's lines and writes as
     * many of each output line. */
    tarnos_host::dmaCheck("deinterlacer path input", false, f.in, f.inPitch, 2u * f.inW, f.inH);
    const std::vector<UInt8> frame = pathFrame(mem8(f.in), f.inPitch, f.inW, f.inH, f.deinterlaced);
    if (0u != f.wbOut) {
        writeOut(frame, srcW, srcH, wbSc, f.wbScaled, mem8(f.wbOut), f.wbPitch);
    }
    // The RGB test is needed beside the data type, whose values RGB shares. Semi-planar and RGB
    // outputs had their DMA check above but get no pixels.
    if ((0u != f.vipOut) && !isRgb(blk.vip[0].channel) && (JORVHAL_VPDMA_CHANDT_YC422 == blk.vip[0].dataType)) {
        writeOut(frame, srcW, srcH, vipSc, f.vipScaled, mem8(f.vipOut), f.vipPitch);
    }
}

// The model is made once and not deleted, so the pointer held by the reset hook stays valid.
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
