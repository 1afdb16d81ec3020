; Ctrl-Break: the BIOS keyboard code issues INT 1Bh for it, and the
; program's handler there only notes the press. The console answers it at
; the next line end or at the close.

BREAK_VECTOR_ADDRESS    equ 1Bh * 4
; The BIOS's own record of the press: it sets bit 7 of 0040:0071 before its
; INT 1Bh, and a DOS kernel takes that bit for a break it has yet to handle.
; (BIOS_DATA_SEGMENT is the screen's.)
BIOS_BREAK_FLAG         equ 71h
BIOS_BREAK_BIT          equ 80h

        section .routines

; Runs inside the keyboard interrupt, where DS is whatever the BIOS made it:
; the flag is reached through CS, which is the program's.
; Reads: nothing. Changes: no register; break_pressed set.
break_handler:
        mov     byte [cs:break_pressed], 1
        iret

; The vector is written straight into the vector table rather than through
; DOS: with BREAK ON, DOS checks for Ctrl-C on its calls and would read a
; Ctrl-C keystroke that must stay in the keyboard buffer. Interrupts wait
; while it is half written. ES is the video memory's before and after.
; Reads: the INT 1Bh vector, which it keeps in vector_found. Changes: AX,
; the flags.
take_over_break_key:
        push    es
        xor     ax, ax
        mov     es, ax
        pushf
        cli
        mov     ax, break_handler
        xchg    ax, [es:BREAK_VECTOR_ADDRESS]
        mov     [vector_found], ax
        mov     ax, cs
        xchg    ax, [es:BREAK_VECTOR_ADDRESS + 2]
        mov     [vector_found + 2], ax
        popf
        pop     es
        ret

; The press taken as answered, by the program and in the BIOS's record, so
; that neither DOS at the exit call nor the batch file after it handles the
; same break a second time. Only the flag's bit changes in the BIOS data.
; Reads: nothing. Changes: AX; break_pressed and the BIOS's break flag
; cleared.
forget_break:
        mov     byte [break_pressed], 0
        push    ds
        mov     ax, BIOS_DATA_SEGMENT
        mov     ds, ax
        and     byte [BIOS_BREAK_FLAG], ~BIOS_BREAK_BIT & 0FFh
        pop     ds
        ret

; Puts the INT 1Bh vector back exactly as it was found. ES is left at the
; vector table: only the exit follows, and it needs no video memory.
; Reads: vector_found. Changes: AX, ES (0000h), the flags.
give_back_break_key:
        xor     ax, ax
        mov     es, ax
        pushf
        cli
        mov     ax, [vector_found]
        mov     [es:BREAK_VECTOR_ADDRESS], ax
        mov     ax, [vector_found + 2]
        mov     [es:BREAK_VECTOR_ADDRESS + 2], ax
        popf
        ret

        section .data
break_pressed   db 0                ; set by the handler, cleared by the answer
vector_found    dd 0

        section .text
