/*
 * The host's first session with a board's external devices: for each
 * device a board profile carries, open its driver through the proxy server
 * (the create record the board needs) and read its identification. Used by
 * the system test and by the simulator's "board" scenario.
 */
#ifndef SIM_BOARD_SESSION_H
#define SIM_BOARD_SESSION_H

#include <string>
#include <vector>

#include "sim/board/board_profiles.h"
#include "sim/host/host_client.h"

namespace sim {

/* Driver ids of the devices the board carries (what detection must find). */
std::vector<UInt32> boardDrivers(Board board);

struct DeviceSession {
    UInt32 drvId = 0u;
    bool opened = false;   /* the create returned a handle */
    Int32 createStatus = 0;
    Int32 idStatus = 0;    /* the chip id command's status */
    UInt32 chipId = 0u;    /* decoders: chipId; transmitter: deviceId */
    UInt32 revision = 0u;
    Int32 closeStatus = 0;
    std::string text;      /* one transcript line */
};

/* Opens driver drvId with the board's create record for that device, reads
 * the chip id and closes the channel again. */
DeviceSession openAndIdentify(HostClient &host, UInt32 drvId);

} // namespace sim

#endif
