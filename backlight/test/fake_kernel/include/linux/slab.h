/* Fake kernel: allocation, counted and with failure injection. */
#ifndef FAKE_LINUX_SLAB_H
#define FAKE_LINUX_SLAB_H

#include "fake_types.h"

#define GFP_ATOMIC 0x20u
#define GFP_KERNEL 0xd0u

FAKE_EXTERN_C_BEGIN
void *kzalloc(size_t size, gfp_t flags);
void kfree(const void *ptr);
FAKE_EXTERN_C_END

#endif
