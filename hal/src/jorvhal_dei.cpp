/*
 * Deinterlacer HAL.
 */
#include "hal/src/jorvhal_dei.h"

#include "common/src/jorv_debug.h"
#include "hal/src/jorvhal_instance.h"
#include "hal/vpdma/jorvhal_vpdma.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

// Drives a single deinterlacer block through its registers. JorvHal_deiInit fills DeiObj, loads
// the expert defaults and works out the overlay layout, so it has to run before JorvHal_deiOpen
// can hand out a handle. After that there are two write paths: frame size, scan mode,
// interpolation and film-mode settings go through put as overlay words, while thresholds and the
// lookup table are written straight to the registers. Overlay words start from what the register
// holds at that moment, so bits a setter does not own are carried along.
const JorvHal_DeiInstParams deiInstParams[JORVHAL_DEI_MAX_INST] = {{0u, JORVHAL_DEI_BASE_ADDRESS}};

// Matched by position to the fields of JorvHal_DeiExpertConfig: registers 2 to 7, then 10 and 11.
// Swapping two entries still compiles but loads the wrong register.
const JorvHal_DeiExpertConfig gDeiExpertDefaults = {0x020C0804u, 0x0118100Fu, 0x08040200u, 0x1010100Cu,
                                                    0x10101010u, 0x10101010u, 0x080A0000u, 0x00002004u};

namespace {

// Static storage leaves baseAddress zero until JorvHal_deiInit runs; JorvHal_deiOpen uses that to
// refuse a block that is not set up.
JorvHal_DeiObj DeiObj;

/* Register numbers in overlay order. */
constexpr UInt32 kOvlyRegNum[JORVHAL_DEI_NUM_REG_IDX] = {0u, 1u, 3u, 8u, 9u, 10u};

/* The object behind a handle validHandle accepted. */
JorvHal_DeiObj *deiObj(JorvHal_Handle handle) { return static_cast<JorvHal_DeiObj *>(handle); }
// Compares the address and does not read through the handle, so a stray pointer is refused without
// touching its memory.
inline Bool validHandle(JorvHal_Handle handle) { return (handle == static_cast<JorvHal_Handle>(&DeiObj)) ? TRUE : FALSE; }

inline UInt32 regAddr(const JorvHal_DeiObj *o, UInt32 n) { return o->baseAddress + JORVHAL_DEI_REG_OFFSET(n); }
// Just the value 1 counts as on: 2 gives 0, unlike the usual C test for non-zero.
inline UInt32 bit(UInt32 v) { return (1u == v) ? 1u : 0u; }

// idx is a position in the overlay list, not a register number: index 2 stands for register 3 and
// index 5 for register 10. It picks both the word's place in the overlay and, through kOvlyRegNum,
// the register address.
void put(const JorvHal_DeiObj *o, Ptr ovly, UInt32 idx, UInt32 value)
{
    JorvHal_vpdmaPutOvlyReg(ovly, o->virRegOffset[idx], regAddr(o, kOvlyRegNum[idx]), value);
}

/* Frame height written to DEI_REG0: a field pair when deinterlacing. */
UInt32 deiFrameHeight(const JorvHal_DeiConfig *c)
{
    // Bypass turns deinterlacing off, so an interlaced input of 240 lines gives 480 normally and
    // 240 with bypass set to 1. JorvHal_deiSetConfig repeats this condition for its progressive
    // flag; change both together or height and mode will disagree.
    const Bool deinterlace = ((JORV_SF_INTERLACED == c->scanFormat) && (1u != c->bypass)) ? TRUE : FALSE;
    return deinterlace ? (2u * (UInt32)c->height) : (UInt32)c->height;
}

Int32 deiCheckEdi(const JorvHal_DeiEdiConfig *e)
{
    // Refuses just the pair of luma off and chroma on; the other on/off pairs pass.
    if (!((FALSE == e->tempInpEnable) && (TRUE == e->tempInpChromaEnable))) {
        return 0;
    }
    JORV_ERRPRINT("EBADARGS: temporal chroma interpolation needs temporal interpolation\n");
    return TRLX_EINVALID_PARAMS;
}

/* Everything set-config writes must fit its fields. */
Int32 deiCheckConfig(const JorvHal_DeiConfig *c)
{
    const JorvHal_DeiFmdConfig &f = c->fmd;
    // The second height test works on the doubled value. An interlaced field of 1023 lines becomes
    // 2046 and passes, while 1024 becomes 2048 and is refused although the field itself is within
    // the limit.
    if ((c->width > JORVHAL_DEI_MAX_DEI_WIDTH) || (c->height > JORVHAL_DEI_MAX_DEI_HEIGHT) ||
        (deiFrameHeight(c) > JORVHAL_DEI_MAX_DEI_HEIGHT)) {
        JORV_ERRPRINT("EBADARGS: wrong frame size %u x %u\n", (unsigned)c->width, (unsigned)c->height);
        return TRLX_EINVALID_PARAMS;
    }
    // Window bounds are inclusive, hence the + 1: 0 to 719 covers 720 pixels and fits a width of
    // 720. The max-below-min tests come first so that the differences are not negative when cast
    // to unsigned. The height is compared with the field height, not the doubled one. These tests
    // also run when the window is disabled, and a width or height of 0 always fails them because
    // the smallest window is 1.
    if ((f.windowMinx > JORVHAL_DEI_MAX_FMD_WINDOW_MINX) || (f.windowMiny > JORVHAL_DEI_MAX_FMD_WINDOW_MINY) ||
        (f.windowMaxx > JORVHAL_DEI_MAX_FMD_WINDOW_MAXX) || (f.windowMaxy > JORVHAL_DEI_MAX_FMD_WINDOW_MAXY) ||
        (f.windowMaxx < f.windowMinx) || (f.windowMaxy < f.windowMiny) ||
        ((UInt32)(f.windowMaxx - f.windowMinx + 1) > c->width) ||
        ((UInt32)(f.windowMaxy - f.windowMiny + 1) > c->height)) {
        JORV_ERRPRINT("EBADARGS: wrong film-mode window\n");
        return TRLX_EINVALID_PARAMS;
    }
    return deiCheckEdi(&c->edi);
}

// Shared by the full and the interpolation-only setter so that both build register 3 alike. The
// fields under the mask are replaced and the remaining bits come from the live register, which
// JorvHal_deiSetAdvConfig also writes.
UInt32 deiEdiWord(const JorvHal_DeiObj *o, const JorvHal_DeiEdiConfig *e)
{
    UInt32 v = Jorv_regRead32(regAddr(o, 3u)) & ~JorvHal_DeiReg3Edi::MASK;
    return v | JorvHal_DeiReg3InpMode::put(e->inpMode) | JorvHal_DeiReg3TempInp::put(bit(e->tempInpEnable)) |
           JorvHal_DeiReg3TempInpChroma::put(bit(e->tempInpChromaEnable));
}

} // namespace

