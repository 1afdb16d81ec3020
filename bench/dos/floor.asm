; The floor for LPTWATCH.COM's speed: the least an 8086 program can do for
; the same screen, written by hand. Per line one port read, the label as ten
; word stores of immediates, one cell each (their attribute bytes set once
; at start-up), the digits by AAM stored as whole cells, a BIOS scroll on
; the bottom row, one cursor update and one key poll; the cursor's row, the
; row's offset and the digits' cell stay in registers across the BIOS calls.
; It serves the benchmark's own screens only: page 0 of a colour text mode,
; lines that never wrap, starting at column 0.
        cpu     8086
        org     100h

LABEL_STORES    equ 10
CELL_STORE_SIZE equ 6

start:
        mov     ah, 03h
        xor     bh, bh
        int     10h
        mov     si, dx
        and     si, 0FF00h          ; SI = the cursor's row, as DX takes it
        mov     ah, 08h
        int     10h
        and     ah, 7Fh
        mov     al, '0'
        mov     di, ax              ; DI = the cell of the digit 0

        ; The label's attribute bytes, the last byte of each store.
        mov     bx, cell_stores + CELL_STORE_SIZE - 1
        mov     cx, LABEL_STORES
.attribute:
        mov     [bx], ah
        add     bx, CELL_STORE_SIZE
        loop    .attribute

        mov     ah, 0Fh
        int     10h
        mov     al, ah
        xor     ah, ah
        mov     [bottom_right], al
        dec     byte [bottom_right] ; the last column
        shl     ax, 1
        mov     [row_bytes], ax
        mov     ax, 40h
        mov     es, ax
        mov     al, [es:84h]        ; the last row
        mov     [last_row_high + 1], al
        mov     [bottom_right + 1], al
        mov     ax, si
        mov     al, ah
        mul     byte [row_bytes]
        mov     bp, ax              ; BP = the start of the cursor's row
        mov     ax, 0B800h
        mov     es, ax
        xor     bx, bx              ; BH = page 0, for the cursor

; The end of every line, written out on both ways to it so that neither
; jumps back to the other.
; Reads: SI (the row), BH (the page). Changes: AX, DX, the flags. Goes on to
; next_line while no keystroke waits.
%macro show_cursor_then_poll 0
        mov     dx, si
        mov     ah, 02h
        int     10h
        mov     ah, 01h
        int     16h
        jz      next_line
%endmacro

next_line:
        mov     dx, 378h
        in      al, dx
cell_stores:
        mov     word [es:bp + 0], 'P'
        mov     word [es:bp + 2], 'O'
        mov     word [es:bp + 4], 'R'
        mov     word [es:bp + 6], 'T'
        mov     word [es:bp + 8], ' '
        mov     word [es:bp + 10], '#'
        mov     word [es:bp + 12], '3'
        mov     word [es:bp + 14], '7'
        mov     word [es:bp + 16], '8'
        mov     word [es:bp + 18], ':'
        times   -($ - cell_stores - LABEL_STORES * CELL_STORE_SIZE) db 0
        times   ($ - cell_stores - LABEL_STORES * CELL_STORE_SIZE) db 0

        aam                         ; AH = value / 10, AL = units
        mov     dx, di
        add     dl, al              ; DX = the units' cell
        mov     al, ah
        aam                         ; AH = hundreds, AL = tens
        test    ah, ah
        jnz     three_digits
        test    al, al
        jnz     two_digits
        mov     [es:bp + 20], dx
        jmp     line_feed
two_digits:
        mov     [es:bp + 22], dx
        add     al, '0'
        mov     dl, al
        mov     [es:bp + 20], dx
        jmp     line_feed
three_digits:
        mov     [es:bp + 24], dx
        add     ax, '00'
        mov     dl, ah
        mov     [es:bp + 20], dx
        mov     dl, al
        mov     [es:bp + 22], dx

line_feed:
        cmp     si, [last_row_high]
        jae     scroll
        add     si, 100h
        add     bp, [row_bytes]
        show_cursor_then_poll
        jmp     finish

scroll:
        mov     ax, 0601h
        mov     bx, di              ; BH = the attribute
        xor     cx, cx
        mov     dx, [bottom_right]
        int     10h
        xor     bh, bh
        show_cursor_then_poll

finish:
        mov     ax, 4C00h
        int     21h

bottom_right    dw 0
last_row_high   dw 0
row_bytes       dw 0
