/*
 * External video decoders and receivers (four-channel decoder 0x400,
 * digitizer 0x401, HDMI receiver 0x402): create and control records and the
 * command codes the host sends them.
 *
 * Records are argument blocks of the host command protocol: little-endian,
 * in the order given; pointers are 32-bit addresses used as they are.
 */
#ifndef JORV_VIDEODECODER_H
#define JORV_VIDEODECODER_H

#include <stddef.h>

#include "trlx.h"

/* ------------------------------------------------------------------------ */
/* Command codes                                                             */
/* ------------------------------------------------------------------------ */

/* Common to video decoders and receivers (0x10060005..7 are not assigned). */
#define JORV_VIDDEC_CMD_GET_CHIP_ID (JORV_VIDDEC_CMD_BASE + 0x0000U)
#define JORV_VIDDEC_CMD_RESET (JORV_VIDDEC_CMD_BASE + 0x0001U)
#define JORV_VIDDEC_CMD_SET_VIDEO_MODE (JORV_VIDDEC_CMD_BASE + 0x0002U)
#define JORV_VIDDEC_CMD_GET_VIDEO_STATUS (JORV_VIDDEC_CMD_BASE + 0x0003U)
#define JORV_VIDDEC_CMD_SET_VIDEO_COLOR (JORV_VIDDEC_CMD_BASE + 0x0004U)
#define JORV_VIDDEC_CMD_REG_WRITE (JORV_VIDDEC_CMD_BASE + 0x0008U)
#define JORV_VIDDEC_CMD_REG_READ (JORV_VIDDEC_CMD_BASE + 0x0009U)
/* The four-channel decoder's own. */
#define JORV_QUADEC_CMD_SET_VIDEO_NF (JORV_QUADEC_CMD_BASE + 0x0000U)
#define JORV_QUADEC_CMD_SET_AUDIO_MODE (JORV_QUADEC_CMD_BASE + 0x0001U)

static_assert(JORV_VIDDEC_CMD_GET_CHIP_ID == 0x10060000U && JORV_VIDDEC_CMD_REG_READ == 0x10060009U,
              "decoder command codes");
static_assert(JORV_QUADEC_CMD_SET_VIDEO_NF == 0x10061000U && JORV_QUADEC_CMD_SET_AUDIO_MODE == 0x10061001U,
              "four-channel decoder command codes");

/* Colour control values with a meaning of their own. */
#define JORV_VIDEO_DECODER_DEFAULT (0xFFFFFFFFU)   /* the device's default */
#define JORV_VIDEO_DECODER_NO_CHANGE (0xFFFFFFFEU) /* leave the control as it is */

/* Devices of one kind behind a video port (two decoders cascaded). */
#define JORV_VIDEO_DECODER_MAX_DEVICES (2U)

/* ------------------------------------------------------------------------ */
/* Records                                                                   */
/* ------------------------------------------------------------------------ */

typedef enum : UInt32 {
    JORV_VIDEO_DECODER_VIDEO_SYSTEM_NTSC = 0,
    JORV_VIDEO_DECODER_VIDEO_SYSTEM_PAL = 1,
    JORV_VIDEO_DECODER_VIDEO_SYSTEM_AUTO_DETECT = 2,
    JORV_VIDEO_DECODER_VIDEO_SYSTEM_NONE = 3,
    JORV_VIDEO_DECODER_VIDEO_SYSTEM_MAX = 4
} Jorv_VideoDecoderVideoSystem;

/* Create argument (24 bytes). */
typedef struct {
    UInt32 deviceI2cInstId;                                /* I2C bus, 0 to 3 */
    UInt32 numDevicesAtPort;                               /* devices behind the port (four-channel: 0 to 2) */
    UInt32 deviceI2cAddr[JORV_VIDEO_DECODER_MAX_DEVICES];  /* 7-bit address of device 0 and 1 */
    UInt32 deviceResetGpio[JORV_VIDEO_DECODER_MAX_DEVICES]; /* carried, not interpreted */
} Jorv_VideoDecoderCreateParams;

/* Create status (4 bytes). */
typedef struct {
    Int32 retVal;
} Jorv_VideoDecoderCreateStatus;

/* JORV_VIDDEC_CMD_GET_CHIP_ID argument and status. */
typedef struct {
    UInt32 deviceNum; /* device of the port */
} Jorv_VideoDecoderChipIdParams;

