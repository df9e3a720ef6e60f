/*
 * I2C bus driver: the SoC's I2C controllers as bus masters.
 *
 * Up to four controller instances (MAVO_i2cInit), each opened by up to four
 * users (MAVO_i2cCreate). A transfer moves bytes in one direction, with or
 * without start and stop conditions, interrupt-driven or polled. Every wait
 * is bounded; a failed transfer leaves the controller re-initialised.
 *
 * The controller's registers are 16 bits wide at 32-bit-aligned offsets; the
 * driver reaches them through the 32-bit accessors and uses the low 16 bits.
 */
#ifndef JORV_I2C_H
#define JORV_I2C_H

#include "tarnos/tarnos_regaccess.h"
#include "tarnos/tarnos.h"
#include "trlx.h"

/* ------------------------------------------------------------------------ */
/* Controller registers (offsets in the controller's block)                  */
/* ------------------------------------------------------------------------ */

enum : UInt32 {
    I2C_REVNB_LO = 0x00U,
    I2C_REVNB_HI = 0x04U,
    I2C_SYSC = 0x10U,
    I2C_EOI = 0x20U,
    I2C_IRQSTATUS_RAW = 0x24U,
    I2C_IRQSTATUS = 0x28U,
    I2C_IRQENABLE_SET = 0x2CU,
    I2C_IRQENABLE_CLR = 0x30U,
    I2C_WE = 0x34U,
    I2C_DMARXENABLE_SET = 0x38U,
    I2C_DMATXENABLE_SET = 0x3CU,
    I2C_DMARXENABLE_CLR = 0x40U,
    I2C_DMATXENABLE_CLR = 0x44U,
    I2C_DMARXWAKE_EN = 0x48U,
    I2C_DMATXWAKE_EN = 0x4CU,
    I2C_IE = 0x84U,
    I2C_STAT = 0x88U,
    I2C_SYSS = 0x90U,
    I2C_BUF = 0x94U,
    I2C_CNT = 0x98U,
    I2C_DATA = 0x9CU,
    I2C_CON = 0xA4U,
    I2C_OA = 0xA8U,
    I2C_SA = 0xACU,
    I2C_PSC = 0xB0U,
    I2C_SCLL = 0xB4U,
    I2C_SCLH = 0xB8U,
    I2C_SYSTEST = 0xBCU,
    I2C_BUFSTAT = 0xC0U,
    I2C_OA1 = 0xC4U,
    I2C_OA2 = 0xC8U,
    I2C_OA3 = 0xCCU,
    I2C_ACTOA = 0xD0U,
    I2C_SBLOCK = 0xD4U,
    I2C_REGS_SIZE = 0x100U
};

/* I2C_STAT and I2C_IE bits (status bits clear by writing 1). */
enum : UInt32 {
    I2C_STAT_AL = 0x0001U,   /* arbitration lost */
    I2C_STAT_NACK = 0x0002U, /* no acknowledge */
    I2C_STAT_ARDY = 0x0004U, /* register access ready: transfer finished */
    I2C_STAT_RRDY = 0x0008U, /* receive data ready */
    I2C_STAT_XRDY = 0x0010U, /* transmit data ready */
    I2C_STAT_XUDF = 0x0400U, /* transmit underflow */
    I2C_STAT_ROVR = 0x0800U, /* receive overrun */
    I2C_STAT_BB = 0x1000U,   /* bus busy */
    I2C_STAT_RDR = 0x2000U,  /* receive draining */
    I2C_STAT_XDR = 0x4000U,  /* transmit draining */
    I2C_STAT_ALL = 0xFFFFU
};

/* I2C_CON bits. */
enum : UInt32 {
    I2C_CON_EN = 0x8000U,  /* controller enable */
    I2C_CON_MST = 0x0400U, /* master */
    I2C_CON_TRX = 0x0200U, /* transmitter */
    I2C_CON_XSA = 0x0100U, /* 10-bit slave address */
    I2C_CON_STP = 0x0002U, /* stop condition */
    I2C_CON_STT = 0x0001U  /* start condition */
};

/* I2C_BUF: clear the receive / transmit FIFO. */
enum : UInt32 { I2C_BUF_RXFIFO_CLR = 0x4000U, I2C_BUF_TXFIFO_CLR = 0x0040U };
/* I2C_SYSC soft reset, I2C_SYSS reset done. */
enum : UInt32 { I2C_SYSC_SRST = 0x0002U, I2C_SYSC_RUN = 0x0215U, I2C_SYSS_RDONE = 0x0001U };
/* The controller's own address (the instance's i2cOwnAddr is not applied). */
enum : UInt32 { I2C_OWN_ADDRESS = 0xCCU };

/* ------------------------------------------------------------------------ */
/* Limits and waits                                                          */
/* ------------------------------------------------------------------------ */

#define I2C_NUM_INSTANCES (4U)
#define I2C_NUM_OPENS (4U)            /* handles per instance */
#define I2C_MAX_BUF_LEN (65536U)
#define I2C_MAX_BUS_FREQ_KHZ (400U)
#define I2C_RESET_POLLS (1000U)       /* 1-tick rounds waiting for the soft reset */
#define I2C_WAIT_ROUNDS (5000U)       /* 1-tick rounds: bus busy, status, controller lock */
#define I2C_IRQ_MAX_ROUNDS (1000U)    /* status rounds of one interrupt */
/* A transfer's completion is never waited for without end: a request for an
 * endless wait waits this many ticks. */
