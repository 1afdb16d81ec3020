/* LPTWATCH.COM: one flat image that DOS loads at offset 100h of a segment
   that code, data and stack share. */
OUTPUT_FORMAT(binary)
ENTRY(start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Nothing runs the constructors of global objects, so there must be none. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "LPTWATCH.COM has global constructors, which nothing would run")
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /* DOS puts the stack at the top of the 64 KiB segment. */
    ASSERT(__bss_end < 0xF000, "LPTWATCH.COM leaves too little room for the stack")

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.debug*) }
}
