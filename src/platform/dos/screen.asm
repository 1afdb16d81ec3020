; The text screen as start-up finds it, and the cursor on it that the
; console writes at. Between the operations that state lives in registers,
; which the BIOS services keep:
;   ES  the video memory, at B000h in mode 7 and at B800h otherwise;
;   DI  where the next character goes;
;   BP  the last place in the cursor's row where a whole line still fits
;       (LINE_ROOM bytes before the row's end), so that one comparison
;       tells whether a line fits;
;   SI  the cursor's row in the high byte, as DH takes it for the BIOS;
;   BX  the active page in both halves: BH for the BIOS, BL to put it back.
; The rest stays in memory. The screen knows nothing of the console above
; it but the room that its widest line takes, LINE_ROOM.

COLOUR_TEXT_MODE        equ 3
MONOCHROME_TEXT_MODE    equ 7
BLINK_BIT               equ 80h
; Where the BIOS keeps the offset of the active page and the number of rows
; less one; a BIOS older than the EGA keeps no rows and leaves zero there.
BIOS_DATA_SEGMENT       equ 40h
PAGE_START_ADDRESS      equ 4Eh
LAST_ROW_ADDRESS        equ 84h
ROWS_WITHOUT_RECORD     equ 25

; Moves the cursor to the left edge of the next row, scrolling the screen up
; by one row when it is on the bottom row. The scroll waits out of the way,
; so that the next row is reached without a jump: there everything above
; moves up by one row, a blank row in the text's attribute comes in, and
; the cursor goes to its left edge. Some BIOSes lose BP in the scroll; on
; the bottom row its value is known.
; Reads: SI, BP, BL (the page), the layout in memory and the attribute.
; Gives: DI at the left edge of the new row, BP that row's limit, SI its row.
; Changes: DI, BP, the flags; SI off the bottom row; on the bottom row AX,
; CX and DX (the scroll), BH put back from BL.
%macro line_feed 0
        cmp     si, [last_row_high]
        jae     %%scroll
        add     si, 100h
        lea     di, [bp + LINE_ROOM]
        add     bp, [row_bytes]
%%fed:
[section .scrolls]
%%scroll:
        mov     ax, 0601h
        mov     bh, [attribute]
        xor     cx, cx
        mov     dx, [bottom_right]
        int     10h
        mov     bh, bl
        mov     di, [bottom_row_start]
        mov     bp, [bottom_row_limit]
        jmp     %%fed
__SECT__
%endmacro

; Shows the BIOS cursor at the left edge of the console cursor's row.
; Reads: SI (the row), BH (the page). Changes: AH, DX (the row and column 0).
%macro place_cursor 0
        mov     dx, si
        mov     ah, 02h
        int     10h
%endmacro

        section .routines

; Reads the video state from the BIOS, switching a graphics mode to colour
; text first, and takes the cursor, the attribute under it and the layout.
; Reads: the BIOS's video services and its data area at 0040h; DS the
; program's. Gives: ES, DI, BP, SI and BX as the top of this file says, and
; the layout and attribute in memory. Changes: those, AX, CX, DX, the flags.
start_screen:
        mov     ah, 0Fh
        int     10h                 ; AL: the mode, AH: the columns, BH: the page
        cmp     al, COLOUR_TEXT_MODE
        jbe     .text_mode
        cmp     al, MONOCHROME_TEXT_MODE
        je      .text_mode
        mov     ax, COLOUR_TEXT_MODE
        int     10h
        mov     ah, 0Fh
        int     10h
.text_mode:
        mov     bl, bh
        mov     cx, 0B800h
        cmp     al, MONOCHROME_TEXT_MODE
        jne     .colour
        mov     ch, 0B0h
.colour:
        mov     al, ah
        mov     ah, 0
        dec     ax
        mov     [bottom_right], al  ; the last column
        inc     ax
        shl     ax, 1
        mov     [row_bytes], ax

        mov     dx, BIOS_DATA_SEGMENT
        mov     es, dx
        mov     al, [es:LAST_ROW_ADDRESS]
        test    al, al
        jnz     .rows_known
        mov     al, ROWS_WITHOUT_RECORD - 1
.rows_known:
        mov     [last_row_high + 1], al
        mov     [bottom_right + 1], al
        mul     byte [row_bytes]    ; row_bytes is below 256: 80 columns at most
        add     ax, [es:PAGE_START_ADDRESS]
        mov     [bottom_row_start], ax
        add     ax, [row_bytes]
        sub     ax, LINE_ROOM
        mov     [bottom_row_limit], ax
        mov     es, cx

        mov     ah, 08h
        int     10h                 ; AH: the attribute under the cursor
        and     ah, ~BLINK_BIT & 0FFh
        mov     [attribute], ah

        mov     ah, 03h
        int     10h                 ; DH: the row, DL: the column
        mov     si, dx
        and     si, 0FF00h
        mov     al, dh
        mul     byte [row_bytes]
        mov     bp, ax
        push    es
        mov     ax, BIOS_DATA_SEGMENT
        mov     es, ax
        add     bp, [es:PAGE_START_ADDRESS]
        pop     es
        mov     dh, 0
        shl     dx, 1
        mov     di, bp
        add     di, dx
        add     bp, [row_bytes]
        sub     bp, LINE_ROOM
        ret

        section .data
attribute       db 0                ; of all text and of every row scrolled in
row_bytes       dw 0                ; two a cell: character and attribute
last_row_high   dw 0                ; the bottom row, in the high byte
bottom_right    dw 0                ; the bottom row and the last column
bottom_row_start dw 0               ; where the bottom row starts in the video memory
bottom_row_limit dw 0               ; BP on the bottom row
        section .text
