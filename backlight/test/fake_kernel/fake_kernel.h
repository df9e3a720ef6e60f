/* Control and observation of the fake kernel that the backlight driver is
 * built against in the user-space test: one I2C bus with one register file
 * per address, a log of SMBus writes, allocation and registration failures
 * on demand, and the backlight class's sysfs attributes. */
#ifndef FAKE_KERNEL_H
#define FAKE_KERNEL_H

#include "linux/fake_types.h"
#include "linux/i2c.h"
#include "linux/backlight.h"
#include "linux/slab.h"

FAKE_EXTERN_C_BEGIN

#define FAKE_MAX_WRITES 256
#define FAKE_MAX_CLIENTS 4
#define FAKE_MAX_BACKLIGHTS 4

struct fake_smbus_write {
	unsigned short addr;
	u8 reg;
	u8 value;
	int result;           /* what the write returned */
	int update_lock_held; /* a backlight device's update_lock was held */
};

/* Everything back to power-on: no driver, no devices, chip registers 0,
 * logs, failure injection and problem count cleared. */
void fake_reset(void);

/* Misuse of the fake kernel (double lock, unlock of a free lock, kfree of
 * an unknown pointer, a backlight without a type...), counted. */
unsigned int fake_problems(void);
const char *fake_last_problem(void);

/* Module entry points and information (defined by the module's macros). */
int fake_module_init(void);
void fake_module_exit(void);
extern const char fake_module_license[];
extern const char fake_module_description[];
extern const struct i2c_device_id *const fake_module_i2c_table;

/* I2C core */
struct i2c_driver *fake_i2c_driver(void); /* the registered driver or NULL */
struct module *fake_i2c_driver_owner(void);
/* Declares a device on the bus as a board would; it binds if a registered
 * driver's id table has its name. */
struct i2c_client *fake_i2c_new_device(const char *name, unsigned short addr);
void fake_i2c_delete_device(struct i2c_client *client);
int fake_i2c_bound(const struct i2c_client *client);
int fake_i2c_last_probe_result(void);
/* System sleep of one client, through the callbacks of the kernel form. */
int fake_pm_suspend(struct i2c_client *client);
int fake_pm_resume(struct i2c_client *client);

/* The chip: register file per address and the write log. */
u8 fake_chip_reg(unsigned short addr, u8 reg);
void fake_chip_set_reg(unsigned short addr, u8 reg, u8 value);
unsigned int fake_smbus_write_count(void);
const struct fake_smbus_write *fake_smbus_writes(void);
void fake_smbus_clear_log(void);
/* The writes numbered first..first+count-1 from now (0 = the next one)
 * fail with err and do not reach the chip. */
void fake_smbus_fail(unsigned int first, unsigned int count, int err);

/* Allocation */
void fake_kzalloc_fail_next(void);
unsigned int fake_kzalloc_live(void);
unsigned int fake_kzalloc_calls(void);
gfp_t fake_kzalloc_last_flags(void);

/* Backlight class */
void fake_backlight_fail_next(int err);
unsigned int fake_backlight_count(void);
struct backlight_device *fake_backlight_find(const char *name);
const char *fake_backlight_name(const struct backlight_device *bd);
struct device *fake_backlight_parent(const struct backlight_device *bd);
/* sysfs attributes as the class implements them */
int fake_bl_store_brightness(struct backlight_device *bd, long value);
int fake_bl_show_brightness(struct backlight_device *bd);
int fake_bl_show_actual_brightness(struct backlight_device *bd);
int fake_bl_show_max_brightness(struct backlight_device *bd);
int fake_bl_store_power(struct backlight_device *bd, int power);

FAKE_EXTERN_C_END

#endif
