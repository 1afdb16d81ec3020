// The floor for LPTWATCH.COM's speed: the least a program can do for the
// same screen, written by hand. Per line one port read, the decimal digits,
// one video-memory word store per character, a BIOS scroll on the bottom
// row, one cursor update and one key poll. It serves the benchmark's own
// screens only: page 0 of a colour text mode, lines that never wrap.
        .code16
        .section .text.entry, "ax"
        .globl start
start:
        movb    $0x03, %ah
        xorb    %bh, %bh
        int     $0x10
        movb    %dh, row
        movb    $0x08, %ah
        int     $0x10
        andb    $0x7f, %ah
        movb    %ah, attribute
        movb    $0x0f, %ah
        int     $0x10
        movb    %ah, columns
        pushw   $0x40
        popw    %es
        movb    %es:0x84, %al
        movb    %al, last_row
        movzbw  columns, %ax
        shlw    $1, %ax
        movw    %ax, row_bytes
        mulb    row
        movw    %ax, row_start
        pushw   $0xb800
        popw    %es
        cld

next_line:
        movw    $0x378, %dx
        inb     %dx, %al
        movb    %al, %bl
        movw    row_start, %di
        movw    $label, %si
        movb    attribute, %ah
        movw    $label_length, %cx
1:      lodsb
        stosw
        loop    1b

        movzbw  %bl, %ax
        movb    $10, %cl
        divb    %cl                     // AL = value / 10, AH = units
        movb    %ah, %bh
        xorb    %ah, %ah
        divb    %cl                     // AL = hundreds, AH = tens
        movb    %ah, %bl
        movb    attribute, %ah
        testb   %al, %al
        jz      2f
        addb    $'0', %al
        stosw
        movb    %bl, %al
        jmp     3f
2:      movb    %bl, %al
        testb   %al, %al
        jz      4f
3:      addb    $'0', %al
        stosw
4:      movb    %bh, %al
        addb    $'0', %al
        stosw

        movb    row, %dh
        cmpb    last_row, %dh
        jb      5f
        movw    $0x0601, %ax
        movb    attribute, %bh
        xorw    %cx, %cx
        movb    columns, %dl
        decb    %dl
        int     $0x10
        jmp     6f
5:      incb    %dh
        movb    %dh, row
        movw    row_bytes, %ax
        addw    %ax, row_start
6:      xorb    %dl, %dl
        xorb    %bh, %bh
        movb    $0x02, %ah
        int     $0x10

        movb    $0x01, %ah
        int     $0x16
        jz      next_line
        movw    $0x4c00, %ax
        int     $0x21

label:  .ascii  "PORT #378:"
        .set    label_length, . - label

        .section .bss
row:        .byte 0
last_row:   .byte 0
columns:    .byte 0
attribute:  .byte 0
row_bytes:  .word 0
row_start:  .word 0
