/*
 * Mailbox interrupt handling of the notify service: the only file that
 * knows the mailbox hardware.
 *
 * The notify region carries all data (event flags and payloads); the
 * mailbox only rings the other side. What this layer expects of the SoC's
 * mailbox (its real register layout is not known to this firmware yet; the
 * constants below are the placeholders to replace):
 *  - one mailbox queue from this core to the host and one from the host to
 *    this core, each with a message register at MBX_MSG(queue) that accepts
 *    a 32-bit write (the value is not used) when the queue is not full
 *    (MBX_FIFOSTATUS(queue) bit 0 clear);
 *  - a message status register MBX_MSGSTATUS(queue) that counts the
 *    messages in a queue; reading MBX_MSG(queue) takes one;
 *  - a per-user interrupt status/enable pair; this core is user
 *    MBX_USER_SELF; bit (2 * queue) is "new message"; writing 1 to the
 *    status bit clears it; enable bits are set through MBX_IRQENABLE_SET;
 *  - the new-message interrupt of the host-to-core queue reaches this core
 *    as vector MBX_VECTOR (an external interrupt of the core), level
 *    sensitive while the queue holds messages.
 * A full queue is not an error: the other side already has a message to
 * look at and reads all flags when it handles it.
 */
#include "ipc/cm3/notify_mbx_cm3.h"

#include "tarnos/tarnos_regaccess.h"
#include "ipc/ipc.h"

namespace {

/* Placeholders for the SoC's mailbox block (see above). */
enum : UInt32 {
    MBX_BASE = 0x4FF00000u, /* placeholder */
    MBX_QUEUE_TO_HOST = 0u,
    MBX_QUEUE_FROM_HOST = 1u,
    MBX_USER_SELF = 2u,
    MBX_VECTOR = 16u + 34u
};

inline UInt32 MBX_MSG(UInt32 q) { return MBX_BASE + 0x40u + 4u * q; }
inline UInt32 MBX_FIFOSTATUS(UInt32 q) { return MBX_BASE + 0x80u + 4u * q; }
inline UInt32 MBX_MSGSTATUS(UInt32 q) { return MBX_BASE + 0xC0u + 4u * q; }
inline UInt32 MBX_IRQSTATUS_CLR(UInt32 u) { return MBX_BASE + 0x104u + 0x10u * u; }
inline UInt32 MBX_IRQENABLE_SET(UInt32 u) { return MBX_BASE + 0x108u + 0x10u * u; }

typedef Jorv_RegField<0, 1> MbxFifoFull;
typedef Jorv_RegField<0, 7> MbxMsgCount;

inline UInt32 newMsgBit(UInt32 q) { return 1u << (2u * q); }

Hwi_Handle gMbxHwi = nullptr;

} // namespace

Int32 NotifyMbx_init(Hwi_FuncPtr isr)
{
    if (gMbxHwi != nullptr) {
        return Notify_S_SUCCESS;
    }
    Hwi_Params p;
    Hwi_Params_init(&p);
    p.enableInt = FALSE;
    gMbxHwi = Hwi_create(static_cast<Int32>(MBX_VECTOR), isr, &p);
    if (gMbxHwi == nullptr) {
        return Notify_E_FAIL;
    }
    (void)NotifyMbx_ack();
    Jorv_regWrite32(MBX_IRQENABLE_SET(MBX_USER_SELF), newMsgBit(MBX_QUEUE_FROM_HOST));
    Hwi_enableInterrupt(MBX_VECTOR);
    return Notify_S_SUCCESS;
}

void NotifyMbx_signal(UInt16 remoteProcId)
{
    (void)remoteProcId; /* the host is the only processor with a queue */
    if (MbxFifoFull::get(Jorv_regRead32(MBX_FIFOSTATUS(MBX_QUEUE_TO_HOST))) == 0u) {
        Jorv_regWrite32(MBX_MSG(MBX_QUEUE_TO_HOST), 1u);
    }
}

UInt32 NotifyMbx_ack(void)
{
    UInt32 n = 0;
    /* Bounded: the queue is a few entries deep. */
    for (UInt32 i = 0; i < 64u && MbxMsgCount::get(Jorv_regRead32(MBX_MSGSTATUS(MBX_QUEUE_FROM_HOST))) != 0u; i++) {
        (void)Jorv_regRead32(MBX_MSG(MBX_QUEUE_FROM_HOST));
        n++;
    }
    Jorv_regWrite32(MBX_IRQSTATUS_CLR(MBX_USER_SELF), newMsgBit(MBX_QUEUE_FROM_HOST));
    return n;
}
