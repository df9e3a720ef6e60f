/*
 * Device support data of the four-channel decoder: the processor patch
 * (11,176 bytes, loaded from indirect address 0x400000 on) and the indirect
 * address/value set (61 writes from 0x403E50 to 0x403EA9 and the terminator).
 *
 * PLACEHOLDER CONTENTS: the decoder maker's images are opaque data supplied
 * with the device support and are not part of this source tree. The tables
 * below have exactly their shape and are filled deterministically (a fixed
 * linear congruential sequence for the patch; evenly spread addresses with
 * fixed values for the set), so the download, its chunking and the set walk
 * behave as with the real data. Replace both with the supplied images.
 */
#include "devices/quadec/src/jorv_quadecPriv.h"

namespace {

constexpr UInt32 kPatchSeed = 0x51A7C0DEU;
constexpr UInt32 kVbusSetFirst = 0x403E50U;
constexpr UInt32 kVbusSetLast = 0x403EA9U;
constexpr UInt32 kVbusSetWrites = JORV_QUADEC_VBUS_SET_ENTRIES - 1U;

constexpr Jorv_QuadecPatchImage placeholderPatch()
{
    Jorv_QuadecPatchImage img{};
    UInt32 x = kPatchSeed;
    for (UInt32 i = 0U; i < JORV_QUADEC_PATCH_SIZE; i++) {
        x = (x * 1664525U) + 1013904223U;
        img.bytes[i] = static_cast<UInt8>(x >> 24);
    }
    return img;
}

struct VbusSet {
    Jorv_QuadecVbusAddrValue e[JORV_QUADEC_VBUS_SET_ENTRIES];
};

constexpr VbusSet placeholderVbusSet()
{
    VbusSet set{};
    for (UInt32 i = 0U; i < kVbusSetWrites; i++) {
        set.e[i].addr = kVbusSetFirst + ((i * (kVbusSetLast - kVbusSetFirst)) / (kVbusSetWrites - 1U));
        set.e[i].value = (i * 37U + 5U) & 0xFFU;
    }
    set.e[kVbusSetWrites].addr = 0xFFFFFFFFU;
    set.e[kVbusSetWrites].value = 0U;
    return set;
}

constexpr VbusSet kVbusSet = placeholderVbusSet();
static_assert(kVbusSet.e[0].addr == kVbusSetFirst && kVbusSet.e[kVbusSetWrites - 1U].addr == kVbusSetLast,
              "the set spans its address range");

} // namespace

extern const Jorv_QuadecPatchImage gJorv_quadecPatch = placeholderPatch();

#define QUADEC_VBUS_ENTRY(i) kVbusSet.e[i]
extern const Jorv_QuadecVbusAddrValue gJorv_quadecVbusAddrValueSet[JORV_QUADEC_VBUS_SET_ENTRIES] = {
    QUADEC_VBUS_ENTRY(0),  QUADEC_VBUS_ENTRY(1),  QUADEC_VBUS_ENTRY(2),  QUADEC_VBUS_ENTRY(3),
    QUADEC_VBUS_ENTRY(4),  QUADEC_VBUS_ENTRY(5),  QUADEC_VBUS_ENTRY(6),  QUADEC_VBUS_ENTRY(7),
    QUADEC_VBUS_ENTRY(8),  QUADEC_VBUS_ENTRY(9),  QUADEC_VBUS_ENTRY(10), QUADEC_VBUS_ENTRY(11),
    QUADEC_VBUS_ENTRY(12), QUADEC_VBUS_ENTRY(13), QUADEC_VBUS_ENTRY(14), QUADEC_VBUS_ENTRY(15),
    QUADEC_VBUS_ENTRY(16), QUADEC_VBUS_ENTRY(17), QUADEC_VBUS_ENTRY(18), QUADEC_VBUS_ENTRY(19),
    QUADEC_VBUS_ENTRY(20), QUADEC_VBUS_ENTRY(21), QUADEC_VBUS_ENTRY(22), QUADEC_VBUS_ENTRY(23),
    QUADEC_VBUS_ENTRY(24), QUADEC_VBUS_ENTRY(25), QUADEC_VBUS_ENTRY(26), QUADEC_VBUS_ENTRY(27),
    QUADEC_VBUS_ENTRY(28), QUADEC_VBUS_ENTRY(29), QUADEC_VBUS_ENTRY(30), QUADEC_VBUS_ENTRY(31),
    QUADEC_VBUS_ENTRY(32), QUADEC_VBUS_ENTRY(33), QUADEC_VBUS_ENTRY(34), QUADEC_VBUS_ENTRY(35),
    QUADEC_VBUS_ENTRY(36), QUADEC_VBUS_ENTRY(37), QUADEC_VBUS_ENTRY(38), QUADEC_VBUS_ENTRY(39),
    QUADEC_VBUS_ENTRY(40), QUADEC_VBUS_ENTRY(41), QUADEC_VBUS_ENTRY(42), QUADEC_VBUS_ENTRY(43),
    QUADEC_VBUS_ENTRY(44), QUADEC_VBUS_ENTRY(45), QUADEC_VBUS_ENTRY(46), QUADEC_VBUS_ENTRY(47),
    QUADEC_VBUS_ENTRY(48), QUADEC_VBUS_ENTRY(49), QUADEC_VBUS_ENTRY(50), QUADEC_VBUS_ENTRY(51),
    QUADEC_VBUS_ENTRY(52), QUADEC_VBUS_ENTRY(53), QUADEC_VBUS_ENTRY(54), QUADEC_VBUS_ENTRY(55),
    QUADEC_VBUS_ENTRY(56), QUADEC_VBUS_ENTRY(57), QUADEC_VBUS_ENTRY(58), QUADEC_VBUS_ENTRY(59),
    QUADEC_VBUS_ENTRY(60), QUADEC_VBUS_ENTRY(61),
};
#undef QUADEC_VBUS_ENTRY
