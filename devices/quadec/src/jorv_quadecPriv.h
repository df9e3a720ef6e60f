/*
 * Four-channel video decoder driver internals: the driver and handle
 * objects, the device's register protocol and the programming sequences.
 */
#ifndef JORV_QUADECPRIV_H
#define JORV_QUADECPRIV_H

#include "devices/quadec/src/jorv_quadec.h"
#include "tarnos/tarnos_regaccess.h"
#include "jorv_videoDecoder.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

#define JORV_QUADEC_MAX_HANDLES (4U)
#define JORV_QUADEC_CH_PER_DEVICE (4U)
#define JORV_QUADEC_MAX_CHANNELS (JORV_QUADEC_CH_PER_DEVICE * JORV_VIDEO_DECODER_MAX_DEVICES)
#define JORV_QUADEC_MAX_I2C_INST (4U)

#define JORV_QUADEC_OBJ_FREE (0U)
#define JORV_QUADEC_OBJ_CREATED (1U)

/* ------------------------------------------------------------------------ */
/* Device registers                                                          */
/* ------------------------------------------------------------------------ */

enum : UInt8 {
    QUADEC_REG_STATUS0 = 0x00U,
    QUADEC_REG_STATUS1 = 0x01U,
    QUADEC_REG_REVISION = 0x04U,
    QUADEC_REG_FW_HI = 0x05U,
    QUADEC_REG_FW_LO = 0x06U,
    QUADEC_REG_CHIPID_HI = 0x08U,
    QUADEC_REG_CHIPID_LO = 0x09U,
    QUADEC_REG_STD_DETECT = 0x0CU,
    QUADEC_REG_STD_SELECT = 0x0DU,
    QUADEC_REG_0E = 0x0EU,
    QUADEC_REG_BRIGHTNESS = 0x10U,
    QUADEC_REG_CONTRAST = 0x11U,
    QUADEC_REG_SATURATION = 0x13U,
    QUADEC_REG_HUE = 0x14U,
    QUADEC_REG_19 = 0x19U,
    QUADEC_REG_NF_LIMIT = 0x5CU,
    QUADEC_REG_NF_CTRL = 0x5DU,
    QUADEC_REG_60 = 0x60U,
    QUADEC_REG_88 = 0x88U,
    QUADEC_REG_89 = 0x89U,
    QUADEC_REG_8B = 0x8BU,
    QUADEC_REG_AE = 0xAEU,
    QUADEC_REG_AF = 0xAFU,
    QUADEC_REG_OUT_FMT = 0xB0U,
    QUADEC_REG_OUT_OPT = 0xB1U,
    QUADEC_REG_OUT_ENABLE = 0xB2U,
    QUADEC_REG_BA = 0xBAU,
    QUADEC_REG_AUD_RATE = 0xC0U,
    QUADEC_REG_AUD_VOL1 = 0xC1U,
    QUADEC_REG_AUD_VOL2 = 0xC2U,
    QUADEC_REG_AUD_MODE = 0xC3U,
    QUADEC_REG_AUD_SLOTS = 0xC4U,
    QUADEC_REG_AUD_CASCADE = 0xC8U,
    QUADEC_REG_D5 = 0xD5U,
    QUADEC_REG_VBUS_DATA = 0xE0U,
    QUADEC_REG_VBUS_DATA_INC = 0xE1U,
    QUADEC_REG_VBUS_ADDR0 = 0xE8U,
    QUADEC_REG_VBUS_ADDR1 = 0xE9U,
    QUADEC_REG_VBUS_ADDR2 = 0xEAU,
    QUADEC_REG_WR_SEL = 0xFEU,
    QUADEC_REG_RD_SEL = 0xFFU
};

