/* The capture driver's state and memory. */
#include "tests/system/support/firmware_probes.h"

#include "drivers/capture/src/jorv_captPriv.h"

namespace simtest {

// Gives the system tests the capture driver's memory and state, memory as address plus byte length
// and the rest as values read at the moment of the call. Instance, stream and channel numbers
// index the driver's arrays directly, so callers must keep them in range.
FirmwareBytes captureListMem() { return FirmwareBytes{gJorv_captListMem, sizeof(gJorv_captListMem)}; }

UInt32 captureListBlockBytes() { return JORV_CAPT_LIST_BLOCK_SIZE; }

FirmwareBytes captureScCoeffMem() { return FirmwareBytes{gJorv_captScCoeffMem, sizeof(gJorv_captScCoeffMem)}; }

FirmwareBytes captureScCoeffBlock(UInt32 vipInst)
{
    return FirmwareBytes{Jorv_captGetScCoeffMem(vipInst), JORV_CAPT_SC_COEFF_BLOCK};
}

UInt32 captureListBytes(UInt32 inst) { return gJorv_captCommonObj.captureObj[inst].listSize; }

UInt32 captureVpdmaChannel(UInt32 inst, UInt32 stream, UInt32 ch)
{
    // Only the first entry of vChannelId is reported.
    return gJorv_captCommonObj.captureObj[inst].chObj[stream][ch].vChannelId[0];
}

UInt32 captureDropFrameChannel() { return JORV_CAPT_DROP_FRAME_CHANNEL; }

CaptureState captureState(UInt32 inst)
{
    switch (gJorv_captCommonObj.captureObj[inst].state) {
    case JORV_CAPT_STATE_FREE: return CaptureState::Free;
    case JORV_CAPT_STATE_CREATED: return CaptureState::Created;
    case JORV_CAPT_STATE_STARTING: return CaptureState::Starting;
    case JORV_CAPT_STATE_RUNNING: return CaptureState::Running;
    case JORV_CAPT_STATE_STOPPING: return CaptureState::Stopping;
    // Any value outside the five cases above also reads as Stopped.
    default: return CaptureState::Stopped;
    }
}

} // namespace simtest
