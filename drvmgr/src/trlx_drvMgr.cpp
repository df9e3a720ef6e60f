/*
 * TRLX driver manager: the registry of drivers and the dispatcher of channel
 * calls.
 *
 * Two fixed tables (20 driver slots, 60 channel objects); nothing is
 * allocated at run time. Table changes are short critical sections with the
 * interrupt priority mask raised, because the completion relays read the
 * channel objects in interrupt context. Calls into drivers are made with no
 * lock held.
 *
 * A TRLX_Handle arrives from the host as a 32-bit value: it is accepted only
 * when it is the address of one of the channel objects and that channel is
 * open, and it is checked before anything is read through it.
 */
#include <string.h>

#include "trlx.h"

#include "common/src/jorv_debug.h"
#include "drvmgr/src/trlx_init.h"
#include "drvmgr/src/trlx_drvMgr.h"
#include "tarnos/tarnos.h"

/* Channel states kept in Tdm_Channel.isUsed: a channel being deleted is no
 * longer a valid handle, so a second delete or a late call cannot reach the
 * driver's handle while the driver tears it down (it is open again when the
 * driver refuses the delete). A channel whose driver create is still running
 * is not a valid handle yet either: it has no driver reference and no driver
 * handle until the create returns, and a host that guesses its address from
 * another command task must not reach either. */
enum : UInt32 {
    TDM_CHANNEL_FREE = 0U,
    TDM_CHANNEL_OPEN = 1U,
    TDM_CHANNEL_CLOSING = 2U,
    TDM_CHANNEL_OPENING = 3U
};

Tdm_Driver gTdmDriverObjects[TRLX_MAX_DRIVERS];
Tdm_Channel gTdmChannelObjects[TRLX_MAX_CHANNELS];
UInt32 gTdmChannelCalls[TRLX_MAX_CHANNELS];

const UInt32 gTdmVersionNumber = TRLX_VERSION_NUMBER;
const Char gTdmVersionString[] = TRLX_VERSION_STRING;

namespace {

/* Subsystem state across TRLX_init / TRLX_deInit. */
struct TdmState {
    Bool tablesCleared; /* the first TRLX_init since load emptied the tables */
    Bool initRun;       /* the subsystem's init ran since load or since the last de-init */
    Bool isUp;          /* ... and succeeded */
};

TdmState gTdmState;
/* The subsystem's sequence, installed by the program (trlx_init.h). */
const Jorv_SubsystemOps *gTdmSubsystemOps = NULL;

Int32 tdmDriverCbFxn(Ptr tdmData, Ptr reserved);
Int32 tdmDriverErrCbFxn(Ptr tdmData, Ptr errList, Ptr reserved);

/* The channel object at this address, or NULL when the address is not one of
 * them. Computed on the address only: nothing is read through it. */
Tdm_Channel *tdmChannelAt(TRLX_Handle handle)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(&gTdmChannelObjects[0]);
    const uintptr_t addr = reinterpret_cast<uintptr_t>(handle);
    if (addr < base) {
        return NULL;
    }
    const uintptr_t diff = addr - base;
    if ((diff >= sizeof(gTdmChannelObjects)) || ((diff % sizeof(Tdm_Channel)) != 0U)) {
        return NULL;
    }
    return &gTdmChannelObjects[diff / sizeof(Tdm_Channel)];
}

/* The count of calls running in the driver on a channel object. */
UInt32 *tdmCallsOf(const Tdm_Channel *channel)
{
    return &gTdmChannelCalls[channel - &gTdmChannelObjects[0]];
}

/* Why a handle from an opener is refused. */
enum TdmHandleFault { TDM_HANDLE_OK, TDM_HANDLE_NULL, TDM_HANDLE_UNKNOWN, TDM_HANDLE_NOT_OPEN };

/* The open channel of a handle from an opener, or NULL and why not. Its
 * callers hold the interrupt mask, so it prints nothing: the reason is
 * printed once the mask is restored (tdmRefuseHandle). */
