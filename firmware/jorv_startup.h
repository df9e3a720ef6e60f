/*
 * The firmware program: main creates the start-up task, which brings the
 * system up in its fixed order (platform, driver subsystem, devices, notify
 * attach to the host, proxy server) and then parks for ever.
 */
#ifndef JORV_STARTUP_H
#define JORV_STARTUP_H

#include "jorv_platform.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "tarnos/tarnos.h"

#define JORV_STARTUP_TASK_STACK_SIZE (8192U)
#define JORV_STARTUP_TASK_PRIORITY (7)
#define JORV_HOST_NOTIFY_MEM_SIZE (1048576U)

/* How far the start-up task got (for a debugger or a test). */
typedef enum : UInt32 {
    JORV_STARTUP_NOT_STARTED = 0,
    JORV_STARTUP_PLATFORM_INIT,
    JORV_STARTUP_TRLX_INIT,
    JORV_STARTUP_DEVICE_INIT,
    JORV_STARTUP_NOTIFY_ATTACH,
    JORV_STARTUP_PROXY_INIT,
    JORV_STARTUP_PARKED, /* the proxy server runs */
    JORV_STARTUP_FAILED
} Jorv_StartupStage;

extern UInt8 jorvPsHostTestTaskStack[JORV_STARTUP_TASK_STACK_SIZE];
extern JORV_PSrvInitParams psInitParams;
extern UInt8 hostNotifyMem[JORV_HOST_NOTIFY_MEM_SIZE];
extern volatile UInt32 gJorvStartupStage;
/* The device initialisation's request: I2C initialisation and probing are
 * off on this board ({0, 0}); a simulation profile may switch them on
 * before the firmware boots. */
extern Jorv_PlatformDeviceInitParams gJorvStartupDevInitPrms;

/* The start-up task's body. */
void jorvPsHostTestTask(UArg arg0, UArg arg1);

/* Creates the start-up task. */
void Jorv_startupCreateTask(void);

/* What main does: creates the start-up task and starts the kernel (never
 * returns). The host simulation boots the firmware with it. */
void Jorv_firmwareMain(void);

#endif
