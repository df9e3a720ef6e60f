/* Fake kernel: backlight class, in the form of the kernel version being
 * built (the type property came after 2.6.37). */
#ifndef FAKE_LINUX_BACKLIGHT_H
#define FAKE_LINUX_BACKLIGHT_H

#include "version.h"
#include "kernel.h"
#include "device.h"
#include "mutex.h"

#if LINUX_VERSION_CODE >= KERNEL_VERSION(2, 6, 38)
enum backlight_type {
	/* Starts at 1 so that a zeroed properties structure is recognisable as having no type. */
	BACKLIGHT_RAW = 1,
	BACKLIGHT_PLATFORM,
	BACKLIGHT_FIRMWARE,
	BACKLIGHT_TYPE_MAX,
};
#endif

#define FB_BLANK_UNBLANK 0
#define FB_BLANK_POWERDOWN 4

#define BL_CORE_SUSPENDRESUME (1 << 0)

struct backlight_device;
struct fb_info;

/* The callbacks may be NULL; callers check them before use. */
struct backlight_ops {
	unsigned int options;
	int (*update_status)(struct backlight_device *bd);
	int (*get_brightness)(struct backlight_device *bd);
	int (*check_fb)(struct backlight_device *bd, struct fb_info *info);
};

struct backlight_properties {
	int brightness;
	int max_brightness;
	int power;
	int fb_blank;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(2, 6, 38)
	enum backlight_type type;
#endif
	unsigned int state;
};

struct backlight_device {
	struct backlight_properties props;
	/* Held by backlight_update_status() around the driver's callback. */
	struct mutex update_lock;
	/* Guards ops against being cleared by unregistering while a sysfs access uses it. */
	struct mutex ops_lock;
	/* NULL once the device is unregistered, which callers take as "gone". */
	const struct backlight_ops *ops;
	struct device dev;
};

FAKE_EXTERN_C_BEGIN
struct backlight_device *backlight_device_register(const char *name,
	struct device *dev, void *devdata, const struct backlight_ops *ops,
	const struct backlight_properties *props);
void backlight_device_unregister(struct backlight_device *bd);
FAKE_EXTERN_C_END

static inline int backlight_update_status(struct backlight_device *bd)
{
	/* Remains the result when there are no ops or no update_status callback. */
	int ret = -ENXIO;

	/* The callback runs with this lock held, so it must not call backlight_update_status() on the
	   same device. */
	mutex_lock(&bd->update_lock);
	if (bd->ops && bd->ops->update_status)
		ret = bd->ops->update_status(bd);
	mutex_unlock(&bd->update_lock);
	return ret;
}

static inline void *bl_get_data(struct backlight_device *bd)
{
	/* The pointer given as devdata at registration, kept apart from the parent device's own data. */
	return dev_get_drvdata(&bd->dev);
}

#endif
