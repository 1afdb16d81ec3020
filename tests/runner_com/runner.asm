; RUNNER.COM: plays one case of LPTWATCH.COM on the DOS and BIOS it runs
; under, and writes down what the program left behind.
;
;   RUNNER name        reads name.CAS, runs LPTWATCH.COM, writes name.DMP
;
; The case file says how to set the machine up: the video mode (and the 8x8
; font, for 43 or 50 rows), what the video memory holds, the active page, the
; cursor, a key waiting at start, the values the port gives read after read,
; when a key or Ctrl-Break comes, the keys typed right after the break,
; DOS's BREAK setting, and a DOS call the runner makes, as the program's
; parent, once the program has ended.
;
; The program runs one instruction at a time (the trap flag). An IRET that
; sets the trap flag lets one instruction run before the next trap, so the
; instruction right after an interrupt goes by unseen: the interrupt
; controller's lines are masked while the program runs, so that no hardware
; interrupt comes between two of its instructions. (The instruction after
; each of its own INT calls goes by unseen all the same; a port read placed
; right behind one would be missed, and the case would fail on its count.)
; Before each instruction the trap handler looks at it:
; before a read of port 378h it sets the port's latch to the value for that
; read and types the key or delivers Ctrl-Break when the case says; it counts
; the other port accesses and the key polls; and it ends a program that reads
; or runs far longer than the case allows, so that it fails its case instead
; of hanging the session.
;
; An invalid-opcode handler (INT 6) ends the program, and fails its case, on
; any instruction the processor lacks, where the processor has that fault:
; from the 80186 on.
;
; The dump holds the exit code, the counts, the vector table before and
; after, the BIOS data area as the program found it, as its end left it and
; after the parent's call, the port registers and the video memory.
;
; Written for the 8086, so that it runs on every processor the program is
; played on.

        cpu     8086
        org     100h

INSTRUCTION_LIMIT equ 400000
CONTROL_MARK    equ 0C5h            ; written to 37Ah before the run, must stay
WATCHDOG_EXIT   equ 0EEh
INVALID_OPCODE_EXIT equ 0E6h
DATA_PORT       equ 378h
CONTROL_PORT    equ 37Ah
PIC_MASK_PORT   equ 21h
VIDEO_DUMP_SIZE equ 8000h

; The case file's header, as the host writes it.
struc case
  .mode:          resb 1            ; set with INT 10h AH=00h
  .font_8x8:      resb 1            ; non-zero: INT 10h AX=1112h after it
  .page:          resb 1
  .cursor_row:    resb 1
  .cursor_column: resb 1
  .key_at_start:  resb 1            ; non-zero: `key` waits before the start
  .key:           resw 1            ; the keyboard buffer's word for the key
  .key_at_read:   resw 1            ; typed before this read of 378h (0: never)
  .break_at_read: resw 1            ; Ctrl-Break before this read (0: never)
  .break_at_poll: resw 1            ; Ctrl-Break before this key poll (0: never)
  .read_limit:    resw 1            ; more reads end the program
  .image_segment: resw 1            ; where the image goes
  .image_length:  resw 1            ; bytes of video memory after the header
  .value_count:   resb 1
  .values:        resb 16
  .typed_after_break: resw 8        ; buffer words, 0000h ends them
  .break_on:      resb 1            ; DOS's BREAK setting: 0 OFF, 1 ON
  .parent_call:   resb 1            ; INT 21h function after the program (0: none)
  .size:
endstruc

start:
        cld
        mov     sp, stack_top
        ; A .COM owns all free memory; give back what it does not need, so
        ; that DOS can load the program under test.
        mov     bx, image_end + 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah
        int     21h
        jc      fail
        call    take_names
        call    read_case
        call    copy_vector_table_to_original
        call    set_up_screen
        call    set_up_keyboard
        mov     al, [header + case.values]
        call    set_latch
        mov     dx, CONTROL_PORT
        mov     al, CONTROL_MARK
        out     dx, al
        ; BREAK as the case has it.
        mov     ax, 3301h
        mov     dl, [header + case.break_on]
        int     21h
        call    run_program
        call    write_dump
        ; Everything back as the runner found it, whatever the program left.
        cli
        push    ds
        push    es
        xor     di, di
        mov     es, di
        mov     si, vector_table_original
        mov     cx, 512
        rep movsw
        pop     es
        pop     ds
        sti
        mov     ax, 4C00h
        int     21h

