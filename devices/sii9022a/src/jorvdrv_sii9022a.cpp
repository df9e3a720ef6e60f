/*
 * HDMI transmitter driver (driver id 0x500).
 *
 * Create brings the chip into a known state (TPI mode, identification,
 * power, input bus) and remembers the register values derived from the
 * create record; the mode command programs timing, the AVI InfoFrame and
 * the sync configuration of one standard. Every register access is one
 * I2C transfer through the device layer.
 */
#include "devices/sii9022a/src/jorvdrv_sii9022a.h"

#include <string.h>

#include "common/src/jorv_debug.h"
#include "drvmgr/src/trlx_drvSkeleton.h"
#include "tarnos/tarnos_regaccess.h"

// Keeps transmitter handles in a pool inside one shared object and turns each driver command into
// I2C register reads and writes. Init prepares the shared lock and driver table, Create fills a
// handle from the pool and sets up its chip, and Control runs one command at a time per handle
// under that handle's lock. The output format is only stored when it is set; the next mode command
// sends it to the chip. Within a mode command the timing step must run before the AVI InfoFrame
// step, which reads the RGB flag that timing leaves in the handle.
Jorv_Sii9022aCommonObj gJorvSii9022aCommonObj;

/* CEA-861 timings. 1080p50 runs at 148.5 MHz (2640 x 1125 x 50). */
const JorvDrv_SiI9022AModeInfo SiI9022ModeInfo[JORV_SII9022A_NUM_MODES] = {
    {TRLX_STD_480P, 3U, 2700U, 60U, 858U, 525U, {16U, 0U, 62U, 9U, 6U}, {122U, 36U, 720U, 480U}},
    {TRLX_STD_576P, 18U, 2700U, 50U, 864U, 625U, {12U, 0U, 64U, 5U, 5U}, {132U, 44U, 720U, 576U}},
    {TRLX_STD_720P_60, 4U, 7425U, 60U, 1650U, 750U, {110U, 0U, 40U, 5U, 5U}, {260U, 25U, 1280U, 720U}},
    {TRLX_STD_720P_50, 19U, 7425U, 50U, 1980U, 750U, {440U, 0U, 40U, 5U, 5U}, {260U, 25U, 1280U, 720U}},
    {TRLX_STD_1080P_30, 34U, 7425U, 30U, 2200U, 1125U, {88U, 0U, 44U, 4U, 5U}, {192U, 41U, 1920U, 1080U}},
    {TRLX_STD_1080P_50, 31U, 14850U, 50U, 2640U, 1125U, {528U, 0U, 44U, 4U, 5U}, {192U, 41U, 1920U, 1080U}},
    {TRLX_STD_1080P_60, 16U, 14850U, 60U, 2200U, 1125U, {88U, 0U, 44U, 4U, 5U}, {192U, 41U, 1920U, 1080U}},
    {TRLX_STD_1080I_60, 5U, 7425U, 60U, 2200U, 1125U, {88U, 564U, 44U, 2U, 5U}, {192U, 20U, 1920U, 540U}},
    {TRLX_STD_1080I_50, 20U, 7425U, 50U, 2640U, 1125U, {528U, 564U, 44U, 2U, 5U}, {192U, 20U, 1920U, 540U}},
};