Tdm_Channel *tdmCheckHandle(TRLX_Handle handle, TdmHandleFault *fault)
{
    *fault = TDM_HANDLE_OK;
    if (NULL == handle) {
        *fault = TDM_HANDLE_NULL;
        return NULL;
    }
    Tdm_Channel *channel = tdmChannelAt(handle);
    if (NULL == channel) {
        *fault = TDM_HANDLE_UNKNOWN;
        return NULL;
    }
    if (TDM_CHANNEL_OPEN != channel->isUsed) {
        *fault = TDM_HANDLE_NOT_OPEN;
        return NULL;
    }
    return channel;
}

/* Prints why a handle was refused; the caller answers TRLX_EBADARGS. */
Int32 tdmRefuseHandle(TRLX_Handle handle, TdmHandleFault fault)
{
    const unsigned addr = static_cast<unsigned>(Jorv_ptrToAddr(handle));
    if (TDM_HANDLE_NULL == fault) {
        JORV_ERRPRINT("EBADARGS: NULL pointer!!\n");
    } else if (TDM_HANDLE_UNKNOWN == fault) {
        JORV_ERRPRINT("EBADARGS: Invalid handle 0x%08x!!\n", addr);
    } else {
        JORV_ERRPRINT("EBADARGS: Channel not open 0x%08x!!\n", addr);
    }
    return TRLX_EBADARGS;
}

/* The driver record of an open channel; an open channel always has one. */
const TRLX_DrvOps *tdmChannelOps(const Tdm_Channel *channel)
{
    JORV_assertOr((NULL != channel->drv), return NULL);
    JORV_assert((NULL != channel->drv->drvOps));
    return channel->drv->drvOps;
}

/* Lowest free channel object, marked opening; NULL when all are in use. */
Tdm_Channel *tdmAllocChannel()
{
    Tarnos_MaskLock lock;
    for (UInt32 cnt = 0U; cnt < TRLX_MAX_CHANNELS; cnt++) {
        if (TDM_CHANNEL_FREE == gTdmChannelObjects[cnt].isUsed) {
            gTdmChannelObjects[cnt].isUsed = TDM_CHANNEL_OPENING;
            gTdmChannelCalls[cnt] = 0U;
            return &gTdmChannelObjects[cnt];
        }
    }
    return NULL;
}

void tdmFreeChannel(Tdm_Channel *channel)
{
    Tarnos_MaskLock lock;
    if (TDM_CHANNEL_FREE == channel->isUsed) {
        JORV_ERRPRINT("Freeing a channel object not in use!!\n");
        return;
    }
    channel->isUsed = TDM_CHANNEL_FREE;
}

/* The registered slot of a driver id, or NULL. Takes no lock: its callers
 * (registration, TRLX_create) hold the interrupt mask around it. */
Tdm_Driver *tdmFindDriver(UInt32 drvId)
{
    for (UInt32 cnt = 0U; cnt < TRLX_MAX_DRIVERS; cnt++) {
        Tdm_Driver *drv = &gTdmDriverObjects[cnt];
        if (0U == drv->isUsed) {
            continue;
        }
        JORV_assert((NULL != gTdmDriverObjects[cnt].drvOps));
        if ((NULL != drv->drvOps) && (drv->drvOps->drvId == drvId)) {
            return drv;
        }
    }
    return NULL;
}

UInt32 tdmNumOpenChannels()
{
    Tarnos_MaskLock lock;
    UInt32 num = 0U;
    for (UInt32 cnt = 0U; cnt < TRLX_MAX_CHANNELS; cnt++) {
        if (TDM_CHANNEL_FREE != gTdmChannelObjects[cnt].isUsed) {
            num++;
        }
    }
    return num;
}

Int32 tdmDriverCbFxn(Ptr tdmData, Ptr reserved)
{
    (void)reserved; /* the driver's own; not passed on */
    JORV_assertOr((NULL != tdmData), return TRLX_EBADARGS);
    Tdm_Channel *channel = static_cast<Tdm_Channel *>(tdmData);
    JORV_assertOr((NULL != channel->cbParams.cbFxn), return TRLX_EBADARGS);
    return channel->cbParams.cbFxn(channel, channel->cbParams.appData, NULL);
}

