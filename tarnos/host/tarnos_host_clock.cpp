/*
 * Host kernel: clocks and time stamps.
 */
#include "tarnos/host/tarnos_host_priv.h"

/* ================================================================ clocks */
void Clock_Params_init(Clock_Params *params)
{
    params->period = 0;
    params->startFlag = FALSE;
    params->arg = 0;
}

Clock_Handle Clock_create(Clock_FuncPtr fxn, UInt32 timeout, const Clock_Params *params)
{
    interruptPoint();
    Clock_Params def;
    Clock_Params_init(&def);
    const Clock_Params *p = params != nullptr ? params : &def;
    if (fxn == nullptr) {
        return nullptr;
    }
    // Both failure exits come before the object is made: an injected failure charges nothing, and
    // a failed charge leaves the clock set and the live count as they were.
    if (injectFail(tarnos_host::Resource::Clock)) {
        return nullptr;
    }
    Ptr obj = charge(tarnos_host::CLOCK_OBJ_SIZE);
    if (obj == nullptr) {
        return nullptr;
    }
    Tarnos_Clock *c = new Tarnos_Clock();
    c->magic = CLOCK_MAGIC;
    c->fxn = fxn;
    c->arg = p->arg;
    c->timeout = timeout;
    c->period = p->period;
    c->active = false;
    c->charge = obj;
    K().clocks.insert(c);
    inj(tarnos_host::Resource::Clock).live++;
    if (p->startFlag) {
        Clock_start(c);
    }
    return c;
}

void Clock_delete(Clock_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Clock *c = *handle;
    if (!validClock(c)) {
        tarnos_host::reportError("Clock_delete of an invalid clock handle");
        return;
    }
    // The pending timer entry refers to this clock, so it has to go before the object can be
    // freed.
    Clock_stop(c);
    uncharge(c->charge, tarnos_host::CLOCK_OBJ_SIZE);
    inj(tarnos_host::Resource::Clock).live--;
    K().clocks.erase(c);
    c->magic = DEAD_MAGIC;
    if (!keptBySnapshot(c->snapshot)) {
        delete c;
    }
    *handle = nullptr;
}

void Clock_start(Clock_Handle handle)
{
    interruptPoint();
    if (!validClock(handle)) {
        tarnos_host::reportError("Clock_start of an invalid clock handle");
        return;
    }
    // A running clock is restarted from now. Without the stop, its old timer entry would stay
    // queued while handle->timer is overwritten with the new one.
    Clock_stop(handle);
    // The first expiry uses the time-out, or the period where the time-out is 0. Started at tick
    // 100, time-out 3 with period 10 is due at 103, and time-out 0 with period 10 at 110.
    UInt32 first = handle->timeout != 0 ? handle->timeout : handle->period;
    if (first == 0) {
        tarnos_host::reportError("Clock_start of a clock with neither time-out nor period");
        return;
    }
    handle->timer = addTimer(K().now + first, nullptr, handle);
    handle->active = true;
}

void Clock_stop(Clock_Handle handle)
{
    if (!validClock(handle)) {
        tarnos_host::reportError("Clock_stop of an invalid clock handle");
        return;
    }
    // The timer key is used only while active is set, so stopping a stopped clock does nothing.
    if (handle->active) {
        K().timers.erase(handle->timer);
        handle->active = false;
    }
}

void Clock_setPeriod(Clock_Handle handle, UInt32 period)
{
    if (validClock(handle)) {
        handle->period = period;
    }
}

void Clock_setTimeout(Clock_Handle handle, UInt32 timeout)
{
    // Only the stored value changes: a timer already queued keeps its due tick, and the next
    // Clock_start uses the new time-out.
    if (validClock(handle)) {
        handle->timeout = timeout;
    }
}

Bool Clock_isActive(Clock_Handle handle) { return validClock(handle) && handle->active ? TRUE : FALSE; }

UInt32 Clock_getTicks(void)
{
    interruptPoint();
    return static_cast<UInt32>(K().now);
}

UInt32 Timestamp_get32(void)
{
    interruptPoint();
    Kernel &k = K();
    constexpr UInt32 perTick = TARNOS_CPU_FREQ_HZ / 1000;
    // Each read moves the stamp on by one count, so code that polls it sees time pass within a
    // tick. The count stops at perTick - 1, so the stamp stays below the next tick's range. With
    // tsSub 0 at tick 2, the first read gives 2 * perTick + 1, cut to 32 bits.
    k.tsSub++;
    UInt32 sub = k.tsSub < perTick ? k.tsSub : perTick - 1;
    return static_cast<UInt32>(k.now * perTick + sub);
}

UInt32 Timestamp_getFreq(void) { return TARNOS_CPU_FREQ_HZ; }

