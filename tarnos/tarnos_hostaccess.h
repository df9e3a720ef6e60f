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

/* A new host command begins on the running task: what earlier commands read
 * is not this command's (the host build's check that no command reads the
 * same host bytes twice starts anew; nothing on the target). */
void Jorv_hostAccessCommandBegins(void);

/* Memory of the firmware's own that the video DMA reads or writes besides
 * host memory (descriptor, coefficient and capture list memory): each area
 * is declared once, where the firmware allocates it. Nothing on the target;
 * in the host build the simulated DMA stops the process at a transfer that
 * touches anything but the host's memory and these areas. */
void Jorv_hostAccessDmaArea(const void *base, UInt32 size);

#endif
