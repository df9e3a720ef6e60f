/*
 * Start-up task: brings the firmware up in its fixed order and then parks,
 * leaving the system to the host's commands, the interrupts and the
 * drivers' own tasks. A failing step prints one error line and ends the
 * task, so that no proxy server runs.
 */
#include "firmware/jorv_startup.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "init/src/jorv_init_zerb.h"
#include "firmware/jorv_memoryMap.h"
#include "ipc/ipc.h"
#include "jorv_platform.h"
#include "trlx.h"

UInt8 jorvPsHostTestTaskStack[JORV_STARTUP_TASK_STACK_SIZE] __attribute__((aligned(8)));
JORV_PSrvInitParams psInitParams;
/* Notify region shared with the host (uninitialised, non-cached). */
UInt8 hostNotifyMem[JORV_HOST_NOTIFY_MEM_SIZE] __attribute__((section(".jorvsys:extMemNonCache:notify"), aligned(4096)));
volatile UInt32 gJorvStartupStage;
Jorv_PlatformDeviceInitParams gJorvStartupDevInitPrms = {0U, 0U};

namespace {

const Char kTaskName[] = "jorvPsHostTestTask";
const Char kHostName[] = "HOST";
Semaphore_Handle gJorvStartupParkSem;

void fillPsInitParams(JORV_PSrvInitParams *p)
{
    memset(p, 0, sizeof(*p));
    p->tandrlNoOfCores = 1U;
    for (UInt32 slot = 0U; slot < 2U; slot++) {
        /* Slot 1 is filled like slot 0 but not served (one host processor). */
        p->tandrlNoOfNtyEvt[slot] = JORV_PSRV_NUM_CHANNEL_EVENTS;
        for (UInt32 i = 0U; i < JORV_PSRV_NUM_CHANNEL_EVENTS; i++) {
            p->tandrlNtyEvtNo[slot][i] = JORV_PSRV_FIRST_CHANNEL_EVENT + i;
        }
        p->resTandrlNtyNo[slot] = JORV_PSRV_CTRL_EVENT;
    }
    static const UInt32 kTaskPriority[JORV_PSRV_NUM_CMD_TASKS] = {8U, 7U, 6U, 5U, 4U};
    for (UInt32 k = 0U; k < JORV_PSRV_NUM_CMD_TASKS; k++) {
        p->taskPriority[k] = kTaskPriority[k];
    }
    p->completionCbTaskPri = 9U;
}

void failed(Int32 status, Int32 line)
{
    gJorvStartupStage = JORV_STARTUP_FAILED;
    Jorv_printf("%s: Error %d @ line %d\n", kTaskName, static_cast<int>(status), static_cast<int>(line));
}

} // namespace

void jorvPsHostTestTask(UArg arg0, UArg arg1)
{
    (void)arg0;
    (void)arg1;

    /* Before anything can hand the firmware a host address. */
    Jorv_memMapInstallHostRegions();
    /* The subsystem's sequence, which TRLX_init (now and at a host's
     * re-init) runs. */
    static const Jorv_SubsystemOps kSubsystemOps = {Jorv_init, Jorv_deInit};
    TRLX_setSubsystemOps(&kSubsystemOps);

    gJorvStartupStage = JORV_STARTUP_PLATFORM_INIT;
    Int32 status = Jorv_platformInit();
    if (0 != status) {
        failed(status, __LINE__);
        return;
    }

    gJorvStartupStage = JORV_STARTUP_TRLX_INIT;
    status = TRLX_init(NULL);
    if (0 != status) {
        failed(status, __LINE__);
        return;
    }

    gJorvStartupStage = JORV_STARTUP_DEVICE_INIT;
    status = Jorv_platformDeviceInit(&gJorvStartupDevInitPrms);
    if (0 != status) {
        failed(status, __LINE__);
        return;
    }

    fillPsInitParams(&psInitParams);

    gJorvStartupStage = JORV_STARTUP_NOTIFY_ATTACH;
    const UInt16 hostId = MultiProc_getId(kHostName);
    /* The host side may come up later: retry until it answers. */
    Int32 attach;
    do {
        attach = Notify_attach(hostId, hostNotifyMem);
        System_printf("notify_attach  rtnVal  %d\n", static_cast<int>(attach));
    } while (attach < 0);

    gJorvStartupStage = JORV_STARTUP_PROXY_INIT;
    psInitParams.tandrlCoreNames[0] = kHostName;
    status = JORV_PSrvInit(&psInitParams);
    if (0 != status) {
        failed(status, __LINE__);
        return;
    }

    gJorvStartupParkSem = Semaphore_create(1, NULL);
    if (NULL == gJorvStartupParkSem) {
        failed(TRLX_EALLOC, __LINE__);
        return;
    }
    (void)Semaphore_pend(gJorvStartupParkSem, TARNOS_WAIT_FOREVER);
    gJorvStartupStage = JORV_STARTUP_PARKED;
    Jorv_printf("%s: Going to block now. %d @ line %d\n", kTaskName, 0, __LINE__);
    (void)Semaphore_pend(gJorvStartupParkSem, TARNOS_WAIT_FOREVER);
}

void Jorv_startupCreateTask(void)
{
    Task_Params tp;
    Task_Params_init(&tp);
    tp.priority = JORV_STARTUP_TASK_PRIORITY;
    tp.stack = jorvPsHostTestTaskStack;
    tp.stackSize = JORV_STARTUP_TASK_STACK_SIZE;
    tp.name = "jorvPsHostTestTask";
    /* The result is not examined: without the task nothing can report. */
    (void)Task_create(jorvPsHostTestTask, &tp);
}

void Jorv_firmwareMain(void)
{
    Jorv_startupCreateTask();
    Tarnos_start();
}
