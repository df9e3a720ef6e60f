/*
 * The mailbox between this core and the host processor, as the notify
 * service uses it. Everything that touches the interrupt line and the
 * mailbox registers is in notify_mbx_cm3.cpp; see there for what the layer
 * expects of the hardware.
 */
#ifndef NOTIFY_MBX_CM3_H
#define NOTIFY_MBX_CM3_H

#include "tarnos/tarnos.h"

/* Installs isr on the mailbox's interrupt line (once; later calls only
 * return the first result). 0 or Notify_E_FAIL. */
Int32 NotifyMbx_init(Hwi_FuncPtr isr);
/* Tells the remote processor that its part of the notify region changed. */
void NotifyMbx_signal(UInt16 remoteProcId);
/* In the interrupt handler: takes this core's pending mailbox messages so
 * that the line drops; returns how many there were. */
UInt32 NotifyMbx_ack(void);

#endif