#define I2C_XFER_MAX_WAIT_TICKS (100U)

/* ------------------------------------------------------------------------ */
/* Types                                                                     */
/* ------------------------------------------------------------------------ */

typedef enum : UInt32 {
    I2C_OPMODE_POLLED = 0,
    I2C_OPMODE_INTERRUPT = 1,
    I2C_OPMODE_DMA = 2 /* refused */
} MAVO_I2cOpMode;

typedef enum : UInt32 {
    I2C_DELETED = 0,
    I2C_CREATED = 1,
    I2C_OPENED = 2,
    I2C_CLOSED = 3
} MAVO_I2cState;

typedef struct {
    UInt32 opMode;       /* MAVO_I2cOpMode */
    UInt32 isMasterMode;
    UInt32 is10BitAddr;
    UInt32 i2cBusFreq;   /* bus clock, kHz, 1 to 400 */
    UInt32 i2cOwnAddr;
    UInt32 i2cRegs;      /* address of the controller's register block */
    UInt32 i2cIntNum;    /* interrupt number */
} MAVO_I2cInitParams;

typedef struct {
    UInt32 i2cRegs;
    UInt32 intNum;
    UInt32 isMasterMode;
    UInt32 opMode;
    UInt32 i2cBusFreq;
    UInt32 is10BitAddr;
    UInt32 i2cOwnAddr;
    UInt32 repeatMode;   /* not used */
    UInt32 instanceId;
    UInt32 state;        /* MAVO_I2cState */
    UInt32 numOpens;
    UInt32 pendingState; /* not used */
    Semaphore_Handle sem;           /* instance lock: open and close */
    Semaphore_Handle devBusySem;    /* controller lock: one transfer at a time */
    Semaphore_Handle completionSem; /* posted by the interrupt handler */
    Hwi_Handle hwiHandle;
    volatile Int32 currError;       /* error bits gathered by the interrupt handler */
    UInt32 currFlags;
    UInt8 *volatile currBuffer;
    volatile UInt32 currBufferLen;  /* bytes still to move */
} MAVO_I2cInstObj;

typedef struct {
    Ptr callBack; /* not used */
    Ptr appData;  /* not used */
    MAVO_I2cInstObj *pi2cInstHandle; /* NULL: free */
} MAVO_I2cDriverObject;

typedef MAVO_I2cDriverObject *MAVO_I2cHandle;

typedef struct {
    UInt8 slaveAddr;
    UInt8 *buffer;
    UInt32 bufLen;  /* 1 to 65,536 */
    UInt32 flags;   /* MAVO_I2C_* */
    UInt32 timeout; /* ticks for the interrupt-driven completion; TARNOS_WAIT_FOREVER is bounded */
    Ptr param;      /* not used */
} MAVO_I2cXferParams;

/* Transfer flags. */
#define MAVO_I2C_READ (0x001U)
#define MAVO_I2C_WRITE (0x002U)
#define MAVO_I2C_MASTER (0x004U)
#define MAVO_I2C_START (0x010U)
#define MAVO_I2C_STOP (0x020U)
#define MAVO_I2C_IGNORE_BUS_BUSY (0x100U)
#define MAVO_I2C_IGNORE_NACK (0x200U)

/* ------------------------------------------------------------------------ */
/* Functions                                                                 */
/* ------------------------------------------------------------------------ */

/* Initialises instance numInstance (0 to 3): 0, TRLX_EBADARGS, TRLX_EALLOC,
 * TRLX_EDEVICE_INUSE while the instance is open. */
Int32 MAVO_i2cInit(UInt32 numInstance, const MAVO_I2cInitParams *initParams);
/* Opens the instance: a handle, or NULL. */
MAVO_I2cHandle MAVO_i2cCreate(UInt32 instanceId);
/* 0, TRLX_EBADARGS (handle without instance), TRLX_EINVALID_PARAMS (NULL). */
Int32 MAVO_i2cDelete(MAVO_I2cHandle handle);
/* 0; TRLX_EFAIL no acknowledge; I2C_ERR_TIMEOUT; I2C_ERR_BUS; TRLX_EBADARGS;
 * TRLX_ETIMEOUT for a zero time-out; the polled mode reports failures as 1. */
Int32 MAVO_i2cTransfer(MAVO_I2cHandle handle, const MAVO_I2cXferParams *xfer);
/* 0 when the 7-bit address acknowledges, 1 otherwise. Takes no lock: only
 * for an open instance on which no transfer can run. */
Int32 MAVO_i2cProbe(UInt32 instanceId, UInt8 slaveAddr);

/* The instance and handle objects (tests and diagnostics read them). */
extern MAVO_I2cInstObj gMavoI2cInstObj[I2C_NUM_INSTANCES];
extern MAVO_I2cDriverObject gMavoI2cDrvObj[I2C_NUM_INSTANCES * I2C_NUM_OPENS];

#endif
