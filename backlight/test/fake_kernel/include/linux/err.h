/*
 * Packs a negative errno into a pointer: -12 lands in the topmost 4095 addresses, where IS_ERR()
 * recognises it.
 */
#ifndef FAKE_LINUX_ERR_H
#define FAKE_LINUX_ERR_H

#include <errno.h>

#define MAX_ERRNO 4095

static inline void *ERR_PTR(long error)
{
	return (void *)error;
}

static inline long PTR_ERR(const void *ptr)
{
	return (long)ptr;
}

static inline int IS_ERR(const void *ptr)
{
	return (unsigned long)ptr >= (unsigned long)-MAX_ERRNO;
}

#endif
