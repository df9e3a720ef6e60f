/*
 * Base types of the firmware and of its kernel interface.
 *
 * Every shared record is built from these fixed-width types; a pointer is a
 * 32-bit address on the target and in the 32-bit host build alike.
 */
#ifndef TARNOS_STD_H
#define TARNOS_STD_H

#include <stddef.h>
#include <stdint.h>

typedef int8_t Int8;
typedef uint8_t UInt8;
typedef int16_t Int16;
typedef uint16_t UInt16;
typedef int32_t Int32;
typedef uint32_t UInt32;
typedef int64_t Int64;
typedef uint64_t UInt64;
typedef char Char;
typedef float Float;
typedef double Double;
typedef size_t SizeT;
typedef void *Ptr;
typedef uintptr_t UArg;
typedef bool Bool;

#ifndef TRUE
#define TRUE (true)
#endif
#ifndef FALSE
#define FALSE (false)
#endif

static_assert(sizeof(Ptr) == 4, "the firmware is a 32-bit program: build with -m32 on the host");
static_assert(sizeof(UArg) == 4, "UArg carries a 32-bit word");

/* Reads a 32-bit address as a pointer and back; shared records carry addresses as UInt32. */
static inline Ptr Jorv_addrToPtr(UInt32 addr) { return reinterpret_cast<Ptr>(static_cast<uintptr_t>(addr)); }
static inline UInt32 Jorv_ptrToAddr(const void *p) { return static_cast<UInt32>(reinterpret_cast<uintptr_t>(p)); }

#endif