typedef struct {
    UInt32 chipId;
    UInt32 chipRevision;
    UInt32 firmwareVersion;
} Jorv_VideoDecoderChipIdStatus;

/* JORV_VIDDEC_CMD_SET_VIDEO_MODE argument (28 bytes). */
typedef struct {
    UInt32 videoIfMode;            /* bus width towards the video port: 0 8-bit, 1 16-bit, 2 24-bit */
    UInt32 videoDataFormat;        /* TRLX_DataFormat */
    UInt32 standard;               /* TRLX_Standard */
    UInt32 videoCaptureMode;       /* how the video port captures (0..7) */
    UInt32 videoSystem;            /* Jorv_VideoDecoderVideoSystem */
    Int32 videoAutoDetectTimeout;  /* not interpreted by the four-channel decoder or the digitizer */
    UInt32 videoCropEnable;        /* 1: the decoder crops its output */
} Jorv_VideoDecoderVideoModeParams;

/* JORV_VIDDEC_CMD_GET_VIDEO_STATUS argument and status (20 bytes). */
typedef struct {
    UInt32 channelNum; /* four-channel decoder: channel across the port (device = channelNum / 4) */
} Jorv_VideoDecoderVideoStatusParams;

typedef struct {
    UInt32 isVideoDetect; /* 1: a locked signal */
    UInt32 frameWidth;
    UInt32 frameHeight;
    UInt32 frameInterval; /* microseconds */
    UInt32 isInterlaced;
} Jorv_VideoDecoderVideoStatus;

/* JORV_VIDDEC_CMD_SET_VIDEO_COLOR argument (24 bytes); each control takes
 * JORV_VIDEO_DECODER_DEFAULT, JORV_VIDEO_DECODER_NO_CHANGE or the register value. */
typedef struct {
    UInt32 channelNum;
    UInt32 videoBrightness;
    UInt32 videoContrast;
    UInt32 videoSaturation;
    UInt32 videoSharpness;
    UInt32 videoHue;
} Jorv_VideoDecoderColorParams;

/* JORV_VIDDEC_CMD_REG_WRITE / _REG_READ argument (16 bytes). */
typedef struct {
    UInt32 deviceNum;
    UInt32 numRegs;
    UInt8 *regAddr;   /* numRegs register numbers */
    UInt8 *regValue8; /* numRegs values: written from, or read into */
} Jorv_VideoDecoderRegRdWrParams;

/* JORV_QUADEC_CMD_SET_VIDEO_NF argument (16 bytes). */
typedef struct {
    UInt32 channelNum;        /* 0 to 7 across the port */
    UInt32 nfEnable;          /* 0: noise filter off */
    UInt32 colorKillerEnable; /* bit 0: colour killer on */
    UInt32 maxNoise;          /* noise-filter limit, low 8 bits */
} Jorv_QuadecVideoNfParams;

/* JORV_QUADEC_CMD_SET_AUDIO_MODE argument (32 bytes). */
typedef struct {
    UInt32 deviceNum;        /* device whose audio interface is set */
    UInt32 samplingHz;       /* 8000 or 16000 */
    UInt32 masterModeEnable; /* bit 0: the device drives the audio serial clocks */
    UInt32 dspModeEnable;    /* bit 0: DSP mode */
    UInt32 ulawEnable;       /* bit 0: mu-law coding */
    UInt32 cascadeStage;     /* 0 to 3 */
    UInt32 audioVolume;      /* 0 to 15, every device of the port */
    UInt32 tdmChannelNum;    /* 0, 2, 3, 4; other values: one slot */
} Jorv_QuadecAudioModeParams;