/* Register 0x00: bits 1 and 2 (with 0x01 bit 7) = locked; bit 5 = 50 Hz. */
typedef Jorv_RegField<1, 2> QUADEC_STATUS0_LOCK;
typedef Jorv_RegField<5, 1> QUADEC_STATUS0_50HZ;
typedef Jorv_RegField<7, 1> QUADEC_STATUS1_LOCK;
typedef Jorv_RegField<0, 3> QUADEC_STD_DETECT;
/* Register 0xB0: output format and multiplexing. */
typedef Jorv_RegField<6, 2> QUADEC_OUT_FMT_INTERLEAVE;
typedef Jorv_RegField<4, 2> QUADEC_OUT_FMT_CHANNELS;
typedef Jorv_RegField<3, 1> QUADEC_OUT_FMT_16BIT;
typedef Jorv_RegField<2, 1> QUADEC_OUT_FMT_CASCADE;
typedef Jorv_RegField<0, 2> QUADEC_OUT_FMT_RESOLUTION;
/* Register 0xB2: output port enables. */
#define QUADEC_OUT_ENABLE_BITS (0x05U)
#define QUADEC_OUT_ENABLE_OFF (0x20U)
/* Register 0xB1: output options. */
#define QUADEC_OUT_OPT_BASE (0x10U)
#define QUADEC_OUT_OPT_CROP (0x40U)
#define QUADEC_OUT_OPT_PIXMUX (0x06U)
#define QUADEC_OUT_OPT_EMBEDDED (0x01U)
/* Register 0x5D. */
#define QUADEC_NF_CTRL_BASE (0x08U)
#define QUADEC_NF_CTRL_COLOR_KILLER (0x10U)
#define QUADEC_NF_CTRL_NF_OFF (0x01U)
/* Register 0xC3. */
#define QUADEC_AUD_MODE_BASE (0x40U)
#define QUADEC_AUD_MODE_MASTER (0x20U)
#define QUADEC_AUD_MODE_DSP (0x10U)
#define QUADEC_AUD_MODE_SINGLE (0x08U)
#define QUADEC_AUD_MODE_ULAW (0x04U)

#define QUADEC_WR_SEL_ALL (0x0FU)
#define QUADEC_REG_0E_VALUE (0xFFU) /* written with every mode */
#define QUADEC_BA_VALUE (0x01U)     /* the last write of a mode, per device */
typedef Jorv_RegField<0, 2> QUADEC_AUD_CASCADE_STAGE;
typedef Jorv_RegField<0, 4> QUADEC_AUD_VOLUME;
#define QUADEC_AUD_VOLUME_BOTH_NIBBLES (0x11U)
#define QUADEC_AUD_RATE_8K (0x02U)
#define QUADEC_AUD_RATE_16K (0x00U)
#define QUADEC_AUD_SLOTS_DEFAULT (1U)
#define QUADEC_COLOR_DEFAULT (0x80U)

/* Indirect (VBUS) addresses. */
#define QUADEC_VBUS_CTRL_ADDR (0xB00060U)
#define QUADEC_VBUS_PATCH_ADDR (0x400000U)
#define QUADEC_VBUS_ADDR_MASK (0xFFFFFFU)
#define QUADEC_CTRL_LOADING (0x01U) /* control byte: patch being loaded */
#define QUADEC_CTRL_RUNNING (0x02U) /* control byte: patch running */

/* Waits (ticks). */
#define QUADEC_PATCH_START_WAIT (300U)
#define QUADEC_MODE_WAIT (20U)
#define QUADEC_STATUS_POLL_WAIT (100U)
#define QUADEC_STATUS_POLLS (5U)

/* Capture modes and bus width of the mode record (the video port's values). */
#define QUADEC_CAPT_MODE_SINGLE_CH_EMB_SYNC (0U)
#define QUADEC_CAPT_MODE_PIXEL_MUX (2U)
#define QUADEC_CAPT_MODE_LINE_MUX_SPLIT (7U)
#define QUADEC_VIDEO_IF_MODE_16BIT (1U)

/* ------------------------------------------------------------------------ */
/* Device support data (opaque images)                                       */
/* ------------------------------------------------------------------------ */

#define JORV_QUADEC_PATCH_SIZE (11176U)
#define JORV_QUADEC_PATCH_CHUNK (256U)
#define JORV_QUADEC_VBUS_SET_ENTRIES (62U) /* 61 writes and the terminator */
#define JORV_QUADEC_VBUS_SET_END (0xFFFFFFU)

