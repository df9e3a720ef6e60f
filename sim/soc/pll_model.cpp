/*
 * PLL block model; see pll_model.h.
 */
#include "sim/soc/pll_model.h"

#include "sim/core/snapshot.h"

namespace sim {

namespace {
constexpr UInt32 CLKCTRL_ENABLE = 0x1u;
constexpr UInt32 CLKCTRL_IDLE_REQ = 0x00800000u;
constexpr UInt32 STATUS_IDLE = 0x101u;
constexpr UInt32 STATUS_LOCK = 0x600u;

constexpr RegDef kPllRegs[] = {
    regPlain(PllModel::CLKCTRL, PllModel::CLKCTRL_RESET),
    regPlain(PllModel::STATUS, 0u, 0xFFFFFFFFu),
};
} // namespace

PllModel::PllModel(const char *name, UInt32 base)
    : TableModel(name, base, BLOCK_SIZE, kPllRegs, sizeof kPllRegs / sizeof kPllRegs[0])
{
}

void PllModel::reset()
{
    TableModel::reset();
    idle.reset();
    lock.reset();
    idleReq_ = false;
    divPulse_ = false;
    divLoaded_ = false;
    enPulse_ = false;
    loaded_ = false;
    lockPending_ = false;
    locked_ = false;
    loadedSetting_ = Setting();
    programmed_ = Setting();
    lockCount_ = 0u;
}

void PllModel::onWrite(UInt32 offset, UInt32 oldValue, UInt32 newValue, UInt32 written)
{
    (void)written;
    switch (offset) {
    case CLKCTRL:
        // Only the 0 to 1 step of bit 23 starts the idle count. Rewriting the register with the
        // bit still set leaves the count and flags alone, so a driver may change other bits while
        // it polls. Bit 0 is not looked at until the request is cleared.
        if ((newValue & CLKCTRL_IDLE_REQ) != 0u) {
            if ((oldValue & CLKCTRL_IDLE_REQ) == 0u) {
                idleReq_ = true;
                idle.start(IDLE_POLLS);
                locked_ = false;
                lockPending_ = false;
                loaded_ = false;
                divPulse_ = divLoaded_ = enPulse_ = false;
            }
            break;
        }
        idleReq_ = false;
        // Dropping the enable bit loses lock but keeps loaded_, so a later write with bit 0 set
        // locks again on the same dividers. An idle request does clear loaded_ and calls for a new
        // load. The load itself never starts a lock: a CLKCTRL write has to follow it.
        if ((newValue & CLKCTRL_ENABLE) == 0u) {
            locked_ = false;
            lockPending_ = false;
        } else if (loaded_ && !lockPending_ && !locked_) {
            lockPending_ = true;
            loadedSetting_.clkCtrl = newValue;
            lock.start(LOCK_POLLS);
        }
        break;
    case TENABLEDIV:
        if ((newValue & 1u) != 0u) {
            divPulse_ = true;
        } else if (divPulse_) {
            divLoaded_ = true;
        }
        break;
    case TENABLE:
        if ((newValue & 1u) != 0u) {
            // A TENABLE pulse counts only if the TENABLEDIV pulse was complete when it rose; in
            // the other order it loads nothing.
            enPulse_ = divLoaded_;
        } else if (enPulse_) {
            // The dividers are sampled at the falling edge, so they must be in place by then.
            // M2NDIV 0x00050013 gives n = 19 and m2 = 5; with m = 800 that is 20 MHz / 20 * 800 =
            // 800 MHz, and 160 MHz after m2.
            const UInt32 m2ndiv = peek(M2NDIV);
            loadedSetting_.valid = true;
            loadedSetting_.n = m2ndiv & 0xFFu;
            loadedSetting_.m2 = (m2ndiv >> 16) & 0x7Fu;
            loadedSetting_.m = peek(MN2DIV) & 0xFFFu;
            loaded_ = true;
            divPulse_ = divLoaded_ = enPulse_ = false;
        }
        break;
    default:
        break;
    }
}

UInt32 PllModel::onRead(UInt32 offset, UInt32 value)
{
    if (offset != STATUS) {
        return value;
    }
    // STATUS is built afresh here and the stored value ignored. The counts advance on STATUS
    // reads, not on time, so code that waits without reading makes no progress.
    UInt32 status = 0u;
    if (idleReq_ && idle.poll()) {
        status |= STATUS_IDLE;
    }
    // lockPending_ is tested first so that lock is polled only during an attempt. Clearing it on
    // success makes lockCount_ rise once per lock, not once per read.
    if (lockPending_ && lock.poll()) {
        lockPending_ = false;
        locked_ = true;
        programmed_ = loadedSetting_;
        lockCount_++;
    }
    if (locked_) {
        status |= STATUS_LOCK;
    }
    return status;
}

namespace {
struct Plls {
    PllModel dss{"dsspll", PllModel::DSSPLL_BASE};
    PllModel video0{"videopll0", PllModel::VIDEO_PLL_BASE0};
    PllModel video1{"videopll1", PllModel::VIDEO_PLL_BASE0 + PllModel::VIDEO_PLL_STRIDE};
    PllModel video2{"videopll2", PllModel::VIDEO_PLL_BASE0 + 2u * PllModel::VIDEO_PLL_STRIDE};
};

Plls &plls()
{
    /* Never destroyed: the blocks stay attached until the process ends. */
    static Plls *p = [] {
        Plls *q = new Plls();
        busAttach(&q->dss);
        busAttach(&q->video0);
        busAttach(&q->video1);
        busAttach(&q->video2);
        snapshotByCopy(q);
        return q;
    }();
    return *p;
}
} // namespace

PllModel &dssPll()
{
    return plls().dss;
}

PllModel &videoPll(UInt32 element)
{
    Plls &p = plls();
    switch (element) {
    case 0u:
        return p.video0;
    case 1u:
        return p.video1;
    default:
        return p.video2;
    }
}

} // namespace sim
