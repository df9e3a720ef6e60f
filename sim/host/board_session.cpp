/*
 * Runs a short open, identify and close exchange with one external video device through a
 * HostClient channel, and lists which driver ids each board profile carries. The driver id alone
 * steers the session: the HDMI transmitter takes encoder records and its own chip id command, and
 * every other id takes the decoder path. The results gather in a DeviceSession, whose text line is
 * built last from the fields already filled in.
 */
#include "sim/host/board_session.h"

#include <stdio.h>

#include "jorv_sii9022a.h"
#include "jorv_videoDecoder.h"
#include "jorv_videoEncoder.h"

namespace sim {

namespace {

UInt8 decoderAddress(UInt32 drvId)
{
    switch (drvId) {
    case JORV_DRVID_QUADEC:
        return 0x58u;
    case JORV_DRVID_DIGITOR:
        return DigitorModel::DEFAULT_ADDRESS;
    default:
        // Any id not named above lands here too, so a new decoder needs its own case.
        return HdmiRxModel::DEFAULT_ADDRESS;
    }
}

const char *nameOf(UInt32 drvId)
{
    switch (drvId) {
    case JORV_DRVID_QUADEC:
        return "four-channel decoder";
    case JORV_DRVID_DIGITOR:
        return "digitizer";
    case JORV_DRVID_SII9135:
        return "HDMI receiver";
    case JORV_DRVID_SII9022A:
        return "HDMI transmitter";
    default:
        return "?";
    }
}

} // namespace

std::vector<UInt32> boardDrivers(Board board)
{
    switch (board) {
    case Board::Vs:
        return {JORV_DRVID_QUADEC, JORV_DRVID_SII9022A};
    case Board::VcRevA:
    case Board::VcRevB:
        return {JORV_DRVID_DIGITOR, JORV_DRVID_SII9135, JORV_DRVID_SII9022A};
    case Board::Catalog:
        return {JORV_DRVID_DIGITOR};
    case Board::Empty:
    default:
        return {};
    }
}

DeviceSession openAndIdentify(HostClient &host, UInt32 drvId)
{
    DeviceSession s;
    s.drvId = drvId;
    HostClient::CreateOpts opts;
    if (drvId == JORV_DRVID_SII9022A) {
        auto *args = host::allocRecord<Jorv_VideoEncoderCreateParams>();
        args->deviceI2cInstId = BOARD_I2C_BUS;
        args->deviceI2cAddr = HdmiTxModel::DEFAULT_ADDRESS;
        args->syncMode = JORV_VIDEO_ENCODER_EMBEDDED_SYNC;
        opts.createArgs = args;
    } else {
        auto *args = host::allocRecord<Jorv_VideoDecoderCreateParams>();
        args->deviceI2cInstId = BOARD_I2C_BUS;
        args->numDevicesAtPort = 1u;
        // With one device at the port only entry 0 is filled, which is the device that deviceNum 0
        // asks about below.
        args->deviceI2cAddr[0] = decoderAddress(drvId);
        opts.createArgs = args;
    }
    HostClient::Channel ch = host.create(drvId, 0u, opts);
    s.createStatus = ch.createStatus;
    s.opened = ch.done && (ch.handle != nullptr);
    char line[160];
    // Nothing to close on this path. The id and close fields keep their zeros, so a caller must
    // look at opened before reading idStatus 0 as success.
    if (!s.opened) {
        snprintf(line, sizeof line, "driver 0x%03x (%s) did not open (status %d)", drvId, nameOf(drvId),
                 s.createStatus);
        s.text = line;
        return s;
    }
    if (drvId == JORV_DRVID_SII9022A) {
        auto *id = host::allocRecord<Jorv_HdmiChipId>();
        s.idStatus = host.control(ch, JORV_SII9022A_CMD_GET_CHIP_ID, id, nullptr);
        s.chipId = id->deviceId;
        s.revision = id->deviceProdRevId;
    } else {
        auto *prm = host::allocRecord<Jorv_VideoDecoderChipIdParams>();
        auto *st = host::allocRecord<Jorv_VideoDecoderChipIdStatus>();
        prm->deviceNum = 0u;
        s.idStatus = host.control(ch, JORV_VIDDEC_CMD_GET_CHIP_ID, prm, st);
        s.chipId = st->chipId;
        s.revision = st->chipRevision;
    }
    // The channel is closed even when the id command failed; closeStatus goes into the record
    // only, not into the text.
    s.closeStatus = host.remove(ch);
    snprintf(line, sizeof line, "driver 0x%03x (%s): chip id 0x%04x revision 0x%02x (status %d)", drvId,
             nameOf(drvId), s.chipId, s.revision, s.idStatus);
    s.text = line;
    return s;
}

} // namespace sim
