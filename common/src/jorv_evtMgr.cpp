/*
 * Event manager: registration of interrupt-event clients and the master
 * handler of line 61.
 *
 * Invariant that keeps the line from storming: a client is in the list
 * whenever one of its events is enabled. Registration links the client
 * (interrupts masked) before enabling its events; unregistration disables
 * them before unlinking it. Every wrapper bit that a client owns is cleared
 * by the handler when its event is found, and a status bit that no client
 * owns is cleared at the end of the handler.
 */
#include "common/src/jorv_evtMgr.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "tarnos/tarnos_regaccess.h"

namespace {

/* --------------------------------------------------------------- registers */
constexpr UInt32 JORV_REG_BASE = 0x48100000u;
/* Interrupt wrapper, output 3. */
constexpr UInt32 INTC_INTR3_STATUS_ENA0 = JORV_REG_BASE + 0x88u;
// The handler and the registration code read this register and its set 0 twin for pending bits and
// write ones to them to clear those bits.
constexpr UInt32 INTC_INTR3_STATUS_ENA1 = JORV_REG_BASE + 0x8Cu;
constexpr UInt32 INTC_INTR3_ENA_SET0 = JORV_REG_BASE + 0x90u;
// The wrapper has separate set and clear registers, so one bit is enabled or disabled by a plain
// write. The VPDMA masks have a single register for both and need read-modify-write.
constexpr UInt32 INTC_INTR3_ENA_SET1 = JORV_REG_BASE + 0x94u;
constexpr UInt32 INTC_INTR3_ENA_CLR0 = JORV_REG_BASE + 0x98u;
constexpr UInt32 INTC_INTR3_ENA_CLR1 = JORV_REG_BASE + 0x9Cu;
constexpr UInt32 INTC_EOI = JORV_REG_BASE + 0xA0u;
/* VPDMA interrupt set 3. */
constexpr UInt32 VPDMA_BASE = JORV_REG_BASE + 0xD000u;
constexpr UInt32 INT3_CHANNEL0_INT_STAT = VPDMA_BASE + 0x130u;  /* + 8 per channel register */
// Status and mask registers alternate, so consecutive status registers lie 8 bytes apart and each
// mask 4 bytes above its status.
constexpr UInt32 INT3_CHANNEL_STRIDE = 8u;
constexpr UInt32 INT3_MASK_OFFSET = 4u;                          /* mask above its status */
constexpr UInt32 INT3_CLIENT0_INT_STAT = VPDMA_BASE + 0x168u;
constexpr UInt32 INT3_CLIENT0_INT_MASK = VPDMA_BASE + 0x16Cu;
constexpr UInt32 INT3_CLIENT1_INT_STAT = VPDMA_BASE + 0x170u;
constexpr UInt32 INT3_CLIENT1_INT_MASK = VPDMA_BASE + 0x174u;
// List complete, list notify and send interrupts all share this one status and mask pair. Their
// table rows differ only in which bits they take, so a write here must leave the other groups'
// bits alone.
constexpr UInt32 INT3_LIST0_INT_STAT = VPDMA_BASE + 0x178u;
constexpr UInt32 INT3_LIST0_INT_MASK = VPDMA_BASE + 0x17Cu;

constexpr UInt32 ALL_ONES = 0xFFFFFFFFu;

/* Wrapper bits of the shared sources. */
using WrapperSiBit = Jorv_RegField<16, 1>;      /* all send interrupts, set 0 */
using WrapperClientBit = Jorv_RegField<7, 1>;   /* both client registers, set 1 */

constexpr UInt32 NUM_CHANNEL_ROWS = 7u;
constexpr UInt32 ROW_CLIENT0 = 7u;
constexpr UInt32 EVENTS_PER_ROW = 32u;
static_assert(ROW_CLIENT0 == NUM_CHANNEL_ROWS, "the client rows follow the channel rows");
// Free is the non-zero value, so zeroed memory reads as taken. Jem_init must therefore write every
// flag; a memset to 0 would leave no slot to register in.
constexpr UInt32 CLIENT_FREE = 0xFFFFFFFFu;
constexpr UInt32 CLIENT_TAKEN = 0u;

// For i = 3 the status register is VPDMA_BASE + 0x130 + 24 = VPDMA_BASE + 0x148, and its mask is
// VPDMA_BASE + 0x14C.
constexpr UInt32 chanStat(UInt32 i) { return INT3_CHANNEL0_INT_STAT + INT3_CHANNEL_STRIDE * i; }
constexpr UInt32 chanMask(UInt32 i) { return chanStat(i) + INT3_MASK_OFFSET; }

// The 192 is the limit of the whole channel group, not of one row of 32 bits, because Jem_register
// checks event numbers against a single entry of the group. The mask register stands in both the
// enable and the disable place, since setting a bit enables and clearing it disables.
constexpr Jem_EventGroupInfo chanRow(UInt32 i)
{
    return {192u, 0u, 1u, chanStat(i), chanStat(i), INTC_INTR3_STATUS_ENA1, chanMask(i), INTC_INTR3_ENA_SET1,
            chanMask(i), INTC_INTR3_ENA_CLR1, 0u, 0u};
}

/* The event table: rows 0..6 channel registers, 7..8 client registers, then
 * one row per other group. */
constexpr Jem_EventGroupInfo kEgInfo[JEM_NUM_ROWS] = {
    chanRow(0), chanRow(1), chanRow(2), chanRow(3), chanRow(4), chanRow(5), chanRow(6),
    {63u, 0u, 1u, INT3_CLIENT0_INT_STAT, INT3_CLIENT0_INT_STAT, INTC_INTR3_STATUS_ENA1, INT3_CLIENT0_INT_MASK,
     INTC_INTR3_ENA_SET1, INT3_CLIENT0_INT_MASK, INTC_INTR3_ENA_CLR1, 0u, 0u},
    {63u, 0u, 1u, INT3_CLIENT1_INT_STAT, INT3_CLIENT1_INT_STAT, INTC_INTR3_STATUS_ENA1, INT3_CLIENT1_INT_MASK,
     INTC_INTR3_ENA_SET1, INT3_CLIENT1_INT_MASK, INTC_INTR3_ENA_CLR1, 0u, 0u},
    /* list complete: list l at bit 2l */
    {8u, 0u, 2u, INT3_LIST0_INT_STAT, INT3_LIST0_INT_STAT, INTC_INTR3_STATUS_ENA0, INT3_LIST0_INT_MASK,
     INTC_INTR3_ENA_SET0, INT3_LIST0_INT_MASK, INTC_INTR3_ENA_CLR0, 0u, 0u},
    /* list notify: list l at bit 2l + 1 */
    {8u, 1u, 2u, INT3_LIST0_INT_STAT, INT3_LIST0_INT_STAT, INTC_INTR3_STATUS_ENA0, INT3_LIST0_INT_MASK,
     INTC_INTR3_ENA_SET0, INT3_LIST0_INT_MASK, INTC_INTR3_ENA_CLR0, 0u, 0u},
    /* send interrupt s at bit 16 + s */
    {16u, 16u, 1u, INT3_LIST0_INT_STAT, INT3_LIST0_INT_STAT, INTC_INTR3_STATUS_ENA0, INT3_LIST0_INT_MASK,
     INTC_INTR3_ENA_SET0, INT3_LIST0_INT_MASK, INTC_INTR3_ENA_CLR0, 0u, 0u},
    /* error e at wrapper set 1 bit 16 + e */
    {10u, 16u, 1u, INTC_INTR3_STATUS_ENA1, 0u, INTC_INTR3_STATUS_ENA1, 0u, INTC_INTR3_ENA_SET1, 0u,
     INTC_INTR3_ENA_CLR1, 0u, 1u},
    /* other event e at wrapper set 0 bit 17 + 2e */
    {15u, 17u, 2u, INTC_INTR3_STATUS_ENA0, 0u, INTC_INTR3_STATUS_ENA0, 0u, INTC_INTR3_ENA_SET0, 0u,
     INTC_INTR3_ENA_CLR0, 0u, 1u},
};

// The three arrays run in parallel: slot idx owns the record, the list node and the flag of one
// client. The node's address is the handle given to the caller.
Jem_ClientInfo gJem_clientInfoMemPool[JEM_MAX_CLIENTS];
JorvUtils_Node JemNode[JEM_MAX_CLIENTS];
UInt32 gJem_clientInfoFlag[JEM_MAX_CLIENTS];

/* Wrapper set (0 or 1) of a wrapper status register. */
UInt32 jemDssSet(UInt32 dssStatClrReg)
{
    // Any register other than the set 1 status counts as set 0. That is enough because the table's
    // wrapper status column holds just these two registers.
    return (INTC_INTR3_STATUS_ENA1 == dssStatClrReg) ? 1u : 0u;
}

// Finds the lowest set bit, to index the reference counts by wrapper bit: 0x8 gives 3. The search
// stops at 31, so a zero mask also gives 31; callers must pass a mask with a bit set.
UInt32 jemBitIndex(UInt32 mask)
{
    UInt32 bit = 0u;
    while ((bit < 31u) && (0u == (mask & (1u << bit)))) {
        bit++;
    }
    return bit;
}

// Group values are used directly as indexes into the event table, so Jem_register asks this before
// its first table access.
Bool jemIsKnownGroup(UInt32 group)
{
    switch (group) {
    case JEM_EG_CHANNEL:
    case JEM_EG_CLIENT:
    case JEM_EG_LISTCOMPLETE:
    case JEM_EG_LISTNOTIFY:
    case JEM_EG_SI:
    case JEM_EG_ERROR:
    case JEM_EG_OTHERS:
        return TRUE;
    default:
        return FALSE;
    }
}

/* Row and bit of an event of a group; FALSE when the bit would lie beyond
 * the 32-bit register. */
Bool jemEventPosition(UInt32 group, UInt32 event, UInt32 *row, UInt32 *bit)
{
    // Channel and client events spread over several rows of 32. Channel 100 gives row 3, bit 4;
    // client event 40 gives row 8, bit 8.
    if (JEM_EG_CHANNEL == group) {
        *row = event / EVENTS_PER_ROW;
        *bit = event % EVENTS_PER_ROW;
    } else if (JEM_EG_CLIENT == group) {
        *row = ROW_CLIENT0 + event / EVENTS_PER_ROW;
        *bit = event % EVENTS_PER_ROW;
    } else {
        // The group value is also its row here. List notify 3 gives 1 + 3 * 2 = bit 7. The event
        // must already be within the group's maxEvents, otherwise the product could wrap and pass
        // the test below.
        const UInt32 pos = kEgInfo[group].startBit + event * kEgInfo[group].bitOffset;
        // The group of other events needs this test: event 7 lands on 17 + 14 = bit 31 and fits,
        // while event 8 would land on bit 33 and is refused although it is below the group's limit
        // of 15.
        if (pos >= 32u) {
            return FALSE;
        }
        *row = group;
        *bit = pos;
    }
    return TRUE;
}

/* Fills one client's record: every event's registers and masks. No
 * hardware access: the events are enabled only once the client is linked. */
void jemFillClientInfo(Jem_ClientInfo *clientInfo, UInt32 eventGroup, const UInt32 *event, UInt32 numEvents,
                       UInt32 priority, Jem_ClientCbFxn callback, Ptr arg)
{
    // This is the run-time copy of the table in gJem_obj, so Jem_init must have run first.
    const Jem_EventGroupInfo *egInfo = gJem_obj.egInfo;
    JORV_assert((NULL != clientInfo));
    JORV_assert((NULL != event));
    JORV_assert((NULL != callback));
    JORV_assert((NULL != egInfo));

    clientInfo->eventGroup = eventGroup;
    clientInfo->numEvents = numEvents;
    for (UInt32 cnt = 0u; cnt < numEvents; cnt++) {
        // The result of the position lookup can be ignored because Jem_register has already put
        // every event through the same check.
        UInt32 row = 0u;
        UInt32 bit = 0u;
        (void)jemEventPosition(eventGroup, event[cnt], &row, &bit);
        const UInt32 statMask = 1u << bit;

        clientInfo->allEvents[cnt] = event[cnt];
        clientInfo->row[cnt] = row;
        clientInfo->statusReg[cnt] = egInfo[row].statusReg;
        clientInfo->vpdmaStatClrReg[cnt] = egInfo[row].vpdmaStatClrReg;
        clientInfo->dssStatClrReg[cnt] = egInfo[row].dssStatClrReg;
        clientInfo->statMask[cnt] = statMask;
        clientInfo->isDssOnlyIntr[cnt] = egInfo[row].isDssOnlyIntr;
        // A wrapper-only event has no VPDMA register behind it, so its VPDMA mask stays 0. The
        // other functions skip the VPDMA access when isDssOnlyIntr is set.
        clientInfo->vpdmaMask[cnt] = (0u != egInfo[row].isDssOnlyIntr) ? 0u : statMask;

        switch (eventGroup) {
        case JEM_EG_SI:
            // Every send interrupt reaches the wrapper through one bit. Send interrupt 2 has
            // status bit 18 in the list register but wrapper bit 16.
            clientInfo->dssMask[cnt] = WrapperSiBit::MASK;
            break;
        case JEM_EG_CHANNEL:
            // Each channel row has one wrapper bit in set 1, numbered like the row. Channels 96 to
            // 127 all sit in row 3 and share wrapper mask 0x8.
            clientInfo->dssMask[cnt] = 1u << row;
            break;
        case JEM_EG_CLIENT:
            clientInfo->dssMask[cnt] = WrapperClientBit::MASK;
            break;
        default:
            /* List complete and notify, errors and other events: each has a
             * wrapper bit of its own, the same as its status bit. */
            clientInfo->dssMask[cnt] = statMask;
            break;
        }
    }
    clientInfo->clientCb = callback;
    clientInfo->priority = priority;
    clientInfo->arg = arg;
}

/* Clears stale statuses of a client's events before it is linked, so that
 * nothing from before the registration reaches its callback. A shared
 * wrapper bit that another client owns keeps its status. */
void jemClearStaleStatus(const Jem_ClientInfo *clientInfo)
{
    for (UInt32 cnt = 0u; cnt < clientInfo->numEvents; cnt++) {
        if (0u == clientInfo->isDssOnlyIntr[cnt]) {
            Jorv_regWrite32(clientInfo->vpdmaStatClrReg[cnt], clientInfo->vpdmaMask[cnt]);
        }
        const UInt32 set = jemDssSet(clientInfo->dssStatClrReg[cnt]);
        // Channels 5 and 20 share wrapper bit 0. If a client already uses channel 5, registering
        // channel 20 must not clear that bit, or a pending interrupt of the first client could be
        // lost.
        if (0u == gJem_obj.dssBitRefCnt[set][jemBitIndex(clientInfo->dssMask[cnt])]) {
            Jorv_regWrite32(clientInfo->dssStatClrReg[cnt], clientInfo->dssMask[cnt]);
        }
    }
}

// Call it only after jemLinkNode, because an interrupt may arrive as soon as a bit is enabled. The
// caller holds the semaphore, which keeps other registrations out of the read-modify-write and the
// counts.
void jemEnableEvents(const Jem_ClientInfo *clientInfo)
{
    Jem_EventGroupInfo *egInfo = gJem_obj.egInfo;
    for (UInt32 cnt = 0u; cnt < clientInfo->numEvents; cnt++) {
        const UInt32 row = clientInfo->row[cnt];
        if (0u == clientInfo->isDssOnlyIntr[cnt]) {
            const UInt32 maskReg = egInfo[row].vpdmaEnableReg;
            Jorv_regWrite32(maskReg, Jorv_regRead32(maskReg) | clientInfo->vpdmaMask[cnt]);
        }
        const UInt32 set = jemDssSet(clientInfo->dssStatClrReg[cnt]);
        UInt32 *refCnt = &gJem_obj.dssBitRefCnt[set][jemBitIndex(clientInfo->dssMask[cnt])];
        // Only the first user of a wrapper bit enables it; later users just raise the count.
        // jemDisableEvents counts down the same way, so each enabled event must be disabled
        // exactly once.
        if (0u == *refCnt) {
            Jorv_regWrite32(egInfo[row].dssEnableReg, clientInfo->dssMask[cnt]);
        }
        (*refCnt)++;
        // Despite its name this counts events, not clients: a client with three events in one row
        // adds three.
        egInfo[row].numClients++;
    }
}

void jemDisableEvents(Jem_ClientInfo *clientInfo)
{
    Jem_EventGroupInfo *egInfo = gJem_obj.egInfo;
    for (UInt32 cnt = 0u; cnt < clientInfo->numEvents; cnt++) {
        const UInt32 row = clientInfo->row[cnt];
        // The guard keeps the unsigned count from wrapping to a huge value when it is already
        // zero.
        if (egInfo[row].numClients > 0u) {
            egInfo[row].numClients--;
        }
        if (0u == clientInfo->isDssOnlyIntr[cnt]) {
            const UInt32 maskReg = egInfo[row].vpdmaDisableReg;
            // The source is masked before its status is cleared, so that the event cannot raise
            // the line again between the two writes.
            Jorv_regWrite32(maskReg, Jorv_regRead32(maskReg) & ~clientInfo->vpdmaMask[cnt]);
            Jorv_regWrite32(clientInfo->vpdmaStatClrReg[cnt], clientInfo->vpdmaMask[cnt]);
        }
        /* The wrapper bit goes off with the last event that uses it. */
        const UInt32 set = jemDssSet(clientInfo->dssStatClrReg[cnt]);
        UInt32 *refCnt = &gJem_obj.dssBitRefCnt[set][jemBitIndex(clientInfo->dssMask[cnt])];
        if (*refCnt > 0u) {
            (*refCnt)--;
            if (0u == *refCnt) {
                Jorv_regWrite32(egInfo[row].dssDisableReg, clientInfo->dssMask[cnt]);
                Jorv_regWrite32(clientInfo->dssStatClrReg[cnt], clientInfo->dssMask[cnt]);
            }
        }
        // The client is still linked at this point. With zero masks the handler finds none of its
        // events set and no longer calls it.
        clientInfo->statMask[cnt] = 0u;
        clientInfo->dssMask[cnt] = 0u;
        clientInfo->vpdmaMask[cnt] = 0u;
    }
}

/* Sorted insert: before the first client of greater or equal priority, so
 * that among equal priorities the newest is served first. */
void jemLinkNode(JorvUtils_Node *node, UInt32 priority)
{
    Jem_EventManager *em = &gJem_obj;
    JORV_assert((NULL != em));
    node->priority = priority;

    Tarnos_MaskLock lock;
    JorvUtils_Node *prev = NULL;
    JorvUtils_Node *cur = em->headNode;
    // Lower numbers come first. With priorities 1, 3, 3 in the list, a new 3 stops at the first 3
    // and goes in right after the 1.
    while ((NULL != cur) && (cur->priority < priority)) {
        prev = cur;
        cur = cur->next;
    }
    // The links are changed with interrupts masked, because the handler walks the same list and
    // must not meet a half-linked node.
    node->next = cur;
    node->prev = prev;
    if (NULL != cur) {
        cur->prev = node;
    }
    if (NULL == prev) {
        em->headNode = node;
    } else {
        prev->next = node;
    }
}

void jemDeleteNode(JorvUtils_Node *emNode)
{
    // The node must be linked. An unlinked node also has a NULL prev, so it would be taken for the
    // head and headNode would be overwritten with its NULL next.
    JORV_assert((NULL != emNode));
    Tarnos_MaskLock lock;
    if (NULL == emNode->prev) {
        gJem_obj.headNode = emNode->next;
        if (NULL != emNode->next) {
            emNode->next->prev = NULL;
        }
    } else {
        emNode->prev->next = emNode->next;
        if (NULL != emNode->next) {
            emNode->next->prev = emNode->prev;
        }
    }
    emNode->next = NULL;
    emNode->prev = NULL;
}

/* Index of a registered client's node, or JEM_MAX_CLIENTS. */
UInt32 jemFindClient(Jem_Handle handle)
{
    // The handle is only compared with linked nodes and not dereferenced, so an unknown pointer
    // simply yields JEM_MAX_CLIENTS. Callers hold the semaphore, which keeps the list stable
    // during the walk.
    for (const JorvUtils_Node *node = gJem_obj.headNode; NULL != node; node = node->next) {
        if (node == handle) {
            for (UInt32 idx = 0u; idx < JEM_MAX_CLIENTS; idx++) {
                if (&JemNode[idx] == node) {
                    return idx;
                }
            }
        }
    }
    return JEM_MAX_CLIENTS;
}

} // namespace

