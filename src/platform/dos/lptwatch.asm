; LPTWATCH.COM: shows, line after line, the byte on the data register of the
; parallel port at 378h, until a key is waiting or the break key ends it.
;
; The same loop over the same operations as the hosted program's main:
; read the port, write the label, write the value, end the line, poll the
; keys, terminate. The operations of a line are macros expanded in the loop,
; so that a line costs no call and return: on an 8086 each instruction
; counts. Written for the 8086 instruction set alone, which the assembler
; holds it to, so that it runs on every PC from the first one on.
        cpu     8086
        org     100h

; The loop first, where DOS enters; then what runs once or seldom, and the
; scrolls out of the way of the code they belong to; then the data, every
; byte of it zero in the file, which DOS loads as it is.
        section .text
        section .routines follows=.text
        section .scrolls follows=.routines
        section .data follows=.scrolls
        section .text

PORT_ADDRESS    equ 378h
%define LINE_LABEL 'PORT #378:'

%include "port_input.asm"
%include "screen.asm"
%include "break_key.asm"
%include "console.asm"
%include "key_poll.asm"

; DOS enters here with CS = DS = ES = SS and the stack at the top of the
; segment.
        cld
        call    start_up
pass:
        read_port
        mov     [port_value], al
        write_text LINE_LABEL
        write_integer
line_written:
        end_line
        ; The output status needs no test: the console writes into the video
        ; memory, which cannot fail.
        key_waiting
        jz      pass
        mov     al, 0
        jmp     terminate

        section .routines

; The console start-up: the screen as it is found, and the break key.
start_up:
        call    start_screen
        jmp     take_over_break_key

        section .data

; The program's only variable.
port_value      db 0