Int32 tdmDriverErrCbFxn(Ptr tdmData, Ptr errList, Ptr reserved)
{
    (void)reserved;
    JORV_assertOr((NULL != tdmData), return TRLX_EBADARGS);
    Tdm_Channel *channel = static_cast<Tdm_Channel *>(tdmData);
    JORV_assertOr((NULL != channel->cbParams.errCbFxn), return TRLX_EBADARGS);
    return channel->cbParams.errCbFxn(channel, errList, channel->cbParams.appData, NULL);
}

} // namespace

/* ---------------------------------------------------------------- init */

Int32 TRLX_init(Ptr args)
{
    (void)args;

    /* The start-up task initialises; a later init (the host's command) must
     * not wipe the drivers the platform registered after it. */
    if (gTdmState.isUp) {
        return TRLX_SOK;
    }

    /* Only the very first init empties the tables; after a de-init the
     * platform's drivers are still registered and stay so. */
    if (!gTdmState.tablesCleared) {
        Tarnos_MaskLock lock;
        memset(gTdmDriverObjects, 0, sizeof(gTdmDriverObjects));
        memset(gTdmChannelObjects, 0, sizeof(gTdmChannelObjects));
        memset(gTdmChannelCalls, 0, sizeof(gTdmChannelCalls));
        gTdmState.tablesCleared = TRUE;
    }

    const Jorv_SubsystemOps *ops = gTdmSubsystemOps;
    const Int32 status = ((NULL != ops) && (NULL != ops->init)) ? ops->init(NULL) : TRLX_SOK;
    gTdmState.initRun = TRUE;
    gTdmState.isUp = (TRLX_SOK == status);
    return status;
}

Int32 TRLX_deInit(void)
{
    if (!gTdmState.initRun) {
        return TRLX_SOK; /* nothing is up */
    }

    /* Tearing the subsystem down under an open channel would pull the
     * hardware from under it: refuse and keep serving. */
    const UInt32 numOpen = tdmNumOpenChannels();
    if (0U != numOpen) {
        JORV_ERRPRINT("EDRIVER_INUSE: %u channel(s) still open, de-init refused!!\n",
                      static_cast<unsigned>(numOpen));
        return TRLX_EDRIVER_INUSE;
    }

    const Jorv_SubsystemOps *ops = gTdmSubsystemOps;
    const Int32 status = ((NULL != ops) && (NULL != ops->deInit)) ? ops->deInit(NULL) : TRLX_SOK;
    gTdmState.initRun = FALSE;
    gTdmState.isUp = FALSE;
    return status;
}

void TRLX_setSubsystemOps(const Jorv_SubsystemOps *ops)
{
    gTdmSubsystemOps = ops;
}

/* -------------------------------------------------------- registration */

Int32 TRLX_registerDriver(const TRLX_DrvOps *drvOps)
{
    JORV_assertOr((NULL != drvOps), return TRLX_EBADARGS);

    Tarnos_MaskLock lock;
    if (NULL != tdmFindDriver(drvOps->drvId)) {
        JORV_ERRPRINT("Driver with same id already registered!!\n");
        return TRLX_EDRIVER_INUSE;
    }

    for (UInt32 cnt = 0U; cnt < TRLX_MAX_DRIVERS; cnt++) {
        Tdm_Driver *drv = &gTdmDriverObjects[cnt];
        if (0U == drv->isUsed) {
            drv->isUsed = 1U;
            drv->drvOps = drvOps;
            drv->numOpens = 0U;
            return TRLX_SOK;
        }
    }

    JORV_ERRPRINT("Alloc driver object failed!!\n");
    return TRLX_EALLOC;
}

Int32 TRLX_unregisterDriver(const TRLX_DrvOps *drvOps)
{
    JORV_assertOr((NULL != drvOps), return TRLX_EBADARGS);

    Tarnos_MaskLock lock;
    for (UInt32 cnt = 0U; cnt < TRLX_MAX_DRIVERS; cnt++) {
        Tdm_Driver *drv = &gTdmDriverObjects[cnt];
        if ((0U == drv->isUsed) || (drv->drvOps != drvOps)) {
            continue;
        }
        if (0U != drv->numOpens) {
            JORV_ERRPRINT("Driver in use!!\n");
            return TRLX_EDEVICE_INUSE;
        }
        drv->isUsed = 0U;
        drv->drvOps = NULL;
        drv->numOpens = 0U;
        return TRLX_SOK;
    }

    JORV_ERRPRINT("Driver ops not found!!\n");
    return TRLX_EFAIL;
}

