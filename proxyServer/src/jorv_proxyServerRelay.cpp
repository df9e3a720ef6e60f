/*
 * Proxy server, completion relay: the drivers' completion and error
 * callbacks queue a channel's completions (each notify number has its own
 * bound), and the relay task sends them to the host, parking a number whose
 * host has not yet taken its last event.
 */
#include "proxyServer/src/jorv_proxyServerPriv.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "ipc/ipc.h"
#include "tarnos/tarnos.h"

JORV_PSrvTaskObject_t gPSrvNtfyClientTaskObj;
volatile UInt32 gPSrvLostCompletions;

namespace {

/* The relay's lists, linked through the entries: the entries with a
 * completion to send, oldest first, and those parked until the host takes
 * their number's last event. Under the interrupt mask. */
struct RelayList {
    JORV_PSrvChannelObj_t *head;
    JORV_PSrvChannelObj_t *tail;
};
RelayList gRelayReady;
RelayList gRelayParked;
/* A parked entry got no clear watch: the relay looks at the parked entries
 * once a tick until it has sent or parked them again. */
Bool gRelayPollParked;

/* Completions lost to a full queue (often in a handler): the event and the
 * count of losses then, told by the relay task. */
JORV_PSrvNotes_t gLostNotes;

void relayPush(RelayList *l, JORV_PSrvChannelObj_t *ch)
{
    ch->relayNext = NULL;
    if (NULL == l->tail) {
        l->head = ch;
    } else {
        l->tail->relayNext = ch;
    }
    l->tail = ch;
}

JORV_PSrvChannelObj_t *relayPop(RelayList *l)
{
    JORV_PSrvChannelObj_t *ch = l->head;
    if (NULL != ch) {
        l->head = ch->relayNext;
        if (NULL == l->head) {
            l->tail = NULL;
        }
        ch->relayNext = NULL;
    }
    return ch;
}

} // namespace

Bool psrvNote(JORV_PSrvNotes_t *notes, UInt32 w0, UInt32 w1)
{
    Tarnos_MaskLock mask;
    const Bool first = ((0U == notes->count) && (0U == notes->untold)) ? TRUE : FALSE;
    if (notes->count < JORV_PSRV_NOTES) {
        UInt32 *w = notes->words[(notes->head + notes->count) % JORV_PSRV_NOTES];
        w[0] = w0;
        w[1] = w1;
        notes->count++;
    } else {
        notes->untold++;
    }
    return first;
}

UInt32 psrvTakeNotes(JORV_PSrvNotes_t *notes, UInt32 words[JORV_PSRV_NOTES][2], UInt32 *untold)
{
    Tarnos_MaskLock mask;
    const UInt32 n = notes->count;
    for (UInt32 i = 0U; i < n; i++) {
        const UInt32 *w = notes->words[(notes->head + i) % JORV_PSRV_NOTES];
        words[i][0] = w[0];
        words[i][1] = w[1];
    }
    *untold = notes->untold;
    notes->head = 0U;
    notes->count = 0U;
    notes->untold = 0U;
    return n;
}

/* From the drivers, in interrupt or task context. A number waits only for
 * its own host: each has its own bound, and one whose host does not clear
 * its events never holds back another's completions. */
Int32 psrvCompletionCb(TRLX_Handle handle, Ptr appData, Ptr reserved)
{
    (void)handle;
    (void)reserved;
    JORV_PSrvChannelObj_t *ch = static_cast<JORV_PSrvChannelObj_t *>(appData);
    Bool wake = FALSE;
    {
        Tarnos_MaskLock mask;
        if ((NULL != ch) && (ch->relayQueued < JORV_PSRV_CB_Q_DEPTH)) {
            ch->relayQueued++;
            if (JORV_PSRV_RELAY_IDLE == ch->relayState) {
                ch->relayState = JORV_PSRV_RELAY_READY;
                relayPush(&gRelayReady, ch);
                wake = TRUE;
            }
        } else {
            /* Told by the relay task: a host that never takes its events
             * makes no handler print. */
            const UInt32 lost = gPSrvLostCompletions + 1U;
            gPSrvLostCompletions = lost;
            (void)psrvNote(&gLostNotes, (NULL != ch) ? ch->ntyNo : 0U, lost);
            wake = TRUE;
        }
    }
    if (wake) {
        Semaphore_post(gPSrvNtfyClientTaskObj.tSem);
    }
    return 0;
}

Int32 psrvErrorCb(TRLX_Handle handle, Ptr errList, Ptr appData, Ptr reserved)
{
    /* Driver errors end here: the host is not told. */
    (void)handle;
    (void)errList;
    (void)appData;
    (void)reserved;
    return 0;
}

