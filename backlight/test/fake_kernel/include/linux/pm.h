/*
 * Gives the driver's power callbacks their types and builds a table where suspend, freeze and
 * poweroff share one function, and resume, thaw and restore the other.
 */
#ifndef FAKE_LINUX_PM_H
#define FAKE_LINUX_PM_H

#include "fake_types.h"

struct device;

typedef struct pm_message {
	int event;
} pm_message_t;

#define PM_EVENT_SUSPEND 0x0002
/* A compound literal, so it can be passed directly as a by-value argument. */
#define PMSG_SUSPEND ((struct pm_message){ .event = PM_EVENT_SUSPEND })

struct dev_pm_ops {
	int (*suspend)(struct device *dev);
	int (*resume)(struct device *dev);
	int (*freeze)(struct device *dev);
	int (*thaw)(struct device *dev);
	int (*poweroff)(struct device *dev);
	int (*restore)(struct device *dev);
};

/* As with CONFIG_PM_SLEEP. */
#define SIMPLE_DEV_PM_OPS(name, suspend_fn, resume_fn) \
	const struct dev_pm_ops name = { \
		.suspend = suspend_fn, .resume = resume_fn, \
		.freeze = suspend_fn, .thaw = resume_fn, \
		.poweroff = suspend_fn, .restore = resume_fn, \
	}

#endif
