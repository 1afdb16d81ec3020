; The key poll: the BIOS keyboard status, which never waits and leaves the
; keystroke in the buffer for whoever reads the keyboard next.

; ZF clear when a keystroke is waiting.
%macro key_waiting 0
        mov     ah, 01h
        int     16h
%endmacro
