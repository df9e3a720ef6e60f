/*
 * Carries the device and driver fields used here, with one private pointer per device that is
 * stored and returned as is, without ownership.
 */
#ifndef FAKE_LINUX_DEVICE_H
#define FAKE_LINUX_DEVICE_H

#include "fake_types.h"
#include "pm.h"

struct module;

struct device_driver {
	const char *name;
	struct module *owner;
	const struct dev_pm_ops *pm;
};

struct device {
	struct device *parent;
	void *driver_data;
	const char *name;
};

static inline void *dev_get_drvdata(const struct device *dev)
{
	return dev->driver_data;
}

static inline void dev_set_drvdata(struct device *dev, void *data)
{
	dev->driver_data = data;
}

#endif
