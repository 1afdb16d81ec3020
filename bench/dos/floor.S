// The floor for LPTWATCH.COM's speed: the least a program can do for the
// same screen, written by hand. Per line one port read, the label as five
// double-word stores of immediates, two cells each (their attribute bytes
// set once at start-up), the digits by AAM stored as whole cells, a BIOS
// scroll on the bottom row, one cursor update and one key poll; the cursor's
// row, its offset and the digits' attribute stay in registers across the
// BIOS calls. It serves the benchmark's own screens only: page 0 of a colour
// text mode, lines that never wrap, starting at column 0.
        .code16
        .section .text.entry, "ax"
        .globl start
start:
        movb    $0x03, %ah
        xorb    %bh, %bh
        int     $0x10
        movb    %dh, %ch                // CH = the cursor's row
        movb    $0x08, %ah
        int     $0x10
        andb    $0x7f, %ah
        movb    %ah, %cl                // CL = the attribute
        movb    $0x0f, %ah
        int     $0x10
        movb    %ah, %dl                // DL = columns

        // The label's attribute bytes, the second and the last byte of
        // each store's immediate, which ends the store.
        movw    $cell_stores + cell_store_size - 1, %si
        movw    $label_stores, %bx
1:      movb    %cl, (%si)
        movb    %cl, -2(%si)
        addw    $cell_store_size, %si
        decw    %bx
        jnz     1b

        // EDI: the attribute and a '0' in both halves, two digit cells.
        movzbl  %cl, %edi
        imull   $0x01000100, %edi, %edi
        addl    $0x00300030, %edi

        pushw   $0x40
        popw    %es
        movb    %es:0x84, %dh           // the last row
        movb    %dh, last_row_high + 1
        movb    %dh, bottom_right + 1
        movb    %dl, %al
        decb    %al
        movb    %al, bottom_right       // the last column
        movzbw  %dl, %ax
        shlw    $1, %ax
        movw    %ax, row_bytes
        movzbw  %ch, %dx
        mulw    %dx
        movw    %ax, %bp                // BP = the start of the cursor's row
        movb    %ch, %ah
        xorb    %al, %al
        movw    %ax, %si                // SI = the cursor's row, as DX takes it
        pushw   $0xb800
        popw    %es
        xorw    %bx, %bx                // BH = page 0, for the cursor

// The end of every line, written out on both ways to it so that neither
// jumps back to the other.
        .macro  show_cursor_then_poll
        movw    %si, %dx
        movb    $0x02, %ah
        int     $0x10
        movb    $0x01, %ah
        int     $0x16
        jz      next_line
        .endm

next_line:
        movw    $0x378, %dx
        inb     %dx, %al
cell_stores:
        movl    $0x004f0050, %es:0(%bp)    // 'P' 'O'
        movl    $0x00540052, %es:4(%bp)    // 'R' 'T'
        movl    $0x00230020, %es:8(%bp)    // ' ' '#'
        movl    $0x00370033, %es:12(%bp)   // '3' '7'
        movl    $0x003a0038, %es:16(%bp)   // '8' ':'
        .set    cell_store_size, 9
        .set    label_stores, 5
        .if     . - cell_stores != label_stores * cell_store_size
        .error  "the label's stores are not all of cell_store_size bytes"
        .endif

        aam                             // AH = value / 10, AL = units
        movb    %ah, %bl
        shll    $16, %eax               // units to bits 16-23
        movb    %bl, %al
        aam                             // AH = hundreds, AL = tens
        movb    %ah, %bl
        andl    $0x00ff00ff, %eax
        addl    %edi, %eax              // the tens and units cells
        testb   %bl, %bl
        jz      fewer_than_3
        leaw    (%bx,%di), %dx          // the hundreds cell
        movw    %dx, %es:20(%bp)
        movl    %eax, %es:22(%bp)

line_feed:
        cmpw    last_row_high, %si
        jae     scroll
        addw    $0x100, %si
        addw    row_bytes, %bp
        show_cursor_then_poll
        jmp     finish

fewer_than_3:
        cmpb    $'0', %al
        je      only_1
        movl    %eax, %es:20(%bp)
        jmp     line_feed
only_1:
        shrl    $16, %eax
        movw    %ax, %es:20(%bp)
        jmp     line_feed

scroll:
        movw    $0x0601, %ax
        movw    %di, %bx                // BH = the attribute
        xorw    %cx, %cx
        movw    bottom_right, %dx
        int     $0x10
        xorb    %bh, %bh
        show_cursor_then_poll

finish:
        movw    $0x4c00, %ax
        int     $0x21

        .section .bss
bottom_right:   .word 0
last_row_high:  .word 0
row_bytes:      .word 0