// State shared by tasks and the handler. Tasks change the list and the counts under the semaphore,
// and the link changes also mask interrupts, since the handler cannot take the semaphore.
Jem_EventManager gJem_obj;

// Resets the software state, silences every source and only then installs the handler. A failed
// semaphore or interrupt creation gives -1, but the remaining steps still run.
Int32 Jem_init(Ptr arg)
{
    (void)arg;
    Int32 retVal = 0;

    memset(gJem_clientInfoMemPool, 0, sizeof(gJem_clientInfoMemPool));
    memset(JemNode, 0, sizeof(JemNode));
    for (UInt32 cnt = 0u; cnt < JEM_MAX_CLIENTS; cnt++) {
        gJem_clientInfoFlag[cnt] = CLIENT_FREE;
    }
    memset(&gJem_obj, 0, sizeof(gJem_obj));
    // The constant table is copied because each row also holds a client count that changes at run
    // time.
    memcpy(gJem_obj.egInfo, kEgInfo, sizeof(kEgInfo));

    gJem_obj.sem = Semaphore_create(1, NULL);
    if (NULL == gJem_obj.sem) {
        retVal = -1;
    }

    Hwi_clearInterrupt(JEM_INTERRUPT_LINE);

    /* Every source disabled, every pending status cleared. */
    for (UInt32 row = 0u; row < JEM_NUM_ROWS; row++) {
        const Jem_EventGroupInfo *eg = &gJem_obj.egInfo[row];
        if (0u == eg->isDssOnlyIntr) {
            // A zero mask disables all 32 events of the register. Rows that share a register
            // repeat the same writes, which changes nothing.
            Jorv_regWrite32(eg->vpdmaDisableReg, 0u);
            Jorv_regWrite32(eg->vpdmaStatClrReg, ALL_ONES);
        }
        Jorv_regWrite32(eg->dssDisableReg, ALL_ONES);
        Jorv_regWrite32(eg->dssStatClrReg, ALL_ONES);
    }

    gJem_obj.headNode = NULL;
    gJem_obj.numIntr = 0u;

    Hwi_Params hwiParams;
    Hwi_Params_init(&hwiParams);
    // Created last, so the handler can first run when the table, the counts and the empty list are
    // in place.
    gJem_obj.hwiHandle = Hwi_create(JEM_INTERRUPT_LINE, Jem_masterISR, &hwiParams);
    if (NULL == gJem_obj.hwiHandle) {
        JORV_ERRPRINT("Cannot Register IRQ");
        retVal = -1;
    }
    return retVal;
}