namespace {

/* TPI registers. */
constexpr UInt8 REG_PIXCLK_LO = 0x00U; /* timing tail: 0x00 .. 0x07 */
constexpr UInt8 REG_VFREQ_LO = 0x02U;
constexpr UInt8 REG_PIXELS_LO = 0x04U;
constexpr UInt8 REG_LINES_LO = 0x06U;
constexpr UInt8 REG_INPUT_BUS = 0x08U;     /* input bus and pixel repetition */
constexpr UInt8 REG_INPUT_FMT = 0x09U;     /* input format */
constexpr UInt8 REG_OUTPUT_FMT = 0x0AU;    /* output format */
constexpr UInt8 REG_YC_INPUT = 0x0BU;      /* YC input mode */
constexpr UInt8 REG_AVI_CHECKSUM = 0x0CU;  /* AVI InfoFrame: checksum, then data bytes 0x0D .. 0x19 */
constexpr UInt8 REG_AVI_DATA1 = 0x0DU;
constexpr UInt8 REG_AVI_LAST = 0x19U;
constexpr UInt8 REG_SYS_CTRL = 0x1AU;      /* system control: output mode, TMDS power */
constexpr UInt8 REG_DEVICE_ID = 0x1BU;
constexpr UInt8 REG_PROD_REV = 0x1CU;
constexpr UInt8 REG_TPI_REV = 0x1DU;
constexpr UInt8 REG_PWR_STATE = 0x1EU;
constexpr UInt8 REG_HDCP_REV = 0x30U;
constexpr UInt8 REG_INT_STATUS = 0x3DU;
constexpr UInt8 REG_SYNC_GEN = 0x60U;      /* sync generation configuration */
constexpr UInt8 REG_SYNC_DETECT = 0x61U;   /* detected sync polarities */
// Both sync modes write this block but give it different contents: embedded sync stores the
// embSyncPrms fields here, external sync the deDelay, deTop, deCnt and deLine fields. The masks
// for the high bytes differ accordingly.
constexpr UInt8 REG_EMB_HBIT = 0x62U;      /* sync timing block 0x62 .. 0x69 */
constexpr UInt8 REG_SYNC_POLARITY = 0x63U;
constexpr UInt8 REG_EMB_FIELD2_LO = 0x64U;
constexpr UInt8 REG_EMB_FIELD2_HI = 0x65U;
constexpr UInt8 REG_EMB_HWIDTH_LO = 0x66U;
constexpr UInt8 REG_EMB_HWIDTH_HI = 0x67U;
constexpr UInt8 REG_EMB_VBIT = 0x68U;
constexpr UInt8 REG_EMB_VWIDTH = 0x69U;
constexpr UInt8 REG_INTERNAL_PAGE = 0xBCU; /* internal register window: page, offset, value */
constexpr UInt8 REG_INTERNAL_OFFSET = 0xBDU;
constexpr UInt8 REG_INTERNAL_VALUE = 0xBEU;
constexpr UInt8 REG_TPI_ENABLE = 0xC7U;

/* Register fields. */
using SysCtrlHdmiMode = Jorv_RegField<0, 1>; /* 1: HDMI, 0: DVI */
using SysCtrlTmdsDown = Jorv_RegField<4, 1>; /* 1: TMDS output powered down */
using PwrStateField = Jorv_RegField<0, 2>;    /* 00: D0, fully on */
using InBusClkEdge = Jorv_RegField<4, 1>;     /* input clock edge */
using SyncPolFromHigh = Jorv_RegField<0, 2>;  /* bits 9:8 of the first timing field */
using SyncPolDetected = Jorv_RegField<4, 2>;  /* polarities the chip detected */
using SyncDetectBits = Jorv_RegField<0, 2>;
using HpdEvtPending = Jorv_RegField<0, 1>;
using HpdBusError = Jorv_RegField<1, 1>;
using HpdStatusBit = Jorv_RegField<2, 1>;
using InternalValueBit0 = Jorv_RegField<0, 1>;

/* Values derived from the create record. */
constexpr UInt32 kSyncCfgEmbedded = 0x84U;
constexpr UInt32 kSyncCfgExternal = 0x04U;
constexpr UInt32 kInBusEmbedded = 0x60U;
constexpr UInt32 kInBusExternal = 0x70U;
// Starting value of the handle's copy of the polarity register. Bits 1:0 are replaced by
// writeTiming and bits 5:4 by the detection step in setMode; the remaining bits keep this value.
constexpr UInt32 kSyncPolarityInit = 0x40U;
constexpr UInt8 kInputFmtEmbedded = 0x02U;
constexpr UInt8 kInputFmtExternal = 0x00U;
constexpr UInt8 kOutputFmtBase = 0x10U;
constexpr UInt8 kInternalPage = 0x01U;
constexpr UInt8 kInternalOffset = 0x82U;

constexpr UInt32 kTpiEnableTries = 5U;
constexpr UInt32 kSyncSettleTicks = 5U;

/* AVI InfoFrame header (type, version, length). */
constexpr UInt32 kAviType = 0x82U;
constexpr UInt32 kAviVersion = 0x02U;
constexpr UInt32 kAviLength = 13U;
constexpr UInt8 kAviByte1Rgb = 0x01U;    /* Y = 00 RGB, overscan */
constexpr UInt8 kAviByte1Yuv422 = 0x21U; /* Y = 01 YCbCr 4:2:2 */
constexpr UInt8 kAviByte1Yuv444 = 0x41U; /* Y = 10 YCbCr 4:4:4 */
constexpr UInt8 kAviByte2 = 0xA0U;       /* ITU-R BT.709, 16:9 */
// The video code is a 7-bit field. The codes in the mode table run from 3 to 34, so the mask
// leaves them unchanged.
constexpr UInt8 kAviVicMask = 0x7FU;

// Capacity of the arrays in writeTiming. Embedded sync queues 8 sync registers plus 11 common
// ones, 19 in all, and external sync queues 7 plus 11, so a further register in the embedded
// branch uses the last free slot.
constexpr UInt32 kMaxRegs = 20U;

// Keeps the earliest error of a sequence. The second argument is evaluated before the call, so a
// register write passed there is carried out even when an earlier step has already failed.
Int32 firstFailure(Int32 sofar, Int32 next)
{
    return (TRLX_SOK != sofar) ? sofar : next;
}

UInt8 lo8(UInt32 v) { return static_cast<UInt8>(v & 0xFFU); }
UInt8 hi8(UInt32 v) { return static_cast<UInt8>((v >> 8) & 0xFFU); }

// Reads num registers in a single device-layer call, with the bus and address taken from the
// handle's copy of the create record. That copy must therefore be filled in before any register
// access.
Int32 readRegs(const Jorv_Sii9022aObj *obj, const UInt8 *regs, UInt8 *values, UInt32 num)
{
    return Jorv_deviceRead8(obj->createArgs.deviceI2cInstId, obj->createArgs.deviceI2cAddr, regs, values, num);
}

Int32 writeRegs(const Jorv_Sii9022aObj *obj, const UInt8 *regs, const UInt8 *values, UInt32 num)
{
    return Jorv_deviceWrite8(obj->createArgs.deviceI2cInstId, obj->createArgs.deviceI2cAddr, regs, values,
                             num);
}

Int32 readReg(const Jorv_Sii9022aObj *obj, UInt8 reg, UInt8 *value)
{
    return readRegs(obj, &reg, value, 1U);
}

// Only the low byte of value is sent, which lets callers pass the 32-bit configuration words of
// the handle directly.
Int32 writeReg(const Jorv_Sii9022aObj *obj, UInt8 reg, UInt32 value)
{
    const UInt8 v = lo8(value);
    return writeRegs(obj, &reg, &v, 1U);
}

/* Chip set-up at create; each step only after the previous one succeeded. */
void setUpChip(Jorv_Sii9022aObj *obj)
{
    // Starting from a failure code makes the loop run at least once. It stops at the first write
    // that is acknowledged, and after five failures set-up is abandoned without touching other
    // registers.
    Int32 status = TRLX_EFAIL;
    for (UInt32 attempt = 0U; (attempt < kTpiEnableTries) && (TRLX_SOK != status); attempt++) {
        status = writeReg(obj, REG_TPI_ENABLE, 0x00U);
    }
    if (TRLX_SOK != status) {
        return;
    }

    static const UInt8 idRegs[4] = {REG_DEVICE_ID, REG_PROD_REV, REG_TPI_REV, REG_HDCP_REV};
    UInt8 ids[4] = {0U, 0U, 0U, 0U};
    if (TRLX_SOK != readRegs(obj, idRegs, ids, 4U)) {
        return;
    }
    // The order of these assignments must match idRegs, since the bytes are paired with the
    // registers by index only.
    obj->hdmiChipid.deviceId = ids[0];
    obj->hdmiChipid.deviceProdRevId = ids[1];
    obj->hdmiChipid.tpiRevId = ids[2];
    obj->hdmiChipid.hdcpRevTpi = ids[3];

    // Read-modify-write: only the two power state bits are cleared to select D0, and the other
    // bits go back as they were read.
    UInt8 value = 0U;
    if ((TRLX_SOK != readReg(obj, REG_PWR_STATE, &value)) ||
        (TRLX_SOK != writeReg(obj, REG_PWR_STATE, PwrStateField::set(value, 0U)))) {
        return;
    }

    // Page and offset select which internal register appears at REG_INTERNAL_VALUE, so they must
    // be written before the read and write below. Otherwise those would reach whichever register
    // was selected before.
    static const UInt8 winRegs[2] = {REG_INTERNAL_PAGE, REG_INTERNAL_OFFSET};
    static const UInt8 winValues[2] = {kInternalPage, kInternalOffset};
    if (TRLX_SOK != writeRegs(obj, winRegs, winValues, 2U)) {
        return;
    }
    if ((TRLX_SOK != readReg(obj, REG_INTERNAL_VALUE, &value)) ||
        (TRLX_SOK != writeReg(obj, REG_INTERNAL_VALUE, InternalValueBit0::set(value, 1U)))) {
        return;
    }
    if ((TRLX_SOK != writeReg(obj, REG_INPUT_BUS, obj->inBusCfg)) ||
        (TRLX_SOK != writeReg(obj, REG_YC_INPUT, 0x00U)) ||
        (TRLX_SOK != writeReg(obj, REG_SYNC_GEN, obj->syncCfgReg))) {
        return;
    }
    // Reached only when every step above succeeded. The chip id command tests this flag, so it
    // does not hand out identification bytes from an incomplete set-up.
    obj->deviceState = 1U;
}

Int32 outputOn(Jorv_Sii9022aObj *obj)
{
    UInt8 value = 0U;
    Int32 status = readReg(obj, REG_SYS_CTRL, &value);
    if (TRLX_SOK != status) {
        return status;
    }
    // Sets bit 0 and clears bit 4, keeping the other bits. For example, 0x10 read from the chip is
    // written back as 0x01.
    value = static_cast<UInt8>(SysCtrlTmdsDown::set(SysCtrlHdmiMode::set(value, 1U), 0U));
    status = writeReg(obj, REG_SYS_CTRL, value);
    /* The input bus is rewritten either way; the first failure is reported. */
    return firstFailure(status, writeReg(obj, REG_INPUT_BUS, obj->inBusCfg));
}

Int32 outputOff(Jorv_Sii9022aObj *obj)
{
    UInt8 value = 0U;
    const Int32 status = readReg(obj, REG_SYS_CTRL, &value);
    if (TRLX_SOK != status) {
        return status;
    }
    // Bit 4 powers the TMDS output down, and bit 0 is set along with it, so 0x00 becomes 0x11. A
    // failed read returns earlier, because there would be no valid value for the other bits.
    value = static_cast<UInt8>(value | SysCtrlHdmiMode::MASK | SysCtrlTmdsDown::MASK);
    return writeReg(obj, REG_SYS_CTRL, value);
}

Int32 queryHpd(Jorv_Sii9022aObj *obj, Jorv_SiI9022aHpdPrms *hpd)
{
    UInt8 value = 0U;
    const Int32 status = readReg(obj, REG_INT_STATUS, &value);
    if (TRLX_SOK == status) {
        // The fields receive the masked bits without shifting, so a set flag is nonzero but not
        // necessarily 1: busError becomes 2 and hpdStatus becomes 4. If the read fails, the
        // caller's record is left untouched.
        hpd->hpdEvtPending = value & HpdEvtPending::MASK;
        hpd->busError = value & HpdBusError::MASK;
        hpd->hpdStatus = value & HpdStatusBit::MASK;
    }
    return status;
}

/* Timing: the sync timing block and the common tail in one write. */
Int32 writeTiming(Jorv_Sii9022aObj *obj, const JorvDrv_SiI9022AModeInfo *mode)
{
    UInt8 regs[kMaxRegs];
    UInt8 vals[kMaxRegs];
    UInt32 n = 0U;
    // Queues one register and value pair and keeps only the low byte, so the low half of a wide
    // field can be passed as it is. There is no bounds check; kMaxRegs has to cover the longest
    // branch.
    auto put = [&](UInt8 reg, UInt32 value) {
        regs[n] = reg;
        vals[n] = lo8(value);
        n++;
    };

    const UInt32 syncMode = obj->createArgs.syncMode;
    UInt8 inputFmt = 0U;
    if (JORV_VIDEO_ENCODER_EMBEDDED_SYNC == syncMode) {
        const JorvDrv_SiI9022AEmbSyncPrms &e = mode->embSyncPrms;
        // Bits 9:8 of the first timing field share a register with the polarity bits, so they are
        // merged into the handle's copy. For 1080p50, 528 is 0x210: 0x10 goes to REG_EMB_HBIT and
        // 2 goes into bits 1:0, turning 0x40 into 0x42.
        obj->syncPolarityReg = SyncPolFromHigh::set(obj->syncPolarityReg, (e.hBitToHSync >> 8) & 0x3U);
        put(REG_EMB_HBIT, e.hBitToHSync);
        put(REG_SYNC_POLARITY, obj->syncPolarityReg);
        put(REG_EMB_FIELD2_LO, e.field2Offset);
        // The high part is limited to four bits. For 1080i, 564 is 0x234, which gives 0x34 in the
        // low register and 0x02 here.
        put(REG_EMB_FIELD2_HI, (e.field2Offset >> 8) & 0x0FU);
        put(REG_EMB_HWIDTH_LO, e.hWidth);
        put(REG_EMB_HWIDTH_HI, (e.hWidth >> 8) & 0x03U);
        put(REG_EMB_VBIT, e.vBitToVSync & 0x3FU);
        put(REG_EMB_VWIDTH, e.vWidth & 0x3FU);
        inputFmt = kInputFmtEmbedded;
    } else if (JORV_VIDEO_ENCODER_EXTERNAL_SYNC == syncMode) {
        const JorvDrv_SiI9022AExtSyncPrms &x = mode->extSyncPrms;
        // The same split for external sync. For 720p, a deDelay of 260 is 0x104, so REG_EMB_HBIT
        // gets 0x04 and the polarity copy gets 1 in bits 1:0.
        obj->syncPolarityReg = SyncPolFromHigh::set(obj->syncPolarityReg, (x.deDelay >> 8) & 0x3U);
        put(REG_EMB_HBIT, x.deDelay);
        put(REG_SYNC_POLARITY, obj->syncPolarityReg);
        // deTop takes a single register in this mode, so REG_EMB_FIELD2_HI is not queued and is
        // left as it was.
        put(REG_EMB_FIELD2_LO, x.deTop);
        put(REG_EMB_HWIDTH_LO, x.deCnt);
        // For 1080p, a deCnt of 1920 is 0x780, sent as 0x80 and 0x07. A deLine of 1080 is 0x438,
        // sent as 0x38 and 0x04.
        put(REG_EMB_HWIDTH_HI, (x.deCnt >> 8) & 0x0FU);
        put(REG_EMB_VBIT, x.deLine);
        put(REG_EMB_VWIDTH, (x.deLine >> 8) & 0x07U);
        inputFmt = kInputFmtExternal;
    } else {
        // An unknown sync mode is refused before anything is sent, so the timing registers keep
        // their contents, and isRgbOutput keeps its earlier value.
        return TRLX_EINVALID_PARAMS;
    }

    const UInt32 fmt = obj->prms.outputFormat;
    // The clock is in units of 10 kHz, low byte first. For 148.5 MHz the table holds 14850, or
    // 0x3A02, so register 0x00 gets 0x02 and 0x01 gets 0x3A.
    put(REG_PIXCLK_LO, mode->pixClk);
    put(REG_PIXCLK_LO + 1U, hi8(mode->pixClk));
    put(REG_VFREQ_LO, mode->vFreq);
    put(REG_VFREQ_LO + 1U, hi8(mode->vFreq));
    put(REG_PIXELS_LO, mode->pixels);
    put(REG_PIXELS_LO + 1U, hi8(mode->pixels));
    put(REG_LINES_LO, mode->lines);
    put(REG_LINES_LO + 1U, hi8(mode->lines));
    put(REG_INPUT_BUS, obj->inBusCfg);
    put(REG_INPUT_FMT, inputFmt);
    put(REG_OUTPUT_FMT, kOutputFmtBase + fmt);
    // Recorded here for writeAviInfoFrame, which runs next and picks the colour space byte from
    // it. DVI counts as RGB too.
    obj->isRgbOutput = ((JORV_SII9022A_HDMI_RGB == fmt) || (JORV_SII9022A_DVI_RGB == fmt)) ? 1U : 0U;
    return writeRegs(obj, regs, vals, n);
}

// Builds the 13 data bytes and their checksum from the mode and the stored output format, then
// writes them in one call. Bytes not assigned below stay zero.
Int32 writeAviInfoFrame(Jorv_Sii9022aObj *obj, const JorvDrv_SiI9022AModeInfo *mode)
{
    UInt8 data[kAviLength];
    memset(data, 0, sizeof data);
    if (0U != obj->isRgbOutput) {
        data[0] = kAviByte1Rgb;
    } else if (JORV_SII9022A_HDMI_YUV444 == obj->prms.outputFormat) {
        data[0] = kAviByte1Yuv444;
    } else {
        data[0] = kAviByte1Yuv422;
    }
    data[1] = kAviByte2;
    data[2] = 0x00U;
    data[3] = static_cast<UInt8>(mode->modeCode & kAviVicMask);

    // The checksum makes header, data and checksum add up to 0 modulo 256. For 1080p60 in RGB the
    // header gives 0x91 and the data 0x01 + 0xA0 + 0x10 = 0xB1; the sum is 0x142, so the checksum
    // is 0x100 - 0x42 = 0xBE. The outer mask turns 0x100 into 0 when the low byte of the sum is
    // already 0.
    UInt32 sum = kAviType + kAviVersion + kAviLength;
    for (UInt8 b : data) {
        sum += b;
    }
    UInt8 checksum = static_cast<UInt8>((0x100U - (sum & 0xFFU)) & 0xFFU);
    if (JORV_SII9022A_DVI_RGB == obj->prms.outputFormat) {
        memset(data, 0, sizeof data); /* DVI carries no InfoFrame */
        checksum = 0U;
    }

    // One slot more than the data bytes, for the checksum. It goes last in the arrays although its
    // register, 0x0C, lies just before the data.
    UInt8 regs[kAviLength + 1U];
    UInt8 vals[kAviLength + 1U];
    for (UInt32 i = 0U; i < kAviLength; i++) {
        regs[i] = static_cast<UInt8>(REG_AVI_DATA1 + i);
        vals[i] = data[i];
    }
    regs[kAviLength] = REG_AVI_CHECKSUM;
    vals[kAviLength] = checksum;
    const Int32 status = writeRegs(obj, regs, vals, kAviLength + 1U);
    /* The last data register is written once more: it sends the frame. */
    return firstFailure(status, writeReg(obj, REG_AVI_LAST, 0x00U));
}

// Looks the standard up in the mode table and programs timing, InfoFrame and sync in that order. A
// standard that is not in the table is refused before any register is written.
Int32 setMode(Jorv_Sii9022aObj *obj, const Jorv_SiI9022aModeParams *prm)
{
    const JorvDrv_SiI9022AModeInfo *mode = NULL;
    for (const JorvDrv_SiI9022AModeInfo &m : SiI9022ModeInfo) {
        if (m.standard == prm->standard) {
            mode = &m;
            break;
        }
    }
    if (NULL == mode) {
        Jorv_printf("Unsupported mode\n");
        return TRLX_EINVALID_PARAMS;
    }

    /* Every step runs; the first failure is the result. */
    Int32 status = writeTiming(obj, mode);
    status = firstFailure(status, writeAviInfoFrame(obj, mode));

    // Sync generation is configured after the timing values are in place. If either of these two
    // writes fails, the wait and the polarity detection are skipped.
    Int32 syncStatus = writeReg(obj, REG_SYNC_POLARITY, obj->syncPolarityReg);
    syncStatus = firstFailure(syncStatus, writeReg(obj, REG_SYNC_GEN, obj->syncCfgReg));
    if (TRLX_SOK == syncStatus) {
        // Gives the chip time to measure the incoming sync before the result is read. The handle's
        // lock is held during the sleep, so other commands on the same handle wait as well.
        Task_sleep(kSyncSettleTicks);
        UInt8 detected = 0U;
        syncStatus = readReg(obj, REG_SYNC_DETECT, &detected);
        if (TRLX_SOK == syncStatus) {
            // Copies the two detected polarity bits into bits 5:4 and leaves the timing bits 1:0
            // alone. With 0x42 from 1080p50 embedded sync and a detected value of 3, the register
            // becomes 0x72. The copy persists, so the next mode command starts from these
            // polarities.
            obj->syncPolarityReg = SyncPolDetected::set(obj->syncPolarityReg, SyncDetectBits::get(detected));
            syncStatus = writeReg(obj, REG_SYNC_POLARITY, obj->syncPolarityReg);
        }
    }
    // A timing or InfoFrame error takes precedence over a sync error, since it occurred first.
    return firstFailure(status, syncStatus);
}

// Dispatches one command; the caller must hold the handle's lock. Commands that take a record
// reject NULL before using it, while start and stop ignore cmdArgs.
Int32 control(Jorv_Sii9022aObj *obj, UInt32 cmd, Ptr cmdArgs)
{
    switch (cmd) {
    case TRLX_CMD_START:
        return outputOn(obj);
    case TRLX_CMD_STOP:
        return outputOff(obj);
    case JORV_VIDENC_CMD_SET_MODE:
        if (NULL == cmdArgs) {
            JORV_ERRPRINT("EBADARGS: NULL mode record\n");
            return TRLX_EBADARGS;
        }
        {
            Jorv_SiI9022aModeParams mode; /* read once */
            memcpy(&mode, cmdArgs, sizeof(mode));
            return setMode(obj, &mode);
        }
    case JORV_SII9022A_CMD_GET_CHIP_ID:
        if (NULL == cmdArgs) {
            JORV_ERRPRINT("EBADARGS: NULL chip id record\n");
            return TRLX_EBADARGS;
        }
        // Without a completed set-up the identification bytes may never have been read, so the
        // command fails and leaves the caller's record unchanged.
        if (1U != obj->deviceState) {
            return TRLX_EFAIL;
        }
        memcpy(cmdArgs, &obj->hdmiChipid, sizeof(Jorv_HdmiChipId));
        return TRLX_SOK;
    case JORV_SII9022A_CMD_QUERY_HPD:
        if (NULL == cmdArgs) {
            JORV_ERRPRINT("EBADARGS: NULL hot-plug record\n");
            return TRLX_EBADARGS;
        }
        return queryHpd(obj, static_cast<Jorv_SiI9022aHpdPrms *>(cmdArgs));
    case JORV_SII9022A_CMD_SET_PARAMS: {
        if (NULL == cmdArgs) {
            System_printf("Sii9022A: Null Pointer\n");
            return TRLX_EBADARGS;
        }
        // The value is read once into a local, so the value that is checked is also the value that
        // is stored.
        const UInt32 fmt = static_cast<const Jorv_SiI9022aPrms *>(cmdArgs)->outputFormat;
        if (fmt >= JORV_SII9022A_MAX_FORMAT) {
            System_printf("Sii9022A: Wrong output Type\n");
            return TRLX_EINVALID_PARAMS;
        }
        // Nothing is sent to the chip here. The new format reaches the output and InfoFrame
        // registers with the next set-mode command.
        obj->prms.outputFormat = fmt;
        return TRLX_SOK;
    }
    case JORV_SII9022A_CMD_GET_PARAMS:
        if (NULL == cmdArgs) {
            System_printf("Sii9022A: Null Pointer\n");
            return TRLX_EBADARGS;
        }
        static_cast<Jorv_SiI9022aPrms *>(cmdArgs)->outputFormat = obj->prms.outputFormat;
        return TRLX_SOK;
    default:
        return TRLX_EUNSUPPORTED_CMD;
    }
}

constexpr TRLX_DrvOps kDrvOps = {JORV_DRVID_SII9022A, Jorv_hdmi9022aCreate, Jorv_hdmi9022aDelete,
                                  Jorv_hdmi9022aControl, NULL, NULL, NULL, NULL};

} // namespace

