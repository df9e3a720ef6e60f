/*
 * Host kernel: interrupts.
 */
#include "tarnos/host/tarnos_host_priv.h"

/* ============================================================ interrupts */
void Hwi_Params_init(Hwi_Params *params)
{
    params->arg = 0;
    // Negative on purpose: Hwi_create turns any value below 0 into DEFAULT_HWI_PRIO, while 0 is
    // kept as a real priority.
    params->priority = -1;
    params->enableInt = TRUE;
}

Hwi_Handle Hwi_create(Int32 intNum, Hwi_FuncPtr fxn, const Hwi_Params *params)
{
    interruptPoint();
    Hwi_Params def;
    Hwi_Params_init(&def);
    const Hwi_Params *p = params != nullptr ? params : &def;
    // The range test must come first, since the last test indexes the line table with intNum. A
    // line that already has a handler is refused, not replaced.
    if (intNum < 0 || intNum >= TARNOS_NUM_INTERRUPTS || fxn == nullptr || K().lines[intNum].hwi != nullptr) {
        return nullptr;
    }
    // Asked only after the arguments pass, because each call may count down the injected failure:
    // with nth at 2, the first valid create goes on and the second fails here.
    if (injectFail(tarnos_host::Resource::Hwi)) {
        return nullptr;
    }
    Ptr obj = charge(tarnos_host::HWI_OBJ_SIZE);
    if (obj == nullptr) {
        return nullptr;
    }
    Tarnos_Hwi *h = new Tarnos_Hwi();
    h->magic = HWI_MAGIC;
    h->line = intNum;
    h->fxn = fxn;
    h->arg = p->arg;
    h->prio = p->priority < 0 ? DEFAULT_HWI_PRIO : static_cast<UInt32>(p->priority);
    h->charge = obj;
    Line &ln = K().lines[intNum];
    ln.hwi = h;
    ln.enabled = p->enableInt;
    lineChanged(K(), intNum);
    // deliverInterrupts returns early while the hint is false. The handler can run at the next
    // interrupt point, not inside this call.
    K().irqHint = true;
    inj(tarnos_host::Resource::Hwi).live++;
    return h;
}

void Hwi_delete(Hwi_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Hwi *h = *handle;
    // Compares the pointer with the installed handlers without reading through it, so it must
    // precede the use of h->line.
    if (!validHwi(h)) {
        tarnos_host::reportError("Hwi_delete of an invalid interrupt handle");
        return;
    }
    // The line is emptied before the object goes, since deliverInterrupts reads ln.hwi->prio for
    // active lines.
    Line &ln = K().lines[h->line];
    ln.hwi = nullptr;
    ln.enabled = false;
    ln.pending = false;
    lineChanged(K(), h->line);
    uncharge(h->charge, tarnos_host::HWI_OBJ_SIZE);
    inj(tarnos_host::Resource::Hwi).live--;
    h->magic = DEAD_MAGIC;
    if (!keptBySnapshot(h->snapshot)) {
        delete h;
    }
    *handle = nullptr;
}

void Hwi_clearInterrupt(UInt32 intNum)
{
    if (intNum < TARNOS_NUM_INTERRUPTS) {
        K().lines[intNum].pending = false;
        lineChanged(K(), static_cast<int>(intNum));
    }
}

void Hwi_enableInterrupt(UInt32 intNum)
{
    if (intNum < TARNOS_NUM_INTERRUPTS) {
        K().lines[intNum].enabled = true;
        lineChanged(K(), static_cast<int>(intNum));
        K().irqHint = true;
    }
    interruptPoint();
}

// The pending flag is left alone, unlike in Hwi_clearInterrupt.
void Hwi_disableInterrupt(UInt32 intNum)
{
    if (intNum < TARNOS_NUM_INTERRUPTS) {
        K().lines[intNum].enabled = false;
        lineChanged(K(), static_cast<int>(intNum));
    }
}

UInt32 Hwi_disable(void)
{
    // Interrupts deliverable now run before the masking takes effect.
    interruptPoint();
    // The key makes pairs nest: the outer call gets 0, the inner 1; restoring 1 keeps interrupts
    // off, restoring 0 turns them on.
    UInt32 key = gCur->irq.disabled ? 1u : 0u;
    gCur->irq.disabled = true;
    if (gStretchOn) {
        gStretchHooks.masked();
    }
    return key;
}

void Hwi_restore(UInt32 key)
{
    gCur->irq.disabled = key != 0;
    if (gStretchOn) {
        gStretchHooks.restored();
    }
    // Comes after the state is put back, so what waited can be delivered before the caller goes
    // on.
    interruptPoint();
}

UInt32 Hwi_raiseMask(void)
{
    interruptPoint();
    UInt32 key = gCur->irq.mask;
    // Only ever tightens: 0 means no mask, and a smaller non-zero mask already in force stays.
    if (key == 0 || key > TARNOS_INT_MASK_PRIORITY) {
        gCur->irq.mask = TARNOS_INT_MASK_PRIORITY;
    }
    if (gStretchOn) {
        gStretchHooks.masked();
    }
    return key;
}

void Hwi_restoreMask(UInt32 key)
{
    gCur->irq.mask = key;
    if (gStretchOn) {
        gStretchHooks.restored();
    }
    interruptPoint();
}

Bool Hwi_inInterrupt(void) { return K().inIsr ? TRUE : FALSE; }