/* ------------------------------------------------------------ channels */

TRLX_Handle TRLX_create(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                        const TRLX_CbParams *cbParams)
{
    /* The host's de-init and init commands run on other command tasks than
     * its creates, so the lookup, the channel and the driver's open count
     * are taken in one masked step: from then on the driver counts as in
     * use, a de-init or an unregistration that preempts this task is refused
     * and the driver's record stays while its create runs. */
    Tdm_Driver *drv = NULL;
    Tdm_Channel *channel = NULL;
    {
        Tarnos_MaskLock lock;
        drv = tdmFindDriver(drvId);
        channel = (NULL != drv) ? tdmAllocChannel() : NULL;
        if (NULL != channel) {
            channel->drv = drv;
            drv->numOpens++;
        }
    }
    if (NULL == channel) {
        JORV_ERRPRINT("EALLOC: Channel object allocation failed!!\n");
        return NULL;
    }

    const TRLX_DrvOps *drvOps = drv->drvOps;
    Tdrv_Handle drvHandle = NULL;
    if (NULL == drvOps->create) {
        JORV_ERRPRINT("Driver Ops not supported!!\n");
    } else {
        /* The driver sees only the manager's relays, never the opener's
         * function addresses. */
        TRLX_DrvCbParams tdmCbParams;
        if (NULL != cbParams) {
            tdmCbParams.tdmCbFxn = (NULL != cbParams->cbFxn) ? tdmDriverCbFxn : NULL;
            tdmCbParams.tdmErrCbFxn = (NULL != cbParams->errCbFxn) ? tdmDriverErrCbFxn : NULL;
            tdmCbParams.errList = cbParams->errList;
            tdmCbParams.tdmData = channel;
            tdmCbParams.reserved = cbParams->reserved;
        }
        drvHandle = drvOps->create(drvId, instanceId, createArgs, createStatusArgs,
                                   (NULL != cbParams) ? &tdmCbParams : NULL);
    }

    if (NULL == drvHandle) {
        JORV_ERRPRINT("Driver create failed!!\n");
        {
            Tarnos_MaskLock lock;
            drv->numOpens--;
            channel->drv = NULL;
        }
        tdmFreeChannel(channel);
        return NULL;
    }

    {
        Tarnos_MaskLock lock;
        channel->drvHandle = drvHandle;
        memset(&channel->cbParams, 0, sizeof(channel->cbParams));
        if (NULL != cbParams) {
            channel->cbParams = *cbParams;
        }
        channel->isUsed = TDM_CHANNEL_OPEN; /* a valid handle from here on */
    }
    return channel;
}

Int32 TRLX_delete(TRLX_Handle handle, Ptr deleteArgs)
{
    Tdm_Channel *channel = NULL;
    TdmHandleFault fault = TDM_HANDLE_OK;
    bool callRuns = false;
    {
        /* Check and mark in one step, so that one handle is deleted once. A
         * call another task runs in the driver on this channel (a device
         * command, a wait for completions) still uses the driver's handle:
         * the delete is refused until it has returned. */
        Tarnos_MaskLock lock;
        channel = tdmCheckHandle(handle, &fault);
        if (NULL != channel) {
            callRuns = (0U != *tdmCallsOf(channel));
            if (!callRuns) {
                channel->isUsed = TDM_CHANNEL_CLOSING;
            }
        }
    }
    /* What a refusal prints, with interrupts on again. */
    if (NULL == channel) {
        return tdmRefuseHandle(handle, fault);
    }
    if (callRuns) {
        JORV_ERRPRINT("EAGAIN: a call on channel 0x%08x still runs!!\n", static_cast<unsigned>(Jorv_ptrToAddr(handle)));
        return TRLX_EAGAIN;
    }

    const TRLX_DrvOps *drvOps = tdmChannelOps(channel);
    Int32 status = TRLX_SOK;
    if ((NULL != drvOps) && (NULL != drvOps->deleteFxn)) {
        status = drvOps->deleteFxn(channel->drvHandle, deleteArgs);
    } else {
        JORV_ERRPRINT("Driver Ops not supported!!\n");
    }

    /* A driver that refuses (requests outstanding, fields held, a running
     * stream) still owns its handle and may still complete on this channel:
     * the channel stays open and counted, so that the opener can collect
     * and delete again and the driver cannot be unregistered under it. */
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("Driver delete failed (%d), channel stays open!!\n", static_cast<int>(status));
        Tarnos_MaskLock lock;
        channel->isUsed = TDM_CHANNEL_OPEN;
        return status;
    }

    {
        Tarnos_MaskLock lock;
        if ((NULL != channel->drv) && (0U != channel->drv->numOpens)) {
            channel->drv->numOpens--;
        }
        channel->drv = NULL;
        channel->drvHandle = NULL;
        memset(&channel->cbParams, 0, sizeof(channel->cbParams));
    }
    tdmFreeChannel(channel);
    return status;
}

