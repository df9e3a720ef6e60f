/*
 * Turns scaler descriptors of a VPDMA list into pixel copies and busy time. onDescriptor gathers
 * an input and an output per list slot; a sync-on-channel descriptor joins them with the scaler's
 * registers into a Frame, charges its pixels and, if size and data type allow, copies pixel pairs
 * with scale(). charge() books the pixels on the scaler's clock, and takeBusyTicks() turns them
 * into ticks left to wait. onListStart has to precede a list's descriptors, as it clears the slot,
 * while the scaler clocks are shared by all lists and carry on.
 */
#include "sim/soc/sc_path_model.h"

#include <stdio.h>

#include <algorithm>

#include "hal/regs/jorvhal_scRegs.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "sim/core/sim.h"
#include "sim/core/snapshot.h"

namespace sim {

namespace {

UInt32 lo11(UInt32 v) { return v & 0x7FFu; }
UInt32 hi12(UInt32 v) { return (v >> 12) & 0x7FFu; }
UInt32 hi16(UInt32 v) { return (v >> 16) & 0x7FFu; }

bool isInput(UInt32 ch)
{
    return ch == JORVHAL_VPDMA_CHANNEL_BP0 || ch == JORVHAL_VPDMA_CHANNEL_BP1 ||
           ch == JORVHAL_VPDMA_CHANNEL_SEC0_LUMA || ch == JORVHAL_VPDMA_CHANNEL_SEC1_LUMA;
}

/* The scaler an outbound channel is written by (0: none of these). */
UInt32 scalerOf(UInt32 ch)
{
    if (ch == JORVHAL_VPDMA_CHANNEL_WB2) {
        return ScPathModel::SC5;
    }
    if ((ch >= JORVHAL_VPDMA_CHANNEL_VIP0_MULT_PORTA_SRC0) && (ch <= JORVHAL_VPDMA_CHANNEL_VIP0_PORTB_RGB)) {
        return ScPathModel::SC3;
    }
    if ((ch >= JORVHAL_VPDMA_CHANNEL_VIP1_MULT_PORTA_SRC0) && (ch <= JORVHAL_VPDMA_CHANNEL_VIP1_PORTB_RGB)) {
        return ScPathModel::SC4;
    }
    return 0u;
}

/* The VIP paths read the secondary paths only. */
bool feeds(UInt32 inCh, UInt32 scaler)
{
    if (scaler == ScPathModel::SC3) {
        return inCh == JORVHAL_VPDMA_CHANNEL_SEC0_LUMA;
    }
    if (scaler == ScPathModel::SC4) {
        return inCh == JORVHAL_VPDMA_CHANNEL_SEC1_LUMA;
    }
    return true;
}

UInt32 baseOf(UInt32 scaler)
{
    return (scaler == ScPathModel::SC3)   ? JORVHAL_SC3_BASE_ADDRESS
           : (scaler == ScPathModel::SC4) ? JORVHAL_SC4_BASE_ADDRESS
                                          : JORVHAL_SC2_BASE_ADDRESS; /* SC5 is the third scaler block */
}

} // namespace

ScPathModel::Regs ScPathModel::regsAt(UInt32 base, const std::function<UInt32(UInt32)> &reg)
{
    // Height sits in the low field and width from bit 12, but the crop start has its X from bit
    // 16. A CFG_SC4 of 0x2D0168 reads as 720 wide and 360 high.
    const UInt32 sc4 = reg(base + JORVHAL_SC_CFG_OFFSET(4));
    const UInt32 sc5 = reg(base + JORVHAL_SC_CFG_OFFSET(5));
    const UInt32 sc25 = reg(base + JORVHAL_SC_CFG_OFFSET(25));
    Regs r = {};
    r.bypassed = (0u != JorvHal_ScCfg0Bypass::get(reg(base + JORVHAL_SC_CFG_OFFSET(0))));
    r.tarH = lo11(sc4);
    r.tarW = hi12(sc4);
    r.cropH = lo11(sc5);
    r.cropW = hi12(sc5);
    r.cropY = lo11(sc25);
    r.cropX = hi16(sc25);
    return r;
}

void ScPathModel::scale(const UInt8 *in, UInt32 inPitch, UInt8 *out, UInt32 outPitch, UInt32 tarW, UInt32 tarH,
                        UInt32 cropX, UInt32 cropY, UInt32 cropW, UInt32 cropH)
{
    // Both sizes are divisors below, so a target not yet programmed copies nothing.
    if (tarW == 0u || tarH == 0u) {
        return;
    }
    for (UInt32 y = 0; y < tarH; y++) {
        const UInt8 *src = in + (cropY + y * cropH / tarH) * inPitch;
        UInt8 *dst = out + y * outPitch;
        for (UInt32 p = 0; p < tarW / 2u; p++) {
            // With cropX 100, cropW 640 and tarW 320, pair 3 gives (100 + 12) / 2 = 56, so bytes
            // 224 to 227 of the source line. The division rounds an odd position down to the start
            // of its pair, which keeps U and V together.
            const UInt32 q = (cropX + 2u * p * cropW / tarW) / 2u;
            for (UInt32 b = 0; b < 4u; b++) {
                dst[4u * p + b] = src[4u * q + b];
            }
        }
    }
}

void ScPathModel::onListStart(UInt32 list)
{
    pending_[list & 7u] = Pending();
    charge_[list & 7u] = Charge();
}

void ScPathModel::reset()
{
    for (UInt32 k = 0; k < 8u; k++) {
        pending_[k] = Pending();
        charge_[k] = Charge();
        clock_[k] = Clock();
        moved_[k] = 0u;
    }
    rate_ = 0u;
    frames_.clear();
    loads_.clear();
}

UInt32 ScPathModel::takeBusyTicks(UInt32 list)
{
    // Taking the charge clears it, so a second call returns 0. The end is rounded up to a whole
    // tick: at 200000 pixels a tick, a start at tick 10 and 691200 pixels end at 13.456, so tick
    // 14, and a caller at tick 10 waits 4.
    const Charge c = charge_[list & 7u];
    charge_[list & 7u] = Charge();
    if ((rate_ == 0u) || !c.started) {
        return 0u;
    }
    const UInt64 endTick = (c.start + c.pixels + rate_ - 1u) / rate_;
    const UInt32 now = sim::ticks();
    return (endTick > now) ? static_cast<UInt32>(endTick - now) : 0u;
}

/* A block of px pixels on the scaler: where the list's time on it starts
 * (at its first block) and where the scaler's time ends now. */
void ScPathModel::charge(UInt32 list, UInt32 scaler, UInt64 px)
{
    // Counted before the rate is tested, so pixelsMoved() works even when the paths take no time.
    moved_[scaler & 7u] += px;
    if (rate_ == 0u) {
        return;
    }
    Charge &c = charge_[list & 7u];
    Clock &k = clock_[scaler & 7u];
    if (!c.started) {
        const UInt32 now = sim::ticks();
        const UInt64 nowPx = static_cast<UInt64>(now) * rate_;
        /* Posted in the tick the scaler's previous list ended: it goes on
         * from that instant; otherwise from now, or once the scaler is free. */
        c.start = (k.ran && (k.endTick == now)) ? k.end : std::max(nowPx, k.end);
        c.started = true;
        c.scaler = scaler;
    }
    // The start stays where the list's first block put it; later blocks only add pixels, and the
    // end is worked out again from the total. That way rounding to ticks does not build up from
    // block to block.
    c.pixels += px;
    k.end = c.start + c.pixels;
    k.endTick = static_cast<UInt32>((k.end + rate_ - 1u) / rate_);
    k.ran = true;
}

void ScPathModel::onDescriptor(UInt32 list, const VpdmaDesc &d, const std::function<UInt32(UInt32)> &reg)
{
    Pending &p = pending_[list & 7u];
    if (d.kind == VpdmaDesc::Config && d.cfgClass == 1u) {
        loads_[d.destination]++;
        return;
    }
    if (d.kind == VpdmaDesc::InData && isInput(d.channel)) {
        p.in = d;
        p.haveIn = true;
        return;
    }
    if (d.kind == VpdmaDesc::OutData && (0u != scalerOf(d.channel))) {
        p.out = d;
        p.haveOut = true;
        return;
    }
    // A sync that finds only one half leaves it pending for a later sync. A second input or output
    // descriptor before the sync replaces the first.
    if (d.kind != VpdmaDesc::Control || d.ctrlType != JORVHAL_VPDMA_CDT_SOCH || !p.haveIn || !p.haveOut) {
        return;
    }
    const UInt32 scaler = scalerOf(p.out.channel);
    if (!feeds(p.in.channel, scaler)) {
        p = Pending();
        return; /* not a path of these scalers */
    }
    // Registers are read at the sync, not when the descriptors arrive, so overlays that ran in
    // between count.
    const Regs r = regsAt(baseOf(scaler), reg);
    Frame f = {};
    f.list = list;
    f.scaler = scaler;
    f.in = p.in.address;
    f.inPitch = p.in.lineStride;
    f.inWidth = p.in.transferWidth;
    f.inHeight = p.in.transferHeight;
    f.out = p.out.address;
    f.outPitch = p.out.lineStride;
    f.tarH = r.tarH;
    f.tarW = r.tarW;
    f.cropH = r.cropH;
    f.cropW = r.cropW;
    f.cropY = r.cropY;
    f.cropX = r.cropX;
    f.bypassed = r.bypassed;
    // The size registers may hold anything in bypass, so the frame's geometry is replaced here,
    // before the pixel charge and the bounds test use it.
    if (f.bypassed) {
        /* The scaler passes its input through: the input's size, uncropped. */
        f.tarW = f.inWidth;
        f.tarH = f.inHeight;
        f.cropX = 0u;
        f.cropY = 0u;
        f.cropW = f.inWidth;
        f.cropH = f.inHeight;
    }
    frames_.push_back(f);
    // p refers to the list's slot, so the data type has to be saved before the slot is cleared for
    // the next block.
    const UInt32 inType = p.in.dataType;
    p = Pending();
    const UInt64 px = static_cast<UInt64>(f.inWidth) * f.inHeight + static_cast<UInt64>(f.tarW) * f.tarH;
    charge(list, scaler, px);
    // The frame is already recorded and charged by now: a block that fails this test still shows
    // in frames() and takes its time, but no pixels are written.
    if (f.in == 0u || f.out == 0u || f.cropX + f.cropW > f.inWidth || f.cropY + f.cropH > f.inHeight ||
        inType != JORVHAL_VPDMA_CHANDT_YC422) {
        return; /* nothing the rule can read: it takes interleaved 4:2:2 */
    }
    /* The rule reads the crop's lines and writes the target's, four bytes
     * a pixel pair. */
    char who[64];
    snprintf(who, sizeof who, "scaler path SC%u input", static_cast<unsigned>(scaler));
    // The checked width runs from the start of the line, not from cropX, and is rounded up to
    // whole pairs: cropX 101 and cropW 50 give 76 pairs, 304 bytes.
    tarnos_host::dmaCheck(who, false, f.in + f.cropY * f.inPitch, f.inPitch, 4u * ((f.cropX + f.cropW + 1u) / 2u),
                          f.cropH);
    snprintf(who, sizeof who, "scaler path SC%u output", static_cast<unsigned>(scaler));
    tarnos_host::dmaCheck(who, true, f.out, f.outPitch, 4u * (f.tarW / 2u), f.tarH);
    scale(static_cast<const UInt8 *>(Jorv_addrToPtr(f.in)), f.inPitch, static_cast<UInt8 *>(Jorv_addrToPtr(f.out)),
          f.outPitch, f.tarW, f.tarH, f.cropX, f.cropY, f.cropW, f.cropH);
}

ScPathModel &scPath()
{
    static ScPathModel *model = [] {
        // The initialiser runs once, so the path model and its reset hook are registered a single
        // time however often scPath() is called.
        ScPathModel *m = new ScPathModel();
        vpdma().addPathModel(m);
        addResetHook([m] { m->reset(); });
        snapshotByCopy(m);
        return m;
    }();
    return *model;
}

} // namespace sim
