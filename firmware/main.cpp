/*
 * Entry of the firmware: create the start-up task, start the kernel.
 */
#include "firmware/jorv_startup.h"

int main(void)
{
    Jorv_firmwareMain();
    return 0; /* never reached */
}