; The case cannot be played: says so and ends the runner with 1.
; Reads: nothing. Does not come back.
fail:   mov     dx, failure_text
        mov     ah, 9
        int     21h
        mov     ax, 4C01h
        int     21h

; The first word of the command tail names the case.
; Reads: the command tail at 81h. Gives: case_name and dump_name, the name
; with .CAS and .DMP. Changes: AL, BX, CX, SI, DI, the flags.
take_names:
        mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        mov     di, case_name
        mov     bx, dump_name
        mov     cx, 8
.copy:  cmp     al, ' '
        jbe     .ended
        mov     [di], al
        mov     [bx], al
        inc     di
        inc     bx
        lodsb
        loop    .copy
.ended: mov     word [di], '.C'
        mov     word [di + 2], 'AS'
        mov     byte [di + 4], 0
        mov     word [bx], '.D'
        mov     word [bx + 2], 'MP'
        mov     byte [bx + 4], 0
        ret

; Reads the header; the image is read later, into the video memory itself.
; Reads: the file case_name names. Gives: header, and case_handle, the file
; left open at the image. Changes: AX, BX, CX, DX, the flags. A file that
; cannot be opened or read whole goes to fail.
read_case:
        mov     ax, 3D00h
        mov     dx, case_name
        int     21h
        jc      fail
        mov     [case_handle], ax
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, case.size
        mov     dx, header
        int     21h
        jc      fail
        cmp     ax, case.size
        jne     fail
        ret

; The interrupt vector table copied, with interrupts off while it is, into
; vector_table_original, vector_table_before, or at DI in the runner's
; segment (copy_vector_table).
; Reads: the vector table; DI for copy_vector_table. Changes: CX, SI, DI,
; the flags; interrupts on afterwards.
copy_vector_table_to_original:
        mov     di, vector_table_original
        jmp     copy_vector_table
copy_vector_table_to_before:
        mov     di, vector_table_before
copy_vector_table:
        push    ds
        xor     si, si
        mov     ds, si
        mov     cx, 512
        cli
        rep movsw
        sti
        pop     ds
        ret

; The video mode, the 8x8 font where the case asks for it, the video memory
; from the rest of the case file, which is then closed, the active page and
; the cursor.
; Reads: header, case_handle. Changes: AX, BX, CX, DX, the flags, and what
; the video BIOS loses in setting a mode. A short image goes to fail.
set_up_screen:
        mov     ah, 0
        mov     al, [header + case.mode]
        int     10h
        cmp     byte [header + case.font_8x8], 0
        je      .image
        mov     ax, 1112h
        mov     bl, 0
        int     10h
.image: mov     bx, [case_handle]
        mov     cx, [header + case.image_length]
        jcxz    .close
        push    ds
        mov     ds, [header + case.image_segment]
        xor     dx, dx
        mov     ah, 3Fh
        int     21h
        pop     ds
        jc      fail
        cmp     ax, cx
        jne     fail
.close: mov     ah, 3Eh
        int     21h
        mov     ah, 5
        mov     al, [header + case.page]
        int     10h
        mov     ah, 2
        mov     bh, [header + case.page]
        mov     dh, [header + case.cursor_row]
        mov     dl, [header + case.cursor_column]
        int     10h
        ret

; The keyboard buffer emptied, then the case's key typed if it waits at
; the start.
; Reads: header. Changes: AX, CX, the flags.
set_up_keyboard:
        push    ds
        mov     ax, 40h
        mov     ds, ax
        cli
        mov     ax, [1Ch]
        mov     [1Ah], ax
        sti
        pop     ds
        cmp     byte [header + case.key_at_start], 0
        je      .done
        call    type_key