// Checks all arguments before it takes the lock or a slot, so a refusal has nothing to undo. It
// then fills the record, clears old statuses, links the node and enables the events, in that
// order. NULL means refused or no free slot.
Jem_Handle Jem_register(Jem_EventGroup eventGroup, const UInt32 *event, UInt32 numEvents,
                        Jem_Priority priority, Jem_ClientCbFxn callback, Ptr arg)
{
    JORV_assert((NULL != event));
    JORV_assertOr((0u != numEvents), return NULL);
    JORV_assert((NULL != callback));
    const UInt32 group = static_cast<UInt32>(eventGroup);
    if (!jemIsKnownGroup(group)) {
        JORV_ERRPRINT("EBADARGS: Unknown event group %u\n", static_cast<unsigned>(group));
        return NULL;
    }
    // The per-event arrays in the client record have a fixed size, so a longer list would write
    // past them, even where the group itself allows more events.
    if (numEvents > JEM_MAX_CLIENT_EVENTS) {
        JORV_ERRPRINT("EBADARGS: %u events exceed a client's %u\n", static_cast<unsigned>(numEvents),
                      static_cast<unsigned>(JEM_MAX_CLIENT_EVENTS));
        return NULL;
    }
    const Jem_EventGroupInfo *egInfo = gJem_obj.egInfo;
    JORV_assert((numEvents <= egInfo[eventGroup].maxEvents));
    // Repeats the assertion above as a plain test, for the cases where a failed assertion returns
    // to its caller.
    if (numEvents > egInfo[group].maxEvents) {
        return NULL;
    }
    for (UInt32 cnt = 0u; cnt < numEvents; cnt++) {
        JORV_assert((event[cnt] < egInfo[eventGroup].maxEvents));
        if (event[cnt] >= egInfo[group].maxEvents) {
            return NULL;
        }
        UInt32 row = 0u;
        UInt32 bit = 0u;
        if (!jemEventPosition(group, event[cnt], &row, &bit)) {
            JORV_ERRPRINT("EBADARGS: Event %u of group %u has no status bit\n", static_cast<unsigned>(event[cnt]),
                          static_cast<unsigned>(group));
            return NULL;
        }
    }
    // The semaphore is NULL before Jem_init, after Jem_deInit or when its creation failed;
    // registration is refused in each case.
    if (NULL == gJem_obj.sem) {
        return NULL;
    }

    // Held until the function returns, on the failure path as well, so two tasks cannot pick the
    // same free slot.
    Tarnos_SemLock lock(gJem_obj.sem);
    UInt32 idx = 0u;
    while ((idx < JEM_MAX_CLIENTS) && (CLIENT_FREE != gJem_clientInfoFlag[idx])) {
        idx++;
    }
    if (idx >= JEM_MAX_CLIENTS) {
        return NULL;
    }
    gJem_clientInfoFlag[idx] = CLIENT_TAKEN;
    Jem_ClientInfo *clientInfo = &gJem_clientInfoMemPool[idx];
    JorvUtils_Node *node = &JemNode[idx];
    // Wipes what an earlier client left in the slot, including its interrupt count and timestamps.
    memset(clientInfo, 0, sizeof(*clientInfo));
    node->data = clientInfo;
    node->next = NULL;
    node->prev = NULL;
    clientInfo->parent = &gJem_obj;
    clientInfo->numIntr = 0u;

    jemFillClientInfo(clientInfo, group, event, numEvents, static_cast<UInt32>(priority), callback, arg);
    // Must come before the node is linked and its events enabled. Done later, it could wipe a new
    // event of this client.
    jemClearStaleStatus(clientInfo);
    jemLinkNode(node, static_cast<UInt32>(priority));
    jemEnableEvents(clientInfo);
    return node;
}

