/*
 * The emulated board of the smoke image (MPS2 AN385): the interrupt lines
 * the tests trigger themselves and the software ring of the notify test.
 */
#ifndef SMOKE_BOARD_H
#define SMOKE_BOARD_H

#include "tarnos/tarnos.h"

/* Free external interrupt lines of the board (vector numbers). */
enum : Int32 { TEST_VECTOR_A = 16 + 20, TEST_VECTOR_B = 16 + 21, SMOKE_MBX_VECTOR = 16 + 22 };

/* Sets a line pending, as the hardware would. */
void Smoke_triggerIrq(Int32 vector);

extern volatile UInt32 gSmokeRingsToHost; /* rings of the notify service towards the host */
extern volatile UInt32 gSmokeRingsTaken;  /* rings it took in its interrupt handler */

#endif
