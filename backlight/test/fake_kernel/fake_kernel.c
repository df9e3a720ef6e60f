/* The fake kernel behind the backlight driver's user-space test. It behaves
 * like the kernel's I2C core and backlight class as far as the driver can
 * tell, and records what the chip and the kernel would see. */
#include "fake_kernel.h"

#include <linux/err.h>
#include <linux/slab.h>
#include <linux/mutex.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct module fake_this_module = { "ledrix" };

/* Running count of reported misuses since the last fake_reset(); the fixture expects it to be 0 at
   the end of each test. */
static unsigned int problems;
static char last_problem[160];

/* Reporting does not stop the caller, so one mistake can raise the count several times. The text
   buffer keeps just the latest message, cut to 159 characters and a terminator. */
static void problem(const char *what)
{
	problems++;
	snprintf(last_problem, sizeof(last_problem), "%s", what);
}

unsigned int fake_problems(void)
{
	return problems;
}

const char *fake_last_problem(void)
{
	return last_problem;
}

/* ---- mutex ---- */

void mutex_init(struct mutex *lock)
{
	lock->locked = 0;
	/* Counts acquisitions and is not lowered by unlock, so comparing two readings shows how often
	   the lock was taken in between. */
	lock->lock_count = 0;
}

void mutex_lock(struct mutex *lock)
{
	/* With a single thread no one could release the lock, so a second lock is reported and then
	   granted instead of hanging the test. */
	if (lock->locked)
		problem("mutex_lock: already held (deadlock)");
	lock->locked = 1;
	lock->lock_count++;
}

void mutex_unlock(struct mutex *lock)
{
	if (!lock->locked)
		problem("mutex_unlock: not held");
	lock->locked = 0;
}

int mutex_is_locked(struct mutex *lock)
{
	return lock->locked;
}

/* ---- allocation ---- */

#define MAX_ALLOCS 16
/* Live allocations by slot, where NULL marks a free one. kfree() finds pointers here, which is how
   unknown and already freed ones are noticed. */
static void *allocs[MAX_ALLOCS];
static unsigned int kzalloc_calls;
static int kzalloc_fail;
static gfp_t kzalloc_flags;

/* Stands on calloc() for the zeroed memory and enters the result in the first free slot, so at
   most 16 blocks can be live at once. */
void *kzalloc(size_t size, gfp_t flags)
{
	unsigned int i;

	/* Counted before the injected failure is looked at, so a refused request still shows as a
	   call. */
	kzalloc_calls++;
	kzalloc_flags = flags;
	if (kzalloc_fail) {
		/* The injection serves one request and then disarms itself. */
		kzalloc_fail = 0;
		return NULL;
	}
	for (i = 0; i < MAX_ALLOCS; i++) {
		if (!allocs[i]) {
			/* If calloc() fails, the slot stays NULL and thus free, and the caller gets the NULL. */
			allocs[i] = calloc(1, size);
			return allocs[i];
		}
	}
	problem("kzalloc: too many live allocations");
	return NULL;
}

void kfree(const void *ptr)
{
	unsigned int i;

	/* NULL is accepted quietly, as in the kernel. It has to leave before the search, where it
	   would match an empty slot. */
	if (!ptr)
		return;
	for (i = 0; i < MAX_ALLOCS; i++) {
		if (allocs[i] == ptr) {
			free(allocs[i]);
			allocs[i] = NULL;
			return;
		}
	}
	problem("kfree: pointer not from kzalloc (double free?)");
}

void fake_kzalloc_fail_next(void)
{
	kzalloc_fail = 1;
}

unsigned int fake_kzalloc_live(void)
{
	unsigned int i, n = 0;

	for (i = 0; i < MAX_ALLOCS; i++)
		n += allocs[i] != NULL;
	return n;
}

unsigned int fake_kzalloc_calls(void)
{
	return kzalloc_calls;
}

gfp_t fake_kzalloc_last_flags(void)
{
	return kzalloc_flags;
}

/* ---- backlight class ---- */

struct fake_bl {
	/* Being the first member also means the address handed to the driver is that of the slot
	   itself. */
	struct backlight_device bd; /* first: the driver sees only this */
	char name[32];
	int used;
};

