; Console text output at the cursor, straight into the video memory, and the
; break key's answer at each line end and at the close. Nothing goes through
; DOS.

; The line's label, LINE_LABEL, stored a cell to an instruction. The stores
; are self-modifying code: each one's immediate holds a character and, in
; its high byte, the attribute, which start_console writes there once the
; screen is known. That is safe on the 8086 and 8088, whose prefetch queue
; holds only the few bytes after the instruction running, because the
; stores are patched once, at start-up, far from them and before the loop
; first runs them. Start-up finds the stores by global names, so the macro
; is expanded once, in the loop: a second expansion fails to assemble. A
; line that would not fit in the row goes the wrapping way instead.
; Reads: ES:DI, where the line starts, and BP, whether it fits. Changes: the
; flags alone; DI stays at the line's start for the value.
%macro write_label 0
        cmp     di, bp
        ja      wrapping_line
label_cells:
%assign %%i 1
%rep LABEL_LENGTH
%substr %%character LINE_LABEL %%i
        mov     word [es:byte di + (%%i - 1) * 2], %%character
%assign %%i %%i + 1
%endrep
LABEL_CELL_STORE equ ($ - label_cells) / LABEL_LENGTH
        ; Start-up finds the attributes a store apart: the stores must all be
        ; of one size, or this fails to assemble.
        times   -(($ - label_cells) % LABEL_LENGTH) db 0
%endmacro

; Splits AL (below 256) into its digits: AH the hundreds, AL the tens, and
; DX the units' cell.
; Reads: AL, zero_cell. Changes: AX, DX, the flags.
%macro split_digits 0
        aam
        mov     dx, [zero_cell]
        add     dl, al
        mov     al, ah
        aam
%endmacro

; AL, a byte, in decimal behind the label: one to three digits, no leading
; zeros. The loop only ever passes a port value, so a byte is all it takes.
; Reads: AL, ES:DI (the line's start), zero_cell. Changes: AX, DX, the flags.
%macro write_integer 0
        split_digits
        test    ah, ah
        jnz     %%three_digits
        test    al, al
        jnz     %%two_digits
        mov     [es:di + LABEL_LENGTH * 2], dx
        jmp     %%written
%%two_digits:
        mov     [es:di + LABEL_LENGTH * 2 + 2], dx
        add     al, '0'
        mov     dl, al
        mov     [es:di + LABEL_LENGTH * 2], dx
        jmp     %%written
%%three_digits:
        mov     [es:di + LABEL_LENGTH * 2 + 4], dx
        add     ax, '00'
        mov     dl, ah
        mov     [es:di + LABEL_LENGTH * 2], dx
        mov     dl, al
        mov     [es:di + LABEL_LENGTH * 2 + 2], dx
%%written:
%endmacro

; The line end: the cursor to the left edge one row down, scrolling on the
; bottom row, the BIOS cursor moved there, then the break key's answer.
; Reads: the screen's state, break_pressed. Changes: what line_feed changes,
; AH and DX. After a break it goes on to answer_break, which ends the program.
%macro end_line 0
        line_feed
        place_cursor
        cmp     byte [break_pressed], 0
        jne     answer_break
%endmacro

        section .routines

; The console on the screen that start_screen found, whose attribute its
; text takes: the attribute written into the label's stores and the digit
; 0's cell. The screen's state in the registers is kept.
; Reads: attribute. Changes: AX, CX, the flags.
start_console:
        mov     ah, [attribute]
        mov     al, '0'
        mov     [zero_cell], ax
        push    di
        mov     cx, LABEL_LENGTH
        mov     di, label_cells + LABEL_CELL_STORE - 1
.store:
        mov     [di], ah
        add     di, LABEL_CELL_STORE
        loop    .store
        pop     di
        ret

; A line that would run past the right edge, which only the first one can,
; when the cursor starts near it: label and value a character at a time,
; each that would fall past the edge starting the next row.
; Reads: port_value, the screen's state. Gives: DI past the line, and BP and
; SI of the row it ends on. Changes: those, AX, DX, the flags, and on the
; bottom row CX (the scroll). Comes back by a jump, to line_written.
wrapping_line:
        push    bx
        mov     bx, line_label
.label:
        mov     al, [bx]
        call    put_character
        inc     bx
        cmp     bx, line_label + LABEL_LENGTH
        jne     .label
        pop     bx
        mov     al, [port_value]
        split_digits
        push    dx
        test    ah, ah
        jz      .below_100
        push    ax
        mov     al, ah
        add     al, '0'
        call    put_character
        pop     ax
        jmp     .tens
.below_100:
        test    al, al
        jz      .units
.tens:
        add     al, '0'
        call    put_character
.units:
        pop     ax
        call    put_character
        jmp     line_written        ; back into the loop, at its line end

; AL: a character, put at the cursor in the text's attribute; where the row
; is full it goes to the start of the next one.
; Reads: AL, ES:DI, BP, attribute; on a full row what line_feed reads.
; Gives: DI past the cell. Changes: AH (the attribute), DX, DI, the flags;
; on a full row also BP and SI, and on the bottom row CX (the scroll).
put_character:
        lea     dx, [bp + LINE_ROOM]
        cmp     di, dx
        jb      .store
        push    ax
        push    bx                  ; the scroll makes BH the page from BL
        line_feed
        pop     bx
        pop     ax
.store:
        mov     ah, [attribute]
        stosw
        ret

; Ctrl-Break was pressed: the press is forgotten, in the BIOS's break flag
; too, every waiting keystroke goes, "^C" and a line end follow, and the
; program ends with 255. Nothing of the break is left for DOS to answer.
; Reads: the screen's state. Does not come back.
answer_break:
        call    forget_break
.discard:
        mov     ah, 01h
        int     16h
        jz      .discarded
        mov     ah, 00h
        int     16h
        jmp     .discard
.discarded:
        mov     al, '^'
        call    put_character
        mov     al, 'C'
        call    put_character
        line_feed
        place_cursor
        mov     al, 255
        jmp     finish

; AL: the exit code. The close answers a break still pending, puts back the
; vector that start-up took over and ends the program.
; Reads: AL, break_pressed, and the screen's state for the answer. Does not
; come back.
terminate:
        cmp     byte [break_pressed], 0
        jne     answer_break
; The one DOS call the program makes while a key may be waiting, and it
; cannot be avoided: only AH=4Ch ends a program with an exit code. With
; BREAK ON, a DOS kernel looks for a break on every function but 06h and
; 07h, 4Ch included: the BIOS's break flag, which the answer has cleared,
; or a Ctrl-C keystroke waiting. One it finds it takes out of the keyboard
; buffer, writes "^C" and ends the program through INT 23h with code 0, so
; a handler there would not keep the key either. Switching BREAK off first
; would take a DOS call of its own and leave the user's setting changed
; after the exit. So a Ctrl-C keystroke that ended the loop is DOS's to
; answer here when BREAK is ON; nothing the program can do keeps it.
; Reads: AL, the exit code. Does not come back.
finish:
        push    ax
        call    give_back_break_key
        pop     ax
        mov     ah, 4Ch
        int     21h

        section .data
line_label      db LINE_LABEL       ; for the wrapping way, a character at a time
zero_cell       dw 0                ; the digit 0 in the text's attribute

        section .text