// Needs obj->baseAddress set beforehand, since every address here is derived from it. The defaults
// go directly to the hardware, not through an overlay.
Int32 halDeiInitInstance(JorvHal_DeiObj *obj)
{
    JORV_assertOr((NULL != obj), return TRLX_EBADARGS);
    const JorvHal_DeiExpertConfig &d = gDeiExpertDefaults;
    Jorv_regWrite32(regAddr(obj, 2u), d.deiReg2);
    Jorv_regWrite32(regAddr(obj, 3u), d.deiReg3);
    Jorv_regWrite32(regAddr(obj, 4u), d.deiReg4);
    Jorv_regWrite32(regAddr(obj, 5u), d.deiReg5);
    Jorv_regWrite32(regAddr(obj, 6u), d.deiReg6);
    Jorv_regWrite32(regAddr(obj, 7u), d.deiReg7);
    Jorv_regWrite32(regAddr(obj, 10u), d.deiReg10);
    Jorv_regWrite32(regAddr(obj, 11u), d.deiReg11);
    // Same order as kOvlyRegNum, so regOffset[i], virRegOffset[i] and overlay index i all refer to
    // one register.
    for (UInt32 i = 0u; i < JORVHAL_DEI_NUM_REG_IDX; i++) {
        obj->regOffset[i] = static_cast<UInt32 *>(Jorv_addrToPtr(regAddr(obj, kOvlyRegNum[i])));
    }
    obj->configOvlySize = JorvHal_vpdmaCalcRegOvlyMemSize(obj->regOffset, JORVHAL_DEI_NUM_REG_IDX, obj->virRegOffset);
    return 0;
}

