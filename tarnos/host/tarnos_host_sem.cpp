/*
 * Host kernel: semaphores.
 */
#include "tarnos/host/tarnos_host_priv.h"

/* ============================================================ semaphores */
void Semaphore_Params_init(Semaphore_Params *params) { params->mode = Semaphore_Mode_COUNTING; }

// Returns NULL for a negative count, an injected failure or a default heap without room for the
// charge. All three are settled before the object exists, so a failed create leaves nothing to
// undo.
Semaphore_Handle Semaphore_create(Int32 count, const Semaphore_Params *params)
{
    interruptPoint();
    if (count < 0) {
        return nullptr;
    }
    if (injectFail(tarnos_host::Resource::Semaphore)) {
        return nullptr;
    }
    Ptr obj = charge(tarnos_host::SEM_OBJ_SIZE);
    if (obj == nullptr) {
        return nullptr;
    }
    // The value-initialisation zeroes snapshot, so no snapshot keeps the new object until one is
    // taken.
    Tarnos_Semaphore *s = new Tarnos_Semaphore();
    s->magic = SEM_MAGIC;
    s->binary = params != nullptr && params->mode == Semaphore_Mode_BINARY;
    // A binary semaphore starts at 1 at most: an initial count of 5 becomes 1, while a counting
    // one keeps 5.
    s->count = s->binary && count > 1 ? 1 : count;
    s->internal = false;
    s->charge = obj;
    s->id = ++K().semSeq;
    K().sems.insert(s);
    inj(tarnos_host::Resource::Semaphore).live++;
    return s;
}

// Shared by both kinds of delete; returning the charge and the live count is left to the caller,
// as internal semaphores have neither.
void tarnos_host_priv::semFree(Tarnos_Semaphore *s)
{
    K().sems.erase(s);
    // Marked even when the memory stays: snapshotDropAll frees the kept objects that carry this
    // mark.
    s->magic = DEAD_MAGIC;
    if (!keptBySnapshot(s->snapshot)) {
        delete s;
    }
}

void Semaphore_delete(Semaphore_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Semaphore *s = *handle;
    if (!validSem(s) || s->internal) {
        tarnos_host::reportError("Semaphore_delete of an invalid semaphore handle");
        return;
    }
    // A waiting task still refers to the semaphore, so the delete is refused and the caller's
    // handle stays as it was.
    if (!s->waiters.empty()) {
        tarnos_host::reportError("Semaphore_delete of a semaphore that task \"" + s->waiters.front()->name +
                                 "\" waits on");
        return;
    }
    uncharge(s->charge, tarnos_host::SEM_OBJ_SIZE);
    inj(tarnos_host::Resource::Semaphore).live--;
    semFree(s);
    *handle = nullptr;
}

Bool Semaphore_pend(Semaphore_Handle handle, UInt32 timeout)
{
    // Comes before the count is tested, so a post by a handler that runs here can satisfy even a
    // TARNOS_NO_WAIT pend.
    interruptPoint();
    hostGuardNewActivation();
    if (!validSem(handle)) {
        tarnos_host::reportError("Semaphore_pend on an invalid semaphore handle");
        return FALSE;
    }
    if (handle->count > 0) {
        handle->count--;
        return TRUE;
    }
    if (timeout == TARNOS_NO_WAIT) {
        return FALSE;
    }
    bool ok;
    // Asked only once the call would really block; a pend that finds a count or does not wait
    // returns before this.
    checkBlockingAllowed("Semaphore_pend", &ok);
    if (!ok) {
        return FALSE;
    }
    return blockRunning(Block::Sem, handle, timeout) ? TRUE : FALSE;
}

void Semaphore_post(Semaphore_Handle handle)
{
    interruptPoint();
    if (!validSem(handle)) {
        tarnos_host::reportError("Semaphore_post on an invalid semaphore handle");
        return;
    }
    // The post goes straight to the longest waiting task and count stays unchanged; raising it as
    // well would let a second pend through on one post.
    if (!handle->waiters.empty()) {
        Tarnos_Task *t = handle->waiters.front();
        handle->waiters.pop_front();
        // Otherwise the time-out could still fire for a task that already has its post.
        cancelTaskTimer(t);
        t->timedOut = false;
        makeReady(t);
        preemptCheck();
        return;
    }
    // Two posts with no waiter leave a binary semaphore at 1, but take a counting one from 0 to 2.
    if (handle->binary) {
        handle->count = 1;
    } else {
        handle->count++;
    }
}

Int32 Semaphore_getCount(Semaphore_Handle handle) { return validSem(handle) ? handle->count : 0; }

/* ------------------------------------------------- internal semaphores */
namespace tarnos_host {

// Takes no heap charge, creation number or live count, so the firmware's heap use and reports do
// not change; Semaphore_delete rejects the result.
Semaphore_Handle createInternalSemaphore(Int32 count, const char *label)
{
    Tarnos_Semaphore *s = new Tarnos_Semaphore();
    s->magic = SEM_MAGIC;
    s->binary = false;
    s->count = count;
    s->internal = true;
    s->charge = nullptr;
    s->label = label != nullptr ? label : "";
    K().sems.insert(s);
    return s;
}

UInt32 waiterCount(Semaphore_Handle h) { return validSem(h) ? static_cast<UInt32>(h->waiters.size()) : 0u; }

void deleteInternalSemaphore(Semaphore_Handle *h)
{
    if (h != nullptr && *h != nullptr) {
        semFree(*h);
        *h = nullptr;
    }
}

} // namespace tarnos_host
