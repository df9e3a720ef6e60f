/*
 * External video encoders (HDMI transmitter 0x500): create records, the
 * encoder command family and the shared encoder enumerations.
 *
 * Records are argument blocks of the host command protocol: little-endian,
 * in the order given. The transmitter's own records and commands
 * (JORV_SII9022A_CMD_BASE) belong to its driver.
 */
#ifndef JORV_VIDEOENCODER_H
#define JORV_VIDEOENCODER_H

#include <stddef.h>

#include "jorv_videoDecoder.h"
#include "trlx.h"

/* 0x10070000 itself is not assigned. */
#define JORV_VIDENC_CMD_SET_MODE (JORV_VIDENC_CMD_BASE + 0x0001U)
static_assert(JORV_VIDENC_CMD_SET_MODE == 0x10070001U, "encoder command codes");

typedef enum : UInt32 {
    JORV_VIDEO_ENCODER_MODE_NTSC = 0,
    JORV_VIDEO_ENCODER_MODE_PAL = 1,
    JORV_VIDEO_ENCODER_MODE_1080P_60 = 2,
    JORV_VIDEO_ENCODER_MODE_720P_60 = 3,
    JORV_VIDEO_ENCODER_MODE_1080I_60 = 4,
    JORV_VIDEO_ENCODER_MODE_1080P_30 = 5,
    JORV_VIDEO_ENCODER_MAX_MODE = 6
} Jorv_VideoEncoderOutputModeId;

typedef enum : UInt32 {
    JORV_VIDEO_ENCODER_EXTERNAL_SYNC = 0,
    JORV_VIDEO_ENCODER_EMBEDDED_SYNC = 1,
    JORV_VIDEO_ENCODER_MAX_SYNC = 2
} Jorv_VideoEncoderSyncMode;

/* Create argument (24 bytes). */
typedef struct {
    UInt32 deviceI2cInstId;
    UInt32 deviceI2cAddr;           /* 7-bit address */
    UInt32 inpClk;                  /* input pixel clock */
    UInt32 hdmiHotPlugGpioIntrLine; /* interrupt line of the hot-plug input */
    UInt32 syncMode;                /* Jorv_VideoEncoderSyncMode */
    UInt32 clkEdge;                 /* input clock edge selection */
} Jorv_VideoEncoderCreateParams;

/* Create status: the create's result (4 bytes). */
typedef struct {
    Int32 retVal;
} Jorv_VideoEncoderCreateStatus;

/* Chip identification, as the decoders report it (12 bytes). */
typedef Jorv_VideoDecoderChipIdStatus Jorv_VideoEncoderChipId;

/* Mode and sync of an encoder, one byte each (2 bytes); offered for the
 * host's use, no driver of this firmware takes it. */
typedef struct {
    UInt8 ouputMode; /* Jorv_VideoEncoderOutputModeId */
    UInt8 syncMode;  /* Jorv_VideoEncoderSyncMode */
} Jorv_VideoEncoderConfigParams;

static_assert(sizeof(Jorv_VideoEncoderOutputModeId) == 4 && sizeof(Jorv_VideoEncoderSyncMode) == 4,
              "encoder enumerations are 32-bit values");
static_assert(sizeof(Jorv_VideoEncoderCreateParams) == 24, "Jorv_VideoEncoderCreateParams layout");
static_assert(offsetof(Jorv_VideoEncoderCreateParams, deviceI2cAddr) == 4, "Jorv_VideoEncoderCreateParams layout");
static_assert(offsetof(Jorv_VideoEncoderCreateParams, inpClk) == 8, "Jorv_VideoEncoderCreateParams layout");
static_assert(offsetof(Jorv_VideoEncoderCreateParams, hdmiHotPlugGpioIntrLine) == 12,
              "Jorv_VideoEncoderCreateParams layout");
static_assert(offsetof(Jorv_VideoEncoderCreateParams, syncMode) == 16, "Jorv_VideoEncoderCreateParams layout");
static_assert(offsetof(Jorv_VideoEncoderCreateParams, clkEdge) == 20, "Jorv_VideoEncoderCreateParams layout");
static_assert(sizeof(Jorv_VideoEncoderCreateStatus) == 4, "Jorv_VideoEncoderCreateStatus layout");
static_assert(sizeof(Jorv_VideoEncoderChipId) == 12, "Jorv_VideoEncoderChipId layout");
static_assert(sizeof(Jorv_VideoEncoderConfigParams) == 2, "Jorv_VideoEncoderConfigParams layout");
static_assert(offsetof(Jorv_VideoEncoderConfigParams, syncMode) == 1, "Jorv_VideoEncoderConfigParams layout");

#endif