// A caller's table must have JORVHAL_DEI_MAX_INST entries, as the loop reads that many.
Int32 JorvHal_deiInit(const JorvHal_DeiInstParams *initParams)
{
    if (NULL == initParams) {
        initParams = deiInstParams;
    }
    // Clears the open count too, so running init again drops the record of earlier opens. If the
    // id check below then fails, baseAddress stays zero and opening is refused.
    DeiObj = JorvHal_DeiObj{};
    for (UInt32 instCnt = 0u; instCnt < JORVHAL_DEI_MAX_INST; instCnt++) {
        JORV_assertOr((initParams[instCnt].instId < JORVHAL_DEI_MAX_INST), return TRLX_EBADARGS);
        DeiObj.instId = initParams[instCnt].instId;
        DeiObj.baseAddress = initParams[instCnt].baseAddress;
        (void)halDeiInitInstance(&DeiObj);
    }
    return 0;
}

JorvHal_Handle JorvHal_deiOpen(UInt32 instId)
{
    // The zero-address test matters because a cleared object has instId 0, which would otherwise
    // match a request for instance 0.
    if ((instId != DeiObj.instId) || (0u == DeiObj.baseAddress)) {
        return NULL;
    }
    return JorvHal_openOnce(&DeiObj.openCnt) ? &DeiObj : NULL;
}

Int32 JorvHal_deiClose(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JorvHal_DeiObj *o = deiObj(handle);
    return JorvHal_closeOnce(&o->openCnt);
}

// Builds the six overlay words in list order. The complete configuration is checked before the
// first put, so a refused one leaves no half-updated overlay behind.
Int32 JorvHal_deiSetConfig(JorvHal_Handle handle, const JorvHal_DeiConfig *config, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JorvHal_DeiObj *o = deiObj(handle);
    const JorvHal_DeiConfig *c = config;
    const Int32 ret = deiCheckConfig(c);
    if (0 != ret) {
        return ret;
    }
    const Bool progressive = ((JORV_SF_INTERLACED == c->scanFormat) && (1u != c->bypass)) ? FALSE : TRUE;
    // The kept bits come from the register; size, mode and flush are then ORed into cleared
    // positions. A 720 by 240 interlaced input without bypass gives width 720, height 480 and
    // progressive 0.
    UInt32 r0 = Jorv_regRead32(regAddr(o, 0u)) & JORVHAL_DEI_REG0_KEEP;
    r0 |= JorvHal_DeiReg0Width::put(c->width) | JorvHal_DeiReg0Height::put(deiFrameHeight(c)) |
          JorvHal_DeiReg0Progressive::put(progressive ? 1u : 0u) | JorvHal_DeiReg0FieldFlush::put(bit(c->fieldFlush));
    put(o, configOvlyPtr, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG0, r0);

    UInt32 r1 = Jorv_regRead32(regAddr(o, 1u));
    r1 = JorvHal_DeiReg1TempMaxBypass::set(r1, bit(c->mdt.tempMaxBypass));
    r1 = JorvHal_DeiReg1SpatMaxBypass::set(r1, bit(c->mdt.spatMaxBypass));
    put(o, configOvlyPtr, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG1, r1);

    put(o, configOvlyPtr, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG3, deiEdiWord(o, &c->edi));

    const JorvHal_DeiFmdConfig &f = c->fmd;
    // Registers 8 and 9 share the min and max field layout, 8 for the horizontal and 9 for the
    // vertical bounds. The enable bit is in register 8.
    const UInt32 r8 = (Jorv_regRead32(regAddr(o, 8u)) & JORVHAL_DEI_REG8_KEEP) | JorvHal_DeiWinMin::put(f.windowMinx) |
                      JorvHal_DeiWinMax::put(f.windowMaxx) | JorvHal_DeiReg8WinEnable::put(bit(f.window));
    put(o, configOvlyPtr, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG8, r8);
    const UInt32 r9 = (Jorv_regRead32(regAddr(o, 9u)) & JORVHAL_DEI_REG9_KEEP) | JorvHal_DeiWinMin::put(f.windowMiny) |
                      JorvHal_DeiWinMax::put(f.windowMaxy);
    put(o, configOvlyPtr, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG9, r9);
    // Clears the film-mode switches before ORing the new ones in, otherwise a switch that was on
    // could not be turned off.
    UInt32 r10 = Jorv_regRead32(regAddr(o, 10u)) & ~JorvHal_DeiReg10Fmd::MASK;
    r10 |= JorvHal_DeiReg10FilmMode::put(bit(f.filmMode)) | JorvHal_DeiReg10Lock::put(bit(f.lock)) |
           JorvHal_DeiReg10JamDir::put(bit(f.jamDir)) | JorvHal_DeiReg10Bed::put(bit(f.bed));
    put(o, configOvlyPtr, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG10, r10);
    return 0;
}

