/*
 * ledrix - LCD backlight through the LEDRIX 8-channel I2C LED driver.
 *
 * An I2C client driver: it binds to a "ledrix" device that the board
 * declares and registers the backlight device "ledrix-bl" (0..255), so that
 * user space sets the LCD brightness through the backlight class.
 *
 * Written for Linux 2.6.37; the version guards below only follow the
 * kernel's interface changes since then and keep the behaviour the same.
 *
 * This program is free software; you can redistribute it and/or modify
 * it under the terms of the GNU General Public License version 2 as
 * published by the Free Software Foundation.
 */

#include <linux/version.h>
#include <linux/module.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/err.h>
#include <linux/slab.h>
#include <linux/mutex.h>
#include <linux/i2c.h>
#include <linux/backlight.h>

#define LEDRIX_NAME		"ledrix"
#define LEDRIX_BL_NAME		"ledrix-bl"
#define LEDRIX_MAX_BRIGHTNESS	255

/* Chip registers and the fixed values written around every level. */
#define LEDRIX_REG_MODE		0x00
#define LEDRIX_MODE_VAL		0x00
#define LEDRIX_REG_CONFIG	0x0C
#define LEDRIX_CONFIG_VAL	0x21
#define LEDRIX_REG_LEVEL	0x04
#define LEDRIX_LEVEL_MASK	0xFF
#define LEDRIX_REG_UPDATE	0x0D
#define LEDRIX_UPDATE_VAL	0x11

/* Kernel interface changes since 2.6.37 that this driver follows. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(2, 6, 38)
/* Registration warns about a backlight without a type; "raw" is what it
 * falls back to, so say it. */
#define LEDRIX_HAS_BL_TYPE	1
#endif
#if LINUX_VERSION_CODE >= KERNEL_VERSION(3, 10, 0)
/* Power management goes through dev_pm_ops; the I2C core dropped its
 * legacy suspend/resume callbacks. */
#define LEDRIX_USE_DEV_PM_OPS	1
#endif
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 1, 0)
#define LEDRIX_REMOVE_VOID	1
#endif
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
#define LEDRIX_PROBE_NO_ID	1
#endif

struct ledrix_data {
	struct i2c_client *client;
	struct backlight_device *bl;
};

/*
 * Every level is written with the chip's whole four-write sequence. Transfer
 * errors are not reported: the next level written repeats the sequence.
 */
static void ledrix_bl_set_backlight(struct ledrix_data *data, int level)
{
	struct i2c_client *client = data->client;

	i2c_smbus_write_byte_data(client, LEDRIX_REG_MODE, LEDRIX_MODE_VAL);
	i2c_smbus_write_byte_data(client, LEDRIX_REG_CONFIG, LEDRIX_CONFIG_VAL);
	i2c_smbus_write_byte_data(client, LEDRIX_REG_LEVEL,
				  level & LEDRIX_LEVEL_MASK);
	i2c_smbus_write_byte_data(client, LEDRIX_REG_UPDATE, LEDRIX_UPDATE_VAL);
}

/* power and fb_blank are not looked at: the chip only knows a level. */
static int ledrix_bl_update_status(struct backlight_device *bd)
{
	struct ledrix_data *data = bl_get_data(bd);

	ledrix_bl_set_backlight(data, bd->props.brightness);
	return 0;
}

/* The chip cannot be read back; the stored level is what was written. */
static int ledrix_bl_get_brightness(struct backlight_device *bd)
{
	return bd->props.brightness;
}

static const struct backlight_ops bl_ops = {
	.options	= 0,
	.update_status	= ledrix_bl_update_status,
	.get_brightness	= ledrix_bl_get_brightness,
};

#ifdef LEDRIX_PROBE_NO_ID
static int ledrix_probe(struct i2c_client *client)
#else
static int ledrix_probe(struct i2c_client *client,
			const struct i2c_device_id *id)
#endif
{
	struct backlight_properties props;
	struct ledrix_data *data;
	struct backlight_device *bl;

	data = kzalloc(sizeof(*data), GFP_KERNEL);
	if (!data)
		return -ENOMEM;

	i2c_set_clientdata(client, data);
	data->client = client;

	memset(&props, 0, sizeof(props));
	props.max_brightness = LEDRIX_MAX_BRIGHTNESS;
#ifdef LEDRIX_HAS_BL_TYPE
	props.type = BACKLIGHT_RAW;
#endif

	bl = backlight_device_register(LEDRIX_BL_NAME, &client->dev, data,
				       &bl_ops, &props);
	if (IS_ERR(bl)) {
		data->bl = NULL;
		kfree(data);
		return PTR_ERR(bl);
	}
	data->bl = bl;

	/* Light the panel fully at once. */
	bl->props.brightness = LEDRIX_MAX_BRIGHTNESS;
	backlight_update_status(bl);

	return 0;
}

/* Unbinding leaves the chip at its last level. */
#ifdef LEDRIX_REMOVE_VOID
static void ledrix_remove(struct i2c_client *client)
#else
static int ledrix_remove(struct i2c_client *client)
#endif
{
	struct ledrix_data *data = i2c_get_clientdata(client);

	backlight_device_unregister(data->bl);
	data->bl = NULL;
	kfree(data);
#ifndef LEDRIX_REMOVE_VOID
	return 0;
#endif
}

/* Darken the chip; the stored brightness is kept for resume. */
static int ledrix_bl_suspend(struct i2c_client *client, pm_message_t mesg)
{
	struct ledrix_data *data = i2c_get_clientdata(client);

	ledrix_bl_set_backlight(data, 0);
	return 0;
}

static int ledrix_bl_resume(struct i2c_client *client)
{
	struct ledrix_data *data = i2c_get_clientdata(client);

	backlight_update_status(data->bl);
	return 0;
}

#ifdef LEDRIX_USE_DEV_PM_OPS
static int __maybe_unused ledrix_pm_suspend(struct device *dev)
{
	return ledrix_bl_suspend(to_i2c_client(dev), PMSG_SUSPEND);
}

static int __maybe_unused ledrix_pm_resume(struct device *dev)
{
	return ledrix_bl_resume(to_i2c_client(dev));
}

static SIMPLE_DEV_PM_OPS(ledrix_pm_ops, ledrix_pm_suspend, ledrix_pm_resume);
#endif

static const struct i2c_device_id ledrix_id[] = {
	{ LEDRIX_NAME, 0 },
	{ }
};
MODULE_DEVICE_TABLE(i2c, ledrix_id);

static struct i2c_driver ledrix_driver = {
	.driver = {
		.name	= LEDRIX_NAME,
		.owner	= THIS_MODULE,
#ifdef LEDRIX_USE_DEV_PM_OPS
		.pm	= &ledrix_pm_ops,
#endif
	},
	.id_table	= ledrix_id,
	.probe		= ledrix_probe,
	.remove		= ledrix_remove,
#ifndef LEDRIX_USE_DEV_PM_OPS
	.suspend	= ledrix_bl_suspend,
	.resume		= ledrix_bl_resume,
#endif
};

static int __init ledrix_init(void)
{
	return i2c_add_driver(&ledrix_driver);
}

static void __exit ledrix_exit(void)
{
	i2c_del_driver(&ledrix_driver);
}

module_init(ledrix_init);
module_exit(ledrix_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("LCD/Backlight control for LEDRIX");
