/*
 * The host kernel's controls for the simulation (tarnos_host.h): power-on
 * reset of the kernel, time, interrupt lines, failure injection, parks,
 * usage errors, system print and the blocked-task report.
 */
#include "tarnos/host/tarnos_host_priv.h"

namespace tarnos_host {

void reset()
{
    requireMain("sim::powerOnReset");
    // Off while the kernel is torn down; the environment's setting is put back near the end.
    setStretchProbe(false);
    Kernel &k = K();
    // The walk goes over a copy of the list, so freeing a task may change k.tasks under it.
    for (Tarnos_Task *t : std::vector<Tarnos_Task *>(k.tasks)) {
        freeTaskObject(t);
    }
    for (auto &q : k.ready) {
        q.clear();
    }
    k.readyMask = 0;
    for (Tarnos_Semaphore *s : std::vector<Tarnos_Semaphore *>(k.sems.begin(), k.sems.end())) {
        semFree(s);
    }
    // The clocks are not uncharged one by one, since the whole default heap is set up afresh
    // below. The set itself is untouched during the walk and cleared after it, when its pointers
    // are no longer needed.
    for (Tarnos_Clock *c : k.clocks) {
        c->magic = DEAD_MAGIC;
        if (!keptBySnapshot(c->snapshot)) {
            delete c;
        }
    }
    k.clocks.clear();
    for (Line &ln : k.lines) {
        if (ln.hwi != nullptr) {
            ln.hwi->magic = DEAD_MAGIC;
            if (!keptBySnapshot(ln.hwi->snapshot)) {
                delete ln.hwi;
            }
        }
        ln = Line();
    }
    for (UInt32 &w : k.activeLines) {
        w = 0u;
    }
    k.heaps.clear();
    k.timers.clear();
    k.modelTimers.clear();
    k.soft.clear();
    // gBootOver is a shared marker and not an allocated context, so it must be neither deleted nor
    // have its stack given back.
    if (k.bootCtx != nullptr && k.bootCtx != &gBootOver) {
        giveStack(k.bootCtx->stack);
        delete k.bootCtx;
    }
    k.bootCtx = nullptr;
    k.inBoot = false;
    k.bootDead = false;
    k.running = nullptr;
    k.inIsr = false;
    k.irqHint = false;
    gMainCtx.irq = IrqState();
    k.now = 0;
    k.seq = 0;
    k.tsSub = 0;
    k.taskNameSeq = 0;
    k.semSeq = 0;
    k.pointsSinceSwitch = 0;
    k.outsidePoints = 0;
    k.switchesThisTick = 0;
    k.stalled = false;
    // Done after the objects are freed, so the live counts start again from zero whatever the
    // frees did to them. Armed failures are dropped too.
    for (Inject &i : k.inject) {
        i = Inject();
    }
    memset(k.sysBuf, 0, sizeof k.sysBuf);
    k.sysPos = 0;
    k.sysText.clear();
    k.lastLine.clear();
    k.curLine.clear();
    k.parks.clear();
    k.errors.clear();
    /* Power-on: nothing a previous boot left in heap memory may be seen. */
    memset(gDefaultHeapBuf, 0, sizeof gDefaultHeapBuf);
    // Must follow the frees above: from here the heap is empty, and a charge given back later
    // would not belong to it.
    heapInit(&gDefaultHeap, gDefaultHeapBuf, sizeof gDefaultHeapBuf);
    resetHostMemGuard();
    setStretchProbe(stretchProbeFromEnvironment());
    recordHeldOffPrints(false);
    watchHostWrite(0u, 0u, nullptr);
}

UInt32 ticks() { return static_cast<UInt32>(K().now); }

void setTicks(UInt32 t)
{
    Kernel &k = K();
    // Queued timers hold absolute due ticks, so moving the count under them would make them fire
    // early or late.
    if (!k.timers.empty() || !k.modelTimers.empty()) {
        tarnos_host::reportError("sim::setTicks while clocks or time-outs are pending");
        return;
    }
    k.now = t;
    k.tsSub = 0;
}

std::string blockedReport()
{
    Kernel &k = K();
    std::string out;
    char buf[160];
    for (Tarnos_Task *t : k.tasks) {
        // A mode other than these three is shown as blocked.
        const char *mode = t->mode == Task_Mode_READY       ? "ready"
                           : t->mode == Task_Mode_RUNNING    ? "running"
                           : t->mode == Task_Mode_TERMINATED ? "terminated"
                                                             : "blocked";
        // snprintf cuts a long name to fit buf. The line end is appended to out separately, so
        // each task still gets its own line.
        snprintf(buf, sizeof buf, "task \"%s\" pri %d: %s", t->name.c_str(), t->pri, mode);
        out += buf;
        if (t->mode == Task_Mode_BLOCKED) {
            switch (t->block) {
            case Block::Sem:
                if (!t->waitSem->label.empty()) {
                    snprintf(buf, sizeof buf, " on %s", t->waitSem->label.c_str());
                } else {
                    snprintf(buf, sizeof buf, " on semaphore #%u (count %d)", t->waitSem->id, t->waitSem->count);
                }
                out += buf;
                break;
            case Block::Sleep:
                out += " sleeping";
                break;
            case Block::Park:
                out += " parked";
                break;
            case Block::Runaway:
                out += " stopped (ran without blocking)";
                break;
            case Block::None:
                break;
            }
            // A timer here means a sleep or a wait with a time-out; a semaphore wait without one
            // has no end of its own. A full line reads: task "a" pri 3: blocked on semaphore #2
            // (count 0) until tick 50 since tick 40.
            if (t->hasTimer) {
                snprintf(buf, sizeof buf, " until tick %u", static_cast<UInt32>(t->timer.first));
                out += buf;
            } else if (t->block == Block::Sem) {
                out += " for ever";
            }
            snprintf(buf, sizeof buf, " since tick %u", static_cast<UInt32>(t->blockedAt));
            out += buf;
        }
        out += "\n";
    }
    if (out.empty()) {
        out = "no tasks\n";
    }
    UInt32 active = 0;
    for (Tarnos_Clock *c : k.clocks) {
        active += c->active ? 1u : 0u;
    }
    if (active != 0) {
        snprintf(buf, sizeof buf, "%u clock(s) active\n", active);
        out += buf;
    }
    for (int l = 0; l < TARNOS_NUM_INTERRUPTS; l++) {
        const Line &ln = k.lines[l];
        // Idle lines are left out. A line both high and pending is shown as high.
        if (ln.pending || ln.level) {
            snprintf(buf, sizeof buf, "interrupt line %d %s, %s\n", l, ln.level ? "high" : "pending",
                     ln.hwi == nullptr ? "no handler" : (ln.enabled ? "enabled" : "disabled"));
            out += buf;
        }
    }
    return out;
}

void raiseInterrupt(UInt32 line)
{
    // A line number out of range is ignored. Otherwise the edge is only recorded here, and raising
    // a line again before it is served leaves the same single pending flag.
    if (line < TARNOS_NUM_INTERRUPTS) {
        K().lines[line].pending = true;
        lineChanged(K(), static_cast<int>(line));
        K().irqHint = true;
    }
}

void setInterruptLevel(UInt32 line, bool high)
{
    if (line < TARNOS_NUM_INTERRUPTS) {
        K().lines[line].level = high;
        lineChanged(K(), static_cast<int>(line));
        // Lowering a line must not clear the hint, because another line may have set it and still
        // be waiting.
        K().irqHint = K().irqHint || high;
    }
}


void failNth(Resource r, UInt32 nth) { inj(r).nth = nth; }

void failAlways(Resource r, bool on) { inj(r).always = on; }

UInt32 liveCount(Resource r) { return inj(r).live; }

const std::vector<Park> &parks() { return K().parks; }

void clearParks() { K().parks.clear(); }

void setParkHook(const std::function<void(const Park &)> &hook) { K().parkHook = hook; }

const std::vector<std::string> &errors() { return K().errors; }

void clearErrors() { K().errors.clear(); }

void setErrorHook(const std::function<void(const std::string &)> &hook) { K().errorHook = hook; }

const std::string &systemPrintText() { return K().sysText; }

void clearSystemPrint()
{
    K().sysText.clear();
}

void setSystemPrintEcho(bool on) { K().echo = on; }

} // namespace tarnos_host

namespace tarnos_host {

UInt64 addModelTimer(UInt32 tick, const std::function<void()> &fn)
{
    Kernel &k = K();
    // A tick already passed is moved up to the present: at tick 100, a request for 40 is due at
    // 100. The comparison is made in 64 bits, so once the count is beyond 32 bits any tick given
    // here counts as passed.
    const UInt64 due = (static_cast<UInt64>(tick) < k.now) ? k.now : static_cast<UInt64>(tick);
    // The sequence number keeps keys distinct, so two timers due at the same tick do not replace
    // each other. It is also the id handed back, and as it is raised before use, the first after a
    // reset is not 0.
    const TimerKey key(due, ++k.seq);
    k.modelTimers[key] = fn;
    return key.second;
}

void cancelModelTimer(UInt64 id)
{
    Kernel &k = K();
    // The map is keyed by due tick first, so an id alone can only be found by walking it. The
    // return right after the erase matters, as the iterator is no longer valid.
    for (auto it = k.modelTimers.begin(); it != k.modelTimers.end(); ++it) {
        if (it->first.second == id) {
            k.modelTimers.erase(it);
            return;
        }
    }
}

} // namespace tarnos_host
