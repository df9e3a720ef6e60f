/*
 * The mailbox layer of the notify service for the smoke image: the emulated
 * board has no mailbox, so the test plays the host and "rings" this core by
 * setting a free interrupt line pending; rings towards the host are counted.
 * It replaces ipc/cm3/notify_mbx_cm3.cpp in this image only.
 */
#include "ipc/cm3/notify_mbx_cm3.h"

#include "ipc/ipc.h"
#include "tests/cm3/smoke/smoke_board.h"

volatile UInt32 gSmokeRingsToHost;
volatile UInt32 gSmokeRingsTaken;

namespace {
Hwi_Handle gHwi = nullptr;
}

Int32 NotifyMbx_init(Hwi_FuncPtr isr)
{
    if (gHwi == nullptr) {
        Hwi_Params p;
        Hwi_Params_init(&p);
        gHwi = Hwi_create(SMOKE_MBX_VECTOR, isr, &p);
    }
    return gHwi != nullptr ? Notify_S_SUCCESS : Notify_E_FAIL;
}

void NotifyMbx_signal(UInt16) { gSmokeRingsToHost++; }

UInt32 NotifyMbx_ack(void)
{
    gSmokeRingsTaken++;
    return 1;
}