/* One forwarded call: check the handle, find the driver's slot and call it
 * with the driver's own handle. No table changes; the driver is called with
 * no lock held: blocking and time-outs are the driver's. The check, the
 * reads of the channel and the count of the call are one masked step, so
 * that a delete of the same handle from a task that preempts this one can
 * neither empty the channel between them nor delete the driver's handle
 * while the call runs. */
template <typename Fxn, typename... Args>
static Int32 tdmForward(TRLX_Handle handle, Fxn TRLX_DrvOps::*slot, Args... args)
{
    Tdm_Channel *channel = NULL;
    TdmHandleFault fault = TDM_HANDLE_OK;
    Fxn fxn = NULL;
    Tdrv_Handle drvHandle = NULL;
    {
        Tarnos_MaskLock lock;
        channel = tdmCheckHandle(handle, &fault);
        if (NULL != channel) {
            const TRLX_DrvOps *drvOps = tdmChannelOps(channel);
            if (NULL == drvOps) {
                return TRLX_EFAIL;
            }
            fxn = drvOps->*slot;
            drvHandle = channel->drvHandle;
            if (NULL != fxn) {
                (*tdmCallsOf(channel))++;
            }
        }
    }
    /* What a refusal prints, with interrupts on again. */
    if (NULL == channel) {
        return tdmRefuseHandle(handle, fault);
    }
    if (NULL == fxn) {
        JORV_ERRPRINT("Driver Ops not supported!!\n");
        return TRLX_EUNSUPPORTED_OPS;
    }
    const Int32 status = fxn(drvHandle, args...);
    Tarnos_MaskLock lock;
    (*tdmCallsOf(channel))--;
    return status;
}

Int32 TRLX_control(TRLX_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    return tdmForward(handle, &TRLX_DrvOps::control, cmd, cmdArgs, cmdStatusArgs);
}

Int32 TRLX_queue(TRLX_Handle handle, TRLX_FrameList *frameList, UInt32 streamId)
{
    return tdmForward(handle, &TRLX_DrvOps::queue, frameList, streamId);
}

Int32 TRLX_dequeue(TRLX_Handle handle, TRLX_FrameList *frameList, UInt32 streamId, UInt32 timeout)
{
    return tdmForward(handle, &TRLX_DrvOps::dequeue, frameList, streamId, timeout);
}

Int32 TRLX_processFrames(TRLX_Handle handle, TRLX_ProcessList *processList)
{
    return tdmForward(handle, &TRLX_DrvOps::processFrames, processList);
}

Int32 TRLX_getProcessedFrames(TRLX_Handle handle, TRLX_ProcessList *processList, UInt32 timeout)
{
    return tdmForward(handle, &TRLX_DrvOps::getProcessedFrames, processList, timeout);
}

Int32 TRLX_getDriverId(TRLX_Handle handle, UInt32 *drvId)
{
    Tarnos_MaskLock lock;
    const Tdm_Channel *channel = tdmChannelAt(handle);
    if ((NULL == drvId) || (NULL == channel) || (TDM_CHANNEL_OPEN != channel->isUsed) || (NULL == channel->drv) ||
        (NULL == channel->drv->drvOps)) {
        return TRLX_EBADARGS;
    }
    *drvId = channel->drv->drvOps->drvId;
    return TRLX_SOK;
}
