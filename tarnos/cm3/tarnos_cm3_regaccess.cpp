/*
 * Register access on the target: plain volatile 32-bit loads and stores
 * (the peripheral pages are mapped not cacheable).
 */
#include "tarnos/tarnos_regaccess.h"

UInt32 Jorv_regRead32(UInt32 addr)
{
    return *reinterpret_cast<volatile UInt32 *>(static_cast<uintptr_t>(addr));
}

void Jorv_regWrite32(UInt32 addr, UInt32 value)
{
    *reinterpret_cast<volatile UInt32 *>(static_cast<uintptr_t>(addr)) = value;
}
