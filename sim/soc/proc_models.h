/*
 * Models of the processing blocks' register blocks: the five scalers, the
 * deinterlacer, the noise filter, the six colour-space converters, the six
 * chroma up-samplers, the video compositor, the image generator and the
 * blenders. Plain memory: the blocks need no behaviour beyond storing what
 * the firmware or a list's register overlay writes.
 */
#ifndef SIM_PROC_MODELS_H
#define SIM_PROC_MODELS_H

#include "sim/core/bus.h"

namespace sim {

struct ProcModels {
    RegModel sc[5];
    RegModel dei;
    RegModel nf;
    RegModel csc[6];
    RegModel chrus[6];
    RegModel vcomp;
    RegModel cig;
    RegModel comp;
    ProcModels();
    /* The bus address of a blender's settings register (0: HDMI), which
     * lists' register overlays write. */
    static UInt32 blenderSettingsAddr(UInt32 blender);
};
/* Created and attached to the bus on first use (they stay attached; a
 * power-on reset clears them). Do not attach other models on the same
 * ranges in a program that uses these. */
ProcModels &procModels();

} // namespace sim

#endif