.done:  ret

; The program, loaded by DOS and entered with the trap flag set. It ends
; through DOS at `program_ended`, which the runner makes its terminate
; address (PSP:0Ah) and the INT 22h vector, as DOS does when it starts one.
; Reads: exec_block, program_name. Comes back, from program_ended, with SP,
; DS, ES and SS as they were and every other register changed.
run_program:
        mov     [exec_block + 4], cs
        mov     [exec_block + 8], cs
        mov     [exec_block + 12], cs
        mov     [runner_stack], sp
        mov     ax, 4B01h
        mov     dx, program_name
        mov     bx, exec_block
        int     21h
        jc      fail
        mov     ah, 62h
        int     21h                 ; BX: the program's PSP
        push    es
        mov     es, bx
        mov     word [es:0Ah], program_ended
        mov     [es:0Ch], cs
        pop     es
        mov     ax, 2522h
        mov     dx, program_ended
        int     21h
        in      al, PIC_MASK_PORT
        mov     [pic_mask], al
        mov     ax, 2501h
        mov     dx, trap
        int     21h
        mov     ax, 2506h
        mov     dx, invalid_opcode
        int     21h
        call    copy_vector_table_to_before
        cli
        mov     al, 0FFh
        out     PIC_MASK_PORT, al
        mov     di, bios_data_at_start
        call    copy_bios_data
        mov     ax, [exec_block + 0Eh]
        mov     cx, [exec_block + 10h]
        mov     dx, [exec_block + 12h]
        mov     si, [exec_block + 14h]
        mov     ss, cx
        mov     sp, ax
        pop     ax                  ; what AX holds at the start, as DOS left it
        mov     cx, 0302h           ; IF and TF
        push    cx
        push    si
        push    dx
        mov     ds, bx
        mov     es, bx
        iret

; Where the program ends, through DOS: the runner's segments and stack
; again, the BIOS data area before any interrupt comes, then the exit code,
; the port registers, the parent's call and the vector table after the run,
; and back to run_program's caller.
; Gives: bios_data_at_end, exit_code, exit_kind, data_after, control_after,
; vector_table_after.
program_ended:
        cli
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, [runner_stack]
        cld
        mov     di, bios_data_at_end
        call    copy_bios_data
        mov     al, [pic_mask]
        out     PIC_MASK_PORT, al
        sti
        mov     ah, 4Dh
        int     21h
        mov     [exit_code], ax
        mov     dx, DATA_PORT
        in      al, dx
        mov     [data_after], al
        mov     dx, CONTROL_PORT
        in      al, dx
        mov     [control_after], al
        mov     ah, [header + case.parent_call]
        test    ah, ah
        jz      .no_parent_call
        int     21h
.no_parent_call:
        mov     di, vector_table_after
        jmp     copy_vector_table

; The BIOS data area, 0040:0000 to 0040:00FF, copied to DI in the runner's
; segment. Interrupts stay as the caller has them.
; Reads: DI. Changes: CX, SI, DI, the flags.
copy_bios_data:
        push    ds
        mov     si, 40h
        mov     ds, si
        xor     si, si
        mov     cx, 128
        rep movsw
        pop     ds
        ret

; INT 1, before every instruction of the program.
; Reads: the instruction at the program's CS:IP, the program's AX and DX,
; header. Changes: no register of the program; the counts, the latch, the
; keyboard buffer as the case says. Ends the program past its limits.
trap:
        push    bp
        mov     bp, sp
        push    ds
        push    es
        push    ax
        push    bx
        push    cx
        push    si
        push    dx
        push    cs
        pop     ds
        add     word [instructions], 1
        adc     word [instructions + 2], 0
        cmp     word [instructions + 2], INSTRUCTION_LIMIT >> 16
        jb      .counted
        ja      .watchdog
        cmp     word [instructions], INSTRUCTION_LIMIT & 0FFFFh
        ja      .watchdog