typedef struct {
    UInt8 bytes[JORV_QUADEC_PATCH_SIZE];
} Jorv_QuadecPatchImage;

typedef struct {
    UInt32 addr;  /* low 24 bits used; all ones ends the set */
    UInt32 value; /* low 8 bits used */
} Jorv_QuadecVbusAddrValue;

extern const Jorv_QuadecPatchImage gJorv_quadecPatch;
extern const Jorv_QuadecVbusAddrValue gJorv_quadecVbusAddrValueSet[JORV_QUADEC_VBUS_SET_ENTRIES];

/* ------------------------------------------------------------------------ */
/* Objects                                                                   */
/* ------------------------------------------------------------------------ */

typedef struct {
    UInt32 state;    /* JORV_QUADEC_OBJ_FREE / _CREATED */
    UInt32 handleId; /* index in the pool */
    Semaphore_Handle lock;
    Jorv_VideoDecoderVideoModeParams videoModeParams; /* the last accepted mode */
    Jorv_VideoDecoderCreateParams createArgs;
} Jorv_QuadecObj;

typedef struct {
    TRLX_DrvOps trlvDrvOps;
    Semaphore_Handle lock;
    Jorv_QuadecObj quadecObj[JORV_QUADEC_MAX_HANDLES];
} Jorv_QuadecCommonObj;

extern Jorv_QuadecCommonObj gJorv_quadecCommonObj;

/* ------------------------------------------------------------------------ */
/* Driver operations                                                         */
/* ------------------------------------------------------------------------ */

Tdrv_Handle Jorv_quadecCreate(UInt32 drvId, UInt32 instanceId, Ptr createArgs, Ptr createStatusArgs,
                              const TRLX_DrvCbParams *tdmCbParams);
Int32 Jorv_quadecDelete(Tdrv_Handle handle, Ptr deleteArgs);
Int32 Jorv_quadecControl(Tdrv_Handle handle, UInt32 cmd, Ptr cmdArgs, Ptr cmdStatusArgs);

/* ------------------------------------------------------------------------ */
/* Programming sequences: called with the handle lock held and with records  */
/* the control operation has checked and copied.                             */
/* ------------------------------------------------------------------------ */

Int32 Jorv_quadecSelectWrite(Jorv_QuadecObj *pObj, UInt32 devId);
Int32 Jorv_quadecVbusWrite(Jorv_QuadecObj *pObj, UInt32 devId, UInt32 vbusAddr, UInt8 val, UInt32 len);
Int32 Jorv_quadecReset(Jorv_QuadecObj *pObj);
Int32 Jorv_quadecSetVideoMode(Jorv_QuadecObj *pObj, const Jorv_VideoDecoderVideoModeParams *pPrm);
Int32 Jorv_quadecGetVideoStatus(Jorv_QuadecObj *pObj, const Jorv_VideoDecoderVideoStatusParams *pPrm,
                                Jorv_VideoDecoderVideoStatus *pStatus);
Int32 Jorv_quadecGetChipId(Jorv_QuadecObj *pObj, const Jorv_VideoDecoderChipIdParams *pPrm,
                           Jorv_VideoDecoderChipIdStatus *pStatus);
Int32 Jorv_quadecOutputEnable(Jorv_QuadecObj *pObj, Bool enable);
Int32 Jorv_quadecSetVideoNf(Jorv_QuadecObj *pObj, const Jorv_QuadecVideoNfParams *pPrm);
Int32 Jorv_quadecSetAudioMode(Jorv_QuadecObj *pObj, const Jorv_QuadecAudioModeParams *pPrm);
Int32 Jorv_quadecSetVideoColor(Jorv_QuadecObj *pObj, const Jorv_VideoDecoderColorParams *pPrm);
void Jorv_quadecSetExtendedSettings(Jorv_QuadecObj *pObj);
void Jorv_quadecSetIndirectRegisters(Jorv_QuadecObj *pObj);

/* The I2C address of device devId of the handle's port. */
static inline UInt32 Jorv_quadecDevAddr(const Jorv_QuadecObj *pObj, UInt32 devId)
{
    return pObj->createArgs.deviceI2cAddr[devId]; /* checked whole at create */
}

#endif