static struct fake_bl backlights[FAKE_MAX_BACKLIGHTS];
static int bl_fail_err;

/* Compares addresses with the slots in use and does not read through the pointer, so one that was
   unregistered gives NULL. */
static struct fake_bl *to_fake_bl(const struct backlight_device *bd)
{
	unsigned int i;

	for (i = 0; i < FAKE_MAX_BACKLIGHTS; i++)
		if (backlights[i].used && &backlights[i].bd == bd)
			return &backlights[i];
	return NULL;
}

/* Looks at all registered devices, because an I2C write carries no hint of the backlight it
   belongs to. */
static int any_update_lock_held(void)
{
	unsigned int i;

	for (i = 0; i < FAKE_MAX_BACKLIGHTS; i++)
		if (backlights[i].used && backlights[i].bd.update_lock.locked)
			return 1;
	return 0;
}

/* Checks everything that can fail before it touches a slot, so an error leaves the table as it
   was. Errors come back as ERR_PTR values, not NULL, and the caller must test them with IS_ERR(). */
struct backlight_device *backlight_device_register(const char *name,
	struct device *parent, void *devdata, const struct backlight_ops *ops,
	const struct backlight_properties *props)
{
	unsigned int i;
	struct fake_bl *fb = NULL;

	if (bl_fail_err) {
		/* The error is copied out first because disarming the injection overwrites it. */
		int err = bl_fail_err;

		bl_fail_err = 0;
		return (struct backlight_device *)ERR_PTR(err);
	}
	/* The search goes on after a free slot is found, since a later slot may still hold the same
	   name. */
	for (i = 0; i < FAKE_MAX_BACKLIGHTS; i++) {
		if (backlights[i].used && !strcmp(backlights[i].name, name))
			return (struct backlight_device *)ERR_PTR(-EEXIST); /* sysfs name clash */
		if (!backlights[i].used && !fb)
			fb = &backlights[i];
	}
	if (!fb)
		return (struct backlight_device *)ERR_PTR(-ENOMEM);
	/* A reused slot still holds the 0xA5 pattern from unregistering, so it is cleared before the
	   fields are set. */
	memset(fb, 0, sizeof(*fb));
	fb->used = 1;
	snprintf(fb->name, sizeof(fb->name), "%s", name);
	mutex_init(&fb->bd.update_lock);
	mutex_init(&fb->bd.ops_lock);
	fb->bd.dev.parent = parent;
	fb->bd.dev.name = fb->name;
	/* Has to be in place before the first update, as the driver's update_status gets its data
	   through bl_get_data(). */
	dev_set_drvdata(&fb->bd.dev, devdata);
	fb->bd.ops = ops;
	if (props) {
		/* Copied by value, so the caller's structure may live on its stack, as it does in
		   ledrix_probe(). */
		fb->bd.props = *props;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(2, 6, 38)
		/* Types 1 to 3 pass. A zeroed structure has type 0, which is reported and then replaced so
		   that registration still succeeds. */
		if (props->type <= 0 || props->type >= BACKLIGHT_TYPE_MAX) {
			problem("backlight_device_register: invalid backlight type (WARN)");
			fb->bd.props.type = BACKLIGHT_RAW;
		}
#endif
	}
	return &fb->bd;
}

/* Leaves the driver's own data alone; the driver frees that after this call. */
void backlight_device_unregister(struct backlight_device *bd)
{
	struct fake_bl *fb;

	if (!bd)
		return;
	fb = to_fake_bl(bd);
	if (!fb) {
		problem("backlight_device_unregister: not registered");
		return;
	}
	if (bd->update_lock.locked || bd->ops_lock.locked)
		problem("backlight_device_unregister: lock held");
	/* ops is cleared under ops_lock because the sysfs functions below test it under the same lock. */
	mutex_lock(&bd->ops_lock);
	bd->ops = NULL;
	mutex_unlock(&bd->ops_lock);
	/* Poison: a driver that keeps using the device shows up. */
	memset(fb, 0xA5, sizeof(*fb));
	/* The pattern has just made this field nonzero, so it must be cleared after the fill for the
	   slot to count as free. */
	fb->used = 0;
}

/* Takes a negative errno for the next registration; 0 arms nothing. */
void fake_backlight_fail_next(int err)
{
	bl_fail_err = err;
}

