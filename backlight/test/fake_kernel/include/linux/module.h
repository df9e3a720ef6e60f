/* Fake kernel: module entry points and information become plain symbols
 * that the test calls and reads. */
#ifndef FAKE_LINUX_MODULE_H
#define FAKE_LINUX_MODULE_H

#include "fake_types.h"
#include "init.h"

struct module {
	const char *name;
};

FAKE_EXTERN_C_BEGIN
extern struct module fake_this_module;
FAKE_EXTERN_C_END

#define THIS_MODULE (&fake_this_module)

#define module_init(fn) \
	int fake_module_init(void); \
	int fake_module_init(void) { return fn(); }
#define module_exit(fn) \
	void fake_module_exit(void); \
	void fake_module_exit(void) { fn(); }

#define MODULE_LICENSE(s) \
	extern const char fake_module_license[]; \
	const char fake_module_license[] = s
#define MODULE_DESCRIPTION(s) \
	extern const char fake_module_description[]; \
	const char fake_module_description[] = s
#define MODULE_AUTHOR(s) \
	extern const char fake_module_author[]; \
	const char fake_module_author[] = s
#define MODULE_ALIAS(s) \
	extern const char fake_module_alias[]; \
	const char fake_module_alias[] = s
/* The table the module's "i2c:<name>" aliases come from. */
#define MODULE_DEVICE_TABLE(type, name) \
	extern const struct type##_device_id *const fake_module_##type##_table; \
	const struct type##_device_id *const fake_module_##type##_table = name

#endif
