// main/exit.cpp -- the ways the program ends: the fatal exit, quit_mox and
// exit_mox, and the recovery jump of the text store.
#include "display/window.h"
#include "main/messages.h"
#include "main/qwel_glue.h"
#include "main/recovery.h"
#include "main/stubs.h"
#include "edit/editcmds.h"
#include "text/region.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace mox {

void jump_to_recovery_point() { throw RecoveryJump{}; }

void exit_error(const char* s) {
    static int exiting = 0;
    if (exiting++) _exit(255); // a fatal error while ending: stop at once
    Keyboard_Quit = 0;
    Error_Code = 0;
    autosaveall();
    reset_display();
    release_tty();
    fprintf(stderr, "\a\rMOX (%s): Fatal Error: %s\n", MOX_VERSION, s);
    if (Error_Message[0]) fprintf(stderr, "%s\n", Error_Message);
    if (CBuf && BATCH == 0) {
        fprintf(stderr, "CBuf: %p, CLine: %p, Point %d\n", static_cast<void*>(CBuf),
                static_cast<void*>(CLine), Point);
        if (CLine)
            fprintf(stderr, "CLine: data: %p, len = %d, next: %p, prev %p\n",
                    static_cast<void*>(CLine->data), CLine->len, static_cast<void*>(CLine->next),
                    static_cast<void*>(CLine->prev));
        fprintf(stderr, "Max_LineNum: %d, LineNum: %d\n", Max_LineNum, LineNum);
        if (MWindow)
            fprintf(stderr, "MWindow: %p, top: %d, rows: %d, buffer: %p\n",
                    static_cast<void*>(MWindow), MWindow->top, MWindow->rows,
                    static_cast<void*>(MWindow->buffer));
    }
    fflush(stderr);
    exit(255);
}

void quit_mox(int status) {
    if (Buffer* b = CBuf) {
        do {
            if ((b->flags & SAVE_NO_ASK) && (b->flags & BUFFER_MODIFIED) && b->file[0]) {
                while (widen_buffer(b)) {}
                autosave_buffer(b);
            }
            b = b->next;
        } while (b != CBuf);
    }
    reset_display();
    release_tty();
    fflush(stdout);
    fflush(stderr);
    exit(status);
}

void quit_mox_from_stub() { quit_mox(); }

int exit_mox() {
    static int exit_hook_running = 0;
    if (!exit_hook_running) {
        exit_hook_running = 1;
        if (mox_run_hook("exit_hook")) {
            exit_hook_running = 0;
            return 1;
        }
    }
    exit_hook_running = 0;
    if (Error_Code) return 0;
    if (save_buffers() > 0) quit_mox();
    return 1;
}

} // namespace mox
