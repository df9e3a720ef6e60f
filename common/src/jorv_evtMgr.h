/*
 * Event manager: owner of interrupt line 61 (output 3 of the video
 * subsystem's interrupt wrapper). Components register a callback for events
 * of one group at one of five priorities; the manager enables the events in
 * the VPDMA interrupt registers and the wrapper, and its master handler
 * clears what fired and calls each client, in priority order (ascending
 * value; among equal priorities the newest client first).
 *
 * Registration and unregistration run in task context (the manager's
 * semaphore); callbacks run in interrupt context and must not block.
 */
#ifndef JORV_EVTMGR_H
#define JORV_EVTMGR_H

#include <stddef.h>

#include "common/src/jorv_utils.h"
#include "tarnos/tarnos.h"
#include "tarnos/tarnos_std.h"

/* ----------------------------------------------------------- enumerations */
typedef enum {
    JEM_EG_CHANNEL = 0,         /* VPDMA channel events 0..191 (rows 0..6) */
    JEM_EG_CLIENT = 7,          /* VPDMA client events 0..62 (rows 7, 8) */
    JEM_EG_LISTCOMPLETE = 9,    /* list 0..7 complete */
    JEM_EG_LISTNOTIFY = 10,     /* list 0..7 notify */
    JEM_EG_SI = 11,             /* send interrupts 0..15 */
    JEM_EG_ERROR = 12,          /* processing-block errors (Jem_ErrorEvent) */
    JEM_EG_OTHERS = 13,         /* other events (Jem_OtherEvent) */
    JEM_EG_MAX = 14
} Jem_EventGroup;

typedef enum {
    JEM_EE_DEI = 0,
    JEM_EE_GRPX0 = 1,
    JEM_EE_GRPX1 = 2,
    JEM_EE_GRPX2 = 3,
    JEM_EE_COMP = 4,
    JEM_EE_NF_CHR_DS_CHROMA = 5,
    JEM_EE_VIP0_CHR_DS0_CHROMA = 6,
    JEM_EE_VIP0_CHR_DS1_CHROMA = 7,
    JEM_EE_VIP1_CHR_DS0_CHROMA = 8,
    JEM_EE_VIP1_CHR_DS1_CHROMA = 9,
    JEM_EE_MAX = 10
} Jem_ErrorEvent;

typedef enum {
    JEM_OE_FMD_DEI = 1,
    JEM_OE_CPROC = 2,
    JEM_OE_VIP0 = 3,
    JEM_OE_VIP1 = 4,
    JEM_OE_HDMI_VBI_START = 5,
    JEM_OE_HDMI_VBI_END = 6,
    JEM_OE_HDMI_FRAME_START = 7,
    JEM_OE_HDCOMP_VBI_START = 8,
    JEM_OE_HDCOMP_VBI_END = 9,
    JEM_OE_HDCOMP_FRAME_START = 10,
    JEM_OE_DVO2_VBI_START = 11,
    JEM_OE_DVO2_VBI_END = 12,
    JEM_OE_DVO2_FRAME_START = 13,
    JEM_OE_SDVENC_VSYNC = 14,
    JEM_OE_MAX = 15
} Jem_OtherEvent;

typedef enum {
    JEM_PRIORITY0 = 0,  /* served first */
    JEM_PRIORITY1 = 1,
    JEM_PRIORITY2 = 2,
    JEM_PRIORITY3 = 3,
    JEM_PRIORITY4 = 4
} Jem_Priority;

enum {
    JEM_MAX_CLIENTS = 50,
    JEM_MAX_CLIENT_EVENTS = 10,     /* events one client record holds */
    JEM_NUM_ROWS = 14,
    JEM_NUM_DIAG = 200,             /* diagnostic ring entries */
    JEM_INTERRUPT_LINE = 61,
    JEM_INTC_OUTPUT = 3             /* this core's wrapper output, written to INTC_EOI */
};

/* Callback: the client's events that fired in this interrupt (registration
 * order, at least one), their count and the registration argument. */
