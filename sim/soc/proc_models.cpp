/*
 * Processing-block register-block models.
 */
#include "sim/soc/proc_models.h"

#include "hal/regs/jorvhal_compRegs.h"
#include "hal/regs/jorvhal_cscRegs.h"
#include "hal/regs/jorvhal_deiRegs.h"
#include "hal/regs/jorvhal_scRegs.h"
#include "sim/core/snapshot.h"

namespace sim {

// Sizes are in bytes. Blocks described by a register count multiply it by 4; the chroma
// up-samplers use the offset one past their last coefficient register, and the blenders' block
// ends just after the background colour register. An access beyond such an end does not belong to
// the model.
ProcModels::ProcModels()
    : sc{{"sc0", JORVHAL_SC0_BASE_ADDRESS, JORVHAL_SC_REGS_SIZE},
         {"sc1", JORVHAL_SC1_BASE_ADDRESS, JORVHAL_SC_REGS_SIZE},
         {"sc2", JORVHAL_SC2_BASE_ADDRESS, JORVHAL_SC_REGS_SIZE},
         {"sc3", JORVHAL_SC3_BASE_ADDRESS, JORVHAL_SC_REGS_SIZE},
         {"sc4", JORVHAL_SC4_BASE_ADDRESS, JORVHAL_SC_REGS_SIZE}},
      dei("dei", JORVHAL_DEI_BASE_ADDRESS, JORVHAL_DEI_NUM_REGS * 4u),
      nf("nf", JORVHAL_NF_BASE_ADDRESS, JORVHAL_NF_NUM_REGS * 4u),
      csc{{"csc0", JORVHAL_CSC0_BASE_ADDRESS, JORVHAL_CSC_NUM_REGS * 4u},
          {"csc1", JORVHAL_CSC1_BASE_ADDRESS, JORVHAL_CSC_NUM_REGS * 4u},
          {"csc2", JORVHAL_CSC2_BASE_ADDRESS, JORVHAL_CSC_NUM_REGS * 4u},
          {"csc3", JORVHAL_CSC3_BASE_ADDRESS, JORVHAL_CSC_NUM_REGS * 4u},
          {"csc4", JORVHAL_CSC4_BASE_ADDRESS, JORVHAL_CSC_NUM_REGS * 4u},
          {"csc5", JORVHAL_CSC5_BASE_ADDRESS, JORVHAL_CSC_NUM_REGS * 4u}},
      chrus{{"chrus0", JORVHAL_CHRUS0_BASE_ADDRESS, JORVHAL_CHRUS_REG_OFFSET(JORVHAL_CHRUS_NUM_COEFF_REGS)},
            {"chrus1", JORVHAL_CHRUS1_BASE_ADDRESS, JORVHAL_CHRUS_REG_OFFSET(JORVHAL_CHRUS_NUM_COEFF_REGS)},
            {"chrus2", JORVHAL_CHRUS2_BASE_ADDRESS, JORVHAL_CHRUS_REG_OFFSET(JORVHAL_CHRUS_NUM_COEFF_REGS)},
            {"chrus3", JORVHAL_CHRUS3_BASE_ADDRESS, JORVHAL_CHRUS_REG_OFFSET(JORVHAL_CHRUS_NUM_COEFF_REGS)},
            {"chrus4", JORVHAL_CHRUS4_BASE_ADDRESS, JORVHAL_CHRUS_REG_OFFSET(JORVHAL_CHRUS_NUM_COEFF_REGS)},
            {"chrus5", JORVHAL_CHRUS5_BASE_ADDRESS, JORVHAL_CHRUS_REG_OFFSET(JORVHAL_CHRUS_NUM_COEFF_REGS)}},
      vcomp("vcomp", JORVHAL_VCOMP_BASE_ADDRESS, JORVHAL_VCOMP_NUM_REGS * 4u),
      cig("cig", JORVHAL_CIG_BASE_ADDRESS, 0x30u),
      comp("comp", JORVHAL_COMP_BASE_ADDRESS, JORVHAL_COMP_BACK_COLOR_OFFSET + 4u)
{
    // The bus is given the addresses of the members themselves, so the object must stay in place
    // once it is built. procModels() sees to that by holding the one instance in a static.
    for (RegModel &m : sc) {
        busAttach(&m);
    }
    busAttach(&dei);
    busAttach(&nf);
    for (RegModel &m : csc) {
        busAttach(&m);
    }
    for (RegModel &m : chrus) {
        busAttach(&m);
    }
    busAttach(&vcomp);
    busAttach(&cig);
    busAttach(&comp);
}

// Pure address arithmetic: it can be called while a list is being built, without creating or
// attaching the models.
UInt32 ProcModels::blenderSettingsAddr(UInt32 blender)
{
    return JORVHAL_COMP_BASE_ADDRESS + JORVHAL_COMP_SETTINGS_OFFSET(blender);
}

ProcModels &procModels()
{
    static ProcModels models;
    // The comma expression turns the call into a value for a static's initialiser, which makes the
    // registration run once, on the first call and after models has been constructed.
    static const bool kept = (snapshotByCopy(&models), true);
    (void)kept;
    return models;
}

} // namespace sim