.counted:
        les     si, [bp + 2]
        mov     cx, 4
.prefix:
        mov     bl, [es:si]
        cmp     bl, 66h
        je      .next
        cmp     bl, 67h
        je      .next
        cmp     bl, 0F2h
        je      .next
        cmp     bl, 0F3h
        je      .next
        cmp     bl, 26h
        je      .next
        cmp     bl, 2Eh
        je      .next
        cmp     bl, 36h
        je      .next
        cmp     bl, 3Eh
        je      .next
        cmp     bl, 64h
        je      .next
        cmp     bl, 65h
        jne     .decode
.next:  inc     si
        loop    .prefix
.decode:
        cmp     bl, 0ECh
        je      .read                 ; IN AL, DX
        cmp     bl, 0EDh
        je      .read                 ; IN AX, DX
        cmp     bl, 0E4h
        je      .read_fixed
        cmp     bl, 0E5h
        je      .read_fixed
        cmp     bl, 0E6h
        je      .write
        cmp     bl, 0E7h
        je      .write
        cmp     bl, 0EEh
        je      .write
        cmp     bl, 0EFh
        je      .write
        cmp     bl, 6Ch
        je      .other_read           ; INS
        cmp     bl, 6Dh
        je      .other_read
        cmp     bl, 6Eh
        je      .write                ; OUTS
        cmp     bl, 6Fh
        je      .write
        cmp     bl, 0CDh
        jne     .done
        cmp     byte [es:si + 1], 16h
        jne     .done
        mov     ax, [bp - 6]          ; the program's AX
        cmp     ah, 01h
        je      .poll
        cmp     ah, 11h
        jne     .done
.poll:  inc     word [polls]
        mov     ax, [polls]
        cmp     ax, [header + case.break_at_poll]
        jne     .done
        call    press_break
        jmp     .done

.read_fixed:
        mov     dl, [es:si + 1]
        mov     dh, 0
.read:  cmp     dx, DATA_PORT
        jne     .other_read
        inc     word [reads]
        mov     ax, [reads]
        cmp     ax, [header + case.read_limit]
        ja      .watchdog
        cmp     ax, [header + case.key_at_read]
        jne     .no_key
        call    type_key
.no_key:
        mov     ax, [reads]
        cmp     ax, [header + case.break_at_read]
        jne     .value
        call    press_break
.value: mov     bl, [header + case.value_count]
        mov     bh, 0
        mov     ax, [reads]
        cmp     ax, bx
        jbe     .in_script
        mov     ax, bx                ; the last value repeats
.in_script:
        mov     bx, ax
        mov     al, [header + case.values + bx - 1]
        call    set_latch
        jmp     .done
.other_read:
        inc     word [other_reads]
        jmp     .done
.write: inc     word [writes]

.done:  pop     dx
        pop     si
        pop     cx
        pop     bx
        pop     ax
        pop     es
        pop     ds
        pop     bp
        iret

; The program ran too long: end it through DOS as the current process.
.watchdog:
        mov     byte [watchdog_fired], 1
        mov     ax, 4C00h | WATCHDOG_EXIT
        int     21h

; INT 6: the program ran an instruction that the processor lacks. It ends
; through DOS as the current process, and the dump says why.
; Reads: nothing. Does not come back.
invalid_opcode:
        push    cs
        pop     ds
        mov     byte [invalid_opcode_met], 1
        mov     ax, 4C00h | INVALID_OPCODE_EXIT
        int     21h

; AL: the value the data register of the port gives the next read.
; Reads: AL. Gives: data_written. Changes: DX.
set_latch:
        mov     [data_written], al
        mov     dx, DATA_PORT
        out     dx, al
        ret

; Puts a word into the keyboard buffer through the BIOS: the case's key
; (type_key) or CX (type_word).
; Reads: header (type_key), CX (type_word). Gives: AL 0 when the BIOS took
; it. Changes: AX, CX (type_key), the flags.
type_key:
        mov     cx, [header + case.key]