typedef void (*Jem_ClientCbFxn)(const UInt32 *event, UInt32 numEvents, Ptr arg);

/* A registered client (its list node). */
typedef Ptr Jem_Handle;

/* ------------------------------------------------------------------ records */
/* One row of the event table. Registers are absolute addresses; 0 = none. */
typedef struct {
    UInt32 maxEvents;
    UInt32 startBit;
    UInt32 bitOffset;           /* event e is bit startBit + e * bitOffset */
    UInt32 statusReg;
    UInt32 vpdmaStatClrReg;
    UInt32 dssStatClrReg;
    UInt32 vpdmaEnableReg;
    UInt32 dssEnableReg;
    UInt32 vpdmaDisableReg;
    UInt32 dssDisableReg;
    UInt32 numClients;          /* registered events on this row */
    UInt32 isDssOnlyIntr;       /* 1: no VPDMA register */
} Jem_EventGroupInfo;

typedef struct {
    UInt32 statusReg[JEM_MAX_CLIENT_EVENTS];
    UInt32 vpdmaStatClrReg[JEM_MAX_CLIENT_EVENTS];
    UInt32 dssStatClrReg[JEM_MAX_CLIENT_EVENTS];
    UInt32 statMask[JEM_MAX_CLIENT_EVENTS];
    UInt32 dssMask[JEM_MAX_CLIENT_EVENTS];
    UInt32 vpdmaMask[JEM_MAX_CLIENT_EVENTS];
    UInt32 isDssOnlyIntr[JEM_MAX_CLIENT_EVENTS];
    Jem_ClientCbFxn clientCb;
    Ptr arg;
    UInt32 eventGroup;
    UInt32 allEvents[JEM_MAX_CLIENT_EVENTS];
    UInt32 setEvents[JEM_MAX_CLIENT_EVENTS];
    UInt32 numEvents;
    UInt32 priority;
    Ptr parent;                 /* the manager */
    UInt32 numIntr;             /* callbacks made */
    UInt32 timestamp[JEM_NUM_DIAG];
    UInt32 row[JEM_MAX_CLIENT_EVENTS];  /* event table row of each event */
} Jem_ClientInfo;

typedef struct {
    Jem_EventGroupInfo egInfo[JEM_NUM_ROWS];
    JorvUtils_Node *headNode;   /* clients, by ascending priority, newest first among equals */
    Semaphore_Handle sem;
    Hwi_Handle hwiHandle;
    UInt32 numIntr;
    UInt32 numClient[JEM_NUM_DIAG];
    UInt32 timestamp[JEM_NUM_DIAG];
    UInt32 dssRegStatBefore[JEM_NUM_DIAG];
    UInt32 dssRegStatAfter[JEM_NUM_DIAG];
    UInt32 vpdmaRegStatBefore[JEM_NUM_DIAG];
    UInt32 vpdmaRegStatAfter[JEM_NUM_DIAG];
    /* Registered events per wrapper bit (set 0, set 1): a wrapper bit is
     * enabled while its count is above 0. */
    UInt32 dssBitRefCnt[2][32];
} Jem_EventManager;

extern Jem_EventManager gJem_obj;

/* ---------------------------------------------------------------- interface */
/* 0, or -1 when the semaphore or the interrupt cannot be created. */
Int32 Jem_init(Ptr arg);
/* The client's handle, or NULL: all 50 records taken, or a refused request
 * (unknown group, more than 10 events, an event out of the group's range). */
Jem_Handle Jem_register(Jem_EventGroup eventGroup, const UInt32 *event, UInt32 numEvents,
                        Jem_Priority priority, Jem_ClientCbFxn callback, Ptr arg);
/* 0, or -1 for a handle that is not registered. */
Int32 Jem_unRegister(Jem_Handle handle);
/* Removes the interrupt and forgets every client; always 0. */
Int32 Jem_deInit(Ptr arg);
/* Handler of interrupt line 61. */
void Jem_masterISR(UArg arg);

#endif
