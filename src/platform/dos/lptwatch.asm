; LPTWATCH.COM: shows, line after line, the byte on the data register of the
; parallel port at 378h, until a key is waiting or the break key ends it.
;
; The same loop over the same operations as the Linux program's main: read
; the port, write the label, write the value, end the line, poll the keys,
; terminate. The operations of a line are macros expanded in the loop, so
; that a line costs no call and return: on an 8086 each instruction counts.
; Written for the 8086 instruction set alone, which the assembler holds it
; to, so that it runs on every PC from the first one on.
        cpu     8086
        org     100h

; The loop first, where DOS enters; then what runs once or seldom, and the
; scrolls out of the way of the code they belong to; then the data: the
; label's text, and variables that start at zero.
        section .text
        section .routines follows=.text
        section .scrolls follows=.routines
        section .data follows=.scrolls
        section .text

PORT_ADDRESS    equ 378h
%define LINE_LABEL 'PORT #378:'
%strlen LABEL_LENGTH LINE_LABEL
; The widest line's cells: the label and three digits, two bytes a cell.
LINE_ROOM       equ (LABEL_LENGTH + 3) * 2

; One file for each job, each below those that use it. Their macros expand
; into the loop; their routines and data go in the sections above, none of
; their bytes in .text.
%include "port_input.asm"
%include "screen.asm"
%include "break_key.asm"
%include "console.asm"
%include "key_poll.asm"

; DOS enters here, at 100h, with CS = DS = ES = SS and the stack at the top
; of the segment. Should an included file have left a byte in .text, the
; entry would no longer be the first: this fails to assemble then.
        times   -($ - $$) db 0
        cld
        call    start_up
pass:
        read_port
        mov     [port_value], al
        write_label
        write_integer
; Where both ways of writing a line meet: the label's stores and the value
; above, and the wrapping way, which writes a line that does not fit in the
; row a character at a time and comes back here.
line_written:
        end_line
        ; The Linux loop tests the output status here; this one has none to
        ; test, since it would always be 0: the text goes into the video
        ; memory by plain stores and through BIOS services, none of which
        ; gives a result.
        key_waiting
        jz      pass
        mov     al, 0
        jmp     terminate

        section .routines

; The screen as it is found, then the console on it, then the break key.
; Reads: what start_screen reads. Gives: the screen's state in the registers
; (see screen.asm). Changes: those, AX, CX, DX, the flags.
start_up:
        call    start_screen
        call    start_console
        jmp     take_over_break_key

        section .data

; The loop's only variable.
port_value      db 0