static_assert(sizeof(Jorv_VideoDecoderVideoSystem) == 4, "video system is a 32-bit value");
static_assert(sizeof(Jorv_VideoDecoderCreateParams) == 24, "Jorv_VideoDecoderCreateParams layout");
static_assert(offsetof(Jorv_VideoDecoderCreateParams, numDevicesAtPort) == 4, "Jorv_VideoDecoderCreateParams layout");
static_assert(offsetof(Jorv_VideoDecoderCreateParams, deviceI2cAddr) == 8, "Jorv_VideoDecoderCreateParams layout");
static_assert(offsetof(Jorv_VideoDecoderCreateParams, deviceResetGpio) == 16, "Jorv_VideoDecoderCreateParams layout");
static_assert(sizeof(Jorv_VideoDecoderCreateStatus) == 4, "Jorv_VideoDecoderCreateStatus layout");
static_assert(sizeof(Jorv_VideoDecoderChipIdParams) == 4, "Jorv_VideoDecoderChipIdParams layout");
static_assert(sizeof(Jorv_VideoDecoderChipIdStatus) == 12, "Jorv_VideoDecoderChipIdStatus layout");
static_assert(offsetof(Jorv_VideoDecoderChipIdStatus, chipRevision) == 4, "Jorv_VideoDecoderChipIdStatus layout");
static_assert(offsetof(Jorv_VideoDecoderChipIdStatus, firmwareVersion) == 8, "Jorv_VideoDecoderChipIdStatus layout");
static_assert(sizeof(Jorv_VideoDecoderVideoModeParams) == 28, "Jorv_VideoDecoderVideoModeParams layout");
static_assert(offsetof(Jorv_VideoDecoderVideoModeParams, videoDataFormat) == 4, "Jorv_VideoDecoderVideoModeParams layout");
static_assert(offsetof(Jorv_VideoDecoderVideoModeParams, standard) == 8, "Jorv_VideoDecoderVideoModeParams layout");
static_assert(offsetof(Jorv_VideoDecoderVideoModeParams, videoCaptureMode) == 12, "Jorv_VideoDecoderVideoModeParams layout");
static_assert(offsetof(Jorv_VideoDecoderVideoModeParams, videoSystem) == 16, "Jorv_VideoDecoderVideoModeParams layout");
static_assert(offsetof(Jorv_VideoDecoderVideoModeParams, videoAutoDetectTimeout) == 20,
              "Jorv_VideoDecoderVideoModeParams layout");
