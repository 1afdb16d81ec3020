; Port input: DOS leaves the ports to the program, so reading one is the
; byte input instruction and nothing else.

; AL: one byte read from PORT_ADDRESS.
; Reads: the port. Changes: AL, DX.
%macro read_port 0
        mov     dx, PORT_ADDRESS
        in      al, dx
%endmacro
