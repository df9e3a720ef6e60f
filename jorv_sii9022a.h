/*
 * HDMI transmitter (driver id 0x500): the host-facing command codes and
 * records of its own commands. The create record is the encoder create
 * record of the external video device interface.
 *
 * Records are argument blocks of the host command protocol: 32-bit fields,
 * little-endian, in the order given.
 */
#ifndef JORV_SII9022A_H
#define JORV_SII9022A_H

#include <stddef.h>

#include "jorv_videoEncoder.h"
#include "trlx.h"

/* JORV_VIDENC_CMD_SET_MODE (jorv_videoEncoder.h) takes Jorv_SiI9022aModeParams. */

#define JORV_SII9022A_CMD_GET_CHIP_ID (JORV_SII9022A_CMD_BASE + 0x0000U)
#define JORV_SII9022A_CMD_QUERY_HPD (JORV_SII9022A_CMD_BASE + 0x0001U)
#define JORV_SII9022A_CMD_SET_PARAMS (JORV_SII9022A_CMD_BASE + 0x0002U)
#define JORV_SII9022A_CMD_GET_PARAMS (JORV_SII9022A_CMD_BASE + 0x0003U)
static_assert(JORV_VIDENC_CMD_SET_MODE == 0x10070001U, "transmitter command codes");
static_assert(JORV_SII9022A_CMD_GET_CHIP_ID == 0x10071000U, "transmitter command codes");
static_assert(JORV_SII9022A_CMD_GET_PARAMS == 0x10071003U, "transmitter command codes");

/* Output format of the transmitter. */
typedef enum : UInt32 {
    JORV_SII9022A_HDMI_RGB = 0,
    JORV_SII9022A_HDMI_YUV444 = 1,
    JORV_SII9022A_HDMI_YUV422 = 2,
    JORV_SII9022A_DVI_RGB = 3, /* DVI: no InfoFrame */
    JORV_SII9022A_MAX_FORMAT = 4
} Jorv_Sii9022AOutputFormat;

/* JORV_SII9022A_CMD_GET_CHIP_ID (out, 16 bytes): the chip's identification
 * registers as read at create. */
typedef struct {
    UInt32 deviceId;        /* register 0x1B */
    UInt32 deviceProdRevId; /* register 0x1C */
    UInt32 tpiRevId;        /* register 0x1D */
    UInt32 hdcpRevTpi;      /* register 0x30 */
} Jorv_HdmiChipId;

/* JORV_SII9022A_CMD_QUERY_HPD (out, 12 bytes): bits 0, 1 and 2 of the
 * interrupt status register, each kept in place (0/1, 0/2, 0/4). */
typedef struct {
    UInt32 hpdEvtPending;
    UInt32 busError;
    UInt32 hpdStatus;
} Jorv_SiI9022aHpdPrms;

/* JORV_SII9022A_CMD_SET_PARAMS (in) / _GET_PARAMS (out), 4 bytes. */
typedef struct {
    UInt32 outputFormat; /* Jorv_Sii9022AOutputFormat */
} Jorv_SiI9022aPrms;

/* JORV_VIDENC_CMD_SET_MODE (in), 4 bytes. */
typedef struct {
    UInt32 standard; /* TRLX_Standard */
} Jorv_SiI9022aModeParams;

static_assert(sizeof(Jorv_Sii9022AOutputFormat) == 4, "output format travels in 32 bits");
static_assert(sizeof(Jorv_HdmiChipId) == 16, "Jorv_HdmiChipId layout");
static_assert(offsetof(Jorv_HdmiChipId, deviceId) == 0, "Jorv_HdmiChipId layout");
static_assert(offsetof(Jorv_HdmiChipId, deviceProdRevId) == 4, "Jorv_HdmiChipId layout");
static_assert(offsetof(Jorv_HdmiChipId, tpiRevId) == 8, "Jorv_HdmiChipId layout");
static_assert(offsetof(Jorv_HdmiChipId, hdcpRevTpi) == 12, "Jorv_HdmiChipId layout");
static_assert(sizeof(Jorv_SiI9022aHpdPrms) == 12, "Jorv_SiI9022aHpdPrms layout");
static_assert(offsetof(Jorv_SiI9022aHpdPrms, hpdEvtPending) == 0, "Jorv_SiI9022aHpdPrms layout");
static_assert(offsetof(Jorv_SiI9022aHpdPrms, busError) == 4, "Jorv_SiI9022aHpdPrms layout");
static_assert(offsetof(Jorv_SiI9022aHpdPrms, hpdStatus) == 8, "Jorv_SiI9022aHpdPrms layout");
static_assert(sizeof(Jorv_SiI9022aPrms) == 4, "Jorv_SiI9022aPrms layout");
static_assert(offsetof(Jorv_SiI9022aPrms, outputFormat) == 0, "Jorv_SiI9022aPrms layout");
static_assert(sizeof(Jorv_SiI9022aModeParams) == 4, "Jorv_SiI9022aModeParams layout");
static_assert(offsetof(Jorv_SiI9022aModeParams, standard) == 0, "Jorv_SiI9022aModeParams layout");

/* ------------------------------------------------------------------------ */
/* Host-record sizes (checked whole by the proxy)                            */
/* ------------------------------------------------------------------------ */

inline constexpr TRLX_CmdRecordSizes JORV_SII9022A_CMD_RECORD_SIZES[] = {
    {JORV_VIDENC_CMD_SET_MODE, sizeof(Jorv_SiI9022aModeParams), 0U},
    {JORV_SII9022A_CMD_GET_CHIP_ID, sizeof(Jorv_HdmiChipId), 0U},
    {JORV_SII9022A_CMD_QUERY_HPD, sizeof(Jorv_SiI9022aHpdPrms), 0U},
    {JORV_SII9022A_CMD_SET_PARAMS, sizeof(Jorv_SiI9022aPrms), 0U},
    {JORV_SII9022A_CMD_GET_PARAMS, sizeof(Jorv_SiI9022aPrms), 0U},
};
inline constexpr TRLX_CreateRecordSizes JORV_SII9022A_CREATE_RECORD_SIZES[] = {
    {JORV_DRVID_SII9022A, sizeof(Jorv_VideoEncoderCreateParams), sizeof(Jorv_VideoEncoderCreateStatus)},
};
inline constexpr TRLX_FamilyRecordSizes JORV_SII9022A_RECORD_SIZES =
    TRLX_familyRecordSizes(JORV_SII9022A_CMD_RECORD_SIZES, JORV_SII9022A_CREATE_RECORD_SIZES);

#endif