// Replaces the register 3 word alone, with the same check and the same word builder as the full
// configuration.
Int32 JorvHal_deiSetEdiConfig(JorvHal_Handle handle, const JorvHal_DeiEdiConfig *config, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != config), return TRLX_EBADARGS);
    JorvHal_DeiObj *o = deiObj(handle);
    const Int32 ret = deiCheckEdi(config);
    if (0 != ret) {
        return ret;
    }
    put(o, configOvlyPtr, JORVHAL_DEI_CONFIGOVLYIDX_DEI_REG3, deiEdiWord(o, config));
    return 0;
}

// Writes the hardware at once, without an overlay. Words for registers 3 and 10 already placed in
// an overlay still hold the bits read when they were built, so build those again after changing
// thresholds. Size, mode and switch fields of the record are ignored.
Int32 JorvHal_deiSetAdvConfig(JorvHal_Handle handle, const Jorv_DeiRdWrAdvCfg *advCfg)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != advCfg), return TRLX_EBADARGS);
    JorvHal_DeiObj *o = deiObj(handle);
    const Jorv_DeiMdtConfig &m = advCfg->mdtCfg;
    const Jorv_DeiEdiConfig &e = advCfg->ediCfg;
    const Jorv_DeiFmdConfig &f = advCfg->fmdCfg;
    // Register 2 is written whole from its five fields, without a read first.
    Jorv_regWrite32(regAddr(o, 2u), JorvHal_DeiReg2SfScThr0::put(m.sfScThr[0]) | JorvHal_DeiReg2SfScThr1::put(m.sfScThr[1]) |
                                        JorvHal_DeiReg2SfScThr2::put(m.sfScThr[2]) | JorvHal_DeiReg2MvCorThr::put(m.mvCorThr) |
                                        JorvHal_DeiReg2MvstmMaxCorThr::put(m.mvstmMaxCorThr));
    UInt32 r3 = Jorv_regRead32(regAddr(o, 3u)) & JORVHAL_DEI_REG3_ADV_KEEP;
    r3 |= JorvHal_DeiReg3Chroma3DCorThr::put(e.chroma3DCorThr) | JorvHal_DeiReg3DetCorLowerThr::put(e.detCorLowerThr) |
          JorvHal_DeiReg3CorScaleFactor::put(e.corScaleFactor);
    Jorv_regWrite32(regAddr(o, 3u), r3);
    // Sixteen table entries, four to a register: entry 4 * j + k goes to register 4 + j, position
    // k, so entry 9 is in register 6 at position 1. Each position is cleared before the OR, and
    // the mask stops a large entry from spilling into its neighbour.
    for (UInt32 j = 0u; j < 4u; j++) {
        UInt32 v = Jorv_regRead32(regAddr(o, 4u + j));
        for (UInt32 k = 0u; k < 4u; k++) {
            v &= ~(JORVHAL_DEI_LUT_MASK << JORVHAL_DEI_LUT_SHIFT(k));
            v |= (e.lut[4u * j + k] & JORVHAL_DEI_LUT_MASK) << JORVHAL_DEI_LUT_SHIFT(k);
        }
        Jorv_regWrite32(regAddr(o, 4u + j), v);
    }
    UInt32 r10 = Jorv_regRead32(regAddr(o, 10u));
    r10 = JorvHal_DeiReg10CafFieldThr::set(r10, f.cafFieldThr);
    r10 = JorvHal_DeiReg10CafLineThr::set(r10, f.cafLineThr);
    Jorv_regWrite32(regAddr(o, 10u), r10);
    Jorv_regWrite32(regAddr(o, 11u), JorvHal_DeiReg11CafThr::set(Jorv_regRead32(regAddr(o, 11u)), f.cafThr));
    return 0;
}