static_assert(offsetof(Jorv_VideoDecoderVideoModeParams, videoCropEnable) == 24, "Jorv_VideoDecoderVideoModeParams layout");
static_assert(sizeof(Jorv_VideoDecoderVideoStatusParams) == 4, "Jorv_VideoDecoderVideoStatusParams layout");
static_assert(sizeof(Jorv_VideoDecoderVideoStatus) == 20, "Jorv_VideoDecoderVideoStatus layout");
static_assert(offsetof(Jorv_VideoDecoderVideoStatus, frameWidth) == 4, "Jorv_VideoDecoderVideoStatus layout");
static_assert(offsetof(Jorv_VideoDecoderVideoStatus, frameHeight) == 8, "Jorv_VideoDecoderVideoStatus layout");
static_assert(offsetof(Jorv_VideoDecoderVideoStatus, frameInterval) == 12, "Jorv_VideoDecoderVideoStatus layout");
static_assert(offsetof(Jorv_VideoDecoderVideoStatus, isInterlaced) == 16, "Jorv_VideoDecoderVideoStatus layout");
static_assert(sizeof(Jorv_VideoDecoderColorParams) == 24, "Jorv_VideoDecoderColorParams layout");
static_assert(offsetof(Jorv_VideoDecoderColorParams, videoBrightness) == 4, "Jorv_VideoDecoderColorParams layout");
static_assert(offsetof(Jorv_VideoDecoderColorParams, videoContrast) == 8, "Jorv_VideoDecoderColorParams layout");
static_assert(offsetof(Jorv_VideoDecoderColorParams, videoSaturation) == 12, "Jorv_VideoDecoderColorParams layout");
static_assert(offsetof(Jorv_VideoDecoderColorParams, videoSharpness) == 16, "Jorv_VideoDecoderColorParams layout");
static_assert(offsetof(Jorv_VideoDecoderColorParams, videoHue) == 20, "Jorv_VideoDecoderColorParams layout");
static_assert(sizeof(Jorv_VideoDecoderRegRdWrParams) == 16, "Jorv_VideoDecoderRegRdWrParams layout");
static_assert(offsetof(Jorv_VideoDecoderRegRdWrParams, numRegs) == 4, "Jorv_VideoDecoderRegRdWrParams layout");
static_assert(offsetof(Jorv_VideoDecoderRegRdWrParams, regAddr) == 8, "Jorv_VideoDecoderRegRdWrParams layout");
static_assert(offsetof(Jorv_VideoDecoderRegRdWrParams, regValue8) == 12, "Jorv_VideoDecoderRegRdWrParams layout");
static_assert(sizeof(Jorv_QuadecVideoNfParams) == 16, "Jorv_QuadecVideoNfParams layout");
static_assert(offsetof(Jorv_QuadecVideoNfParams, nfEnable) == 4, "Jorv_QuadecVideoNfParams layout");
static_assert(offsetof(Jorv_QuadecVideoNfParams, colorKillerEnable) == 8, "Jorv_QuadecVideoNfParams layout");
static_assert(offsetof(Jorv_QuadecVideoNfParams, maxNoise) == 12, "Jorv_QuadecVideoNfParams layout");
static_assert(sizeof(Jorv_QuadecAudioModeParams) == 32, "Jorv_QuadecAudioModeParams layout");
static_assert(offsetof(Jorv_QuadecAudioModeParams, samplingHz) == 4, "Jorv_QuadecAudioModeParams layout");
static_assert(offsetof(Jorv_QuadecAudioModeParams, masterModeEnable) == 8, "Jorv_QuadecAudioModeParams layout");
static_assert(offsetof(Jorv_QuadecAudioModeParams, dspModeEnable) == 12, "Jorv_QuadecAudioModeParams layout");
static_assert(offsetof(Jorv_QuadecAudioModeParams, ulawEnable) == 16, "Jorv_QuadecAudioModeParams layout");
static_assert(offsetof(Jorv_QuadecAudioModeParams, cascadeStage) == 20, "Jorv_QuadecAudioModeParams layout");
static_assert(offsetof(Jorv_QuadecAudioModeParams, audioVolume) == 24, "Jorv_QuadecAudioModeParams layout");
static_assert(offsetof(Jorv_QuadecAudioModeParams, tdmChannelNum) == 28, "Jorv_QuadecAudioModeParams layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes (checked whole by the proxy)                            */
/* ------------------------------------------------------------------------ */

inline constexpr TRLX_CmdRecordSizes JORV_VIDEO_DECODER_CMD_RECORD_SIZES[] = {
    {JORV_VIDDEC_CMD_GET_CHIP_ID, sizeof(Jorv_VideoDecoderChipIdParams), sizeof(Jorv_VideoDecoderChipIdStatus)},
    {JORV_VIDDEC_CMD_SET_VIDEO_MODE, sizeof(Jorv_VideoDecoderVideoModeParams), 0U},
    {JORV_VIDDEC_CMD_GET_VIDEO_STATUS, sizeof(Jorv_VideoDecoderVideoStatusParams),
     sizeof(Jorv_VideoDecoderVideoStatus)},
    {JORV_VIDDEC_CMD_SET_VIDEO_COLOR, sizeof(Jorv_VideoDecoderColorParams), 0U},
    {JORV_VIDDEC_CMD_REG_WRITE, sizeof(Jorv_VideoDecoderRegRdWrParams), 0U},
    {JORV_VIDDEC_CMD_REG_READ, sizeof(Jorv_VideoDecoderRegRdWrParams), 0U},
    {JORV_QUADEC_CMD_SET_VIDEO_NF, sizeof(Jorv_QuadecVideoNfParams), 0U},
    {JORV_QUADEC_CMD_SET_AUDIO_MODE, sizeof(Jorv_QuadecAudioModeParams), 0U},
};
inline constexpr TRLX_CreateRecordSizes JORV_VIDEO_DECODER_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_QUADEC, sizeof(Jorv_VideoDecoderCreateParams), sizeof(Jorv_VideoDecoderCreateStatus)},
    {JORV_DRVID_DIGITOR, sizeof(Jorv_VideoDecoderCreateParams), sizeof(Jorv_VideoDecoderCreateStatus)},
    {JORV_DRVID_SII9135, sizeof(Jorv_VideoDecoderCreateParams), sizeof(Jorv_VideoDecoderCreateStatus)},
};
inline constexpr TRLX_FamilyRecordSizes JORV_VIDEO_DECODER_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_VIDEO_DECODER_CMD_RECORD_SIZES, JORV_VIDEO_DECODER_CREATE_RECORD_SIZES);

#endif
