// main/exit.cpp -- the orderly ends of the program (quit_mox, exit_mox), and
// the operations the fatal exit and the reporting functions reach upward.
#include "main/exit.h"

#include "display/screen.h"
#include "display/status.h"
#include "display/window.h"
#include "platform/messages.h"
#include "main/qwel_glue.h"
#include "main/stubs.h"
#include "edit/editcmds.h"
#include "text/region.h"

#include <cstdio>
#include <cstdlib>

namespace mox {

// The state dump of the fatal exit, each line only when its object exists.
static void dump_state(FILE* out) {
    // Without a current buffer nothing is written; each later line is printed only when the object
    // it describes exists.
    if (!CBuf) return;
    fprintf(out, "CBuf: %p, CLine: %p, Point %d\n", static_cast<void*>(CBuf),
            static_cast<void*>(CLine), Point);
    if (CLine)
        fprintf(out, "CLine: data: %p, len = %d, next: %p, prev %p\n",
                static_cast<void*>(CLine->data), CLine->len, static_cast<void*>(CLine->next),
                static_cast<void*>(CLine->prev));
    fprintf(out, "Max_LineNum: %d, LineNum: %d\n", Max_LineNum, LineNum);
    if (MWindow)
        fprintf(out, "MWindow: %p, top: %d, rows: %d, buffer: %p\n",
                static_cast<void*>(MWindow), MWindow->top, MWindow->rows,
                static_cast<void*>(MWindow->buffer));
}

// The display is reset before the terminal is released, in the same order quit_mox_status uses.
static void restore_terminal() {
    reset_display();
    release_tty();
}

// The macro hook is a lambda, so it reads EXECUTING_MACRO at the moment it is called.
void bind_message_hooks() {
    Message_Hooks = {
        .macro_executing  = [] { return EXECUTING_MACRO; },
        .display_exists   = display_exists,
        .discard_input    = discard_input,
        .touch_window     = touch_window,
        .stop_macros      = stop_keyboard_macros,
        .show_message_now = show_message_now,
        .autosave_all     = autosave_for_exit,
        .restore_terminal = restore_terminal,
        .dump_state       = dump_state,
    };
}

void quit_mox() { quit_mox_status(0); }

void quit_mox_status(int status) {
    // Buffers form a circular list through next: the walk starts at CBuf and stops when it returns
    // there, visiting each buffer once, and autosaves only modified SAVE_NO_ASK buffers that have
    // a file name.
    if (Buffer* b = CBuf) {
        do {
            if ((b->flags & SAVE_NO_ASK) && (b->flags & BUFFER_MODIFIED) && b->file[0]) {
                // widen_buffer is repeated until it returns 0, so every level of narrowing is
                // undone before the autosave.
                while (widen_buffer(b)) {}
                autosave_buffer(b);
            }
            b = b->next;
        } while (b != CBuf);
    }
    // The terminal is restored and both streams are flushed before exit.
    reset_display();
    release_tty();
    fflush(stdout);
    fflush(stderr);
    exit(status);
}

void quit_mox_from_stub() { quit_mox(); }

int exit_mox() {
    // While exit_hook runs, a nested exit_mox skips the hook and goes straight to saving; a
    // nonzero hook result cancels the exit and returns 1.
    static int exit_hook_running = 0;
    if (!exit_hook_running) {
        exit_hook_running = 1;
        if (mox_run_hook("exit_hook")) {
            exit_hook_running = 0;
            return 1;
        }
    }
    exit_hook_running = 0;
    // An error raised during the hook cancels the exit and returns 0.
    if (Error_Code) return 0;
    // The program quits only when save_buffers returns a positive value.
    if (save_buffers() > 0) quit_mox();
    return 1;
}

} // namespace mox
