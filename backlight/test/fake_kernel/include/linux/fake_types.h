/*
 * Maps the kernel's integer names to fixed-width types and supplies C linkage markers that are
 * empty outside C++.
 */
#ifndef FAKE_LINUX_FAKE_TYPES_H
#define FAKE_LINUX_FAKE_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int32_t s32;
typedef unsigned long kernel_ulong_t;
typedef unsigned int gfp_t;

#ifdef __cplusplus
#define FAKE_EXTERN_C_BEGIN extern "C" {
#define FAKE_EXTERN_C_END }
#else
#define FAKE_EXTERN_C_BEGIN
#define FAKE_EXTERN_C_END
#endif

#endif