unsigned int fake_backlight_count(void)
{
	unsigned int i, n = 0;

	for (i = 0; i < FAKE_MAX_BACKLIGHTS; i++)
		n += backlights[i].used != 0;
	return n;
}

struct backlight_device *fake_backlight_find(const char *name)
{
	unsigned int i;

	for (i = 0; i < FAKE_MAX_BACKLIGHTS; i++)
		if (backlights[i].used && !strcmp(backlights[i].name, name))
			return &backlights[i].bd;
	return NULL;
}

const char *fake_backlight_name(const struct backlight_device *bd)
{
	struct fake_bl *fb = to_fake_bl(bd);

	return fb ? fb->name : NULL;
}

struct device *fake_backlight_parent(const struct backlight_device *bd)
{
	return bd->dev.parent;
}

/* Lock order is ops_lock outside and update_lock inside, the latter taken by
   backlight_update_status(). The driver's return value is dropped, so an accepted value gives 0
   even if the update failed. */
int fake_bl_store_brightness(struct backlight_device *bd, long value)
{
	int rc = -ENXIO;

	mutex_lock(&bd->ops_lock);
	if (bd->ops) {
		/* With a maximum of 255, 255 is stored and passed on, while 256 or -1 gives -EINVAL with
		   neither the property nor the chip touched. */
		if (value < 0 || value > bd->props.max_brightness) {
			rc = -EINVAL;
		} else {
			bd->props.brightness = (int)value;
			backlight_update_status(bd);
			rc = 0;
		}
	}
	mutex_unlock(&bd->ops_lock);
	return rc;
}

int fake_bl_show_brightness(struct backlight_device *bd)
{
	return bd->props.brightness;
}

/* Asks the driver if it has a get_brightness callback and otherwise falls back to the stored
   property. */
int fake_bl_show_actual_brightness(struct backlight_device *bd)
{
	int rc = -ENXIO;

	mutex_lock(&bd->ops_lock);
	if (bd->ops && bd->ops->get_brightness)
		rc = bd->ops->get_brightness(bd);
	else if (bd->ops)
		rc = bd->props.brightness;
	mutex_unlock(&bd->ops_lock);
	return rc;
}

int fake_bl_show_max_brightness(struct backlight_device *bd)
{
	return bd->props.max_brightness;
}

int fake_bl_store_power(struct backlight_device *bd, int power)
{
	int rc = -ENXIO;

	mutex_lock(&bd->ops_lock);
	if (bd->ops) {
		rc = 0;
		/* Storing the power value already held succeeds without calling the driver. */
		if (bd->props.power != power) {
			bd->props.power = power;
			backlight_update_status(bd);
		}
	}
	mutex_unlock(&bd->ops_lock);
	return rc;
}

/* ---- I2C core and the chip ---- */

struct fake_client {
	struct i2c_client client; /* first: the driver sees only this */
	/* Marks a declared device, whether or not a driver is bound to it. */
	int used;
	/* Set only after probe returned 0, so remove and the sleep callbacks run for successfully
	   probed devices alone. */
	int bound;
};

static struct i2c_adapter adapter = { 0 };
static struct fake_client clients[FAKE_MAX_CLIENTS];
/* There is room for one driver at a time; NULL means none is registered. */
static struct i2c_driver *driver;
static struct module *driver_owner;
static int last_probe_result;

static u8 chip_regs[128][256];
static struct fake_smbus_write writes[FAKE_MAX_WRITES];
/* Entries now in the log; fake_smbus_clear_log() sets it back. */
static unsigned int write_count;
/* Numbers the write attempts since fake_reset(). Clearing the log leaves it alone, so a failure
   window set earlier keeps its place. */
static unsigned int writes_total;
/* The window of failing writes, in the numbering of writes_total. A count of 0 means no failures. */
static unsigned int fail_first, fail_count;
static int fail_err;

static struct fake_client *to_fake_client(const struct i2c_client *client)
{
	unsigned int i;

	for (i = 0; i < FAKE_MAX_CLIENTS; i++)
		if (clients[i].used && &clients[i].client == client)
			return &clients[i];
	return NULL;
}

/* The table must end with an entry whose name is empty, as that alone stops the loop. Names are
   compared whole, and a missing table matches nothing. */
