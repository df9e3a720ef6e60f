/*
 * Link map of the kernel's smoke image for the emulated MPS2 AN385 board
 * (Cortex-M3): code in the 4 MB SSRAM at 0, data in the SSRAM at
 * 0x20000000. The boot stub, gates and vector table sit at the same low
 * addresses as in the firmware images.
 */
ENTRY(Tarnos_cm3ResetEntry)

MEMORY
{
    CODE (rx)  : ORIGIN = 0x00000000, LENGTH = 4M
    RAM  (rwx) : ORIGIN = 0x20000000, LENGTH = 2M
}

SECTIONS
{
    .boot_stub 0x00000000 : { KEEP(*(.boot_stub)) } > CODE
    .int_gates 0x000007F0 : { KEEP(*(.int_gates)) } > CODE
    .vecs 0x00000800 : { KEEP(*(.vecs)) } > CODE

    .text 0x00001000 :
    {
        *(.text.Tarnos_cm3ResetEntry)
        *(.text .text.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
    } > CODE
    .ARM.exidx : { *(.ARM.exidx* .gnu.linkonce.armexidx.*) } > CODE
    .const :
    {
        *(.rodata .rodata.* .const .const.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        __zero_table_start = .;
        LONG(__bss_start) LONG(__bss_end)
        __zero_table_end = .;
    } > CODE

    /* The smoke image's pass/fail summary: in the code memory, which no
     * stack (all in RAM) can run into. Loaded with the image. */
    .smoke_summary : ALIGN(4) { KEEP(*(.smoke_summary)) } > CODE

    .data : ALIGN(8)
    {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > RAM AT > CODE
    __data_load = LOADADDR(.data);

    .bss (NOLOAD) : ALIGN(8)
    {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > RAM

    .stack (NOLOAD) : ALIGN(8)
    {
        KEEP(*(.stack))
        __boot_stack_top = .;
    } > RAM

    /DISCARD/ : { *(.ARM.attributes.dummy) }
}
