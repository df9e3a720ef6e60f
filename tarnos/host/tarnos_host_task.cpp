/*
 * Host kernel: tasks.
 */
#include "tarnos/host/tarnos_host_priv.h"

/* ================================================================= tasks */
void Task_Params_init(Task_Params *params)
{
    params->arg0 = 0;
    params->arg1 = 0;
    params->priority = 1;
    params->stack = nullptr;
    params->stackSize = TARNOS_DEFAULT_STACK_SIZE;
    params->name = nullptr;
}

Task_Handle Task_create(Task_FuncPtr fxn, const Task_Params *params)
{
    interruptPoint();
    Task_Params def;
    Task_Params_init(&def);
    const Task_Params *p = params != nullptr ? params : &def;
    // Priorities 0 to 15 pass, so -1 or 16 is refused, as is a stack size of 0 even when the
    // caller brings its own stack. Nothing has been charged yet, so these failures need no
    // undoing.
    if (fxn == nullptr || p->priority < 0 || p->priority >= TARNOS_NUM_PRIORITIES || p->stackSize == 0) {
        return nullptr;
    }
    if (injectFail(tarnos_host::Resource::Task)) {
        return nullptr;
    }
    Ptr obj = charge(tarnos_host::TASK_OBJ_SIZE);
    if (obj == nullptr) {
        return nullptr;
    }
    Ptr stack = nullptr;
    if (p->stack == nullptr) {
        stack = charge(p->stackSize);
        if (stack == nullptr) {
            // The object was charged first, so it must be given back here or each failed create
            // would shrink the heap.
            uncharge(obj, tarnos_host::TASK_OBJ_SIZE);
            return nullptr;
        }
    }
    Tarnos_Task *t = newTask(p->priority, p->name);
    t->fxn = fxn;
    t->arg0 = p->arg0;
    t->arg1 = p->arg1;
    t->charge = obj;
    // Stays null when the caller supplied the stack; Task_delete relies on that to uncharge only
    // what was charged here.
    t->heapStack = stack;
    t->heapStackSize = p->stackSize;
    inj(tarnos_host::Resource::Task).live++;
    // Comes last because a new task of higher priority runs at once: its fields and the live count
    // must be complete before the switch, and the caller gets the handle only afterwards.
    preemptCheck();
    return t;
}

void Task_delete(Task_Handle *handle)
{
    interruptPoint();
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    Tarnos_Task *t = *handle;
    if (!validTask(t)) {
        tarnos_host::reportError("Task_delete of an invalid task handle");
        return;
    }
    if (t == K().running) {
        tarnos_host::reportError("Task_delete of the running task \"" + t->name + "\"");
        return;
    }
    // Internal tasks skip this step, so neither the heap nor the live count changes for them. It
    // has to precede freeTaskObject, since the amounts are read from the task.
    if (!t->internal) {
        uncharge(t->charge, tarnos_host::TASK_OBJ_SIZE);
        if (t->heapStack != nullptr) {
            uncharge(t->heapStack, t->heapStackSize);
        }
        inj(tarnos_host::Resource::Task).live--;
    }
    freeTaskObject(t);
    *handle = nullptr;
}

void Task_sleep(UInt32 ticks)
{
    interruptPoint();
    if (ticks == 0) {
        Task_yield();
        return;
    }
    bool ok;
    checkBlockingAllowed("Task_sleep", &ok);
    if (!ok) {
        return;
    }
    blockRunning(Block::Sleep, nullptr, ticks);
}

void Task_yield(void)
{
    interruptPoint();
    Tarnos_Task *t = current();
    // A handler or the outside world can run while a task is still recorded as running; only the
    // task's own context may give up the processor.
    if (t == nullptr || gCur != &t->ctx) {
        return;
    }
    // With the caller at priority 5, a ready task at 5 or above causes a switch; if the best is 4,
    // the call returns at once.
    if (highestReady() >= t->pri) {
        makeReady(t);
        yieldToDispatcher();
    }
}

void Task_exit(void)
{
    Kernel &k = K();
    if (k.inIsr || k.running == nullptr || gCur != &k.running->ctx) {
        tarnos_host::reportError("Task_exit outside a task");
        return;
    }
    taskFinish();
}

Task_Handle Task_self(void)
{
    return K().running;
}

Task_Mode Task_getMode(Task_Handle handle)
{
    if (!validTask(handle)) {
        return Task_Mode_INACTIVE;
    }
    return handle->mode;
}

// An invalid handle gives -1, which no created task can have.
Int32 Task_getPri(Task_Handle handle) { return validTask(handle) ? handle->pri : -1; }

const Char *Task_getName(Task_Handle handle) { return validTask(handle) ? handle->name.c_str() : ""; }

void Task_park(void)
{
    Kernel &k = K();
    Tarnos_Task *t = current();
    {
        /* Scoped: a parked coroutine is never unwound, its locals must not own memory. */
        tarnos_host::Park park;
        park.text = k.curLine.empty() ? k.lastLine : k.curLine;
        park.tick = static_cast<UInt32>(k.now);
        // Tested first because a handler may have interrupted a task, which would otherwise be
        // blamed for the park.
        if (k.inIsr) {
            park.task = "(interrupt)";
        } else if (t != nullptr && gCur == &t->ctx) {
            park.task = t->name;
        } else if (k.inBoot) {
            park.task = "(boot)";
        } else {
            park.task = "(outside)";
        }
        k.parks.push_back(park);
        // Called before any blocking, as a parked task never gets past that point.
        if (k.parkHook) {
            k.parkHook(k.parks.back());
        }
    }
    if (k.inIsr) {
        tarnos_host::reportError("Task_park inside an interrupt handler");
        return;
    }
    if (t != nullptr && gCur == &t->ctx) {
        blockRunning(Block::Park, nullptr, TARNOS_WAIT_FOREVER);
        abort(); /* a parked task is never woken */
    }
    if (k.inBoot) {
        k.inBoot = false;
        k.bootDead = true;
        switchTo(&gMainCtx, true);
        abort();
    }
    /* The outside world calling firmware code directly: the park is recorded, the call returns. */
}