// Disables the client's events, unlinks its node and frees the slot. Returns -1 for a NULL handle,
// without a semaphore, or for a handle that is not in the list.
Int32 Jem_unRegister(Jem_Handle handle)
{
    if ((NULL == handle) || (NULL == gJem_obj.sem)) {
        return -1;
    }

    (void)Semaphore_pend(gJem_obj.sem, TARNOS_WAIT_FOREVER);
    // Kept only for the assertions below, where it tells an empty list from a handle that is
    // missing in a filled one.
    const JorvUtils_Node *emNode = gJem_obj.headNode;
    const UInt32 idx = jemFindClient(handle);
    const Bool found = (idx < JEM_MAX_CLIENTS);
    Jem_ClientInfo *clientInfo = found ? static_cast<Jem_ClientInfo *>(JemNode[idx].data) : NULL;
    if (!found || (NULL == clientInfo)) {
        /* The lock goes back before the fault is reported. */
        Semaphore_post(gJem_obj.sem);
        // A failed assertion parks the task for ever. Had the semaphore still been held, every
        // later registration and unregistration would block with it.
        JORV_assert((NULL != emNode));
        JORV_assert((0 != found));
        JORV_assert((NULL != clientInfo));
        return -1;
    }
    JorvUtils_Node *clientNode = &JemNode[idx];

    /* Disabled before unlinked: an enabled event always has its client. */
    jemDisableEvents(clientInfo);
    jemDeleteNode(clientNode);
    // Cleared only after unlinking, because the handler asserts that every linked node has its
    // data.
    clientNode->data = NULL;
    // The slot is released last, still under the semaphore, so a new client cannot take it while
    // this one is being removed.
    gJem_clientInfoFlag[idx] = CLIENT_FREE;
    Semaphore_post(gJem_obj.sem);
    return 0;
}

