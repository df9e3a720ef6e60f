/*
 * Firmware state that no host command reports, for the system tests.
 *
 * The tests read what a driver holds through its status and control
 * commands where it has them; what none of them tells (a pool's free
 * count, an instance's open count, the firmware memory a DMA must leave
 * alone) is read here, one named accessor for each, so that no test
 * includes a driver's private header. Each group lives in a file of its
 * own (probes_<part>.cpp): a test links only the parts it reads.
 */
#ifndef TESTS_SYSTEM_SUPPORT_FIRMWARE_PROBES_H
#define TESTS_SYSTEM_SUPPORT_FIRMWARE_PROBES_H

#include <ostream>
#include <vector>

#include "jorv_platformIds.h"
#include "trlx.h"

namespace simtest {

/* Firmware bytes (a DMA target the tests watch). */
struct FirmwareBytes {
    UInt8 *p;
    UInt32 size;
};

/* ------------------------------------ driver manager, proxy, platform */
/* Ids of the drivers registered with the driver manager. */
std::vector<UInt32> registeredDrivers();

/* The driver manager's channel object a handle names. */
struct ChannelState {
    bool used;
    const void *drvHandle; /* the driver's own handle behind it */
    UInt32 driverOpens;    /* opens of the channel's driver */
};
ChannelState channelState(TRLX_Handle handle);

/* Channel objects in use; opens summed over every driver; proxy channel
 * objects of host core 0 that are not free. */
UInt32 channelsInUse();
UInt32 driverOpens();
UInt32 proxyChannelsInUse();

/* Where the firmware keeps objects a hostile host may name: the channel
 * objects (a handle is the address of one), the first driver, proxy
 * channel and proxy task objects. */
struct FirmwareObjects {
    UInt32 channels;
    UInt32 channelSize;
    UInt32 numChannels;
    UInt32 drivers;
    UInt32 proxyChannels;
    UInt32 proxyTasks;
};
FirmwareObjects firmwareObjects();

/* The VC daughter card revision board detection found. */
Jorv_PlatformBoardRev boardVcCard();

/* ------------------------------------------------------------ display */
/* What the display drivers hold of shared resources: heap blocks and
 * semaphores, resource-manager resources and lists, the display list
 * manager's free clients, the free list-manager field ids and send
 * interrupts (bit masks, the free send-interrupt count in bits 24 up) and
 * free VPDMA channels. */
struct DisplayHoldings {
    UInt32 heap, sems, resources, lists, dlmFree, lmFids, sendIntrs, freeChannels;
    bool operator==(const DisplayHoldings &o) const;
};
void PrintTo(const DisplayHoldings &h, std::ostream *os);
DisplayHoldings displayHoldings();

/* Video display instance inst started; graphics instance inst holds its
 * descriptor memory; the display controller's output node has its list. */
bool displayStarted(UInt32 inst);
bool grpxHoldsDescMem(UInt32 inst);
bool dctrlOutputHasList(UInt32 node);

/* ------------------------------------------------------------ capture */
/* Every instance's list block, one block's bytes, every VIP's scaler
 * coefficient memory and one VIP's block of it. */
FirmwareBytes captureListMem();
UInt32 captureListBlockBytes();
FirmwareBytes captureScCoeffMem();
FirmwareBytes captureScCoeffBlock(UInt32 vipInst);

/* Instance inst's descriptor list bytes; the VPDMA channel of a stream's
 * channel (the VIP input model marks what it writes with it). */
UInt32 captureListBytes(UInt32 inst);
UInt32 captureVpdmaChannel(UInt32 inst, UInt32 stream, UInt32 ch);

/* The channel number capture's own drop frames carry. */
UInt32 captureDropFrameChannel();

enum class CaptureState { Free, Created, Starting, Running, Stopping, Stopped };
CaptureState captureState(UInt32 inst);

/* ------------------------------------------ memory-to-memory deinterlacer */
struct DeiInstance {
    UInt32 openCount;
    bool hasListHandle; /* its list manager handle */
};
DeiInstance deiInstance(UInt32 inst);

/* The driver's handle and request-object pools. */
struct DeiPools {
    UInt32 handles, freeHandles, requests, freeRequests;
};
DeiPools deiPools();

/* When handle names an open deinterlacer channel: the output lists a
 * request of its instance takes and its channels. False for anything
 * else, whatever the host wrote there. */
bool deiHandleShape(TRLX_Handle handle, UInt32 *numOutLists, UInt32 *numCh);

} // namespace simtest

#endif
