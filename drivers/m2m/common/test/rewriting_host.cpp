#include "drivers/m2m/common/test/rewriting_host.h"

#include <vector>

#include "tarnos/tarnos_hostaccess.h"

namespace {

bool gOn = false;
UInt8 gPattern = 0U;
UInt32 gRewrites = 0U;

} // namespace

/* The door's copy-in, wrapped at link time: the read, then the rewrite
 * through the seam's own copy-out. */
extern "C" void __real__Z21Jorv_hostAccessCopyInPvjj(void *dst, UInt32 hostAddr, UInt32 size);
extern "C" void __wrap__Z21Jorv_hostAccessCopyInPvjj(void *dst, UInt32 hostAddr, UInt32 size)
{
    __real__Z21Jorv_hostAccessCopyInPvjj(dst, hostAddr, size);
    if (gOn && (0U != size)) {
        const std::vector<UInt8> over(size, gPattern);
        Jorv_hostAccessCopyOut(hostAddr, over.data(), size);
        gRewrites++;
    }
}

namespace rewriting_host {

Scope::Scope(UInt8 pattern)
{
    gOn = true;
    gPattern = pattern;
    gRewrites = 0U;
}

Scope::~Scope() { gOn = false; }

UInt32 rewrites() { return gRewrites; }

} // namespace rewriting_host