// Fills in the thresholds, the table and the film-mode status. The other fields, such as width or
// filmMode, are left as the caller had them, so clear the record first if they will be read.
Int32 JorvHal_deiGetAdvConfig(JorvHal_Handle handle, Jorv_DeiRdWrAdvCfg *advCfg)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != advCfg), return TRLX_EBADARGS);
    JorvHal_DeiObj *o = deiObj(handle);
    Jorv_DeiMdtConfig &m = advCfg->mdtCfg;
    Jorv_DeiEdiConfig &e = advCfg->ediCfg;
    Jorv_DeiFmdConfig &f = advCfg->fmdCfg;
    const UInt32 r2 = Jorv_regRead32(regAddr(o, 2u));
    m.sfScThr[0] = JorvHal_DeiReg2SfScThr0::get(r2);
    m.sfScThr[1] = JorvHal_DeiReg2SfScThr1::get(r2);
    m.sfScThr[2] = JorvHal_DeiReg2SfScThr2::get(r2);
    m.mvCorThr = JorvHal_DeiReg2MvCorThr::get(r2);
    m.mvstmMaxCorThr = JorvHal_DeiReg2MvstmMaxCorThr::get(r2);
    const UInt32 r3 = Jorv_regRead32(regAddr(o, 3u));
    e.chroma3DCorThr = JorvHal_DeiReg3Chroma3DCorThr::get(r3);
    e.detCorLowerThr = JorvHal_DeiReg3DetCorLowerThr::get(r3);
    e.corScaleFactor = JorvHal_DeiReg3CorScaleFactor::get(r3);
    for (UInt32 j = 0u; j < 4u; j++) {
        const UInt32 v = Jorv_regRead32(regAddr(o, 4u + j));
        for (UInt32 k = 0u; k < 4u; k++) {
            e.lut[4u * j + k] = (v >> JORVHAL_DEI_LUT_SHIFT(k)) & JORVHAL_DEI_LUT_MASK;
        }
    }
    const UInt32 r10 = Jorv_regRead32(regAddr(o, 10u));
    f.cafFieldThr = JorvHal_DeiReg10CafFieldThr::get(r10);
    f.cafLineThr = JorvHal_DeiReg10CafLineThr::get(r10);
    f.cafThr = JorvHal_DeiReg11CafThr::get(Jorv_regRead32(regAddr(o, 11u)));
    // caf and reset come from one read and belong together; the two difference values are read
    // separately afterwards.
    const UInt32 r12 = Jorv_regRead32(regAddr(o, 12u));
    f.caf = JorvHal_DeiReg12Caf::get(r12);
    f.reset = JorvHal_DeiReg12Reset::get(r12);
    f.fldDiff = JorvHal_DeiReg13FldDiff::get(Jorv_regRead32(regAddr(o, 13u)));
    f.frameDiff = JorvHal_DeiReg14FrameDiff::get(Jorv_regRead32(regAddr(o, 14u)));
    return 0;
}

// The size was worked out at initialisation; 0 reports a bad handle.
UInt32 JorvHal_deiGetConfigOvlySize(JorvHal_Handle handle)
{
    JORV_assertOr((NULL != handle), return 0u);
    JORV_assertOr((TRUE == validHandle(handle)), return 0u);
    return deiObj(handle)->configOvlySize;
}

Int32 JorvHal_deiCreateConfigOvly(JorvHal_Handle handle, Ptr configOvlyPtr)
{
    JORV_assertOr((NULL != handle), return TRLX_EBADARGS);
    JORV_assertOr((TRUE == validHandle(handle)), return TRLX_EBADARGS);
    JORV_assertOr((NULL != configOvlyPtr), return TRLX_EBADARGS);
    JorvHal_DeiObj *o = deiObj(handle);
    // Passes the same register list and count that the size calculation used; the two must match
    // for the positions put relies on.
    return JorvHal_vpdmaCreateRegOverlay(o->regOffset, JORVHAL_DEI_NUM_REG_IDX, configOvlyPtr);
}