static const struct i2c_device_id *match_id(const struct i2c_device_id *id,
					    const struct i2c_client *client)
{
	if (!id)
		return NULL;
	for (; id->name[0]; id++)
		if (!strcmp(id->name, client->name))
			return id;
	return NULL;
}

/* Used from both sides, when a driver arrives and when a device is declared, so the order of the
   two does not matter. Without a match last_probe_result keeps its value. */
static void try_bind(struct fake_client *fc)
{
	const struct i2c_device_id *id;

	if (!driver || fc->bound)
		return;
	id = match_id(driver->id_table, &fc->client);
	if (!id)
		return;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 3, 0)
	last_probe_result = driver->probe(&fc->client);
#else
	last_probe_result = driver->probe(&fc->client, id);
#endif
	if (last_probe_result == 0) {
		fc->bound = 1;
	} else {
		/* As the core does after a failed probe. */
		i2c_set_clientdata(&fc->client, NULL);
	}
}

/* remove() runs while the client data is still set, because the driver fetches its state from
   there. An error from the older form is reported, but the device is unbound all the same. */
static void unbind(struct fake_client *fc)
{
	if (!fc->bound)
		return;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 1, 0)
	driver->remove(&fc->client);
#else
	if (driver->remove(&fc->client) != 0)
		problem("remove: returned an error");
#endif
	fc->bound = 0;
	i2c_set_clientdata(&fc->client, NULL);
}

int i2c_register_driver(struct module *owner, struct i2c_driver *drv)
{
	unsigned int i;

	if (driver) {
		problem("i2c_register_driver: registered twice");
		return -EBUSY;
	}
	/* Stored before the loop because try_bind() takes the driver from this variable. */
	driver = drv;
	driver_owner = owner;
	for (i = 0; i < FAKE_MAX_CLIENTS; i++)
		if (clients[i].used)
			try_bind(&clients[i]);
	/* A failed probe does not fail the registration; it shows in last_probe_result and in the
	   unbound client. */
	return 0;
}

void i2c_del_driver(struct i2c_driver *drv)
{
	unsigned int i;

	if (drv != driver) {
		problem("i2c_del_driver: not registered");
		return;
	}
	/* Unbinding comes before the pointer is cleared, since unbind() calls remove() through it. The
	   clients stay declared and can bind to a driver registered later. */
	for (i = 0; i < FAKE_MAX_CLIENTS; i++)
		if (clients[i].used)
			unbind(&clients[i]);
	driver = NULL;
	driver_owner = NULL;
}

s32 i2c_smbus_write_byte_data(const struct i2c_client *client, u8 command, u8 value)
{
	struct fake_smbus_write *w = NULL;
	/* The number is taken before any check, so a write through an unknown client uses one up too. */
	unsigned int n = writes_total++;
	int result = 0;

	if (!to_fake_client(client)) {
		problem("i2c_smbus_write_byte_data: unknown client");
		return -ENODEV;
	}
	/* Testing the lower bound first keeps the unsigned subtraction from wrapping. With fail_first
	   6 and fail_count 1, write 5 passes, 6 fails and 7 passes because 1 is not below 1. */
	if (n >= fail_first && n - fail_first < fail_count)
		result = fail_err;
	else
		chip_regs[client->addr & 0x7F][command] = value;
	/* Failed writes are logged as well, with their error. A full log is reported, but the register
	   and the returned result are not affected. */
	if (write_count < FAKE_MAX_WRITES)
		w = &writes[write_count++];
	else
		problem("i2c_smbus_write_byte_data: write log full");
	if (w) {
		w->addr = client->addr;
		w->reg = command;
		w->value = value;
		w->result = result;
		w->update_lock_held = any_update_lock_held();
	}
	return result;
}

struct i2c_driver *fake_i2c_driver(void)
{
	return driver;
}

struct module *fake_i2c_driver_owner(void)
{
	return driver_owner;
}

/* Returns the client even if nothing bound to it, so the caller has to ask fake_i2c_bound(). NULL
   comes back only when all slots are taken. */
struct i2c_client *fake_i2c_new_device(const char *name, unsigned short addr)
{
	unsigned int i;