Int32 Jorv_hdmi9022aInit(void)
{
    static const Char *const kFile = "sii9022a/src/jorvdrv_sii9022a";
    Jorv_DrvInitStep step = JORV_DRV_INIT_DONE;
    const Int32 status = Jorv_drvInit(&gJorvSii9022aCommonObj, &gJorvSii9022aCommonObj.glock,
                                      &gJorvSii9022aCommonObj.trlvDrvOps, &kDrvOps, &step);
    // Only a missing lock or a failed registration is printed; any other failure is reported
    // through the return value alone.
    if ((JORV_DRV_INIT_NO_LOCK == step) || (JORV_DRV_INIT_NO_REGISTER == step)) {
        Jorv_printf(" ERROR %s:%s:%d !!!\n", kFile, "Jorv_hdmi9022aInit", __LINE__);
    }
    return status;
}

Tdrv_Handle Jorv_hdmi9022aCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                                 const TRLX_DrvCbParams *tdmCbParams)
{
    (void)tdmCbParams;
    // Without a status record there is nowhere to report a reason, so the call ends before any
    // other argument is looked at.
    if (NULL == createStatusArgs) {
        return NULL;
    }
    Jorv_VideoEncoderCreateStatus *status = static_cast<Jorv_VideoEncoderCreateStatus *>(createStatusArgs);
    /* Checked and kept from one copy of the host's record. */
    Jorv_VideoEncoderCreateParams args;
    if (TRLX_SOK != Jorv_drvCreateArgs(JORV_DRVID_SII9022A, drvId, instanceId, createArgs, &args)) {
        JORV_ERRPRINT("EBADARGS: wrong driver or instance id, or no create record\n");
        status->retVal = TRLX_EBADARGS;
        return NULL;
    }
    // Checked before a pool entry is taken, so a bad bus or address does not use up a handle and
    // needs no clean-up.
    if ((args.deviceI2cInstId >= JORV_DEVICE_MAX_I2C_INST) || !Jorv_deviceI2cAddrIsValid(args.deviceI2cAddr)) {
        JORV_ERRPRINT("EINVALID_PARAMS: I2C bus %u address 0x%x\n", static_cast<unsigned>(args.deviceI2cInstId),
                      static_cast<unsigned>(args.deviceI2cAddr));
        status->retVal = TRLX_EINVALID_PARAMS;
        return NULL;
    }
    Jorv_Sii9022aObj *obj = Jorv_drvPoolAlloc(gJorvSii9022aCommonObj.glock, gJorvSii9022aCommonObj.sii9022aObj);
    if (NULL == obj) {
        JORV_ERRPRINT("EALLOC: no free transmitter handle\n");
        status->retVal = TRLX_EALLOC;
        return NULL;
    }

    // The fields from here to the polarity value must be set before setUpChip, which takes the bus
    // address from createArgs and writes inBusCfg and syncCfgReg to the chip.
    obj->createArgs = args;
    obj->prms.outputFormat = JORV_SII9022A_HDMI_RGB;
    if (JORV_VIDEO_ENCODER_EMBEDDED_SYNC == args.syncMode) {
        obj->syncCfgReg = kSyncCfgEmbedded;
        obj->inBusCfg = kInBusEmbedded;
    } else {
        obj->syncCfgReg = kSyncCfgExternal;
        obj->inBusCfg = kInBusExternal;
    }
    // Bit 4 is overwritten with the requested clock edge whichever starting value was chosen: 0x60
    // and 0x70 both end as 0x60 for clkEdge 0 and as 0x70 for any other value.
    obj->inBusCfg = InBusClkEdge::set(obj->inBusCfg, (0U != args.clkEdge) ? 1U : 0U);
    obj->syncPolarityReg = kSyncPolarityInit;

    /* A chip that does not answer shows later: chip id and commands fail. */
    setUpChip(obj);
    status->retVal = TRLX_SOK;
    return obj;
}

