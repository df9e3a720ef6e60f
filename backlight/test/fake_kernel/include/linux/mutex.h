/* Fake kernel: single-threaded mutex that reports recursion and unlock of
 * a free lock, and tells whether it is held. */
#ifndef FAKE_LINUX_MUTEX_H
#define FAKE_LINUX_MUTEX_H

#include "fake_types.h"

struct mutex {
	int locked;
	unsigned int lock_count;
};

FAKE_EXTERN_C_BEGIN
void mutex_init(struct mutex *lock);
void mutex_lock(struct mutex *lock);
void mutex_unlock(struct mutex *lock);
int mutex_is_locked(struct mutex *lock);
FAKE_EXTERN_C_END

#endif