namespace {

/* The entry waits until the host has taken its number's last event: a clear
 * watch on the number wakes the relay then. */
void parkEntry(JORV_PSrvChannelObj_t *ch)
{
    {
        Tarnos_MaskLock mask;
        ch->relayState = JORV_PSRV_RELAY_PARKED;
        relayPush(&gRelayParked, ch);
    }
    if (Notify_watchClear(static_cast<UInt16>(ch->procId), JORV_PSRV_LINE_ID, ch->ntyNo, gPSrvNtfyClientTaskObj.tSem) < 0) {
        JORV_ERRPRINT("PS : Error - no clear watch on event %u, looking again every tick\n",
                      static_cast<unsigned>(ch->ntyNo));
        Tarnos_MaskLock mask;
        gRelayPollParked = TRUE;
    }
}

/* Sends the entry's next completion, dropping first those of a deleted
 * channel; an entry with more to send goes to the back of the ready list.
 * Whether a completion is stale is decided in one step with a send that does
 * not wait: only a delete makes it stale, and none runs in between (the relay
 * outranks the tasks that delete). So a deleted channel's completion is never
 * sent, neither on its number's next channel nor after the number went back
 * to the pool. The route is the firmware's copy made at create, not the
 * host's record, which the host may have rewritten. */
void relayEntry(JORV_PSrvChannelObj_t *ch)
{
    const UInt32 procId = ch->procId;
    const UInt32 ntyNo = ch->ntyNo;
    for (;;) {
        Bool stale = FALSE;
        UInt32 payload = 0U;
        {
            Tarnos_MaskLock mask;
            if (0U == ch->relayQueued) {
                ch->relayState = JORV_PSRV_RELAY_IDLE;
                return;
            }
            if (0U != ch->relayStale) {
                ch->relayStale--;
                ch->relayQueued--;
                stale = TRUE;
            } else {
                payload = ch->ioReqCbAddr;
                if (0U == payload) {
                    ch->relayQueued--;
                }
            }
        }
        if (stale) {
            JORV_ERRPRINT("PS : completion of a deleted channel on event %u dropped\n", static_cast<unsigned>(ntyNo));
            continue;
        }
        if (0U == payload) {
            JORV_ERRPRINT("PS : Error - completion on event %u without a callback record, dropped\n",
                          static_cast<unsigned>(ntyNo));
            continue;
        }
        const Int32 st = Notify_sendEvent(static_cast<UInt16>(procId), JORV_PSRV_LINE_ID, ntyNo, payload, FALSE);
        if (Notify_E_FAIL == st) {
            parkEntry(ch); /* the host has not taken the number's previous event */
            return;
        }
        {
            Tarnos_MaskLock mask;
            ch->relayQueued--;
            if (0U != ch->relayQueued) {
                relayPush(&gRelayReady, ch);
            } else {
                ch->relayState = JORV_PSRV_RELAY_IDLE;
            }
        }
        if (st < 0) {
            JORV_ERRPRINT("PS : Error - completion notify to core %u event %u failed (%d)\n", static_cast<unsigned>(procId),
                          static_cast<unsigned>(ntyNo), static_cast<int>(st));
        }
        return;
    }
}

/* The lost completions noted since the last round, one line each. */
void tellLost()
{
    UInt32 w[JORV_PSRV_NOTES][2];
    UInt32 untold = 0U;
    const UInt32 n = psrvTakeNotes(&gLostNotes, w, &untold);
    for (UInt32 i = 0U; i < n; i++) {
        JORV_ERRPRINT("PS : Error - completion queue full, completion on event %u lost (%u lost)\n",
                      static_cast<unsigned>(w[i][0]), static_cast<unsigned>(w[i][1]));
    }
    if (0U != untold) {
        JORV_ERRPRINT("PS : Error - completion queue full, %u more completions lost\n", static_cast<unsigned>(untold));
    }
}

/* One wake-up: the completions lost since the last are told, the parked
 * entries are looked at again (a watch may have woken the relay), then
 * every ready entry sends in turn, one completion at a time, until none is
 * left. */
void relayRound()
{
    tellLost();
    {
        Tarnos_MaskLock mask;
        JORV_PSrvChannelObj_t *ch = NULL;
        while (NULL != (ch = relayPop(&gRelayParked))) {
            ch->relayState = JORV_PSRV_RELAY_READY;
            relayPush(&gRelayReady, ch);
        }
        gRelayPollParked = FALSE;
    }
    for (;;) {
        JORV_PSrvChannelObj_t *ch = NULL;
        {
            Tarnos_MaskLock mask;
            ch = relayPop(&gRelayReady);
        }
        if (NULL == ch) {
            return;
        }
        relayEntry(ch);
    }
}

} // namespace

void psrvRelayRun(const JORV_PSrvTaskObject_t *obj)
{
    for (;;) {
        (void)Semaphore_pend(obj->tSem, gRelayPollParked ? 1U : TARNOS_WAIT_FOREVER);
        relayRound();
    }
}

void psrvRelayReset(void)
{
    memset(&gRelayReady, 0, sizeof(gRelayReady));
    memset(&gRelayParked, 0, sizeof(gRelayParked));
    gRelayPollParked = FALSE;
    memset(&gLostNotes, 0, sizeof(gLostNotes));
}
