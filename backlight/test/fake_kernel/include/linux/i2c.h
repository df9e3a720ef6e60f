/* Fake kernel: I2C client driver interface, in the form of the kernel
 * version being built (probe, remove and power callbacks changed). */
#ifndef FAKE_LINUX_I2C_H
#define FAKE_LINUX_I2C_H

#include "version.h"
#include "kernel.h"
#include "device.h"
#include "module.h"

/* Includes the terminator, so a name has at most 19 characters. */
#define I2C_NAME_SIZE 20

struct i2c_device_id {
	char name[I2C_NAME_SIZE];
	kernel_ulong_t driver_data;
};

struct i2c_adapter {
	int nr;
};

struct i2c_board_info;

struct i2c_client {
	unsigned short flags;
	unsigned short addr;
	char name[I2C_NAME_SIZE];
	struct i2c_adapter *adapter;
	/* Embedded rather than pointed to, which to_i2c_client() relies on to get back from the device
	   to its client. */
	struct device dev;
};

struct i2c_driver {
#ifdef __cplusplus
	/* The plain name is a C++ keyword. Type and position stay the same, so the C driver and the
	   C++ test agree on the layout. */
	unsigned int class_;
#else
	unsigned int class;
#endif
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
	int (*probe)(struct i2c_client *client);
#else
	int (*probe)(struct i2c_client *client, const struct i2c_device_id *id);
#endif
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 1, 0)
	void (*remove)(struct i2c_client *client);
#else
	int (*remove)(struct i2c_client *client);
#endif
#if LINUX_VERSION_CODE < KERNEL_VERSION(3, 10, 0)
	int (*suspend)(struct i2c_client *client, pm_message_t mesg);
	int (*resume)(struct i2c_client *client);
#endif
	struct device_driver driver;
	/* Ends with an entry whose name is empty. */
	const struct i2c_device_id *id_table;
	int (*detect)(struct i2c_client *client, struct i2c_board_info *info);
	const unsigned short *address_list;
};

/* Valid only for a device that sits inside an i2c_client; any other gives a meaningless address. */
#define to_i2c_client(d) container_of(d, struct i2c_client, dev)

static inline void *i2c_get_clientdata(const struct i2c_client *client)
{
	return dev_get_drvdata(&client->dev);
}

static inline void i2c_set_clientdata(struct i2c_client *client, void *data)
{
	/* Uses the client device's driver_data, so dev_get_drvdata() on that device returns the same
	   pointer. */
	dev_set_drvdata(&client->dev, data);
}

/* The fake and the driver are C while the test is C++, so these names need C linkage. */
FAKE_EXTERN_C_BEGIN
int i2c_register_driver(struct module *owner, struct i2c_driver *driver);
void i2c_del_driver(struct i2c_driver *driver);
/* Returns 0 or a negative errno. */
s32 i2c_smbus_write_byte_data(const struct i2c_client *client, u8 command, u8 value);
FAKE_EXTERN_C_END

#define i2c_add_driver(driver) i2c_register_driver(THIS_MODULE, driver)

#endif