// Returns the handle to the pool under the shared lock and reports an unknown handle as an error.
// No register is written here, so callers that want the output off send the stop command first.
Int32 Jorv_hdmi9022aDelete(Tdrv_Handle handle, Ptr deleteArgs)
{
    (void)deleteArgs;
    const Int32 status = Jorv_drvPoolDelete(gJorvSii9022aCommonObj.glock, gJorvSii9022aCommonObj.sii9022aObj, handle);
    if (TRLX_SOK != status) {
        JORV_ERRPRINT("EBADARGS: not a transmitter handle\n");
    }
    return status;
}

Int32 Jorv_hdmi9022aControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs)
{
    (void)cmdStatusArgs;
    // The handle is looked up in the pool before it is used, so a NULL or foreign pointer is
    // rejected rather than dereferenced for its lock.
    Jorv_Sii9022aObj *obj = Jorv_drvPoolCreated(gJorvSii9022aCommonObj.sii9022aObj, handle);
    if (NULL == obj) {
        JORV_ERRPRINT("EBADARGS: not an open transmitter handle\n");
        return TRLX_EBADARGS;
    }
    // Held until the function returns, so the read-modify-write sequences and the register copies
    // in the handle are not interleaved with another command on the same handle.
    Tarnos_SemLock lock(obj->lock);
    return control(obj, cmd, cmdArgs);
}
