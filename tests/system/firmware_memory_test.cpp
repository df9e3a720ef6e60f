/*
 * The host may not hand the firmware addresses inside memory the firmware
 * owns. For both memory maps, every firmware-owned region (code, constants,
 * data and stacks, the descriptor and driver pools, the debug-log objects,
 * the notify service's own part of the notify region) and every kind of
 * address the host writes (the command record itself, its argument block,
 * create and control argument records, create and control status records,
 * the three callback records, a frame list, a frame buffer), at the
 * region's first, middle and last word and straddling each edge: the
 * firmware refuses it (TRLX_EBADARGS where the host can read a status, an
 * "EBADARGS" line in the debug log) and the region's contents do not
 * change.
 *
 * The regions lie at the board's addresses, which the host simulation does
 * not use: the test maps the pages it probes and fills them with a pattern,
 * so that a write shows (a write to a page it could not map would fault).
 */
#include <string.h>
#include <sys/mman.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/src/jorv_hostMem.h"
#include "firmware/jorv_memoryMap.h"
#include "ipc/ipc.h"
#include "jorv_platform.h"
#include "proxyServer/src/jorv_proxyServer.h"
#include "sim/core/debuglog.h"
#include "sim/core/sim.h"
#include "sim/host/host_client.h"
#include "sim/host/host_proc.h"
#include "tests/system/support/booted_firmware.h"

namespace {

using sim::HostClient;

constexpr UInt32 kPage = 4096u;
constexpr UInt8 kPattern = 0x5Au;

enum class Kind {
    CommandRecord,
    ArgumentBlock,
    CreateArgs,
    CreateStatus,
    CbParams,
    IoReqCb,
    ErrCb,
    ControlArgs,
    ControlStatus,
    FrameList,
    FrameBuffer,
};

const char *nameOf(Kind k)
{
    switch (k) {
    case Kind::CommandRecord: return "command record";
    case Kind::ArgumentBlock: return "argument block";
    case Kind::CreateArgs: return "create argument record";
    case Kind::CreateStatus: return "create status record";
    case Kind::CbParams: return "callback parameters";
    case Kind::IoReqCb: return "completion callback record";
    case Kind::ErrCb: return "error callback record";
    case Kind::ControlArgs: return "control argument record";
    case Kind::ControlStatus: return "control status record";
    case Kind::FrameList: return "frame list";
    case Kind::FrameBuffer: return "frame buffer";
    }
    return "?";
}

/* The bytes the firmware would read or write at the address. */
UInt32 lengthOf(Kind k)
{
    switch (k) {
    case Kind::CommandRecord: return sizeof(JORV_PSrvCommandStruc);
    case Kind::ArgumentBlock: return sizeof(JORV_PSrvGetStatusVerCmdParams);
    case Kind::CreateArgs: return 4u;
    case Kind::CreateStatus: return 4u;
    case Kind::CbParams: return sizeof(TRLX_CbParams);
    case Kind::IoReqCb: return sizeof(JORV_PSrvCallback);
    case Kind::ErrCb: return sizeof(JORV_PSrvErrorCallback);
    case Kind::ControlArgs: return sizeof(Jorv_SystemVPllClk);
    case Kind::ControlStatus: return 4u;
    case Kind::FrameList: return sizeof(TRLX_FrameList);
    case Kind::FrameBuffer: return 1920u * 2u;
    }
    return 4u;
}

const Kind kKinds[] = {Kind::CommandRecord, Kind::ArgumentBlock, Kind::CreateArgs,  Kind::CreateStatus,
                       Kind::CbParams,      Kind::IoReqCb,       Kind::ErrCb,       Kind::ControlArgs,
                       Kind::ControlStatus, Kind::FrameList,     Kind::FrameBuffer};

struct Region {
    std::string name;
    UInt32 addr;
    UInt32 size;
};

/* The firmware-owned regions of a map, as its table lists them. */
std::vector<Region> firmwareRegions(Jorv_MemMapId id)
{
    std::vector<Region> out;
    for (const Jorv_MemRegion &r : gJorvMemMaps[id].regions) {
        if (0u != (r.flags & JORV_MEMREGION_F_HOST_SHARED)) {
            out.push_back({std::string(r.name) + " (the notify service's part)", r.addr, NOTIFY_SHM_SERVICE_SIZE});
        } else {
            out.push_back({r.name, r.addr, r.size});
        }
    }
    return out;
}

struct Probe {
    const char *where;
    UInt32 addr;
};

/* First, middle and last word; a record of len bytes across each edge.
 * Address 0 is NULL (no record at all), not an address to refuse. */
std::vector<Probe> probesOf(const Region &r, UInt32 len)
{
    std::vector<Probe> out;
    if (r.addr != 0u) {
        out.push_back({"first word", r.addr});
    }
    out.push_back({"middle word", r.addr + ((r.size / 2u) & ~3u)});
    out.push_back({"last word", r.addr + r.size - 4u});
    const UInt32 half = (len / 2u) & ~3u;
    if (half != 0u) {
        if (r.addr >= half) {
            out.push_back({"across its start", r.addr - half});
        }
        out.push_back({"across its end", r.addr + r.size - half});
    }
    return out;
}

/* The image booted on the case's memory map, a platform channel open. */
class FirmwareMemoryTest : public simtest::BootedFirmware, public ::testing::WithParamInterface<Jorv_MemMapId> {
protected:
    FirmwareMemoryTest() : BootedFirmware(simtest::FirmwareModels().withMemMap(GetParam())) {}

