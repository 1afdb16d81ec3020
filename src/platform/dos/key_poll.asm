; The key poll: the BIOS keyboard status, which never waits and leaves the
; keystroke in the buffer for whoever reads the keyboard next.

; ZF clear when a keystroke is waiting.
; Reads: the BIOS keyboard buffer, without taking from it. Changes: AX (the
; BIOS gives the waiting keystroke there, or leaves it undefined), the flags.
%macro key_waiting 0
        mov     ah, 01h
        int     16h
%endmacro