	for (i = 0; i < FAKE_MAX_CLIENTS; i++) {
		struct fake_client *fc = &clients[i];

		if (fc->used)
			continue;
		memset(fc, 0, sizeof(*fc));
		fc->used = 1;
		fc->client.addr = addr;
		fc->client.adapter = &adapter;
		snprintf(fc->client.name, sizeof(fc->client.name), "%s", name);
		/* Forgets the previous device's probe, so a name that matches no driver reads as 0 here
		   too. */
		last_probe_result = 0;
		try_bind(fc);
		return &fc->client;
	}
	problem("fake_i2c_new_device: too many devices");
	return NULL;
}

void fake_i2c_delete_device(struct i2c_client *client)
{
	struct fake_client *fc = to_fake_client(client);

	if (!fc) {
		problem("fake_i2c_delete_device: unknown client");
		return;
	}
	/* Must precede the overwriting, as remove() still needs the client and its data. */
	unbind(fc);
	memset(fc, 0x5A, sizeof(*fc));
	/* The fill pattern left this nonzero, which would keep the slot looking occupied. */
	fc->used = 0;
}

int fake_i2c_bound(const struct i2c_client *client)
{
	struct fake_client *fc = to_fake_client(client);

	return fc && fc->bound;
}

int fake_i2c_last_probe_result(void)
{
	return last_probe_result;
}

/* Calls the driver directly with the client, without the sleep steps of a whole system. An unbound
   client or a missing callback counts as success. */
int fake_pm_suspend(struct i2c_client *client)
{
	struct fake_client *fc = to_fake_client(client);

	if (!fc || !fc->bound)
		return 0;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(3, 10, 0)
	if (driver->driver.pm && driver->driver.pm->suspend)
		return driver->driver.pm->suspend(&client->dev);
#else
	if (driver->suspend)
		return driver->suspend(client, PMSG_SUSPEND);
#endif
	return 0;
}

int fake_pm_resume(struct i2c_client *client)
{
	struct fake_client *fc = to_fake_client(client);

	if (!fc || !fc->bound)
		return 0;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(3, 10, 0)
	if (driver->driver.pm && driver->driver.pm->resume)
		return driver->driver.pm->resume(&client->dev);
#else
	if (driver->resume)
		return driver->resume(client);
#endif
	return 0;
}

/* Addresses are cut to 7 bits to stay inside the 128 register files. */
u8 fake_chip_reg(unsigned short addr, u8 reg)
{
	return chip_regs[addr & 0x7F][reg];
}

/* Bypasses the log and the failure window, so a test can prepare registers without it looking like
   driver traffic. */
void fake_chip_set_reg(unsigned short addr, u8 reg, u8 value)
{
	chip_regs[addr & 0x7F][reg] = value;
}

unsigned int fake_smbus_write_count(void)
{
	return write_count;
}

const struct fake_smbus_write *fake_smbus_writes(void)
{
	return writes;
}

void fake_smbus_clear_log(void)
{
	/* Old entries stay in the array; readers must stop at fake_smbus_write_count(). */
	write_count = 0;
}

void fake_smbus_fail(unsigned int first, unsigned int count, int err)
{
	/* Turns the relative number into an absolute one. After 4 writes, first = 2 gives 6, so writes
	   4 and 5 still succeed. A new call replaces the earlier window. */
	fail_first = writes_total + first;
	fail_count = count;
	fail_err = err;
}

/* ---- reset ---- */

void fake_reset(void)
{
	unsigned int i;

	/* Releases what a failed test left behind; free() accepts the empty slots. */
	for (i = 0; i < MAX_ALLOCS; i++) {
		free(allocs[i]);
		allocs[i] = NULL;
	}
	memset(backlights, 0, sizeof(backlights));
	memset(clients, 0, sizeof(clients));
	memset(chip_regs, 0, sizeof(chip_regs));
	/* The driver is dropped without its remove() being called, so client and backlight pointers
	   from before the reset are no longer valid. */
	driver = NULL;
	driver_owner = NULL;
	last_probe_result = 0;
	write_count = 0;
	writes_total = 0;
	fail_first = fail_count = 0;
	fail_err = 0;
	kzalloc_calls = 0;
	kzalloc_fail = 0;
	kzalloc_flags = 0;
	bl_fail_err = 0;
	problems = 0;
	last_problem[0] = '\0';
}
