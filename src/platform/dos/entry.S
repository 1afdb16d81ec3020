// Where DOS enters LPTWATCH.COM, at offset 100h with CS = DS = ES = SS.
// The compiled program needs an 80386, so everything before the processor
// test uses 8086 instructions only: on an older machine the program says
// why it cannot run and ends with exit code 1 instead of crashing.
        .code16
        .section .text.entry, "ax"
        .globl start
start:
        // An 8086 or 80186 keeps FLAGS bits 12-15 set whatever is loaded,
        // an 80286 in real mode keeps them clear; a 386 lets them change.
        pushf
        popw    %dx                     // the flags as DOS left them
        movw    %dx, %ax
        andw    $0x0fff, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xf000, %ax
        cmpw    $0xf000, %ax
        je      .Lolder_than_386
        movw    %dx, %ax
        orw     $0xf000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %dx
        popf
        testw   $0xf000, %ax
        jz      .Lolder_than_386

        // Global data starts zeroed.
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        // The stack stays where DOS put it, at the top of the segment; the
        // compiled code addresses it through ESP, whose upper half DOS
        // leaves undefined.
        movzwl  %sp, %esp
        calll   main

.Lolder_than_386:
        movw    $.Lneeds_386, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4c01, %ax
        int     $0x21

.Lneeds_386:
        .ascii  "LPTWATCH needs an 80386 or later processor.\r\n$"