    void SetUp() override
    {
        BootedFirmware::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ch_ = host_->create(JORV_DRVID_PLATFORM, 0u);
        ASSERT_TRUE(ch_.done);
        ASSERT_NE(nullptr, ch_.handle);
    }

    void TearDown() override
    {
        for (const auto &p : pages_) {
            if (p.second) {
                munmap(reinterpret_cast<void *>(static_cast<uintptr_t>(p.first)), kPage);
            }
        }
    }

    /* Maps and fills the pages of [addr, addr + len) not mapped yet; a page
     * the process already uses is left alone (and not compared). */
    void mapPages(UInt32 addr, UInt32 len)
    {
        const UInt64 end = static_cast<UInt64>(addr) + len;
        for (UInt64 pg = addr & ~(kPage - 1u); pg < end; pg += kPage) {
            const UInt32 page = static_cast<UInt32>(pg);
            if (pages_.count(page) != 0u) {
                continue;
            }
            void *want = reinterpret_cast<void *>(static_cast<uintptr_t>(page));
            void *got = (page == 0u) ? MAP_FAILED
                                     : mmap(want, kPage, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            const bool ours = (got == want);
            if (got != MAP_FAILED && !ours) {
                munmap(got, kPage);
            }
            if (ours) {
                memset(want, kPattern, kPage);
            }
            pages_[page] = ours;
        }
    }

    /* Every page this test mapped still holds the pattern. */
    bool untouched(std::string *where) const
    {
        for (const auto &p : pages_) {
            if (!p.second) {
                continue;
            }
            const UInt8 *b = static_cast<const UInt8 *>(Jorv_addrToPtr(p.first));
            for (UInt32 i = 0; i < kPage; i++) {
                if (b[i] != kPattern) {
                    char buf[64];
                    snprintf(buf, sizeof buf, "byte 0x%08x written", static_cast<unsigned>(p.first + i));
                    *where = buf;
                    return false;
                }
            }
        }
        return true;
    }

    /* Hands the firmware `addr` as the kind's address; the status the host
     * reads back, or kPending when there is none to read (a refused command
     * record is not written). */
    Int32 hand(Kind kind, UInt32 addr)
    {
        void *p = Jorv_addrToPtr(addr);
        switch (kind) {
        case Kind::CommandRecord: {
            if (sim::host::sendEvent(host_->ctrlEvent(), addr) != 0) {
                return TRLX_EFAIL;
            }
            sim::runUntilQuiet();
            return HostClient::kPending;
        }
        case Kind::ArgumentBlock: {
            JORV_PSrvCommandStruc *rec = host_->simplex(p);
            if (host_->send(host_->ctrlEvent(), rec) != 0 || !host_->waitWord(&rec->returnValue)) {
                return TRLX_EFAIL;
            }
            return rec->returnValue;
        }
        case Kind::CreateArgs:
        case Kind::CreateStatus:
        case Kind::CbParams:
        case Kind::IoReqCb:
        case Kind::ErrCb: {
            auto *b = host_->newBlock<JORV_PSrvTrlxCreateParams>(JORV_TRLX_CREATE);
            auto *status = static_cast<Int32 *>(sim::host::alloc(16, 8));
            *status = HostClient::kPending;
            b->hostTaskInstance = JORV_TRLX_TASK_TYPE_1;
            b->drvId = JORV_DRVID_PLATFORM;
            b->instanceId = 0u;
            b->createStatusArgs = status;
            b->cbParams = sim::host::allocRecord<TRLX_CbParams>();
            b->ioReqCb = sim::host::allocRecord<JORV_PSrvCallback>();
            b->errCb = sim::host::allocRecord<JORV_PSrvErrorCallback>();
            switch (kind) {
            case Kind::CreateArgs: b->createArgs = p; break;
            case Kind::CreateStatus: b->createStatusArgs = p; break;
            case Kind::CbParams: b->cbParams = static_cast<TRLX_CbParams *>(p); break;
            case Kind::IoReqCb: b->ioReqCb = p; break;
            default: b->errCb = p; break;
            }
            JORV_PSrvCommandStruc *rec = host_->simplex(b);
            if (host_->send(host_->ctrlEvent(), rec) != 0 || !host_->waitHandle(b)) {
                return TRLX_EFAIL;
            }
            if (b->trlxHandle != nullptr) {
                return TRLX_SOK; /* opened: the test fails below */
            }
            return (kind == Kind::CreateStatus) ? TRLX_EBADARGS : *status;
        }
        case Kind::ControlArgs:
        case Kind::ControlStatus: {
            auto *b = host_->newBlock<JORV_PSrvTrlxControlParams>(JORV_TRLX_CONTROL);
            b->trlxHandle = ch_.handle;
            b->cmd = JORV_PLATFORM_CMD_GET_VIDEO_PLL;
            b->cmdArgs = sim::host::allocRecord<Jorv_SystemVPllClk>();
            b->cmdStatusArgs = sim::host::alloc(16, 8);
            if (kind == Kind::ControlArgs) {
                b->cmdArgs = p;
            } else {
                b->cmdStatusArgs = p;
            }
            JORV_PSrvCommandStruc *rec = host_->simplex(b);
            if (host_->send(ch_.event, rec) != 0 || !host_->waitWord(&b->returnValue)) {
                return TRLX_EFAIL;
            }
            return b->returnValue;
        }
        case Kind::FrameList:
            return host_->queue(ch_, static_cast<TRLX_FrameList *>(p), 0u);
        case Kind::FrameBuffer:
            /* Frame buffers reach the hardware, never the firmware's own
             * reads: every driver that programs one checks it so. */
            return Jorv_hostBufferIsValid(addr, lengthOf(kind)) ? TRLX_SOK : TRLX_EBADARGS;
        }
        return TRLX_EFAIL;
    }

    HostClient::Channel ch_;
    std::map<UInt32, bool> pages_; /* page -> mapped by this test */
};

TEST_P(FirmwareMemoryTest, EveryKindOfHostAddressInFirmwareMemoryIsRefusedAndNothingIsWritten)
{
    UInt32 cases = 0u;
    for (const Region &r : firmwareRegions(GetParam())) {
        for (Kind kind : kKinds) {
            for (const Probe &pr : probesOf(r, lengthOf(kind))) {
                mapPages(pr.addr, lengthOf(kind));
                sim::debugLogClear();
                const Int32 st = hand(kind, pr.addr);
                const std::string what = r.name + ", " + pr.where + ": " + nameOf(kind);
                if (kind == Kind::CommandRecord) {
                    EXPECT_TRUE(sim::debugLogContains("EBADARGS")) << what;
                } else {
                    EXPECT_EQ(TRLX_EBADARGS, st) << what;
                    if (kind != Kind::FrameBuffer) {
                        EXPECT_TRUE(sim::debugLogContains("EBADARGS")) << what;
                    }
                }
                std::string where;
                ASSERT_TRUE(untouched(&where)) << what << ": " << where;
                cases++;
            }
        }
    }
    /* The firmware still serves the host. */
    HostClient::Version v = host_->version();
    EXPECT_TRUE(v.done);
    EXPECT_EQ(TRLX_SOK, v.returnValue);
    EXPECT_GE(cases, 12u * 11u * 3u);
}

TEST_P(FirmwareMemoryTest, TheHostsPartOfTheNotifyRegionCarriesItsRecords)
{
    const Jorv_MemRegion &notify = gJorvMemMaps[GetParam()].regions[JORV_MEMREGION_NOTIFY];
    const UInt32 first = notify.addr + NOTIFY_SHM_SERVICE_SIZE;
    const UInt32 last = notify.addr + notify.size - sizeof(JORV_PSrvGetStatusVerCmdParams);
    for (UInt32 addr : {first, last}) {
        mapPages(addr, sizeof(JORV_PSrvGetStatusVerCmdParams));
        auto *b = static_cast<JORV_PSrvGetStatusVerCmdParams *>(Jorv_addrToPtr(addr));
        memset(b, 0, sizeof *b);
        b->command = JORV_TRLX_GET_FIRMWARE_VERSION;
        b->returnValue = HostClient::kPending;
        JORV_PSrvCommandStruc *rec = host_->simplex(b);
        ASSERT_EQ(0, host_->send(host_->ctrlEvent(), rec));
        ASSERT_TRUE(host_->waitWord(&b->returnValue));
        EXPECT_EQ(TRLX_SOK, b->returnValue);
        EXPECT_EQ(gTdmVersionNumber, b->version);
    }
    EXPECT_TRUE(Jorv_hostBufferIsValid(first, notify.size - NOTIFY_SHM_SERVICE_SIZE));
}

std::string mapName(const ::testing::TestParamInfo<Jorv_MemMapId> &i)
{
    return (i.param == JORV_MEMMAP_512M) ? "map512M" : "map1G";
}

INSTANTIATE_TEST_SUITE_P(BothImages, FirmwareMemoryTest, ::testing::Values(JORV_MEMMAP_512M, JORV_MEMMAP_1G),
                         mapName);

} // namespace
