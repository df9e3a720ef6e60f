/*
 * The one way the firmware's bytes meet memory the host shares. Only the
 * host-memory door (common/src/jorv_hostMem.h) calls the copies, after it
 * has checked the whole range: on the target they are plain copies, in the
 * host build they copy through the simulation's own view of the host's
 * memory (the firmware's view of it refuses every other access). The
 * firmware's own memory that the video DMA may touch is declared here too.
 */
#ifndef TARNOS_HOSTACCESS_H
#define TARNOS_HOSTACCESS_H

#include "tarnos/tarnos_std.h"

/* size bytes from host memory at hostAddr into firmware memory at dst. */
void Jorv_hostAccessCopyIn(void *dst, UInt32 hostAddr, UInt32 size);

/* size bytes from firmware memory at src into host memory at hostAddr. */
void Jorv_hostAccessCopyOut(UInt32 hostAddr, const void *src, UInt32 size);

/*
 * Marks for the host build's record of door reads (nothing on the target).
 * A host command reads each host byte once, from its arrival to its answer,
 * across every activation that serves it (the notify callback that copies
 * its record, the task that runs it later, the waits in between); code that
 * serves no command (an interrupt handler, a driver's own task) reads each
 * byte once per activation. A part of a command or activation (a block of a
 * composite record, the driver's call, a take of its own) reads afresh: its
 * reads are checked against each other only, and when it ends the reads of
 * the part it began in count again.
 */

/* A command arrives (in the notify callback): the reads from here on, in
 * this activation, are its record. */
void Jorv_hostAccessCommandArrives(void);

/* The arriving command waits in the queue entry key: its record goes with it. */
void Jorv_hostAccessCommandQueued(const void *key);

/* The running task serves the command queued in key: its reads join that
 * command's record, in every activation, until it is answered. */
void Jorv_hostAccessCommandRuns(const void *key);

/* The running task's command is answered: its record ends. */
void Jorv_hostAccessCommandAnswered(void);

/* A part of its own begins in the running command (or activation); it ends
 * back in the part it began in. */
void Jorv_hostAccessPartBegins(void);
void Jorv_hostAccessPartEnds(void);

/* The innermost part starts afresh: what it read is done with. */
void Jorv_hostAccessPartRestarts(void);

/* Memory of the firmware's own that the video DMA reads or writes besides
 * host memory (descriptor, coefficient and capture list memory): each area
 * is declared once, where the firmware allocates it. Nothing on the target;
 * in the host build the simulated DMA stops the process at a transfer that
 * touches anything but the host's memory and these areas. */
void Jorv_hostAccessDmaArea(const void *base, UInt32 size);

#endif
