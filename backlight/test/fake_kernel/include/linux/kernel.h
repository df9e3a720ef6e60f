/*
 * container_of() subtracts a member's offset to reach its enclosing structure.
 */
#ifndef FAKE_LINUX_KERNEL_H
#define FAKE_LINUX_KERNEL_H

#include <errno.h>
#include <stddef.h>
#include "fake_types.h"

#define container_of(ptr, type, member) \
	((type *)(void *)((char *)(ptr) - offsetof(type, member)))

#endif