Int32 Jem_deInit(Ptr arg)
{
    (void)arg;
    // The handler goes first, so that it cannot walk the list while the loop below takes it apart.
    if (NULL != gJem_obj.hwiHandle) {
        Hwi_delete(&gJem_obj.hwiHandle);
        gJem_obj.hwiHandle = NULL;
    }
    if (NULL != gJem_obj.sem) {
        Semaphore_delete(&gJem_obj.sem);
        gJem_obj.sem = NULL;
    }
    while (NULL != gJem_obj.headNode) {
        JorvUtils_Node *node = gJem_obj.headNode;
        Jem_ClientInfo *clientInfo = static_cast<Jem_ClientInfo *>(node->data);
        JORV_assert((NULL != clientInfo));
        // Nodes live in the JemNode array, so the pointer difference is the slot number.
        const UInt32 idx = static_cast<UInt32>(node - JemNode);
        jemDeleteNode(node);
        node->data = NULL;
        if (idx < JEM_MAX_CLIENTS) {
            gJem_clientInfoFlag[idx] = CLIENT_FREE;
        }
    }
    return 0;
}

// Walks the clients in priority order, gathers and clears each one's pending events and calls it
// once with all of them. It then clears bits without an owner and signals the end of the
// interrupt.
void Jem_masterISR(UArg arg)
{
    (void)arg;
    Jem_EventManager *em = &gJem_obj;
    // One slot of a ring of diagnostic records. numIntr is raised only at the very end, so all
    // snapshots of this run land in the same slot and the oldest record is overwritten.
    const UInt32 diag = em->numIntr % JEM_NUM_DIAG;
    const UInt32 now = Clock_getTicks();
    em->timestamp[diag] = now;
    em->dssRegStatBefore[diag] = Jorv_regRead32(INTC_INTR3_STATUS_ENA0);
    em->vpdmaRegStatBefore[diag] = Jorv_regRead32(INT3_LIST0_INT_STAT);

    UInt32 numCallbacks = 0u;
    for (JorvUtils_Node *node = em->headNode; NULL != node; node = node->next) {
        Jem_ClientInfo *clientInfo = static_cast<Jem_ClientInfo *>(node->data);
        JORV_assert((NULL != clientInfo));
        UInt32 numSet = 0u;
        for (UInt32 cnt = 0u; cnt < clientInfo->numEvents; cnt++) {
            if (0u != (Jorv_regRead32(clientInfo->statusReg[cnt]) & clientInfo->statMask[cnt])) {
                // The callback gets event numbers, packed from index 0, not bit positions. If only
                // the second and fourth of four events are pending, setEvents holds those two and
                // numSet is 2.
                clientInfo->setEvents[numSet] = clientInfo->allEvents[cnt];
                numSet++;
                Jorv_regWrite32(clientInfo->dssStatClrReg[cnt], clientInfo->dssMask[cnt]);
                if (0u == clientInfo->isDssOnlyIntr[cnt]) {
                    Jorv_regWrite32(clientInfo->vpdmaStatClrReg[cnt], clientInfo->vpdmaMask[cnt]);
                }
            }
        }
        if (numSet > 0u) {
            // Runs in interrupt context, so the callback must not block. It must not unlink its
            // node either, since the loop reads node->next afterwards. The setEvents array is
            // reused at the next interrupt, so anything needed later has to be copied.
            clientInfo->clientCb(clientInfo->setEvents, numSet, clientInfo->arg);
            clientInfo->timestamp[clientInfo->numIntr % JEM_NUM_DIAG] = Clock_getTicks();
            clientInfo->numIntr++;
            numCallbacks++;
        }
    }

    /* An enabled status bit that no client owns would keep the line high
     * for ever: clear it. */
    static constexpr UInt32 kStatusReg[2] = {INTC_INTR3_STATUS_ENA0, INTC_INTR3_STATUS_ENA1};
    for (UInt32 set = 0u; set < 2u; set++) {
        UInt32 owned = 0u;
        for (UInt32 bit = 0u; bit < 32u; bit++) {
            if (0u != em->dssBitRefCnt[set][bit]) {
                owned |= 1u << bit;
            }
        }
        // Owned bits are left alone even when set again: such an event arrived after its client
        // was checked, and clearing it here would lose it. With owned = 0x9 and a status of 0x0C,
        // only 0x04 is cleared.
        const UInt32 stray = Jorv_regRead32(kStatusReg[set]) & ~owned;
        if (0u != stray) {
            Jorv_regWrite32(kStatusReg[set], stray);
        }
    }

    em->dssRegStatAfter[diag] = Jorv_regRead32(INTC_INTR3_STATUS_ENA0);
    em->vpdmaRegStatAfter[diag] = Jorv_regRead32(INT3_LIST0_INT_STAT);
    em->numClient[diag] = numCallbacks;
    // Comes after all status clearing, so the interrupt is not reported finished while handled
    // bits are still set.
    Jorv_regWrite32(INTC_EOI, JEM_INTC_OUTPUT);
    em->numIntr++;
}