type_word:
        mov     ah, 05h
        int     16h
        ret

; What the keyboard BIOS does on Ctrl-Break: empties the buffer, raises the
; break flag, calls INT 1Bh with DS at the data area, stores a 0000h word.
; Then the keys the case types before the program answers the break; the
; dump counts those the BIOS took, so that a case cannot pass on keys that
; never reached the buffer.
; Reads: header. Gives: typed_after_break. Changes: AX, BX, CX, the flags.
press_break:
        push    ds
        mov     ax, 40h
        mov     ds, ax
        cli
        mov     ax, [80h]
        mov     [1Ah], ax
        mov     [1Ch], ax
        or      byte [71h], 80h
        int     1Bh
        pop     ds
        xor     cx, cx
        call    type_word
        xor     bx, bx
.typed: mov     cx, [header + case.typed_after_break + bx]
        jcxz    .done
        call    type_word
        cmp     al, 0
        jne     .full
        inc     byte [typed_after_break]
.full:  add     bx, 2
        jmp     .typed
.done:  ret

; The dump: its header, the vector tables before and after the run, the
; BIOS data area and the video memory of the mode the program left.
; Reads: dump_name and all of the above. Changes: AX, BX, CX, DX, the flags.
; A file that cannot be written whole goes to fail.
write_dump:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, dump_name
        int     21h
        jc      fail
        mov     bx, ax
        mov     dx, dump_header
        mov     cx, dump_header_size
        call    write_block
        mov     dx, vector_table_before
        mov     cx, 2 * 1024 + 2 * 256
        call    write_block         ; and the three tables behind it
        push    ds
        mov     ax, 40h
        mov     ds, ax
        xor     dx, dx
        mov     cx, 100h
        call    write_block
        mov     ax, 0B800h          ; for the video mode the program left
        cmp     byte [49h], 7
        jne     .colour
        mov     ax, 0B000h
.colour:
        mov     ds, ax
        xor     dx, dx
        mov     cx, VIDEO_DUMP_SIZE
        call    write_block
        pop     ds
        mov     ah, 3Eh
        int     21h
        ret

; CX bytes at DS:DX written to the file BX; a short write goes to fail.
; Reads: BX, CX, DS:DX. Changes: AX, the flags.
write_block:
        mov     ah, 40h
        int     21h
        jc      fail
        cmp     ax, cx
        jne     fail
        ret

program_name    db 'LPTWATCH.COM', 0
failure_text    db 'RUNNER: the case could not be played', 13, 10, '$'
command_tail    db 0, 13
exec_block      dw 0                ; the runner's environment
                dw command_tail, 0
                dw fcb, 0
                dw fcb, 0
                dd 0                ; the program's SS:SP, from DOS
                dd 0                ; the program's CS:IP, from DOS
fcb             db 0, '           ', 0, 0, 0, 0

; What the host reads first in the dump.
dump_header:
                db 'LPTD'
exit_code       db 0                ; from INT 21h AH=4Dh
exit_kind       db 0
watchdog_fired  db 0
data_written    db 0                ; the latch's last value from the runner
data_after      db 0
control_written db CONTROL_MARK
control_after   db 0
typed_after_break db 0              ; keys the BIOS took after the break
instructions    dd 0
reads           dw 0                ; of port 378h
other_reads     dw 0
writes          dw 0
polls           dw 0
invalid_opcode_met db 0
                db 0
dump_header_size equ $ - dump_header

        absolute $
        alignb  2
vector_table_before:    resb 1024   ; the dump writes these four in one piece
vector_table_after:     resb 1024
bios_data_at_start:     resb 256    ; as the program found it
bios_data_at_end:       resb 256    ; as its end left it
vector_table_original:  resb 1024
header:         resb case.size
case_name:      resb 13
dump_name:      resb 13
case_handle:    resw 1
runner_stack:   resw 1
pic_mask:       resb 1
                resb 512
stack_top:
image_end:
