/*
 * VPDMA descriptor builders, client registers and register overlays.
 */
#include "hal/vpdma/jorvhal_vpdma.h"

#include <string.h>

#include "trlx.h"

/* Set by JorvHal_vpdmaInit (jorvhal_vpdmaList.cpp), read by the descriptor
 * builders and the client registers here. */
UInt32 gJorvHal_vpdmaBaseAddress = JORVHAL_VPDMA_BASE_ADDRESS;
// Register addresses are turned into offsets by subtracting this base, both in the block-set
// config descriptor for the MMR destination and in the overlay headers. It must hold its final
// value before either is built, because the offset is stored in the descriptor memory and does not
// follow a later change of the base.
UInt32 gJorvHal_jorvBaseAddress = JORVHAL_JORV_BASE_ADDRESS;

/* One row per channel number: the channel, its client control register, memory type. */
const Vpdma_ChannelInfo VpdmaChannelInfo[JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS] = {
    /*   0 */ {(JorvHal_VpdmaChannel)0, JORVHAL_VPDMA_PRI_LUMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /*   1 */ {(JorvHal_VpdmaChannel)1, JORVHAL_VPDMA_PRI_CHROMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /*   2 */ {(JorvHal_VpdmaChannel)2, JORVHAL_VPDMA_PRI_FLD1_LUMA_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*   3 */ {(JorvHal_VpdmaChannel)3, JORVHAL_VPDMA_PRI_FLD1_CHROMA_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*   4 */ {(JorvHal_VpdmaChannel)4, JORVHAL_VPDMA_PRI_FLD2_LUMA_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*   5 */ {(JorvHal_VpdmaChannel)5, JORVHAL_VPDMA_PRI_FLD2_CHROMA_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*   6 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*   7 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*   8 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*   9 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  10 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  11 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  12 */ {(JorvHal_VpdmaChannel)12, JORVHAL_VPDMA_PRI_MV0_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  13 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  14 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  15 */ {(JorvHal_VpdmaChannel)15, JORVHAL_VPDMA_PRI_MV_OUT_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  16 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  17 */ {(JorvHal_VpdmaChannel)17, JORVHAL_VPDMA_WB0_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  18 */ {(JorvHal_VpdmaChannel)18, JORVHAL_VPDMA_AUX_LUMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /*  19 */ {(JorvHal_VpdmaChannel)19, JORVHAL_VPDMA_AUX_CHROMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /*  20 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  21 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  22 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  23 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  24 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  25 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  26 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  27 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  28 */ {(JorvHal_VpdmaChannel)28, JORVHAL_VPDMA_WB1_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  29 */ {(JorvHal_VpdmaChannel)29, JORVHAL_VPDMA_GRPX0_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  30 */ {(JorvHal_VpdmaChannel)30, JORVHAL_VPDMA_GRPX1_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  31 */ {(JorvHal_VpdmaChannel)31, JORVHAL_VPDMA_GRPX2_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  32 */ {(JorvHal_VpdmaChannel)32, JORVHAL_VPDMA_STENCIL0_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  33 */ {(JorvHal_VpdmaChannel)33, JORVHAL_VPDMA_STENCIL1_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  34 */ {(JorvHal_VpdmaChannel)34, JORVHAL_VPDMA_STENCIL2_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  35 */ {(JorvHal_VpdmaChannel)35, JORVHAL_VPDMA_GRPX0_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  36 */ {(JorvHal_VpdmaChannel)36, JORVHAL_VPDMA_GRPX1_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  37 */ {(JorvHal_VpdmaChannel)37, JORVHAL_VPDMA_GRPX2_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  38 */ {(JorvHal_VpdmaChannel)38, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  39 */ {(JorvHal_VpdmaChannel)39, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  40 */ {(JorvHal_VpdmaChannel)40, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  41 */ {(JorvHal_VpdmaChannel)41, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  42 */ {(JorvHal_VpdmaChannel)42, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  43 */ {(JorvHal_VpdmaChannel)43, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  44 */ {(JorvHal_VpdmaChannel)44, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  45 */ {(JorvHal_VpdmaChannel)45, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  46 */ {(JorvHal_VpdmaChannel)46, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  47 */ {(JorvHal_VpdmaChannel)47, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  48 */ {(JorvHal_VpdmaChannel)48, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  49 */ {(JorvHal_VpdmaChannel)49, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  50 */ {(JorvHal_VpdmaChannel)50, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  51 */ {(JorvHal_VpdmaChannel)51, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  52 */ {(JorvHal_VpdmaChannel)52, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  53 */ {(JorvHal_VpdmaChannel)53, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  54 */ {(JorvHal_VpdmaChannel)54, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  55 */ {(JorvHal_VpdmaChannel)55, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  56 */ {(JorvHal_VpdmaChannel)56, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  57 */ {(JorvHal_VpdmaChannel)57, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  58 */ {(JorvHal_VpdmaChannel)58, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  59 */ {(JorvHal_VpdmaChannel)59, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  60 */ {(JorvHal_VpdmaChannel)60, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  61 */ {(JorvHal_VpdmaChannel)61, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  62 */ {(JorvHal_VpdmaChannel)62, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  63 */ {(JorvHal_VpdmaChannel)63, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  64 */ {(JorvHal_VpdmaChannel)64, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  65 */ {(JorvHal_VpdmaChannel)65, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  66 */ {(JorvHal_VpdmaChannel)66, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  67 */ {(JorvHal_VpdmaChannel)67, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  68 */ {(JorvHal_VpdmaChannel)68, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  69 */ {(JorvHal_VpdmaChannel)69, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  70 */ {(JorvHal_VpdmaChannel)70, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  71 */ {(JorvHal_VpdmaChannel)71, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  72 */ {(JorvHal_VpdmaChannel)72, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  73 */ {(JorvHal_VpdmaChannel)73, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  74 */ {(JorvHal_VpdmaChannel)74, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  75 */ {(JorvHal_VpdmaChannel)75, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  76 */ {(JorvHal_VpdmaChannel)76, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  77 */ {(JorvHal_VpdmaChannel)77, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  78 */ {(JorvHal_VpdmaChannel)78, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  79 */ {(JorvHal_VpdmaChannel)79, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  80 */ {(JorvHal_VpdmaChannel)80, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  81 */ {(JorvHal_VpdmaChannel)81, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  82 */ {(JorvHal_VpdmaChannel)82, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  83 */ {(JorvHal_VpdmaChannel)83, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  84 */ {(JorvHal_VpdmaChannel)84, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  85 */ {(JorvHal_VpdmaChannel)85, JORVHAL_VPDMA_VIP0_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  86 */ {(JorvHal_VpdmaChannel)86, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  87 */ {(JorvHal_VpdmaChannel)87, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  88 */ {(JorvHal_VpdmaChannel)88, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  89 */ {(JorvHal_VpdmaChannel)89, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  90 */ {(JorvHal_VpdmaChannel)90, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  91 */ {(JorvHal_VpdmaChannel)91, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  92 */ {(JorvHal_VpdmaChannel)92, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  93 */ {(JorvHal_VpdmaChannel)93, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  94 */ {(JorvHal_VpdmaChannel)94, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  95 */ {(JorvHal_VpdmaChannel)95, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  96 */ {(JorvHal_VpdmaChannel)96, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  97 */ {(JorvHal_VpdmaChannel)97, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  98 */ {(JorvHal_VpdmaChannel)98, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /*  99 */ {(JorvHal_VpdmaChannel)99, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 100 */ {(JorvHal_VpdmaChannel)100, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 101 */ {(JorvHal_VpdmaChannel)101, JORVHAL_VPDMA_VIP0_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 102 */ {(JorvHal_VpdmaChannel)102, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 103 */ {(JorvHal_VpdmaChannel)103, JORVHAL_VPDMA_VIP0_LO_UV_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 104 */ {(JorvHal_VpdmaChannel)104, JORVHAL_VPDMA_VIP0_UP_Y_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 105 */ {(JorvHal_VpdmaChannel)105, JORVHAL_VPDMA_VIP0_UP_UV_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 106 */ {(JorvHal_VpdmaChannel)106, JORVHAL_VPDMA_VIP0_LO_Y_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 107 */ {(JorvHal_VpdmaChannel)107, JORVHAL_VPDMA_VIP0_UP_Y_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 108 */ {(JorvHal_VpdmaChannel)108, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 109 */ {(JorvHal_VpdmaChannel)109, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 110 */ {(JorvHal_VpdmaChannel)110, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 111 */ {(JorvHal_VpdmaChannel)111, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 112 */ {(JorvHal_VpdmaChannel)112, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 113 */ {(JorvHal_VpdmaChannel)113, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 114 */ {(JorvHal_VpdmaChannel)114, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 115 */ {(JorvHal_VpdmaChannel)115, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 116 */ {(JorvHal_VpdmaChannel)116, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 117 */ {(JorvHal_VpdmaChannel)117, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 118 */ {(JorvHal_VpdmaChannel)118, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 119 */ {(JorvHal_VpdmaChannel)119, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 120 */ {(JorvHal_VpdmaChannel)120, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 121 */ {(JorvHal_VpdmaChannel)121, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 122 */ {(JorvHal_VpdmaChannel)122, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 123 */ {(JorvHal_VpdmaChannel)123, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 124 */ {(JorvHal_VpdmaChannel)124, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 125 */ {(JorvHal_VpdmaChannel)125, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 126 */ {(JorvHal_VpdmaChannel)126, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 127 */ {(JorvHal_VpdmaChannel)127, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 128 */ {(JorvHal_VpdmaChannel)128, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 129 */ {(JorvHal_VpdmaChannel)129, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 130 */ {(JorvHal_VpdmaChannel)130, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 131 */ {(JorvHal_VpdmaChannel)131, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 132 */ {(JorvHal_VpdmaChannel)132, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 133 */ {(JorvHal_VpdmaChannel)133, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 134 */ {(JorvHal_VpdmaChannel)134, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 135 */ {(JorvHal_VpdmaChannel)135, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 136 */ {(JorvHal_VpdmaChannel)136, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 137 */ {(JorvHal_VpdmaChannel)137, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 138 */ {(JorvHal_VpdmaChannel)138, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 139 */ {(JorvHal_VpdmaChannel)139, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 140 */ {(JorvHal_VpdmaChannel)140, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 141 */ {(JorvHal_VpdmaChannel)141, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 142 */ {(JorvHal_VpdmaChannel)142, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 143 */ {(JorvHal_VpdmaChannel)143, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 144 */ {(JorvHal_VpdmaChannel)144, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 145 */ {(JorvHal_VpdmaChannel)145, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 146 */ {(JorvHal_VpdmaChannel)146, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 147 */ {(JorvHal_VpdmaChannel)147, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 148 */ {(JorvHal_VpdmaChannel)148, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 149 */ {(JorvHal_VpdmaChannel)149, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 150 */ {(JorvHal_VpdmaChannel)150, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 151 */ {(JorvHal_VpdmaChannel)151, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 152 */ {(JorvHal_VpdmaChannel)152, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 153 */ {(JorvHal_VpdmaChannel)153, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 154 */ {(JorvHal_VpdmaChannel)154, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 155 */ {(JorvHal_VpdmaChannel)155, JORVHAL_VPDMA_VIP1_ANC_A_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 156 */ {(JorvHal_VpdmaChannel)156, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 157 */ {(JorvHal_VpdmaChannel)157, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 158 */ {(JorvHal_VpdmaChannel)158, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 159 */ {(JorvHal_VpdmaChannel)159, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 160 */ {(JorvHal_VpdmaChannel)160, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 161 */ {(JorvHal_VpdmaChannel)161, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 162 */ {(JorvHal_VpdmaChannel)162, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 163 */ {(JorvHal_VpdmaChannel)163, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 164 */ {(JorvHal_VpdmaChannel)164, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 165 */ {(JorvHal_VpdmaChannel)165, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 166 */ {(JorvHal_VpdmaChannel)166, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 167 */ {(JorvHal_VpdmaChannel)167, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 168 */ {(JorvHal_VpdmaChannel)168, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 169 */ {(JorvHal_VpdmaChannel)169, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 170 */ {(JorvHal_VpdmaChannel)170, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 171 */ {(JorvHal_VpdmaChannel)171, JORVHAL_VPDMA_VIP1_ANC_B_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 172 */ {(JorvHal_VpdmaChannel)172, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 173 */ {(JorvHal_VpdmaChannel)173, JORVHAL_VPDMA_VIP1_LO_UV_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 174 */ {(JorvHal_VpdmaChannel)174, JORVHAL_VPDMA_VIP1_UP_Y_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 175 */ {(JorvHal_VpdmaChannel)175, JORVHAL_VPDMA_VIP1_UP_UV_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 176 */ {(JorvHal_VpdmaChannel)176, JORVHAL_VPDMA_VIP1_LO_Y_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 177 */ {(JorvHal_VpdmaChannel)177, JORVHAL_VPDMA_VIP1_UP_Y_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 178 */ {(JorvHal_VpdmaChannel)178, JORVHAL_VPDMA_NF_RD_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 179 */ {(JorvHal_VpdmaChannel)179, JORVHAL_VPDMA_NF_WR_LUMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 180 */ {(JorvHal_VpdmaChannel)180, JORVHAL_VPDMA_NF_WR_CHROMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 181 */ {(JorvHal_VpdmaChannel)181, JORVHAL_VPDMA_NF_PREV_LUMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 182 */ {(JorvHal_VpdmaChannel)182, JORVHAL_VPDMA_NF_PREV_CHROMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 183 */ {JORVHAL_VPDMA_CHANNEL_INVALID, 0u, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 184 */ {(JorvHal_VpdmaChannel)184, JORVHAL_VPDMA_VBI_SD_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 185 */ {(JorvHal_VpdmaChannel)185, JORVHAL_VPDMA_WB2_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 186 */ {(JorvHal_VpdmaChannel)186, JORVHAL_VPDMA_BP0_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 187 */ {(JorvHal_VpdmaChannel)187, JORVHAL_VPDMA_BP1_CSTAT, JORVHAL_VPDMA_MT_NONTILEDMEM, 0u},
    /* 188 */ {(JorvHal_VpdmaChannel)188, JORVHAL_VPDMA_SEC0_LUMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 189 */ {(JorvHal_VpdmaChannel)189, JORVHAL_VPDMA_SEC0_CHROMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 190 */ {(JorvHal_VpdmaChannel)190, JORVHAL_VPDMA_SEC1_LUMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
    /* 191 */ {(JorvHal_VpdmaChannel)191, JORVHAL_VPDMA_SEC1_CHROMA_CSTAT, JORVHAL_VPDMA_MT_TILEDMEM, 0u},
};

namespace {

// The type field sits in word 3 of data, control and config descriptors alike, so the builders of
// all three kinds share this one accessor.
typedef JorvHal_VpdmaDescType DescType;

// Descriptors are handled as arrays of 32-bit words, so w[n] is the word at byte offset 4n. The
// data descriptor builders address words 0 to 7, the control and config builders words 0 to 3.
inline UInt32 *descWords(Ptr memPtr) { return static_cast<UInt32 *>(memPtr); }

/* Word 3 of a data descriptor, only the fields the builders name; the rest kept. */
UInt32 dataWord3(UInt32 w3, UInt32 channel, UInt32 nextChannel, UInt32 memType, UInt32 direction,
                 UInt32 priority)
{
    // Each set call replaces one field in the value passed in and returns the result. The inbound
    // and outbound builders pass the word already in memory and then settle the remaining bits
    // themselves, while the region builder passes 0 and starts clean.
    w3 = DescType::set(w3, JORVHAL_VPDMA_DESC_TYPE_DATA);
    w3 = JorvHal_VpdmaDdChannel::set(w3, channel);
    w3 = JorvHal_VpdmaDdNextChannel::set(w3, nextChannel);
    // The memory type is cut to one bit, so 1 and 3 both give 1, and 2 gives 0.
    w3 = JorvHal_VpdmaDdMemType::set(w3, memType & 1u);
    w3 = JorvHal_VpdmaDdDirection::set(w3, direction);
    // Three bits of the priority survive, giving 0 to 7. A value of 9 would be stored as 1, not
    // capped at 7.
    w3 = JorvHal_VpdmaDdPriority::set(w3, priority & 7u);
    return w3;
}

// Puts the format, stride and flag fields into word 0 and hands the word back without storing it.
// The field id is left as it came in w0: the inbound builder relies on that to keep it, and the
// outbound builder clears it afterwards.
UInt32 dataWord0(UInt32 w0, UInt32 dataType, UInt32 lineStride, UInt32 lineSkip, UInt32 notify, UInt32 is1DMem)
{
    w0 = JorvHal_VpdmaDdDataType::set(w0, dataType);
    w0 = JorvHal_VpdmaDdLineStride::set(w0, lineStride);
    // One skip value serves both the odd and the even lines. It is cut to three bits, so a caller
    // cannot give the two kinds of line different skips through these builders.
    w0 = JorvHal_VpdmaDdOddSkip::set(w0, lineSkip & 7u);
    w0 = JorvHal_VpdmaDdEvenSkip::set(w0, lineSkip & 7u);
    w0 = JorvHal_VpdmaDdNotify::set(w0, notify & 1u);
    // This flag is compared with 1, unlike notify, which is masked. A value of 3 therefore gives 0
    // here but would give 1 for notify.
    w0 = JorvHal_VpdmaDdOneD::set(w0, (1u == is1DMem) ? 1u : 0u);
    w0 = JorvHal_VpdmaDdRsvd1::set(w0, 0u);
    return w0;
}

// Turns a byte size into the count of hardware units that a length field holds. Bits outside the
// mask are dropped first and the shift then rounds down, so a size that is not a whole number of
// units loses its remainder. Callers should pass sizes already padded to a full unit.
inline UInt32 sizeIn16(UInt32 bytes)
{
    return (bytes & JORVHAL_VPDMA_SIZE_MOD_MASK) >> JORVHAL_VPDMA_SIZE_UNIT_SHIFT;
}

/* A control descriptor: type and code in word 3, every other bit 0. */
UInt32 *ctrlDesc(Ptr memPtr, UInt32 ctrlType)
{
    JORV_assert(NULL != memPtr);
    UInt32 *w = descWords(memPtr);
    // The memory may still hold an older descriptor. The callers fill in just the words their
    // control code uses, so without this clearing the old contents of the other words would reach
    // the hardware.
    w[0] = 0u;
    w[1] = 0u;
    w[2] = 0u;
    w[3] = DescType::put(JORVHAL_VPDMA_DESC_TYPE_CONTROL) | JorvHal_VpdmaCtlType::put(ctrlType);
    // The caller gets the word pointer back to add its own fields. Word 3 already carries the type
    // and code at this point, so callers must OR into it, while words 0 to 2 are zero and may
    // simply be assigned.
    return w;
}

/* The block rule: a register joins the block when it is the next word
 * (the hardware writes value k at block address + 4k) and the block holds
 * fewer than 28 registers. */
void vpdmaCalcBlockInfo(UInt32 *const *regList, UInt32 numReg, UInt32 *blockSize, UInt32 *numBlockReg)
{
    // Both callers ask for a block only while registers remain, so numReg is at least 1 here and
    // regList[0] exists. The count below starts at 1 for that reason, and a result of at least one
    // register guarantees that the callers' loops move forward.
    JORV_assert(NULL != blockSize);
    JORV_assert(NULL != numBlockReg);
    // The first register needs no test, as it opens the block. The size starts at the header plus
    // four value words, which is enough for one to four registers.
    UInt32 n = 1u;
    UInt32 words = JORVHAL_VPDMA_OVLY_HEADER_WORDS + 4u;
    while (n < numReg && n < JORVHAL_VPDMA_OVLY_MAX_BLOCK_REG) {
        UInt32 prev = Jorv_ptrToAddr(regList[n - 1u]);
        UInt32 cur = Jorv_ptrToAddr(regList[n]);
        // The difference is unsigned, so a pair that wraps past the top of the address range could
        // also show the right step. The cur < prev test ends the block in that case. A repeated
        // register gives a difference of 0 and a descending list a huge one, so both start a new
        // block.
        if (cur - prev != JORVHAL_VPDMA_OVLY_REG_STEP || cur < prev) {
            break;
        }
        // Value space grows four words at a time. With five consecutive registers, the fifth joins
        // when n is 4, which adds four words, so the block takes the header plus 8 words although
        // just 5 hold values. Padding keeps every block a multiple of four words behind its
        // header.
        if (0u == (n % 4u)) {
            words += 4u;
        }
        n++;
    }
    *blockSize = words;
    *numBlockReg = n;
}

/* The line stride is the host's buffer pitch: a misaligned one is refused
 * before the descriptor is touched. */
Bool vpdmaStrideOk(UInt32 lineStride)
{
    // The mask test holds for an alignment that is a power of two. If the alignment were 16, a
    // stride of 1928 would leave 1928 & 15 = 8 and be refused, while 1920 leaves 0 and passes. A
    // stride of 0 passes too.
    if (0u == (lineStride & (JORVHAL_VPDMA_LINE_STRIDE_ALIGN - 1u))) {
        return TRUE;
    }
    (void)JorvHal_vpdmaRefuseStride(lineStride);
    // The error code of the call above is dropped because the builders return the same code
    // themselves. This helper only has to say yes or no.
    return FALSE;
}

} // namespace

// Reports a bad stride and supplies the error code, without testing the stride itself. The caller
// must already have found it misaligned, because this prints and fails for whatever value it is
// given.
Int32 JorvHal_vpdmaRefuseStride(UInt32 lineStride)
{
    JORV_ERRPRINT("EBADARGS: line stride %u is not a multiple of %u\n", (unsigned)lineStride,
                  (unsigned)JORVHAL_VPDMA_LINE_STRIDE_ALIGN);
    // Having one function for both message and code lets a caller refuse a stride with a single
    // return statement.
    return TRLX_EBADARGS;
}

// Builds a descriptor for data read from memory by updating words 0 and 3 in place and overwriting
// words 1 and 4 to 7. Word 2 is not written. Because unnamed bits of words 0 and 3 are carried
// over, the memory must hold defined contents before the first call, and a later call can change
// sizes or formats without losing the field id or address. A misaligned stride returns
// TRLX_EBADARGS with nothing written.
Int32 JorvHal_vpdmaCreateInBoundDataDesc(Ptr memPtr, const JorvHal_VpdmaInDescParams *descInfo)
{
    JORV_assert(NULL != memPtr);
    JORV_assert(NULL != descInfo);
    if (FALSE == vpdmaStrideOk(descInfo->lineStride)) {
        return TRLX_EBADARGS;
    }
    UInt32 *w = descWords(memPtr);
    // The UInt16 casts cut the channel values to 16 bits, so a negative enum value cannot bring
    // its upper sign bits along. Direction 0 marks the descriptor as inbound, and
    // JorvHal_vpdmaRepeatDataDesc later reads that bit to decide whether to keep the field id.
    UInt32 w3 = dataWord3(w[3], (UInt16)descInfo->channel, (UInt16)descInfo->nextChannel, descInfo->memType, 0u,
                          descInfo->priority);
    // These three fields belong to the inbound layout of word 3. Since dataWord3 keeps bits it
    // does not name, they have to be cleared here or values from an earlier descriptor in the same
    // memory would remain.
    w3 = JorvHal_VpdmaDdMosaicMode::set(w3, 0u);
    w3 = JorvHal_VpdmaDdInRsvd2::set(w3, 0u);
    w3 = JorvHal_VpdmaDdBit15::set(w3, 0u);
    w[3] = w3;
    /* The field id (bit 24) and the address stay: the address accessor owns them. */
    w[0] = dataWord0(w[0], descInfo->dataType, descInfo->lineStride, descInfo->lineSkip, descInfo->notify,
                     descInfo->is1DMem);
    // Word 1 holds the size of the transfer, width in the high half and height in the low half. A
    // transfer of 1920 by 1080 gives 0x07800438.
    w[1] = JorvHal_VpdmaDdHigh16::put(descInfo->transWidth) | JorvHal_VpdmaDdLow16::put(descInfo->transHeight);
    // The frame size is kept apart from the transfer size in word 1, so a transfer can cover part
    // of a frame. The start position in word 5 tells where that part begins.
    w[4] = JorvHal_VpdmaDdHigh16::put(descInfo->frameWidth) | JorvHal_VpdmaDdLow16::put(descInfo->frameHeight);
    w[5] = JorvHal_VpdmaDdHigh16::put(descInfo->startX) | JorvHal_VpdmaDdLow16::put(descInfo->startY);
    // Words 6 and 7 carry fields only in the region form of the inbound descriptor. Clearing them
    // stops blend or transparency settings from an earlier region descriptor from surviving here.
    w[6] = 0u;
    w[7] = 0u;
    return 0;
}

// Builds a descriptor for data written to memory. It sets the lasting properties, such as format,
// stride and channels, but no buffer address: word 2 is left alone and word 4 is zeroed.
// JorvHal_vpdmaRearmOutBoundDesc then fills in the buffer and the record address, so this must run
// first. As with the inbound builder, unnamed bits of words 0 and 3 come from the memory, and a
// bad stride leaves it untouched.
Int32 JorvHal_vpdmaCreateOutBoundDataDesc(Ptr memPtr, const JorvHal_VpdmaOutDescParams *descInfo)
{
    JORV_assert(NULL != memPtr);
    JORV_assert(NULL != descInfo);
    if (FALSE == vpdmaStrideOk(descInfo->lineStride)) {
        return TRLX_EBADARGS;
    }
    UInt32 *w = descWords(memPtr);
    UInt32 w3 = dataWord3(w[3], (UInt16)descInfo->channel, (UInt16)descInfo->nextChannel, descInfo->memType, 1u,
                          descInfo->priority);
    // The outbound layout uses bits 12 to 15 differently from the inbound one, so all four are
    // cleared together. Rearming may later set bit 15 again through its descSkip argument.
    w[3] = JorvHal_VpdmaDdBits15To12::set(w3, 0u);
    UInt32 w0 = dataWord0(w[0], descInfo->dataType, descInfo->lineStride, descInfo->lineSkip, descInfo->notify,
                          descInfo->is1DMem);
    // An outbound descriptor starts with field id 0. This differs from the inbound builder, which
    // keeps the bit for the address accessor.
    w[0] = JorvHal_VpdmaDdFieldId::set(w0, 0u);
    w[1] = 0u;
    w[4] = 0u;
    // The limits are three-bit codes from 0 to 7, not pixel or line counts. Masking keeps a larger
    // value from running into the neighbouring field of word 5.
    w[5] = JorvHal_VpdmaOdMaxWidth::put(descInfo->maxWidth & 7u) | JorvHal_VpdmaOdMaxHeight::put(descInfo->maxHeight & 7u);
    w[6] = 0u;
    w[7] = 0u;
    return 0;
}

// Points an already built outbound descriptor at the next buffer. Words 1, 2, 4 and 5 are
// replaced, while the format, stride, channels and priority from
// JorvHal_vpdmaCreateOutBoundDataDesc stay in words 0 and 3. It can be called again for each new
// buffer, and a null buffer makes the descriptor drop the data instead of writing it.
void JorvHal_vpdmaRearmOutBoundDesc(Ptr memPtr, Ptr bufAddr, UInt32 memType, UInt32 descSkip, Ptr recordAddr,
                                    UInt32 maxWidth, UInt32 maxHeight)
{
    JORV_assert(NULL != memPtr);
    UInt32 *w = descWords(memPtr);
    // The field id is cleared on each rearm, so a descriptor that is used again starts from the
    // same state as a freshly built one.
    w[0] = JorvHal_VpdmaDdFieldId::set(w[0], 0u);
    w[1] = 0u;
    UInt32 w3 = JorvHal_VpdmaDdDirection::set(w[3], 1u);
    // A memType of 1 sets the bit, but 0 does not clear it. A descriptor built with the bit set
    // therefore stays so when rearmed with 0, unless the buffer is null.
    if (1u == memType) {
        w3 = JorvHal_VpdmaDdMemType::set(w3, 1u);
    }
    // This bit is written both ways, so a skip requested for one buffer does not carry over to the
    // next rearm.
    w3 = JorvHal_VpdmaDdBit15::set(w3, (0u != descSkip) ? 1u : 0u);
    UInt32 w4 = 0u;
    // Without a record address word 4 stays 0 here, so the write-descriptor flag is off and no
    // stale address is left. With one, the address is shifted down because put expects a field
    // value. Its bits below SHIFT are lost, so the record must be aligned to that boundary. Those
    // low bits of the word are where the flags live.
    if (NULL != recordAddr) {
        w4 = JorvHal_VpdmaOdWriteDesc::put(1u) |
             JorvHal_VpdmaOdOutDescAddr::put(Jorv_ptrToAddr(recordAddr) >> JorvHal_VpdmaOdOutDescAddr::SHIFT);
    }
    // This has to come after the memType step, because it overrides it: with no buffer the memory
    // type is forced to 0 even when the caller passed 1. The drop flag is ORed in, so a record
    // address given at the same time is still kept.
    if (NULL == bufAddr) {
        w4 |= JorvHal_VpdmaOdDropData::put(1u);
        w3 = JorvHal_VpdmaDdMemType::set(w3, 0u);
    }
    // Words 3 and 4 are put together in locals and stored once, since the null-buffer case can
    // still change both of them after the earlier steps.
    w[3] = w3;
    w[4] = w4;
    w[2] = Jorv_ptrToAddr(bufAddr);
    // Word 5 is rewritten whole, so the limits passed here replace the ones given to the builder.
    w[5] = JorvHal_VpdmaOdMaxHeight::put(maxHeight) | JorvHal_VpdmaOdMaxWidth::put(maxWidth);
}

// Makes a set of descriptors match one finished source while each keeps its own buffer. Word 2 is
// skipped on purpose, as it holds the buffer address. The source must be fully built, and the
// destinations must already hold valid contents in word 2 and, for inbound ones, in the field id
// bit. With no destinations nothing is written and dsts may be null.
void JorvHal_vpdmaRepeatDataDesc(Ptr const *dsts, UInt32 numDsts, const void *src)
{
    JORV_assert(((NULL != dsts) || (0u == numDsts)));
    JORV_assert((NULL != src));
    const UInt32 *s = static_cast<const UInt32 *>(src);
    // For an inbound source, keep selects the field id bit, which belongs to each destination's
    // own buffer. For an outbound source it is 0, so the whole of word 0 is copied and no bit of
    // the destination survives.
    const UInt32 keep = (0u == JorvHal_VpdmaDdDirection::get(s[3])) ? JorvHal_VpdmaDdFieldId::MASK : 0u;
    const UInt32 w0 = s[0] & ~keep;
    for (UInt32 i = 0u; i < numDsts; i++) {
        UInt32 *d = descWords(dsts[i]);
        // The source's field id was removed from w0 above, so the OR brings in the destination's
        // bit alone. Without that removal, a source bit of 1 would be forced on every destination.
        d[0] = w0 | (d[0] & keep);
        d[1] = s[1];
        d[3] = s[3];
        d[4] = s[4];
        d[5] = s[5];
        d[6] = s[6];
        d[7] = s[7];
    }
}

// Records that count words starting at word first have to be copied, in the table later walked by
// JorvHal_vpdmaCopyWordRuns. A range that starts right where the last run ends extends that run.
// Since only the last run is compared, adding ranges in ascending order gives the shortest table.
// First and the merged count must fit in 16 bits. FALSE means the table is full and unchanged.
Bool JorvHal_vpdmaAddWordRun(JorvHal_VpdmaWordRun *runs, UInt32 *numRuns, UInt32 max, UInt32 first, UInt32 count)
{
    JORV_assert((NULL != runs));
    JORV_assert((NULL != numRuns));
    const UInt32 n = *numRuns;
    // With a last run of first 4 and count 3, adding first 7 and count 2 matches 4 + 3 = 7 and
    // gives first 4 and count 5. Adding first 10 instead would open a new run. The n test keeps an
    // empty table from being read at index -1.
    if ((0u != n) && ((static_cast<UInt32>(runs[n - 1u].first) + runs[n - 1u].count) == first)) {
        runs[n - 1u].count = static_cast<UInt16>(runs[n - 1u].count + count);
        return TRUE;
    }
    // The capacity is checked after the merge, so a full table can still take a range that
    // continues its last run.
    if (n >= max) {
        return FALSE;
    }
    runs[n].first = static_cast<UInt16>(first);
    runs[n].count = static_cast<UInt16>(count);
    *numRuns = n + 1u;
    return TRUE;
}

namespace {

/* N words from f into word first of each block. */
template <UInt32 N> void copyWords(Ptr const *dsts, UInt32 numDsts, UInt32 first, const UInt32 *f)
{
    UInt32 v[N]; /* read once: no block's words can change them */
    // The source is read completely before the first block is written. This matters when the
    // source block is also one of the destinations.
    for (UInt32 w = 0u; w < N; w++) {
        v[w] = f[w];
    }
    for (UInt32 i = 0u; i < numDsts; i++) {
        // The word offset is applied to the destination only. The pointer f has already been moved
        // to the same offset in the source by the caller.
        UInt32 *d = descWords(dsts[i]) + first;
        for (UInt32 w = 0u; w < N; w++) {
            d[w] = v[w];
        }
    }
}

/* The longest step of a run copy (one loop a step for all blocks). */
constexpr UInt32 kRunStepWords = 8u;

// Maps a length known at run time to a copyWords instance whose length is a compile-time constant,
// so the inner loops have a fixed count. The length must be 1 to 8.
void copyStep(UInt32 words, Ptr const *dsts, UInt32 numDsts, UInt32 first, const UInt32 *f)
{
    switch (words) {
    case 1u: copyWords<1u>(dsts, numDsts, first, f); break;
    case 2u: copyWords<2u>(dsts, numDsts, first, f); break;
    case 3u: copyWords<3u>(dsts, numDsts, first, f); break;
    case 4u: copyWords<4u>(dsts, numDsts, first, f); break;
    case 5u: copyWords<5u>(dsts, numDsts, first, f); break;
    case 6u: copyWords<6u>(dsts, numDsts, first, f); break;
    case 7u: copyWords<7u>(dsts, numDsts, first, f); break;
    // Meant for a full step of 8 words. A length of 0 would also land here and copy 8 words, but
    // the caller never passes 0, because its loop runs only while words are left.
    default: copyWords<kRunStepWords>(dsts, numDsts, first, f); break;
    }
}

} // namespace

// Copies the listed word ranges from one source block to every destination at the same word
// offsets, leaving all other words of the destinations alone. The runs usually come from
// JorvHal_vpdmaAddWordRun. An empty run table or an empty destination list copies nothing.
void JorvHal_vpdmaCopyWordRuns(Ptr const *dsts, UInt32 numDsts, const void *src, const JorvHal_VpdmaWordRun *runs,
                               UInt32 numRuns)
{
    JORV_assert(((NULL != dsts) || (0u == numDsts)));
    JORV_assert((NULL != src));
    JORV_assert(((NULL != runs) || (0u == numRuns)));
    const UInt32 *const base = static_cast<const UInt32 *>(src);
    for (UInt32 k = 0u; k < numRuns; k++) {
        // A run with a count of 0 gives end equal to first, so the inner loop is not entered.
        const UInt32 end = static_cast<UInt32>(runs[k].first) + runs[k].count;
        // Runs are cut into steps of at most 8 words. A run with first 4 and count 11 has end 15:
        // at w = 4 there are 11 words left and 8 are copied, at w = 12 there are 3 left and 3 are
        // copied, and w = 20 ends the loop.
        for (UInt32 w = runs[k].first; w < end; w += kRunStepWords) {
            const UInt32 left = end - w;
            copyStep((left < kRunStepWords) ? left : kRunStepWords, dsts, numDsts, w, base + w);
        }
    }
}

// Builds an inbound descriptor that also carries blending and transparency settings in words 6 and
// 7. In contrast to JorvHal_vpdmaCreateInBoundDataDesc it starts from zeroed memory, so a buffer
// address or field id set earlier is lost and must be written after this call. The stride test
// comes before the clearing, so a refused call leaves the old descriptor whole.
Int32 JorvHal_vpdmaCreateRegionDataDesc(Ptr memPtr, const JorvHal_VpdmaRegionDataDescParams *descInfo)
{
    JORV_assert(NULL != memPtr);
    JORV_assert(NULL != descInfo);
    if (FALSE == vpdmaStrideOk(descInfo->lineStride)) {
        return TRLX_EBADARGS;
    }
    UInt32 *w = descWords(memPtr);
    // Clears the entire descriptor, including word 2, which nothing below fills in. This is why
    // the helpers for words 3 and 0 are given 0 as the starting value instead of the memory
    // contents.
    memset(w, 0, JORVHAL_VPDMA_DATA_DESC_SIZE);
    w[3] = dataWord3(0u, (UInt16)descInfo->channel, (UInt16)descInfo->nextChannel, descInfo->memType, 0u,
                     descInfo->priority);
    // The two last arguments fix notify and the 1D flag at 0, as the region parameters are not
    // used for either.
    w[0] = dataWord0(0u, descInfo->dataType, descInfo->lineStride, descInfo->lineSkip, 0u, 0u);
    w[1] = JorvHal_VpdmaDdHigh16::put(descInfo->regionWidth) | JorvHal_VpdmaDdLow16::put(descInfo->regionHeight);
    // The frame size is the region size itself, so the region is transferred whole. The start
    // position in word 5 is passed separately.
    w[4] = w[1];
    w[5] = JorvHal_VpdmaDdHigh16::put(descInfo->startX) | JorvHal_VpdmaDdLow16::put(descInfo->startY);
    // The region attribute is split over two words. The bits under JORVHAL_VPDMA_REGION_ATTR_MASK
    // go into word 6, and the part above the shift becomes the transparency enable in word 7, so
    // both places must change together if the attribute layout does.
    w[6] = JorvHal_VpdmaRdRegionPriority::put(descInfo->regionPriority) |
           JorvHal_VpdmaRdRegionAttr::put(descInfo->regionAttr & JORVHAL_VPDMA_REGION_ATTR_MASK) |
           JorvHal_VpdmaRdBbAlpha::put(descInfo->bbAlpha) | JorvHal_VpdmaRdBlendAlpha::put(descInfo->blendAlpha);
    w[7] = JorvHal_VpdmaRdBlendType::put(descInfo->blendType) |
           JorvHal_VpdmaRdEnableTrans::put(descInfo->regionAttr >> JORVHAL_VPDMA_REGION_ATTR_TRANS_SHIFT) |
           JorvHal_VpdmaRdTransMask::put(descInfo->transMask) | JorvHal_VpdmaRdTransColor::put(descInfo->transColor);
    return 0;
}

// Builds the descriptor that makes the hardware load registers or other settings from a payload.
// Word 3 and word 1 are written in full, but word 2 is written just for an indirect payload and
// word 0 just for the block-set class. In the other cases those words keep what the memory held.
// The payload size is given in bytes and converted, while dataSize is stored as passed.
void JorvHal_vpdmaCreateConfigDesc(Ptr memPtr, JorvHal_VpdmaConfigDest dest, JorvHal_VpdmaConfigPayloadType clss,
                                   JorvHal_VpdmaConfigCmdType direct, UInt32 payloadSize, Ptr payloadAddr,
                                   Ptr destAddr, UInt16 dataSize)
{
    JORV_assert(NULL != memPtr);
    JORV_assert((JORVHAL_VPDMA_CCT_INDIRECT == direct) || (JORVHAL_VPDMA_CCT_DIRECT == direct));
    JORV_assert((JORVHAL_VPDMA_CPT_ADDR_DATA_SET == clss) || (JORVHAL_VPDMA_CPT_BLOCK_SET == clss));
    UInt32 *w = descWords(memPtr);
    // The word is assigned, not merged, so nothing of an earlier descriptor survives in it. The
    // payload length is rounded down to whole units by sizeIn16.
    w[3] = DescType::put(JORVHAL_VPDMA_DESC_TYPE_CONFIG) | JorvHal_VpdmaCdDestination::put((UInt32)dest) |
           JorvHal_VpdmaCdClass::put((UInt32)clss) | JorvHal_VpdmaCdDirect::put((UInt32)direct) |
           JorvHal_VpdmaCdPayloadLength::put(sizeIn16(payloadSize));
    w[1] = JorvHal_VpdmaCdDataLength::put(dataSize);
    // For the direct form payloadAddr is ignored, so callers may pass anything there.
    if (JORVHAL_VPDMA_CCT_INDIRECT == direct) {
        // The indirect payload must start on the required alignment. The mask test depends on that
        // alignment being a power of two.
        JORV_assert(0u == (Jorv_ptrToAddr(payloadAddr) & (JORVHAL_CONFIG_PAYLOAD_ADDR_ALIGN - 1u)));
        w[2] = Jorv_ptrToAddr(payloadAddr);
    }
    // A destination address is needed when the payload is one block. For the address-data class
    // destAddr is not looked at.
    if (JORVHAL_VPDMA_CPT_BLOCK_SET == clss) {
        UInt32 addr = Jorv_ptrToAddr(destAddr);
        // Registers are addressed relative to the subsystem base, so a register 0x5000 bytes above
        // the base is stored as 0x5000. An address of 0 is kept out of this branch because it lies
        // below the base and would fail the assert. It reaches the last branch, which stores 0.
        if ((JORVHAL_VPDMA_CONFIG_DEST_MMR == dest) && (0u != addr)) {
            JORV_assert(addr >= gJorvHal_jorvBaseAddress);
            w[0] = addr - gJorvHal_jorvBaseAddress;
        } else if ((JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX0 <= dest) && (JORVHAL_VPDMA_CONFIG_DEST_SC_GRPX2 >= dest) &&
                   (0u != addr)) {
            // For these destinations the address goes in unshifted. The range test relies on the
            // GRPX destinations having consecutive enum values, so a new value placed between them
            // would be treated the same way.
            w[0] = addr;
        } else {
            // Other destinations take the address in hardware units, so the bits below the shift
            // are lost and the address should be a multiple of the unit.
            w[0] = addr >> JORVHAL_VPDMA_SIZE_UNIT_SHIFT;
        }
    }
}

// Writes a filler: a direct block-set config descriptor whose payload length and data length are
// both 0, so it carries no register data. It can take the place of a config descriptor in a list
// without changing the list's layout. Word 2 is left as it was, as it is the payload address of
// the indirect form.
void JorvHal_vpdmaCreateDummyDesc(Ptr memPtr)
{
    JORV_assert(NULL != memPtr);
    UInt32 *w = descWords(memPtr);
    w[3] = DescType::put(JORVHAL_VPDMA_DESC_TYPE_CONFIG) | JorvHal_VpdmaCdDestination::put(JORVHAL_VPDMA_CONFIG_DEST_MMR) |
           JorvHal_VpdmaCdClass::put(JORVHAL_VPDMA_CPT_BLOCK_SET) | JorvHal_VpdmaCdDirect::put(JORVHAL_VPDMA_CCT_DIRECT);
    w[1] = 0u;
    w[0] = 0u;
}

// Builds a control descriptor that names a channel and an event. The channel goes into the source
// field of word 3 and the event into word 2.
void JorvHal_vpdmaCreateSOCCtrlDesc(Ptr memPtr, JorvHal_VpdmaChannel channelNum, JorvHal_VpdmaSocEvent event)
{
    UInt32 *w = ctrlDesc(memPtr, JORVHAL_VPDMA_CDT_SOC);
    // OR is needed here, since an assignment would wipe out the type and control code that
    // ctrlDesc put in this word.
    w[3] |= JorvHal_VpdmaCtlSource::put((UInt16)channelNum);
    w[2] = JorvHal_VpdmaCtlEvent::put((UInt32)event);
}

// Like the SOC form but without an event: word 2 stays 0 and the channel is the only argument.
void JorvHal_vpdmaCreateSOCHCtrlDesc(Ptr memPtr, JorvHal_VpdmaChannel channelNum)
{
    UInt32 *w = ctrlDesc(memPtr, JORVHAL_VPDMA_CDT_SOCH);
    w[3] |= JorvHal_VpdmaCtlSource::put((UInt16)channelNum);
}

// Writes a row of SOCH descriptors, one per channel and in the order of the array, with the same
// contents as separate calls of JorvHal_vpdmaCreateSOCHCtrlDesc. The memory must have room for
// count times 16 bytes. With a count of 0 nothing is written and channels may be null.
void JorvHal_vpdmaCreateSOCHCtrlDescs(Ptr memPtr, const UInt32 *channels, UInt32 count)
{
    JORV_assert((NULL != memPtr));
    JORV_assert(((NULL != channels) || (0u == count)));
    UInt32 *w = descWords(memPtr);
    // The type and code are the same for each descriptor, so they are combined once outside the
    // loop.
    const UInt32 head = DescType::put(JORVHAL_VPDMA_DESC_TYPE_CONTROL) | JorvHal_VpdmaCtlType::put(JORVHAL_VPDMA_CDT_SOCH);
    for (UInt32 k = 0u; k < count; k++) {
        w[0] = 0u;
        w[1] = 0u;
        w[2] = 0u;
        // This is a plain assignment because head already holds the type and code, so no earlier
        // contents of the word need clearing first.
        w[3] = head | JorvHal_VpdmaCtlSource::put(static_cast<UInt16>(channels[k]));
        w += 4u;
    }
}

// The source field holds a list number here, not a channel as in the SOC and SOCH forms. The
// control code decides how the field is read.
void JorvHal_vpdmaCreateSORCtrlDesc(Ptr memPtr, UInt32 listNum)
{
    UInt32 *w = ctrlDesc(memPtr, JORVHAL_VPDMA_CDT_SOR);
    w[3] |= JorvHal_VpdmaCtlSource::put(listNum);
}

void JorvHal_vpdmaCreateSICtrlDesc(Ptr memPtr, UInt32 source)
{
    JORV_assert(NULL != memPtr);
    // The source number must lie in the range 0 to JORVHAL_VPDMA_MAX_SI_SOURCE - 1.
    JORV_assert(source < JORVHAL_VPDMA_MAX_SI_SOURCE);
    UInt32 *w = ctrlDesc(memPtr, JORVHAL_VPDMA_CDT_SI);
    w[3] |= JorvHal_VpdmaCtlSource::put(source);
}

// The source here is a client number, not a channel number. For the VIP channels in its table,
// JorvHal_vpdmaGetClientNo gives the client that belongs to a channel. The line and pixel counts
// share word 1 and go with the event in word 2.
void JorvHal_vpdmaCreateIntrChangeCtrlDesc(Ptr memPtr, JorvHal_VpdmaClient source, JorvHal_VpdmaSocEvent event,
                                           UInt16 lineCount, UInt16 pixelCount)
{
    UInt32 *w = ctrlDesc(memPtr, JORVHAL_VPDMA_CDT_INTR_CHANGE);
    w[3] |= JorvHal_VpdmaCtlSource::put((UInt32)source);
    w[2] = JorvHal_VpdmaCtlEvent::put((UInt32)event);
    w[1] = JorvHal_VpdmaCtlLineCount::put(lineCount) | JorvHal_VpdmaCtlPixelCount::put(pixelCount);
}

// Sends the hardware on to another descriptor list. Word 0 takes the list's address and word 1 its
// length, which the caller gives in bytes.
void JorvHal_vpdmaCreateRLCtrlDesc(Ptr memPtr, Ptr rlListAddr, UInt32 size)
{
    UInt32 *w = ctrlDesc(memPtr, JORVHAL_VPDMA_CDT_RL);
    w[0] = Jorv_ptrToAddr(rlListAddr);
    // The length is converted to hardware units and rounded down, so the list should be padded to
    // a whole unit or its tail is not counted.
    w[1] = JorvHal_VpdmaCtlListSize::put(sizeIn16(size));
}

// The descriptor for aborting a single channel, with the channel number in the source field.
void JorvHal_vpdmaCreateAbortCtrlDesc(Ptr memPtr, JorvHal_VpdmaChannel channelNum)
{
    UInt32 *w = ctrlDesc(memPtr, JORVHAL_VPDMA_CDT_ABT_CHANNEL);
    w[3] |= JorvHal_VpdmaCtlSource::put((UInt16)channelNum);
}

// Sets the control code for one of three field id slots, all of which share word 2. The other two
// slots stay 0 because ctrlDesc cleared the word, so changing several slots takes several
// descriptors.
void JorvHal_vpdmaCreateLmFidCtrlDesc(Ptr memPtr, UInt32 fidNum, JorvHal_VpdmaLmFidCtrl lmFidCtrl)
{
    UInt32 *w = ctrlDesc(memPtr, JORVHAL_VPDMA_CDT_TOGGLE_FID);
    if (0u == fidNum) {
        w[2] = JorvHal_VpdmaCtlLmFid0::put((UInt32)lmFidCtrl);
    } else if (1u == fidNum) {
        w[2] = JorvHal_VpdmaCtlLmFid1::put((UInt32)lmFidCtrl);
    } else {
        // There is no range check: a fidNum of 2 or anything larger selects the third slot.
        w[2] = JorvHal_VpdmaCtlLmFid2::put((UInt32)lmFidCtrl);
    }
}

// Looks up the client control register of a channel and adds the module base. Several channels can
// share a register: 38 to 53 all yield the one of JORVHAL_VPDMA_VIP0_LO_Y_CSTAT. The result 0
// means that there is no such register, for instance for channel 6, whose row is invalid, and
// callers must test for it before writing.
UInt32 JorvHal_vpdmaGetClientRegAddr(JorvHal_VpdmaChannel channel)
{
    // The two range tests have to come first, because the last test uses the channel as an index
    // into the table.
    if ((channel < 0) || (channel >= JORVHAL_VPDMA_CHANNEL_NUM_CHANNELS) ||
        (JORVHAL_VPDMA_CHANNEL_INVALID == VpdmaChannelInfo[channel].channelNum)) {
        return 0u;
    }
    return gJorvHal_vpdmaBaseAddress + VpdmaChannelInfo[channel].clientCtrlReg;
}

// Sets the frame start event and line mode of a channel's client, either in an overlay for the
// hardware to load later or directly in the register. With an overlay, chanNum is not used or
// checked, and index must be the word position of that register as returned by
// JorvHal_vpdmaCalcRegOvlyMemSize. Since channels can share a client register, a direct write for
// one changes the setting for the others too.
void JorvHal_vpdmaSetFrameStartEvent(JorvHal_VpdmaChannel chanNum, JorvHal_VpdmaFSEvent fsEvent,
                                     JorvHal_VpdmaLineMode lineMode, Ptr ovlyPtr, UInt32 index)
{
    // The value is built from these two fields alone and written whole, so the other bits of the
    // register become 0. Nothing is read back first.
    UInt32 value = JorvHal_VpdmaCstatFsEvent::put((UInt32)fsEvent) | JorvHal_VpdmaCstatLineMode::put((UInt32)lineMode);
    if (NULL != ovlyPtr) {
        static_cast<UInt32 *>(ovlyPtr)[index] = value;
        return;
    }
    UInt32 addr = JorvHal_vpdmaGetClientRegAddr(chanNum);
    /* A number that names no channel has no client register to write. */
    JORV_assertOr(0u != addr, return);
    Jorv_regWrite32(addr, value);
}

// Finds the client number for the channels in the table below, which are VIP luma and chroma
// channels. Others, such as 70 to 101 or 178 and up, give JORVHAL_VPDMA_CLIENT_INVALID, so the
// caller must check the result before using it as a source in a control descriptor.
JorvHal_VpdmaClient JorvHal_vpdmaGetClientNo(JorvHal_VpdmaChannel channel)
{
    // Both ends are inclusive, so a single channel is written with first equal to last.
    struct Range {
        Int32 first;
        Int32 last;
        JorvHal_VpdmaClient client;
    };
    // The ranges do not overlap, so their order has no effect on the result. A new range must keep
    // to that, as the search stops at the first match.
    static constexpr Range kMap[] = {
        {38, 53, JORVHAL_VPDMA_CLIENT_VIP0_LO_Y},   {104, 104, JORVHAL_VPDMA_CLIENT_VIP0_LO_Y},
        {107, 107, JORVHAL_VPDMA_CLIENT_VIP0_LO_Y}, {54, 69, JORVHAL_VPDMA_CLIENT_VIP0_LO_UV},
        {105, 105, JORVHAL_VPDMA_CLIENT_VIP0_LO_UV}, {102, 102, JORVHAL_VPDMA_CLIENT_VIP0_HI_Y},
        {106, 106, JORVHAL_VPDMA_CLIENT_VIP0_HI_Y}, {103, 103, JORVHAL_VPDMA_CLIENT_VIP0_HI_UV},
        {108, 123, JORVHAL_VPDMA_CLIENT_VIP1_LO_Y}, {174, 174, JORVHAL_VPDMA_CLIENT_VIP1_LO_Y},
        {177, 177, JORVHAL_VPDMA_CLIENT_VIP1_LO_Y}, {124, 139, JORVHAL_VPDMA_CLIENT_VIP1_LO_UV},
        {175, 175, JORVHAL_VPDMA_CLIENT_VIP1_LO_UV}, {172, 172, JORVHAL_VPDMA_CLIENT_VIP1_HI_Y},
        {176, 176, JORVHAL_VPDMA_CLIENT_VIP1_HI_Y}, {173, 173, JORVHAL_VPDMA_CLIENT_VIP1_HI_UV},
    };
    for (const Range &r : kMap) {
        if ((channel >= r.first) && (channel <= r.last)) {
            return r.client;
        }
    }
    return JORVHAL_VPDMA_CLIENT_INVALID;
}

// Plans an overlay for a register list: it returns the bytes needed and stores for each register
// the word index where its value will go. Those indices serve JorvHal_vpdmaPutOvlyReg, and
// JorvHal_vpdmaCreateRegOverlay must be given the same list in the same order, because it splits
// it into blocks by the same rule. An empty list returns 0. The virtRegOffset array needs numReg
// entries.
UInt32 JorvHal_vpdmaCalcRegOvlyMemSize(UInt32 *const *regOffset, UInt32 numReg, UInt32 *virtRegOffset)
{
    JORV_assert(NULL != regOffset);
    JORV_assert(NULL != virtRegOffset);
    UInt32 size = 0u;
    UInt32 i = 0u;
    while (i < numReg) {
        UInt32 blockSize = 0u;
        UInt32 numBlockReg = 0u;
        vpdmaCalcBlockInfo(&regOffset[i], numReg - i, &blockSize, &numBlockReg);
        for (UInt32 k = 0u; k < numBlockReg; k++) {
            // Values follow the header of their block. With H header words, three consecutive
            // registers and then a distant one get the indices H, H + 1, H + 2 and 2H + 4, because
            // the first block takes H + 4 words including one word of padding.
            virtRegOffset[i + k] = size + JORVHAL_VPDMA_OVLY_HEADER_WORDS + k;
        }
        size += blockSize;
        i += numBlockReg;
    }
    // The running size and the stored indices count words, but the caller allocates bytes.
    return size * 4u;
}

// Lets register code run unchanged with or without an overlay. With one, the value is stored for
// later loading and regAddr is ignored. With a null overlay it is written to the hardware at once
// and wordIdx is ignored.
void JorvHal_vpdmaPutOvlyReg(Ptr ovly, UInt32 wordIdx, UInt32 regAddr, UInt32 value)
{
    if (NULL != ovly) {
        static_cast<UInt32 *>(ovly)[wordIdx] = value;
    } else {
        Jorv_regWrite32(regAddr, value);
    }
}

// Writes the block headers of an overlay and leaves the value words alone. They are filled through
// JorvHal_vpdmaPutOvlyReg, or by JorvHal_vpdmaSetFrameStartEvent. The memory must have the size
// returned by JorvHal_vpdmaCalcRegOvlyMemSize for this list. A return of -1 can come after some
// headers have been written, so the overlay must not be used then.
Int32 JorvHal_vpdmaCreateRegOverlay(UInt32 *const *configRegList, UInt32 numConfigReg, void *regOverlay)
{
    JORV_assert(NULL != configRegList);
    JORV_assert(NULL != regOverlay);
    UInt32 *p = static_cast<UInt32 *>(regOverlay);
    UInt32 i = 0u;
    while (i < numConfigReg) {
        UInt32 blockSize = 0u;
        UInt32 numBlockReg = 0u;
        // Only the first register of a block is checked and stored. The others follow at
        // consecutive higher addresses, so they cannot lie below the base if the first does not.
        UInt32 addr = Jorv_ptrToAddr(configRegList[i]);
        /* A register below the subsystem base has no overlay offset: refused. */
        JORV_assertOr(addr >= gJorvHal_jorvBaseAddress, return -1);
        vpdmaCalcBlockInfo(&configRegList[i], numConfigReg - i, &blockSize, &numBlockReg);
        p[0] = addr - gJorvHal_jorvBaseAddress;
        // The length is the number of registers, not the padded size. Five registers give 5 here,
        // although the block reserves eight value words.
        p[1] = JorvHal_VpdmaOvlyBlockLength::put(numBlockReg);
        p[2] = 0u;
        p[3] = 0u;
        // The step uses the padded size, so the next header lands where the indices from
        // JorvHal_vpdmaCalcRegOvlyMemSize expect it.
        p += blockSize;
        i += numBlockReg;
    }
    return 0;
}
